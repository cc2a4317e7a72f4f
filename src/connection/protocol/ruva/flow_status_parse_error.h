#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orbel {

// A frame that answered a flow request but is too short to be a status record.
class FlowStatusParseError : public std::exception {
 public:
  static constexpr int kMinPayload = 44;

  explicit FlowStatusParseError(int payloadLength);

  int payloadLength() const { return payloadLength_; }
  // "FlowStatusParseError(payload=" + length + ", 期望 ≥ 44)"
  QString toString() const;
  const char* what() const noexcept override { return what_.constData(); }

 private:
  int payloadLength_;
  QByteArray what_;
};

}  // namespace orbel
