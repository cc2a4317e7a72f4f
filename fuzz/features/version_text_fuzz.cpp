// Property: any text, as a version or a channel type, parses without crashing; a version that
// parses prints as "v" + three non-negative numbers and parses back to itself; a channel type
// always yields one of the three channels with a non-negative number.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "connection/protocol/ruva/ruva_version.h"
#include "features/app_update/app_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto version = orbel::RuvaVersion::tryParse(text)) {
    if (version->major < 0 || version->minor < 0 || version->patch < 0) std::abort();
    if (orbel::RuvaVersion::tryParse(version->toString()) != version) std::abort();
  }
  const orbel::ChannelType type = orbel::ChannelType::parse(text);
  if (type.number < 0) std::abort();
  if (type.channel != QLatin1String("release") && type.channel != QLatin1String("preview") &&
      type.channel != QLatin1String("debug")) {
    std::abort();
  }
  return 0;
}
