#pragma once

#include <QString>
#include <stdexcept>

namespace orbel {

class AppLocalizations;

// Where a value of a design file sits: the top level, or a group or element numbered from 1 in
// the order of the file.
struct DesignFilePlace {
  enum class Kind { top, group, element };
  Kind kind = Kind::top;
  int number = 0;

  bool operator==(const DesignFilePlace&) const = default;
};

// What a value of a design file must be.
enum class DesignValueType { number, integer, boolean, string, object, list, point };

// Why a design file could not be opened or saved. text() is the user's text from the message
// catalogue; what() and `detail` (a path, the JSON reader's or the OS's words) go to the log.
class DesignFileError : public std::runtime_error {
 public:
  enum class Kind {
    unreadable,   // the file cannot be read
    notJson,      // the bytes are not JSON
    notADesign,   // the JSON's top level is not an object
    wrongType,    // a value of the wrong type: key, place, expected
    writeFailed,  // the file or its temporary could not be written or moved into place
  };

  // path: the file, for unreadable.
  DesignFileError(Kind kind, const QString& detail, const QString& path = {});
  // A value of the wrong type: `key` is its path of keys ("settings.m7.enabled").
  DesignFileError(const QString& key, DesignFilePlace place, DesignValueType expected);

  Kind kind() const { return kind_; }
  const QString& detail() const { return detail_; }
  const QString& key() const { return key_; }
  DesignFilePlace place() const { return place_; }
  DesignValueType expected() const { return expected_; }

  QString text() const;
  QString text(const AppLocalizations& catalogue) const;

 private:
  Kind kind_;
  QString detail_;
  QString path_;
  QString key_;
  DesignFilePlace place_;
  DesignValueType expected_ = DesignValueType::number;
};

}  // namespace orbel
