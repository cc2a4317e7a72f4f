// Property: reading any bytes as a design file never crashes or hangs and fails only with a
// DesignFileError; what it reads keeps the document's rules (unique non-empty ids, every element
// in an existing group of its kind, unique group indices, a usable scan interval); and writing it
// back and reading that again gives the same document with nothing skipped.
#include <QByteArray>
#include <QSet>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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
  return 0;
}
