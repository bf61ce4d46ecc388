// The Azara (type 390): a flyer that patrols or hovers until a player walks
// into a trigger area (type 637) of its slot; it then flies to the x of the
// slot's frozen water, breathes on it and is gone for good. An Azara whose
// attack box touches the frozen water freezes in place.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmEneAzaraType = 390;
inline constexpr uint16_t kGmEneAzaraTriggerType = 637;
inline constexpr uint16_t kGmEneFrozenWaterType = 631;
inline constexpr int32_t kGmEneAzaraMotionSlot = kGmSlotEneAzara + 2;
inline constexpr int32_t kGmEneAzaraSlots = 16;

// One slot: the Azara placed with it (a handle: none once it has ended) and
// the x the slot's frozen water wrote (0: none).
struct GM_ENE_AZARA_SLOT {
  GM_OBJ_HANDLE azara;
  float targetX;
};
// The slot table the frozen water writes its x into.
extern GM_ENE_AZARA_SLOT gmEneAzaraSlots[kGmEneAzaraSlots];
// The slot of a placement record's flags (the high nibble of the low byte).
inline int32_t gmEneAzaraSlotOf(uint16_t flags) { return (flags >> 4) & 0xF; }
// Forgets every slot (a new stage).
void gmEneAzaraSlotsReset();

enum GM_ENE_AZARA_STATE : int32_t {
  kGmEneAzaraHover = 0,
  kGmEneAzaraPatrol = 1,
  kGmEneAzaraPatrolTurn = 2,
  kGmEneAzaraFlight = 3,
  kGmEneAzaraBreath = 4,
};

// Kind-flag bits: each stops its effect.
inline constexpr uint32_t kGmEneAzaraStopBreath = 0x1;
inline constexpr uint32_t kGmEneAzaraStopAura = 0x2;

struct GM_ENE_AZARA {
  GM_ENE_WORK e;
  int32_t mode;   // 0 patrol, 1 hover
  int32_t state;  // GM_ENE_AZARA_STATE
  float low, high;
  float turnT, turnA;  // turn length (frames) and amplitude
  int32_t timer;
  int32_t slot;
  GM_SNM_SYS snm;  // nodes 26 (breath) and 4 (aura)
};

GM_OBJ_WORK* gmEneAzaraCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmEneAzaraTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Sends the Azara off to breathe at target x; ignored while it flies or
// breathes already.
void gmEneAzaraFlight(GM_OBJ_WORK* azara, float targetX);
// The patrol turn's amplitude for a turn clip of t frames (t clamped to
// 1..0x4000, so a clip of no length or a very long one stays finite).
float gmEneAzaraTurnAmplitude(float t);
