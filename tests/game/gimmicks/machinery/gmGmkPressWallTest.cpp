// The press wall in the gimmick test world: its speed, the start once the
// camera has passed it, the stop by a speed trigger (kind 8 shakes to a
// halt, kind 9 halts), the stop point behind it, the carried lead, and the
// second wall that releases itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkPressWall.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

GmkRec wallRec(uint16_t type, float x, uint8_t p8 = 0, uint8_t p9 = 0) {
  GmkRec r;
  r.type = type;
  r.x = x;
  r.y = kGmkStandY;
  r.flags = 0x800;
  r.p[2] = p8;
  r.p[3] = p9;
  return r;
}

int wallCueCount(const std::vector<std::string>& v, const char* s) { return int(std::count(v.begin(), v.end(), s)); }

class GmkPressWallTest : public GmkWorld {};

TEST_F(GmkPressWallTest, SpeedOfTheRecord) {
  begin(30);
  for (auto [p8, speed] : {std::pair<uint8_t, float>{0, 1.0f}, {25, 2.5f}}) {
    GM_OBJ_WORK* o = spawn(wallRec(kGmGmkPressWallType, 100.0f, p8));
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(gmGmkWork<GM_GMK_PRESSWALL>(o)->speed, speed);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkPressWallTest, StartsBehindTheCameraAndATriggerOfSpeedZeroShakesItToAHalt) {
  begin(30);
  // Behind the camera's left edge: it starts on its first frame.
  GM_OBJ_WORK* o = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  ASSERT_NE(o, nullptr);
  GM_GMK_PRESSWALL* w = gmGmkWork<GM_GMK_PRESSWALL>(o);
  step();
  EXPECT_EQ(o->main2, gmGmkPressWallMain);
  EXPECT_EQ(o->dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(wallCueCount(cues(), "MovingWall"), 1);
  const float x0 = o->pos.x;
  steps(5);
  EXPECT_FLOAT_EQ(o->pos.x, x0 + 5 * 2.0f);
  // A crossing trigger of speed 0 at the lead's path.
  GmkRec t = wallRec(kGmGmkPressWallTriggerType, 700.0f);
  t.p[1] = uint8_t(-100);
  t.p[3] = 100;
  t.p[2] = 0;
  spawn(t);
  put(0, 690.0f);
  step();
  put(0, 710.0f);
  steps(2);
  EXPECT_EQ(w->stop, 1);
  EXPECT_EQ(wallCueCount(cues(), "MovingWall3"), 1);
  steps(30);
  EXPECT_EQ(o->main2, gmGmkPressWallStopped);
  EXPECT_EQ(w->cue, nullptr);
}

TEST_F(GmkPressWallTest, AStopPointBehindPullsItBackAndACarriedLeadStopsIt) {
  begin(30);
  GM_OBJ_WORK* o = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  ASSERT_NE(o, nullptr);
  GM_GMK_PRESSWALL* w = gmGmkWork<GM_GMK_PRESSWALL>(o);
  steps(3);
  const float back = o->pos.x - 30.0f;
  spawn(wallRec(kGmGmkPressWallStopType, back));
  steps(2);
  EXPECT_FLOAT_EQ(w->speed, 0.0f);
  EXPECT_LE(o->pos.x, back + 1.0f);
  kill(gmObjHandle(o));
  // The lead carried by the partner stops a new wall for good.
  o = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  w = gmGmkWork<GM_GMK_PRESSWALL>(o);
  steps(2);
  ply[0]->status |= kGmPlyStCarried;
  step();
  ply[0]->status &= ~kGmPlyStCarried;
  steps(25);
  EXPECT_EQ(w->stop, 1);
  EXPECT_FLOAT_EQ(w->speed, 0.0f);
  EXPECT_EQ(o->main2, gmGmkPressWallStopped);
}

TEST_F(GmkPressWallTest, ASecondWallReleasesItselfAndKind9Halts) {
  begin(31);
  GM_OBJ_WORK* first = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  ASSERT_NE(first, nullptr);
  GM_OBJ_WORK* second = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 80.0f, 20));
  ASSERT_NE(second, nullptr);
  const GM_OBJ_HANDLE h1 = gmObjHandle(first), h2 = gmObjHandle(second);
  steps(4);
  EXPECT_EQ(gmObjGet(h1), nullptr) << "no longer the wall of the stage";
  ASSERT_NE(gmObjGet(h2), nullptr);
  GM_GMK_PRESSWALL* w = gmGmkWork<GM_GMK_PRESSWALL>(second);
  w->speed = 0.0f;
  steps(2);
  EXPECT_EQ(second->main2, gmGmkPressWallHalt);
  EXPECT_EQ(wallCueCount(cues(), "MovingWall4"), 1);
  EXPECT_EQ(w->cue, nullptr);
}

// Frame traces. Kind 8: from its start the wall moves its speed a frame
// with the shake table's first eight steps over and over; a speed trigger
// of 0 halts it where it stands and the shake runs on from step
// (counter & 3) + 3 to the table's end. Kind 9: a hit slows it by 1/64 of
// its speed a frame to a standstill, then it comes back up the same way
// and runs on at its speed.
TEST_F(GmkPressWallTest, FrameTracesOfTheShakeAndOfTheSlowingAfterAHit) {
  constexpr float kShake[20] = {1, 0, 2, 1, 0, 2, 1, 0, 2, -2, 0, 4, 0, -4, 0, 4, 0, -2, 2, 0};
  begin(30);
  GM_OBJ_WORK* o = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  ASSERT_NE(o, nullptr);
  GM_GMK_PRESSWALL* w = gmGmkWork<GM_GMK_PRESSWALL>(o);
  step();  // the start frame runs the first main frame at once
  ASSERT_EQ(o->main2, gmGmkPressWallMain);
  std::vector<float> dx, shake, want, wantShake;
  float x = o->pos.x;
  for (int f = 0; f < 10; ++f) {
    step();
    dx.push_back(o->pos.x - x);
    x = o->pos.x;
    shake.push_back(o->word[2].f);
    want.push_back(2.0f);
    wantShake.push_back(kShake[(f + 1) & 7]);
  }
  EXPECT_EQ(dx, want);
  EXPECT_EQ(shake, wantShake);
  // Eleven moving frames: the counter stands at 11, the stop shake starts
  // at step 6.
  w->speed = 0.0f;
  w->stop = 1;
  dx.clear();
  shake.clear();
  want.clear();
  wantShake.clear();
  for (int f = 0; f < 16; ++f) {
    step();
    dx.push_back(o->pos.x - x);
    x = o->pos.x;
    shake.push_back(o->word[2].f);
    want.push_back(0.0f);
    wantShake.push_back(kShake[std::min(6 + f, 19)]);
  }
  EXPECT_EQ(dx, want);
  EXPECT_EQ(shake, wantShake);
  EXPECT_EQ(o->main2, gmGmkPressWallStopped);
  end();

  begin(31);
  o = spawn(wallRec(kGmGmkPressWallType, gmScrollOriginX() - 50.0f, 20));
  ASSERT_NE(o, nullptr);
  w = gmGmkWork<GM_GMK_PRESSWALL>(o);
  steps(2);
  ASSERT_EQ(o->main2, gmGmkPressWallMain);
  o->word[0].u |= 0x1;  // what its box's hit sets
  x = o->pos.x;
  step();
  EXPECT_FLOAT_EQ(o->pos.x - x, 2.0f) << "the frame of the hit still moves";
  ASSERT_EQ(o->main2, gmGmkPressWallSlow);
  x = o->pos.x;
  dx.clear();
  for (int f = 0; f < 200 && o->main2 != gmGmkPressWallMain; ++f) {
    step();
    dx.push_back(o->pos.x - x);
    x = o->pos.x;
  }
  ASSERT_EQ(o->main2, gmGmkPressWallMain);
  // 63 slowing frames (2 - 2k/64), one standing, 64 speeding up (2k/64).
  want.clear();
  for (int k = 1; k <= 63; ++k) want.push_back(2.0f - 2.0f * float(k) / 64.0f);
  want.push_back(0.0f);
  for (int k = 1; k <= 64; ++k) want.push_back(2.0f * float(k) / 64.0f);
  ASSERT_EQ(dx.size(), want.size());
  for (size_t i = 0; i < dx.size(); ++i) EXPECT_NEAR(dx[i], want[i], 1e-4f) << i;
  x = o->pos.x;
  step();
  EXPECT_FLOAT_EQ(o->pos.x - x, 2.0f);
  EXPECT_EQ(w->stop, 0);
}

}  // namespace
}  // namespace gmktest
