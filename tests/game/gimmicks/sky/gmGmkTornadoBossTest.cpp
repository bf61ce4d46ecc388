// The tornado in the boss stage: the course change and the boss idle with
// the requests of the bosses, the hooks, the release, the free flight and
// its scroll push, the dive, and the last run to the target marker, the
// guide's ride, both jumps off and the finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSnm.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/worlds/gmTornadoRequests.h"

namespace gmktest {
namespace {

// The boss as the tornado sees it: part 0's hit points (or no part) and the
// boss stage's scroll speed.
struct TornadoBoss {
  static inline bool live = false;
  static inline int32_t hp = 0;
  static int32_t find(int32_t id, int32_t* out) {
    if (!live || id != 0) return 0;
    *out = hp;
    return 1;
  }
};

class GmkTornadoBossTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    savedHooks = gmGmkHooks();
    GM_GMK_HOOKS h = savedHooks;
    h.bossPartHitPoints = TornadoBoss::find;
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    gmGmkHooksSet(savedHooks);
    TornadoBoss::live = false;
    gmGmkScroll.speed = 0.0f;
    GmkWorld::TearDown();
  }
  // The stage with the tornado at (x, y), its crew on board; the recorders
  // start after the boarding.
  // With `models`, the tornado's model set (body, propeller, guide; motions
  // 0 to 16 of 300 frames) is kept first.
  GM_GMK_TORNADO* tornadoIn(int stage, bool models = false, float x = 800.0f, float y = 900.0f) {
    begin(stage);
    if (models) modelSet(kGmGmkTornadoModelSlot, 3, std::vector<float>(17, 300.0f), kGmGmkTornadoMotionSlot);
    GM_OBJ_WORK* o = spawn(GmkRec{.type = 583, .x = x, .y = y});
    restart();
    if (!o) return nullptr;
    gmCameraBounds().left = 600;
    gmCameraBounds().right = 1200;
    gmCameraBounds().top = 0;
    gmCameraBounds().bottom = 4000;
    return gmGmkWork<GM_GMK_TORNADO>(o);
  }
  // A stage 15 tornado sent to a target at (2000, 700) and standing there
  // with the lead riding it, one state step later (null when it cannot be
  // made).
  GM_GMK_TORNADO* atTheTarget(bool models) {
    GM_GMK_TORNADO* w = tornadoIn(15, models);
    if (!w || !spawn(GmkRec{.type = kGmGmkTornadoTargetType, .x = 2000.0f, .y = 700.0f})) return nullptr;
    gmGmkTornadoToTarget(w);
    w->so.obj.pos = GM_VEC3{2000.0f, 700.0f, w->so.obj.pos.z};
    ply[0]->state = 153;
    ply[0]->motion = 161;
    states(w);
    return w;
  }
  // Runs the tornado's state n times (no more once it has none).
  static void states(GM_GMK_TORNADO* w, int n = 1) {
    for (int i = 0; i < n && w->state; ++i) w->state(w);
  }
  static int countOfType(uint32_t type) {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (!(o->flags & (kGmObjKill | kGmObjKillNext)) && gmGmkType(o) == int32_t(type)) ++n;
    return n;
  }
  GM_GMK_HOOKS savedHooks{};
};

TEST_F(GmkTornadoBossTest, CourseRequestSeatsTheLeadBeforeMoving) {
  struct Case {
    const char* name;
    int32_t leadState;
    uint32_t status;
    std::vector<std::string> ply;
    bool moves;
  };
  const Case cases[] = {
      {"at the cockpit: ride first", 0, kGmTornadoAtCockpit, {"ply tornadoEnter 0 153"}, true},
      {"asked again: ride first", 0, kGmTornadoReqCourse, {"ply tornadoEnter 0 153"}, true},
      {"riding already", 153, 0, {}, true},
      {"off board: flies back, no move", 0, 0, {"ply changeState 0 99"}, false},
      {"flying back: waits", 99, 0, {}, false},
  };
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmStageNo = 12;  // a course change in the act
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    o->pos = GM_VEC3{800.0f, 900.0f, o->pos.z};
    w->courseOffset[0] = -128.0f;
    w->courseOffset[1] = 96.0f;
    ply[0]->state = c.leadState;
    // The camera's follow point held 300 above what it shows, as when it
    // follows a lead held high over the top of the map.
    if (GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex)) cam->base.y = cam->viewCentre.y + 300.0f;
    gmGmkTornadoToCourse(w);
    w->status = (w->status & ~(kGmTornadoAtCockpit | kGmTornadoReqCourse)) | c.status;
    EXPECT_EQ(w->state, gmGmkTornadoStCourse);
    EXPECT_TRUE(w->status & kGmTornadoBusy);
    states(w);
    EXPECT_EQ(lines("ply "), c.ply);
    EXPECT_EQ(o->speed.x != 0.0f || o->speed.y != 0.0f, c.moves);
    if (c.moves) {
      // The view centre + the offset; y the offset below the middle of
      // the view shown, not below the follow point.
      const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
      ASSERT_NE(cam, nullptr);
      EXPECT_FLOAT_EQ(w->targetPoint[0], gmCameraViewCenterX() - 128.0f);
      EXPECT_FLOAT_EQ(w->targetPoint[1], 96.0f - cam->viewCentre.y);
    }
  }
  gmStageNo = 15;
}

TEST_F(GmkTornadoBossTest, ArrivalIdlesAndReportsReadyEveryFrame) {
  struct Case {
    const char* name;
    int stage;
    bool live;
    int32_t hp;
    bool super;
    int32_t notStage12;
    std::vector<std::string> ply;
  };
  const Case cases[] = {
      {"the act", 12, false, 0, false, 1, {}},
      {"boss with 3 left", 15, true, 3, false, 1, {}},
      {"boss on its last hit", 15, true, 1, false, 0, {}},
      {"boss beaten: the super lead reverts", 15, true, 0, true, 1, {"ply revertForm 0 "}},
  };
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    gmStageNo = uint16_t(c.stage);  // the act's rules on the boss stage's course
    w->notStage12 = 1;
    TornadoBoss::live = c.live;
    TornadoBoss::hp = c.hp;
    ply[0]->state = 153;
    ply[0]->status = (ply[0]->status & ~kGmPlyStSuper) | (c.super ? kGmPlyStSuper : 0u);
    gmGmkTornadoToCourse(w);
    w->status |= kGmTornadoReqRelease;
    // Standing on the target already.
    const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
    ASSERT_NE(cam, nullptr);
    w->courseOffset[0] = -128.0f;
    w->courseOffset[1] = 64.0f;
    o->pos.x = gmCameraViewCenterX() - 128.0f;
    o->pos.y = 64.0f - cam->viewCentre.y;
    states(w);
    EXPECT_EQ(w->state, gmGmkTornadoStBossIdle);
    EXPECT_EQ(w->status & (kGmTornadoBusy | kGmTornadoReqRelease), 0u);
    EXPECT_EQ(w->notStage12, c.notStage12);
    EXPECT_EQ(lines("ply "), c.ply);
    for (int f = 0; f < 3; ++f) {
      w->status &= ~kGmTornadoReady;  // as a boss reads and clears it
      states(w);
      EXPECT_TRUE(w->status & kGmTornadoReady) << "frame " << f;
    }
    EXPECT_EQ(w->state, gmGmkTornadoStBossIdle);
  }
  gmStageNo = 15;
}

TEST_F(GmkTornadoBossTest, IdleTakesOneRequestAFrame) {
  struct Case {
    const char* name;
    uint32_t request;
    int32_t leadState, leadMotion;
    std::vector<std::string> ply;
    GM_TORNADO_FUNC next;
    uint32_t leadWord0;
  };
  const Case cases[] = {
      {"catch", kGmTornadoReqCatch, 153, 0, {"ply tornadoEnter 0 151"}, gmGmkTornadoStBossIdle, 0},
      {"catch, held already", kGmTornadoReqCatch, 151, 0, {}, gmGmkTornadoStBossIdle, 0},
      {"motion 157", kGmTornadoReqMotion157, 153, 0, {"ply setMotion 0 157"}, gmGmkTornadoStBossIdle, 0},
      {"motion 157, playing it", kGmTornadoReqMotion157, 153, 157, {}, gmGmkTornadoStBossIdle, 0},
      {"end of 158", kGmTornadoReqMotionEnd, 153, 158, {}, gmGmkTornadoStBossIdle, 1},
      {"end of 158, not playing it", kGmTornadoReqMotionEnd, 153, 157, {}, gmGmkTornadoStBossIdle, 0},
      {"to the target", kGmTornadoReqPilotless, 153, 0, {}, gmGmkTornadoStTarget, 0},
      {"release", kGmTornadoReqRelease, 153, 0, {}, gmGmkTornadoStRelease, 0},
      {"free flight", kGmTornadoReqFree, 153, 0, {}, gmGmkTornadoStBossFly, 0},
  };
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    w->state = gmGmkTornadoStBossIdle;
    w->status = c.request | kGmTornadoFreeFlying;
    o->moveFlags |= 0x1F00u;
    ply[0]->state = c.leadState;
    ply[0]->motion = c.leadMotion;
    ply[0]->obj.word[0].u = 0;
    states(w);
    EXPECT_EQ(lines("ply "), c.ply);
    EXPECT_EQ(w->state, c.next);
    // The pilotless request stays: it marks the flight to the target.
    EXPECT_EQ(w->status & c.request, c.request & kGmTornadoReqPilotless) << "the request is taken";
    EXPECT_FALSE(w->status & kGmTornadoReady) << "not ready in the frame of a request";
    EXPECT_EQ(ply[0]->obj.word[0].u, c.leadWord0);
    if (c.next == gmGmkTornadoStBossFly) {
      EXPECT_TRUE(w->status & kGmTornadoFreeFlying);
      EXPECT_EQ(o->moveFlags & 0x1F00u, 0u);
    }
    if (c.next == gmGmkTornadoStTarget) {
      EXPECT_FALSE(w->status & kGmTornadoFreeFlying);
    }
  }
}

TEST_F(GmkTornadoBossTest, NotReadyWhileAHookRunsOrTheCatchPlays) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  for (uint32_t request : {kGmTornadoReqClimb, kGmTornadoReqDescend}) {
    SCOPED_TRACE(request);
    w->state = gmGmkTornadoStBossIdle;
    w->status = request;
    states(w);
    EXPECT_EQ(w->status & request, 0u);
    int frames = 1;
    for (; w->hook && frames < 400; ++frames) {
      EXPECT_FALSE(w->status & kGmTornadoReady);
      states(w);
    }
    EXPECT_EQ(w->hook, nullptr) << "the hook ends at the post effect's goal";
    EXPECT_FALSE(w->status & kGmTornadoPfxAtGoal);
    states(w);
    EXPECT_TRUE(w->status & kGmTornadoReady);
  }
  // The catch animation (phase 13) keeps the ready report off too.
  gmGmkTornadoCatchLead();
  EXPECT_EQ(w->phase, kGmTornadoPhaseCatch);
  states(w);
  EXPECT_FALSE(w->status & kGmTornadoReady);
}

TEST_F(GmkTornadoBossTest, CatchPlaysTornade08OncePerWindowThenTheEngine) {
  GM_GMK_TORNADO* w = tornadoIn(15, true);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->so.obj.model, nullptr);
  w->state = gmGmkTornadoStBossIdle;
  w->status = 0;
  w->phase = kGmTornadoPhaseCatch;
  restart();
  for (float f : {0.0f, 50.0f, 55.0f, 60.0f, 75.0f, 100.0f, 110.0f, 125.0f, 185.0f, 190.0f, 205.0f, 229.0f, 230.0f,
                  240.0f, 260.0f}) {
    w->so.obj.model->motionFrame[0] = f;
    states(w);
    EXPECT_FALSE(w->status & kGmTornadoReady) << f;
  }
  EXPECT_EQ(cues(), (std::vector<std::string>{"Tornade08", "Tornade08", "Tornade08", "Tomado01"}));
}

TEST_F(GmkTornadoBossTest, ReleaseWaitsUntilTheLeadIsOff) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  // Held: let go (state 152); flight resumes once the lead has left it.
  ply[0]->state = 151;
  w->status = kGmTornadoReqCourse;
  gmGmkTornadoToRelease(w);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 0 152"});
  states(w, 5);
  EXPECT_EQ(w->state, gmGmkTornadoStRelease);
  ply[0]->state = 17;
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_FALSE(w->status & kGmTornadoReqCourse);
  // Riding: the ride's end word.
  ply[0]->state = 153;
  ply[0]->reaction[0] = 0.0f;
  gmGmkTornadoToRelease(w);
  EXPECT_FLOAT_EQ(ply[0]->reaction[0], 1.0f);
}

TEST_F(GmkTornadoBossTest, FreeFlightTakesTheBossRequests) {
  struct Case {
    const char* name;
    uint32_t request;
    GM_TORNADO_FUNC next;
    std::vector<std::string> ply;
  };
  const Case cases[] = {
      {"to the target", kGmTornadoReqPilotless, gmGmkTornadoStTarget, {}},
      {"release", kGmTornadoReqRelease, gmGmkTornadoStRelease, {}},
      {"course", kGmTornadoReqCourse, gmGmkTornadoStCourse, {"ply tornadoEnter 0 153"}},
  };
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ply[0]->state = 0;
    w->state = gmGmkTornadoStBossFly;
    w->status = kGmTornadoFreeFlying | c.request;
    w->phase = w->prevPhase = kGmTornadoPhaseShakeLight;
    states(w);
    EXPECT_EQ(w->state, c.next);
    EXPECT_FALSE(w->status & kGmTornadoFreeFlying);
    EXPECT_EQ(w->phase, 0);
    EXPECT_EQ(lines("ply "), c.ply);
  }
  // The action button asks for the dash, which takes the request.
  w->state = gmGmkTornadoStBossFly;
  w->status = kGmTornadoFreeFlying;
  ply[0]->state = 0;
  ply[0]->pressed = 0x4000;
  states(w);
  EXPECT_FALSE(w->status & kGmTornadoDashRequest);
}

TEST_F(GmkTornadoBossTest, BossSteeringFollowsTheScroll) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmGmkScroll.speed = 1.0f;
  ply[0]->state = 0;
  ply[0]->pressed = 0;
  o->pos.x = 800.0f;
  // Right: +0.4 a frame up to the boss scroll + 0.4.
  ply[0]->held = 8;
  std::vector<float> accel;
  for (int i = 0; i < 5; ++i) {
    o->rideDisp.x = 0.0f;
    gmGmkTornadoSteerBoss(w);
    accel.push_back(w->pushAccel[0]);
    EXPECT_FLOAT_EQ(o->rideDisp.x, w->pushAccel[0]);
  }
  EXPECT_NEAR(accel[0], 0.4f, 1e-5f);
  EXPECT_NEAR(accel[1], 0.8f, 1e-5f);
  EXPECT_NEAR(accel[4], 1.4f, 1e-5f);
  // Let go: down by 0.8 a frame; holding left: by 1.6.
  ply[0]->held = 0;
  gmGmkTornadoSteerBoss(w);
  EXPECT_NEAR(w->pushAccel[0], 0.6f, 1e-5f);
  ply[0]->held = 4;
  gmGmkTornadoSteerBoss(w);
  EXPECT_EQ(w->pushAccel[0], 0.0f);
  // Near the left bound holding right: the cap at once.
  o->pos.x = 605.0f;
  ply[0]->held = 8;
  gmGmkTornadoSteerBoss(w);
  EXPECT_NEAR(w->pushAccel[0], 1.4f, 1e-5f);
  // Up and down at 4.
  ply[0]->held = 2;
  gmGmkTornadoSteerBoss(w);
  EXPECT_FLOAT_EQ(o->speed.y, 4.0f);
  ply[0]->held = 1;
  gmGmkTornadoSteerBoss(w);
  EXPECT_FLOAT_EQ(o->speed.y, -4.0f);
  ply[0]->held = 0;
  gmGmkTornadoSteerBoss(w);
  EXPECT_FLOAT_EQ(o->speed.y, -3.6f);
}

TEST_F(GmkTornadoBossTest, BossScrollPushesTheTornado) {
  struct Case {
    const char* name;
    float x;
    uint32_t status;
    int32_t leadState;
    float disp;
    bool pushed;
  };
  const Case cases[] = {
      {"behind the left bound + 4", 602.0f, 0, 0, 1.5f + 2.0f, true},
      {"course change", 800.0f, kGmTornadoBusy, 0, 1.5f + 2.0f, true},
      {"course change, lead flying back", 800.0f, kGmTornadoBusy, 99, 1.5f, false},
      {"to the target: held", 800.0f, kGmTornadoReqPilotless, 0, 0.0f, true},
      {"otherwise", 800.0f, 0, 0, 1.5f, false},
  };
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmGmkScroll.speed = 2.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->pos.x = c.x;
    o->speed.x = 0.0f;
    o->rideDisp.x = 1.5f;
    w->status = c.status;
    ply[0]->state = c.leadState;
    ply[0]->status |= kGmPlyStPush;
    ply[0]->pushValue = 2.0f;
    gmGmkTornadoBossScroll(w);
    EXPECT_FLOAT_EQ(o->rideDisp.x, c.disp);
    EXPECT_EQ(bool(w->status & kGmTornadoBossPushed), c.pushed);
    if (c.x > 602.0f) {
      EXPECT_FALSE(ply[0]->status & kGmPlyStPush) << "the lead's push is the tornado's";
      EXPECT_EQ(ply[0]->pushValue, 0.0f);
    }
  }
  // At the left bound the lead facing and holding right takes the scroll
  // speed as its push.
  ply[0]->state = 153;
  ply[0]->held = 8;
  ply[0]->obj.dispFlags &= ~kGmDispMirrorX;
  o->pos.x = 610.0f;
  w->status = 0;
  gmGmkTornadoClampView(w);
  EXPECT_TRUE(ply[0]->status & kGmPlyStPush);
  EXPECT_FLOAT_EQ(ply[0]->pushValue, 2.0f);
  o->pos.x = 616.0f;
  gmGmkTornadoClampView(w);
  EXPECT_FALSE(ply[0]->status & kGmPlyStPush);
}

TEST_F(GmkTornadoBossTest, DiveDropsBackThenClimbsAwayIntoTheDepth) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // The top speed by the side of the view centre.
  o->pos.x = gmCameraViewCenterX() + 10.0f;
  gmGmkTornadoToDive(w);
  EXPECT_FLOAT_EQ(w->diveCap, 4.0f);
  o->pos.x = gmCameraViewCenterX() - 10.0f;
  ply[0]->state = 0;
  w->status = 0;
  restart();
  gmGmkTornadoToDive(w);
  EXPECT_FLOAT_EQ(w->diveCap, 8.0f);
  EXPECT_FLOAT_EQ(w->diveTimer, 40.0f);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply changeState 0 99"}) << "off the cockpit: flies back";
  states(w, 3);
  EXPECT_FLOAT_EQ(w->diveTimer, 40.0f) << "nothing while the lead flies back";
  // Back on board: caught and the drop back begins.
  ply[0]->state = 0;
  restart();
  states(w);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 0 151"});
  EXPECT_FLOAT_EQ(w->diveTimer, 39.0f);
  EXPECT_NEAR(o->speed.x, -1.1f, 1e-5f);
  states(w, 38);
  EXPECT_NEAR(o->speed.x, -4.8f, 1e-4f);
  states(w);
  EXPECT_FLOAT_EQ(w->diveTimer, -20.0f) << "at 0 the timer turns to -20";
  states(w, 20);
  EXPECT_FLOAT_EQ(w->diveTimer, 0.0f);
  EXPECT_NEAR(o->speed.x, -2.8f, 1e-4f);
  states(w, 200);
  EXPECT_FLOAT_EQ(o->speed.x, 8.0f);
  EXPECT_FLOAT_EQ(w->diveClimb, 10.0f);
  EXPECT_FLOAT_EQ(o->pos.z, 450.0f);
  EXPECT_FLOAT_EQ(o->speed.y, 12.0f);
  EXPECT_EQ(w->pitch, 14563);
  EXPECT_EQ(w->roll, 40 * 64);
  EXPECT_EQ(o->angle[0], 14563);
}

TEST_F(GmkTornadoBossTest, TargetIsTheMarkerOrZeroWithoutOne) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // Without a marker: (0, 0), reached at once; the guide is spawned there
  // and nothing is written to a marker.
  gmGmkTornadoToTarget(w);
  EXPECT_EQ(w->targetPoint[0], 0.0f);
  EXPECT_EQ(w->targetPoint[1], 0.0f);
  EXPECT_TRUE(w->status & kGmTornadoToTarget);
  ply[0]->state = 153;
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStGuide);
  GM_OBJ_WORK* guide = gmObjGet(w->guide);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->pos.x, 0.0f);
  EXPECT_TRUE(guide->flags & kGmObjNoCull);
  guide->flags |= kGmObjKill;
  // With a marker: its position, its first general word 1, speed 4.
  GM_OBJ_WORK* marker = spawn(GmkRec{.type = kGmGmkTornadoTargetType, .x = 2000.0f, .y = 700.0f});
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(gmGmkTornadoTarget(), marker);
  gmGmkTornadoToTarget(w);
  EXPECT_EQ(marker->word[0].i, 1);
  EXPECT_FLOAT_EQ(w->targetPoint[0], 2000.0f);
  EXPECT_FLOAT_EQ(w->targetPoint[1], 700.0f);
  EXPECT_FLOAT_EQ(w->seekSpeed, 4.0f);
  // The lead by the distance left.
  struct Case {
    const char* name;
    float x;
    int32_t state;
    bool aboard;
    std::vector<std::string> ply;
    bool ready, moves;
  };
  const Case cases[] = {
      {"far, riding: caught", 1000.0f, 153, true, {"ply tornadoEnter 0 151"}, false, true},
      {"far, not aboard: waits", 1000.0f, 0, false, {}, false, false},
      {"within 360: rides", 1700.0f, 151, true, {"ply tornadoEnter 0 153"}, false, true},
      {"within 120: gets ready to jump", 1900.0f, 153, true, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    w->state = gmGmkTornadoStTarget;
    o->pos.x = c.x;
    o->pos.y = 700.0f;
    o->speed.x = 0.0f;
    ply[0]->state = c.state;
    ply[0]->motion = 0;
    ply[0]->reaction[1] = 0.0f;
    ply[0]->obj.rideOn = c.aboard ? o->handle : GM_OBJ_HANDLE{};
    states(w);
    EXPECT_EQ(lines("ply "), c.ply);
    EXPECT_EQ(ply[0]->reaction[1] != 0.0f, c.ready);
    EXPECT_EQ(o->speed.x != 0.0f, c.moves);
  }
  ply[0]->obj.rideOn = {};
}

TEST_F(GmkTornadoBossTest, GuideCarriesTheTornadoThenTheLeadJumps) {
  GM_GMK_TORNADO* w = atTheTarget(true);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  ASSERT_EQ(w->state, gmGmkTornadoStGuide);
  GM_OBJ_WORK* guide = gmObjGet(w->guide);
  ASSERT_NE(guide, nullptr);
  ASSERT_NE(guide->model, nullptr);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  // The guide's node 1 as its model poses it: the tornado takes its place.
  auto* node = const_cast<KY_MATRIX*>(gmGmkTornadoGuideNode(guide));
  ASSERT_NE(node, nullptr);
  // Posed with the world's scale, which the body's own placement applies
  // again: the body takes the node's rotation alone.
  node->m[0] = node->m[5] = node->m[10] = 3.2f;
  node->m[15] = 1.0f;
  node->m[12] = 2100.0f;
  node->m[13] = -650.0f;
  guide->dispFlags &= ~kGmDispEnded;
  states(w);
  EXPECT_FLOAT_EQ(o->pos.x, 2100.0f);
  EXPECT_FLOAT_EQ(o->pos.y, 650.0f);
  EXPECT_FLOAT_EQ(o->moveDisp.x, 100.0f);
  EXPECT_TRUE(o->dispFlags & 0x1000000u);
  for (int k : {0, 5, 10}) EXPECT_FLOAT_EQ(w->model.postMatrix.m[k], 1.0f) << k;
  EXPECT_FLOAT_EQ(w->model.postMatrix.m[12], 0.0f);
  EXPECT_EQ(w->state, gmGmkTornadoStGuide);
  // The guide's motion ends: the lead jumps off at 15, the guide goes. The
  // move step after the guide's last step has made the previous position
  // the current one; the tornado still flies on at that step's speed.
  o->prevPos = o->pos;
  guide->dispFlags |= kGmDispEnded;
  restart();
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStExit);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply changeState 0 17"});
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, 15.0f);
  EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked) << "no boarding again";
  EXPECT_EQ(gmObjGet(ply[0]->holder), nullptr);
  EXPECT_FLOAT_EQ(o->speed.x, 100.0f) << "it flies on as the guide moved it";
  EXPECT_FALSE(o->dispFlags & 0x400000u);
  const GM_OBJ_HANDLE gh = w->guide;
  for (int i = 0; i < 10 && gmObjGet(gh); ++i) step();
  EXPECT_EQ(gmObjGet(gh), nullptr) << "the guide ends after its motion";
}

TEST_F(GmkTornadoBossTest, AGuideThatNeverMovesItStillSendsItAway) {
  // No model set: the guide has no motion and lets go at once, the tornado
  // where the target left it. It leaves to the left at the exit's cap, or
  // the partner would never jump and the act would not end.
  GM_GMK_TORNADO* w = atTheTarget(false);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  ASSERT_EQ(w->state, gmGmkTornadoStGuide);
  o->prevPos = o->pos;
  states(w);
  ASSERT_EQ(w->state, gmGmkTornadoStExit);
  EXPECT_FLOAT_EQ(o->speed.x, -8.0f);
}

TEST_F(GmkTornadoBossTest, ExitPilotJumpAndTheFinishOnce) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmCameraMgr.zoom = 1.5f;
  const float park = gmScrollOriginX() - 96.0f;
  // Leftward, no faster than 8.
  w->state = gmGmkTornadoStExit;
  o->pos.x = park + 200.0f;
  o->speed.x = -20.0f;
  states(w);
  EXPECT_FLOAT_EQ(o->speed.x, -8.0f);
  EXPECT_EQ(w->state, gmGmkTornadoStExit);
  // Past the park point: the partner jumps at 14.
  o->pos.x = park - 1.0f;
  restart();
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFinish);
  EXPECT_TRUE(w->status & kGmTornadoExitStopped);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply changeState 1 17"});
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, 14.0f);
  EXPECT_TRUE(ply[1]->box[kGmPlyBoxBody].flags & kGmHitActive);
  // A lost lead leaves the finish running.
  ply[0]->status |= kGmPlyStCarried;
  gmGmkTornadoFallCheck(w);
  ply[0]->status &= ~kGmPlyStCarried;
  EXPECT_EQ(w->state, gmGmkTornadoStFinish);
  // Nothing until the partner has landed; then once.
  const uint32_t stageFlags = gmStageFlags;
  ply[1]->obj.moveFlags &= ~kGmMoveGround;
  states(w, 3);
  EXPECT_EQ(gmStageFlags & 0xC00u, stageFlags & 0xC00u);
  EXPECT_EQ(countOfType(kGmGmkCloseType), 0);
  EXPECT_EQ(gmGmkTornadoCallAllowed(), 0);
  ply[1]->obj.moveFlags |= kGmMoveGround;
  ply[0]->mode |= 0x200000u;
  states(w, 3);
  EXPECT_EQ(gmStageFlags & 0xC00u, 0xC00u);
  EXPECT_EQ(countOfType(kGmGmkCloseType), 1);
  EXPECT_EQ(w->finished, 1);
  EXPECT_EQ(gmGmkTornadoCallAllowed(), 1);
  EXPECT_FALSE((ply[0]->status | ply[1]->status) & kGmPlyStInputLocked);
  EXPECT_FALSE(ply[0]->mode & 0x200000u);
  EXPECT_FLOAT_EQ(o->pos.x, park);
  // The left bound it closes in to lies 256 left of the view centre (the
  // byte's least), not inside the view.
  GM_GMK_CAMERA_LIMIT* lim = gmGmkCameraLimitLive.get();
  ASSERT_NE(lim, nullptr);
  EXPECT_EQ(lim->target[0], int32_t(gmCameraViewCenterX()) - 256);
  EXPECT_EQ(lim->so.obj.word[0].u, kGmGmkEdgeLeft);
}

TEST_F(GmkTornadoBossTest, ExitParksFromTheRightToo) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  const float park = gmScrollOriginX() - 96.0f;
  const float right = gmScrollOriginX() + gmCameraViewWidth() + 96.0f;
  // The guide let go of it moving right: it drifts on while in view...
  w->state = gmGmkTornadoStExit;
  o->pos.x = right - 10.0f;
  o->speed.x = 6.0f;
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStExit);
  EXPECT_FLOAT_EQ(o->speed.x, 6.0f);
  // ...and once past the right edge the partner jumps and the finish runs.
  o->pos.x = right + 1.0f;
  states(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFinish);
  EXPECT_TRUE(w->status & kGmTornadoExitStopped);
  ply[1]->obj.moveFlags |= kGmMoveGround;
  states(w);
  EXPECT_EQ(w->finished, 1);
  EXPECT_FLOAT_EQ(o->pos.x, park);
}

TEST(GmkTornadoFinishBytesTest, KeptToTheirByteRanges) {
  struct Case {
    float zoom;
    uint8_t expect[4];
  };
  const Case cases[] = {
      {1.0f, {uint8_t(int8_t(-95)), uint8_t(int8_t(-53)), 191, 107}},
      {1.5f, {uint8_t(int8_t(-128)), uint8_t(int8_t(-80)), 255, 161}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    uint8_t b[4] = {};
    gmGmkTornadoFinishBytes(383.0f * c.zoom, 215.0f * c.zoom, b);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], c.expect[i]) << i;
  }
}

TEST_F(GmkTornadoBossTest, RequestScriptsDriveTheIdle) {
  GM_GMK_TORNADO* w = tornadoIn(15);
  ASSERT_NE(w, nullptr);
  const TornadoRequests script{
      {.frame = 2, .status = kGmTornadoReqMotion157},
      {.frame = 4, .status = kGmTornadoReqCourse, .speed = 20.0f, .offset = {{-128.0f, 64.0f, 0.0f}}},
  };
  w->state = gmGmkTornadoStBossIdle;
  ply[0]->state = 153;
  std::vector<bool> ready;
  for (int f = 1; f <= 4; ++f) {
    script.play(f);
    states(w);
    ready.push_back(w->status & kGmTornadoReady);
  }
  EXPECT_EQ(ready, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply setMotion 0 157"});
  EXPECT_FLOAT_EQ(w->scrollSpeed, 20.0f) << "the script writes as a boss does";
  EXPECT_FLOAT_EQ(w->courseOffset[1], 64.0f);
  EXPECT_TRUE(w->status & kGmTornadoReqCourse);
}

}  // namespace
}  // namespace gmktest
