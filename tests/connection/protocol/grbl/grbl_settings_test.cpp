/*
 * Checks the GRBL-side parsers and tables: device info read from VER and OPT reply lines, settings
 * read from $n=value lines, the settings metadata table with its groups and units, the English
 * label lookups, and the realtime command bytes. Each test passes literal device text or numbers
 * to static functions and compares the result with hand-written expectations, so no connection or
 * shared state is involved and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "connection/protocol/grbl/grbl_config.h"
#include "connection/protocol/grbl/grbl_config_labels.h"
#include "connection/protocol/grbl/grbl_config_meta_table.h"
#include "connection/protocol/grbl/grbl_device_info.h"
#include "connection/protocol/grbl/grbl_realtime.h"

namespace orbel {
namespace {

// As the cases show, spaces around a line are tolerated and everything between "VER:" and "]" is
// kept, trailing colon included. The OPT parts give the option letters, the second expected value
// (from the third part) and the fourth (from the second part). A non-numeric third part leaves the
// default 128, a non-numeric second part leaves the value absent, a later OPT line overrides an
// earlier one, and cut-off or empty VER/OPT lines give only the defaults.
TEST(GrblDeviceInfoTest, Parse) {
  struct Case {
    QStringList lines;
    GrblDeviceInfo expected;
  };
  const std::vector<Case> cases{
      {{"[VER:1.1h.20190825:]", "[OPT:VL,15,256]", "ok"}, {"1.1h.20190825:", "VL", 256, 15}},
      {{" [VER:1.1f] ", "[MSG:x]"}, {"1.1f", "", 128, std::nullopt}},
      {{"[OPT:VL,15]"}, {"", "VL", 128, 15}},
      {{"[OPT:VL,15,big]"}, {"", "VL", 128, 15}},
      {{"[OPT:VL,x,256]"}, {"", "VL", 256, std::nullopt}},
      {{"[OPT:VL,15,256]", "[OPT:Z,1,512]"}, {"", "Z", 512, 1}},
      {{"[VER:", "[OPT:", "[VER:]"}, {"", "", 128, std::nullopt}},
      {{}, {"", "", 128, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrblDeviceInfo::parse(c.lines), c.expected) << c.lines.join('|').toStdString();
}

// An M anywhere among the option letters turns mist coolant on, as VML shows; with no OPT line at
// all it stays false.
TEST(GrblDeviceInfoTest, MistCoolantOnlyWithItsOptionLetter) {
  const std::vector<std::pair<QString, bool>> cases{{"[OPT:VL,15,128]", false},
                                                    {"[OPT:VML,15,128]", true},
                                                    {"[OPT:M,15,128]", true},
                                                    {"[VER:1.1h]", false}};
  for (const auto& [line, mist] : cases)
    EXPECT_EQ(GrblDeviceInfo::parse({line}).hasMistCoolant(), mist) << line.toStdString();
}

// Only $<digits>=value lines are settings, so $N0=, $x=1, $132 (no '='), ok and $=5 are skipped,
// while the padded " $0=10 " is accepted. That leaves $130, $131, $0 and $22, hence 4 entries. The
// value is split at the first '=' only, which keeps "1=2" whole, and a non-numeric value is kept
// as text with numValue 0.
TEST(GrblConfigTest, ParseSkipsWhatIsNotASetting) {
  const GrblConfig config = GrblConfig::parse(
      {"$130=400.000", "$131=abc", "$N0=", "$x=1", "$132", "ok", " $0=10 ", "$0=12", "$22=1=2", "$=5"});
  EXPECT_EQ(config.entries().size(), 4u);
  EXPECT_EQ(config[130]->numValue(), 400.0);
  EXPECT_EQ(config[131]->value, QStringLiteral("abc"));
  EXPECT_EQ(config[131]->numValue(), 0.0);
  EXPECT_EQ(config[0]->value, QStringLiteral("12"));  // the repeat replaces
  EXPECT_EQ(config[22]->value, QStringLiteral("1=2"));
  EXPECT_FALSE(config[132]);
  // The command is the number and value joined as given, with no reformatting of "400".
  EXPECT_EQ(buildSetConfigCommand(130, QStringLiteral("400")), QStringLiteral("$130=400"));
}

// Every one of the 45 rows must have a unique number, a non-empty name, description and English
// description, and a group that appears in groupOrder. A number with no row, such as 7, gives a
// null meta and falls back to the catch-all group name.
TEST(GrblConfigMetaTableTest, RowsGroupsAndUnits) {
  const auto& rows = GrblConfigMetaTable::rows();
  ASSERT_EQ(rows.size(), 45u);
  std::set<int> numbers;
  for (const auto& row : rows) {
    EXPECT_TRUE(numbers.insert(row.number).second) << row.number;
    EXPECT_FALSE(row.name.isEmpty()) << row.number;
    EXPECT_FALSE(row.description.isEmpty()) << row.number;
    EXPECT_FALSE(row.englishDescription.isEmpty()) << row.number;
    const auto& order = GrblConfigMetaTable::groupOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), row.group), order.end()) << row.number;
  }
  struct Case {
    int number;
    const char* group;
    const char* unit;
  };
  // The spot checks cover the whole numeric span from 0 to 133, and setting 40 shows that a unit
  // may be an empty string.
  const std::vector<Case> cases{{0, "系统", "μs"},       {27, "限制", "mm"},       {32, "激光", "bool"},
                                {40, "RUVA", ""},        {45, "RUVA", "Hz"},       {103, "步进", "step/mm"},
                                {111, "速度", "mm/min"}, {122, "加速度", "mm/s²"}, {133, "行程", "mm"}};
  for (const Case& c : cases) {
    const GrblConfigMeta* meta = GrblConfigMetaTable::meta(c.number);
    ASSERT_NE(meta, nullptr) << c.number;
    EXPECT_EQ(meta->group, QString::fromUtf8(c.group)) << c.number;
    EXPECT_EQ(meta->unit, QString::fromUtf8(c.unit)) << c.number;
  }
  EXPECT_EQ(GrblConfigMetaTable::meta(7), nullptr);
  EXPECT_EQ(GrblConfigMetaTable::groupOf(7), QStringLiteral("其他"));
}

// With the English texts, known settings get English names and descriptions. A meta these texts do
// not know, numbered 200 here, yields its own stored description rather than an empty string, and
// an unknown group name such as "Custom" passes through unchanged.
TEST(GrblConfigLabelsTest, EnglishThroughTheSeam) {
  const ProtocolTexts& en = ProtocolTexts::english();
  EXPECT_EQ(grblCfgName(en, 41, GrblConfigMetaTable::meta(41)),
            QStringLiteral("Laser temperature report interval"));
  EXPECT_EQ(grblCfgName(en, 110, GrblConfigMetaTable::meta(110)), QStringLiteral("X max rate"));
  EXPECT_EQ(grblCfgDescription(en, 30, GrblConfigMetaTable::meta(30)),
            QStringLiteral("Max spindle/laser speed (PWM ceiling)"));
  const GrblConfigMeta foreign{200, "Odd", "奇怪的设置", "", "其他", ""};
  EXPECT_EQ(grblCfgDescription(en, 200, &foreign), QStringLiteral("奇怪的设置"));
  EXPECT_EQ(grblCfgGroup(en, QStringLiteral("加速度")), QStringLiteral("Acceleration"));
  EXPECT_EQ(grblCfgGroup(en, QStringLiteral("速度")), QStringLiteral("Speed"));
  EXPECT_EQ(grblCfgGroup(en, QStringLiteral("Custom")), QStringLiteral("Custom"));
}

// The status report is the printable '?', while cancel-jog and soft reset are each a single
// non-printable byte.
TEST(GrblRealtimeTest, Bytes) {
  EXPECT_EQ(GrblRealtime::bytes(GrblRealtime::statusReport), QByteArray("?"));
  EXPECT_EQ(GrblRealtime::bytes(GrblRealtime::cancelJog), QByteArray::fromHex("85"));
  EXPECT_EQ(GrblRealtime::bytes(GrblRealtime::softReset), QByteArray::fromHex("18"));
}

}  // namespace
}  // namespace orbel
