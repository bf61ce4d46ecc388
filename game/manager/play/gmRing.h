// Rings: one task, "GM RING MAIN", keeps every ring of the stage in a pool of
// 96 records, moves, collects and draws them with one shared model. Placed
// rings come from the ring layer, lost rings are scattered when a player is
// hurt, payout rings fly in from a circle onto a target.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjWork.h"

struct GS_TASK_HEAD;
struct GS_SND_CUE;
struct GM_STAGE_HOOKS;

inline constexpr int32_t kGmRingPool = 96;

// ring flags
inline constexpr uint16_t kGmRingLane = 0x2;
inline constexpr uint16_t kGmRingYReversed = 0x4;
inline constexpr uint16_t kGmRingLost = 0x8;
inline constexpr uint16_t kGmRingLostSlot1 = 0x10;
inline constexpr uint16_t kGmRingNoMap = 0x40;
inline constexpr uint16_t kGmRingOneBounce = 0x80;

// work flags
inline constexpr uint32_t kGmRingFrozen = 0x1;
inline constexpr uint32_t kGmRingCueToggle = 0x8;
inline constexpr uint32_t kGmRingShaded = 0x10;
inline constexpr uint32_t kGmRingTwoLanes = 0x20;
inline constexpr uint32_t kGmRingDrawOffset = 0x40;
inline constexpr uint32_t kGmRingNoCollect = 0x80;
inline constexpr uint32_t kGmRingSlotLost = 0x1000000;  // << slot

struct GM_RING {
  GM_VEC3 pos;
  GM_VEC3 scale;
  float speed[2];
  uint16_t timer;
  uint16_t flags;
  uint8_t* entry;  // placed rings: the x byte of the layer entry
  GM_RING* older;
  GM_RING* newer;
  float colour[4];
  uint16_t gravityAngle;
};

struct GM_RING_LIST {
  GM_RING* first;
  GM_RING* last;
};

struct GM_RING_PAYOUT {
  int32_t count;
  uint16_t angle;
  GM_OBJ_HANDLE target;
  int32_t delay;
};

struct GM_RING_WORK {
  uint32_t flags;
  void (*draw)(GM_RING* ring);
  void (*bounce)(GM_RING* ring);
  uint16_t spin;
  GM_VEC3 drawOffset;
  uint8_t losses[2];
  uint8_t playerCount;
  float bounceCapUnit;
  GM_RING_LIST placed;
  GM_RING_LIST lost;
  GM_RING_LIST payout;
  int32_t used;
  GM_RING* freeStack[kGmRingPool];
  GM_RING pool[kGmRingPool];
  GS_SND_CUE* cue[2];
  int32_t cuesThisFrame;
  float depth;
  GM_RING_PAYOUT emitter;
};

extern GM_RING_WORK* gmRingWork;
extern GM_MODEL gmRingModel;
extern int16_t gmRingSpawnMargin;
extern int16_t gmRingKillMargin;
extern float gmRingGravity[2];

GS_TASK_HEAD* gmRingInit();
GS_TASK_HEAD* gmRingTask();
// Ends the task when it runs (its end gives placed rings back to the layer).
void gmRingEnd();
GM_RING* gmRingAdd(uint8_t* entry, float x, float y, float z);
float gmRingPlaneDepth();
void gmRingScatter(GM_OBJ_WORK* player, int32_t count, float speedX, float speedY);
void gmRingClearAll();
void gmRingCollectCue();
bool gmPlayerCanCollect();
// The lost-ring limit of a slot's loss counter by placement level.
int32_t gmRingLossLimit();

// The ring model from stage resource slots 2 (model archive, entry 0) and 3
// (textures); 1 once built (or when its build never started); its release;
// 1 once released.
void gmRingModelLoad();
int gmRingModelReady();
void gmRingModelRelease();
int gmRingModelReleased();
// The ring slots of the stage hooks (placement's ring pass).
void gmRingStageHooksFill(GM_STAGE_HOOKS* hooks);
// The ring model's stage client.
void gmRingStageClientInstall();
