/*
 * Moves objects to recorded nodes by writing the object's position and, for the rotation, either
 * the model's extra matrix or the effect's quaternion. Each placement looks its entry up first and
 * gives up before changing the object if there is none. The position is set outright from the node
 * and offsets are then added to it, so repeating a call with the same node gives the same place.
 * Draw space has y upward and the game downward, hence the negated y throughout.
 */
#include "game/bosses/common/gmBossNodePlace.h"

#include "game/objects/gmBossNode.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

// An entry that holds no node (outside the model, or not posed yet) places
// nothing: what follows it keeps its own place rather than the origin.
const KY_MATRIX* placeEntry(const GM_BOSS_NODE_TABLE* table, int32_t i) {
  if (!table || !table->entries || i < 0 || i >= table->capacity) return nullptr;
  if (!gmBossNodeEntryKnown(table->entries[i])) return nullptr;
  return &table->entries[i].world;
}

KY_MATRIX placeNoTranslation(const KY_MATRIX& m) {
  KY_MATRIX r = m;
  r.m[12] = r.m[13] = r.m[14] = 0.0f;
  return r;
}

// pos += the node's rotation applied to x's translation (y negated).
void placeOffsetByX(GM_OBJ_WORK* obj, const KY_MATRIX& n, const KY_MATRIX& x) {
  // The node's translation is already in pos, so only its rotation and scale may act on x here.
  // With an unrotated, unscaled node, an x translation of (0, 10, 0) lowers pos.y by 10, which is
  // upward on screen.
  const KY_MATRIX rot = placeNoTranslation(n);
  KY_MATRIX r;
  qxMatrixMultiply(&r, &rot, &x);
  obj->pos.x += r.m[12];
  obj->pos.y += -r.m[13];
  obj->pos.z += r.m[14];
}

void placePosition(GM_OBJ_WORK* obj, const KY_MATRIX& n) { obj->pos = {n.m[12], -n.m[13], n.m[14]}; }

}  // namespace

bool gmBossNodePos(const GM_BOSS_NODE_TABLE* table, int32_t i, GM_VEC3* out) {
  const KY_MATRIX* n = placeEntry(table, i);
  if (!n) return false;
  *out = {n->m[12], -n->m[13], n->m[14]};
  return true;
}

void gmBossPlaceAtNodeModel(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                            const KY_MATRIX* x) {
  const KY_MATRIX* n = placeEntry(table, i);
  if (!obj || !obj->model || !n) return;
  GM_MODEL* m = obj->model;
  placePosition(obj, *n);
  if (rotate) {
    obj->dispFlags |= kGmDispPostMatrix;
    gmMatRotationOnly(n, &m->postMatrix);
  } else {
    obj->dispFlags &= ~kGmDispPostMatrix;
    qxMatrixIdentity(&m->postMatrix);
  }
  if (x) {
    placeOffsetByX(obj, *n, *x);
    // x needs the extra matrix even without rotate, so the bit cleared above is set again. In that
    // case the matrix is identity * x's rotation, though the offset has still been turned by the
    // node.
    obj->dispFlags |= kGmDispPostMatrix;
    const KY_MATRIX xr = placeNoTranslation(*x);
    qxMatrixMultiply(&m->postMatrix, &m->postMatrix, &xr);
  }
}

void gmBossPlaceAtNodeEffect(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                             const KY_MATRIX* x) {
  const KY_MATRIX* n = placeEntry(table, i);
  if (!obj || !obj->effect || !n) return;
  GM_EFF_INST* e = obj->effect;
  placePosition(obj, *n);
  if (rotate) {
    KY_MATRIX r;
    gmMatRotationOnly(n, &r);
    qxQuatFromMatrix(&e->quat, &r);
    e->flags |= kGmEffQuat;
  } else {
    e->flags &= ~kGmEffQuat;
    qxQuatIdentity(&e->quat);
  }
  if (x) {
    placeOffsetByX(obj, *n, *x);
    // As in the model form, x turns the quaternion on even when rotate is 0; it then starts from
    // identity.
    e->flags |= kGmEffQuat;
    QX_QUATERNION qx;
    qxQuatFromMatrix(&qx, x);
    const QX_QUATERNION q = e->quat;
    qxQuatMultiply(&e->quat, &q, &qx);
  }
}

void gmBossPlaceAtNode(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                       const KY_MATRIX* x) {
  if (!obj) return;
  // A model that is not built yet does not block the effect: an object with both is placed through
  // its effect until the model is ready.
  if (obj->model && gmModelPoll(obj->model)) {
    gmBossPlaceAtNodeModel(obj, table, i, rotate, x);
  } else if (obj->effect && gmEffInstPoll(obj->effect)) {
    gmBossPlaceAtNodeEffect(obj, table, i, rotate, x);
  }
}

void gmBossNodeOffsetPos(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, const GM_VEC3* a,
                         const GM_VEC3* b) {
  GM_VEC3 p;
  if (!obj || !gmBossNodePos(table, i, &p)) return;
  // With the node at x 100, a.x 20 and b.x 5 the object lands at 85. The rotation is left alone.
  obj->pos = {p.x - a->x + b->x, p.y - a->y + b->y, p.z - a->z + b->z};
}

void gmBossPlaceAtNodeOffset(GM_OBJ_WORK* obj, const GM_BOSS_NODE_TABLE* table, int32_t i, int rotate,
                             const KY_MATRIX* x, const GM_VEC3* a, const GM_VEC3* b) {
  gmBossPlaceAtNodeModel(obj, table, i, rotate, x);
  // Repeats the conditions under which the call above places nothing. Without them b - a would be
  // added to an old position on every call and the object would drift away.
  if (!obj || !obj->model || !placeEntry(table, i)) return;
  obj->pos.x += b->x - a->x;
  obj->pos.y += b->y - a->y;
  obj->pos.z += b->z - a->z;
}
