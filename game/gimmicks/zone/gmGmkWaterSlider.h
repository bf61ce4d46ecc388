// The water slider (types 133-135 slide to the left, 137-139 to the right;
// 132 and 136 make nothing): a grounded player who touches it shoots along
// in the player's slide state at a fixed speed. While any slide is in use a
// splash follows the lead, the looping cue "WaterSlider" plays and the
// lead's pad rumbles; the splash's end stops both.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkWaterSliderFirst = 132;
inline constexpr uint16_t kGmGmkWaterSliderLast = 139;
inline constexpr int32_t kGmGmkWaterSliderModelSlot = kGmSlotGmkWaterSlider;
inline constexpr int32_t kGmGmkWaterSliderMotionSlot = kGmSlotGmkWaterSlider + 2;
inline constexpr int32_t kGmGmkWaterSliderMatSlot = kGmSlotGmkWaterSlider + 3;
inline constexpr float kGmGmkWaterSliderSpeed = 15.0f;

struct GM_GMK_WATER_SLIDER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the slide
  GM_MODEL water;  // the running water, drawn in front
  GM_OBJ_HANDLE held;
};

// The slider index of a type (1-3 leftward, 5-7 rightward; 0 or 4: none)
// and the contact height by index.
int32_t gmGmkWaterSliderIndex(uint32_t type);
int32_t gmGmkWaterSliderHeight(int32_t index);

inline constexpr GM_OBJ_TYPE_IDS kGmGmkWaterSliderTypes[] = {{132, 139}};

GM_OBJ_WORK* gmGmkWaterSliderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkWaterSliderHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkWaterSliderHoldStep(GM_OBJ_WORK* obj);
// The splash on the lead, the cue and the rumble, each started once while
// a slide is in use; returns the splash.
GM_OBJ_WORK* gmGmkWaterSliderStartFx();
// The live splash, or null.
GM_OBJ_WORK* gmGmkWaterSliderFx();
