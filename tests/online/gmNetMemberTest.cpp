/*
 * Checks what the HUD's hooks report for the net members, the shared values and the co-op prompt
 * by writing the program's globals directly, with no session behind them, and clearing them at the
 * end of each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/player/coop/gmPlyCoop.h"
#include "game/player/base/gmPlyWork.h"
#include "online/gmNetMember.h"

namespace {

TEST(NetMember, RecordsOnlyForPresentMembers) {
  gmNetMembers[0] = {1, "Kim"};
  gmNetMembers[1] = {};
  EXPECT_EQ(gmNetMemberRecord(0), &gmNetMembers[0]);
  EXPECT_EQ(gmNetMemberRecord(1), nullptr);
  // Both ends of the index range give null rather than reading outside the member table.
  EXPECT_EQ(gmNetMemberRecord(2), nullptr);
  EXPECT_EQ(gmNetMemberRecord(-1), nullptr);
  GM_GAME_HOOKS h{};
  gmNetMemberGameHooksFill(&h);
  EXPECT_STREQ(h.netMemberName(0), "Kim");
  // Slot 1 was cleared above, so its missing record turns into this text, not a null pointer.
  EXPECT_STREQ(h.netMemberName(1), "ERROR");
  gmNetShared = {5, 6, 7};
  // The initializer fills in declaration order, so the score is the second value, 6.
  EXPECT_EQ(h.netShared()->score, 6u);
  gmNetMembers[0] = {};
  gmNetShared = {};
}

TEST(PlyCoop, NoPlayerIsReadyWhileTheCallValueReadsZero) {
  // Nothing sets a co-op call value yet: it reads 0 whatever the flags and
  // the other player's state, so the prompt never shows.
  GM_PLY_WORK one{}, two{};
  gmMainState.players[0] = &one.obj;
  gmMainState.players[1] = &two.obj;
  GM_GAME_HOOKS h{};
  gmPlyCoopGameHooksFill(&h);
  const struct {
    uint32_t flags;
    int32_t otherState;
  } cases[] = {{0, 0}, {0x400000, 0}, {0, 157}, {0, 156}};
  for (const auto& c : cases) {
    one.status = c.flags;
    two.state = c.otherState;
    EXPECT_FALSE(gmPlyCoopReady(&one.obj)) << c.flags << " " << c.otherState;
    EXPECT_EQ(h.plyCoopReady(&one.obj), 0);
    EXPECT_EQ(h.plyCoopCall(&one.obj), 0.0f);
  }
  gmMainState.players[1] = nullptr;  // no other player
  EXPECT_FALSE(gmPlyCoopReady(&one.obj));
  EXPECT_FALSE(gmPlyCoopReady(nullptr));
  // The player pointers lead to this test's locals and would dangle once it returns.
  gmMainState = GM_MAIN_STATE{};
}

}  // namespace
