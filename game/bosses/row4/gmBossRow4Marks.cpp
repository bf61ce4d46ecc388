// Row 4's sparks and markers: the phase-two sparks that burn, die down and
// come back on the body's centre node, the blinking target markers with
// their shadows, and the drop marker that sweeps the arena before the last
// stand's drop.
#include <algorithm>
#include <cmath>

#include "framework/kyRand.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

// Runs the sparks and markers as effect objects whose main2 function is their step for one frame.
// They hold the body as a handle and look it up again before using it, so a body that has gone is
// never touched. The lead player's trail is a ring in the body's work, which gmBossFinalTrailPush
// fills and the target marker follows. When the shrinking or sweeping marker finishes, it makes a
// fresh marker for the next stage and kills itself. That last marker blinks until kBfAiming is
// cleared on the body.
constexpr int32_t kR4mSparkEffect = 2;  // boss effect
constexpr int32_t kR4mLifeMin = 120;
constexpr int32_t kR4mPauseMin = 60;
// One row for each spark, as x, height and z from the centre node. The height is subtracted
// because y grows downward, so row 0 sits 30 above the node.
constexpr float kR4mSparks[3][3] = {{0, 30, -28}, {-16, 30, 40}, {16, 46, 28}};
constexpr float kR4mMarkNearer = 32.0f;
constexpr float kR4mDropAbove = 32.0f;
constexpr int32_t kR4mFlashEffect = 31;

float r4mRand() { return float(kyRand()) / 32768.0f; }

// --- sparks ---

struct R4mSpark {
  // Must stay the first member, here and in R4mMark, because the steps cast the object pointer
  // straight back to the whole struct.
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE body;
  // The visible effect, replaced in each round; this object only times it.
  GM_OBJ_HANDLE spark;
  int32_t row;
  int32_t phase;  // 0 light, 1 burn, 2 dying down, 3 dark
  int32_t timer;
};

// If the effect has gone or the node can't be read, nothing moves and the spark keeps its last
// place.
void r4mSparkPlace(R4mSpark* s, GM_OBJ_WORK* body) {
  GM_OBJ_WORK* fx = gmObjGet(s->spark);
  GM_VEC3 at{};
  if (!fx || !gmBossFinalNodePos(body, kN2, &at)) return;
  const float* o = kR4mSparks[s->row];
  fx->pos = GM_VEC3{at.x + o[0], at.y - o[1], at.z + o[2]};
}

void r4mSparkMain(GM_OBJ_WORK* obj) {
  auto* s = reinterpret_cast<R4mSpark*>(obj);
  GM_OBJ_WORK* body = gmObjGet(s->body);
  if (!body) {
    obj->flags |= kGmObjKill;
    return;
  }
  switch (s->phase) {
    case 0: {
      GM_EFF_WORK* fx = gmEffSpawnBoss(kR4mSparkEffect, nullptr);
      // A failed spawn leaves an empty handle. The round still runs through its timers, so
      // lighting is tried again in the next one.
      s->spark = fx ? gmObjHandle(&fx->obj) : GM_OBJ_HANDLE{};
      // Close to half a turn, as a full turn is 65536 units.
      if (fx && s->row > 0) fx->inst.angle[1] = 32767;
      // A random value of 0.5 gives 120 + 60 = 180 frames of burning.
      s->timer = kR4mLifeMin + int32_t(float(kR4mLifeMin) * r4mRand());
      s->phase = 1;
      r4mSparkPlace(s, body);
      break;
    }
    case 1:
      r4mSparkPlace(s, body);
      if (--s->timer > 0) break;
      // This only asks the effect to finish. Phase 2 waits for that and no longer places it, so a
      // dying spark stays where it was instead of following the body.
      if (GM_OBJ_WORK* fx = gmObjGet(s->spark)) gmObjEffectStop(fx);
      s->phase = 2;
      break;
    case 2:
      // Its motion ends (and the effect goes) before the next one lights.
      if (GM_OBJ_WORK* fx = gmObjGet(s->spark); fx && !(fx->dispFlags & kGmDispEnded)) break;
      s->timer = kR4mPauseMin + int32_t(float(kR4mPauseMin) * r4mRand());
      s->phase = 3;
      break;
    default:
      if (--s->timer <= 0) s->phase = 0;
      break;
  }
}

// --- markers ---

struct R4mMark {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE body;
  GM_OBJ_HANDLE shadow;
  int32_t frame;
  int32_t kind;  // 0 blinking until the aim ends, 1 sweeping
  float centre, target;
  // 0 starts the sweep from the low x edge, anything else from the high one.
  int32_t side;
};

constexpr int32_t kR4mTargetFrames = 120;
constexpr float kR4mGrowFrom = 0.8f;
constexpr float kR4mGrowStep = 0.005f;
constexpr float kR4mGrowTo = 1.5f;

void r4mShow(GM_OBJ_WORK* o, bool shown) {
  o->dispFlags = shown ? (o->dispFlags & ~kGmDispHidden) : (o->dispFlags | kGmDispHidden);
}

// The marker blinks; its shadow copies its place and scale and shows while
// it is hidden.
void r4mBlink(R4mMark* m) {
  GM_OBJ_WORK* o = &m->eff.obj;
  // The blink rate depends on the current scale, so a step that changes the scale does so before
  // calling this.
  const bool shown = gmBossFinalMarkShown(m->frame, o->scale.x);
  r4mShow(o, shown);
  if (GM_OBJ_WORK* sh = gmObjGet(m->shadow)) {
    sh->pos = o->pos;
    sh->scale = o->scale;
    r4mShow(sh, !shown);
  }
}

// Ends a marker with a flash at its last place. A negative flashShadow leaves out the flash's own
// shadow.
void r4mEnd(R4mMark* m, int32_t flashShadow = -1) {
  GM_OBJ_WORK* o = &m->eff.obj;
  if (GM_OBJ_WORK* sh = gmObjGet(m->shadow)) sh->flags |= kGmObjKill;
  if (GM_EFF_WORK* flash = gmBossFinalEffect(kR4mFlashEffect, nullptr, 0)) flash->obj.pos = o->pos;
  if (flashShadow >= 0) {
    if (GM_EFF_WORK* sh = gmBossFinalEffect(flashShadow, nullptr, 0)) sh->obj.pos = o->pos;
  }
  o->flags |= kGmObjKill;
  // Keeps the step from running again on an object already marked for removal.
  o->main2 = nullptr;
}

R4mMark* r4mMake(GM_OBJ_WORK* body, int32_t effect, int32_t shadow, const GM_VEC3& at);

// With no trail to read, the marker stays where it is.
void r4mOnTrail(R4mMark* m, GM_OBJ_WORK* body) {
  GM_VEC3 at{};
  if (gmBossFinalTrailRead(body, &at)) m->eff.obj.pos = GM_VEC3{at.x, at.y, at.z + kR4mMarkNearer};
}

// The second stage: growing on the trail until the aim ends, then the flash.
void r4mTarget2Main(GM_OBJ_WORK* o) {
  auto* m = reinterpret_cast<R4mMark*>(o);
  GM_OBJ_WORK* body = gmObjGet(m->body);
  ++m->frame;
  // A lost body counts as the end of the aim.
  if (!body || !(gmBossFinalBody(body)->flags & kBfAiming)) {
    r4mEnd(m, 34);
    return;
  }
  r4mOnTrail(m, body);
  // Growing from 0.8 to 1.5 takes about 140 frames, after which the size holds.
  const float sc = std::min(kR4mGrowTo, o->scale.x + kR4mGrowStep);
  o->scale = GM_VEC3{sc, sc, sc};
  r4mBlink(m);
}

// The first stage: shrinking from 1.0 to 0.5 on the trail for 120 frames.
void r4mTargetMain(GM_OBJ_WORK* o) {
  auto* m = reinterpret_cast<R4mMark*>(o);
  GM_OBJ_WORK* body = gmObjGet(m->body);
  if (!body) {
    r4mEnd(m);
    return;
  }
  r4mOnTrail(m, body);
  // Frame 0 gives 1.0, frame 60 gives 0.75 and frame 119 about 0.504; the second stage takes over
  // before 0.5 is drawn.
  const float sc = 0.5f + 0.5f * (1.0f - float(m->frame) / float(kR4mTargetFrames));
  o->scale = GM_VEC3{sc, sc, sc};
  r4mBlink(m);
  if (++m->frame < kR4mTargetFrames) return;
  // r4mMake adds the nearer offset to z again, so it is taken off here; otherwise the new marker
  // would sit 32 units too near.
  if (R4mMark* next = r4mMake(body, 30, 33, GM_VEC3{o->pos.x, o->pos.y, o->pos.z - kR4mMarkNearer})) {
    next->eff.obj.scale = GM_VEC3{kR4mGrowFrom, kR4mGrowFrom, kR4mGrowFrom};
    next->eff.obj.main2 = r4mTarget2Main;
  }
  if (GM_OBJ_WORK* sh = gmObjGet(m->shadow)) sh->flags |= kGmObjKill;
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

// The step r4mMake gives by default: the marker blinks where it was made, and callers that want
// movement replace main2 afterwards.
void r4mAimMain(GM_OBJ_WORK* o) {
  auto* m = reinterpret_cast<R4mMark*>(o);
  GM_OBJ_WORK* body = gmObjGet(m->body);
  ++m->frame;
  if (!body || !(gmBossFinalBody(body)->flags & kBfAiming)) {
    r4mEnd(m);
    return;
  }
  r4mBlink(m);
}

void r4mSweepMain(GM_OBJ_WORK* o) {
  auto* m = reinterpret_cast<R4mMark*>(o);
  ++m->frame;
  o->pos.x = gmBossFinalDropMarkX(m->centre, m->target, m->side, m->frame, kDropSweepFrames);
  r4mBlink(m);
  if (m->frame < kDropSweepFrames) return;
  GM_OBJ_WORK* body = gmObjGet(m->body);
  // The sweep has ended exactly on the target, so a still marker without a shadow takes its place
  // until the aim ends.
  if (body) gmBossFinalMark(body, 30, -1, GM_VEC3{o->pos.x, o->pos.y, o->pos.z - kR4mMarkNearer});
  if (GM_OBJ_WORK* sh = gmObjGet(m->shadow)) sh->flags |= kGmObjKill;
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

// Returns null only if the marker's own effect can't be made. A shadow that fails is simply
// absent, and the users of its handle check for that.
R4mMark* r4mMake(GM_OBJ_WORK* body, int32_t effect, int32_t shadow, const GM_VEC3& at) {
  GM_EFF_WORK* e = gmBossFinalEffect(effect, nullptr, sizeof(R4mMark));
  if (!e) return nullptr;
  auto* m = reinterpret_cast<R4mMark*>(e);
  m->body = gmObjHandle(body);
  e->obj.flags |= kGmObjNoCull;
  e->obj.pos = GM_VEC3{at.x, at.y, at.z + kR4mMarkNearer};
  e->obj.main2 = r4mAimMain;
  if (shadow >= 0) {
    if (GM_EFF_WORK* s = gmBossFinalEffect(shadow, nullptr, 0)) {
      s->obj.flags |= kGmObjNoCull;
      s->obj.pos = e->obj.pos;
      // The shadow has no step of its own; r4mBlink moves, scales and shows it.
      s->obj.main2 = nullptr;
      m->shadow = gmObjHandle(&s->obj);
    }
  }
  return m;
}

}  // namespace

// Shown for the first half of a period of 20 / scale frames: 10 on and 10 off at scale 1, 20 and
// 20 at 0.5. A scale of zero or less would break the division, so it counts as shown.
bool gmBossFinalMarkShown(int32_t frame, float scale) {
  if (!(scale > 0.0f)) return true;
  const float period = 20.0f / scale;
  return std::fmod(float(frame), period) < 10.0f / scale;
}

// Gives the sweep's x for a frame, slow at both ends and fast in the middle. With centre 1000,
// target 1100 and side 0, a is 744 and toTarget 356. The last frame gives u = 3428, which leaves
// 356 after three round trips of 1024, so x is 1100. Halfway, u is 1714, m is 690 and the fold
// gives 334, so x is 1078.
float gmBossFinalDropMarkX(float centre, float target, int32_t side, int32_t frame, int32_t frames) {
  const float a = centre - 256.0f;
  const float b = centre + 256.0f;
  // A target beyond 256 units from the centre is pulled to the edge, because the folded path can't
  // leave that range.
  const float t = target < a ? a : (target > b ? b : target);
  const float f = frames > 0 ? float(frame < 0 ? 0 : (frame > frames ? frames : frame)) / float(frames) : 1.0f;
  const float eased = (1.0f - std::cos(f * 3.14159265f)) / 2.0f;
  // Three full sweeps and then the way to the target, from the start side:
  // the path folds back and forth inside [a, b] every 512 units.
  const float toTarget = side == 0 ? t - a : b - t;
  // The last frame uses exactly 1 so that rounding in the cosine can't leave the marker beside its
  // target.
  const float u = (3072.0f + toTarget) * (frame >= frames ? 1.0f : eased);
  const float m = std::fmod(u, 1024.0f);
  const float along = m <= 512.0f ? m : 1024.0f - m;
  return side == 0 ? a + along : b - along;
}

void gmBossFinalTrailInit(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // The ring needs one entry more than the delay, so the position ten pushes back is still there
  // when it is read.
  b->trailDelay = 10;
  b->trailSize = 11;
  b->trailIndex = 0;
  b->trailTarget = 0;
  b->trailCount = 1;
  b->trail[0] = lead ? lead->obj.pos : body->pos;
}

// Sets the trail up on first use. Without a lead player the body's own position is recorded, so
// the ring has no gaps.
void gmBossFinalTrailPush(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->trailSize <= 0) gmBossFinalTrailInit(body);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  b->trailIndex = (b->trailIndex + 1) % b->trailSize;
  ++b->trailCount;
  b->trail[b->trailIndex] = lead ? lead->obj.pos : body->pos;
}

// Gives the position from ten pushes ago, or the first one recorded while there are too few. With
// index 3 the slot is (3 - 10 + 11) % 11 = 4, the oldest in the ring.
bool gmBossFinalTrailRead(GM_OBJ_WORK* body, GM_VEC3* out) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->trailSize <= 0 || b->trailCount <= 0) return false;
  *out = b->trailCount > b->trailDelay ? b->trail[(b->trailIndex - b->trailDelay + b->trailSize) % b->trailSize]
                                       : b->trail[0];
  return true;
}

// Starts at the delayed trail position, or at the lead player if there is no trail yet. Returns
// null when neither is available.
GM_OBJ_WORK* gmBossFinalTargetMark(GM_OBJ_WORK* body) {
  GM_VEC3 at{};
  if (!body || !gmBossFinalTrailRead(body, &at)) {
    GM_PLY_WORK* lead = gmPlyOfSlot(0);
    if (!body || !lead) return nullptr;
    at = lead->obj.pos;
  }
  R4mMark* m = r4mMake(body, 32, 35, at);
  if (!m) return nullptr;
  m->eff.obj.main2 = r4mTargetMain;
  return &m->eff.obj;
}

// Makes the hidden object that times one spark; the first effect is lit when its step runs. The
// row indexes kR4mSparks, so values outside 0 to 2 are refused.
GM_OBJ_WORK* gmBossFinalSpark(GM_OBJ_WORK* body, int32_t row) {
  if (!body || row < 0 || row > 2) return nullptr;
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4mSpark), nullptr);
  if (!e) return nullptr;
  auto* s = reinterpret_cast<R4mSpark*>(e);
  e->obj.flags |= kGmObjNoCull;
  e->obj.dispFlags |= kGmDispHidden;
  s->body = gmObjHandle(body);
  s->row = row;
  e->obj.main2 = r4mSparkMain;
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalMark(GM_OBJ_WORK* body, int32_t effect, int32_t shadow, const GM_VEC3& at) {
  R4mMark* m = r4mMake(body, effect, shadow, at);
  return m ? &m->eff.obj : nullptr;
}

GM_OBJ_WORK* gmBossFinalDropMark(GM_OBJ_WORK* body, float targetX) {
  if (!body) return nullptr;
  const GM_MAP_COLL& bounds = gmCameraBounds();
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const GM_VEC3 at{targetX, gmBossFinalBody(body)->groundY - kR4mDropAbove, lead ? lead->obj.pos.z : body->pos.z};
  R4mMark* m = r4mMake(body, 32, 35, at);
  if (!m) return nullptr;
  m->kind = 1;
  m->centre = float(bounds.left + bounds.right) / 2.0f;
  m->target = targetX;
  m->side = int32_t(gmRand() & 1u);
  // Moves the marker from the target to the start of its sweep, so it doesn't give the drop point
  // away before the first step.
  m->eff.obj.pos.x = gmBossFinalDropMarkX(m->centre, m->target, m->side, 0, kDropSweepFrames);
  m->eff.obj.main2 = r4mSweepMain;
  return &m->eff.obj;
}

}  // namespace gm::row4
