#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace orbel {

struct PickedFile {
  QString name;  // file name without folder
  QString path;  // full path
  bool operator==(const PickedFile&) const = default;
};

// The platform's open and save dialogs, behind an interface so features are testable without a
// window system. The Qt implementation lives with the screens (core/ui/qt_file_dialogs).
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // One file, filtered to the given lower-case extensions; nothing when cancelled.
  virtual QCoro::Task<std::optional<QString>> openFile(QStringList extensions) = 0;
  // A save path, filtered to the extensions and proposing the file name; nothing when cancelled.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QStringList extensions,
                                                       QString proposedName) = 0;
};

// The extensions offered when saving generated G-code.
inline const QStringList kSaveGcodeExtensions{QStringLiteral("nc"), QStringLiteral("gcode"),
                                              QStringLiteral("txt")};
inline const QStringList kGcodeImportExtensions{QStringLiteral("nc"), QStringLiteral("gcode"),
                                                QStringLiteral("gco"), QStringLiteral("tap"),
                                                QStringLiteral("txt")};
inline const QStringList kDxfExtensions{QStringLiteral("dxf")};

// The dialog implementation used by pickSingleFile and saveFile; set once by the program.
void setFileDialogs(FileDialogs* dialogs);
FileDialogs* fileDialogs();

QCoro::Task<std::optional<PickedFile>> pickSingleFile(QStringList extensions);
// Filtered to nc, gcode and txt, proposing "job.nc". The caller writes the file.
QCoro::Task<std::optional<QString>> saveFile(QString title);

// A dialog may hand back files outside its filter, so callers test the picked name too.
// False without a ".", or when the last "." is the first or last character.
bool hasAllowedExtension(const QString& fileName, const QStringList& allowedLowerCase);

}  // namespace orbel
