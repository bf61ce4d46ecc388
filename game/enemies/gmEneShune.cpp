/*
 * Runs the Shune as a chain of state functions held in main2: patrol and turn alternate until a
 * player is near, then leap, dive and resurface follow in that order and lead back to patrol.
 * Vertical motion comes from the sine or cosine of a phase that counts down from 0x10000, a full
 * turn, with y growing downward. The states share delay, arcPhase, arcSpeed and diveStep with
 * different meanings, so the entry functions must reset them before a state starts. The trail and
 * wake are separate effect objects whose own step functions find the Shune through their parent
 * handle and follow its fin and tail.
 */
#include "game/enemies/gmEneShune.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr int32_t kShuneFinNode = 16;
constexpr int32_t kShuneTailNode = 5;
// A gmStageWaterLevel of this value turns shuneWaterCheck off.
constexpr int32_t kShuneNoWater = 0xFFFF;
// Angle units per degree, 65536 / 360, so 40 degrees becomes 7281.
constexpr float kShuneDegToAngle = 182.04443f;
constexpr float kShunePatrolSpeed = 2.0f;

// Material animations of the kind's file, shown with the motions they
// belong to.
constexpr int32_t kShuneMatFall = 0;
constexpr int32_t kShuneMatSplash = 1;
constexpr int32_t kShuneMatTurnRight = 3;
constexpr int32_t kShuneMatTurnLeft = 4;
constexpr int32_t kShuneMatDive = 5;
constexpr int32_t kShuneMatPatrolRight = 6;
constexpr int32_t kShuneMatPatrolLeft = 7;
constexpr int32_t kShuneMatLeapRight = 8;
constexpr int32_t kShuneMatLeapLeft = 9;

// The cast relies on GM_ENE_WORK being the first member and on gmEneShuneCreate asking for
// sizeof(GM_ENE_SHUNE).
GM_ENE_SHUNE* shune(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SHUNE*>(o); }
float shuneHeight(GM_OBJ_WORK* o) { return float(shune(o)->patrolHeight); }
float shuneDepth() { return gmDepthEntry(1); }

void shunePatrol(GM_OBJ_WORK* o);
void shuneTurn(GM_OBJ_WORK* o);
void shuneLeap(GM_OBJ_WORK* o);
void shuneDive(GM_OBJ_WORK* o);
void shuneResurface(GM_OBJ_WORK* o);

// The fin's offset from the Shune, and the tail's tilt, once the model was
// posed (nothing until then).
GM_VEC3 shuneFinOffset(GM_OBJ_WORK* o) {
  const GM_VEC3 f = gmEneNodePos(o, kShuneFinNode);
  if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) return GM_VEC3{0.0f, 0.0f, 0.0f};
  return GM_VEC3{f.x - o->pos.x, f.y - o->pos.y, f.z - o->pos.z};
}

void shuneTailTilt(GM_OBJ_WORK* o) {
  QX_MATRIX r;
  gmMatRotationOnly(gmSnmNode(&shune(o)->snm, kShuneTailNode), &r);
  // A tail node never posed has no rotation: no tilt.
  shune(o)->tailTilt = std::isfinite(r.m[4]) ? r.m[4] : 0.0f;
}

// --- trail and wake ---

bool effEnds(GM_OBJ_WORK* eff, GM_OBJ_WORK*& owner) {
  // Marks the effect for removal when its owner is gone or its own motion has ended. Only a false
  // result promises a non-null owner, so the step functions must return on true.
  owner = gmObjGet(eff->parent);
  if (owner && !(eff->dispFlags & kGmDispEnded)) return false;
  eff->flags |= kGmObjKill;
  return true;
}

void trailStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* o;
  if (effEnds(eff, o)) return;
  shuneTailTilt(o);
  const GM_VEC3 off = shuneFinOffset(o);
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(eff), off.x, off.y, off.z);
  // The side was stored at spawn and is not the Shune's present facing, so a trail keeps its side
  // until it is replaced.
  const bool left = eff->word[kGmEneKindFlags].i != 0;
  float angle, sway = 0.0f;
  // From the leap until the next patrol the trail points along the fin's offset; in patrol it has
  // a fixed slant and sways with the tail instead.
  if (shune(o)->shuneFlags & kGmShuneLeaping) {
    angle = gmEneShuneTrailAngle(off.x, off.y, left);
  } else {
    angle = left ? 320.0f : 40.0f;
    sway = shune(o)->tailTilt * 90.0f + (left ? 50.0f : -50.0f);
  }
  // Wraps into the signed range: 320 degrees is 58254 units, which is stored as -7282, about -40
  // degrees.
  shune(o)->trailAngle = int16_t(int32_t(angle * kShuneDegToAngle));
  if (eff->dispFlags & kGmDispNoFacing) {
    eff->angle[2] = uint16_t(int32_t(angle * kShuneDegToAngle));
    eff->angle[1] = uint16_t(int32_t(sway * kShuneDegToAngle));
  } else {
    // The step through int32_t matters for negative values, because converting a negative float
    // straight to an unsigned type is undefined.
    eff->angle[0] = uint16_t(int32_t(-angle * kShuneDegToAngle));
    eff->angle[1] = uint16_t(int32_t(-sway * kShuneDegToAngle));
  }
}

void wakeStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* o;
  if (effEnds(eff, o)) return;
  shuneTailTilt(o);
  float deg = shune(o)->tailTilt * 130.0f;
  // Brings a negative tilt into a positive turn: a tilt of -0.5 gives -65 degrees, then 295.
  if (deg < 0.0f) deg += 360.0f;
  eff->angle[1] = uint16_t(int32_t(deg * kShuneDegToAngle));
}

void trailStop(GM_OBJ_WORK* o) {
  if (GM_OBJ_WORK* t = gmObjGet(shune(o)->trailEff)) t->flags |= kGmObjKill;
  // Clearing the handle at once lets trailStart spawn a successor in the same frame.
  shune(o)->trailEff = GM_OBJ_HANDLE{};
}

// Starts the trail when none runs: 17/18 in the patrol and the dive, 20/21
// in the fall.
void trailStart(GM_OBJ_WORK* o, bool fall) {
  if (gmObjGet(shune(o)->trailEff)) return;
  const bool left = gmEneFacesLeft(o);
  GM_EFF_WORK* eff = gmEffSpawnExt(fall ? (left ? 21 : 20) : (left ? 18 : 17), o);
  if (!eff) return;
  eff->obj.word[kGmEneKindFlags].i = left ? 1 : 0;
  eff->obj.main2 = trailStep;
  shune(o)->trailEff = gmObjHandle(&eff->obj);
}

// Needed after a change of facing or state, because trailStart alone would keep the running trail
// and its old effect number.
void trailRestart(GM_OBJ_WORK* o, bool fall) {
  trailStop(o);
  trailStart(o, fall);
}

void wakeStart(GM_OBJ_WORK* o) {
  if (gmObjGet(shune(o)->wakeEff)) return;
  GM_EFF_WORK* eff = gmEffSpawnExt(25, o);
  if (!eff) return;
  eff->obj.main2 = wakeStep;
  shune(o)->wakeEff = gmObjHandle(&eff->obj);
}

void wakeEnd(GM_OBJ_WORK* o) {
  if (GM_OBJ_WORK* w = gmObjGet(shune(o)->wakeEff)) w->flags |= kGmObjKill;
  shune(o)->wakeEff = GM_OBJ_HANDLE{};
}

// --- checks ---

bool shunePlayerNear(GM_OBJ_WORK* o) {
  const auto online = gmStageHooks().isOnline;
  const int slots = (gmStageNo <= 27 && online && online()) ? 2 : 1;
  for (int s = 0; s < slots; ++s) {
    GM_OBJ_WORK* p = gmPlayerObjects[s];
    if (!p || (gmPlyWork(p)->status & 0x400)) continue;
    const float dx = std::fabs(p->pos.x - o->pos.x);
    // Only the horizontal distance counts. Within 50 units any player sets the leap off; from
    // there to 200 the player also needs a groundSpeed of 5 or more.
    if ((dx < 200.0f && p->groundSpeed >= 5.0f) || dx < 50.0f) return true;
  }
  return false;
}

void shuneSplash(GM_OBJ_WORK* o) {
  gsSndPlayCue(o->cue, "Shune01", 0);
  gmEffSpawn(79, o);
}

void shuneSurfacing(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(12, 12, o);
  shune(o)->shuneFlags = (shune(o)->shuneFlags & ~kGmShuneEntered) | kGmShuneSurfacing;
}

void shuneWaterCheck(GM_OBJ_WORK* o) {
  if (gmStageWaterLevel == kShuneNoWater) return;
  GM_ENE_SHUNE* s = shune(o);
  const float level = float(gmStageWaterLevel);
  // A larger y is deeper. Coming up, motion 12 starts up to 10 units below the surface, while the
  // splash waits until the level itself is reached.
  if (s->shuneFlags & kGmShuneUnderWater) {
    if (o->pos.y <= level) {
      shuneSplash(o);
      s->shuneFlags &= ~kGmShuneUnderWater;
    }
    if (!(s->shuneFlags & kGmShuneSurfacing) && level + 10.0f >= o->pos.y && o->speed.y < 0.0f) shuneSurfacing(o);
    return;
  }
  if (o->pos.y <= level) return;
  shuneSplash(o);
  s->shuneFlags = (s->shuneFlags & ~kGmShuneSurfacing) | kGmShuneUnderWater | kGmShuneEntered;
  // diveStep is zeroed by shuneLeapEnter and set by shuneDiveEnter, so zero means the leap is
  // still running. Only then does entering the water switch to the splash motion; a dive keeps its
  // own.
  if (s->diveStep == 0) {
    o->dispFlags &= ~(kGmDispMirrorX | kGmDispLoop | kGmDispEnded);
    gmEneSetMatAnim(o, kShuneMatSplash);
    gmEneSetMotionByFacing(11, 11, o);
  }
}

// --- states ---

void shunePatrolEnter(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  gmEneSetMatAnimByFacing(kShuneMatPatrolLeft, kShuneMatPatrolRight, o);
  gmEneSetMotionLoop(o, gmEneFacesLeft(o) ? 1 : 0);
  o->moveFlags &= ~0x4u;
  o->speed.x = gmEneFacesLeft(o) ? -kShunePatrolSpeed : kShunePatrolSpeed;
  s->trailAngle = 0;
  // Does nothing when a trail already runs, so callers that changed the facing stop or restart it
  // themselves.
  trailStart(o, false);
  wakeStart(o);
  s->shuneFlags &= ~kGmShuneLeaping;
  s->delay = 0;
  o->main2 = shunePatrol;
}

void shuneLeapEnter(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  s->arcSpeed = 14.0f;
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  // Remembered here because shuneLeap turns the Shune to the right before the dive; shuneResurface
  // restores it.
  s->leapFacing = gmEneFacesLeft(o) ? 1 : 0;
  s->delay = 0;
  s->diveStep = 0;
  s->arcPhase = 0x10000;
  gmEneSetMatAnimByFacing(kShuneMatLeapLeft, kShuneMatLeapRight, o);
  gmEneSetMotionByFacing(5, 4, o);
  wakeEnd(o);
  s->shuneFlags |= kGmShuneLeaping;
  o->main2 = shuneLeap;
}

void shunePatrol(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  if (s->delay != 0) {
    --s->delay;
  } else if (shunePlayerNear(o)) {
    shuneLeapEnter(o);
    return;
  }
  const bool left = gmEneFacesLeft(o);
  // Only the bound ahead is tested, so a Shune that has just turned at a bound does not turn again
  // there.
  if ((left && o->pos.x <= gmEneLimitLow(o)) || (!left && o->pos.x >= gmEneLimitHigh(o))) {
    gmEneSetMatAnimByFacing(kShuneMatTurnLeft, kShuneMatTurnRight, o);
    gmEneSetMotionByFacing(3, 2, o);
    o->speed.x = 0.0f;
    o->main2 = shuneTurn;
  }
}

void shuneTurn(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  shunePatrolEnter(o);
  trailRestart(o, false);
  // Must follow shunePatrolEnter, which zeroes delay. It blocks the next leap for 20 frames.
  shune(o)->delay = 20;
}

void shuneDiveEnter(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  o->moveFlags |= kGmMoveNoMap;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmEneSetMatAnim(o, kShuneMatDive);
  gmEneSetMotionByFacing(8, 8, o);
  gmEneBoxOn(o, kGmEneBoxAttack, -11, 0, 11, 16);
  s->arcSpeed = o->speed.y;
  // From here delay is the phase of the vertical arc and no longer a frame count.
  s->delay = 0x10000;
  s->arcPhase = 0x10000;
  trailRestart(o, false);
  // Spreads the depth arc over half the distance below patrol height, in frames, but at least 30:
  // 100 units give 50 frames and a step of 655, 60 or fewer give 1092. The minimum also keeps the
  // divisor off zero and the step within int16_t.
  const int32_t n = int32_t((o->pos.y - shuneHeight(o)) / 20.0f * 10.0f);
  s->diveStep = int16_t(0x8000 / (n <= 30 ? 30 : n));
  o->main2 = shuneDive;
}

void shuneLeap(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  if (s->delay > 0) {
    --s->delay;
    return;
  }
  // The phase drops by 0xC00 a frame and stops at 0x4000 after 16 frames. The sine starts at 0,
  // passes -1 near 0xC000, which is upward, and ends at 1, a steady fall.
  o->speed.y = qxSinAngle(s->arcPhase) * s->arcSpeed;
  o->speed.x = 0.0f;
  if (s->arcPhase > 0x4000) {
    s->arcPhase -= 0xC00;
    // First true on the ninth step, when the phase reaches 0x9400.
    if (s->arcPhase < 0xA000) s->shuneFlags |= kGmShunePastTop;
    if (s->arcSpeed >= 7.0f) {
      s->arcSpeed = 7.0f;
    } else if (s->arcPhase > 0x8800 && s->arcPhase < 0xC400) {
      s->arcSpeed = std::max(s->arcSpeed - 0.2f, 0.1f);
    } else {
      s->arcSpeed += o->speed.y > 0.0f ? 0.5f : 0.2f;
    }
  }
  if (!(s->shuneFlags & kGmShuneFalling)) {
    if (gmEneMotionEnded(o)) {
      trailStop(o);
      trailStart(o, true);
      o->dispFlags &= ~(kGmDispMirrorX | kGmDispLoop | kGmDispEnded);
      gmEneSetMatAnim(o, kShuneMatFall);
      gmEneSetMotionByFacing(6, 6, o);
      o->speed.y = 7.0f;
      s->shuneFlags |= kGmShuneFalling;
      // The attack box reaches 24 instead of 16 during the fall; shuneDiveEnter sets it back.
      gmEneBoxOn(o, kGmEneBoxAttack, -11, 0, 11, 24);
    } else if (gmEneMotionFrame(o) < 32.0f) {
      // Turns the sine into a launch: -10 on the first frame, easing to about -3 near phase
      // 0xC000, then 0 to hang in the air once past the top.
      o->speed.y = (s->shuneFlags & kGmShunePastTop) ? 0.0f : -10.0f - o->speed.y;
    }
  } else if ((s->shuneFlags & kGmShuneEntered) && gmEneMotionEnded(o)) {
    // The splash motion from shuneWaterCheck has played out, so the fall motion resumes.
    gmEneSetMatAnim(o, kShuneMatFall);
    gmEneSetMotionByFacing(6, 6, o);
    s->shuneFlags &= ~kGmShuneEntered;
    o->speed.y = 7.0f;
  }
  // The dive needs both a downward speed at or below patrol height and a negative probe result 100
  // units further down; otherwise the fall goes on.
  if (o->speed.y > 0.0f && o->pos.y >= shuneHeight(o)) {
    GM_MAP_PROBE probe{o->pos.x, o->pos.y + 100.0f, nullptr, nullptr, 0, 2};
    if (gmMapProbeCell(&probe) < 0.0f) {
      gmEneSetFacesLeft(o, false);
      s->shuneFlags &= ~(kGmShuneFalling | kGmShunePastTop);
      shuneDiveEnter(o);
      return;
    }
  }
  shuneWaterCheck(o);
}

void shuneDive(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  // delay runs from 0x10000 to 0x8000 in 32 frames, taking the cosine from 1 to -1: the Shune
  // sinks, slows and then climbs.
  o->speed.y = qxCosAngle(s->delay) * s->arcSpeed;
  o->speed.x = 0.0f;
  o->pos.z = shuneDepth() - 60.0f * qxSinAngle(s->arcPhase);
  if (s->delay > 0x8000) {
    s->delay -= 0x400;
    s->arcSpeed = s->arcSpeed > 2.0f ? s->arcSpeed - 0.5f : 2.0f;
  } else if (s->shuneFlags & kGmShuneSurfacing) {
    // Called on each frame from the sixth on, which is harmless because wakeStart returns while a
    // wake runs.
    if (gmEneMotionFrame(o) >= 6.0f) wakeStart(o);
    s->arcSpeed = s->arcSpeed > 2.0f ? s->arcSpeed - 1.0f : 2.0f;
  } else {
    s->arcSpeed = s->arcSpeed < 5.0f ? s->arcSpeed + 0.5f : 5.0f;
  }
  // The sine is negative over this half turn, so pos.z swings up to 60 above shuneDepth and back,
  // then stays there.
  if (s->arcPhase > 0x8000) {
    s->arcPhase -= s->diveStep;
  } else {
    o->pos.z = shuneDepth();
    s->arcPhase = 0x8000;
  }
  // Snapping to the exact height stops the last step from carrying the Shune above its patrol
  // line.
  if (o->pos.y <= shuneHeight(o)) {
    o->pos.y = shuneHeight(o);
    o->pos.z = shuneDepth();
    s->delay = 0x10000;
    s->arcSpeed = 7.0f;
    o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
    trailStop(o);
    o->main2 = shuneResurface;
    return;
  }
  shuneWaterCheck(o);
  // Starts the surfacing near patrol height when the water check has not, as in a stage without
  // water. The flag test keeps motion 12 from restarting each frame.
  if (!(s->shuneFlags & kGmShuneSurfacing) && o->pos.y <= shuneHeight(o) + 10.0f && o->speed.y < 0.0f) {
    shuneSurfacing(o);
  }
}

void shuneResurface(GM_OBJ_WORK* o) {
  GM_ENE_SHUNE* s = shune(o);
  if (!gmEneMotionEnded(o)) return;
  // Runs twice after a surfacing: the end of motion 12 starts motion 9 or 10, and the end of that
  // one leads to the patrol.
  if (s->shuneFlags & kGmShuneSurfacing) {
    o->pos.y = shuneHeight(o);
    o->speed.y = 0.0f;
    gmEneSetMotionByFacing(s->leapFacing ? 10 : 9, s->leapFacing ? 10 : 9, o);
    s->shuneFlags &= ~kGmShuneSurfacing;
    return;
  }
  // The facing must be back before shunePatrolEnter, which takes speed, motion and trail side from
  // it.
  if (s->leapFacing) gmEneSetFacesLeft(o, true);
  trailStop(o);
  shunePatrolEnter(o);
  s->delay = 60;
}

const GM_ENE_STATE_NAME kShuneStates[] = {{shunePatrol, "ShunePatrol"},
                                          {shuneTurn, "ShuneTurn"},
                                          {shuneLeap, "ShuneLeap"},
                                          {shuneDive, "ShuneDive"},
                                          {shuneResurface, "ShuneResurface"},
                                          {trailStep, "ShuneTrail"},
                                          {wakeStep, "ShuneWake"}};

}  // namespace

// The result is not folded into 0 to 360: an offset of (3, 4) gives about 306.8 facing left and
// 486.8 facing right, and (3, -4) facing right gives about -126.8. trailStep relies on its integer
// casts to wrap this.
float gmEneShuneTrailAngle(float dx, float dy, bool faceLeft) {
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0f) return 0.0f;
  // As the angle was always taken: over 3.14 rather than pi.
  float a = 360.0f - qxAcos(dx / len) / 3.14f * 180.0f;
  if (!faceLeft) a += 180.0f;
  if (dy < 0.0f) a = 360.0f - a;
  return a;
}

GM_OBJ_WORK* gmEneShuneCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kShuneStates, int32_t(sizeof(kShuneStates) / sizeof(kShuneStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SHUNE),
                                   {kGmEneShuneMotionSlot, 0, kGmEneShuneMatSlot});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_SHUNE* s = shune(o);
  o->pos.z = shuneDepth();
  o->scale = GM_VEC3{1.25f, 1.25f, 1.25f};
  gmEneBoxOn(o, kGmEneBoxAttack, -11, 0, 11, 16);
  gmEneBoxOn(o, kGmEneBoxBody, -16, 0, 16, 16);
  gmEneBoxOn(o, kGmEneBoxSearch, -16, 0, 16, 16);
  e->so.box[kGmEneBoxSearch].flags |= kGmHitOnce;
  o->moveFlags = (o->moveFlags & ~0xC0u) | 0x500u;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  // With both parameters zero the patrol spans 75 units to each side. Otherwise p0 is the offset
  // of the low bound and p2 the width: x 500, p0 -40 and p2 100 give 460 to 560.
  if (p.p0 == 0 && p.p2 == 0) {
    gmEneSetLimits(o, x - 75.0f, x + 75.0f);
  } else {
    gmEneSetLimits(o, x + float(p.p0), x + float(p.p0) + float(p.p2));
  }
  s->patrolHeight = int32_t(y);
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  o->speed.x = kShunePatrolSpeed;
  gmEneSnmInit(o, &s->snm, 24);
  gmEneNodePos(o, kShuneFinNode);
  gmEneNodePos(o, kShuneTailNode);
  gmObjSoundRenew(o);
  shunePatrolEnter(o);
  return o;
}
