/*
 * Moves the stage's water level toward a goal and supplies the quads, placements, shader constants
 * and shader code that the water is drawn with. gmWaterStart makes the surface task, whose run
 * steps the level and publishes it; on campaign stages the same task then draws the tiled water,
 * while other water stages get a second task that draws models. The level setters change only the
 * surface work, so their effect shows at the next step. gmWater.surface is null whenever the
 * surface task does not exist, and the setters then do nothing.
 */
#include "game/manager/scenery/gmWater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/base/gmProject.h"
#include "game/manager/scenery/gmWaterMesh.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plShader.h"
#include "platform/plShaderBytecode.h"

uint16_t gmWaterLevel = kGmWaterNone;
GM_WATER gmWater;

namespace {

constexpr uint16_t kWaterSurfacePriority = 0x200A;
constexpr uint16_t kWaterDrawPriority = 0x200B;
constexpr int kWaterGroup = 5;  // group mask 0x20
constexpr uint32_t kWaterQuadKey = 9;
constexpr int32_t kWaterVolumeDepthLayer = 10;

bool waterHere() { return gmWaterIsStage(gmStageNo) != 0; }

// The level is also the object layer's copy, which effects read.
void waterLevelSet(uint16_t level) {
  // Both copies are written together, with 0xFFFF turned into the object layer's own marker;
  // writing gmWaterLevel alone would leave effects with the old line.
  gmWaterLevel = level;
  gmStageWaterLevel = level == kGmWaterNone ? kGmNoWater : int32_t(level);
}

void waterSurfaceMain(GS_TASK_HEAD* head) {
  // Pause and stop hold the level still, but the mesh frame below runs regardless, so the water
  // stays on screen.
  if (!(gmObjSys.sysFlags & (kGmSysPaused | kGmSysStop))) gmWaterSurfaceStep(static_cast<GM_WATER_SURFACE*>(head->extra));
  if (gmStageIsCampaign(gmStageNo)) gmWaterMeshFrame();
}

void waterDrawMain(GS_TASK_HEAD*) { gmWaterModelsDraw(); }

void waterTaskDestroy(GS_TASK_HEAD* head) {
  // Both tasks share this callback, so the head is compared first. The surface work lives in the
  // task's extra block, so its pointer has to go together with the task's.
  if (gmWater.surfaceTask == head) {
    gmWater.surfaceTask = nullptr;
    gmWater.surface = nullptr;
  }
  if (gmWater.drawTask == head) gmWater.drawTask = nullptr;
}

void waterQuadCb(void* arg, uint32_t, uint32_t) {
  const auto* q = static_cast<const GM_WATER_QUAD*>(arg);
  struct {
    float p[3];
    uint32_t color;
  } verts[4];
  for (int i = 0; i < 4; ++i) {
    std::memcpy(verts[i].p, q->v[i], sizeof verts[i].p);
    verts[i].color = q->color[i];
  }
  KY_PRIM_BATCH b{};
  b.matrix = &q->matrix;
  b.vertices = verts;
  b.kind = 2;      // position and colour
  b.primType = 1;  // strip
  b.count = 4;
  b.texIndex = -1;
  b.blend = 1;
  b.noSort = 1;
  b.srcFactor = q->srcFactor;
  b.dstFactor = q->dstFactor;
  b.equation = q->equation;
  b.depthTest = 1;
  kyDrawPrim3DNow(&b, 0, 0);
}

// The surface pair: the vertex shader passes pre-transformed vertices
// through, moved by half a pixel so texel centres meet pixel centres; the
// pixel shader reads the distortion d at set 1, the screen copy at set 0 +
// (d.alpha, d.blue) x 0.01 - 0.005, and multiplies by the vertex colour and
// the gradient at set 2, with alpha 1.
constexpr char kWaterVsSource[] =
    "vs_2_0\n"
    "def c0, -0.5, 0, 0, 0\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord0 v2\n"
    "dcl_texcoord1 v3\n"
    "dcl_texcoord2 v4\n"
    "add oPos.xy, v0, c0.x\n"
    "mov oPos.zw, v0\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n"
    "mov oT1, v3\n"
    "mov oT2, v4\n";
// The offset stays within 0.005 of the screen either way: a channel at 0.5 gives 0.5 x 0.01 -
// 0.005 = 0, so the pixel is not moved.
constexpr char kWaterPsSource[] =
    "ps_2_0\n"
    "def c0, 0.01, -0.005, 1, 0\n"
    "dcl v0\n"
    "dcl t0.xy\n"
    "dcl t1.xy\n"
    "dcl t2.xy\n"
    "dcl_2d s0\n"
    "dcl_2d s1\n"
    "dcl_2d s2\n"
    "mov r1, c0.w\n"
    "texld r0, t1, s1\n"
    "mov r1.x, r0.w\n"
    "mov r1.y, r0.z\n"
    "mad r1.xy, r1, c0.x, c0.y\n"
    "add r1.xy, r1, t0\n"
    "texld r2, r1, s0\n"
    "texld r3, t2, s2\n"
    "mul r2, r2, v0\n"
    "mul r2, r2, r3\n"
    "mov r2.w, c0.z\n"
    "mov oC0, r2\n";
// The register numbers match s0 to s2 in the pixel shader and the stages 0 to 2 that
// meshSurfaceQuadRt binds; a change to one needs the same change in the others.
constexpr PlAsmConstant kWaterSamplers[] = {
    {"s_Screen", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
    {"s_Distort", PL_RS_SET_SAMPLER, 1, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
    {"s_Gradient", PL_RS_SET_SAMPLER, 2, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
};

}  // namespace

int gmWaterIsStage(int32_t stage) {
  if (stage == 0 || stage == 1 || stage == 2 || stage == 6) return 1;
  return stage >= 0 && stage < kGmStageCount && gmStageZone(stage) == 8 ? 1 : 0;
}

void gmWaterSurfaceStep(GM_WATER_SURFACE* s) {
  // Dividing what is left by the frames left gives equal steps: from 100 to 200 in 4 frames, 100 /
  // 4 = 25, then 75 / 3 = 25, and so on. With frames 0 the level jumps to the goal at once.
  const int32_t remaining = int32_t(s->frames) - int32_t(s->done);
  if (remaining <= 0) {
    s->level = s->goal;
  } else {
    s->level += (s->goal - s->level) / float(remaining);
    // Less than one whole unit left ends the movement early; the next step then finds frames 0 and
    // sets the level exactly to the goal.
    if (std::trunc(std::fabs(s->level - s->goal)) != 0.0f) {
      ++s->done;
    } else {
      s->frames = s->done = 0;
    }
  }
  // The cast passes through int32_t because turning a negative float straight into uint16_t is
  // undefined.
  waterLevelSet(s->enabled ? uint16_t(int32_t(s->level)) : kGmWaterNone);
}

void gmWaterStart() {
  waterLevelSet(kGmWaterNone);
  if (!waterHere()) return;
  // This has to precede the wipe below, which would lose the task pointers it needs.
  gmWaterEnd();
  gmWater = GM_WATER{};
  GS_TASK_HEAD* head = gsTaskCreate("GM WATER SURFACE", kWaterGroup, waterSurfaceMain, waterTaskDestroy, 0, 0,
                                    kWaterSurfacePriority, sizeof(GM_WATER_SURFACE));
  if (!head) return;
  // Level and goal begin at 65535, which the step publishes as kGmWaterNone, so an enabled surface
  // still shows no water until a level is set.
  auto* s = static_cast<GM_WATER_SURFACE*>(head->extra);
  *s = GM_WATER_SURFACE{65535.0f, 65535.0f, 0, 0, 1, 1};
  gmWater.surfaceTask = head;
  gmWater.surface = s;
  gmEnvGetWater(gmWater.volume);
  if (!gmStageIsCampaign(gmStageNo)) {
    gmWater.drawTask = gsTaskCreate("GM WATER SURFACE_VI2_DRAW", kWaterGroup, waterDrawMain, waterTaskDestroy, 0, 0,
                                    kWaterDrawPriority, 0);
  }
  gmWaterModelsStart();
}

void gmWaterEnd() {
  if (gmWater.surfaceTask) kyTaskEnd(gmWater.surfaceTask->task);
  if (gmWater.drawTask) kyTaskEnd(gmWater.drawTask->task);
  gmWaterModelsEnd();
}

void gmWaterSetLevel(int32_t frames, float goal) {
  // The movement starts from the published whole number, not from the float work level. Out of no
  // water that start is 65535, so frames 0 is the way to place the line directly.
  GM_WATER_SURFACE* s = gmWater.surface;
  if (!waterHere() || !s) return;
  s->goal = goal;
  s->frames = uint16_t(frames);
  s->done = 0;
  s->level = float(gmWaterLevel);
}

void gmWaterAddLevel(float d) {
  GM_WATER_SURFACE* s = gmWater.surface;
  if (!waterHere() || !s) return;
  // frames and done are kept, so a running movement reaches the shifted goal in the frames it has
  // left; with none running, the next step jumps there.
  s->goal += d;
  s->level = float(gmWaterLevel);
}

int32_t gmWaterLayerFlag() { return gmWater.surface ? gmWater.surface->layer : 0; }

void gmWaterSetEnabled(int enabled) {
  if (gmWater.surface) gmWater.surface->enabled = enabled ? 1 : 0;
}

void gmWaterQuadBuild(GM_WATER_QUAD* out, float x0, float y0, float x1, float y1, float depth) {
  *out = GM_WATER_QUAD{};
  qxMatrixIdentity(&out->matrix);
  // Without camera 0 the matrix stays identity. The view is stored in the record, so the callback
  // draws with the camera as it was at queueing.
  if (const GM_CAMERA* c = gmCameraGet(0)) std::memcpy(out->matrix.m, c->view.m, sizeof out->matrix.m);
  const float v[4][3] = {{x0, y0, depth}, {x1, y0, depth}, {x0, y1, depth}, {x1, y1, depth}};
  std::memcpy(out->v, v, sizeof v);
  for (uint32_t& c : out->color) c = 0xFFFFFF00u;
  out->srcFactor = 770;   // source alpha
  out->dstFactor = 772;   // destination alpha
  out->equation = 32774;  // add
}

void gmWaterDrawQuad(float x0, float y0, float x1, float y1) {
  GM_WATER_QUAD q;
  gmWaterQuadBuild(&q, x0, y0, x1, y1, gmDepthLayer(0) + 32.0f);
  kyDrawPushCall(kWaterQuadKey, waterQuadCb, &q, sizeof q);
}

void gmWaterSetShaderConsts(GM_WATER_CONSTS* out, const QX_MATRIX* view, float cameraX) {
  const float depth = gmDepthLayer(kWaterVolumeDepthLayer);
  const uint32_t* w = gmWater.volume;
  // The words from w[2] on hold float bit patterns, which memcpy reads without breaking aliasing
  // rules.
  auto f = [](uint32_t v) {
    float r;
    std::memcpy(&r, &v, 4);
    return r;
  };
  // Words 500 and 504 of the stage environment (w[0], w[1]): the band's top
  // and bottom offsets below the line; 508..516 c3, 520..528 c2.
  const float topOff = float(int16_t(w[0] & 0xFFFF)), bottomOff = float(int16_t(w[1] & 0xFFFF));
  const float level = gmWaterLevel == kGmWaterNone ? -1.0f : float(gmWaterLevel);
  QX_VECTOR top{cameraX, -(level + topOff), depth}, bottom{cameraX, -(level + bottomOff), depth};
  QX_VECTOR vt, vb;
  qxVecTransform(&vt, view, &top);
  qxVecTransform(&vb, view, &bottom);
  const float c[4][4] = {{0.02f, 0, 0, 0},
                         {1000.0f, 1000.0f, vt.y, vb.y},
                         {f(w[5]), f(w[6]), f(w[7]), 0},
                         {f(w[2]), f(w[3]), f(w[4]), 0}};
  std::memcpy(out->c, c, sizeof c);
}

namespace {

// The point where the line through a screen point (depths 0 and 1) meets the
// plane z = depth; the near point when the line runs along the plane.
QX_VECTOR waterScreenOnPlane(float sx, float sy, const QX_MATRIX* projection, const QX_MATRIX* view, float depth) {
  const QX_VECTOR s{sx, sy, 0.0f};
  QX_VECTOR a, b;
  gmScreenToWorld(&s, view, &a, projection, 0.0f);
  gmScreenToWorld(&s, view, &b, projection, 1.0f);
  // t is not limited to 0..1, so a plane beyond either point is still met: a.z 100, b.z -900 and
  // depth -150 give t = 0.25.
  const float dz = b.z - a.z;
  if (dz == 0.0f) return a;
  const float t = (depth - a.z) / dz;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, depth};
}

}  // namespace

void gmWaterModelPlace(GM_WATER_PLACE* out, const QX_MATRIX* projection, const QX_MATRIX* view, float widthScale,
                       float depth, int volume, int32_t screenW, int32_t screenH) {
  *out = GM_WATER_PLACE{};
  // With width scale 1 and the centre at x 1000, the width is 1280, x is 360 and the texture
  // offset 360 / 1280 x 10 = 2.8125.
  const QX_VECTOR centre = waterScreenOnPlane(0.5f, 0.0f, projection, view, depth);
  out->width = widthScale * 1280.0f;
  out->x = centre.x - out->width * 0.5f;
  out->y = gmWaterLevel == kGmWaterNone ? -1.0f : float(gmWaterLevel);
  out->texOffset = out->width != 0.0f ? out->x / out->width * 10.0f : 0.0f;
  if (!volume) return;
  // Draw coordinates have y up: the screen bottom's game y is its negation.
  const QX_VECTOR bottom = waterScreenOnPlane(0.5f, 1.0f, projection, view, depth);
  out->top = out->y;
  // A screen bottom at draw y -700 becomes 699.5. A level of 900 lies below that, so max keeps
  // bottom at 900 and the volume gets no height instead of a negative one.
  out->bottom = std::max(out->y, -0.5f - bottom.y);
  const QX_VECTOR edge{centre.x, -out->top, depth};
  QX_VECTOR sp;
  gmWorldToScreen(projection, view, &sp, &edge);
  out->screenY = sp.y;
  if (sp.y < 0.0f) {
    out->hidden = 1;
    return;
  }
  if (gmMapFarRequestScissor(int32_t(sp.y * float(screenH)), screenW)) gmMapFarStage.scissorOn = 1;
}

// A stage that fails to assemble keeps null code and size 0, and is not tried again because the
// statics are set once. The pointers lead into those kept buffers, so callers need not copy the
// code.
GM_WATER_SHADER_CODE gmWaterShaderCode() {
  // Assembled once and kept for the whole run.
  static PlBuffer* vs = plShaderAssembleBuiltin("gmWater", kWaterVsSource, nullptr, 0);
  static PlBuffer* ps = plShaderAssembleBuiltin("gmWater", kWaterPsSource, kWaterSamplers, 3);
  GM_WATER_SHADER_CODE code{};
  if (vs) {
    code.vertexCode = plBufferPointer(vs);
    code.vertexSize = uint32_t(plBufferSize(vs));
  }
  if (ps) {
    code.pixelCode = plBufferPointer(ps);
    code.pixelSize = uint32_t(plBufferSize(ps));
  }
  return code;
}
