// The special stage's draw commands as the game thread records them: a
// command's handler is its kind (non-negative), its data a record in the
// frame's draw memory. The render thread's executors for these kinds
// (ssDrawExec.h) are installed with the special stage's render hooks; while
// they are not, the commands are recorded and skipped.
#pragma once
#include <cstdint>

#include "graphics/qxCamera.h"
#include "graphics/qxMath.h"
#include "graphics/qxMaterialCallback.h"

struct QX_NODE_TRS;

struct QX_OBJECT;
struct QX_TEXLIST;

struct QX_LIGHT;

// Command kinds.
enum : int32_t {
  kSsDrawClearColor = 0,  // 4 colour bytes R, G, B, A
  kSsDrawCamera = 1,      // SS_DRAW_CAMERA
  kSsDrawLightsReset = 2,
  kSsDrawLightView = 3,     // QX_MATRIX
  kSsDrawAmbient = 4,       // 3 floats (a fourth is carried)
  kSsDrawLightLoad = 5,     // SS_DRAW_LIGHT
  kSsDrawLightSwitch = 6,   // SS_DRAW_LIGHT_ON
  kSsDrawLightsPublish = 7,
  kSsDrawModel = 8,          // SS_DRAW_MODEL, static model
  kSsDrawModelInstances = 9, // SS_DRAW_INSTANCES
  kSsDrawModel2 = 10,        // SS_DRAW_MODEL through the second entry point
  kSsDrawPosed = 11,         // SS_DRAW_POSED
  kSsDrawPosedInstances = 12,  // SS_DRAW_POSED_INSTANCES
  kSsDrawPosed2 = 13,        // SS_DRAW_POSED through the second entry point
  kSsDrawPrim = 14,          // SS_DRAW_PRIM, 3D primitives
  kSsDrawLines = 15,         // SS_DRAW_LINES
  kSsDrawTint = 16,          // one float
  kSsDrawSceneCapture = 17,  // remember the current target for the post effects
  kSsDrawPfxPasses = 18,
  kSsDrawPfxComposite = 19,
  kSsDrawPfxShaftBind = 20,
  kSsDrawPfxShaftRestore = 21,
  kSsDrawShadowMapBegin = 22,
  kSsDrawShadowPass = 23,
  kSsDrawTargetBegin = 24,  // SS_DRAW_TARGET
  kSsDrawTargetEnd = 25,
  kSsDrawClearWord = 26,    // pointer to a word pointer
  kSsDrawSpriteOnce = 27,   // SS_DRAW_SPRITE_ONCE
  kSsDrawKindCount = 28,
};

// The key the course objects are drawn on, and the models shown among them
// (the emerald, the ring model, the ring blast, the trail ribbon).
inline constexpr uint32_t kSsObjectDrawKey = 6;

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

// Kind 9.
struct SS_DRAW_INSTANCES {
  QX_OBJECT* model;
  QX_TEXLIST* texList;
  int32_t count;
  const QX_MATRIX* matrices;             // one per instance: clip test and sort depth
  const QX_MATRIX* const* nodeMatrices;  // one node-matrix list per instance
  const uint32_t* const* nodeFlags;      // one node-flag list per instance, or null
  const SS_DRAW_PASSES* passes;
  uint32_t flags;
};

// Kinds 11 and 13.
struct SS_DRAW_POSED {
  QX_OBJECT* model;
  QX_TEXLIST* texList;
  uint32_t passBits;              // ORed into the pass masks
  const QX_MATRIX* base;          // or null
  const QX_MATRIX* nodeExtra;     // one per node, post-multiplied; or null
  const QX_NODE_TRS* pose;        // one per node; null: the rest pose
  SS_MATERIAL_HOOK hook;          // or null
  const void* hookData;
  const float* alpha;             // alpha factor, or null
  uint32_t flagsA, flagsB;
  QX_MATRIX baseCopy;             // what base points at when recorded here
};

// Kind 12.
struct SS_DRAW_POSED_INSTANCES {
  QX_OBJECT* model;
  QX_TEXLIST* texList;
  uint32_t passBits;
  int32_t count;
  const QX_MATRIX* bases;               // one per instance, or null
  const QX_MATRIX* const* nodeExtra;    // one list per instance (entries may be null), or null
  const QX_NODE_TRS* pose;              // shared by all instances; null: the rest pose
  SS_MATERIAL_HOOK hook;
  const void* hookData;
  const float* alpha;
  uint32_t flagsA, flagsB;
};

// Kind 5: a light slot's record and kind (1 parallel).
struct SS_DRAW_LIGHT {
  int32_t slot;
  const QX_LIGHT* light;
  int32_t kind;
};

// Kind 6.
struct SS_DRAW_LIGHT_ON {
  int32_t slot;
  int32_t on;
};

// Kind 24: the target the following keys draw into, with its camera.
struct KY_RENDER_TARGET;
struct SS_DRAW_TARGET {
  QX_MATRIX projection;
  QX_MATRIX view;
  KY_RENDER_TARGET* target;
};

// Kind 27.
struct SS_DRAW_SPRITE_ONCE {
  int32_t* done;
  const KY_RENDER_TARGET* texture;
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

// Kind 15.
struct SS_DRAW_LINES {
  QX_MATRIX world;
  const QX_VECTOR* vertices;
  const QX_RGBA* style;  // the line colour, passed by address
  int32_t lineType;      // 0 list, 1 strip
  int32_t vertexCount;
  int32_t blend;
  float sortDepth;
  uint32_t blendSrc, blendDst, blendOp;
  uint16_t flags;  // kSsPrim...
};

// Every recorder below builds its record in the frame's draw memory and
// records nothing when that memory (or the list) is full.

// Builds the view matrix of the camera record and records kind 1 on key.
void ssDrawPushCamera(const QX_CAMERA* camera, uint32_t key);

// Light kind index 0 is a parallel light (kind 1), the only one the special
// stage records; indexes 1, 3, 7, 15 and 31 copy the graphics library's
// further light records (kinds 2, 4, 8, 16 and 32). Any other index records
// nothing. Kind 5 with {slot, a copy of the light, kind}.
void ssDrawPushLight(int32_t kindIndex, uint32_t key, int32_t slot, const QX_LIGHT* light);

// Kind 11: the model at the rest pose at a copy of the calling thread's
// current matrix; with alpha (four floats, the first the factor) a copy.
void ssDrawPushPosed(uint32_t key, QX_OBJECT* model, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
                     const float* alpha);
// Kind 11 with a copy of the palette (one matrix per node) as the nodes'
// extra matrices, and the material hook that raises the mode word's bit 0x8
// of shaded materials for their set-up.
void ssDrawPushPalette(uint32_t key, QX_OBJECT* model, QX_TEXLIST* texList, const QX_MATRIX* palette,
                       uint32_t flagsA, uint32_t flagsB, const float* alpha);
struct KY_MOTION;
// Kind 13: the model of a motion player with its own material block at the
// player's material motion and frame, and a copy of its pose.
void ssDrawPushInstance(const KY_MOTION* player, uint32_t key, QX_TEXLIST* texList, uint32_t flagsA,
                        uint32_t flagsB, const float* alpha);
// The same with the pose of one player and the model and materials of
// another; flags A 0x20000, B 0.
void ssDrawPushInstancePose(uint32_t key, const KY_MOTION* posePlayer, const KY_MOTION* modelPlayer,
                            QX_TEXLIST* texList, const float* alpha);

struct AO_MODEL_CTRL;
// A model controller's model at the current matrix: kind 13 with its pose
// and material motion when it has a motion player, else kind 11 at the rest
// pose. Nothing while it holds no model (a model that did not load).
void ssDrawPushCtrl(uint32_t key, const AO_MODEL_CTRL* ctrl, uint32_t flagsA, uint32_t flagsB, const float* alpha);
