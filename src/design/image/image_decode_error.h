#pragma once

#include <QSize>
#include <QString>
#include <stdexcept>

namespace orbel {

// Why a picture could not be decoded. The text is for the log; the import shows its own note.
enum class ImageDecodeFailure { empty, unreadable, tooLarge };

class ImageDecodeError : public std::runtime_error {
 public:
  // size: the picture's size in pixels, for tooLarge.
  ImageDecodeError(ImageDecodeFailure failure, const QString& message, QSize size = {})
      : std::runtime_error(message.toStdString()), failure_(failure), message_(message), size_(size) {}

  ImageDecodeFailure failure() const { return failure_; }
  const QString& message() const { return message_; }
  QSize size() const { return size_; }

 private:
  ImageDecodeFailure failure_;
  QString message_;
  QSize size_;
};

}  // namespace orbel
