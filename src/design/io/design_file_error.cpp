#include "design/io/design_file_error.h"

namespace orbel {

namespace {

const char* kindText(DesignFileError::Kind kind) {
  switch (kind) {
    case DesignFileError::Kind::unreadable:
      return "cannot read the design file";
    case DesignFileError::Kind::notJson:
      return "the design file is not JSON";
    case DesignFileError::Kind::notADesign:
      return "the design file holds no design";
    case DesignFileError::Kind::writeFailed:
      return "cannot write the design file";
  }
  return "design file error";
}

}  // namespace

DesignFileError::DesignFileError(Kind kind, const QString& detail)
    : std::runtime_error(std::string(kindText(kind)) + ": " + detail.toStdString()),
      kind_(kind),
      detail_(detail) {}

}  // namespace orbel
