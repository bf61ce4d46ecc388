/*
 * Runs the result-pose call, the hook fill and the entries of states 27 and 28 on one bare player,
 * with no stage or object system behind it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/manager/gmGameHooks.h"
#include "game/player/gmPlyResultStandIn.h"
#include "game/player/gmPlyTables.h"
#include "game/player/gmPlyWork.h"

namespace {

TEST(PlyResultStandInTest, ResultPoseAndTheTwoStatesStandIn) {
  auto p = std::make_unique<GM_PLY_WORK>();
  // Bit 0 is set beside the pose bit to show that only the pose bit is cleared.
  p->action = kGmPlyAcPose | 0x1;
  p->cameraOffset[0] = 5.0f;
  p->cameraShift[1] = 7;
  gmPlyResultPose(p.get());
  EXPECT_EQ(p->action, 0x1u);
  EXPECT_EQ(p->status & kGmPlyStSpecialOff, kGmPlyStSpecialOff);
  EXPECT_EQ(p->cameraOffset[0], 0.0f);
  EXPECT_EQ(p->cameraShift[1], 0);

  GM_GAME_HOOKS h{};
  gmPlyResultGameHooksFill(&h);
  ASSERT_NE(h.plyResultPose, nullptr);
  // The result pose stands still; the retry exit walks off to the right.
  const GM_PLY_STATE_FUNC pose = gmPlyStateEntry(0, 27);
  const GM_PLY_STATE_FUNC exit = gmPlyStateEntry(0, 28);
  ASSERT_NE(pose, nullptr);
  ASSERT_NE(exit, nullptr);
  p->obj.speed = GM_VEC3{3, 0, 0};
  pose(p.get());
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  exit(p.get());
  ASSERT_NE(p->stateFunc, nullptr);
  // The entry call only sets up stateFunc; two calls from x 0 must give exactly two steps.
  p->stateFunc(p.get());
  p->stateFunc(p.get());
  EXPECT_EQ(p->obj.pos.x, 2 * kGmPlyRetryExitStep);
  // An entry that exists is left in place.
  gmPlyStateEntrySet(1, 27, exit);
  gmPlyResultStatesFill();
  // Entry 27 held the exit function, not a pose, so an overwrite would show.
  EXPECT_EQ(gmPlyStateEntry(1, 27), exit);
  gmPlyStateEntrySet(1, 27, pose);
}

}  // namespace
