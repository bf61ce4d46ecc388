/*
 * Changes single nodes of a posed model by rewriting its matrix palette just before drawing. A
 * palette matrix here is view * node pose * inverse bind, so an entry is worked out with the view
 * taken off and put back at the end. The hook works only on the copy made for the draw, so the
 * owner's table can change or be freed without touching it. Entries act one after another on the
 * same palette, and a relative entry reads its parent's slot as it stands by then. A parent's
 * entry must therefore come before its child's for the child to follow it.
 */
#include "game/bosses/common/gmBossNodeOverride.h"

#include <cstddef>
#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "shell/gmMathUtil.h"

namespace {

uint32_t overrideCopyBytes(uint16_t capacity) {
  // Counts from the offset of entries, not from the struct's size, which already holds one entry:
  // capacity 3 gives the 16 bytes before entries plus three entries, and capacity 0 gives just
  // those 16.
  return uint32_t(offsetof(GM_BOSS_NODE_OVERRIDE_COPY, entries)) +
         uint32_t(capacity) * uint32_t(sizeof(GM_BOSS_NODE_OVERRIDE_ENTRY));
}

// The palette slot of node n, or -1 when the node or its slot lies outside
// the model.
int32_t overrideSlot(const QX_OBJECT* obj, int32_t n) {
  if (n < 0 || n >= obj->nodeCount) return -1;
  const int32_t s = obj->nodes.get()[n].matrixIndex;
  return (s >= 0 && s < obj->matrixCount) ? s : -1;
}

// Node 0 stands for "no usable parent" as well as for the root, so a parent of -1, 0 or one beyond
// the model gives 0, and node 0 is its own parent. n is not checked here.
int32_t overrideParent(const QX_OBJECT* obj, int32_t n) {
  const int32_t p = obj->nodes.get()[n].parent;
  return (p > 0 && p < obj->nodeCount) ? p : 0;
}

// The node's inverse bind matrix, unchecked: callers come here only after overrideSlot has
// accepted the node.
const KY_MATRIX& overrideBind(const QX_OBJECT* obj, int32_t n) { return obj->nodes.get()[n].inverseBind; }

KY_MATRIX overrideMul(const KY_MATRIX& a, const KY_MATRIX& b) {
  KY_MATRIX r;
  qxMatrixMultiply(&r, &a, &b);
  return r;
}

KY_MATRIX overrideInv(const KY_MATRIX& a) {
  KY_MATRIX r = a;
  qxMatrixInverse(&r, &a);
  return r;
}

// One entry applied to the palette W; K holds W as it was before any entry.
void overrideApply(const GM_BOSS_NODE_OVERRIDE_ENTRY& e, const QX_OBJECT* obj, KY_MATRIX* w, const KY_MATRIX* k,
                   const KY_MATRIX& v, const KY_MATRIX& vi) {
  const int32_t n = e.node;
  const int32_t s = overrideSlot(obj, n);
  if (!e.enabled || s < 0) return;
  const KY_MATRIX& b = overrideBind(obj, n);
  const KY_MATRIX bi = overrideInv(b);
  // l is still node pose * inverse bind. Multiplying it by bi, the inverse of the inverse bind,
  // leaves the pose alone.
  KY_MATRIX l = overrideMul(vi, w[s]);  // the node in model space
  KY_MATRIX t = e.matrix;
  const bool onTopOrBind = e.mode == kGmBossOverrideOnTop || e.mode == kGmBossOverrideBindSpace;
  if (e.flags & kGmBossOverrideRelative) {
    int32_t q = overrideParent(obj, n);
    // The climb steps over nodes whose slot is -1 and stops at node 0 at the latest. If node 0 has
    // no slot either, the check below drops the entry.
    if (e.flags & kGmBossOverrideSlotParent) {
      while (q != 0 && obj->nodes.get()[q].matrixIndex == -1) q = overrideParent(obj, q);
    }
    const int32_t sq = overrideSlot(obj, q);
    if (sq < 0) return;  // a parent without a matrix gives nothing to be relative to
    const KY_MATRIX& bq = overrideBind(obj, q);
    const KY_MATRIX bqi = overrideInv(bq);
    // The parent's pose in model space, with the changes that earlier entries made to it.
    const KY_MATRIX parentNow = overrideMul(overrideMul(vi, w[sq]), bqi);
    if (onTopOrBind) {
      const KY_MATRIX qm = overrideMul(l, bi);
      // p comes out as the inverse of the parent's pose before any entry, so parentNow * p is just
      // the movement earlier entries gave the parent, and identity if they left it alone. For the
      // on-top mode the result is movement * node pose * entry * inverse bind: the entry acts in
      // the node's own axes and the node goes along with its parent.
      const KY_MATRIX p = overrideMul(bq, overrideInv(overrideMul(vi, k[sq])));
      t = overrideMul(overrideMul(overrideMul(overrideMul(parentNow, p), qm), e.matrix), overrideInv(qm));
    } else {
      // The node's bind pose carried along by the parent. The entry is applied to that, so the
      // node's own animation drops out and an identity matrix puts it at rest on its parent.
      const KY_MATRIX qm = overrideMul(overrideMul(parentNow, bq), bi);
      l = overrideMul(qm, b);
      t = overrideMul(qm, e.matrix);
    }
  }
  if (e.mode == kGmBossOverrideOnTop) {
    // l keeps its inverse bind in this mode, which is why the multiplication by b further down
    // leaves it out. Multiplying it a second time would displace the vertices.
    l = overrideMul(t, l);
  } else if (e.mode == kGmBossOverrideBindSpace) {
    l = overrideMul(overrideMul(l, bi), t);
  } else if ((e.flags & kGmBossOverrideKeepScale) && !(e.flags & kGmBossOverrideRelative)) {
    // The scale is measured on the pose without the inverse bind, and acts before the entry's
    // matrix. Relative entries do not come here, so the flag has no effect on them.
    const KY_MATRIX unbound = overrideMul(l, bi);
    KY_MATRIX scale;
    gmMatScalingOf(&unbound, &scale);
    l = overrideMul(t, scale);
  } else {
    l = t;
  }
  if (e.mode != kGmBossOverrideOnTop) l = overrideMul(l, b);
  w[s] = overrideMul(v, l);
}


}  // namespace

void gmBossNodeOverrideInit(GM_BOSS_NODE_OVERRIDE* table, uint16_t capacity) {
  table->count = 0;
  table->capacity = 0;
  table->entries = nullptr;
  // The fields are set to empty first, so capacity 0 and a failed allocation both leave a table
  // with no entries. capacity is raised only once the entries exist, since other code takes it as
  // proof of them.
  if (capacity == 0) return;
  const uint32_t bytes = uint32_t(capacity) * uint32_t(sizeof(GM_BOSS_NODE_OVERRIDE_ENTRY));
  table->entries = static_cast<GM_BOSS_NODE_OVERRIDE_ENTRY*>(kyHeapAlloc(bytes, 0));
  if (!table->entries) return;
  std::memset(static_cast<void*>(table->entries), 0, bytes);
  table->capacity = capacity;
}

void gmBossNodeOverrideRelease(GM_BOSS_NODE_OVERRIDE* table) {
  kyHeapFree(table->entries);
  *table = GM_BOSS_NODE_OVERRIDE{};
}

void gmBossNodeHookRelease(GM_OBJ_WORK* obj, GM_BOSS_NODE_OVERRIDE* overrides) {
  if (obj && obj->model) {
    obj->model->nodeCb = nullptr;
    obj->model->nodeCbArg = nullptr;
  }
  if (overrides) gmBossNodeOverrideRelease(overrides);
}

void gmBossNodesRelease(GM_OBJ_WORK* obj, GM_BOSS_NODE_TABLE* table, GM_BOSS_NODE_OVERRIDE* overrides) {
  gmBossNodeListRelease(obj);
  kyHeapFree(table->entries);
  *table = GM_BOSS_NODE_TABLE{};
  gmBossNodeHookRelease(obj, overrides);
}

void gmBossNodeHookInstall(GM_OBJ_WORK* obj) {
  if (!obj || !obj->model) return;
  obj->model->nodeCb = gmBossNodeHookCopy;
  // With null data the hook returns at once, so the model is drawn in its plain pose until the
  // first table copy arrives.
  obj->model->nodeCbArg = nullptr;
}

void gmBossNodeTableToModel(const GM_BOSS_NODE_OVERRIDE* table, GM_OBJ_WORK* obj) {
  GM_MODEL* m = obj ? obj->model : nullptr;
  if (!m || !m->nodeCb) return;
  const uint32_t bytes = overrideCopyBytes(table->capacity);
  auto* copy = static_cast<GM_BOSS_NODE_OVERRIDE_COPY*>(kyDrawAlloc(bytes));
  if (!copy) {
    m->nodeCbArg = nullptr;  // draw memory full: no override this frame
    return;
  }
  std::memset(static_cast<void*>(copy), 0, bytes);
  // Bounds the count by what was allocated, as the hook trusts it: count 5 with capacity 3 applies
  // 3 entries.
  copy->count = table->count < table->capacity ? table->count : table->capacity;
  copy->capacity = table->capacity;
  if (table->capacity) {
    std::memcpy(static_cast<void*>(copy->entries), table->entries,
                size_t(table->capacity) * sizeof(GM_BOSS_NODE_OVERRIDE_ENTRY));
  }
  m->nodeCbArg = copy;
}

void gmBossNodeHookCopy(KY_MATRIX* palette, const QX_OBJECT* obj, void* data) {
  const auto* copy = static_cast<const GM_BOSS_NODE_OVERRIDE_COPY*>(data);
  if (!copy || !palette || !obj || copy->count == 0 || obj->matrixCount <= 0) return;
  const uint32_t slots = uint32_t(obj->matrixCount);
  auto* k = static_cast<KY_MATRIX*>(kyRenderScratchAlloc(slots * uint32_t(sizeof(KY_MATRIX))));
  if (!k) return;  // no scratch room this pass: the pose is drawn as it is
  // Keeps the palette as it was before the first entry. Relative entries compare it with the live
  // one to find how far their parent has been moved.
  std::memcpy(k, palette, slots * sizeof(KY_MATRIX));
  const KY_MATRIX v = kyViewMatrix;
  const KY_MATRIX vi = overrideInv(v);
  for (uint16_t i = 0; i < copy->count; ++i) overrideApply(copy->entries[i], obj, palette, k, v, vi);
}

void gmBossNodeTableFromGmk(GM_OBJ_WORK* obj, const GM_GMK_NODE* nodes, uint16_t count) {
  constexpr uint16_t kMax = 64;
  GM_BOSS_NODE_OVERRIDE_ENTRY entries[kMax]{};
  const uint16_t n = count < kMax ? count : kMax;
  for (uint16_t i = 0; i < n; ++i) {
    entries[i].matrix = nodes[i].matrix;
    entries[i].node = nodes[i].node;
    entries[i].enabled = nodes[i].active;
    entries[i].mode = kGmBossOverrideReplace;
  }
  // The table may live on the stack because its entries are copied before this function returns.
  // Flags stay 0, so each matrix is taken as a full pose in model space, neither relative to a
  // parent nor keeping scale.
  const GM_BOSS_NODE_OVERRIDE table{n, n, entries};
  gmBossNodeTableToModel(&table, obj);
}
