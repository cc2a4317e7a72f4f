// Property: any bytes given as the device-profile cache file either read as a profile whose work
// area is above 0 and which writes back and reads again unchanged, or are refused with a
// std::runtime_error; nothing else escapes and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "connection/device/grbl_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const GrblProfile profile = GrblProfile::fromJson(text);
    if (profile.travelMaxX <= 0 || profile.travelMaxY <= 0) std::abort();
    if (GrblProfile::fromJson(profile.toJson()) != profile) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
