// The tiled water of the earlier campaign's stages (28 and above): the
// per-frame step of the mesh record (view test, scrolls, quad offsets), the
// tiles, the 48-byte snapshot the render thread draws from, and the surface
// quad's corners.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "game/objects/gmModel.h"
#include "graphics/qxMath.h"
#include "platform/plDevice.h"

struct KY_ARCHIVE;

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

// One vertex of the surface quad: pre-transformed position, the packed
// colour and three texture sets (screen copy, distortion, gradient).
struct GM_WATER_QUAD_VERTEX {
  float x, y, z, rhw;
  uint32_t color;
  float uv[3][2];
};
// The surface quad of a snapshot for a back buffer of w x h under the
// projection (the water line's y through it without the divide).
void gmWaterSurfaceQuad(const GM_WATER_SNAPSHOT* s, const QX_MATRIX* projection, float w, float h,
                        GM_WATER_QUAD_VERTEX out[4]);

// Members of the water archive: the two meshes, their motions, the
// distortion texture (wrapped) and the depth gradient (clamped).
inline constexpr int32_t kGmWaterArchiveMesh0 = 0;
inline constexpr int32_t kGmWaterArchiveMotion0 = 2;
inline constexpr int32_t kGmWaterArchiveDistortion = 4;
inline constexpr int32_t kGmWaterArchiveGradient = 5;

// The water mesh record of the campaign's water stages.
struct GM_WATER_MESH_REC {
  KY_ARCHIVE* archive;  // relocated, held by the loaded-archive table
  int32_t state;        // 0 none, 1 waiting for room, 2 building, 3 built
  GM_MODEL mesh[2];
  GM_WATER_MESH step;
  PlTexture* texture[2];  // distortion, gradient
  KY_REQUEST_TICKET texTicket[2];
  PlVertexShader* vs;
  PlPixelShader* ps;
  KY_REQUEST_TICKET shaderTicket;
  int32_t releasing;
};
extern GM_WATER_MESH_REC gmWaterMeshRec;

// The build from the attached archive (waits for room in the model budget),
// its release, and the frame's step and draws in "GM WATER SURFACE".
void gmWaterMeshBuild();
void gmWaterMeshRelease();
void gmWaterMeshFrame();
