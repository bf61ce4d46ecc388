// The tornado in the gimmick world: its boss checks, creation with its crew,
// the entry points the players and the bosses call, steering and the
// damage phases.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/wiring/gmGmkPlyHooks.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/gimmicks/wiring/gmGmkZoneSetup.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyHooks.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The boss part list as the tornado sees it: part 0 with these hit points,
// or none.
struct BossPart {
  static inline bool live = false;
  static inline int32_t hp = 0;
  static int32_t find(int32_t id, int32_t* out) {
    if (!live || id != 0) return 0;
    *out = hp;
    return 1;
  }
};

class GmkTornadoTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    savedHooks = gmGmkHooks();
    GM_GMK_HOOKS h = savedHooks;
    h.bossPartHitPoints = BossPart::find;
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    gmGmkHooksSet(savedHooks);
    BossPart::live = false;
    GmkWorld::TearDown();
  }
  GM_GMK_HOOKS savedHooks{};
  // The tornado at (x, y) in stage 12 (its crew boards it at creation).
  GM_GMK_TORNADO* tornadoAt(float x = 800.0f, float y = 900.0f) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = 583, .x = x, .y = y});
    return o ? gmGmkWork<GM_GMK_TORNADO>(o) : nullptr;
  }
  // A placed toucher of object kind `kind` with layout type `type`.
  GM_OBJ_WORK* toucher(uint16_t kind, uint16_t type) {
    recs.push_back(GM_EVT_REC{});
    recs.back().type = type;
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&recs.back(), 0.0f, 0.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    if (so) so->obj.kind = kind;
    return so ? &so->obj : nullptr;
  }
  std::deque<GM_EVT_REC> recs;
};

TEST_F(GmkTornadoTest, BossChecksReadPartZerosHitPoints) {
  struct Case {
    const char* name;
    bool live;
    int32_t hp;
    int32_t beaten, lastHit;
  };
  const Case cases[] = {
      {"no part", false, 0, 0, 0},    {"two left", true, 2, 0, 0}, {"last hit", true, 1, 0, 1},
      {"none left", true, 0, 1, 1},   {"below zero", true, -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BossPart::live = c.live;
    BossPart::hp = c.hp;
    EXPECT_EQ(gmGmkTornadoBossBeaten(), c.beaten);
    EXPECT_EQ(gmGmkTornadoBossLastHit(), c.lastHit);
  }
}

TEST_F(GmkTornadoTest, CreateSeatsTheCrewAndIsTheOnlyOne) {
  begin(12);
  restart();
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gmGmkTornado(), w);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 1 154"});
  EXPECT_EQ(ply[1]->state, 154);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 842.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, 868.0f);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 1.0f);
  EXPECT_EQ(w->notStage12, 0);
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeUpper, 1.5f);
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeLower, 1.5f);
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeTargetLower, 1.5f);
  // The sky act is seen from afar: camera flag 0x100, far factor 6.
  if (const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex)) {
    EXPECT_TRUE(cam->flags & 0x100u);
  }
  EXPECT_FLOAT_EQ(gmMapFarStage.partFactor, 6.0f);
  EXPECT_EQ(w->state, gmGmkTornadoStWait);
  EXPECT_EQ(spawn(GmkRec{.type = 583, .x = 400.0f}), nullptr) << "a second tornado";
  // Without its collision shape the solid has no owner.
  EXPECT_EQ(w->so.solid.owner, nullptr);
}

TEST_F(GmkTornadoTest, EntryPointsWithoutATornadoDoNothing) {
  begin(12);
  float p[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(gmGmkTornadoRiderPoint(p), 0);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(gmGmkTornadoCanBoard(), 0);
  EXPECT_EQ(gmGmkTornadoIsPilotless(), 0);
  EXPECT_EQ(gmGmkTornadoCallAllowed(), 0);
  const float off[3] = {-128.0f, 96.0f, 0.0f};
  gmGmkTornadoSetCourse(off, 3.0f, 1);
  gmGmkTornadoCatchLead();
  gmGmkTornadoKeepUnderLead();
  EXPECT_TRUE(lines("ply ").empty());
}

TEST_F(GmkTornadoTest, SetCourseCapsTheSpeedAndRequests) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt();
  ASSERT_NE(w, nullptr);
  const float off[3] = {-128.0f, 64.0f, 0.0f};
  gmGmkTornadoSetCourse(off, 20.0f, 0);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 15.0f);
  EXPECT_FLOAT_EQ(w->courseOffset[0], -128.0f);
  EXPECT_FLOAT_EQ(w->courseOffset[1], 64.0f);
  EXPECT_EQ(w->status & (kGmTornadoReqCourse | kGmTornadoReqCatch), kGmTornadoReqCourse);
  gmGmkTornadoSetCourse(off, 4.0f, 1);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 4.0f);
  EXPECT_TRUE(w->status & kGmTornadoReqCatch);
}

TEST_F(GmkTornadoTest, BodyNotesHitsAndShakesOnlyFromPhaseZero) {
  begin(12);
  // Body clips that outlast the test: no shake ends by itself.
  modelSet(kGmGmkTornadoModelSlot, 2, std::vector<float>(16, 100000.0f), kGmGmkTornadoMotionSlot);
  GM_GMK_TORNADO* w = tornadoAt();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    uint16_t kind, type;
    int32_t phaseBefore;
    uint32_t noted;
    int32_t phaseAfter;
  };
  const Case cases[] = {
      {"enemy 751: heavy", kGmObjKindEnemy, 751, 0, kGmTornadoHitHeavy, kGmTornadoPhaseShakeHeavy},
      {"enemy 749: nothing", kGmObjKindEnemy, 749, 0, 0, 0},
      {"other enemy: light", kGmObjKindEnemy, 700, 0, kGmTornadoHitLight, kGmTornadoPhaseShakeLight},
      {"effect: light", 5, 0, 0, kGmTornadoHitLight, kGmTornadoPhaseShakeLight},
      {"light hit mid-dash", kGmObjKindEnemy, 700, kGmTornadoPhaseDashRun, kGmTornadoHitLight,
       kGmTornadoPhaseDashRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->status = 0;
    w->phase = w->prevPhase = c.phaseBefore;
    GM_OBJ_WORK* t = toucher(c.kind, c.type);
    ASSERT_NE(t, nullptr);
    GM_HIT_BOX other{};
    other.owner = t;
    EXPECT_EQ(gmGmkTornadoBodyAccept(&w->so.box[0], &other), 0) << "the body never takes the contact";
    EXPECT_EQ(w->status, c.noted);
    gmGmkTornadoPhaseStep(w);
    EXPECT_EQ(w->phase, c.phaseAfter);
    EXPECT_EQ(w->status & (kGmTornadoHitLight | kGmTornadoHitHeavy), 0u);
  }
}

TEST_F(GmkTornadoTest, HeavyShakeRunsItsThreePhasesWithCueAndRumble) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // The motion of the phase ends: as the model reports it.
  auto endMotion = [&] { o->dispFlags |= 0x8u; };
  w->status = kGmTornadoHitHeavy;
  gmGmkTornadoPhaseStep(w);
  EXPECT_EQ(w->phase, kGmTornadoPhaseShakeHeavy);
  EXPECT_EQ(w->bodyMotion, 9);
  restart();
  endMotion();
  gmGmkTornadoPhaseStep(w);
  EXPECT_EQ(w->phase, kGmTornadoPhaseShakeHeavy2);
  EXPECT_EQ(w->bodyMotion, 10);
  EXPECT_EQ(cues(), std::vector<std::string>{"k2_Boss4_07"});
  endMotion();
  gmGmkTornadoPhaseStep(w);
  EXPECT_EQ(w->phase, kGmTornadoPhaseShakeHeavy3);
  EXPECT_EQ(w->bodyMotion, 11);
  endMotion();
  gmGmkTornadoPhaseStep(w);
  EXPECT_EQ(w->phase, 0);
  // A dash keeps its phase when the shake's motion ends.
  w->phase = kGmTornadoPhaseDashRun;
  w->bodyMotion = 9;
  endMotion();
  gmGmkTornadoPhaseStep(w);
  EXPECT_EQ(w->phase, kGmTornadoPhaseDashRun);
}

TEST_F(GmkTornadoTest, CockpitRefusesALeadReachingInFromBehind) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_HIT_BOX& cockpit = w->so.box[2];
  GM_HIT_BOX& lead = ply[0]->box[kGmPlyBoxTouch];
  const int16_t left = lead.xMin;
  ply[0]->obj.pos.x = 804.0f - float(left);
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &lead), 1);
  ply[0]->obj.pos.x = 803.0f - float(left);
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &lead), 0);
  ply[1]->obj.pos.x = 700.0f;
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &ply[1]->box[kGmPlyBoxTouch]), 1) << "the partner always";
}

TEST_F(GmkTornadoTest, KeepsUnderTheLead) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  ply[0]->state = 0;
  struct Case {
    const char* name;
    bool standing;
    float leadX;
    float x, dispX;
  };
  const Case cases[] = {
      {"standing, at +30: under it at -38", true, 830.0f, 792.0f, 0.0f},
      {"standing, at +44: stays", true, 844.0f, 800.0f, 0.0f},
      {"standing, at +60: under it at -48", true, 860.0f, 812.0f, 0.0f},
      {"off, far ahead: push 31 (32 - speed)", false, 900.0f, 800.0f, 31.0f},
      {"off, far behind: push -33", false, 600.0f, 800.0f, -33.0f},
      {"off, in between: no push", false, 843.0f, 800.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->pos.x = 800.0f;
    o->rideDisp.x = 0.0f;
    w->status = c.standing ? kGmTornadoLeadOn : 0u;
    ply[0]->obj.pos.x = c.leadX;
    gmGmkTornadoKeepUnderLead();
    EXPECT_FLOAT_EQ(o->pos.x, c.x);
    EXPECT_FLOAT_EQ(o->rideDisp.x, c.dispX);
  }
}

// The player's carried state asks the tornado to keep it, through the
// player's hook as the program fills it: in online co-op a grounded lead
// standing on it stays within x - 56 .. x + 48, its displacement taking the
// step; offline, airborne or off it the lead is left alone.
TEST_F(GmkTornadoTest, OnlineCoopKeepsTheStandingLeadOnThePlatform) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  const GM_PLY_HOOKS saved = gmPlyHooks();
  GM_PLY_HOOKS h{};
  gmGmkPlyHooksFill(&h);
  gmPlyHooksSet(h);
  GM_OBJ_WORK& lead = ply[0]->obj;
  struct Case {
    const char* name;
    int32_t online;
    bool standing, grounded;
    float x, wantX, wantDisp;
  };
  const Case cases[] = {
      {"online, far right: at +48", 1, true, true, 900.0f, 848.0f, -52.0f},
      {"online, far left: at -56", 1, true, true, 700.0f, 744.0f, 44.0f},
      {"online, inside: stays", 1, true, true, 820.0f, 820.0f, 0.0f},
      {"online, in the air: stays", 1, true, false, 900.0f, 900.0f, 0.0f},
      {"online, off it: stays", 1, false, true, 900.0f, 900.0f, 0.0f},
      {"offline: stays", 0, true, true, 900.0f, 900.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmOnlinePlay = c.online;
    w->status = c.standing ? kGmTornadoLeadOn : 0u;
    lead.rideOn = {};
    if (c.grounded) {
      lead.moveFlags |= kGmMoveGround;
    } else {
      lead.moveFlags &= ~kGmMoveGround;
    }
    lead.pos.x = c.x;
    lead.moveDisp.x = 0.0f;
    gmPlyHookTornadoKeepPlayer();
    EXPECT_FLOAT_EQ(lead.pos.x, c.wantX);
    EXPECT_FLOAT_EQ(lead.moveDisp.x, c.wantDisp);
  }
  gmOnlinePlay = 0;
  gmPlyHooksSet(saved);
}

TEST_F(GmkTornadoTest, CanBoardOnlyWhenTheLeadMayFlyBackInView) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);  // rider point x 842
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    uint32_t flags;
    bool airborne;
    int32_t state;
    int32_t left, right;
    uint32_t noBoard;
    int32_t expect;
  };
  const Case cases[] = {
      {"all met", 0x8, true, 10, 600, 1000, 0, 1},
      {"no flag 8", 0, true, 10, 600, 1000, 0, 0},
      {"grounded", 0x8, false, 10, 600, 1000, 0, 0},
      {"state 100", 0x8, true, 100, 600, 1000, 0, 0},
      {"left bound + 32 at the point", 0x8, true, 10, 810, 1000, 0, 1},
      {"left bound + 32 past the point", 0x8, true, 10, 811, 1000, 0, 0},
      {"right bound - 16 at the point", 0x8, true, 10, 600, 858, 0, 1},
      {"right bound - 16 short of it", 0x8, true, 10, 600, 857, 0, 0},
      {"no-board flag", 0x8, true, 10, 600, 1000, kGmPlyStInputLocked, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmGmkTornadoFlags = c.flags;
    ply[0]->obj.moveFlags = c.airborne ? (ply[0]->obj.moveFlags | 0x10u) : (ply[0]->obj.moveFlags & ~0x10u);
    ply[0]->state = c.state;
    ply[0]->status = (ply[0]->status & ~kGmPlyStInputLocked) | c.noBoard;
    gmCameraBounds().left = c.left;
    gmCameraBounds().right = c.right;
    EXPECT_EQ(gmGmkTornadoCanBoard(), c.expect);
  }
}

TEST_F(GmkTornadoTest, SteeringRiddenAndEmpty) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmCameraBounds().top = 0;
  gmCameraBounds().bottom = 2000;
  ply[0]->obj.rideOn = o->handle;
  // At the cockpit the lead climbs and sinks at 2 and asks for the dash.
  w->status = kGmTornadoAtCockpit;
  ply[0]->held = 2;
  ply[0]->pressed = 0x4000;
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, 2.0f);
  EXPECT_EQ(w->status & (kGmTornadoLeadOn | kGmTornadoDashRequest), kGmTornadoLeadOn | kGmTornadoDashRequest);
  ply[0]->held = 1;
  ply[0]->pressed = 0;
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, -2.0f);
  // Away from the cockpit the input does nothing: the speed decays by 0.4.
  w->status = 0;
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, -1.6f);
  // A drop runs at its speed, 0.1 slower each frame, and ends at 0.
  ply[0]->held = 0;
  w->status = kGmTornadoDrop;
  w->dropSpeed = 0.15f;
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, 0.15f);
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, 0.0f);
  EXPECT_FALSE(w->status & kGmTornadoDrop);
  // A jump starts the dip; without the lead it sinks at 5.6, 0.2 less a
  // frame, until it rises above where it began.
  ply[0]->pressed = 0x1000;
  gmGmkTornadoSteerRidden(w);
  EXPECT_TRUE(w->status & kGmTornadoDip);
  EXPECT_FLOAT_EQ(w->dipStartY, 900.0f);
  gmGmkTornadoSteerEmpty(w);
  EXPECT_FLOAT_EQ(o->speed.y, 5.6f);
  gmGmkTornadoSteerEmpty(w);
  EXPECT_NEAR(o->speed.y, 5.4f, 1e-5f);
  o->pos.y = 899.0f;
  gmGmkTornadoSteerEmpty(w);
  EXPECT_FALSE(w->status & kGmTornadoDip);
  // At the bottom edge the climb stops.
  w->status = kGmTornadoAtCockpit;
  ply[0]->held = 2;
  o->pos.y = 1968.0f;
  gmGmkTornadoSteerRidden(w);
  EXPECT_FLOAT_EQ(o->speed.y, 0.0f);
}

TEST_F(GmkTornadoTest, EdgesTiltAndScroll) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmCameraBounds() = {};
  gmCameraBounds().left = 600;
  gmCameraBounds().right = 1000;
  gmCameraBounds().top = 800;
  gmCameraBounds().bottom = 1100;
  struct EdgeCase {
    float x, y;
    int32_t edges;
  };
  for (const EdgeCase& c : {EdgeCase{800, 880, 1}, EdgeCase{800, 881, 0}, EdgeCase{800, 1068, 2},
                            EdgeCase{936, 900, 0}, EdgeCase{937, 900, 8}, EdgeCase{647, 900, 4},
                            EdgeCase{648, 900, 0}}) {
    o->pos.x = c.x;
    o->pos.y = c.y;
    EXPECT_EQ(gmGmkTornadoAtEdge(w, 0xF), c.edges) << c.x << " " << c.y;
  }
  // Climbing pitches up and rolls left by 128 a frame up to 2048.
  o->speed.y = -1.0f;
  for (int i = 0; i < 20; ++i) gmGmkTornadoTiltBySpeed(w);
  EXPECT_EQ(w->pitch, 2048);
  EXPECT_EQ(w->roll, -2048);
  EXPECT_EQ(o->angle[0], 2048);
  gmGmkTornadoLevel(w);
  EXPECT_EQ(w->pitch, 1920);
  // The scroll bounds follow the scroll point (view 383 x zoom 1.5 wide),
  // and stop while the objects are paused unless flag 0x100 is set.
  gmCameraMgr.zoom = 1.5f;
  w->scrollPoint.x = 1000.0f;
  w->scrollSpeed = 2.0f;
  gmGmkTornadoScrollStep(w);
  EXPECT_EQ(gmCameraBounds().left, int32_t(1002.0f - 383.0f * 1.5f / 2.0f));
  EXPECT_EQ(gmCameraBounds().right, int32_t(1002.0f + 383.0f * 1.5f / 2.0f));
  gmObjSys.sysFlags |= kGmSysPaused;
  gmGmkTornadoScrollStep(w);
  EXPECT_FLOAT_EQ(w->scrollPoint.x, 1002.0f);
  gmGmkTornadoFlags |= kGmTornadoFlagPausedScroll;
  gmGmkTornadoScrollStep(w);
  EXPECT_FLOAT_EQ(w->scrollPoint.x, 1004.0f);
  gmObjSys.sysFlags &= ~kGmSysPaused;
  // The slow-down ends at 1.0 with status 0x200.
  gmGmkTornadoSlowScroll(w);
  gmGmkTornadoSlowScroll(w);
  gmGmkTornadoSlowScroll(w);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 1.0f);
  EXPECT_TRUE(w->status & kGmTornadoSpeedAtGoal);
}

TEST_F(GmkTornadoTest, LostLeadDiesOrFliesBack) {
  struct Case {
    const char* name;
    int stage;
    uint32_t stageFlags;
    bool leadBehind;
    float tornadoX;
    std::vector<std::string> ply;
  };
  const Case cases[] = {
      {"left behind: dies", 12, 0, true, 800.0f, {"ply kill 0"}},
      {"left behind, fly-back stage: state 99", 12, 0x100000, true, 800.0f, {"ply changeState 0 99"}},
      {"on board: nothing", 12, 0, false, 800.0f, {}},
      {"stage 15, tornado 65 behind the bound: dies", 15, 0, false, 535.0f, {"ply kill 0"}},
      {"stage 15, tornado 64 behind: nothing", 15, 0, false, 536.0f, {}},
  };
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmStageNo = int16_t(c.stage);  // the boss stage's rules on the sky act's course
    gmCameraBounds().left = 600;
    gmCameraBounds().bottom = 5000;
    gmStageFlags = (gmStageFlags & ~0x100000u) | c.stageFlags;
    ply[0]->state = 153;
    ply[0]->obj.moveFlags |= 0x10u;
    ply[0]->obj.pos.x = c.leadBehind ? 590.0f : 842.0f;
    o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(0x4);
    o->pos.x = c.tornadoX;
    restart();
    gmGmkTornadoFallCheck(w);
    EXPECT_EQ(lines("ply "), c.ply);
  }
  gmStageNo = 12;
}

// The scroll's push moves the tornado itself, so the checks that read its
// place at the start of a frame see it go on: on the boss stage, with the
// view's left edge scrolling along behind it, it is never left behind.
TEST_F(GmkTornadoTest, TheScrollPushCarriesTheTornadoOn) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmStageNo = 15;  // the boss stage's left-behind check on the sky act's course
  w->scrollSpeed = 2.0f;
  steps(1);
  const float x0 = o->pos.x;
  restart();
  for (int f = 1; f <= 200; ++f) {
    gmCameraBounds().left = int32_t(x0) - 100 + 2 * f;
    gmCameraBounds().bottom = 5000;
    steps(1);
  }
  EXPECT_GT(o->pos.x - x0, 300.0f);
  EXPECT_EQ(lines("ply kill"), std::vector<std::string>{});
  gmStageNo = 12;
}

// The stage's exit gives the tornado's model set back (it is built by the
// stage's set-up, not by a load list that releases it).
TEST_F(GmkTornadoTest, TheStageExitGivesItsModelSetBack) {
  begin(12);
  modelSet(kGmGmkTornadoModelSlot, 3, std::vector<float>(13, 30.0f), kGmGmkTornadoMotionSlot);
  ASSERT_NE(gmGmkTornadoModelSet(nullptr), nullptr);
  gmGmkZoneSetup(3, 12, 0, 1);
  EXPECT_EQ(gmGmkTornadoModelSet(nullptr), nullptr);
}

TEST_F(GmkTornadoTest, SeekRampsUpThenDownAndArrives) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // A target with a 0 coordinate counts as reached at once.
  w->targetPoint[0] = 0.0f;
  w->targetPoint[1] = 500.0f;
  EXPECT_EQ(gmGmkTornadoSeek(w), 1);
  // Straight right, 100 away: the ramp grows from 1.0 by 0.1 a frame.
  w->targetPoint[0] = 900.0f;
  w->targetPoint[1] = 900.0f;
  w->seekRamp = 1.0f;
  EXPECT_EQ(gmGmkTornadoSeek(w), 0);
  EXPECT_FLOAT_EQ(w->seekDistance, 100.0f);
  EXPECT_NEAR(o->speed.x, 1.1f, 1e-3f);
  EXPECT_NEAR(o->speed.y, 0.0f, 1e-3f);
  // Past half way it shrinks again.
  o->pos.x = 860.0f;
  gmGmkTornadoSeek(w);
  EXPECT_NEAR(w->seekRamp, 1.0f, 1e-5f);
  // Closer than a step: arrived, speeds 0.
  o->pos.x = 899.5f;
  EXPECT_EQ(gmGmkTornadoSeek(w), 1);
  EXPECT_EQ(o->speed.x, 0.0f);
  // At a fixed speed straight up (y grows downward).
  o->pos.x = 900.0f;
  o->pos.y = 1000.0f;
  EXPECT_EQ(gmGmkTornadoSeekAt(w, 4.0f), 0);
  EXPECT_NEAR(o->speed.x, 0.0f, 1e-3f);
  EXPECT_NEAR(o->speed.y, -4.0f, 1e-3f);
}

TEST_F(GmkTornadoTest, ViewClampAndWallPush) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmCameraBounds().top = 850;
  gmCameraBounds().bottom = 1100;
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(0);
  o->pos.y = 900.0f;
  o->speed.y = -3.0f;
  gmGmkTornadoClampView(w);
  EXPECT_FLOAT_EQ(o->pos.y, 930.0f);
  EXPECT_EQ(o->speed.y, 0.0f);
  o->pos.y = 1080.0f;
  o->speed.y = 3.0f;
  w->dropSpeed = 2.0f;
  w->status = kGmTornadoDrop;
  gmGmkTornadoClampView(w);
  EXPECT_FLOAT_EQ(o->pos.y, 1068.0f);
  EXPECT_EQ(w->dropSpeed, 0.0f);
  EXPECT_EQ(w->status, 0u);
  // A floor met while sinking ends the dip.
  o->pos.y = 1000.0f;
  o->speed.y = 1.0f;
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(1);
  w->status = kGmTornadoDip;
  w->dipSpeed = 3.0f;
  gmGmkTornadoClampView(w);
  EXPECT_EQ(w->status, 0u);
  EXPECT_EQ(w->dipSpeed, 0.0f);
  // Heading for the target, nothing is clamped.
  o->pos.y = 800.0f;
  w->status = kGmTornadoToTarget;
  gmGmkTornadoClampView(w);
  EXPECT_FLOAT_EQ(o->pos.y, 800.0f);
  // A wall ahead stops the push; behind the scroll the tornado catches up.
  w->status = 0;
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(4);
  o->speed.x = 3.0f;
  gmGmkTornadoWallPush(w);
  EXPECT_TRUE(w->status & kGmTornadoNoPush);
  EXPECT_EQ(o->speed.x, 0.0f);
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(0);
  o->rideDisp.x = 0.0f;
  w->scrollPoint.x = 1000.0f;
  gmGmkTornadoWallPush(w);
  EXPECT_FALSE(w->status & kGmTornadoNoPush);
  EXPECT_FLOAT_EQ(o->rideDisp.x, 2.0f);
}

TEST_F(GmkTornadoTest, StopsAtTheTargetAndBrakes) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  w->targetPoint[0] = 1000.0f;  // stop x 936
  w->targetPoint[1] = 700.0f;
  struct Case {
    const char* name;
    float x, vx;
    bool stops;
  };
  const Case cases[] = {
      {"short of it", 930.0f, 5.0f, false},
      {"reaching it", 930.0f, 6.0f, true},
      {"passing it leftward", 940.0f, -5.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->status = kGmTornadoSeekStopY;
    o->pos.x = c.x;
    o->speed.x = c.vx;
    gmGmkTornadoStopAtTarget(w);
    EXPECT_EQ(bool(w->status & kGmTornadoSeekStopX), c.stops);
    EXPECT_FLOAT_EQ(o->pos.x, c.stops ? 936.0f : c.x);
  }
  // The brake eases off to a crawl and stops at scroll x - 160.
  w->status = 0;
  w->scrollPoint.x = 1000.0f;
  o->pos.x = 500.0f;
  o->speed.x = 0.012f;
  gmGmkTornadoBrakeX(w);
  EXPECT_FLOAT_EQ(o->speed.x, 0.01f);
  o->speed.x = 5.0f;
  o->pos.x = 836.0f;
  gmGmkTornadoBrakeX(w);
  EXPECT_FLOAT_EQ(o->pos.x, 840.0f);
  EXPECT_TRUE(w->status & kGmTornadoSeekStopX);
  // Pitch by the lead's input while on board; off board it levels.
  ply[0]->obj.rideOn = o->handle;
  ply[0]->held = 1;
  w->pitch = 2000;
  gmGmkTornadoTiltByInput(w);
  EXPECT_EQ(w->pitch, 2048);
  ply[0]->obj.rideOn = {};
  gmGmkTornadoTiltByInput(w);
  EXPECT_EQ(w->pitch, 1920);
}

// The map pass in slices against a scripted map: each slice box meets what
// the row says (a move and contact bits), from the same start each time.
struct SliceMap {
  struct Hit {
    int16_t box[4];
    float dx, dy;
    uint32_t contacts;
  };
  static inline std::vector<Hit> hits;
  static void collide(GM_OBJ_WORK* o) {
    for (const Hit& h : hits) {
      if (o->mapBox[0] != h.box[0] || o->mapBox[1] != h.box[1] || o->mapBox[2] != h.box[2] ||
          o->mapBox[3] != h.box[3])
        continue;
      o->pos.x += h.dx;
      o->pos.y += h.dy;
      o->moveFlags = (o->moveFlags & ~0xFu) | h.contacts;
      return;
    }
    o->moveFlags &= ~0xFu;
  }
};

TEST_F(GmkTornadoTest, MapPassKeepsTheLastSliceThatMetTheWallOrFloor) {
  begin(4);  // no opening message holding the objects
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  constexpr int16_t kTop[4] = {-64, -44, 64, -20}, kMid[4] = {-64, -20, 64, 6};
  constexpr int16_t kV2[4] = {-32, -44, 0, 32}, kV4[4] = {32, -44, 64, 32}, kAll[4] = {-64, -44, 64, 32};
  auto hit = [](const int16_t (&b)[4], float dx, float dy, uint32_t c) {
    return SliceMap::Hit{{b[0], b[1], b[2], b[3]}, dx, dy, c};
  };
  struct Case {
    const char* name;
    std::vector<SliceMap::Hit> map;
    uint32_t status;
    float x, y;
    uint32_t contacts;
  };
  const Case cases[] = {
      {"wall in two slices: the second's x", {hit(kTop, -2, 0, 8), hit(kMid, -5, 0, 8), hit(kAll, -9, 0, 0)}, 0,
       795.0f, 900.0f, 8},
      {"the whole box last", {hit(kTop, -2, 0, 8), hit(kAll, -7, 0, 8)}, 0, 793.0f, 900.0f, 8},
      {"floor in two vertical slices: the last's y", {hit(kV2, 0, -3, 1), hit(kV4, 0, -1, 1)}, 0, 800.0f, 899.0f, 1},
      {"a wall's floor bit is not a floor", {hit(kTop, 0, -6, 8 | 1)}, 0, 800.0f, 900.0f, 8},
      {"the whole box's floor is dropped", {hit(kAll, 0, -4, 1)}, 0, 800.0f, 896.0f, 0},
      {"dashing: the wall ahead is run through", {hit(kTop, -2, 0, 8), hit(kAll, -1, 0, 0)}, kGmTornadoDashing,
       799.0f, 900.0f, 8},
  };
  const auto keptHook = gmObjSys.hookMapCollide;
  gmObjSys.hookMapCollide = SliceMap::collide;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceMap::hits = c.map;
    o->pos = GM_VEC3{800.0f, 900.0f, o->pos.z};
    o->prevPos = o->pos;
    o->speed = GM_VEC3{3.0f, 2.0f, 0.0f};
    o->moveFlags = (o->moveFlags & ~0xFu) | 0x10u;
    w->status = c.status;
    gmGmkTornadoMapCollide(o);
    EXPECT_FLOAT_EQ(o->pos.x, c.x);
    EXPECT_FLOAT_EQ(o->pos.y, c.y);
    EXPECT_EQ(o->moveFlags & 0xFu, c.contacts);
    EXPECT_TRUE(o->moveFlags & 0x10u) << "the bits above the contacts are kept";
    const bool wallStops = (c.contacts & 0xCu) && !(c.status & kGmTornadoDashing);
    EXPECT_EQ(o->speed.x, wallStops ? 0.0f : 3.0f);
    EXPECT_EQ(o->speed.y, (c.contacts & 0x3u) ? 0.0f : 2.0f);
    EXPECT_EQ(o->mapBox[1], -80) << "the standard box afterwards";
  }
  gmObjSys.hookMapCollide = keptHook;
}

TEST_F(GmkTornadoTest, HoldsTheCrewAtItsNodes) {
  begin(4);  // no opening message holding the objects
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  // Before the body has been posed nobody is moved.
  gmGmkPly().tornadoEnter(ply[0], &w->so.obj, 151);
  const GM_VEC3 before = ply[0]->obj.pos;
  EXPECT_EQ(gmGmkTornadoHoldLead(ply[0]), 1);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, before.x);
  // Nodes 16 (the lead) and 0 (the pilot), turned a quarter about z and
  // scaled by 2: the place is the translation with y turned down, the pose
  // the rotation alone.
  qxMatrixRotationZ(&w->nodeLead, 0x4000);
  for (int i = 0; i < 12; ++i) w->nodeLead.m[i] *= 2.0f;
  w->nodeLead.m[12] = 830.0f;
  w->nodeLead.m[13] = -870.0f;
  w->nodeLead.m[14] = 5.0f;
  qxMatrixIdentity(&w->nodeSeat);
  w->nodeSeat.m[12] = 790.0f;
  w->nodeSeat.m[13] = -880.0f;
  w->nodesKept = 1;
  ply[0]->obj.pos = GM_VEC3{820.0f, 860.0f, 0.0f};
  EXPECT_EQ(gmGmkTornadoHoldLead(ply[0]), 1);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 830.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, 870.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.moveDisp.x, 10.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.moveDisp.y, 10.0f);
  EXPECT_NEAR(ply[0]->poseMatrix.m[1], 1.0f, 1e-5f) << "unit axes";
  EXPECT_EQ(ply[0]->poseMatrix.m[12], 0.0f);
  EXPECT_TRUE(ply[0]->action & kGmPlyAcPose);
  EXPECT_TRUE(ply[0]->obj.dispFlags & kGmDispNoFacing);
  EXPECT_EQ(gmGmkTornadoHoldPilot(ply[1]), 1);
  EXPECT_FLOAT_EQ(ply[1]->obj.pos.x, 790.0f);
  EXPECT_FLOAT_EQ(ply[1]->obj.pos.y, 880.0f);
  // Without a holder: 0, nothing moved.
  ply[0]->holder = {};
  ply[0]->obj.pos.x = 1.0f;
  EXPECT_EQ(gmGmkTornadoHoldLead(ply[0]), 0);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 1.0f);
}

TEST_F(GmkTornadoTest, PhasesBlendOrRestartTheirMotion) {
  begin(12);
  modelSet(kGmGmkTornadoModelSlot, 3, std::vector<float>(13, 30.0f), kGmGmkTornadoMotionSlot);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  ASSERT_NE(o->model, nullptr);
  ASSERT_NE(o->model->motion, nullptr);
  o->model->motionSpeed[0] = 1.0f;
  struct Case {
    int32_t phase;
    bool blends;
  };
  for (const Case& c : {Case{kGmTornadoPhaseGather, true}, Case{kGmTornadoPhaseDashWindup, false},
                        Case{kGmTornadoPhaseShakeLight, true}, Case{kGmTornadoPhasePickup, false}}) {
    SCOPED_TRACE(c.phase);
    o->model->flags &= ~kGmModelBlending;
    o->model->blendStep = 0.0f;
    w->prevPhase = w->phase;
    gmGmkTornadoSetPhase(w, c.phase);
    EXPECT_EQ(bool(o->model->flags & kGmModelBlending), c.blends);
    if (c.blends) {
      EXPECT_FLOAT_EQ(o->model->blendStep, 1.0f / 16.0f) << "over 16 frames";
    }
    EXPECT_FALSE(o->dispFlags & kGmDispEnded);
  }
}

}  // namespace
}  // namespace gmktest
