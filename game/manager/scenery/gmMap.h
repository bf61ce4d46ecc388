// The block map's stage set-up: the collision record from the stage's map
// archives, the stage fog and layer depths, and the "GM_MAP_MAIN" task's work
// with its five parallax layers and the layer camera positions.
#pragma once
#include <cstddef>
#include <cstdint>

struct GM_MAP_BYTES;
struct GS_TASK_HEAD;

// One parallax layer.
struct GM_MAP_LAYER {
  int32_t width, height;            // cells, from the layer grid's header
  int32_t unitWidth, unitHeight;    // cells x 64
  float scrollX, scrollY;           // layer travel per unit of map travel
  float depth;
  int32_t key;      // draw key
  float xOffset;    // added to the layer camera's x
};

// work flags
inline constexpr uint32_t kGmMapAnimStopped = 0x04000000;
inline constexpr uint32_t kGmMapHidden = 0x08000000;
inline constexpr uint32_t kGmMapNoBackGrid = 0x10000000;
inline constexpr uint32_t kGmMapLocked = 0x20000000;
inline constexpr uint32_t kGmMapScaleMode = 0x80000000;

struct GM_MAP_WORK {
  uint32_t flags;  // bits 0..4: parallax layer i present
  GM_MAP_LAYER layer[5];
  float lockEyeX, lockEyeY, lockTargetX, lockTargetY;
  float scrollOffset;
  float mainDepth, backDepth;
};

// Fog colour red, green, blue, fog start, fog end.
extern float gmMapFog[5];
// The window in cells (columns, rows) and the cells added on each side.
extern int32_t gmMapViewCells[2];
extern int32_t gmMapViewExtra;
// The five layer depths of stages 0 to 35.
extern const float gmMapLayerDepthTable[36][5];

// A member of one of the stage's six map archives with its size; none (null,
// 0) when the archive or the member is missing.
// The block map's shade value: the tint of stages 34 and 42 sets it (0..59);
// nothing reads it yet.
extern float gmMapShade;

GM_MAP_BYTES gmMapArchiveMember(int32_t archive, uint32_t entry);

// Fills the collision record from the stage's map archives (checked; a bad
// set leaves the map without collision data).
void gmMapSetupInfo();
// Whether the stage has a map to be played on: false when its layout or
// collision archive could not be read (missing, or refused whole), the
// layout's object layer 1 (the player start) was refused, the collision
// they hold was refused, or the stage start placed no player start (the
// layer empty, missing or holding none); archives read whole that hold no
// collision at all are an empty map, played as such when a start is placed.
// When false, `why` (size bytes, when given) names the map files and what
// became of them.
bool gmMapPlayable(char* why, size_t size);
void gmMapSetFog();
// The map's parallel light, by zone kind and stage, in stage light slot 5:
// the light the pieces read in place of light 0 (and 1) by the stage's
// light-mask rule.
inline constexpr int kGmMapLightSlot = 5;
void gmMapSetLight();
// Hands the stage's row of layer depths to the depth layers.
void gmMapSetLayerDepths();
// Creates "GM_MAP_MAIN" and its work, and points the collision at the map.
void gmMapMainCreate();
void gmMapMainEnd();
// The task's work and head; null while the task does not exist.
GM_MAP_WORK* gmMapWork();
GS_TASK_HEAD* gmMapTask();

// The eye and target of the camera of a parallax layer (camera index b).
void gmMapLayerCameraPos(float eye[3], float target[3], int32_t b);
void gmMapLayerUpdateScale();
void gmMapLayerLockToCamera();
void gmMapLayerScroll(float dx);
