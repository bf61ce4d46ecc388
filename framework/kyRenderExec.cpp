// The built-in draw executors: the functions behind commands with a negative
// handler. State executors change one group of the render-state shadow;
// model and primitive executors draw at once, and put their translucent or
// blended draws into the sorted list, which draws them back to front.
#include <cmath>
#include <cstring>

#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "platform/plDeviceEnums.h"
#include "platform/plMatrix.h"

namespace {

// Views the command's data as a block of type T without a check. The executor number alone decides
// the type, so an executor and the push function that records for it have to agree on T.
template <typename T>
const T* blockOf(const KY_DRAW_CMD* cmd) {
  return static_cast<const T*>(cmd->data);
}

// truncate(v): toward zero, saturated to the 32-bit range; NaN gives 0. A
// plain float-to-int conversion of an out-of-range value is undefined.
int32_t sortPriority(float v) {
  // Only NaN differs from itself.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31. It and everything above saturate, so the cast at
  // the end only meets values that fit: 1200.7 gives 1200, -3.9 gives -3.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// ---- state executors -----------------------------------------------------------

void execDiffuse(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_COLOR_OVR>(cmd);
  kyRenderSetDiffuse(c->mode, c->r, c->g, c->b);
}
void execAmbient(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_COLOR_OVR>(cmd);
  kyRenderSetAmbient(c->mode, c->r, c->g, c->b);
}
void execSpecular(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_COLOR_OVR>(cmd);
  kyRenderSetSpecular(c->mode, c->r, c->g, c->b);
}
void execAlpha(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_ALPHA_BLOCK>(cmd);
  kyRenderSetAlpha(c->mode, c->value);
}
void execTexMatrix(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_TEXMATRIX_BLOCK>(cmd);
  kyRenderSetTexMatrix(c->mode, &c->matrix);
}
void execBlend(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { kyRenderSetBlendMode(*blockOf<int32_t>(cmd)); }
void execTexOffset(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_TEXOFFSET_BLOCK>(cmd);
  kyRenderSetTexOffset(c->slot, c->mode, c->u, c->v);
}
void execFogEnable(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // Only bit 0 counts: 3 switches fog on, 2 switches it off.
  kyRenderSetFogEnable(static_cast<int32_t>(blockOf<KY_FOG_ENABLE_BLOCK>(cmd)->bit & 1));
}
void execFogColor(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_FOG_COLOR_BLOCK>(cmd);
  kyRenderSetFogColor(c->r, c->g, c->b);
}
void execFogRange(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_FOG_RANGE_BLOCK>(cmd);
  kyRenderSetFogRange(c->start, c->end);
}
void execDepth(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = blockOf<KY_DEPTH_BLOCK>(cmd);
  kyRenderSetDepth(c->test, static_cast<uint32_t>(c->compare), c->writes);
}

// ---- calls, tasks, debug text and streaks -----------------------------------------

void execCall(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  const auto* c = blockOf<KY_DRAW_CALL_BLOCK>(cmd);
  if (c->fn) c->fn(c->arg, a, b);
}

void execDebugText(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* t = blockOf<KY_DEBUG_TEXT_BLOCK>(cmd);
  if (kyDrawBackend().debugTextPrint && t->text) kyDrawBackend().debugTextPrint(t->x, t->y, t->text);
}

void execDebugColor(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  if (kyDrawBackend().debugTextSetColor) kyDrawBackend().debugTextSetColor(*blockOf<uint32_t>(cmd));
}

void execStreak(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  if (kyDrawBackend().drawStreak) kyDrawBackend().drawStreak(cmd, a, b);
}

// ---- models ---------------------------------------------------------------------------

enum class Pose { Rest, Motion, Given };

// Null takes the installed callback away again.
void setMaterialCallback(KY_MATERIAL_CALLBACK cb) {
  if (kyDrawBackend().setMaterialCallback) kyDrawBackend().setMaterialCallback(cb);
}

// The library's draw with the block's callback installed around it.
void drawObject(const KY_MODEL_DRAW* block, const QX_OBJECT* object, const KY_MATRIX* palette,
                const uint32_t* hidden, uint32_t passFlags, uint32_t flagsA, uint32_t flagsB) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  // A block without a texture list leaves the library's current one in place.
  if (block->texList && be.setTexList) be.setTexList(block->texList);
  if (block->callback) setMaterialCallback(block->callback);
  if (be.drawObject) be.drawObject(object, palette, hidden, block->drawFlags | passFlags, flagsA, flagsB);
  // The callback is removed right after the draw, because a following model without one does not
  // touch the slot and would otherwise be drawn with this model's callback.
  if (block->callback) setMaterialCallback(nullptr);
}

// Steps shared by -6 to -12. depthFactor scales the radius in the sort
// priority (the posed kinds use 1).
void drawModel(const KY_DRAW_CMD* cmd, const KY_MODEL_DRAW* block, Pose pose, float depthFactor, uint32_t a,
               uint32_t b) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  // Leaves before the matrix push, so there is nothing to pop. Each exit after the push pops once.
  if (!block->object) return;
  // Zeroed first: without an objectInfo hook the counts and flags stay 0, and the model is not
  // entered into the sorted list.
  KY_OBJECT_INFO info{};
  if (be.objectInfo) be.objectInfo(block->object, &info);

  kyMatrixPush(nullptr);
  // One word per node, rounded up to a multiple of four: 5 nodes take 8 words, 8 nodes take 8.
  const uint32_t hiddenWords = (info.nodeCount + 3u) & ~3u;
  // Palette, hide words and sort entry come from scratch and not from the stack because a
  // translucent model is drawn a second time by kyDrawSortedFlush, after this function has
  // returned. Scratch stays valid until the next pass. The entry is reserved for opaque models
  // too, since all three are taken before the flags are looked at.
  auto* palette = static_cast<KY_MATRIX*>(kyRenderScratchAlloc(info.paletteCount * sizeof(KY_MATRIX)));
  auto* hidden = static_cast<uint32_t*>(kyRenderScratchAlloc(hiddenWords * 4u));
  auto* entry = static_cast<KY_MODEL_SORT_ENTRY*>(kyRenderScratchAlloc(kKySortEntryReserve));
  // A scratch buffer without room skips the draw (the scratch reports it).
  if (!palette || !hidden || !entry) {
    kyMatrixPop();
    return;
  }

  KY_MATRIX local, base;
  const KY_MATRIX* current = kyMatrixCurrent();
  if (block->extraMatrix)
    plMatrixMultiply(local.m, block->extraMatrix->m, current->m);  // current · extra
  else
    local = *current;
  plMatrixMultiply(base.m, local.m, kyViewMatrix.m);  // view · (current · extra)

  // Scratch is handed out with its old contents, so the hide words are cleared before the pose
  // code gets them.
  std::memset(hidden, 0, hiddenWords * 4u);
  const QX_OBJECT* object = block->object;
  switch (pose) {
    case Pose::Rest:
      if (be.calcNodeMatrices) be.calcNodeMatrices(palette, hidden, object, &base);
      break;
    case Pose::Motion:
      if (be.calcMotionMatrices)
        be.calcMotionMatrices(palette, hidden, object, block->motion.motion, block->motion.frame, &base);
      if (be.motionCalcNodeHide) be.motionCalcNodeHide(hidden, object, block->motion.motion, block->motion.frame);
      break;
    case Pose::Given:
      // Both posed executor numbers arrive here, and the command's handler, the negated number,
      // tells them apart. Only the material variant with a material motion animates materials, and
      // it does so on a clone, which leaves the shared object unchanged for its other draws. The
      // clone lies in scratch, so the sorted entry can still point at it later in the pass.
      if (cmd->handler == -KY_EXEC_MODEL_POSE_MAT && block->pose.materialMotion && be.objectCloneSize &&
          be.objectCloneMaterials) {
        const uint32_t size = be.objectCloneSize(object, block->pose.materialMotion);
        // A size of 0, a full scratch buffer or a failed clone is no reason to skip the model: it
        // is drawn with its original materials.
        void* clone = size ? kyRenderScratchAlloc(size) : nullptr;
        if (clone) {
          QX_OBJECT* copy = be.objectCloneMaterials(clone, object, block->pose.materialMotion);
          if (copy) {
            if (be.objectApplyMaterialMotion)
              be.objectApplyMaterialMotion(copy, object, block->pose.materialMotion, block->pose.materialFrame);
            object = copy;
          }
        }
      }
      if (be.calcNodeMatricesTRS) be.calcNodeMatricesTRS(palette, hidden, object, block->pose.pose, &base);
      // A given pose may come without a motion; then no node is hidden by one.
      if (block->pose.motion && be.motionCalcNodeHide)
        be.motionCalcNodeHide(hidden, object, block->pose.motion, block->pose.frame);
      break;
  }

  const KY_RENDER_STATE* state = kyRenderStateGet(nullptr);
  // Override flags add up from three places: the block, the current render state and the flag
  // words of this execution.
  drawObject(block, object, palette, hidden, kKyModelDirectFlags, block->flagsA | state->overrides | a,
             block->flagsB | state->flags2 | b);

  // An object with translucent parts is drawn twice, here with the direct flags and again from the
  // sorted list with the sorted flags. The entry's command points back at the entry itself, which
  // is how execSortedModel finds everything it needs.
  if (info.flags & kKyObjectTranslucent) {
    entry->cmd = {cmd->key, kKySortedModel, entry};
    entry->a = a;
    entry->b = b;
    entry->block = block;
    entry->object = object;
    entry->palette = palette;
    entry->hidden = hidden;
    // A copy, because later commands change the render state before the list is flushed.
    entry->savedState = *state;
    entry->state = &entry->savedState;
    const float radius = pose == Pose::Rest ? info.radius * depthFactor : info.radius;
    // In view space z falls with distance, so radius - z grows the farther away the model is.
    // Radius 2 at z = -10 gives 1200 and at z = -5 gives 700, so the first is drawn earlier. The
    // factor 100 keeps two decimals of the distance in the integer. When the list is full, only
    // the translucent draw is lost; the direct one has already happened.
    kyDrawSortedAdd(&entry->cmd, sortPriority((radius - base.m[14]) * 100.0f), 0);
  }
  kyMatrixPop();
}

void execModelMotion(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  drawModel(cmd, blockOf<KY_MODEL_DRAW>(cmd), Pose::Motion, 1.0f, a, b);
}

void execModelPose(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  drawModel(cmd, blockOf<KY_MODEL_DRAW>(cmd), Pose::Given, 1.0f, a, b);
}

// Repeats the draw from the stored palette and hide words without computing the pose again. The
// flush passes 0 for both flag words, so the ones from the first draw are taken from the entry.
void execSortedModel(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* e = blockOf<KY_MODEL_SORT_ENTRY>(cmd);
  // The flush pushes the render state before its first command and pops it after the last, so what
  // is applied here does not outlast the list.
  if (e->state) kyRenderStateApply(e->state);
  const KY_RENDER_STATE* state = kyRenderStateGet(nullptr);
  drawObject(e->block, e->object, e->palette, e->hidden, kKyModelSortedFlags,
             e->block->flagsA | state->overrides | e->a, e->block->flagsB | state->flags2 | e->b);
}

// ---- primitive batches ------------------------------------------------------------------

// Texture of the batch on stage 0 with the entry's filters kept.
void primTexture(const KY_PRIM_BATCH* p, bool is3D, uint32_t clampU, uint32_t clampV) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  // Index -1 means untextured for 3D batches only; a 2D batch passes it on to the library.
  if (!p->texList || (is3D && p->texIndex == -1)) return;
  const QX_TEXINFO* entry = be.texListEntry ? be.texListEntry(p->texList, p->texIndex) : nullptr;
  if (entry && be.applyTexFilter) be.applyTexFilter(0, entry);
  // The switch surrounds the binding calls so that they leave the filters set just above alone,
  // and goes off again so that later bindings behave normally.
  if (be.setKeepSamplerFilter) be.setKeepSamplerFilter(1);
  if (be.primSetTexture) be.primSetTexture(p->texList, p->texIndex);
  if (be.primSetTextureMode) be.primSetTextureMode(0, 0, clampU, clampV);
  if (be.setKeepSamplerFilter) be.setKeepSamplerFilter(0);
}

// Sets alpha test and depth test in both directions, on or off, so a batch does not inherit them
// from the one before. The hook set decides whether the 2D or the 3D functions are called.
void primState(const KY_PRIM_BATCH* p, const KY_PRIM_STATE_HOOKS& h) {
  if (p->alphaTest) {
    if (h.alphaTestEnable) h.alphaTestEnable(1);
    if (h.alphaFunc) h.alphaFunc(KY_GL_GREATER, 128);
  } else if (h.alphaTestEnable) {
    h.alphaTestEnable(0);
  }
  if (h.depthMask) h.depthMask(p->noDepthWrite ? 0 : 1);
  if (p->depthTest) {
    if (h.depthTestEnable) h.depthTestEnable(1);
    if (h.depthFunc) h.depthFunc(KY_GL_LEQUAL);
  } else if (h.depthTestEnable) {
    h.depthTestEnable(0);
  }
  // Factors and equation are set only for a blended batch; otherwise the previous ones stay, and
  // the begin call receives the blend flag separately.
  if (p->blend && h.blendFunc) h.blendFunc(p->srcFactor, p->dstFactor, p->equation);
  // 0xF lets all four colour channels be written, whatever mask an earlier draw left.
  if (kyDrawBackend().setRenderState) kyDrawBackend().setRenderState(PL_RS_COLORWRITEENABLE, 0xF);
}

// 2D kind 1 (x, y, colour: 12 bytes) and kind 2 (x, y, colour, u, v: 20
// bytes) vertices mapped from the virtual frame into scratch with the
// screen record's scale and offset; other kinds
// as given. Null when scratch has no room.
const void* mapped2D(const KY_PRIM_BATCH* p) {
  uint32_t stride = p->kind == 1 ? 12u : p->kind == 2 ? 20u : 0u;
  // Stride 0 marks the kinds that need no mapping. Null vertices come back as null, which makes
  // draw2D skip the batch.
  if (stride == 0 || p->count <= 0 || !p->vertices) return p->vertices;
  const KY_SCREEN& map = kyScreen;
  const uint32_t bytes = stride * static_cast<uint32_t>(p->count);
  auto* out = static_cast<uint8_t*>(kyRenderScratchAlloc(bytes));
  if (!out) return nullptr;
  // The mapping works on a copy because a recorded list can be drawn again in a later pass, and
  // vertices changed in place would then be scaled twice. Colour and texture coordinates go along
  // unchanged.
  std::memcpy(out, p->vertices, bytes);
  for (uint8_t* v = out; v < out + bytes; v += stride) {
    float xy[2];
    std::memcpy(xy, v, sizeof xy);
    // With scale 1.5 and offset 10, x = 100 becomes 160.
    xy[0] = xy[0] * map.xScale + map.xOffset;
    xy[1] = xy[1] * map.yScale + map.yOffset;
    std::memcpy(v, xy, sizeof xy);
  }
  return out;
}

void draw2D(const KY_PRIM_BATCH* p) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  const void* v = mapped2D(p);
  // Returns before the begin call, so no begin is left without its end.
  if (!v) return;
  primState(p, be.prim2D);
  if (be.prim2DBegin) be.prim2DBegin(p->kind, p->blend);
  if (be.prim2DDraw) be.prim2DDraw(p->primType, v, p->count, p->depth);
  if (be.primEnd) be.primEnd();
}

// World matrix = view · the batch's matrix (the current matrix when it has none).
void draw3D(const KY_PRIM_BATCH* p) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  // Other vertex kinds are not drawn in 3D.
  if (p->kind != 2 && p->kind != 4) return;
  KY_MATRIX world;
  plMatrixMultiply(world.m, (p->matrix ? p->matrix : kyMatrixCurrent())->m, kyViewMatrix.m);
  if (be.primSetMatrix) be.primSetMatrix(&world);
  primState(p, be.prim3D);
  if (be.prim3DBegin) be.prim3DBegin(p->kind, p->blend, 0, 0);
  if (be.prim3DDraw) be.prim3DDraw(p->primType, p->vertices, p->count);
  if (be.primEnd) be.primEnd();
}

// Draws opaque batches and those marked noSort at once and puts the remaining blended ones into
// the sorted list. The texture is bound before that choice, so a batch that is only queued also
// changes stage 0.
void primBatch(const KY_DRAW_CMD* cmd, bool is3D) {
  const auto* p = blockOf<KY_PRIM_BATCH>(cmd);
  primTexture(p, is3D, p->clampU, p->clampV);
  if (p->noSort || !p->blend) {
    if (is3D)
      draw3D(p);
    else
      draw2D(p);
    return;
  }
  auto* e = static_cast<KY_PRIM_SORT_ENTRY*>(kyRenderScratchAlloc(sizeof(KY_PRIM_SORT_ENTRY)));
  if (!e) return;
  // The command points at the batch copy inside the entry, so the sorted executor reads it like
  // any pushed batch.
  e->cmd = {cmd->key, is3D ? kKySortedPrim3D : kKySortedPrim2D, &e->batch};
  e->batch = *p;
  // A pushed batch carries the pusher's matrix; only a batch without one
  // takes the current matrix.
  e->matrix = p->matrix ? *p->matrix : *kyMatrixCurrent();
  // The copied batch still points at the old matrix, or at none. It is redirected to the entry's
  // own copy, as the current matrix may be a different one by the time of the flush.
  e->batch.matrix = &e->matrix;
  // The batch brings its own depth, larger being farther: 2.5 gives 250 and is drawn before 1.2.
  kyDrawSortedAdd(&e->cmd, sortPriority(p->depth * 100.0f), 0);
}

// Draws without looking at blend or noSort, since going through primBatch would queue the batch
// again. The clamp flags are passed as 0 here instead of the batch's own.
void execSortedPrim(const KY_DRAW_CMD* cmd, bool is3D) {
  const auto* p = blockOf<KY_PRIM_BATCH>(cmd);
  primTexture(p, is3D, 0, 0);
  if (is3D)
    draw3D(p);
  else
    draw2D(p);
}

void execSortedPrim2D(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { execSortedPrim(cmd, false); }
void execSortedPrim3D(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { execSortedPrim(cmd, true); }

}  // namespace

// ---- exported executors ---------------------------------------------------------------------

namespace {
void kyExecDrawTask(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  // Only creates the task; kyDrawTasksRun runs it after the commands of the first key. With a full
  // pool the result is null and the task is dropped.
  kyDrawTaskStart(blockOf<KY_DRAW_TASK_BLOCK>(cmd));
}
}  // namespace

void kyExecModel(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  const auto* block = blockOf<KY_MODEL_DRAW>(cmd);
  drawModel(cmd, block, Pose::Rest, block->rest.depthFactor, a, b);
}

void kyExecModelTinted(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  const auto* block = blockOf<KY_MODEL_DRAW>(cmd);
  const auto& t = block->tinted;
  // The tint lives between push and pop and so affects this model alone. A translucent part drawn
  // later keeps it, because drawModel copies the tinted state into the sort entry before the pop.
  kyRenderStatePush();
  // Either flag tints both colours, diffuse and ambient, with the same values.
  if (block->flagsA & (KY_OVR_DIFFUSE | KY_OVR_AMBIENT)) {
    kyRenderSetDiffuse(KY_MODE_MULTIPLY, t.r, t.g, t.b);
    kyRenderSetAmbient(KY_MODE_MULTIPLY, t.r, t.g, t.b);
  }
  // Alpha and texture offset in the block are ignored unless their flag is set.
  if (block->flagsA & KY_OVR_ALPHA) kyRenderSetAlpha(KY_MODE_MULTIPLY, t.alpha);
  if (block->flagsA & KY_OVR_TEXOFFSET) kyRenderSetTexOffset(0, KY_MODE_REPLACE, t.texOffset[0], t.texOffset[1]);
  drawModel(cmd, block, Pose::Rest, t.depthFactor, a, b);
  kyRenderStatePop();
}

namespace {
void kyExecPrim2D(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { primBatch(cmd, false); }
}  // namespace

void kyExecPrim3D(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) { primBatch(cmd, true); }

// Enters the built-in executors under their positive numbers; a command selects one by the negated
// number. Variants that share a function, such as the two rest-pose model numbers, have a row
// each. A command whose number is not yet entered finds none of these functions, so this runs
// before the first list is executed.
void kyRenderExecutorsInstall() {
  struct Row {
    int number;
    KY_DRAW_EXECUTOR fn;
  };
  // -4 and -27 have no executor.
  static const Row rows[] = {
      {KY_EXEC_DRAW_TASK, kyExecDrawTask},         {KY_EXEC_DEBUG_TEXT, execDebugText},
      {KY_EXEC_DEBUG_COLOR, execDebugColor},       {KY_EXEC_CALL, execCall},
      {KY_EXEC_MODEL, kyExecModel},                {KY_EXEC_MODEL_B, kyExecModel},
      {KY_EXEC_MODEL_TINTED, kyExecModelTinted},   {KY_EXEC_MODEL_MOTION, execModelMotion},
      {KY_EXEC_MODEL_MOTION_B, execModelMotion},   {KY_EXEC_MODEL_POSE, execModelPose},
      {KY_EXEC_MODEL_POSE_MAT, execModelPose},     {KY_EXEC_PRIM_2D, kyExecPrim2D},
      {KY_EXEC_PRIM_3D, kyExecPrim3D},             {KY_EXEC_STREAK, execStreak},
      {KY_EXEC_DIFFUSE, execDiffuse},              {KY_EXEC_AMBIENT, execAmbient},
      {KY_EXEC_ALPHA, execAlpha},                  {KY_EXEC_SPECULAR, execSpecular},
      {KY_EXEC_TEXMATRIX, execTexMatrix},          {KY_EXEC_BLEND, execBlend},
      {KY_EXEC_TEXOFFSET, execTexOffset},          {KY_EXEC_FOG_ENABLE, execFogEnable},
      {KY_EXEC_FOG_COLOR, execFogColor},           {KY_EXEC_FOG_RANGE, execFogRange},
      {KY_EXEC_DEPTH, execDepth},                  {KY_EXEC_SORTED_MODEL, execSortedModel},
      {KY_EXEC_SORTED_MODEL_B, execSortedModel},   {KY_EXEC_SORTED_PRIM_2D, execSortedPrim2D},
      {KY_EXEC_SORTED_PRIM_3D, execSortedPrim3D},
  };
  for (const Row& r : rows) kyDrawExecutorSet(r.number, r.fn);
}
