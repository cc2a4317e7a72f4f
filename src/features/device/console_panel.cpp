/*
 * Builds the console panel's widgets and wires them together. The send button and Enter both call
 * send, which filters the input and records it in the history and the log. send then starts a
 * detached coroutine that asks the runtime to send the line and appends the reply to the log. An
 * event filter on the input turns Up and Down into history walks. A connection listener keeps the
 * send button in line with the connection phase, and texts are refreshed on language changes.
 */
#include "features/device/console_panel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "connection/transport/transport_error.h"
#include "core/async/detached.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Text colours for successful and failed replies; sent entries keep the list's default colour.
const QColor kOk(0x2e, 0x7d, 0x32);
const QColor kFailed(0xc6, 0x28, 0x28);

}  // namespace

ConsolePanel::ConsolePanel(ConnectionCubit& connection, GrblRuntimeCubit& runtime, QWidget* parent)
    : QWidget(parent), connection_(connection), runtime_(runtime) {
  setObjectName(QStringLiteral("consolePanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  log_ = new QListWidget(this);
  log_->setObjectName(QStringLiteral("consoleLog"));
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setWordWrap(true);
  log_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(log_, 1);

  auto* row = new QHBoxLayout;
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("consoleInput"));
  // The controller takes bytes outside printable ASCII as realtime commands.
  input_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), input_));
  // Lets eventFilter see the input's key presses before the line edit handles them.
  input_->installEventFilter(this);
  row->addWidget(input_, 1);
  send_ = new QPushButton(this);
  send_->setObjectName(QStringLiteral("consoleSend"));
  row->addWidget(send_);
  layout->addLayout(row);

  connect(send_, &QPushButton::clicked, this, &ConsolePanel::send);
  connect(input_, &QLineEdit::returnPressed, this, &ConsolePanel::send);
  // Any published state change rechecks the phase; the handle is kept in a member.
  connectionListener_ = connection_.listen([this](const DeviceConnectionState&) { updateEnabled(); });
  retranslate();
  updateEnabled();
}

ConsolePanel::~ConsolePanel() = default;

void ConsolePanel::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  input_->setPlaceholderText(QStringLiteral("> ") + l10n.homeConsole());
  send_->setText(l10n.homeSend());
}

void ConsolePanel::updateEnabled() {
  // Only the button is disabled; Enter still reaches send, which checks the phase itself.
  send_->setEnabled(connection_.state().phase == ConnectionPhase::connected);
}

void ConsolePanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

bool ConsolePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up) {
      input_->setText(history_.older(input_->text()));
      // Returning true consumes the key, so the line edit does not also act on it.
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      input_->setText(history_.newer(input_->text()));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ConsolePanel::addEntry(const ConsoleEntry& entry) {
  auto* item = new QListWidgetItem(entry.text, log_);
  if (entry.kind == ConsoleEntry::Kind::ok) item->setForeground(kOk);
  if (entry.kind == ConsoleEntry::Kind::failed) item->setForeground(kFailed);
  log_->scrollToBottom();
}

void ConsolePanel::send() {
  const QString line = consoleLineToSend(input_->text());
  // When the filtered line is empty or the device is not connected, the input is left as typed and
  // nothing is recorded.
  if (line.isEmpty() || connection_.state().phase != ConnectionPhase::connected) return;
  input_->clear();
  history_.add(line);
  addEntry(consoleSentEntry(line));
  // The panel goes in as a QPointer and life_ as a weak pointer, so after the await the coroutine
  // can tell whether the panel still exists.
  runDetached(sendLine(this, life_, &runtime_, line));
}

// A coroutine of its own with its arguments copied into its frame: the panel may close before the
// reply arrives.
QCoro::Task<void> ConsolePanel::sendLine(QPointer<ConsolePanel> self, std::weak_ptr<int> life,
                                         GrblRuntimeCubit* runtime, QString line) {
  ConsoleEntry entry;
  try {
    const GrblCommandResult result = co_await runtime->sendConsole(line);
    entry = consoleReplyEntry(result);
  } catch (const TransportError& error) {
    // Transport failures show their own message; any other standard exception shows its what()
    // text.
    entry = {ConsoleEntry::Kind::failed, error.message()};
  } catch (const std::exception& error) {
    entry = {ConsoleEntry::Kind::failed, QString::fromLocal8Bit(error.what())};
  }
  // If either check fails, the panel was destroyed while the reply was awaited, and the entry is
  // dropped instead of being added to a widget that no longer exists.
  if (life.expired() || !self) co_return;
  self->addEntry(entry);
}

}  // namespace orbel
