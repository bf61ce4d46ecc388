// Spears and the spin area in the gimmick test world: the record's times,
// distances and speeds, the start in phase with the stage's frame counter,
// a whole thrust cycle with its cue, and the forced roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/gimmicks/machinery/gmGmkSpear.h"
#include "game/manager/base/gmMain.h"
#include "game/player/react/gmPlyReactRoll.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks spears by reading the values a record turns into, by setting the stage's frame counter
// and syncing to it, and by stepping through whole cycles. A cycle is wait in, extend, wait out,
// retract, and its length follows from the two wait times plus twice the frames of a move. The
// sync uses that length to place a new spear where the frame counter says it should be. The last
// test covers the spin area, with a recording player hook standing in for the real forced roll.
constexpr float kSpearX = 1000.0f;
constexpr float kSpearY = kGmkStandY - 100.0f;

// The parameters b6 to b8 fill p[0] to p[2]. They are unsigned here, so a negative value is passed
// as a cast, such as uint8_t(-40).
GmkRec spearRec(uint16_t type, uint16_t flags = 0, uint8_t b6 = 0, uint8_t b7 = 0, uint8_t b8 = 0) {
  GmkRec r;
  r.type = type;
  r.x = kSpearX;
  r.y = kSpearY;
  r.flags = flags;
  r.p[0] = b6;
  r.p[1] = b7;
  r.p[2] = b8;
  return r;
}

class GmkSpearTest : public GmkWorld {};

TEST_F(GmkSpearTest, RecordGivesTimesDistanceAndSpeed) {
  struct Case {
    const char* what;
    GmkRec rec;
    float speed, distance;
    int16_t out, in;
    int32_t m, period;
  };
  // The move takes distance / speed frames, rounded up, and the period is out + in + 2 x move. For
  // 7.25, 48 / 7.25 is 6.6, so 7 frames and 120 + 120 + 14 = 254. A time of 0 becomes 120. In the
  // last row byte 7, -1, also falls back to 120, while byte 8 is read unsigned and stays 200.
  const Case cases[] = {
      {"defaults", spearRec(kGmGmkSpearTypeUp), 8.0f, 48.0f, 120, 120, 6, 252},
      {"slow: flag 0x10 with n 0", spearRec(kGmGmkSpearTypeUp, 0x10), 4.0f, 48.0f, 120, 120, 12, 264},
      {"slower by n / 4", spearRec(kGmGmkSpearTypeUp, 0x13), 7.25f, 48.0f, 120, 120, 7, 254},
      {"faster by n / 4", spearRec(kGmGmkSpearTypeUp, 0x4), 9.0f, 48.0f, 120, 120, 6, 252},
      {"down: byte 7 distance", spearRec(kGmGmkSpearTypeDown, 0, 30, 64, 10), 8.0f, 64.0f, 30, 10, 8, 56},
      {"down: negative byte 7 keeps 48", spearRec(kGmGmkSpearTypeDown, 0, 0, uint8_t(-5)), 8.0f, 48.0f, 120, 120, 6, 252},
      {"up: negative byte 7 is the distance", spearRec(kGmGmkSpearTypeUp, 0, 0, uint8_t(-40)), 8.0f, 40.0f, 120, 120, 5, 250},
      {"left: byte 7 out, negative byte 6 distance", spearRec(kGmGmkSpearTypeLeft, 0, uint8_t(-24), 50), 8.0f, 24.0f, 50, 120, 3, 176},
      {"right: byte 6 distance, in time unsigned", spearRec(kGmGmkSpearTypeRight, 0, 16, uint8_t(-1), 200), 8.0f, 16.0f, 120, 200, 2, 324},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* o = spawn(c.rec);
    ASSERT_NE(o, nullptr);
    const GM_GMK_SPEAR* w = gmGmkWork<GM_GMK_SPEAR>(o);
    EXPECT_FLOAT_EQ(w->speed, c.speed);
    EXPECT_FLOAT_EQ(w->distance, c.distance);
    EXPECT_EQ(w->outTime, c.out);
    EXPECT_EQ(w->inTime, c.in);
    EXPECT_EQ(gmGmkSpearMoveFrames(w), c.m);
    EXPECT_EQ(gmGmkSpearPeriod(w), c.period);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkSpearTest, JoinsTheCycleInPhaseWithTheFrameCounter) {
  struct Case {
    const char* what;
    int32_t frame;
    float out;  // how far out, after the first frame
    GM_OBJ_FUNC main2;
    float timer;
  };
  // With the default times the spear waits in for frames 0 to 119, extends for 6, waits out from
  // 126 and retracts from 246 to the end at 252. Frame 130 is thus 4 into the outer wait, leaving
  // 116. While waiting, the timer holds the frames left; while moving, it holds the length already
  // out before this frame's speed, so frame 123 gives 3 x 8 = 24 and a length of 32 after the
  // move.
  const Case cases[] = {
      {"waiting in", 10, 0.0f, gmGmkSpearWaitInMain, 110.0f},
      {"4 past the extension: out, waiting 117 counted from now", 130, 48.0f, gmGmkSpearWaitOutMain, 116.0f},
      {"a period later, the same", 130 + 252, 48.0f, gmGmkSpearWaitOutMain, 116.0f},
      {"extending, 3 steps in", 123, 32.0f, gmGmkSpearExtendMain, 24.0f},
      {"retracting, 2 steps back", 120 + 6 + 120 + 2, 24.0f, gmGmkSpearRetractMain, 32.0f},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* o = spawn(spearRec(kGmGmkSpearTypeUp));
    ASSERT_NE(o, nullptr);
    const GM_GMK_SPEAR* w = gmGmkWork<GM_GMK_SPEAR>(o);
    // The counter is set after the spawn and right before the sync, which reads the phase from it.
    gmStageFrame = c.frame;
    gmGmkSpearSync(o);
    EXPECT_EQ(o->flags & kGmObjDefeated, 0u);
    // The moving states have moved once by hand; the move step adds this
    // frame's speed.
    const float out = kSpearY - (o->pos.y + o->speed.y);
    EXPECT_FLOAT_EQ(out, c.out);
    EXPECT_EQ(o->main2, c.main2);
    EXPECT_FLOAT_EQ(w->timer, c.timer);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkSpearTest, ACycleThrustsOutWaitsAndComesBackWithOneCue) {
  for (uint16_t type : {kGmGmkSpearTypeUp, kGmGmkSpearTypeDown, kGmGmkSpearTypeLeft, kGmGmkSpearTypeRight}) {
    SCOPED_TRACE(type);
    // Each type gets its own stage, closed by end() at the bottom, so the cue list compared below
    // belongs to one spear.
    begin();
    // This relies on the up and down types being numbered below left and right.
    const bool vertical = type < kGmGmkSpearTypeLeft;
    // Out 5 and in 5 frames, 7 units a frame over 20.
    GmkRec r = spearRec(type, 0x10 | 4, vertical ? 5 : 20, vertical ? 0 : 5, 5);
    // The sign of the distance byte has to suit the direction: up and left take it as negative,
    // down and right as positive. Right already has its 20 from the record above.
    if (type == kGmGmkSpearTypeUp) r.p[1] = uint8_t(-20);
    if (type == kGmGmkSpearTypeDown) r.p[1] = 20;
    if (type == kGmGmkSpearTypeLeft) r.p[0] = uint8_t(-20);
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    const GM_GMK_SPEAR* w = gmGmkWork<GM_GMK_SPEAR>(o);
    ASSERT_FLOAT_EQ(w->speed, 7.0f);
    ASSERT_EQ(gmGmkSpearMoveFrames(w), 3);
    const float sign = (type == kGmGmkSpearTypeUp || type == kGmGmkSpearTypeLeft) ? -1.0f : 1.0f;
    float lo = 0.0f, hi = 0.0f;
    std::vector<float> seen;
    // A period here is 5 + 5 + 2 x 3 = 16 frames, so 32 steps cover two full cycles.
    for (int f = 0; f < 2 * gmGmkSpearPeriod(w); ++f) {
      step();
      // The sign turns all four directions into one measure in which positive means out.
      const float d = ((vertical ? o->pos.y - kSpearY : o->pos.x - kSpearX)) * sign;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      seen.push_back(d);
    }
    // The last step overshoots by 1 and is pulled back the next frame.
    EXPECT_FLOAT_EQ(lo, -1.0f);
    EXPECT_FLOAT_EQ(hi, 21.0f);
    // One cue for each thrust that starts; resting at both ends between.
    int thrusts = 0;
    // A thrust starts where the length goes from zero or below to above zero. The -1 counts as
    // home, so its correction to 0 is not taken for a thrust.
    for (size_t i = 1; i < seen.size(); ++i)
      if (seen[i - 1] <= 0.0f && seen[i] > 0.0f) ++thrusts;
    EXPECT_GE(thrusts, 2);
    EXPECT_EQ(cues(), std::vector<std::string>(size_t(thrusts), "Spear"));
    EXPECT_GE(std::count(seen.begin(), seen.end(), 20.0f), 8);
    EXPECT_GE(std::count(seen.begin(), seen.end(), 0.0f), 8);
    end();
  }
}

TEST_F(GmkSpearTest, ShaftStretchesBetweenBaseAndTip) {
  begin();
  GM_OBJ_WORK* o = spawn(spearRec(kGmGmkSpearTypeUp));
  ASSERT_NE(o, nullptr);
  // Frame 130 falls in the outer wait, so the shaft is measured at its full 48.
  gmStageFrame = 130;
  gmGmkSpearSync(o);
  step();
  GM_OBJ_WORK* shaft = nullptr;
  GM_OBJ_WORK* base = nullptr;
  // The two effects are told apart by ownership: the shaft has the spear as its parent, while the
  // base has none and is found by its fixed place 4 below the spear's origin.
  for (GM_OBJ_WORK* e = gmObjList(); e; e = e->next) {
    if (e->kind != kGmEffKind) continue;
    if (gmObjGet(e->parent) == o) shaft = e;
    if (!e->parent && e->pos.x == kSpearX && e->pos.y == kSpearY + 4.0f) base = e;
  }
  ASSERT_NE(shaft, nullptr);
  ASSERT_NE(base, nullptr);
  // One unit of scale covers 5 units of length, so 48 out needs a scale of 9.6.
  EXPECT_FLOAT_EQ(shaft->scale.y, 48.0f / 5.0f);
  EXPECT_NE(base->flags & kGmObjDefeated, 0u);
}

TEST_F(GmkSpearTest, SpinAreaForcesTheRollOnceAndMarksEveryFrameOfContact) {
  begin();
  GM_GMK_PLY e = gmkRecordingPly();
  e.forceSpin = [](GM_PLY_WORK* p) {
    gmkPlyLine("forceSpin", p);
    p->state = 109;
  };
  gmGmkPlySet(e);
  GmkRec r;
  r.type = kGmGmkSpinAreaType;
  r.x = 1000.0f;
  r.y = kGmkStandY;
  // Offsets and sizes are doubled: the left edge is -16 x 2 = -32, and a width of 32 x 2 = 64 puts
  // the right edge at 32.
  r.p[0] = uint8_t(-16);
  r.p[1] = uint8_t(-16);
  r.p[2] = 32;
  r.p[3] = 32;
  GM_OBJ_WORK* o = spawn(r);
  ASSERT_NE(o, nullptr);
  const GM_HIT_BOX& b = gmStageObj(o)->box[2];
  EXPECT_EQ(b.xMin, -32);
  EXPECT_EQ(b.xMax, 32);
  put(0, 1000.0f);
  for (int i = 0; i < 4 && ply[0]->state != 109; ++i) step();
  EXPECT_EQ(ply[0]->state, 109);
  EXPECT_NE(ply[0]->action & kGmPlyAcRollZone, 0u);
  for (int i = 0; i < 3; ++i) {
    // The mark is cleared by hand before the step, so finding it set proves that this frame's
    // contact made it.
    ply[0]->action &= ~kGmPlyAcRollZone;
    step();
    EXPECT_NE(ply[0]->action & kGmPlyAcRollZone, 0u) << i;
    EXPECT_EQ(ply[0]->state, 109);
  }
  // At 400 units away the player is far outside the box, so the mark cleared next has to stay
  // clear.
  put(0, 600.0f);
  ply[0]->action &= ~kGmPlyAcRollZone;
  steps(2);
  EXPECT_EQ(ply[0]->action & kGmPlyAcRollZone, 0u);
  // In state 109 already, the player only gets the mark.
  EXPECT_EQ(lines("ply forceSpin"), (std::vector<std::string>{"ply forceSpin 0"}));
  // This fixture has no teardown of its own to settle the players, and the lead is still in state
  // 109.
  settlePlayers();
}

}  // namespace
}  // namespace gmktest
