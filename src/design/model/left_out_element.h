#pragma once

#include <QString>
#include <cstdint>

namespace orbel {

class AppLocalizations;

// Why an element of a design is not in its program.
enum class LeftOutReason {
  pictureTooLarge,  // the picture has more pixels than a decode may take: width × height, limit
  unreadableData,   // the picture's data is not a picture this program can read
  wrongKind,        // a picture outside an image group, or anything else inside one
  noGroup,          // it names a group the design does not have: groupIndex
  unknownKind,      // a kind of element this program does not know: kindName
};

// One element left out of a job, numbered from 1 in the order of the design file (or of the
// document, for elements the build leaves out), so a user can find it.
struct LeftOutElement {
  int number = 0;
  LeftOutReason reason = LeftOutReason::unreadableData;
  QString kindName;  // the element's kind as the file names it ("image", "shape", ...)
  std::int64_t width = 0, height = 0, limit = 0;  // pictureTooLarge
  int groupIndex = 0;                             // noGroup, wrongKind

  bool operator==(const LeftOutElement&) const = default;

  // "Element 3 left out: …" in the catalogue's language.
  QString text(const AppLocalizations& catalogue) const;
  QString text() const;
};

}  // namespace orbel
