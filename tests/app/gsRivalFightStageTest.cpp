// The rival fights played as a player plays them (tests/app/gsBossStageRun.h):
// from the stage start, by pad input alone. The plans look at what a player
// sees (where the lead, the rival and its shots are, whether the rival
// blinks); they never call into the fight and never write its state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRivalEnergyBall.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/course/gmGmkZoomArea.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"

namespace {

// After a fight: up to the capsule at x and a jump onto its switch.
void rivalToCapsule(BossPad& pad, const GM_PLY_WORK* p, float cx) {
  const float x = p->obj.pos.x;
  if (!gmPlyOnGround(p)) pad.toward(x, cx, 2.0f);
  else if (pad.toward(x, cx - 70.0f, 10.0f) || std::fabs(x - cx) < 40.0f) pad.jump();
}

// ---- the zone 2 chase (stage 7) ----

constexpr int kChaseFloorRow = 14;
constexpr int32_t kChaseFloorY = kChaseFloorRow * 64;
constexpr int32_t kChaseCapsuleX = 20200;

// The carrier's model: the seat (node 10) and the eight nodes its effects
// ride.
std::vector<uint8_t> chaseArchive() {
  std::vector<BossNodeDesc> nodes;
  for (int16_t id = 2; id <= 9; ++id) nodes.push_back({.id = id, .parent = 0, .at = {float(id), 4.0f, 0.0f}});
  nodes.push_back({.id = 10, .parent = 0, .at = {30.0f, 20.0f, 0.0f}});
  return bossArchive(bossModelArchive({bossModelFile(11, nodes)}), {});
}

// An auto-scroll section marker: its number and its width in 64-unit steps.
BossStagePlace chaseSection(int32_t x, uint8_t number, uint8_t width) {
  return {.type = uint16_t(kGmGmkScrollSectionType), .x = x, .y = kChaseFloorY - 32, .param = {number, 0, width, 0}};
}

// A camera-limit opener that waits for a player to pass it (its edge, the
// bottom, is already open: it only marks the bounds as moving for a frame).
BossStagePlace chaseOpener(int32_t x) {
  return {.type = kGmGmkOpenWaitType2, .x = x, .y = kChaseFloorY - 32, .flags = kGmGmkEdgeBottom};
}

// A flat course: the start, the scroll's controller and the fight's, the
// intro's section, the first phase's, the second's and the last's; between
// them, past the lines where the fight's phase changes leave behind whoever
// lags (10 272 and 17 952), two openers each that call the rival back; past
// the last section the capsule. With `rings`, a row of rings along the whole
// run (a section's come back as it loops).
BossStageMap chaseMap(bool rings) {
  BossStageMap m;
  m.w = 330;
  m.solids.push_back({0, kChaseFloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 8000, .y = kChaseFloorY, .flags = 0x8000},
      // The view widened to its widest where the players start: the fight's
      // screen places are the object view's (574 wide), the view these runs
      // are steered for (tests/app/gsRivalLineUpStageTest.cpp plays the
      // line-up at the narrow view).
      {.type = uint16_t(kGmGmkZoomBoxType), .x = 8000, .y = kChaseFloorY - 16, .flags = 0x8000 | 10},
      {.type = uint16_t(kGmGmkScrollCtrlType), .x = 8050, .y = kChaseFloorY - 32},
      {.type = kGmBossChaseType, .x = 8100, .y = kChaseFloorY},
      chaseSection(8200, 0, 20),
      chaseSection(9480, 1, 20),
      chaseOpener(10800),
      chaseOpener(11000),
      chaseSection(11100, 2, 100),
      chaseOpener(18300),
      chaseOpener(18500),
      chaseSection(18600, 3, 20),
      {.type = kGmGmkCapsuleType, .x = kChaseCapsuleX, .y = kChaseFloorY},
  };
  if (rings)
    for (int32_t x = 8100; x < 19880; x += 160) m.rings.push_back({x, kChaseFloorY - 24});
  return m;
}

GM_BOSS_CHASE_WORK* chaseCtrl() { return gmBossChaseWork(); }
int32_t chaseState() { return chaseCtrl() ? chaseCtrl()->loop.state : -1; }
GM_PLY_WORK* chaseRival() { return chaseCtrl() ? gmBossRivalFightRival() : nullptr; }

std::string chaseTrace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_PLY_WORK* r = chaseRival();
  const GM_BOSS_CHASE_WORK* c = chaseCtrl();
  const GM_PLY_WORK* q = gmPlyOfSlot(1);
  const float left = gmScrollOriginX();
  char b[320];
  std::snprintf(b, sizeof b,
                "lead %.0f(+%.0f),%.0f state %d speed %.1f | partner +%.0f state %d | fight %d hp %d | rival "
                "+%.0f,%.0f state %d motion %d | scroll %.0f speed %.1f flags %x section %d",
                double(p->obj.pos.x), double(p->obj.pos.x - left), double(p->obj.pos.y), int(p->state),
                double(p->obj.groundSpeed), q ? double(q->obj.pos.x - left) : 0.0, q ? int(q->state) : -1,
                chaseState(), c ? int(c->hitPoints) : -1, r ? double(r->obj.pos.x - left) : 0.0,
                r ? double(r->obj.pos.y) : 0.0, r ? int(r->state) : -1, r ? int(r->motion) : -1,
                double(gmGmkScroll.x), double(gmGmkScroll.speed), unsigned(gmGmkScroll.flags),
                int(gmGmkScrollSection.number));
  return b;
}

// The rival's shots and the fires they leave: objects whose box is the
// shots' (the lane test is their attack).
bool chaseIsShot(const GM_OBJ_WORK* o) {
  return o->boxCount > 0 && o->boxes && o->boxes[0].onAttack == gmRivalShotLaneTest &&
         !(o->flags & (kGmObjKill | kGmObjKillNext));
}

// What hurt the lead: the rival itself with its attack box out (its state
// and pose), or one of its shots, whichever lies within reach of the lead.
std::string chaseHurtBy(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* r = chaseRival();
  auto near = [p](const GM_VEC3& at) {
    return std::fabs(at.x - p->obj.pos.x) < 48.0f && std::fabs(at.y - p->obj.pos.y) < 56.0f;
  };
  if (r && near(r->obj.pos) && !(r->box[kGmPlyBoxAttack].flags & kGmHitDisabled))
    return "the rival in state " + std::to_string(r->state) + " motion " + std::to_string(r->motion);
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (chaseIsShot(o) && near(o->pos)) return "a shot";
  return "something else";
}

// The fight's milestones as a player sees them: each hit (and how many are
// left), the rival leaving at a phase change and coming back, its defeat
// and its leaving; the lead's death and what hurt it. A hurt that costs
// rings only is a trace line.
void chaseWatch() {
  static int32_t hp = -1, lastState = -1, leadState = -1;
  const GM_BOSS_CHASE_WORK* c = chaseCtrl();
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (c) {
    if (hp >= 0 && c->hitPoints < hp) bossRecord("hit, " + std::to_string(c->hitPoints) + " left");
    hp = c->hitPoints;
    const int32_t s = c->loop.state;
    if (s != lastState) {
      if (s == 4 || s == 6) bossRecord("the rival leaves the screen");
      if (s == 5 || s == 7) bossRecord("the rival is back");
      if (s == 16) bossRecord("the rival is beaten");
      if (s == 18) bossRecord("the rival is gone");
    }
    lastState = s;
  }
  if (p->state != leadState && p->state == 22) gBossEvents.push_back("  the lead was hurt by " + chaseHurtBy(p));
  if (p->state != leadState && p->state == 23) bossRecord("the lead died, hurt by " + chaseHurtBy(p));
  leadState = p->state;
}

// Where a thing is against the lead (x ahead, y above) and how fast it
// closes in (units a frame) since last frame. The distances stay whole
// across the course's world shifts, which move both.
struct RivalSeen {
  float dx = 0.0f, dy = 0.0f, closing = 0.0f;
};
RivalSeen rivalSee(const GM_PLY_WORK* p, const GM_VEC3& at, float lastDx) {
  RivalSeen v;
  v.dx = at.x - p->obj.pos.x;
  v.dy = p->obj.pos.y - at.y;
  v.closing = std::fabs(lastDx) - std::fabs(v.dx);
  return v;
}

// A thing at the lead's height that will reach it within a few frames, or
// is on it already.
bool rivalComing(const RivalSeen& v) {
  if (v.dy < -40.0f || v.dy > 48.0f) return false;
  if (std::fabs(v.dx) < 28.0f) return true;
  return v.closing > 0.5f && std::fabs(v.dx) / v.closing < 12.0f;
}

// The rival's poses in which a hit lands: running facing back, winding up
// and holding a charge, and leaping back before its burst; not while it
// blinks or is away.
bool chaseOpen(const GM_PLY_WORK* r) {
  if (r->hurtTimer != 0.0f || (r->obj.dispFlags & kGmDispHidden)) return false;
  switch (r->state) {
    case 164: return true;
    case 169:
    case 181: return r->motion == 166 || r->motion == 167;
    case 184: return r->motion == 39 || r->motion == 166 || r->motion == 167;
    default: return false;
  }
}

// The lead's plan: along with the run while the fight lines the players
// up. Whenever the rival, its shots or its fires come at the lead low, a
// jump over them. When the rival is open, a jump toward it and, once it
// lies ahead and below, the homing attack; otherwise the lead lets the run carry it
// (in the last phase it waits short of where the rival stops).
// After the fight, right to the capsule and onto its switch.
void chasePlay(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t s = chaseState();
  const float x = p->obj.pos.x;
  if (s >= 17) {
    rivalToCapsule(pad, p, float(kChaseCapsuleX));
    return;
  }
  GM_PLY_WORK* r = chaseRival();
  if (s < 8 || !r) {
    pad.hold(kPlPadRight);
    return;
  }
  static float rivalLastDx = 0.0f;
  const RivalSeen rv = rivalSee(p, r->obj.pos, rivalLastDx);
  rivalLastDx = rv.dx;
  const bool open = chaseOpen(r);
  bool danger = !open && !(r->obj.flags & kGmObjDefeated) && rivalComing(rv);
  static std::map<const GM_OBJ_WORK*, float> shotLast;
  std::map<const GM_OBJ_WORK*, float> shotNow;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (!chaseIsShot(o)) continue;
    auto it = shotLast.find(o);
    const RivalSeen v = rivalSee(p, o->pos, it == shotLast.end() ? o->pos.x - x : it->second);
    danger = danger || rivalComing(v);
    shotNow[o] = v.dx;
  }
  shotLast = shotNow;
  if (gmPlyOnGround(p) && danger) {
    pad.jump();
    return;
  }
  if (!open) {
    // In the last phase the rival leaps back at its pace x after each
    // dash: the lead waits a little short of it, where the jump is short.
    if (s == 14 && gmPlyOnGround(p)) pad.toward(x, gmScrollOriginX() + 160.0f, 12.0f);
    return;
  }
  // A jump toward the rival; once it lies ahead and below, within a homing
  // attack's reach, A again (released for a frame first).
  static int homing = 0;
  if (gmPlyOnGround(p)) {
    homing = 0;
    if (rv.dx > 25.0f && rv.dx < 170.0f) pad.jump();
    else pad.toward(x, r->obj.pos.x - 100.0f, 10.0f);
    return;
  }
  pad.toward(x, r->obj.pos.x, 4.0f);
  if (homing == 0 && rv.dy < 0.0f && rv.dx > 10.0f && rv.dx < 150.0f) {
    pad.jumpFrames = 0;
    homing = 1;
  } else if (homing == 1) {
    pad.hold(kPlPadA);
    homing = 2;
  }
}

class ChaseRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    gBossWatch = chaseWatch;
    gBossTrace = chaseTrace;
  }
};

// The lead is lined up, watches the carrier bring the rival in, and chases
// it: eight hits by jumps and homing attacks, the rival leaving the screen
// at 6 and at 1 hit left and coming back each time, the last hit in the
// last phase's leap back; the rival flies off, the scroll gives the view
// back, and the capsule past the course clears the act. Hurts that cost
// rings only are traced, not milestones; a death would be one.
TEST_F(ChaseRun, ZoneTwoRivalChasedDownByPadIsBeatenAndTheCapsuleClearsTheAct) {
  bossStageWrite(cwd.path(), 7, chaseMap(true), chaseArchive());
  gBossPlay = chasePlay;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(7, next, 600, 20000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 7 start",
                                         "hit, 7 left",
                                         "hit, 6 left",
                                         "the rival leaves the screen",
                                         "the rival is back",
                                         "hit, 5 left",
                                         "hit, 4 left",
                                         "hit, 3 left",
                                         "hit, 2 left",
                                         "hit, 1 left",
                                         "the rival leaves the screen",
                                         "the rival is back",
                                         "hit, 0 left",
                                         "the rival is beaten",
                                         "the rival is gone",
                                         "act cleared",
                                         "result screen started",
                                         next};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// Without rings and without a move against it, the lead loses its life to
// the rival's first attack: the leap, then the spin dash back along the
// ground through the lead; the act starts again.
TEST_F(ChaseRun, ZoneTwoRivalLeftAloneSpinDashesThroughTheLeadAndTheActStartsAgain) {
  bossStageWrite(cwd.path(), 7, chaseMap(false), chaseArchive());
  gBossPlay = [](BossPad& pad, GM_PLY_WORK*) {
    if (chaseState() < 8) pad.hold(kPlPadRight);
  };
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(7, again, 600, 8000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 7 start",
                                         "the lead died, hurt by the rival in state 171 motion 27", again};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// ---- the final zone's fight (stage 16) ----

constexpr int kDuelFloorRow = 14;
constexpr int32_t kDuelFloorY = kDuelFloorRow * 64;
constexpr int32_t kDuelCapsuleX = 5400;

// Stage 16's boss archive as the encounter uses it: models 0 (a prop),
// 1 (the other prop) and 2 (the machine), the motion lists of the machine,
// and the props, and two texture animations.
std::vector<uint8_t> duelArchive() {
  return bossArchive(bossModelArchive({bossModelFile(4), bossModelFile(4), bossModelFile(16)}),
                     {bossMotionBank({20, 30, 20, 30}), bossMotionBank({30}), bossMotionBank({30, 40, 20, 10, 30}),
                      bossTexAnimBank({16}), bossTexAnimBank({16})});
}

// A flat course: the start (the view widened as in the chase), the
// scroll's controller and the encounter's, the intro's section and the
// fight's, and past them the capsule. With `rings`, a row of rings along
// the run.
BossStageMap duelMap(bool rings) {
  BossStageMap m;
  m.w = 100;
  m.solids.push_back({0, kDuelFloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kDuelFloorY, .flags = 0x8000},
      {.type = uint16_t(kGmGmkZoomBoxType), .x = 700, .y = kDuelFloorY - 16, .flags = 0x8000 | 10},
      {.type = uint16_t(kGmGmkScrollCtrlType), .x = 750, .y = kDuelFloorY - 32},
      {.type = uint16_t(kGmRaceCtrlFightType), .x = 800, .y = kDuelFloorY},
      {.type = uint16_t(kGmGmkScrollSectionType), .x = 900, .y = kDuelFloorY - 32, .param = {0, 0, 20, 0}},
      {.type = uint16_t(kGmGmkScrollSectionType), .x = 2180, .y = kDuelFloorY - 32, .param = {1, 0, 40, 0}},
      {.type = kGmGmkCapsuleType, .x = kDuelCapsuleX, .y = kDuelFloorY},
  };
  if (rings)
    for (int32_t x = 800; x < 4740; x += 160) m.rings.push_back({x, kDuelFloorY - 24});
  return m;
}

int32_t duelAction() { return gmRaceCtrl ? gmRaceCtrl->firstAction : -1; }
GM_PLY_WORK* duelRival() { return gmRaceCtrl ? gmRaceRival() : nullptr; }
GM_OBJ_WORK* duelMachine() { return gmRaceCtrl ? gmRaceChild(0) : nullptr; }
GM_OBJ_WORK* duelBall() { return gmObjGet(gmRivalEnergyBall); }

std::string duelTrace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_PLY_WORK* r = duelRival();
  const GM_OBJ_WORK* m = duelMachine();
  const GM_OBJ_WORK* b = duelBall();
  const float left = gmScrollOriginX();
  char t[320];
  std::snprintf(t, sizeof t,
                "lead %.0f(+%.0f),%.0f state %d | action %d/%d hp %d | rival +%.0f,%.0f state %d motion %d | machine "
                "+%.0f,%.0f | ball %s +%.0f,%.0f | scroll %.0f flags %x",
                double(p->obj.pos.x), double(p->obj.pos.x - left), double(p->obj.pos.y), int(p->state), duelAction(),
                gmRaceCtrl ? int(gmRaceCtrl->secondAction) : -1, gmRaceCtrl ? int(gmRaceCtrl->hitPoints) : -1,
                r ? double(r->obj.pos.x - left) : 0.0, r ? double(r->obj.pos.y) : 0.0, r ? int(r->state) : -1,
                r ? int(r->motion) : -1, m ? double(m->pos.x - left) : 0.0, m ? double(m->pos.y) : 0.0, b ? "out" : "-",
                b ? double(b->pos.x - left) : 0.0, b ? double(b->pos.y) : 0.0, double(gmGmkScroll.x),
                unsigned(gmGmkScroll.flags));
  return t;
}

// What hurt the lead: the rival, its machine or its energy ball, whichever
// lies within reach.
std::string duelHurtBy(const GM_PLY_WORK* p) {
  auto near = [p](const GM_OBJ_WORK* o) {
    return o && std::fabs(o->pos.x - p->obj.pos.x) < 56.0f && std::fabs(o->pos.y - p->obj.pos.y) < 64.0f;
  };
  const GM_PLY_WORK* r = duelRival();
  if (r && near(&r->obj) && !(r->box[kGmPlyBoxAttack].flags & kGmHitDisabled))
    return "the rival in state " + std::to_string(r->state) + " motion " + std::to_string(r->motion);
  if (near(duelBall())) return "the energy ball";
  if (near(duelMachine())) {
    static const char* const kMoves[kGmRivalMachineStates] = {"hidden", "entry", "hover", "hold", "hop",
                                                              "dash", "leap", "route", "drop", "leave"};
    const int32_t m = gmBossPartOf(duelMachine())->states.current;
    return std::string("the machine's ") + (m >= 0 && m < kGmRivalMachineStates ? kMoves[m] : "?");
  }
  return "something else";
}

void duelWatch() {
  static int32_t hp = -1, lastAction = -1, leadState = -1;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (gmRaceCtrl) {
    if (hp >= 0 && gmRaceCtrl->hitPoints < hp) bossRecord("hit, " + std::to_string(gmRaceCtrl->hitPoints) + " left");
    hp = gmRaceCtrl->hitPoints;
    const int32_t a = gmRaceCtrl->firstAction;
    if (a != lastAction) {
      if (a == 3) bossRecord("the rival has arrived");
      if (a == 13) bossRecord("the rival escapes");
      if (a == 14) bossRecord("the players are let go");
    }
    lastAction = a;
  }
  if (p->state != leadState && p->state == 22) gBossEvents.push_back("  the lead was hurt by " + duelHurtBy(p));
  if (p->state != leadState && p->state == 23) bossRecord("the lead died, hurt by " + duelHurtBy(p));
  leadState = p->state;
}

// The rival's poses in which a hit lands: standing, winding up and holding
// a charge, and the end of a throw; not while it blinks.
bool duelOpen(const GM_PLY_WORK* r) {
  if (r->hurtTimer != 0.0f || (r->obj.dispFlags & kGmDispHidden)) return false;
  switch (r->state) {
    case 189: return true;
    case 190: return r->motion == 166 || r->motion == 167;
    default: return false;
  }
}

// The lead's plan: along with the run until released; then it keeps a
// little short of the rival, jumps clear of the machine, the energy ball
// and the rival whenever they come at it low, and when the rival is open
// jumps at it, with the homing attack once it lies within reach below.
// After the fight, right to the capsule and onto its switch.
// false: never a strike at the rival, nor a jump clear of it or its energy
// ball; the lead walks up to it instead.
bool gDuelFight = true;
void duelPlay(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t a = duelAction();
  const float x = p->obj.pos.x;
  // (Each run is a child of its own: the flag starts clear in each.)
  static bool released = false;
  released = released || a >= 14;
  if (released) {
    rivalToCapsule(pad, p, float(kDuelCapsuleX));
    return;
  }
  GM_PLY_WORK* r = duelRival();
  if (a < 4 || !r) {
    pad.hold(kPlPadRight);
    return;
  }
  static std::map<const GM_OBJ_WORK*, float> last;
  std::map<const GM_OBJ_WORK*, float> now;
  bool danger = false;
  const bool open = gDuelFight && duelOpen(r);
  for (const GM_OBJ_WORK* o : {&r->obj, duelMachine(), duelBall()}) {
    if (!o || (!gDuelFight && o != duelMachine())) continue;
    auto it = last.find(o);
    const RivalSeen v = rivalSee(p, o->pos, it == last.end() ? o->pos.x - x : it->second);
    now[o] = v.dx;
    if (o == &r->obj && open) continue;
    danger = danger || rivalComing(v);
  }
  last = now;
  const RivalSeen rv = rivalSee(p, r->obj.pos, 0.0f);
  static int homing = 0;
  if (gmPlyOnGround(p)) {
    homing = 0;
    if (danger || (open && rv.dx > 40.0f && rv.dx < 100.0f)) pad.jump();
    else pad.toward(x, r->obj.pos.x - (gDuelFight ? 70.0f : 0.0f), 8.0f);
    return;
  }
  if (!open) {
    // Away from a rival that turned guarded while the lead was in the air.
    if (std::fabs(rv.dx) < 60.0f) pad.hold(rv.dx > 0.0f ? kPlPadLeft : kPlPadRight);
    return;
  }
  pad.toward(x, r->obj.pos.x, 4.0f);
  const float reach = rv.dx * rv.dx + 2.25f * rv.dy * rv.dy;
  if (homing == 0 && rv.dy < 0.0f && rv.dx > 10.0f && reach < 140.0f * 140.0f) {
    pad.jumpFrames = 0;
    homing = 1;
  } else if (homing == 1) {
    pad.hold(kPlPadA);
    homing = 2;
  }
}

class DuelRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    gBossWatch = duelWatch;
    gBossTrace = duelTrace;
  }
};

// The lead is lined up and watches the rival fly in and land at the right
// of the view; released, it stays a little short of the rival, jumps clear
// of the machine's hops, leaps and swoops and of the energy balls, and hits
// the rival three times while it stands or charges. The rival escapes, the
// players are let go, and the capsule past the course clears the act.
// Hurts that cost rings only are traced, not milestones.
TEST_F(DuelRun, FinalZoneRivalHitByPadEscapesAndTheCapsuleClearsTheAct) {
  bossStageWrite(cwd.path(), 16, duelMap(true), duelArchive());
  gDuelFight = true;
  gBossPlay = duelPlay;
  const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
  ASSERT_EQ(run(16, next, 600, 12000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 16 start",
                                         "the rival has arrived",
                                         "hit, 2 left",
                                         "hit, 1 left",
                                         "hit, 0 left",
                                         "the rival escapes",
                                         "the players are let go",
                                         "act cleared",
                                         "result screen started",
                                         next};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// Without rings, the lead walks up to the rival and stays there, clear of
// the machine but never striking back: the rival winding up its charge
// (state 190, motion 166) with its attack box out takes the lead's life;
// the act starts again. (A lead that keeps its distance and never strikes
// outlasts the fight: the machine and the energy balls do not reach it at
// the left of the view.)
TEST_F(DuelRun, FinalZoneRivalWindingUpItsChargeTakesTheLeadsLifeAndTheActStartsAgain) {
  bossStageWrite(cwd.path(), 16, duelMap(false), duelArchive());
  gDuelFight = false;
  gBossPlay = duelPlay;
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(16, again, 600, 12000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 16 start",
                                         "the rival has arrived",
                                         "the lead died, hurt by the rival in state 190 motion 166", again};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace
