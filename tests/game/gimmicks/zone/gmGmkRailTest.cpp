// Rail blocks and the depth-plane switch in the gimmick test world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkRail.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMath.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace gmktest {
namespace {

using GmkRailTest = GmkWorld;

GM_GMK_RAIL* rail(GM_OBJ_WORK* o) { return o ? gmGmkWork<GM_GMK_RAIL>(o) : nullptr; }

// The cycle is a rest of pause frames, a turn of T frames, a second rest and a second turn. With s
// = 128 and pause 10, frame 266 = 10 + 256 starts the second rest at 0x9000, and frame 532 = 2 x
// 266 starts the cycle again at 0x1000.
TEST(GmkRailAngle, IsAPureFunctionOfTheStageFrame) {
  struct Case {
    int16_t s;
    int32_t pause, frame;
    uint16_t angle;
    bool turning;
  };
  // s = 128: T = 256; s = 24: T = 1365 (24 x 1365 = 0x8000 - 8); s = 0: T = 4096.
  const Case cases[] = {
      {128, 10, 0, 0x1000, false},           {128, 10, 9, 0x1000, false},
      {128, 10, 10, 0x1000, true},           {128, 10, 11, 0x1000 + 128, true},
      {128, 10, 265, 0x1000 + 255 * 128, true}, {128, 10, 266, 0x9000, false},
      {128, 10, 275, 0x9000, false},         {128, 10, 276, 0x9000, true},
      {128, 10, 277, 0x9000 + 128, true},    {128, 10, 532, 0x1000, false},
      {-128, 0, 1, 0x1000 - 128, true},      {24, 0, 1364, uint16_t(0x1000 + 24 * 1364), true},
      {24, 0, 1365, uint16_t(0x1000 + 24 * 1365), true},           {24, 0, 2729, uint16_t(0x1000 + 24 * 2729), true},
      {0, 0, 100, 0x1000, true},             {0, 0, 4096, 0x1000, true},
      {0, 5, 3, 0x1000, false},              {0, 5, 4106, 0x1000, true},
  };
  const int32_t saved = gmStageFrame;
  // With s = 24 the second turn goes on from 24 x 1365 = 32760, not from an exact half turn of
  // 32768. With s = 0 the angle stays put but the turning flag still follows the phases: frame
  // 4106 = 5 + 4096 + 5 opens the second turn.
  for (const Case& c : cases) {
    gmStageFrame = c.frame;
    // Starts as the opposite of the expected value, so a call that left it unwritten would fail.
    bool turning = !c.turning;
    EXPECT_EQ(gmGmkRailTurnAngle(0x1000, c.s, c.pause, &turning), c.angle) << c.s << " " << c.frame;
    EXPECT_EQ(turning, c.turning) << c.s << " " << c.frame;
  }
  gmStageFrame = saved;
}

TEST(GmkRailAngle, TurnMatrixTurnsAboutThePivot) {
  // At a quarter turn the x axis maps to y and y to -x. The centre lies (0, -10) from the pivot,
  // so it moves to (10, 0) from it, which makes the translation (10, 10).
  const QX_MATRIX m = gmGmkRailTurnMatrix(0x4000, 10.0f);
  // The pivot (0, 10) stays; the centre goes round it.
  EXPECT_NEAR(m.m[12], 10.0f, 1e-4f);
  EXPECT_NEAR(m.m[13], 10.0f, 1e-4f);
  const QX_MATRIX n = gmGmkRailTurnMatrix(0x4000, 0.0f);
  EXPECT_NEAR(n.m[12], 0.0f, 1e-5f);
  EXPECT_NEAR(n.m[0], 0.0f, 1e-5f);
  EXPECT_NEAR(n.m[1], 1.0f, 1e-5f);
}

int railCueStarts() {
  int n = 0;
  for (const std::string& c : GmkWorld::cues()) n += c == "Rail01";
  return n;
}

TEST_F(GmkRailTest, TurningBlockFollowsTheStageFrameAndPlaysOnlyWhileTurning) {
  // p6 = 16 (s = 128, T = 256), p7 = 90 degrees of base, p9 = 6 frames of
  // rest; record flag 0x1 turns it the other way.
  for (uint16_t flags : {uint16_t(0), uint16_t(1)}) {
    // The run covers the full cycle of 2 x (256 + 6) = 524 frames and 4 more, which fall within
    // the next 6-frame rest, so a third cue start is not reached. The object outlives run and is
    // killed by its handle after the cues are counted.
    const GM_OBJ_HANDLE h = run(GmkRow{
        .name = flags ? "reversed" : "forward",
        .rec = {.type = kGmGmkRailTurnType, .x = 1000.0f, .y = 1100.0f, .flags = flags, .p = {16, 90, 0, 6}},
        .script = [](GmkWorld&, int f, GM_OBJ_WORK*) {
          if (f == 1) gmStageFrame = 0;  // the cycle from its start
        },
        .frames = 2 * (256 + 6) + 4,
        .expect =
            [&](GmkWorld&, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              GM_GMK_RAIL* w = rail(o);
              // The factor lies just under 65536 / 360 and the cast cuts the fraction, so 90
              // degrees give 16383, one less than 0x4000.
              EXPECT_EQ(w->baseAngle, uint16_t(int(90 * 182.04443f)));
              const int16_t s = flags ? -128 : 128;
              EXPECT_EQ(w->angle, gmGmkRailTurnAngle(w->baseAngle, s, 6));
              // The solid holds the negated angle, modulo 65536: an angle of 16383 gives 49153.
              EXPECT_EQ(gmStageObj(o)->solid.baseAngle, uint16_t(-w->angle));
              EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x4000);
            },
    });
    // One start for each turning stretch: the first half turn and the one
    // after the upside-down rest; each rest stops it.
    EXPECT_EQ(railCueStarts(), 2);
    kill(h);
  }
}

// The test sets the frame and calls main2 itself, so one call is one step of the block. p9 = 0
// leaves no rest, so the block is turning in all the planned frames.
TEST_F(GmkRailTest, TurningBlockCarriesAStillRiderFromTheSecondFrameOnly) {
  begin();
  GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkRailTurnType, .x = 1000.0f, .y = 1100.0f, .p = {16, 0, 0, 0}});
  ASSERT_NE(o, nullptr);
  GM_OBJ_WORK& p = ply[0]->obj;
  struct Step {
    float groundSpeed;
    bool carried;
  };
  // Still: marked, carried, carried; walking: not carried, and the mark is
  // gone so standing still again marks first.
  const Step plan[] = {{0, false}, {0, true}, {0, true}, {1.5f, false}, {0, false}, {0, true}};
  int32_t frame = 40;
  for (const Step& st : plan) {
    gmStageFrame = frame++;
    const uint16_t before = rail(o)->angle;
    // The rider is put back to the same offset (40, -16) from the block and his displacement is
    // cleared before the step, so what is checked comes from this step alone.
    p.pos = GM_VEC3{1040.0f, 1084.0f, p.pos.z};
    p.rideOn = o->handle;
    p.groundSpeed = st.groundSpeed;
    p.rideDisp = GM_VEC3{};
    o->main2(o);
    const uint16_t d = uint16_t(rail(o)->angle - before);
    float x = 40.0f, y = -16.0f;
    gmRotate2D(&x, &y, d);
    if (st.carried) {
      EXPECT_NEAR(p.rideDisp.x, 40.0f - x, 1e-4f) << frame;
      EXPECT_NEAR(p.rideDisp.y, -16.0f - y, 1e-4f) << frame;
      // Without this a block that had not turned would pass too, as both expected values would be
      // 0.
      EXPECT_NE(p.rideDisp.x, 0.0f);
    } else {
      EXPECT_EQ(p.rideDisp.x, 0.0f) << frame;
      EXPECT_EQ(p.rideDisp.y, 0.0f) << frame;
    }
  }
  p.rideOn = {};
}

struct SlideCase {
  const char* name;
  uint16_t type, flags;
  uint8_t p[4];
  float low, high, speed;  // bounds from x = 1000, y = 1100
};

// The p bytes are signed and count in units of 2. The low bound is the start plus 2 x p6 (p7 for a
// vertical block), the high bound is the low one plus 2 x p8 (p9): the first row gives 1000 - 40 =
// 960 and 960 + 60 = 1020. Flag bits 0x1 and 0x2 choose among the speeds 1.0, 0.8, 0.4 and 2.0,
// and 0x8 reverses the start.
TEST_F(GmkRailTest, SlidingBlocksTakeTheirBoundsAndSpeedFromTheRecord) {
  const SlideCase cases[] = {
      {"horizontal", 599, 0, {uint8_t(-20), 0, 30, 0}, 960.0f, 1020.0f, 1.0f},
      {"vertical 0x1", 594, 0x1, {0, 0, 0, 40}, 1100.0f, 1180.0f, 0.8f},
      {"0x2", 600, 0x2, {0, 0, 8, 0}, 1000.0f, 1016.0f, 0.4f},
      {"both", 612, 0x3, {0, 0, 8, 0}, 1000.0f, 1016.0f, 2.0f},
      {"reversed", 611, 0x8, {0, uint8_t(-4), 0, 8}, 1092.0f, 1108.0f, -1.0f},
  };
  for (const SlideCase& c : cases) {
    run(GmkRow{
        .name = c.name,
        .rec = {.type = c.type, .x = 1000.0f, .y = 1100.0f, .flags = c.flags, .p = {c.p[0], c.p[1], c.p[2], c.p[3]}},
        .frames = 1,
        .expect =
            [&](GmkWorld&, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              GM_GMK_RAIL* w = rail(o);
              EXPECT_EQ(w->low, c.low);
              EXPECT_EQ(w->high, c.high);
              EXPECT_FLOAT_EQ(w->slideSpeed, c.speed);
              const bool horizontal = c.type >= 599 && c.type != 611;
              EXPECT_FLOAT_EQ(horizontal ? o->speed.x : o->speed.y, c.speed);
              EXPECT_EQ(horizontal ? o->speed.y : o->speed.x, 0.0f);
              EXPECT_FALSE(gmStageObj(o)->stageFlags & 0x4000);
            },
    });
  }
}

TEST_F(GmkRailTest, SlidingBlockTurnsAtItsBoundsAndEqualBoundsStayPut) {
  // 599 with p6 = 0, p8 = 4: from 1000 to 1008 at 1 a frame, back again.
  std::vector<float> xs;
  // Eight frames out, eight back and eight out again make the 24. The limits allow one step of 1
  // past either bound, and the 1007 check shows that the block really travels. The single cue
  // start means that turning at a bound does not start it again.
  run(GmkRow{
      .name = "back and forth",
      .rec = {.type = 599, .x = 1000.0f, .y = 1100.0f, .p = {0, 0, 4, 0}},
      .script = [&](GmkWorld&, int, GM_OBJ_WORK* o) { xs.push_back(o->pos.x); },
      .frames = 24,
      .expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
        ASSERT_NE(o, nullptr);
        float lo = 1e9f, hi = -1e9f;
        for (float x : xs) lo = std::min(lo, x), hi = std::max(hi, x);
        EXPECT_GE(lo, 999.0f);
        EXPECT_LE(hi, 1009.0f);
        EXPECT_GE(hi, 1007.0f);
        EXPECT_EQ(railCueStarts(), 1);
      }});
  run(GmkRow{
      .name = "equal bounds",
      .rec = {.type = 599, .x = 1000.0f, .y = 1100.0f, .p = {5, 0, 0, 0}},
      .frames = 10,
      .expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->pos.x, 1000.0f);
        EXPECT_EQ(o->speed.x, 0.0f);
        EXPECT_EQ(rail(o)->state, nullptr);
        EXPECT_EQ(railCueStarts(), 0);
      }});
}

TEST_F(GmkRailTest, OneShotBlockKeepsItsDoneMarkAndComesBackAtItsEnd) {
  // Waits for a rider (0x4), one-shot (0x10): marked at creation unless 0x20.
  for (uint16_t keep : {uint16_t(0), uint16_t(0x20)}) {
    // The first object is killed at 1000 without having moved. What differs is the respawn: with
    // the mark the new block stands at 1000 + 2 x 6 = 1012 with no state function, and with 0x20
    // it waits at 1000 again.
    run(GmkRow{
        .name = keep ? "0x20 keeps no mark" : "marked",
        .rec = {.type = 599, .x = 1000.0f, .y = 1100.0f, .flags = uint16_t(0x14 | keep), .p = {0, 0, 6, 0}},
        .frames = 5,
        .expect =
            [&](GmkWorld& w, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              EXPECT_EQ(o->pos.x, 1000.0f) << "waits for a rider";
              EXPECT_EQ(w.byte11() != 0, keep == 0);
              w.kill(o->handle);
              GM_OBJ_WORK* again = w.respawn();
              ASSERT_NE(again, nullptr);
              EXPECT_EQ(again->pos.x, keep ? 1000.0f : 1012.0f);
              EXPECT_EQ(rail(again)->state == nullptr, keep == 0);
              w.kill(again->handle);
            },
    });
  }
}

TEST_F(GmkRailTest, WaitingBlockStartsForAPlayerRiderAndAOneShotStopsAtItsEnd) {
  run(GmkRow{
      .name = "rider starts it",
      .rec = {.type = 594, .x = 1000.0f, .y = 1100.0f, .flags = 0x34, .p = {0, 0, 0, 3}},
      .script =
          [](GmkWorld& w, int f, GM_OBJ_WORK* o) {
            // The ride link has two sides, the player's rideOn and the solid's rider. The test
            // sets both, as no real landing takes place.
            if (f == 3) {
              w.ply[0]->obj.rideOn = o->handle;
              gmStageObj(o)->solid.rider = w.ply[0]->obj.handle;
            }
          },
      .frames = 20,
      .expect =
          [](GmkWorld& w, GM_OBJ_WORK* o) {
            // Cleared before the assert, which returns early on failure, so the player is not left
            // holding the block's handle.
            w.ply[0]->obj.rideOn = {};
            ASSERT_NE(o, nullptr);
            EXPECT_TRUE(o->word[0].u & 0x1);
            EXPECT_EQ(o->pos.y, 1106.0f);
            EXPECT_EQ(o->speed.y, 0.0f);
            EXPECT_EQ(rail(o)->state, nullptr);
            EXPECT_EQ(railCueStarts(), 1);
            EXPECT_FALSE(gmGmkCueBusy(o->cue));
            EXPECT_EQ(w.byte11(), 0) << "0x20: no done mark";
          },
  });
}

TEST_F(GmkRailTest, BuildTakesTheProfilePairsItCanTrust) {
  begin();
  std::vector<ProfilePair> pairs = {{256, 256}, {256, 128}, {256, 192}, {256, 128}, {256, 192}, {256, 192}};
  pairs[2].cut = 2;  // one word short: left out
  place(kGmGmkRailColSlot, profileArchive(pairs));
  gmGmkRailBuild();
  for (int k = 0; k < kGmGmkRailPairs; ++k) {
    EXPECT_EQ(gmGmkRailProfiles[k].heights != nullptr, k != 2) << k;
    EXPECT_EQ(gmGmkRailProfiles[k].angles != nullptr, k != 2) << k;
  }
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 600, .x = 1000.0f, .y = 1100.0f, .p = {0, 0, 4, 0}});
  ASSERT_NE(o, nullptr);
  const GM_SOLID& s = gmStageObj(o)->solid;
  // Type 600 uses profile 1, the 256 by 128 pair, and its top lies half the height above the
  // centre, at -64.
  EXPECT_EQ(s.heights, gmGmkRailProfiles[1].heights);
  EXPECT_EQ(s.width, 256);
  EXPECT_EQ(s.height, 128);
  EXPECT_EQ(s.boxTop, -64);
  kill(o->handle);
  gmGmkRailRelease();
  for (const GM_GMK_PROFILE& p : gmGmkRailProfiles) EXPECT_EQ(p.heights, nullptr);
}

// z is the depth expected of layer 6 while the switch is on; for the off cases the test expects
// -16 and does not use z. The low two bits of flags pick the depth: 0 to 3 give -64, -256, -288
// and -128.
struct PlaneCase {
  const char* name;
  uint16_t flags;
  float px, py;  // the lead's offset from the switch
  bool on;
  float z;
};

TEST_F(GmkRailTest, PlaneSwitchFollowsTheDecidingPlayersSideEveryFrame) {
  const PlaneCase cases[] = {
      {"code 0 right", 0x0 | 0x8, 4, 0, true, -64.0f},    {"code 0 left", 0x0 | 0x8, -4, 0, false, 0},
      {"code 1 below", 0x1 | 0x40, 0, 4, true, -256.0f},  {"code 2 left", 0x2, -4, 0, true, -288.0f},
      {"code 3 above", 0x3 | 0x10, 0, -4, true, -128.0f}, {"code 3 below", 0x3 | 0x20, 0, 4, false, 0},
  };
  std::vector<GmkRow> rows;
  // The lambdas hold c by reference. It refers to an element of cases, not to a copy made by the
  // loop, so it is still valid when runAll calls them.
  for (const PlaneCase& c : cases) {
    rows.push_back(GmkRow{
        .name = c.name,
        .rec = {.type = kGmGmkPlaneSwitchType, .flags = c.flags},
        .setup = [](GmkWorld&) { gmStageFlags ^= kGmStPlaneSwitched; },  // the other state before
        // The line beside the lead, where he stands.
        .script =
            [&](GmkWorld& w, int, GM_OBJ_WORK* o) {
              o->pos.x = w.ply[0]->obj.pos.x - c.px;
              o->pos.y = w.ply[0]->obj.pos.y - c.py;
            },
        .frames = 2,
        .expect =
            [&](GmkWorld&, GM_OBJ_WORK*) {
              EXPECT_EQ((gmStageFlags & kGmStPlaneSwitched) != 0, c.on);
              EXPECT_EQ(gmRingWork && (gmRingWork->flags & kGmRingPlaneSwitched), c.on);
              EXPECT_EQ(gmDepthLayer(6), c.on ? c.z : -16.0f);
              // The flag and the depth layers are global, and the next row would otherwise start
              // from them.
              gmStageFlags &= ~kGmStPlaneSwitched;
              gmDepthLayersReset();
            },
    });
  }
  runAll(rows);
}

TEST_F(GmkRailTest, OnlinePlaneSwitchListensToThePlayerFartherAlongTheAxis) {
  begin();
  GM_OBJ_WORK* sw = spawn(GmkRec{.type = kGmGmkPlaneSwitchType, .x = 620.0f, .flags = 0x0});
  ASSERT_NE(sw, nullptr);
  put(0, 610.0f);
  put(1, 650.0f);
  // Along axis 0 the partner at 650 is ahead of the lead at 610. Axis 5 gives null. A carried
  // player does not count, so marking the partner leaves the lead.
  EXPECT_EQ(gmGmkPlaneSwitchPickPlayer(sw, 0), ply[1]);
  EXPECT_EQ(gmGmkPlaneSwitchPickPlayer(sw, 1), ply[0]) << "level along y: the lead";
  EXPECT_EQ(gmGmkPlaneSwitchPickPlayer(sw, 5), nullptr);
  ply[1]->status |= kGmPlyStCarried;
  EXPECT_EQ(gmGmkPlaneSwitchPickPlayer(sw, 0), ply[0]);
  // Both carried: nothing changes, whatever side the lead is on (the
  // switch's step is run on its own: an online frame waits for the peer).
  ply[0]->status |= kGmPlyStCarried;
  gmGameFlags |= kGmGfOnline;
  // The flag starts set, and the lead at 600 is left of the switch at 620, the side that clears
  // it. Staying set thus shows that the step ignored him.
  gmStageFlags |= kGmStPlaneSwitched;
  put(0, 600.0f);
  sw->main2(sw);
  EXPECT_TRUE(gmStageFlags & kGmStPlaneSwitched);
  // Above stage 27 the lead decides even online.
  const uint16_t stage = gmStageNo;
  gmStageNo = 28;
  // The lead is still marked as carried here, so above stage 27 that mark does not keep him from
  // deciding.
  sw->main2(sw);
  EXPECT_FALSE(gmStageFlags & kGmStPlaneSwitched);
  gmStageNo = stage;
  gmGameFlags &= ~kGmGfOnline;
  ply[0]->status &= ~kGmPlyStCarried;
  ply[1]->status &= ~kGmPlyStCarried;
}

}  // namespace
}  // namespace gmktest
