// The draw executors, the sorted-list dispatcher, the frame's draw task, the
// stage lights, the shader values and the system draw state.
#include "game/objects/gmDrawExec.h"

#include <atomic>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxTexture.h"
#include "ui/dmLayout.h"

namespace {
void gmShadeConstants(const GM_DRAW_CONTEXT* ctx, uint32_t flagsA, uint32_t flagsB);
}  // namespace

// Shared state set up by the game side and read while drawing. Whoever touches it holds
// gExecLightCs: the frame task copies part of it into gExecFrame, while the lights are read from
// it directly at each load.
GM_DRAW_STATE gmDrawState;
KY_RENDER_TARGET* gmDrawRippleTarget;

namespace {

GM_DRAW_HOOKS gExecHooks{};
// Guards gmDrawState and also the calls that change the graphics library's lights, so a light is
// never loaded half written.
KY_CS gExecLightCs;
// The mask loaded into the graphics library last; ~0 forces the next load.
std::atomic<uint32_t> gExecLoadedMask{~0u};
// The target executor 8 remembered for the post-effect passes.
KY_RENDER_TARGET* gExecPfxTarget;
// What the render thread reads of the system draw state, copied under the
// lighting critical section at the start of the frame's draw task.
struct ExecFrameState {
  float ambient[3];
  uint32_t lightMask;
  float shadeB[4];
  // Draw keys in the order they are executed; -1 marks an empty slot.
  int32_t keyOrder[kGmDrawKeyOrderMax];
  uint8_t keyFlush[kGmDrawKeyOrderMax];
};
ExecFrameState gExecFrame;
// The material callback of the draw running now (render thread).
GM_MODEL_MAT_CB gExecMatCb;
void* gExecMatArg;

// ORed into a model's draw mask for the immediate draw. The sorted draw uses kExecSortedMask
// instead; the two share 0x300 and differ in the low bits.
constexpr uint32_t kExecDirectMask = 0x305;
constexpr uint32_t kExecSortedMask = 0x302;
// The bits of flags B that hold the lighting mode. They are compared as one number, so a mode must
// be replaced as a whole and not ORed in.
constexpr uint32_t kExecShadeModeMask = 0x3FC;

// A translucent draw kept for the sorted list (render scratch memory).
struct ExecSortedEntry {
  KY_DRAW_CMD cmd;
  // Not a copy: the model command, like the palette and node states below, must stay in place
  // until the sorted list is flushed.
  const GM_MODEL_CMD* src;
  // The object actually drawn, which for a material animation is the scratch clone and not the
  // object in the command.
  const QX_OBJECT* object;
  const KY_MATRIX* palette;
  const uint32_t* state;
  uint32_t flagsA, flagsB;
  KY_RENDER_STATE renderState;
};

// Turns a sort value into an integer without an out-of-range cast, which C++ leaves undefined. NaN
// gives 0. 2147483520 is the largest float below 2^31, so that value and larger ones become
// INT32_MAX.
int32_t execSortPriority(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// Adapts the library's callback, which gets only the draw context, to a model callback that also
// wants its argument. That argument comes from the globals set by execMaterialCallbackSet.
int32_t execMatTrampoline(QX_DRAW_CONTEXT* ctx) {
  return gExecMatCb ? gExecMatCb(ctx, gExecMatArg) : 1;
}

// The translucent pre-pass: raises the pass bits of flagged materials.
int32_t execPrePassCb(QX_DRAW_CONTEXT* ctx) {
  if (ctx->materialEntry && (ctx->materialEntry->flags & 0x10000000u)) ctx->pass |= 0x1E00;
  return 1;
}

void execDrawObject(bool odd, const QX_OBJECT* object, const KY_MATRIX* palette, const uint32_t* state,
                    uint32_t mask, uint32_t fa, uint32_t fb) {
  if (odd) {
    qxDrawObject2(object, palette, state, mask, fa, fb);
  } else {
    qxDrawObject(object, palette, state, mask, fa, fb);
  }
}

// A model without a callback installs null, which also removes whatever the pre-pass had
// installed.
void execMaterialCallbackSet(const GM_DRAW_CONTEXT& ctx) {
  gExecMatCb = ctx.matCb;
  gExecMatArg = ctx.matCbArg;
  qxSetMaterialCallback(ctx.matCb ? execMatTrampoline : nullptr);
}

// A model that asks for its own colour overrides (draw flags A) sets them
// for its draw; the material set-up applies them by the same flags.
void execColorOverrides(const GM_DRAW_CONTEXT& ctx) {
  // Entry 0 is the diffuse override and entry 1 the ambient one, each a mode with three values.
  const GM_MODEL_OVERRIDE* o = ctx.colorOverride;
  if (ctx.flagsA & kQxDrawDiffuseOverride) qxSetDiffuseOverride(o[0].mode, o[0].value[0], o[0].value[1], o[0].value[2]);
  if (ctx.flagsA & kQxDrawAmbientOverride) qxSetAmbientOverride(o[1].mode, o[1].value[0], o[1].value[1], o[1].value[2]);
}

// The coloured load leaves the recorded light mask alone, so a caller that took this path must
// force a plain reload after its draw.
void execLightsFor(const GM_DRAW_CONTEXT& ctx) {
  if (ctx.flags & kGmCtxColor) {
    gmLightsLoadLit(ctx.lightMask, ctx.color);
  } else {
    gmLightsLoad(ctx.lightMask, 0);
  }
}

// Types 0, 1, 2, 3, 6, 7.
void execModel(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // Runs in two halves: first the node matrices and node states are built in scratch memory, then
  // the object is drawn with them. If the object has translucent parts, the same arrays are handed
  // on to the sorted list, so they are computed once for both draws.
  const auto* c = static_cast<const GM_MODEL_CMD*>(cmd->data);
  const QX_OBJECT* object = c->object;
  if (!object) return;
  const GM_DRAW_CONTEXT& ctx = c->ctx;
  const int32_t type = cmd->handler;
  // No return lies between this push and the pop near the end, so clipped models and failed
  // allocations leave the stack balanced too.
  kyMatrixPush(nullptr);
  execLightsFor(ctx);
  // Runs before the clip test, so the callback is called even for a model that is then not drawn.
  if (ctx.drawCb) ctx.drawCb(ctx.drawCbArg);

  const uint32_t nodes = object->nodeCount > 0 ? uint32_t(object->nodeCount) : 0u;
  const uint32_t slots = object->matrixCount > 0 ? uint32_t(object->matrixCount) : 0u;
  // Rounds the node count up to a multiple of four: 5 nodes give (5 + 3) & ~3 = 8 words.
  const uint32_t stateWords = (nodes + 3u) & ~3u;
  auto* palette = static_cast<KY_MATRIX*>(kyRenderScratchAlloc(slots * uint32_t(sizeof(KY_MATRIX)) + 16u));
  auto* state = static_cast<uint32_t*>(kyRenderScratchAlloc(stateWords * 4u + 16u));
  bool clipped = !palette || !state;  // no scratch room: nothing is drawn
  KY_MATRIX base;
  // Placement followed by the view, so base.m[14] is the model's depth in view space, used for
  // sorting below. The camera command must have run earlier, since it sets kyViewMatrix.
  qxMatrixMultiply(&base, &kyViewMatrix, &c->matrix);
  KY_MATRIX_STACK* stack = kyMatrixStackOf(kyIsRenderThread(1));
  if (!clipped) {
    // Scratch memory holds old data, and the node states have to start from zero before the matrix
    // and hide steps write to them.
    std::memset(state, 0, stateWords * 4u);
    switch (type) {
      case kGmCmdModelStatic:
      case kGmCmdModelStatic2:
        // Only these two static types are tested for clipping; posed and motion-driven models go
        // on to the draw without it.
        if (!(ctx.flags & kGmCtxNoClip) && qxObjectClipCheck(object, &base) == 1) {
          clipped = true;
        } else {
          qxObjectCalcNodeMatrices(palette, state, object, &base, stack, 0);
        }
        break;
      case kGmCmdModelPosed:
      case kGmCmdModelPosedMat:
        // The material animation is written to a scratch clone, because the object itself may be
        // in use by other draws. If the clone cannot be made, the model is still drawn, with its
        // unanimated materials.
        if (type == kGmCmdModelPosedMat && c->matMotion) {
          const uint32_t size = qxObjectCloneSize(object, c->matMotion);
          void* clone = size ? kyRenderScratchAlloc(size) : nullptr;
          QX_OBJECT* copy = clone ? qxObjectCloneMaterials(clone, object, c->matMotion) : nullptr;
          if (copy) {
            qxObjectApplyMaterialMotion(copy, object, c->matMotion, c->matFrame);
            object = copy;
          }
        }
        // Without recorded poses the model falls back to the object's own node transforms.
        if (c->poses) {
          qxObjectCalcNodeMatricesTRS(palette, state, object, c->poses, &base, stack, 0);
        } else {
          qxObjectCalcNodeMatrices(palette, state, object, &base, stack, 0);
        }
        break;
      default:
        // Types 6 and 7 carry no finished poses; the motion is evaluated here at the recorded
        // frame.
        if (c->motion) {
          qxObjectCalcMotionMatrices(palette, state, object, c->motion, c->frame, &base, stack, 0);
        } else {
          qxObjectCalcNodeMatrices(palette, state, object, &base, stack, 0);
        }
        break;
    }
    if (type != kGmCmdModelStatic && type != kGmCmdModelStatic2) {
      // Hiding comes after the matrix step, and the node hook after both, so the hook receives a
      // finished palette and its changes are the last before drawing.
      if (c->motion) qxMotionCalcNodeHide(state, object, c->motion, c->frame);
      // A hook given no data this frame has nothing to do.
      if (ctx.nodeCb && ctx.nodeCbArg) ctx.nodeCb(palette, object, ctx.nodeCbArg);
    }
  }
  bool statePushed = false;
  uint32_t fa = 0, fb = 0;
  if (!clipped) {
    qxSetTexList(ctx.texList);
    if (ctx.flags & kGmCtxRenderState) {
      // Remembers whether the push took, so that the pop below is made only for a push that
      // succeeded.
      statePushed = kyRenderStatePush() != 0;
      kyRenderStateApply(&ctx.renderState);
    }
    // Fetched after the model's own state is applied, so its override bits are included. They are
    // ORed in and can add draw flags but not clear the model's.
    const KY_RENDER_STATE* rs = kyRenderStateGet(nullptr);
    fa = ctx.flagsA | rs->overrides;
    fb = ctx.flagsB | rs->flags2;
    gmShadeConstants(&ctx, fa, fb);
    const float second = (ctx.flags & kGmCtxShadeB) ? ctx.shadeB[3] : gExecFrame.shadeB[3];
    // Mode 4 becomes mode 8 when the second shader colour has a positive value: flags 0x4 with a
    // value of 0.5 give 0x8. This comes after gmShadeConstants, which loads both colours under
    // mode 4 and has no case for 8.
    if ((fb & kExecShadeModeMask) == 4 && second > 0.0f) fb = (fb & ~kExecShadeModeMask) | 8;
    // Odd command types (1, 3 and 7) draw through qxDrawObject2, even ones through qxDrawObject.
    const bool odd = (type & 1) != 0;
    // The pre-pass is an additional draw of the whole object; the normal draw follows with the
    // model's own callback in place of the pre-pass one.
    if (ctx.flags & kGmCtxTranslucentPre) {
      qxSetMaterialCallback(execPrePassCb);
      execDrawObject(odd, object, palette, state, ctx.drawMask | kExecDirectMask, fa, fb);
    }
    execMaterialCallbackSet(ctx);
    execColorOverrides(ctx);
    execDrawObject(odd, object, palette, state, ctx.drawMask | kExecDirectMask, fa, fb);
    // Cleared so that the next draw does not inherit this model's callback.
    qxSetMaterialCallback(nullptr);
  }
  if (statePushed) kyRenderStatePop();
  // Forced, because the recorded mask does not show that the lights were tinted; an unforced load
  // with the same mask would return at once and leave the tint on the next model.
  if (ctx.flags & kGmCtxColor) gmLightsLoad(gmLightsLoadedMask(), 1);
  kyMatrixPop();

  if (clipped || !(object->flags & kQxObjectTranslucent)) return;
  auto* e = static_cast<ExecSortedEntry*>(kyRenderScratchAlloc(sizeof(ExecSortedEntry)));
  // With no scratch room left, only the translucent parts are lost; the rest has been drawn
  // already.
  if (!e) return;
  // The sorted command keeps just the parity of the type, so 7 becomes 1, and points back at its
  // own entry. gmDrawDispatchSorted accepts exactly these two numbers.
  e->cmd = {cmd->key, type & 1, e};
  e->src = c;
  e->object = object;
  e->palette = palette;
  e->state = state;
  e->flagsA = fa;
  e->flagsB = fb;
  e->renderState = *kyRenderStateGet(nullptr);
  const float radius = (ctx.flags & kGmCtxNoSortRadius) ? 0.0f : object->sphereRadius;
  // Sorts by view depth, moved by the bounding radius unless the model opts out. With radius 2 and
  // base.m[14] = -10 the priority is (2 + 10) * 100 = 1200; without the radius it is 1000. The
  // factor keeps hundredths of a unit apart after the cast to an integer.
  kyDrawSortedAdd(&e->cmd, execSortPriority((radius - base.m[14]) * 100.0f), ctx.sortBias);
}

// Types 22 and 23: a translucent part drawn from the sorted list.
void execModelDeferred(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // Reuses the palette, node states and flags that execModel saved. Render state, lights,
  // textures, shader values and callbacks are set again, since other models have been drawn in
  // between.
  const auto* e = static_cast<const ExecSortedEntry*>(cmd->data);
  const GM_DRAW_CONTEXT& ctx = e->src->ctx;
  kyRenderStateApply(&e->renderState);
  execLightsFor(ctx);
  qxSetTexList(ctx.texList);
  gmShadeConstants(&ctx, e->flagsA, e->flagsB);
  execMaterialCallbackSet(ctx);
  execColorOverrides(ctx);
  execDrawObject((cmd->handler & 1) != 0, e->object, e->palette, e->state, ctx.drawMask | kExecSortedMask, e->flagsA,
                 e->flagsB);
  qxSetMaterialCallback(nullptr);
  if (ctx.flags & kGmCtxColor) gmLightsLoad(gmLightsLoadedMask(), 1);
}

void execCamera(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const GM_CAMERA_CMD*>(cmd->data);
  kyRenderSetProjection(&c->projection, c->mode == 1 ? 1 : 0);
  // Model commands executed after this one multiply their placement by this view, so a camera has
  // to come before the models it shows.
  kyViewMatrix = c->view;
  kyEffectSetView(&c->view);
  // The lights depend on the view as well, so they are updated here, under the lock shared with
  // the light loaders.
  kyCsEnter(&gExecLightCs);
  qxSetLightViewMatrix(&c->view);
  qxLightsUpdate();
  kyCsLeave(&gExecLightCs);
}

void execCallback(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const GM_CALLBACK_CMD*>(cmd->data);
  if (c->fn) c->fn(c->payload);
}

void execForward(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  // The hook table is indexed by the handler number itself. kExecTable sends 9 to 16 and 18 here,
  // and a pass with no hook is skipped.
  const KY_DRAW_EXECUTOR fn = gExecHooks.pass[cmd->handler];
  if (fn) fn(cmd, a, b);
}

void execNothing(const KY_DRAW_CMD*, uint32_t, uint32_t) {}

void execTargetRestore(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  kyRenderSetTarget(gmDrawRippleTarget, 0, nullptr, 1.0f, 0);
}

void execSnapFollowUp(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* s = static_cast<const GM_SNAP_CMD*>(cmd->data);
  // Returns the flag to 0, which lets execSnapCapture draw again.
  if (s->done) s->done->store(0);
}

void execSnapCapture(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* s = static_cast<const GM_SNAP_CMD*>(cmd->data);
  // The flag is 0 while a capture is wanted and 1 once it is made. Repeated capture commands
  // therefore do nothing until the follow-up command resets it.
  if (!s->done || s->done->load() != 0) return;
  kyDrawSprite2D(s->target, nullptr);
  s->done->store(1);
}

// Indexed by command type, so the position of each entry is its meaning: the first eight must
// match the kGmCmd numbers, and 22 and 23 are the deferred draws.
constexpr KY_DRAW_EXECUTOR kExecTable[kGmExecCount] = {
    execModel,         execModel,          execModel,        execModel,         execCamera,       execCallback,
    execModel,         execModel,          gmDrawSceneCapture, execForward,     execForward,      execForward,
    execForward,       execForward,        execForward,      execForward,       execForward,      execNothing,
    execForward,       execTargetRestore,  execSnapFollowUp, execSnapCapture,   execModelDeferred, execModelDeferred,
};

int execFrameTaskMain(KY_TCB*) {
  gmDrawFrameTask();
  return 0;
}

// --- the object core's drawing services ---

void execSvcCameraQueue(int32_t index, int32_t mode) {
  const GM_CAMERA* c = gmCameraGet(index);
  // A missing camera records no command at all, and the view set before it stays in force.
  if (c) gmDrawSetCamera(mode, c, uint32_t(c->cameraDrawKey));
}

void execSvcOrthoCb(void*) {
  dmLayoutSetOrthoCb(nullptr, 0, 0);
}

int execSvcFrame2D() {
  gmDrawPushCallback(0, execSvcOrthoCb, nullptr, kGmFrame2DKey);
  kyCsEnter(&gExecLightCs);
  int ordered = 0;
  // Tells the caller whether the 2D key is in the draw order. gmDrawFrameTask executes only the
  // listed keys, so without it that task does not reach the command just recorded.
  for (int i = 0; i < kGmDrawKeyOrderMax; ++i) ordered |= gmDrawState.keyOrder[i] == int32_t(kGmFrame2DKey) ? 1 : 0;
  kyCsLeave(&gExecLightCs);
  return ordered;
}

void execSvcModelDrawTask() {
  kyDrawTaskPush2(execFrameTaskMain, 0x1000, nullptr);
}

// Stores a finished light; an index out of range is ignored. Nothing reaches the graphics library
// here: the light shows after the next load, at the latest the forced one in the frame task.
void execLightStore(int n, int32_t kind, const QX_LIGHT& light) {
  if (n < 0 || n >= kGmStageLights) return;
  kyCsEnter(&gExecLightCs);
  gmDrawState.lights[n].kind = kind;
  gmDrawState.lights[n].light = light;
  kyCsLeave(&gExecLightCs);
}

}  // namespace

void gmDrawHooksSet(const GM_DRAW_HOOKS& hooks) {
  gExecHooks = hooks;
}

void gmDrawSceneCapture(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  // Remembers the target bound at this point of the command stream, which gmDrawPfxSceneTarget
  // later returns.
  gExecPfxTarget = kyRenderGetTarget();
}

KY_RENDER_TARGET* gmDrawPfxSceneTarget() {
  return gExecPfxTarget;
}

const GM_DRAW_HOOKS& gmDrawHooks() {
  return gExecHooks;
}

KY_CS* gmLightCs() {
  return &gExecLightCs;
}

void gmDrawDispatch(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  // Checked before the table is indexed; an unknown type is dropped silently.
  if (cmd->handler < 0 || cmd->handler >= kGmExecCount) return;
  kExecTable[cmd->handler](cmd, a, b);
}

namespace {
void gmDrawDispatchSorted(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  if (cmd->handler < 0 || cmd->handler > 1) return;
  execModelDeferred(cmd, a, b);
}
}  // namespace

void gmDrawHandlersInstall() {
  kyDrawHandlerSet(gmDrawDispatch);
  kyDrawSortedHandlerSet(gmDrawDispatchSorted);
}

void gmDrawStateReset() {
  kyCsEnter(&gExecLightCs);
  GM_DRAW_STATE& s = gmDrawState;
  // Everything starts at zero; the lines below set the fields for which zero is not the wanted
  // start.
  std::memset(static_cast<void*>(&s), 0, sizeof(s));
  s.shadeA[0] = s.shadeA[1] = s.shadeA[2] = 1.0f;
  s.shadeVecC[0] = s.shadeVecC[1] = s.shadeVecC[2] = 1.0f;
  s.lightMask = 1;
  const QX_RGBA white = {1.0f, 1.0f, 1.0f, 1.0f};
  QX_VECTOR dir = {-1.0f, -1.0f, -1.0f};
  // Gives a unit direction, each component about -0.577.
  qxVecNormalize(&dir, &dir);
  for (GM_STAGE_LIGHT& l : s.lights) {
    l.kind = QX_LIGHT_PARALLEL;
    qxLightParallelInit(&l.light, &white, 1.0f, &dir);
  }
  s.ambient[0] = s.ambient[1] = s.ambient[2] = 0.8f;
  // Zero is a valid draw key, so the cleared slots have to be marked empty explicitly. Only slot 0
  // is then filled, with key 0 and a flush after it.
  for (int i = 0; i < kGmDrawKeyOrderMax; ++i) s.keyOrder[i] = -1;
  s.keyOrder[0] = 0;
  s.keyFlush[0] = 1;
  kyCsLeave(&gExecLightCs);
  // The target remembered for the post effects belonged to the last stage.
  gExecPfxTarget = nullptr;
  gExecLoadedMask.store(~0u);
  gmObjSys.renderStateDefault = {};
  kyRenderStateResetValues(&gmObjSys.renderStateDefault);
  gmDrawHandlersInstall();
}

// Sets one slot of the draw order; key -1 empties it. The change is seen when the next frame task
// takes its copy.
void gmDrawKeyOrderSet(int index, int32_t key, int flush) {
  if (index < 0 || index >= kGmDrawKeyOrderMax) return;
  kyCsEnter(&gExecLightCs);
  gmDrawState.keyOrder[index] = key;
  gmDrawState.keyFlush[index] = flush ? 1 : 0;
  kyCsLeave(&gExecLightCs);
}

void gmDrawFrameTask() {
  // The copy lets the lock be released before any command runs, and keeps the key order, ambient
  // light and second shader colour steady for the whole frame even if the game changes them
  // meanwhile.
  kyCsEnter(&gExecLightCs);
  std::memcpy(gExecFrame.ambient, gmDrawState.ambient, sizeof(gExecFrame.ambient));
  gExecFrame.lightMask = gmDrawState.lightMask;
  std::memcpy(gExecFrame.shadeB, gmDrawState.shadeB, sizeof(gExecFrame.shadeB));
  std::memcpy(gExecFrame.keyOrder, gmDrawState.keyOrder, sizeof(gExecFrame.keyOrder));
  std::memcpy(gExecFrame.keyFlush, gmDrawState.keyFlush, sizeof(gExecFrame.keyFlush));
  kyCsLeave(&gExecLightCs);
  qxSetAmbientLight(gExecFrame.ambient[0], gExecFrame.ambient[1], gExecFrame.ambient[2]);
  // Forced, since a light's colour or position may have changed while the mask stayed the same.
  gmLightsLoad(gExecFrame.lightMask, 1);
  for (int i = 0; i < kGmDrawKeyOrderMax; ++i) {
    const int32_t key = gExecFrame.keyOrder[i];
    // An empty slot is skipped and does not end the list, so gaps in the order are allowed.
    if (key == -1) continue;
    kyDrawExecute(uint32_t(key), 0, 0);
    // Draws the translucent parts gathered so far. A slot without the flush leaves its parts
    // waiting, to be sorted together with those of later keys up to the next flush.
    if (gExecFrame.keyFlush[i]) kyDrawSortedFlush();
  }
}

// --- stage lights ---

void gmLightSetParallel(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* direction) {
  // The light is built in a local first, so the lock is held only for the copy in execLightStore.
  // The other light setters work the same way.
  QX_LIGHT l{};
  qxLightParallelInit(&l, color, intensity, direction);
  execLightStore(n, QX_LIGHT_PARALLEL, l);
}

void gmLightSetPoint(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, float start,
                     float end) {
  QX_LIGHT l{};
  qxLightPointInit(&l, color, intensity, position, start, end);
  execLightStore(n, QX_LIGHT_POINT, l);
}

void gmLightSetSpot(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, const QX_VECTOR* target,
                    QX_ANGLE inner, QX_ANGLE outer, float start, float end) {
  QX_LIGHT l{};
  qxLightSpotInit(&l, color, intensity, position, target, inner, outer, start, end);
  execLightStore(n, QX_LIGHT_SPOT_TARGET, l);
}

void gmLightSetSpot2(int n, const QX_RGBA* color, float intensity, const QX_VECTOR* position, int order,
                     const QX_ANGLE* angles, QX_ANGLE a, QX_ANGLE b, float start, float end) {
  QX_LIGHT l{};
  qxLightSpotAnglesInit(&l, color, intensity, position, order, angles, a, b, start, end);
  execLightStore(n, QX_LIGHT_SPOT_ANGLES, l);
}

void gmLightsLoad(uint32_t mask, int force) {
  // Compares masks only. A light whose values changed under the same mask is not noticed, and such
  // callers must pass force.
  if (mask == gExecLoadedMask.load() && !force) return;
  kyCsEnter(&gExecLightCs);
  for (int i = 0; i < kGmStageLights; ++i) {
    // Bit i stands for light i; mask 0x1 turns light 0 on and switches the others off.
    if (mask & (1u << i)) {
      qxLightSet(i, &gmDrawState.lights[i].light, gmDrawState.lights[i].kind);
      qxLightEnable(i, 1);
    } else {
      qxLightEnable(i, 0);
    }
  }
  qxLightsUpdate();
  kyCsLeave(&gExecLightCs);
  gExecLoadedMask.store(mask);
}

// Loads the lights tinted by a model's colour. It works on copies, so gmDrawState keeps the true
// colours, and it does not record the mask.
void gmLightsLoadLit(uint32_t mask, const float color[4]) {
  kyCsEnter(&gExecLightCs);
  for (int i = 0; i < kGmStageLights; ++i) {
    if (!(mask & (1u << i))) {
      qxLightEnable(i, 0);
      continue;
    }
    QX_LIGHT l = gmDrawState.lights[i].light;
    const int32_t kind = gmDrawState.lights[i].kind;
    // Just these four kinds have their colour scaled; a light of another kind is loaded unchanged.
    if (kind == QX_LIGHT_PARALLEL || kind == QX_LIGHT_POINT || kind == QX_LIGHT_SPOT_TARGET ||
        kind == QX_LIGHT_SPOT_ANGLES) {
      float* ch[3] = {&l.color.r, &l.color.g, &l.color.b};
      for (int k = 0; k < 3; ++k) {
        // Limited from above only: 0.8 * 1.5 = 1.2 is loaded as 1.0.
        const float v = *ch[k] * color[k];
        *ch[k] = v > 1.0f ? 1.0f : v;
      }
    }
    qxLightSet(i, &l, kind);
    qxLightEnable(i, 1);
  }
  qxLightsUpdate();
  kyCsLeave(&gExecLightCs);
}

uint32_t gmLightsLoadedMask() {
  return gExecLoadedMask.load();
}

// --- shader values ---

namespace {
// Shader user values from the context by the lighting mode (flagsB & 0x3FC).
void gmShadeConstants(const GM_DRAW_CONTEXT* ctx, uint32_t, uint32_t flagsB) {
  const uint32_t mode = flagsB & kExecShadeModeMask;
  // The model's own second colour if it carries one, otherwise the one copied for the whole frame.
  const float* b = (ctx->flags & kGmCtxShadeB) ? ctx->shadeB : gExecFrame.shadeB;
  if (mode == 4) {
    qxSetUserUniform(0, ctx->shadeA[0], ctx->shadeA[1], ctx->shadeA[2], ctx->shadeA[3]);
    // With no positive value the second colour is not loaded, and uniform 1 keeps what it held.
    if (b[3] > 0.0f) qxSetUserUniform(1, b[0], b[1], b[2], b[3]);
  } else if (mode == 12 || mode == 24 || mode == 28) {
    const float* c = ctx->shadeVecC;
    // Brightness of the model colour by the usual luma weights, which sum to 1: white gives 1 and
    // leaves c[1] unchanged, black brings it to 0.
    const float lum = 0.299f * ctx->color[0] + 0.587f * ctx->color[1] + 0.114f * ctx->color[2];
    qxSetUserUniform(0, c[0], lum * c[1], c[2], 0.0f);
    // Mode 28 needs uniform 0 alone; modes 12 and 24 also take the material, specular and ramp
    // values.
    if (mode != 28) {
      KY_MATRIX t, v;
      qxMatrixTranspose(&t, &kyViewMatrix);
      qxMatrixIdentity(&v);
      // The inverse of the transposed view is the usual matrix for normals; it keeps directions
      // right even if the view contains scaling.
      qxMatrixInverse(&v, &t);
      qxSetUserUniform(1, ctx->material[0][0], ctx->material[0][1], ctx->material[0][2], 0.0f);
      qxSetUserUniform(2, ctx->material[1][0], ctx->material[1][1], ctx->material[1][2], 0.0f);
      qxSetUserUniform(3, v.m[1], v.m[5], v.m[9], 0.0f);
      qxSetUserUniform(4, ctx->specAdd[0][0], ctx->specAdd[0][1], ctx->specAdd[0][2], ctx->specAdd[0][3]);
      qxSetUserUniform(5, ctx->specAdd[1][0], ctx->specAdd[1][1], ctx->specAdd[1][2], ctx->specAdd[1][3]);
      QX_VECTOR r = {ctx->ramp[0], ctx->ramp[1], ctx->ramp[2]};
      QX_VECTOR rv;
      qxVecTransformNormal(&rv, &v, &r);
      qxSetUserUniform(6, rv.x, rv.y, rv.z, 0.0f);
    }
  }
  // The model's flash values, settings and layer slots, for the shaders that
  // read them.
  qxSetUserUniform(8, ctx->flash[0], ctx->flash[1], ctx->flash[2], float(ctx->flashOn));
  // Uniforms 8 to 12 are loaded in every lighting mode, so no flash, setting or layer value of the
  // previous model carries over.
  qxSetUserUniform(9, ctx->flash[3], ctx->flash[4], 0.0f, 0.0f);
  qxSetUserUniform(10, ctx->setting[0], ctx->setting[1], ctx->setting[2], float(ctx->layerBlendOn));
  // The four layers are packed two to a uniform, each as its mode followed by its weight.
  qxSetUserUniform(11, float(ctx->layerBlend[0].mode), ctx->layerBlend[0].weight, float(ctx->layerBlend[1].mode),
                   ctx->layerBlend[1].weight);
  qxSetUserUniform(12, float(ctx->layerBlend[2].mode), ctx->layerBlend[2].weight, float(ctx->layerBlend[3].mode),
                   ctx->layerBlend[3].weight);
}
}  // namespace

// --- effect server ---

namespace {
void execEffServerMain(GS_TASK_HEAD*) {
  kyEffectCollect();
}
}  // namespace

GS_TASK_HEAD* gmEffServerCreate(uint8_t group) {
  // Done before the task exists, because the task's main calls into the effect system.
  kyEffectInit();
  // Groups from 15 up are put into 14, so 20 becomes 14 while 14 and below stay as given.
  return gsTaskCreate("ES_EFFECT_SERVER", group >= 15 ? 14 : group, execEffServerMain, nullptr, 0, 0, 0x5000, 0);
}

void gmObjDrawServicesInstall() {
  // Starts from the services already installed and writes the whole set back, so entries not
  // replaced here are kept.
  GM_OBJ_SERVICES s = gmObjServices();
  s.drawStateReset = gmDrawStateReset;
  s.cameraQueue = execSvcCameraQueue;
  s.frame2DCommand = execSvcFrame2D;
  s.modelDrawTaskPush = execSvcModelDrawTask;
  gmEffInstServicesFill(&s);
  gmObjServicesSet(s);
}
