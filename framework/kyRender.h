// The render layer's public face: set-up, the push functions game code
// records typed draws with, and the render thread's own facilities: the
// frame's DRAW tasks, the scratch buffer, the sorted list of translucent
// draws, scenes, the frame render step that puts the 3D frame onto the back
// buffer, and one render pass.
//
// Threads: push functions run on the game thread and write only the
// recording list (framework/kyDraw.h); everything else runs on the render
// thread. A pushed matrix is a copy of the calling thread's current matrix
// (framework/kyMatrixStack.h).
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyTask.h"

// Records of the neighbouring layers, used here by pointer only.
struct KY_RENDER_TARGET;  // a render target of the device layer
struct KY_MODEL_DRAW;     // argument block of the model executors
struct KY_PRIM_BATCH;     // 64-byte primitive batch
struct QX_OBJECT;         // a model object of the graphics library
struct QX_TEXLIST;        // its textures
struct QX_DRAW_CONTEXT;   // the graphics library's draw context

// A material callback of a model draw: non-zero draws the mesh.
using KY_MATERIAL_CALLBACK = int32_t (*)(QX_DRAW_CONTEXT* context);

// ---------------------------------------------------------------------------
// DRAW tasks: a second task manager whose tasks are created by commands of
// key 0x1000000 (executor -1) and run once in the same render pass, after
// those commands; the manager is reset after the run.

constexpr uint32_t kKyDrawTaskCount = 256;
constexpr uint32_t kKyDrawTaskWorkSize = 64;

// The manager (null before kyRenderInit).
KY_TASK_MANAGER* kyDrawTaskManager();

// Argument block of executor -1, written by kyDrawTaskPush(2).
struct KY_DRAW_TASK_BLOCK {
  uint32_t priority;  // a 16-bit value
  KY_TASK_MAIN main;
  uintptr_t user[2];  // the first two words of the task's work
};
static_assert(sizeof(KY_DRAW_TASK_BLOCK) == 32);

// What executor -1 does: a task named "DRAW" in the DRAW manager with the
// block's priority and main function and no end function; the two user
// words become the first two words of its work. Null when the pool is full.
KY_TCB* kyDrawTaskStart(const KY_DRAW_TASK_BLOCK* block);
// The two user words at the start of a DRAW task's work.
inline uintptr_t* kyDrawTaskUser(KY_TCB* task) {
  return static_cast<uintptr_t*>(kyTaskWork(task));
}
// Runs the DRAW manager once, then resets it: every DRAW task runs in the
// pass that created it and is gone in the next.
void kyDrawTasksRun();

// ---------------------------------------------------------------------------
// Argument blocks of the other push functions (draw data, 16-byte aligned).

// Executor -5: fn(arg, a, b), a and b the flag words of kyDrawExecute.
using KY_DRAW_CALL_FN = void (*)(void* arg, uint32_t a, uint32_t b);
struct KY_DRAW_CALL_BLOCK {
  KY_DRAW_CALL_FN fn;
  void* arg;  // the caller's pointer, or the copy right behind this block
};
static_assert(sizeof(KY_DRAW_CALL_BLOCK) == 16, "the copied data starts 16-byte aligned behind the block");

// Executors -23, -24, -25.
struct KY_FOG_ENABLE_BLOCK {
  uint32_t bit;  // masked to 1
};
struct KY_FOG_COLOR_BLOCK {
  float r, g, b;
};
struct KY_FOG_RANGE_BLOCK {
  float start, end;
};
static_assert(sizeof(KY_FOG_ENABLE_BLOCK) == 4 && sizeof(KY_FOG_COLOR_BLOCK) == 12 &&
              sizeof(KY_FOG_RANGE_BLOCK) == 8);

// Executor -15: the streak block, a screen-space strip or list of 28-byte
// screen vertices drawn over the frame copy on texture stage 0. The push
// points `matrix` at the copy of the current matrix behind the block.
struct KY_STREAK_BLOCK {
  const KY_MATRIX* matrix;
  uint32_t count;          // vertices
  const void* vertices;    // KY_SCREEN_VERTEX, 28 bytes each
  uint32_t primKind;       // 0 triangle list, otherwise triangle strip
  uint32_t blendMode;      // 1 multiply, otherwise alpha blend
  uint32_t blending;       // non-zero: blending on
  uint16_t noDepthWrite;
  uint16_t depthTest;      // non-zero: less-or-equal
  uint16_t screenDepth;    // carried for the producer; the executor ignores it
};
static_assert(sizeof(KY_STREAK_BLOCK) == 48, "64-bit streak block: two pointers");

// A pretransformed screen vertex: pixels, depth, rhw 1, colour 0xAARRGGBB, uv.
struct KY_SCREEN_VERTEX {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(KY_SCREEN_VERTEX) == 28, "screen vertices have a 28-byte stride");

// ---------------------------------------------------------------------------
// Push functions (game thread). Each returns the next command position of
// kyDrawPush, or null when nothing was recorded (full list or draw data).

// A DRAW task for this frame with one user word (the second is 0).
KY_DRAW_CMD* kyDrawTaskPush(KY_TASK_MAIN main, uint16_t priority, uintptr_t user);
// The same with two user words (both 0 when pair is null).
KY_DRAW_CMD* kyDrawTaskPush2(KY_TASK_MAIN main, uint16_t priority, const uintptr_t* pair);
// A line of the debug-text overlay (graphics/qxDebugText.h) at a cell,
// drawn on top of the picture; the text is copied (at most 127 bytes).
// Nothing for a null text. Command {key, -2}.
KY_DRAW_CMD* kyDrawPushDebugText(uint32_t key, int column, int row, const char* text);
// Nothing when fn is null. With length > 0 the data is copied behind the
// block and fn gets the copy; otherwise it gets data itself. Command {key, -5}.
KY_DRAW_CMD* kyDrawPushCall(uint32_t key, KY_DRAW_CALL_FN fn, const void* data, uint32_t length);
// Rest-pose model: KY_MODEL_DRAW with draw flags 0, depth factor 1 and the
// current matrix as its extra matrix. Command {key, -6}.
KY_DRAW_CMD* kyDrawPushModel(uint32_t key, QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA,
                             uint32_t flagsB, KY_MATERIAL_CALLBACK callback);
// The tinted rest-pose model of executor -8: colour, alpha, texture offset of
// slot 0, the position whose negated z is the depth factor, and one further
// word kept in the block. Command {key, -8}.
KY_DRAW_CMD* kyDrawPushModelTinted(uint32_t key, QX_OBJECT* object, QX_TEXLIST* texList, const float* position,
                                   float r, float g, float b, float alpha, float offsetU, float offsetV,
                                   uint32_t extra, uint32_t flagsA, uint32_t flagsB, KY_MATERIAL_CALLBACK callback);
// 3D primitive batch plus the current matrix. Command {key, -14}.
KY_DRAW_CMD* kyDrawPushMatrixBlock(uint32_t key, const KY_PRIM_BATCH* batch);
// 2D primitive batch plus the current matrix. Command {key, -13}.
KY_DRAW_CMD* kyDrawPushMatrixBlockB(uint32_t key, const KY_PRIM_BATCH* batch);
// Streak block plus the current matrix. Command {key, -15}.
KY_DRAW_CMD* kyDrawPushStreak(uint32_t key, const KY_STREAK_BLOCK* streak);
// Fog changes at this point of the key's commands: {key, -23}, {key, -24}, {key, -25}.
KY_DRAW_CMD* kyDrawPushFogEnable(uint32_t key, uint32_t bit);
KY_DRAW_CMD* kyDrawPushFogColor(uint32_t key, float r, float g, float b);
KY_DRAW_CMD* kyDrawPushFogRange(uint32_t key, float start, float end);

// ---------------------------------------------------------------------------
// Scratch memory of the render thread: bump-allocated, reset at the start of
// every pass. A request beyond the buffer is refused with null (reported once
// per pass); callers skip the work that needed it.

// n bytes, 16-byte aligned, valid until the next pass; null when full.
void* kyRenderScratchAlloc(uint32_t n);
uint32_t kyRenderScratchUsed();
// Scratch pointer to the start, count 0, sorted list empty.
void kyRenderFrameReset();

// ---------------------------------------------------------------------------
// The sorted list: translucent draws collected during a pass and drawn back
// to front by kyDrawSortedFlush.

constexpr uint32_t kKyDrawSortedMax = 512;

struct KY_DRAW_SORTED_ENTRY {
  int32_t priority;     // larger is farther away and drawn first
  int32_t subPriority;  // among equal priorities, larger first (the framework's own use 0)
  const KY_DRAW_CMD* cmd;
};

// Handlers of sorted commands have their own numbering: -1 and -2 the sorted
// model draw (executors -28 and -29), -3 the sorted 2D batch (-30), -4 the
// sorted 3D batch (-31); 0 or more the program's sorted handler.
enum : int32_t {
  kKySortedModel = -1,
  kKySortedModelB = -2,
  kKySortedPrim2D = -3,
  kKySortedPrim3D = -4,
};

// Appends an entry. Returns 1, or 0 when the list already holds 512 entries:
// the entry is dropped and the first drop of a pass is reported.
int kyDrawSortedAdd(const KY_DRAW_CMD* cmd, int32_t priority, int32_t subPriority);
// Empties the list and carries out its commands in sorted order between a
// push and a pop of the render state.
void kyDrawSortedFlush();
uint32_t kyDrawSortedCount();
// The program's handler of sorted commands with a handler of 0 or more,
// called as (command, 0, 0); null skips them. Game code installs it together
// with its draw handler (kyDrawHandlerSet) and clears both when it ends.
void kyDrawSortedHandlerSet(KY_DRAW_EXECUTOR fn);
KY_DRAW_EXECUTOR kyDrawSortedHandler();

// ---------------------------------------------------------------------------
// Scenes and the frame render step (render thread).

// Colour given to the scene functions: bytes in this order.
// The packed ARGB colour each render pass clears the main target with;
// opaque black (0xFF000000) until the game sets another.
extern std::atomic<uint32_t> kyClearColor;
struct KY_COLOR_BYTES {
  uint8_t r, g, b, a;
};
// The device's 0xAARRGGBB of the bytes.
inline uint32_t kyRenderPackColor(const KY_COLOR_BYTES& c) {
  return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}
// The colour kyRenderBeginScene and kyRenderClear use when given none; the
// render pass sets opaque black.
void kyRenderClearColorSet(const KY_COLOR_BYTES& c);
KY_COLOR_BYTES kyRenderClearColor();

// Clear flags of the device (platform/plDeviceEnums.h): target 1, depth 2, stencil 4.
constexpr uint32_t kKyClearAll = 7;

// Sets the debug-text cell size from the render size, makes the target
// current (null: the back buffer; switching targets ends the open scene and
// begins one on the new target with the same clear), then, unless a scene is
// open already, clears when flags are not 0 and begins the scene. Returns 1
// when a scene is open, 0 when it could not be begun.
int kyRenderBeginScene(KY_RENDER_TARGET* target, uint32_t clearFlags, const KY_COLOR_BYTES* color, float depth,
                       uint32_t stencil);
// Ends the open scene, if any.
void kyRenderEndScene();
int kyRenderSceneOpen();

// The frame render step: switches to the back buffer and draws colour surface
// `index` of the target (null: the target that was current) over the whole
// screen with one triangle, showing the middle 4:3 part of the 16:9 frame on a
// 4:3 display.
void kyRenderToScreen(KY_RENDER_TARGET* target, int index);
// Creates the copy shaders once: a vertex shader that moves the pre-transformed
// position by (-0.5, -0.5) and passes the texture coordinate on, and a pixel
// shader that outputs the colour of sampler "s_Tex" with alpha 1. Returns 1
// when both exist.
int kyBlitShadersCreate();
// Releases them (before a device reset and at shut-down).
void kyBlitShadersRelease();
// Sets both on the device; 0 when they could not be made.
int kyBlitShadersSet();
// The fixed-function state every screen copy draws with: stage 0 outputs the
// texture, stage 1 off, no alpha blending, linear filtering with clamped
// addressing, no culling, no depth test or write. A copy sets what else it
// needs itself (fog, alpha test, mip filter). Nothing without a device.
void kyBlitStateSet();

// Calls up into the graphics library. Every slot may be null: nothing is done.
struct KY_RENDER_HOOKS {
  // Cell size of the debug-text overlay in pixels (qxDebugTextSetCharSize).
  void (*debugTextCellSize)(float width, float height);
  // Draws and empties the overlay's queue (qxDebugTextDraw); once per pass.
  void (*debugTextFlush)();
};
void kyRenderHooksSet(const KY_RENDER_HOOKS& hooks);
const KY_RENDER_HOOKS& kyRenderHooks();

// ---------------------------------------------------------------------------
// Set-up and the render pass.

// Creates the DRAW manager, starts the render stopwatch, resets the draw-list
// and request rings and opens the first list. The reserved size is not used
// (start-up passes 0). Returns 1, or 0 when the manager could not be made.
int kyRenderInit(uint32_t reserved);
// Destroys the DRAW manager and the copy shaders.
void kyRenderTerm();

// One pass of the render thread. Try-enters the device lock (busy: returns 0
// at once, nothing done); with a recorded list: resets the render state and
// the frame, begins a scene on the main target with an opaque black clear,
// runs the commands of key 0x1000000, the DRAW tasks, kyRenderToScreen, the
// keys 0x3000000 and 0x2000000 and the debug-text flush, ends the scene and
// runs the queued requests; with none yet: begins and ends a scene on the
// back buffer with the same clear. Then presents between the pacing wait and
// done, and leaves the lock. Returns 1 when the pass ran.
int kyRenderPassRun();
