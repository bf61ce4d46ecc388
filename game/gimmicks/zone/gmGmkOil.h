// The oil gimmicks. The oil road (634) is a stretch of oily floor: a player
// on it keeps his ground speed, losing only a little. A falling drop (an
// effect object) that touches the stretch sends a pair of oil waves (790)
// along it; a wave runs until an oil-road end (635) stops it, then
// dissolves. A manager effect remembers the last ten drops so that one drop
// makes one pair. The oil chutes (641-647) put a grounded player into the
// slide at a fixed speed; the sound singleton (801) keeps "OilSlider01"
// playing for each sliding player.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GS_SND_CUE;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmGmkOilRoadType = 634;
inline constexpr uint16_t kGmGmkOilEndType = 635;
inline constexpr uint16_t kGmGmkOilWaveType = 790;
inline constexpr uint16_t kGmGmkOilSliderFirst = 641;
inline constexpr uint16_t kGmGmkOilSliderLast = 647;
inline constexpr uint16_t kGmGmkOilSoundType = 801;
// The drop thrower whose drops count (a drop with another parent is
// ignored).
inline constexpr uint16_t kGmGmkOilDropParentType = 734;
// Resource slots: the wave model set, its motions and material
// animations; the chute model set and its material animations.
inline constexpr int32_t kGmGmkOilWaveModelSlot = kGmSlotGmkOilWave;
inline constexpr int32_t kGmGmkOilWaveMotionSlot = kGmSlotGmkOilWave + 2;
inline constexpr int32_t kGmGmkOilWaveMatSlot = kGmSlotGmkOilWave + 3;
inline constexpr int32_t kGmGmkOilSliderModelSlot = kGmSlotGmkOilSlider;
inline constexpr int32_t kGmGmkOilSliderMatSlot = kGmSlotGmkOilSlider + 2;
// The drops the manager remembers at once.
inline constexpr int kGmGmkOilSlots = 10;
// Player bit (fourth flag word) of a player on oil, and its floor-oil value.
inline constexpr uint32_t kGmGmkOilFloorBit = 0x80000;
inline constexpr uint32_t kGmGmkOilSparksOff = 0x100000;
inline constexpr float kGmGmkOilFloorValue = 2.0f;

struct GM_GMK_OIL_ROAD {
  GM_STAGE_OBJ_WORK so;
  int32_t direction;  // 1 rightward, 2 leftward, 0 none
  int32_t slot;       // the manager slot of the last drop
  float speed;        // the speed of its waves
};

// word[0] bit 0x1: stop requested; word[1]: manager slot (-1 none);
// word[2]: speed (float).
struct GM_GMK_OIL_WAVE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_OIL_WAVE* w);
  int32_t side;    // 0 moving right, 1 moving left
  float u, v;      // the texture scroll
};

struct GM_GMK_OIL_SLIDER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  float speed;  // slide speed, 0 for the chutes without contact
};

struct GM_GMK_OIL_SOUND {
  GM_STAGE_OBJ_WORK so;
  GS_SND_CUE* cue[2];
};

// The wave speed of the stretch flags (bits 2-3).
float gmGmkOilRoadSpeed(uint16_t flags);

GM_OBJ_WORK* gmGmkOilRoadCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkOilWaveCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkOilEndCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkOilSliderTypes[] = {{641, 647}};

GM_OBJ_WORK* gmGmkOilSliderCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkOilSliderSoundCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The stretch's boxes: the drop detector (box 0) and the floor (box 2).
int gmGmkOilRoadAcceptDrop(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmGmkOilRoadDrop(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkOilRoadFloor(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The end's box: an attacking wave is told to stop; never a hit.
int gmGmkOilEndAccept(GM_HIT_BOX* self, GM_HIT_BOX* other);
void gmGmkOilEndHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkOilSliderHit(GM_HIT_BOX* own, GM_HIT_BOX* other);

// The wave manager (null when none) and slot i's remembered drop and timer
// (-1 in use, above 0 counting down, 0 free).
GM_OBJ_WORK* gmGmkOilManager();
GM_OBJ_WORK* gmGmkOilSlotDrop(int i);
int32_t gmGmkOilSlotTimer(int i);
// The sound singleton, or null.
GM_OBJ_WORK* gmGmkOilSliderSound();
