#pragma once

#include <QString>
#include <QStringList>

namespace orbel {

// The lines sent from a console, for recalling them with the up and down keys. A line repeated
// right after itself is kept once; the oldest lines go past `limit`. Walking back starts at the
// newest line; walking forward past the newest gives back what was being typed.
class ConsoleHistory {
 public:
  explicit ConsoleHistory(int limit = 100) : limit_(limit) {}

  void add(const QString& line);
  // The older line; `typed` is what the field holds, kept to come back to. At the oldest line,
  // that line again.
  QString older(const QString& typed);
  // The newer line, or the text that was being typed once past the newest; `typed` unchanged
  // when not walking.
  QString newer(const QString& typed);
  const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
  int limit_;
  // Index into lines_ while walking; lines_.size() when not walking.
  qsizetype cursor_ = 0;
  QString draft_;
};

}  // namespace orbel
