// A gimmick's second model: an instance of one entry of its model set drawn
// beside the first, its build, whether it is live, and the destroy of works
// laid out as GM_GMK_SECOND_MODEL_WORK.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GS_TASK_HEAD;

// The layout the second model's destroy reads: the placed object, the
// object's own model, then the second model. A work that takes the destroy
// starts this way (checked where it is set).
struct GM_GMK_SECOND_MODEL_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL second;
};

// The second model of a work: an instance of set entry n with texture
// animation `texAnim` of resource slot `matSlot` (and motion `motion` of
// `motionSlot`, when not -1). False (the model untouched) when the entry is
// missing or was never built.
bool gmGmkSecondModel(GM_MODEL* second, const GM_MODEL* set, int32_t count, int32_t n, int32_t matSlot,
                      int32_t texAnim, int32_t motionSlot = -1, int32_t motion = -1);
// Whether a second model holds an instance to draw.
bool gmGmkSecondModelLive(const GM_MODEL* second);
// Releases the second model's animations, then the placed object.
void gmGmkSecondModelDestroy(GS_TASK_HEAD* head);
