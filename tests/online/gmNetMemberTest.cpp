#include <gtest/gtest.h>

#include <cstring>

#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"
#include "game/player/gmPlyCoop.h"
#include "game/player/gmPlyStandIn.h"
#include "online/gmNetMember.h"

namespace {

TEST(NetMember, RecordsOnlyForPresentMembers) {
  gmNetMembers[0] = {1, "Kim"};
  gmNetMembers[1] = {};
  EXPECT_EQ(gmNetMemberRecord(0), &gmNetMembers[0]);
  EXPECT_EQ(gmNetMemberRecord(1), nullptr);
  EXPECT_EQ(gmNetMemberRecord(2), nullptr);
  EXPECT_EQ(gmNetMemberRecord(-1), nullptr);
  GM_GAME_HOOKS h{};
  gmNetMemberGameHooksFill(&h);
  EXPECT_STREQ(h.netMemberName(0), "Kim");
  EXPECT_EQ(h.netMemberName(1), nullptr);
  gmNetShared = {5, 6, 7};
  EXPECT_EQ(h.netShared()->score, 6u);
  gmNetMembers[0] = {};
  gmNetShared = {};
}

TEST(PlyCoop, ReadyWhenCallingUnmarkedAndTheOtherIsFree) {
  GM_PLY_WORK one{}, two{};
  gmMainState.players[0] = &one.obj;
  gmMainState.players[1] = &two.obj;
  const struct {
    float call;
    uint32_t flags;
    int32_t otherState;
    bool ready;
  } cases[] = {{1.0f, 0, 0, true}, {0.0f, 0, 0, false}, {-1.0f, 0, 0, false},
               {1.0f, 0x400000, 0, false}, {1.0f, 0, 157, false}, {1.0f, 0, 156, true}};
  for (const auto& c : cases) {
    one.coopCall = c.call;
    one.state = c.flags;
    two.stateNo = c.otherState;
    EXPECT_EQ(gmPlyCoopReady(&one.obj), c.ready) << c.call << " " << c.flags << " " << c.otherState;
  }
  gmMainState.players[1] = nullptr;  // no other player
  two.stateNo = 157;
  one.state = 0;
  EXPECT_TRUE(gmPlyCoopReady(&one.obj));
  EXPECT_FALSE(gmPlyCoopReady(nullptr));
  gmMainState = GM_MAIN_STATE{};
}

}  // namespace
