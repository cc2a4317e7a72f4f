#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orbel {

// A G-code file chosen to be sent to the engraver as it is.
struct GcodeFilePayload {
  QString name;      // the file's base name
  QByteArray bytes;  // the content, without a leading UTF-8 byte-order mark
  bool looksLikeGcode = false;

  bool operator==(const GcodeFilePayload&) const = default;

  // The content as a file read from outside: a leading byte-order mark dropped; none when only
  // blanks (NUL, tab, line feed, carriage return, space) are left. Never throws.
  static std::optional<GcodeFilePayload> parse(const QString& name, QByteArray bytes);
  // Reads and parses the file, logging what was read. Throws GcodeFileReadError.
  static std::optional<GcodeFilePayload> read(const QString& path);
};

// A file that could not be read; the text is the system's reason.
class GcodeFileReadError : public std::runtime_error {
 public:
  explicit GcodeFileReadError(const QString& reason)
      : std::runtime_error(reason.toStdString()), reason_(reason) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

}  // namespace orbel
