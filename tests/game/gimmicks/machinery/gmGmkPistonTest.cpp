// Pistons in the gimmick test world: the record's speed, travel and waits,
// the place in the cycle from the stage's frame counter with its cue, the
// trace of a whole cycle with the overshoot pulled back, the mirrored pair
// and the cycle of 0 that stays in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkPiston.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPistonX = 1000.0f;
constexpr float kPistonY = kGmkStandY - 200.0f;

// Speed 7 (flags 12), travel 20, out 6, in 8 by default: stroke 3, cycle 20.
GmkRec pistonRec(uint16_t type, uint16_t flags = 12, int8_t out = 3, int8_t travel = 10, uint8_t in = 4) {
  GmkRec r;
  r.type = type;
  r.x = kPistonX;
  r.y = kPistonY;
  r.flags = flags | 0x800;  // never culled: the players stand elsewhere
  r.p[0] = uint8_t(out);
  r.p[1] = uint8_t(travel);
  r.p[3] = in;
  return r;
}

class GmkPistonTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* pistonAt(const GmkRec& r, int32_t frame) {
    GM_OBJ_WORK* o = spawn(r);
    if (!o) return nullptr;
    gmStageFrame = frame;
    gmGmkPistonSetUp(o);
    return o;
  }
};

TEST_F(GmkPistonTest, RecordGivesSpeedTravelAndCycle) {
  struct Case {
    uint16_t flags;
    int8_t out, travel;
    uint8_t in;
    float speed, travelUnits;
    int32_t stroke, cycle;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 4.0f, 128.0f, 32, 64},       // defaults: travel 128
      {16, 10, 0, 5, 8.0f, 128.0f, 16, 62},     // 16: 8.0
      {17, 0, -10, 0, 3.75f, 20.0f, 6, 12},     // 17: 3.75; travel |p7| x 2
      {31, 0, 1, 0, 0.25f, 2.0f, 5, 10},        // 31: 0.25
      {0x80 | 4, -2, 20, 1, 5.0f, 40.0f, 8, 14},  // flag 0x80 is not speed; negative out shortens
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    GM_OBJ_WORK* o = spawn(pistonRec(kGmGmkPistonTypeUp, c.flags, c.out, c.travel, c.in));
    ASSERT_NE(o, nullptr);
    const GM_GMK_PISTON* w = gmGmkWork<GM_GMK_PISTON>(o);
    EXPECT_FLOAT_EQ(w->speed, c.speed);
    EXPECT_FLOAT_EQ(w->travel, c.travelUnits);
    EXPECT_EQ(gmGmkPistonStroke(w), c.stroke);
    EXPECT_EQ(gmGmkPistonCycle(w), c.cycle);
    EXPECT_EQ(w->noEffect, (c.flags & 0x80) ? 1 : 0);
    EXPECT_EQ(gmGmkPistonSpeed(c.flags), c.speed);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkPistonTest, TakesItsPlaceInTheCycleWithTheCueOfItsStroke) {
  struct Case {
    const char* what;
    int32_t frame;
    GM_OBJ_FUNC state;
    float out;  // how far out before this frame's move
    float counter;
    std::vector<std::string> cues;
  };
  const Case cases[] = {
      {"in-rest", 0, gmGmkPistonWaitInMain, 0.0f, 9.0f, {}},
      {"the in-rest's last frame", 8, gmGmkPistonWaitInMain, 0.0f, 1.0f, {}},
      {"the stroke's first frame", 9, gmGmkPistonExtendMain, 7.0f, 13.0f, {"Piston1"}},
      {"pushing, one step in", 10 + 20, gmGmkPistonExtendMain, 14.0f, 6.0f, {"Piston1"}},
      {"out, the arrival's effect and cue", 11, gmGmkPistonWaitOutMain, 20.0f, 7.0f, {"Piston2"}},
      {"pulling back", 19, gmGmkPistonRetractMain, 6.0f, 6.0f, {"Piston1"}},
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    GM_OBJ_WORK* o = pistonAt(pistonRec(kGmGmkPistonTypeUp), c.frame);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->main2, c.state);
    EXPECT_FLOAT_EQ(kPistonY - o->pos.y, c.out);
    EXPECT_FLOAT_EQ(gmGmkWork<GM_GMK_PISTON>(o)->counter, c.counter);
    EXPECT_EQ(cues(), c.cues);
    EXPECT_EQ(lines("eff c 51").size(), c.state == gmGmkPistonWaitOutMain ? 1u : 0u);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkPistonTest, ACycleEndsExactlyAtTheTravelAndTheHangingOneMirrorsIt) {
  begin(31);
  GM_OBJ_WORK* up = pistonAt(pistonRec(kGmGmkPistonTypeUp), 0);
  GmkRec downRec = pistonRec(kGmGmkPistonTypeDown);
  downRec.x += 200.0f;
  GM_OBJ_WORK* down = pistonAt(downRec, 0);
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  // The rod follows the head, stretched from its base 16 below the head's
  // rest to the head.
  GM_OBJ_WORK* rod = nullptr;
  for (GM_OBJ_WORK* e = gmObjList(); e; e = e->next)
    if (e->kind == kGmEffKind && gmObjGet(e->parent) == up) rod = e;
  ASSERT_NE(rod, nullptr);
  EXPECT_EQ(rod->angle[2], 0x8000);
  restart();
  std::vector<float> trace;
  for (int f = 0; f < 30; ++f) {
    step();
    trace.push_back(kPistonY - up->pos.y);
    EXPECT_FLOAT_EQ(down->pos.y - kPistonY, trace.back()) << f;
    if (f == 11) {
      EXPECT_FLOAT_EQ(rod->scale.y, (20.0f + 16.0f) * 0.125f);
    }
    if (f == 19) {
      EXPECT_FLOAT_EQ(rod->scale.y, 16.0f * 0.125f);
    }
  }
  // Two steps on the stroke's first frame, the overshoot of 1 pulled back
  // on its last, both ways; the next stroke 20 frames (the cycle) after.
  const std::vector<float> golden = {0, 0, 0, 0, 0,  0,  0, 0, 14, 21, 20, 20, 20, 20, 20,
                                     20, 20, 6, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 21};
  EXPECT_EQ(trace, golden);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Piston1", "Piston1", "Piston2", "Piston2", "Piston1", "Piston1",
                                              "Piston1", "Piston1"}));
  EXPECT_EQ(lines("eff c 51").size(), 2u);
}

// One placed at the stage's start and one placed 57 frames later (as when
// it scrolls into view) are at the same place of the same cycle.
TEST_F(GmkPistonTest, PistonsPlacedLaterMoveInStep) {
  begin(31);
  GM_OBJ_WORK* first = pistonAt(pistonRec(kGmGmkPistonTypeUp), 0);
  ASSERT_NE(first, nullptr);
  for (int f = 1; f <= 57; ++f) {
    gmStageFrame = f;
    step();
  }
  GmkRec laterRec = pistonRec(kGmGmkPistonTypeUp);
  laterRec.x += 200.0f;
  GM_OBJ_WORK* later = pistonAt(laterRec, 57);
  ASSERT_NE(later, nullptr);
  for (int f = 58; f < 58 + 60; ++f) {
    gmStageFrame = f;
    step();
    EXPECT_FLOAT_EQ(later->pos.y, first->pos.y) << f;
  }
}

TEST_F(GmkPistonTest, Flag80ArrivesWithoutEffectOrItsCue) {
  begin(31);
  GM_OBJ_WORK* o = pistonAt(pistonRec(kGmGmkPistonTypeUp, 0x80 | 12), 0);
  ASSERT_NE(o, nullptr);
  restart();
  steps(20);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Piston1", "Piston1"}));
  EXPECT_TRUE(lines("eff c 51").empty());
}

TEST_F(GmkPistonTest, ACycleOfNothingStaysIn) {
  begin(31);
  // Out -10 frames (p6 -5) against a stroke of 2 and no in wait: cycle -6.
  GM_OBJ_WORK* o = pistonAt(pistonRec(kGmGmkPistonTypeUp, 12, -5, 5, 0), 77);
  ASSERT_NE(o, nullptr);
  ASSERT_LE(gmGmkPistonCycle(gmGmkWork<GM_GMK_PISTON>(o)), 0);
  steps(30);
  EXPECT_FLOAT_EQ(o->pos.y, kPistonY);
  EXPECT_TRUE(cues().empty());
}

}  // namespace
}  // namespace gmktest
