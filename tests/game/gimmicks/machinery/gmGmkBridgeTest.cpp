// The plank bridge's sag under the lead and its planks, and the air-bubble
// vents: emission by period and start delay under water only, the bubble's
// rise, sway and pop, the breath by touch with its exceptions, and the gulp.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/machinery/gmGmkBridge.h"
#include "game/objects/gmEvtLayer.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

TEST(GmkPlankBridgeMathTest, SagAndPlanks) {
  // Ramp 16, the rider in the middle: the full sag of 8; at the ends none.
  const float bx = 1000.0f;
  // The left end lies 96 left of bx and a plank is 13 wide. Size 2 fits ten planks, 130 in all, so
  // its middle is 65 from the left end. Size 3 fits fifteen, 195 in all, which gives the 97.5 used
  // in the object test below.
  const float middle = bx - 96.0f + 65.0f;
  EXPECT_FLOAT_EQ(gmGmkPlankBridgeSagAt(bx, 2, middle, 16), 8.0f);
  // The ramp scales the sag in a straight line: 8 of 16 steps give half of the full 8.
  EXPECT_FLOAT_EQ(gmGmkPlankBridgeSagAt(bx, 2, middle, 8), 4.0f);
  EXPECT_NEAR(gmGmkPlankBridgeSagAt(bx, 2, bx - 96.0f, 16), 0.0f, 1e-4f);
  EXPECT_NEAR(gmGmkPlankBridgeSagAt(bx, 2, bx + 500.0f, 16), 0.0f, 1e-4f);  // held to the bridge
  EXPECT_FLOAT_EQ(gmGmkPlankBridgeSagAt(bx, 2, middle, 0), 0.0f);
  float x = 0.0f, y = 0.0f;
  gmGmkPlankBridgePlank(0, bx, 2, middle, 0, 0.0f, &x, &y);
  // The result is an offset from bx to the plank's centre: -96 plus half a plank, 6.5, is -89.5.
  EXPECT_FLOAT_EQ(x, -89.5f);
  EXPECT_FLOAT_EQ(y, 6.0f);
  gmGmkPlankBridgePlank(14, bx, 3, middle, 16, 8.0f, &x, &y);
  EXPECT_FLOAT_EQ(x, -89.5f + 13.0f * 14);
  // Plank 5 (13 x 5 = 65) lies right under the rider: the full sag.
  gmGmkPlankBridgePlank(5, bx, 2, middle, 16, 8.0f, &x, &y);
  EXPECT_FLOAT_EQ(y, 6.0f + 8.0f);
  // Halfway toward the left post: half of it.
  gmGmkPlankBridgePlank(2, bx, 2, middle, 16, 8.0f, &x, &y);
  // Plank 2 starts 2 x 13 = 26 from the left end and the rider stands at 65, so it takes 26/65 of
  // the sag: 8 x 0.4 = 3.2, which puts it at 9.2.
  EXPECT_FLOAT_EQ(y, 6.0f + 8.0f * 26.0f / 65.0f);
}

TEST(GmkBubbleMathTest, EffectColumnsByZoneRow) {
  EXPECT_EQ(gmGmkBubbleColumn(0, kGmGmkBubbleFxIdle), 24);
  EXPECT_EQ(gmGmkBubbleColumn(1, kGmGmkBubbleFxBubble), 22);
  EXPECT_EQ(gmGmkBubbleColumn(8, kGmGmkBubbleFxPop), 3);
  EXPECT_EQ(gmGmkBubbleColumn(8, kGmGmkBubbleFxBreath), 4);
  EXPECT_EQ(gmGmkBubbleColumn(5, kGmGmkBubbleFxBreath), 0);
}

class GmkBridgeTest : public GmkWorld {
 protected:
  void TearDown() override {
    // The water and the players belong to the world, so they are put back before the base class
    // takes it down, and only if a test has begun one.
    if (started) {
      water(kGmNoWater);
      settlePlayers();
    }
    GmkWorld::TearDown();
  }
};

TEST_F(GmkBridgeTest, BridgeSagsUnderTheLeadOnly) {
  begin();
  GmkRec r;
  r.type = kGmGmkPlankBridgeType;
  r.flags = 0x1;
  GM_OBJ_WORK* o = spawn(r);
  ASSERT_NE(o, nullptr);
  GM_SOLID& s = gmStageObj(o)->solid;
  EXPECT_EQ(o->word[1].i, 3);
  EXPECT_EQ(s.width, 192);
  EXPECT_EQ(s.attribute, 1);
  const float middle = r.x - 96.0f + 97.5f;
  put(0, middle);
  put(1, middle);
  s.rider = gmObjHandle(&ply[1]->obj);
  gmGmkPlankBridgeSag(o);
  // With the partner as rider the ramp does not rise, even though the lead stands at the same x.
  EXPECT_EQ(o->word[2].i, 0);
  // The ramp gains one step a call and stops at 16, so the last four of the 20 calls show that it
  // holds there. The rider is set before each call so that the test does not rely on the handle
  // lasting.
  for (int i = 0; i < 20; ++i) {
    s.rider = gmObjHandle(&ply[0]->obj);
    gmGmkPlankBridgeSag(o);
  }
  EXPECT_EQ(o->word[2].i, 16);
  EXPECT_FLOAT_EQ(o->word[0].f, middle);
  EXPECT_EQ(s.boxTop, 8);
  s.rider = {};
  gmGmkPlankBridgeSag(o);
  EXPECT_EQ(o->word[2].i, 15);
  // With nobody on it the bridge rises again by one step a call and does not snap back. It still
  // sags around the rider's last place: 8 x 15 / 16 = 7.5, cut to 7 as an integer.
  EXPECT_EQ(s.boxTop, int16_t(8.0f * 15.0f / 16.0f));
}

TEST_F(GmkBridgeTest, VentEmitsByPeriodAfterItsDelayAndOnlyUnderWater) {
  struct Case {
    const char* what;
    uint8_t period, delay;
    int32_t water;
    int frames, bubbles;
  };
  const Case cases[] = {
      {"every 2 s after 1 s", 2, 1, 0, 250, 2},
      {"period 0 is every second", 0, 0, 0, 190, 3},
      {"above the water: nothing", 1, 0, 100000, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    begin();
    // A smaller y is higher up, so the first level lies 200 above the vent's ground and the other
    // far below it. The 100000 in the table only selects this second level and is not passed on.
    water(c.water == 0 ? int32_t(kGmkStandY - 200.0f) : 0xFFF0);
    GmkRec r;
    r.type = kGmGmkBubbleVentType;
    r.p[0] = c.period;
    r.p[1] = c.delay;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    int bubbles = 0;
    for (int f = 0; f < c.frames; ++f) {
      // The counter, state and period are read before the step, since the step changes them. A
      // bubble is counted when an emitting vent stood at a multiple of its period and the counter
      // then moved on by one. The state is tested first, so the remainder is taken only while
      // emitting.
      const int32_t before = o->word[2].i;
      const bool emitting = o->main2 == gmGmkBubbleVentEmit;
      const int32_t period = int32_t(o->word[1].u >> 16);
      step();
      if (emitting && before % period == 0 && o->word[2].i == before + 1) ++bubbles;
    }
    EXPECT_EQ(bubbles, c.bubbles);
    water(kGmNoWater);
    settlePlayers();
    end();
  }
}

TEST_F(GmkBridgeTest, BubbleRisesSwaysAndPopsAtTheSurface) {
  begin();
  water(int32_t(kGmkStandY - 100.0f));
  GmkRec r;
  r.type = kGmGmkBubbleVentType;
  GM_OBJ_WORK* vent = spawn(r);
  ASSERT_NE(vent, nullptr);
  GM_OBJ_WORK* b = gmGmkAirBubbleInit(vent);
  ASSERT_NE(b, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(b);
  EXPECT_EQ(b->speed.y, -0.5f);
  step();
  EXPECT_FLOAT_EQ(b->speed.x, -1.0f / 32.0f);
  float lo = 0.0f, hi = 0.0f;
  // A step can pop the bubble and free its object, so the handle is checked again before b is
  // read. Gaining 1/32 a frame, the sway needs 16 frames to reach 0.5, so 150 frames leave room
  // for both extremes.
  for (int i = 0; i < 150 && gmObjGet(h); ++i) {
    step();
    if (!gmObjGet(h)) break;
    lo = std::min(lo, b->speed.x);
    hi = std::max(hi, b->speed.x);
  }
  EXPECT_FLOAT_EQ(lo, -0.5f);
  EXPECT_FLOAT_EQ(hi, 0.5f);
  // 100 units up at 0.5 a frame: popped in about 200 frames.
  for (int i = 0; i < 100 && gmObjGet(h); ++i) step();
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkBridgeTest, TouchBreathesResetsAndGulps) {
  begin(4);
  GM_GMK_PLY e = gmkRecordingPly();
  e.bubbleBreathe = [](GM_PLY_WORK* p) { gmkPlyLine("bubbleBreathe", p); };
  e.breathReset = [](GM_PLY_WORK* p) { gmkPlyLine("breathReset", p); };
  e.gulpEffect = [](GM_PLY_WORK* p) { gmkPlyLine("gulpEffect", p); };
  gmGmkPlySet(e);
  water(int32_t(kGmkStandY - 300.0f));
  GmkRec r;
  r.type = kGmGmkBubbleVentType;
  GM_OBJ_WORK* vent = spawn(r);
  ASSERT_NE(vent, nullptr);
  GM_EVT_REC& jetRec = keptRec();
  // This bare object serves only as the player's holder in the last case, with the layout type set
  // here.
  jetRec.type = 471;
  GM_STAGE_OBJ_WORK* jet = gmGmkCreateObj(&jetRec, 900.0f, 1000.0f, sizeof(GM_STAGE_OBJ_WORK), GM_GMK_CREATE{});
  ASSERT_NE(jet, nullptr);
  struct Case {
    const char* what;
    bool super, jet;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"plain", false, false, {"ply bubbleBreathe 0", "ply breathReset 0"}},
      {"super form: no breath, still the reset", true, false, {"ply breathReset 0"}},
      {"held by a jet wall", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* b = gmGmkAirBubbleInit(vent);
    ASSERT_NE(b, nullptr);
    ply[0]->status = c.super ? (ply[0]->status | kGmPlyStSuper) : (ply[0]->status & ~kGmPlyStSuper);
    ply[0]->holder = c.jet ? gmObjHandle(&jet->obj) : GM_OBJ_HANDLE{};
    restart();
    gmGmkAirBubbleTouch(&b->boxes[0], &ply[0]->box[kGmPlyBoxTouch]);
    EXPECT_EQ(lines("ply"), c.lines);
    // The bubble is used up in the super form too, though no breath is taken. Only the jet wall
    // case leaves it alive, so the line below removes it by hand in every case.
    EXPECT_EQ((b->flags & kGmObjKillNext) != 0, !c.jet);
    b->flags |= kGmObjKill;
  }
  ply[0]->status &= ~kGmPlyStSuper;
  ply[0]->holder = {};
  steps(25);  // the breaths of the cases above have gulped
  // The gulp: 20 frames toward the mouth, the effect in the last five.
  GM_OBJ_WORK* b = gmGmkAirBubbleInit(vent);
  ASSERT_NE(b, nullptr);
  restart();
  gmGmkAirBubbleTouch(&b->boxes[0], &ply[0]->box[kGmPlyBoxTouch]);
  // The 25 steps run past the 20 frames of the gulp, so the five lines expected also show that the
  // effect stops with it.
  steps(25);
  EXPECT_EQ(lines("ply gulpEffect"), std::vector<std::string>(5, "ply gulpEffect 0"));
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
  jet->obj.flags |= kGmObjKill;
}

}  // namespace
}  // namespace gmktest
