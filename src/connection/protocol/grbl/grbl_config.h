#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace orbel {

// One numbered setting as the controller listed it.
struct GrblConfigEntry {
  int number = 0;
  QString value;  // the text after "=", exactly as received

  // The value as a number; 0 when it is not one.
  double numValue() const;

  bool operator==(const GrblConfigEntry&) const = default;
  GrblConfigEntry copyWith(std::optional<int> number = std::nullopt,
                           std::optional<QString> value = std::nullopt) const {
    return {number.value_or(this->number), value.value_or(this->value)};
  }
};

// The settings of a "$$" listing, by number.
class GrblConfig {
 public:
  GrblConfig() = default;
  explicit GrblConfig(std::map<int, GrblConfigEntry> entries) : entries_(std::move(entries)) {}

  // Lines "$" + integer + "=" + value; others are skipped; a repeated number replaces the earlier.
  static GrblConfig parse(const QStringList& lines);

  std::optional<GrblConfigEntry> operator[](int number) const;
  const std::map<int, GrblConfigEntry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }

  bool operator==(const GrblConfig&) const = default;

 private:
  std::map<int, GrblConfigEntry> entries_;
};

// "$" + number + "=" + value, e.g. "$130=400".
QString buildSetConfigCommand(int number, const QString& value);

}  // namespace orbel
