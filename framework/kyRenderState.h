// The render thread's shadow of the graphics library's per-draw state and
// the framework's built-in draw executors.
//
// KY_RENDER_STATE mirrors what the library applies to every model draw:
// material colour overrides, texture-matrix and texture-offset overrides, a
// forced blend mode, fog and the depth state. It can be set group by group,
// read, applied whole, and pushed and popped on a stack of eight.
//
// The framework sits below the graphics library, so every call into the
// library goes through one hook table, KY_DRAW_BACKEND, which the layer
// above fills at start-up. A null slot does nothing (a null query slot
// answers "nothing there"), so a partly filled table draws what it can.
//
// Everything here runs on the render thread only and takes no lock; the
// exceptions are the plain records and kyBlendPreset, which the game thread
// uses to fill draw data.
#pragma once
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"

struct QX_MOTION;
struct QX_NODE_TRS;
struct QX_TEXINFO;

// ---------------------------------------------------------------------------
// The render-state block.

// Override bits of the first flag word (a bit is set while its override is on).
enum : uint32_t {
  KY_OVR_DIFFUSE = 0x100000,
  KY_OVR_AMBIENT = 0x200000,
  KY_OVR_SPECULAR = 0x400000,
  KY_OVR_ALPHA = 0x800000,
  KY_OVR_TEXMATRIX = 0x1000000,
  KY_OVR_BLEND = 0x2000000,
  KY_OVR_TEXOFFSET = 0x10000000,
};

// Override modes: 0 off, 1 replace, 2 add, 3 multiply; -1 clears the override.
enum : int32_t { KY_MODE_UNSET = -1, KY_MODE_OFF = 0, KY_MODE_REPLACE = 1, KY_MODE_ADD = 2, KY_MODE_MULTIPLY = 3 };

// OpenGL numbering of the compare and blend values the state carries.
enum : uint32_t {
  KY_GL_GREATER = 516,
  KY_GL_LEQUAL = 515,
  KY_GL_ONE = 1,
  KY_GL_SRC_ALPHA = 770,
  KY_GL_ONE_MINUS_SRC_ALPHA = 771,
  KY_GL_FUNC_ADD = 32774,
  KY_GL_FUNC_REVERSE_SUBTRACT = 32779,
};

constexpr int kKyTexOffsetSlots = 4;

struct KY_COLOR_OVR {
  int32_t mode;
  float r, g, b;
};
struct KY_TEXOFFSET_OVR {
  int32_t mode;
  float u, v;
};

struct KY_RENDER_STATE {
  uint32_t overrides;  // KY_OVR_* bits
  uint32_t flags2;     // second flag word, 0 after a reset
  KY_COLOR_OVR diffuse;
  KY_COLOR_OVR ambient;
  KY_COLOR_OVR specular;
  int32_t texMatrixMode;
  KY_MATRIX texMatrix;
  int32_t alphaMode;
  float alpha;
  int32_t blendMode;  // 0 alpha blend, 1 additive, 2 subtractive, -1 not set
  KY_TEXOFFSET_OVR texOffset[kKyTexOffsetSlots];
  int32_t fogEnable;  // bit 0
  float fogR, fogG, fogB;
  float fogStart, fogEnd;
  uint16_t depthTest;
  uint16_t depthWrite;
  int32_t depthCompare;  // OpenGL value, 515 less-or-equal
};
static_assert(sizeof(KY_RENDER_STATE) == 216, "the state block has no pointers and keeps its 216 bytes");

constexpr int kKyDrawStateStackDepth = 8;

// The projection record.
struct KY_PROJECTION {
  KY_MATRIX matrix;
  int32_t ortho;  // 1 orthographic
};

// Render-thread state globals.
extern KY_RENDER_STATE kyDrawStateStack[kKyDrawStateStackDepth];
extern int kyDrawStateDepth;
// The view matrix the cameras set; the model executors multiply it in front
// of the current matrix.
extern KY_MATRIX kyViewMatrix;
// The 2D scale pair and offsets of the virtual 1280x720 frame are the
// screen record's (kyScreen, framework/kyScreen.h).

void kyRenderStateReset();
// Writes the values kyRenderStateReset applies into a block (its fog fields
// are left as they are); any thread.
void kyRenderStateResetValues(KY_RENDER_STATE* out);
void kyRenderStateApply(const KY_RENDER_STATE* block);
// Copies the current block onto the stack. A push beyond eight levels is
// refused (returns 0) and reported once per render pass.
int kyRenderStatePush();
// Takes the top block off and applies it. A pop of the empty stack is
// refused (returns 0, the state stays) and reported once per render pass.
int kyRenderStatePop();
// Re-arms the once-per-pass reports (the render pass calls it with the reset).
void kyRenderStateNewPass();
const KY_RENDER_STATE* kyRenderStateGet(KY_RENDER_STATE* out);

void kyRenderSetDiffuse(int32_t mode, float r, float g, float b);
void kyRenderSetAmbient(int32_t mode, float r, float g, float b);
void kyRenderSetSpecular(int32_t mode, float r, float g, float b);
void kyRenderSetAlpha(int32_t mode, float value);
void kyRenderSetTexMatrix(int32_t mode, const KY_MATRIX* m);
void kyRenderSetBlendMode(int32_t mode);
// slot 0-3, or -1 for all four; another slot is ignored.
void kyRenderSetTexOffset(int slot, int32_t mode, float u, float v);
void kyRenderSetFogEnable(int32_t bit);
void kyRenderSetFogColor(float r, float g, float b);
void kyRenderSetFogRange(float start, float end);
void kyRenderSetDepth(uint32_t test, uint32_t compare, uint32_t writes);

void kyRenderSetProjection(const KY_MATRIX* m, int32_t ortho);
const KY_PROJECTION* kyRenderGetProjection();
// Copies the current projection out when asked, then installs the default
// for the current flag (orthographic ±100, or perspective 8191 units at
// 16:9; near 0.1, far 10000).
void kyRenderSetDefaultProjection(KY_MATRIX* matrixOut, int32_t* orthoOut);

// ---------------------------------------------------------------------------
// Argument blocks.

// Argument block of the model executors -6 to -12. The 32-bit original is
// 32 bytes (80 for -8); with 64-bit pointers the header grows to 48 and the
// largest tail (-8's) to 48, so one record of 96 covers every kind.
struct KY_MODEL_DRAW {
  const QX_OBJECT* object;
  const KY_MATRIX* extraMatrix;  // may be null: multiplied behind the current matrix
  QX_TEXLIST* texList;           // may be null
  uint32_t drawFlags;            // ORed with 0x305 (direct) or 0x302 (sorted)
  uint32_t flagsA;
  uint32_t flagsB;
  KY_MATERIAL_CALLBACK callback;  // may be null; installed for the draw only
  union {
    struct {  // -6, -7
      float depthFactor;
    } rest;
    struct {  // -8: extends the rest block
      float depthFactor;
      float r, g, b;
      float alpha;
      float position[3];
      float texOffset[2];  // slot 0
      uint32_t extra;      // kept for the pusher, not read here
    } tinted;
    struct {  // -9, -10
      const QX_MOTION* motion;
      float frame;
    } motion;
    struct {  // -11, -12
      const QX_MOTION* motion;  // for node hiding, may be null
      float frame;
      const QX_NODE_TRS* pose;
      const QX_MOTION* materialMotion;  // -12 only, may be null: a material motion
      float materialFrame;
    } pose;
  };
};
static_assert(sizeof(KY_MODEL_DRAW) == 96, "64-bit model block: 48-byte header and 48-byte tail");

// Primitive batch of the executors -13 and -14. 64 bytes in the 32-bit
// original; three pointers (and the padding one of them forces) make it 80.
struct KY_PRIM_BATCH {
  const KY_MATRIX* matrix;  // set when the batch is pushed or sorted
  const void* vertices;
  int32_t kind;       // 2D: 1 coloured, 2 coloured and textured; 3D: 0-4
  int32_t primType;   // 0 list, 1 strip
  int32_t count;      // vertices
  QX_TEXLIST* texList;  // may be null
  int32_t texIndex;     // -1 none (3D)
  int32_t blend;        // 1: blended (sorted unless noSort)
  float depth;          // view depth, also the sort key
  uint32_t srcFactor, dstFactor, equation;  // OpenGL values
  uint16_t alphaTest;
  uint16_t noDepthWrite;
  uint16_t depthTest;
  uint16_t noSort;
  uint32_t clampU, clampV;
};
static_assert(sizeof(KY_PRIM_BATCH) == 80, "64-bit primitive batch: three pointers");

// Fills the blend fields: 0 alpha blend, 1 additive, 2 subtractive; another
// type leaves the batch unchanged.
void kyBlendPreset(int type, KY_PRIM_BATCH* batch);

// ---------------------------------------------------------------------------
// Executor numbering (commands carry the negative number as handler).
enum : int {
  KY_EXEC_DRAW_TASK = 1,     // block: KY_DRAW_TASK_BLOCK (framework/kyRender.h)
  KY_EXEC_DEBUG_TEXT = 2,    // block: KY_DEBUG_TEXT_BLOCK
  KY_EXEC_DEBUG_COLOR = 3,   // block: one RGBA word
  KY_EXEC_CALL = 5,          // block: KY_DRAW_CALL_BLOCK (framework/kyRender.h)
  KY_EXEC_MODEL = 6,         // -6 and -7: KY_MODEL_DRAW, rest pose
  KY_EXEC_MODEL_B = 7,
  KY_EXEC_MODEL_TINTED = 8,
  KY_EXEC_MODEL_MOTION = 9,  // -9 and -10
  KY_EXEC_MODEL_MOTION_B = 10,
  KY_EXEC_MODEL_POSE = 11,
  KY_EXEC_MODEL_POSE_MAT = 12,
  KY_EXEC_PRIM_2D = 13,      // KY_PRIM_BATCH
  KY_EXEC_PRIM_3D = 14,
  KY_EXEC_STREAK = 15,       // the streak block, read by the backend only
  KY_EXEC_DIFFUSE = 16,      // KY_COLOR_OVR
  KY_EXEC_AMBIENT = 17,
  KY_EXEC_ALPHA = 18,        // mode, value
  KY_EXEC_SPECULAR = 19,
  KY_EXEC_TEXMATRIX = 20,    // KY_TEXMATRIX_BLOCK
  KY_EXEC_BLEND = 21,        // mode
  KY_EXEC_TEXOFFSET = 22,    // KY_TEXOFFSET_BLOCK
  KY_EXEC_FOG_ENABLE = 23,   // KY_FOG_ENABLE_BLOCK (framework/kyRender.h)
  KY_EXEC_FOG_COLOR = 24,    // KY_FOG_COLOR_BLOCK
  KY_EXEC_FOG_RANGE = 25,    // KY_FOG_RANGE_BLOCK
  KY_EXEC_DEPTH = 26,        // KY_DEPTH_BLOCK
  KY_EXEC_SORTED_MODEL = 28, // -28, -29: KY_MODEL_SORT_ENTRY
  KY_EXEC_SORTED_MODEL_B = 29,
  KY_EXEC_SORTED_PRIM_2D = 30,  // KY_PRIM_SORT_ENTRY
  KY_EXEC_SORTED_PRIM_3D = 31,
};
// A sorted command's handler h (-1 to -4, framework/kyRender.h) is carried
// out by executor kKySortedExecutorBase - h (28 to 31).
constexpr int kKySortedExecutorBase = 27;

// Pass bits handed to the library with a model draw.
constexpr uint32_t kKyModelDirectFlags = 0x305;
constexpr uint32_t kKyModelSortedFlags = 0x302;
// Object flag bit 1: the object has translucent parts.
constexpr uint32_t kKyObjectTranslucent = 0x2;
// Scratch reserved per model draw for a possible sort entry.
constexpr uint32_t kKySortEntryReserve = 288;

struct KY_DEBUG_TEXT_BLOCK {
  int16_t x, y;
  const char* text;
};
struct KY_ALPHA_BLOCK {
  int32_t mode;
  float value;
};
// -20: the matrix sits four words behind the mode, as the original aligned it.
struct KY_TEXMATRIX_BLOCK {
  int32_t mode;
  uint32_t pad[3];
  KY_MATRIX matrix;
};
struct KY_TEXOFFSET_BLOCK {
  int32_t slot;
  int32_t mode;
  float u, v;
};
struct KY_DEPTH_BLOCK {
  uint16_t test;
  uint16_t writes;
  int32_t compare;
};
static_assert(sizeof(KY_TEXMATRIX_BLOCK) == 80 && sizeof(KY_DEPTH_BLOCK) == 8 && sizeof(KY_TEXOFFSET_BLOCK) == 16);

// Sort entries, built in scratch memory by the direct executors.
struct KY_MODEL_SORT_ENTRY {
  KY_DRAW_CMD cmd;  // handler kKySortedModel, data -> this entry
  uint32_t a, b;
  const KY_MODEL_DRAW* block;
  const QX_OBJECT* object;  // what to draw: the block's object or its material clone
  const KY_MATRIX* palette;
  const uint32_t* hidden;
  const KY_RENDER_STATE* state;  // null: draw with the state in force
  KY_RENDER_STATE savedState;
};
static_assert(sizeof(KY_MODEL_SORT_ENTRY) <= kKySortEntryReserve);

struct KY_PRIM_SORT_ENTRY {
  KY_DRAW_CMD cmd;  // handler kKySortedPrim2D or kKySortedPrim3D, data -> batch
  KY_PRIM_BATCH batch;  // batch.matrix -> matrix
  KY_MATRIX matrix;
};

// ---------------------------------------------------------------------------
// The hook table into the graphics library (and the effects for streaks).

// What the executors need to know about a model object.
struct KY_OBJECT_INFO {
  uint32_t nodeCount;     // hidden-flag words: brought up to a multiple of 4
  uint32_t paletteCount;  // palette matrices (64 bytes each)
  uint32_t flags;         // kKyObjectTranslucent
  float radius;
};

// One set of the primitive drawer's state setters (2D or 3D).
struct KY_PRIM_STATE_HOOKS {
  void (*alphaTestEnable)(int on);
  void (*alphaFunc)(uint32_t compare, uint32_t reference);
  void (*depthTestEnable)(int on);
  void (*depthFunc)(uint32_t compare);
  void (*depthMask)(int on);
  void (*blendFunc)(uint32_t src, uint32_t dst, uint32_t equation);
};

struct KY_DRAW_BACKEND {
  // --- draw overrides and fog (store only) ---
  void (*setDiffuseOverride)(int32_t mode, float r, float g, float b);
  void (*setAmbientOverride)(int32_t mode, float r, float g, float b);
  void (*setSpecularOverride)(int32_t mode, float r, float g, float b);
  void (*setAlphaOverride)(int32_t mode, float value);
  // The mode is handed on; the library does not read it.
  void (*setTexMatrixOverride)(int mode, const KY_MATRIX* m);
  void (*setBlendOverride)(int32_t mode);
  void (*setTexOffsetOverride)(int slot, int32_t mode, float u, float v);
  void (*fogEnable)(int on);  // bit 0 only
  void (*fogSetColor)(float r, float g, float b);
  void (*fogSetRange)(float start, float end);
  // --- device state ---
  // Device depth state, compare in OpenGL numbering.
  void (*setDepthState)(uint32_t enable, uint32_t compare, uint32_t writeEnable);
  // Any device render state (plDeviceEnums numbering).
  void (*setRenderState)(uint32_t state, uint32_t value);
  // Forget the cached vertex declaration (after a draw through a vertex format).
  void (*vertexDeclInvalidate)();
  // --- projection ---
  void (*setProjection)(const KY_MATRIX* m, int ortho);
  KY_MATRIX* (*matrixOrtho)(KY_MATRIX* m, float l, float r, float b, float t, float n, float f);
  KY_MATRIX* (*matrixPerspective)(KY_MATRIX* m, int32_t fovy, float aspect, float n, float f);
  // --- textures ---
  int (*setTexList)(QX_TEXLIST* list);
  // Entry index of the list, null when the list is null or the index outside it.
  const QX_TEXINFO* (*texListEntry)(const QX_TEXLIST* list, int index);
  void (*applyTexFilter)(uint32_t stage, const QX_TEXINFO* entry);
  void (*setKeepSamplerFilter)(int on);
  // --- primitive drawer ---
  void (*primSetTexture)(QX_TEXLIST* list, int index);
  // The drawer's default texture: the textured path with stage 0 left empty,
  // for a render target's texture bound after the begin.
  void (*primSetDefaultTexture)();
  void (*primSetTextureMode)(int pixelShader, int blendMode, uint32_t clampU, uint32_t clampV);
  void (*primSetMatrix)(const KY_MATRIX* m);
  KY_PRIM_STATE_HOOKS prim2D;
  KY_PRIM_STATE_HOOKS prim3D;
  void (*prim2DBegin)(int kind, int blend);
  void (*prim2DDraw)(int mode, const void* vertices, int count, float depth);
  void (*prim3DBegin)(int kind, int blend, int shading, int cull);
  void (*prim3DDraw)(int mode, const void* vertices, int count);
  void (*primEnd)();
  // --- debug text overlay ---
  void (*debugTextPrint)(int x, int y, const char* text);
  void (*debugTextSetColor)(uint32_t rgba);
  // --- model objects ---
  // Null leaves *out zero (nothing drawn, nothing sorted).
  void (*objectInfo)(const QX_OBJECT* object, KY_OBJECT_INFO* out);
  void (*calcNodeMatrices)(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object, const KY_MATRIX* base);
  void (*calcMotionMatrices)(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object,
                             const QX_MOTION* motion, float frame, const KY_MATRIX* base);
  void (*calcNodeMatricesTRS)(KY_MATRIX* palette, uint32_t* hidden, const QX_OBJECT* object,
                              const QX_NODE_TRS* pose, const KY_MATRIX* base);
  void (*motionCalcNodeHide)(uint32_t* hidden, const QX_OBJECT* object, const QX_MOTION* motion, float frame);
  // Bytes of a material clone; 0 means the object cannot be cloned (drawn as is).
  uint32_t (*objectCloneSize)(const QX_OBJECT* object, const QX_MOTION* materialMotion);
  // Lays the clone out in a buffer of objectCloneSize bytes inside the data
  // region; returns the clone's object (null: draw the object as is).
  QX_OBJECT* (*objectCloneMaterials)(void* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion);
  void (*objectApplyMaterialMotion)(QX_OBJECT* clone, const QX_OBJECT* object, const QX_MOTION* materialMotion,
                                    float frame);
  void (*setMaterialCallback)(KY_MATERIAL_CALLBACK callback);  // null: the default set-up
  void (*drawObject)(const QX_OBJECT* object, const KY_MATRIX* palette, const uint32_t* hidden,
                     uint32_t passFlags, uint32_t drawFlags, uint32_t userValue);
  // --- effects ---
  // Executor -15: the command's data is the streak block.
  void (*drawStreak)(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
};

// Copies the table (a zeroed table is the start value).
void kyDrawBackendSet(const KY_DRAW_BACKEND& backend);
const KY_DRAW_BACKEND& kyDrawBackend();

// Registers the built-in executors in the executor table (-1, -2, -3, -5 to
// -26, -28 to -31).
void kyRenderExecutorsInstall();

// The executors themselves, for the immediate draws and the tests.
void kyExecModel(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void kyExecModelTinted(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void kyExecPrim3D(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
