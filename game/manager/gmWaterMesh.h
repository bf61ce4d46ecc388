// The tiled water of the earlier campaign's stages (28 and above): the
// per-frame step of the mesh record (view test, scrolls, quad offsets), the
// tiles, the 48-byte snapshot the render thread draws from, and the surface
// quad's corners.
#pragma once
#include <cstdint>

struct GM_WATER_MESH {
  float frame[2];   // motion frames of mesh 1 and mesh 2
  float quadU, quadV;
  float scale;      // 1 / camera zoom
  float scroll[2];  // u and v scroll
  float factor[2];  // 1 and 1
  float camX, camY, f;
  uint16_t roll;
  uint32_t color;
  int32_t covered;  // the water fills the view: the meshes are not drawn
  int32_t visible;
};

inline constexpr float kGmWaterTileWidth = 280.0f;

// The record as the build leaves it: scale 1, factors 1, the colour packed
// from (0.65, 1, 0.75) with alpha 255.
void gmWaterMeshInit(GM_WATER_MESH* m);
// Frac as the scroll uses it: for negative x, 1 - frac(-x).
float gmWaterFrac(float x);
// One frame: step is the frame-step factor (0 while paused). 0 when the
// water line is out of view (below -h/2 - 32): nothing is drawn.
int gmWaterMeshStep(GM_WATER_MESH* m, float step, float camX, float camY, int16_t screenH, uint16_t level);
// The two tiles' x: floor(camera x / t - 0.5) x t and one tile further, t =
// 280 x scale.
void gmWaterTiles(float camX, float scale, float out[2]);

struct GM_WATER_SNAPSHOT {
  float frame[2];
  float quadU, quadV;
  float scale;
  float camX, camY, f;
  float factor[2];
  uint32_t roll;
  uint32_t color;
};
static_assert(sizeof(GM_WATER_SNAPSHOT) == 48);
void gmWaterSnapshot(const GM_WATER_MESH* m, GM_WATER_SNAPSHOT* out);

// Screen positions of the surface quad's corners (top left, top right,
// bottom left, bottom right) for a back buffer of w x h, the water line's
// projected y c and the camera's roll.
void gmWaterSurfaceCorners(float out[4][2], float w, float h, float c, uint16_t roll);
