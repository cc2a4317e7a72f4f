/*
 * Builds a warning dialog that asks whether an imported drawing keeps its size or takes the fitted
 * size, and waits for the answer as a coroutine. make writes the text and the two choices, and ask
 * opens the dialog, waits for it to finish and reads the answer.
 */
#include "features/content/import_size_dialog.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

ChoiceDialog* ImportSizeDialog::make(QWidget* parent, const ImportFit& fit) {
  const AppLocalizations& l = AppLocalizations::of();
  const QString size = ImportFit::sizeText(fit.size);
  // A too-large drawing's message gives both its size and the work area. Any other issue uses the
  // too-small wording with the size alone.
  const QString text = fit.issue == ImportSizeIssue::tooLarge
                           ? l.importTooLarge(size, ImportFit::sizeText(fit.workArea))
                           : l.importTooSmall(size);
  // Each localised text is escaped before it is joined with the markup, so a size or translation
  // that holds '<' or '&' shows as written. Only the question is bold.
  const QString body = text.toHtmlEscaped() + QStringLiteral("<br><br><b>") +
                       l.importAutoSizeAsk(ImportFit::sizeText(fit.target())).toHtmlEscaped() +
                       QStringLiteral("</b>");
  auto* dialog = new ChoiceDialog(
      parent, AppIcon::warning, AppColors::of().warning, l.importSizeTitle(), body,
      {{QStringLiteral("keep"), l.importKeepOriginal()}, {QStringLiteral("auto"), l.importAutoSize(), true}});
  dialog->setObjectName(QStringLiteral("importSizeDialog"));
  return dialog;
}

QCoro::Task<bool> ImportSizeDialog::ask(QWidget* parent, ImportFit fit) {
  ChoiceDialog* dialog = make(parent, fit);
  dialog->open();
  // Kept alive until the answer is read: the wait on its signal needs the sender.
  co_await qCoro(dialog, &QDialog::finished);
  const bool automatic = dialog->answer() == QLatin1String("auto");
  // Deletion is deferred because the coroutine may resume while the dialog is still sending its
  // own finished signal.
  dialog->deleteLater();
  co_return automatic;
}

}  // namespace orbel
