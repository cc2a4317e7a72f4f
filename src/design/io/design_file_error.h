#pragma once

#include <QString>
#include <stdexcept>

namespace orbel {

// Why a design file could not be opened or saved. The screens show a text of their own for the
// kind; `detail` (a path, the JSON reader's or the OS's words) goes to the log.
class DesignFileError : public std::runtime_error {
 public:
  enum class Kind {
    unreadable,   // the file cannot be read
    notJson,      // the bytes are not JSON
    notADesign,   // the JSON's top level is not an object
    writeFailed,  // the file or its temporary could not be written or moved into place
  };

  DesignFileError(Kind kind, const QString& detail);

  Kind kind() const { return kind_; }
  const QString& detail() const { return detail_; }

 private:
  Kind kind_;
  QString detail_;
};

}  // namespace orbel
