// The placement manager "GM_EVT_MGR": objects, rings and decorations are
// placed from the layers of the stage's map archive (files 6 to 10: object
// layers 0, 1, 2, the decoration layer, the ring layer) and spawned as their
// blocks come near the view. A spawned entry is marked consumed (x byte 255)
// in the layer copy and given back by its object at release. Objects and
// decorations can also be spawned at run time from pools of 64 records.
#pragma once
#include <cstdint>

#include "game/objects/gmEvtLayer.h"

struct GM_OBJ_WORK;
struct GS_TASK_HEAD;

inline constexpr int32_t kGmEvtObjLayers = 3;
inline constexpr int32_t kGmEvtPoolSize = 64;
inline constexpr int32_t kGmDecoTypeCount = 280;
// The placement level (0 to 2; 1 in the game): entries whose flag bit
// 12 + level is set never spawn.
extern int32_t gmEvtPlacementLevel;

// Spawn flags of gmEvtSpawnView's block passes.
inline constexpr int32_t kGmEvtSpawnInside = 1;   // within s + 48 of the view
inline constexpr int32_t kGmEvtSpawnOutside = 2;  // not within s + 16 of it
inline constexpr int32_t kGmEvtSpawnStartOnly = 4;  // only entries with flag bit 15

using GM_DECO_CREATE = GM_OBJ_WORK* (*)(GM_DECO_REC* rec, float x, float y, int32_t extra);
// Decoration create functions and view sizes by decoration type; filled by
// the decorations (every row null until then).
extern GM_DECO_CREATE gmDecoTypeTable[kGmDecoTypeCount];
extern uint16_t gmDecoViewTable[kGmDecoTypeCount];

struct GM_EVT_STATE {
  void (*step)();  // the spawn step; set by the stage start
  int32_t word;
  float prevCamX, prevCamY;
  int32_t mapW, mapH;  // world units: object layer 1's W x 256 and H x 256
};
extern GM_EVT_STATE gmEvtState;

// --- layers ---
// Copies files 6 to 10 of map archive 0 and checks each; a file that fails
// the check (or is empty) gives no layer.
void gmEvtLoadLayers();
void gmEvtFreeLayers();
// Sets the stage's layers from file images (what gmEvtLoadLayers does with
// the archive's members): objects[0..2], decorations, rings, each with its
// size; null or size 0 gives no layer.
void gmEvtLoadLayersFrom(const uint8_t* const objects[kGmEvtObjLayers], const uint32_t objectSizes[kGmEvtObjLayers],
                         const uint8_t* deco, uint32_t decoSize, const uint8_t* ring, uint32_t ringSize);
// The checked layer copies (w, h 0 and bytes null when absent).
// The stage client of the placement layers: the resource sequence's build
// loads them, its release frees them.
void gmEvtStageClientInstall();
const GM_EVT_LAYER& gmEvtObjLayer(int32_t layer);
// True when the stage's file held object layer `layer` and it was refused.
bool gmEvtObjLayerRefused(int32_t layer);
const GM_EVT_LAYER& gmEvtDecoLayer();
const GM_EVT_LAYER& gmEvtRingLayer();

// --- manager task ---
GS_TASK_HEAD* gmEvtMgrCreate();
GS_TASK_HEAD* gmEvtMgrTask();
// Ends the task (when it runs) and clears the manager's globals.
void gmEvtMgrEnd();
void gmEvtSpawnStep();

// --- spawning ---
void gmEvtSpawnStart();
void gmEvtSpawnView(int32_t flags);
void gmEvtSpawnRect(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
GM_OBJ_WORK* gmEvtSpawnObj(uint32_t type, float x, float y, uint16_t flags, const uint8_t param[4], int32_t extra);
GM_OBJ_WORK* gmEvtSpawnDeco(uint32_t type, float x, float y, int32_t extra);

// --- records ---
// Gives a run-time record back to its pool; any other pointer is ignored.
void gmEvtRecFree(GM_EVT_REC* rec);
// 1 for a record of the run-time pool (recognised by its address).
int gmEvtRecIsPooled(const GM_EVT_REC* rec);
// The record's layer 0..2: a run-time record's layer word, a layer record the
// layer whose copy holds it; -1 for anything else.
int32_t gmEvtRecLayer(const GM_EVT_REC* rec);
// Records taken from the object and decoration pools.
int32_t gmEvtPoolUsed();
int32_t gmEvtDecoPoolUsed();

// --- iteration over every object entry ---
void gmEvtIterBegin();
GM_EVT_REC* gmEvtIterNext(float* x = nullptr, float* y = nullptr);

// --- rings and special cases ---
void gmEvtResetRingObjects();
void gmEvtRestoreRings();
void gmEvtTakeAllRings();
int32_t gmEvtRingCount();
