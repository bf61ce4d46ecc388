/*
 * Supplies the timings, random choices and motion arithmetic used by the rival, the machine and
 * the race rows. Most answers are worked out afresh from gmRaceCtrl, the numbered parameter words
 * and the players' positions. The one value kept between calls is the controller's move counter,
 * which links successive move rolls. The functions that read the controller test it for null first
 * and then return a fixed fallback, or the scroll origin for the base height.
 */
#include "game/bosses/rival/gmRaceServices.h"

#include <algorithm>
#include <cmath>

#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr float kRsNoController = 120.0f;
constexpr int32_t kRsHurtAction = 7;
constexpr int32_t kRsEscapeAction = 13;
constexpr float kRsBrake = 1.3f;


// States 31 and 33 are those gmRaceRows.cpp names kRwRespawn and kRwBack; the two tests must stay
// in step.
bool rsFree(const GM_PLY_WORK* p) {
  return p && !(p->status & kGmPlyStCarried) && p->state != 31 && p->state != 33;
}

}  // namespace

// The lists are read as pairs, and the count passed to gmRandPick is the number of pairs: 3 for
// these six numbers, 2 for each row of four below.
const int32_t gmRaceWaitList[6] = {60, 180, 90, 0, 100, 60};
const int32_t gmRaceMoveLists[3][4] = {{70, 1, 100, 0}, {50, 1, 100, 0}, {80, 1, 100, 0}};

// The first limit that holds wins, so the limits must rise to be reachable: with 1, 2, 3, 4 and 3
// hit points, word 424 is returned.
float gmRaceChargeTime() {
  const GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  if (!c) return kRsNoController;
  for (int i = 0; i < 4; ++i)
    if (gmRaceParamI(418 + i) >= c->hitPoints) return gmRaceParamF(422 + i);
  return kRsNoController;
}

float gmRaceRestTime() {
  const GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  if (!c) return kRsNoController;
  float t = 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (gmRaceParamI(409 + i) >= c->hitPoints) {
      t = gmRaceParamF(413 + i);
      break;
    }
  }
  // Added after the pick, so it applies to the default 0 as well; a pick of 60 with a word of -90
  // ends at 0.
  if (c->firstPrev == kRsHurtAction) t = std::max(0.0f, t + gmRaceParamF(417));
  return t;
}

int32_t gmRaceRollMove() {
  GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  if (!c) return 0;
  if (gmRandPick(gmRaceMoveLists[0], 2)) {
    c->moveCounter = 0;
    return gmRandPick(gmRaceMoveLists[1], 2) ? 2 : 0;
  }
  // At a count of 2 the draw is skipped and the swoop is certain. Either way the count starts
  // again.
  if (c->moveCounter >= 2 || gmRandPick(gmRaceMoveLists[2], 2)) {
    c->moveCounter = 0;
    return 1;
  }
  ++c->moveCounter;
  return -1;
}

int32_t gmRaceRollWait() { return gmRaceCtrl ? gmRandPick(gmRaceWaitList, 3) : int32_t(kRsNoController); }

float gmRaceBaseY() { return gmRaceCtrl ? gmRaceCtrl->baseY : gmScrollOriginY(); }
float gmRaceToBaseY(float y) { return y - gmRaceBaseY(); }
float gmRaceFromBaseY(float y) { return y + gmRaceBaseY(); }
float gmRaceCtrlX() { return gmRaceCtrl ? gmRaceCtrl->group.so.obj.pos.x : 0.0f; }
GS_SND_CUE* gmRaceCue1() { return gmRaceCtrl ? gmRaceCtrl->cues[0] : nullptr; }
GS_SND_CUE* gmRaceCue2() { return gmRaceCtrl ? gmRaceCtrl->cues[1] : nullptr; }
GS_SND_CUE* gmRaceCue3() { return gmRaceCtrl ? gmRaceCtrl->cues[2] : nullptr; }

int gmRaceEscapeReady() {
  const GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  if (!c || c->firstAction != kRsEscapeAction) return 0;
  // The cast relies on the handle belonging to a player work whose object part comes first.
  const auto* r = reinterpret_cast<const GM_PLY_WORK*>(gmObjGet(c->rival));
  return r && r->hurtTimer == 0.0f ? 1 : 0;
}

int32_t gmReturnMinusOne() { return -1; }

// With n 1, from 0 to 10 over 20 frames, frame 5 gives 1.25 and frame 15 gives 8.75. Frame t is
// not clamped and must lie between 0 and total.
float gmRaceEase(int32_t n, float a, float b, float total, float t) {
  const float mid = a + (b - a) / 2.0f;
  const float h = total / 2.0f;
  if (h <= 0.0f) return b;
  if (t < h) return a + (mid - a) * std::pow(t / h, float(n + 1));
  return b - (b - mid) * std::pow(1.0f - (t - h) / h, float(n + 1));
}

int gmRaceKeepScreenX(GM_OBJ_WORK* o, float offset, float step, float extra) {
  if (!o) return 0;
  float& v = (o->moveFlags & (kGmMoveFree | kGmMoveNoGroundXY)) ? o->speed.x : o->groundSpeed;
  const float s = gmGmkScroll.speed;
  const float target = gmScrollOriginX() + offset;
  const float x = o->pos.x;
  if (x > target + step) {
    // The floor limits the correction to what brings the object to the edge of the band in one
    // frame: scroll speed 4, step 0.5 and 3 too far right allow no less than 1.5.
    v = std::max(gmDecelZero(v, step), s - (x - target - step));
    return 1;
  }
  if (x < target - step) {
    // Two caps apply: the scroll speed plus extra, and the speed that would just reach the band.
    v = std::min(gmAccelLimit(v, step, s + extra), s + (target - step - x));
    return 1;
  }
  if (v < s)
    v = std::min(v + step, s);
  else if (v > s)
    v = std::max(v - step, s);
  return (o->moveFlags & kGmMoveGround) ? 1 : 0;
}

void gmRaceLandSpeed(GM_OBJ_WORK* o) {
  if (!o) return;
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoGroundXY | kGmMoveFree)) | kGmMoveGravity;
  if (std::fabs(o->speed.x) > std::fabs(o->groundSpeed)) o->groundSpeed = o->speed.x;
  // The slope term uses the air speed, so it must come before that is cleared: air 5 over ground 2
  // on a slope of sine 0.5 gives 5 + 2.5.
  o->groundSpeed += std::fabs(o->speed.x) * qxSinAngle(o->angle[2]);
  o->speed.x = 0.0f;
}

GM_PLY_WORK* gmRaceLeader() {
  GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  // Strictly ahead, so level players yield player 1. If the one ahead is not free, the tests below
  // fall through to the other.
  const bool ahead2 = p1 && p2 && p2->obj.pos.x > p1->obj.pos.x;
  if (rsFree(p1) && (!p2 || !ahead2)) return p1;
  if (rsFree(p2)) return p2;
  if (rsFree(p1)) return p1;
  return nullptr;
}

// Compares the braking distance, v squared over twice the rate, with the distance left to x. At
// speed 6 and rate 0.7 that is about 25.7, so it answers 1 from there on, also beyond x. In the
// air or at rate 0 it answers 0.
int gmRaceCanStopBy(const GM_PLY_WORK* p, float x) {
  if (!p || !(p->obj.moveFlags & kGmMoveGround)) return 0;
  const float v = p->obj.groundSpeed;
  const float rate = kRsBrake * p->runDecel + p->runAccel;
  if (rate == 0.0f) return 0;
  return v * (v / rate) / 2.0f >= x - p->obj.pos.x ? 1 : 0;
}
