// Timed platforms in the gimmick test world: the cycle's lengths and phase
// offset from the record, the phases with their motion frames and solid for
// both speeds, the solid growing back, and the one-shot fall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/gimmicks/machinery/gmGmkTimedPlatform.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr int32_t kTimedSetSlot = 2150;

GmkRec platformRec(uint16_t flags, uint8_t slot = 31, uint16_t type = 308) {
  GmkRec r;
  r.type = type;
  r.y = kGmkStandY - 120.0f;
  r.flags = flags | 0x800;  // never culled
  r.p[0] = slot;
  return r;
}

class GmkTimedPlatformTest : public GmkWorld {
 protected:
  void TearDown() override {
    for (int32_t k = 0; k < kGmGmkTimedPlatformSets; ++k) gmGmkTimedPlatformSetModels(k, nullptr, 0);
    GmkWorld::TearDown();
  }
  // Type 308's set: one model, motions sinking (90), rising (90), falling
  // (`fall` frames).
  void withModels(float fall = 20.0f) {
    GM_MODEL* set = modelSet(kTimedSetSlot, 1, {90.0f, 90.0f, fall}, kGmGmkTimedPlatformMotionSlot);
    gmGmkTimedPlatformSetModels(0, set, 1);
  }
  static GM_GMK_TIMED_PLATFORM* work(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_TIMED_PLATFORM>(o); }
  // The lead standing on the platform (as the ride step links them), or off.
  void stand(GM_OBJ_WORK* o, bool on) {
    ply[0]->obj.rideOn = on ? gmObjHandle(o) : GM_OBJ_HANDLE{};
    work(o)->so.solid.rider = on ? gmObjHandle(&ply[0]->obj) : GM_OBJ_HANDLE{};
  }
};

TEST_F(GmkTimedPlatformTest, RecordGivesRestGoneCycleAndPhaseOffset) {
  struct Case {
    uint16_t flags;
    uint8_t slot;
    float rest, gone, cycle, offset;
  };
  const Case cases[] = {
      {0, 31, 300, 150, 554, 0},        // rest kind 0: the longest rest; slot 31: no offset
      {1, 31, 240, 120, 464, 0},
      {2, 31, 180, 90, 374, 0},
      {3, 31, 120, 60, 284, 0},         // kind 3: the shortest
      {3 | 8, 31, 120, 60, 200, 0},     // quick: sink and rise of 10
      {0, 0, 300, 150, 554, 537},       // slot 0: nearly a whole cycle (536.69 rounded)
      {0, 1, 300, 150, 554, 519},       // the next slot sinks a little later
      {0, 200, 300, 150, 554, 537},     // a negative byte (-56) is slot 0
      {0, 40, 300, 150, 554, 0},        // beyond 31: slot 31
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " slot " + std::to_string(c.slot));
    GM_OBJ_WORK* o = spawn(platformRec(c.flags, c.slot));
    ASSERT_NE(o, nullptr);
    const GM_GMK_TIMED_PLATFORM* w = work(o);
    EXPECT_EQ(w->rest, c.rest);
    EXPECT_EQ(w->gone, c.gone);
    EXPECT_EQ(w->cycle, c.cycle);
    EXPECT_EQ(w->offset, c.offset);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkTimedPlatformTest, PhasesSetTheMotionFrameAndTheSolid) {
  struct Case {
    uint16_t flags;
    int32_t t;
    int32_t phase, motion;
    float frame;
    bool solid;
  };
  // Rest 300 (kind 0), slot 31: the time is the stage frame modulo the cycle.
  const Case cases[] = {
      {0, 0, kGmGmkTimedRest, 0, 0.0f, true},
      {0, 299, kGmGmkTimedRest, 0, 0.0f, true},
      {0, 300, kGmGmkTimedSink, 0, 0.0f, true},
      {0, 360, kGmGmkTimedSink, 0, 6.0f, true},  // end of the slow first stage
      {0, 363, kGmGmkTimedSink, 0, 3.0f * 3.857143f + 6.0f, true},
      {0, 364, kGmGmkTimedSink, 0, 4.0f * 3.857143f + 6.0f, false},  // off from 64 in
      {0, 373, kGmGmkTimedSink, 0, 13.0f * 3.857143f + 6.0f, false},
      {0, 374, kGmGmkTimedGone, 1, 0.0f, false},
      {0, 523, kGmGmkTimedGone, 1, 0.0f, false},
      {0, 524, kGmGmkTimedRise, 1, 0.0f, false},
      {0, 543, kGmGmkTimedRise, 1, 38.0f, false},
      {0, 544, kGmGmkTimedRise, 1, 40.0f, true},  // back from 20 in
      {0, 553, kGmGmkTimedRise, 1, 58.0f, true},
      {0, 554, kGmGmkTimedRest, 0, 0.0f, true},  // the next cycle
      // Quick: the cycle of 470.
      {8, 300, kGmGmkTimedSink, 0, 0.0f, true},
      {8, 304, kGmGmkTimedSink, 0, 6.0f, true},
      {8, 307, kGmGmkTimedSink, 0, 33.0f, true},
      {8, 308, kGmGmkTimedSink, 0, 42.0f, false},
      {8, 310, kGmGmkTimedGone, 1, 0.0f, false},
      {8, 460, kGmGmkTimedRise, 1, 0.0f, false},
      {8, 465, kGmGmkTimedRise, 1, 30.0f, false},
      {8, 466, kGmGmkTimedRise, 1, 36.0f, true},
  };
  begin();
  withModels();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " t " + std::to_string(c.t));
    gmStageFrame = c.t;
    GM_OBJ_WORK* o = spawn(platformRec(c.flags));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->model, nullptr);
    const GM_GMK_TIMED_PLATFORM* w = work(o);
    EXPECT_EQ(w->phase, c.phase);
    EXPECT_EQ(o->model->motionId[0], uint32_t(c.motion));
    EXPECT_EQ(o->model->motionSpeed[0], 0.0f);
    EXPECT_NEAR(o->model->motionFrame[0], c.frame, 1e-3);
    EXPECT_EQ(w->so.solid.owner == o, c.solid);
    if (!c.solid) {
      EXPECT_EQ(w->so.solid.height, 0);
    }
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkTimedPlatformTest, TheSolidGrowsBackOneAFrame) {
  begin();
  gmStageFrame = 543;  // a frame before the rising solid comes back
  GM_OBJ_WORK* o = spawn(platformRec(0));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->model, nullptr);  // undrawn without its set, yet it runs
  GM_GMK_TIMED_PLATFORM* w = work(o);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  std::vector<int> heights;
  for (int f = 0; f < 20; ++f) {
    gmStageFrame = 544 + f;
    gmGmkTimedPlatformCycle(o);
    heights.push_back(w->so.solid.height);
  }
  EXPECT_EQ(heights, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 17, 17, 17}));
  EXPECT_EQ(w->so.solid.owner, o);
  EXPECT_EQ(w->phase, kGmGmkTimedRest);
}

TEST_F(GmkTimedPlatformTest, OneShotFallsAFixedTimeAfterAPlayerFirstStandsOnIt) {
  struct Case {
    uint16_t flags;
    bool stays;
    int frames;
  };
  const Case cases[] = {{4, true, 60}, {4, false, 60}, {4 | 8, false, 25}, {4 | 8, true, 25}};
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.stays ? " stays" : " leaves"));
    GM_OBJ_WORK* o = spawn(platformRec(c.flags));
    ASSERT_NE(o, nullptr);
    GM_GMK_TIMED_PLATFORM* w = work(o);
    steps(10);  // nobody on it: it waits
    EXPECT_EQ(o->main2, gmGmkTimedPlatformWait);
    EXPECT_EQ(w->trigger, 0);
    EXPECT_EQ(w->so.solid.owner, o);
    stand(o, true);
    step();
    if (!c.stays) stand(o, false);
    int n = 0;
    for (; n < 200 && o->main2 == gmGmkTimedPlatformWait; ++n) step();
    EXPECT_EQ(n, c.frames);
    EXPECT_EQ(o->main2, gmGmkTimedPlatformFalling);
    stand(o, false);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkTimedPlatformTest, TheFallDropsTheSolidThenRunsItsMotionToTheEnd) {
  begin();
  withModels(8.0f);
  GM_OBJ_WORK* o = spawn(platformRec(4 | 8));
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  GM_GMK_TIMED_PLATFORM* w = work(o);
  o->main2 = gmGmkTimedPlatformFalling;
  // Quick: a quarter frame a frame for 4 frames, the solid off from 8 in;
  // from the fifth the motion runs by itself at 2, then 2.01, 2.02 ...
  std::vector<float> frames;
  std::vector<bool> solid;
  for (int f = 0; f < 4; ++f) {
    step();
    frames.push_back(o->model->motionFrame[0]);
    solid.push_back(w->so.solid.owner == o);
  }
  EXPECT_EQ(w->phase, kGmGmkTimedFall);
  EXPECT_EQ(o->model->motionId[0], 2u);
  EXPECT_EQ(frames, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(solid, (std::vector<bool>{true, true, true, true}));
  step();
  EXPECT_EQ(w->fallFlag & 1u, 1u);
  EXPECT_FLOAT_EQ(o->model->motionSpeed[0], 2.0f);
  step();
  EXPECT_FLOAT_EQ(o->model->motionSpeed[0], 2.01f);
  steps(2);
  EXPECT_EQ(w->so.solid.owner, nullptr);  // x = 8
  EXPECT_EQ(w->so.solid.height, 0);
  // The 8-frame motion ends within a few more frames; the main with it.
  for (int f = 0; f < 10 && o->main2; ++f) step();
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_NE(o->dispFlags & kGmDispEnded, 0u);
}

TEST_F(GmkTimedPlatformTest, AnUndrawnFallEndsOnceItsSolidIsGone) {
  begin();
  GM_OBJ_WORK* o = spawn(platformRec(4));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->model, nullptr);
  o->main2 = gmGmkTimedPlatformFalling;
  int n = 0;
  for (; n < 100 && o->main2; ++n) step();
  EXPECT_EQ(n, 64);  // the solid goes 64 frames in
  EXPECT_EQ(work(o)->so.solid.owner, nullptr);
}

}  // namespace
}  // namespace gmktest
