/*
 * Runs one device session over a logging transport: incoming bytes pass through the demultiplexer,
 * GRBL lines go to the line queue and to a waiting banner probe, and Ruva frames complete the one
 * pending request when they match. Requests and sleeps are coroutines waiting on a
 * DeviceCompletion that the timer fails at its deadline. start() must come before any request,
 * since it wires the transport to the demultiplexer; dispose() unwires it, fails any waiter and
 * disconnects the transport. The app information read here feeds the queries at the end.
 */
#include "connection/device/device_session.h"

#include <QCoreApplication>

#include "connection/device/device_errors.h"
#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {
QString hex(int value) {
  return QString::number(value, 16);
}
}  // namespace

// A null timer or cache falls back to the Qt timer and the shared profile cache; the line queue
// writes its bytes straight to the transport.
DeviceSession::DeviceSession(std::shared_ptr<LoggingTransport> transport, std::shared_ptr<DeviceTimer> timer,
                             GrblProfileCache* cache, QObject* parent)
    : QObject(parent),
      transport_(std::move(transport)),
      timer_(timer ? std::move(timer) : std::make_shared<QtDeviceTimer>()),
      cache_(cache ? cache : &GrblProfileCache::instance()),
      queue_([t = transport_.get()](const QByteArray& bytes) { t->send(bytes); }) {}

// Cut here, before members such as the demultiplexer are destroyed; the QObject base would only
// drop them afterwards.
DeviceSession::~DeviceSession() {
  QObject::disconnect(incomingConnection_);
  QObject::disconnect(eventsConnection_);
}

void DeviceSession::start() {
  incomingConnection_ = QObject::connect(transport_.get(), &ITransport::incoming, this,
                                         [this](const QByteArray& chunk) { demux_.feed(chunk); });
  eventsConnection_ = QObject::connect(&demux_, &ProtocolDemux::events, this,
                                       [this](const ProtocolEvent& event) { onEvent(event); });
  AppLogger::instance().info(QStringLiteral("[会话] 启动 (传输: ") + toString(transport_->kind()) +
                             QLatin1Char(')'));
}

// A line goes to the banner probe only when it starts with "Grbl ", and always to the line queue.
// A frame completes the pending request only if one waits, is not yet done, has the expected cmd
// and passes the optional match.
void DeviceSession::onEvent(const ProtocolEvent& event) {
  if (const auto* line = std::get_if<GrblLineEvent>(&event)) {
    if (bannerWaiter_ && line->line.startsWith(QLatin1String("Grbl "))) bannerWaiter_->complete(line->line);
    queue_.onLine(line->line);
    return;
  }
  const RuvaFrame& frame = std::get<RuvaFrameEvent>(event).frame;
  AppLogger& log = AppLogger::instance();
  if (log.isEnabled(LogLevel::debug)) {
    log.debug(QStringLiteral("[RUVA] 收到帧 cmd=0x") + hex(frame.cmd) + QStringLiteral(" ver=") +
              QString::number(frame.ver) + QStringLiteral(" payload=") + toHex(frame.payload));
  }
  // Unwanted frames are only logged, never kept: a reply that comes after its timeout is lost.
  if (!pending_ || pending_->completion.isDone()) return;
  if (pending_->expectCmd && frame.cmd != *pending_->expectCmd) return;
  if (pending_->match && !pending_->match(frame)) return;
  pending_->completion.complete(frame);
}

void DeviceSession::sendFrame(const RuvaFrame& frame) {
  transport_->send(frame.encode());
}

// Only one request can be pending: a new call replaces pending_, so the older request no longer
// sees frames and ends by its own timeout. The expected cmd defaults to the sent frame's cmd.
QCoro::Task<RuvaFrame> DeviceSession::requestRuva(RuvaFrame frame, std::optional<std::uint8_t> expectCmd,
                                                  FrameMatch match, std::chrono::milliseconds timeout) {
  DeviceCompletion<RuvaFrame> completion;
  pending_ = PendingRequest{completion, expectCmd ? expectCmd : std::optional<std::uint8_t>(frame.cmd),
                            std::move(match)};
  // Clears the pending fields unless a later request has replaced them meanwhile.
  const auto clearPending = [this, completion] {
    // sameAs compares the shared state, so a finishing older request never clears a newer one.
    if (pending_ && pending_->completion.sameAs(completion)) pending_.reset();
  };
  try {
    sendFrame(frame);
  } catch (...) {
    clearPending();
    throw;
  }
  // If a reply completed first, fail returns false and changes nothing.
  ListenerHandle deadline = timer_->after(timeout, [completion, timeout] {
    completion.fail(std::make_exception_ptr(DeviceTimeoutError(timeout)));
  });
  try {
    RuvaFrame reply = co_await completion;
    clearPending();
    co_return reply;
  } catch (...) {
    clearPending();
    throw;
  }
}

// The value is unused; completion only marks the delay as over, and resumption comes through the
// event loop.
QCoro::Task<void> DeviceSession::sleep(std::chrono::milliseconds delay) {
  DeviceCompletion<bool> done;
  ListenerHandle handle = timer_->after(delay, [done] { done.complete(true); });
  co_await done;
}

// Tries up to kIdentifyAttempts times, 100 ms apart; only a timeout leads to another try. Payload
// byte 1 is the model code; a known code sets model_ and returns, any other reply throws at once.
QCoro::Task<DeviceIdentification> DeviceSession::identify() {
  AppLogger& log = AppLogger::instance();
  for (int attempt = 1; attempt <= kIdentifyAttempts; ++attempt) {
    if (attempt > 1) co_await sleep(std::chrono::milliseconds(100));
    log.info(QStringLiteral("[识别] 第 ") + QString::number(attempt) + QStringLiteral("/5 次尝试"));
    std::optional<RuvaFrame> reply;
    try {
      reply = co_await requestRuva(buildIdentify(), RuvaCmd::identify);
    } catch (const DeviceTimeoutError&) {
      log.warning(QStringLiteral("[识别] 第 ") + QString::number(attempt) + QStringLiteral(" 次超时"));
      continue;
    }
    // A reply too short to name a model reads as code 0, which no model has.
    const int code = reply->payload.size() > 1 ? static_cast<std::uint8_t>(reply->payload[1]) : 0;
    const auto model = findKnownModel(code);
    log.info(QStringLiteral("[识别] 响应 model=0x") + hex(code) + QStringLiteral(" → ") +
             (model ? model->name : QStringLiteral("未知")));
    if (model) {
      model_ = model;
      co_return DeviceIdentification{*model, code};
    }
    // For example 0x47, absent from the table, throws DeviceUnknownResponseError; a payload
    // shorter than two bytes gives 0 and so DeviceUnsupportedError.
    if (code > 0x2F) throw DeviceUnknownResponseError(code);
    throw DeviceUnsupportedError(code);
  }
  log.error(QStringLiteral("[识别] 设备无响应（5 次重试均失败）"));
  throw DeviceNoResponseError();
}

// Sends one Ctrl-X (0x18) soft reset and waits for a line starting "Grbl "; a failed send, a
// timeout or a disconnect all give none rather than an exception.
QCoro::Task<std::optional<DeviceIdentification>> DeviceSession::probeGenericGrbl(
    std::chrono::milliseconds timeout) {
  AppLogger& log = AppLogger::instance();
  log.info(QStringLiteral("[识别] 探测通用 GRBL 控制器：软复位并等待启动信息"));
  const DeviceCompletion<QString> banner;
  bannerWaiter_ = banner;
  try {
    // The identify frames' printable bytes sit in a GRBL controller's line buffer: the reset
    // throws them away, so the first real command is not answered with an error.
    transport_->send(QByteArray(1, '\x18'));
  } catch (const std::exception& e) {
    bannerWaiter_.reset();
    log.warning(QStringLiteral("[识别] 软复位发送失败: ") + describeError(e));
    co_return std::nullopt;
  }
  ListenerHandle deadline = timer_->after(
      timeout, [banner, timeout] { banner.fail(std::make_exception_ptr(DeviceTimeoutError(timeout))); });
  std::optional<QString> line;
  try {
    line = co_await banner;
  } catch (const std::exception&) {
  }
  // Dropped whether or not the banner came, so later "Grbl " lines go only to the queue.
  bannerWaiter_.reset();
  if (!line) {
    log.error(QStringLiteral("[识别] 没有收到 GRBL 启动信息，不是可识别的设备"));
    co_return std::nullopt;
  }
  model_ = DeviceModel::genericGrbl(*line);
  log.info(QStringLiteral("[识别] 通用 GRBL 控制器: ") + model_->name +
           QStringLiteral("（无脱机存储、固件更新与设备信息）"));
  co_return DeviceIdentification{*model_, 0};
}

// The reply must carry RuvaCmd::info within 2 s; the parsed table is kept for bundle(),
// missingApps() and grblUnavailable().
QCoro::Task<RuvaAppInfo> DeviceSession::readAppInfo() {
  const RuvaFrame reply =
      co_await requestRuva(buildReadAppInfo(), RuvaCmd::info, {}, std::chrono::seconds(2));
  appInfo_ = RuvaAppInfo::parse(reply);
  // A copy: QCoro moves from what co_return names, which would empty the stored table.
  co_return RuvaAppInfo(*appInfo_);
}

// True if the board already runs the target app or runs it after the switch; failed reads and a
// failed send are logged and give false instead of throwing. The switch frame has no reply of its
// own, so after 200 ms the app information is read again to check.
QCoro::Task<bool> DeviceSession::switchAppWise(RuvaDeviceApp app) {
  AppLogger& log = AppLogger::instance();
  const int code = ruvaAppCode(app);
  const QString target = QString::number(code) + QLatin1Char('(') + ruvaAppName(app) + QLatin1Char(')');
  RuvaAppInfo before;
  try {
    before = co_await readAppInfo();
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[固件] 切 app 前读 App 信息失败: ") + describeError(e));
    co_return false;
  }
  if (before.current == code) {
    log.info(QStringLiteral("[固件] 已在 app ") + target + QStringLiteral("，无需切换"));
    co_return true;
  }
  log.info(QStringLiteral("[固件] 从 app ") + QString::number(before.current) + QStringLiteral(" 切到 ") +
           target);
  try {
    sendFrame(buildSwitchApp(app));
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[固件] 切 app 后读 App 信息失败: ") + describeError(e));
    co_return false;
  }
  co_await sleep(std::chrono::milliseconds(200));
  RuvaAppInfo after;
  try {
    after = co_await readAppInfo();
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[固件] 切 app 后读 App 信息失败: ") + describeError(e));
    co_return false;
  }
  if (after.current == code) co_return true;
  log.error(QStringLiteral("[固件] 切换到 app ") + QString::number(code) +
            QStringLiteral(" 失败，当前仍是 ") + QString::number(after.current));
  co_return false;
}

// Polls the transport's backlog every 50 ms; after 300 s it logs the bytes left and returns
// normally, so callers cannot tell a timeout from a drained queue.
QCoro::Task<void> DeviceSession::waitTransportDrain() {
  constexpr std::chrono::milliseconds kPoll{50};
  constexpr std::chrono::milliseconds kLimit{300'000};
  const auto started = timer_->now();
  while (transport_->pendingBytes() > 0) {
    if (timer_->now() - started >= kLimit) {
      AppLogger::instance().warning(QStringLiteral("[固件] 等传输排空超时，仍有 ") +
                                    QString::number(transport_->pendingBytes()) +
                                    QStringLiteral(" 字节积压"));
      co_return;
    }
    co_await sleep(kPoll);
  }
}

// A second call returns at once. Handlers are cut first so no new event arrives, then the waiters
// fail with a "disconnected" TransportError, and the transport is disconnected last.
QCoro::Task<void> DeviceSession::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  QObject::disconnect(incomingConnection_);
  QObject::disconnect(eventsConnection_);
  queue_.dispose();
  demux_.dispose();
  // A maker request or a banner probe still waiting would otherwise wait for ever: no reply can
  // come any more.
  const auto gone = std::make_exception_ptr(TransportError(QStringLiteral("disconnected")));
  const bool requestWaiting = pending_ && pending_->completion.fail(gone);
  const bool probeWaiting = bannerWaiter_ && bannerWaiter_->fail(gone);
  if (requestWaiting || probeWaiting) {
    // The waiter's resumption has just been posted; wait for a turn posted after it, so it runs
    // its failure path while this session still exists (the owner may drop it once this returns).
    if (QCoreApplication* app = QCoreApplication::instance()) {
      const DeviceCompletion<bool> turn;
      QMetaObject::invokeMethod(
          app, [turn] { turn.complete(true); }, Qt::QueuedConnection);
      co_await turn;
    }
  }
  // The transport may be shared with whoever created it; keep it alive through the await.
  std::shared_ptr<LoggingTransport> transport = transport_;
  co_await transport->disconnect();
}

// None until readAppInfo has succeeded once.
std::optional<BundleStatus> DeviceSession::bundle() const {
  if (!appInfo_) return std::nullopt;
  return BundleStatus::fromAppInfo(*appInfo_);
}

// System before grbl; empty both when nothing has been read yet and when both apps are present.
std::vector<RuvaDeviceApp> DeviceSession::missingApps() const {
  std::vector<RuvaDeviceApp> missing;
  if (!appInfo_) return missing;
  for (RuvaDeviceApp app : {RuvaDeviceApp::system, RuvaDeviceApp::grbl}) {
    if (!appInfo_->entries.contains(ruvaAppCode(app))) missing.push_back(app);
  }
  return missing;
}

// False while no app information is known.
bool DeviceSession::grblUnavailable() const {
  return appInfo_ && !appInfo_->entries.contains(ruvaAppCode(RuvaDeviceApp::grbl));
}

// A default-constructed version until base information is stored.
RuvaVersion DeviceSession::hwVersion() const {
  return baseInfo_ ? baseInfo_->hardwareVersion : RuvaVersion{};
}

std::optional<FlowUnsupportedReason> DeviceSession::flowUnsupportedReason() const {
  return orbel::flowUnsupportedReason(appInfo_, sFlashSize_, sFlashValidSize_, blockSize_);
}

}  // namespace orbel
