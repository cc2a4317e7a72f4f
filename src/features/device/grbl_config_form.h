#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "connection/protocol/grbl/grbl_config.h"

namespace orbel {

// The settings editor below its widgets: the rows grouped as the settings table orders them,
// what the user changed, and which changes may be sent.
class GrblConfigForm {
 public:
  struct Group {
    QString group;  // the table's group name (Chinese); the screen translates it
    std::vector<int> numbers;

    bool operator==(const Group&) const = default;
  };

  // A value the device would take for a numbered setting: an integer or a decimal number,
  // optionally signed, nothing else ("1e3", "0x10", "1,5" and blanks are refused).
  static bool isValidValue(const QString& trimmed);

  void load(const GrblConfig& config);
  const GrblConfig& config() const { return config_; }
  // The groups in the table's order, each with its numbers in listing order; empty groups left out.
  const std::vector<Group>& groups() const { return groups_; }

  // The text in a row's field; a row not edited shows the value read.
  void setText(int number, const QString& text);
  QString text(int number) const;
  // The trimmed text differs from the value read.
  bool isChanged(int number) const;
  bool anyChanged() const;
  // The changed numbers in ascending order.
  std::vector<int> changedNumbers() const;
  // After a write: the rows written take what was typed as their value (the values are not read
  // back); a row refused or failed keeps its mark, so the user sees what did not reach the device.
  void markWritten(const std::vector<int>& written);

 private:
  GrblConfig config_;
  std::vector<Group> groups_;
  std::map<int, QString> edits_;
};

// What a write of the changed rows does, one number after another.
struct GrblConfigWriteStep {
  int number = 0;
  QString value;                   // trimmed
  std::optional<QString> refused;  // set when the value is not a number: never sent

  bool operator==(const GrblConfigWriteStep&) const = default;
};
std::vector<GrblConfigWriteStep> planConfigWrite(const GrblConfigForm& form);
// One failure as the editor lists it: "$" + number + ": " + reason.
QString configFailure(int number, const QString& reason);

}  // namespace orbel
