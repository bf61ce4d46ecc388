/*
 * Lets a player turn a handle until it has made the number of turns in its record, then sets a
 * shared switch that other gimmicks read. The stage build clears the switch table and loads the
 * handle's surface, so it must run before handles are created. Creating a handle also spawns its
 * base, a separate object with just a model. The turn update collects progress in whole ticks,
 * follows one player at a time, and replaces itself with an empty update once the switch is set.
 */
#include "game/gimmicks/zone/gmGmkRotarySwitch.h"

#include <algorithm>
#include <cmath>

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_PROFILE gmRotaryProfiles;

namespace {

constexpr int32_t kRotaryHandleModel = 0;
constexpr int32_t kRotaryBaseModel = 1;
constexpr int32_t kRotaryDepth = 2;
constexpr float kRotaryReach = 42.0f;
constexpr float kRotaryFramesPerTurn = 96.0f;
constexpr float kRotaryHopSpeed = -4.5f;
constexpr int32_t kRotaryStateSlow = 12;  // one turn in 96 frames
constexpr int32_t kRotaryStateFast = 11;  // one turn in 48
constexpr uint32_t kRotaryDispFlag = 0x400000;
constexpr uint32_t kRotaryNoSqueeze = 0x4000;
// Must agree with the 64 x 64 solid set in gmGmkRotarySwitchCreate, since the profile is read for
// this size.
constexpr uint16_t kRotarySolidSize[1][2] = {{64, 64}};

GM_GMK_ROTARY_SWITCH* rotaryOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_ROTARY_SWITCH>(obj); }

// Shared by handle and base, which differ only in the model index n; own is the model storage
// inside the caller's work.
GM_OBJ_WORK* rotaryModelled(GM_STAGE_OBJ_WORK* so, GM_MODEL* own, int32_t n) {
  GM_OBJ_WORK* o = &so->obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRotaryModelSlot, &count);
  gmGmkAttachModel(o, own, set, count, n, kRotaryDepth);
  o->dispFlags |= kRotaryDispFlag;
  return o;
}

void rotaryStopCue(GM_OBJ_WORK* o) { gmGmkCueRelease(&o->cue); }

}  // namespace

void gmGmkRotarySwitchBuild() {
  gmGmkSwitchTableClear();
  gmGmkProfilesFromSlot(kGmGmkRotaryColSlot, &gmRotaryProfiles, kRotarySolidSize, 1);
}

void gmGmkRotarySwitchRelease() { gmRotaryProfiles = GM_GMK_PROFILE{}; }

GM_OBJ_WORK* gmGmkRotarySwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_ROTARY_SWITCH* w = gmGmkCreate<GM_GMK_ROTARY_SWITCH>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = rotaryModelled(&w->so, &w->model, kRotaryHandleModel);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.boxLeft = -32;
  s.boxTop = -28;
  s.width = 64;
  s.height = 64;
  s.heights = gmRotaryProfiles.heights;
  s.angles = gmRotaryProfiles.angles;
  s.flags = (s.flags & ~kGmSolidTurned) | kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed;
  w->so.stageFlags |= kRotaryNoSqueeze;

  w->number = rec ? std::clamp<int32_t>(int8_t(rec->param[0]), 0, kGmGmkSwitchCount - 1) : 0;
  // One turn is 65536 angle units, so 3 turns give 196608. The byte is signed.
  w->target = float(rec ? int8_t(rec->param[1]) : 0) * 65536.0f;
  w->active = 0;
  w->turning = 0;
  if (gmGmkSwitchIsOn(w->number)) {
    o->main2 = gmObjNop;
    // Whole turns are multiples of 65536, so the cast to 16 bits leaves 0 and a finished handle is
    // drawn upright.
    o->angle[2] = uint16_t(int32_t(w->target));
  } else {
    o->main2 = gmGmkRotarySwitchTurn;
    w->step = w->angle = w->rate = w->ticks = 0.0f;
  }
  // The base is spawned in both cases, so a handle whose switch is already on still stands on one.
  const uint8_t none[4] = {};
  gmEvtSpawnObj(kGmGmkRotaryBaseType, o->pos.x, o->pos.y, 0, none, 0);
  return o;
}

GM_OBJ_WORK* gmGmkRotaryBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  struct GM_GMK_ROTARY_BASE {
    GM_STAGE_OBJ_WORK so;
    GM_MODEL model;
  };
  GM_GMK_ROTARY_BASE* w = gmGmkCreate<GM_GMK_ROTARY_BASE>(rec, x, y);
  if (!w) return nullptr;
  return rotaryModelled(&w->so, &w->model, kRotaryBaseModel);
}

void gmGmkRotarySwitchTurn(GM_OBJ_WORK* obj) {
  GM_GMK_ROTARY_SWITCH* w = rotaryOf(obj);
  for (int32_t i = 0; i < 2; ++i) {
    GM_PLY_WORK* p = gmPlyOfSlot(i);
    // While someone is turning, the other slot is skipped, so a second player can neither add
    // ticks nor stop the cue.
    if (p && !(w->turning && i != w->active)) {
      const float dx = p->obj.pos.x - obj->pos.x;
      // The reach is centred 4 units above the handle's position.
      const float dy = p->obj.pos.y - obj->pos.y + 4.0f;
      const bool beside = std::fabs(dx) < kRotaryReach && std::fabs(dy) < kRotaryReach;
      if (beside && (p->state == kRotaryStateSlow || p->state == kRotaryStateFast)) {
        w->rate = p->state == kRotaryStateSlow ? 1.0f : 2.0f;
        // The player is made to face the handle: left when on its right, right when on its left.
        // From the left the rate is negative, so turning from the other side first undoes earlier
        // progress.
        if (dx >= 0.0f) {
          if (!gmPlyFacingLeft(p)) gmGmkPly().flipFacing(p);
        } else {
          if (gmPlyFacingLeft(p)) gmGmkPly().flipFacing(p);
          w->rate = -w->rate;
        }
        w->active = i;
        w->turning = 1;
        w->step = w->rate * 65536.0f / kRotaryFramesPerTurn;
        // The turn is counted in whole 1/96 turns (the rate is 1 or 2), so
        // adding the rounded step never leaves a full turn a hair short.
        w->ticks += w->rate;
        w->angle = float(double(w->ticks) * 65536.0 / double(kRotaryFramesPerTurn));
        // Negative angles wrap into 16 bits: one tick from the left is -682 after truncation and
        // becomes 64854.
        obj->angle[2] = uint16_t(int32_t(w->angle));
        if (!obj->cue) gmGmkCuePlay(obj, "Rotary_sw01");
      } else {
        // Letting go frees the handle for either player but keeps the ticks, so the turn can be
        // resumed.
        w->turning = 0;
        rotaryStopCue(obj);
      }
    }
    // Both sides are scaled by 96 instead of dividing, which keeps the comparison exact. Two turns
    // need 192 ticks in either direction: 192 frames in the slow state or 96 in the fast one. A
    // target of 0 is met on the first call.
    if (std::fabs(double(w->ticks)) * 65536.0 >= double(w->target) * double(kRotaryFramesPerTurn)) {
      w->step = w->angle = w->rate = w->ticks = 0.0f;
      obj->angle[2] = uint16_t(int32_t(w->target));
      rotaryStopCue(obj);
      if (GM_GMK_SWITCH* s = gmGmkSwitchAt(w->number)) s->on = 1;
      if (GM_PLY_WORK* a = gmPlyOfSlot(w->active)) gmGmkPly().rotaryHop(a, kRotaryHopSpeed);
      w->turning = 0;
      // From here the handle is finished for good; the switch is never set back by this code.
      obj->main2 = gmObjNop;
      return;
    }
  }
}
