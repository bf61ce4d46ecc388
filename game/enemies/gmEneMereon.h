// The Mereon (types 4 and 5): a camouflaged enemy waiting hidden behind a
// see-through shader. Near the lead player it fades in; type 4 fires one
// sting shot and fades out again, type 5 drops, changes into its run form
// and runs along the ground, leaving slopes too steep for it. Two model
// sets: set A (the model archive) and set B (the run form's archive), both
// with the kind's textures.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint16_t kGmEneMereonType = 4;
inline constexpr uint16_t kGmEneMereonRunnerType = 5;
inline constexpr int32_t kGmEneMereonMotionSlot = kGmSlotEneMereon + 3;
inline constexpr int32_t kGmEneMereonModelSlot = kGmSlotEneMereon;     // set A
inline constexpr int32_t kGmEneMereonRunModelSlot = kGmSlotEneMereonRunner;  // set B
inline constexpr int32_t kGmEneMereonTexSlot = kGmSlotEneMereon + 2;

struct GM_ENE_MEREON {
  GM_ENE_WORK e;
  uint16_t type;
  float alpha;        // the model's, given to it at each draw
  float fade;         // frames into the fade, or left of a wait
  int32_t turnStep;   // the drop's turn about y
  float change;       // countdown to the run form
  int32_t leaving;    // leaving a slope too steep
  int32_t leaveWait;  // frames before it takes the ground again
};

GM_OBJ_WORK* gmEneMereonCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Registers sets A and B from the stage's slots; release queues both.
void gmEneMereonLoad();
void gmEneMereonRelease();
// The source models of a set (0: A, 1: B), null before the load.
GM_MODEL* gmEneMereonModels(int32_t set, int32_t* count = nullptr);
