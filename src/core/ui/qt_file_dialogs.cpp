/*
 * Runs Qt's file dialogs as coroutines. openFile and saveFile configure a new dialog and hand it
 * to runDialog. runDialog opens it window-modal, awaits finished and returns the first selected
 * path, or nothing when cancelled.
 */
#include "core/ui/qt_file_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>

namespace orbel {

namespace {

// Builds one filter from all extensions: png and jpg give "*.png *.jpg (*.png *.jpg)".
QString nameFilter(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
  return patterns.join(QLatin1Char(' ')) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog) {
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog stays alive past closing so its selection can still be read after finished.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // Deleting the dialog's parent during the wait deletes the dialog too. The guard then turns null
  // and the result is empty.
  QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const auto result = co_await qCoro(dialog, &QFileDialog::finished);
  std::optional<QString> picked;
  if (guard && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
    picked = dialog->selectedFiles().constFirst();
  }
  if (guard) guard->deleteLater();
  co_return picked;
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QStringList extensions) {
  auto* dialog = new QFileDialog(parent_);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilter(nameFilter(extensions));
  co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QStringList extensions,
                                                            QString proposedName) {
  auto* dialog = new QFileDialog(parent_, title);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setNameFilter(nameFilter(extensions));
  dialog->selectFile(proposedName);
  co_return co_await runDialog(dialog);
}

}  // namespace orbel
