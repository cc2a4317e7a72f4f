// Property: reading any bytes as a design file never crashes or hangs and fails only with a
// DesignFileError; what it reads keeps the document's rules (unique non-empty ids, every element
// in an existing group of its kind, unique group indices, a usable scan interval); writing it
// back and reading that again gives the same document with nothing skipped; and building its
// program either fails with a GcodeBuildError or gives a text within the program limit with no
// number that is not finite. The build runs under the job limits with smaller byte and dot
// ceilings, so each input stays quick; run with -malloc_limit_mb to catch any larger allocation.
#include <QByteArray>
#include <QSet>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_builder.h"
#include "design/io/design_file.h"
#include "design/io/design_file_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  DesignFileRead read;
  try {
    read = DesignFile::decode(bytes);
  } catch (const DesignFileError&) {
    return 0;
  } catch (...) {
    std::abort();
  }
  const DesignDocument& doc = read.document;
  QSet<int> indices;
  for (const DesignGroup& g : doc.groups()) {
    if (indices.contains(g.index)) std::abort();
    indices.insert(g.index);
    const double interval = g.settings.scanInterval;
    if (!std::isfinite(interval) || interval <= 0) std::abort();
  }
  QSet<QString> ids;
  for (const ElementPtr& e : doc.elements()) {
    if (e->id().isEmpty() || ids.contains(e->id())) std::abort();
    ids.insert(e->id());
    const DesignGroup* group = doc.groupByIndex(e->groupIndex());
    if (!group || (group->type == GroupType::image) != (e->kind() == ElementKind::image)) std::abort();
  }
  try {
    const DesignFileRead again = DesignFile::decode(DesignFile::encode(doc));
    if (!(again.document == doc) || again.skippedElements != 0 || again.skippedGroups != 0) std::abort();
  } catch (...) {
    std::abort();
  }

  GcodeLimits limits;
  limits.maxProgramBytes = 16'000'000;
  limits.maxRasterDots = 4'000'000;
  limits.maxFillScanLines = 100'000;
  try {
    const GcodeBuilder builder({0, 0}, std::nullopt, 0.05, GcodeBuilder::kMaxS, GcodeBuilder::kTravelFeed,
                               limits);
    const std::string program = builder.build(doc);
    if (program.size() > static_cast<std::size_t>(limits.maxProgramBytes)) std::abort();
    // Without the user's own texts (names, custom blocks) every word is the builder's.
    std::vector<DesignGroup> plain = doc.groups();
    for (DesignGroup& g : plain) {
      g.name = QStringLiteral("g");
      g.settings.startGcode.clear();
      g.settings.endGcode.clear();
    }
    const std::string words = builder.build(DesignDocument(std::move(plain), doc.elements()));
    if (words.find("inf") != std::string::npos || words.find("nan") != std::string::npos) std::abort();
  } catch (const GcodeBuildError&) {
  } catch (...) {
    std::abort();
  }
  return 0;
}
