/*
 * Runs a platform whose solid top vanishes and returns, through a second main chosen at creation.
 * The repeating kind works out its phase afresh from the stage frame on each call, so it keeps no
 * clock of its own. The one-shot kind goes from waiting for a player, through a countdown, to a
 * fall that counts its own frames. Both use the phase field to tell when a motion must be
 * restarted, and the solid's owner to switch the top on and off.
 */
#include "game/gimmicks/machinery/gmGmkTimedPlatform.h"

#include <algorithm>
#include <cmath>

#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"

namespace {

struct TimedSet {
  const GM_MODEL* set;
  int32_t count;
};
TimedSet gTimedSets[kGmGmkTimedPlatformSets] = {};

constexpr uint16_t kTimedOneShot = 0x4;
constexpr uint16_t kTimedQuick = 0x8;
constexpr uint32_t kTimedFallRuns = 0x1;
constexpr int32_t kTimedDepthEntry = 2;
constexpr float kTimedDepthBack = 32.0f;
constexpr uint32_t kTimedNoCarry = 0x4000;
constexpr uint32_t kTimedDispFlags = 0x400000;
constexpr int32_t kTimedWaitFrames = 60, kTimedWaitFramesQuick = 25;
constexpr int32_t kTimedMotionSink = 0, kTimedMotionRise = 1, kTimedMotionFall = 2;

// By (flags & 4 ? 2 : 0) + (flags & 8 ? 1 : 0).
constexpr GM_GMK_TIMED_TIMING kTimedTimings[4] = {
    {60.0f, 0.1f, 74, 64.0f, 3.857143f, 30, 2.0f, 20, 0.0f, 0.0f},
    {4.0f, 1.5f, 10, 8.0f, 9.0f, 10, 6.0f, 6, 0.0f, 0.0f},
    {60.0f, 1.0f / 60.0f, 0, 64.0f, 0.0f, 0, 1.0f, 0, 0.0f, 1.0f},
    {4.0f, 0.25f, 0, 8.0f, 0.0f, 0, 2.0f, 0, 0.01f, 1.0f},
};

GM_GMK_TIMED_PLATFORM* timedOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_TIMED_PLATFORM>(o); }

int32_t timedSetOf(const GM_EVT_REC* rec) {
  if (!rec) return -1;
  for (int32_t k = 0; k < kGmGmkTimedPlatformSets; ++k)
    if (kGmGmkTimedPlatformTypes[k] == rec->type) return k;
  return -1;
}

// Motion m from frame 0, the model's speeds 0: the frames are set by hand.
void timedMotion(GM_OBJ_WORK* o, int32_t motion) {
  gmGmkSetMotion(o, motion, false);
  if (GM_MODEL* m = o->model) {
    m->motionSpeed[0] = m->motionSpeed[1] = 0.0f;
    m->motionFrame[0] = 0.0f;
  }
}

void timedFrame(GM_OBJ_WORK* o, float frame) {
  if (GM_MODEL* m = o->model) {
    m->motionFrame[0] = frame;
    m->texAnimFrame = frame;
  }
}

void timedSolidOn(GM_GMK_TIMED_PLATFORM* w) { w->so.solid.owner = &w->so.obj; }
// The height goes to 0 along with the owner, so that timedSolidGrow has to build the top up again,
// one unit a call, once it is back on.
void timedSolidOff(GM_GMK_TIMED_PLATFORM* w) {
  w->so.solid.owner = nullptr;
  w->so.solid.height = 0;
}
void timedSolidGrow(GM_GMK_TIMED_PLATFORM* w) {
  GM_SOLID& s = w->so.solid;
  if (s.owner && s.height < kGmGmkTimedPlatformHeight) ++s.height;
}

// A phase's entry: the phase, motion m from frame 0.
bool timedEnter(GM_GMK_TIMED_PLATFORM* w, int32_t phase, int32_t motion) {
  // Leaving early while the phase is unchanged lets the phase functions run each frame without
  // throwing the motion back to frame 0.
  if (w->phase == phase) return false;
  w->phase = phase;
  timedMotion(&w->so.obj, motion);
  return true;
}

void timedRest(GM_GMK_TIMED_PLATFORM* w) {
  if (timedEnter(w, kGmGmkTimedRest, kTimedMotionSink)) {
    w->so.obj.dispFlags &= ~(kGmDispLoop | kGmDispEnded);
    timedSolidOn(w);
  }
}

void timedSink(GM_GMK_TIMED_PLATFORM* w, float t) {
  timedEnter(w, kGmGmkTimedSink, kTimedMotionSink);
  const GM_GMK_TIMED_TIMING& k = w->timing;
  // x counts from the start of the sink. The first stage ends on motion frame 6 in both cyclic
  // variants (60 x 0.1 and 4 x 1.5), hence the 6 added in the second. In the slow one x = 70 gives
  // 10 x 3.857143 + 6, about frame 44.6.
  const float x = t - w->rest;
  if (x <= k.a) {
    timedFrame(&w->so.obj, x * k.b);
  } else {
    timedFrame(&w->so.obj, (x - k.a) * k.r1 + 6.0f);
  }
  if (x >= k.c) {
    timedSolidOff(w);
  } else {
    timedSolidOn(w);
  }
}

void timedGone(GM_GMK_TIMED_PLATFORM* w) {
  if (timedEnter(w, kGmGmkTimedGone, kTimedMotionRise)) timedSolidOff(w);
}

void timedRise(GM_GMK_TIMED_PLATFORM* w, float t) {
  timedEnter(w, kGmGmkTimedRise, kTimedMotionRise);
  const GM_GMK_TIMED_TIMING& k = w->timing;
  const float x = t - (w->gone + w->rest + float(k.sink));
  timedFrame(&w->so.obj, k.r2 * x);
  // In the slow variant the solid comes on at x = 20 of a 30-frame rise. Its height then still
  // needs 17 frames, so it becomes full only during the next rest.
  if (x >= float(k.s1)) {
    timedSolidOn(w);
  } else {
    timedSolidOff(w);
  }
}

bool timedRiderIsPlayer(const GM_GMK_TIMED_PLATFORM* w) {
  const GM_OBJ_WORK* r = gmObjGet(w->so.solid.rider);
  return r && r->kind == kGmObjKindPlayer;
}

void timedFallStart(GM_GMK_TIMED_PLATFORM* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  w->fallFlag &= ~kTimedFallRuns;
  // gmGmkTimedPlatformFalling takes the ended bit as the end of the fall motion, so one left over
  // from earlier must not survive into it.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  w->phase = kGmGmkTimedFall;
  timedMotion(o, kTimedMotionFall);
  w->time = 0;
}

void timedFall(GM_GMK_TIMED_PLATFORM* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_GMK_TIMED_TIMING& k = w->timing;
  const float x = float(++w->time);
  if (x <= k.a) {
    timedFrame(o, x * k.b);
    timedSolidOn(w);
  } else if (GM_MODEL* m = o->model) {
    // Past the first stage the motion runs by itself: it starts at speed r2, then gains r3 each
    // frame and is held at s2 or more. The quick fall goes 2.0, 2.01, 2.02 and so on.
    if (!(w->fallFlag & kTimedFallRuns)) {
      w->fallFlag |= kTimedFallRuns;
      m->motionSpeed[0] = k.r2;
    } else {
      m->motionSpeed[0] = std::max(m->motionSpeed[0] + k.r3, k.s2);
    }
  } else {
    // With no model there is no motion to start, but the bit must still be set, since the fall
    // cannot end without it.
    w->fallFlag |= kTimedFallRuns;
  }
  if (x >= k.c) {
    timedSolidOff(w);
  } else {
    timedSolidOn(w);
  }
}

}  // namespace

const GM_GMK_TIMED_TIMING& gmGmkTimedPlatformTiming(uint16_t flags) {
  return kTimedTimings[((flags & kTimedOneShot) ? 2 : 0) + ((flags & kTimedQuick) ? 1 : 0)];
}

void gmGmkTimedPlatformSetModels(int32_t k, const GM_MODEL* set, int32_t count) {
  if (k < 0 || k >= kGmGmkTimedPlatformSets) return;
  gTimedSets[k] = TimedSet{set, set ? count : 0};
}

GM_OBJ_WORK* gmGmkTimedPlatformCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_TIMED_PLATFORM* w = gmGmkCreate<GM_GMK_TIMED_PLATFORM>(rec, x, y, GM_GMK_CREATE{.dispSet = kTimedDispFlags});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t k = timedSetOf(rec);
  if (k >= 0 && gmGmkAttachModel(o, &w->model, gTimedSets[k].set, gTimedSets[k].count, 0, -1)) {
    gmGmkBindSlotMotions(o->model, kGmGmkTimedPlatformMotionSlot);
  }
  timedMotion(o, kTimedMotionSink);
  o->pos.z = gmDepthEntry(kTimedDepthEntry) - kTimedDepthBack;
  w->so.stageFlags |= kTimedNoCarry;
  const uint16_t flags = rec ? rec->flags : 0;
  w->timing = gmGmkTimedPlatformTiming(flags);
  w->phaseSlot = std::clamp<int32_t>(rec ? int8_t(rec->param[0]) : 0, 0, 31);
  w->restKind = flags & 3;
  // restKind 0 gives 300 frames of rest and 3 gives 120. With 300 the slow cyclic variant is gone
  // for 150, and its cycle is 150 + 300 + 74 + 30 = 554 frames.
  w->rest = std::round(float((3 - w->restKind) * 60 + 120));
  w->gone = std::round(w->rest / 2.0f);
  w->cycle = std::round(w->gone + w->rest + float(w->timing.sink) + float(w->timing.rise));
  // In a 554-frame cycle slot 0 starts 537 frames ahead (554 x 31 / 32, rounded) and slot 31
  // starts 0 ahead.
  w->offset = std::round(w->cycle * float(31 - w->phaseSlot) / 32.0f);
  w->phase = kGmGmkTimedNone;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = -32;
  s.boxTop = -1;
  s.width = 64;
  s.height = kGmGmkTimedPlatformHeight;
  gmGmkSolidBlock(&s);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  if (flags & kTimedOneShot) {
    w->trigger = 0;
    o->main2 = gmGmkTimedPlatformWait;
  } else {
    o->main2 = gmGmkTimedPlatformCycle;
    // Run once now so that phase, motion frame and solid already fit the stage frame when the
    // platform appears in mid-cycle.
    gmGmkTimedPlatformCycle(o);
  }
  return o;
}

float gmGmkTimedPlatformTime(const GM_GMK_TIMED_PLATFORM* w, uint32_t frame) {
  // The remainder of v by the cycle. With a cycle of 554 and an offset of 537, frame 100 gives v =
  // 1191, less 2 x 554, so 83, which lies in the rest phase.
  const float v = float(frame) + w->cycle + w->offset;
  return v - w->cycle * std::trunc(v / w->cycle);
}

void gmGmkTimedPlatformCycle(GM_OBJ_WORK* o) {
  GM_GMK_TIMED_PLATFORM* w = timedOf(o);
  const float t = gmGmkTimedPlatformTime(w, uint32_t(gmStageFrame));
  const float sink = float(w->timing.sink);
  if (t < w->rest) {
    timedRest(w);
  } else if (t < w->rest + sink) {
    timedSink(w, t);
  } else if (t < w->rest + sink + w->gone) {
    timedGone(w);
  } else {
    timedRise(w, t);
  }
  timedSolidGrow(w);
}

void gmGmkTimedPlatformWait(GM_OBJ_WORK* o) {
  GM_GMK_TIMED_PLATFORM* w = timedOf(o);
  // A trigger of 0 means that no player has set the platform off yet. After that the count of 60
  // or 25 runs on even if the player steps off.
  if (w->trigger == 0) {
    if (timedRiderIsPlayer(w)) {
      const uint16_t flags = w->so.rec ? w->so.rec->flags : 0;
      w->trigger = (flags & kTimedQuick) ? kTimedWaitFramesQuick : kTimedWaitFrames;
    }
  } else if (--w->trigger == 0) {
    o->main2 = gmGmkTimedPlatformFalling;
  }
  timedSolidGrow(w);
}

void gmGmkTimedPlatformFalling(GM_OBJ_WORK* o) {
  GM_GMK_TIMED_PLATFORM* w = timedOf(o);
  if (w->phase != kGmGmkTimedFall) timedFallStart(w);
  timedFall(w);
  // The fall ends with its motion, and never before the solid is gone: a
  // short motion (or none, undrawn) would otherwise leave the top standing.
  const bool motionDone = !o->model || (o->dispFlags & kGmDispEnded);
  if ((w->fallFlag & kTimedFallRuns) && motionDone && !w->so.solid.owner) o->main2 = nullptr;
  timedSolidGrow(w);
}
