// The background render-target effect: heat haze over the far scenery of
// stage 10. While on, the far scenery draws into an off-screen capture target
// (its keys moved to 40 to 42, bracketed by the capture callbacks at 39 and
// 43), and at key 2 the captured picture is drawn back over the screen
// through a mesh whose vertex colours carry the distortion strength, with two
// scrolling distortion textures and the effect's own shader pair.
//
// One effect exists at a time (gmBgEffect), made and driven by the far
// scenery. Its heat-haze record comes through the far-scenery record's two
// effect words (switch and pointer), which nothing in the stage data sets:
// without a record the effect stays off.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "game/objects/gmModel.h"
#include "game/manager/effects/gmPfxShader.h"
#include "platform/plShader.h"

struct QX_TEXLIST;

// The parameters (gmBgEffectParamsInit gives the defaults).
struct GM_BG_EFFECT_PARAMS {
  uint8_t on;
  int32_t texIndex;          // distortion texture in the effect's texture list; -1 none
  float strengthX, strengthY;
  float scroll[4];           // first u, first v, second u, second v; kept in 0..1
  int32_t angle[2];          // 16-bit angles
  float depthScale;
  int32_t farSwitch;         // copied from the far scenery
  float offsetX, offsetY;    // camera-relative
  int32_t colourKind;        // 0 flat, 1 fractal noise
  float noiseFrequency;
  int32_t noiseOctaves;
  int32_t meshKind;          // 0 grid, 1 bands
  uint32_t flags;            // bit 0: multiply by the band colours
  float base[4];             // r, g, b, a
  int32_t seed;
  int32_t columns, rows;
  float noiseBase;
  float edges[4];            // band edges, screen heights 0..1
  float bandA[4], bandB[4];
};
inline constexpr uint32_t kGmBgBandColours = 0x1;
void gmBgEffectParamsInit(GM_BG_EFFECT_PARAMS* p);

// The heat-haze record the set-up and the per-frame update read.
struct GM_BG_HEAT_HAZE {
  int32_t texIndex;
  float strengthX, strengthY;
  float speed[4];       // scroll speeds: first u, first v, second u, second v
  float angleDeg[2];
  float depthScale;
  float points[4][2];   // band-edge points: x and depth
  float base[2];        // added to each point
};

// One mesh vertex (28 bytes): position (unit square, w 1), ARGB colour, uv.
struct GM_BG_VERTEX {
  float x, y, z, w;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(GM_BG_VERTEX) == 28);

struct GM_BG_EFFECT {
  uint8_t ready;           // the capture target and the shaders exist
  uint8_t requested;
  uint8_t loadPending, releasePending;
  uint8_t mode;            // 1: the output slot
  int32_t beginKey, endKey, drawKey;
  int32_t useCount;        // of the capture target
  KY_REQUEST_TICKET loadTicket[2], releaseTicket[2];  // -1 none
  GM_BG_EFFECT_PARAMS params;
  KY_RENDER_TARGET capture;
  PlVertexShader* vs;
  PlPixelShader* ps;
  QX_TEXLIST* texList;     // the distortion textures (null: none)
};

// The effect the far scenery made (null: none).
extern GM_BG_EFFECT* gmBgEffect;

GM_BG_EFFECT* gmBgEffectCreate();
void gmBgEffectDestroy(GM_BG_EFFECT* e);
// Mode, capture begin, end and draw keys: 1 when requested; refused while
// another effect holds the output slot.
int gmBgEffectRequest(GM_BG_EFFECT* e, int32_t mode, int32_t beginKey, int32_t endKey, int32_t drawKey);
// Starts loading once: the capture target (screen size) and the shader pair.
void gmBgEffectLoad(GM_BG_EFFECT* e);
// 1 once no load or release is in flight (polls them).
int gmBgEffectPoll(GM_BG_EFFECT* e);
void gmBgEffectGetParams(GM_BG_EFFECT_PARAMS* out, const GM_BG_EFFECT* e);
void gmBgEffectSetParams(GM_BG_EFFECT* e, const GM_BG_EFFECT_PARAMS* p);
// Per frame, when ready and on: the capture callbacks at the begin and end
// keys, and the mesh drawn at the draw key.
void gmBgEffectQueueCapture(GM_BG_EFFECT* e);
void gmBgEffectQueueDraw(GM_BG_EFFECT* e);
// Release in steps: start (after a pending load), then poll until 1.
void gmBgEffectReleaseStart(GM_BG_EFFECT* e);
int gmBgEffectReleasePoll(GM_BG_EFFECT* e);

// --- the mesh ---

// Strip vertices of a grid of columns x rows cells: each row of cells is
// one run of (columns + 1) vertex pairs, the runs joined back and forth
// (serpentine); (columns + 1) x (rows + 1) distinct points.
int32_t gmBgEffectGridCounts(int32_t columns, int32_t rows);
int32_t gmBgEffectBuildGrid(const GM_BG_EFFECT_PARAMS& p, GM_BG_VERTEX* out, int32_t capacity);
// The band mesh: fixed runs of 2, 6, 12, 12 and 10 vertices, rows at the
// band edges.
inline constexpr int32_t kGmBgBandRuns[5] = {2, 6, 12, 12, 10};
int32_t gmBgEffectBandCounts();
int32_t gmBgEffectBuildBands(const GM_BG_EFFECT_PARAMS& p, GM_BG_VERTEX* out, int32_t capacity);
// The colour of the vertex at grid point (column, row), height v (0..1):
// flat or noise, then the band colour with flag bit 0. r, g, b, a in 0..1.
void gmBgEffectVertexColour(const GM_BG_EFFECT_PARAMS& p, int32_t column, int32_t row, float v, float out[4]);
// The band colour at height v.
void gmBgEffectBandColour(const GM_BG_EFFECT_PARAMS& p, float v, float out[4]);

// Scroll offsets: one speed step, 1 subtracted when above 1.
void gmBgEffectScrollStep(float scroll[4], const float speed[4]);
// Degrees to a 16-bit angle (x 182.04443359375, truncated).
int32_t gmBgEffectAngle(float degrees);

// --- render thread ---

// The draw record of the draw callback.
struct GM_BG_DRAW {
  KY_RENDER_TARGET* capture;
  uint8_t mode;
  QX_TEXLIST* texList;
  int32_t texIndex;
  GM_BG_VERTEX* vertices;  // the frame's draw data
  int32_t runs[5];         // strips drawn one after the other
  int32_t runCount;
  float strengthX, strengthY;
  float scroll[4];
  float offsetX, offsetY;
  int32_t angle[2];
  float depthScale;
  PlVertexShader* vs;
  PlPixelShader* ps;
};
// Vertex-shader constants 2 to 5 (the two distortion uv transforms) and 32.
void gmBgEffectConstants(const GM_BG_DRAW& d, float aspect, float out[5][4]);
void gmBgEffectBeginCb(void* data);
void gmBgEffectEndCb(void* data);
void gmBgEffectDrawCb(void* data);
// The shader pair's code (assembled once; empty when assembly failed).
GM_PFX_SHADER_CODE gmBgEffectShaderCode();
