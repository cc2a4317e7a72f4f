/*
 * Keeps the line list and the walking cursor in step. add puts the cursor past the end and forgets
 * the draft. older and newer move the cursor, saving the typed draft and handing it back.
 */
#include "features/device/console_history.h"

namespace orbel {

void ConsoleHistory::add(const QString& line) {
  if (line.isEmpty()) return;
  if (lines_.isEmpty() || lines_.last() != line) lines_ << line;
  while (lines_.size() > limit_) lines_.removeFirst();
  cursor_ = lines_.size();
  draft_.clear();
}

QString ConsoleHistory::older(const QString& typed) {
  if (lines_.isEmpty()) return typed;
  // This is the first step back from not walking, so the field's text is kept to hand back later.
  if (cursor_ >= lines_.size()) draft_ = typed;
  if (cursor_ > 0) --cursor_;
  return lines_.at(cursor_);
}

QString ConsoleHistory::newer(const QString& typed) {
  if (cursor_ >= lines_.size()) return typed;
  ++cursor_;
  return cursor_ >= lines_.size() ? draft_ : lines_.at(cursor_);
}

}  // namespace orbel
