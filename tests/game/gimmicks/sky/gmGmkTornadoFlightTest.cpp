// The tornado's flight over the sky act: boarding, dip and drop, the crash
// and the return at an anchor, straining, the dash, the fast section with
// its speed blur, online co-op steering, and the two course markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/worlds/gmTornadoRequests.h"

namespace gmktest {
namespace {

class GmkTornadoFlightTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmOnlinePlay = 0;
    gmStageFlags &= ~0x10000000u;
    GmkWorld::TearDown();
  }
  // The tornado in stage 12 at (800, 900) with its crew on board, the view
  // 600..1000 across and 0..2000 down, the scroll point at the tornado.
  // With longClips, a model whose body clips outlast a test, so their ends
  // are the ones ended() gives (without a model each ends as it is set).
  GM_GMK_TORNADO* flying(bool longClips = false) {
    begin(12);
    if (longClips) modelSet(kGmGmkTornadoModelSlot, 2, std::vector<float>(16, 100000.0f), kGmGmkTornadoMotionSlot);
    GM_OBJ_WORK* o = spawn(GmkRec{.type = 583, .x = 800.0f, .y = 900.0f});
    if (!o) return nullptr;
    GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
    bounds(600, 0, 1000, 2000);
    w->scrollPoint = GM_VEC3{800.0f, 900.0f, 0.0f};
    o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(0);
    board(w, true);
    restart();
    return w;
  }
  static void bounds(int32_t l, int32_t t, int32_t r, int32_t b) {
    gmCameraBounds().left = l;
    gmCameraBounds().top = t;
    gmCameraBounds().right = r;
    gmCameraBounds().bottom = b;
  }
  void board(GM_GMK_TORNADO* w, bool on) { ply[0]->obj.rideOn = on ? w->so.obj.handle : GM_OBJ_HANDLE{}; }
  // n frames of the state alone (the object's own step is not run).
  static void fly(GM_GMK_TORNADO* w, int n = 1) {
    for (int i = 0; i < n && w->state; ++i) w->state(w);
  }
  // The body's motion reports its end, as the model's draw does.
  static void ended(GM_GMK_TORNADO* w) { w->so.obj.dispFlags |= kGmDispEnded; }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(GmkTornadoFlightTest, WaitsForTheCrewThenFlies) {
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->state, gmGmkTornadoStWait) << "a new tornado waits";
  gmStageFlags &= ~0x8000u;
  board(w, false);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStWait) << "the lead is not on board";
  board(w, true);
  ply[1]->state = 0;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStWait) << "the partner is not piloting";
  ply[1]->state = 154;
  gmCameraMgr.zoom = 1.0f;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_TRUE(ply[0]->mode & 0x200000u) << "the lead is in tornado flight";
  EXPECT_TRUE(gmStageFlags & 0x8000u) << "the camera limits are locked";
  EXPECT_FLOAT_EQ(w->scrollPoint.x, 383.0f / 2.0f + gmScrollOriginX());
  EXPECT_EQ(w->propellerSpeed, 8192);
}

TEST_F(GmkTornadoFlightTest, TheLeadJumpsOffAndLandsAgain) {
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  w->state = gmGmkTornadoStFly;
  // Off board: the tornado dips and flies on empty.
  board(w, false);
  ply[0]->obj.pos.y = 850.0f;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFlyEmpty);
  EXPECT_TRUE(w->status & kGmTornadoDip);
  EXPECT_FLOAT_EQ(w->dipSpeed, 5.6f);
  EXPECT_FLOAT_EQ(w->dipStartY, 900.0f);
  fly(w);
  EXPECT_FLOAT_EQ(w->so.obj.speed.y, 5.6f) << "the dip sinks";
  // Back on board: a short drop at 3.0.
  board(w, true);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_TRUE(w->status & kGmTornadoDrop);
  EXPECT_FLOAT_EQ(w->dropSpeed, 3.0f);
  // During a cut-scene neither the dip nor the drop starts.
  gmStageFlags |= 0x10000000u;
  w->status = 0;
  board(w, false);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFlyEmpty);
  EXPECT_FALSE(w->status & kGmTornadoDip);
  board(w, true);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_FALSE(w->status & kGmTornadoDrop);
}

TEST_F(GmkTornadoFlightTest, ALeadBelowTheTornadoMakesItCrash) {
  struct Case {
    const char* name;
    int stage;
    bool cutscene;
    bool crashes;
  };
  const Case cases[] = {
      {"boss stage", 15, false, false},
      {"cut-scene", 12, true, false},
      {"sky act", 12, false, true},
  };
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  // The scroll stands still here: the bounds stay where they are set.
  gmGmkTornadoFlags |= kGmTornadoFlagScrollStop;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    gmStageNo = int16_t(c.stage);
    gmStageFlags = c.cutscene ? (gmStageFlags | 0x10000000u) : (gmStageFlags & ~0x10000000u);
    w->state = gmGmkTornadoStFlyEmpty;
    board(w, false);
    ply[0]->obj.pos.y = 901.0f;
    fly(w);
    EXPECT_EQ(w->state == gmGmkTornadoStCrash, c.crashes);
  }
  gmStageNo = 12;
  gmStageFlags &= ~0x10000000u;
  GM_OBJ_WORK* o = &w->so.obj;
  // The crash pauses the others, plays its cue and shakes the partner's pad.
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagHeld);
  EXPECT_GT(gmObjSys.pauseDepth, 0);
  EXPECT_EQ(w->phase, 0);
  EXPECT_EQ(o->angle[0], 0xFE00);
  EXPECT_EQ(w->so.solid.owner, nullptr);
  EXPECT_TRUE(has(cues(), "Tomado03"));
  // It flies off to 380 left of the view and stays there while no anchor
  // is in view, the others resumed after 30 frames.
  gmGmkTornadoAnchor = GM_VEC3{1200.0f, 700.0f, 0.0f};
  o->pos.x = 100.0f;
  fly(w, 29);
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagHeld);
  fly(w);
  EXPECT_FALSE(gmGmkTornadoFlags & kGmTornadoFlagHeld);
  EXPECT_FLOAT_EQ(o->pos.x, 600.0f - 380.0f);
  fly(w, 10);
  EXPECT_EQ(o->angle[0], 0xC000) << "nose down";
  EXPECT_EQ(w->state, gmGmkTornadoStCrash);
  // An anchor comes into view: the tornado re-enters there.
  gmGmkTornadoFlags |= kGmTornadoFlagAnchorSeen;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStReturn);
  EXPECT_FLOAT_EQ(o->pos.x, 1200.0f);
  EXPECT_FLOAT_EQ(o->pos.y, 700.0f);
  EXPECT_EQ(w->phase, kGmTornadoPhasePickup);
  EXPECT_TRUE(has(cues(), "Tomado04"));
  // Its motion over, it collides again; with the lead ahead of and above
  // it, it flies on.
  ended(w);
  gmScrollOriginX() = 1000.0f;
  ply[0]->obj.pos = GM_VEC3{1240.0f, 650.0f, 0.0f};
  w->scrollPoint.x = 1200.0f;
  fly(w);
  EXPECT_FALSE(o->moveFlags & kGmMoveNoMap);
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagMayBoard);
  EXPECT_EQ(w->state, gmGmkTornadoStFlyEmpty);
}

TEST_F(GmkTornadoFlightTest, StrainsAgainstAWallAndFadesItsCue) {
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  w->state = gmGmkTornadoStFly;
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(4);
  ply[0]->obj.pos.x = 844.0f;  // between +38 and +48: the wall holds
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStStrain);
  EXPECT_EQ(w->propellerSpeed, 1024);
  EXPECT_TRUE(w->status & kGmTornadoNoPush);
  EXPECT_EQ(cues(), std::vector<std::string>{"Tomado05"});
  fly(w, 119);
  EXPECT_EQ(w->fadeStarted, 0);
  fly(w);
  EXPECT_EQ(w->fadeStarted, 1) << "the cue fades after 120 frames";
  EXPECT_EQ(w->counter, 120);
  // The wall left behind: flight again, unpushed for 60 frames.
  struct Case {
    const char* name;
    uint32_t hits;
    float leadX;
    bool released;
  };
  const Case cases[] = {
      {"wall 4, lead at +38", 4, 838.0f, true},   {"wall 4, lead at +39", 4, 839.0f, false},
      {"wall 8, lead at +48", 8, 848.0f, true},   {"wall 8, lead at +47", 8, 847.0f, false},
      {"no wall", 0, 844.0f, true},               {"both walls", 0xC, 838.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->state = gmGmkTornadoStStrain;
    w->status |= kGmTornadoNoPush;
    w->scrollPoint.x = 800.0f;
    o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(c.hits);
    ply[0]->obj.pos.x = c.leadX;
    fly(w);
    EXPECT_EQ(w->state == gmGmkTornadoStFly, c.released);
    if (c.released) {
      EXPECT_EQ(w->returnTimer, 60);
      EXPECT_EQ(w->propellerSpeed, 8192);
      EXPECT_FALSE(w->status & kGmTornadoNoPush);
    }
  }
  // Left 288 behind the scroll against the wall: the crash.
  w->state = gmGmkTornadoStStrain;
  o->moveFlags = (o->moveFlags & ~0xFu) | uint32_t(4);
  ply[0]->obj.pos.x = 844.0f;
  w->scrollPoint.x = 800.0f + 289.0f - 1.0f;  // the scroll step adds 1
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStCrash);
}

TEST_F(GmkTornadoFlightTest, DashWindsUpRunsAndEnds) {
  GM_GMK_TORNADO* w = flying(true);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  w->state = gmGmkTornadoStFly;
  w->status = kGmTornadoAtCockpit;
  ply[0]->pressed = 0x4000;
  fly(w);  // the steering asks for the dash
  ply[0]->pressed = 0;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDashWindup);
  EXPECT_EQ(w->phase, kGmTornadoPhaseDashWindup);
  EXPECT_TRUE(w->status & kGmTornadoDashing);
  EXPECT_EQ(ply[0]->state, 151) << "the lead is held";
  // Wind-up: 0.5 a frame up to 12.
  o->speed.x = 11.2f;
  fly(w);
  EXPECT_FLOAT_EQ(o->speed.x, 11.7f);
  fly(w);
  EXPECT_FLOAT_EQ(o->speed.x, 12.0f);
  restart();
  ended(w);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDashRun);
  EXPECT_FLOAT_EQ(o->speed.x, 10.0f);
  EXPECT_EQ(w->status & (kGmTornadoDashRun | kGmTornadoDashRun2), kGmTornadoDashRun | kGmTornadoDashRun2);
  EXPECT_EQ(lines("eff "), (std::vector<std::string>{"eff c 151", "eff c 152"})) << "both trails";
  EXPECT_TRUE(has(lines("ply "), "ply tornadoRam 1 1"));
  EXPECT_TRUE(ply[1]->box[1].flags & kGmHitActive);
  EXPECT_FALSE(ply[1]->box[0].flags & kGmHitActive);
  EXPECT_EQ(cues(), std::vector<std::string>{"Tomado02"});
  // The end: 4 back toward the scroll point, decaying by 0.1.
  w->scrollPoint.x = 700.0f;
  ended(w);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDashEnd);
  EXPECT_FLOAT_EQ(o->speed.x, -4.0f);
  EXPECT_TRUE(has(lines("ply "), "ply tornadoRam 1 0"));
  EXPECT_EQ(w->status & (kGmTornadoDashing | kGmTornadoDashRun | kGmTornadoDashRun2), 0u);
  EXPECT_EQ(ply[1]->obj.word[0].i, 1);
  restart();
  ended(w);
  fly(w, 30);
  EXPECT_NEAR(o->speed.x, -1.0f, 1e-4f);
  int frames = 30;
  while (w->state == gmGmkTornadoStDashEnd && frames < 60) {
    fly(w);
    ++frames;
  }
  EXPECT_NEAR(frames, 40, 1);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 0 152"}) << "the lead is released";
}

TEST_F(GmkTornadoFlightTest, FastSectionClimbsHoversAndRegroups) {
  GM_GMK_TORNADO* w = flying(true);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmMapColl.pixelHeight = 1600;
  // The start: the lead away from the cockpit flies back first.
  w->state = gmGmkTornadoStFly;
  gmGmkTornadoFlags |= kGmTornadoFlagFastStart;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStPickup);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply changeState 0 99"});
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStPickup) << "the lead is still flying back";
  ply[0]->state = 0;
  w->status |= kGmTornadoAtCockpit;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStGather);
  EXPECT_EQ(ply[0]->state, 151);
  EXPECT_FLOAT_EQ(w->targetPoint[0], w->scrollPoint.x - 64.0f);
  EXPECT_FLOAT_EQ(w->targetPoint[1], 800.0f) << "half the map's height";
  // Arrived: the gather pose and its cue windows.
  restart();
  fly(w);  // the scroll moves the target on by 1: the tornado is half a step off
  o->pos.x = w->scrollPoint.x - 64.0f + 0.5f;
  o->pos.y = 800.0f;
  fly(w);
  EXPECT_EQ(w->phase, kGmTornadoPhaseGather);
  EXPECT_EQ(w->bodyMotion, 7);
  auto atFrame = [&](float f) {
    w->model.motionFrame[0] = f;
    o->pos.x = w->scrollPoint.x - 64.0f + 0.5f;
    fly(w);
  };
  atFrame(65.0f);
  atFrame(66.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Tornade07"}) << "once";
  atFrame(205.0f);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Tornade07", "Tomado01"}));
  ended(w);
  atFrame(300.0f);
  EXPECT_EQ(w->state, gmGmkTornadoStClimb);
  EXPECT_TRUE(has(cues(), "Tomado06"));
  // The climb: scroll speed to 8, the blur to 0.8 and the far factor to 15
  // before the hover.
  w->status |= kGmTornadoSeekStopX;  // the brake has stopped it
  ended(w);
  int frames = 0;
  while (w->state == gmGmkTornadoStClimb && frames < 200) {
    fly(w);
    ++frames;
    if (w->state == gmGmkTornadoStClimb) {
      EXPECT_FALSE(w->scrollSpeed >= 8.0f && w->pfxStrength >= 0.8f && w->pfxFarFactor >= 15.0f);
    }
  }
  EXPECT_EQ(w->state, gmGmkTornadoStHover);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 8.0f);
  EXPECT_FLOAT_EQ(w->pfxStrength, 0.8f);
  EXPECT_FLOAT_EQ(w->pfxFarFactor, 15.0f);
  EXPECT_EQ(w->pfxOn, 1);
  // The end: regroup, and the lead goes only once the scroll is back to 1,
  // the blur to 0 and the far factor to 6.
  gmGmkTornadoFlags = kGmTornadoFlagFastEnd;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStRegroup);
  restart();
  frames = 0;
  while (w->state == gmGmkTornadoStRegroup && frames < 300) {
    w->status |= kGmTornadoSeekStopX | kGmTornadoSeekStopY;  // at the target
    gmGmkTornadoMain(o);
    ++frames;
    if (w->state == gmGmkTornadoStRegroup) {
      EXPECT_TRUE(lines("ply ").empty());
    }
  }
  EXPECT_EQ(w->state, gmGmkTornadoStFly);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 1.0f);
  EXPECT_EQ(w->pfxStrength, 0.0f);
  EXPECT_EQ(w->pfxOn, 0);
  EXPECT_FLOAT_EQ(w->pfxFarFactor, 6.0f);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 0 152"});
  EXPECT_EQ(gmGmkTornadoFlags & (kGmTornadoFlagFastStart | kGmTornadoFlagFastEnd), 0u);
}

TEST_F(GmkTornadoFlightTest, HoverDashesAndComesBack) {
  GM_GMK_TORNADO* w = flying(true);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  w->state = gmGmkTornadoStHover;
  ply[0]->pressed = 0x4000;
  fly(w);
  ply[0]->pressed = 0;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDash2Windup);
  ended(w);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDash2Run);
  EXPECT_FLOAT_EQ(o->speed.x, 10.0f);
  fly(w);
  EXPECT_FLOAT_EQ(o->speed.x, 10.5f);
  ended(w);
  o->pos.x = 900.0f;
  w->scrollPoint.x = 800.0f;
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStDash2End);
  EXPECT_FLOAT_EQ(o->speed.x, -8.0f) << "back toward scroll x - 160";
  o->speed.x = 0.0f;
  ended(w);
  fly(w);
  EXPECT_EQ(w->state, gmGmkTornadoStHover);
}

TEST_F(GmkTornadoFlightTest, CoopSteeringAccelerates) {
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmOnlinePlay = 1;
  // The partner holds right: +0.2 a frame, the speed taking it on.
  ply[1]->held = 8;
  gmGmkTornadoSteerCoop(w);
  EXPECT_FLOAT_EQ(w->pushAccel[0], 0.2f);
  EXPECT_FLOAT_EQ(o->speed.x, 0.2f);
  for (int i = 0; i < 40; ++i) gmGmkTornadoSteerCoop(w);
  EXPECT_FLOAT_EQ(w->pushAccel[0], 5.0f);
  gmGmkTornadoLimitSpeed(w);
  EXPECT_FLOAT_EQ(o->speed.x, 5.0f) << "co-op speeds stay within 5";
  // At the right edge the acceleration stops and the speed decays.
  o->pos.x = 937.0f;
  gmGmkTornadoSteerCoop(w);
  EXPECT_EQ(w->pushAccel[0], 0.0f);
  EXPECT_FLOAT_EQ(o->speed.x, 4.6f);
  // Up: -0.2 a frame to -3.
  o->pos.x = 800.0f;
  ply[1]->held = 1;
  for (int i = 0; i < 20; ++i) gmGmkTornadoSteerCoop(w);
  EXPECT_FLOAT_EQ(w->pushAccel[1], -3.0f);
  gmGmkTornadoLimitSpeed(w);
  EXPECT_FLOAT_EQ(o->speed.y, -3.0f);
  // The view keeps it 64 inside the right bound, but for its return.
  o->pos.x = 990.0f;
  gmGmkTornadoClampView(w);
  EXPECT_FLOAT_EQ(o->pos.x, 936.0f);
  o->pos.x = 990.0f;
  w->state = gmGmkTornadoStReturn;
  gmGmkTornadoClampView(w);
  EXPECT_FLOAT_EQ(o->pos.x, 990.0f);
  // The lead flying back holds the tornado still.
  ply[0]->state = 99;
  gmGmkTornadoSteerCoop(w);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_EQ(o->speed.y, 0.0f);
}

// Online co-op through the stage's own frames, once stage 12's start
// message has gone: the crew on board starts co-op flight (not the ridden
// one) and shows the HUD; the partner's pad pushes the tornado right, more
// than the scroll alone; a course request from the request script ends the
// co-op flight.
TEST_F(GmkTornadoFlightTest, OnlineCoopFliesOnThePartnersPadInTheStageFrames) {
  begin(12);
  passStartMessage();
  ASSERT_FALSE(gmStageFlags & kGmStStartMsg);
  gmOnlinePlay = 1;
  const float y = ply[0]->obj.pos.y - 150.0f;
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 583, .x = ply[0]->obj.pos.x, .y = y});
  ASSERT_NE(o, nullptr);
  GM_GMK_TORNADO* w = gmGmkWork<GM_GMK_TORNADO>(o);
  board(w, true);
  ASSERT_EQ(ply[1]->state, 154);
  if (gmFixWork) gmFixWork->flags |= kGmFixHidden;
  restart();
  step();
  ASSERT_EQ(w->state, gmGmkTornadoStCoop);
  EXPECT_TRUE(ply[0]->mode & 0x200000u) << "the lead is in tornado flight";
  if (gmFixWork) { EXPECT_FALSE(gmFixWork->flags & kGmFixHidden) << "the co-op HUD shows"; }
  // The partner holds right for 12 frames: the tornado gains on the scroll.
  const float start = o->pos.x - w->scrollPoint.x;
  for (int f = 0; f < 12; ++f) {
    ply[1]->held = 8;
    step();
    ASSERT_EQ(w->state, gmGmkTornadoStCoop) << "frame " << f;
  }
  EXPECT_GT(w->pushAccel[0], 0.0f);
  EXPECT_GT(o->pos.x - w->scrollPoint.x, start + 4.0f);
  ply[1]->held = 0;
  const TornadoRequests script{{.frame = 2, .status = kGmTornadoReqCourse, .speed = 2.0f}};
  for (int f = 1; f <= 3; ++f) {
    script.play(f);
    step();
  }
  EXPECT_EQ(w->state, gmGmkTornadoStCourse);
  kill(gmObjHandle(o));
}

TEST_F(GmkTornadoFlightTest, MarkersSetTheSharedFlags) {
  // A stage without the sky act's opening message, which holds the objects.
  begin(4);
  step();
  // The stage keeps its own scroll bounds; the markers are placed by them.
  const GM_MAP_COLL& b = gmCameraBounds();
  // The anchor: its place kept, flag 4 while in view, cleared once it is
  // left of the left bound.
  const float inView = float(b.left + 100);
  GM_OBJ_HANDLE anchor = gmObjHandle(spawn(GmkRec{.type = 584, .x = inView, .y = 1000.0f}));
  ASSERT_NE(gmObjGet(anchor), nullptr);
  EXPECT_FLOAT_EQ(gmGmkTornadoAnchor.x, inView);
  EXPECT_FLOAT_EQ(gmGmkTornadoAnchor.y, 1000.0f);
  step();
  EXPECT_TRUE(gmGmkTornadoFlags & kGmTornadoFlagAnchorSeen);
  gmObjGet(anchor)->pos.x = float(b.left - 1);
  step();
  EXPECT_FALSE(gmGmkTornadoFlags & kGmTornadoFlagAnchorSeen);
  gmObjGet(anchor)->pos.x = inView;
  step();
  EXPECT_FALSE(gmGmkTornadoFlags & kGmTornadoFlagAnchorSeen) << "its state has ended";
  kill(anchor);
  // The trigger (in view, the right bound set beside it): nothing until it
  // is left of the right bound, then its bit (the start winning) and it
  // goes.
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t before, after;
  };
  const Case cases[] = {
      {"start", 1, kGmTornadoFlagFastEnd, kGmTornadoFlagFastStart},
      {"end", 2, kGmTornadoFlagFastStart, kGmTornadoFlagFastEnd},
      {"both: the start", 3, kGmTornadoFlagFastEnd, kGmTornadoFlagFastStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmGmkTornadoFlags = c.before;
    gmCameraBounds().right = 700;
    GM_OBJ_HANDLE t = gmObjHandle(spawn(GmkRec{.type = 585, .x = 700.0f, .y = 1000.0f, .flags = c.flags}));
    ASSERT_NE(gmObjGet(t), nullptr);
    step();
    EXPECT_EQ(gmGmkTornadoFlags, c.before) << "at the bound, not yet past it";
    gmCameraBounds().right = 701;
    step();
    EXPECT_EQ(gmGmkTornadoFlags, c.after);
    steps(3);
    EXPECT_EQ(gmObjGet(t), nullptr) << "the trigger is gone";
  }
}

TEST_F(GmkTornadoFlightTest, EngineStartsOnceUnlessACutSceneHoldsIt) {
  GM_GMK_TORNADO* w = flying();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  gmStageFlags |= 0x10000000u;
  gmGmkTornadoMain(o);
  EXPECT_TRUE(cues().empty()) << "held by the cut-scene";
  gmGmkTornadoFlags |= kGmTornadoFlagCutsceneCue;
  gmGmkTornadoMain(o);
  gmGmkTornadoMain(o);
  EXPECT_EQ(cues(), std::vector<std::string>{"Tomado01"}) << "allowed, and once";
}

}  // namespace
}  // namespace gmktest
