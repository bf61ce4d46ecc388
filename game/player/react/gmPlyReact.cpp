// The shared steps of the object reactions: guards, launch, holder, impulses,
// keep-near and rumbles.
#include "game/player/react/gmPlyReact.h"

#include <cmath>

#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint16_t kReactRumbleStrength = 8192;
constexpr float kReactRumbleFrames = 30.0f;
constexpr float kKeepNearReach = 58.0f;

void reactSetLoop(GM_PLY_WORK* p, int32_t motion, bool loop) {
  gmPlySetMotion(p, motion);
  if (loop)
    p->obj.dispFlags |= kGmDispLoop;
  else
    p->obj.dispFlags &= ~kGmDispLoop;
}

// A zero speed gives no direction, so the facing stays as it was.
void reactFaceBy(GM_PLY_WORK* p, float a, bool cart) {
  if (a == 0.0f) return;
  if (!cart) {
    gmPlyReactFace(p, a < 0.0f);
  } else if (a < 0.0f) {
    p->action |= kGmPlyAcCartBackward;
  } else {
    p->action &= ~kGmPlyAcCartBackward;
  }
}

bool reactFacingLeft(const GM_PLY_WORK* p, bool cart) {
  return cart ? (p->action & kGmPlyAcCartBackward) != 0 : gmPlyFacingLeft(p);
}

// The three impulse forms: air acts on the air velocity and takes the
// quarter from angle z alone; the cart form faces by the cart's bit.
void reactImpulse(GM_PLY_WORK* p, float a, float b, bool airForm, bool cart, bool angleZOnly) {
  GM_OBJ_WORK& o = p->obj;
  reactFaceBy(p, a, cart);
  const bool left = reactFacingLeft(p, cart);
  // Compares in the facing direction: facing left, -6 beats -4; facing right, 6 beats 4. An
  // impulse therefore does not slow a player that is already faster.
  const auto faster = [left](float x, float v) { return left ? x < v : x > v; };
  if (airForm && (o.moveFlags & 0x10u)) {
    if (faster(a, o.speed.x)) o.speed.x = a;
    if (std::fabs(b) > std::fabs(o.speed.y)) o.speed.y = b;
    return;
  }
  const uint16_t angle = angleZOnly ? o.angle[2] : static_cast<uint16_t>(o.moveAngle + o.angle[2]);
  // Adding 0x2000, an eighth of a turn, centres the quarters on the axes: 0x3000 gives 0x5000 >>
  // 14 = 1, a wall, while 0xF000 gives 0x11000 >> 14 = 4, which the mask brings back to 0, the
  // floor.
  const int q = ((angle + 0x2000) >> 14) & 3;
  if (q == 0 || q == 2) {
    if (faster(a, o.groundSpeed)) o.groundSpeed = a;
    // The vertical part is compared by size alone, so a stronger b replaces a speed in the
    // opposite direction. An upward b also sets the airborne bit.
    if (std::fabs(b) > std::fabs(o.speed.y)) {
      o.speed.y = b;
      if (b < 0.0f) o.moveFlags |= 0x10u;
    }
    return;
  }
  // On a wall the ground speed runs vertically, so b drives it, with its sign reversed on the
  // opposite wall: b = -6 gives -6 in quarter 1 and 6 in quarter 3. The horizontal a then acts on
  // speed.x.
  const float w = q == 1 ? b : -b;
  if ((w > 0.0f && w > o.groundSpeed) || (w < 0.0f && w < o.groundSpeed)) o.groundSpeed = w;
  gmPlyReactFace(p, o.groundSpeed <= 0.0f);
  if (std::fabs(a) > std::fabs(o.speed.x)) o.speed.x = a;
}

}  // namespace

void gmPlyReactFace(GM_PLY_WORK* p, bool left) {
  if (left)
    p->obj.dispFlags |= kGmDispMirrorX;
  else
    p->obj.dispFlags &= ~kGmDispMirrorX;
}

void gmPlyReactLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void gmPlyReactPlaySpeed(GM_PLY_WORK* p, float speed) {
  if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = speed;
}

void gmPlyReactBlend(GM_PLY_WORK* p, float step) {
  if (GM_MODEL* m = p->obj.model) m->blendStep = step;
}

bool gmPlyReactRefused(const GM_PLY_WORK* p, const GM_OBJ_WORK* holder, int32_t state) {
  // The null check matters: without it a null holder would match a player held by nobody and the
  // reaction would be refused.
  if (holder && gmObjGet(p->holder) == holder) return true;
  if ((p->status & kGmPlyStCarried) || p->state == 31 || p->state == 33) return true;
  return state >= 0 && p->state == state;
}

void gmPlyLaunch(GM_PLY_WORK* p, float vx, float vy, int setMotion) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyStateExit(p);
  // On the ground the real speed is in groundSpeed, so it is copied over before the player leaves
  // the surface.
  if (o.moveFlags & kGmMoveGround) o.speed.x = o.groundSpeed;
  gmPlyLand(p, 0);
  const uint16_t frame = (p->status & kGmPlyStCart) ? p->cartHeading : o.moveAngle;
  // The tests for 0 below see the turned values, so in a tilted frame a launch given as purely
  // vertical can have an x part.
  gmRotate2D(&vx, &vy, static_cast<uint16_t>(-frame));
  // Recorded on leaving the ground only; a launch in mid-air keeps the height of the first
  // take-off.
  if (!(o.moveFlags & 0x10u)) p->takeOffHeight = o.pos.y;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x10u | kGmMoveNoGroundXY;
  if (vx != 0.0f) {
    o.speed.x = vx;
    // A launch against the ground speed drops that speed and turns the player; otherwise ground
    // speed and facing are kept.
    if (vx < 0.0f && o.groundSpeed > 0.0f) {
      o.groundSpeed = 0.0f;
      gmPlyReactFace(p, true);
    } else if (vx > 0.0f && o.groundSpeed < 0.0f) {
      o.groundSpeed = 0.0f;
      gmPlyReactFace(p, false);
    }
    if (setMotion) reactSetLoop(p, 47, false);
    p->controlLock = 64.0f;
  } else {
    if (setMotion) reactSetLoop(p, 44, true);
    // Without a sideways part the ground speed is carried along the surface: 8 at 0x2000 (45
    // degrees) gives about 5.66 in x, and the same in y if vy is 0 as well.
    o.speed.x = qxCosAngle(o.angle[2]) * o.groundSpeed;
  }
  o.speed.y = vy != 0.0f ? vy : qxSinAngle(o.angle[2]) * o.groundSpeed;
  o.word[1].i = 0;
  o.word[2].i = 0;
  p->stateCounter = 0;
  if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
  p->status = (p->status & ~(0x4u | 0x8u | kGmPlyStCatchKeep)) | 0x1u | 0x2u;
  // Replaces whatever callback was installed, so a caller with its own must set it after the
  // launch, as gmPlyFinalBossDrop does.
  p->stateFunc = gmPlyFallCallback(p);
  // Under water both parts fall to three quarters, so 8 becomes 6.
  if (p->status & kGmPlyStUnderWater) {
    // Kept as two products so the result matches the original rounding.
    o.speed.x = o.speed.x * 0.5f + o.speed.x * 0.25f;
    o.speed.y = o.speed.y * 0.5f + o.speed.y * 0.25f;
  }
}

GM_CARRY* gmPlyHolderCarry(GM_OBJ_WORK* holder) {
  // The size check keeps a smaller work from being read as a stage object, which would reach past
  // its end.
  if (!holder || holder->workSize < sizeof(GM_STAGE_OBJ_WORK)) return nullptr;
  return &gmStageObj(holder)->carry;
}

void gmPlyAttachToHolder(GM_PLY_WORK* p, GM_OBJ_WORK* holder, float offsetX, float offsetY, float offsetZ) {
  if (holder && gmObjGet(p->holder) == holder) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyLoadParams(p);
  gmPlyStateExit(p);
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGroundSpeed | kGmMoveGravity)) | 0x10u | kGmMoveNoMoveCb | kGmMoveNoGroundXY;
  p->reaction[0] = offsetX;
  p->reaction[1] = offsetY;
  p->reaction[2] = offsetZ;
  // With the follow bits cleared, gmPlyFollowHolder leaves the position alone until the caller
  // picks a mode.
  p->status &= ~kGmPlyStFollow;
  p->holder = gmObjHandle(holder);
  o.word[0].i = 0;
  o.word[1].i = 0;
  o.word[2].i = 0;
  p->stateFunc = gmPlyFollowHolder;
}

void gmPlyFollowHolder(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // A holder destroyed under the player reads as none: the hold ends.
  GM_OBJ_WORK* h = gmObjGet(p->holder);
  const GM_CARRY* carry = gmPlyHolderCarry(h);
  static const GM_CARRY kNoCarry{};
  // A live holder without a carry block uses this zero block: it never asks for release, and its
  // offset and radius are 0.
  if (!carry) carry = &kNoCarry;
  // Any of the low four release bits lets go. Bit 0x2 hands over the holder's speed, 0x4 its
  // ground speed and 0x8 the player's last step, tested in that order; 0x1 alone leaves the speed
  // as it is.
  if (h && (carry->release & 0xFu)) {
    p->holder = GM_OBJ_HANDLE{};
    if (carry->release & 0x2u) {
      o.speed.x = h->speed.x;
      o.speed.y = h->speed.y;
    } else if (carry->release & 0x4u) {
      o.speed.x = h->groundSpeed;
    } else if (carry->release & 0x8u) {
      o.speed.x = o.moveDisp.x;
      o.speed.y = o.moveDisp.y;
    }
    h = nullptr;
  } else if (h) {
    o.prevPos = o.pos;
    if (p->status & kGmPlyStFollowPos) {
      o.pos = h->pos;
    } else if (p->status & kGmPlyStFollowOffset) {
      o.pos = GM_VEC3{h->pos.x + carry->offset[0], h->pos.y + carry->offset[1], h->pos.z + carry->offset[2]};
    } else if (p->status & kGmPlyStFollowRadius) {
      QX_MATRIX m;
      qxMatrixIdentity(&m);
      qxMatrixRotateXYZ(&m, &m, static_cast<uint16_t>(-carry->angle[0]), carry->angle[1], carry->angle[2]);
      // y grows downward, so (0, -1, 0) is up: with zero angles and a radius of 20 the player sits
      // 20 units above the holder.
      const QX_VECTOR up{0.0f, -1.0f, 0.0f};
      QX_VECTOR v;
      qxVecTransformNormal(&v, &m, &up);
      o.pos = GM_VEC3{h->pos.x + v.x * carry->radius, h->pos.y + v.y * carry->radius,
                      h->pos.z + v.z * carry->radius};
    }
    if (p->status & kGmPlyStFollowAngles) {
      for (int i = 0; i < 3; ++i) o.angle[i] = carry->angle[i];
    }
    // This step is what release bit 0x8 later turns into speed, so it has to be stored after the
    // follow modes have moved the player.
    o.moveDisp = GM_VEC3{o.pos.x - o.prevPos.x, o.pos.y - o.prevPos.y, o.pos.z - o.prevPos.z};
    if ((o.word[0].i & 0x1) && h->shakeTimer != 0.0f) o.shakeTimer = h->shakeTimer + 1.0f;
    if (o.moveFlags & kGmMoveNoMoveCb) o.disp = GM_VEC3{0.0f, 0.0f, 0.0f};
  }
  // Reached both when the holder is gone and when it has just released the player, so the two
  // cases share one exit.
  if (!h) gmPlyStateExit(p);
}

void gmPlyImpulse(GM_PLY_WORK* p, float a, float b) { reactImpulse(p, a, b, false, false, false); }
void gmPlyImpulseAir(GM_PLY_WORK* p, float a, float b) { reactImpulse(p, a, b, true, false, true); }
void gmPlyImpulseLorry(GM_PLY_WORK* p, float a, float b) { reactImpulse(p, a, b, true, true, false); }

// The holder is read without a null check, so it must exist. At dx = 32 the player drifts out at
// 0.5 a frame; at dx = 100 it is put at 58 and stopped.
void gmPlyKeepNearHolder(GM_PLY_WORK* p, const GM_OBJ_WORK* holder) {
  GM_OBJ_WORK& o = p->obj;
  const float dx = o.pos.x - holder->pos.x;
  if (std::fabs(dx) < kKeepNearReach) {
    o.speed.x = dx / 64.0f;
  } else {
    o.pos.x = holder->pos.x + (dx < 0.0f ? -kKeepNearReach : kKeepNearReach);
    o.speed.x = 0.0f;
  }
}

void gmPlyReactRumble(int slot) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, kReactRumbleFrames, 0.0f, 0.0f, 0.0f,
                             kReactRumbleStrength, kReactRumbleStrength, 0};
  gmPadVibStart(slot, q);
}

void gmPlyReactRumblePulse(int slot) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibPulse, -1.0f, 0.0f, 30.0f, 30.0f, kReactRumbleStrength, kReactRumbleStrength, 0};
  gmPadVibStart(slot, q);
}

void gmPlyReactRumbleStop(int slot) { gmPadVibStop(slot); }
