// Property: any bytes of the recent-projects file read without crashing into at most eight
// entries, each non-empty, without surrounding blanks or line feeds, none repeated.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "features/project/recent_projects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<QString> list = orbel::RecentProjects::parse(bytes);
  if (list.size() > static_cast<size_t>(orbel::RecentProjects::kLimit)) std::abort();
  for (size_t i = 0; i < list.size(); ++i) {
    const QString& p = list[i];
    if (p.isEmpty() || p != p.trimmed() || p.contains(u'\n')) std::abort();
    if (std::count(list.begin(), list.end(), p) != 1) std::abort();
  }
  return 0;
}
