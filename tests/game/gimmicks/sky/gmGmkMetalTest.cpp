// The metal unit's machine (785) in the gimmick world: made hidden on
// demand by its triggers, the triggers' thresholds, the enter, advance,
// hover and leave commands with their sways, and the act end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/sky/gmGmkMetalAttack.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkMetalWorld.h"

namespace gmktest {
namespace {

class GmkMetalTest : public GmkMetalWorld {
 protected:
  // Runs frames until the machine is idle (at most `limit`); the frames
  // run.
  int untilIdle(GM_GMK_METAL* w, int limit = 400) {
    int f = 0;
    while (f < limit && w->phase != kGmMetalIdle) {
      step();
      ++f;
    }
    return f;
  }
  // The stage, then an enter trigger inside the view (it fires at once)
  // with record flags and entry frames; the machine once it has entered.
  GM_GMK_METAL* entered(uint16_t flags = 0, uint8_t frames = 60) {
    metalStage();
    if (!started) return nullptr;
    trigger(kGmGmkMetalTrigEnterType, 900.0f, 1000.0f, flags, 0, 0, frames);
    step();
    GM_GMK_METAL* w = gmGmkMetalFind();
    if (w) untilIdle(w);
    return w;
  }
};

TEST_F(GmkMetalTest, FirstTriggerSpawnsTheMachineHidden) {
  metalStage();
  ASSERT_TRUE(started);
  EXPECT_EQ(gmGmkMetalFind(), nullptr);
  GM_OBJ_WORK* t = trigger(kGmGmkMetalTrigHoverType, 1000.0f, 1100.0f);
  ASSERT_NE(t, nullptr);
  step();
  GM_GMK_METAL* w = gmGmkMetalFind();
  ASSERT_NE(w, nullptr);
  const GM_OBJ_WORK* o = gmGmkObj(w);
  EXPECT_EQ(w->phase, kGmMetalHidden);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(w->hitPoints, 8);
  ASSERT_NE(o->model, nullptr);
  for (const GM_METAL_UNIT& u : w->unit) EXPECT_NE(u.model.modelObj, nullptr);
  EXPECT_NE(w->figure.modelObj, nullptr);
  // A second trigger finds the same machine.
  trigger(kGmGmkMetalTrigHoverType, 1010.0f, 1100.0f);
  step();
  EXPECT_EQ(gmGmkMetalGet(), w);
}

TEST_F(GmkMetalTest, EnterComesInFromTheFlaggedSideToRest) {
  struct Case {
    const char* name;
    uint16_t flags;
    int32_t motion;
  };
  const Case cases[] = {
      {"from the right, motion 8", 0x0, 8},
      {"from the left, motion 8", 0x1, 8},
      {"from the right, motion 7", 0x2, 7},
      {"from the left, motion 7", 0x3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (started) end();
    metalStage();
    ASSERT_TRUE(started);
    constexpr int kFrames = 60;
    trigger(kGmGmkMetalTrigEnterType, 900.0f, 1000.0f, c.flags, 0, 0, kFrames);
    step();
    GM_GMK_METAL* w = gmGmkMetalFind();
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = gmGmkObj(w);
    EXPECT_EQ(w->phase, kGmMetalEntering);
    EXPECT_FALSE(o->dispFlags & kGmDispHidden);
    EXPECT_EQ(w->motion, c.motion);
    EXPECT_EQ(o->pos.y, 1000.0f);
    EXPECT_EQ(o->pos.z, -400.0f);
    EXPECT_EQ(o->angle[0], 0xF800);
    const float rest = gmCameraViewCenterX() + 117.0f;
    EXPECT_EQ(w->restX, rest);
    const float reach = gmGmkViewWidthAt(-400.0f) / 2.0f + kMetalTestRadius * 6.4f;
    // The machine is made in the trigger's step and runs its first frame
    // after it: where it stood before that frame's move.
    EXPECT_FLOAT_EQ(o->prevPos.x, (c.flags & 0x1) ? rest - reach : rest + reach);
    EXPECT_EQ(o->word[0].u, c.flags);
    EXPECT_EQ(w->figureMotion, 91);
    EXPECT_EQ(cues(), std::vector<std::string>{"MetalUnit01"});
    const int frames = untilIdle(w);
    EXPECT_EQ(w->phase, kGmMetalIdle);
    // The entry has taken it to its rest place plus the steady 1 a frame
    // that keeps pace with the scroll.
    if (c.motion == 8) {
      EXPECT_EQ(frames, kFrames);
      EXPECT_NEAR(o->pos.x, rest + float(kFrames) + 1.0f, 0.01f);
    } else {
      EXPECT_LT(std::fabs(o->pos.x - rest), float(kFrames));
    }
    EXPECT_EQ(o->speed.x, 1.0f);
    EXPECT_EQ(o->cue, nullptr) << "the entry's cue player is freed";
    // Its draw keeps the node matrices, which move with it.
    EXPECT_EQ(w->nodesKept, 1);
    const float port = gmGmkMetalNodePos(w, kGmMetalMatShotPort).x - o->pos.x;
    step();
    EXPECT_NEAR(gmGmkMetalNodePos(w, kGmMetalMatShotPort).x - o->pos.x, port, 0.01f);
    EXPECT_NE(gmGmkMetalNodePos(w, kGmMetalMatShotPort).z, gmGmkMetalNodePos(w, kGmMetalMatFigure).z);
  }
}

// The swoop (motion 7) over c frames: in at 1 -/+ reach / (c / 2) a frame,
// easing to the steady 1 a frame from c / 2 + 1 frames before its end over
// a third of c / 2, then a sway of 2 c / 6 frames whose amplitude is half
// its way back to the rest place, so that the entry ends on the rest place
// as the steady 1 a frame has moved it.
TEST_F(GmkMetalTest, SwoopEntryEasesOntoItsRestPlace) {
  for (uint16_t flags : {uint16_t(0x2), uint16_t(0x3)}) {
    SCOPED_TRACE(flags);
    if (started) end();
    metalStage();
    ASSERT_TRUE(started);
    constexpr int kFrames = 60, kHalf = 30;
    trigger(kGmGmkMetalTrigEnterType, 900.0f, 1000.0f, flags, 0, 0, kFrames);
    step();
    GM_GMK_METAL* w = gmGmkMetalFind();
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = gmGmkObj(w);
    const bool left = flags & 0x1;
    const float reach = gmGmkViewWidthAt(-400.0f) / 2.0f + kMetalTestRadius * 6.4f;
    const float rest = w->restX;
    const float in = left ? 1.0f + reach / kHalf : 1.0f - reach / kHalf;
    EXPECT_FLOAT_EQ(o->speed.x, in);
    std::vector<float> x{o->pos.x}, speed{o->speed.x};
    int swayAt = -1;
    for (int f = 1; f < 200 && w->phase != kGmMetalIdle; ++f) {
      const bool swaying = w->sway.on;
      step();
      x.push_back(o->pos.x);
      speed.push_back(o->speed.x);
      if (!swaying && w->sway.on) swayAt = f;
    }
    ASSERT_EQ(w->phase, kGmMetalIdle);
    // Straight in until c / 2 + 1 frames are left (the machine's first
    // frame is the trigger's), then eased onto the steady 1 a frame over a
    // third of c / 2, as the sway starts.
    int ease = 1;
    while (ease < swayAt && speed[ease] == in) ++ease;
    EXPECT_EQ(ease, kFrames - kHalf - 2);
    EXPECT_EQ(swayAt - ease, kHalf / 3) << "the sway starts as the ease ends";
    EXPECT_NEAR(speed[swayAt - 1], 1.0f, 0.01f) << "eased onto the steady speed";
    // The sway takes it back onto its rest place.
    const int frames = int(x.size()) - 1;
    EXPECT_EQ(frames - swayAt, 2 * kHalf / 3 + 2);
    EXPECT_NEAR(o->pos.x, rest + float(frames - swayAt) + 1.0f, 0.01f);
    EXPECT_EQ(o->speed.x, 1.0f);
  }
}

// A sway moves the machine by amplitude x (sin b - sin a) over n frames on
// top of the steady 1 a frame; the frame after, the speed is (1, 0) again.
// With tilt the x angle leans by the extra speed.
TEST_F(GmkMetalTest, SwayMovesByTheSineDifferenceOnTheSteadySpeed) {
  struct Case {
    uint16_t a, b;
    int32_t n;
    float ampX, ampY;
    int32_t tilt;
    float dx, dy;  // amp x (sin b - sin a)
  };
  const Case cases[] = {
      {0x8000, 0xC000, 40, 100.0f, 0.0f, 0, -100.0f, 0.0f},
      {0xC000, 0x4000, 32, 10.0f, -6.0f, 1, 20.0f, -12.0f},
      {0xC000, 0x0000, 25, -32.0f, 0.0f, 0, -32.0f, 0.0f},  // a span of -0xC000
      {0x4000, 0x4000, 0, 50.0f, 50.0f, 1, 0.0f, 0.0f},     // no frames: the steady speed at once
  };
  metalStage();
  ASSERT_TRUE(started);
  GM_GMK_METAL* w = machine();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->moveFlags &= ~kGmMoveNoMoveCb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    o->pos = GM_VEC3{1000.0f, 1000.0f, -400.0f};
    gmGmkMetalSwaySet(w, c.a, c.b, c.n, c.ampX, c.ampY, c.tilt);
    for (int f = 0; f < c.n; ++f) {
      step();
      if (c.tilt) {
        EXPECT_EQ(o->angle[0], uint16_t(int32_t(63488.0f - (o->speed.x - 1.0f) * 256.0f)));
      }
    }
    step();
    EXPECT_NEAR(o->pos.x, 1000.0f + c.dx + float(c.n + 1), 0.01f);
    EXPECT_NEAR(o->pos.y, 1000.0f + c.dy, 0.01f);
    EXPECT_EQ(o->speed.x, 1.0f);
    EXPECT_EQ(o->speed.y, 0.0f);
    if (c.tilt) {
      EXPECT_EQ(o->angle[0], 0xF800);
    }
    EXPECT_EQ(w->sway.on, 0);
  }
}

TEST_F(GmkMetalTest, HoverAndAdvanceOut) {
  GM_GMK_METAL* w = entered();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Hover: (2 p6, 2 p7) twice over 4 p8 frames, tilting, then idle.
  const GM_VEC3 at = o->pos;
  trigger(kGmGmkMetalTrigHoverType, 900.0f, 1000.0f, 0, 5, -3, 10);
  step();
  EXPECT_EQ(w->phase, kGmMetalHovering);
  EXPECT_EQ(w->motion, 6);
  EXPECT_TRUE(w->sway.tilt);
  const int frames = untilIdle(w) + 1;
  EXPECT_EQ(frames, 42);  // the trigger runs after the machine: the hover starts a frame later
  EXPECT_NEAR(o->pos.x, at.x + 20.0f + float(frames), 0.01f);
  EXPECT_NEAR(o->pos.y, at.y - 12.0f, 0.01f);
  // Advance out: half the view at its depth and its reach, then hidden.
  restart();
  const float reach = gmGmkViewWidthAt(o->pos.z) / 2.0f + kMetalTestRadius * 6.4f;
  const float x0 = o->pos.x;
  trigger(kGmGmkMetalTrigAdvanceType, 900.0f, 1000.0f, 0x1, 0, 0, 30);
  step();
  EXPECT_EQ(w->phase, kGmMetalAdvancing);
  EXPECT_EQ(w->motion, 9);
  EXPECT_EQ(w->figureMotion, 88);
  int f = 1;
  for (; f < 100 && w->phase != kGmMetalHidden; ++f) step();
  EXPECT_EQ(f, 32);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_NEAR(o->pos.x, x0 + reach + 31.0f, 0.01f);
  EXPECT_EQ(cues(), std::vector<std::string>{"MetalUnit02"});
}

// Each command runs only outside the phases it ignores.
TEST_F(GmkMetalTest, CommandsIgnoredInTheirPhases) {
  metalStage();
  ASSERT_TRUE(started);
  GM_GMK_METAL* w = machine();
  ASSERT_NE(w, nullptr);
  // A trigger that never fires by itself (far right of the view), the
  // record the commands read.
  GM_OBJ_WORK* trig = trigger(kGmGmkMetalTrigHoverType, 1300.0f, 1000.0f, 0, 1, 1, 4);
  ASSERT_NE(trig, nullptr);
  using Cmd = void (*)(GM_GMK_METAL*, GM_OBJ_WORK*);
  struct Case {
    const char* name;
    Cmd cmd;
    int32_t becomes;
    std::vector<int32_t> ignored;
  };
  const Case cases[] = {
      {"enter", gmGmkMetalCmdEnter, kGmMetalEntering, {1, 2, 3, 4, 6, 7, 11, 12}},
      {"advance", gmGmkMetalCmdAdvance, kGmMetalAdvancing, {0, 11, 12}},
      {"hover", gmGmkMetalCmdHover, kGmMetalHovering, {0, 2, 3, 6, 11, 12}},
      {"leave", gmGmkMetalCmdLeave, kGmMetalBeaten, {0, 2, 3, 11, 12}},
  };
  for (const Case& c : cases) {
    for (int32_t phase : {0, 1, 2, 3, 4, 6, 7, 11, 12}) {
      SCOPED_TRACE(std::string(c.name) + " in phase " + std::to_string(phase));
      gmGmkMetalReset(w);
      w->phase = phase;
      c.cmd(w, trig);
      const bool ignored = std::find(c.ignored.begin(), c.ignored.end(), phase) != c.ignored.end();
      EXPECT_EQ(w->phase, ignored ? phase : c.becomes);
      EXPECT_EQ(w->state == nullptr, ignored);
    }
  }
  gmGmkMetalReset(w);
}

// The view-width triggers fire as the view's right edge reaches them (574
// in widescreen, 383 otherwise); those that follow the machine fire only
// once the machine itself is near enough, whatever the scroll.
TEST_F(GmkMetalTest, TriggerThresholds) {
  metalStage();
  ASSERT_TRUE(started);
  const float left = gmScrollOriginX();
  struct Case {
    const char* name;
    int16_t viewW;
    float x;
    bool fires;
  };
  const Case cases[] = {
      {"widescreen, inside", 574, left + 570.0f, true},
      {"widescreen, beyond", 574, left + 580.0f, false},
      {"narrow, inside", 383, left + 380.0f, true},
      {"narrow, beyond", 383, left + 390.0f, false},
  };
  const int16_t viewW = gmObjSys.viewW;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmObjSys.viewW = c.viewW;
    GM_OBJ_WORK* t = trigger(kGmGmkMetalTrigUnitsType, c.x, 1000.0f);
    ASSERT_NE(t, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(t);
    gmObjSys.viewW = viewW;
    step();
    EXPECT_EQ(gmObjGet(h) && gmObjGet(h)->main2 != nullptr, !c.fires);
    kill(h);
  }
  // Relative: the leave trigger fires once the machine is within 64 of it
  // (it leaves from idle); scrolling alone does nothing.
  GM_GMK_METAL* w = machine();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkMetalIdle(w);
  o->speed = GM_VEC3{};
  o->pos.x = left + 100.0f;
  GM_OBJ_WORK* t = trigger(kGmGmkMetalTrigLeaveType, left + 300.0f, 1000.0f);
  ASSERT_NE(t, nullptr);
  steps(3);
  EXPECT_EQ(w->phase, kGmMetalIdle);
  o->pos.x = left + 300.0f + 63.0f;
  step();
  EXPECT_EQ(w->phase, kGmMetalIdle);
  o->pos.x = left + 300.0f + 64.0f;
  step();
  EXPECT_EQ(w->phase, kGmMetalBeaten);
  gmGmkMetalReset(w);
}

// The act end: the flags, the giant ring beyond the view's right edge,
// the players' event lock after 300 frames and the act cleared 180 later.
TEST_F(GmkMetalTest, ActEnd) {
  for (bool super : {false, true}) {
    SCOPED_TRACE(super ? "super form" : "normal");
    if (started) end();
    metalStage();
    ASSERT_TRUE(started);
    GM_GMK_METAL* w = machine();
    ASSERT_NE(w, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(gmGmkObj(w));
    // Only from phase 11.
    w->phase = kGmMetalIdle;
    gmGmkMetalClear(w);
    EXPECT_EQ(w->phase, kGmMetalIdle);
    if (super) {
      ply[0]->status |= kGmPlyStSuper;
    } else {
      gmStageFlags |= 0x2000000u;
    }
    gmStageFlags |= 0x400u;
    w->phase = kGmMetalBeaten;
    restart();
    gmGmkMetalClear(w);
    ply[0]->status &= ~kGmPlyStSuper;
    EXPECT_EQ(w->phase, kGmMetalActEnd);
    EXPECT_EQ((gmStageFlags & 0x2000000u) != 0, super);
    EXPECT_EQ(gmStageFlags & 0x400u, 0u);
    EXPECT_TRUE(gmStageFlags & 0x100000u);
    EXPECT_TRUE(gmMainState.status2 & 0x100u);
    EXPECT_EQ(lines("ply "), (std::vector<std::string>{"ply clearPowerUps 0", "ply clearPowerUps 1"}));
    const GM_OBJ_WORK* ring = gmGmkFind(kGmObjKindOther, 776);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->pos.x, gmScrollOriginX() + 383.0f * gmCameraMgr.zoom + 64.0f);
    EXPECT_EQ(ring->pos.y, gmScrollOriginY() + 215.0f * gmCameraMgr.zoom / 4.0f + 64.0f);
    steps(299);
    EXPECT_TRUE(lines("ply eventLock").empty());
    step();
    EXPECT_EQ(lines("ply eventLock"), (std::vector<std::string>{"ply eventLock 0", "ply eventLock 1"}));
    steps(179);
    EXPECT_FALSE(gmStageFlags & 0x4u);
    step();
    EXPECT_TRUE(gmStageFlags & 0x4u);
    steps(2);
    EXPECT_EQ(gmObjGet(h), nullptr);
    EXPECT_EQ(gmGmkMetalFind(), nullptr);
    gmStageFlags &= ~(0x4u | 0x100000u);
  }
}

// The bomb and shot triggers follow the machine from its shot port (node
// matrix 13, where the create finds it): 4 p6 + 30 past it, or the length
// of the shot's aiming motion.
TEST_F(GmkMetalTest, ShotPortTriggersFollowTheMachine) {
  metalStage();
  ASSERT_TRUE(started);
  GM_GMK_METAL* w = machine();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  const float left = gmScrollOriginX();
  struct Case {
    uint16_t type;
    int8_t p6;
    float offset;  // port 40 ahead, then the type's own
  };
  const Case cases[] = {
      {kGmGmkMetalTrigBombType, 5, 40.0f + 20.0f + 30.0f},
      {kGmGmkMetalTrigBombType, -5, 40.0f - 20.0f + 30.0f},
      {kGmGmkMetalTrigShotType, 0, 40.0f + kMetalTestClips[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    o->pos.x = left + 100.0f;
    w->node[kGmMetalMatShotPort].m[12] = o->pos.x + 40.0f;
    const float x = left + 400.0f;
    GM_OBJ_WORK* t = trigger(c.type, x, 1000.0f, 0, c.p6);
    ASSERT_NE(t, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(t);
    steps(2);
    EXPECT_NE(gmObjGet(h)->main2, nullptr) << "not by the scroll";
    o->pos.x = x - c.offset - 1.0f;
    step();
    EXPECT_NE(gmObjGet(h)->main2, nullptr);
    o->pos.x = x - c.offset;
    step();
    EXPECT_TRUE(!gmObjGet(h) || !gmObjGet(h)->main2);
    kill(h);
  }
}

// The leave: the tornado's course change; once past the leaving x, the
// turn (motion 12), the flight to the end point (motion 6), the finish
// (motion 13, blast, shake, rumble) and the act end once it has played.
TEST_F(GmkMetalTest, LeaveTurnsFliesToTheEndAndFinishes) {
  GM_GMK_METAL* w = entered();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  // A tornado that only answers: its own steps off, ready.
  GM_OBJ_WORK* to = spawn(GmkRec{.type = 583, .x = 800.0f, .y = 900.0f});
  ASSERT_NE(to, nullptr);
  to->main = to->main2 = nullptr;
  to->moveFlags |= kGmMoveNoMoveCb;
  GM_GMK_TORNADO* t = gmGmkTornado();
  ASSERT_NE(t, nullptr);
  t->status = kGmTornadoReady;
  // The end point: leave once past x + 20, end 300 ahead and 50 up in 60.
  const float endX = o->pos.x + 300.0f, endY = o->pos.y - 50.0f;
  GM_OBJ_WORK* endPoint = trigger(kGmGmkMetalEndPointType, endX, endY, 0, -70, 0, 15);
  ASSERT_NE(endPoint, nullptr);
  // Placed once: back in view after the act end it would spawn and arm a
  // fresh machine.
  EXPECT_TRUE(gmStageObj(endPoint)->stageFlags & kGmStageObjGone);
  EXPECT_EQ(w->leaveX, endX - 280.0f);
  EXPECT_EQ(w->endX, endX);
  EXPECT_EQ(w->endY, endY);
  EXPECT_EQ(w->endTime, 60);
  GM_OBJ_WORK* trig = trigger(kGmGmkMetalTrigLeaveType, 1300.0f, 1000.0f, 0, 6, -4);
  gmGmkMetalCmdLeave(w, trig);
  EXPECT_EQ(w->phase, kGmMetalBeaten);
  EXPECT_EQ(t->courseOffset[0], 12.0f);
  EXPECT_EQ(t->courseOffset[1], -8.0f);
  EXPECT_TRUE(t->status & kGmTornadoReqCourse);
  t->status = kGmTornadoReady;
  auto until = [&](auto done, int limit) {
    int f = 0;
    while (f < limit && !done()) {
      step();
      ++f;
    }
    return f;
  };
  // The turn once the machine is past the leaving x.
  until([&] { return w->motion == 12; }, 100);
  ASSERT_EQ(w->motion, 12);
  EXPECT_GT(o->pos.x, w->leaveX);
  EXPECT_LT(o->pos.x, w->leaveX + 2.0f);
  EXPECT_TRUE(t->status & kGmTornadoReqMotion157);
  EXPECT_EQ(w->figureMotion, 88);
  // The flight: 25 frames later, accelerating toward the end point. The
  // turn has drifted it 32 back against its steady 1 a frame.
  const float turnX = o->pos.x;
  EXPECT_EQ(until([&] { return w->motion == 6; }, 100), 25);
  EXPECT_NEAR(o->pos.x - turnX, 25.0f - 32.0f, 2.5f);
  EXPECT_EQ(w->figureMotion, 92);
  EXPECT_FALSE(w->sway.on);
  EXPECT_GT(o->accel.x, 0.0f);
  EXPECT_LT(o->accel.y, 0.0f);
  // The finish once past the end point, which it reaches in its end time,
  // by then near the end point's height.
  const int flight = until([&] { return w->motion == 13; }, 200);
  ASSERT_EQ(w->motion, 13);
  EXPECT_NEAR(flight, 60, 2);
  EXPECT_NEAR(o->pos.y, endY, 4.0f);
  EXPECT_GT(o->pos.x, endX);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_TRUE(t->status & kGmTornadoReqMotionEnd);
  EXPECT_EQ(gmCameraShakeState.step.y, 2.0f);
  std::vector<std::string> c = cues();
  EXPECT_NE(std::find(c.begin(), c.end(), "MetalUnit09"), c.end());
  step();
  EXPECT_EQ(motors(0).low, 0x4000);
  EXPECT_EQ(motors(1).low, 0x4000);
  EXPECT_FALSE(t->status & kGmTornadoReqRelease);
  steps(16);
  EXPECT_TRUE(t->status & kGmTornadoReqRelease) << "the lead let go once the counter ran out";
  const int toEnd = until([&] { return w->phase == kGmMetalActEnd; }, 200);
  EXPECT_EQ(w->phase, kGmMetalActEnd);
  c = cues();
  EXPECT_NE(std::find(c.begin(), c.end(), "k2_Boss4_01"), c.end());
  // The rumble lasts 120 frames from the finish.
  const int since = 1 + 16 + toEnd;
  steps(118 - since);
  EXPECT_EQ(motors(0).low, 0x4000);
  steps(3);
  EXPECT_EQ(motors(0).low, 0);
  EXPECT_EQ(motors(1).low, 0);
}

// Short entries and a leave whose end point has no time divide by frame
// counts that reach 0: the machine still comes to rest, or to its finish,
// with finite positions.
TEST_F(GmkMetalTest, ZeroLengthWaysStayFinite) {
  GM_GMK_METAL* w = entered(0x2, 4);  // a swoop of half 2: its ease lasts 0 frames by thirds
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  EXPECT_EQ(w->phase, kGmMetalIdle);
  EXPECT_TRUE(std::isfinite(o->pos.x));
  EXPECT_EQ(o->accel.x, 0.0f);
  GM_OBJ_WORK* to = spawn(GmkRec{.type = 583, .x = 800.0f, .y = 900.0f});
  ASSERT_NE(to, nullptr);
  to->main = to->main2 = nullptr;
  GM_GMK_TORNADO* t = gmGmkTornado();
  ASSERT_NE(t, nullptr);
  t->status = kGmTornadoReady;
  trigger(kGmGmkMetalEndPointType, o->pos.x + 100.0f, o->pos.y, 0, -20, 0, 0);
  EXPECT_EQ(w->endTime, 0);
  gmGmkMetalCmdLeave(w, trigger(kGmGmkMetalTrigLeaveType, 1300.0f, 1000.0f));
  for (int f = 0; f < 200 && w->motion != kGmMetalMotionFinish; ++f) {
    step();
    ASSERT_TRUE(std::isfinite(o->pos.x) && std::isfinite(o->accel.x));
  }
  EXPECT_EQ(w->motion, kGmMetalMotionFinish);
}

// Without a damage flash the machine rests tinted; a flash pulses instead;
// either way the carried units and the figure take the machine's values.
TEST_F(GmkMetalTest, TintAndFlashReachTheCarriedModels) {
  GM_GMK_METAL* w = entered();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  ASSERT_NE(o->model, nullptr);
  step();
  EXPECT_EQ(o->model->flashOn, 1);
  EXPECT_EQ(std::vector<float>(o->model->flashColor, o->model->flashColor + 3),
            (std::vector<float>{0.56f, 0.71f, 1.0f}));
  gmObjFlashStart(&w->flash, o, 1.0f);
  steps(3);
  EXPECT_EQ(o->model->flashColor[0], 1.0f);
  for (const GM_MODEL* m : {&w->unit[0].model, &w->unit[7].model, &w->figure}) {
    EXPECT_EQ(m->flashOn, o->model->flashOn);
    EXPECT_EQ(m->flashColor[1], o->model->flashColor[1]);
    EXPECT_EQ(m->flashNear, o->model->flashNear);
    EXPECT_EQ(m->flashFar, o->model->flashFar);
  }
}

// An effect on a machine node sits at the node's translation (y negated)
// and hides with the machine.
TEST_F(GmkMetalTest, NodeEffectFollowsItsNode) {
  GM_GMK_METAL* w = entered();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o);
  ASSERT_NE(e, nullptr);
  e->obj.word[1].i = kGmMetalMatBay + 2;
  QX_MATRIX& n = w->node[kGmMetalMatBay + 2];
  qxMatrixIdentity(&n);
  for (int i = 0; i < 3; ++i) n.m[5 * i] = 2.0f;  // scaled: the rotation drops it
  n.m[12] = 700.0f;
  n.m[13] = -800.0f;
  n.m[14] = -390.0f;
  gmGmkMetalEffFollow(&e->obj);
  EXPECT_EQ(e->obj.pos.x, 700.0f);
  EXPECT_EQ(e->obj.pos.y, 800.0f);
  EXPECT_EQ(e->obj.pos.z, -390.0f);
  EXPECT_FALSE(e->obj.dispFlags & kGmDispHidden);
  EXPECT_NEAR(e->inst.quat.w * e->inst.quat.w + e->inst.quat.x * e->inst.quat.x, 1.0f, 1e-5f);
  gmGmkMetalReset(w);
  gmGmkMetalEffFollow(&e->obj);
  EXPECT_TRUE(e->obj.dispFlags & kGmDispHidden);
  kill(gmObjHandle(&e->obj));
}

// The view's width where a depth plane cuts it grows in proportion to the
// plane's distance from the camera's eye; without a camera it is the
// object system's view width.
TEST_F(GmkMetalTest, ViewWidthAtADepth) {
  metalStage();
  ASSERT_TRUE(started);
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  ASSERT_NE(cam, nullptr);
  const float w0 = gmGmkViewWidthAt(0.0f), w400 = gmGmkViewWidthAt(-400.0f), w800 = gmGmkViewWidthAt(-800.0f);
  EXPECT_GT(w400, w0);
  EXPECT_NEAR(w800 - w400, w400 - w0, 0.01f * w0);
  EXPECT_NEAR(w400 / w0, (cam->eye.z + 400.0f) / cam->eye.z, 0.01f);
  const int32_t index = gmObjSys.camIndex;
  gmObjSys.camIndex = -1;
  EXPECT_EQ(gmGmkViewWidthAt(-400.0f), float(gmObjSys.viewW));
  gmObjSys.camIndex = index;
}

}  // namespace
}  // namespace gmktest
