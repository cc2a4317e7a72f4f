#pragma once

#include <QString>
#include <QStringView>
#include <concepts>
#include <type_traits>

namespace orbel {

// One argument of a catalogue template. Texts are inserted unchanged; integers are written in
// decimal without grouping, the same in every language. Floating-point numbers are refused: the
// caller formats them (decimals, unit) so that every language shows the same figure.
class MessageArg {
 public:
  MessageArg(const QString& text) : text_(text) {}                  // NOLINT(google-explicit-constructor)
  MessageArg(QStringView text) : text_(text.toString()) {}          // NOLINT
  MessageArg(const char* utf8) : text_(QString::fromUtf8(utf8)) {}  // NOLINT
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
           !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
      MessageArg(T number) {  // NOLINT
    if constexpr (std::is_signed_v<T>) {
      text_ = QString::number(static_cast<qlonglong>(number));
    } else {
      text_ = QString::number(static_cast<qulonglong>(number));
    }
  }
  MessageArg(bool) = delete;
  MessageArg(float) = delete;
  MessageArg(double) = delete;
  MessageArg(long double) = delete;

  const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace orbel
