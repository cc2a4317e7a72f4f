/*
 * Tests GrblConfigForm. Loading a parsed listing groups setting numbers by table ranges; values
 * must be plain decimal numbers; and a write plan lists the changed rows in ascending number
 * order, with an invalid row carrying a third field. markWritten moves the comparison baseline for
 * the rows that were accepted.
 */
#include <gtest/gtest.h>

#include "features/device/grbl_config_form.h"

namespace orbel {
namespace {

// $200 and $300 fall in no known group, so they end up in the last one.
GrblConfig listing() {
  return GrblConfig::parse({"$0=10", "$22=0", "$32=1", "$40=0", "$100=80.000", "$110=6000.000",
                            "$130=400.000", "$131=400.000", "$200=7", "$300=1"});
}

// Groups follow the table's order, and numbers outside every known range are collected in the last
// group.
TEST(GrblConfigFormTest, SettingsAreGroupedInTheTablesOrderWithUnknownNumbersLast) {
  GrblConfigForm form;
  form.load(listing());
  const std::vector<GrblConfigForm::Group> expected{
      {"系统", {0}},   {"限制", {22}},  {"激光", {32}},       {"RUVA", {40}},
      {"步进", {100}}, {"速度", {110}}, {"行程", {130, 131}}, {"其他", {200, 300}},
  };
  EXPECT_EQ(form.groups(), expected);
}

// Accepts an optional sign and digits with at most one decimal point and at least one digit;
// exponents, hex, commas, spaces and other characters are refused.
TEST(GrblConfigFormTest, OnlyNumbersMayBeWritten) {
  const struct {
    const char* value;
    bool valid;
  } rows[] = {{"400", true},  {"-1", true},   {"+2", true}, {"0.5", true},  {".5", true},
              {"5.", true},   {"abc", false}, {"", false},  {"1e3", false}, {"0x10", false},
              {"1,5", false}, {"1 2", false}, {"-", false}, {".", false},   {"12$", false}};
  for (const auto& row : rows) {
    EXPECT_EQ(GrblConfigForm::isValidValue(QString::fromLatin1(row.value)), row.valid) << row.value;
  }
}

TEST(GrblConfigFormTest, AWriteSendsTheChangedValidRowsInAscendingOrderAndRefusesTheRest) {
  GrblConfigForm form;
  form.load(listing());
  form.setText(131, QStringLiteral("abc"));
  // Surrounding spaces are trimmed before comparing and planning, so " 300 " is planned as 300.
  form.setText(130, QStringLiteral(" 300 "));
  form.setText(110, QStringLiteral("6000.000"));  // as read: no change
  form.setText(999, QStringLiteral("1"));         // not listed: ignored
  EXPECT_TRUE(form.isChanged(130));
  EXPECT_FALSE(form.isChanged(110));
  EXPECT_EQ(form.changedNumbers(), (std::vector<int>{130, 131}));
  // 130 passes validation and has no third field; 131's invalid text fills it, and configFailure
  // renders that as $131: abc.
  const std::vector<GrblConfigWriteStep> expected{{130, "300", std::nullopt},
                                                  {131, "abc", QStringLiteral("abc")}};
  EXPECT_EQ(planConfigWrite(form), expected);
  EXPECT_EQ(configFailure(131, QStringLiteral("abc")), QStringLiteral("$131: abc"));

  form.markWritten({130});
  EXPECT_EQ(form.changedNumbers(), (std::vector<int>{131}));  // the refused row stays marked
  EXPECT_EQ(form.text(130), QStringLiteral("300"));
  form.setText(130, QStringLiteral("400.000"));
  EXPECT_TRUE(form.isChanged(130));  // compared with what was written, not with the first read
}

}  // namespace
}  // namespace orbel
