/*
 * Drives gmPlyStateControl directly on hand-filled player records and checks what a call leaves
 * behind. The first test covers the depth step toward the lane, which depends on stage, state,
 * displacement, map hits and action flags. The second covers the timers, the scale and a status
 * bit. Depths are compared exactly, not within a tolerance.
 */
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyStateControlTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmDepthLayersInit();
  }
};

TEST_F(PlyStateControlTest, LaneApproach) {
  struct Case {
    int stage, state;
    float dx, dy;
    float moved;
    uint32_t mapHits = 0;
    float from = 100.0f;  // start, from the lane's depth
    uint32_t action = 0;
  };
  // On stage 14 the step is the length of the displacement held within 2 to 15: (6, 8) gives 10,
  // 0.5 is raised to 2, and (30, 40), length 50, is cut to 15.
  const Case cases[] = {{0, 0, 5.0f, 0.0f, 2.0f},
                        {14, 0, 0.5f, 0.0f, 2.0f},
                        {14, 0, 6.0f, 8.0f, 10.0f},
                        {14, 0, 30.0f, 40.0f, 15.0f},
                        {17, 33, 5.0f, 0.0f, 0.0f},
                        {17, 0, 5.0f, 0.0f, 2.0f},
                        // Off the lane by the map: toward 32 in front of it, 8 a frame, even standing.
                        {0, 0, 0.0f, 0.0f, 8.0f, kGmPlyMapOffLane},
                        {14, 0, 30.0f, 40.0f, 8.0f, kGmPlyMapOffLane},
                        {0, 0, 0.0f, 0.0f, 2.0f, kGmPlyMapOffLane, -30.0f},
                        {0, 0, 5.0f, 0.0f, 2.0f, 0x2},
                        // Any one of the keep-depth action flags holds the depth.
                        {0, 0, 5.0f, 0.0f, 0.0f, 0, 100.0f, 0x100},
                        {0, 0, 5.0f, 0.0f, 0.0f, 0, 100.0f, 0x1000},
                        {0, 0, 5.0f, 0.0f, 0.0f, kGmPlyMapOffLane, 100.0f, 0x20000000},
                        {0, 0, 5.0f, 0.0f, 2.0f, 0, 100.0f, 0x200}};
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->state = c.state;
    const float target = gmPlyLaneDepth(0);
    // With the off-lane hit and a start of -30, the goal at -32 is only 2 away, so the step of 8
    // is cut to 2.
    p->obj.pos.z = target + c.from;
    p->obj.moveDisp = GM_VEC3{c.dx, c.dy, 0.0f};
    p->obj.mapHits = c.mapHits;
    p->action = c.action;
    gmPlyStateControl(p);
    EXPECT_EQ(p->obj.pos.z, target + c.from - c.moved) << c.stage << " " << c.dx << " " << c.mapHits << " " << c.action;
  }
  // Never past the target.
  gmStageNo = 0;
  // One unit from lane 1's depth, the usual step of 2 would overshoot by 1.
  PlyRecord r;
  r.p->obj.flags |= kGmObjLayer1;
  r.p->obj.pos.z = gmPlyLaneDepth(1) + 1.0f;
  r.p->obj.moveDisp.x = 3.0f;
  gmPlyStateControl(r.p);
  EXPECT_EQ(r.p->obj.pos.z, gmPlyLaneDepth(1));
}

TEST_F(PlyStateControlTest, TimersAndScale) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->controlLock = 1.5f;
  p->carryFlightTimer = 5.0f;
  p->obj.moveFlags |= kGmMoveGround;
  p->airChain = 3;
  p->obj.scale.x = 1.5f;
  p->status |= kGmPlyStEdgePushed;
  gmPlyStateControl(p);
  EXPECT_EQ(p->controlLock, 0.5f);
  EXPECT_EQ(p->carryFlightTimer, 0.0f);
  EXPECT_EQ(p->airChain, 0);
  EXPECT_EQ(p->obj.scale.x, 1.4f);
  EXPECT_EQ(p->status & kGmPlyStEdgePushed, 0u);
  // The second call takes the remaining 0.5 to 0, not to -0.5.
  gmPlyStateControl(p);
  EXPECT_EQ(p->controlLock, 0.0f);
}

}  // namespace
