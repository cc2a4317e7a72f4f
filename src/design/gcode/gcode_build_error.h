#pragma once

#include <QString>
#include <stdexcept>

namespace orbel {

// A design whose program cannot go to a controller, with the user text that says where.
class GcodeBuildError : public std::runtime_error {
 public:
  explicit GcodeBuildError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

  const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace orbel
