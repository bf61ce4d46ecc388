/*
 * Runs the rider's states on the cart. An entry picks a motion, resets the timers it uses and
 * installs a frame callback, which watches the speed, the end of the motion, rail contact or the
 * ground and asks for the next state. Landing, the end of a lean and a standing start all go
 * through state 0, whose entry passes a moving cart on to state 1. The per-state timer is shared:
 * it holds the lean angle in a lean and the gravity delay in the air, so each of those entries
 * zeroes it. The two collision callbacks work beside the states and touch only boxes, position,
 * angles and flags.
 */
#include "game/player/moves/gmPlyCartStates.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartMarks.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr uint32_t kCartInCart = kGmMoveWasGround;  // standing in the cart
constexpr uint32_t kCartRail = 0x40000;             // cart rail contact
constexpr int32_t kCartLeanMax = 0x2000;
constexpr int32_t kCartLeanStep = 0x400;
constexpr uint32_t kCartIdleALoops = 10;  // motion 3 before motion 4
constexpr uint32_t kCartStandLoops = 8;   // motions 135/136 before the idle

bool cartEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
bool cartBackward(const GM_PLY_WORK* p) { return (p->action & kGmPlyAcCartBackward) != 0; }
bool cartMoving(const GM_PLY_WORK* p) { return p->obj.groundSpeed != 0.0f; }

// Whether the model plays motion m, compared by motion id.
bool cartPlays(const GM_PLY_WORK* p, int32_t m) {
  if (p->motion == m) return true;
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(p->kind, p->form);
  // Two motion numbers can share one id, so equal ids count as playing too. Only the current
  // motion is range-checked here; m must be a valid index.
  if (!t || p->motion < 0 || p->motion >= kGmPlyMotions) return false;
  return t->idRight[p->motion] == t->idRight[m];
}

void cartLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void cartStandMotion(GM_PLY_WORK* p) { cartLoop(p, cartBackward(p) ? 136 : 135); }

// Sets 137 or 138 by the facing flag, keeping the motion frame.
void cartRideMotionKeep(GM_PLY_WORK* p) {
  // Read before the motion changes and written back afterwards, so the rider turns round without
  // the ride animation jumping. Without a model there is no frame to keep.
  const float frame = p->obj.model ? p->obj.model->motionFrame[0] : 0.0f;
  cartLoop(p, cartBackward(p) ? 138 : 137);
  if (p->obj.model) p->obj.model->motionFrame[0] = frame;
}

// Steps the idle chain, only on frames where the motion has ended: 139 leads to 135 or 136 by the
// facing, the eighth end of those to 2, then 3, the tenth end of 3 to 4, then 5. Motion 5 has no
// case and loops until the state changes.
void cartIdleFrame(GM_PLY_WORK* p) {
  if (!cartEnded(p)) return;
  int32_t& counter = gmPlyCounter(p);
  switch (p->motion) {
    case 139:
      cartStandMotion(p);
      break;
    case 2:
    case 4:
    case 6:
      cartLoop(p, p->motion + 1);
      // Motions 135 and 136 leave the counter at 8, so it must restart here for motion 3 to get
      // its full ten loops.
      counter = 0;
      break;
    case 3:
      if (uint32_t(++counter) == kCartIdleALoops) gmPlySetMotion(p, 4);
      break;
    case 135:
    case 136:
      if (uint32_t(++counter) == kCartStandLoops) gmPlySetMotion(p, 2);
      break;
    default:
      break;
  }
}

void cartRideFrame(GM_PLY_WORK* p) {
  const float gs = p->obj.groundSpeed;
  const bool before = cartBackward(p);
  // Rolling backward turns the rider only after the timer has run out without a break; a frame at
  // zero or forward speed refills it. Turning forward again has no wait.
  if (gs < 0.0f && p->motion == 137) {
    p->cartTurnTimer = gmTimerDec(p->cartTurnTimer);
    if (p->cartTurnTimer == 0.0f) p->action |= kGmPlyAcCartBackward;
  } else {
    p->cartTurnTimer = kGmPlyCartTurnFrames;
    if (gs >= 0.0f && p->motion == 138) p->action &= ~kGmPlyAcCartBackward;
  }
  if (cartBackward(p) != before) cartRideMotionKeep(p);
  // Compared by the clip, so a motion 139 swapped by the held item's remap
  // still counts.
  if (gmPlyModelPlays(p, 139) && cartEnded(p)) {
    // At the end of motion 139 the sign of the speed sets the facing at once, without the turn
    // timer.
    if (gs >= 0.0f) p->action &= ~kGmPlyAcCartBackward;
    else p->action |= kGmPlyAcCartBackward;
    cartLoop(p, cartBackward(p) ? 138 : 137);
  }
}

void cartCrouchFrame(GM_PLY_WORK* p) {
  if (cartMoving(p)) {
    // A moving cart ends either crouch. State 7 has no other way out here, while state 6 goes on
    // to 7 once motion 14 has ended.
    gmPlyChangeState(p, 1);
  } else if (p->state == 6 && p->motion == 14 && cartEnded(p)) {
    gmPlyChangeState(p, 7);
  }
}

void cartLeanFrame(GM_PLY_WORK* p) {
  if (!(p->action & kCartRail)) {
    gmPlyChangeState(p, 0);
    return;
  }
  // State 13 leans to the positive side and 14 to the negative one. From 0 at entry, steps of
  // 0x400 reach the limit of 0x2000 in eight frames and stay there.
  int32_t& lean = gmPlyTimer(p).i;
  if (p->state == 13) lean = lean + kCartLeanStep > kCartLeanMax ? kCartLeanMax : lean + kCartLeanStep;
  else lean = lean - kCartLeanStep < -kCartLeanMax ? -kCartLeanMax : lean - kCartLeanStep;
}

void cartAirMotion(GM_PLY_WORK* p) {
  // A fall that follows a jump finds motion 40 already playing and lets it run on instead of
  // restarting it.
  if (!cartPlays(p, 40)) cartLoop(p, 40);
}

// The launch turn of the cart: gravity angle minus the cart heading.
uint16_t cartTurn(const GM_PLY_WORK* p) { return uint16_t(p->obj.moveAngle - p->cartHeading); }

}  // namespace

void gmPlyEnterCartStand(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Tested before anything is set, so a cart that lands with speed goes straight to the ride and
  // keeps its facing flag.
  if (cartMoving(p)) {
    gmPlyChangeState(p, 1);
    return;
  }
  if (o.moveFlags & kCartInCart) {
    if (!cartPlays(p, 0) && !cartPlays(p, 139)) cartStandMotion(p);
  } else {
    // Without the in-cart flag the rider starts facing forward in motion 139. Since the flag is
    // cleared here, cartIdleFrame then goes on to 135, not 136.
    p->action &= ~kGmPlyAcCartBackward;
    gmPlySetMotion(p, 139);
  }
  o.moveFlags &= ~0x10u;
  gmPlyTimer(p).i = 0;
  gmPlyCounter(p) = 0;
  p->stateFunc = cartIdleFrame;
}

void gmPlyEnterCartRide(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(o.moveFlags & kCartInCart)) gmPlySetMotion(p, 139);
  else if (p->motion != 137 && p->motion != 138) cartLoop(p, cartBackward(p) ? 138 : 137);
  o.moveFlags &= ~0x10u;
  p->cartTurnTimer = kGmPlyCartTurnFrames;
  gmPlyTimer(p).i = 0;
  p->stateFunc = cartRideFrame;
}

void gmPlyEnterCartCrouch(GM_PLY_WORK* p) {
  // Kind 1 below stage 28 keeps its motion. Unless that is 14, cartCrouchFrame holds state 6 until
  // the cart moves.
  if (!(p->kind == 1 && gmStageNo < 28)) gmPlySetMotion(p, 14);
  p->stateFunc = cartCrouchFrame;
}

void gmPlyEnterCartCrouchHold(GM_PLY_WORK* p) {
  cartLoop(p, 15);
  // The speed must be zero, or cartCrouchFrame would send the rider back to state 1 on its first
  // frame.
  p->obj.groundSpeed = 0.0f;
  p->stateFunc = cartCrouchFrame;
}

void gmPlyEnterCartLean(GM_PLY_WORK* p) {
  // One entry serves both leans, so the state number must be set before it runs.
  cartLoop(p, p->state == 14 ? 34 : 33);
  p->obj.moveFlags &= ~0x10u;
  gmPlyTimer(p).i = 0;
  if (p->kind != 2) gmPlyEffBalance(p);
  p->stateFunc = cartLeanFrame;
}

void gmPlyEnterCartFall(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  cartAirMotion(p);
  o.dispFlags |= kGmDispLoop;
  // The mask includes the rail contact bit, so a cart that falls off a rail does not carry the
  // contact into its next lean.
  p->action &= ~0xC0040000u;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0xC090u;
  p->stateFunc = gmPlyFallMainLorry;
  // The slope is added to the cart's turn and wraps at a full circle of 0x10000. With gravity
  // angle and heading equal, a slope of 0x2000 and a ground speed of 8 launch at about 5.66 on
  // both axes.
  const uint16_t a = uint16_t(cartTurn(p) + o.angle[2]);
  o.speed.x = qxCosAngle(a) * o.groundSpeed;
  o.speed.y = qxSinAngle(a) * o.groundSpeed;
  // Mask 0xE includes 0x4, the released-jump bit. With it cleared and the not-jump bit set,
  // gmPlyFallMainLorry never cuts this rise short.
  p->status = (p->status & ~0xEu) | kGmPlyStNotJump;
  gmPlyTimer(p).i = 0;
  gmPlyCounter(p) = 0;
  p->stateCounter = 0;
}

void gmPlyEnterCartJump(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  cartAirMotion(p);
  o.moveFlags = (o.moveFlags & ~0x400001u) | 0xC010u;
  gmPlyJumpLaunch(p, cartTurn(p));
  gmPlyCounter(p) = 0;
  p->stateCounter = 0;
  gmPlyTimer(p).i = 0;
  if (p->springTimer == 0.0f) p->status &= ~0x20u;
  // Mask 0x8F also includes the released-jump bit, so each new jump starts as if the button were
  // held.
  p->status &= ~0x8Fu;
  p->stateFunc = gmPlyFallMainLorry;
  // A jump out of state 10 shortens a longer control lock to 1; a shorter one stays as it is.
  if (p->prevState == 10 && p->controlLock > 1.0f) p->controlLock = 1.0f;
  gmPlySetAttackBox(p);
  // The cart's own cue plays whatever the slot's jump-cue switch says.
  gsSndPlayCue(o.cue, "Lorry3", 0);
}

void gmPlyFallMainLorry(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = gmPlyTimer(p).i;
  // A nonzero timer delays gravity and switches it on when it reaches zero. The fall and jump
  // entries set it to 0, which leaves the flag alone.
  if (timer != 0 && --timer == 0) o.moveFlags |= kGmMoveGravity;
  // Letting go of both 0x3000 buttons while rising faster than 0.25 latches 0x4, and pressing
  // again does not undo it. Nearer the top a release is ignored, as little rise is left to cut.
  if (!(p->status & (kGmPlyStNotJump | 0x4u)) && !(p->held & 0x3000) && o.speed.y < -0.25f) p->status |= 0x4u;
  // A released jump rises at double gravity.
  if ((p->status & 0x4u) && o.speed.y < 0.0f) o.speed.y += o.gravity;
  if (!gmPlyOnGround(p)) return;
  // Landing comes before the state change, because the entry of state 0 chooses between stand and
  // ride by the ground speed.
  gmPlyLand(p, 0);
  gsSndPlayCue(o.cue, "Lorry4", 0);
  gmPlyChangeState(p, 0);
  gmPlyRumbleFor(p, 0x4000, 30.0f);
}

void gmPlyLorryIdle(GM_PLY_WORK* p) {
  gmPlySwitchState(p, 111);
  gmPlyStateExit(p);
  // With no frame callback the idle never ends by itself; something else has to change the state.
  p->stateFunc = nullptr;
  gmPlySetMotion(p, (p->status & kGmPlyStCart) ? 135 : 0);
  p->obj.dispFlags |= kGmDispLoop;
}

void gmPlyCartCollide(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  // Between two hit passes: the markers' offers and signals of the frame end.
  gmPlyCartMarkStep(p);
  // Decided afresh on each call, so the attack box goes off again as soon as a grounded cart slows
  // to 256 or less.
  const bool moving = !gmPlyOnGround(p) || std::fabs(obj->groundSpeed) > 256.0f;
  if (moving && !(p->status & kGmPlyStCarried) && p->state != 22) gmPlySetAttackBox(p);
  else p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
}

void gmPlyCartMapCollide(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  struct Kept {
    GM_VEC3 pos, speed, disp;
    float groundSpeed;
    uint16_t angleZ, gravity;
    uint32_t moveFlags;
  };
  const bool keep = gmPlyOnGround(p) && !(obj->moveFlags & kGmMoveFree) && std::fabs(obj->groundSpeed) >= 4.0f;
  // Taken before the map hook runs, so that its whole response can be undone if the bend proves
  // too sharp.
  const Kept k{obj->pos, obj->speed, obj->moveDisp, obj->groundSpeed, obj->angle[2], obj->moveAngle, obj->moveFlags};
  if (gmObjSys.hookMapCollide) gmObjSys.hookMapCollide(obj);
  if (keep && gmPlyOnGround(p)) {
    const uint16_t turn = static_cast<uint16_t>(obj->angle[2] - k.angleZ);
    // The difference wraps, so a backward bend appears as a large value. At speed 6 a slope going
    // from 0 to 0x1800 throws the cart off, while 0x800 is followed; at speed -6 a change to
    // 0xE800 throws it off.
    const bool bend = k.groundSpeed > 0.0f ? (turn >= 0x1000 && turn <= 0x4000) : (turn >= 0x8000 && turn <= 0xf000);
    if (bend) {
      obj->pos = k.pos;
      obj->speed = k.speed;
      obj->moveDisp = k.disp;
      obj->groundSpeed = k.groundSpeed;
      obj->angle[2] = k.angleZ;
      obj->moveAngle = k.gravity;
      // The saved flags come from a grounded cart, so the ground bit must be removed or the cart
      // would still count as standing.
      obj->moveFlags = k.moveFlags & ~kGmMoveGround;
      p->extra |= kGmPlyExCartLeft;
    }
  }
  if (gmPlyOnGround(p) && (obj->moveFlags & kGmMoveWasGround)) {
    uint16_t* saved = p->cartSaved;
    if (obj->moveAngle != saved[1]) {
      // The saved slope belongs to the gravity angle beside it. When gravity turns from 0x1000 to
      // 0x1400, the slope drops by 0x400 so that both still describe the same surface.
      saved[0] = static_cast<uint16_t>(saved[0] + (saved[1] - obj->moveAngle));
      saved[1] = obj->moveAngle;
    }
    // The signed difference takes the shorter way round: from 0xF800 to 0x0100 is +0x900, which is
    // over the limit, so the slope moves only to 0xFC00.
    const int16_t off = static_cast<int16_t>(obj->angle[2] - saved[0]);
    if (std::abs(off) > 0x400) obj->angle[2] = gmAngleApproach(saved[0], obj->angle[2], 0x400);
  }
}
