#include "game/player/draw/gmPlyNodes.h"

#include <algorithm>
#include <cmath>

#include "framework/kyMatrixStack.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxTrig.h"

namespace {

constexpr GM_PLY_NODE_TABLE kNodeTables[kGmPlyKinds] = {
    {109, 1, {{5, 11, 4, 3}, {10, 9, 6, 12}}, {79, 99}},
    {123, 1, {{98, 104, 97, 96}, {103, 102, 99, 105}}, {71, 93}},
    {64, 1, {{55, 60, 54, 53}, {59, 58, 56, 61}}, {8, 28}},
};

constexpr uint32_t kDispNoNodeCopy = 0x1010;
constexpr uint32_t kMdCart = 0x40000000;
constexpr uint32_t kMdHolding = 0x80000000;
constexpr uint32_t kMdCoopHand = 0x4;
constexpr uint32_t kMdBothHands = 0x200;
constexpr uint32_t kMdFootPlant = 0x30;
constexpr uint32_t kMdFootReturn = 0x20;
constexpr float kLowerDiv = 3.2f;
constexpr float kGapMax = 15.0f;
constexpr float kGapFlatMax = 8.0f;
constexpr int kIkPasses = 20;
constexpr float kIkReach = 0.1f;
// 0.00001 of a turn, in radians.
constexpr float kIkMinAngle = 0.00001f * 6.2831853f;

struct V3 {
  float x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float len(V3 a) { return std::sqrt(dot(a, a)); }

bool nodePos(const KY_MATRIX* palette, const QX_OBJECT* obj, int node, V3* out) {
  KY_MATRIX m;
  if (!gmModelNodeMatrix(&m, palette, obj, node)) return false;
  *out = V3{m.m[12], m.m[13], m.m[14]};
  return true;
}

// Applies t (a transform in the palette's space) to a node and its subtree.
void applySubtree(KY_MATRIX* palette, const QX_OBJECT* obj, const QX_NODE* nodes, int node, const QX_MATRIX& t,
                  bool siblings) {
  for (int i = node; i >= 0 && i < obj->nodeCount; i = nodes[i].sibling) {
    const int slot = nodes[i].matrixIndex;
    if (slot >= 0 && slot < obj->matrixCount) qxMatrixMultiply(&palette[slot], &t, &palette[slot]);
    if (nodes[i].child >= 0) applySubtree(palette, obj, nodes, nodes[i].child, t, true);
    if (!siblings) break;
  }
}

// A turn by angle (radians) about axis through pivot.
QX_MATRIX turnAbout(V3 pivot, V3 axis, float angle) {
  QX_MATRIX r, t;
  qxMatrixIdentity(&t);
  qxMatrixTranslate(&t, &t, pivot.x, pivot.y, pivot.z);
  qxMatrixRotationAxis(&r, axis.x, axis.y, axis.z, qxRadToAngle(angle));
  qxMatrixMultiply(&t, &t, &r);
  qxMatrixTranslate(&t, &t, -pivot.x, -pivot.y, -pivot.z);
  return t;
}

void lowerAll(KY_MATRIX* palette, const QX_OBJECT* obj, float by) {
  // Game y grows downward; the model's y is negated.
  for (int i = 0; i < obj->matrixCount; ++i) palette[i].m[13] -= by;
}

// Turns joint so that the foot approaches target; false when either vector
// has no length or the angle is too small to turn.
bool ikStep(KY_MATRIX* palette, const QX_OBJECT* obj, const QX_NODE* nodes, int joint, int foot, V3 target) {
  V3 j, f;
  if (!nodePos(palette, obj, joint, &j) || !nodePos(palette, obj, foot, &f)) return false;
  const V3 a = sub(f, j), b = sub(target, j);
  const float la = len(a), lb = len(b);
  if (la == 0.0f || lb == 0.0f) return false;
  const float angle = qxAcos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f));
  if (!(angle > kIkMinAngle)) return false;
  V3 axis = cross(a, b);
  const float lx = len(axis);
  if (lx == 0.0f) return false;
  axis = V3{axis.x / lx, axis.y / lx, axis.z / lx};
  applySubtree(palette, obj, nodes, joint, turnAbout(j, axis, angle), false);
  return true;
}

// The ground below a point of the model (game y = -model y): the smaller of
// the map's and the solids' distance, and the surface angle.
float groundBelow(V3 at, uint16_t* angle) {
  GM_MAP_PROBE probe{at.x, -at.y, angle, nullptr, 0, kGmDirDown};
  const float map = gmMapProbeDir(&probe);
  GM_MAP_PROBE solid{at.x, -at.y, nullptr, nullptr, 0, kGmDirDown};
  return std::min(map, gmSolidProbeA(&solid));
}

// The palette is in world space already: a node without a slot gives the
// model's own matrix, as a world walk would.
void copyNode(KY_MATRIX* out, const KY_MATRIX* palette, const QX_OBJECT* obj, int node, const KY_MATRIX& base) {
  if (!gmModelNodeMatrix(out, palette, obj, node)) *out = base;
}

// The held item follows the hand node: turned a quarter back about x, scale
// removed, 3 units along.
void heldItemFollow(const KY_MATRIX* palette, const QX_OBJECT* obj, GM_PLY_WORK* p, const KY_MATRIX& base) {
  GM_OBJ_WORK* item = gmObjGet(p->heldItem);
  if (!item) return;
  KY_MATRIX m;
  copyNode(&m, palette, obj, obj->nodeCount > 80 ? 81 : 0, base);
  for (int c = 0; c < 3; ++c) {
    const float l = std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]);
    if (l > 0.0f)
      for (int r = 0; r < 3; ++r) m.m[c * 4 + r] /= l;
  }
  qxMatrixRotateX(&m, &m, -0x4000);
  qxMatrixTranslate(&m, &m, 0.0f, 3.0f, 0.0f);
  item->pos = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
}

// Answers whether the foot placement changed the palette.
bool nodePass(KY_MATRIX* palette, const QX_OBJECT* obj, GM_PLY_WORK* p, bool standard, const KY_MATRIX& base) {
  if (!palette || !obj || !p) return false;
  const bool copies = !(p->obj.dispFlags & kDispNoNodeCopy);
  const bool group0 = p->obj.model == p->group[0];
  if (copies && (p->mode & kMdCart)) copyNode(&p->cartMatrix, palette, obj, 2, base);
  if (copies && (p->mode & kMdHolding)) heldItemFollow(palette, obj, p, base);
  const GM_PLY_NODE_TABLE& t = gmPlyNodeTable(p->kind);
  if (standard && copies && group0) {
    if (p->mode & kMdCoopHand) copyNode(&p->handMatrix[0], palette, obj, t.hand[0], base);
    if (p->mode & kMdBothHands) {
      copyNode(&p->handMatrix[0], palette, obj, t.hand[0], base);
      copyNode(&p->handMatrix[1], palette, obj, t.hand[1], base);
    }
    if (p->kind == 1) copyNode(&p->partnerNodeMatrix, palette, obj, 2, base);
  }
  if (p->kind == 2 && copies && group0) {
    // A model without these nodes gives its own placement, so that the shot
    // and the effects held at them stay with the rival.
    for (int i = 0; i < 2; ++i) {
      const int node = i == 0 ? 52 : 28;
      if (obj->nodeCount > node) {
        copyNode(&p->rivalNode[i], palette, obj, node, base);
      } else {
        p->rivalNode[i] = base;
      }
    }
    if (obj->nodeCount > 2) copyNode(&p->nodeMatrix, palette, obj, 2, base);
  }
  return standard && gmPlyFootPlant(palette, obj, p);
}

// The model of the player being drawn: the current one, else the group
// model built from obj.
GM_MODEL* drawnModel(GM_PLY_WORK* p, const QX_OBJECT* obj) {
  if (p->obj.model && p->obj.model->modelObj == obj) return p->obj.model;
  for (GM_MODEL& m : p->models)
    if (m.modelObj == obj) return &m;
  return nullptr;
}

void nodeHook(KY_MOTION* motion, QX_OBJECT* obj, void* ply, bool standard) {
  auto* p = static_cast<GM_PLY_WORK*>(ply);
  if (!p || !obj) return;
  GM_MODEL* model = drawnModel(p, obj);
  KY_MATRIX* palette = gmModelPalettePosed(motion, obj);
  if (!palette) return;
  KY_MATRIX base;
  qxMatrixIdentity(&base);
  if (const KY_MATRIX* cur = kyMatrixCurrent()) base = *cur;
  const bool placed = nodePass(palette, obj, p, standard, base);
  // The draw takes the placed feet from a copy; without one it draws the
  // motion's pose as it is.
  if (model && model->nodeCb) model->nodeCbArg = placed ? gmModelPaletteCopyMake(palette, obj->matrixCount) : nullptr;
}

}  // namespace

const GM_PLY_NODE_TABLE& gmPlyNodeTable(int32_t kind) {
  return kNodeTables[kind >= 0 && kind < kGmPlyKinds ? kind : 0];
}

void gmPlyNodeCallback(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply) {
  KY_MATRIX base;
  qxMatrixIdentity(&base);
  nodePass(palette, obj, static_cast<GM_PLY_WORK*>(ply), true, base);
}

void gmPlyNodeCallbackKv1(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply) {
  KY_MATRIX base;
  qxMatrixIdentity(&base);
  nodePass(palette, obj, static_cast<GM_PLY_WORK*>(ply), false, base);
}

void gmPlyNodeHook(KY_MOTION* motion, QX_OBJECT* obj, void* ply) { nodeHook(motion, obj, ply, true); }

void gmPlyNodeHookKv1(KY_MOTION* motion, QX_OBJECT* obj, void* ply) { nodeHook(motion, obj, ply, false); }

void gmPlyNodesInstall(GM_MODEL* model, GM_PLY_WORK* p, bool lateSet) {
  model->preDrawCb = lateSet ? gmPlyNodeHookKv1 : gmPlyNodeHook;
  model->preDrawArg = p;
  model->nodeCb = gmModelPaletteCopyApply;
  model->nodeCbArg = nullptr;
}

int gmPlyFootPlant(KY_MATRIX* palette, const QX_OBJECT* obj, GM_PLY_WORK* p) {
  const GM_PLY_NODE_TABLE& t = gmPlyNodeTable(p->kind);
  if (!(p->mode & kMdFootPlant) || !gmPlyOnGround(p) || obj->nodeCount < t.minNodes) return 0;
  const QX_NODE* nodes = obj->nodes.get();
  if (!nodes) return 0;
  if (p->mode & kMdFootReturn) {
    lowerAll(palette, obj, p->footLowering / kLowerDiv);
    return 1;
  }
  V3 foot[2];
  float gap[2];
  uint16_t ground[2] = {0, 0};
  for (int leg = 0; leg < 2; ++leg) {
    if (!nodePos(palette, obj, t.leg[leg][3], &foot[leg])) return 0;
    gap[leg] = groundBelow(foot[leg], &ground[leg]);
    if (gap[leg] >= kGapMax || (p->obj.angle[2] == 0 && gap[leg] >= kGapFlatMax)) return 0;
  }
  p->footLowering = std::max(gap[0], gap[1]);
  lowerAll(palette, obj, p->footLowering / kLowerDiv);
  for (int leg = 0; leg < 2; ++leg) {
    // The foot's place on the ground, where it stood before the lowering.
    const V3 target{foot[leg].x, foot[leg].y - gap[leg], foot[leg].z};
    const int hip = t.leg[leg][0], knee = t.leg[leg][1], toe = t.leg[leg][3];
    for (int pass = 0; pass < kIkPasses; ++pass) {
      V3 f;
      if (!nodePos(palette, obj, toe, &f) || len(sub(f, target)) < kIkReach) break;
      const bool a = ikStep(palette, obj, nodes, knee, toe, target);
      const bool b = ikStep(palette, obj, nodes, hip, toe, target);
      if (!a && !b) break;
    }
    V3 f;
    if (!nodePos(palette, obj, toe, &f) || len(sub(f, target)) >= kGapFlatMax) continue;
    // The foot lies flat on its slope when it needs more than 0xff.
    const int16_t need = int16_t(uint16_t(ground[leg] - p->obj.angle[2]));
    if (std::abs(int32_t(need)) > 0xff) {
      applySubtree(palette, obj, nodes, toe, turnAbout(f, V3{0, 0, 1}, -float(need) * float(kQxAngleToRadians)),
                   false);
    }
  }
  return 1;
}
