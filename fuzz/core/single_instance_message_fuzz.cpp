// Property: whatever bytes another start sends on the program's local channel, decoding never
// crashes; what it accepts is at most the file limit of non-empty absolute paths, and encoding
// those paths again decodes to the same list.
#include <QByteArray>
#include <QDir>
#include <cstdint>
#include <cstdlib>

#include "core/instance/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orbel::SingleInstance;
  const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QStringList> files = SingleInstance::decode(message);
  if (!files) return 0;
  if (files->size() > SingleInstance::kMaxFiles) std::abort();
  for (const QString& file : *files) {
    if (file.isEmpty() || !QDir::isAbsolutePath(file)) std::abort();
  }
  if (SingleInstance::decode(SingleInstance::encode(*files)) != files) std::abort();
  return 0;
}
