/*
 * Keeps one storm whose wind drives everything else here. Boundaries and triggers don't touch the
 * wind: they leave a request in the controller, found through gSandstorm, and sandMain takes it up
 * on its next run. From there the wind steps toward the new area's value, and the level derived
 * from it picks the sound, the veils' timing and alpha, the dust clouds and the push on the
 * players. The request and wind steps have to run first, since the later ones read the wind they
 * leave behind.
 */
#include "game/gimmicks/zone/gmGmkSandstorm.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

// Area 0 is calm, 1 to 4 blow right and 5 to 8 left. gmGmkSandstormLevel scans each half from its
// first entry, so both halves must stay sorted from weak to strong.
const float gmSandWindTable[kGmGmkSandAreas] = {0.0f, 1.0f, 1.5f, 2.0f, 2.5f, -0.5f, -1.0f, -1.5f, -2.0f};

// Row 1 reads: a spawner waits 15 plus 0 to 15 frames, a veil holds 30 plus 0 to 31, at most 7 are
// alive, alpha 0.6. The masks are ANDed with a random number, so they must be a power of two minus
// 1 to give an unbroken range.
const GM_GMK_SAND_LEVEL gmSandLevelTable[kGmGmkSandAreas] = {
    {-1, 0, 0, 0, 0, 1.0f},   {15, 15, 30, 31, 7, 0.6f},  {10, 15, 30, 31, 11, 0.7f},
    {10, 15, 40, 31, 13, 0.85f}, {10, 15, -1, 0, 16, 1.0f}, {15, 15, 30, 31, 7, 0.5f},
    {15, 15, 30, 15, 9, 0.6f},  {10, 15, 35, 31, 11, 0.75f}, {10, 15, 40, 31, 13, 0.9f}};

namespace {

// Vertical push by level, used by sandPush only under gravity. Negative is up.
constexpr float kSandLift[kGmGmkSandAreas] = {0.0f, -0.01f, -0.02f, -0.03f, -0.04f, -0.005f, -0.01f, -0.015f, -0.02f};
// Three shuffles of the 16 veil slots in a row. The two spawners walk it from different places, 0
// and 24, so veils don't appear in slot order.
constexpr int32_t kSandOrder[48] = {7,  10, 3, 13, 4, 11, 5,  8, 0, 15, 1,  12, 2,  14, 6, 9,
                                    12, 2,  13, 3, 8, 1,  10, 7, 6, 15, 5,  14, 0,  11, 4, 9,
                                    6,  11, 2, 13, 4, 12, 0,  8, 3, 7,  10, 1,  15, 5,  9, 14};
constexpr float kSandFadeFrames = 16.0f;
// One sixteenth a frame: a full fade between silence and 1 takes 16 frames.
constexpr float kSandCueStep = 0.0625f;
constexpr int32_t kSandDustZone = 2;
constexpr uint32_t kSandCarried = 0x400;
constexpr uint32_t kSandLeftState = 0x4;

GM_GMK_ONE<GM_GMK_SANDSTORM> gSandstorm;

// The 16-bit result of the second sequence, masked.
int32_t sandRand(int32_t mask) { return int32_t(gmRand2() & uint32_t(mask)); }

// The strong cue plays for winds above 1.5 to the right and beyond -1.0 to the left; other winds
// that aren't 0 get the weak cue.
bool sandStrongLevel(int32_t level) { return level == 3 || level == 4 || level == 7 || level == 8; }

// A player in one of these states gets neither the push nor new foot dust, because sandPush skips
// both together.
bool sandPushExcluded(int32_t s) {
  return s == 10 || s == 19 || s == 20 || s == 22 || s == 24 || s == 31 || s == 33 || (s >= 46 && s <= 57) ||
         s == 73 || s > 101;
}

// Fits the live veils to a new level. Holds already within the new range are kept; endless or
// longer ones are drawn again. Going from level 4 to level 1, an endless veil gets 30 to 61
// frames. The calm row gives 0, so holding veils start fading out at their next step.
void sandRehold(GM_GMK_SANDSTORM* w, const GM_GMK_SAND_LEVEL& r) {
  for (int i = 0; i < kGmGmkSandVeils; ++i) {
    if (!(w->liveMask & (1u << i))) continue;
    GM_GMK_SAND_VEIL& v = w->veil[i];
    if (r.holdBase == -1) {
      v.hold = -1;
    } else if (v.hold == -1 || v.hold > r.holdBase + r.holdMask) {
      v.hold = r.holdBase + sandRand(r.holdMask);
    }
  }
}

// Brings one free slot to life, or returns false when the level's limit is reached or 16 entries
// of the order hold no free slot. The caller then tries again on the next frame.
bool sandVeilSpawn(GM_GMK_SANDSTORM* w, int spawner, const GM_GMK_SAND_LEVEL& r) {
  if (w->liveCount >= r.maxVeils) return false;
  for (int tries = 0; tries < kGmGmkSandVeils; ++tries) {
    const int32_t slot = kSandOrder[w->orderPos[spawner]];
    // The position moves on even past a slot in use, so the next call doesn't test the same entry
    // first.
    w->orderPos[spawner] = (w->orderPos[spawner] + 1) % 48;
    if (w->liveMask & (1u << slot)) continue;
    GM_GMK_SAND_VEIL& v = w->veil[slot];
    // The hold is drawn now but only counts down once the fade-in is over.
    v.hold = r.holdBase == -1 ? -1 : r.holdBase + sandRand(r.holdMask);
    v.fade = 0.0f;
    v.phase = 1;
    w->veilModel[slot].colorMul[3] = 0.0f;
    ++w->liveCount;
    w->liveMask |= 1u << slot;
    return true;
  }
  return false;
}

void sandVeilStep(GM_GMK_SANDSTORM* w) {
  const float a = gmSandLevelTable[gmGmkSandstormLevel(w->wind)].alpha;
  const float dt = gmObjSys.timeStep;
  for (int i = 0; i < kGmGmkSandVeils; ++i) {
    if (!(w->liveMask & (1u << i))) continue;
    GM_GMK_SAND_VEIL& v = w->veil[i];
    float& alpha = w->veilModel[i].colorMul[3];
    if (v.phase == 1) {
      v.fade = std::max(v.fade + dt, 0.0f);
      if (v.fade >= kSandFadeFrames) {
        v.phase = 2;
        // Set once here: a holding veil keeps this alpha even if the level changes meanwhile.
        alpha = a;
      } else {
        alpha = v.fade * a / kSandFadeFrames;
      }
    } else if (v.phase == 2) {
      if (v.hold != -1) {
        // The value before the decrement decides, so a hold of 30 lasts 30 calls, and 1 or 0 both
        // end on this one. Testing for -1 first keeps endless veils out of the countdown.
        const int32_t was = v.hold--;
        if (was <= 1) {
          v.phase = 3;
          v.fade = kSandFadeFrames;
        }
      }
    } else if (v.phase == 3) {
      v.fade = std::max(v.fade - dt, 0.0f);
      if (v.fade <= 0.0f) {
        v.phase = 0;
        alpha = 0.0f;
        // Mask and count must change together: sandVeilSpawn trusts the count for its limit and
        // the mask for free slots.
        w->liveMask &= ~(1u << i);
        --w->liveCount;
      } else {
        alpha = v.fade * a / kSandFadeFrames;
      }
    }
  }
}

// Starts from the volume the cue has now, so a fade that turns round midway goes on from there
// without a jump.
void sandCueFade(GS_SND_CUE* cue, float* volume, float* step, bool in, uint32_t flag, GM_OBJ_WORK* o) {
  *volume = cue ? cue->fade.baseVolume : 0.0f;
  *step = in ? kSandCueStep : -kSandCueStep;
  o->word[0].u |= flag;
}

// Chooses anew each frame which cue rises and which falls, then moves both by one step in the loop
// below. The fading flags are cleared first, so only the current level's choice can set them.
void sandSound(GM_GMK_SANDSTORM* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->word[0].u &= ~(kGmGmkSsStrongFading | kGmGmkSsWeakFading);
  const int32_t level = gmGmkSandstormLevel(w->wind);
  const bool weakOn = gmGmkCueBusy(w->weakCue) != 0, strongOn = gmGmkCueBusy(w->strongCue) != 0;
  if (level == 0) {
    if (weakOn) sandCueFade(w->weakCue, &w->weakVolume, &w->weakStep, false, kGmGmkSsWeakFading, o);
    if (strongOn) sandCueFade(w->strongCue, &w->strongVolume, &w->strongStep, false, kGmGmkSsStrongFading, o);
  } else if (!sandStrongLevel(level)) {
    if (!weakOn) {
      gmGmkCuePlay(&w->weakCue, "Sandstorm02");
      // Silenced right after the start, so the fade-in begins at 0.
      gmBossSetFade(w->weakCue, 0.0f);
    }
    sandCueFade(w->weakCue, &w->weakVolume, &w->weakStep, true, kGmGmkSsWeakFading, o);
    if (strongOn) sandCueFade(w->strongCue, &w->strongVolume, &w->strongStep, false, kGmGmkSsStrongFading, o);
  } else {
    if (!strongOn) {
      gmGmkCuePlay(&w->strongCue, "Sandstorm01");
      gmBossSetFade(w->strongCue, 0.0f);
    }
    sandCueFade(w->strongCue, &w->strongVolume, &w->strongStep, true, kGmGmkSsStrongFading, o);
    if (weakOn) sandCueFade(w->weakCue, &w->weakVolume, &w->weakStep, false, kGmGmkSsWeakFading, o);
  }
  struct Pair {
    GS_SND_CUE* cue;
    float* volume;
    float* step;
    uint32_t flag;
  };
  // The pairs copy the cue pointers, so they must be built after the gmGmkCuePlay calls above,
  // which are handed the pointers' addresses.
  for (const Pair& c : {Pair{w->weakCue, &w->weakVolume, &w->weakStep, kGmGmkSsWeakFading},
                        Pair{w->strongCue, &w->strongVolume, &w->strongStep, kGmGmkSsStrongFading}}) {
    if (o->word[0].u & c.flag) {
      *c.volume += *c.step;
      if (*c.step > 0.0f && *c.volume >= 1.0f) {
        *c.volume = 1.0f;
        o->word[0].u &= ~c.flag;
      } else if (*c.step < 0.0f && *c.volume <= 0.0f) {
        *c.volume = 0.0f;
        o->word[0].u &= ~c.flag;
        // The stop comes before the volume goes back to 1; the other way round, the cue would be
        // turned up while still playing.
        if (c.cue) gsSndStopCue(c.cue, 0);
        *c.volume = 1.0f;
        gmBossSetFade(c.cue, 1.0f);
        continue;
      }
    }
    if (gmGmkCueBusy(c.cue)) gmBossSetFade(c.cue, *c.volume);
  }
}

// Sends one cloud in from the upwind edge. The weakest level of either direction, 1 and 5, gets
// none.
void sandDustCloud(GM_GMK_SANDSTORM* w) {
  const int32_t level = gmGmkSandstormLevel(w->wind);
  const bool right = level >= 2 && level <= 4, left = level >= 6 && level <= 8;
  if (!right && !left) return;
  const int32_t column = right ? 16 : 15;
  GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, kSandDustZone);
  if (!e) return;
  GM_OBJ_WORK& c = e->obj;
  c.moveFlags = (c.moveFlags & ~0x2080u) | 0x8100u;
  c.main = gmObjKillAfterMotion;
  // A draw of 0 counts as 1: the reciprocal stays bounded.
  const float r1 = float(std::max(sandRand(31), 1)), r2 = float(std::max(sandRand(31), 1));
  // The random share adds between 1/31 and 1 to the wind: at wind 2 the speed lies between about
  // 5.1 and 7.5.
  c.speed.x = (1.0f / r1 + w->wind) * 2.5f;
  // The stronger the wind, the flatter the drift. The reciprocal is above 0, so the divisor can't
  // be 0.
  c.speed.y = 0.5f / (1.0f / r2 + std::fabs(w->wind));
  // Size grows with the wind: to the right 1.5 gives 1, 2.0 gives 2 and 2.5 gives 3; to the left
  // -1 gives 1 and -2 gives 2.5. The clamp holds weaker winds at 1.
  const float g = right ? (w->wind - 1.5f) / (2.5f - 1.5f) * 2.0f : (w->wind + 1.0f) / (-2.0f + 1.0f) * 1.5f;
  const float s = std::clamp(1.0f + g, 1.0f, 3.0f);
  c.scale = GM_VEC3{s, s, s};
  const float zoom = gmCameraMgr.zoom;
  // Starts 16 outside the view on the side the wind comes from.
  c.pos.x = right ? gmScrollOriginX() - 16.0f : gmScrollOriginX() + 383.0f * zoom + 16.0f;
  const float r3 = float(sandRand(63)), r4 = float(sandRand(63));
  // The first draw spreads the height over the view plus 64 above it, the second adds 0 to 63. At
  // zoom 1 that is -64 to 278 from the top of the view.
  c.pos.y = (215.0f * zoom + 64.0f) / 63.0f * r3 + gmScrollOriginY() - 64.0f + r4;
  c.viewMargin = 80;
  c.viewLeftIn = c.viewTopIn = c.viewRightOut = c.viewBottomOut = 0;
  c.killTest = gmObjOutOfView;
}

// Tested both to start foot dust and to keep it, so the dust is stopped once the player leaves
// these states.
bool sandDustState(int32_t s) { return s == 0 || (s >= 3 && s <= 8); }

// Swaps the main function so that the stop isn't repeated, and frees the slot at once.
// sandPlayerDust can then start new dust while this object still exists.
void sandPlayerDustStop(GM_OBJ_WORK* e) {
  gmObjEffectStop(e);
  e->main = gmEffFollowParent;
  if (GM_GMK_SANDSTORM* w = gSandstorm.get()) {
    for (GM_OBJ_HANDLE& h : w->dust)
      if (h == e->handle) h = {};
  }
}

void sandPlayerDustMain(GM_OBJ_WORK* e) {
  GM_GMK_SANDSTORM* w = gSandstorm.get();
  GM_OBJ_WORK* po = gmObjGet(e->parent);
  const GM_PLY_WORK* p = po && po->kind == kGmObjKindPlayer ? gmPlyWork(po) : nullptr;
  const int32_t column = e->word[2].i;
  // Column 27 belongs to wind blowing right and 26 to wind blowing left, so dust of the wrong
  // direction stops when the wind turns.
  if (!p || !w || w->wind == 0.0f || !sandDustState(p->state) || (column == 27 && w->wind < 0.0f) ||
      (column == 26 && w->wind > 0.0f)) {
    sandPlayerDustStop(e);
  }
  if ((e->dispFlags & kGmDispEnded) || !e->effect) e->flags |= kGmObjKill;
  if (po) {
    // Copied every frame so the dust tilts with the ground the player runs on.
    e->angle[2] = po->angle[2];
    e->moveAngle = po->moveAngle;
  }
}

// Covers dust that ends without passing through sandPlayerDustStop: its slot is cleared here too,
// before the common effect cleanup runs.
void sandPlayerDustDestroy(GS_TASK_HEAD* head) {
  auto* e = static_cast<GM_OBJ_WORK*>(head->extra);
  if (GM_GMK_SANDSTORM* w = gSandstorm.get(); w && e) {
    for (GM_OBJ_HANDLE& h : w->dust)
      if (h == e->handle) h = {};
  }
  gmGmkEffectDestroy(head);
}

void sandPlayerDust(GM_GMK_SANDSTORM* w, int slot, GM_PLY_WORK* p) {
  // One dust object a player; the handle in the slot blocks a second one while the first is live.
  if (gmObjGet(w->dust[slot]) || w->veilLevel == 0 || !sandDustState(p->state)) return;
  const int32_t column = w->veilLevel >= 1 && w->veilLevel <= 4 ? 27 : 26;
  GM_EFF_WORK* e = gmEffSpawnZone(column, &p->obj, kSandDustZone);
  if (!e) return;
  // Remembered for sandPlayerDustMain, which compares it with the wind's direction.
  e->obj.word[2].i = column;
  gmEffSetOffset(e, 0.0f, 16.0f, 0.0f);
  e->obj.pauseLevel = 2;
  e->obj.main = sandPlayerDustMain;
  e->obj.task->destroy = sandPlayerDustDestroy;
  w->dust[slot] = gmObjHandle(&e->obj);
}

// Adds the wind to the movement of both players for this frame, leaving their own speeds alone.
void sandPush(GM_GMK_SANDSTORM* w) {
  const int32_t level = gmGmkSandstormLevel(w->wind);
  for (int s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!p || (p->status & kSandCarried) || sandPushExcluded(p->state)) continue;
    GM_OBJ_WORK& o = p->obj;
    float px, py;
    // With this flag the push is horizontal at 1.5 times the wind, so wind 2 moves the player 3.
    // Without it the push follows the ground angle: on a 30 degree slope wind 2 gives about 1.73
    // across and 1.0 down.
    if (o.moveFlags & 0x10u) {
      px = w->wind * 1.5f;
      py = (o.moveFlags & kGmMoveGravity) ? kSandLift[level] : 0.0f;
    } else {
      px = qxCosAngle(o.angle[2]) * w->wind;
      py = qxSinAngle(o.angle[2]) * w->wind;
      sandPlayerDust(w, s, p);
    }
    // The push is this frame's extra movement (taken with the move).
    if (!(o.moveFlags & kGmMoveNoMoveCb)) {
      o.rideDisp.x += px;
      o.rideDisp.y += py;
    }
  }
}

// Turns a waiting request into the start of a change. Asking for the current area does nothing.
void sandRequestStep(GM_GMK_SANDSTORM* w) {
  if (w->requestedArea == w->area) return;
  const bool sameSide = w->requestSide != -1 && w->requestSide == w->lastSide;
  const bool refused = sameSide && ((w->requestSide == 0 && !(w->requestLine < w->lastLine)) ||
                                    (w->requestSide == 1 && !(w->requestLine > w->lastLine)));
  if (refused) {
    // Drops the refused request; otherwise it would be tested again on the next frame.
    w->requestedArea = w->area;
    w->requestLine = -1.0f;
    w->requestSide = -1;
    return;
  }
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool fromCalm = w->wind == 0.0f;
  // Kept for the whole change: it sets the step size and tells whether the wind has passed through
  // 0.
  w->startWind = w->wind;
  o->word[0].u = (o->word[0].u | kGmGmkSsChanging) & ~kGmGmkSsMayCross;
  w->lastLine = w->requestLine;
  // The area indexes the nine-entry tables, and requests arrive unchecked.
  w->area = std::clamp(w->requestedArea, 0, kGmGmkSandAreas - 1);
  w->requestedArea = w->area;
  w->lastSide = w->requestSide;
  if (fromCalm && w->area != 0) {
    gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
    gmGmkRumble(1, kGmGmkRumbleStrength, 30.0f);
  }
}

// Moves the wind by a fifteenth of the whole difference, held between 0.05 and 0.2 a frame. From 0
// to 1 takes steps of about 0.067; from 1 to 1.5 the step is raised to 0.05, about 10 frames.
void sandWindStep(GM_GMK_SANDSTORM* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (!(o->word[0].u & kGmGmkSsChanging)) return;
  const float target = gmSandWindTable[w->area];
  float step = (target - w->startWind) / 15.0f;
  if (step != 0.0f) {
    const float size = std::clamp(std::fabs(step), 0.05f, 0.2f);
    step = step > 0.0f ? size : -size;
  }
  w->wind += step;
  // The wind may change sign only when no veil is alive, because sandMain can't mirror the veils
  // before that. Until then it is held at 0, where no veils spawn and the calm row makes the live
  // ones fade out.
  if (w->liveCount == 0) o->word[0].u |= kGmGmkSsMayCross;
  const bool crossed = (w->wind > 0.0f && w->startWind < 0.0f) || (w->wind < 0.0f && w->startWind > 0.0f);
  if (!(o->word[0].u & kGmGmkSsMayCross) && w->liveCount > 0 && crossed) w->wind = 0.0f;
  // Landing exactly on the target matters, since the table values are also the level limits: 1.5
  // is level 2, but an overshoot to 1.52 would count as level 3.
  if ((step > 0.0f && target <= w->wind) || (step < 0.0f && target >= w->wind) || step == 0.0f) {
    w->wind = target;
    w->veilLevel = w->area;
    o->word[0].u &= ~kGmGmkSsChanging;
    sandRehold(w, gmSandLevelTable[w->area]);
    return;
  }
  const int32_t level = gmGmkSandstormLevel(w->wind);
  if (level != w->veilLevel) {
    sandRehold(w, gmSandLevelTable[level]);
    w->veilLevel = level;
  }
}

void sandMain(GM_OBJ_WORK* o) {
  GM_GMK_SANDSTORM* w = gmGmkWork<GM_GMK_SANDSTORM>(o);
  o->pos.x = gmCameraViewCenterX();
  o->pos.y = gmCameraViewCenterY();
  sandRequestStep(w);
  sandWindStep(w);
  sandSound(w);
  // All veils share this mirror flag, so it turns only when none would be seen flipping.
  if (w->liveCount == 0) {
    if (w->wind > 0.0f) o->dispFlags |= kGmDispMirrorX;
    if (w->wind < 0.0f) o->dispFlags &= ~kGmDispMirrorX;
  }
  const GM_GMK_SAND_LEVEL& r = gmSandLevelTable[gmGmkSandstormLevel(w->wind)];
  if (w->wind == 0.0f) {
    // Emptied in calm air, so both spawners try at once when the wind returns.
    w->spawnCounter[0] = w->spawnCounter[1] = 0;
  } else if (r.intervalBase != -1) {
    for (int s = 0; s < 2; ++s) {
      if (--w->spawnCounter[s] > 0) continue;
      // A failed spawn waits 1 frame instead of a full interval.
      w->spawnCounter[s] = sandVeilSpawn(w, s, r) ? r.intervalBase + sandRand(r.intervalMask) : 1;
    }
  }
  sandVeilStep(w);
  if (w->wind != 0.0f) {
    if (--w->cloudTimer <= 0) {
      sandDustCloud(w);
      // Rounding up keeps the divisor at 1 or more however weak the wind. At wind 2 the next try
      // comes after 15 to 30 frames, whether or not this one made a cloud.
      w->cloudTimer = sandRand(15) + int32_t(30.0f / std::ceil(std::fabs(w->wind)));
    }
    sandPush(w);
  }
}

// Veils are drawn at the controller's position, which sandMain keeps at the view's centre. The
// draw call gets a copy of the flags, so the object's own stay as they are for the next veil.
void sandDraw(GM_OBJ_WORK* o) {
  GM_GMK_SANDSTORM* w = gmGmkWork<GM_GMK_SANDSTORM>(o);
  for (int i = 0; i < kGmGmkSandVeils; ++i) {
    if (!(w->liveMask & (1u << i)) || !gmGmkSecondModelLive(&w->veilModel[i])) continue;
    uint32_t flags = o->dispFlags;
    gmModelDraw(&o->pos, &w->veilModel[i], o->angle, &o->scale, &flags);
  }
}

void sandDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_SANDSTORM* w = gmGmkWork<GM_GMK_SANDSTORM>(o);
    for (GM_MODEL& m : w->veilModel) gmModelReleaseAnims(&m);
    gmGmkCueRelease(&w->strongCue);
    gmGmkCueRelease(&w->weakCue);
    // From here on gmGmkSandstorm returns null and requests are dropped.
    gSandstorm.forget(o);
  }
  gmStageObjRelease(head);
}

// The players a boundary counts: the lead, and the partner online below
// stage 28; a carried player is skipped.
bool sandCounted(const GM_PLY_WORK* p) {
  if (!p || (p->status & kSandCarried)) return false;
  return p->slot == 0 || (p->slot == 1 && gmStageNo < 28 && (gmGameFlags & kGmGfOnline));
}

// Asks for a new area only when the counted players are all on one side. With two counted and only
// the lead across, nothing happens until the partner follows. A player exactly on the line counts
// as right of it.
void sandBoundaryMain(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  const float line = o->word[1].f;
  uint32_t& word = o->word[0].u;
  uint32_t counted = 0;
  for (int s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!sandCounted(p)) continue;
    const uint32_t bit = 1u << s;
    counted |= bit;
    if ((word & bit) && p->obj.pos.x >= line) word &= ~bit;
    if (!(word & bit) && p->obj.pos.x < line) word |= bit;
  }
  // With nobody counted the last state stays, so an absent player isn't taken for a crossing.
  if (!counted) return;
  const uint32_t left = word & counted;
  // The state bit remembers the side last reported, so one crossing sends one request.
  if (left == counted && !(word & kSandLeftState)) {
    gmGmkSandstormRequest(gmGmkSandBoundaryLeftArea(flags), 0, line);
    word |= kSandLeftState;
  } else if (left == 0 && (word & kSandLeftState)) {
    gmGmkSandstormRequest(gmGmkSandBoundaryRightArea(flags), 1, line);
    word &= ~kSandLeftState;
  }
}

// Checks the lead once, in a box 64 wide and 128 high that hangs from the trigger's position, and
// ends whether or not it hit.
void sandTriggerMain(GM_OBJ_WORK* o) {
  if (!gSandstorm.get()) {
    // Without a controller the first call waits and the second ends the trigger, so a controller
    // created slightly later is still found.
    if (o->word[2].i++ >= 1) o->flags |= kGmObjKill;
    return;
  }
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead) {
    const int32_t x0 = int32_t(o->pos.x - 32.0f), y0 = int32_t(o->pos.y);
    const int32_t px = int32_t(lead->obj.pos.x), py = int32_t(lead->obj.pos.y);
    if (px >= x0 && px <= x0 + 64 && py >= y0 && py <= y0 + 128) {
      const GM_EVT_REC* rec = gmStageObj(o)->rec;
      gmGmkSandstormRequest(gmGmkSandTriggerArea(rec ? rec->flags : 0), -1, o->pos.x);
    }
  }
  o->flags |= kGmObjKill;
}

}  // namespace

// The limits are the upper ends of the bands: 1.2 is level 2 and -0.7 is level 6. Winds beyond the
// table stay at 4 or 8. Only an exact 0 is calm.
int32_t gmGmkSandstormLevel(float w) {
  if (w == 0.0f) return 0;
  if (w > 0.0f) {
    for (int i = 1; i <= 4; ++i)
      if (w <= gmSandWindTable[i]) return i;
    return 4;
  }
  for (int i = 5; i <= 8; ++i)
    if (w >= gmSandWindTable[i]) return i;
  return 8;
}

GM_GMK_SANDSTORM* gmGmkSandstorm() { return gSandstorm.get(); }

// Holds a single request: a later one replaces it if the controller hasn't run in between.
void gmGmkSandstormRequest(int32_t area, int32_t side, float line) {
  GM_GMK_SANDSTORM* w = gSandstorm.get();
  if (!w) return;
  w->requestedArea = area;
  w->requestSide = side;
  w->requestLine = line;
}

// 0x10 means calm, 0x20 picks the leftward half and bits 6 and 7 the strength. 0xA0 gives 1 + 4 +
// 2 = 7, wind -1.5. The result can't leave 0 to 8.
int32_t gmGmkSandBoundaryLeftArea(uint16_t f) {
  return (f & 0x10) ? 0 : 1 + ((f & 0x20) ? 4 : 0) + ((f >> 6) & 3);
}
// The same code in the low four bits: 0x0C gives 1 + 0 + 3 = 4, wind 2.5.
int32_t gmGmkSandBoundaryRightArea(uint16_t f) { return (f & 0x1) ? 0 : 1 + ((f & 0x2) ? 4 : 0) + ((f >> 2) & 3); }
int32_t gmGmkSandTriggerArea(uint16_t f) { return gmGmkSandBoundaryRightArea(f); }

GM_OBJ_WORK* gmGmkSandstormCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = 0xC000004u;
  GM_GMK_SANDSTORM* w = gmGmkCreate<GM_GMK_SANDSTORM>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSandstormModelSlot, &count);
  for (int i = 0; i < kGmGmkSandVeils; ++i) {
    if (gmGmkSecondModel(&w->veilModel[i], set, count, i, kGmGmkSandstormMatSlot, i)) {
      w->veilModel[i].colorMul[3] = 0.0f;
    }
  }
  w->liveMask = 0;
  w->liveCount = 0;
  w->area = w->requestedArea = w->veilLevel = 0;
  w->wind = w->startWind = 0.0f;
  w->lastLine = w->requestLine = -1.0f;
  // Side -1 means no crossing yet, so the first boundary request can't be refused.
  w->lastSide = w->requestSide = -1;
  w->orderPos[0] = 0;
  // Half of the 48 entries ahead of the first spawner, so the two don't follow the same slots.
  w->orderPos[1] = 24;
  w->strongCue = gsSndCueAlloc();
  w->weakCue = gsSndCueAlloc();
  w->strongVolume = w->weakVolume = 1.0f;
  o->word[0].u = 0;
  gSandstorm.set(w);
  o->draw = sandDraw;
  o->main2 = sandMain;
  o->task->destroy = sandDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkSandBoundaryCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  // Half the record's width plus a signed offset: a width of 64 and an offset of -16 put the line
  // at x + 16.
  const float line = x + (rec ? float(rec->param[2]) * 0.5f + float(int8_t(rec->param[0])) : 0.0f);
  o->word[1].f = line;
  uint32_t word = 0, counted = 0;
  for (int s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!sandCounted(p)) continue;
    counted |= 1u << s;
    if (p->obj.pos.x < line) word |= 1u << s;
  }
  // Starts from the side the players are on now, so creating the line beside them isn't taken for
  // a crossing.
  if (counted && (word & counted) == counted) word |= kSandLeftState;
  o->word[0].u = word;
  o->main2 = sandBoundaryMain;
  return o;
}

GM_OBJ_WORK* gmGmkSandTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  so->stageFlags |= kGmStageObjGone;
  o->word[2].i = 0;
  o->main2 = sandTriggerMain;
  return o;
}
