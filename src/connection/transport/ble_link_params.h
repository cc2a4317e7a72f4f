#pragma once

#include <QString>
#include <optional>

namespace orbel {

// A snapshot of the Bluetooth LE link for the device page.
struct BleLinkParams {
  int mtu = 23;
  bool writeWithoutResponse = false;
  bool slowModule = false;
  std::optional<QString> moduleModel;
  double perPacketMs = 0.0;
  double speed = 0.0;  // bytes per second, measured once a second

  // Whether the MTU exchange gave anything above the default.
  bool mtuNegotiated() const { return mtu > 23; }
  bool operator==(const BleLinkParams&) const = default;
};

}  // namespace orbel
