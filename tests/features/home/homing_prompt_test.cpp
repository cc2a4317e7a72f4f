/*
 * Checks that the homing prompt appears only for an attached board that is idle at the X/Y origin,
 * and only once per attachment. It reads the machine position when there is one and the work
 * position otherwise.
 */
#include "features/home/homing_prompt.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

// Builds an attached runtime state with the given run state and positions. The work position is
// absent unless given.
GrblRuntimeState attachedAt(GrblState state, std::optional<Vec3> mpos,
                            std::optional<Vec3> wpos = std::nullopt) {
  GrblRuntimeState s;
  s.attached = true;
  GrblStatus status;
  status.state = state;
  status.machinePos = mpos;
  status.workPos = wpos;
  s.status = status;
  return s;
}

TEST(HomingPromptTest, OncePerAttachmentForAnIdleBoardAtTheOrigin) {
  struct Row {
    GrblRuntimeState state;
    bool prompt;
  };
  const GrblRuntimeState detached;
  const std::vector<Row> rows = {
      {attachedAt(GrblState::idle, Vec3{0, 5, 0}), false},  // not at the origin
      {attachedAt(GrblState::run, Vec3{0, 0, 0}), false},   // not idle
      {attachedAt(GrblState::idle, Vec3{0, 0, 7}), true},   // z does not matter
      {attachedAt(GrblState::idle, Vec3{0, 0, 0}), false},  // once
      {detached, false},
      {attachedAt(GrblState::idle, std::nullopt, Vec3{0, 0, 0}), true},  // work position, after re-attaching
      {attachedAt(GrblState::idle, std::nullopt, std::nullopt), false},
  };
  HomingPrompt prompt;
  int i = 0;
  // The rows run in order through one HomingPrompt, so each row sees what the earlier rows left
  // behind. The "once" row is refused because the row before it already prompted, and the detached
  // row lets the next attachment prompt again.
  for (const Row& r : rows) EXPECT_EQ(prompt.shouldPrompt(r.state), r.prompt) << "row " << i++;
}

}  // namespace
}  // namespace orbel
