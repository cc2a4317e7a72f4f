/*
 * Holds the fixed table of known numbered settings that the settings editor shows, with a name,
 * two descriptions, a unit and a group for each, plus the order the groups appear in. The rows are
 * built once on first use and then kept unchanged, so pointers returned by meta stay valid.
 * Lookups search the rows by number. A number without a row gets a null row and the last group in
 * the display order.
 */
#include "connection/protocol/grbl/grbl_config_meta_table.h"

#include <algorithm>

namespace orbel {

namespace {

// Each row is filled in field order: number, name, description, unit, group, English description.
// The group strings are shared locals, so every row of one group carries the same text that
// groupOrder and the label mapping compare against. Settings 40 to 44 and 46 have an empty unit,
// and a few rows spell a unit out directly, such as "RPM" or "Hz".
std::vector<GrblConfigMeta> makeRows() {
  const QString system = QStringLiteral("系统");
  const QString limits = QStringLiteral("限制");
  const QString laser = QStringLiteral("激光");
  const QString ruva = QStringLiteral("RUVA");
  const QString steps = QStringLiteral("步进");
  const QString speed = QStringLiteral("速度");
  const QString accel = QStringLiteral("加速度");
  const QString travel = QStringLiteral("行程");
  const QString stepsPerMm = QStringLiteral("step/mm");
  const QString mmPerMin = QStringLiteral("mm/min");
  const QString mmPerS2 = QStringLiteral("mm/s²");
  const QString mm = QStringLiteral("mm");
  const QString ms = QStringLiteral("ms");
  const QString mask = QStringLiteral("mask");
  const QString boolean = QStringLiteral("bool");
  return {
      {0, "Step pulse", "步进脉冲时长", "μs", system, "Step pulse duration"},
      {1, "Step idle delay", "步进电机进入空闲前的延时", ms, system, "Delay before steppers go idle"},
      {2, "Step port invert", "步进端口反转掩码", mask, system, "Step port invert mask"},
      {3, "Direction port invert", "方向端口反转掩码", mask, system, "Direction port invert mask"},
      {4, "Step enable invert", "反转步进使能引脚", boolean, system, "Invert stepper enable pin"},
      {5, "Limit pins invert", "反转限位引脚", boolean, system, "Invert limit pins"},
      {6, "Probe pin invert", "反转探针引脚", boolean, system, "Invert probe pin"},
      {10, "Status report mask", "状态报告掩码", mask, system, "Status report mask"},
      {11, "Junction deviation", "拐角偏差", mm, system, "Junction deviation"},
      {12, "Arc tolerance", "圆弧公差", mm, system, "Arc tolerance"},
      {13, "Report in inches", "以英寸报告", boolean, system, "Report in inches"},
      {20, "Soft limits", "软限位", boolean, limits, "Soft limits"},
      {21, "Hard limits", "硬限位", boolean, limits, "Hard limits"},
      {22, "Homing cycle", "回原点循环", boolean, limits, "Homing cycle"},
      {23, "Homing dir invert", "回原点方向反转掩码", mask, limits, "Homing direction invert mask"},
      {24, "Homing feed", "回原点进给速度", mmPerMin, limits, "Homing feed rate"},
      {25, "Homing seek", "回原点搜寻速度", mmPerMin, limits, "Homing seek rate"},
      {26, "Homing debounce", "回原点去抖延时", ms, limits, "Homing debounce delay"},
      {27, "Homing pull-off", "回原点回退距离", mm, limits, "Homing pull-off distance"},
      {30, "Max spindle speed", "主轴/激光最大转速（PWM 上限）", "RPM", laser,
       "Max spindle/laser speed (PWM ceiling)"},
      {31, "Min spindle speed", "主轴最小转速", "RPM", laser, "Min spindle speed"},
      {32, "Laser mode", "激光模式（1=开启，M4 动态功率）", boolean, laser,
       "Laser mode (1=on, M4 dynamic power)"},
      {40, "Laser focus power", "空闲时的激光功率，用于对焦；0=关闭", "", ruva,
       "Laser power while idle, for focusing; 0=off"},
      {41, "Laser temperature report interval", "作业中自动上报激光温度的间隔；0=关闭，最大 255", "", ruva,
       "Interval for automatic laser temperature reports during a job; 0=off, max 255"},
      {42, "Auto sleep time", "空闲多久后休眠（关闭激光并释放电机）；0=关闭，最大 255", "", ruva,
       "Sleep after this much idle time, turning the laser off and releasing the motors; 0=off, max 255"},
      {43, "Tilt detection sensitivity", "0=关闭，1=低，2=中，3=高", "", ruva,
       "0=off, 1=low, 2=medium, 3=high"},
      {44, "Advanced features", "各项数值相加：1=DOOR 高电平触发，2=强制 Z 轴复位", "", ruva,
       "Add the bitmask values: 1=DOOR triggers on high level, 2=force Z-axis reset"},
      {45, "Laser PWM frequency", "激光驱动 PWM 频率，范围 20–20000；修改后可能需要重新设置 $40", "Hz", ruva,
       "Laser driver PWM frequency, range 20–20000; you may need to reset $40 after changing it"},
      {46, "Laser over-temperature protection", "达到此温度时暂停作业，按键后继续；0=关闭", "", ruva,
       "Pause the job when this temperature is reached; resume with a button press; 0=off"},
      {100, "X steps/mm", "X 轴每毫米步数", stepsPerMm, steps, "Steps per millimetre for X"},
      {101, "Y steps/mm", "Y 轴每毫米步数", stepsPerMm, steps, "Steps per millimetre for Y"},
      {102, "Z steps/mm", "Z 轴每毫米步数", stepsPerMm, steps, "Steps per millimetre for Z"},
      {103, "A steps/mm", "旋转 A 轴每毫米步数", stepsPerMm, steps,
       "Steps per millimetre for the rotary A axis"},
      {110, "X max rate", "X 轴最大速度", mmPerMin, speed, "Maximum rate for X"},
      {111, "Y max rate", "Y 轴最大速度", mmPerMin, speed, "Maximum rate for Y"},
      {112, "Z max rate", "Z 轴最大速度", mmPerMin, speed, "Maximum rate for Z"},
      {113, "A max rate", "旋转 A 轴最大速度", mmPerMin, speed, "Maximum rate for the rotary A axis"},
      {120, "X acceleration", "X 轴加速度", mmPerS2, accel, "Acceleration for X"},
      {121, "Y acceleration", "Y 轴加速度", mmPerS2, accel, "Acceleration for Y"},
      {122, "Z acceleration", "Z 轴加速度", mmPerS2, accel, "Acceleration for Z"},
      {123, "A acceleration", "旋转 A 轴加速度", mmPerS2, accel, "Acceleration for the rotary A axis"},
      {130, "X max travel", "X 轴最大行程", mm, travel, "Maximum travel for X"},
      {131, "Y max travel", "Y 轴最大行程", mm, travel, "Maximum travel for Y"},
      {132, "Z max travel", "Z 轴最大行程", mm, travel, "Maximum travel for Z"},
      {133, "A max travel", "旋转 A 轴行程", mm, travel, "Travel of the rotary A axis"},
  };
}

}  // namespace

const std::vector<GrblConfigMeta>& GrblConfigMetaTable::rows() {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe; later calls return the same vector.
  static const std::vector<GrblConfigMeta> kRows = makeRows();
  return kRows;
}

const GrblConfigMeta* GrblConfigMetaTable::meta(int number) {
  const auto& all = rows();
  // Linear search over the 45 rows: 30 finds its row and 7 finds none. A null result is what
  // groupOf and the label functions treat as a setting without a row.
  const auto it =
      std::find_if(all.begin(), all.end(), [number](const GrblConfigMeta& m) { return m.number == number; });
  return it == all.end() ? nullptr : &*it;
}

const std::vector<QString>& GrblConfigMetaTable::groupOrder() {
  // The list has one more group than the rows use. Its last entry is the fallback that groupOf
  // returns for numbers without a row, so unknown settings still get a place at the end of the
  // display.
  static const std::vector<QString> kOrder = {
      QStringLiteral("系统"),   QStringLiteral("限制"), QStringLiteral("激光"),
      QStringLiteral("RUVA"),   QStringLiteral("步进"), QStringLiteral("速度"),
      QStringLiteral("加速度"), QStringLiteral("行程"), QStringLiteral("其他")};
  return kOrder;
}

QString GrblConfigMetaTable::groupOf(int number) {
  const GrblConfigMeta* row = meta(number);
  // For example 45 returns its row's group, while 200 returns the fallback group.
  return row ? row->group : QStringLiteral("其他");
}

}  // namespace orbel
