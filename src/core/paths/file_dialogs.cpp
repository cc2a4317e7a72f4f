/*
 * Routes open and save requests to one globally installed FileDialogs and turns their results into
 * a PickedFile or a path, giving nothing when no implementation is set or the user cancels.
 */
#include "core/paths/file_dialogs.h"

#include <QFileInfo>

namespace orbel {

namespace {
FileDialogs* gDialogs = nullptr;
}

void setFileDialogs(FileDialogs* dialogs) {
  gDialogs = dialogs;
}
FileDialogs* fileDialogs() {
  return gDialogs;
}

QCoro::Task<std::optional<PickedFile>> pickSingleFile(QStringList extensions) {
  if (!gDialogs) co_return std::nullopt;
  const std::optional<QString> path = co_await gDialogs->openFile(std::move(extensions));
  // An empty path counts as a cancel.
  if (!path || path->isEmpty()) co_return std::nullopt;
  co_return PickedFile{QFileInfo(*path).fileName(), *path};
}

QCoro::Task<std::optional<QString>> saveFile(QString title) {
  if (!gDialogs) co_return std::nullopt;
  co_return co_await gDialogs->saveFile(std::move(title), kSaveGcodeExtensions, QStringLiteral("job.nc"));
}

bool hasAllowedExtension(const QString& fileName, const QStringList& allowedLowerCase) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // Takes the text after the last dot: "part.DXF" gives "dxf" and passes, while ".dxf" (dot first)
  // and "part." (dot last) fail.
  if (dot <= 0 || dot == fileName.size() - 1) return false;
  return allowedLowerCase.contains(fileName.mid(dot + 1).toLower());
}

}  // namespace orbel
