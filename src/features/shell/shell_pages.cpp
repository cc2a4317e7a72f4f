/*
 * Builds the four shell pages and the dialogs the shell shows, wiring each page to state holders
 * fetched from the registry. makeHomePage does most of the work. It creates a JobFlows for jobs
 * and a ContentImporter for content tools, then hands the page callbacks that reach them through
 * guarded pointers, so a call made after either object is gone does nothing. The other factories
 * pass their holders and small callbacks straight to their page. The dialog helpers build
 * ChoiceDialogs whose answer keys are "quit", "stay" and "reconnect".
 */
#include "features/shell/shell_pages.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "connection/device/device_session.h"
#include "connection/device/grbl_profile.h"
#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "core/state/holder_registry.h"
#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "core/ui/notice_bar.h"
#include "core/ui/screen_timers.h"
#include "design/canvas/burn_trace.h"
#include "design/font/font_preview.h"
#include "design/font/font_service.h"
#include "design/model/document_cubit.h"
#include "design/motion/motion_profile.h"
#include "features/about/about_page.h"
#include "features/app_update/app_channel.h"
#include "features/app_update/app_update_cubit.h"
#include "features/app_update/app_update_dialog.h"
#include "features/content/content_importer.h"
#include "features/device/connection_cubit.h"
#include "features/device/device_page.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/home/home_page.h"
#include "features/job/job_flows.h"
#include "features/job/job_settings_dialog.h"
#include "features/job/position_preview_dialog.h"
#include "features/job/start_job_button.h"
#include "features/project/project_controller.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Takes the path by value, so it stays valid across the suspension while the project opens.
QCoro::Task<void> openProjectFile(ProjectController& projects, QString path) {
  co_await projects.openPath(path);
}

}  // namespace

PlaceholderPage::PlaceholderPage(const QString& objectName,
                                 std::function<QString(const AppLocalizations&)> title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
  setObjectName(objectName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 24);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("PageTitle"));
  QFont font = label_->font();
  // The title is one and a half times the default font size.
  font.setPointSizeF(font.pointSizeF() * 1.5);
  label_->setFont(font);
  layout->addWidget(label_);
  layout->addStretch();
  // The title function runs now and again on each language change, so the text follows the current
  // language.
  label_->setText(title_(AppLocalizations::of()));
}

void PlaceholderPage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) label_->setText(title_(AppLocalizations::of()));
  QWidget::changeEvent(event);
}

QWidget* makeHomePage(HolderRegistry& holders, QWidget* parent) {
  HomePage::Dependencies deps{holders.get<DocumentCubit>(), holders.get<SettingsCubit>()};
  deps.connection = &holders.get<ConnectionCubit>();
  deps.runtime = &holders.get<GrblRuntimeCubit>();
  // The burn trace is optional; without a registered one, deps.burns stays unset.
  if (holders.isRegistered<BurnTrace>()) deps.burns = &holders.get<BurnTrace>();
  // Jobs are timed with the connected machine's accelerations; the maker's defaults otherwise.
  deps.motionProfile = [connection = deps.connection]() -> std::optional<MotionProfile> {
    const std::shared_ptr<DeviceSession> session = connection->session();
    // No profile is returned unless a session exists and the phase is connected. Only the three
    // accelerations come from the session; the rest of the profile keeps its defaults.
    if (!session || connection->state().phase != ConnectionPhase::connected) return std::nullopt;
    GrblProfile seen;
    seen.accelX = session->accelX();
    seen.accelY = session->accelY();
    seen.accelZ = session->accelZ();
    return MotionProfile::fromCachedProfile(seen);
  };
  deps.showNote = [parent](const QString& text, int ms) {
    NoticeBar::of(parent).showNotice(text, std::chrono::milliseconds(ms));
  };
  JobContext context{holders.get<DocumentCubit>(), holders.get<SettingsCubit>(),
                     holders.get<ConnectionCubit>(), holders.get<GrblRuntimeCubit>()};
  context.notice = [parent](const QString& text) { NoticeBar::of(parent).showNotice(text); };
  // The start question says how long the job will take, planned as the controller plans it.
  context.motionProfile = [profileOf = deps.motionProfile] {
    // An unset profile function, or one that finds no connected machine, yields the maker's
    // defaults.
    return profileOf ? profileOf().value_or(MotionProfile::makerDefault()) : MotionProfile::makerDefault();
  };
  // The flows live as long as the window's page area; their dialogs open over it.
  QPointer<JobFlows> flows = new JobFlows(std::move(context), parent);
  flows->setObjectName(QStringLiteral("JobFlows"));
  deps.importGcode = [flows] {
    if (flows) runDetached(flows->pickAndSendGcodeFile());
  };
  deps.openGcodeFile = [flows](const QString& path) {
    if (flows) runDetached(flows->sendGcodeFileFromPath(path));
  };
  deps.previewPositions = [flows, parent](const std::vector<QString>& ids) {
    if (flows) PositionPreviewDialog::present(flows->context(), ids, parent);
  };
  // The lambda captures the registry by reference, so the registry must outlive the button and its
  // job settings action.
  deps.makeStartButton = [flows, parent, &holders](QWidget* area) -> QWidget* {
    StartJobButton::Actions actions;
    actions.start = [flows] {
      if (flows) runDetached(flows->start());
    };
    actions.sendToDevice = [flows] {
      if (flows) runDetached(flows->sendToDevice());
    };
    actions.saveToFile = [flows] {
      if (flows) runDetached(flows->saveToFile());
    };
    actions.positionPreview = [flows, parent] {
      if (flows) PositionPreviewDialog::previewOutputElements(flows->context(), parent);
    };
    actions.jobSettings = [parent, &holders] {
      auto* dialog = new JobSettingsDialog(holders.get<SettingsCubit>(), parent);
      // The dialog deletes itself when closed, and open() returns at once without waiting.
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      dialog->open();
    };
    auto* button = new StartJobButton(holders.get<GrblRuntimeCubit>(), std::move(actions), {}, area);
    // This connection lets the start button show the flows' stream estimates. It is made only if
    // the flows still exist.
    if (flows)
      QObject::connect(flows, &JobFlows::streamEstimated, button, &StartJobButton::setStreamEstimate);
    return button;
  };
  // The content tools; dialogs and notes hang on the window, which outlives the rail's menus.
  QPointer<QWidget> anchor = parent;
  ContentImporter::Context content{holders.get<DocumentCubit>(), holders.get<SettingsCubit>(),
                                   FontService::instance(), FontPreview::instance(),
                                   parent ? parent->window() : nullptr};
  // Notes are dropped once the anchor widget is gone.
  content.note = [anchor](const QString& text) {
    if (anchor) NoticeBar::of(anchor).showNotice(text, std::chrono::seconds(2));
  };
  content.openProject = [&holders](const QString& path) {
    // A project opens only when a ProjectController is registered; otherwise the request is
    // ignored.
    if (holders.isRegistered<ProjectController>())
      runDetached(openProjectFile(holders.get<ProjectController>(), path));
  };
  // The importer is created without a parent and reparented to the page below, so it is deleted
  // together with the page. Until then, the QPointer copies guard the callbacks.
  auto* importer = new ContentImporter(std::move(content));
  QPointer<ContentImporter> tools(importer);
  deps.addText = [tools] {
    if (tools) runDetached(tools->addTextTool());
  };
  deps.importImage = [tools] {
    if (tools) runDetached(tools->importImageTool());
  };
  deps.importDxf = [tools] {
    if (tools) runDetached(tools->importDxfTool());
  };
  deps.editElement = [tools](const ElementPtr& element) {
    if (tools) runDetached(tools->editElement(element));
  };
  deps.dropFiles = [tools](const QStringList& paths) {
    if (tools) runDetached(tools->dropFiles(paths));
  };
  auto* page = new HomePage(std::move(deps), parent);
  importer->setParent(page);
  return page;
}

QWidget* makeDevicePage(HolderRegistry& holders, QWidget* parent) {
  DeviceScreenContext context{holders.get<ConnectionCubit>(), holders.get<GrblRuntimeCubit>(),
                              holders.get<SettingsCubit>()};
  context.firmware = &holders.get<FirmwareCubit>();
  context.notice = [](QWidget* anchor, const QString& text) {
    // A null anchor skips the notice.
    if (anchor) NoticeBar::of(anchor).showNotice(text, std::chrono::seconds(2));
  };
  context.makeTimer = [] { return makeScreenTimer(); };
  return new DevicePage(std::move(context), parent);
}

QWidget* makeSettingsPage(HolderRegistry& holders, QWidget* parent) {
  return new SettingsPage(holders.get<SettingsCubit>(), holders.get<ConnectionCubit>(),
                          holders.get<DocumentCubit>(), parent);
}

QWidget* makeAboutPage(HolderRegistry& holders, QWidget* parent) {
  return new AboutPage(
      holders.get<AppUpdateCubit>(),
      [&holders](QWidget* from, const AppUpdateEntry& entry, bool internal) {
        // The About page's callback passes its internal flag through, so this one helper serves
        // both the shell's automatic prompt and the About page.
        openUpdatePrompt(from, holders, entry, internal);
      },
      parent);
}

QWidget* openUpdatePrompt(QWidget* parent, HolderRegistry& holders, const AppUpdateEntry& entry,
                          bool internal) {
  // internal selects the dialog's internal mode; otherwise the normal mode is used.
  return AppUpdateDialog::present(holders.get<AppUpdateCubit>(), entry,
                                  internal ? AppUpdateDialog::Mode::internal : AppUpdateDialog::Mode::normal,
                                  parent);
}

ChoiceDialog* makeQuitDialog(QWidget* parent, CloseRisk risk) {
  const AppLocalizations& l10n = AppLocalizations::of();
  QString body;
  switch (risk) {
    case CloseRisk::flashing:
      body = l10n.quitBusyFlashing();
      break;
    case CloseRisk::streaming:
      body = l10n.quitBusyStreaming();
      break;
    case CloseRisk::framing:
      body = l10n.quitBusyFraming();
      break;
    case CloseRisk::uploading:
      body = l10n.quitBusyUploading();
      break;
    // With no risk the body stays empty, although confirmClose returns before asking in that case.
    case CloseRisk::none:
      break;
  }
  auto* dialog = new ChoiceDialog(
      parent, AppIcon::warning, AppColors::of().warning, l10n.quitBusyTitle(), body,
      {{QStringLiteral("quit"), l10n.quitAnyway()}, {QStringLiteral("stay"), l10n.commonCancel(), true}});
  dialog->setObjectName(QStringLiteral("QuitDialog"));
  return dialog;
}

QWidget* askToReconnect(QWidget* parent, std::function<void(bool)> answer) {
  const AppLocalizations& l10n = AppLocalizations::of();
  auto* dialog = new ChoiceDialog(parent, AppIcon::linkOff, AppColors::of().connectionLost,
                                  l10n.disconnectTitle(), l10n.disconnectBody(),
                                  {{QStringLiteral("stay"), l10n.disconnectStayOffline()},
                                   {QStringLiteral("reconnect"), l10n.actionReconnectNow(), true}});
  dialog->setObjectName(QStringLiteral("DisconnectDialog"));
  // The dialog deletes itself on close, so a QPointer held by the caller turns null at that point.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog is the context object, so this connection ends with the dialog. Only the
  // "reconnect" answer passes true; any other close passes false.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)] {
    answer(dialog->answer() == QLatin1String("reconnect"));
  });
  // open() shows the dialog without blocking, so the dialog is returned at once.
  dialog->open();
  return dialog;
}

}  // namespace orbel
