// Node overrides at draw time, their per-frame draw copy, and placement at
// recorded nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/bosses/wiring/gmBossGmkHooks.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmModel.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "shell/gmMathUtil.h"
#include "tests/game/bosses/common/gmBossTestFixture.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace bosstest {
namespace {

KY_MATRIX mul(const KY_MATRIX& a, const KY_MATRIX& b) {
  KY_MATRIX r;
  qxMatrixMultiply(&r, &a, &b);
  return r;
}
KY_MATRIX inv(const KY_MATRIX& a) {
  KY_MATRIX r;
  qxMatrixInverse(&r, &a);
  return r;
}
KY_MATRIX trs(float x, float y, float z, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az, float s) {
  KY_MATRIX r;
  qxMatrixRotationXYZ(&r, ax, ay, az);
  qxMatrixScale(&r, &r, s, s * 1.5f, s);
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}
void expectNear(const KY_MATRIX& got, const KY_MATRIX& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 2e-3f) << what << " element " << i;
}

// Nodes: 0 (slot 0) -> 1 (slot 1) -> 2 (no slot) -> 3 (slot 2).
class BossNodeHook : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    std::vector<ModelNodeDesc> nodes(4);
    const int16_t slots[4] = {0, 1, -1, 2};
    for (int i = 0; i < 4; ++i) {
      nodes[i].matrix = slots[i];
      nodes[i].parent = int16_t(i - 1);
      const KY_MATRIX b = trs(float(i), 2.0f * float(i), -1.0f, QX_ANGLE(0x800 * i), 0x300, 0, 1.0f + 0.25f * float(i));
      std::memcpy(nodes[i].inverseBind, b.m, sizeof b.m);
    }
    modelLinkTree(nodes);
    file = std::make_unique<RegionBytes>(modelWrite({.object = ModelObjectDesc{.nodes = nodes}}));
    ASSERT_EQ(kyModelParse(file->data(), file->size(), &object, nullptr), 1);
    ASSERT_EQ(object->matrixCount, 3);
    for (int s = 0; s < 3; ++s) w0[s] = trs(10.0f * float(s), 1.0f, 3.0f, 0x1000, QX_ANGLE(0x2000 * s), 0x400, 1.0f);
    viewBefore = kyViewMatrix;
    kyViewMatrix = trs(5, -7, 20, 0x0, 0x4000, 0x0, 1.0f);
    v = kyViewMatrix;
    vi = inv(v);
    kyRenderFrameReset();
  }
  void TearDown() override {
    kyViewMatrix = viewBefore;
    BossTest::TearDown();
  }
  const KY_MATRIX& b(int n) const { return object->nodes.get()[n].inverseBind; }
  // Runs the hook over a fresh palette with the given entries.
  std::vector<KY_MATRIX> run(const std::vector<GM_BOSS_NODE_OVERRIDE_ENTRY>& entries) {
    std::vector<uint8_t> bytes(sizeof(GM_BOSS_NODE_OVERRIDE_COPY) + entries.size() * sizeof(entries[0]));
    auto* copy = reinterpret_cast<GM_BOSS_NODE_OVERRIDE_COPY*>(bytes.data());
    copy->count = uint16_t(entries.size());
    copy->capacity = uint16_t(entries.size());
    std::memcpy(static_cast<void*>(copy->entries), entries.data(), entries.size() * sizeof(entries[0]));
    std::vector<KY_MATRIX> w(w0, w0 + 3);
    gmBossNodeHookCopy(w.data(), object, copy);
    return w;
  }
  // T of a mode 1 or 2 entry on node 3 relative to parent q, whose palette
  // matrix this frame is parentNow (its original is w0[slotQ]).
  KY_MATRIX relativeT(int q, int slotQ, const KY_MATRIX& parentNow) const {
    const KY_MATRIX qm = mul(mul(vi, w0[2]), inv(b(3)));
    const KY_MATRIX p = mul(b(q), inv(mul(vi, w0[slotQ])));
    const KY_MATRIX d = mul(mul(vi, parentNow), inv(b(q)));
    return mul(mul(mul(mul(d, p), qm), t), inv(qm));
  }
  static GM_BOSS_NODE_OVERRIDE_ENTRY entry(int32_t node, int32_t mode, int32_t flags, const KY_MATRIX& t) {
    return GM_BOSS_NODE_OVERRIDE_ENTRY{t, node, 1, mode, flags};
  }

  std::unique_ptr<RegionBytes> file;
  QX_OBJECT* object = nullptr;
  KY_MATRIX w0[3];
  KY_MATRIX v, vi, viewBefore;
  const KY_MATRIX t = trs(0.5f, -2.0f, 1.0f, 0x0, 0x0, 0x1800, 2.0f);
};

TEST_F(BossNodeHook, ModesAndFlagsOnTheOwnNode) {
  const KY_MATRIX l = mul(vi, w0[2]);  // node 3 in model space
  const KY_MATRIX b3i = inv(b(3));
  KY_MATRIX scale;
  const KY_MATRIX unbound = mul(l, b3i);
  gmMatScalingOf(&unbound, &scale);
  struct Case {
    int32_t mode, flags;
    KY_MATRIX want;
  };
  const Case cases[] = {
      {0, 0, mul(v, mul(t, b(3)))},                      // replace
      {0, 1, mul(v, mul(mul(t, scale), b(3)))},          // replace keeping the node's scale
      {1, 0, mul(v, mul(t, l))},                         // on top of the animated node
      {2, 0, mul(v, mul(mul(mul(l, b3i), t), b(3)))},    // in bind space
  };
  for (const Case& c : cases) {
    const std::vector<KY_MATRIX> w = run({entry(3, c.mode, c.flags, t)});
    expectNear(w[2], c.want, "own node");
    expectNear(w[0], w0[0], "untouched");
    expectNear(w[1], w0[1], "untouched");
  }
}

TEST_F(BossNodeHook, SkippedEntries) {
  GM_BOSS_NODE_OVERRIDE_ENTRY off = entry(3, 0, 0, t);
  off.enabled = 0;
  // Disabled, no matrix slot, and node ids outside the model.
  const std::vector<KY_MATRIX> w = run({off, entry(2, 0, 0, t), entry(76, 0, 0, t), entry(-1, 1, 0, t)});
  for (int s = 0; s < 3; ++s) expectNear(w[s], w0[s], "skipped");
}

TEST_F(BossNodeHook, RelativeToTheParent) {
  // Mode 0 relative: node 1 under node 0.
  {
    const KY_MATRIX q = mul(mul(mul(mul(vi, w0[0]), inv(b(0))), b(0)), inv(b(1)));
    const std::vector<KY_MATRIX> w = run({entry(1, 0, 0x2, t)});
    expectNear(w[1], mul(v, mul(mul(q, t), b(1))), "mode 0 relative");
  }
  // Mode 1 relative with the slot walk: node 3's parent 2 has no slot, so
  // node 1 is the parent.
  {
    const KY_MATRIX l = mul(vi, w0[2]);
    const KY_MATRIX tt = relativeT(1, 1, w0[1]);
    const std::vector<KY_MATRIX> w = run({entry(3, 1, 0x6, t)});
    expectNear(w[2], mul(v, mul(tt, l)), "mode 1 relative");
  }
  // Without the walk node 3's parent has no slot: nothing to be relative to.
  {
    const std::vector<KY_MATRIX> w = run({entry(3, 1, 0x2, t)});
    expectNear(w[2], w0[2], "parent without slot");
  }
}

TEST_F(BossNodeHook, TheParentWalkStopsAtNodeZeroAndLaterEntriesSeeEarlierOnes) {
  // Node 1 loses its slot for this case: node 3's walk goes 2, 1, 0.
  QX_NODE* nodes = object->nodes.get();
  nodes[1].matrixIndex = -1;
  {
    const KY_MATRIX l = mul(vi, w0[2]);
    const KY_MATRIX tt = relativeT(0, 0, w0[0]);
    const std::vector<KY_MATRIX> w = run({entry(3, 2, 0x6, t)});
    expectNear(w[2], mul(v, mul(mul(mul(l, inv(b(3))), tt), b(3))), "walk to the root");
  }
  nodes[1].matrixIndex = 1;
  // Node 1 replaced first; node 3 (mode 2, walking to node 1) then sees the
  // modified node 1 through W and the original through K.
  const KY_MATRIX t1 = trs(-3, 4, 0, 0x1234, 0, 0, 1.0f);
  const KY_MATRIX w1 = mul(v, mul(t1, b(1)));
  const KY_MATRIX l = mul(vi, w0[2]);
  const KY_MATRIX tt = relativeT(1, 1, w1);
  const std::vector<KY_MATRIX> w = run({entry(1, 0, 0, t1), entry(3, 2, 0x6, t)});
  expectNear(w[1], w1, "first entry");
  expectNear(w[2], mul(v, mul(mul(mul(l, inv(b(3))), tt), b(3))), "second entry");
}

TEST_F(BossNodeHook, TheDrawCopyHoldsCountAndEveryEntry) {
  GM_BOSS_NODE_OVERRIDE table;
  gmBossNodeOverrideInit(&table, 3);
  ASSERT_EQ(table.capacity, 3);
  for (int i = 0; i < 3; ++i) table.entries[i] = entry(i, i, i, t);
  table.count = 1;
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  obj.model = &model;
  gmBossNodeTableToModel(&table, &obj);  // no draw hook: nothing
  EXPECT_EQ(model.nodeCbArg, nullptr);
  gmBossNodeHookInstall(&obj);
  EXPECT_EQ(model.nodeCb, gmBossNodeHookCopy);
  gmBossNodeTableToModel(&table, &obj);
  auto* copy = static_cast<const GM_BOSS_NODE_OVERRIDE_COPY*>(model.nodeCbArg);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 1);
  EXPECT_EQ(copy->capacity, 3);
  EXPECT_EQ(std::memcmp(copy->entries, table.entries, 3 * sizeof(table.entries[0])), 0);
  gmBossNodeHookCopy(nullptr, object, nullptr);  // null data: nothing
  gmBossNodeOverrideRelease(&table);
  EXPECT_EQ(table.entries, nullptr);
}

TEST_F(BossNodeHook, AGimmickNodeListBecomesReplaceEntries) {
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  obj.model = &model;
  GM_GMK_NODE nodes[2]{};
  nodes[0] = {t, 5, 1};
  nodes[1] = {t, 7, 0};
  gmBossNodeHookInstall(&obj);
  gmBossNodeTableFromGmk(&obj, nodes, 2);
  auto* copy = static_cast<const GM_BOSS_NODE_OVERRIDE_COPY*>(model.nodeCbArg);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 2);
  EXPECT_EQ(copy->entries[0].node, 5);
  EXPECT_EQ(copy->entries[0].enabled, 1);
  EXPECT_EQ(copy->entries[0].mode, kGmBossOverrideReplace);
  EXPECT_EQ(copy->entries[0].flags, 0);
  EXPECT_EQ(std::memcmp(&copy->entries[0].matrix, &t, sizeof t), 0);
  EXPECT_EQ(copy->entries[1].node, 7);
  EXPECT_EQ(copy->entries[1].enabled, 0);
  // The gimmicks reach it through their hook table.
  GM_GMK_HOOKS hooks{};
  gmBossGmkHooksFill(&hooks);
  EXPECT_EQ(hooks.nodeHookInstall, gmBossNodeHookInstall);
  EXPECT_EQ(hooks.nodeTableToModel, gmBossNodeTableFromGmk);
}

class BossPlace : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    gmBossNodeTableInit(&table, 2);
    table.count = 2;
    table.entries[1].world = trs(30, 40, -5, 0x1000, 0x2000, 0, 2.0f);
    model.flags = kGmModelBuilt;
    obj.model = &model;
  }
  void TearDown() override {
    kyHeapFree(table.entries);
    BossTest::TearDown();
  }
  GM_BOSS_NODE_TABLE table{};
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
};

TEST_F(BossPlace, ModelFormRotationAndExtraMatrix) {
  const KY_MATRIX& n = table.entries[1].world;
  gmBossPlaceAtNodeModel(&obj, &table, 1, 1, nullptr);
  EXPECT_EQ(obj.pos.x, 30.0f);
  EXPECT_EQ(obj.pos.y, -40.0f);
  EXPECT_EQ(obj.pos.z, -5.0f);
  EXPECT_NE(obj.dispFlags & kGmDispPostMatrix, 0u);
  KY_MATRIX rot;
  gmMatRotationOnly(&n, &rot);
  expectNear(model.postMatrix, rot, "rotation");
  // Without the flag the extra matrix goes back to identity.
  gmBossPlaceAtNodeModel(&obj, &table, 1, 0, nullptr);
  EXPECT_EQ(obj.dispFlags & kGmDispPostMatrix, 0u);
  KY_MATRIX id;
  qxMatrixIdentity(&id);
  expectNear(model.postMatrix, id, "identity");
  // X: the position moves by the node's rotation applied to X's translation.
  const KY_MATRIX x = trs(1, 2, 3, 0, 0, 0x4000, 1.0f);
  gmBossPlaceAtNodeModel(&obj, &table, 1, 0, &x);
  KY_MATRIX r = n;
  r.m[12] = r.m[13] = r.m[14] = 0.0f;
  r = mul(r, x);
  EXPECT_NEAR(obj.pos.x, 30.0f + r.m[12], 1e-4f);
  EXPECT_NEAR(obj.pos.y, -40.0f - r.m[13], 1e-4f);
  EXPECT_NEAR(obj.pos.z, -5.0f + r.m[14], 1e-4f);
  EXPECT_NE(obj.dispFlags & kGmDispPostMatrix, 0u);
  KY_MATRIX xr = x;
  xr.m[12] = xr.m[13] = xr.m[14] = 0.0f;
  expectNear(model.postMatrix, xr, "extra matrix times X");
  // Offsets: node position - A + B.
  const GM_VEC3 a{1, 1, 1}, bb{4, 5, 6};
  gmBossNodeOffsetPos(&obj, &table, 1, &a, &bb);
  EXPECT_EQ(obj.pos.x, 33.0f);
  EXPECT_EQ(obj.pos.y, -36.0f);
  EXPECT_EQ(obj.pos.z, 0.0f);
  gmBossPlaceAtNodeOffset(&obj, &table, 1, 0, nullptr, &a, &bb);
  EXPECT_EQ(obj.pos.y, -36.0f);
  // An entry outside the table changes nothing.
  gmBossPlaceAtNodeModel(&obj, &table, 2, 1, nullptr);
  EXPECT_EQ(obj.pos.y, -36.0f);
}

TEST_F(BossPlace, DispatchByWhatIsReadyAndTheEffectForm) {
  model.flags = 0;  // still building: nothing
  gmBossPlaceAtNode(&obj, &table, 1, 1, nullptr);
  EXPECT_EQ(obj.pos.x, 0.0f);
  model.flags = kGmModelBuilt;
  gmBossPlaceAtNode(&obj, &table, 1, 1, nullptr);
  EXPECT_EQ(obj.pos.x, 30.0f);

  GM_EFF_INST inst{};
  GM_OBJ_WORK eff{};
  eff.effect = &inst;
  gmBossPlaceAtNode(&eff, &table, 1, 1, nullptr);
  EXPECT_EQ(eff.pos.y, -40.0f);
  EXPECT_NE(inst.flags & kGmEffQuat, 0u);
  KY_MATRIX rot;
  gmMatRotationOnly(&table.entries[1].world, &rot);
  QX_QUATERNION q;
  qxQuatFromMatrix(&q, &rot);
  EXPECT_NEAR(inst.quat.x, q.x, 1e-5f);
  EXPECT_NEAR(inst.quat.w, q.w, 1e-5f);
  const KY_MATRIX x = trs(0, 0, 0, 0, 0, 0x4000, 1.0f);
  gmBossPlaceAtNodeEffect(&eff, &table, 1, 0, &x);
  QX_QUATERNION qx;
  qxQuatFromMatrix(&qx, &x);
  EXPECT_NEAR(inst.quat.z, qx.z, 1e-5f);  // identity times X's rotation
  EXPECT_NEAR(inst.quat.w, qx.w, 1e-5f);
  EXPECT_NE(inst.flags & kGmEffQuat, 0u);
  gmBossPlaceAtNodeEffect(&eff, &table, 1, 0, nullptr);
  EXPECT_EQ(inst.flags & kGmEffQuat, 0u);
  EXPECT_EQ(inst.quat.w, 1.0f);
}

}  // namespace
}  // namespace bosstest

namespace bosstest {
namespace {

class BossPinChild : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    parent = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    ASSERT_NE(parent, nullptr);
    parent->flags |= kGmObjNoCull;
    gmBossNodeOverrideInit(&overrides, 2);
    gmBossNodeTableInit(&nodes, 1);
    nodes.count = 1;
    KY_MATRIX& w = nodes.entries[0].world;  // rotated, uniformly scaled by 3
    qxMatrixRotationXYZ(&w, 0x2000, 0, 0x1000);
    qxMatrixScale(&w, &w, 3.0f, 3.0f, 3.0f);
    w.m[12] = 8.0f;
    w.m[13] = 16.0f;
    w.m[14] = 2.0f;
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 10; ++i) frame();
    gmBossNodeOverrideRelease(&overrides);
    kyHeapFree(nodes.entries);
    BossTest::TearDown();
  }
  GM_OBJ_WORK* parent = nullptr;
  GM_BOSS_NODE_OVERRIDE overrides{};
  GM_BOSS_NODE_TABLE nodes{};
};

TEST_F(BossPinChild, FeedsItsTargetEntryEveryFrame) {
  GM_BOSS_PIN_CHILD_WORK* child = gmBossPinChildCreate(parent, &overrides, 1, &nodes, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(child->eff.obj.dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(child->eff.obj.draw, nullptr);
  EXPECT_EQ(gmObjGet(child->eff.obj.parent), parent);
  overrides.entries[1].matrix.m[0] = 5.0f;
  overrides.entries[1].enabled = 1;
  frame();
  KY_MATRIX id;
  qxMatrixIdentity(&id);
  expectNear(overrides.entries[1].matrix, id, "no callback: identity");
  EXPECT_EQ(overrides.entries[1].enabled, 0);
  // Following the node: the position is the node's, moved back by the rotated
  // pivot; the entry keeps its node's scale; the matrix is rebuilt from them.
  child->pivot = {0.0f, 2.0f, 0.0f};
  child->matrixCb = [](GM_OBJ_WORK* o) {
    gmBossPinChildFollowNode(o);
    gmBossPinChildBuildMatrix(o);
  };
  frame();
  const KY_MATRIX& n = nodes.entries[0].world;
  KY_MATRIX r;
  gmMatRotationOnly(&n, &r);
  const float vx = r.m[4] * 2.0f, vy = r.m[5] * 2.0f, vz = r.m[6] * 2.0f;
  EXPECT_NEAR(child->eff.obj.pos.x, n.m[12] - vx, 1e-4f);
  EXPECT_NEAR(child->eff.obj.pos.y, -(n.m[13] - vy), 1e-4f);
  EXPECT_NEAR(child->eff.obj.pos.z, n.m[14] - vz, 1e-4f);
  EXPECT_NE(overrides.entries[1].flags & kGmBossOverrideKeepScale, 0);
  // The built matrix puts the pivot back: its translation is the node's and
  // its rotation the node's (axes normalised).
  KY_MATRIX want = r;
  want.m[12] = n.m[12];
  want.m[13] = n.m[13];
  want.m[14] = n.m[14];
  expectNear(overrides.entries[1].matrix, want, "followed node");
  // A disabled child still writes its matrix, and leaves the entry disabled.
  EXPECT_EQ(overrides.entries[1].enabled, 0);
  child->enabled = 1;
  frame();
  EXPECT_EQ(overrides.entries[1].enabled, 1);
  EXPECT_EQ(overrides.entries[0].enabled, 0);  // the other entry is untouched
  // Once its parent is gone the child no longer touches the parent's tables.
  child->eff.obj.parent = GM_OBJ_HANDLE{};
  overrides.entries[1].enabled = 7;
  gmBossPinChildMain(&child->eff.obj);
  gmBossPinChildFollowNode(&child->eff.obj);
  EXPECT_EQ(overrides.entries[1].enabled, 7);
}

}  // namespace
}  // namespace bosstest
