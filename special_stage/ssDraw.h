// The special stage's draw commands as the game thread records them: a
// command's handler is its kind (non-negative), its data a record in the
// frame's draw memory. The render thread's executors for these kinds are
// installed with the special stage's render hooks; until then the commands
// are recorded and skipped.
#pragma once
#include <cstdint>

#include "graphics/qxCamera.h"
#include "graphics/qxMath.h"
#include "graphics/qxMaterialCallback.h"

struct QX_OBJECT;
struct QX_TEXLIST;

// Command kinds recorded by the course, the camera and the ribbon.
enum : int32_t {
  kSsDrawCamera = 1,  // SS_DRAW_CAMERA
  kSsDrawModel = 8,   // SS_DRAW_MODEL, static model
  kSsDrawPrim = 14,   // SS_DRAW_PRIM, 3D primitives
};

// Kind 1: the projection's values and the view matrix the key is drawn with.
struct SS_DRAW_CAMERA {
  QX_MATRIX view;
  QX_ANGLE fov;
  float aspect;
  float nearZ;
  float farZ;
};

// A pass's material hook: called per mesh with the pass's datum; its result
// decides whether the mesh is drawn.
using SS_MATERIAL_HOOK = int32_t (*)(QX_DRAW_CONTEXT* ctx, const void* datum);
// A pass's pre-call, with its datum, before the pass is drawn.
using SS_PASS_CALL = void (*)(const void* datum);

// The draw passes of a model record: count entries per array; a null array
// means none for every pass.
struct SS_DRAW_PASSES {
  int32_t count;
  const SS_PASS_CALL* preCalls;
  const void* const* preData;
  const SS_MATERIAL_HOOK* hooks;
  const void* const* hookData;
  const uint32_t (*flags)[2];  // ORed into the pass's two draw-flag words
  const float (*alpha)[4];     // first float: the pass's alpha factor
};

// Model record flags.
enum : uint32_t {
  kSsDrawClipTest = 0x1,
  kSsDrawNoDeferred = 0x2,
  kSsDrawSkipOpaque = 0x4,
};

// Kinds 8 and 10.
struct SS_DRAW_MODEL {
  QX_OBJECT* model;
  QX_TEXLIST* texList;
  const QX_MATRIX* base;         // clip test and sort depth
  const QX_MATRIX* nodeMatrices;  // one per node, or null
  const uint32_t* nodeFlags;      // or null
  const SS_DRAW_PASSES* passes;   // or null: one pass without hooks
  uint32_t flags;                 // kSsDraw...
};

// Kind 14 flags (16-bit).
enum : uint16_t {
  kSsPrimAlphaTest = 0x1,
  kSsPrimNoDepthWrite = 0x2,
  kSsPrimDepthTest = 0x4,
  kSsPrimDrawNow = 0x8,
};

// Kind 14.
struct SS_DRAW_PRIM {
  QX_MATRIX world;
  const void* vertices;
  int32_t vertexKind;  // 0 to 4, the graphics library's 3D vertex kinds
  int32_t primType;    // 0 list, 1 strip
  int32_t vertexCount;
  QX_TEXLIST* texList;
  int32_t texEntry;  // negative: none
  int32_t blend;
  float sortDepth;
  uint32_t blendSrc, blendDst, blendOp;
  uint16_t flags;  // kSsPrim...
  uint16_t uClamp, vClamp;
};

// Builds the view matrix of the camera record and records kind 1 on key.
// Nothing is recorded when the draw memory is full.
void ssDrawPushCamera(const QX_CAMERA* camera, uint32_t key);
