// Property: any file chosen to be sent as it is is read without crashing: a payload is none
// exactly when only blanks remain after a byte-order mark; a payload never starts with the mark;
// the examined line count equals the reader's count of lines to send; every bound found is
// finite, ordered and within a machine's reach, and the burnt area lies inside the travelled one.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "features/device/gcode_reader.h"
#include "features/job/gcode_file_payload.h"
#include "features/job/gcode_file_summary.h"

namespace {

bool sane(const orbel::Rect& r) {
  for (double v : {r.left, r.top, r.right, r.bottom})
    if (!std::isfinite(v) || std::abs(v) > 1e6) return false;
  return r.left <= r.right && r.top <= r.bottom;
}

bool within(const orbel::Rect& inner, const orbel::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto payload = GcodeFilePayload::parse(QStringLiteral("f"), bytes);
  QByteArray rest = bytes;
  if (rest.startsWith("\xEF\xBB\xBF")) rest.remove(0, 3);
  bool blank = true;
  for (char c : rest)
    if (c != '\0' && c != '\t' && c != '\n' && c != '\r' && c != ' ') blank = false;
  if (blank != !payload.has_value()) std::abort();
  if (payload && payload->bytes != rest) std::abort();

  const GcodeFileSummary summary = GcodeFileSummary::of(bytes);
  // The reader counts the same lines when every byte is ASCII (the stream decodes the file first).
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii && summary.lines != GcodeReader::count(QString::fromLatin1(bytes)).lines) std::abort();
  if (summary.travel && !sane(*summary.travel)) std::abort();
  if (summary.burn && (!sane(*summary.burn) || !summary.travel || !within(*summary.burn, *summary.travel)))
    std::abort();
  return 0;
}
