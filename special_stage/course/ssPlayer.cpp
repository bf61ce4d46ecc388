/*
 * Moves a player through the special stage's pipe, whose centre line is a chain of course paths.
 * ssPlayerCreate builds the object and hooks in the per-frame callbacks: ssPlayerMain reads the
 * pad, ssPlayerControl chooses and runs a state, ssPlayerMove steps the position and
 * ssPlayerLocate fits it back to the course. They share SS_PLAYER_WORK, where locating leaves the
 * tangent, down, normal and side angle that the next move steers by. Ground motion runs on
 * groundSpeed along forward, air motion on airVelocity, and the ground flag in moveFlags decides
 * between them.
 */
#include "special_stage/course/ssPlayer.h"

#include <algorithm>
#include <cmath>

#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxTrig.h"
#include "special_stage/course/ssCourseCtrl.h"

namespace {

constexpr int kSpecialTable = 1;  // the special-stage state table
constexpr int32_t kSpecialForm = 2;
constexpr uint16_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
constexpr uint16_t kJumpButtons = 0x3000;  // A, B
// Indexed like the player's remap table: entries 0 to 3 are up, down, left and right, 4 to 7 the
// buttons.
constexpr uint16_t kRemapBits[8] = {0x1, 0x2, 0x4, 0x8, 0x1000, 0x2000, 0x4000, 0x8000};
// The last slot has an empty mask, so it never repeats and its counter stays at the first delay.
constexpr uint16_t kRepeatMasks[kGmPlyInputSlots] = {0x1, 0x2, 0x4, 0x8, 0x1000, 0x2000, 0x4000, 0x8000, 0};
// A held button first repeats on its 30th read and then on each fifth: 30, 35, 40.
constexpr int32_t kRepeatFirst = 30;
constexpr int32_t kRepeatNext = 5;
// Scales a trigger to the stick's range: 255 gives 32767. The smallest pull that passes the test
// against 7 is 8, which gives 1028 and so already exceeds kTriggerSteer.
constexpr float kTriggerUnit = 0.007782f;
constexpr int32_t kTriggerSteer = 1024;
constexpr int32_t kStickDeadZone = 4096;
constexpr int32_t kSteerFull = 0x7FFF;
constexpr uint32_t kGfStageStarted = 0x1;
constexpr uint32_t kStJumpReleased = 0x4;
constexpr uint32_t kStSpring = 0x20;
constexpr uint32_t kStAirActionDone = 0x80;
constexpr uint32_t kStHalfAccel = 0x4000000;
constexpr uint32_t kExNoAirAction = 0x20000;
constexpr uint32_t kAcHolderJump = 0x4000;
constexpr float kAirSideStep = 0.4f;
// Share of the acceleration lost at top speed, which leaves 1/32 of it.
constexpr float kBoostFall = 0.96875f;
constexpr int32_t kIdleLoops = 8;

// The model's own down and front axes, which orientationUpdate turns onto the course's down and
// tangent.
const GM_VEC3 kModelDown{0.0f, -1.0f, 0.0f};
const GM_VEC3 kModelFront{0.0f, 0.0f, 1.0f};

// The object's general words are reused by the states: standing counts finished loops here, the
// air dash its remaining frames. A state that uses them must set them on entry.
int32_t& counter(GM_PLY_WORK* p) { return p->obj.word[1].i; }
int32_t& counter2(GM_PLY_WORK* p) { return p->obj.word[2].i; }
// Valid for a player made by ssPlayerCreate, which allocates a whole SS_PLAYER. The cast relies on
// the GM_PLY_WORK standing at its start.
SS_PLAYER_WORK& ssOf(GM_PLY_WORK* p) { return reinterpret_cast<SS_PLAYER*>(p)->ss; }
bool grounded(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveGround) != 0; }

GM_PLY_STATE_ATTR attrOf(const GM_PLY_WORK* p) {
  // Without a table or with a state out of range the attributes come back empty, so callers need
  // no test of their own.
  if (!p->attrTbl || p->state < 0 || p->state >= kGmPlyStates) return {};
  return p->attrTbl[p->state];
}

void change(GM_PLY_WORK* p, int32_t state) { gmPlyChangeState(p, state); }

// Airborne as the jump makes it: off the ground, the air bits on.
void goAirborne(GM_PLY_WORK* p) {
  p->obj.moveFlags = (p->obj.moveFlags & ~0x400001u) | 0x8010u;
}

// The surface's (or the ride object's) up direction for a take-off.
GM_VEC3 launchNormal(SS_PLAYER_WORK& s, GM_PLY_WORK* p) {
  if (GM_OBJ_WORK* ride = gmObjGet(p->obj.rideOn)) {
    // The ride object's up: its model's y axis turned to world, game y down.
    if (ride->model) {
      const float* m = ride->model->postMatrix.m;
      return ssVecUnit(GM_VEC3{m[4], m[5], m[6]});
    }
  }
  return ssVecUnit(s.normal);
}

void airLaunch(GM_PLY_WORK* p) {
  SS_PLAYER_WORK& s = ssOf(p);
  // The launch normal points out of the pipe, away from its centre, so a positive jumpSpeed is
  // negated to send the player inward.
  s.airVelocity = ssVecAdd(ssVecScale(s.forward, p->obj.groundSpeed),
                           ssVecScale(launchNormal(s, p), -p->jumpSpeed));
}

int32_t clampHeading(int32_t h) { return std::clamp(h, -kSsPlayerHeadingMax, kSsPlayerHeadingMax); }

// The rotation (as a matrix) that takes unit a onto unit b about their cross
// product; identity when they agree.
void turnMatrix(QX_MATRIX* out, const GM_VEC3& a, const GM_VEC3& b) {
  const GM_VEC3 axis = ssVecCross(a, b);
  const float len = std::sqrt(ssVecDot(axis, axis));
  // Nearly parallel vectors give a cross product too short to normalise, so the division below is
  // avoided.
  if (len < 1e-7f) {
    qxMatrixIdentity(out);
    return;
  }
  ssMatRotateRad(out, ssVecScale(axis, 1.0f / len), ssVecAngle(a, b));
}

GM_VEC3 apply(const QX_MATRIX& m, const GM_VEC3& v) {
  QX_VECTOR out;
  const QX_VECTOR in{v.x, v.y, v.z};
  qxVecTransformNormal(&out, &m, &in);
  return GM_VEC3{out.x, out.y, out.z};
}

void orientationUpdate(GM_PLY_WORK* p) {
  SS_PLAYER_WORK& s = ssOf(p);
  GM_OBJ_WORK& o = p->obj;
  // The whole rotation is kept in poseMatrix, which ssPlayerDraw gives to the model, so the
  // object's own angles stay at zero.
  o.angle[0] = o.angle[1] = o.angle[2] = 0;
  const GM_VEC3 down = ssVecUnit(s.down);
  QX_MATRIX tilt, base1, base2, head, m;
  qxMatrixIdentity(&tilt);
  GM_OBJ_WORK* ride = gmObjGet(o.rideOn);
  // Only a grounded or riding player leans onto the surface; in the air tilt stays the identity
  // and the body follows the course's down.
  if (ride || grounded(p)) {
    const GM_VEC3 target = ride ? launchNormal(s, p) : ssVecUnit(s.normal);
    turnMatrix(&tilt, down, target);
  }
  turnMatrix(&base1, kModelDown, down);
  const GM_VEC3 front = ssVecUnit(apply(base1, kModelFront));
  const GM_VEC3 tangent = ssVecUnit(s.tangent);
  float turn = ssVecAngle(front, tangent);
  // The angle between two vectors carries no sign, so the cross product against down tells which
  // way to turn.
  if (ssVecDot(ssVecCross(front, tangent), down) < 0.0f) turn = -turn;
  ssMatRotateRad(&base2, down, turn);
  ssMatRotateRad(&head, down, float(s.heading) / kQxRadiansToAngle);
  // base2 was measured on the front as base1 leaves it, so base1 has to act first, then base2, the
  // heading, and the tilt last. Forward is then read from the finished pose.
  qxMatrixMultiply(&m, &base2, &base1);
  qxMatrixMultiply(&m, &head, &m);
  qxMatrixMultiply(&p->poseMatrix, &tilt, &m);
  s.forward = ssVecUnit(apply(p->poseMatrix, kModelFront));
}

// The floor direction between points i and i+1 at fraction t, turned about
// the tangent (its negation when the two directions turn the other way).
GM_VEC3 downAt(const SS_COURSE_PATH* path, int32_t i, float t, const GM_VEC3& tangent) {
  GM_VEC3 d0{0, 1, 0}, d1{0, 1, 0};
  ssCourseGetFloorDir(path, &d0, i);
  ssCourseGetFloorDir(path, &d1, i + 1);
  const GM_VEC3 cross = ssVecCross(d0, d1);
  // Directions that agree give no turning sense and need no blending, so the first one is
  // returned.
  if (ssVecDot(cross, cross) < 1e-14f) return d0;
  const GM_VEC3 axis = ssVecDot(cross, tangent) < 0.0f ? ssVecScale(tangent, -1.0f) : tangent;
  return ssVecUnit(ssVecRotateRad(d0, axis, ssVecAngle(d0, d1) * t));
}

// The pipe's surface normal at a side angle: the down vector turned about
// the negated tangent by the cross-section's tangent angle there.
GM_VEC3 surfaceNormal(const GM_VEC3& down, const GM_VEC3& tangent, int32_t side) {
  // Looks up the cross-section at the same shifted angle that ssPlayerLocate uses for the radius,
  // so a side angle of 0 reads entry 16383.
  const QX_ANGLE n = ssCourseTangentAt(0x3FFF - side);
  QX_ANGLE turn;
  // Up to a quarter turn from the bottom the table angle is just negated. Beyond that it is taken
  // from half a turn of the side's own sign: side 20000 gives 0x7FFF - n, side -20000 gives
  // -0x7FFF - n.
  if (side >= -16383 && side <= 16382) turn = -n;
  else if (side >= 16383 && side <= 32766) turn = 0x7FFF - n;
  else if (side >= -32767 && side <= -16384) turn = -0x7FFF - n;
  else turn = n;
  return ssVecUnit(ssVecRotate(down, ssVecScale(tangent, -1.0f), turn));
}

void standFrameStep(GM_PLY_WORK* p, int32_t motion, bool loop) {
  gmPlySetMotion(p, motion);
  if (loop) p->obj.dispFlags |= kGmDispLoop;
  else p->obj.dispFlags &= ~kGmDispLoop;
  // Starting from zero lets the new motion count its own loops.
  counter(p) = 0;
}

}  // namespace

// Replaces four entries of the special-stage table. States 1, 9 and 19, which ssPlayerActionCheck
// can also choose, are not set here. Installing again for a second player writes the same entries.
void ssPlayerStatesInstall() {
  gmPlyStateEntrySet(kSpecialTable, 0, ssPlayerStand);
  gmPlyStateEntrySet(kSpecialTable, 16, ssPlayerFall);
  gmPlyStateEntrySet(kSpecialTable, 17, ssPlayerJump);
  gmPlyStateEntrySet(kSpecialTable, 21, ssPlayerAirDash);
}

namespace {

void ssPlayerDestroy(GS_TASK_HEAD* head) {
  if (GM_OBJ_WORK* obj = static_cast<GM_OBJ_WORK*>(head->extra)) {
    const int slot = gmPlyWork(obj)->slot;
    // The slot is cleared only if it still points to this object, so a newer player in the same
    // slot is kept. This is done before gmPlyTaskDestroy takes the object down.
    if (slot < 2 && gmPlayerObjects[slot] == obj) gmPlayerObjects[slot] = nullptr;
  }
  gmPlyTaskDestroy(head);
}

}  // namespace

// An unknown kind falls back to 0, and the result is null when the object cannot be made.
GM_OBJ_WORK* ssPlayerCreate(int32_t kind, int32_t pad, int32_t slot) {
  if (kind < 0 || kind >= kGmPlyKinds) kind = 0;
  ssPlayerStatesInstall();
  GM_OBJ_WORK* obj = gmObjCreate(kSsPlayerPriority, 1, 0, sizeof(SS_PLAYER), "player");
  if (!obj) return nullptr;
  SS_PLAYER* sp = ssPlayerOf(obj);
  GM_PLY_WORK* p = &sp->ply;
  SS_PLAYER_WORK& s = sp->ss;
  obj->task->destroy = ssPlayerDestroy;
  p->kind = uint8_t(kind);
  p->slot = uint8_t(slot);
  p->padIndex = uint8_t(pad);
  p->specialByte = 0;
  p->form = kSpecialForm;
  p->motion = p->prevMotion = -1;
  qxMatrixIdentity(&p->poseMatrix);
  obj->kind = 1;
  gmPlyModelsSetup(p);
  obj->flags |= 0x11;
  obj->dispFlags |= 0x600800;
  for (int i = 0; i < 8; ++i) p->remap[i] = kRemapBits[i];
  for (int32_t& c : p->repeatCounter) c = kRepeatFirst;
  obj->main = ssPlayerMain;
  obj->main2 = ssPlayerControl;
  obj->move = ssPlayerMove;
  obj->mapCollide = ssPlayerLocate;
  obj->post = ssPlayerPost;
  obj->draw = ssPlayerDraw;
  obj->releaseBusy = nullptr;
  obj->releaseStart = gmPlyReleaseDone;
  gmPlyAllocCuePlayers(p);
  // Both tables are chosen by kind and form, so those are set above, and the tables must be in
  // place before the change to state 0 below.
  p->stateTbl = gmPlyStateTable(p->kind, p->form);
  p->attrTbl = gmPlyAttrTable(p->kind, p->form);
  gmPlyLoadParams(p);
  gmPlyStateReset(p);
  obj->moveFlags &= ~kGmMoveNoMap;
  obj->envFlags |= 0x80;
  gmObjSetMapBox(obj, -6, -12, 6, 13);
  p->spare[0] = p->spare[1] = 0;
  obj->moveFlags |= kGmMoveGround;
  gmPlySlotSet(slot, p);
  gmPlyChangeState(p, 0);
  // On the course's first node, facing along its first edge.
  s.path = ssCourseFirstNode();
  s.pointIndex = 0;
  s.sideAngle = 0;
  s.heading = 0;
  GM_VEC3 p0{}, p1{1, 0, 0}, d0{0, 1, 0};
  if (s.path && ssCourseGetPoint(s.path, &p0, 0) && ssCourseGetPoint(s.path, &p1, 1)) {
    ssCourseGetFloorDir(s.path, &d0, 0);
  } else {
    // Without two readable points there is no course to follow: ssPlayerLocate then returns at
    // once, and the player faces along x from the origin.
    s.path = nullptr;
    p0 = GM_VEC3{};
    p1 = GM_VEC3{1, 0, 0};
  }
  obj->pos = s.coursePoint = s.prevCoursePoint = p0;
  // The previous tangent starts equal to the current one, so the bend test in ssPlayerMove has a
  // valid direction to compare from the start.
  s.tangent = s.prevTangent = s.forward = ssVecUnit(ssVecSub(p1, p0));
  s.down = s.normal = d0;
  return obj;
}

const SS_COURSE_PATH* ssPlayerPath(GM_OBJ_WORK* obj) {
  // The move callback marks an object as a special-stage player; this and the size test come
  // before the cast to SS_PLAYER.
  if (!obj || obj->move != ssPlayerMove || obj->workSize < sizeof(SS_PLAYER)) return nullptr;
  return ssPlayerOf(obj)->ss.path;
}

void ssPlayerReadPad(SS_PLAYER* sp) {
  GM_PLY_WORK* p = &sp->ply;
  // Frozen input returns with the last buttons still in place, whereas locked input below clears
  // them while its timer counts down.
  if (p->mode & kGmPlyMdInputFrozen) return;
  if (p->inputLockTimer != 0.0f || (p->status & kGmPlyStInputLocked)) {
    p->inputLockTimer = gmTimerDec(p->inputLockTimer);
    p->held = p->pressed = p->repeated = p->released = 0;
    return;
  }
  const KY_PAD& pad = kyPads[p->padIndex >= kKyPadCount ? 0 : p->padIndex];
  int32_t trigger = 0;
  // Once either trigger passes 7 both count, and the balance is right minus left: 255 against 0
  // gives 32767, equal pulls give 0.
  if (pad.leftTrigger > 7 || pad.rightTrigger > 7)
    trigger = int32_t(float(pad.rightTrigger) / kTriggerUnit) - int32_t(float(pad.leftTrigger) / kTriggerUnit);
  p->prevTriggerBalance = p->triggerBalance;
  p->triggerBalance = trigger;
  const uint16_t dirs = (pad.dirHeld & 0xF) ? (pad.dirHeld & 0xF) : (pad.held & 0xF);
  const uint16_t in = uint16_t(dirs | (pad.held & 0xF000));
  // Of the bits gathered in `in`, this mask lets just 0x8000 through unmapped. Directions and the
  // other buttons reach `now` through the remap table, or through the triggers in the branch
  // below.
  uint16_t now = in & 0x8FF0;
  if (gmGameFlags & kGfStageStarted) {
    for (const int k : {3, 2, 0, 1})
      if (in & kRemapBits[k]) now |= p->remap[k];
  } else {
    if (trigger > kTriggerSteer) now |= kPadRight;
    if (trigger < -kTriggerSteer) now |= kPadLeft;
  }
  for (int k = 4; k < 8; ++k)
    if (in & kRemapBits[k]) now |= p->remap[k];
  const uint16_t old = p->held;
  // Edges against the previous read: held going from 0x1 to 0x9 gives pressed 0x8 and released 0.
  // Both must be taken before held is overwritten.
  p->pressed = now & ~old;
  p->released = old & ~now;
  p->held = now;
  p->repeated = 0;
  for (int i = 0; i < kGmPlyInputSlots; ++i) {
    const uint16_t bits = now & kRepeatMasks[i];
    if (!bits) {
      p->repeatCounter[i] = kRepeatFirst;
    } else if (--p->repeatCounter[i] <= 0) {
      p->repeated |= bits;
      p->repeatCounter[i] = kRepeatNext;
    }
  }
  if (gmGameFlags & kGfStageStarted) {
    // A stick beyond the dead zone wins; otherwise a held right or left counts as full deflection.
    if (pad.leftX > kStickDeadZone || pad.leftX < -kStickDeadZone) p->stickStrength = pad.leftX;
    else if (now & kPadRight) p->stickStrength = kSteerFull;
    else if (now & kPadLeft) p->stickStrength = -kSteerFull;
    else p->stickStrength = 0;
  } else {
    p->stickStrength = trigger;
  }
}

void ssPlayerMain(GM_OBJ_WORK* obj) {
  SS_PLAYER* sp = ssPlayerOf(obj);
  ssPlayerReadPad(sp);
  GM_OBJ_WORK* holder = gmObjGet(sp->ply.holder);
  // A holder marked for killing is let go here, so the jump off a holder in ssPlayerActionCheck no
  // longer sees it.
  if (holder && (holder->flags & kGmObjKill)) sp->ply.holder = {};
}

// Tests run in order of precedence, and a button action returns at once, so one press cannot start
// both an air action and a jump. attrOf is read afresh for each test because a change above may
// have altered the state.
void ssPlayerActionCheck(SS_PLAYER* sp) {
  GM_PLY_WORK* p = &sp->ply;
  GM_OBJ_WORK& o = p->obj;
  if ((attrOf(p).flags & 0x4) && o.groundSpeed == 0.0f) change(p, 0);
  if (attrOf(p).flags & 0x8) {
    if (grounded(p)) p->dropOffTimer = gmTimerDec(p->dropOffTimer);
    else change(p, 16);
  }
  if (grounded(p)) {
    // Heading is steered on the ground alone, and left wins when both directions are held.
    if (p->held & kPadLeft) sp->ss.heading = std::max(sp->ss.heading - kSsPlayerHeadingStep, -kSsPlayerHeadingMax);
    else if (p->held & kPadRight) sp->ss.heading = std::min(sp->ss.heading + kSsPlayerHeadingStep, kSsPlayerHeadingMax);
  }
  if (!(p->extra & kExNoAirAction) && (attrOf(p).checkMask & 0x10) && !(p->status & kStAirActionDone)) {
    // One marker for each homing target held (none without a target).
    if (sp->ss.markedTarget != p->target) {
      gmPlyLockOn(p);
      sp->ss.markedTarget = p->target;
    }
    if ((p->pressed & kJumpButtons) && p->homingCooldown == 0.0f && !(p->status & kStAirActionDone)) {
      // State 19 needs a live target; without one the press becomes the air dash, state 21.
      change(p, gmObjGet(p->target) ? 19 : 21);
      return;
    }
  }
  if (attrOf(p).checkMask & 0x8) {
    // A player held by an object may jump without touching the ground if the action bit allows it.
    const bool held = gmObjGet(p->holder) && (p->action & kAcHolderJump);
    if ((p->pressed & kJumpButtons) && (grounded(p) || held)) {
      change(p, 17);
      return;
    }
  }
  if (attrOf(p).checkMask & 0x4) {
    // State 9 starts when the held direction opposes the motion at a speed of 4 or more: down at
    // 4, or up at -4.
    if (p->state != 9 && (((p->held & kPadDown) && o.groundSpeed >= 4.0f) || ((p->held & kPadUp) && o.groundSpeed <= -4.0f))) {
      change(p, 9);
      return;
    }
  }
  if (attrOf(p).checkMask & 0x2) {
    if (o.groundSpeed != 0.0f || (p->held & (kPadUp | kPadDown))) change(p, 1);
  }
}

void ssPlayerControl(GM_OBJ_WORK* obj) {
  SS_PLAYER* sp = ssPlayerOf(obj);
  GM_PLY_WORK* p = &sp->ply;
  p->controlLock = gmTimerDec(p->controlLock);
  p->spareTimer = gmTimerDec(p->spareTimer);
  ssPlayerActionCheck(sp);
  if (p->stateFunc) p->stateFunc(p);
  // Read after the state function, which may itself have changed the state.
  const uint32_t flags = attrOf(p).flags;
  // The motion's pace follows the ground speed with this bit. States with 0x400000 keep the pace
  // they have, and the rest play at 1.0.
  if (flags & 0x800000) {
    gmPlySetMotionSpeed(p, obj->groundSpeed);
  } else if (!(flags & 0x400000) && obj->model) {
    obj->model->motionSpeed[0] = obj->model->motionSpeed[1] = 1.0f;
  }
}

void ssPlayerGroundSpeed(SS_PLAYER* sp) {
  GM_PLY_WORK* p = &sp->ply;
  float& gs = p->obj.groundSpeed;
  float accel = p->runAccel, decel = p->runDecel, top = p->runTop;
  const float low = top * 0.4f;
  if (p->controlLock != 0.0f) {
    decel = 0.0f;
  } else if (std::fabs(gs) > low) {
    const float span = top - low;
    // Acceleration fades from 40 percent of top speed upward. With a top of 10, f is 0 at 4, 0.5
    // at 7, where about 52 percent is left, and 1 at 10, where about 3 percent is left.
    const float f = span == 0.0f ? 1.0f : std::clamp((std::fabs(gs) - low) / span, 0.0f, 1.0f);
    accel -= accel * f * kBoostFall;
  }
  if (p->status & kStHalfAccel) {
    accel *= 0.5f;
    decel *= 0.5f;
  }
  if (p->speedCapNow >= top && std::fabs(gs) >= top) {
    // A cap above the normal top follows the speed down and never rises again here: top 10, cap 15
    // and speed 12 make the cap 12. Excess speed thus drains away instead of being cut to the top.
    if (std::fabs(gs) < p->speedCapNow) p->speedCapNow = std::fabs(gs);
    top = p->speedCapNow;
  }
  gs = (p->held & kPadUp) ? gmAccelLimit(gs, accel, top) : gmDecelZero(gs, decel);
  gs = std::clamp(gs, -top, top);
}

void ssPlayerAirControl(SS_PLAYER* sp) {
  GM_PLY_WORK* p = &sp->ply;
  SS_PLAYER_WORK& s = sp->ss;
  p->speedCapNow = 0.0f;
  const GM_VEC3 down = ssVecUnit(s.down);
  // Velocity against down means the player is still rising; side steps and the early release of
  // the jump count only then.
  if (ssVecDot(s.airVelocity, down) < 0.0f) {
    const GM_VEC3 side = ssVecUnit(ssVecCross(s.tangent, down));
    GM_VEC3 add{};
    if (p->held & kPadRight) add = ssVecScale(side, -kAirSideStep);
    else if (p->held & kPadLeft) add = ssVecScale(side, kAirSideStep);
    const float along = ssVecDot(add, add) > 0.0f ? ssVecDot(s.airVelocity, ssVecUnit(add)) : 0.0f;
    // Pushing sideways stops once the speed that way exceeds 1: from rest it goes 0.4, 0.8, 1.2
    // and no further.
    if (along <= 1.0f) s.airVelocity = ssVecAdd(s.airVelocity, add);
    // The release is latched, so pressing the button again does not bring the lighter case back;
    // ssPlayerJump clears the bit for a new jump.
    if (!(p->status & (kGmPlyStNotJump | kStJumpReleased)) && !(p->held & kJumpButtons)) p->status |= kStJumpReleased;
  }
  const float g = (p->status & kStJumpReleased) ? kSsPlayerGravityReleased : kSsPlayerGravity;
  s.airVelocity = ssVecAdd(s.airVelocity, ssVecScale(down, g));
  const float cap = p->airTop;
  // The cap holds for each axis separately, so a diagonal velocity can be longer than airTop.
  s.airVelocity.x = std::clamp(s.airVelocity.x, -cap, cap);
  s.airVelocity.y = std::clamp(s.airVelocity.y, -cap, cap);
  s.airVelocity.z = std::clamp(s.airVelocity.z, -cap, cap);
}

void ssPlayerMove(GM_OBJ_WORK* obj) {
  SS_PLAYER* sp = ssPlayerOf(obj);
  GM_PLY_WORK* p = &sp->ply;
  SS_PLAYER_WORK& s = sp->ss;
  const uint32_t flags = attrOf(p).flags;
  if (flags & 0x80000000u) ssPlayerGroundSpeed(sp);
  // While the spring bit is set, air control is skipped and gravity with it, so the player flies
  // straight on. The air dash uses the same bit.
  if ((flags & 0x40000000u) && !(p->status & kStSpring)) ssPlayerAirControl(sp);
  if (p->springTimer != 0.0f) {
    p->springTimer = gmTimerDec(p->springTimer);
    if (p->springTimer == 0.0f) p->status &= ~kStSpring;
  }
  gmPlySpeedSteps(p, flags);
  obj->prevPos = obj->pos;
  const GM_VEC3 down = ssVecUnit(s.down);
  // Down turned a quarter about the negated tangent, toward the side the heading points to.
  const GM_VEC3 side = ssVecUnit(ssVecRotate(down, ssVecScale(ssVecUnit(s.tangent), -1.0f), s.heading < 0 ? -0x3FFF : 0x3FFF));
  GM_VEC3 step = grounded(p) ? ssVecScale(s.forward, obj->groundSpeed) : s.airVelocity;
  const bool atRim = (s.sideAngle <= -kSsPlayerRimAngle && s.heading < 0) || (s.sideAngle >= kSsPlayerRimAngle && s.heading >= 0);
  const float out = ssVecDot(step, side);
  // At the rim the outward part of the step is removed, so the player slides along the edge; an
  // inward step passes unchanged.
  if (atRim && out > 0.0f) step = ssVecSub(step, ssVecScale(side, out));
  obj->pos = ssVecAdd(obj->pos, step);
  // The path's bend turns the heading back, so the world direction holds.
  const float c = std::clamp(ssVecDot(s.prevTangent, s.tangent), -1.0f, 1.0f);
  // Equal tangents have no cross product to serve as an axis, so they are skipped.
  if (c != 1.0f) {
    const GM_VEC3 axis = ssVecUnit(ssVecCross(s.prevTangent, s.tangent));
    // The bend in angle units: 10 degrees come to about 1820.
    const int32_t turn = qxTruncInt(qxAcos(c) * kQxRadiansToAngle);
    s.heading = clampHeading(ssVecDot(axis, down) >= 0.0f ? s.heading - turn : s.heading + turn);
  }
  // Must follow the heading correction, since the pose and the forward used by the next step are
  // built from the heading.
  orientationUpdate(p);
}

// Finds the path beside the player, projects the position onto the centre line and rebuilds the
// local frame there. Early returns come before the first write to the player, so a failed search
// keeps the previous frame.
void ssPlayerLocate(GM_OBJ_WORK* obj) {
  SS_PLAYER* sp = ssPlayerOf(obj);
  GM_PLY_WORK* p = &sp->ply;
  SS_PLAYER_WORK& s = sp->ss;
  if (!s.path) return;
  const SS_COURSE_PATH* path = s.path;
  const SS_COURSE_PATH* gapFrom = nullptr;
  GM_VEC3 proj{};
  int32_t last = 0, result = 0;
  for (;;) {
    if (!path || !path->points || path->count < 2) return;
    result = ssCourseGetSide(path, &obj->pos, &proj, nullptr);
    if (result == 1 || result == 4) break;
    if (result != 2 && result != 3) return;
    // Being sent forward and then straight back, or the reverse, means the point lies between two
    // paths; without this test the search would swing between them without end.
    if ((result == 2 && last == 3) || (result == 3 && last == 2)) {
      // Between two paths: onto the line through the earlier path's last
      // two points; the search ends on the later path.
      const SS_COURSE_PATH* earlier = result == 2 ? path->prev : path;
      const SS_COURSE_PATH* later = result == 2 ? path : path->prev;
      if (!earlier || earlier->count < 2) return;
      const GM_VEC3 a = earlier->points[earlier->count - 2], b = earlier->points[earlier->count - 1];
      const GM_VEC3 u = ssVecUnit(ssVecSub(b, a));
      // The projection is onto the endless line, not the segment, so it may lie past the path's
      // last point.
      proj = ssVecAdd(a, ssVecScale(u, ssVecDot(ssVecSub(obj->pos, a), u)));
      path = later;
      gapFrom = earlier;
      break;
    }
    last = result;
    path = result == 2 ? path->prev : path->next;
  }
  if (!path || path->count < 2) return;
  // The edge the projected point lies on, and the direction before it. In a
  // gap the point lies on no edge of the later path: the earlier path's last
  // edge gives the frame, at its end.
  GM_VEC3 before = s.tangent, d{};
  int32_t edge = -1;
  float along = 0.0f, len = 0.0f;
  const SS_COURSE_PATH* frame = path;
  if (gapFrom) {
    frame = gapFrom;
    edge = gapFrom->count - 2;
    const GM_VEC3 e = ssVecSub(gapFrom->points[edge + 1], gapFrom->points[edge]);
    len = along = std::sqrt(ssVecDot(e, e));
    if (len == 0.0f) return;
    d = ssVecScale(e, 1.0f / len);
    before = d;
  }
  for (int32_t i = 0; !gapFrom && i + 1 < path->count; ++i) {
    const GM_VEC3 e = ssVecSub(path->points[i + 1], path->points[i]);
    const float l = std::sqrt(ssVecDot(e, e));
    // Repeated points make an edge of no length, which has no direction and would divide by zero.
    if (l == 0.0f) continue;
    const GM_VEC3 u = ssVecScale(e, 1.0f / l);
    const float t = ssVecDot(ssVecSub(proj, path->points[i]), u);
    // A point exactly on a joint satisfies both edges, and the earlier one wins.
    if (t >= 0.0f && t <= l) {
      edge = i;
      d = u;
      along = t;
      len = l;
      break;
    }
    before = u;
  }
  if (edge < 0) return;
  const float t = along / len;
  // The tangent turns from the preceding edge's direction to this edge's as t goes from 0 to 1,
  // which smooths the corners. On the path's first edge the start is the player's old tangent.
  const GM_VEC3 tangent = ssVecUnit(ssVecTurnToward(ssVecUnit(before), d, t));
  const GM_VEC3 down = downAt(frame, edge, t, tangent);
  const GM_VEC3 off = ssVecSub(obj->pos, proj);
  GM_VEC3 h = ssVecUnit(off);
  // On the centre line there is no direction outward, so down is used and the side angle becomes
  // 0.
  if (ssVecDot(off, off) == 0.0f) h = down;
  int32_t sideAngle = qxRadToAngle(ssVecAngle(down, h));
  // The sign matches the turns about the negated tangent made elsewhere, so rotating down by
  // sideAngle leads back to h.
  if (ssVecDot(ssVecCross(down, h), tangent) >= 0.0f) sideAngle = -sideAngle;
  // The player stands 3 units inside the wall: a radius of 60 puts the position 57 from the centre
  // line.
  GM_VEC3 surface = ssVecAdd(proj, ssVecScale(h, ssCourseRadiusAt(0x3FFF - sideAngle) - 3.0f));
  s.path = path;
  // In a gap the edge number belongs to the path that lent the frame, so it is not stored for this
  // one.
  s.pointIndex = gapFrom ? 0 : edge;
  s.prevCoursePoint = s.coursePoint;
  s.coursePoint = proj;
  // Saved before the overwrite, because ssPlayerMove measures the path's bend between these two.
  s.prevTangent = s.tangent;
  s.tangent = tangent;
  s.down = down;
  s.normal = surfaceNormal(down, tangent, sideAngle);
  s.sideAngle = sideAngle;
  // This is where an airborne player lands; the jump and dash frame functions then notice the flag
  // and call landNow.
  if (result == 4 && !grounded(p)) obj->moveFlags |= kGmMoveGround;
  // In the air the frame is updated but the position is left to airVelocity.
  if (!grounded(p)) return;
  const int32_t clamped = std::clamp(sideAngle, -kSsPlayerSideMax, kSsPlayerSideMax);
  // A grounded player past the side limit is put back on it, so direction, radius and normal are
  // all worked out again at the clamped angle.
  if (clamped != sideAngle) {
    s.sideAngle = clamped;
    const GM_VEC3 hc = ssVecUnit(ssVecRotate(down, ssVecScale(tangent, -1.0f), clamped));
    surface = ssVecAdd(proj, ssVecScale(hc, ssCourseRadiusAt(0x3FFF - clamped) - 3.0f));
    s.normal = surfaceNormal(down, tangent, clamped);
  }
  // A rider's position is not pulled to the wall, though its course frame has been updated.
  if (!gmObjGet(obj->rideOn)) obj->pos = surface;
}

void ssPlayerDraw(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  GM_MODEL* m = obj->model;
  if (m && (p->status & kGmPlyStFixedCamera)) {
    // The fixed camera's layer for this draw, the model's own after it.
    const uint32_t key = m->drawKey;
    gmPlyDrawModelFixed(p);
    gmObjDraw(obj);
    m->drawKey = key;
    return;
  }
  if (m && !(m->flags & 0x8u)) gmPlyDrawModel(p);
  if (m) {
    m->postMatrix = p->poseMatrix;
    obj->dispFlags |= kGmDispPostMatrix;
  }
  gmObjDraw(obj);
}

// --- state entries ---

void ssPlayerStand(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // A player arriving with speed goes on to state 1 at once, which is how landNow can pass through
  // state 0 after a running landing.
  if (o.groundSpeed != 0.0f) {
    if (p->prevState == 2) gmPlySetMotion(p, 0);
    change(p, 1);
    return;
  }
  if (p->status & kGmPlyStRidingA) gmPlyAttachJumpBall(p);
  else gmPlySetMotion(p, 0);
  o.dispFlags |= kGmDispLoop;
  o.moveFlags &= ~0x10u;
  counter(p) = counter2(p) = 0;
  p->stateFunc = ssPlayerStandFrame;
}

// Plays the idle chain: motion 0 for eight loops, then 2, ten loops of 3, 4, three loops of 5, 6,
// and finally 7, which has no exit here. In super form motion 0 leads straight to 4 and the chain
// stays on 5.
void ssPlayerStandFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool ended = (o.dispFlags & kGmDispEnded) != 0;
  const bool super = (p->status & kGmPlyStSuper) != 0;
  switch (p->motion) {
    case 0:
      if (ended && ++counter(p) >= kIdleLoops) {
        standFrameStep(p, super ? 4 : 2, false);
        if (gmPlyFacingLeft(p)) gmPlyTurnAround(p, 0x1000);
      }
      break;
    case 2:
    case 4:
    case 6:
      if (ended) standFrameStep(p, p->motion + 1, true);
      break;
    case 3:
      if (ended && ++counter(p) >= 10) standFrameStep(p, 4, false);
      break;
    case 5:
      if (ended && !super && ++counter(p) >= 3) standFrameStep(p, 6, false);
      break;
    default:
      break;
  }
  if (p->prevState == 24) o.speed.x = o.speed.y = 0.0f;
}

void ssPlayerFall(GM_PLY_WORK* p) {
  SS_PLAYER_WORK& s = ssOf(p);
  // Falling starts with the ground speed along forward and no push off the surface, unlike
  // airLaunch.
  s.airVelocity = ssVecScale(s.forward, p->obj.groundSpeed);
  gmPlySetMotion(p, 40);
  const float gs = p->obj.groundSpeed;
  gmPlyFallStart(p);
  // Put back after gmPlyFallStart so the running speed survives the fall whatever that call does
  // to it.
  p->obj.groundSpeed = gs;
}

void ssPlayerJump(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStRidingA)) {
    gmPlySetMotion(p, 39);
    o.dispFlags |= kGmDispLoop;
  }
  goAirborne(p);
  airLaunch(p);
  // The low four bits include the released-jump bit, so a new jump starts with normal gravity.
  p->status &= ~0xFu;
  counter(p) = counter2(p) = 0;
  p->airTimer = 0.0f;
  p->stateFunc = ssPlayerJumpFrame;
  // Coming from state 10, a longer control lock is cut to 1.
  if (p->prevState == 10 && p->controlLock >= 1.0f) p->controlLock = 1.0f;
  gmPlySetAttackBox(p);
  gmPlyEffTakeoff(p);
  gmPlyAttachJumpBall(p);
}

namespace {

void landNow(GM_PLY_WORK* p) {
  // Kept across gmPlyLand so the player runs on at the speed held before leaving the ground.
  const float gs = p->obj.groundSpeed;
  gmPlyLand(p, 0);
  p->obj.groundSpeed = gs;
  change(p, 0);
}

}  // namespace

void ssPlayerJumpFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Read once before a motion is set, so one call advances the chain by a single step at most.
  const bool ended = (o.dispFlags & kGmDispEnded) != 0;
  if (p->motion == 44 && o.speed.y > 0.25f) {
    gmPlySetMotion(p, 45);
  } else if (p->motion == 45 && ended) {
    gmPlySetMotion(p, 46);
  } else if (p->motion == 47 && ended) {
    o.dispFlags |= 0x400u;
    gmPlySetMotion(p, 48);
  }
  if (grounded(p)) landNow(p);
}

void ssPlayerAirDash(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStRidingA)) {
    gmPlySetMotion(p, 39);
    o.dispFlags |= kGmDispLoop;
  }
  // Sets 0x20, which suspends air control and gravity during the dash, and 0x80, which bars a
  // second air action.
  p->status |= 0xA0u;
  p->controlLock = 1.0f;
  p->action &= ~0x02000803u;
  goAirborne(p);
  // Replaces the current airVelocity with a fresh launch rather than adding to it.
  airLaunch(p);
  counter(p) = kSsPlayerAirDashFrames;
  gmPlySetAttackBox(p);
  gmPlyEffAirDash(p);
  p->stateFunc = ssPlayerAirDashFrame;
}

void ssPlayerAirDashFrame(GM_PLY_WORK* p) {
  if (grounded(p)) {
    // Without this the next time in the air would start with no gravity.
    p->status &= ~kStSpring;
    landNow(p);
    return;
  }
  if (counter(p) > 0) --counter(p);
  if (counter(p) == 0) {
    const GM_VEC3 keep = p->obj.speed;
    // The state is switched without gmPlyChangeState so that the speed can be restored before the
    // fall's entry function is called by hand.
    gmPlySwitchState(p, 16);
    p->obj.speed = keep;
    if (GM_PLY_STATE_FUNC entry = p->stateTbl ? p->stateTbl[16] : nullptr) entry(p);
    p->status &= ~kStSpring;
  }
}

void ssPlayerGameHooksFill(GM_GAME_HOOKS* h) {
  h->ssPlayerCourse = [](GM_OBJ_WORK* obj, GM_VEC3* forward, GM_VEC3* normal) -> const SS_COURSE_PATH* {
    const SS_COURSE_PATH* path = ssPlayerPath(obj);
    // For an object that is not a special-stage player, or has no path, the result is null and the
    // outputs are left untouched; either output pointer may be null.
    if (!path) return nullptr;
    const SS_PLAYER_WORK& s = ssPlayerOf(obj)->ss;
    if (forward) *forward = s.forward;
    if (normal) *normal = s.normal;
    return path;
  };
}
