// The escort of a computer-steered player (object type 783) and its wall
// probe (type 784). Each frame, before the controller task runs, the escort
// tells the player's controller whether the player is free to be steered
// (code 2 or 3), whether the probe 32 units ahead meets a wall in the air
// (code 4), and posts the leader record of the slot the controller follows.
#pragma once
#include <cstdint>

#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;

// The escort's work: its probe, kept as a handle (none once the probe ends).
struct GM_GMK_ESCORT {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE probe;
};

inline constexpr uint32_t kGmGmkEscortType = 783;
inline constexpr uint32_t kGmGmkEscortProbeType = 784;

GM_OBJ_WORK* gmGmkAiTrackerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkAiProbeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkAiTrackerMain(GM_OBJ_WORK* obj);
void gmGmkAiProbeMain(GM_OBJ_WORK* obj);
