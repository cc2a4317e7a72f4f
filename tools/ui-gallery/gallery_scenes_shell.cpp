// The shell, its pages as far as they exist, and the program-wide dialogs.
#include <QGridLayout>
#include <QLabel>

#include "core/async/detached.h"
#include "core/ui/choice_dialog.h"
#include "core/ui/notice_bar.h"
#include "features/app_update/app_update_cubit.h"
#include "features/device/connection_cubit.h"
#include "features/shell/app_shell.h"
#include "features/shell/connection_indicator.h"
#include "features/shell/shell_pages.h"
#include "gallery_context.h"
#include "gallery_scene.h"
#include "l10n/app_localizations.h"

namespace orbel::gallery {

namespace {

// Builds a scene that creates a fresh AppShell over the context's holders and switches it to
// `page`. The optional `prepare` callback then pushes the shell or the shared state into the state
// the scene shows, before the widget is returned.
GalleryScene shellOn(const QString& name, int page,
                     std::function<void(AppShell&, GalleryContext&)> prepare = {}) {
  // page and prepare are captured by value because the returned scene is run after this call has
  // returned.
  return {name, [page, prepare](GalleryContext& context) -> QWidget* {
            auto* shell = new AppShell(context.holders());
            shell->selectPage(page);
            if (prepare) prepare(*shell, context);
            return shell;
          }};
}

// A fixed update entry shared by both update-prompt dialog scenes, so they render the same
// version, date, two-line description and site.
AppUpdateEntry galleryUpdate() {
  AppUpdateEntry entry;
  entry.version = RuvaVersion{7, 2, 0};
  entry.date = QStringLiteral("2026-12-01");
  entry.description = QStringLiteral("Faster raster jobs.\nA clearer device page.");
  entry.website = QStringLiteral("https://ruva.example/download");
  return entry;
}

// Builds one column per connection phase, five in the listed order, with the indicator in row 0
// and its localized text under it in row 1.
QWidget* indicatorPhases(GalleryContext&) {
  auto* sheet = new QWidget;
  // The object name gives layout faults found under this sheet a readable prefix, for example
  // "IndicatorPhases/QLabel".
  sheet->setObjectName(QStringLiteral("IndicatorPhases"));
  auto* grid = new QGridLayout(sheet);
  int column = 0;
  for (ConnectionPhase phase :
       {ConnectionPhase::idle, ConnectionPhase::connecting, ConnectionPhase::connected,
        ConnectionPhase::disconnected, ConnectionPhase::error}) {
    auto* indicator = new ConnectionIndicator(sheet);
    indicator->setPhase(phase);
    // Pinning each indicator to its size hint keeps the grid from stretching it, so each phase is
    // drawn at its natural size.
    indicator->setFixedSize(indicator->sizeHint());
    grid->addWidget(indicator, 0, column, Qt::AlignHCenter);
    auto* label = new QLabel(indicatorText(phase, AppLocalizations::of()), sheet);
    label->setAlignment(Qt::AlignHCenter);
    grid->addWidget(label, 1, column);
    ++column;
  }
  return sheet;
}

}  // namespace

// The list runs as shell pages first, then shell pages pushed into particular states, then the
// indicator sheet, then the standalone dialogs.
std::vector<GalleryScene> shellScenes() {
  return {
      shellOn(QStringLiteral("shell_home"), AppShell::homePage),
      shellOn(QStringLiteral("shell_device"), AppShell::devicePage),
      shellOn(QStringLiteral("shell_settings"), AppShell::settingsPage),
      shellOn(QStringLiteral("shell_about"), AppShell::aboutPage),
      shellOn(QStringLiteral("shell_about_update_known"), AppShell::aboutPage,
              [](AppShell&, GalleryContext& context) {
                AppUpdateCubit& updates = context.holders().get<AppUpdateCubit>();
                // The check runs detached, and the scene blocks until its phase reaches done, so
                // the page is drawn with the result and not mid-check.
                runDetached(updates.check(false));
                GalleryContext::waitUntil([&] { return updates.state().phase() == AppUpdatePhase::done; });
              }),
      shellOn(QStringLiteral("shell_about_error_notice"), AppShell::aboutPage,
              [](AppShell& shell, GalleryContext&) {
                // A notice carrying a long URL, to see whether the error text fits the notice bar.
                shell.notices().showNotice(AppLocalizations::of().updateOpenBrowserFailed(
                    QStringLiteral("https://ruva.example/download/orbel/linux/latest")));
              }),
      shellOn(QStringLiteral("shell_connected"), AppShell::homePage,
              [](AppShell&, GalleryContext& context) { context.connectSimulatedEngraver(); }),
      shellOn(QStringLiteral("shell_connection_failed"), AppShell::devicePage,
              [](AppShell&, GalleryContext& context) {
                ConnectionCubit& connection = context.holders().get<ConnectionCubit>();
                // A port path that does not exist makes the USB connect fail, and the wait below
                // holds the scene until the connection state reports error.
                runDetached(connection.connectUsb(QStringLiteral("/dev/orbel-gallery-no-such-port")));
                GalleryContext::waitUntil([&] { return connection.state().phase == ConnectionPhase::error; });
              }),
      {QStringLiteral("indicator_phases"), &indicatorPhases},
      {QStringLiteral("dialog_disconnect"),
       [](GalleryContext& context) -> QWidget* { return askToReconnect(context.host(), [](bool) {}); }},
      {QStringLiteral("dialog_quit_streaming"),
       [](GalleryContext& context) -> QWidget* {
         return makeQuitDialog(context.host(), CloseRisk::streaming);
       }},
      {QStringLiteral("dialog_quit_flashing"),
       [](GalleryContext& context) -> QWidget* {
         return makeQuitDialog(context.host(), CloseRisk::flashing);
       }},
      {QStringLiteral("dialog_update_prompt"),
       [](GalleryContext& context) -> QWidget* {
         // This and the next scene differ only in the last argument passed to openUpdatePrompt.
         return openUpdatePrompt(context.host(), context.holders(), galleryUpdate(), false);
       }},
      {QStringLiteral("dialog_update_internal"),
       [](GalleryContext& context) -> QWidget* {
         return openUpdatePrompt(context.host(), context.holders(), galleryUpdate(), true);
       }},
  };
}

}  // namespace orbel::gallery
