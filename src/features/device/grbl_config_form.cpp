/*
 * Holds the settings read from the device, the user's edits by number, and the rows grouped for
 * display. load replaces all three and discards edits. setText, text and isChanged lay edits_ over
 * config_. planConfigWrite turns the changed numbers into ordered write steps, and markWritten
 * folds what was sent back into config_.
 */
#include "features/device/grbl_config_form.h"

#include <QRegularExpression>

#include "connection/protocol/grbl/grbl_config_meta_table.h"

namespace orbel {

bool GrblConfigForm::isValidValue(const QString& trimmed) {
  // Built once. "-1.5", ".5" and "10." pass; ".", "" and "1e3" fail.
  static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
  return number.match(trimmed).hasMatch();
}

void GrblConfigForm::load(const GrblConfig& config) {
  config_ = config;
  edits_.clear();
  groups_.clear();
  for (const QString& name : GrblConfigMetaTable::groupOrder()) {
    Group group{name, {}};
    for (const auto& [number, entry] : config_.entries()) {
      // A number whose group is not in groupOrder falls in no group and gets no row.
      if (GrblConfigMetaTable::groupOf(number) == name) group.numbers.push_back(number);
    }
    if (!group.numbers.empty()) groups_.push_back(std::move(group));
  }
}

void GrblConfigForm::setText(int number, const QString& text) {
  // Edits are kept only for numbers the read returned.
  if (!config_[number]) return;
  edits_[number] = text;
}

QString GrblConfigForm::text(int number) const {
  const auto edit = edits_.find(number);
  if (edit != edits_.end()) return edit->second;
  const std::optional<GrblConfigEntry> entry = config_[number];
  return entry ? entry->value : QString();
}

bool GrblConfigForm::isChanged(int number) const {
  const std::optional<GrblConfigEntry> entry = config_[number];
  const auto edit = edits_.find(number);
  // Trimmed first, so " 10" against a read "10" is not a change; an edit typed back to the read
  // value is stored but not changed.
  return entry && edit != edits_.end() && edit->second.trimmed() != entry->value;
}

bool GrblConfigForm::anyChanged() const {
  return !changedNumbers().empty();
}

std::vector<int> GrblConfigForm::changedNumbers() const {
  std::vector<int> numbers;
  for (const auto& [number, text] : edits_) {
    if (isChanged(number)) numbers.push_back(number);
  }
  return numbers;  // a std::map walks in ascending order
}

void GrblConfigForm::markWritten(const std::vector<int>& written) {
  std::map<int, GrblConfigEntry> entries = config_.entries();
  for (int number : written) {
    const auto edit = edits_.find(number);
    const auto entry = entries.find(number);
    // A number with no edit or no entry is skipped.
    if (edit == edits_.end() || entry == entries.end()) continue;
    // The stored value is the trimmed text, as it was sent.
    entry->second.value = edit->second.trimmed();
    edits_.erase(edit);
  }
  config_ = GrblConfig(std::move(entries));
}

std::vector<GrblConfigWriteStep> planConfigWrite(const GrblConfigForm& form) {
  std::vector<GrblConfigWriteStep> steps;
  for (int number : form.changedNumbers()) {
    const QString value = form.text(number).trimmed();
    GrblConfigWriteStep step{number, value, std::nullopt};
    // Refused steps stay in the plan so the failure list names them.
    if (!GrblConfigForm::isValidValue(value)) step.refused = value;
    steps.push_back(std::move(step));
  }
  return steps;
}

QString configFailure(int number, const QString& reason) {
  return QLatin1Char('$') + QString::number(number) + QStringLiteral(": ") + reason;
}

}  // namespace orbel
