/*
 * Tests RuvaVersion parsing from optional text, ordering, "v"-prefixed text, and the
 * channel-qualified text used in logs.
 */
#include "connection/protocol/ruva/ruva_version.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(RuvaVersionTest, TryParse) {
  struct Case {
    std::optional<QString> text;
    std::optional<RuvaVersion> expected;
  };
  // Surrounding spaces, a v or V prefix, spaces around parts and missing parts (which become 0)
  // are accepted, and parts after the third are ignored. Non-digits, signs, a doubled prefix, an
  // empty part, a number too large, blank text and no text all give nullopt.
  const std::vector<Case> cases{
      {QStringLiteral(" v3 "), RuvaVersion{3, 0, 0}},
      {QStringLiteral("V2.1"), RuvaVersion{2, 1, 0}},
      {QStringLiteral("7.0.1"), RuvaVersion{7, 0, 1}},
      {QStringLiteral("1. 2 .3"), RuvaVersion{1, 2, 3}},
      {QStringLiteral("1.2.3.4"), RuvaVersion{1, 2, 3}},
      {QStringLiteral("1.x"), std::nullopt},
      {QStringLiteral("3.-1"), std::nullopt},
      {QStringLiteral("+1"), std::nullopt},
      {QStringLiteral("vv1"), std::nullopt},
      {QStringLiteral("1..2"), std::nullopt},
      {QStringLiteral("99999999999"), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuvaVersion::tryParse(c.text), c.expected)
        << c.text.value_or(QStringLiteral("(none)")).toStdString();
  }
}

TEST(RuvaVersionTest, OrderAndText) {
  EXPECT_LT((RuvaVersion{1, 2, 3}), (RuvaVersion{1, 3, 0}));
  EXPECT_GT((RuvaVersion{2, 0, 0}), (RuvaVersion{1, 9, 9}));
  EXPECT_LE((RuvaVersion{1, 2, 3}), (RuvaVersion{1, 2, 3}));
  EXPECT_EQ((RuvaVersion{1, 2, 3}).toString(), QStringLiteral("v1.2.3"));
}

TEST(RuvaVersionTest, ChannelVersionForLogs) {
  const RuvaVersion v{1, 2, 3};
  // Release 0 gives the bare version. The debug channel gets its own label, and an unknown channel
  // name is inserted as it stands.
  EXPECT_EQ(formatChannelVersion(QStringLiteral("release"), 0, v), QStringLiteral("v1.2.3"));
  EXPECT_EQ(formatChannelVersion(QStringLiteral("debug"), 5, v), QStringLiteral("v1.2.3 调试版 5"));
  EXPECT_EQ(formatChannelVersion(QStringLiteral("nightly"), 1, v), QStringLiteral("v1.2.3 nightly 1"));
}

}  // namespace
}  // namespace orbel
