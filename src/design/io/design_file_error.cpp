/*
 * Builds the design file's exceptions and their messages. kindText gives each kind a fixed English
 * phrase that heads what(). text() renders the user's message from a message catalogue, with
 * typeText and placeText turning the expected type and the group or element number into that
 * catalogue's words. A wrong-type error replaces its what() with the English catalogue's full
 * message, so the log reads like the English text the user sees.
 */
#include "design/io/design_file_error.h"

#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// These phrases are for the log only. The return after the switch covers a value outside the enum.
const char* kindText(DesignFileError::Kind kind) {
  switch (kind) {
    case DesignFileError::Kind::unreadable:
      return "cannot read the design file";
    case DesignFileError::Kind::notJson:
      return "the design file is not JSON";
    case DesignFileError::Kind::notADesign:
      return "the design file holds no design";
    case DesignFileError::Kind::wrongType:
      return "the design file holds a value of the wrong type";
    case DesignFileError::Kind::writeFailed:
      return "cannot write the design file";
  }
  return "design file error";
}

QString typeText(DesignValueType type, const AppLocalizations& catalogue) {
  switch (type) {
    case DesignValueType::number:
      return catalogue.designFileTypeNumber();
    case DesignValueType::integer:
      return catalogue.designFileTypeInteger();
    case DesignValueType::boolean:
      return catalogue.designFileTypeBoolean();
    case DesignValueType::string:
      return catalogue.designFileTypeString();
    case DesignValueType::object:
      return catalogue.designFileTypeObject();
    case DesignValueType::list:
      return catalogue.designFileTypeList();
    case DesignValueType::point:
      return catalogue.designFileTypePoint();
  }
  return {};
}

QString placeText(DesignFilePlace place, const AppLocalizations& catalogue) {
  switch (place.kind) {
    case DesignFilePlace::Kind::top:
      return catalogue.designFileTopLevel();
    case DesignFilePlace::Kind::group:
      return catalogue.designFileGroupAt(place.number);
    case DesignFilePlace::Kind::element:
      return catalogue.designFileElementAt(place.number);
  }
  return {};
}

}  // namespace

// what() is "<kind phrase>: <detail>", or "<kind phrase>: <path>: <detail>" with a path. For
// example, unreadable with path "a.orbel" and detail "No such file" gives "cannot read the design
// file: a.orbel: No such file".
DesignFileError::DesignFileError(Kind kind, const QString& detail, const QString& path)
    : std::runtime_error(std::string(kindText(kind)) + ": " +
                         (path.isEmpty() ? detail : path + QStringLiteral(": ") + detail).toStdString()),
      kind_(kind),
      detail_(detail),
      path_(path) {}

DesignFileError::DesignFileError(const QString& key, DesignFilePlace place, DesignValueType expected)
    : std::runtime_error(std::string(kindText(Kind::wrongType)) + ": " + key.toStdString()),
      kind_(Kind::wrongType),
      detail_(key),
      key_(key),
      place_(place),
      expected_(expected) {
  // The message built in the initialiser list holds only the key. Once every member is set, text()
  // can run, and the base object is reassigned with the English rendering, so what() also names
  // the place and the expected type.
  static_cast<std::runtime_error&>(*this) =
      std::runtime_error(text(lookupAppLocalizations(QStringLiteral("en"))).toStdString());
}

// Renders with the catalogue that AppLocalizations::of() returns.
QString DesignFileError::text() const {
  return text(AppLocalizations::of());
}

QString DesignFileError::text(const AppLocalizations& catalogue) const {
  switch (kind_) {
    case Kind::unreadable:
      return catalogue.designFileUnreadable(path_, detail_);
    case Kind::notJson:
      return catalogue.designFileNotJson(detail_);
    case Kind::notADesign:
      return catalogue.designFileNotADesign();
    case Kind::wrongType:
      return catalogue.designFileWrongType(key_, placeText(place_, catalogue),
                                           typeText(expected_, catalogue));
    // writeFailed has no catalogue message here, so the user sees the same text as the log.
    case Kind::writeFailed:
      return QString::fromUtf8(what());
  }
  return {};
}

}  // namespace orbel
