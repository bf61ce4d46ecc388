// The game camera: the cameras set-up makes, the manager's values, zoom
// ranges, shake decay, limit-mode tests, the look offset, view sizes and
// scroll origins, the freeze, the dead zone and two-player framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmSceneryCameras.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

struct CamWorld {
  uint32_t flags[2] = {};
  int32_t stateNo = 0;
  uint32_t pad = 0;
  float lookHeight = 0;
};
CamWorld gCam;

int slotOf(GM_OBJ_WORK* p) { return p == gmPlayerObjects[1] ? 1 : 0; }

class GameCameraTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gCam = CamWorld{};
    gmStageNo = 0;
    gmGameFlags = 0;
    gmOnlinePlay = 0;  // online play frames two players
    GM_GAME_HOOKS g{};
    g.plyState = [](GM_OBJ_WORK* p) { return gCam.flags[slotOf(p)]; };
    g.plyStateNo = [](GM_OBJ_WORK*) { return gCam.stateNo; };
    g.plyPad = [](GM_OBJ_WORK*) { return gCam.pad; };
    g.plyLookHeight = [](GM_OBJ_WORK*) { return gCam.lookHeight; };
    gmGameHooksSet(g);
    GM_MAP_COLL& b = gmCameraBounds();
    b.left = 0;
    b.top = 0;
    b.right = 10000;
    b.bottom = 4000;
  }
  void TearDown() override {
    gmCameraTaskEnd();
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmGameHooksSet({});
    gmGameFlags = 0;
    ObjSysTest::TearDown();
  }
  static GM_OBJ_WORK* player(int slot, float x, float y) {
    GM_OBJ_WORK* p = gmObjCreate(0x1100, 4, 0, sizeof(GM_OBJ_WORK));
    p->flags |= kGmObjNoCull;
    p->pos = GM_VEC3{x, y, 0};
    gmPlayerObjects[slot] = p;
    return p;
  }
};

TEST_F(GameCameraTest, InitMakesTheCamerasWithTheirLenses) {
  gmCameraInit(gmSceneryCameras());
  struct Row {
    int index;
    GM_CAMERA_FN fn;
    int key;
  };
  for (const Row& r : {Row{0, gmCameraFollow, 0}, Row{7, gmCameraFollowCopy, 15}, Row{1, gmCameraFollowFar, 1},
                       Row{6, gmCameraFollowCopyPoints, 9}}) {
    const GM_CAMERA* c = gmCameraGet(r.index);
    ASSERT_NE(c, nullptr) << r.index;
    EXPECT_EQ(c->callback, r.fn) << r.index;
    EXPECT_EQ(c->cameraDrawKey, r.key) << r.index;
  }
  EXPECT_EQ(gmCameraGet(2), nullptr);  // no block map: no layer cameras
  const GM_CAMERA* c0 = gmCameraGet(0);
  EXPECT_EQ(c0->fov, 3599);
  EXPECT_EQ(c0->offset.z, 551.7836f);
  EXPECT_EQ(c0->goalOffset.y, -4.0f);
  EXPECT_EQ(c0->orthoScale, 0.29972595f);
  EXPECT_EQ(c0->deadZoneRest.y, 50.0f);
  EXPECT_EQ(c0->maxLag.x, 50.0f);
  EXPECT_EQ(gmCameraGet(7)->nearZ, 512.0f);
  EXPECT_EQ(gmCameraGet(1)->farZ, 32768.0f);
  EXPECT_NE(gmCameraGet(1)->orthoScale, 0.29972595f);  // camera 1 keeps set-up's value
  EXPECT_EQ(gmObjSys.camIndex, 0);
  EXPECT_EQ(gmCameraMgr.zoom, 1.0f);
  EXPECT_EQ(gmCameraMgr.zoomStep, 0.1f);
  EXPECT_EQ(gmCameraMgr.rangeUpper, 1.5f);
  EXPECT_EQ(gmCameraMgr.flags, 0u);
  EXPECT_EQ(gmCameraMgr.limitMode, -1);
  EXPECT_EQ(gmCameraMgr.followChoice, -1);
  EXPECT_EQ(gmCameraShakeState.step.y, 1.0f);
  gmCameraTaskEnd();
  // Campaign stages: camera 0 follows the campaign way from farther away.
  gmStageNo = 28;
  gmCameraInit(gmSceneryCameras());
  EXPECT_EQ(gmCameraGet(0)->callback, gmCameraFollowKv1);
  EXPECT_EQ(gmCameraGet(0)->offset.z, 1000.0f);
  EXPECT_EQ(gmCameraGet(7)->fov, 2144);
  EXPECT_EQ(gmCameraGet(1)->fov, 7281);
}

TEST_F(GameCameraTest, OnlineActsFrameTwoPlayers) {
  gmOnlinePlay = 1;
  gmCameraInit(gmSceneryCameras());
  EXPECT_EQ(gmCameraMgr.flags, kGmCamMgrTwoPlayer);
  EXPECT_EQ(gmCameraMgr.limitMode, 5);
  gmCameraTaskEnd();
  gmStageNo = 28;  // not below 28: one player
  gmCameraInit(gmSceneryCameras());
  EXPECT_EQ(gmCameraMgr.flags, 0u);
  EXPECT_EQ(gmCameraMgr.limitMode, -1);
  gmOnlinePlay = 0;
}

TEST_F(GameCameraTest, ZoomRangesAreClamped) {
  gmCameraSetZoomRange(1.7f, 0.8f);
  EXPECT_EQ(gmCameraMgr.rangeUpper, 1.5f);
  EXPECT_EQ(gmCameraMgr.rangeLower, 1.0f);
  gmCameraSetZoomRange(1.2f, 1.3f);
  EXPECT_EQ(gmCameraMgr.rangeUpper, 1.3f);
  EXPECT_EQ(gmCameraMgr.rangeLower, 1.2f);
  gmCameraSetZoomTarget(0.5f, 2.0f);
  EXPECT_EQ(gmCameraMgr.rangeTargetUpper, 1.5f);
  EXPECT_EQ(gmCameraMgr.rangeTargetLower, 1.0f);
}

TEST_F(GameCameraTest, ShakeDecays) {
  gmCameraShake(8, 8, 0, 0);
  EXPECT_EQ(gmCameraShakeState.step.x, 1.0f);
  std::vector<float> xs, ys;
  float x = 8, y = 8;
  for (int i = 0; i < 4; ++i) {
    x = gmCameraShakeDecayX(x, 1.0f);
    y = gmCameraShakeDecay(y, 1.0f);
    xs.push_back(x);
    ys.push_back(y);
  }
  EXPECT_EQ(xs, (std::vector<float>{-7, -6, 5, 4}));
  EXPECT_EQ(ys, (std::vector<float>{-7, 6, -5, 4}));
  EXPECT_EQ(gmCameraShakeDecay(0.5f, 1.0f), 0.0f);
  gmCameraShake(6, 3, 0, 3);
  EXPECT_EQ(gmCameraShakeState.step.x, 2.0f);
  EXPECT_EQ(gmCameraShakeState.step.y, 1.0f);
}

TEST_F(GameCameraTest, LimitModeTestsOverTheRollQuarters) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  struct Case {
    int32_t roll;
    int32_t mode;
    int x, xOther, y, yOther, axis;
  };
  const Case cases[] = {
      {0, -1, 0, 0, 0, 0, 0},
      {0, 0, 1, 0, 1, 0, 1},       // S0 has 0, S2 lacks, S3 has, S1 lacks
      {0, 3, 0, 1, 1, 0, 0},
      {0x4000, 5, 1, 0, 0, 1, 0},  // quarter 1: S1, S3, S0, S2
      {0x8000, 4, 1, 0, 0, 1, 1},  // quarter 2: S2, S0, S1, S3
      {0xC000, 2, 1, 0, 0, 1, 1},  // quarter 3: S3, S1, S2, S0
      {0x1FFF, 6, 1, 0, 0, 1, 0},  // still quarter 0
  };
  for (const Case& k : cases) {
    c->roll = k.roll;
    gmCameraMgr.limitMode = k.mode;
    EXPECT_EQ(gmCameraEdgeLockX(), k.x) << k.roll << " " << k.mode;
    EXPECT_EQ(gmCameraEdgeLockXOther(), k.xOther) << k.roll << " " << k.mode;
    EXPECT_EQ(gmCameraEdgeLockY(), k.y) << k.roll << " " << k.mode;
    EXPECT_EQ(gmCameraEdgeLockYOther(), k.yOther) << k.roll << " " << k.mode;
    EXPECT_EQ(gmCameraLockAxisTest(), k.axis) << k.roll << " " << k.mode;
  }
}

TEST_F(GameCameraTest, ViewSizesAndScrollOrigins) {
  gmCameraInit(gmSceneryCameras());
  EXPECT_EQ(gmCameraViewWidth(), 383.0f);
  EXPECT_EQ(gmCameraViewHeight(), 215.0f);
  gmCameraMgr.zoom = 1.5f;
  EXPECT_EQ(gmCameraViewWidth(), 574.5f);
  gmCameraMgr.zoom = 1.0f;
  EXPECT_EQ(gmCameraZoomWidthMax(), 383.0f);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  EXPECT_EQ(gmCameraZoomWidthMax(), 574.5f);
  EXPECT_EQ(gmCameraZoomWidthMin(), 383.0f);
  gmCameraMgr.flags = 0;
  gmObjSys.viewW = 383;
  gmObjSys.viewH = 215;
  player(0, 1000, 500);
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraSetPosition(1000, 500, 0);
  EXPECT_EQ(c->base.y, -500.0f);
  EXPECT_EQ(c->base.z, 50.0f);
  gmCameraFollow(c);
  // The view's left and top: the clamped view centre less half the view.
  EXPECT_EQ(gmObjSys.scroll.view[0], c->viewCentre.x - 191.0f);
  EXPECT_EQ(gmObjSys.scroll.view[1], -c->viewCentre.y - 107.0f);
  EXPECT_NEAR(gmObjSys.scroll.base[0], c->viewCentre.x - 191.5f, 1e-3f);
  EXPECT_NEAR(gmCameraViewCenterX(), c->viewCentre.x, 1e-3f);
}

TEST_F(GameCameraTest, ANarrowMapCentresTheCamera) {
  GM_MAP_COLL& b = gmCameraBounds();
  b.right = 200;
  GM_VEC3 p{50, -100, 0};
  gmCameraClampToMap(&p, 383, 215);
  EXPECT_EQ(p.x, 100.0f);
  // The bottom wins on a map lower than the view.
  b.bottom = 100;
  gmCameraClampToMap(&p, 383, 215);
  EXPECT_EQ(p.y, -(100.0f - 107.5f));
}

TEST_F(GameCameraTest, LookOffsetMovesAfterThirtyFramesWithinItsRange) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  player(0, 1000, 500);
  gCam.lookHeight = 10.0f;
  gCam.stateNo = 3;
  gCam.pad = 0x1;  // up
  for (int i = 0; i < 30; ++i) gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, 0);
  gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, 2);
  for (int i = 0; i < 100; ++i) gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, 80 - 10);
  gCam.pad = 0;
  gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, 68);
  EXPECT_EQ(gmCameraMgr.lookFrames, 0);
  gCam.stateNo = 7;
  gCam.pad = 0x2;  // down
  for (int i = 0; i < 300; ++i) gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, -96 - 10);
  gmCameraMgr.flags |= kGmCamMgrNoLook;
  gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookOffset, -104);
}

TEST_F(GameCameraTest, AFrozenPlayerStopsTheCamera) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  player(0, 1000, 500);
  gmCameraSetPosition(1000, 500, 0);
  gmCameraShake(8, 0, 0, 0);
  gmCameraMgr.zoomTarget = 1.5f;
  gCam.flags[0] = 0x400;
  const GM_VEC3 base = c->base;
  gmCameraFollow(c);
  EXPECT_EQ(c->base.x, base.x);
  EXPECT_EQ(gmCameraShakeState.disp.x, 8.0f);
  EXPECT_EQ(gmCameraMgr.zoom, 1.0f);
  gCam.flags[0] = 0x10400;  // 0x10000 keeps it going
  gmCameraFollow(c);
  EXPECT_EQ(gmCameraShakeState.disp.x, -7.0f);
  EXPECT_NEAR(gmCameraMgr.zoom, 1.1f, 1e-6f);
}

TEST_F(GameCameraTest, DeadZoneHoldsSmallMovesAndFollowsLargeOnes) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  GM_OBJ_WORK* p = player(0, 1000, 500);
  p->moveFlags |= 0x10;
  gmCameraSetPosition(1000, 500, 0);
  c->base.y = 6.0f - 500.0f;
  const float x0 = c->base.x;
  p->pos.x = 1010;  // inside the x margin of 15
  for (int i = 0; i < 10; ++i) gmCameraFollow(c);
  EXPECT_EQ(c->base.x, x0);
  p->pos.x = 1100;
  for (int i = 0; i < 60; ++i) gmCameraFollow(c);
  EXPECT_NEAR(c->base.x, 1100.0f - 15.0f, 1e-3f);  // the aim less the margin
}

// The base follows in the rolled view's frame and is turned back into the
// world each frame: at any roll the view stays on the player, standing or
// walking (kept in the rolled frame it ran off from a quarter turn on).
TEST_F(GameCameraTest, TheViewStaysOnThePlayerAtEveryRoll) {
  GM_OBJ_WORK* p = player(0, 3000, 2000);
  p->moveFlags |= 0x10;
  for (const int32_t roll : {0, 0x1000, 0x2000, 0x4000, 0x4800, 0x6000, 0x7000, 0x8000, -0x4800}) {
    for (const float walk : {0.0f, 2.0f}) {
      gmCameraInit(gmSceneryCameras());
      GM_CAMERA* c = gmCameraGet(0);
      p->pos = GM_VEC3{3000, 2000, 0};
      gmCameraSetPosition(3120, 2080, 0);  // the view starts off the player
      c->roll = roll;
      // The eye offset and the dead zone are all the view centre may be off.
      const float reach = std::hypot(c->offset.x, c->offset.y) + 6.0f +
                          std::hypot(c->deadZoneRest.x, c->deadZoneRest.y);
      float worst = 0.0f;
      for (int i = 0; i < 600; ++i) {
        p->pos.x += walk;
        gmCameraFollow(c);
        worst = std::max(worst, std::hypot(c->viewCentre.x - p->pos.x, c->viewCentre.y + p->pos.y));
      }
      EXPECT_LE(std::hypot(c->viewCentre.x - p->pos.x, c->viewCentre.y + p->pos.y), reach)
          << "roll " << roll << " walk " << walk << " (worst on the way " << worst << ")";
      gmCameraTaskEnd();
    }
  }
}

TEST_F(GameCameraTest, TwoPlayersAreFramedOrTheKeptOneFollowed) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  player(0, 1000, 500);
  player(1, 1100, 500);
  gmCameraFollow(c);
  EXPECT_EQ(c->goal.x, 1050.0f);  // both fit: the midpoint
  EXPECT_TRUE(gmCameraMgr.flags & kGmCamMgrFrameX);
  EXPECT_NEAR(gmCameraMgr.zoomTarget, 1.0f, 1e-6f);
  // Too far apart: limit mode -1, follow choice -1 keep the larger x.
  gmPlayerObjects[1]->pos.x = 2000;
  gmCameraFollow(c);
  EXPECT_NEAR(c->goal.x, 2000.0f - (574.5f / 2.0f - 64.0f), 1e-3f);
  gmCameraMgr.followChoice = 0;
  gmCameraFollow(c);
  EXPECT_NEAR(c->goal.x, 1000.0f + (574.5f / 2.0f - 64.0f), 1e-3f);
  // A player left out: the other one is the aim.
  gCam.flags[1] = 0x400;
  gmCameraFollow(c);
  EXPECT_EQ(c->goal.x, 1000.0f);
}

TEST_F(GameCameraTest, FollowBySpeedLeansTowardTheOneMovingPlayer) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  gmCameraMgr.followBySpeed = 1;
  GM_OBJ_WORK* p1 = player(0, 1000, 500);
  GM_OBJ_WORK* p2 = player(1, 2000, 500);
  gmCameraFollow(c);
  EXPECT_EQ(c->goal.x, 1500.0f);  // nobody moves: the midpoint
  p2->groundSpeed = 5;
  gmCameraFollow(c);
  EXPECT_NEAR(c->goal.x, 1500.0f + (1000.0f + 128.0f - 574.5f), 1e-3f);
  p2->groundSpeed = 0;
  p1->moveFlags |= 0x8000;  // moving freely: its x speed counts
  p1->speed.x = -3;
  gmCameraFollow(c);
  EXPECT_NEAR(c->goal.x, 1500.0f - (1000.0f + 128.0f - 574.5f), 1e-3f);
  p2->groundSpeed = 5;
  gmCameraFollow(c);
  EXPECT_EQ(c->goal.x, 1500.0f);  // both move: the midpoint
}

TEST_F(GameCameraTest, TheKeptPlayerOnYByChoiceEdgeLockOrSpeed) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  player(0, 1000, 500);   // the upper player: draw y -494
  player(1, 1000, 2000);  // the lower: draw y -1994
  const float inside = 322.5f / 2.0f - 64.0f;
  struct Row {
    int32_t choice, bySpeed, limitMode;
    float aimY;
  };
  for (const Row& r : {Row{0, 0, -1, -494.0f - inside}, Row{1, 0, -1, -1994.0f + inside},
                       Row{-1, 0, -1, -1994.0f + inside}, Row{-1, 0, 3, -494.0f - inside},
                       Row{0, 1, -1, -1994.0f + inside}, Row{1, 2, -1, -494.0f - inside}}) {
    gmCameraMgr.followChoice = r.choice;
    gmCameraMgr.followBySpeed = r.bySpeed;
    gmCameraMgr.limitMode = r.limitMode;  // 3 is in the y edge set of roll quarter 0
    gmCameraFollow(c);
    EXPECT_NEAR(c->goal.y, r.aimY, 1e-3f) << r.choice << " " << r.bySpeed << " " << r.limitMode;
    EXPECT_TRUE(gmCameraMgr.flags & kGmCamMgrFrameY);
  }
}

TEST_F(GameCameraTest, TwoPlayersYMarginRestsWhileTheyStand) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  GM_OBJ_WORK* p1 = player(0, 1000, 500);
  GM_OBJ_WORK* p2 = player(1, 1100, 500);
  struct Row {
    bool stand1, stand2;
    float move1, move2;
    uint32_t flags2;  // 0x400 leaves player 2 out
    float margin;
  };
  for (const Row& r : {Row{true, true, 0, 0, 0, 50}, Row{false, false, 0, 0, 0, 46}, Row{true, false, 1, 3, 0, 46},
                       Row{true, false, 3, 1, 0, 50}, Row{false, true, 0, 2, 0, 50}, Row{true, false, 0, 0, 0x400, 50},
                       Row{false, false, 0, 0, 0x400, 46}}) {
    p1->moveFlags = r.stand1 ? 0x10 : 0;
    p2->moveFlags = r.stand2 ? 0x10 : 0;
    p1->moveDisp.y = r.move1;
    p2->moveDisp.y = -r.move2;
    gCam.flags[1] = r.flags2;
    c->base = GM_VEC3{1050.0f, -494.0f, 50.0f};
    c->deadZone.y = 50.0f;
    gmCameraFollow(c);
    EXPECT_EQ(c->deadZone.y, r.margin) << r.stand1 << r.stand2 << " " << r.move1 << " " << r.move2 << " " << r.flags2;
  }
}

TEST_F(GameCameraTest, AnAxisNoLongerFramedIsReleasedSlowly) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  gmCameraMgr.flags = kGmCamMgrTwoPlayer;
  GM_OBJ_WORK* p1 = player(0, 1000, 500);
  player(1, 1100, 500);
  gmCameraFollow(c);
  ASSERT_TRUE(gmCameraMgr.flags & kGmCamMgrFrameX);
  // Player 2 drops out of the framing while player 1 runs off: the base is
  // 350 units from the new aim, on x only.
  c->base = GM_VEC3{1050.0f, 6.0f - 500.0f, 50.0f};
  gCam.flags[1] = 0x400;
  p1->pos.x = 1400;
  p1->moveDisp.x = 10;
  gmCameraMgr.zoom = 1.4f;
  gmCameraFollow(c);
  EXPECT_TRUE(gmCameraMgr.flags & kGmCamMgrFrameX);  // still released next frame
  EXPECT_FALSE(gmCameraMgr.flags & kGmCamMgrFrameY);
  EXPECT_NEAR(gmCameraMgr.zoomTarget, 1.4f - 0.4f / (350.0f / 4.0f), 1e-5f);
  EXPECT_EQ(c->maxSpeed.x, 14.0f);  // 4, raised to the faster move + 4
  EXPECT_EQ(c->maxSpeed.y, 0.0f);   // 4 x 0 / 350
  // A move above 12 still stops at 16; the zoom never drops below 1.0.
  p1->moveDisp.x = 20;
  gmCameraMgr.zoom = 1.0f;
  gmCameraFollow(c);
  EXPECT_EQ(c->maxSpeed.x, 16.0f);
  EXPECT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  // Within the margin: nothing is held back any more.
  c->base = c->goal;
  gmCameraFollow(c);
  gmCameraFollow(c);
  EXPECT_FALSE(gmCameraMgr.flags & kGmCamMgrFrameX);
  EXPECT_EQ(c->maxSpeed.x, 16.0f);
}

TEST_F(GameCameraTest, TheGravityAngleSwapsLookingUpAndDown) {
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  player(0, 1000, 500);
  GM_GAME_HOOKS g = gmGameHooks();
  g.plyGravityAngle = [](GM_OBJ_WORK*) { return uint16_t(0x8000); };
  gmGameHooksSet(g);
  gCam.stateNo = 3;
  gCam.pad = 0x1;  // up, held under turned gravity: looks down
  for (int i = 0; i < 32; ++i) gmCameraLookOffset(c);
  EXPECT_EQ(gmCameraMgr.lookDir, 2);
  EXPECT_EQ(gmCameraMgr.lookOffset, -4);  // frames 31 and 32 move it
}

TEST_F(GameCameraTest, CampaignRollFollowsTheGroundAndEasesBack) {
  gmStageNo = 28;
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* c = gmCameraGet(0);
  GM_OBJ_WORK* p = player(0, 1000, 500);
  p->moveFlags |= 0x1;
  p->angle[2] = 0x1000;
  c->flags |= 0x80000000u;
  gmCameraFollowKv1(c);
  EXPECT_EQ(c->roll, -0x800);  // halfway to minus the ground angle
  EXPECT_FALSE(c->flags & 0x80000000u);
  gmCameraFollowKv1(c);  // no request: eases back by a tenth
  EXPECT_EQ(c->roll, -0x800 * 9 / 10);
}

}  // namespace
}  // namespace gmtest
