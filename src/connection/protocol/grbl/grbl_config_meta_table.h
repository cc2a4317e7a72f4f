#pragma once

#include <QString>
#include <vector>

namespace orbel {

// One row of the settings table: what the settings editor shows for a numbered setting.
struct GrblConfigMeta {
  int number = 0;
  QString name;                // English name
  QString description;         // Chinese description
  QString unit;                // shown after the description; may be empty
  QString group;               // Chinese group name
  QString englishDescription;  // the English text of the row's description message

  bool operator==(const GrblConfigMeta&) const = default;
};

// The 45 known settings, in display order.
class GrblConfigMetaTable {
 public:
  static const std::vector<GrblConfigMeta>& rows();
  // The row for a number, or null.
  static const GrblConfigMeta* meta(int number);
  // The groups in the editor's display order: 系统, 限制, 激光, RUVA, 步进, 速度, 加速度, 行程, 其他.
  static const std::vector<QString>& groupOrder();
  // The group a setting is shown in: its row's, or 其他 without a row.
  static QString groupOf(int number);
};

}  // namespace orbel
