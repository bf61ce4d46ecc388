// Water: the water level that players, objects and the camera read, the
// "GM WATER SURFACE" task that moves it toward a goal, and the drawing of
// the water. Only water stages have water (zone kind 8 and stages 0, 1, 2
// and 6); every call does nothing elsewhere and the level stays 0xFFFF.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmModelSlots.h"
#include "graphics/qxMath.h"

struct GS_TASK_HEAD;
struct KY_ARCHIVE;
struct KY_RENDER_TARGET;

// The water line in game y (y grows downward); 0xFFFF: no water.
extern uint16_t gmWaterLevel;
inline constexpr uint16_t kGmWaterNone = 0xFFFF;

struct GM_WATER_SURFACE {
  float level;
  float goal;
  uint16_t frames;  // frames of the current movement, 0 none
  uint16_t done;
  int32_t enabled;
  int32_t layer;
};

inline constexpr int32_t kGmWaterModels = 4;

struct GM_WATER {
  GS_TASK_HEAD* surfaceTask;
  GS_TASK_HEAD* drawTask;
  GM_WATER_SURFACE* surface;  // the surface task's work
  int32_t screenCopy;         // 1 when this frame copies the screen; the render thread picks the copy
  GS_TASK_HEAD* modelTask[kGmWaterModels];  // below stage 28
  // The water volume's settings, copied from the stage environment as the
  // water starts (gmEnvGetWater: a value that is no finite
  // number is said then and reads 0).
  uint32_t volume[8];
};
extern GM_WATER gmWater;

// 1 on the water stages.
int gmWaterIsStage(int32_t stage);
// Stage start: the level becomes 0xFFFF; on water stages the surface task
// (and below stage 28 its draw task) is made.
void gmWaterStart();
void gmWaterEnd();
void gmWaterSetLevel(int32_t frames, float goal);
void gmWaterAddLevel(float d);
int32_t gmWaterLayerFlag();
// Turns the surface on or off; off gives level 0xFFFF from the next run.
void gmWaterSetEnabled(int enabled);
// The surface's step: the level moves toward the goal.
void gmWaterSurfaceStep(GM_WATER_SURFACE* s);

// The water gimmick's quad at key 9: x0..x1, y0..y1 at the depth given,
// blended source alpha, destination alpha, add (770, 772, 32774).
struct GM_WATER_QUAD {
  QX_MATRIX matrix;  // the stage camera's view
  float v[4][3];
  uint32_t color[4];
  uint32_t srcFactor, dstFactor, equation;
};
void gmWaterDrawQuad(float x0, float y0, float x1, float y1);
// The quad gmWaterDrawQuad records (for its callers' checks too).
void gmWaterQuadBuild(GM_WATER_QUAD* out, float x0, float y0, float x1, float y1, float depth);

// --- the water models of stages below 28 ---------------------------------------

// Resource slots of the surface set (models and textures), its texture
// animations, the body set and its texture animations.
inline constexpr int32_t kGmWaterSurfaceSlot = kGmSlotWaterSurface;
inline constexpr int32_t kGmWaterSurfaceAnimSlot = kGmSlotWaterSurface + 2;
inline constexpr int32_t kGmWaterBodySlot = kGmSlotWaterBody;
inline constexpr int32_t kGmWaterBodyAnimSlot = kGmSlotWaterBody + 2;
// Depth layer the water models sit on.
inline constexpr int32_t kGmWaterModelDepthLayer = 10;

struct GM_WATER_PLACE;

// Stage loading: below 28 the two model sets are registered (built by the
// registry), from 28 the meshes are built from the water archive; the polls
// answer 1 when built or released; the release rows of the two sets.
void gmWaterCreate();
int gmWaterModelPoll();
int gmWaterBuildPoll();
void gmWaterQueueRelease();
// The water archive of stages 28 and above, taken at load and freed at
// unload (the loaded-archive table keeps the block).
void gmWaterAttachArchive();
void gmWaterReleaseArchive();
// The stage client of the water: create, model poll, release rows, release
// poll.
void gmWaterStageClientInstall();

// Stage start and teardown of the four water model tasks ("GM WATER MODEL").
void gmWaterModelsStart();
void gmWaterModelsEnd();
// The draw task's frame: models 0 and 1 with the ripple normal map, the
// volume over a screen copy taken at key 9 (or only the copy mark cleared
// while it is hidden), the body plainly at key 32.
void gmWaterModelsDraw();
// Queues the copy of the screen at the key into the current screen copy and
// marks the frame as copying (0 while the pair is not made). Which copy is
// current is the render thread's to say, when it draws the frame: readers
// of the copy take it there, from gmWaterScreenCopyRt.
void gmWaterScreenCopy(uint32_t key);
// Render thread: the frame's screen copy, null while the pair is not made.
KY_RENDER_TARGET* gmWaterScreenCopyRt();

// Placement of a water model of stages below 28 for the frame: the screen
// centre (0.5, 0) projected into the world at depths 0 and 1 through the
// player camera, the line met with the model's depth plane; x = that x -
// width / 2 (width = width scale x 1280), y = the level, texture offset x /
// width x 10. The volume (model 2) runs from the level down to
// max(level, -0.5 - the screen bottom's y), the screen's bottom edge; it is
// hidden when its top projects above the screen, else the far scenery is
// asked to cut its drawing where it crosses (screen y x screen height, over
// the screen width).
struct GM_WATER_PLACE {
  float x, y, width;
  float texOffset;
  float top, bottom;  // the volume's extent (game y)
  float screenY;  // where the top crosses the screen (0 top .. 1 bottom)
  int32_t hidden;
};
struct GM_WATER_MODEL_WORK {
  GM_MODEL model;
  int32_t index;  // 0..3
  float widthScale;
  float depthScale;
  float x, y;
  float depth;
  uint32_t flags;  // 0x20 hidden
  GM_WATER_PLACE place;
};
// The work of water model i; null when its task does not exist.
GM_WATER_MODEL_WORK* gmWaterModel(int32_t index);

void gmWaterModelPlace(GM_WATER_PLACE* out, const QX_MATRIX* projection, const QX_MATRIX* view, float widthScale,
                       float depth, int volume, int32_t screenW, int32_t screenH);

// Vertex shader constants of the water volume: c0 = (0.02, 0, 0, 0),
// c1 = (1000, 1000, top, bottom), c2 and c3 from the stage environment's
// water block; top and bottom the view-space y of the band's two points
// (camera x, -(level + offset), depth of depth layer 10).
struct GM_WATER_CONSTS {
  float c[4][4];
};
void gmWaterSetShaderConsts(GM_WATER_CONSTS* out, const QX_MATRIX* view, float cameraX);

// The water surface's shader pair (shader-model 2 assembly, assembled once):
// null code when the assembler refuses it.
struct GM_WATER_SHADER_CODE {
  const void* vertexCode;
  uint32_t vertexSize;
  const void* pixelCode;
  uint32_t pixelSize;
};
GM_WATER_SHADER_CODE gmWaterShaderCode();
