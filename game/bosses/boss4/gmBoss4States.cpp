// Boss4's body states: 1 intro, 2 to the far post, 3 sweep, 4 last phase,
// 5 chase with its throws, 7 defeat, 8 leave; the bob, the sweep and the
// exit they move by.
#include "framework/gsSnd.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kB4sControlHeld = 0x400;  // stage status: player control held by the stage
constexpr float kB4sInputLock = 180.0f;
constexpr uint16_t kB4sDefeatRumble = 0x4000;

GM_BOSS4_BODY_WORK* b4sB(GM_OBJ_WORK* o) { return gmBoss4Body(o); }
uint32_t& b4sSt(GM_OBJ_WORK* o) { return gmBossStatus(o); }
float b4sBL() { return float(gmCameraBounds().left); }
float b4sBR() { return float(gmCameraBounds().right); }
bool b4sFinal() { return gmBoss4IsFinalZone() != 0; }
GM_PLY_WORK* b4sP1() { return gmPlyOfSlot(0); }
void b4sStop(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}
// Snaps the facing at once, without a turn: a nonzero side gets the left yaw, zero the right.
// b4sOnFloor repeats this on every floor step, so in states 2 and 3 the yaw follows turn.side and
// nothing else.
void b4sYawBySide(GM_OBJ_WORK* o) {
  GM_BOSS4_TURN& t = b4sB(o)->turn;
  t.yaw = t.side ? kGmBoss4YawLeft : kGmBoss4YawRight;
  t.startYaw = 0;
  t.offset = 0;
}
void b4sEffectsOff(GM_OBJ_WORK* o) { b4sSt(o) &= ~kGmBoss4StEffects; }
// Dust and jets exclude each other, so each request also drops the other's request and running
// bits. Setting the request bit alone would leave both kinds marked.
void b4sDustRequest(GM_OBJ_WORK* o) {
  b4sSt(o) = (b4sSt(o) & ~(kGmBoss4StReqJets | kGmBoss4StJetsOn)) | kGmBoss4StReqDust;
}
void b4sJetsRequest(GM_OBJ_WORK* o) {
  b4sSt(o) = (b4sSt(o) & ~(kGmBoss4StReqDust | kGmBoss4StHopSmoke | kGmBoss4StDustOn)) | kGmBoss4StReqJets;
}
void b4sInputLock(float v) {
  if (GM_PLY_WORK* p = b4sP1()) p->inputLockTimer = v;
}
GM_OBJ_WORK* b4sStage(GM_OBJ_WORK* o) { return gmObjGet(b4sB(o)->stage); }
int32_t b4sHp(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* s = b4sStage(o);
  return s ? gmBoss4Stage(s)->hitPoints : 0;
}
GM_OBJ_WORK* b4sArm(GM_OBJ_WORK* o) { return gmObjGet(b4sB(o)->targets[1]); }
float b4sLookAheadX() {
  const GM_CAMERA* c = gmCameraGet(0);
  return c ? c->targetPoint.x : 0.0f;
}
// Stores a move from the present position and resets its frame count, but leaves the body where it
// is. The position changes only as b4sMoveStep runs, so the step that follows must call it.
void b4sMoveTo(GM_OBJ_WORK* o, float x, float y, float z, int32_t frames) {
  GM_BOSS4_MOVE& m = b4sB(o)->move;
  m.start[0] = o->pos.x;
  m.start[1] = o->pos.y;
  m.start[2] = o->pos.z;
  m.target[0] = x;
  m.target[1] = y;
  m.target[2] = z;
  m.frames = frames;
  m.frame = 0;
  m.eased = 1;
}
int b4sMoveStep(GM_OBJ_WORK* o) {
  GM_BOSS4_MOVE& m = b4sB(o)->move;
  const int done = gmBoss4MoveStep(&m);
  o->pos = GM_VEC3{m.cur[0], m.cur[1], m.cur[2]};
  return done;
}
// A turn to `target` over `frames`, the larger way when the yaw lies at least
// half a turn past the target.
void b4sTurnTo(GM_OBJ_WORK* o, uint16_t target, int32_t frames) {
  GM_BOSS4_TURN& t = b4sB(o)->turn;
  // The subtraction wraps at 16 bits. Yaw 0x1000 with target 0x2000 gives 0xF000 and sets the
  // flag; yaw 0x2000 with target 0x1000 gives 0x1000 and leaves it clear.
  gmBoss4TurnStart(target, &t, frames, uint16_t(t.yaw - target) >= 0x7FFF);
}
// Resizes box 1 but keeps its depth range. The active flag is set again here because the fall in
// b4sHopOrFall clears it.
void b4sTouchBox(GM_OBJ_WORK* o, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  GM_HIT_BOX& b = b4sB(o)->so.box[1];
  gmHitBoxSet(&b, x1, y1, x2, y2, b.zMin, b.zMax);
  b.flags |= kGmHitActive;
}

// --- the hop and the fall that states 2 and 3 share; true when one ran ---
bool b4sHopOrFall(GM_OBJ_WORK* o, bool sweep) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  uint32_t& st = b4sSt(o);
  const uint32_t st0 = st;
  if (st & kGmBoss4StHop) {
    st &= ~kGmBoss4StEffects;
    if (!(st & kGmBoss4StHopSmoke)) gmBoss4SpawnHopSmoke(o);
    // State 2 travels by speed and accel, which have to be stopped for a vertical hop. The sweep
    // sets x from its own frame count, and that count stands still while b4sSweep returns early,
    // so it needs no stop.
    if (!sweep) {
      o->speed.x = 0.0f;
      o->accel.x = 0.0f;
    }
    if (o->pos.y > 240.0f) {
      b->hopSpeed += 0.03f;
    } else {
      b->hopSpeed -= 0.05f;
      if (b->hopSpeed < 1.0f) b->hopSpeed = 1.0f;
    }
    o->pos.y -= b->hopSpeed;
    // 190 is the top of the hop. Each step that would pass it is clamped and uses up one of
    // hopCount, so a count of 0 ends the hop on the first touch and a count of 30 holds the body
    // there for 31 steps.
    if (o->pos.y < 190.0f) {
      --b->hopCount;
      o->pos.y = 190.0f;
    }
    if (b->hopCount < 0) {
      st &= ~kGmBoss4StHop;
      b->hopSpeed = 0.0f;
    }
    b4sTouchBox(o, -8, 20, 8, 40);
    return true;
  }
  if (o->pos.y >= b->floor) return false;
  b->so.box[1].flags &= ~kGmHitActive;
  constexpr uint32_t kFallClear = kGmBoss4StEffects | kGmBoss4StHopSmoke;
  st = (st0 & ~kFallClear) | kGmBoss4StFalling;
  if (o->pos.y > 240.0f) {
    b->hopSpeed -= 0.05f;
    if (b->hopSpeed < 1.0f) b->hopSpeed = 1.0f;
  } else {
    b->hopSpeed += 0.03f;
  }
  o->pos.y += b->hopSpeed;
  // The landing step may end slightly below the floor and keeps the falling bit set. b4sOnFloor
  // corrects both on the next step, unless a new hop has begun. In state 2 the accel must be given
  // again here because the hop cleared it.
  if (o->pos.y >= b->floor) {
    o->speed.x = 0.0f;
    if (!sweep) o->accel.x = b->towardRight ? 0.02f : -0.02f;
    st = (st0 & ~(kFallClear | kGmBoss4StFalling)) | kGmBoss4StReqDust | kGmBoss4StFalling;
    b4sTouchBox(o, -32, -8, 32, 40);
  }
  return true;
}

void b4sOnFloor(GM_OBJ_WORK* o) {
  o->pos.y = b4sB(o)->floor;
  b4sSt(o) &= ~kGmBoss4StFalling;
  b4sYawBySide(o);
}

// --- state 1: intro ---
void b4sIntroLand(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  gmBoss4TurnStep(&b->turn);
  if (--b->timer > 0) return;
  o->accel = GM_VEC3{};
  b4sDustRequest(o);
  o->pos.y = b->floor;
  gmBoss4Sys.contactLockout = 0;
  gmBoss4Sys.orbitTouch = 1;
  o->speed = GM_VEC3{-1.0f, 0.0f, 0.0f};
  gmBoss4BodySetState(o, 2);
  if (GM_OBJ_WORK* arm = b4sArm(o)) gmStageObj(arm)->stageFlags &= ~kGmBoss4NoTarget;
}
void b4sIntroDescend(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  b->so.stageFlags |= kGmBoss4NoTarget;
  if (b->aimFrames > 0) {
    --b->aimFrames;
    gmBoss4TurnToPlayer(&b->turn, o, 1);
  }
  // The taunt repeats every 120 steps while the body is above 235. Once the timer runs out below
  // that height it stays at 0, and the first test keeps it from counting on into negative values.
  if (b->timer > 0 && --b->timer == 0 && o->pos.y < 235.0f) {
    b4sSt(o) |= kGmBoss4StTaunt;
    b->timer = 120;
  }
  if (o->pos.y < b->floor) return;
  b4sStop(o);
  o->pos.y = b->floor;
  // The landing step runs the turn 30 times, which leaves room for the 28 frames asked for on the
  // next line.
  b->timer = 30;
  gmBoss4TurnToPlayer(&b->turn, o, 28);
  b->step = b4sIntroLand;
}
void b4sIntroWaitStop(GM_OBJ_WORK* o) {
  if (gmStageStatus & kGmStBoundsMoving) return;
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  b4sSt(o) |= kGmBoss4StTaunt;
  o->speed = GM_VEC3{0.0f, 1.0f, 0.0f};
  gmBoss4Sys.orbitTouch = 0;
  gmBoss4Sys.dropBoxOff = 0;
  gmBoss4Sys.contactLockout = 600;
  b->aimFrames = 90;
  b->timer = 120;
  gmBoss4TurnToPlayer(&b->turn, o, 1);
  gmBoss4TurnStep(&b->turn);
  b->step = b4sIntroDescend;
}
// The intro waits for the bounds to start moving and then, in b4sIntroWaitStop, for them to stop.
// Without this first wait, the second would pass at once if the bounds had not yet begun to move.
void b4sIntroWaitMove(GM_OBJ_WORK* o) {
  if (gmStageStatus & kGmStBoundsMoving) b4sB(o)->step = b4sIntroWaitStop;
}
void b4sEnterIntro(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  gmBoss4BodySetMotionRow(o, 0, 1);
  b4sStop(o);
  b4sYawBySide(o);
  b4sB(o)->timer = 120;
  if (!(b4sSt(o) & kGmBoss4StSmokeAlive)) b4sSt(o) |= kGmBoss4StReqSmoke;
  b4sB(o)->step = b4sIntroWaitMove;
}
void b4sLeaveIntro(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjDefeated;
  b4sEffectsOff(o);
}

// --- state 2: to the far post ---
int b4sPostCheck(GM_OBJ_WORK* o, bool right) {
  // With an accel of 0.02 the body reaches this limit after about 50 steps and then keeps an even
  // speed of 1. The direction comes from the argument, not from the sign of the speed.
  if (o->speed.x >= 1.0f || o->speed.x <= -1.0f) {
    o->speed.x = right ? 1.0f : -1.0f;
    o->accel.x = 0.0f;
  }
  const float post = right ? gmBoss4RightPost() : gmBoss4LeftPost();
  if (right ? o->pos.x < post : o->pos.x > post) return 0;
  o->pos.x = post;
  b4sStop(o);
  return 1;
}
void b4sPostMove(GM_OBJ_WORK* o) {
  if (b4sHopOrFall(o, false)) return;
  b4sOnFloor(o);
  if (b4sPostCheck(o, b4sB(o)->towardRight != 0)) gmBoss4BodySetState(o, 3);
}
void b4sEnterPost(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  o->flags &= ~kGmObjDefeated;
  gmBoss4BodySetMotionRow(o, 2, 0);
  o->speed.x = 0.0f;
  b4sDustRequest(o);
  // Side 0 is the left half, so the body heads for the right post, and the other way round. The
  // choice is kept in towardRight because b4sHopOrFall needs it to restart the run after a
  // landing.
  b->towardRight = b->turn.side == 0;
  o->accel.x = b->towardRight ? 0.02f : -0.02f;
  b->step = b4sPostMove;
}

// --- state 3: sweep ---
void b4sSweep(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  if (b4sHopOrFall(o, true)) return;
  b4sOnFloor(o);
  if (gmBoss4IsLastPhase(o)) {
    gmBoss4BodySetState(o, 4);
    return;
  }
  int done = gmBoss4SweepStep(o);
  // While the damage timer runs, up to four extra steps make the sweep five times as fast: 720
  // frames would pass in 144 calls. The loop stops as soon as the far post is reached. Entering
  // state 3 again then picks the new side and sweeps back.
  for (int i = 0; i < 4 && !done && b->damageTimer > 0; ++i) done = gmBoss4SweepStep(o);
  if (done) gmBoss4BodySetState(o, 3);
}
void b4sSweepBob(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  // Both steps run before either result is tested, so the bob and the turn advance together and
  // the sweep waits for the slower one.
  const int bob = gmBoss4BobStep(o);
  const int turn = gmBoss4TurnStep(&b->turn);
  if (!bob || !turn) return;
  gmBoss4UpdateSide(o);
  b->sweepFrames = 720;
  b->sweepFrame = 0;
  gmBoss4SweepStep(o);
  b4sDustRequest(o);
  b->step = b4sSweep;
}
void b4sEnterSweep(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  o->flags &= ~kGmObjDefeated;
  gmBoss4BodySetMotionRow(o, 3, b->turn.side == 1);
  gmBoss4UpdateSide(o);
  GM_BOSS4_TURN& t = b->turn;
  gmBoss4TurnStart(t.side ? kGmBoss4YawLeft : kGmBoss4YawRight, &t, 1, t.side);
  // Written after gmBoss4TurnStart so that this rate, not one set by the call, is in place when
  // the turn steps begin.
  t.step = 1170;
  gmBoss4BobStart(o, 30);
  b4sEffectsOff(o);
  b->step = b4sSweepBob;
}

// --- state 4: last phase ---
void b4sLastAhead(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  if (b4sMoveStep(o)) gmBoss4BodySetState(o, 5);
}
void b4sLastRow9(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  if (!(o->dispFlags & kGmDispEnded)) return;
  gmBoss4BodySetMotionRow(o, 10, 0);
  b4sJetsRequest(o);
  b4sSt(o) &= ~kGmBoss4StDustOn;
  // Half the width of the bounds plus 200 beyond the camera's target point: bounds 400 apart put
  // the target 400 ahead of it. b4sEnterChase later places the body afresh.
  b4sMoveTo(o, b4sLookAheadX() + 200.0f + (b4sBR() - b4sBL()) * 0.5f, o->pos.y, 0.0f, 150);
  b4sB(o)->step = b4sLastAhead;
}
void b4sLastRow8(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  if (!(o->dispFlags & kGmDispEnded)) return;
  gmBoss4BodySetMotionRow(o, 9, 0);
  b4sB(o)->step = b4sLastRow9;
}
void b4sLastRows(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  gmBoss4BodySetMotionRow(o, 8, 0);
  b4sB(o)->step = b4sLastRow8;
}
// The timer ends this step, not the move: the sink is set to 60 frames and the wait to 180, so the
// sequence pauses after the body has gone down.
void b4sLastSink(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  b4sMoveStep(o);
  if (--b4sB(o)->timer <= 0) b4sB(o)->step = b4sLastRows;
}
void b4sLastFade(GM_OBJ_WORK* o) {
  b4sInputLock(kB4sInputLock);
  b4sSt(o) |= kGmBoss4StFade;
  b4sB(o)->timer = 180;
  gmBoss4Sys.burstAll = 1;
  b4sMoveTo(o, o->pos.x, o->pos.y + 50.0f, o->pos.z, 60);
  b4sB(o)->step = b4sLastSink;
}
void b4sLastFly(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  b4sInputLock(kB4sInputLock);
  gmBoss4Sys.dropClear = 1;
  gmBoss4TurnStep(&b->turn);
  if (b->move.frame == 30) gmBoss4SpawnHopSmoke(o);
  if (!b4sMoveStep(o)) return;
  // The fade and sink are played only if orbit objects are still alive, and b4sLastFade asks for
  // those to burst. With none left the body goes straight to its motion rows 8, 9 and 10 and then
  // to state 5.
  b->step = gmBoss4Sys.liveOrbit > 0 ? b4sLastFade : b4sLastRows;
}
// Takes control from player 1 for the whole passage: each step of this state renews the input
// lock, and b4sEnterChase releases it. Box 0, the held-control bit and the touch settings changed
// here are likewise set back there, so the two functions must be kept in step.
void b4sEnterLast(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  gmBoss4BodyLockBox(o, o, 1200);
  b->so.box[0].flags |= kGmHitDisabled;
  b4sInputLock(kB4sInputLock);
  gmStageStatus &= ~kB4sControlHeld;
  gmBoss4Sys.contactLockout = 600;
  gmBoss4Sys.orbitTouch = 0;
  gmBoss4Sys.dropBoxOff = 1;
  gmBoss4Sys.dropClear = 1;
  b4sMoveTo(o, b4sLookAheadX(), b->so.initY + 106.0f, 0.0f, 180);
  b->turn.side = 1;
  b4sTurnTo(o, kGmBoss4YawLeft, 40);
  b->step = b4sLastFly;
}

// --- state 5: chase ---
void b4sScrollStart() {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  // Speed -100 together with position 0 is the mark that gmBoss4ScrollCamera looks for. It then
  // takes the real speed from the camera's last movement, or from player 1's if the camera stood
  // still. Changing only one of the two values would skip that start.
  s.scrollSpeed = -100.0f;
  s.scrollState = 1;
  s.scrollPos = 0;
  if (GM_CAMERA* c = gmCameraGet(0)) c->callback = gmBoss4ScrollCamera;
  s.chase = 1;
}
void b4sThrowWait(GM_OBJ_WORK* o);
// The fewer hit points are left, the shorter the rest: 120 steps at 1, 180 at 2 and 300 otherwise.
// A lost stage object reads as 0 hit points and so also gives 300.
void b4sChaseRest(GM_OBJ_WORK* o) {
  const int32_t hp = b4sHp(o);
  b4sB(o)->timer = hp == 1 ? 120 : hp == 2 ? 180 : 300;
  b4sB(o)->step = b4sThrowWait;
}
void b4sThrowFrom(GM_OBJ_WORK* o, int32_t node) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  GM_OBJ_WORK* arm = b4sArm(o);
  GM_OBJ_WORK* stage = b4sStage(o);
  GM_VEC3 at{}, n2{};
  // Leaves before anything is counted. The child count and the throw pattern move on only after a
  // successful spawn, so a failed throw uses up neither.
  if (!arm || !stage || !gmBoss4NodePos(&gmBoss4Arm(arm)->snm, node, &at) || !gmBoss4NodePos(&b->snm, 2, &n2)) return;
  GM_OBJ_WORK* t = gmEvtSpawnObj(kGmBoss4ThrownType, at.x - n2.x + o->pos.x, 22.0f + at.y, 0, nullptr, 0);
  if (!t) return;
  t->parent = gmObjHandle(o);
  t->owner = gmObjHandle(stage);
  ++gmBossChildCount(stage);
  GM_BOSS4_SYS& s = gmBoss4Sys;
  // The double remainder keeps the index within 0 to 19 even for a negative counter: -3 gives -3,
  // then 17, then 17.
  const int8_t slow = gmBoss4ThrowPattern[((s.throwPattern % 20) + 20) % 20];
  s.throwPattern = (s.throwPattern + 1) % 20;
  t->speed.x = slow == 1 ? -1.0f : -2.0f;
  t->speed.y = -2.0f;
  if (node == 9) t->pos.z = gmBoss4ZeroPlane();
}
void b4sThrowSecond(GM_OBJ_WORK* o) {
  if (--b4sB(o)->timer > 0) return;
  b4sThrowFrom(o, 6);
  b4sChaseRest(o);
}
void b4sThrowCue4(GM_OBJ_WORK* o) {
  if (--b4sB(o)->timer > 0) return;
  b4sSt(o) |= kGmBoss4StThrow4;
  b4sB(o)->timer = 34;
  b4sB(o)->step = b4sThrowSecond;
}
void b4sThrowFirst(GM_OBJ_WORK* o) {
  if (--b4sB(o)->timer > 0) return;
  b4sThrowFrom(o, 9);
  // Only at exactly this many hit points does a second throw follow: 90 steps of waiting, the cue,
  // 34 more steps, then the release from node 6. At other counts the body rests after the first.
  if (b4sHp(o) == (b4sFinal() ? 3 : 2)) {
    b4sB(o)->timer = 90;
    b4sB(o)->step = b4sThrowCue4;
  } else {
    b4sChaseRest(o);
  }
}
void b4sThrowWait(GM_OBJ_WORK* o) {
  if (--b4sB(o)->timer > 0) return;
  b4sSt(o) |= kGmBoss4StThrow3;
  b4sB(o)->timer = 34;
  if (GM_OBJ_WORK* arm = b4sArm(o)) {
    gmSnmNode(&gmBoss4Arm(arm)->snm, 9);
    gmSnmNode(&gmBoss4Arm(arm)->snm, 6);
  }
  b4sB(o)->step = b4sThrowFirst;
}
void b4sChaseApproach(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  GM_PLY_WORK* p = b4sP1();
  if (p && (p->obj.moveFlags & kGmMoveGround)) p->inputLockTimer = kB4sInputLock;
  // The timer counts only while the body is within 10 of the right bound, or past it, and holds
  // its value otherwise. When it runs out the scroll is started a second time, which takes its
  // speed afresh from the camera.
  if (o->pos.x < b4sBR() - 10.0f) return;
  if (--b->timer > 0) return;
  b4sScrollStart();
  b->timer = 120;
  b4sInputLock(0.0f);
  b->step = b4sThrowWait;
}
void b4sChaseWait(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  o->pos.y = b4sFinal() ? 1850.0f : 250.0f;
  GM_PLY_WORK* p = b4sP1();
  if (!p || p->obj.pos.x < float(gmBoss4LoopStart())) return;
  b4sScrollStart();
  gmBoss4Sys.lookAhead = 0.0f;
  b->timer = 240;
  if (b4sFinal()) {
    gmBoss4BodySetMotionRow(o, 5, 1);
    b4sJetsRequest(o);
    b4sSt(o) &= ~kGmBoss4StDustOn;
  } else {
    gmSoundPlayBossMusic();
  }
  b->step = b4sChaseApproach;
}
void b4sEnterChase(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  gmBoss4BodyLockBox(o, o, 0);
  b4sInputLock(0.0f);
  gmStageStatus |= kB4sControlHeld;
  gmBoss4Sys.contactLockout = 0;
  gmBoss4Sys.orbitTouch = 1;
  gmBoss4Sys.dropBoxOff = 0;
  if (!b4sFinal()) {
    if (GM_OBJ_WORK* lim = gmGmkSpawnCameraLimit(kGmGmkEdgeRight)) lim->word[1].i = 16;
  }
  o->pos = GM_VEC3{b4sFinal() ? 12100.0f : 3500.0f, b4sFinal() ? 1850.0f : 250.0f, gmBoss4BackPlane()};
  GM_HIT_BOX& hurt = b->so.box[0];
  gmHitBoxSet(&hurt, -38, -24, 38, 32, hurt.zMin, hurt.zMax);
  // Box 0 was disabled for the last phase and has to be enabled again here, or the body could not
  // be hit during the chase. Boxes 1 and 2 are switched off instead.
  hurt.flags = (hurt.flags | kGmHitActive) & ~kGmHitDisabled;
  for (int i : {1, 2}) b->so.box[i].flags = (b->so.box[i].flags & ~kGmHitActive) | kGmHitDisabled;
  if (GM_OBJ_WORK* arm = b4sArm(o); arm && arm->model) {
    arm->model->layerBlendOn = 1;
    arm->model->layerBlend[0] = GM_MODEL_LAYER{2, 0.0f};
  }
  GM_BOSS4_TURN& t = b->turn;
  gmBoss4TurnStart(kGmBoss4YawLeft, &t, 0, 0);
  gmBoss4TurnStep(&t);
  gmBoss4BodySetMotionRow(o, 5, 0);
  gmBoss4Sys.burstAll = 1;
  t.side = 1;
  b4sTurnTo(o, kGmBoss4YawLeft, 1);
  gmBoss4TurnStep(&t);
  b->step = b4sChaseWait;
}

// --- state 7: defeat ---
void b4sDefeatNext(GM_OBJ_WORK* o) { gmBoss4BodySetState(o, 8); }
void b4sDebrisMain(GM_OBJ_WORK* eff) {
  if (gmObjSys.sysFlags & kGmSysPaused) {
    eff->dispFlags |= 0x1000;
    return;
  }
  eff->dispFlags &= ~0x1000u;
  GM_OBJ_WORK* body = gmObjGet(eff->parent);
  // If the body is gone, the effect stays where it was last placed.
  if (!body) return;
  GM_BOSS4_BODY_WORK* b = b4sB(body);
  const int32_t i = gmBoss4NodeEntry(&b->snm, 2);
  if (i >= 0) gmBossPlaceAtNodeEffect(eff, &b->snm.table, i, 1, nullptr);
}
void b4sDefeatSmoke(GM_OBJ_WORK* o) {
  struct Piece {
    int32_t id;
    float x, y, z;
  };
  constexpr Piece kPieces[6] = {{5, 0, 0, -32},       {3, 0, 0, -32},        {2, -36, 0, -38},
                                {2, -20, 6, -16},     {2, 0, 8, -56},        {2, 36, 0, -32}};
  for (const Piece& p : kPieces) {
    GM_EFF_WORK* e = gmEffSpawnBoss(p.id, o);
    if (!e) continue;
    gmEffSetMode(e, 2, 0x13);
    gmEffSetOffset(e, p.x, p.y, p.z);
    e->obj.main2 = b4sDebrisMain;
  }
}
void b4sDefeatFade(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  gmBossWhiteoutStep(&b->whiteout);
  if (--b->timer > 0) return;
  if (GM_MODEL* m = o->model) {
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
  b4sSt(o) |= kGmBoss4StFade;
  b4sDefeatSmoke(o);
  b->step = b4sDefeatNext;
}
void b4sDefeatBurst(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  for (GM_BOSS4_BURST& burst : b->burst) {
    gmBoss4BurstStep(&burst);
    // The bursts drift left by 1 a step, the same rate as the effect spawned at the end of this
    // step.
    burst.x -= 1.0f;
  }
  if (--b->timer > 0) return;
  gsSndPlayCue(nullptr, "Boss0_03", 0);
  gmGmkRumble(0, kB4sDefeatRumble, 120.0f);
  gmBossWhiteoutStart(&b->whiteout);
  if (GM_PLY_WORK* p = b4sP1()) p->score += 1000;
  if (GM_EFF_WORK* e = gmEffSpawn(8, o)) {
    e->obj.pos.z = o->pos.z + 96.0f;
    gmEffSetMode(e, 2, 1);
    e->obj.speed.x = -1.0f;
    e->obj.main2 = gmBoss4EffScrollMain;
  }
  gmBoss4BodySetMotionRow(o, 7, 0);
  // Makes b4rAdvance jump the scroll back to the low end of the loop and store the whole jump in
  // frameShift, so that objects carried by that shift can move with it.
  gmBoss4Sys.restart = 1;
  b->timer = 40;
  b->step = b4sDefeatFade;
}
void b4sDefeatWait(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  gmBoss4Sys.dropClear = 1;
  if (--b->timer > 0) return;
  for (int i = 0; i < 2; ++i)
    b->burst[i] = GM_BOSS4_BURST{gmObjHandle(o), i == 0 ? 0 : 5, 0, 10, o->pos.x, o->pos.y, 80.0f, 80.0f};
  b->timer = 120;
  b->step = b4sDefeatBurst;
}
// Called once on defeat and once when the body has left. The first call turns 1 into 2, where the
// scroll goes on and player 1 is made to run; the second gives 0, where the scroll slows by 0.2 a
// frame until it stops and the camera is handed back.
void b4sScrollRunsDown() {
  int32_t& s = gmBoss4Sys.scrollState;
  s = s == 1 ? 2 : 0;
}
void b4sEnterDefeat(GM_OBJ_WORK* o) {
  b4sStop(o);
  o->flags |= kGmObjDefeated;
  b4sEffectsOff(o);
  b4sB(o)->timer = 40;
  b4sScrollRunsDown();
  gmBoss4BodyLockBox(o, o, 1200);
  gmBoss4Sys.frameShift = 0;
  gmBoss4Sys.contactLockout = 600;
  gmBoss4Sys.orbitTouch = 0;
  gmBoss4Sys.dropBoxOff = 1;
  b4sB(o)->step = b4sDefeatWait;
}

// --- state 8: leave ---
void b4sLeaveGone(GM_OBJ_WORK* o) {
  if (!gmBoss4ExitStep(o)) return;
  if (GM_OBJ_WORK* s = b4sStage(o)) gmBossEvents(s) |= kGmBoss4BodyGone;
  b4sB(o)->step = nullptr;
  b4sScrollRunsDown();
  gmBoss4Sys.frameShift = 0;
}
void b4sLeaveNear(GM_OBJ_WORK* o) {
  gmBoss4ExitStep(o);
  if (o->pos.x <= b4sBR() - 100.0f) return;
  if (GM_EFF_WORK* e = gmEffSpawnBoss(4, o)) {
    gmEffSetMode(e, 2, 3);
    e->obj.main2 = gmBoss4EffScrollMain;
  }
  b4sB(o)->step = b4sLeaveGone;
}
void b4sLeaveFirst(GM_OBJ_WORK* o) {
  gmBoss4ExitStep(o);
  b4sB(o)->step = b4sLeaveNear;
}
void b4sLeaveTurn(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  if (!gmBoss4TurnStep(&b->turn)) return;
  o->speed.x = 0.0f;
  // With side set the body first gathers speed to the left while sinking. After about 28 steps it
  // reaches 2.75, and gmBoss4ExitStep then sends it right and upward.
  o->accel.x = b->turn.side ? -0.1f : 0.1f;
  o->accel.y = 0.05f;
  b->step = b4sLeaveFirst;
}
void b4sEnterLeave(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  o->dispFlags &= ~kGmDispHeld;
  gmBoss4BodySetMotionRow(o, 7, 0);
  b4sSt(o) |= kGmBoss4StDefeatCue;
  b4sTurnTo(o, kGmBoss4YawRight, 90);
  b4sB(o)->step = b4sLeaveTurn;
}

}  // namespace

// Indexed by state number, so the order must match the states. States 0 and 6 have no enter
// function, and a caller must test for null.
const GM_OBJ_FUNC gmBoss4EnterTable[kGmBoss4States] = {
    nullptr, b4sEnterIntro, b4sEnterPost, b4sEnterSweep, b4sEnterLast, b4sEnterChase, nullptr, b4sEnterDefeat,
    b4sEnterLeave};
const GM_OBJ_FUNC gmBoss4LeaveTable[kGmBoss4States] = {nullptr,    b4sLeaveIntro, b4sEffectsOff, b4sEffectsOff, nullptr,
                                                       nullptr,    nullptr,       nullptr,       nullptr};

// A 1 makes the throw slower, -1 instead of -2 across. b4sThrowFrom wraps at 20, so the length and
// that number must change together.
const int8_t gmBoss4ThrowPattern[20] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};

// Leaves the timer alone: the throw comes after whatever count is still in it, or on the next step
// if that is 1 or less.
void gmBoss4BodyThrowWait(GM_OBJ_WORK* body) { b4sB(body)->step = b4sThrowWait; }

// Both posts are measured from the left bound, so they move with it and stay 236 apart: a left
// bound of 1000 gives 1074 and 1310.
float gmBoss4LeftPost() { return b4sBL() + 74.0f; }
float gmBoss4RightPost() { return b4sBL() + 310.0f; }

void gmBoss4UpdateSide(GM_OBJ_WORK* o) {
  b4sB(o)->turn.side = o->pos.x >= b4sBL() + (b4sBR() - b4sBL()) * 0.5f ? 1 : 0;
}

void gmBoss4BobStart(GM_OBJ_WORK* o, int32_t frames) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  b4sStop(o);
  b->bobPhase = 0;
  // Spreads half a sine wave over the frames: 30 frames give a step of 1092 and end at 32760, just
  // short of the half turn. The body swings up to 16 outward from its post and returns. The test
  // also avoids a division by zero.
  b->bobStep = frames > 0 ? int32_t(32767.0f / float(frames) + 0.5f) : 0;
  b->bobLeft = frames;
  b->bobBase = b->turn.side ? gmBoss4RightPost() : gmBoss4LeftPost();
  gmBoss4BobStep(o);
}

int gmBoss4BobStep(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  float off = 0.0f;
  int done = 0;
  if (b->bobLeft > 0) {
    --b->bobLeft;
    b->bobPhase = (b->bobPhase + b->bobStep) & 0xFFFF;
    off = 16.0f * qxSinAngle(b->bobPhase);
  } else {
    done = 1;
  }
  o->pos.x = b->turn.side ? b->bobBase + off : b->bobBase - off;
  return done;
}

// Moves along a cosine from 30 to 150 degrees, so the body is slower near the posts than in the
// middle. Integer division makes 21845 / 720 equal 30, so the last frame falls about 1.6 units
// short, and the call after it sets x exactly to the far post and reports the end.
int gmBoss4SweepStep(GM_OBJ_WORK* o) {
  GM_BOSS4_BODY_WORK* b = b4sB(o);
  const float start = b->turn.side ? gmBoss4RightPost() : gmBoss4LeftPost();
  const float end = b->turn.side ? gmBoss4LeftPost() : gmBoss4RightPost();
  if (b->sweepFrame >= b->sweepFrames) {
    o->pos.x = end;
    return 1;
  }
  ++b->sweepFrame;
  const int32_t a = 0x1555 + b->sweepFrame * (b->sweepFrames > 0 ? 21845 / b->sweepFrames : 0);
  const float c0 = qxCosAngle(0x1555);
  o->pos.x = start + (end - start) * (c0 - qxCosAngle(a)) / (c0 - qxCosAngle(0x6AAA));
  return 0;
}

// Until the speed reaches 2.75 either way, the accel set by b4sLeaveTurn is left to work. From
// then on the speed is fixed to the right and upward whatever its sign was, and the exit ends once
// the body is more than 100 past the right bound.
int gmBoss4ExitStep(GM_OBJ_WORK* o) {
  if (o->speed.x >= 2.75f || o->speed.x <= -2.75f) {
    o->speed.x = 2.75f;
    o->speed.y = -0.375f;
    o->accel = GM_VEC3{};
  }
  if (o->pos.x <= b4sBR() + 100.0f) return 0;
  b4sStop(o);
  return 1;
}
