#pragma once

#include <QString>
#include <stdexcept>

namespace orbel {

// Why a picture could not be decoded. The text is for the log; the import shows its own note.
enum class ImageDecodeFailure { empty, unreadable, tooLarge };

class ImageDecodeError : public std::runtime_error {
 public:
  ImageDecodeError(ImageDecodeFailure failure, const QString& message)
      : std::runtime_error(message.toStdString()), failure_(failure), message_(message) {}

  ImageDecodeFailure failure() const { return failure_; }
  const QString& message() const { return message_; }

 private:
  ImageDecodeFailure failure_;
  QString message_;
};

}  // namespace orbel
