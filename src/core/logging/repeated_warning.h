#pragma once

#include <QString>

namespace orbel {

// A warning that can come in floods (the same complaint about every line a device sends) is
// written once; its repeats are counted and written as one line, "<text>（又重复 N 次）", when
// another text comes, every kSummaryEvery repeats, and at flush() or destruction.
class RepeatedWarning {
 public:
  static constexpr int kSummaryEvery = 1000;

  RepeatedWarning() = default;
  ~RepeatedWarning();
  RepeatedWarning(const RepeatedWarning&) = delete;
  RepeatedWarning& operator=(const RepeatedWarning&) = delete;

  void warn(const QString& message);
  // Writes the count of repeats not written yet.
  void flush();

 private:
  QString last_;
  int repeats_ = 0;
};

}  // namespace orbel
