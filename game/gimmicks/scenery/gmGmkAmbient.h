// The ambient sound source (type 722): an invisible object playing a looping
// cue whose volume follows the lead's distance. Sources of one sound share
// one of eight slots, so a stretch of sources plays a single voice that runs
// while at least one of them holds the slot.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkAmbientType = 722;
inline constexpr int32_t kGmGmkAmbientSlots = 8;
inline constexpr int32_t kGmGmkAmbientCues = 4;

// How the distance to the lead is measured.
enum : int32_t {
  kGmGmkAmbientHorizontal = 0,
  kGmGmkAmbientVertical = 1,
  kGmGmkAmbientBand = 2,
};

struct GM_GMK_AMBIENT {
  GM_STAGE_OBJ_WORK so;
  int32_t mode;
  float range;
  int32_t slot;
  int32_t cue;
  float width;
  int32_t silent;
  int32_t held;  // 1 while this source holds a reference on its slot
};

GM_OBJ_WORK* gmGmkAmbientCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Takes a reference on the slot, starting the cue with the first; null (and
// no reference) for a slot above 7 or a cue index above 3.
GS_SND_CUE* gmGmkAmbientAcquire(int32_t slot, int32_t cue);
// Drops a reference; the last one stops the cue and frees its player.
void gmGmkAmbientRelease(int32_t slot);
// The slot's cue player (null when none) and its reference count.
GS_SND_CUE* gmGmkAmbientSlotCue(int32_t slot);
int32_t gmGmkAmbientSlotRefs(int32_t slot);
// The distance of the source to the lead, by its mode.
float gmGmkAmbientDistance(const GM_GMK_AMBIENT* w, const GM_VEC3& lead);
// The volume at distance d within range r (v = (1 - d / r) x 2 clamped to
// 0..1); *inRange is false beyond the range.
float gmGmkAmbientVolume(float d, float r, bool* inRange);
