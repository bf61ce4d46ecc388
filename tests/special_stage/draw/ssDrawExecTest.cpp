// The special stage's draw executors on the recording device: the kinds and
// sorted kinds they take, the key order of the render steps with its
// flushes, the model passes and their deferred translucent passes, the
// primitives, the tint, the target switch and the one-shot sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "graphics/qxLight.h"
#include "graphics/qxObject.h"
#include "graphics/qxPrim.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssDrawExec.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

// One mesh as the material set-up saw it.
struct MeshSeen {
  int32_t subobject;
  uint32_t passMask;
  uint32_t drawFlags;
  uint32_t userValue;
  float z;  // the mesh node's palette translation z
  // Whether the record's own material hook was set while this mesh was drawn.
  bool hooked;
  int32_t alphaMode;
  float alpha;
};
std::vector<MeshSeen> gMeshesSeen;

// Takes the place of the real material set-up: it notes the draw state of each mesh and then runs
// the record's own hook, if one is set, so hook calls can still be counted. The depth is read from
// palette entry 1 because model() hangs its meshes on node 1, and it is 0 when there is no
// palette.
int32_t recordMesh(QX_DRAW_CONTEXT* c) {
  const KY_RENDER_STATE* rs = kyRenderStateGet(nullptr);
  gMeshesSeen.push_back({c->subobject, c->passMask, c->drawFlags, c->userValue, c->palette ? c->palette[1].m[14] : 0.0f,
                   qxGetMaterialCallback() != nullptr, rs->alphaMode, rs->alpha});
  if (qxGetMaterialCallback()) qxMaterialCallbackRun(c);
  return 0;
}

int32_t gHookCalls;
// Adds the number behind datum instead of a fixed 1, so a right count also shows that the record's
// data pointer reached the hook.
int32_t countingHook(QX_DRAW_CONTEXT*, const void* datum) {
  gHookCalls += *static_cast<const int32_t*>(datum);
  return 0;
}

// A two-node model: an opaque subobject, a translucent one, or both.
RecordObjectDesc model(uint32_t flags, uint32_t passes) {
  RecordObjectDesc d;
  d.flags = flags;
  d.radius = 2;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0, .t = {1, 0, 0}}};
  d.materials = {{}};
  d.vertexLists = {{.count = 3}};
  d.primLists = {{.strips = {3}, .indices = {0, 1, 2}}};
  // Bit 1 of passes adds the opaque subobject and bit 2 the translucent one. The object's flags
  // are passed separately, so a test can combine the two freely.
  if (passes & 1) d.subobjects.push_back({.passBits = 0x101, .meshes = {{.node = 1}}});
  if (passes & 2) d.subobjects.push_back({.passBits = 0x102, .meshes = {{.node = 1}}});
  return d;
}

constexpr uint32_t kOpaque = 0x1, kTranslucent = 0x2;

class SsDrawExec : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    // The mesh hooks are global, so the present ones are kept here and put back in TearDown.
    kept = qxMeshHooks();
    QX_MESH_HOOKS h{};
    h.materialCallback = recordMesh;
    qxMeshHooksSet(h);
    ssDrawHooksInstall();
    uitest::renderPassReset();
    qxMatrixIdentity(&kyViewMatrix);
    gMeshesSeen.clear();
    gHookCalls = 0;
  }
  void TearDown() override {
    ssDrawHooksRemove();
    qxMeshHooksSet(kept);
    DeviceHarness::TearDown();
  }
  // Hands one command straight to the dispatcher, without the draw lists, so its effect is there
  // as soon as the call returns. The words a and b are the extra flags a render step would pass
  // along.
  static void run(int32_t kind, const void* data, uint32_t key = 5, uint32_t a = 0, uint32_t b = 0) {
    const KY_DRAW_CMD cmd = {key, kind, const_cast<void*>(data)};
    ssDrawDispatch(&cmd, a, b);
  }
  // A camera 0..1000 deep looking down -z from the origin.
  static void perspective() {
    SS_DRAW_CAMERA cam{};
    qxMatrixIdentity(&cam.view);
    cam.fov = 0x2000;
    cam.aspect = 16.0f / 9.0f;
    cam.nearZ = 1.0f;
    cam.farZ = 1000.0f;
    run(kSsDrawCamera, &cam);
  }
  QX_MESH_HOOKS kept{};
};

TEST_F(SsDrawExec, KindsBeyondTheTablesAreIgnored) {
  ModelRecordBlock m(model(kTranslucent, 3));
  const QX_MATRIX base = [] {
    QX_MATRIX b;
    qxMatrixTranslation(&b, 0, 0, -10);
    return b;
  }();
  SS_DRAW_MODEL r{m.object(), nullptr, &base, nullptr, nullptr, nullptr, 0};
  // kSsDrawKindCount is the first value past the table and 40 lies well beyond it, so both the
  // edge and a far value are tried.
  run(kSsDrawKindCount, &r);
  run(40, &r);
  EXPECT_TRUE(gMeshesSeen.empty());
  run(kSsDrawModel, &r);
  // The valid kind drew its opaque mesh at once and left one entry for the translucent one.
  // Clearing the log makes the checks below see deferred meshes only.
  ASSERT_EQ(kyDrawSortedCount(), 1u);
  gMeshesSeen.clear();
  // A sorted entry of kind 8 or more is not executed.
  const KY_DRAW_CMD bad = {5, kSsSortedKindCount, &r};
  ssDrawDispatchSorted(&bad, 0, 0);
  EXPECT_TRUE(gMeshesSeen.empty());
  // The bad entry was dispatched directly and never queued, so the one real entry is still waiting
  // and draws its single mesh.
  kyDrawSortedFlush();
  EXPECT_EQ(gMeshesSeen.size(), 1u);
}

// --- the key order ---

std::vector<std::string> gOrder;

void orderProbe(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  gOrder.push_back("k" + std::to_string(cmd->key));
  // Every key leaves one sorted entry: its flush shows where flushes happen.
  auto* e = static_cast<KY_DRAW_CMD*>(kyRenderScratchAlloc(sizeof(KY_DRAW_CMD)));
  *e = {cmd->key, 0, nullptr};
  // Each entry is queued with the same zeros, so they have to come out in the order they went in.
  // The expected list relies on that.
  kyDrawSortedAdd(e, 0, 0);
}
void orderFlushProbe(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  gOrder.push_back("f" + std::to_string(cmd->key));
}

TEST_F(SsDrawExec, TheStepsRunTheKeysInOrderWithTheirFlushes) {
  // Keys that no step runs, such as 15, 35 to 63, 129 and 130, are pushed as well. If a step ran
  // one of them, the comparison would fail.
  for (uint32_t key = 0; key <= 130; ++key) kyDrawPush(key, 0, nullptr);
  kyDrawListSwap();
  kyDrawListAcquire();
  kyDrawHandlerSet(orderProbe);
  kyDrawSortedHandlerSet(orderFlushProbe);

  // Expected: the rows, with the flushed keys collected since the last flush.
  const std::vector<std::pair<uint32_t, bool>> rows = {
      {0, 1},  {16, 0}, {17, 1}, {18, 1}, {19, 0}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {27, 1}, {1, 0},
      {2, 0},  {3, 1},  {4, 1},  {5, 0},  {6, 0},  {7, 0},  {8, 0},  {24, 1}, {25, 1}, {9, 1},  {10, 1},
      {28, 1}, {12, 1}, {13, 1}, {14, 1}, {11, 1}, {30, 1}, {29, 1}, {31, 1}, {34, 1}, {32, 1}, {26, 1}};
  std::vector<std::string> want;
  std::vector<uint32_t> pending;
  // Appends a key and, where the row flushes, the entries gathered since the last flush. Row 16
  // does not flush and row 17 does, which gives k16, k17, f16, f17.
  auto key = [&](uint32_t k, bool flush) {
    want.push_back("k" + std::to_string(k));
    pending.push_back(k);
    if (!flush) return;
    for (uint32_t p : pending) want.push_back("f" + std::to_string(p));
    pending.clear();
  };
  for (const auto& [k, flush] : rows) {
    // Row 25 marks a place in the order: keys 64 to 128 run there, each with its own flush, and
    // key 25 itself is not expected to run.
    if (k == 25) {
      for (uint32_t e = 64; e <= 128; ++e) key(e, true);
    } else {
      key(k, flush);
    }
  }
  // The last row flushes, so the expected list would be incomplete if any key were still pending
  // here.
  ASSERT_TRUE(pending.empty());
  gOrder.clear();
  ssDrawMainStep();
  EXPECT_EQ(gOrder, want);

  gOrder.clear();
  ssDrawSingleStep();
  EXPECT_EQ(gOrder, (std::vector<std::string>{"k33", "f33"}));
  // The probes replaced the executors' handlers, so these are installed again before TearDown
  // removes them.
  ssDrawHooksInstall();
}

// --- static models ---

TEST_F(SsDrawExec, StaticModelFlagsAreTheirPassesStateKeyAndFlagWords) {
  ModelRecordBlock m(model(kOpaque, 1));
  QX_MATRIX base;
  qxMatrixTranslation(&base, 0, 0, -10);
  const uint32_t flags[1][2] = {{0x40, 0x8}};
  const SS_DRAW_PASSES passes{1, nullptr, nullptr, nullptr, nullptr, flags, nullptr};
  SS_DRAW_MODEL r{m.object(), nullptr, &base, nullptr, nullptr, &passes, 0};
  kyRenderSetBlendMode(1);  // sets the blend override bit of the first word
  KY_RENDER_STATE state = *kyRenderStateGet(nullptr);
  state.flags2 = 0x4000;
  kyRenderStateApply(&state);
  // Each flag word is joined from three sources: the pass, the render state and the step. The
  // second becomes 0x8 | 0x4000 | 0x20 = 0x4028.
  run(kSsDrawModel, &r, 5, 0x1000, 0x20);
  ASSERT_EQ(gMeshesSeen.size(), 1u);
  EXPECT_EQ(gMeshesSeen[0].passMask, 0x305u);
  EXPECT_EQ(gMeshesSeen[0].drawFlags, 0x40u | KY_OVR_BLEND | 0x1000u);
  EXPECT_EQ(gMeshesSeen[0].userValue, 0x8u | 0x4000u | 0x20u);
  EXPECT_EQ(kyDrawSortedCount(), 0u);
}

TEST_F(SsDrawExec, AClipCulledModelRecordsNothingNotEvenItsDeferredPass) {
  perspective();
  ModelRecordBlock m(model(kOpaque | kTranslucent, 3));
  QX_MATRIX behind;
  // The camera looks down -z, so a model of radius 2 at z = +500 lies wholly behind it.
  qxMatrixTranslation(&behind, 0, 0, 500);
  SS_DRAW_MODEL r{m.object(), nullptr, &behind, nullptr, nullptr, nullptr, kSsDrawClipTest};
  run(kSsDrawModel, &r);
  EXPECT_TRUE(gMeshesSeen.empty());
  EXPECT_EQ(kyDrawSortedCount(), 0u);
  // Without the clip test it draws, and defers its translucent meshes.
  r.flags = 0;
  run(kSsDrawModel, &r);
  EXPECT_EQ(gMeshesSeen.size(), 1u);
  EXPECT_EQ(kyDrawSortedCount(), 1u);
}

TEST_F(SsDrawExec, TranslucentMeshesAreDrawnBackToFrontWithTheLightsOfTheirRecord) {
  ModelRecordBlock m(model(kTranslucent, 2));
  QX_MATRIX nearBase, farBase;
  qxMatrixTranslation(&nearBase, 0, 0, -10);
  qxMatrixTranslation(&farBase, 0, 0, -40);
  const int32_t one = 1;
  const SS_MATERIAL_HOOK hooks[1] = {countingHook};
  const void* data[1] = {&one};
  const SS_DRAW_PASSES passes{1, nullptr, nullptr, hooks, data, nullptr, nullptr};
  SS_DRAW_MODEL nearRec{m.object(), nullptr, &nearBase, nullptr, nullptr, &passes, 0};
  SS_DRAW_MODEL farRec{m.object(), nullptr, &farBase, nullptr, nullptr, &passes, 0};
  // Ready node matrices are supplied for both records, with node 1 at the record's own depth, so
  // the logged z tells which record a mesh came from.
  QX_MATRIX palette[2];
  qxMatrixTranslation(&palette[0], 0, 0, -10);
  qxMatrixTranslation(&palette[1], 0, 0, -10);
  QX_MATRIX farPalette[2];
  qxMatrixTranslation(&farPalette[0], 0, 0, -40);
  qxMatrixTranslation(&farPalette[1], 0, 0, -40);
  nearRec.nodeMatrices = palette;
  farRec.nodeMatrices = farPalette;

  // Lights published with slot 0 on, then changed before the flush.
  QX_LIGHT l{};
  const QX_RGBA white{1, 1, 1, 1};
  const QX_VECTOR down{0, -1, 0};
  qxLightParallelInit(&l, &white, 1.0f, &down);
  const SS_DRAW_LIGHT load{0, &l, QX_LIGHT_PARALLEL};
  const SS_DRAW_LIGHT_ON on{0, 1};
  const float ambient[4] = {0.25f, 0.5f, 0.75f, 1};
  // Loading and switching a light prepare the set, and publishing makes it the one that records
  // are drawn with. The publish therefore has to come before the two models.
  run(kSsDrawLightsReset, nullptr);
  run(kSsDrawAmbient, ambient);
  run(kSsDrawLightLoad, &load);
  run(kSsDrawLightSwitch, &on);
  run(kSsDrawLightsPublish, nullptr);

  // The near model is sent first, the reverse of the wanted order, so the result can only come
  // from sorting: (2 + 10) × 100 = 1200 against 4200 for the far one.
  run(kSsDrawModel, &nearRec);
  run(kSsDrawModel, &farRec);
  EXPECT_TRUE(gMeshesSeen.empty());  // nothing opaque
  ASSERT_EQ(kyDrawSortedCount(), 2u);
  // Publishing an empty set now means that a flush using the current lights would find none
  // enabled.
  run(kSsDrawLightsReset, nullptr);
  run(kSsDrawLightsPublish, nullptr);
  EXPECT_FALSE(ssDrawPublishedLights().slot[0].enabled);

  kyDrawSortedFlush();
  ASSERT_EQ(gMeshesSeen.size(), 2u);
  EXPECT_FLOAT_EQ(gMeshesSeen[0].z, -40.0f);  // priority (2 + 40) x 100 first
  EXPECT_FLOAT_EQ(gMeshesSeen[1].z, -10.0f);
  EXPECT_EQ(gMeshesSeen[0].passMask, 0x302u);
  EXPECT_TRUE(gMeshesSeen[0].hooked);
  // One hook call for each deferred mesh. Neither model has opaque meshes, so nothing was counted
  // before the flush.
  EXPECT_EQ(gHookCalls, 2);
  // Each deferred pass restored the lights its record was drawn with.
  EXPECT_EQ(qxLightSelection()->directionalCount, 1);
}

TEST_F(SsDrawExec, ATranslucentOnlyModelsDeferredPassAppliesItsPassesAlpha) {
  ModelRecordBlock m(model(kTranslucent, 2));
  QX_MATRIX base;
  qxMatrixTranslation(&base, 0, 0, -10);
  // The first of the four floats is the alpha. With no opaque mesh to draw, it has to be kept for
  // the deferred pass and applied there.
  const float alpha[1][4] = {{0.5f, 0, 0, 0}};
  const SS_DRAW_PASSES passes{1, nullptr, nullptr, nullptr, nullptr, nullptr, alpha};
  SS_DRAW_MODEL r{m.object(), nullptr, &base, nullptr, nullptr, &passes, 0};
  run(kSsDrawModel, &r);
  kyDrawSortedFlush();
  ASSERT_EQ(gMeshesSeen.size(), 1u);
  EXPECT_EQ(gMeshesSeen[0].alphaMode, 3);
  EXPECT_FLOAT_EQ(gMeshesSeen[0].alpha, 0.5f);
}

// The opaque pass draws every instance at once (its material hook runs once
// for the mesh); the deferred passes go one by one through the object draw.
TEST_F(SsDrawExec, InstancedKindsDeferOneEntryPerInstance) {
  ModelRecordBlock m(model(kOpaque | kTranslucent, 3));
  QX_MATRIX at[3];
  for (int i = 0; i < 3; ++i) qxMatrixTranslation(&at[i], float(i), 0, -10.0f * float(i + 1));
  // One matrix list is given for each of the three instances. They share the same array, as the
  // test checks counts and not positions.
  const QX_MATRIX* lists[3] = {at, at, at};
  const int32_t one = 1;
  const SS_MATERIAL_HOOK hooks[1] = {countingHook};
  const void* data[1] = {&one};
  const SS_DRAW_PASSES passes{1, nullptr, nullptr, hooks, data, nullptr, nullptr};
  SS_DRAW_INSTANCES inst{m.object(), nullptr, 3, at, lists, nullptr, &passes, 0};
  run(kSsDrawModelInstances, &inst);
  EXPECT_EQ(gHookCalls, 1);
  // The instanced opaque draw does not pass through recordMesh, so only the hook count shows that
  // it happened.
  EXPECT_TRUE(gMeshesSeen.empty());
  EXPECT_EQ(kyDrawSortedCount(), 3u);
  kyDrawSortedFlush();
  EXPECT_EQ(gMeshesSeen.size(), 3u);
  // One call for the shared opaque draw and one for each of the three deferred instances: 1 + 3 =
  // 4.
  EXPECT_EQ(gHookCalls, 4);

  gMeshesSeen.clear();
  gHookCalls = 0;
  // The posed kind takes its hook and datum directly in the record instead of through
  // SS_DRAW_PASSES. With two instances the count is 1 + 2 = 3.
  SS_DRAW_POSED_INSTANCES posed{m.object(), nullptr, 0, 2, at, nullptr, nullptr, countingHook, &one, nullptr, 0, 0};
  run(kSsDrawPosedInstances, &posed);
  EXPECT_EQ(gHookCalls, 1);
  EXPECT_EQ(kyDrawSortedCount(), 2u);
  kyDrawSortedFlush();
  ASSERT_EQ(gMeshesSeen.size(), 2u);
  EXPECT_EQ(gMeshesSeen[0].passMask, 0x302u);
  EXPECT_EQ(gHookCalls, 3);
}

TEST_F(SsDrawExec, APosedModelComputesItsNodesUnderViewCurrentAndBase) {
  ModelRecordBlock m(model(kOpaque, 1));
  qxMatrixTranslation(&kyViewMatrix, 0, 0, -30);
  QX_MATRIX up;
  qxMatrixTranslation(&up, 0, 2, 0);
  kyMatrixPush(&up);
  SS_DRAW_POSED r{};
  r.model = m.object();
  qxMatrixTranslation(&r.baseCopy, 0, 0, -5);
  // base points into the record itself, so a copy of r would still refer to the original's matrix.
  r.base = &r.baseCopy;
  r.passBits = 0x1000;
  run(kSsDrawPosed, &r);
  // Popped before the assertions, so a failing one cannot leave the matrix on the shared stack.
  kyMatrixPop();
  ASSERT_EQ(gMeshesSeen.size(), 1u);
  // The record's passBits are added to the usual opaque mask: 0x1000 | 0x305 = 0x1305.
  EXPECT_EQ(gMeshesSeen[0].passMask, 0x1305u);
  // The view and the base add up along z, -30 - 5 = -35. The pushed matrix moves only y and node 1
  // only x, so neither shows here.
  EXPECT_FLOAT_EQ(gMeshesSeen[0].z, -35.0f);
}

// --- primitives, tint, targets ---

SS_DRAW_PRIM primRecord(const QX_PRIM3D_COLOR_VERTEX* v, uint16_t flags, int32_t blend, float depth) {
  // Builds an untextured triangle record. It keeps the pointer to the vertices, so the caller's
  // array must live until the record has been drawn, which for a blended one may be at the flush.
  SS_DRAW_PRIM p{};
  qxMatrixIdentity(&p.world);
  p.vertices = v;
  p.vertexKind = QX_PRIM3D_COLOR;
  p.primType = 0;
  p.vertexCount = 3;
  p.texEntry = -1;
  p.blend = blend;
  p.sortDepth = depth;
  p.blendSrc = KY_GL_SRC_ALPHA;
  p.blendDst = KY_GL_ONE_MINUS_SRC_ALPHA;
  p.blendOp = KY_GL_FUNC_ADD;
  p.flags = flags;
  return p;
}

TEST_F(SsDrawExec, BlendedPrimitivesWaitForTheFlushAndDrawFarthestFirst) {
  auto tri = [](uint32_t colour) {
    return std::vector<QX_PRIM3D_COLOR_VERTEX>{{{0, 0, -5}, colour}, {{1, 0, -5}, colour}, {{0, 1, -5}, colour}};
  };
  const auto a = tri(0x11223344), b = tri(0x55667788), c = tri(0x99AABBCC), d = tri(0xDDEEFF00);
  SS_DRAW_PRIM plain = primRecord(a.data(), 0, 0, 1);
  SS_DRAW_PRIM now = primRecord(b.data(), kSsPrimDrawNow, 1, 1);
  SS_DRAW_PRIM nearer = primRecord(c.data(), 0, 1, 2);
  SS_DRAW_PRIM farther = primRecord(d.data(), 0, 1, 7);
  plDeviceRecordClear(device);
  run(kSsDrawPrim, &plain);
  run(kSsDrawPrim, &now);
  run(kSsDrawPrim, &nearer);
  run(kSsDrawPrim, &farther);
  // The unblended triangle and the one marked kSsPrimDrawNow are drawn at once, the latter in
  // spite of its blending. The other two wait.
  ASSERT_EQ(rec().draws.size(), 2u);
  EXPECT_EQ(kyDrawSortedCount(), 2u);
  kyDrawSortedFlush();
  ASSERT_EQ(rec().draws.size(), 4u);
  // Colours come back as 0xAARRGGBB from R, G, B, A bytes high first.
  EXPECT_EQ(rec().draws[2].vertices[0].color, 0x00DDEEFFu);
  // The triangle with depth 7 came first although it was sent last, and the one with depth 2
  // follows. Its bytes 99 AA BB CC read back with the alpha CC in front.
  EXPECT_EQ(rec().draws[3].vertices[0].color, 0xCC99AABBu);
}

TEST_F(SsDrawExec, TheTintIsWhiteOrBlackOverTheFrame) {
  struct Case {
    float a;
    int32_t wide;
    uint32_t colour;
    float x0, x1;
  };
  // The sign picks the colour and the size gives the alpha: 0.5 is white at 127.5, truncated to
  // 0x7F, and -1 is black at 0xFF. Without widescreen the quad covers the middle 960 of 1280
  // units, 160 to 1120, plus one unit on each side. With it, it covers the whole width plus 4/3 on
  // each side.
  for (const Case& k : {Case{0.5f, 0, 0x7FFFFFFFu, 159.0f, 1121.0f}, Case{-1.0f, 0, 0xFF000000u, 159.0f, 1121.0f},
                        Case{0.5f, 1, 0x7FFFFFFFu, -1.3333334f, 1281.3334f}}) {
    SCOPED_TRACE(k.a);
    kyScreen.widescreen = k.wide;
    plDeviceRecordClear(device);
    run(kSsDrawTint, &k.a);
    ASSERT_EQ(rec().draws.size(), 1u);
    const PlDrawRecord& d = rec().draws[0];
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.vertices[0].color, k.colour);
    EXPECT_FLOAT_EQ(d.vertices[0].position[0], k.x0);
    EXPECT_FLOAT_EQ(d.vertices[3].position[0], k.x1);
    EXPECT_FLOAT_EQ(d.vertices[3].position[1], 721.0f);
    EXPECT_FLOAT_EQ(d.vertices[0].position[2], -2.0f);
    EXPECT_EQ(d.state.renderState[PL_RS_ZENABLE], 0u);
    EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 1u);
  }
}

TEST_F(SsDrawExec, TheTargetKindsSwitchWithAFullClearAndBackWithout) {
  const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
  KY_RENDER_TARGET target{};
  // The target has both colour and depth-stencil, so the clear below has all three values to set.
  ASSERT_NE(kyRenderTargetSetup(&target, 64, 64, 1, formats, PL_FMT_D24S8, 1), nullptr);
  SS_DRAW_TARGET t{};
  qxMatrixIdentity(&t.projection);
  qxMatrixTranslation(&t.view, 0, 0, -3);
  t.target = &target;
  plDeviceRecordClear(device);
  run(kSsDrawTargetBegin, &t);
  EXPECT_EQ(kyRenderGetTarget(), &target);
  ASSERT_EQ(rec().clears.size(), 1u);
  EXPECT_EQ(rec().clears[0].flags, 7u);
  EXPECT_EQ(rec().clears[0].color, 0u);
  EXPECT_FLOAT_EQ(rec().clears[0].z, 1.0f);
  EXPECT_EQ(rec().clears[0].stencil, 0u);
  // The view now comes from the target's record, replacing the one the fixture had set to
  // identity.
  EXPECT_FLOAT_EQ(kyViewMatrix.m[14], -3.0f);
  run(kSsDrawTargetEnd, nullptr);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
  // The count stays at the one clear from the switch in, so going back leaves the picture of the
  // main target as it was.
  EXPECT_EQ(rec().clears.size(), 1u);
  kyRenderTargetDestroy(&target);
}

TEST_F(SsDrawExec, TheSpriteIsDrawnOnceAndTheWordCleared) {
  const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
  KY_RENDER_TARGET texture{};
  ASSERT_NE(kyRenderTargetSetup(&texture, 64, 64, 1, formats, kKyNoDepth, 1), nullptr);
  int32_t done = 0;
  // The record holds the address of done, not its value. The first run draws and sets the word to
  // 1, and the second finds it set and draws nothing.
  const SS_DRAW_SPRITE_ONCE s{&done, &texture};
  plDeviceRecordClear(device);
  run(kSsDrawSpriteOnce, &s);
  run(kSsDrawSpriteOnce, &s);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(rec().draws.size(), 1u);
  // This kind's data is the address of a pointer to the word, one level more than the sprite's
  // record uses.
  int32_t* word = &done;
  run(kSsDrawClearWord, &word);
  EXPECT_EQ(done, 0);
  int32_t* none = nullptr;
  // A null pointer inside the data is allowed and clears nothing.
  run(kSsDrawClearWord, &none);
  kyRenderTargetDestroy(&texture);
}

}  // namespace
