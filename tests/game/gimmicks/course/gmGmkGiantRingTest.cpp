// The giant ring: shown by the ring count where allowed and in play mode 0,
// the touch and its chain (close, vanish, the partner after 30 and 45
// frames), the second player offline and online, the lone player, the cart.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkGiantRing.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Kept at file scope because the hook below is a captureless lambda, which can read this but no
// fixture member; a test may change it at any time and the next hook call sees it.
int32_t gRingAllowed = 1;

class GmkGiantRingTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gRingAllowed = 1;
    GM_GMK_HOOKS h{};
    h.netProgressRingAllowed = [](int32_t) { return gRingAllowed; };
    gmGmkHooksSet(h);
  }
  // Online play and the hooks go back to their defaults before the world ends, and the players are
  // settled only if a stage was begun.
  void TearDown() override {
    gmOnlinePlay = 0;
    gmGmkHooksSet({});
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // Reuses a running stage of the same number, so repeated calls share one world. The players
  // start 300 and 340 short of the ring at 900, so spawning it causes no touch.
  GM_OBJ_WORK* ring(int stage = 4) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
    }
    put(0, 600.0f);
    put(1, 560.0f);
    return spawn(GmkRec{.type = uint16_t(kGmGmkGiantRingType), .x = 900.0f});
  }
  static bool shown(const GM_OBJ_WORK* o) {
    return !(o->dispFlags & kGmDispHidden) && !(o->flags & kGmObjDefeated);
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const std::string& x : v) n += x == s;
    return n;
  }
};

TEST_F(GmkGiantRingTest, ShownFromFiftyRingsWhereAllowedAndInPlayModeZero) {
  struct Case {
    const char* name;
    int32_t allowed, playMode;
    bool shows;
  };
  for (const Case& c : {Case{"allowed", 1, 0, true}, Case{"not allowed here", 0, 0, false},
                        Case{"play mode 1", 1, 1, false}}) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = ring();
    ASSERT_NE(o, nullptr);
    // Set after the spawn, so a case passes only if the ring reads these values later than its
    // creation.
    gRingAllowed = c.allowed;
    gmPlayMode = c.playMode;
    gmRingCount = 49;
    steps(2);
    EXPECT_FALSE(shown(o));
    gmRingCount = 50;
    step();
    EXPECT_EQ(shown(o), c.shows);
    // Dropping back below 50 must hide the ring again: the count is followed both ways, not
    // latched.
    gmRingCount = 49;
    step();
    EXPECT_FALSE(shown(o));
    gmPlayMode = 0;
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkGiantRingTest, TheTouchPullsThePlayerInThenThePartner) {
  GM_OBJ_WORK* o = ring();
  gmRingCount = 60;
  step();
  ASSERT_TRUE(shown(o));
  ply[0]->status |= kGmPlyStCart;
  put(0, 900.0f);
  int frames = 0;
  for (; frames < 10 && o->main2 == gmGmkGiantRingIdle; ++frames) step();
  ASSERT_EQ(o->main2, gmGmkGiantRingClose);
  EXPECT_EQ(lines("ply "), (std::vector<std::string>{"ply cartExit 0", "ply placeAt 0 0 900 " + gmkFmt(kGmkStandY),
                                                     "ply particleBurst 5"}));
  // Both bits must be set; a plain nonzero test would pass with one.
  EXPECT_EQ(ply[0]->extra & 0x6u, 0x6u);
  EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked);
  EXPECT_TRUE(ply[1]->status & kGmPlyStInputLocked);
  // The angle must be a multiple of 0x2000, an eighth of a turn: 0x4000 passes, 0x4100 leaves
  // 0x100 and fails.
  EXPECT_EQ(o->angle[1] & 0x1FFF, 0);
  // From here shown() is false although the ring is not yet hidden, so the later checks read the
  // hidden bit directly.
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  // A second touch changes nothing.
  put(1, 900.0f);
  // Close: quarter turns to a half turn; then the effect on the ring.
  restart();
  for (frames = 0; frames < 10 && o->main2 == gmGmkGiantRingClose; ++frames) step();
  EXPECT_LE(frames, 4);
  EXPECT_EQ(o->main2, gmGmkGiantRingVanish);
  EXPECT_EQ(count(lines("eff "), "eff c 81"), 1);
  EXPECT_EQ(count(lines("eff "), "eff c 82"), 1);
  EXPECT_EQ(cues(), std::vector<std::string>{"Special1"});
  // Vanish: eight frames, ring and player hidden.
  for (frames = 0; frames < 20 && o->main2 == gmGmkGiantRingVanish; ++frames) step();
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(o->main2, gmGmkGiantRingPartnerWait);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_TRUE(ply[0]->obj.dispFlags & kGmDispHidden);
  // The partner after 30 frames, kept where it is.
  restart();
  put(1, 700.0f);
  for (frames = 0; frames < 40 && o->main2 == gmGmkGiantRingPartnerWait; ++frames) step();
  // The count includes the step that changes main2, so the switch falls on the 30th step exactly.
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(lines("ply "), (std::vector<std::string>{"ply switchState 1 131", "ply stateExit 1"}));
  EXPECT_FLOAT_EQ(ply[1]->obj.pos.x, 700.0f);
  // The log was restarted after the vanish, so this effect is the partner's own, not the lead's.
  EXPECT_EQ(count(lines("eff "), "eff c 82"), 1);
  // Then 45 frames, and the partner hidden; the ring stays, inert.
  for (frames = 0; frames < 60 && o->main2 == gmGmkGiantRingPartnerEnd; ++frames) step();
  EXPECT_EQ(frames, 45);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_TRUE(ply[1]->obj.dispFlags & kGmDispHidden);
  EXPECT_NE(gmObjGet(o->handle), nullptr);
  // The chain leaves these bits set on the players, so the test clears them itself before the
  // stage ends.
  for (GM_PLY_WORK* p : ply) {
    p->obj.dispFlags &= ~kGmDispHidden;
    p->obj.moveFlags &= ~kGmMoveNoMoveCb;
    p->status &= ~kGmPlyStInputLocked;
    p->extra &= ~0x6u;
  }
  kill(gmObjHandle(o));
}

TEST_F(GmkGiantRingTest, TheSecondPlayerOpensItOnlyOnline) {
  for (int32_t online : {0, 1}) {
    SCOPED_TRACE(online);
    GM_OBJ_WORK* o = ring();
    gmOnlinePlay = online;
    gmRingCount = 60;
    step();
    // The lead stays at 600, so whatever opens the ring here is the partner's touch.
    put(1, 900.0f);
    steps(3);
    EXPECT_EQ(o->main2 != gmGmkGiantRingIdle, online == 1);
    if (online) {
      EXPECT_EQ(lines("ply placeAt").size(), 1u);
    }
    gmOnlinePlay = 0;
    settlePlayers();
    for (GM_PLY_WORK* p : ply) {
      p->status &= ~kGmPlyStInputLocked;
      p->extra &= ~0x6u;
    }
  }
}

TEST_F(GmkGiantRingTest, ALonePlayerEndsTheChainAfterTheVanish) {
  GM_OBJ_WORK* o = ring(28);
  ASSERT_EQ(ply[1], nullptr);
  gmRingCount = 60;
  step();
  put(0, 900.0f);
  // Close takes at most 4 frames and vanish 8, which fits in 20; the 30-frame partner wait would
  // not, so reaching null shows it was skipped.
  for (int i = 0; i < 20 && o->main2; ++i) step();
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(lines("ply placeAt").size(), 1u);
  EXPECT_TRUE(lines("ply switchState").empty());
  ply[0]->obj.dispFlags &= ~kGmDispHidden;
  ply[0]->obj.moveFlags &= ~kGmMoveNoMoveCb;
  ply[0]->status &= ~kGmPlyStInputLocked;
}

}  // namespace
}  // namespace gmktest
