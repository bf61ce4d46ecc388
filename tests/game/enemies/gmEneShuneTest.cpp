// The Shune: its patrol bounds, who sets off a leap and when, the leap's
// opening arc, the trail angle and the water check without water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/enemies/gmEneShune.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

struct EneShuneTest : EneRunTest {
  int16_t savedStage = 0;
  int32_t savedWater = 0;
  void SetUp() override {
    EneRunTest::SetUp();
    savedStage = gmStageNo;
    savedWater = gmStageWaterLevel;
    gmStageWaterLevel = 0xFFFF;
    // patrol, turn, leap (pairs), fall, -, dive, return, return, splash, surfacing
    kindClips(kGmEneShuneMotionSlot, {60, 60, 20, 20, 40, 40, 30, 1, 30, 20, 20, 20, 20}, 1);
  }
  void TearDown() override {
    gmStageNo = savedStage;
    gmStageWaterLevel = savedWater;
    EneRunTest::TearDown();
  }
  static GM_ENE_SHUNE* shune(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SHUNE*>(o); }
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

TEST_F(EneShuneTest, BoundsFromBytesOrCentred150) {
  struct Case {
    int8_t p0;
    uint8_t p2;
    float low, high;
  } cases[] = {{0, 0, 925, 1075}, {-50, 100, 950, 1050}, {0, 30, 1000, 1030}};
  for (const Case& c : cases) {
    EneRow row{"bounds", kGmEneShuneType, evtRec(kGmEneShuneType, 0, c.p0, 0, c.p2)};
    row.checks = {{0, "ShunePatrol", [c](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_FLOAT_EQ(gmEneLimitLow(o), c.low);
                     EXPECT_FLOAT_EQ(gmEneLimitHigh(o), c.high);
                     EXPECT_FLOAT_EQ(o->speed.x, -2.0f);
                     EXPECT_EQ(shune(o)->patrolHeight, 1000);
                   }}};
    end(run(row));
  }
}

TEST_F(EneShuneTest, LeapsForANearOrFastPlayerAndTheSecondOnlyOnlineUpToStage27) {
  static int online = 0;
  GM_STAGE_HOOKS h = gmStageHooks();
  h.isOnline = [] { return online; };
  gmStageHooksSet(h);
  struct Case {
    const char* name;
    int slot;
    float dx, groundSpeed;
    int onlineOn;
    int16_t stage;
    bool leaps;
  } cases[] = {
      {"within 50", 0, -49, 0, 0, 1, true},
      {"at 50, slow", 0, 50, 0, 0, 1, false},
      {"within 200 at speed 5", 0, 199, 5, 0, 1, true},
      {"within 200 below speed 5", 0, 150, 4.9f, 0, 1, false},
      {"at 200 at speed 5", 0, -200, 5, 0, 1, false},
      {"second player offline", 1, 10, 0, 0, 1, false},
      {"second player online", 1, 10, 0, 1, 27, true},
      {"second player online past 27", 1, 10, 0, 1, 28, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    online = c.onlineOn;
    gmStageNo = c.stage;
    EneRow row{"leap", kGmEneShuneType, evtRec(kGmEneShuneType, 0, -100, 0, 200)};
    row.script = {{.frame = 0, .slot = c.slot, .x = c.dx, .y = 0, .rel = true}};
    row.checks = {{0, nullptr, [this, c](EneRunTest&, GM_OBJ_WORK*) { ply[c.slot]->obj.groundSpeed = c.groundSpeed; }},
                  {1, c.leaps ? "ShuneLeap" : "ShunePatrol"}};
    end(run(row));
    ply[c.slot]->obj.groundSpeed = 0;
    ply[c.slot]->obj.pos = GM_VEC3{-50000, -50000, 0};
  }
  gmStageHooksSet({});
}

TEST_F(EneShuneTest, NoLeapWhileTheDelayAfterATurnRuns) {
  EneRow row{"delay", kGmEneShuneType, evtRec(kGmEneShuneType, 0, -100, 0, 200)};
  row.checks = {
      {1, "ShunePatrol", [](EneRunTest&, GM_OBJ_WORK* o) { o->pos.x = gmEneLimitLow(o); }},
      {2, "ShuneTurn", endClip},
      {3, "ShunePatrol",
       [this](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FALSE(gmEneFacesLeft(o));
         EXPECT_EQ(shune(o)->delay, 20);
         ply[0]->obj.pos = o->pos;  // right on it
       }},
      {20, "ShunePatrol", [this](EneRunTest&, GM_OBJ_WORK* o) { ply[0]->obj.pos = o->pos; }},
      {23, "ShunePatrol"},
      {24, "ShuneLeap"},
  };
  end(run(row));
}

TEST_F(EneShuneTest, LeapOpensAt14ThenSettlesOnSevenWithoutSplashesWithoutWater) {
  EneRow row{"arc", kGmEneShuneType, evtRec(kGmEneShuneType, 0, -100, 0, 200)};
  row.script = {{.frame = 0, .slot = 0, .x = 0, .y = 0, .rel = true}};
  row.checks = {
      {1, "ShuneLeap",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FLOAT_EQ(shune(o)->arcSpeed, 14.0f);
         EXPECT_EQ(shune(o)->arcPhase, 0x10000);
         EXPECT_TRUE(shune(o)->shuneFlags & kGmShuneLeaping);
       }},
      {2, "ShuneLeap",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(shune(o)->arcPhase, 0x10000 - 0xC00);
         EXPECT_FLOAT_EQ(shune(o)->arcSpeed, 7.0f);
         EXPECT_FLOAT_EQ(o->speed.y, -10.0f);  // sin(0x10000) x 14 = 0, then -10 - 0
       }},
      {10, "ShuneLeap",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(shune(o)->arcPhase, 0x10000 - 9 * 0xC00);
         EXPECT_FALSE(shune(o)->shuneFlags & (kGmShuneUnderWater | kGmShuneEntered));
       }},
  };
  end(run(row));
}

// One leap seen frame by frame. It rises by 10 + 7 sin of its arc a frame
// (the arc 0xC00 further each frame) until the arc passes 0xA000 on its 9th
// step, 42.2 above its patrol height; it hangs there while the leap motion
// is before frame 32, then sinks at 7 a frame back to its patrol height,
// where it dives: 16 frames down while its vertical arc runs from 0x10000
// to 0xC000 by 0x400, then up, its depth swinging up to 60 off the plane and
// back over 30 frames (a shallow dive). Back at its patrol height it
// surfaces, and leaps again only 60 frames after it patrols once more.
TEST_F(EneShuneTest, LeapAndDiveFollowTheirArcs) {
  constexpr int kFrames = 260;
  std::vector<GM_VEC3> at(kFrames + 1);
  std::vector<std::string> state(kFrames + 1);
  std::vector<uint32_t> flags(kFrames + 1, 0);
  // Bounds wide enough that it patrols 60 frames without a turn.
  EneRow row{"leap path", kGmEneShuneType, evtRec(kGmEneShuneType, 0, -127, 0, 255)};
  // The player sets off the leap, then stands aside until frame 45 (the
  // dive), from when it stays right on the Shune.
  row.script = {{.frame = 0, .slot = 0, .x = 0, .y = 0, .rel = true}, {.frame = 2, .slot = 0, .x = -50000, .y = 0}};
  for (int f = 45; f <= kFrames; ++f) row.script.push_back({.frame = f, .slot = 0, .x = 0, .y = 0, .rel = true});
  for (int f = 1; f <= kFrames; ++f) {
    row.checks.push_back({f, nullptr, [&, f](EneRunTest&, GM_OBJ_WORK* o) {
                            at[f] = o->pos;
                            state[f] = gmEneStateName(o);
                            flags[f] = shune(o)->shuneFlags;
                          }});
  }
  end(run(row));
  // Frame 1 enters the leap; frame 1 + k is its k-th step.
  ASSERT_EQ(state[1], "ShuneLeap");
  EXPECT_FLOAT_EQ(at[1].y, 1000.0f);
  EXPECT_NEAR(at[2].y, 990.0f, 0.01f) << "the first step rises 10";
  float top = 1000.0f - 10.0f;
  for (int k = 2; k <= 8; ++k) top -= 10.0f - 7.0f * std::sin(float(k - 1) * 16.875f * 3.14159265f / 180.0f);
  EXPECT_NEAR(top, 1000.0f - 42.2f, 0.05f);
  EXPECT_NEAR(at[9].y, top, 0.02f) << "the top of the leap";
  EXPECT_FALSE(flags[9] & kGmShunePastTop);
  EXPECT_TRUE(flags[10] & kGmShunePastTop) << "the arc passes 0xA000 on its 9th step";
  for (int f = 10; f <= 32; ++f) EXPECT_NEAR(at[f].y, top, 0.02f) << "hanging, frame " << f;
  int sink = 10;
  while (sink < kFrames && at[sink].y <= top + 0.02f) ++sink;
  EXPECT_NEAR(sink, 34, 1) << "until the leap motion reaches frame 32";
  // Down at 7 a frame until the patrol height, where the dive starts.
  int dive = sink;
  while (dive < kFrames && state[dive] == "ShuneLeap") ++dive;
  ASSERT_EQ(state[dive], "ShuneDive");
  for (int f = sink + 1; f < dive; ++f) EXPECT_NEAR(at[f].y - at[f - 1].y, 7.0f, 0.01f) << "frame " << f;
  EXPECT_GE(at[dive - 1].y, 1000.0f);
  EXPECT_LT(at[dive - 2].y, 1000.0f);
  // It enters the dive at its fall speed of 7, which the dive's arc then
  // slows by 0.5 a frame: 7 cos 0 twice, then 6.5 cos 0x400.
  EXPECT_NEAR(at[dive].y - at[dive - 1].y, 7.0f, 0.01f);
  EXPECT_NEAR(at[dive + 1].y - at[dive].y, 7.0f, 0.01f);
  EXPECT_NEAR(at[dive + 2].y - at[dive + 1].y, 6.5f * std::cos(0x400 * 3.14159265f / 0x8000), 0.005f);
  // Down for 16 frames, then up.
  int deepest = dive;
  for (int f = dive; f < kFrames && state[f] == "ShuneDive"; ++f)
    if (at[f].y > at[deepest].y) deepest = f;
  EXPECT_NEAR(deepest - dive, 16, 1);
  // Its depth: up to 60 off the plane, back on it 30 frames in.
  const float plane = at[1].z;
  float swing = 0.0f;
  for (int f = dive; f < dive + 30; ++f) swing = std::max(swing, std::fabs(at[f].z - plane));
  EXPECT_NEAR(swing, 60.0f, 0.5f);
  EXPECT_GT(std::fabs(at[dive + 15].z - plane), 55.0f);
  EXPECT_FLOAT_EQ(at[dive + 34].z, plane);
  // Up to the patrol height, surfacing, then the patrol once more.
  int patrol = dive;
  while (patrol < kFrames && state[patrol] != "ShunePatrol") ++patrol;
  ASSERT_LT(patrol, kFrames);
  EXPECT_FLOAT_EQ(at[patrol].y, 1000.0f);
  int leap = patrol;
  while (leap < kFrames && state[leap] != "ShuneLeap") ++leap;
  EXPECT_EQ(leap - patrol, 61) << "no leap until 60 frames of patrol have passed";
}

TEST(EneShuneTrailAngle, DividesBy314AndHandlesZeroLength) {
  struct Case {
    float dx, dy;
    bool left;
    float want;
  } cases[] = {
      {0, 0, true, 0.0f},
      {1, 0, true, 360.0f},
      {1, 0, false, 540.0f},
      {-1, 0, true, 360.0f - 3.14159265f / 3.14f * 180.0f},  // not quite 180
      {0, -1, true, 360.0f - (360.0f - 1.57079633f / 3.14f * 180.0f)},
      {3, 4, false, 360.0f - std::acos(0.6f) / 3.14f * 180.0f + 180.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.left ? " left" : " right"));
    EXPECT_NEAR(gmEneShuneTrailAngle(c.dx, c.dy, c.left), c.want, 1e-3f);
  }
}

}  // namespace
}  // namespace enetest
