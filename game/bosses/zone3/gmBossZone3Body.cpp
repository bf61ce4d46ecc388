// The zone 3 boss's body (746): it rides on the base's node and carries the
// core. Its three swings come down on a column of the drop grid and shatter
// the blocks they strike; it pounds in the transition, attacks in the final
// phase, and ends with explosions, a whiteout and a last rumble.
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/kyTrail.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/enemies/gmEneSandWorm.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "graphics/qxMath.h"
#include "graphics/qxTexture.h"

namespace {

// Drives the body through a table of 15 states, each with an enter and a leave function. The enter
// function resets phase and counters through z3dStart, picks a motion and installs an update hook;
// the hook steps through its phases on motion ends and frame counts, then raises the done bit for
// whoever set the state. Beside the states runs a separate vertical drop, which z3dMain feeds into
// the node matrix before the part update and advances after it. Status bits carry the choice of
// hand, the attack variants and the kind of swing that the blocks read.
constexpr uint16_t kZ3dPriority = 0x1500;
constexpr uint32_t kZ3dLeftHand = 0x4;
// The blocks test the body's status for this value and the next under their own constants, to
// choose how they break; the values must match there.
constexpr uint32_t kZ3dFirstSwing = 0x20000000;
constexpr uint32_t kZ3dThirdSwing = 0x40000000;

using BodyRow = GM_BOSS_ZONE3_ROW;
using BodyFx = GM_BOSS_ZONE3_FX_ROW;

// Takes speed before blend, while the row stores blend before speed.
constexpr BodyRow R(uint16_t m, uint8_t loop = 0, float speed = 1.0f, uint8_t blend = 1, float step = 0.125f) {
  return BodyRow{m, loop, blend, speed, step};
}
// Hooks address the rows by number, so a row inserted in the middle shifts those after it. The two
// swing groups must keep the same order, 13 apart: row 15 plays motion 6 and row 28 its left-hand
// partner, motion 7.
constexpr BodyRow kZ3dRows[59] = {
    R(0, 0, 0.0f), R(0, 1),  R(43, 0, 1.0f, 0), R(44), R(45),  R(56), R(57), R(10), R(1, 1), R(11),
    R(15, 0, 1.0f, 1, 0.0625f), R(0, 1), R(14),
    // 13-25: the swings with the right hand; 26-38 the same with the left.
    R(2), R(4, 1), R(6), R(8), R(22), R(24, 1), R(16), R(20, 1), R(18), R(30), R(32, 1), R(26), R(28),
    R(3), R(5, 1), R(7), R(9), R(23), R(25, 1), R(17), R(21, 1), R(19), R(31), R(33, 1), R(27), R(29),
    R(34, 1), R(46, 0, 1.5f), R(47), R(12, 1), R(36), R(34, 1), R(35, 0, 1.5f), R(53, 1), R(48), R(49, 1),
    R(50), R(51, 1), R(52, 0, 1.5f), R(54), R(37), R(13, 1), R(38), R(40, 1), R(41), R(42),
};

// Rows 0-1 serve the entrance, 2-7 the pounding and 8-10 the quake; offsets are taken from the
// body's anchor.
constexpr BodyFx kZ3dFx[11] = {
    {126, 110.0f, 0.0f, 32.0f, 1},     {126, -110.0f, 0.0f, 32.0f, 1},   {133, -280.0f, -110.0f, 32.0f, 0},
    {134, 280.0f, -110.0f, 32.0f, 0},  {133, -280.0f, -170.0f, 32.0f, 0}, {134, 280.0f, -130.0f, 32.0f, 0},
    {133, -280.0f, -130.0f, 32.0f, 0}, {134, 280.0f, -40.0f, 32.0f, 0},  {139, -260.0f, -80.0f, 80.0f, 0},
    {140, 260.0f, -40.0f, 80.0f, 0},   {137, -260.0f, -80.0f, 80.0f, 0},
};

GM_BOSS_ZONE3_BODY_WORK* z3dBody(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE3_BODY_WORK*>(o); }
uint32_t& z3dStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }
void z3dDone(GM_OBJ_WORK* o) { z3dStatus(o) |= kGmBossPartDone; }
bool z3dEnded(GM_OBJ_WORK* o) { return gmBossIsMotionDone(o) != 0; }
void z3dMotion(GM_OBJ_WORK* o, uint16_t m, int loop, int blend = 1, float speed = 1.0f) {
  gmBossZone3PlayRow(o, R(m, uint8_t(loop), speed, uint8_t(blend)));
}
// Row r, or its left-hand variant for the swings.
void z3dRow(GM_OBJ_WORK* o, int32_t r) {
  // Callers pass right-hand numbers: 20 becomes 33 for the left hand, and rows outside 13-25 stay
  // as they are.
  if (r >= 13 && r <= 25 && (z3dStatus(o) & kZ3dLeftHand)) r += 13;
  gmBossZone3PlayRow(o, kZ3dRows[r]);
}
void z3dFx(GM_OBJ_WORK* o, int32_t r) { gmBossZone3EffectRow(o, z3dBody(o)->anchor, kZ3dFx[r]); }
void z3dShake(float y, int32_t frames) { gmCameraShake(0.0f, y, 0.0f, frames); }
void z3dRumble() { gmBossZoneRumble(8192, 30.0f); }

void z3dBoxes(GM_OBJ_WORK* o, int32_t i, bool on) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Both box sets are switched together so that they never disagree about whether the hand can
  // strike.
  for (GM_HIT_BOX* b : {&so->box[i], &so->box2[i]}) {
    if (on) {
      b->flags |= kGmHitActive;
    } else {
      b->flags &= ~kGmHitActive;
    }
  }
}

// The striking hand: its box follows it while it is beyond the reach depth,
// and the trails follow its point.
void z3dAim(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  // Entry 1 is the right hand and entry 2 the left, in the order of the node list given at
  // creation.
  const int32_t e = b->nodeEntry[(z3dStatus(o) & kZ3dLeftHand) ? 2 : 1];
  GM_VEC3 p{o->pos.x, o->pos.y, o->pos.z};
  gmBossNodePos(&b->boss.nodeTable, e, &p);
  // Rewritten on each call, so whoever stops calling z3dAim must switch the box off itself.
  z3dBoxes(o, 1, b->reachDepth < p.z);
  gmBossPartBoxToNode(o, e);
  // The trails hold a pointer to this field, so updating it here is what moves them.
  b->handPoint = p;
}

void z3dDropToward(GM_OBJ_WORK* o) {
  z3dBody(o)->dropDir = 1;
  z3dBody(o)->dropCount = 60;
}
void z3dDropBack(GM_OBJ_WORK* o) {
  z3dBody(o)->dropDir = -1;
  z3dBody(o)->dropCount = 60;
}
// One frame of the drop: toward the reach point the body arrives when the
// count runs out; back it returns to 0.
void z3dDropStep(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  if (b->dropDir == 0 || b->dropCount <= 0) {
    b->dropDir = 0;
    return;
  }
  b->dropCount -= 1;
  // Going down, n runs from 59 to 0, so the whole remaining gap is closed at n = 1 and the last
  // frame adds nothing. Going back, n runs from 60 to 1.
  const int32_t n = b->dropDir > 0 ? b->dropCount : b->dropCount + 1;
  if (b->dropDir > 0) {
    // Divides what is left by the frames left: a gap of 118 gives 2 on the first step. It counts
    // on pos.y already including the earlier drop.
    if (n >= 1) b->drop += (b->reachPoint - o->pos.y) / float(n);
  } else {
    b->drop -= b->drop / float(n);
    // Removes any rounding remainder, so the next swing starts from exactly 0.
    if (b->dropCount == 0) b->drop = 0.0f;
  }
  if (b->dropCount == 0) b->dropDir = 0;
}

// The four trails of a swing; a trail the pool refuses is skipped.
void z3dTrails(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  const int32_t tex = gmPlyTrailTexture();
  struct Layer {
    uint16_t group;
    float depth;
    int16_t limit;
    float colorNew[4], colorOld[4];
    float offset;
  };
  const Layer layers[4] = {
      {1, -16.0f, 63, {1.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, 0.0f},
      {2, 16.0f, 33, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, 0.4f},
      {2, 16.0f, 33, {1.0f, 1.0f, 1.0f, 0.65f}, {1.0f, 1.0f, 1.0f, 0.0f}, 0.25f},
      {2, 16.0f, 33, {1.0f, 1.0f, 1.0f, 0.4f}, {1.0f, 1.0f, 1.0f, 0.0f}, 0.1f},
  };
  b->trailsMade = 0;
  for (const Layer& l : layers) {
    KY_TRAIL_DESC d{};
    std::memcpy(d.colorNew, l.colorNew, sizeof d.colorNew);
    std::memcpy(d.colorOld, l.colorOld, sizeof d.colorOld);
    d.widthNew = d.widthOld = 32.0f;
    // Points into the body's work, not at a copy, so the trail keeps following the hand after this
    // function returns.
    d.source = &b->handPoint.x;
    d.texIndex = tex;
    d.emitTime = d.fadeTime = 120.0f;
    // Read once here, so handPoint must be current: z3dAim has to run before this function.
    d.viewFactor = b->handPoint.z + l.depth;
    d.pointLimit = l.limit;
    d.headOn = d.depthTest = d.noDepthWrite = 1;
    d.blendPreset = 1;
    d.offset = l.offset;
    // Sums what kyTrailCreate returns for the four layers, which is why it is reset above.
    b->trailsMade += kyTrailCreate(&d, l.group, kKyTrailNegateY, -1);
  }
}

// ---- hooks ----

void z3dEntranceBurst(GM_OBJ_WORK* o, int32_t fx, float dx) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  if (GM_EFF_WORK* e = gmBossZone3EffectRow(o, b->anchor, kZ3dFx[fx])) {
    e->obj.timer = 30.0f;
    e->obj.main2 = gmEneEffectTimeout;
  }
  for (int32_t i = 0; i < 6; ++i) {
    // Six pieces from three models, 21 to 23, each used twice.
    GM_EFF_WORK* e = gmBossZone3PieceCreate(21 + i % 3);
    if (!e) continue;
    GM_OBJ_WORK* s = &e->obj;
    s->pos = GM_VEC3{b->anchor.x + dx, b->anchor.y, o->pos.z};
    s->flags |= kGmObjNoCull;
    const uint32_t r1 = gmRand(), r2 = gmRand(), r3 = gmRand();
    // Sideways -15 to 14, upward 4 to 7, along z 0 to 9.
    s->speed = GM_VEC3{float(r1 % 30) - 15.0f, -4.0f - float(r2 % 4), float(r3 % 10)};
    // The time limit is left in the object's timer for gmEneEffectTimeout, which replaces the
    // piece's hook.
    s->timer = 600.0f;
    s->main2 = gmEneEffectTimeout;
  }
  gsSndPlayCue(nullptr, "k2_Boss3_19", 0);
  z3dRumble();
  z3dShake(128.0f, 20);
}

void z3dEntrance(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  if (b->phase == 0) {
    // In this phase the counter runs down from the 30 set on entry; afterwards it counts up within
    // each motion.
    if (--b->counter > 0) return;
    o->dispFlags &= ~kGmDispHidden;
    z3dRow(o, 2);
    b->counter = 0;
    b->phase = 1;
    return;
  }
  const int32_t c = ++b->counter;
  switch (b->phase) {
    case 1:
    case 2:
      // Phase 1 bursts with effect row 0 and pieces at +80, phase 2 with row 1 and pieces at -80.
      if (c == 5) z3dEntranceBurst(o, b->phase - 1, b->phase == 1 ? 80.0f : -80.0f);
      if (!z3dEnded(o)) return;
      z3dRow(o, b->phase == 1 ? 3 : 4);
      b->counter = 0;
      b->phase += 1;
      return;
    case 3:
      if (c == 140) {
        gsSndPlayCue(nullptr, "k2_Boss3_20", 0);
        z3dRumble();
      }
      if (z3dEnded(o)) {
        z3dDone(o);
        b->phase = 4;
      }
      return;
    default: return;
  }
}

void z3dPoundHit(GM_OBJ_WORK* o, int32_t fx) {
  // A negative row asks for the shake and sound alone.
  if (fx >= 0) z3dFx(o, fx);
  z3dShake(8.0f, 8);
  gsSndPlayCue(nullptr, "k2_Boss3_01", 0);
}

void z3dPound(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  const int32_t T = b->riseFrames;
  if (b->phase == 0) {
    const int32_t c = ++b->counter;
    const bool variant = (z3dStatus(o) & kGmBossZone3Variant) != 0;
    if (c == 30) z3dPoundHit(o, variant ? 2 : 5);
    if (c == 36) z3dPoundHit(o, variant ? 3 : 4);
    if (!z3dEnded(o)) return;
    // The speed is fitted so that one pass of the looping motion takes T frames.
    z3dMotion(o, 1, 1, 1, gmBossMotionSpeedFor(o, 1, float(T)));
    b->counter = T;
    b->timer = -1;
    b->phase = 1;
    return;
  }
  if (b->phase == 1) {
    const float speed = o->model ? o->model->motionSpeed[0] : 0.0f;
    b->counter -= 1;
    // Frames elapsed in this round, turned into a motion frame.
    const int32_t f = int32_t(float(T - b->counter) * speed);
    // At a speed below 1, several game frames share one motion frame: at 0.5, elapsed 108 and 109
    // both give 54. Remembering the last value keeps the effect from spawning twice.
    if (f != b->timer) {
      if (f == 116) z3dFx(o, 6);
      if (f == 54) z3dFx(o, 7);
      b->timer = f;
    }
    if (b->counter == int32_t(float(T) - speed * 54.0f) || b->counter == int32_t(float(T) - speed * 116.0f))
      z3dPoundHit(o, -1);
    if (b->counter > 0) return;
    // Looked at only when a round runs out, so a request to finish lets the current round play to
    // its end.
    if (z3dStatus(o) & kGmBossZone3Finish) {
      z3dMotion(o, 11, 0);
      b->phase = 2;
    } else {
      b->counter = T;
      b->timer = -1;
    }
    return;
  }
  if (b->phase == 2 && z3dEnded(o)) {
    z3dDone(o);
    b->phase = 3;
  }
}

void z3dQuake(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  if (b->phase == 0) {
    // The wait uses timer, leaving counter free to count motion frames from 0.
    if (--b->timer > 0) return;
    z3dMotion(o, 14, 0);
    b->counter = 0;
    b->phase = 1;
    return;
  }
  if (b->phase != 1) return;
  const int32_t c = ++b->counter;
  if (c == 30 || c == 50 || c == 99) {
    z3dFx(o, c == 30 ? 8 : c == 50 ? 9 : 10);
    if (GM_EFF_WORK* e = gmEffSpawnExt(149, nullptr)) {
      const GM_CAMERA* cam = gmCameraGet(0);
      // The camera's y has the opposite sign to an object's: a target y of -500 puts the effect at
      // 372, which is 128 above the camera target.
      const float top = cam ? -cam->targetPoint.y - 128.0f : o->pos.y - 128.0f;
      e->obj.pos = GM_VEC3{o->pos.x + float(gmRand() % 384) - 192.0f, top, 0.0f};
    }
    gsSndPlayCue(nullptr, "k2_Boss3_03", 0);
    z3dRumble();
    if (c == 99) {
      z3dShake(128.0f, 16);
    } else {
      z3dShake(16.0f, 8);
    }
  }
  if (z3dEnded(o)) {
    z3dDone(o);
    b->phase = 2;
  }
}

// The lift of a swing after its 60-frame wait: the row, the cue, the drop.
bool z3dLift(GM_OBJ_WORK* o, int32_t row) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  // Returns true on a single frame, the one on which the wait ends; the caller then moves its
  // phase on.
  if (--b->timer > 0) return false;
  gmBossPartPlayCue(o, "k2_Boss3_06");
  z3dRow(o, row);
  // The drop takes 60 frames on its own count, whatever the length of the lift motion.
  z3dDropToward(o);
  return true;
}
// The hold once the lift has ended.
bool z3dHold(GM_OBJ_WORK* o, int32_t row) {
  if (!z3dEnded(o)) return false;
  gmBossPartStopSound(o);
  z3dRow(o, row);
  // Sets how long the raised hand is held before the strike.
  z3dBody(o)->timer = z3dBody(o)->swingFrames;
  return true;
}

// The first and third swings: lift, hold, one strike that shakes the
// arena on a given frame, then the drop back. The third aims and starts
// its trails as the strike begins.
struct Z3D_STRIKE {
  // Given as right-hand rows; z3dRow changes them for the left.
  int32_t lift, hold, strike, back;  // rows
  const char* cue;
  int32_t shakeFrame;
  bool aimAtStart;
};

void z3dStrike(GM_OBJ_WORK* o, const Z3D_STRIKE& k) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  switch (b->phase) {
    case 0: b->phase += z3dLift(o, k.lift) ? 1 : 0; break;
    case 1: b->phase += z3dHold(o, k.hold) ? 1 : 0; break;
    case 2:
      if (--b->timer > 0) break;
      gmBossPartPlayCue(o, k.cue);
      z3dRow(o, k.strike);
      if (k.aimAtStart) {
        // Must come before z3dTrails, which reads the hand's depth when it creates them.
        z3dAim(o);
        z3dTrails(o);
      }
      b->counter = 0;
      b->phase = 3;
      break;
    case 3:
      z3dAim(o);
      if (++b->counter == k.shakeFrame) {
        z3dShake(128.0f, 20);
        z3dRumble();
      }
      if (!z3dEnded(o)) break;
      gmBossPartStopSound(o);
      // z3dAim stops running after this phase, so without this line the box could stay active
      // during the return.
      z3dBoxes(o, 1, false);
      z3dRow(o, k.back);
      // The drop is undone while the return motion plays, and the done bit waits for the motion
      // only.
      z3dDropBack(o);
      b->phase = 4;
      break;
    case 4:
      if (z3dEnded(o)) {
        z3dDone(o);
        b->phase = 5;
      }
      break;
    default: break;
  }
}

void z3dSwing1(GM_OBJ_WORK* o) { z3dStrike(o, {13, 14, 15, 16, "k2_Boss3_07", 18, false}); }

void z3dSwing2(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  switch (b->phase) {
    case 0: b->phase += z3dLift(o, 17) ? 1 : 0; break;
    case 1: b->phase += z3dHold(o, 18) ? 1 : 0; break;
    case 2:
      if (--b->timer > 0) break;
      gmBossPartPlayCue(o, "k2_Boss3_9");
      z3dRow(o, 19);
      b->counter = 0;
      b->phase = 3;
      break;
    case 3: {
      // Unlike z3dStrike, this swing keeps aiming through phases 3 to 5, so the hand can still
      // strike while it is pulled back.
      z3dAim(o);
      const int32_t c = ++b->counter;
      // One long shake covers the sweep, with a rumble every 15 frames on top.
      if (c == 27) z3dShake(16.0f, 200);
      if (c % 15 == 0) z3dRumble();
      if (!z3dEnded(o)) break;
      z3dRow(o, 20);
      b->phase = 4;
      break;
    }
    case 4:
      z3dAim(o);
      if (!z3dEnded(o)) break;
      z3dRow(o, 21);
      z3dTrails(o);
      gmBossPartStopSound(o);
      b->timer = 60;
      z3dDropBack(o);
      b->phase = 5;
      break;
    case 5:
      z3dAim(o);
      // Six frames into the pull back a zero shake is requested, as the 200-frame one may still be
      // running.
      if (b->timer > 0 && --b->timer == 54) gmCameraShake(0.0f, 0.0f, 0.0f, 0);
      // Both the 60 frames and the motion must be over, whichever takes longer.
      if (b->timer > 0 || !z3dEnded(o)) break;
      z3dBoxes(o, 1, false);
      z3dDone(o);
      b->phase = 6;
      break;
    default: break;
  }
}

void z3dSwing3(GM_OBJ_WORK* o) { z3dStrike(o, {22, 23, 24, 25, "k2_Boss3_10", 28, true}); }

void z3dUntilStill(GM_OBJ_WORK* o) {
  // Has no phase, so the done bit is raised again on each frame that moveLength is 0.
  if (gmBossWork(o)->moveLength == 0) z3dDone(o);
}

void z3dTwoMotions(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  if (!z3dEnded(o)) return;
  if (b->phase == 0) {
    z3dMotion(o, 47, 0);
    b->phase = 1;
  } else if (b->phase == 1) {
    z3dDone(o);
    b->phase = 2;
  }
}

void z3dFinal(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  // Read afresh each frame, so the bit must not change during an attack or the phases would mix
  // the two sets of motions.
  const bool kind4 = (z3dStatus(o) & kGmBossZone3BodyKind4) != 0;
  switch (b->phase) {
    case 0:
      if (!z3dEnded(o)) break;
      z3dRow(o, kind4 ? 48 : 44);
      b->counter = b->finalTimings[0];
      b->phase = 1;
      break;
    case 1:
      if (--b->counter > 0) break;
      // Fitted to last exactly as long as the next count. The other variant starts nothing here
      // and lets its looping row run on.
      if (kind4) z3dMotion(o, 50, 0, 1, gmBossMotionSpeedFor(o, 50, float(b->finalTimings[1])));
      b->counter = b->finalTimings[1];
      b->phase = 2;
      break;
    case 2:
      if (--b->counter > 0) break;
      z3dRow(o, kind4 ? 50 : 44);
      b->counter = b->finalTimings[2];
      b->phase = 3;
      break;
    case 3:
      if (--b->counter > 0) break;
      z3dRow(o, kind4 ? 51 : 45);
      b->phase = 4;
      break;
    case 4:
      if (!z3dEnded(o)) break;
      // Remembers the pose the attack ended in; z3d10 picks its idle and z3d11 its opening motion
      // from it.
      if (kind4) {
        z3dStatus(o) |= kGmBossZone3BodyLastKind4;
      } else {
        z3dStatus(o) &= ~kGmBossZone3BodyLastKind4;
      }
      z3dDone(o);
      b->phase = 5;
      break;
    default: break;
  }
}

void z3dHit(GM_OBJ_WORK* o) {
  // Refreshed every frame, so the draw parameter follows the flashing bit.
  if (o->model) o->model->drawParam = (gmBossWork(o)->stateBits & kGmBossPartFlashing) ? 38 : 37;
  if (z3dEnded(o)) z3dDone(o);
}

void z3dStun(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  switch (b->phase) {
    case 0:
      if (!z3dEnded(o)) break;
      z3dMotion(o, 13, 1);
      // The looping motion 13 has no end of its own, so the counter alone decides how long the
      // stun lasts.
      b->counter = b->stunFrames;
      b->phase = 1;
      break;
    case 1:
      if (--b->counter > 0) break;
      z3dMotion(o, 38, 0);
      b->phase = 2;
      break;
    case 2:
      if (z3dEnded(o)) {
        z3dDone(o);
        b->phase = 3;
      }
      break;
    default: break;
  }
}

void z3dBlast(GM_OBJ_WORK* o) {
  // Works whether the counter runs down or up: from defeatFrames 16 it fires at 8 and 0, then at
  // 8, 16 and so on in the later phases.
  if (z3dBody(o)->counter % 8 != 0) return;
  const GM_VEC3 size{256.0f, 256.0f, 0.0f};
  gmBossSpawnEffectScatter(&o->pos, &size, 125);
  gsSndPlayCue(nullptr, "Boss0_02", 0);
}

void z3dDefeat(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  switch (b->phase) {
    case 0:
      b->counter -= 1;
      z3dBlast(o);
      if (b->counter > 0) break;
      z3dMotion(o, 41, 0);
      b->phase = 1;
      break;
    case 1:
    case 2:
      b->counter += 1;
      z3dBlast(o);
      if (!z3dEnded(o)) break;
      if (b->phase == 1) {
        z3dMotion(o, 42, 0);
        b->phase = 2;
        break;
      }
      gsSndPlayCue(nullptr, "Boss0_03", 0);
      if (GM_EFF_WORK* e = gmEffSpawnExt(124, nullptr)) e->obj.pos = GM_VEC3{o->pos.x, b->anchor.y + 128.0f, o->pos.z};
      // Cleared before the start so that no values from an earlier use remain.
      b->whiteout = GM_BOSS_WHITEOUT{};
      gmBossWhiteoutStart(&b->whiteout);
      gmBossZoneRumble(16384, 120.0f);
      b->phase = 3;
      break;
    case 3:
      // The body is done only when the whiteout reports its end, not when the last motion stops.
      if (gmBossWhiteoutStep(&b->whiteout)) {
        z3dDone(o);
        b->phase = 4;
      }
      break;
    default: break;
  }
}

// ---- enters ----

void z3dStart(GM_OBJ_WORK* o, GM_OBJ_FUNC hook, int32_t counter = 0, uint32_t set = 0, bool keepDone = false) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  b->phase = 0;
  b->counter = counter;
  // Both fields get the count because some hooks wait on counter and others on timer.
  b->timer = counter;
  if (!keepDone) z3dStatus(o) &= ~kGmBossPartDone;
  // Comes after the clearing, so a caller can pass the done bit itself in set, as z3d10 does to be
  // done at once.
  z3dStatus(o) |= set;
  gmBossWork(o)->update = hook;
}

void z3d0(GM_OBJ_WORK* o) {
  z3dStart(o, nullptr);
  z3dRow(o, 0);
}
// The idle keeps the done bit of what went before: the controller's pose
// change (its state 27) idles the body and then waits for body and base to
// be done, which a cleared bit would never let happen.
void z3d1(GM_OBJ_WORK* o) {
  z3dStart(o, nullptr, 0, 0, true);
  z3dRow(o, 1);
}
void z3d2(GM_OBJ_WORK* o) {
  o->dispFlags |= kGmDispHidden;
  // The 30 is the time spent hidden before the first motion.
  z3dStart(o, z3dEntrance, 30);
}
void z3d3(GM_OBJ_WORK* o) {
  z3dStart(o, z3dPound);
  z3dRow(o, (z3dStatus(o) & kGmBossZone3Variant) ? 6 : 7);
  // Drops a finish request left from before, which would otherwise end the pounding after one
  // round.
  z3dStatus(o) &= ~kGmBossZone3Finish;
}
void z3d4(GM_OBJ_WORK* o) { z3dStart(o, z3dQuake, 60); }
// The bit stays up for the whole state and z3d5Leave takes it down, so a later swing is not
// mistaken for the first.
void z3d5(GM_OBJ_WORK* o) { z3dStart(o, z3dSwing1, 60, kZ3dFirstSwing); }
void z3d5Leave(GM_OBJ_WORK* o) { z3dStatus(o) &= ~kZ3dFirstSwing; }
void z3d6(GM_OBJ_WORK* o) { z3dStart(o, z3dSwing2, 60); }
void z3d7(GM_OBJ_WORK* o) { z3dStart(o, z3dSwing3, 60, kZ3dThirdSwing); }
void z3d7Leave(GM_OBJ_WORK* o) { z3dStatus(o) &= ~kZ3dThirdSwing; }
void z3d8(GM_OBJ_WORK* o) {
  z3dStart(o, z3dUntilStill);
  z3dMotion(o, 34, 1);
}
void z3d9(GM_OBJ_WORK* o) {
  z3dStart(o, z3dTwoMotions);
  z3dMotion(o, 46, 0, 1, 1.5f);
}
void z3d10(GM_OBJ_WORK* o) {
  z3dStart(o, nullptr, 0, kGmBossPartDone);
  z3dRow(o, (z3dStatus(o) & kGmBossZone3BodyLastKind4) ? 46 : 42);
}
void z3d11(GM_OBJ_WORK* o) {
  z3dStart(o, z3dFinal);
  const uint32_t s = z3dStatus(o);
  // The opening depends first on how the previous attack ended: after a kind 4 attack row 52
  // plays, whichever variant comes next.
  z3dRow(o, (s & kGmBossZone3BodyLastKind4) ? 52 : (s & kGmBossZone3BodyKind4) ? 47 : 43);
}
void z3d12(GM_OBJ_WORK* o) {
  z3dStart(o, z3dHit);
  gmBossZone3PlayRow(o, kZ3dRows[10]);
  // A hit can interrupt a swing, so the drop is cancelled outright instead of being eased back.
  z3dBody(o)->drop = 0.0f;
  z3dBody(o)->dropDir = 0;
}
void z3d13(GM_OBJ_WORK* o) {
  z3dStart(o, z3dStun);
  z3dMotion(o, 37, 0);
}
void z3d14(GM_OBJ_WORK* o) {
  z3dStart(o, z3dDefeat, z3dBody(o)->defeatFrames);
  z3dMotion(o, 40, 1);
}

// Indexed by state number. This table, the leave table and the 15 passed at creation must stay the
// same length.
constexpr GM_OBJ_FUNC kZ3dEnter[15] = {z3d0, z3d1, z3d2,  z3d3,  z3d4,  z3d5,  z3d6, z3d7,
                                       z3d8, z3d9, z3d10, z3d11, z3d12, z3d13, z3d14};
constexpr GM_OBJ_FUNC kZ3dLeave[15] = {gmObjNop, gmObjNop, gmObjNop, gmObjNop,  gmObjNop,
                                       z3d5Leave, gmObjNop, z3d7Leave, gmObjNop, gmObjNop,
                                       gmObjNop, gmObjNop, gmObjNop, gmObjNop,  gmObjNop};

void z3dMain(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  qxMatrixIdentity(&b->boss.parentExtra);
  // Negated because a drop is measured downward in object space and the matrix has y upward: a
  // drop of 50 gives -50.
  b->boss.parentExtra.m[13] = -b->drop;
  b->boss.parentExtraOn = 1;
  gmBossPartUpdate(o);
  // Stepped after the update, so the new value reaches the matrix on the next frame.
  z3dDropStep(o);
}

void z3dDraw(GM_OBJ_WORK* o) {
  gmBossZone3MatFromCounter(o);
  if (o->model && gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, 0, o->model->drawParam);
  gmBossPartDraw(o);
}

}  // namespace

GM_OBJ_WORK* gmBossZone3BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The size must be that of the body's own work, since z3dBody casts to it.
  GM_OBJ_WORK* o = gmBossZone3PartCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_BODY_WORK), kZ3dPriority, 0x400000, 2);
  if (!o) return nullptr;
  GM_BOSS_ZONE3_BODY_WORK* b = z3dBody(o);
  gmBossAttachMatMotion(0, o);
  gmBossPartInit(z3dMain, z3dDraw, o, gmBossPartDestroyCb);
  // The order matters: z3dAim uses entry 1 (node 64) for the right hand and entry 2 (node 76) for
  // the left.
  const int32_t nodes[3] = {55, 64, 76};
  gmBossPartAddNodeTable(o, b->nodeEntry, nodes, 3);
  b->boss.states = GM_BOSS_PART_STATES{kZ3dEnter, kZ3dLeave, 15, 0};
  return o;
}
