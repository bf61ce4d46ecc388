// The gear wheel in the gimmick test world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/machinery/gmGmkGearWheel.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace gmktest {
namespace {

constexpr float kWheelX = 1000.0f;

class GmkGearWheelTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(31);
    gmGmkGearBuild();
  }
  void TearDown() override {
    gmGmkGearRelease();
    GmkWorld::TearDown();
  }
  GM_GMK_GEAR* make(uint16_t flags = 0, int32_t extra = 0) {
    GM_OBJ_WORK* o = nullptr;
    if (extra) {
      const uint8_t none[4] = {};
      o = gmEvtSpawnObj(kGmGmkGearWheelType, kWheelX, kGmkFloorY - 8.0f, flags, none, extra);
    } else {
      o = spawn(GmkRec{.type = kGmGmkGearWheelType, .x = kWheelX, .y = kGmkFloorY - 8.0f, .flags = flags});
    }
    if (o) o->killTest = nullptr;  // the world's view does not follow the lead here
    return o ? gmGmkWork<GM_GMK_GEAR>(o) : nullptr;
  }
  // The top sensor touched by the lead.
  void touchTop(GM_GMK_GEAR* w) {
    GM_HIT_BOX other{};
    other.owner = &ply[0]->obj;
    w->so.box[2].onDefence(&w->so.box[2], &other);
  }
};

TEST_F(GmkGearWheelTest, OnlyAGroundedPlayerInAMovingStateOnTopMounts) {
  GM_GMK_GEAR* w = make();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK& p = ply[0]->obj;
  struct Case {
    int32_t state;
    bool ground;
    float x, prevX;
    bool mounts;
  };
  for (const Case c : {Case{0, true, kWheelX, kWheelX, false}, Case{3, true, kWheelX, kWheelX, false},
                       Case{8, true, kWheelX, kWheelX, false}, Case{2, false, kWheelX, kWheelX, false},
                       Case{2, true, kWheelX + 4.0f, kWheelX + 4.0f, false},
                       Case{2, true, kWheelX + 3.5f, kWheelX + 3.5f, true},
                       Case{9, true, kWheelX + 6.0f, kWheelX - 6.0f, true}}) {
    ply[0]->state = c.state;
    ply[0]->holder = {};
    p.moveFlags = c.ground ? (p.moveFlags | kGmMoveGround) : (p.moveFlags & ~kGmMoveGround);
    p.pos.x = c.x;
    p.prevPos.x = c.prevX;
    w->rider = {};
    restart();
    touchTop(w);
    EXPECT_EQ(!lines("ply rideWheel").empty(), c.mounts) << c.state << " " << c.x;
    EXPECT_EQ(gmObjGet(w->rider) != nullptr, c.mounts);
  }
  // Record flag 0x4 clear: the camera moves with the ride.
  EXPECT_EQ(lines("ply rideWheel"), std::vector<std::string>{"ply rideWheel 0 1"});
  EXPECT_TRUE(w->so.box[2].flags & kGmHitDisabled);
  EXPECT_TRUE(w->so.obj.flags & kGmObjNoCull);
}

TEST_F(GmkGearWheelTest, RollIsCutAtHomeAndFreeTowardAnUnsetLimit) {
  GM_GMK_GEAR* w = make();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(w->limitX, 2147483648.0f);
  o->pos.x = w->so.initX;
  gmGmkGearWheelRoll(o, 5.0f);  // toward the limit: free
  EXPECT_EQ(o->groundSpeed, 5.0f);
  EXPECT_EQ(w->step, -160);
  gmGmkGearWheelRoll(o, -5.0f);  // past home: cut to 0, the wheel still turns
  EXPECT_EQ(o->groundSpeed, 0.0f);
  EXPECT_EQ(w->step, 160);
  o->pos.x = w->so.initX + 3.0f;
  gmGmkGearWheelRoll(o, -5.0f);
  EXPECT_EQ(o->groundSpeed, -3.0f);
  // A limit set by a marker: cut there, and it is then at its limit.
  w->limitX = w->so.initX + 10.0f;
  gmGmkGearWheelRoll(o, 20.0f);
  EXPECT_EQ(o->groundSpeed, 7.0f);
  EXPECT_FALSE(gmGmkGearWheelAtLimit(o));
  o->pos.x = w->limitX;
  EXPECT_TRUE(gmGmkGearWheelAtLimit(o));
}

TEST_F(GmkGearWheelTest, StillRiderIsLetGoAfter180FramesAndAFastReturnShakes) {
  GM_GMK_GEAR* w = make();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK& p = ply[0]->obj;
  ply[0]->state = 2;
  p.moveFlags |= kGmMoveGround;
  p.pos.x = p.prevPos.x = kWheelX;
  touchTop(w);
  ASSERT_NE(gmObjGet(w->rider), nullptr);
  // Running left on top rolls the wheel right, away from home.
  p.groundSpeed = -4.0f;
  steps(40);
  EXPECT_GT(o->pos.x, w->so.initX + 100.0f);
  EXPECT_EQ(o->groundSpeed, 4.0f);
  p.groundSpeed = 0.0f;
  steps(179);
  EXPECT_NE(gmObjGet(w->rider), nullptr);
  step();
  EXPECT_EQ(gmObjGet(w->rider), nullptr);
  // Then it rolls home, gathering speed up to 4: arriving at 3.5 or more
  // it shakes.
  float top = 0.0f;
  for (int i = 0; i < 400 && o->pos.x != w->so.initX; ++i) {
    step();
    top = std::max(top, std::fabs(o->groundSpeed));
  }
  EXPECT_EQ(o->pos.x, w->so.initX);
  EXPECT_GE(top, 3.5f);
  EXPECT_GT(o->shakeTimer, 0.0f);
}

TEST_F(GmkGearWheelTest, CrankPushesTheRiderAndAShortRewindKeepsItsStepIn16Bits) {
  GM_GMK_GEAR* w = make();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // A big gear with a rewind time of one second: 0x10000 / 30 a frame.
  GM_OBJ_WORK* go = spawn(GmkRec{.type = kGmGmkBigGearType, .x = kWheelX + 300.0f, .y = 1000.0f, .p = {0, 0, 1, 1}});
  ASSERT_NE(go, nullptr);
  go->killTest = nullptr;
  GM_GMK_GEAR* g = gmGmkWork<GM_GMK_GEAR>(go);
  EXPECT_EQ(g->rewindRate, 0x10000 / 30);
  GM_OBJ_WORK& p = ply[0]->obj;
  ply[0]->state = 2;
  p.moveFlags |= kGmMoveGround;
  p.pos.x = p.prevPos.x = kWheelX;
  touchTop(w);
  ASSERT_NE(gmObjGet(w->rider), nullptr);
  w->gear = go->handle;
  gmGmkGearWheelMesh(o, 3.0f, -2.0f);
  EXPECT_EQ(ply[0]->cameraOffset[0], 3.0f);
  EXPECT_TRUE(o->word[0].u & 0x1u);
  p.groundSpeed = 0.0f;
  step();
  EXPECT_EQ(p.groundSpeed, -0.0625f);  // pushed toward -4
  steps(99);
  EXPECT_EQ(p.groundSpeed, -4.0f);
  // The gear has run down: the wheel rocks to rest with its rider ...
  g->progress = 0;
  steps(3);
  EXPECT_TRUE(o->word[0].u & 0x2u);
  // ... who steps off: with a rewind time the wheel waits 60 frames, then
  // the gear turns it back. 32 x 2184 a frame would wrap the 16-bit step.
  ply[0]->holder = {};
  steps(62);
  EXPECT_EQ(o->word[0].u & 0x2u, 0u);
  steps(2);
  EXPECT_EQ(w->step, 32767);  // held at 0x7FFF (turned back: record flags 0)
  EXPECT_EQ(byte11(), 0) << "a wheel with a rewind time is not finished";
}

TEST_F(GmkGearWheelTest, BigGearMeshesOnlyWithItsOwnPairAtTheLimit) {
  GM_OBJ_WORK* wo = spawn(GmkRec{.type = kGmGmkGearWheelType, .x = kWheelX, .y = kGmkFloorY - 8.0f, .p = {0, 0, 7}});
  ASSERT_NE(wo, nullptr);
  wo->killTest = nullptr;
  GM_GMK_GEAR* w = gmGmkWork<GM_GMK_GEAR>(wo);
  GM_OBJ_WORK& p = ply[0]->obj;
  ply[0]->state = 2;
  p.moveFlags |= kGmMoveGround;
  p.pos.x = p.prevPos.x = kWheelX;
  touchTop(w);
  ASSERT_NE(gmObjGet(w->rider), nullptr);
  struct Case {
    uint8_t pair;
    bool atLimit;
    bool meshes;
  };
  for (const Case c : {Case{9, true, false}, Case{7, false, false}, Case{7, true, true}}) {
    restart();
    GM_OBJ_WORK* go = spawn(GmkRec{.type = kGmGmkBigGearType, .x = kWheelX + 200.0f, .y = 1000.0f, .p = {5, 3, c.pair, 0}});
    ASSERT_NE(go, nullptr);
    go->killTest = nullptr;
    GM_GMK_GEAR* g = gmGmkWork<GM_GMK_GEAR>(go);
    w->limitX = c.atLimit ? wo->pos.x : wo->pos.x + 100.0f;
    const float camX = ply[0]->cameraOffset[0];
    g->so.box[1].onAttack(&g->so.box[1], &w->so.box[0]);
    EXPECT_EQ(gmObjGet(g->wheel) == wo, c.meshes) << int(c.pair) << " " << c.atLimit;
    EXPECT_EQ(go->main2 == gmGmkBigGearAlign, c.meshes);
    EXPECT_EQ((wo->word[0].u & 0x1u) != 0, c.meshes);
    int gear2 = 0;
    for (const std::string& cue : cues()) gear2 += cue == "Gear2";
    EXPECT_EQ(gear2, c.meshes ? 1 : 0);
    if (c.meshes) {
      EXPECT_EQ(ply[0]->cameraOffset[0], camX + 5.0f);
    }
    wo->word[0].u &= ~0x1u;
    kill(go->handle);
  }
}

TEST_F(GmkGearWheelTest, FinishedWheelComesBackTurnedAndSettled) {
  GM_GMK_GEAR* w = make(0, 1);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  EXPECT_TRUE(w->so.stageFlags & 0x1u);
  w->rockAngle = 40;
  steps(10);
  EXPECT_EQ(w->rockAngle, 30);
  EXPECT_EQ(o->groundSpeed, 0.0f);
}

}  // namespace
}  // namespace gmktest
