/*
 * Runs invisible child objects that each steer one node of their parent's model. Every frame the
 * child's main has its callback build a matrix and copies it into an entry of the parent's
 * override table. Following a node sets the child's position and rotation from a recorded node;
 * building the matrix turns these and the pivot back into a node pose. Both tables belong to the
 * parent, so they are reached only while it lives.
 */
#include "game/bosses/common/gmBossPinChild.h"

#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmObjSys.h"
#include "shell/gmMathUtil.h"

namespace {

GM_BOSS_PIN_CHILD_WORK* pinWork(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS_PIN_CHILD_WORK*>(obj); }

GM_BOSS_NODE_OVERRIDE_ENTRY* pinTarget(GM_BOSS_PIN_CHILD_WORK* w) {
  GM_BOSS_NODE_OVERRIDE* t = w->target;
  // The bound is capacity, not count: an entry past count can be written but is not applied.
  if (!t || !t->entries || w->targetIndex < 0 || w->targetIndex >= t->capacity) return nullptr;
  return &t->entries[w->targetIndex];
}

const KY_MATRIX* pinSource(GM_BOSS_PIN_CHILD_WORK* w) {
  GM_BOSS_NODE_TABLE* s = w->source;
  if (!s || !s->entries || w->sourceIndex < 0 || w->sourceIndex >= s->capacity) return nullptr;
  return &s->entries[w->sourceIndex].world;
}

// The tables belong to the parent's work: read them only while it lives.
bool pinParentLives(GM_OBJ_WORK* obj) { return gmObjGet(obj->parent) != nullptr; }

}  // namespace

GM_BOSS_PIN_CHILD_WORK* gmBossPinChildCreate(GM_OBJ_WORK* parent, GM_BOSS_NODE_OVERRIDE* target, int32_t targetIndex,
                                             GM_BOSS_NODE_TABLE* source, int32_t sourceIndex, uint32_t size) {
  // A caller may ask for a larger work to hold fields of its own, but never gets less than the
  // base struct.
  if (size < sizeof(GM_BOSS_PIN_CHILD_WORK)) size = sizeof(GM_BOSS_PIN_CHILD_WORK);
  GM_EFF_WORK* e = gmEffCreate(size, parent);
  if (!e) return nullptr;
  GM_BOSS_PIN_CHILD_WORK* w = pinWork(&e->obj);
  w->target = target;
  w->targetIndex = targetIndex;
  w->source = source;
  w->sourceIndex = sourceIndex;
  w->enabled = 0;
  qxMatrixIdentity(&w->matrix);
  qxQuatIdentity(&w->rotation);
  e->obj.dispFlags |= kGmDispHidden;
  e->obj.draw = nullptr;
  e->obj.main = gmBossPinChildMain;
  return w;
}

void gmBossPinChildMain(GM_OBJ_WORK* obj) {
  if (!pinParentLives(obj)) return;
  GM_BOSS_PIN_CHILD_WORK* w = pinWork(obj);
  if (w->matrixCb) {
    w->matrixCb(obj);
  } else {
    qxMatrixIdentity(&w->matrix);
  }
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* t = pinTarget(w)) {
    // The matrix is written even while the child is disabled; only the enabled word decides
    // whether it shows.
    t->matrix = w->matrix;
    t->enabled = w->enabled ? 1 : 0;
  }
}

void gmBossPinChildFollowNode(GM_OBJ_WORK* obj) {
  GM_BOSS_PIN_CHILD_WORK* w = pinWork(obj);
  const KY_MATRIX* src = pinParentLives(obj) ? pinSource(w) : nullptr;
  if (!src) return;
  KY_MATRIX r;
  gmMatRotationOnly(src, &r);
  qxQuatFromMatrix(&w->rotation, &r);
  // Turns the pivot by the node's rotation and takes it off the node's position. With an unrotated
  // node at height 50 and pivot (0, 10, 0), the child sits at height 40, so pos.y is -40; the
  // matrix build adds the pivot again and is back at 50.
  const QX_VECTOR v{r.m[0] * w->pivot.x + r.m[4] * w->pivot.y + r.m[8] * w->pivot.z,
                    r.m[1] * w->pivot.x + r.m[5] * w->pivot.y + r.m[9] * w->pivot.z,
                    r.m[2] * w->pivot.x + r.m[6] * w->pivot.y + r.m[10] * w->pivot.z};
  KY_MATRIX back, n;
  qxMatrixTranslation(&back, -v.x, -v.y, -v.z);
  qxMatrixMultiply(&n, &back, src);
  // The rotation kept here has lost the node's scale, so the entry is told to keep it.
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* t = pinTarget(w)) t->flags |= kGmBossOverrideKeepScale;
  obj->pos = {n.m[12], -n.m[13], n.m[14]};
}

void gmBossPinChildBuildMatrix(GM_OBJ_WORK* obj) {
  GM_BOSS_PIN_CHILD_WORK* w = pinWork(obj);
  KY_MATRIX t, rot, pivot;
  qxMatrixTranslation(&t, obj->pos.x, -obj->pos.y, obj->pos.z);
  qxMatrixRotationQuat(&rot, &w->rotation);
  qxMatrixTranslation(&pivot, w->pivot.x, w->pivot.y, w->pivot.z);
  // The pivot shift acts first, then the rotation, then the position, so the node swings about the
  // child's position at the pivot's distance.
  qxMatrixMultiply(&w->matrix, &t, &rot);
  qxMatrixMultiply(&w->matrix, &w->matrix, &pivot);
}

void gmBossLinkFly(GM_OBJ_WORK* link) {
  GM_BOSS_LINK_WORK* l = reinterpret_cast<GM_BOSS_LINK_WORK*>(link);
  qxQuatMultiply(&l->pin.rotation, &l->spin, &l->pin.rotation);
  gmBossPinChildBuildMatrix(link);
  // Counts this call too: frames 3 ends the link on the third call, and 0 or less on the first.
  if (--l->frames <= 0) link->flags |= kGmObjKill;
}
