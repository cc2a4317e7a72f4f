/*
 * Builds the device tab as a stack of five views, one for each connection phase, and keeps it in
 * step with two holders. The connection holder's state picks the view and fills it through render;
 * the runtime holder's state only switches the action buttons on the connected view. Buttons hand
 * their work to the connection holder as detached tasks and never change the view themselves: the
 * view changes when the holder reports a new phase. The chosen serial port is kept on the page, so
 * it survives the port list being redrawn.
 */
#include "features/device/device_page.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "connection/device/device_model.h"
#include "connection/transport/serial_baud_rate.h"
#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "features/device/connection_cubit.h"
#include "features/device/control_dialog.h"
#include "features/device/device_error_text.h"
#include "features/device/device_idle_check.h"
#include "features/device/device_info_rows.h"
#include "features/device/grbl_config_dialog.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/homing_dialog.h"
#include "features/device/port_permission.h"
#include "features/firmware/firmware_card.h"
#include "features/firmware/firmware_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// These are indices into the view stack, so their order must match the order of the addWidget
// calls in the constructor.
enum Views { kIdle, kConnecting, kConnected, kDisconnected, kError };

QLabel* heading(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* wrapped(QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QFrame* card(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

}  // namespace

DevicePage::DevicePage(DeviceScreenContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  // Runs first, so the notice, confirm and browser facilities are set before any view or dialog
  // can use them.
  context_.fillDefaults();
  setObjectName(QStringLiteral("DevicePage"));
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  QFont font = title_->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  font.setBold(true);
  title_->setFont(font);
  layout->addWidget(title_);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("deviceViews"));
  stack_->addWidget(buildIdle());
  stack_->addWidget(buildConnecting());
  stack_->addWidget(buildConnected());
  stack_->addWidget(buildDisconnected());
  stack_->addWidget(buildError());
  layout->addWidget(stack_, 1);

  // Listening starts before the holder's init, so any state that init emits is drawn. The render
  // at the end shows the current state even if init emits nothing.
  connectionListener_ = context_.connection.listen([this](const DeviceConnectionState& s) { render(s); });
  // A runtime change only updates whether the action buttons are enabled, not the rest of the
  // page.
  runtimeListener_ = context_.runtime.listen([this](const GrblRuntimeState&) { renderActions(); });
  // Sets every text and renders once, so the texts exist before the first view is shown.
  retranslate();
  context_.connection.init();
  render(context_.connection.state());
}

DevicePage::~DevicePage() = default;

QWidget* DevicePage::buildIdle() {
  auto* view = new QWidget(this);
  auto* layout = new QVBoxLayout(view);

  usbTitle_ = heading(view);
  layout->addWidget(usbTitle_);
  noPorts_ = wrapped(view, "deviceNoPorts");
  layout->addWidget(noPorts_);
  auto* portRow = new QHBoxLayout;
  ports_ = new QComboBox(view);
  ports_->setObjectName(QStringLiteral("devicePorts"));
  ports_->setMinimumContentsLength(16);
  portRow->addWidget(ports_, 1);
  refresh_ = new QToolButton(view);
  refresh_->setObjectName(QStringLiteral("deviceRefreshPorts"));
  refresh_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  refresh_->setAutoRaise(true);
  portRow->addWidget(refresh_);
  // The line speed of the chosen port: 57600 for the maker's boards, 115200 for stock GRBL.
  baudLabel_ = new QLabel(view);
  portRow->addWidget(baudLabel_);
  baud_ = new QComboBox(view);
  baud_->setObjectName(QStringLiteral("deviceBaudRate"));
  // Each item keeps its rate as item data; the labels mark the two rates that have names.
  for (int rate : SerialBaudRate::standard()) {
    QString text = QString::number(rate);
    if (rate == SerialBaudRate::kRuva) text += QStringLiteral(" (Ruva)");
    if (rate == SerialBaudRate::kStockGrbl) text += QStringLiteral(" (GRBL)");
    baud_->addItem(text, rate);
  }
  portRow->addWidget(baud_);
  connectUsb_ = button(view, "deviceConnectUsb");
  portRow->addWidget(connectUsb_);
  layout->addLayout(portRow);

  // Below the real ports: the engraver inside the program.
  simulatedBox_ = card(view);
  simulatedBox_->setObjectName(QStringLiteral("deviceSimulatedBox"));
  auto* sim = new QVBoxLayout(simulatedBox_);
  simulatedTitle_ = heading(simulatedBox_);
  sim->addWidget(simulatedTitle_);
  simulatedHint_ = wrapped(simulatedBox_);
  sim->addWidget(simulatedHint_);
  auto* simRow = new QHBoxLayout;
  simulatedModel_ = new QComboBox(simulatedBox_);
  simulatedModel_->setObjectName(QStringLiteral("deviceSimulatedModel"));
  // A model's code is stored as the item data. The trailing GRBL entry uses -1, which
  // connectSimulated turns into no model code.
  for (const DeviceModel& model : knownModels()) simulatedModel_->addItem(model.name, model.code);
  simulatedModel_->addItem(QStringLiteral("GRBL"), -1);
  simRow->addWidget(simulatedModel_, 1);
  simulatedArea_ = new QComboBox(simulatedBox_);
  simulatedArea_->setObjectName(QStringLiteral("deviceSimulatedArea"));
  for (const auto& [w, h] : SimulatedEngraverChoice::workAreas()) {
    // The work area is stored as a QSize in the item data, width first.
    simulatedArea_->addItem(QStringLiteral("%1 × %2 mm").arg(w).arg(h), QSize(w, h));
  }
  simRow->addWidget(simulatedArea_);
  connectSimulated_ = button(simulatedBox_, "deviceConnectSimulated");
  simRow->addWidget(connectSimulated_);
  sim->addLayout(simRow);
  layout->addWidget(simulatedBox_);

  bleBox_ = new QWidget(view);
  auto* ble = new QVBoxLayout(bleBox_);
  ble->setContentsMargins(0, 8, 0, 0);
  bleTitle_ = heading(bleBox_);
  ble->addWidget(bleTitle_);
  auto* scanRow = new QHBoxLayout;
  scan_ = button(bleBox_, "deviceScan");
  scanRow->addWidget(scan_);
  scanProgress_ = new QProgressBar(bleBox_);
  // A range of 0 to 0 turns the bar into an endless busy indicator, since a scan has no known end.
  scanProgress_->setRange(0, 0);
  scanProgress_->setTextVisible(false);
  scanProgress_->setMaximumWidth(80);
  scanRow->addWidget(scanProgress_);
  scanStatus_ = wrapped(bleBox_, "deviceScanStatus");
  scanRow->addWidget(scanStatus_, 1);
  stopScan_ = button(bleBox_, "deviceStopScan");
  scanRow->addWidget(stopScan_);
  ble->addLayout(scanRow);
  scanError_ = wrapped(bleBox_, "deviceScanError");
  scanError_->setStyleSheet(QStringLiteral("color: #c62828;"));
  ble->addWidget(scanError_);
  bleResults_ = new QVBoxLayout;
  ble->addLayout(bleResults_);
  layout->addWidget(bleBox_);
  layout->addStretch();

  // activated fires only when the user picks an item, not when renderIdle refills the list. So
  // chosenPort_ changes only by hand, or when renderIdle finds the port has vanished.
  connect(ports_, &QComboBox::activated, this, [this](int index) {
    chosenPort_ = index >= 0 ? ports_->itemText(index) : QString();
    connectUsb_->setVisible(!chosenPort_.isEmpty());
    renderBaudRate();
  });
  // Stores the rate per port in the settings. With no port chosen there is no key for it, so the
  // choice is dropped.
  connect(baud_, &QComboBox::activated, this, [this](int index) {
    if (chosenPort_.isEmpty() || index < 0) return;
    context_.settings.setSerialBaudRate(chosenPort_, baud_->itemData(index).toInt());
  });
  connect(refresh_, &QToolButton::clicked, this, [this] { context_.connection.refreshUsbPorts(); });
  connect(connectUsb_, &QPushButton::clicked, this, &DevicePage::connectChosenPort);
  connect(connectSimulated_, &QPushButton::clicked, this, &DevicePage::connectSimulated);
  // Scans run as detached tasks; their progress comes back only through the connection state.
  connect(scan_, &QPushButton::clicked, this, [this] { runDetached(context_.connection.startBleScan()); });
  connect(stopScan_, &QPushButton::clicked, this, [this] { runDetached(context_.connection.stopBleScan()); });
  return view;
}

QWidget* DevicePage::buildConnecting() {
  auto* view = new QWidget(this);
  auto* layout = new QVBoxLayout(view);
  auto* progress = new QProgressBar(view);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  layout->addWidget(progress);
  connectingText_ = wrapped(view, "deviceConnectingText");
  layout->addWidget(connectingText_);
  connectingModel_ = wrapped(view, "deviceConnectingModel");
  layout->addWidget(connectingModel_);
  layout->addStretch();
  return view;
}

QWidget* DevicePage::buildConnected() {
  auto* view = new QWidget(this);
  auto* layout = new QVBoxLayout(view);
  auto* info = card(view);
  auto* infoLayout = new QVBoxLayout(info);
  auto* head = new QHBoxLayout;
  auto* check = new QLabel(info);
  check->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(20, 20));
  head->addWidget(check);
  connectedTitle_ = heading(info);
  connectedTitle_->setObjectName(QStringLiteral("deviceConnectedTitle"));
  head->addWidget(connectedTitle_, 1);
  infoLayout->addLayout(head);
  infoRows_ = new QFormLayout;
  infoRows_->setObjectName(QStringLiteral("deviceInfoRows"));
  infoLayout->addLayout(infoRows_);
  layout->addWidget(info);
  // The firmware card exists only when there is a firmware holder; render hides it again for
  // generic GRBL boards.
  if (context_.firmware) {
    firmwareCard_ = new FirmwareCard(*context_.firmware, context_.settings, view);
    layout->addWidget(firmwareCard_);
  }

  auto* actions = new QHBoxLayout;
  homing_ = button(view, "deviceHoming");
  config_ = button(view, "deviceGrblConfig");
  control_ = button(view, "deviceControl");
  actions->addWidget(homing_);
  actions->addWidget(config_);
  actions->addWidget(control_);
  actions->addStretch();
  layout->addLayout(actions);
  disconnect_ = button(view, "deviceDisconnect");
  layout->addWidget(disconnect_, 0, Qt::AlignLeading);
  layout->addStretch();

  // Each homing run gets a new timer from the context, so a test can supply its own.
  connect(homing_, &QPushButton::clicked, this,
          [this] { runHoming(context_.runtime, context_.makeTimer(), this); });
  connect(config_, &QPushButton::clicked, this, [this] {
    // The dialog is deleted on close, so each click makes a new one and old ones don't pile up.
    auto* dialog = new GrblConfigDialog(context_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  });
  connect(control_, &QPushButton::clicked, this, [this] { openControlDialog(context_, this); });
  connect(disconnect_, &QPushButton::clicked, this, &DevicePage::askDisconnect);
  return view;
}

QWidget* DevicePage::buildDisconnected() {
  auto* view = new QWidget(this);
  auto* layout = new QVBoxLayout(view);
  lostTitle_ = heading(view);
  layout->addWidget(lostTitle_);
  lostModel_ = wrapped(view, "deviceLostModel");
  layout->addWidget(lostModel_);
  auto* row = new QHBoxLayout;
  reconnect_ = button(view, "deviceReconnect");
  lostSelectAnother_ = button(view, "deviceLostSelectAnother");
  row->addWidget(reconnect_);
  row->addWidget(lostSelectAnother_);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();
  // The disconnected view and the error view offer the same two ways out: retry the last target,
  // or go back to choosing one.
  connect(reconnect_, &QPushButton::clicked, this, [this] { runDetached(context_.connection.retryLast()); });
  connect(lostSelectAnother_, &QPushButton::clicked, this,
          [this] { runDetached(context_.connection.backToSelection()); });
  return view;
}

QWidget* DevicePage::buildError() {
  auto* view = new QWidget(this);
  auto* layout = new QVBoxLayout(view);
  errorText_ = wrapped(view, "deviceErrorText");
  errorText_->setStyleSheet(QStringLiteral("color: #c62828;"));
  // Selectable so that the error text can be copied.
  errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(errorText_);
  errorTarget_ = wrapped(view, "deviceErrorTarget");
  layout->addWidget(errorTarget_);
  permissionHint_ = wrapped(view, "devicePermissionHint");
  permissionHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(permissionHint_);
  auto* row = new QHBoxLayout;
  retry_ = button(view, "deviceRetry");
  errorSelectAnother_ = button(view, "deviceErrorSelectAnother");
  row->addWidget(retry_);
  row->addWidget(errorSelectAnother_);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();
  connect(retry_, &QPushButton::clicked, this, [this] { runDetached(context_.connection.retryLast()); });
  connect(errorSelectAnother_, &QPushButton::clicked, this,
          [this] { runDetached(context_.connection.backToSelection()); });
  return view;
}

void DevicePage::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  title_->setText(l10n.navDevice());
  usbTitle_->setText(l10n.deviceConnectUsb());
  noPorts_->setText(l10n.deviceNoPorts());
  ports_->setPlaceholderText(l10n.deviceSelectPort());
  refresh_->setToolTip(l10n.commonRefresh());
  refresh_->setAccessibleName(l10n.commonRefresh());
  connectUsb_->setText(l10n.deviceConnect());
  simulatedTitle_->setText(l10n.deviceSimulated());
  simulatedHint_->setText(l10n.deviceSimulatedHint());
  simulatedModel_->setToolTip(l10n.deviceIdTitle());
  simulatedArea_->setToolTip(l10n.deviceWorkArea());
  connectSimulated_->setText(l10n.deviceConnect());
  bleTitle_->setText(l10n.deviceConnectBle());
  scan_->setText(l10n.deviceScan());
  stopScan_->setText(l10n.deviceStopScan());
  baudLabel_->setText(l10n.deviceBaudRate());
  homing_->setText(l10n.homeHoming());
  config_->setText(l10n.homeConfig());
  control_->setText(l10n.homePageDeviceControl());
  disconnect_->setText(l10n.deviceDisconnect());
  lostTitle_->setText(l10n.disconnectTitle());
  reconnect_->setText(l10n.actionReconnectNow());
  lostSelectAnother_->setText(l10n.deviceSelectAnotherPort());
  retry_->setText(l10n.deviceRetry());
  errorSelectAnother_->setText(l10n.deviceSelectAnotherPort());
  // Rendering again refills the texts that depend on state, such as the info row labels and the
  // BLE status.
  render(context_.connection.state());
}

void DevicePage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DevicePage::render(const DeviceConnectionState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  switch (state.phase) {
    case ConnectionPhase::idle:
      stack_->setCurrentIndex(kIdle);
      renderIdle(state);
      break;
    case ConnectionPhase::connecting:
      stack_->setCurrentIndex(kConnecting);
      // When the holder sends its own status text, that text replaces the generic connecting
      // message.
      connectingText_->setText(state.statusText.value_or(l10n.deviceConnecting()));
      connectingModel_->setVisible(state.model.has_value());
      if (state.model)
        connectingModel_->setText(l10n.deviceIdTitle() + QStringLiteral(": ") + state.model->name);
      break;
    case ConnectionPhase::connected:
      stack_->setCurrentIndex(kConnected);
      // A generic GRBL board takes no firmware from the maker.
      if (firmwareCard_) firmwareCard_->setVisible(!state.genericGrbl());
      renderConnected(state);
      break;
    case ConnectionPhase::disconnected:
      stack_->setCurrentIndex(kDisconnected);
      lostModel_->setVisible(state.model.has_value());
      if (state.model) lostModel_->setText(l10n.deviceIdTitle() + QStringLiteral(": ") + state.model->name);
      break;
    case ConnectionPhase::error:
      stack_->setCurrentIndex(kError);
      renderError(state);
      break;
  }
}

void DevicePage::renderIdle(const DeviceConnectionState& state) {
  // A remembered port that is no longer listed is forgotten, so connect is never offered for a
  // port that has vanished.
  if (!state.usbPorts.contains(chosenPort_)) chosenPort_.clear();
  {
    // Signals stay blocked while the list is cleared and refilled, so the rebuild can't be taken
    // for a choice.
    const QSignalBlocker block(ports_);
    ports_->clear();
    ports_->addItems(state.usbPorts);
    // Index -1 leaves the combo empty and shows its placeholder; otherwise the remembered port is
    // selected again in the new list.
    ports_->setCurrentIndex(chosenPort_.isEmpty() ? -1
                                                  : static_cast<int>(state.usbPorts.indexOf(chosenPort_)));
  }
  // With no ports, the list is hidden and the no-ports text is shown in its place.
  const bool havePorts = !state.usbPorts.isEmpty();
  noPorts_->setVisible(!havePorts);
  ports_->setVisible(havePorts);
  connectUsb_->setVisible(havePorts && !chosenPort_.isEmpty());
  renderBaudRate();
  // The simulated engraver box appears only when the holder offers it, and the BLE box only where
  // BLE is supported.
  simulatedBox_->setVisible(context_.connection.offersSimulated());
  bleBox_->setVisible(state.bleSupported);
  if (state.bleSupported) renderBle(state);
}

void DevicePage::renderBaudRate() {
  const bool chosen = !chosenPort_.isEmpty();
  baudLabel_->setVisible(chosen);
  baud_->setVisible(chosen);
  if (!chosen) return;
  const QSignalBlocker block(baud_);
  // Looks up the port's saved rate among the items' data. A rate that is not in the list gives
  // index -1 and an empty combo. Signals are blocked so this doesn't write the setting back.
  baud_->setCurrentIndex(baud_->findData(context_.settings.state().serialBaudRate(chosenPort_)));
}

void DevicePage::renderBle(const DeviceConnectionState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // The scan button is off only while a scan runs without a wait message; during a wait it stays
  // on. For example, isScanning true with no wait means the button is disabled, and the progress
  // bar and "scanning" text are shown.
  scan_->setEnabled(!(state.isScanning && !state.scanWaiting));
  const bool waiting = state.scanWaiting.has_value();
  const bool scanning = !waiting && state.isScanning;
  scanProgress_->setVisible(waiting || scanning);
  scanStatus_->setVisible(waiting || scanning);
  scanStatus_->setText(waiting ? *state.scanWaiting : l10n.deviceScanning());
  // Stop is visible only when there is neither a wait nor a running scan and the scan has results.
  stopScan_->setVisible(!waiting && !scanning && !state.scanResults.empty());
  scanError_->setVisible(state.scanError.has_value());
  if (state.scanError) scanError_->setText(l10n.deviceScanFailed(*state.scanError));
  // The result rows are rebuilt on every render. The old row widgets are deleted, then one row
  // with its own connect button is made for each result.
  for (QWidget* row : bleRows_) delete row;
  bleRows_.clear();
  int index = 0;
  for (const BleScanDevice& device : state.scanResults) {
    auto* row = new QWidget(bleBox_);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(device.displayName(), row), 1);
    auto* connectButton = new QPushButton(l10n.deviceConnect(), row);
    connectButton->setObjectName(QStringLiteral("deviceBleConnect_%1").arg(index++));
    rowLayout->addWidget(connectButton);
    connect(connectButton, &QPushButton::clicked, this,
            [this, device] { runDetached(context_.connection.connectBle(device)); });
    bleResults_->addWidget(row);
    bleRows_.push_back(row);
  }
}

void DevicePage::renderConnected(const DeviceConnectionState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  connectedTitle_->setText(state.simulated ? l10n.deviceSimulatedConnected() : l10n.deviceConnected());
  while (infoRows_->rowCount() > 0) infoRows_->removeRow(0);
  DeviceInfo info;
  // The session's facts are read first. The model and the system error in the connection state
  // then override them; with no session, only those two are filled.
  if (const auto session = context_.connection.session()) info = DeviceInfo::of(*session);
  if (state.model) info.modelName = state.model->name;
  if (state.systemStatus) info.systemError = state.systemStatus->error.code;
  int index = 0;
  for (const DeviceInfoRow& row : deviceInfoRows(l10n, info)) {
    auto* value = new QLabel(row.value);
    // Value labels are numbered in order and made selectable so their values can be copied.
    value->setObjectName(QStringLiteral("deviceInfoValue_%1").arg(index++));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoRows_->addRow(row.label, value);
  }
  // Updates the action buttons at once instead of waiting for the next runtime change.
  renderActions();
}

void DevicePage::renderActions() {
  // Homing and the settings dialog need an idle machine; the control dialog only needs the runtime
  // to be attached.
  const bool enabled = deviceActionsEnabled(context_.runtime.state());
  homing_->setEnabled(enabled);
  config_->setEnabled(enabled);
  control_->setEnabled(context_.runtime.state().attached);
}

void DevicePage::renderError(const DeviceConnectionState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  errorText_->setText(deviceErrorMessage(l10n, state.error));
  // This optional second line is hidden when deviceConnectFailedText returns nothing.
  const std::optional<QString> target = deviceConnectFailedText(l10n, state.error, state.simulated);
  errorTarget_->setVisible(target.has_value());
  errorTarget_->setText(target.value_or(QString()));
  std::optional<PortPermissionProblem> permission;
  // Looks for a permission problem only on a transport error that has a target, on a real
  // connection. portPermissionProblem may still find none.
  if (state.error && state.error->kind == DeviceErrorKind::transport && state.error->target &&
      !state.simulated)
    permission = portPermissionProblem(*state.error->target);
  permissionHint_->setVisible(permission.has_value());
  if (permission) permissionHint_->setText(l10n.devicePortPermission(permission->port, permission->group));
}

void DevicePage::connectChosenPort() {
  // The connect button is hidden when no port is chosen; this guard covers a call made anyway.
  if (chosenPort_.isEmpty()) return;
  runDetached(context_.connection.connectUsb(chosenPort_));
}

void DevicePage::connectSimulated() {
  SimulatedEngraverChoice choice;
  const int code = simulatedModel_->currentData().toInt();
  // -1 is the GRBL item and means no model code.
  choice.modelCode = code >= 0 ? std::optional<int>(code) : std::nullopt;
  const QSize area = simulatedArea_->currentData().toSize();
  choice.travelX = area.width();
  choice.travelY = area.height();
  // The connect runs detached; the page follows it through the connection state.
  runDetached(context_.connection.connectSimulated(choice));
}

void DevicePage::askDisconnect() {
  // A firmware update counts as busy only when a firmware holder exists.
  const bool updating = context_.firmware && context_.firmware->state().updating;
  if (!disconnectNeedsConfirm(context_.runtime.state(), updating)) {
    runDetached(context_.connection.disconnect());
    return;
  }
  // The answer can arrive after the page is gone; the guarded pointer makes that case do nothing.
  QPointer<DevicePage> self(this);
  context_.confirm(this, AppLocalizations::of().deviceDisconnectBusy(), [self](bool yes) {
    // A No answer leaves the connection as it is.
    if (!yes || !self) return;
    // A job streaming from here is held and reset while the link is still up, so the machine
    // never goes on burning after we have left it.
    const GrblRuntimeState& runtime = self->context_.runtime.state();
    if (runtime.streaming || runtime.jogPreviewing) self->context_.runtime.detach();
    runDetached(self->context_.connection.disconnect());
  });
}

}  // namespace orbel
