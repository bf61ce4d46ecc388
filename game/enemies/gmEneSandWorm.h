// The SandWorm (type 392): an obstacle hidden in sand that rises at
// intervals with a dust burst, sweeps an attack area above itself and sinks
// again. It has no body box, so it can neither be destroyed nor locked on
// to; while it is up it shoves away players who cannot be hurt.
//
// gmEneEffectTimeout is the per-frame step its dust effects run, shared with
// the zone bosses' effects: the caller sets the effect's timer and installs
// the step.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneSandWormType = 392;
inline constexpr int32_t kGmEneSandWormMotionSlot = kGmSlotEneSandWorm + 2;

struct GM_ENE_SANDWORM {
  GM_ENE_WORK e;
  int32_t repeatDelay;  // frames hidden on every later cycle
  GM_SNM_SYS snm;       // node 7, the head: where the dust bursts
};

GM_OBJ_WORK* gmEneSandWormCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The effect's timer runs down with the object layer's count; once it is at
// 0 or less it stays 0, the effect's particles stop and the object ends once
// its motion has ended. A timer of n frames thus lasts n frames.
void gmEneEffectTimeout(GM_OBJ_WORK* eff);
