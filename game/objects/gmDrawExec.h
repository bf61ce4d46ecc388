// The render-thread side of object drawing: the executor table behind the
// program's draw handler, the dispatcher of the sorted (translucent) list,
// the frame's model-drawing DRAW task that runs the draw keys in order, the
// 8 stage lights and their setters, the shader values derived from a draw
// context, and the system draw state they all read. Also the effect server
// task.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyThread.h"
#include "game/objects/gmModel.h"
#include "graphics/qxLight.h"

struct GM_DRAW_CONTEXT;
struct GS_TASK_HEAD;
struct KY_RENDER_TARGET;

inline constexpr int kGmStageLights = 8;
inline constexpr int kGmDrawKeyOrderMax = 47;
inline constexpr int kGmExecCount = 24;

struct GM_STAGE_LIGHT {
  int32_t kind;  // 1 parallel, 2 point, 4 and 8 spot kinds; 0 unset
  QX_LIGHT light;
};

// The system draw state: written on the game thread under gmLightCs(); the
// render thread copies what it reads (ambient, light mask, second shader
// default, key order) under the same section when its frame draw task
// starts, and loads the lights under it.
struct GM_DRAW_STATE {
  float shadeA[4];     // default first shader colour and value
  float shadeB[4];     // default second
  float shadeVecC[3];  // default third
  uint32_t lightMask;
  GM_STAGE_LIGHT lights[kGmStageLights];
  float ambient[3];
  float material[2][4];  // default material when model flag 0x40 is clear
  int32_t keyOrder[kGmDrawKeyOrderMax];  // -1 empty
  uint8_t keyFlush[kGmDrawKeyOrderMax];  // flush the sorted list after the key
};
extern GM_DRAW_STATE gmDrawState;

// What the executors forward to the game manager's passes (post effects,
// shadows, ripples) and the outline pass's material callback; null slots do
// nothing.
struct GM_DRAW_HOOKS {
  KY_DRAW_EXECUTOR pass[kGmExecCount];  // used for types 9..16 and 18
  GM_MODEL_MAT_CB outlineMaterial;      // the outline pass's material callback
};
void gmDrawHooksSet(const GM_DRAW_HOOKS& hooks);
// Render thread: the target executor 8 remembered this frame (null: the back
// buffer), the one the scene was drawn into.
KY_RENDER_TARGET* gmDrawPfxSceneTarget();
// Executor 8: remembers the current target as the one the scene was drawn
// into (the special stage's draw handler runs it too).
void gmDrawSceneCapture(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
const GM_DRAW_HOOKS& gmDrawHooks();

// The lighting critical section: the game thread's light writes and the
// render thread's light loads take it, so no half-written light is loaded.
KY_CS* gmLightCs();

// Defaults, lights, the key order (key 0 with a flush) and the handlers.
void gmDrawStateReset();
// Installs gmDrawDispatch and gmDrawDispatchSorted as the program's handlers.
void gmDrawHandlersInstall();

void gmDrawDispatch(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
// Body of the frame's DRAW task.
void gmDrawFrameTask();
// Writes one entry of the key order table (index 0..46; key -1 empties it).
void gmDrawKeyOrderSet(int index, int32_t key, int flush);

// --- stage lights ---
void gmLightSetParallel(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* direction);
void gmLightSetPoint(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, float start, float end);
void gmLightSetSpot(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, const QX_VECTOR* target,
                    QX_ANGLE inner, QX_ANGLE outer, float start, float end);
void gmLightSetSpot2(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, int order,
                     const QX_ANGLE* angles, QX_ANGLE a, QX_ANGLE b, float start, float end);
// Render thread.
void gmLightsLoad(uint32_t mask, int force);
void gmLightsLoadLit(uint32_t mask, const float color[4]);
// The mask loaded into the graphics library last (render thread).
uint32_t gmLightsLoadedMask();

// The effect server task "ES_EFFECT_SERVER".
GS_TASK_HEAD* gmEffServerCreate(uint8_t group);

// Draw data of executors 20 and 21 (the snapshot): the flag word the capture
// sets and the follow-up clears, and the texture drawn in screen space.
struct GM_SNAP_CMD {
  std::atomic<int32_t>* done;
  const KY_RENDER_TARGET* target;
};
// The target the ripple executors remember; executor 19 makes it current
// again (null: the back buffer).
extern KY_RENDER_TARGET* gmDrawRippleTarget;

// Fills the drawing, effect and layout slots of the object core's services
// (game/objects/gmObjServices.h) and installs them.
void gmObjDrawServicesInstall();
