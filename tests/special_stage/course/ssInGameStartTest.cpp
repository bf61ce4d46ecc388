// The in-game special stage reached the way the program reaches it: the game
// start with the special-stage flag loads the synthetic stage, and the
// special-stage start builds the course, puts the players on its first node
// and makes the controller last; a player runs along the straight piece and
// the camera's special follow reads its course.
#include <gtest/gtest.h>

#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyWork.h"
#include "special_stage/course/ssCourseCtrl.h"
#include "special_stage/loop/ssGameHooks.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/course/ssPlayer.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/writers/stages/courseWriter.h"

namespace {

class SsInGameStartTest : public gmtest::PlyStageTest {
 protected:
  void SetUp() override {
    PlyStageTest::SetUp();
    GM_GAME_HOOKS h = gmGameHooks();
    ssGameHooksFill(&h);
    gmGameHooksSet(h);
  }
  void TearDown() override {
    gmMapCollSetHooks({});
    PlyStageTest::TearDown();
    ssCourseRelease();
    ssCourseCtrl = SS_COURSE_CTRL{};
  }
  // The game start as the next-stage scene leaves it for a special stage
  // (its flags: special stage, and the pad steers, 0x1), with pad 0 plugged
  // in throughout: the special stage allows the pause at once, and a
  // missing pad opens it. Runs until the stage has started.
  void specialStart() {
    gmGameFlags |= kGmGfSpecial | 0x1u;
    kyPadInit(kyPads, kKyPadCount);
    const PlPadState rest{};
    plInputHeadlessSetPad(0, &rest);
    kyPadUpdate(kyPads, kKyPadCount);
    kySrand(1);
    gmRand2Seed = 0;
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmStageNo = 4;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = 1;
    gmStartValue[0] = 0;
    gmStartValue[1] = 1;
    writeStage(4, 0, 1);
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    ASSERT_EQ(gmObjSys.pauseDepth, 0);
  }
};

TEST_F(SsInGameStartTest, TheStartBuildsTheCourseAndTheLeadRunsIt) {
  ASSERT_NO_FATAL_FAILURE(specialStart());
  ASSERT_TRUE(gmGameFlags & kGmGfSpecial);
  const SS_COURSE_PATH* node = ssCourseFirstNode();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(ssCourseTask(), nullptr);
  // The controller task was made after both players.
  GM_OBJ_WORK* lead = gmPlayerObjects[0];
  GM_OBJ_WORK* partner = gmPlayerObjects[1];
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(ssPlayerPath(lead), node);
  EXPECT_EQ(ssPlayerPath(partner), node);
  EXPECT_EQ(ssCourseNodeObjectCount(node), 1);
  // Up held: the lead runs along +x on the floor of the pipe.
  PlPadState pad{};
  pad.buttons = kKyPadUp;
  const float startX = lead->pos.x;
  for (int f = 0; f < 60; ++f) padFrame(pad);
  EXPECT_GT(lead->pos.x, startX + 50.0f);
  EXPECT_NEAR(lead->pos.y, -197.0f, 1.0f);
  EXPECT_EQ(ssPlayerPath(lead), node);
  // The camera's special follow gets the lead's course.
  GM_VEC3 forward{}, normal{};
  ASSERT_NE(gmGameHooks().ssPlayerCourse, nullptr);
  EXPECT_EQ(gmGameHooks().ssPlayerCourse(lead, &forward, &normal), node);
  EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
  stageEnd();
  // The teardown released the course and ended the controller.
  EXPECT_EQ(ssCourseFirstNode(), nullptr);
  EXPECT_EQ(ssCourseTask(), nullptr);
  EXPECT_EQ(ssCourseStatus() & kSsCourseEnded, kSsCourseEnded);
}


// A homing target held while the lead jumps on pad input gets one lock-on
// marker (not one a frame); a new target gets its own (the old one's marker
// fades out on its own).
TEST_F(SsInGameStartTest, AJumpMarksEachHomingTargetOnce) {
  ASSERT_NO_FATAL_FAILURE(specialStart());
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  ASSERT_NE(lead, nullptr);
  static GM_HIT_BOX box;
  gmHitBoxSet(&box, -8, -8, 8, 8, -8, 8);
  const auto target = [&] {
    GM_OBJ_WORK* t = gmObjCreate(0x1500, 3, 2, sizeof(GM_OBJ_WORK));
    t->kind = 2;
    t->flags |= kGmObjNoCull;
    t->boxes = &box;
    t->boxCount = 1;
    t->pos = lead->obj.pos;
    return t;
  };
  const auto markers = [](const GM_OBJ_WORK* t) {
    int n = 0;
    for (const GM_OBJ_WORK* o = gmObjList(); o; o = o->next) n += gmObjGet(o->parent) == t;
    return n;
  };
  GM_OBJ_WORK* first = target();
  lead->target = gmObjHandle(first);
  PlPadState pad{};
  pad.buttons = kKyPadA;
  padFrame(pad);
  ASSERT_EQ(lead->state, 17);
  pad.buttons = 0;
  for (int f = 0; f < 3; ++f) padFrame(pad);
  EXPECT_EQ(markers(first), 1);
  GM_OBJ_WORK* second = target();
  lead->target = gmObjHandle(second);
  padFrame(pad);
  EXPECT_EQ(markers(second), 1);
  lead->target = {};
  stageEnd();
}

// The block map on the in-game special stage, with the slot the program's
// wiring fills: while the lead (a special-stage player) has not switched its
// own movement off, a body that lands takes its z angle from the gravity
// angle (0 here: the special stage's players steer by their course and never
// write it), and one wedged on a steep rise under an overhang, whose turned
// side probe meets the overhang from below, keeps its ground speed. With the
// lead's switch set the zone rules hold: the landing keeps its tilt and the
// wedge stops the ground speed.
TEST_F(SsInGameStartTest, OnTheBlockMapASteepRiseKeepsGroundSpeedAndLandingFollowsTheGravity) {
  GM_MAP_COLL_HOOKS hooks{};
  gmPlyMapCollHooksFill(&hooks);
  gmMapCollSetHooks(hooks);
  ASSERT_NO_FATAL_FAILURE(specialStart());
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  ASSERT_NE(lead, nullptr);
  ASSERT_EQ(gmGravityAngle, 0);
  // A flat floor at y 704, a steep rise from x 1200 and an overhang above
  // its top.
  collfix::Course c(40, 20);
  c.floorAt(512, 704).flatTo(1200).slope(0xd800, 48).flatTo(2048);
  c.box(1232, 560, 1320, 622);
  mapLoad(c.build());
  struct Seen {
    uint16_t landed;
    uint32_t moveFlags;
    float groundSpeed;
  };
  // A body dropped tilted onto the floor; then, following the ground, sent
  // up the rise into the overhang.
  const auto run = [&](bool zoneRules) {
    if (zoneRules) lead->status |= kGmPlyStSpecialOff;
    else lead->status &= ~kGmPlyStSpecialOff;
    GM_OBJ_WORK* o = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    o->flags |= kGmObjNoCull;
    gmObjSetMapBox(o, -6, -12, 6, 13);
    o->move = gmObjMove;
    o->pos = {800.0f, 650.0f, 0.0f};
    o->angle[2] = 0x0800;
    o->speed = {0.0f, 4.0f, 0.0f};
    for (int f = 0; f < 30 && !(o->moveFlags & kGmMoveGround); ++f) flowFrame();
    EXPECT_TRUE(o->moveFlags & kGmMoveGround);
    Seen seen{o->angle[2], 0, 0.0f};
    o->moveFlags |= kGmMoveGroundSpeed;
    o->pos = {1180.0f, 704.0f - 13.0f, 0.0f};
    o->groundSpeed = 3.0f;
    for (int f = 0; f < 40; ++f) flowFrame();
    seen.moveFlags = o->moveFlags;
    seen.groundSpeed = o->groundSpeed;
    EXPECT_EQ(o->angle[2], 0xd800);  // on the rise
    o->flags |= kGmObjKill;
    flowFrame();
    return seen;
  };
  const uint32_t wedged = kGmMoveGround | kGmMoveWallAhead;
  const Seen special = run(false);
  EXPECT_EQ(special.landed, 0);  // 0x2000 - ((gravity + 0xE000) & 0x3FFF)
  EXPECT_EQ(special.moveFlags & wedged, wedged);
  EXPECT_EQ(special.groundSpeed, 3.0f);
  const Seen zone = run(true);
  EXPECT_EQ(zone.landed, 0x0800);
  EXPECT_EQ(zone.moveFlags & wedged, wedged);
  EXPECT_EQ(zone.groundSpeed, 0.0f);
  lead->status &= ~kGmPlyStSpecialOff;
  stageEnd();
}

}  // namespace
