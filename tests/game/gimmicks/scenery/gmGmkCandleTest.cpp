// The carried candle in the gimmick test world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/scenery/gmGmkCandle.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Follows one candle that is tied to the lead player: it is made by a spawn, linked through the
// player's held item and a mode bit, and steered by the player's motion and speed. The tests
// change those player fields, step the world, then read the candle's flags and count the logged
// effect spawns. The rules for speed, lean and visibility are also called directly with the player
// alone. The link must be cleared by a kill before another candle can be made.
class GmkCandleTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(34);
    lead = ply[0];
    // Motion 0, on the ground and standing still: the candle starts visible with its calm flame.
    lead->motion = 0;
    lead->obj.moveFlags &= ~0x8000u;
    lead->obj.groundSpeed = 0.0f;
  }
  GM_OBJ_WORK* make() {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkCandleType, .x = 1000.0f, .y = 1000.0f});
    if (o) o->killTest = nullptr;  // never culled anyway
    return o;
  }
  // Matches whole lines over the log so far, so the expected counts add up across a test.
  static int spawns(const char* line) {
    int n = 0;
    for (const std::string& s : lines("eff z ")) n += s == line;
    return n;
  }
  GM_PLY_WORK* lead = nullptr;
};

TEST_F(GmkCandleTest, OneCandleWhileTheLinkIsSetAndTheDestroyClearsIt) {
  GM_OBJ_WORK* a = make();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(lead->heldItem, a->handle);
  EXPECT_TRUE(lead->mode & kGmGmkCandleCarried);
  // The calm flame: 12 on the candle, 13 on 12, 14 on 13.
  EXPECT_EQ(spawns("eff z 12"), 1);
  EXPECT_EQ(spawns("eff z 13"), 1);
  EXPECT_EQ(spawns("eff z 14"), 1);
  // The spawn itself fails while the first candle is linked; after the kill it works again.
  EXPECT_EQ(make(), nullptr);
  kill(a->handle);
  EXPECT_EQ(lead->heldItem, GM_OBJ_HANDLE{});
  EXPECT_FALSE(lead->mode & kGmGmkCandleCarried);
  GM_OBJ_WORK* b = make();
  ASSERT_NE(b, nullptr);
  kill(b->handle);
}

TEST_F(GmkCandleTest, FastFlameAboveFifteenAndBack) {
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  struct Step {
    float groundSpeed;
    bool fast;
  };
  // The flame changes above a speed of 3.75 in either direction, and exactly 3.75 is still calm.
  // The rows alternate, so each one crosses the limit or returns: two changes to fast give two of
  // effect 15, and the one return adds a second 12.
  for (const Step s : {Step{3.75f, false}, Step{-3.76f, true}, Step{-3.75f, false}, Step{4.0f, true}}) {
    lead->obj.groundSpeed = s.groundSpeed;
    step();
    EXPECT_EQ((o->word[0].u & kGmGmkCandleFast) != 0, s.fast) << s.groundSpeed;
  }
  EXPECT_EQ(spawns("eff z 15"), 2);
  EXPECT_EQ(spawns("eff z 12"), 2);  // made, then lit again once
  kill(o->handle);
}

TEST_F(GmkCandleTest, FlameSpeedAndVisibilityFollowThePlayer) {
  GM_OBJ_WORK& p = lead->obj;
  struct Case {
    bool air;
    float vx, vy, ground;
    float flame, lean;
  };
  // In the air: x speed, or the y speed while rising faster than moving.
  for (const Case c : {Case{false, 9, 9, 2, 2, 2}, Case{true, 3, -5, 2, -5, 3}, Case{true, 6, -5, 2, 6, 6},
                       Case{true, 3, 5, 2, 3, 3}}) {
    // Bit 0x8000 marks the player as in the air; without it both speeds come from the ground speed
    // and the 9s are ignored.
    p.moveFlags = c.air ? (p.moveFlags | 0x8000u) : (p.moveFlags & ~0x8000u);
    p.speed.x = c.vx;
    p.speed.y = c.vy;
    p.groundSpeed = c.ground;
    // Up is negative y. With x 3 and y -5 the rise is faster, so the flame takes -5 while the lean
    // keeps 3; with y +5 the player is falling and both take 3.
    EXPECT_EQ(gmGmkCandleFlameSpeed(lead), c.flame);
    EXPECT_EQ(gmGmkCandleLeanSpeed(lead), c.lean);
  }
  p.moveFlags &= ~0x8000u;
  p.speed = GM_VEC3{};
  struct Vis {
    int32_t motion;
    bool hidden, visible;
  };
  // Motions 4 to 7 and 26 to 31 are tried at both ends and just past the upper one. The last row
  // shows that a hidden player hides the candle even in a visible motion.
  for (const Vis v : {Vis{0, false, true}, Vis{4, false, false}, Vis{7, false, false}, Vis{8, false, true},
                      Vis{26, false, false}, Vis{31, false, false}, Vis{32, false, true}, Vis{39, false, false},
                      Vis{0, true, false}}) {
    lead->motion = v.motion;
    p.dispFlags = v.hidden ? (p.dispFlags | kGmDispHidden) : (p.dispFlags & ~kGmDispHidden);
    EXPECT_EQ(gmGmkCandleVisible(lead), v.visible) << v.motion;
  }
  p.dispFlags &= ~kGmDispHidden;
  lead->motion = 0;
  // The lean: t = -4w held to 15 degrees, subtracted as trunc(t x -182.04443).
  EXPECT_EQ(gmGmkCandleLean(2.0f), int32_t(-8.0f * -182.04443f));
  // 10 gives -40, held to -15, and 15 x 182.04443 = 2730.67 is cut to 2730. The opposite speed
  // gives -2730, since the cut goes towards zero.
  EXPECT_EQ(gmGmkCandleLean(10.0f), int32_t(-15.0f * -182.04443f));
  EXPECT_EQ(gmGmkCandleLean(-10.0f), int32_t(15.0f * -182.04443f));
  EXPECT_EQ(gmGmkCandleLean(0.0f), 0);
}

TEST_F(GmkCandleTest, RollingUpHidesTheCandleAndAsksForTheBallFlameOnce) {
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  GM_GMK_CANDLE* w = gmGmkWork<GM_GMK_CANDLE>(o);
  // 27 lies in the hidden range 26 to 31. Three steps there must still log a single ball flame.
  lead->motion = 27;
  steps(3);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(spawns("eff z 17"), 1);
  // Copied now, because the candle drops its own handle as soon as the player unrolls, while the
  // ball flame lives on a little longer.
  const GM_OBJ_HANDLE ball = w->ball;
  ASSERT_NE(gmObjGet(ball), nullptr);
  lead->motion = 0;
  step();
  EXPECT_FALSE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(w->ball, GM_OBJ_HANDLE{});
  EXPECT_NE(gmObjGet(ball), nullptr) << "it ends the frame after";
  steps(2);
  EXPECT_EQ(gmObjGet(ball), nullptr);
  kill(o->handle);
}

}  // namespace
}  // namespace gmktest
