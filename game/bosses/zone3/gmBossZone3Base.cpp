// The zone 3 boss's base (747): the lowest part, whose top is the floor of
// the drop grid. It rises in steps, turns through five poses toward the
// target column, swings, slams, stomps in the final phase, and takes the
// co-op partner's hits while it stands sideways. The controller switches
// its sixteen part states and writes its timings and targets.
#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"

namespace {

constexpr uint16_t kZ3aPriority = 0x1500;
// Status bit read by z3aDraw, which passes it on to the material filter. Most enters clear it, but
// z3a1, z3a6 and z3a13 leave it as they find it.
constexpr uint32_t kZ3aShowTagged = 0x8;
constexpr uint32_t kZ3aCoopHold = 0x400;
constexpr uint32_t kZ3aCoopHeld = 0x40000;

using BaseRow = GM_BOSS_ZONE3_ROW;
using BaseFx = GM_BOSS_ZONE3_FX_ROW;

// Fields are motion, loop, blend, speed and a fifth value that z3aMotion fixes at 0.125. The row
// index is not the motion number: row 8 plays motion 1 and row 32 plays motion 21 at speed 1.5.
// Check which of the two a call takes, since z3aRow wants the row and z3aMotion the motion.
constexpr BaseRow kZ3aRows[39] = {
    {0, 0, 1, 0.0f, 0.125f},   {0, 1, 1, 1.0f, 0.125f},   {30, 0, 0, 1.0f, 0.125f},  {31, 0, 1, 1.0f, 0.125f},
    {32, 0, 1, 1.0f, 0.125f},  {36, 0, 1, 1.0f, 0.125f},  {37, 0, 1, 1.0f, 0.125f},  {7, 0, 1, 1.0f, 0.0625f},
    {1, 1, 1, 1.0f, 0.125f},   {8, 0, 1, 1.0f, 0.125f},   {2, 1, 1, 1.0f, 0.125f},   {3, 1, 1, 1.0f, 0.125f},
    {4, 1, 1, 1.0f, 0.125f},   {5, 1, 1, 1.0f, 0.125f},   {6, 1, 1, 1.0f, 0.125f},   {9, 0, 1, 1.0f, 0.125f},
    {10, 0, 1, 1.0f, 0.125f},  {11, 0, 1, 1.0f, 0.125f},  {12, 0, 1, 1.0f, 0.125f},  {16, 0, 1, 1.0f, 0.125f},
    {15, 0, 1, 1.0f, 0.125f},  {14, 0, 1, 1.0f, 0.125f},  {13, 0, 1, 1.0f, 0.125f},  {19, 0, 1, 1.0f, 0.125f},
    {25, 0, 1, 1.0f, 0.125f},  {26, 0, 1, 1.0f, 0.125f},  {20, 1, 1, 1.0f, 0.125f},  {33, 0, 0, 1.0f, 0.125f},
    {34, 0, 1, 1.0f, 0.125f},  {17, 1, 1, 1.0f, 0.125f},  {22, 0, 1, 1.0f, 0.125f},  {20, 1, 1, 1.0f, 0.125f},
    {21, 0, 1, 1.5f, 0.125f},  {23, 0, 1, 1.0f, 0.125f},  {18, 1, 1, 1.0f, 0.125f},  {24, 0, 1, 1.0f, 0.125f},
    {27, 1, 1, 1.0f, 0.125f},  {28, 0, 1, 1.0f, 0.125f},  {29, 0, 1, 1.0f, 0.125f},
};

// Row to play by pose and kind of step: hold, straight to pose 2, down, up.
constexpr int32_t kZ3aPoseRows[5][4] = {
    {10, 15, 10, 15}, {11, 16, 22, 16}, {12, 12, 21, 17}, {13, 20, 20, 18}, {14, 19, 19, 14},
};

constexpr BaseFx kZ3aFx[9] = {
    {127, 170.0f, 0.0f, 330.0f, 1},   {127, -170.0f, 0.0f, 330.0f, 1}, {134, 320.0f, -90.0f, 32.0f, 0},
    {133, -320.0f, -80.0f, 32.0f, 0}, {133, -320.0f, -90.0f, 32.0f, 0}, {134, 320.0f, -110.0f, 32.0f, 0},
    {131, 0.0f, 0.0f, 0.0f, 0},       {131, 0.0f, 0.0f, 0.0f, 0},      {132, 0.0f, 0.0f, 0.0f, 0},
};

// The cast holds only for objects allocated with the size of GM_BOSS_ZONE3_BASE_WORK, as
// gmBossZone3BaseCreate does.
GM_BOSS_ZONE3_BASE_WORK* z3aBase(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE3_BASE_WORK*>(o); }
uint32_t& z3aStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }
void z3aDone(GM_OBJ_WORK* o) { z3aStatus(o) |= kGmBossPartDone; }
void z3aClear(GM_OBJ_WORK* o, uint32_t bits) { z3aStatus(o) &= ~bits; }
void z3aHook(GM_OBJ_WORK* o, GM_OBJ_FUNC f) { gmBossWork(o)->update = f; }

void z3aRow(GM_OBJ_WORK* o, int32_t r) { gmBossZone3PlayRow(o, kZ3aRows[r]); }
void z3aMotion(GM_OBJ_WORK* o, uint16_t motion, int loop, int blend, float speed = 1.0f) {
  gmBossZone3PlayRow(o, BaseRow{motion, uint8_t(loop), uint8_t(blend), speed, 0.125f});
}
void z3aFx(GM_OBJ_WORK* o, int32_t r) { gmBossZone3EffectRow(o, z3aBase(o)->anchor, kZ3aFx[r]); }
void z3aShake(float y, int32_t frames) { gmCameraShake(0.0f, y, 0.0f, frames); }
void z3aCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }
void z3aThud(GM_OBJ_WORK* o, int32_t fx) {
  z3aFx(o, fx);
  z3aShake(8.0f, 8);
  z3aCue("k2_Boss3_22");
}
bool z3aEnded(GM_OBJ_WORK* o) { return gmBossIsMotionDone(o) != 0; }
// Without a model the result lies outside the 16-bit motion numbers, so it matches no row and
// z3aPoseStep goes on to play its row.
uint32_t z3aCurrentMotion(GM_OBJ_WORK* o) { return o->model ? o->model->motionId[0] : 0xFFFFFFFFu; }

// A one-frame turn to 0 the negative way.
void z3aTurnReset(GM_OBJ_WORK* o) { gmBossPartRotateTo(o, 0, 1, 0); }

// The pose is clamped to 0..4 before it indexes the table, so an out-of-range value still picks a
// valid row.
void z3aHoldRow(GM_OBJ_WORK* o) {
  const int32_t p = z3aBase(o)->pose;
  z3aRow(o, kZ3aPoseRows[p < 0 ? 0 : p > 4 ? 4 : p][0]);
}

// Switches the same index in both box arrays so the two stay in step, and leaves the other flag
// bits alone. Index 0 depends on the angle, index 1 is the attack box.
void z3aBoxes(GM_OBJ_WORK* o, int32_t i, bool on) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  for (GM_HIT_BOX* b : {&so->box[i], &so->box2[i]}) {
    if (on) {
      b->flags |= kGmHitActive;
    } else {
      b->flags &= ~kGmHitActive;
    }
  }
}
// Both windows are inclusive and reach 0x1000 either side of 0x4000 and 0xC000. An angle of 0x5000
// still counts as sideways, 0x5001 does not.
bool z3aSideways(uint16_t a, bool* facesRight) {
  const bool left = a >= 0xB000 && a <= 0xD000;
  const bool right = a >= 0x3000 && a <= 0x5000;
  if (facesRight) *facesRight = left;
  return left || right;
}
void z3aBoxesByAngle(GM_OBJ_WORK* o) { z3aBoxes(o, 0, z3aSideways(o->angle[1], nullptr)); }

// The attack box is on while node 6's depth lies within reach of the
// stomp depth; it sits at the node.
void z3aAttackFollow(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  GM_VEC3 p{o->pos.x, o->pos.y, o->pos.z};
  gmBossNodePos(&b->boss.nodeTable, b->nodeEntry, &p);
  const float d = p.z - b->stompDepth;
  // The test is strict and switches the box off as well as on. With a stomp depth of 100 and a
  // reach of 30, a node at 129 turns it on and one at 130 turns it off; a reach of 0 keeps it off.
  z3aBoxes(o, 1, (d < 0.0f ? -d : d) < b->stompReach);
  gmBossPartBoxToNode(o, b->nodeEntry);
}

// ---- hooks ----

void z3aPoseStep(GM_OBJ_WORK* o);

// Shared by states 4, 6 and 8. The hook stays installed after Done, so if targetPose changes later
// and the one-step bit is clear, the next call starts stepping again and z3aPoseStep takes Done
// back.
void z3aStepHook(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  // The timer drops before the test, so a value of 10 gives nine waiting calls and acts on the
  // tenth, while 0 acts on the first call.
  if (--b->timer > 0) return;
  if ((z3aStatus(o) & kGmBossZone3OneStep) || b->pose == b->targetPose) {
    z3aDone(o);
    return;
  }
  z3aPoseStep(o);
}

// One pose step toward the target pose; a straight step to pose 2 from
// pose 1 or 3.
void z3aPoseStep(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  const int32_t p = b->pose < 0 ? 0 : b->pose > 4 ? 4 : b->pose;
  const int32_t t = b->targetPose;
  // Assumes a step up; the branches below replace it. Going from pose 4 to 0 takes four steps of
  // kind 2, through rows 19, 20, 21 and 22, which are motions 16, 15, 14 and 13.
  int32_t kind = 3, next = p + 1 > 4 ? 4 : p + 1;
  if (t == p) {
    kind = 0;
    next = p;
  } else if (t == 2 && (p == 1 || p == 3)) {
    kind = 1;
    next = 2;
  } else if (t < p) {
    kind = 2;
    next = p - 1 < 0 ? 0 : p - 1;
  }
  const BaseRow& row = kZ3aRows[kZ3aPoseRows[p][kind]];
  // A motion that is already running is not restarted, so holding a pose does not make its loop
  // jump. Moving steps get their speed fitted to poseStepFrames, so the motion and the timer end
  // together.
  if (row.motion != z3aCurrentMotion(o)) {
    gmBossZone3PlayRow(o, row);
    if (kind != 0 && o->model) o->model->motionSpeed[0] = gmBossMotionSpeedFor(o, row.motion, float(b->poseStepFrames));
  }
  // The pose is stored when the step begins, not when it ends. During the step it already names
  // the pose being turned to, and the timer tells whether it has been reached.
  b->pose = next;
  b->timer = b->poseStepFrames;
  z3aClear(o, kGmBossPartDone | kZ3aShowTagged);
  z3aHook(o, z3aStepHook);
}

// Phases 0 to 2 each wait, then start the next motion: 30, then 31, then 32. The last phase times
// its effects by a counter that runs from the start of motion 32.
void z3aEntrance(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  switch (b->phase) {
    case 0:
      if (--b->timer > 0) return;
      // z3a2 hid the model and froze motion 30 at speed 0. Showing it and restarting the motion at
      // normal speed in the same call keeps the frozen pose from being seen.
      o->dispFlags &= ~kGmDispHidden;
      z3aMotion(o, 30, 0, 0);
      b->phase = 1;
      return;
    case 1:
      if (!z3aEnded(o)) return;
      z3aRow(o, 3);
      b->phase = 2;
      return;
    case 2:
      if (!z3aEnded(o)) return;
      z3aRow(o, 4);
      b->counter = 0;
      b->phase = 3;
      return;
    default: {
      // The counter keeps growing after the motion ends, so each of these frames is hit once, even
      // though the hook goes on raising Done.
      const int32_t c = ++b->counter;
      if (c == 44 || c == 92) {
        z3aFx(o, c == 44 ? 0 : 1);
        z3aCue("k2_Boss3_22");
      }
      if (c == 44 || c == 92 || c == 140) z3aShake(16.0f, 8);
      if (z3aEnded(o)) z3aDone(o);
      return;
    }
  }
}

void z3aRiseMove(GM_OBJ_WORK* o, float rise) {
  // Height grows toward smaller y, so the rise is subtracted. The target is taken from the present
  // position, which lets successive steps add up.
  const QX_VECTOR t{o->pos.x, o->pos.y - rise, o->pos.z};
  gmBossPartMoveTo(o, &t, z3aBase(o)->timingA, 0);
}

// Phase 0 plays the opening motion, phase 1 climbs in repeated moves, phase 2 plays the closing
// motion. The first move climbs timingB and each further one 64, all lasting timingA frames.
void z3aRise(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  if (b->phase == 0) {
    const int32_t c = ++b->counter;
    if (z3aStatus(o) & kGmBossZone3Variant) {
      if (c == 50) z3aThud(o, 2);
      if (c == 77) z3aThud(o, 3);
    }
    if (!z3aEnded(o)) return;
    b->counter = 0;
    b->lastFrame = -1;
    z3aRow(o, 8);
    // Fits one pass of looping motion 1 to one move of timingA frames. The speed is set only here,
    // so the later steps match the motion only while timingA keeps its value.
    if (o->model) o->model->motionSpeed[0] = gmBossMotionSpeedFor(o, 1, float(b->timingA));
    z3aRiseMove(o, float(b->timingB));
    b->phase = 1;
    return;
  }
  if (b->phase == 1) {
    const float speed = o->model ? o->model->motionSpeed[0] : 0.0f;
    // Turns the call count into a motion frame. At speed 0.5, counts 58 and 59 both give frame 29;
    // lastFrame lets only the first of them cause a thud.
    const int32_t f = int32_t(float(++b->counter) * speed);
    if (f != b->lastFrame) {
      if (f == 29) z3aThud(o, 4);
      if (f == 88) z3aThud(o, 5);
      b->lastFrame = f;
    }
    if (b->boss.moveLength != 0) return;
    b->counter = 0;
    b->lastFrame = -1;
    // Read only when a move has run out, so a request to finish never cuts a step short. z3a3
    // clears the bit on entry, so it has to be raised during the rise.
    if (z3aStatus(o) & kGmBossZone3Finish) {
      z3aMotion(o, 8, 0, 1);
      b->phase = 2;
    } else {
      z3aRiseMove(o, 64.0f);
    }
    return;
  }
  if (z3aEnded(o)) z3aDone(o);
}

void z3aAfterWait(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  if (b->phase == 0) {
    if (--b->timer > 0) return;
    z3aRow(o, (z3aStatus(o) & kGmBossZone3Variant) ? 5 : 23);
    b->phase = 1;
    return;
  }
  if (z3aEnded(o)) z3aDone(o);
}

void z3aSwing(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  if (b->phase == 0) {
    if (--b->timer > 0) return;
    // Pose 0 swings across to pose 4; any other pose swings to 0. The new pose must be stored
    // before the motion ends, because z3aHoldRow then uses it to choose the resting loop.
    const bool fromZero = b->pose == 0;
    z3aRow(o, fromZero ? 25 : 24);
    b->pose = fromZero ? 4 : 0;
    b->phase = 1;
    return;
  }
  if (b->phase == 1 && z3aEnded(o)) {
    z3aHoldRow(o);
    z3aDone(o);
    // Phase 2 matches no branch, so the hold row is started once and not again on each call.
    b->phase = 2;
  }
}

void z3aIdleUntilStill(GM_OBJ_WORK* o) {
  if (gmBossWork(o)->moveLength == 0) z3aDone(o);
}

void z3aSlam(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  // The counter is not reset between motions 33 and 34, so the impact comes once, on the 25th call
  // since the state began.
  if (++b->counter == 25) {
    z3aFx(o, 7);
    z3aShake(256.0f, 8);
    z3aCue("k2_Boss3_12");
    gmBossZoneRumble(8192, 30.0f);
  }
  if (!z3aEnded(o)) return;
  if (b->phase == 0) {
    z3aMotion(o, 34, 0, 1);
    b->phase = 1;
  } else {
    z3aDone(o);
  }
}

// Phases: wait in the wind-up, rise to a point above the halfway mark, drop on the target, land,
// then rest. The attack box keeps following node 6 in every phase, the resting one included.
void z3aStomp(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  GM_BOSS_WORK* w = &b->boss;
  z3aAttackFollow(o);
  // Motion 22 does not loop, so looping motion 20 takes over when it ends. The phase limit keeps
  // this away from the landing motion.
  if (b->phase < 3 && z3aCurrentMotion(o) == 22 && z3aEnded(o)) z3aMotion(o, 20, 1, 1);
  switch (b->phase) {
    case 0: {
      if (--b->timer > 0) break;
      // The speed needed to play a motion in one frame equals its length, so subtracting the
      // current frame gives the frames still to play.
      const float left = gmBossMotionSpeedFor(o, 22, 1.0f) - (o->model ? o->model->motionFrame[0] : 0.0f);
      const int32_t extra = b->stompFrames[0], fall = b->stompFrames[1];
      const QX_VECTOR t{o->pos.x + (b->stompTarget.x - o->pos.x) / 2.0f, b->stompTarget.y + b->stompLift,
                        o->pos.z + (b->stompTarget.z - o->pos.z) / 2.0f};
      // With 18 frames left and stompFrames of 30 and 20, the rise takes 48 frames, the drop 20 +
      // 20 = 40 and the turn 18 + 30 + 20 + 20 = 88. The turn therefore ends together with the
      // drop.
      gmBossPartMoveTo(o, &t, int32_t(float(extra) + left), 1);
      gmBossPartRotateTo(o, b->stompAngle, int32_t(left + float(extra + fall + 20)), o->angle[1] != 0 ? 1 : 0);
      // Box 0 stays off while the base is in the air; phase 2 sets it again from the angle when
      // the landing motion starts.
      z3aBoxes(o, 0, false);
      z3aCue("k2_Boss3_13");
      b->phase = 1;
      break;
    }
    case 1:
      if (w->moveLength != 0) break;
      {
        const QX_VECTOR t{b->stompTarget.x, b->stompTarget.y, b->stompTarget.z};
        gmBossPartMoveTo(o, &t, b->stompFrames[1] + 20, 0);
      }
      // The timer is 20 frames shorter than the drop, so the landing motion begins before the base
      // is down. Its impact, on count 25, then falls about five frames after the move ends.
      b->timer = b->stompFrames[1];
      b->phase = 2;
      break;
    case 2:
      if (--b->timer > 0) break;
      z3aRow(o, 32);
      z3aBoxesByAngle(o);
      b->counter = 0;
      b->phase = 3;
      break;
    case 3:
      if (++b->counter == 25) {
        z3aFx(o, o->angle[1] == 0 ? 8 : 7);
        z3aCue("k2_Boss3_14");
        float shake = 0.0f;
        uint16_t strength = 0;
        gmBossZone3StompShake(o->angle[1], &shake, &strength);
        gmBossZoneRumble(strength, 30.0f);
        z3aShake(shake, 8);
      }
      if (z3aEnded(o)) {
        z3aDone(o);
        b->phase = 4;
      }
      break;
    default: break;
  }
}

void z3aFlashParam(GM_OBJ_WORK* o) {
  // z3aDraw passes drawParam to gmDrawSetCameraIdx, so this choice affects drawing and not the
  // motion.
  if (o->model) o->model->drawParam = (gmBossWork(o)->stateBits & kGmBossPartFlashing) ? 38 : 37;
}

void z3aStun(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  // Counted in every phase, and read before the switch. Phase 1 sets the counter back to 0, so the
  // numbers in phase 2 are frames of motion 24.
  const int32_t c = ++b->counter;
  switch (b->phase) {
    case 0:
      if (c == 16 || c == 66) {
        z3aShake(16.0f, 8);
        z3aCue("k2_Boss3_22");
      }
      if (c == 130) z3aCue("k2_Boss3_15");
      if (c == 143) {
        z3aShake(256.0f, 16);
        z3aCue("k2_Boss3_22");
      }
      if (!z3aEnded(o)) break;
      z3aMotion(o, 18, 1, 1);
      // Read when the fall has ended, not on entry, so a value written while motion 23 plays still
      // takes effect.
      b->timer = b->stunFrames;
      b->phase = 1;
      break;
    case 1:
      if (--b->timer > 0) break;
      z3aMotion(o, 24, 0, 1);
      b->counter = 0;
      b->phase = 2;
      break;
    case 2:
      if (c == 100 || c == 143) z3aShake(16.0f, 8);
      if (z3aEnded(o)) {
        z3aDone(o);
        b->phase = 3;
      }
      break;
    default: break;
  }
}

// Looping motion 27 runs until the timer is out, then motions 28 and 29 play once each. The
// counter restarts with each of them, so the cue frames belong to the motion being played.
void z3aDefeat(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  switch (b->phase) {
    case 0:
      if (--b->timer > 0) break;
      z3aMotion(o, 28, 0, 1);
      b->counter = 0;
      b->phase = 1;
      break;
    case 1: {
      const int32_t c = ++b->counter;
      if (c == 198 || c == 239) {
        z3aShake(16.0f, 8);
        z3aCue("k2_Boss3_22");
      }
      if (!z3aEnded(o)) break;
      z3aMotion(o, 29, 0, 1);
      b->counter = 0;
      b->phase = 2;
      break;
    }
    case 2:
      if (++b->counter == 70) z3aCue("k2_Boss3_15");
      if (z3aEnded(o)) {
        z3aDone(o);
        b->phase = 3;
      }
      break;
    default: break;
  }
}

// ---- enters ----

// The common start of an enter: phase and counter from 0, the hook.
void z3aStart(GM_OBJ_WORK* o, GM_OBJ_FUNC hook, uint32_t clear) {
  // The timer is not touched here, so an enter whose hook counts down must set it itself. Passing
  // 0 as the bits to clear keeps the whole status, an earlier Done included.
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  b->phase = 0;
  b->counter = 0;
  z3aClear(o, clear);
  z3aHook(o, hook);
}
constexpr uint32_t kZ3aFresh = kGmBossPartDone | kZ3aShowTagged;

void z3a0(GM_OBJ_WORK* o) {
  z3aRow(o, 0);
  z3aStart(o, nullptr, kZ3aShowTagged);
  z3aTurnReset(o);
  z3aBase(o)->pose = 2;
}
void z3a1(GM_OBJ_WORK* o) {
  z3aHoldRow(o);
  z3aStart(o, nullptr, 0);
  z3aTurnReset(o);
}
void z3a2(GM_OBJ_WORK* o) {
  o->dispFlags |= kGmDispHidden;
  // Speed 0 holds the motion still while the model is hidden; z3aEntrance plays it again at normal
  // speed after 30 frames.
  z3aMotion(o, 30, 0, 0, 0.0f);
  z3aStart(o, z3aEntrance, kZ3aFresh);
  z3aTurnReset(o);
  z3aBase(o)->pose = 2;
  z3aBase(o)->timer = 30;
}
void z3a3(GM_OBJ_WORK* o) {
  z3aRow(o, (z3aStatus(o) & kGmBossZone3Variant) ? 6 : 7);
  // Clearing the finish bit stops a request left from earlier from ending this rise after its
  // first step.
  z3aStart(o, z3aRise, kZ3aFresh | kGmBossZone3Finish);
  z3aTurnReset(o);
  z3aBase(o)->pose = 2;
  z3aBase(o)->timer = 0;
}
void z3a4(GM_OBJ_WORK* o) {
  z3aStart(o, z3aStepHook, kZ3aFresh);
  z3aTurnReset(o);
  // The first step starts at once, so even when the pose already matches the target the state
  // lasts poseStepFrames before Done.
  z3aPoseStep(o);
}
void z3a5(GM_OBJ_WORK* o) {
  z3aStart(o, z3aAfterWait, kZ3aFresh);
  z3aTurnReset(o);
  z3aBase(o)->pose = 2;
  z3aBase(o)->timer = 60;
}
void z3a6(GM_OBJ_WORK* o) {
  z3aHoldRow(o);
  // Unlike z3a8, this leaves the show-tagged bit set until a step starts. With the timer at 0, the
  // first update either reports Done or begins turning.
  z3aStart(o, z3aStepHook, kGmBossPartDone);
  z3aTurnReset(o);
  z3aBase(o)->timer = 0;
}
void z3a7(GM_OBJ_WORK* o) {
  z3aHoldRow(o);
  z3aStart(o, z3aSwing, kZ3aFresh);
  z3aTurnReset(o);
  z3aBase(o)->timer = z3aBase(o)->swingWait + 60;
}
void z3a8(GM_OBJ_WORK* o) {
  z3aHoldRow(o);
  z3aStart(o, z3aStepHook, kZ3aFresh);
  z3aTurnReset(o);
  z3aBase(o)->timer = 0;
}
void z3a9(GM_OBJ_WORK* o) {
  z3aMotion(o, 20, 1, 1);
  z3aStart(o, z3aIdleUntilStill, kZ3aFresh);
  z3aBase(o)->pose = 2;
  z3aTurnReset(o);
}
void z3a10(GM_OBJ_WORK* o) {
  z3aMotion(o, 33, 0, 0);
  z3aStart(o, z3aSlam, kZ3aFresh);
  z3aBase(o)->pose = 2;
  z3aTurnReset(o);
  z3aBase(o)->timer = 0;
}
void z3a11(GM_OBJ_WORK* o) {
  z3aMotion(o, 17, 1, 1);
  // No hook runs in this state, so the attack box is placed and tested once, here, and then keeps
  // that setting.
  z3aAttackFollow(o);
  z3aStart(o, nullptr, kZ3aShowTagged);
  // Must follow z3aStart's clear in this order if Done is ever added to the bits cleared there.
  // The state has nothing to wait for and reports Done on entry.
  z3aDone(o);
  z3aBase(o)->pose = 2;
  z3aBoxesByAngle(o);
}
void z3a12(GM_OBJ_WORK* o) {
  z3aMotion(o, 22, 0, 1);
  z3aStart(o, z3aStomp, kZ3aFresh);
  z3aBase(o)->pose = 2;
  // The wind-up runs for 62 frames before the rise. The angle is not reset on entry, so the stomp
  // turns from wherever the base stands.
  z3aBase(o)->timer = 62;
  z3aBoxesByAngle(o);
}
void z3a13(GM_OBJ_WORK* o) {
  z3aStart(o, z3aFlashParam, 0);
  z3aTurnReset(o);
  z3aBase(o)->pose = 2;
}
void z3a14(GM_OBJ_WORK* o) {
  z3aMotion(o, 23, 0, 1);
  const QX_VECTOR here{o->pos.x, o->pos.y, o->pos.z};
  // A zero-length move to its own position, with moveLength cleared after it, cancels a move in
  // progress, so the base is stunned where it is.
  gmBossPartMoveTo(o, &here, 0, 0);
  gmBossWork(o)->moveLength = 0;
  z3aStart(o, z3aStun, kZ3aFresh);
  z3aBase(o)->pose = 2;
  z3aBase(o)->timer = 0;
}
void z3a15(GM_OBJ_WORK* o) {
  z3aMotion(o, 27, 1, 1);
  z3aStart(o, z3aDefeat, kZ3aFresh);
  z3aBase(o)->pose = 2;
  z3aBase(o)->timer = z3aBase(o)->defeatFrames;
}

// The index is the state number, so the order matters, and the length must agree with the 16 given
// in gmBossZone3BaseCreate.
constexpr GM_OBJ_FUNC kZ3aEnter[16] = {z3a0, z3a1, z3a2,  z3a3,  z3a4,  z3a5,  z3a6,  z3a7,
                                       z3a8, z3a9, z3a10, z3a11, z3a12, z3a13, z3a14, z3a15};
// Leaving a state undoes nothing. Boxes, pose, hook and status bits carry over until an enter or a
// hook sets them.
constexpr GM_OBJ_FUNC kZ3aLeave[16] = {gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop,
                                       gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop,
                                       gmObjNop, gmObjNop, gmObjNop, gmObjNop};

// Materials of the plain, shader and long kinds with a tag (the header's
// second word) are hidden, except tag 1 while the base shows them.
int32_t z3aMaterialFilter(QX_DRAW_CONTEXT* ctx, void* arg) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (e && (e->flags == 0 || e->flags == 0x10000000u || e->flags == 0x20000000u)) {
    const QX_MATERIAL* mat = e->header.get();
    const uint32_t tag = mat ? mat->word1 : 0;
    // The argument serves only as a yes or no; z3aDraw passes the object or null and it is never
    // dereferenced here.
    const bool show = arg != nullptr;
    if (tag != 0 && !(tag == 1 && show)) return 0;
  }
  return qxMaterialCallbackDefault(ctx);
}

void z3aDraw(GM_OBJ_WORK* o) {
  if (GM_MODEL* m = o->model) {
    // With the bit clear, speed and frame are both zeroed on each draw, which holds the texture
    // animation at its start.
    if (z3aStatus(o) & kGmBossZone3BaseMatAnim) {
      gmBossZone3MatFromCounter(o);
    } else {
      m->texAnimSpeed = 0.0f;
      m->texAnimFrame = 0.0f;
    }
    m->matCb = z3aMaterialFilter;
    // Set again on every draw, so a change of the status bit shows in the next one. It has to come
    // before gmBossPartDraw.
    m->matCbArg = (z3aStatus(o) & kZ3aShowTagged) ? o : nullptr;
    if (gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, 0, m->drawParam);
  }
  gmBossPartDraw(o);
}

}  // namespace

// ---- box callbacks ----

void gmBossZone3BaseStruck(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* base = box ? box->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!base || !po || po->kind != kGmObjKindPlayer || !gmBossPartOf(base)) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (!(p->mode & kZ3aCoopHold)) return;
  // Standing sideways the base shrugs off hits on the side it faces.
  const uint16_t a = base->angle[1];
  // With the base at x 100 and angle 0xC000, a player at 120 is ignored, while one at 80 or
  // exactly 100 gets through. The other window mirrors this.
  if (a >= 0xB000 && a <= 0xD000 && po->pos.x > base->pos.x) return;
  if (a >= 0x3000 && a <= 0x5000 && po->pos.x < base->pos.x) return;
  if (GM_PLY_WORK* p2 = gmPlyOfSlot(1)) p2->mode |= kZ3aCoopHeld;
  // The player is brought to a full stop before the damage handler runs, so the handler already
  // sees zero speed.
  po->speed = GM_VEC3{};
  po->accel = GM_VEC3{};
  po->groundSpeed = 0.0f;
  gmBossPartOnDamage(box, other);
  if (p->slot <= 1) gmGmkRumble(p->slot, 8192, 30.0f);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
}

void gmBossZone3PartContact(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!po || po->kind != kGmObjKindPlayer) return;
  // Online in stages below 28, any player's contact counts. Otherwise contact from a player of
  // kind 1 is dropped.
  const bool both = gmStageNo < 28 && gmIsOnlinePlay();
  if (both || gmPlyWork(po)->kind != 1) gmBossPartOnContact(box, other);
}

GM_OBJ_WORK* gmBossZone3BaseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The size passed here is what makes the cast in z3aBase valid. A failed creation returns null
  // before any field is touched.
  GM_OBJ_WORK* o = gmBossZone3PartCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_BASE_WORK), kZ3aPriority, 0x400000, 3);
  if (!o) return nullptr;
  GM_BOSS_ZONE3_BASE_WORK* b = z3aBase(o);
  gmBossAttachMatMotion(1, o);
  gmBossPartInit(gmZoneBossPartUpdateCb, z3aDraw, o, gmBossPartDestroyCb);
  const int32_t nodes[1] = {6};
  // nodeEntry is the handle z3aAttackFollow uses to find node 6 and seat the attack box on it.
  gmBossPartAddNodeTable(o, &b->nodeEntry, nodes, 1);
  gmBossPartInitNodeTable(o, &b->overrideEntry, nodes, 1);
  b->boss.states = GM_BOSS_PART_STATES{kZ3aEnter, kZ3aLeave, 16, 0};
  b->pose = 2;
  // Pose and target start equal, so a step hook entered before a new target is written reports
  // Done instead of turning.
  b->targetPose = 2;
  return o;
}
