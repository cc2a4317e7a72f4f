#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "connection/device/device_completion.h"
#include "connection/device/device_timer.h"
#include "connection/transport/ble_central.h"
#include "connection/transport/ble_link_params.h"
#include "connection/transport/i_transport.h"

namespace orbel {

// The byte link over the engraver's Bluetooth LE serial bridge (service FFE5: the host writes
// FFE9, the device notifies FFEA). Tells slow modules (50-byte slices, 20 ms apart) from fast
// ones (slices up to MTU - 3, or what notifications prove), queues sends and writes them from one
// drain loop, rides out a full radio write buffer with growing waits for up to 2555 ms per slice,
// and gives bulk senders a pacing hint that widens on congestion and narrows after 500 clean
// slices. Made fresh for every connection attempt.
class BleTransport : public ITransport {
  Q_OBJECT

 public:
  static constexpr std::array<int, 9> kRetryDelaysMs{5, 10, 20, 40, 80, 160, 320, 640, 1280};
  static constexpr int kCongestionBudgetMs = 2555;
  static constexpr std::array<int, 6> kPacingStepsMs{3, 6, 12, 20, 32, 50};
  static constexpr int kMaxPacingLevel = 5;
  static constexpr int kRecoverySlices = 500;
  static constexpr int kDefaultMtu = 23;
  static constexpr int kRequestedMtu = 517;
  static constexpr int kSlowChunk = 50;
  static constexpr int kMinChunk = 20;
  static constexpr int kFastChunkAtDefaultMtu = 272;

  struct Options {
    BleCentralFactory centralFactory;
    // Every wait of the transport (pauses, retry delays, the MTU wait, the speed tick); real
    // time when none.
    std::shared_ptr<DeviceTimer> timer;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds mtuWait{2000};
    std::chrono::milliseconds slowPause{20};
  };

  explicit BleTransport(Options options, QObject* parent = nullptr);
  ~BleTransport() override;

  // Opens the link to a scanned device: services, model, MTU, write strategy. Throws
  // TransportError with one of the four user texts, leaving the state `error`.
  QCoro::Task<void> connect(BlePeer device);

  TransportKind kind() const override { return TransportKind::ble; }
  TransportState state() const override { return state_; }
  // Queues the bytes and returns at once; throws TransportError "BLE 未连接" when not connected.
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return pendingBytes_; }
  // Zero for a slow module (it paces itself); otherwise the current pacing step.
  std::chrono::milliseconds pacingHint() const override;

  BleLinkParams link() const;
  int chunk() const { return chunk_; }
  int pacingLevel() const { return pacingLevel_; }

  // The Bluetooth transport inside `transport`, looking through a LoggingTransport; or null.
  static BleTransport* of(ITransport* transport);

 private:
  struct Characteristic {
    QBluetoothUuid service;
    BleCharacteristicInfo info;
  };
  enum class WriteOutcome { written, failed };

  void setState(TransportState state);
  void resetLink();
  void onLinkState(BleLinkState state);
  void onNotified(const QBluetoothUuid& characteristic, const QByteArray& value);
  QCoro::Task<void> establish(const BlePeer& device);
  QCoro::Task<void> detectModuleKind(const std::vector<BleServiceInfo>& services);
  QCoro::Task<void> negotiateMtu();
  void applyWriteStrategy();
  void logLinkParams() const;
  void scheduleSpeedTick();
  void clearQueue();

  void startDrain();
  QCoro::Task<void> drain();
  // Ends every wait in progress early: the link is going.
  void wakeWaits();
  // Writes one slice, with the congestion retries and the shrinking on refusal; the slice may be
  // shortened to the new chunk. Throws the final BleCentralError.
  QCoro::Task<void> writeSlice(QByteArray& slice);
  void onCongestionEpisode();
  void countCleanSlice();
  // False when the transport's connection ended while waiting.
  QCoro::Task<bool> sleep(std::chrono::milliseconds delay);
  BleWriteMode writeMode() const;

  Options options_;
  std::shared_ptr<DeviceTimer> timer_;
  std::unique_ptr<BleCentral> central_;
  std::optional<Characteristic> writeChar_;
  std::optional<Characteristic> notifyChar_;
  TransportState state_ = TransportState::disconnected;

  bool slowModule_ = false;
  std::optional<QString> moduleModel_;
  int mtu_ = kDefaultMtu;
  int chunk_ = kMinChunk;
  bool writeWithoutResponse_ = false;
  double perPacketMs_ = 0.0;
  bool perPacketKnown_ = false;
  qint64 bytesWritten_ = 0;
  qint64 bytesAtTick_ = 0;
  std::optional<std::chrono::milliseconds> lastTick_;
  double speed_ = 0.0;
  ListenerHandle speedTimer_;

  std::deque<QByteArray> queue_;
  bool draining_ = false;
  int retryStep_ = 0;
  int waitedMs_ = 0;
  int pacingLevel_ = 0;
  int cleanSlices_ = 0;
  std::optional<int> chunkCap_;
  int largestNotify_ = 0;
  qint64 pendingBytes_ = 0;

  // The radio reported the link down while connecting.
  bool radioDropped_ = false;
  // Bumped by every connect and disconnect: a drain of an older link stops at its next step.
  std::uint64_t epoch_ = 0;
  // The waits in progress, woken early (with false) when the link ends.
  std::vector<DeviceCompletion<bool>> sleeps_;
  std::optional<DeviceCompletion<int>> mtuWait_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QMetaObject::Connection linkWatch_;
  QMetaObject::Connection notifyWatch_;
  QMetaObject::Connection mtuWatch_;
};

}  // namespace orbel
