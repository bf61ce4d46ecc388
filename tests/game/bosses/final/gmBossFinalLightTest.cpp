/*
 * Checks that the final boss's light setter stores a unit-length direction in its slot of the
 * shared draw state, and that the game hooks table hands out that same setter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/bosses/final/gmBossFinalLight.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmDrawExec.h"

namespace {

// The reset comes first so the slot's values come from the setter. The direction (0, -0.2, -1) is
// divided by its length, sqrt(1.04) or about 1.02, giving roughly (0, -0.196, -0.981).
TEST(BossFinalLight, AWhiteParallelLightInItsSlot) {
  gmDrawStateReset();
  gmBossFinalSetLight();
  const GM_STAGE_LIGHT& l = gmDrawState.lights[kGmBossFinalLightSlot];
  EXPECT_EQ(l.kind, QX_LIGHT_PARALLEL);
  const float len = std::sqrt(0.04f + 1.0f);
  EXPECT_FLOAT_EQ(l.light.vec.x, 0.0f);
  EXPECT_FLOAT_EQ(l.light.vec.y, -0.2f / len);
  EXPECT_FLOAT_EQ(l.light.vec.z, -1.0f / len);
  EXPECT_FLOAT_EQ(l.light.color.r, 1.0f);
  EXPECT_FLOAT_EQ(l.light.color.a, 1.0f);
  GM_GAME_HOOKS h{};
  gmBossGameHooksFill(&h);
  EXPECT_EQ(h.bossFinalSetLight, gmBossFinalSetLight);
}

}  // namespace
