// The movement step inside the object frame: a created player on a course
// walks with the map collision after its move, and the screen-edge hold
// works in a rolled camera's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/worlds/courseStage.h"

namespace gmtest {
namespace {

uint16_t runPad = 0;

void runPadHook(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK*, int32_t) {
  *raw = GM_PLY_RAW_INPUT{};
  raw->buttons = runPad;
}

class PlyMoveRunTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmMapCollServicesInstall();
    gmObjSys.hookMapCollide = gmHookMapCollide;
    gmObjSys.sysFlags |= kGmSysMapCollide;
    gmObjSys.timeStep = 1.0f;
    gmStageNo = 0;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    runPad = 0;
  }
  void TearDown() override {
    gmCameraTaskEnd();
    gmCameraMgr = GM_CAMERA_MGR{};
    gmOnlinePlay = 0;
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    ObjSysTest::TearDown();
  }
  GM_PLY_WORK* make(int slot, float x, float y) {
    gmPlyStartPosition = GM_VEC3{x + (slot == 1 ? 24.0f : 0.0f), y, 0.0f};
    GM_OBJ_WORK* o = gmPlyCreate(slot, slot, slot);
    if (!o) return nullptr;
    GM_PLY_WORK* p = gmPlyWork(o);
    p->inputHook = runPadHook;
    return p;
  }
  collfix::CourseStage stage;
};

TEST_F(PlyMoveRunTest, CreatedPlayerWalksUpASlopeUntilAWall) {
  collfix::Course c(32, 24);  // the bounds below stage 28: 512 .. 1536 x, 512 .. 1024 y
  c.floorAt(0, 800).flatTo(1000).slope(0xf800, 128).flatTo(1600);  // a gentle rise to the right
  const float top = c.endY();
  c.box(1400, top - 64, 1416, top);  // a wall on the upper run
  ASSERT_EQ(stage.load(c, 0), 0);
  GM_PLY_WORK* p = make(0, 900, 780);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->obj.move, gmPlyMain);
  for (int f = 0; f < 30; ++f) frame();
  ASSERT_TRUE(p->obj.moveFlags & kGmMoveGround) << p->obj.pos.y;
  const float standY = p->obj.pos.y;
  EXPECT_NEAR(standY, 800.0f - 14.0f, 1.0f);  // the box bottom (13) on the floor
  // Walking: the state's ground step drives the ground speed, the
  // integration moves the player along the surface.
  gmPlyChangeState(p, 1);
  p->obj.moveFlags |= kGmMoveGroundSpeed;
  runPad = 0x8;
  bool sawSlope = false;
  float fastest = 0.0f;
  for (int f = 0; f < 400 && !(p->obj.moveFlags & kGmMoveWallAhead); ++f) {
    frame();
    if (p->obj.angle[2] == 0xf800) sawSlope = true;
    fastest = std::max(fastest, p->obj.groundSpeed);
    ASSERT_TRUE(p->obj.moveFlags & kGmMoveGround) << "frame " << f << " x " << p->obj.pos.x;
  }
  EXPECT_TRUE(sawSlope);
  EXPECT_GT(fastest, 5.0f);
  EXPECT_LE(fastest, 9.0f + 1e-4f);
  EXPECT_NEAR(p->obj.pos.y, top - 14.0f, 1.0f);
  EXPECT_TRUE(p->obj.moveFlags & kGmMoveWallAhead);
  frame();
  EXPECT_EQ(p->obj.groundSpeed, 0.0f);  // the wall cut it
  EXPECT_NEAR(p->obj.pos.x, 1400.0f - 8.0f, 2.0f);
}

// With the camera turned half round, the right screen edge of the world is
// the unrolled view's left edge: a player near it is pushed away from it.
TEST_F(PlyMoveRunTest, EdgeHoldWorksInTheRolledCamerasFrame) {
  GM_PLY_WORK* lead = make(0, 1200, 600);
  GM_PLY_WORK* partner = make(1, 1200, 600);
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(partner, nullptr);
  const GM_VEC3 start{0.0f, 0.0f, 0.0f};
  ASSERT_EQ(gmCameraCreate(2, &start, 0, 0x100), 0);
  gmObjSys.camIndex = 0;
  gmCameraGet(0)->roll = 0x8000;
  gmOnlinePlay = 1;
  gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.0f;
  gmCameraMgr.followChoice = 0;
  gmCameraMgr.lockMode = 1;
  gmCameraMgr.limitMode = -1;
  gmMapBounds().left = gmMapBounds().top = 0;
  gmMapBounds().right = gmMapBounds().bottom = 100000;
  gmScrollOriginX() = 1000.0f;
  gmScrollOriginY() = 500.0f;
  const float w0 = gmCameraViewWidth();
  const float h0 = gmCameraViewHeight();
  lead->obj.pos.y = partner->obj.pos.y = 500.0f + h0 / 2.0f;  // on the roll's centre line
  partner->obj.pos.x = 1000.0f + w0 - 30.0f;
  partner->obj.moveDisp = GM_VEC3{};
  gmPlyEdgeHold(partner);
  EXPECT_NEAR(partner->obj.pos.x, 1000.0f + w0 - 40.0f, 1e-3f);
  EXPECT_NEAR(partner->obj.moveDisp.x, -10.0f, 1e-3f);
  EXPECT_NEAR(partner->obj.pos.y, 500.0f + h0 / 2.0f, 1e-3f);
  // Without the roll the same place is inside the right limit's margin: held the other way.
  gmCameraGet(0)->roll = 0;
  partner->obj.pos.x = 1000.0f + 30.0f;
  gmPlyEdgeHold(partner);
  EXPECT_NEAR(partner->obj.pos.x, 1000.0f + 40.0f, 1e-3f);
}

}  // namespace
}  // namespace gmtest
