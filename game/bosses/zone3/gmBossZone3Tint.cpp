// The zone 3 boss's screen tint: a quad over the view multiplied into the
// picture (destination colour x source colour), darker toward its lower
// edge, whose strength the controller raises in the pit and lowers as the
// boss takes hits.
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/bosses/common/gmBossBeam.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"

namespace {

constexpr int32_t kZ3tKind = 4;  // position, colour, u, v
constexpr int32_t kZ3tStrip = 1;
constexpr uint32_t kZ3tKey = 0;
// Multiply: source factor GL_DST_COLOR, destination GL_ZERO, GL_FUNC_ADD.
constexpr uint32_t kZ3tSrc = 774;
constexpr uint32_t kZ3tDst = 0;
constexpr uint32_t kZ3tEquation = 32774;

// The vertex colour word of the 3D primitives: 0xRRGGBBAA.
uint32_t z3tColour(uint32_t level, int upper) {
  const uint8_t* t = gmBossZone3Params.tint;  // t[0] is not read
  const uint32_t r = gmBossZone3TintChannel(t[3], level, upper);
  const uint32_t g = gmBossZone3TintChannel(t[2], level, upper);
  const uint32_t b = gmBossZone3TintChannel(t[1], level, upper);
  return (r << 24) | (g << 16) | (b << 8) | 0xFFu;
}

}  // namespace

uint8_t gmBossZone3TintChannel(uint8_t c, uint32_t a, int upper) {
  const float k = (float(upper ? 340 : 255) - float(a)) / 255.0f;
  const float v = float(c) + float(255 - c) * k;
  if (v >= 255.0f) return 255;
  if (v <= 0.0f) return 0;
  return uint8_t(v);
}

void gmBossZone3DrawTint(GM_OBJ_WORK* ctrl) {
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex >= 0 ? gmObjSys.camIndex : 0);
  if (!cam) return;
  auto* v = static_cast<GM_BOSS_BEAM_VERTEX*>(kyDrawAlloc(uint32_t(sizeof(GM_BOSS_BEAM_VERTEX)) * 4));
  if (!v) return;
  const uint32_t level = gmBossZone3(ctrl)->tintLevel;
  const float zoom = gmCameraMgr.zoom > 0.0f ? gmCameraMgr.zoom : 1.0f;
  const float left = gmObjSys.scroll.view[0];
  const float top = gmObjSys.scroll.view[1];
  const float right = left + 383.0f * zoom;
  const float bottom = top + 1.5f * 215.0f * zoom;
  const float depth = cam->eye.z - cam->nearZ;
  const uint32_t up = z3tColour(level, 1), down = z3tColour(level, 0);
  v[0] = {left, -top, depth, up, 0.0f, 0.0f};
  v[1] = {right, -top, depth, up, 1.0f, 0.0f};
  v[2] = {left, -bottom, depth, down, 0.0f, 1.0f};
  v[3] = {right, -bottom, depth, down, 1.0f, 1.0f};
  KY_PRIM_BATCH batch{};
  batch.vertices = v;
  batch.kind = kZ3tKind;
  batch.primType = kZ3tStrip;
  batch.count = 4;
  batch.texList = nullptr;
  batch.texIndex = -1;
  batch.blend = 1;
  batch.depth = cam->nearZ;
  batch.srcFactor = kZ3tSrc;
  batch.dstFactor = kZ3tDst;
  batch.equation = kZ3tEquation;
  gmDrawPushMatrix(nullptr, kZ3tKey);
  kyDrawPushMatrixBlock(kZ3tKey, &batch);
  gmDrawPopMatrix(kZ3tKey);
}
