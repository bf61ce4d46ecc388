// The metal unit's machine (785) in the gimmick world: made hidden on
// demand by its triggers, the triggers' thresholds, the enter, advance,
// hover and leave commands with their sways, and the act end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/gmGmkMetal.h"
#include "tests/support/gmGmkMetalWorld.h"

namespace gmktest {
namespace {

class GmkMetalTest : public GmkMetalWorld {};

TEST_F(GmkMetalTest, FirstTriggerSpawnsTheMachineHidden) {
  metalStage();
  ASSERT_TRUE(started);
  EXPECT_EQ(gmGmkMetalFind(), nullptr);
  GM_OBJ_WORK* t = trigger(kGmGmkMetalTrigHoverType, 1000.0f, 1100.0f);
  ASSERT_NE(t, nullptr);
  step();
  GM_GMK_METAL* w = gmGmkMetalFind();
  ASSERT_NE(w, nullptr);
  const GM_OBJ_WORK* o = gmGmkObj(w);
  EXPECT_EQ(w->phase, kGmMetalHidden);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(w->hitPoints, 8);
  ASSERT_NE(o->model, nullptr);
  for (const GM_METAL_UNIT& u : w->unit) EXPECT_NE(u.model.modelObj, nullptr);
  EXPECT_NE(w->figure.modelObj, nullptr);
  // A second trigger finds the same machine.
  trigger(kGmGmkMetalTrigHoverType, 1010.0f, 1100.0f);
  step();
  EXPECT_EQ(gmGmkMetalGet(), w);
}

}  // namespace
}  // namespace gmktest
