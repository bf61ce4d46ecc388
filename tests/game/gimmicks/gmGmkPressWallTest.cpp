// The press wall in the gimmick test world: its speed, the start once the
// camera has passed it, the stop by a speed trigger (kind 8 shakes to a
// halt, kind 9 halts), the stop point behind it, the carried lead, and the
// second wall that releases itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/gmGmkPressWall.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/gmGmkWorld.h"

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

}  // namespace
}  // namespace gmktest
