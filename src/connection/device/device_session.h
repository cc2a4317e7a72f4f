#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "connection/device/device_completion.h"
#include "connection/device/device_model.h"
#include "connection/device/device_timer.h"
#include "connection/device/flow_unsupported_reason.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/protocol/command_queue.h"
#include "connection/protocol/grbl/grbl_device_info.h"
#include "connection/protocol/protocol_demux.h"
#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/flash_frames.h"
#include "connection/protocol/ruva/flow_status.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_base_info.h"
#include "connection/protocol/ruva/ruva_device_app.h"
#include "connection/protocol/ruva/ruva_system_status.h"
#include "connection/protocol/ruva/ruva_version.h"
#include "connection/transport/logging_transport.h"

namespace orbel {

// Which engraver a board is: its model code and serial number (spaces trimmed). A flash checks
// it when the board comes back after a restart, so it never goes on with another machine.
struct DeviceBoardIdentity {
  int modelCode = 0;
  QString serial;

  bool operator==(const DeviceBoardIdentity&) const = default;
  // "0x30/SIM00001"
  QString toString() const {
    return QStringLiteral("0x") + QString::number(modelCode, 16).toUpper() + QLatin1Char('/') + serial;
  }
};

// The conversation with one connected engraver over one transport: received bytes go through
// the demultiplexer, text lines to the GRBL command queue, and frames complete the one
// outstanding binary request. Identifies the model, brings the board into GRBL mode and learns
// what it offers. Created by the connection holder once the transport is open; never reused
// after dispose(). Keep the session alive (shared) while any of its operations runs.
class DeviceSession : public QObject {
  Q_OBJECT

 public:
  using FrameMatch = std::function<bool(const RuvaFrame&)>;

  static constexpr std::chrono::milliseconds kDefaultRequestTimeout{500};
  static constexpr int kIdentifyAttempts = 5;
  // How long a GRBL board may take to announce itself after a soft reset.
  static constexpr std::chrono::milliseconds kBannerTimeout{2500};

  // The timer defaults to real time, the cache to the process-wide one.
  explicit DeviceSession(std::shared_ptr<LoggingTransport> transport,
                         std::shared_ptr<DeviceTimer> timer = nullptr, GrblProfileCache* cache = nullptr,
                         QObject* parent = nullptr);
  ~DeviceSession() override;

  // Wires transport → demultiplexer → queue and frame handler.
  void start();

  // Sends the frame and waits for the reply whose cmd is `expectCmd` (default: the frame's own)
  // and that `match` accepts. Replaces any request still waiting. Throws DeviceTimeoutError.
  QCoro::Task<RuvaFrame> requestRuva(RuvaFrame frame, std::optional<std::uint8_t> expectCmd = std::nullopt,
                                     FrameMatch match = {},
                                     std::chrono::milliseconds timeout = kDefaultRequestTimeout);
  // Encodes and sends without waiting.
  void sendFrame(const RuvaFrame& frame);

  QCoro::Task<DeviceIdentification> identify();
  // For a board that did not answer identify(): a soft reset clears what the maker's frames left
  // in a GRBL controller's line buffer, then its start-up banner is awaited. With a banner the
  // board is taken as a generic GRBL engraver (model() says so) and the identification is
  // given; none when nothing announced itself.
  QCoro::Task<std::optional<DeviceIdentification>> probeGenericGrbl(
      std::chrono::milliseconds timeout = kBannerTimeout);
  bool isGenericGrbl() const { return model_ && model_->isGenericGrbl(); }
  // Whether jobs may switch the mist output ("M7"). Ruva boards drive their air assist with it;
  // a generic GRBL board only when "$I" lists mist coolant. Flood ("M8") every GRBL 1.1 takes.
  bool takesMistCoolant() const { return !isGenericGrbl() || (grblInfo_ && grblInfo_->hasMistCoolant()); }
  // A Ruva board: the maker's dialogue, then "$I" and "$$". A generic GRBL board: "$I" and "$$".
  QCoro::Task<void> initialize();
  // After a busy board became idle: "$I" and "$$" again; true when "$$" was read.
  QCoro::Task<bool> refreshGrblProfile();
  QCoro::Task<RuvaAppInfo> readAppInfo();
  // Brings the application to the front; true on success.
  QCoro::Task<bool> switchAppWise(RuvaDeviceApp app);
  // Until the transport has no bytes pending (polls every 50 ms, gives up after 300 s).
  QCoro::Task<void> waitTransportDrain();

  // Flash requests: each sends its frame and completes with the board's signed result code
  // (0 = success). ERASE waits up to 20 s; SET APP as long as the caller says.
  QCoro::Task<int> eraseFlash(std::uint32_t flashAddr, std::uint32_t length);
  QCoro::Task<int> setApp(RuvaSetAppRequest request, std::chrono::milliseconds timeout);
  // Reads and stores the base information (hardware version and serial number).
  QCoro::Task<RuvaBaseInfo> readBaseInfo();
  // Model code and serial number; none until both were read.
  std::optional<DeviceBoardIdentity> boardIdentity() const;

  // Offline-job flow requests: each completes with the board's status record.
  QCoro::Task<RuvaFlowStatus> readFlowStatus(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  QCoro::Task<RuvaFlowStatus> flowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag,
                                        std::uint32_t start, std::uint32_t length);
  QCoro::Task<RuvaFlowStatus> flowEnd(std::uint32_t tag);
  QCoro::Task<RuvaFlowStatus> flowAbort(std::uint32_t tag);

  // Ends the session: subscriptions cut, every waiting GRBL command completed "disconnected",
  // demultiplexer closed, transport disconnected.
  QCoro::Task<void> dispose();
  bool isDisposed() const { return disposed_; }

  LoggingTransport& transport() const { return *transport_; }
  std::shared_ptr<LoggingTransport> sharedTransport() const { return transport_; }
  CommandQueue& queue() { return queue_; }
  DeviceTimer& timer() const { return *timer_; }

  const std::optional<DeviceModel>& model() const { return model_; }
  const std::optional<RuvaSystemStatus>& systemStatus() const { return systemStatus_; }
  const std::optional<RuvaBaseInfo>& baseInfo() const { return baseInfo_; }
  std::int64_t sFlashSize() const { return sFlashSize_; }
  std::optional<std::int64_t> sFlashValidSize() const { return sFlashValidSize_; }
  std::optional<std::int64_t> blockSize() const { return blockSize_; }
  const std::optional<RuvaAppInfo>& appInfo() const { return appInfo_; }
  const std::optional<RuvaFlowStatus>& busyOffline() const { return busyOffline_; }
  void clearBusyOffline() { busyOffline_.reset(); }
  const std::optional<GrblDeviceInfo>& grblInfo() const { return grblInfo_; }
  int accelX() const { return accelX_; }
  int accelY() const { return accelY_; }
  int accelZ() const { return accelZ_; }
  int travelMaxX() const { return travelMaxX_; }
  int travelMaxY() const { return travelMaxY_; }

  std::optional<BundleStatus> bundle() const;
  // `system` and `grbl` when the table lacks them; empty without a table.
  std::vector<RuvaDeviceApp> missingApps() const;
  bool firmwareIncomplete() const { return !missingApps().empty(); }
  // A table exists and has no GRBL application.
  bool grblUnavailable() const;
  RuvaVersion hwVersion() const;
  std::optional<FlowUnsupportedReason> flowUnsupportedReason() const;

 private:
  struct PendingRequest {
    DeviceCompletion<RuvaFrame> completion;
    std::optional<std::uint8_t> expectCmd;
    FrameMatch match;
  };

  void onEvent(const ProtocolEvent& event);
  QCoro::Task<void> sleep(std::chrono::milliseconds delay);
  QCoro::Task<RuvaSystemStatus> readSystemStatus();
  QCoro::Task<void> initializeGenericGrbl();
  QCoro::Task<void> readGrblInfo();
  QCoro::Task<bool> readGrblConfig();
  QCoro::Task<std::optional<GrblCommandResult>> queueWithLimit(QString line, std::chrono::milliseconds limit);
  QCoro::Task<void> saveProfile();
  QCoro::Task<void> applyCachedProfile();
  QCoro::Task<RuvaFlowStatus> flowRequest(RuvaFrame frame, std::chrono::milliseconds timeout);

  std::shared_ptr<LoggingTransport> transport_;
  std::shared_ptr<DeviceTimer> timer_;
  GrblProfileCache* cache_;
  ProtocolDemux demux_;
  CommandQueue queue_;
  QMetaObject::Connection incomingConnection_;
  QMetaObject::Connection eventsConnection_;
  std::optional<PendingRequest> pending_;
  // Waits for a GRBL start-up banner while a probe runs.
  std::optional<DeviceCompletion<QString>> bannerWaiter_;
  bool disposed_ = false;

  std::optional<DeviceModel> model_;
  std::optional<RuvaSystemStatus> systemStatus_;
  std::optional<RuvaBaseInfo> baseInfo_;
  std::int64_t sFlashSize_ = 0;
  std::optional<std::int64_t> sFlashValidSize_;
  std::optional<std::int64_t> blockSize_;
  std::optional<RuvaAppInfo> appInfo_;
  std::optional<RuvaFlowStatus> busyOffline_;
  std::optional<GrblDeviceInfo> grblInfo_;
  int accelX_ = 0;
  int accelY_ = 0;
  int accelZ_ = 0;
  int travelMaxX_ = 150;
  int travelMaxY_ = 150;
};

}  // namespace orbel
