// The gimmicks' stage tables as a rebuild after a restart finds them: the
// slot the game manager's stage-state reset calls empties every one, so the
// objects placed afresh do not meet what their earlier copies left.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkFuse.h"
#include "game/gimmicks/zone/gmGmkPstand.h"
#include "game/gimmicks/machinery/gmGmkSpring.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/wiring/gmGmkZoneLights.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmHitBox.h"

namespace {

TEST(GmkStageTablesTest, TheRebuildSlotClearsEveryTable) {
  const GM_GAME_HOOKS saved = gmGameHooks();
  GM_GAME_HOOKS h = saved;
  gmGmkGameHooksFill(&h);
  gmGameHooksSet(h);
  ASSERT_NE(gmGameHooks().gmkTablesClear, nullptr);
  // What the stage before the restart left behind.
  gmFuseLines[3].lit = 1;
  gmFuseLines[3].burntTo = 5;
  gmGmkSwitchAdd(2, 16, 16);
  gmEvtFlags[4] = 1;
  gmGmkPstandLink(7)->command = 2;
  gmGmkSpringMemoryTimer = 30;
  gmGameHooks().gmkTablesClear();
  EXPECT_EQ(gmFuseLines[3].lit, 0);
  EXPECT_EQ(gmFuseLines[3].burntTo, -1);
  EXPECT_EQ(gmGmkSwitchRead(2).level, 0.0f);
  EXPECT_EQ(gmGmkSwitchRead(2).on, 0u);
  EXPECT_EQ(gmEvtFlags[4], 0);
  EXPECT_EQ(gmGmkPstandLink(7)->command, 0);
  EXPECT_EQ(gmGmkSpringMemoryTimer, 0);
  gmGameHooksSet(saved);
}

}  // namespace
