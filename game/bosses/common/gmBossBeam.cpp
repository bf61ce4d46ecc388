/*
 * Builds a flat ribbon in draw memory and records it as one additive strip. The ends are flipped
 * into y-up space, their difference gives both the sideways half-width and the step along the
 * beam, and a point walking from start to end leaves a vertex pair at each stop. Every early
 * return comes before the matrix push, so push and pop stay paired.
 */
#include "game/bosses/common/gmBossBeam.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kBeamWhite = 0xFFFFFFFFu;
constexpr int32_t kBeamKind = 4;   // position, colour, u, v
constexpr int32_t kBeamStrip = 1;
constexpr int32_t kBeamAdditive = 1;
constexpr uint32_t kBeamKey = 0;

}  // namespace

int gmBossDrawBeam(const GM_VEC3* end, const GM_VEC3* start, float width, QX_TEXLIST* texture, float scroll) {
  if (!texture || !end || !start) return 0;
  const QX_VECTOR a{end->x, -end->y, end->z};
  const QX_VECTOR b{start->x, -start->y, start->z};
  QX_VECTOR dir;
  qxVecSub(&dir, &a, &b);
  const float len = qxVecLength(&dir);
  // A beam of no length has nothing to draw (and its scroll no scale).
  if (!(len > 0.0f)) return 0;
  const QX_VECTOR z{0.0f, 0.0f, 1.0f};
  QX_VECTOR side;
  // The cross product with z has no z part, so the width lies in the xy plane: direction (100, 0,
  // 0) and width 16 give a side of (0, -8, 0).
  qxVecCross(&side, &dir, &z);
  if (qxVecNormalize(&side, &side)) qxVecScale(&side, &side, width / 2.0f);
  QX_VECTOR step;
  qxVecNormalize(&step, &dir);
  qxVecScale(&step, &step, len / float(kGmBossBeamSegments));
  auto* v = static_cast<GM_BOSS_BEAM_VERTEX*>(kyDrawAlloc(uint32_t(sizeof(GM_BOSS_BEAM_VERTEX)) * kGmBossBeamVertices));
  if (!v) return 0;
  QX_VECTOR p = b;
  for (int32_t i = 0; i <= kGmBossBeamSegments; ++i) {
    // The texture spans the beam once at any length, while scroll is a distance: 50 on a beam of
    // 200 shifts v by 0.25.
    const float tv = float(i) * 0.05f + scroll / len;
    v[2 * i] = {p.x + side.x, p.y + side.y, p.z + side.z, kBeamWhite, 0.0f, tv};
    v[2 * i + 1] = {p.x - side.x, p.y - side.y, p.z - side.z, kBeamWhite, 1.0f, tv};
    qxVecAdd(&p, &p, &step);
  }
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  KY_PRIM_BATCH batch{};
  kyBlendPreset(kBeamAdditive, &batch);
  batch.vertices = v;
  batch.kind = kBeamKind;
  batch.primType = kBeamStrip;
  batch.count = kGmBossBeamVertices;
  batch.texList = texture;
  batch.texIndex = 0;
  batch.blend = 1;
  // p now lies one step beyond the end.
  batch.depth = (cam ? cam->eye.z : 0.0f) - p.z;
  gmDrawPushMatrix(nullptr, kBeamKey);
  kyDrawPushMatrixBlock(kBeamKey, &batch);
  gmDrawPopMatrix(kBeamKey);
  return 1;
}
