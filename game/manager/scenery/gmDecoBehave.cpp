// The decorations' main, hit and draw callbacks. Speeds, timers and counters
// live in the two user words; the motion and material frames are those of
// the decoration's model.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmFlare.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "graphics/qxMath.h"

namespace {

constexpr float kDecoWalkSpeed = 0.125f;
constexpr int32_t kDecoRestFrames = 180;
constexpr int32_t kDecoCounterMax = 254;

GM_DECO_WORK* decoOf(GM_OBJ_WORK* obj) { return gmDecoWork(obj); }

// Both ends are 0 when there is no model or motion, so callers see an empty range and need no
// separate null check.
void decoMotionRange(const GM_MODEL* m, float* first, float* last) {
  *first = *last = 0.0f;
  if (m && m->motion) {
    *first = kyMotionFirstFrame(m->motion, int32_t(m->motionId[0]));
    *last = kyMotionLastFrame(m->motion, int32_t(m->motionId[0]));
  }
}

void decoAnimRange(const GM_MODEL* m, float* first, float* last) {
  *first = *last = 0.0f;
  if (m && m->motion) {
    *first = kyMatAnimFirstFrame(m->motion);
    *last = kyMatAnimLastFrame(m->motion);
  }
}

// Motion and material frames of a model held at f between the first frame
// and the last frame - 1.
void decoHoldFrames(GM_MODEL* m, float f) {
  if (!m) return;
  float a, b;
  decoMotionRange(m, &a, &b);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. For a range of 0 to 60, a counter of 254 holds frame 59; for an empty range the
  // result is its first frame.
  m->motionFrame[0] = std::clamp(f, a, std::max(a, b - 1.0f));
  decoAnimRange(m, &a, &b);
  m->texAnimFrame = std::clamp(f, a, std::max(a, b - 1.0f));
}

int32_t decoTowardZero(int32_t v) { return v > 0 ? v - 1 : v < 0 ? v + 1 : 0; }

float decoHitterSpeed(const GM_OBJ_WORK* h) {
  return (h->moveFlags & kGmMoveNoGroundXY) ? h->groundSpeed : h->speed.x;
}

GM_DECO_WORK* decoOfBox(GM_HIT_BOX* self) { return self && self->owner ? decoOf(self->owner) : nullptr; }

// Restarts from frame 0. With loop false this function leaves the loop flag as it finds it, so a
// caller that wants looping again has to ask for it.
void decoStartMotion(GM_DECO_WORK* d, uint32_t index, bool loop) {
  GM_OBJ_WORK* obj = &d->obj;
  gmObjSetMotion(obj, uint32_t(kyMotionId(0, int32_t(index))));
  if (obj->model) {
    obj->model->motionId[0] = uint32_t(kyMotionId(0, int32_t(index)));
    obj->model->motionFrame[0] = 0.0f;
  }
  if (loop) obj->dispFlags |= kGmDispLoop;
}

void decoSetMotionSpeed(GM_DECO_WORK* d, float speed) {
  if (d->obj.model) d->obj.model->motionSpeed[0] = speed;
}

void decoRandomStart(GM_DECO_WORK* d) {
  // Picks motion 0 or 1 at random and then a start frame below userB, so that neighbours of one
  // type do not move in step. With userB 120 the frame lies between 0 and 119; 0 or less starts at
  // frame 0.
  decoStartMotion(d, gmRand() & 1u, true);
  const uint32_t r = gmRand();
  const float start = d->userB > 0 ? float(r % uint32_t(d->userB)) : 0.0f;
  if (d->obj.model) d->obj.model->motionFrame[0] = start;
}

void decoFace(GM_DECO_WORK* d, bool left) {
  // Taking the absolute value first makes repeated calls harmless: the facing is set, not toggled,
  // and the size of the scale is kept.
  d->obj.scale.x = left ? -std::fabs(d->obj.scale.x) : std::fabs(d->obj.scale.x);
}

// One of seven steps from -3/32 to 3/32, that is about -0.094 to 0.094.
float decoJitter() { return float(int32_t(gmRand() % 7u) - 3) * 0.03125f; }

void decoShutterCueFree() {
  if (!gmDecoPost.shutterCue) return;
  gsSndStopCue(gmDecoPost.shutterCue, 0);
  gsSndCueFree(gmDecoPost.shutterCue);
  // gmDecoShutter takes a null pointer to mean that no cue is running, so it must be cleared along
  // with the cue.
  gmDecoPost.shutterCue = nullptr;
}

// Shared by the two swing hit callbacks. The hitter's speed times factor gives the strength, and
// weaker contacts are ignored: with 0.04 and 0.02 a speed of 0.5 is just enough, while 0.4 gives
// 0.016 and does nothing.
void decoSwing(GM_HIT_BOX* self, GM_HIT_BOX* other, float factor, float threshold, bool alwaysFirst) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d || !other || !other->owner) return;
  const float strength = decoHitterSpeed(other->owner) * factor;
  if (std::fabs(strength) < threshold) return;
  const bool mirrored = (other->owner->dispFlags & kGmDispMirrorX) != 0;
  // The hitter's mirror flag chooses between the two swing motions, unless the caller asks for
  // motion 1 regardless.
  const uint32_t motion = (alwaysFirst || mirrored) ? 1u : 2u;
  GM_MODEL* m = d->obj.model;
  if ((d->flags & kGmDecoBlend) && m) {
    gmModelBlendMotion(m, uint32_t(kyMotionId(0, int32_t(motion))));
    // A faster hitter gives a larger blend step, so the swing takes over sooner.
    m->blendStep = std::fabs(strength);
  } else {
    decoStartMotion(d, motion, false);
  }
  // gmDecoSwingBack waits for the swing to end and brings back motion 0.
  d->obj.main2 = gmDecoSwingBack;
}

void decoSpin(GM_HIT_BOX* self, float speed) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d) return;
  // userA scales the hit and userB holds the remaining spin, which gmDecoSpinAnim and
  // gmDecoSpinTurn run down. With userA 20 a speed of -3.5 stores -70; its size is above 60, so
  // types 186 to 199 also play the cue.
  d->userB = int32_t(speed * float(uint32_t(d->userA)));
  if (std::abs(d->userB) > 60 && d->type >= 186 && d->type <= 199) gsSndPlayCue(nullptr, "Cards5", 0);
}

void decoDrawSecond(GM_DECO_WORK* d, float dy, float dz, bool flipY) {
  if (!(d->flags & kGmDecoSecond)) return;
  GM_OBJ_WORK* obj = &d->obj;
  const GM_VEC3 pos{obj->pos.x + d->model2Offset.x, obj->pos.y + d->model2Offset.y + dy,
                    obj->pos.z + d->model2Offset.z + dz};
  uint16_t angles[3] = {obj->angle[0], obj->angle[1], obj->angle[2]};
  // Negation wraps within 16 bits: 0x4000 becomes 0xC000, the same turn the other way.
  if (flipY) angles[1] = uint16_t(-angles[1]);
  // The pause bit goes into a local copy, so the object's own display flags are not changed by
  // drawing.
  uint32_t disp = obj->dispFlags | (gmObjIsPaused(obj) ? 0x1000u : 0u);
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, d->model2.drawKey);
  gmModelDraw(&pos, &d->model2, angles, &obj->scale, &disp);
}

void decoDrawMain(GM_DECO_WORK* d) {
  GM_OBJ_WORK* obj = &d->obj;
  GM_MODEL* m = obj->model;
  if (d->flags & kGmDecoNoMain || !m) return;
  if (d->flags & kGmDecoTranslucent) m->flags |= 0x2000000u;
  // The held flag may be forced below for this draw, so its earlier state is kept and put back
  // afterwards; otherwise the object would stay held.
  const uint32_t held = obj->dispFlags & kGmDispHeld;
  if (d->flags & kGmDecoAnimByFrame) {
    float a, b;
    decoAnimRange(m, &a, &b);
    const int32_t len = int32_t(b - a);
    // Derived from the stage frame, so decorations with the same animation length run in step.
    // With length 60, stage frame 130 shows frame 10. An empty range would make the remainder
    // divide by zero, hence the test.
    m->texAnimFrame = len > 0 ? float(gmStageFrame % len) : 0.0f;
    obj->dispFlags |= kGmDispHeld;
  }
  if (m->drawKey) gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, m->drawKey);
  gmObjDraw(obj);
  obj->dispFlags = (obj->dispFlags & ~kGmDispHeld) | held;
}

}  // namespace

// --- main callbacks --------------------------------------------------------

void gmDecoPuff(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // The timer runs from 0 to 100, so a burst comes on one call in 101, starting with the call that
  // finds it at 0.
  if (d->timer == 0) {
    // The height changes sign for the particle position and is raised by 10: an object at y -50
    // bursts at 60.
    const float pos[3] = {obj->pos.x, 10.0f - obj->pos.y, obj->pos.z};
    if (gmGameHooks().plyParticleBurst) gmGameHooks().plyParticleBurst(1, pos, 0.3f, 1.0f);
  }
  d->timer = (d->timer + 1) % 101;
}

void gmDecoSpinAnim(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  if (d->userB == 0) return;
  if (GM_MODEL* m = obj->model) {
    float a, b;
    decoAnimRange(m, &a, &b);
    // userB counts tenths of a frame and loses one unit per call, so a spin of 70 advances 7.0
    // frames, then 6.9, and slows to a stop.
    float f = m->texAnimFrame + float(d->userB) / 10.0f;
    const float len = b - a;
    // The remainder is taken twice because fmod keeps the sign of its input. With a range of 0 to
    // 60, frame -5 gives -5, then 55, so spinning backwards wraps to the end.
    if (len > 0.0f) f = a + std::fmod(std::fmod(f - a, len) + len, len);
    m->texAnimFrame = len > 0.0f ? f : a;
  }
  d->userB = decoTowardZero(d->userB);
}

void gmDecoSpinTurn(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  if (d->userB == 0) return;
  // userB counts fifths of a degree, and 182.04443 is 65536 / 360. A spin of 50 turns 10 degrees,
  // or 1820 angle units; the 16-bit cast wraps full turns.
  obj->angle[1] = uint16_t(obj->angle[1] + int32_t(float(d->userB) / 5.0f * 182.04443f));
  d->userB = decoTowardZero(d->userB);
}

void gmDecoBob(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // userB packs the period in its low half and a signed amplitude in its high half. 0x00080078
  // means period 120 and amplitude 8.
  const int32_t period = d->userB & 0xFFFF;
  const int32_t amplitude = int16_t(uint32_t(d->userB) >> 16);
  if (period == 0) {  // no period: the decoration stays where it was laid out
    obj->pos.y = d->layoutPos.y;
    return;
  }
  // Maps the place within the period onto a full turn of 65536: frame 30 of 120 gives 16384, a
  // quarter turn, so the full amplitude is added. The height is computed from layoutPos each time,
  // so no error builds up.
  const int32_t phase = ((gmStageFrame % period + period) % period) * 0x10000 / period;
  obj->pos.y = d->layoutPos.y + float(amplitude) * qxSinAngle(QX_ANGLE(phase));
}

void gmDecoCounterFollow(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // userA shifts the shared counter: with -20 a count of 50 shows frame 30, and counts below 20
  // hold the first frame.
  const float f = float(d->userA + gmDecoShared(d));
  decoHoldFrames(obj->model, f);
  if (d->flags & kGmDecoSecond) decoHoldFrames(&d->model2, f);
}

void gmDecoCounterOwn(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // While this status bit is set the counter stands still, but the frame below is still applied.
  if (!(gmStageStatus & 0x1000u)) {
    if (gmDecoShared(d) != 0) {
      // Counts up by one per call while the shared word is non-zero, stopping at 254; once the
      // word returns to 0 the count starts over.
      d->counter = std::min(d->counter + 1, kDecoCounterMax);
      obj->dispFlags &= ~kGmDispHeld;
      obj->flags |= kGmObjNoCull;
    } else {
      obj->flags &= ~kGmObjNoCull;
      d->counter = 0;
    }
  }
  decoHoldFrames(obj->model, float(d->counter));
}

void gmDecoShutter(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  const int32_t mode = gmDecoPost.counterMode;
  if (mode == 1 || mode == 2) {
    gmDecoCounterOwn(obj);
    // Undoes the no-cull flag that gmDecoCounterOwn may just have set, so the order of the two
    // matters.
    if (mode == 1) obj->flags &= ~kGmObjNoCull;
  }
  int32_t& shared = gmDecoShared(d);
  // The shared counter takes this one's value unless that is more than one ahead: shared 30 with
  // 31 becomes 31, with 35 stays 30, and with 10 drops to 10. A zero on either side blocks the
  // copy, so an idle shared counter is not started from here.
  if (d->counter && shared && shared + 1 >= d->counter) shared = d->counter;
  if (gmDecoPost.shutterCue && d->userA < shared) decoShutterCueFree();
  // The cue pointer doubles as the running mark, so the sound starts once and not on later calls.
  // It is released when the shared counter passes userA.
  if (mode == 1 && shared < d->userA && !gmDecoPost.shutterCue) {
    gmDecoPost.shutterCue = gsSndCueAlloc();
    if (d->type == 183) gsSndPlayCue(gmDecoPost.shutterCue, "Shutter1", 0);
  }
  const bool reached = d->counter == d->userA;
  if (reached && !d->reachedOnce && d->type == 183) gsSndPlayCue(nullptr, "Shutter2", 0);
  // Refreshed on each call, so the closing sound plays when the counter arrives at userA, not
  // while it rests there, and can play again after the counter has moved away.
  d->reachedOnce = reached;
}

void gmDecoSwitchVisible(GM_OBJ_WORK* obj) {
  if (gmDecoShared(decoOf(obj)) != 0) {
    obj->dispFlags &= ~0x1020u;
  } else {
    obj->dispFlags |= 0x1020u;
  }
}

void gmDecoRandomStart(GM_OBJ_WORK* obj) {
  decoRandomStart(decoOf(obj));
  obj->main2 = nullptr;
}

void gmDecoWalkerStart(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // Shifts each box by half its height: a box from y -32 to 0 gets an offset of -16.
  for (GM_HIT_BOX& b : d->boxes) b.offset[1] = float(-(b.yMax - b.yMin) / 2);
  const bool mirrored = (gmRand() & 1u) != 0;
  decoFace(d, mirrored);
  obj->speed.x = mirrored ? -kDecoWalkSpeed : kDecoWalkSpeed;
  d->walked = 0.0f;
  obj->main2 = gmDecoWalk;
}

void gmDecoWalk(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // Sums the movement actually made, giving the signed distance from the start that the walk, turn
  // and rest steps steer by.
  d->walked += obj->moveDisp.x;
  const bool turning = obj->model && obj->model->motionId[0] == uint32_t(kyMotionId(0, 1));
  if (turning && (obj->dispFlags & kGmDispEnded)) {
    decoStartMotion(d, 0, true);
    // Motion 1 is the turn. The facing changes when that motion has ended, not when the walker
    // decides to turn.
    const bool left = obj->scale.x > 0.0f;  // the turn flips the facing
    decoFace(d, left);
    obj->speed.x = left ? -kDecoWalkSpeed : kDecoWalkSpeed;
    return;
  }
  // Near the start the target speed is random between -3/128 and 3/128. From 64 units out the bias
  // pulls back: at 64 it ranges from -6/128 to 0, at -64 from 0 to 6/128, and the pull grows with
  // distance.
  const float dd = std::fabs(d->walked) < 64.0f ? -3.0f : (d->walked + 64.0f) * -6.0f / 128.0f;
  const float target = (float(gmRand() % 7u) + dd) / 128.0f;
  const float step = 0.25f;
  // A difference of up to 0.25 is closed at once, which covers the normal walking speed; a larger
  // one shrinks by 0.25 per call.
  if (std::fabs(target - obj->speed.x) <= step) {
    // A change of direction starts the turn motion. The turning test keeps it from restarting
    // while it is under way.
    if (target != 0.0f && obj->speed.x != 0.0f && (target < 0.0f) != (obj->speed.x < 0.0f) && !turning)
      decoStartMotion(d, 1, false);
    obj->speed.x = target;
  } else {
    obj->speed.x += target > obj->speed.x ? step : -step;
  }
  obj->speed.y = decoJitter();
}

void gmDecoWalkTurn(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  d->walked += obj->moveDisp.x;
  // True while the walker moves away from its start. One knocked back towards the start therefore
  // passes it and stops beyond 128 on the other side.
  const bool away = (d->walked > 0.0f) == (obj->speed.x > 0.0f) && obj->speed.x != 0.0f;
  if (std::fabs(d->walked) > 128.0f && away) {
    obj->speed = {0.0f, 0.0f, 0.0f};
    // Ends the fourfold motion speed that gmDecoHitWalker set.
    decoSetMotionSpeed(d, 1.0f);
    d->restTimer = kDecoRestFrames;
    obj->main2 = gmDecoWalkRest;
  }
}

void gmDecoWalkRest(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  obj->speed.y = decoJitter();
  decoFace(d, d->walked > 0.0f);
  // Started at 180, this lets the walker go on the 180th call. It already faces the start, and its
  // speed then takes it that way.
  if (--d->restTimer > 0) return;
  obj->speed.x = d->walked > 0.0f ? -kDecoWalkSpeed : kDecoWalkSpeed;
  obj->main2 = gmDecoWalk;
}

void gmDecoEnv02Start(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  float a, b;
  decoMotionRange(obj->model, &a, &b);
  // The length is taken before decoRandomStart, which may switch to another motion.
  d->timer = int32_t(b - a);
  decoRandomStart(d);
  gmObjSetTexAnim(obj, 0);
  for (GM_HIT_BOX& box : d->boxes) box.offset[1] = float(-(box.yMax - box.yMin) / 2);
  const GM_GAME_HOOKS& h = gmGameHooks();
  // Without a state hook or a player the state counts as 0, and the sound plays.
  const uint32_t state = (h.plyState && gmPlayerObjects[0]) ? h.plyState(gmPlayerObjects[0]) : 0u;
  if (!(state & 0x1300400u)) gsSndPlayCue(nullptr, "Env02", 0);
  obj->main2 = nullptr;
}

void gmDecoOffsetOnce(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // Moves the drawn model by -32 in y and leaves the position alone; clearing main2 makes this a
  // single step.
  d->modelOffset = -32.0f;
  obj->drawOffset.y = d->modelOffset;
  obj->main2 = nullptr;
}

void gmDecoSwingBack(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  GM_MODEL* m = obj->model;
  if ((d->flags & kGmDecoBlend) && m) {
    float a, b;
    decoMotionRange(m, &a, &b);
    // The blend back to motion 0 begins in the last ten frames, before the swing has ended.
    // Decorations without the blend flag switch when the ended flag appears below.
    if (b - m->motionFrame[0] <= 10.0f) {
      gmModelBlendMotion(m, uint32_t(kyMotionId(0, 0)));
      m->blendStep = 0.03f;
    }
  }
  if (!(obj->dispFlags & kGmDispEnded)) return;
  decoStartMotion(d, 0, false);
  decoSetMotionSpeed(d, 1.0f);
  // The swing was started without looping, so a row that loops has its flag put back here.
  if (d->desc->disp & kGmDispLoop) obj->dispFlags |= kGmDispLoop;
  obj->main2 = nullptr;
}

void gmDecoHitTimer(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // Counts down the calls set by gmDecoHitPlay, then freezes the model on the frame it has
  // reached.
  if (--d->timer > 0) return;
  decoSetMotionSpeed(d, 0.0f);
  obj->dispFlags |= kGmDispHeld;
  obj->main2 = nullptr;
}

// --- hit callbacks -----------------------------------------------------------

void gmDecoHitSwing(GM_HIT_BOX* self, GM_HIT_BOX* other) { decoSwing(self, other, 0.04f, 0.02f, false); }

// The factor is a tenth of the other swing's, so a hitter needs a speed of 4 to reach the
// threshold.
void gmDecoHitSwing2(GM_HIT_BOX* self, GM_HIT_BOX* other) { decoSwing(self, other, 0.004f, 0.016f, true); }

void gmDecoHitPlay(GM_HIT_BOX* self, GM_HIT_BOX*) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d) return;
  d->timer = d->userB;
  float a, b;
  decoMotionRange(d->obj.model, &a, &b);
  // Chooses the speed so that userA lengths of the motion fit into userB calls: length 60, userA 2
  // and userB 40 give 3. A timer of 0 or less gives speed 0 and avoids the division.
  decoSetMotionSpeed(d, d->timer > 0 ? (b - a) * float(d->userA) / float(d->timer) : 0.0f);
  d->obj.dispFlags &= ~kGmDispHeld;
  d->obj.main2 = gmDecoHitTimer;
}

void gmDecoHitCounter(GM_HIT_BOX* self, GM_HIT_BOX*) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d) return;
  // Sets the flag decoSetBoxes cleared, which takes the decoration out of play for touching; from
  // here gmDecoCounterOwn drives it.
  d->obj.flags |= kGmObjDefeated;
  d->obj.main2 = gmDecoCounterOwn;
}

void gmDecoHitSpin(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (other && other->owner) decoSpin(self, decoHitterSpeed(other->owner));
}

void gmDecoHitSpin2(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!other || !other->owner) return;
  const GM_OBJ_WORK* h = other->owner;
  // A hitter in neither movement state leaves the speed at 0, and decoSpin then stores 0, which
  // stops a spin still running.
  float s = 0.0f;
  if (h->moveFlags & kGmMoveNoGroundXY) {
    s = h->speed.y;
  } else if (h->moveFlags & kGmMoveGround) {
    s = h->speed.x;
  }
  decoSpin(self, s);
}

void gmDecoHitWalker(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d || !other || !other->owner) return;
  GM_OBJ_WORK* obj = &d->obj;
  const bool resting = obj->main2 == gmDecoWalkRest;
  // A resting walker is pushed further out on the side it is already on; otherwise it flees from
  // the hitter.
  const bool right = resting ? d->walked >= 0.0f : obj->pos.x >= other->owner->pos.x;
  decoSetMotionSpeed(d, 4.0f);
  obj->speed = {right ? 2.0f : -2.0f, 0.0f, 0.0f};
  const bool facingRight = obj->scale.x > 0.0f;
  // Already facing the way it flees, the walker loops motion 0; otherwise it plays the turn once.
  // The scale is not changed here; gmDecoWalkRest sets the facing later.
  decoStartMotion(d, facingRight == right ? 0u : 1u, facingRight == right);
  obj->main2 = gmDecoWalkTurn;
}

void gmDecoHitEnv02(GM_HIT_BOX* self, GM_HIT_BOX*) {
  GM_DECO_WORK* d = decoOfBox(self);
  if (!d || !d->obj.model) return;
  GM_MODEL* m = d->obj.model;
  gmModelBlendMotion(m, uint32_t(kyMotionId(0, 2)));
  float a, b;
  decoMotionRange(m, &a, &b);
  // One motion length is spread over the blend, so a length of 50 gives a step of 0.02. An empty
  // range uses 1 in place of dividing by zero.
  m->blendStep = b > a ? 1.0f / (b - a) : 1.0f;
  gmObjSetTexAnim(&d->obj, 2);
  m->texAnimFrame = 0.0f;
}

// --- draw callbacks ----------------------------------------------------------

void gmDecoDraw(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  decoDrawMain(d);
  decoDrawSecond(d, 0.0f, 0.0f, false);
}

void gmDecoDrawGhost(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  decoDrawMain(d);
  decoDrawSecond(d, 0.0f, -400.0f, false);
}

void gmDecoDrawMirror(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  // Draws the main model and the second one at depth offset -400; the call below adds the second
  // model again, shifted by 396 in y and with its y angle reversed.
  gmDecoDrawGhost(obj);
  decoDrawSecond(d, 396.0f, -400.0f, true);
}

void gmDecoDrawEnv(GM_OBJ_WORK* obj) {
  if (GM_MODEL* m = obj->model) {
    // Without room for the frame's record the bind is left out.
    void* stage = gmDecoEnvStageRecord();
    // Set anew at each draw, since the record belongs to the frame's draw data. A null argument
    // would send the callback to the current stage, read from the render thread, so the callback
    // is dropped as well.
    m->drawCb = stage ? gmDecoEnvBindCb : nullptr;
    m->drawCbArg = stage;
    m->drawFlagsB |= gmStageNo >= 28 ? 0x4000010u : 0x8000024u;
  }
  gmDecoDraw(obj);
}

void gmDecoDrawEnv2(GM_OBJ_WORK* obj) {
  if (GM_MODEL* m = obj->model) {
    gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, m->drawKey);
    // Queued at the model's own key and ahead of gmDecoDraw, so that the texture is bound before
    // the model that reads it.
    gmDecoEnvQueueBind2(m->drawKey);
    m->drawFlagsB |= gmStageNo >= 28 ? 0x4000010u : 0x8000024u;
  }
  gmDecoDraw(obj);
}

int32_t gmDecoDrawNodeCb(QX_DRAW_CONTEXT* ctx, void* arg) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (e && (e->flags == 0 || e->flags == 0x10000000u || e->flags == 0x20000000u)) {
    const QX_MATERIAL* mat = e->header.get();
    // A material without a header or textures leaves this null, and the mesh goes on to the
    // default set-up.
    const QX_TEXTURE_ENTRY* tex = mat && mat->textureCount > 0 ? mat->textures.get() : nullptr;
    // The node keeps only the texture the decoration selects.
    if (tex && tex->texIndex != int32_t(reinterpret_cast<intptr_t>(arg))) return 0;
  }
  return qxMaterialCallbackDefault(ctx);
}

void gmDecoDrawNodeSel(GM_OBJ_WORK* obj) {
  GM_DECO_WORK* d = decoOf(obj);
  if (GM_MODEL* m = obj->model) {
    m->matCb = gmDecoDrawNodeCb;
    // The texture number travels in the pointer's value and is converted back in the callback; it
    // must not be dereferenced.
    m->matCbArg = reinterpret_cast<void*>(intptr_t(d->userA));
  }
  gmDecoDraw(obj);
}

void gmFlareDrawDeco(GM_OBJ_WORK* obj) {
  if (obj->dispFlags & kGmDispHidden) return;
  // The height changes sign on the way to the flare drawing, and the depth comes from a fixed
  // layer, not from the object's z.
  const GM_VEC3 p{obj->pos.x, -obj->pos.y, gmDepthLayer(9)};
  gmFlareDraw(decoOf(obj)->type, p, obj->model ? obj->model->drawKey : 0u, 1.0f, 1.0f, 255);
}
