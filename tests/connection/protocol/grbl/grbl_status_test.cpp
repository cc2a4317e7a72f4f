/*
 * Checks GrblStatus::tryParse on GRBL status reports of the form <State[:sub]|Field:values|...>.
 * The status helper builds an expected value with only the state set, and each case fills in just
 * the fields its line should yield, so any field the parser sets wrongly makes the equality fail.
 * Only the enclosing angle brackets decide between a value and nullopt. Unknown states, unknown
 * fields and bad numbers inside a well-framed report still give a value, with the bad parts left
 * absent or zeroed.
 */
#include "connection/protocol/grbl/grbl_status.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

// Starts from a default GrblStatus so every optional field stays absent unless a case sets it.
GrblStatus status(GrblState state) {
  GrblStatus s;
  s.state = state;
  return s;
}

TEST(GrblStatusTest, TryParse) {
  struct Case {
    QString line;
    std::optional<GrblStatus> expected;
  };
  // Bf gives planner-free and then rx-free, FS gives feed and then spindle, and the Pn letters
  // become a list of single characters.
  GrblStatus run = status(GrblState::run);
  run.machinePos = Vec3{10, 20.5, 0};
  run.plannerFree = 15;
  run.rxFree = 127;
  run.feed = 1200;
  run.spindle = 300;
  run.pins = {QChar('X'), QChar('Y')};

  // Hold:1 sets the sub-state, and WPos with only two parts fills the third axis with 0.
  GrblStatus hold = status(GrblState::hold);
  hold.subState = 1;
  hold.workPos = Vec3{1, 2, 0};
  hold.feed = 0;
  hold.spindle = 0;

  // In "Door:x" the non-integer sub-state is left absent while MPos still parses.
  GrblStatus door = status(GrblState::door);
  door.machinePos = Vec3{1, 2, 3};

  GrblStatus halfFs = status(GrblState::run);  // FS present but not integers: both absent

  GrblStatus full = status(GrblState::idle);
  full.workOffset = Vec3{-1.5, 0, 0};  // missing and unparsable parts are 0
  full.overrides = std::vector<int>{100, 50};
  full.pins = {QChar('Z')};  // the later Pn replaces the earlier

  // nan and inf coordinates become 0 instead of rejecting the whole position.
  GrblStatus notFinite = status(GrblState::jog);
  notFinite.machinePos = Vec3{0, 0, 3};

  // Other cases show that Bf with one number or with three numbers leaves both counts absent, that
  // F, Ln and bare junk fields are ignored, and that leading spaces and a trailing CR are trimmed.
  // An unknown or wrongly cased state name gives unknown, still parsing the fields that follow,
  // and "<>" gives unknown with nothing else.
  const std::vector<Case> cases{
      {"<Run|MPos:10.000,20.500,0.000|Bf:15,127|FS:1200,300|Pn:XY>", run},
      {"  <Idle>\r ", status(GrblState::idle)},
      {"<Hold:1|WPos:1,2|FS:0,0>", hold},
      {"<Door:x|MPos:1,2,3>", door},
      {"<Run|FS:1200.5,0>", halfFs},
      {"<Run|Bf:15>", status(GrblState::run)},
      {"<Run|Bf:1,2,3|F:500|Ln:7|junk>", status(GrblState::run)},
      {"<Foo|MPos:0,0,0>",
       [] {
         GrblStatus s = status(GrblState::unknown);
         s.machinePos = Vec3{};
         return s;
       }()},
      {"<idle>", status(GrblState::unknown)},  // case-sensitive
      {"<Idle|WCO:-1.5,,q|Ov:100,x,50|Pn:XY|Pn:Z>", full},
      {"<Jog|MPos:nan,inf,3>", notFinite},
      {"<>", status(GrblState::unknown)},
      {"<Idle", std::nullopt},
      {"Idle>", std::nullopt},
      {"<", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GrblStatus::tryParse(c.line), c.expected) << c.line.toStdString();
}

// Each of the nine state names maps to its enum, and the ":0" suffix is read as sub-state 0 rather
// than dropped.
TEST(GrblStatusTest, EveryStateName) {
  const std::vector<std::pair<const char*, GrblState>> names{
      {"Idle", GrblState::idle},   {"Run", GrblState::run},     {"Hold", GrblState::hold},
      {"Jog", GrblState::jog},     {"Alarm", GrblState::alarm}, {"Door", GrblState::door},
      {"Check", GrblState::check}, {"Home", GrblState::home},   {"Sleep", GrblState::sleep}};
  for (const auto& [name, state] : names) {
    const QString line = QStringLiteral("<") + QLatin1String(name) + QStringLiteral(":0>");
    const auto parsed = GrblStatus::tryParse(line);
    ASSERT_TRUE(parsed) << name;
    EXPECT_EQ(parsed->state, state) << name;
    EXPECT_EQ(parsed->subState, 0) << name;
  }
}

// A number beyond the int range and a negative rx count leave their fields absent instead of
// wrapping or clamping, yet the report as a whole still parses.
TEST(GrblStatusTest, OverflowingIntegersAreAbsent) {
  const auto parsed = GrblStatus::tryParse(QStringLiteral("<Run:99999999999|Bf:99999999999,-2>"));
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->subState);
  EXPECT_FALSE(parsed->plannerFree);
  EXPECT_FALSE(parsed->rxFree);
}

}  // namespace
}  // namespace orbel
