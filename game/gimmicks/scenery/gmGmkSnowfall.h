// Falling snow over the snow zone's acts: one controller (type 709) draws
// two layers of flakes every frame, far (depth -512) and near (depth 0). The
// flakes sit on a fixed world grid, one a cell at a hashed offset; the grid
// falls 2 units a frame and the flakes sway by a noise of their height, so
// a place looks the same whenever it is seen at the same moment of the
// 4096-frame cycle. Near flakes stop at snow floors (type 710 records) and
// at the water. Coordinates here are drawing coordinates (y up).
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkSnowfallType = 709;
inline constexpr uint32_t kGmGmkSnowFloorType = 710;
// The snowfall model set's resource slot (textures next), built by stage 4's
// and 6's set-up rows.
inline constexpr int32_t kGmGmkSnowfallModelSlot = kGmSlotGmkSnowfall;
inline constexpr uint32_t kGmSnowRingSize = 512;
inline constexpr uint32_t kGmSnowFloorMax = 64;
inline constexpr int32_t kGmSnowBatchVerts = 768;

struct GM_SNOW_LAYER {
  float size;
  float tileW, tileH;
  int32_t columns, rows;
  float depth;
  float sway;
  float jitterX, jitterY;
  float fall;
  float noiseFreq, noiseBase;
  int32_t octaves;
  uint8_t noFloors;
};
extern const GM_SNOW_LAYER gmSnowLayers[2];
extern const uint32_t gmSnowLayerKeys[2];

struct GM_SNOW_FLAKE {
  float x, y, z;
  float c[4];
};
struct GM_SNOW_RING {
  GM_SNOW_FLAKE flake[kGmSnowRingSize];
  uint32_t head, count;
};
struct GM_SNOW_FLOOR {
  const GM_EVT_REC* key;
  const GM_EVT_REC* rec;
  float height, left, right;
};
struct GM_SNOW_FLOOR_LIST {
  uint32_t count;
  GM_SNOW_FLOOR floor[kGmSnowFloorMax];
};
// A flake's corner as drawn: position, packed colour, texture u and v.
struct GM_SNOW_VERT {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(GM_SNOW_VERT) == 24);

struct GM_GMK_SNOWFALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  struct {
    int32_t counter, period;
  } layer[2];
  GM_SNOW_RING* ring;
  GM_SNOW_FLOOR_LIST* floors;
  float colour[4];
};

// The controller of the stage, null while none exists.
GM_GMK_SNOWFALL* gmGmkSnowfallLive();

// The hashed offset of cell (column i, row j) of layer L.
void gmGmkSnowfallJitter(int32_t j, int32_t i, const GM_SNOW_LAYER& layer, float* dx, float* dy);
// A floor of the layout record; 0 when refused (the record's x and y bytes
// both 255, the record already a floor, or the list full).
int gmGmkSnowFloorAdd(GM_GMK_SNOWFALL* w, const GM_EVT_REC* rec, float height, float left, float right);
// The flakes of layer n for the view rectangle (x min, x max, y min, y max
// at the layer's depth) into the ring, after those already there.
void gmGmkSnowfallGenerate(GM_GMK_SNOWFALL* w, int n, const float view[4]);
// The ring's flakes as one strip of six vertices each (size: the flake's
// edge); returns the count written (6 x flakes).
uint32_t gmGmkSnowfallMakeVerts(const GM_SNOW_RING* ring, float size, GM_SNOW_VERT* out);

GM_OBJ_WORK* gmGmkSnowfallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSnowFloorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
