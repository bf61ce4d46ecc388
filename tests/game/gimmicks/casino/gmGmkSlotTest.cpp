// The slot machine: its random step and draw, the stop positions, and whole
// spins in the gimmick test world (jackpot, bomb, loss).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkSlot.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmRand.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Tests the slot machine in two layers. The plain tests pin the random step, the draw that turns a
// random number into an outcome and three reel targets, the stop positions, the payouts and the
// texture offsets. The world tests go through spin(), which sets the request, the player and the
// random number, starts a machine and steps the stage until the request is back at -1, sampling
// reels, cues and the ring emitter after each frame. Their random numbers also appear in the draw
// table, so a changed draw shows up there too.
TEST(GmkSlotDrawTest, StepIsPinnedOnSeeds) {
  const struct {
    uint32_t s, next;
  } cases[] = {{0, 0}, {1, 330382099u}, {13, 1}, {0xFFFFFFFFu, 2973438891u}, {123456789u, 339878775u}};
  for (const auto& c : cases) EXPECT_EQ(gmGmkSlotStep(c.s), c.next) << c.s;
}

// The names fit r = random mod 100, so 124 counts as 24 and 1580 as 80. From 25 up, n fits (r -
// 25) * 100 / 75, truncated: 40 gives 20 and 78 gives 70.
TEST(GmkSlotDrawTest, OutcomesAndTargetsByDraw) {
  const struct {
    const char* name;
    uint32_t random;
    bool super;
    int16_t outcome;
    int32_t t[3];
  } cases[] = {
      {"super form: the jackpot", 20, true, 0, {0, 0, 0}},
      {"r 15 to 24: three bombs", 20, false, 8, {1, 1, 1}},
      {"r 24", 124, false, 8, {1, 1, 1}},
      {"r 25: n 0, jackpot", 25, false, 0, {0, 0, 0}},
      {"n 20: outcome 1", 40, false, 1, {1, 1, 1}},
      {"n 70: three 4s", 78, false, 4, {4, 4, 4}},
      {"no 4: reel k forced to 4", 79, false, 5, {0, 4, 2}},
      {"one 4", 81, false, 5, {3, 4, 0}},
      {"two 4s", 80, false, 6, {4, 1, 4}},
      {"three 4s: reel k redrawn", 1580, false, 6, {4, 4, 2}},
      {"low draw: no line", 5, false, -1, {3, 1, 1}},
      {"low draw of three 1s: bombs", 111, false, 8, {1, 1, 1}},
      {"low triple redrawn", 103, false, -1, {3, 3, 1}},
      // 0 steps to 0: the redraw gives up after 16 tries.
      {"fixed point", 0, false, -1, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    uint32_t r = c.random;
    // -1 is no symbol, so a reel the draw left unset fails the comparison.
    int32_t t[3] = {-1, -1, -1};
    EXPECT_EQ(gmGmkSlotDraw(&r, c.super, t), c.outcome) << c.name;
    EXPECT_EQ(std::vector<int32_t>(t, t + 3), std::vector<int32_t>(c.t, c.t + 3)) << c.name;
  }
}

TEST(GmkSlotDrawTest, EveryStopShowsItsTarget) {
  for (int32_t reel = 0; reel < 3; ++reel)
    for (int32_t target = 0; target <= 4; ++target)
      for (uint32_t v : {0u, 7u, 15u, 0xFFFFu, 0x12345678u}) {
        // The stop has to land in 0..15 even when v is far beyond the strip's 16 places.
        const int32_t p = gmGmkSlotStopFor(reel, target, v);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, 16);
        EXPECT_EQ(gmGmkSlotSymbolAt(reel, p), target) << reel << " " << target << " " << v;
      }
  // The shown symbol is strip[(16 - p) mod 16].
  EXPECT_EQ(gmGmkSlotSymbolAt(0, 0), 2);
  // Position 1 reads strip[15] and position 11 strip[5]. Position 0 is the one that needs the mod,
  // since 16 - 0 lies past the end.
  EXPECT_EQ(gmGmkSlotSymbolAt(0, 1), 3);
  EXPECT_EQ(gmGmkSlotSymbolAt(2, 11), 0);
  // The payouts.
  const int32_t rings[] = {150, 0, 30, 10, 20, 2, 4};
  // Points are 1000 for each ring except at the jackpot, where 150 rings go with 50000. Outcome 1,
  // the bomb, pays neither.
  const int32_t points[] = {50000, 0, 30000, 10000, 20000, 2000, 4000};
  for (int32_t o = 0; o < 7; ++o) {
    EXPECT_EQ(gmGmkSlotRings(o), rings[o]);
    EXPECT_EQ(gmGmkSlotPoints(o), points[o]);
  }
  // A loss is -1, which lies below the table and still has to give 0.
  EXPECT_EQ(gmGmkSlotRings(-1), 0);
}

TEST(GmkSlotDrawTest, ReelTextureOffsets) {
  float u = 0, v = 0;
  gmGmkSlotTexOffset(0.5f, &u, &v);
  EXPECT_FLOAT_EQ(u, 0.5f);
  // Written in eighths: half a position shows as half an eighth, so -2.5 of them is -0.3125.
  EXPECT_FLOAT_EQ(v, -2.5f * 0.125f);
  gmGmkSlotTexOffset(15.0f, &u, &v);
  EXPECT_FLOAT_EQ(u, 0.75f);
  EXPECT_FLOAT_EQ(v, -6.0f * 0.125f);
}

class GmkSlotTest : public GmkWorld {
 protected:
  struct Spin {
    GM_OBJ_HANDLE h;
    int frames = -1;                // until the request was back at -1
    std::vector<int> casino4PerFrame;
    int softBrakeAfter = -1;        // frames from state 50 to reel 2's soft brake
    int32_t maxEmitter = 0;
    std::vector<int> reelTopFrame{-1, -1, -1};  // first frame at 1/7
    // -99 is no outcome, so it marks a machine that never started.
    int16_t outcome = -99;
  };
  // A machine of id 3 asked to spin, started from gmSlotRandom `random`.
  Spin spin(uint32_t random, int cap = 3000) {
    // A stage 29 already running is kept, so a test can begin it first and set the lead's status
    // or the rings before it calls this.
    if (!started || gmStageNo != 29) {
      if (started) end();
      begin(29);
    }
    restart();
    gmSlotRequest = 0;  // as at program start: no request left by an earlier case
    GmkRec r;
    r.type = kGmGmkSlotType;
    r.x = 640.0f;
    r.p[0] = 3;
    Spin s;
    GM_OBJ_WORK* o = spawn(r);
    if (!o) return s;
    s.h = gmObjHandle(o);
    put(0, 700.0f);
    step();
    gmSlotRequest = 3;
    gmSlotPlayer = ply[0];
    // Set after the settling step and right before the start, so nothing in that step can change
    // the number the draw begins from.
    gmSlotRandom = random;
    gmGmkSlotStart(gmGmkWork<GM_GMK_SLOT>(o));
    // Read before the first step because the machine rewrites it later: three bombs start as 8 and
    // end as 1.
    s.outcome = gmGmkWork<GM_GMK_SLOT>(o)->outcome;
    int state50 = -1;
    // If the cap runs out, frames stays -1 and the callers' ASSERT_GT fails.
    for (int f = 0; f < cap; ++f) {
      const auto c0 = cues();
      // cues() keeps the earlier cues, so this frame's ticks are the difference between the counts
      // around the step.
      const auto before = std::count(c0.begin(), c0.end(), "Casino4");
      step();
      const auto c = cues();
      s.casino4PerFrame.push_back(int(std::count(c.begin(), c.end(), "Casino4") - before));
      GM_OBJ_WORK* o = gmObjGet(s.h);
      if (!o) break;
      GM_GMK_SLOT* w = gmGmkWork<GM_GMK_SLOT>(o);
      for (int i = 0; i < 3; ++i)
        if (s.reelTopFrame[i] < 0 && w->reel[i].speed == 0.14285715f) s.reelTopFrame[i] = f;
      if (state50 < 0 && w->step == 50) state50 = f;
      // The soft brake is -1/1024, a power of two that a float holds exactly, so == is enough.
      if (state50 >= 0 && s.softBrakeAfter < 0 && w->reel[2].accel == -0.0009765625f) s.softBrakeAfter = f - state50;
      if (gmRingWork) s.maxEmitter = std::max(s.maxEmitter, gmRingWork->emitter.count);
      if (gmSlotRequest == -1) {
        s.frames = f;
        break;
      }
    }
    return s;
  }
};

TEST_F(GmkSlotTest, SuperFormSpinsToTheJackpotAndPays) {
  begin(29);
  ply[0]->status |= kGmPlyStSuper;
  // Without the super form 0 draws a loss, as the fixed point row shows, so the jackpot here comes
  // from the form alone.
  const Spin s = spin(0);
  // Cleared before the ASSERT below, which could otherwise leave the test with the flag still set.
  ply[0]->status &= ~kGmPlyStSuper;
  ASSERT_GT(s.frames, 0) << "the spin ends";
  EXPECT_EQ(s.outcome, 0);
  const GM_GMK_SLOT* w = gmGmkWork<GM_GMK_SLOT>(gmObjGet(s.h));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->reel[i].pos, float(w->reel[i].stop)) << i;
    EXPECT_EQ(gmGmkSlotSymbolAt(i, w->reel[i].stop), 0) << i;
  }
  const auto c = cues();
  EXPECT_EQ(std::count(c.begin(), c.end(), "Casino5"), 3);
  // More than 16 ticks means the reels together passed more places than one strip has.
  EXPECT_GT(std::count(c.begin(), c.end(), "Casino4"), 16);
  EXPECT_LE(*std::max_element(s.casino4PerFrame.begin(), s.casino4PerFrame.end()), 3)
      << "a reel ticks at most once a frame";
  // Reel 0 reaches 1/7 after 10 frames of 1/64; reel 2 starts 30 frames later.
  EXPECT_EQ(s.reelTopFrame[2] - s.reelTopFrame[0], 30);
  // A winning third reel waits 60 frames before it slows.
  EXPECT_EQ(s.softBrakeAfter, 61);
  // The emitter is sampled after the step, so a peak that is already two rings down is accepted as
  // well.
  EXPECT_TRUE(s.maxEmitter == 150 || s.maxEmitter == 148) << s.maxEmitter;
  EXPECT_EQ(lines("ply addScore"), std::vector<std::string>{"ply addScore 0 50000"});
  kill(s.h);
}

TEST_F(GmkSlotTest, ThreeBombsShakeThePlayerAndTakeRings) {
  begin(29);
  // 20 draws the bombs, and the spin has to last long enough to take all 40 rings one by one.
  gmRingCount = 40;
  const Spin s = spin(20);
  ASSERT_GT(s.frames, 0);
  EXPECT_EQ(s.outcome, 8);
  EXPECT_EQ(gmGmkWork<GM_GMK_SLOT>(gmObjGet(s.h))->outcome, 1) << "three bombs show as the bomb";
  EXPECT_EQ(lines("eff c 102").size(), 1u);
  EXPECT_EQ(gmRingCount, 0) << "one ring a frame, never below none";
  const auto c = cues();
  EXPECT_EQ(std::count(c.begin(), c.end(), "Damage2"), 16);
  // Put back where the shake began.
  const GM_GMK_SLOT* w = gmGmkWork<GM_GMK_SLOT>(gmObjGet(s.h));
  // 700 is where spin() put the lead before the start.
  EXPECT_EQ(w->savedX, 700.0f);
  EXPECT_EQ(ply[0]->obj.pos.x, w->savedX);
  EXPECT_EQ(ply[0]->obj.pos.y, w->savedY);
  EXPECT_TRUE(lines("ply addScore").empty());
  kill(s.h);
}

TEST_F(GmkSlotTest, LossPaysNothingAndFreesTheRequest) {
  const Spin s = spin(5);
  ASSERT_GT(s.frames, 0);
  EXPECT_EQ(s.outcome, -1);
  EXPECT_TRUE(lines("ply addScore").empty());
  EXPECT_EQ(s.maxEmitter, 0);
  EXPECT_TRUE(lines("eff c 102").empty());
  // Idle again: another request of its id starts it anew.
  gmSlotRequest = 3;
  step();
  EXPECT_NE(gmGmkWork<GM_GMK_SLOT>(gmObjGet(s.h))->state, nullptr);
  // The request keeps the id while the machine runs; it returns to -1 only at the end of a spin.
  EXPECT_EQ(gmSlotRequest, 3);
  kill(s.h);
}

}  // namespace
}  // namespace gmktest
