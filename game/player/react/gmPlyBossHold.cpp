// Boss holds, the final boss's grab and throw, and the ending's poses.
#include "game/player/react/gmPlyBossHold.h"

#include "game/manager/play/gmEndingRings.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kBossAirborne = 0x10;
constexpr int32_t kBossStunFrames = 90;
constexpr float kBossHoldBrake = 0.02f;
constexpr int32_t kBossDropHang = 30;
constexpr int32_t kBossDropFall = 45;
// 0x9000 of a 0x10000 turn is 202.5 degrees. Slot 1 uses the negative, which wraps to 0x7000 or
// 157.5 degrees, so the two players are held on mirrored arms.
constexpr int32_t kBossSide = 0x9000;
constexpr float kBossThrowGravity = 0.1f;

// One word serves as an up-counter in the pulls and swings and as a down-counter in the stun and
// the drop. gmPlyLaunch zeroes it, so a count must be set after a launch.
int32_t& bossTimer(GM_PLY_WORK* p) { return p->obj.word[2].i; }

// The motion number is tested together with the end flag, so once the follow-up motion is set the
// test fails and the switch is made once.
bool bossEnded(const GM_PLY_WORK* p, int32_t motion) {
  return p->motion == motion && (p->obj.dispFlags & kGmDispEnded);
}

void bossOnce(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags &= ~kGmDispLoop;
}

void bossLoopUnlessRunning(GM_PLY_WORK* p, int32_t motion) {
  if (p->motion != motion) gmPlyReactLoop(p, motion);
}

void bossStill(GM_OBJ_WORK& o) {
  o.speed.x = o.speed.y = 0.0f;
  o.accel.x = o.accel.y = 0.0f;
  o.groundSpeed = 0.0f;
}

int32_t bossCameraRoll() {
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  return cam ? cam->roll : 0;
}

// (d, 0, 0) turned about y by yaw (in the x-z plane), then about z by roll.
QX_VECTOR bossArm(float d, int32_t yaw, int32_t roll) {
  QX_VECTOR v{d, 0.0f, 0.0f};
  gmRotate2D(&v.x, &v.z, static_cast<uint16_t>(yaw));
  gmRotate2D(&v.x, &v.y, static_cast<uint16_t>(roll));
  return v;
}

// Spiral in toward the arm at angle `side`; after the holder's frame count
// the player sits on it and `swing` takes over.
void bossPull(GM_PLY_WORK* p, int32_t side, GM_PLY_STATE_FUNC swing) {
  GM_OBJ_WORK& o = p->obj;
  GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    gmPlyToStateZero(p);
    return;
  }
  if (p->slot == 1) side = -side;
  const float d = o.word[1].f;
  // A negative count becomes 1. With 0 the spiral is skipped and the player snaps to the arm at
  // once, since t is at least 1, so the division by n never sees 0.
  int32_t n = h->word[1].i;
  if (n < 0) n = 1;
  o.prevPos = o.pos;
  // Taking off the camera's roll fixes the arm's angle relative to the camera instead of the
  // world.
  const QX_VECTOR arm = bossArm(d, 0, side - bossCameraRoll());
  const GM_VEC3 target{h->pos.x + arm.x, h->pos.y + arm.y, h->pos.z + arm.z};
  const QX_VECTOR delta{target.x - o.pos.x, target.y - o.pos.y, target.z - o.pos.z};
  const int32_t t = ++bossTimer(p);
  if (t <= n) {
    const float len = qxVecLength(&delta);
    const QX_VECTOR axis{0.0f, 0.0f, 1.0f};
    QX_VECTOR turn;
    // The cross with z gives a vector at right angles to delta in the x-y plane. Added to delta it
    // turns the heading 45 degrees off the target when both are at the same depth, which makes the
    // path curl inward.
    qxVecCross(&turn, &delta, &axis);
    QX_VECTOR dir{delta.x + turn.x, delta.y + turn.y, delta.z + turn.z};
    qxVecNormalize(&dir, &dir);
    // The step grows with t: with n = 20 and a distance of 40, frame 5 moves 5 units, and frame 20
    // would move 20, half of what is left. The snap after frame n closes the rest.
    const float step = static_cast<float>(t) * len / static_cast<float>(n) * 0.5f;
    o.pos.x += dir.x * step;
    o.pos.y += dir.y * step;
    o.pos.z += dir.z * step;
    return;
  }
  // The swing squares this counter, so it must restart from 0 or the arm would jump. The radius in
  // the player's word 1 stays, because the swing reads it too.
  bossTimer(p) = 0;
  h->word[1].i = 0;
  o.pos = target;
  p->stateFunc = swing;
}

// One swing frame: the target on the arm at (yaw, roll), reached by the
// next move.
void bossSwing(GM_PLY_WORK* p, float yawRate, float rollRate) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    gmPlyToStateZero(p);
    return;
  }
  const int32_t k = ++bossTimer(p);
  o.prevPos = o.pos;
  // Angles grow with the square of the frame count, so the swing speeds up steadily: at a rate of
  // 3.8, frame 60 gives 3600 * 3.8 = 13680 units, about 75 degrees. The 16-bit casts in bossArm
  // wrap full turns.
  const float kk = static_cast<float>(k) * static_cast<float>(k);
  int32_t yaw = yawRate != 0.0f ? qxTruncInt(kk * yawRate) : 0;
  int32_t roll = rollRate != 0.0f ? qxTruncInt(kk * rollRate) : kBossSide;
  if (p->slot == 1) {
    yaw = -yaw;
    roll = -roll;
  }
  const QX_VECTOR arm = bossArm(o.word[1].f, yaw, roll - bossCameraRoll());
  // The pull wrote the position itself, while the swing moves the player through its speed, so
  // this flag has to come off. The offset is turned by -moveAngle because the speed is held in the
  // player's gravity frame.
  o.moveFlags &= ~kGmMoveNoMoveCb;
  float vx = h->pos.x + arm.x - o.pos.x;
  float vy = h->pos.y + arm.y - o.pos.y;
  gmRotate2D(&vx, &vy, static_cast<uint16_t>(-o.moveAngle));
  o.speed = GM_VEC3{vx, vy, h->pos.z + arm.z - o.pos.z};
}

void bossDropLand(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) return;
  gmPlyLand(p, 0);
  gmPlyToStateZero(p);
}

// Ground contact is not tested until the 45 frames are over; then motion 40 starts and
// bossDropLand waits for the ground.
void bossDropFall(GM_PLY_WORK* p) {
  if (--bossTimer(p) > 0) return;
  gmPlySetMotion(p, 40);
  p->stateFunc = bossDropLand;
}

void bossDropHang(GM_PLY_WORK* p) {
  if (--bossTimer(p) > 0) return;
  p->obj.moveFlags |= kGmMoveGravity;
  bossTimer(p) = kBossDropFall;
  p->stateFunc = bossDropFall;
}

// y grows downward, so a positive speed means the climb is over. Gravity comes off here for the
// hang and bossDropHang puts it back.
void bossDropTop(GM_PLY_WORK* p) {
  if (!(p->obj.speed.y > 0.0f)) return;
  p->obj.moveFlags &= ~kGmMoveGravity;
  bossTimer(p) = kBossDropHang;
  p->stateFunc = bossDropHang;
}

}  // namespace

// Ground, gravity and map are switched off and no frame callback is left, so nothing here ends the
// hold: another state has to be set from outside.
void gmPlyBossHold(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 132);
  bossLoopUnlessRunning(p, 39);
  o.moveFlags &= ~(kGmMoveGround | kGmMoveGravity);
  o.moveFlags |= kBossAirborne | kGmMoveNoMap | kGmMoveNoMoveCb | kGmMoveNoGroundXY;
  p->stateFunc = nullptr;
}

void gmPlyBossStun(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 133);
  bossLoopUnlessRunning(p, 34);
  o.moveFlags |= kGmMoveNoMoveCb | kGmMoveNoGroundXY;
  bossStill(o);
  bossTimer(p) = kBossStunFrames;
  p->stateFunc = gmPlyBossStunMain;
}

// The count drops before the test, so the stun ends on the 90th call.
void gmPlyBossStunMain(GM_PLY_WORK* p) {
  if (--bossTimer(p) > 0) return;
  gmPlyLand(p, 0);
  p->obj.moveFlags &= ~kGmMoveNoMoveCb;
  gmPlyToStateZero(p);
}

void gmPlyEndingPose(GM_PLY_WORK* p) {
  gmPlySwitchState(p, 134);
  bossOnce(p, 188);
  bossStill(p->obj);
  p->stateFunc = gmPlyEndingPoseMain;
}

void gmPlyEndingPoseMain(GM_PLY_WORK* p) {
  if (bossEnded(p, 188)) gmPlyReactLoop(p, 189);
}

void gmPlyEndingFly(GM_PLY_WORK* p, int32_t fly) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 135);
  gmPlyReactLoop(p, 39);
  o.moveFlags |= kBossAirborne | kGmMoveNoMap | kGmMoveNoGroundXY;
  o.speed.y = -10240.0f;
  o.angle[1] = 0x4000;
  o.accel.y = 0.041015625f;
  o.word[1].u = 0;
  // Kept for gmPlyEndingFlyMain, which picks the motions later; the super form takes precedence
  // over it.
  o.word[0].i = fly ? 1 : 0;
  p->stateFunc = gmPlyEndingFlyMain;
}

void gmPlyEndingFlyMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const int32_t m = p->motion;
  if (m != 191 && m != 193 && m != 195) {
    o.word[1].u += 4;
    const float grow = static_cast<float>(o.word[1].u);
    o.scale.x += grow;
    o.scale.y += grow;
    o.scale.z += grow;
    o.pos.z += 1024.0f;
  }
  const bool super = (p->status & kGmPlyStSuper) != 0;
  if (m == 39 && o.speed.y > -4096.0f) bossOnce(p, super ? 194 : (o.word[0].i ? 192 : 190));
  // When the one-shot motion ends, its partner follows and the growth above stops. The ring result
  // is written at this one moment: the kept rings if slot 0 has a player, otherwise 0.
  if (bossEnded(p, 190) || bossEnded(p, 192) || bossEnded(p, 194)) {
    gmPlySetMotion(p, super ? 195 : (o.word[0].i ? 193 : 191));
    o.moveFlags |= kGmMoveNoMoveCb;
    gmActResultRings = gmPlyOfSlot(0) ? gmEndingKeptRings : 0;
  }
}

void gmPlyFinalBossHold(GM_PLY_WORK* p, GM_OBJ_WORK* holder) {
  // The null holder and -1 switch off the same-holder and same-state tests, leaving the refusals
  // for a carried player and states 31 and 33.
  if (gmPlyReactRefused(p, nullptr, -1)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 200);
  gmPlyStateExit(p);
  // The vertical speed is left alone, so a climbing player goes on rising until the main callback
  // finds it out of view.
  o.speed.x = 0.0f;
  o.accel.x = 0.0f;
  p->holder = gmObjHandle(holder);
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  p->stateFunc = gmPlyFinalBossHoldMain;
}

void gmPlyFinalBossHoldMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!gmViewIsOutside(o.pos.x, o.pos.y, o.viewMargin, o.viewLeftIn, o.viewTopIn, o.viewRightOut, o.viewBottomOut))
    return;
  // Upward speed is negative, so a positive acceleration brakes it: -1.0 takes about 50 frames at
  // 0.02. A player that is not rising is stopped on its first frame out of view.
  o.accel.y = kBossHoldBrake;
  if (o.speed.y >= 0.0f) {
    o.speed.y = 0.0f;
    p->stateFunc = nullptr;
    o.accel.y = 0.0f;
  }
}

void gmPlyFinalBossDrop(GM_PLY_WORK* p, const float point[3], float vy) {
  if (p->state != 200) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  // Both positions are set together so that the jump to the point does not read as one frame's
  // movement.
  o.pos = o.prevPos = GM_VEC3{point[0], point[1], point[2]};
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  // The launch installs the fall callback, so bossDropTop has to be installed after it. setMotion
  // is 0 because motion 152 is set next.
  gmPlyLaunch(p, 0.0f, vy, 0);
  gmPlyReactLoop(p, 152);
  p->stateFunc = bossDropTop;
}

void gmPlyGrab(GM_PLY_WORK* p, GM_OBJ_WORK* holder) {
  if (gmPlyReactRefused(p, nullptr, -1)) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 201);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(holder);
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap | kGmMoveNoMoveCb;
  p->stateFunc = nullptr;
}

void gmPlyHeldSpinFast(GM_PLY_WORK* p) { bossPull(p, kBossSide, gmPlyBossSwingFast); }
void gmPlyHeldSpin(GM_PLY_WORK* p) { bossPull(p, kBossSide, gmPlyBossSwing); }
// The tilt is pulled to angle 0 because its roll swing grows from 0. The other two swings hold the
// side angle and grow a yaw from 0, so the hand-over does not jump in either case.
void gmPlyHeldSpinTilt(GM_PLY_WORK* p) { bossPull(p, 0, gmPlyBossSwingTilt); }
void gmPlyBossSwingFast(GM_PLY_WORK* p) { bossSwing(p, 3.8f, 0.0f); }
void gmPlyBossSwing(GM_PLY_WORK* p) { bossSwing(p, 1.9f, 0.0f); }
void gmPlyBossSwingTilt(GM_PLY_WORK* p) { bossSwing(p, 0.0f, 6.5f); }

void gmPlyThrow(GM_PLY_WORK* p, float dx, float dy, float dz, float speed) {
  if (p->state != 201) return;
  GM_OBJ_WORK& o = p->obj;
  // Contact bits left from before must be cleared, or gmPlyThrowMain would end the throw on its
  // first call.
  o.moveFlags &= ~(kGmMoveContacts | kGmMoveNoMap | kGmMoveNoMoveCb);
  o.moveFlags |= kBossAirborne | kGmMoveGravity | kGmMoveNoGroundXY;
  const QX_VECTOR d{dx, dy, dz};
  QX_VECTOR v;
  qxVecNormalize(&v, &d);
  qxVecScale(&v, &v, speed);
  o.speed = GM_VEC3{v.x, v.y, v.z};
  o.groundSpeed = 0.0f;
  // The holder's z angle becomes the player's gravity direction for the flight; if the holder is
  // gone, the old direction stays.
  if (const GM_OBJ_WORK* h = gmObjGet(p->holder)) o.moveAngle = h->angle[2];
  o.disp = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel.y = kBossThrowGravity;
  o.prevPos = o.pos;
  p->stateFunc = gmPlyThrowMain;
}

void gmPlyThrowMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(o.moveFlags & kGmMoveContacts)) return;
  // If rideX names no live object, the gravity direction of the throw is kept.
  if (const GM_OBJ_WORK* touched = gmObjGet(o.rideX)) gmPlyHookGravitySet(p, touched->moveAngle);
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel.y = 0.0f;
  gmPlyLand(p, 0);
  gmPlyToStateZero(p);
}
