#pragma once

// A firmware bundle of test images whose catalogue entries match what the engraver simulator
// computes: CRC-32 for the download check, the simulator's check code for the board.
#include <QByteArray>
#include <vector>

#include "connection/protocol/ruva/ruva_crc.h"
#include "features/firmware/firmware_job.h"
#include "sim/flash_device.h"

namespace orbel::test {

inline QByteArray firmwareImage(int size, int seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
  return bytes;
}

inline FirmwareBin firmwareBin(RuvaDeviceApp app, RuvaVersion version, std::uint32_t address,
                               const QByteArray& image) {
  FirmwareBin bin;
  bin.app = app;
  bin.fwVersion = version;
  bin.binUrl =
      QStringLiteral("http://127.0.0.1/") + FirmwareBin::keyFor(app, version) + QStringLiteral(".bin");
  bin.binCrc = ruvaCrc32(image);
  bin.binCheckCode = sim::FlashDevice::checkCodeOf(image);
  bin.binFlashAddr = address;
  bin.key = FirmwareBin::keyFor(app, version);
  return bin;
}

struct BundleFixture {
  FirmwareBundle bundle;
  std::vector<FirmwareJob> jobs;  // given in the order ruva, grbl, system: the updater sorts them

  std::int64_t totalBytes() const {
    std::int64_t total = 0;
    for (const FirmwareJob& job : jobs) total += job.image.size();
    return total;
  }
  const FirmwareJob& job(RuvaDeviceApp app) const {
    for (const FirmwareJob& j : jobs) {
      if (j.bin.app == app) return j;
    }
    throw std::out_of_range("no such job");
  }
};

// Release 0 of v3.2.0 for model 0x30 on hardware v1.0.0 to v3.0.0: system 5000 bytes at the
// flash base, grbl 20000 bytes 64 KiB in, and (optionally) ruva 3000 bytes 256 KiB in.
inline BundleFixture threeImageBundle(bool withRuva = true) {
  BundleFixture f;
  f.bundle.bundleType = QStringLiteral("release");
  f.bundle.channel = QStringLiteral("release");
  f.bundle.channelCode = 200;
  f.bundle.bundleVersion = {3, 2, 0};
  f.bundle.hwSupported = {{1, 0, 0}, {3, 0, 0}};
  const auto add = [&](RuvaDeviceApp app, RuvaVersion version, std::uint32_t address, QByteArray image) {
    FirmwareBin bin = firmwareBin(app, version, address, image);
    f.bundle.binKeys << bin.key;
    f.jobs.push_back({FirmwareBundle{}, bin, std::move(image)});
  };
  if (withRuva) add(RuvaDeviceApp::ruva, {1, 1, 0}, 0x08040000, firmwareImage(3000, 3));
  add(RuvaDeviceApp::grbl, {3, 2, 0}, 0x08010000, firmwareImage(20000, 2));
  add(RuvaDeviceApp::system, {1, 3, 0}, 0x08000000, firmwareImage(5000, 1));
  for (FirmwareJob& job : f.jobs) job.bundle = f.bundle;
  return f;
}

}  // namespace orbel::test
