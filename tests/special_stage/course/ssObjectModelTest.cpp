// The models of the course objects and of the modules around them: the type
// contexts' loading, draw styles and batching, the ring blast, the start
// ring model and ring effects, and the emerald, all loaded from the object
// files through the build list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyMotion.h"
#include "graphics/qxModelLink.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/course/ssTypeModels.h"
#include "special_stage/draw/ssModelCtrl.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssObjectKitWriter.h"

namespace {

using sstest::recordedOn;
using sstest::recordsOf;

// Through the build list (no device: the models' records stay empty).
class SsModelsBuilt : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    qxModelLinkInstall();
    kyEffectParticleKindsInstall();
  }
  void TearDown() override {
    SsFrame::TearDown();
    kyEffectReset();
    kyModelHooksSet({});
    kyMotionHooksSet({});
  }
  // The build list over the object kit and a course of `objects` on entry 0.
  bool buildKit(const SsObjectKitDesc& desc = {}, std::vector<SsCourseObject> objects = {}) {
    SsKitOptions options;
    ssObjectKitMembers(&options, desc);
    SsCourseDesc course = ssCourseFromKinds({std::vector<uint32_t>(4, 0)});
    course.paths[0].entries[0].objects = std::move(objects);
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(course));
    ssKitWrite(cwd.path(), 0, 1, options);
    return build();
  }
  static ssModelContext& model(int32_t type) { return *static_cast<ssModelContext*>(ssEventMgrInst->contexts[type]); }
};

// On the recording device, with the file slots filled from the object kit
// and every model loaded as the build list does it.
class SsModels : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    kyEffectParticleKindsInstall();
    kyEffectInit();
    kyDrawRingReset();
    ssStageIndex = 0;
    ssMapStateCreate();
    ssRunCreate();
    ssEventMgrCreate();
  }
  void TearDown() override {
    if (ssEventMgrInst) ssEventReleaseStart();
    ssRingBlastRelease();
    ssRingEffectRelease();
    ssRingModelRelease();
    ssEmeraldRelease();
    framesUntil([] {
      return ssEventIsReleased() && ssRingBlastIsReleased() && ssRingEffectIsReleased() && ssRingModelIsReleased() &&
             ssEmeraldIsReleased();
    }, 60);
    ssRingBlastDelete();
    ssRingEffectDelete();
    ssRingModelDelete();
    ssEmeraldDelete();
    ssEventMgrDelete();
    ssRunDelete();
    ssMapStateDelete();
    for (void*& slot : ssFileSlot) slot = nullptr;
    blocks.clear();
    kyEffectReset();
    kyModelHooksSet({});
    kyMotionHooksSet({});
    ResourceHarness::TearDown();
  }
  // The kit's files in their slots, then every module built.
  // `ringEffect0`: other data for the first ring effect (entry 17).
  void load(int32_t stage = 0, const std::vector<uint8_t>& ringEffect0 = {}) {
    ssStageIndex = stage;
    SsKitOptions options;
    ssObjectKitMembers(&options);
    if (!ringEffect0.empty()) options.members[kSsFileEffect][kSsRingEffectDataEntry].data = ringEffect0;
    for (const auto& [slot, members] : options.members) place(slot, kybWrite({.members = members}));
    for (const auto& [slot, bytes] : options.raw) place(slot, bytes);
    ssEventBuildStart();
    ssEmeraldCreate();
    ssEmeraldBuild();
    ssRingModelCreate();
    ssRingModelBuild();
    ssRingBlastBuild();
    ssRingEffectBuild();
    ASSERT_GT(framesUntil([] {
      return ssEventIsBuilt() && ssEmeraldIsBuilt() && ssRingModelIsBuilt() && ssRingBlastIsBuilt() &&
             ssRingEffectIsBuilt();
    }, 60), 0);
  }
  void place(int32_t slot, const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    RegionBytes& r = *blocks.back();
    ASSERT_EQ(kyArchiveRelocateAll(r.data(), uint32_t(r.size())), 1);
    ssFileSlot[slot] = r.data();
  }
  static ssModelContext& model(int32_t type) { return *static_cast<ssModelContext*>(ssEventMgrInst->contexts[type]); }
  // Starts recording a new list (the one before is closed and dropped).
  static void fresh() {
    kyDrawListSwap();
    kyDrawListAcquire();
  }
  // A fresh list with the current matrix at (x, y, z) (no camera: the view is
  // the identity).
  static void at(float x, float y, float z) {
    fresh();
    qxMatrixTranslation(kyMatrixCurrent(), x, y, z);
  }
  std::vector<std::unique_ptr<RegionBytes>> blocks;
};

// The real load path: the build list loads every type's model from its file,
// the start ring and the emerald; placed rings are batched on key 6 and the
// release list takes everything down again.
TEST_F(SsModelsBuilt, TheBuildListLoadsEveryModelAndTheReleaseTakesThemDown) {
  ASSERT_TRUE(buildKit({}, std::vector<SsCourseObject>(3, SsCourseObject{0, 0, 100, 0, 0, 0})));
  for (int32_t t : {0, 1, 4, 5, 6, 7, 8, 10, 11, 16, 17, 18, 19}) {
    EXPECT_EQ(ssEventMgrInst->contexts[t]->state, kSsTypeReady) << t;
    EXPECT_NE(model(t).ctrl[0].record, nullptr) << t;
  }
  EXPECT_NE(model(5).ctrl[1].record, nullptr);  // the damage object's far model
  EXPECT_NE(static_cast<ssEmeraldContext*>(ssEventMgrInst->contexts[15])->pairs[6][1].record, nullptr);
  ASSERT_NE(ssRingBlastInst, nullptr);
  EXPECT_NE(ssRingBlastInst->ctrl.record, nullptr);
  EXPECT_FALSE(ssRingBlastInst->Running());
  ASSERT_NE(ssRingEffectInst, nullptr);
  for (const AO_MODEL_CTRL& c : ssRingEffectInst->ctrl) EXPECT_NE(c.record, nullptr);
  EXPECT_NE(ssRingModelInst->ctrl.record, nullptr);
  EXPECT_NE(ssEmeraldInst->ctrl[0].record, nullptr);
  EXPECT_EQ(ssEmeraldInst->built, 1);

  ssEventMgrPlace(0, 0);
  ASSERT_EQ(ssEventMgrInst->live, 3u);
  kyDrawListSwap();
  kyDrawListAcquire();
  ssRingModelDraw();
  const auto records = recordedOn(kSsObjectDrawKey);
  const auto ring = recordsOf<SS_DRAW_POSED>(records, kSsDrawPosed);
  ASSERT_EQ(ring.size(), 1u);  // the start ring, turned by 20 degrees
  QX_MATRIX turned;
  qxMatrixRotationY(&turned, 3640);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(ring[0]->baseCopy.m[i], turned.m[i], 1e-5f);

  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssEventMgrInst, nullptr);
  EXPECT_EQ(ssRingBlastInst, nullptr);
  EXPECT_EQ(ssRingEffectInst, nullptr);
  EXPECT_EQ(ssRingModelInst, nullptr);
  EXPECT_EQ(ssEmeraldInst, nullptr);
}

// A file without models never holds the load up: the contexts and modules
// are ready and draw nothing.
TEST_F(SsModelsBuilt, ModelsThatDidNotLoadCountAsReadyAndDrawNothing) {
  SsObjectKitDesc desc;
  for (int32_t slot = 14; slot <= 31; ++slot) desc.noModel.insert(slot);
  ASSERT_TRUE(buildKit(desc, std::vector<SsCourseObject>(3, SsCourseObject{0, 0, 100, 0, 0, 0})));
  for (int32_t t = 0; t < kSsObjectTypes; ++t)
    if (ssEventMgrInst->contexts[t]) { EXPECT_EQ(ssEventMgrInst->contexts[t]->state, kSsTypeReady) << t; }
  EXPECT_EQ(model(0).ctrl[0].record, nullptr);
  EXPECT_EQ(ssRingBlastInst->ctrl.record, nullptr);
  ssEventMgrPlace(0, 0);
  kyDrawListSwap();
  kyDrawListAcquire();
  const QX_VECTOR eye{0, 0, 0};
  ss::CLightEnv env;
  ssEventMgrDraw(&eye, &env, &env);
  const QX_VECTOR from{0, 0, 0};
  ssRingBlastSpawn(0, &from, 100.0f, 5);
  ssRingBlastDraw();
  ssRingModelDraw();
  ssEmeraldDraw(kSsObjectDrawKey);
  const auto records = recordedOn(kSsObjectDrawKey);
  EXPECT_TRUE(recordsOf<SS_DRAW_MODEL>(records, kSsDrawModel).empty());
  EXPECT_TRUE(recordsOf<SS_DRAW_POSED>(records, kSsDrawPosed).empty());
  EXPECT_TRUE(recordsOf<SS_DRAW_POSED>(records, kSsDrawPosed2).empty());
}

TEST_F(SsModels, RingsAreBatchedUpTo256ASideAndFadingOnesDrawnAtOnce) {
  ASSERT_NO_FATAL_FAILURE(load());
  ssTypeContext& ring = model(0);
  at(0, 0, -10);
  for (int i = 0; i < 257; ++i) ring.DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  at(0, 0, -2000);
  ring.DrawInstance(kSsObjectDrawKey, 1.0f, 1);
  ring.DrawInstance(kSsObjectDrawKey, 0.5f, 1);  // fading: at once, not batched
  EXPECT_EQ(ring.count[0], 256u);
  EXPECT_EQ(ring.count[1], 1u);
  ring.EndFrame();
  EXPECT_EQ(ring.count[0] + ring.count[1], 0u);
  const auto records = recordedOn(kSsObjectDrawKey);
  const auto batched = recordsOf<SS_DRAW_MODEL>(records, kSsDrawModel);
  ASSERT_EQ(batched.size(), 257u);
  EXPECT_EQ(batched[0]->passes->flags[0][0], kSsStateOpaque);
  EXPECT_EQ(batched[256]->passes->flags[0][0], kSsStateFar);  // beyond 1000 units
  EXPECT_FLOAT_EQ(batched[0]->base->m[14], -10.0f);
  const auto faded = recordsOf<SS_DRAW_POSED>(records, kSsDrawPosed);
  ASSERT_EQ(faded.size(), 1u);
  EXPECT_EQ(faded[0]->flagsA, kSsStateBlended);
  ASSERT_NE(faded[0]->alpha, nullptr);
  EXPECT_FLOAT_EQ(faded[0]->alpha[0], 0.5f);
}

// The draw styles of the types drawn at once: the kind (13 with a motion
// player), the state, the alpha and the scale.
TEST_F(SsModels, EachTypeDrawsInItsStyle) {
  ASSERT_NO_FATAL_FAILURE(load());
  struct Case {
    int32_t type;
    float alpha;
    int32_t kind;
    uint32_t state;
    bool withAlpha;
    float scale;
  } cases[] = {
      {4, 1.0f, kSsDrawPosed2, kSsStateOpaque, false, 1.0f},    // dash panel: faded or opaque
      {4, 0.5f, kSsDrawPosed2, kSsStateBlended, true, 1.0f},
      {8, 0.5f, kSsDrawPosed, kSsStateOpaque, false, 1.3f},     // spring: always opaque
      {11, 0.5f, kSsDrawPosed, kSsStateOpaque, false, 10.0f},   // gate start
      {18, 1.0f, kSsDrawPosed2, kSsStateBlended, true, 10.0f},  // pillar: always faded
      {17, 0.5f, kSsDrawPosed2, kSsStateBlended, true, 10.0f},  // checkpoint
  };
  for (const Case& c : cases) {
    at(0, 0, -10);
    model(c.type).DrawInstance(kSsObjectDrawKey, c.alpha, 0);
    const auto drawn = recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), c.kind);
    ASSERT_EQ(drawn.size(), 1u) << c.type;
    EXPECT_EQ(drawn[0]->flagsA, c.state) << c.type;
    EXPECT_EQ(drawn[0]->alpha != nullptr, c.withAlpha) << c.type;
    EXPECT_FLOAT_EQ(drawn[0]->baseCopy.m[0], c.scale) << c.type;
  }
}

// Instances go to view space by the camera the game thread keeps, never by
// the executors' view matrix, which the render thread writes.
TEST_F(SsModels, BatchedInstancesTakeTheSpecialStageCamerasView) {
  ASSERT_NO_FATAL_FAILURE(load());
  ssCameraCreate();
  ASSERT_NE(ssCameraInst, nullptr);
  qxMatrixTranslation(&ssCameraInst->view, 0, 0, -5);
  qxMatrixTranslation(&kyViewMatrix, 0, 0, -777);
  at(0, 0, -10);
  model(0).DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  model(0).EndFrame();
  const auto batched = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsObjectDrawKey), kSsDrawModel);
  ASSERT_EQ(batched.size(), 1u);
  EXPECT_FLOAT_EQ(batched[0]->base->m[14], -15.0f);
  qxMatrixIdentity(&kyViewMatrix);
  ssCameraDelete();
}

TEST_F(SsModels, TheDamageObjectsSecondModelBeyondAHundredUnits) {
  ASSERT_NO_FATAL_FAILURE(load());
  ssModelContext& damage = model(5);
  at(0, 0, -50);
  damage.DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  at(0, 0, -150);
  damage.DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  damage.EndFrame();
  const auto batched = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsObjectDrawKey), kSsDrawModel2);
  ASSERT_EQ(batched.size(), 2u);
  EXPECT_EQ(batched[0]->texList, damage.ctrl[0].texList);
  EXPECT_EQ(batched[1]->texList, damage.ctrl[1].texList);
  EXPECT_NE(damage.ctrl[0].texList, damage.ctrl[1].texList);
}

TEST_F(SsModels, BonusRingsTenRingsAndTheEmerald) {
  ASSERT_NO_FATAL_FAILURE(load());
  // Bonus rings only while the gate runs.
  at(0, 0, -10);
  model(10).DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  ssRunInst->gateLeft = 100;
  model(10).DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  EXPECT_EQ(recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), kSsDrawPosed).size(), 1u);

  // The ten-ring turns every node but node 1.
  ssModelContext& ten = model(1);
  ASSERT_GE(ten.nodeTurnCount, 3);
  const QX_ANGLE before = ten.spin;
  ten.Update();
  ten.Update();
  QX_MATRIX turned, identity;
  qxMatrixRotationY(&turned, (before + 2 * 1092) & 0xFFFF);
  qxMatrixIdentity(&identity);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(ten.nodeTurns[0].m[i], turned.m[i]);
    EXPECT_FLOAT_EQ(ten.nodeTurns[1].m[i], identity.m[i]);
    EXPECT_FLOAT_EQ(ten.nodeTurns[2].m[i], turned.m[i]);
  }
  at(0, 0, -10);
  ten.DrawInstance(kSsObjectDrawKey, 1.0f, 0);
  const auto palette = recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), kSsDrawPosed);
  ASSERT_EQ(palette.size(), 1u);
  ASSERT_NE(palette[0]->nodeExtra, nullptr);
  EXPECT_FLOAT_EQ(palette[0]->nodeExtra[0].m[0], turned.m[0]);

  // The emerald draws the stone its object names; a number outside 0..6
  // (from the course file) draws nothing.
  auto* emerald = static_cast<ssEmeraldContext*>(ssEventMgrInst->contexts[15]);
  for (int32_t index : {1, 7, -1}) {
    at(0, 0, -10);
    emerald->emeraldIndex = index;
    emerald->DrawInstance(kSsObjectDrawKey, 1.0f, 0);
    const auto drawn = recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), kSsDrawPosed2);
    if (index != 1) {
      EXPECT_TRUE(drawn.empty()) << index;
      continue;
    }
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->model, emerald->pairs[1][0].record);
  }
}

// --- the ring blast -------------------------------------------------------------

TEST_F(SsModels, TheRingBlastSpreadsFliesAndVanishes) {
  ASSERT_NO_FATAL_FAILURE(load());
  ssRingBlast& b = *ssRingBlastInst;
  const QX_VECTOR from{1, 2, 3};
  ssRingBlastSpawn(0, &from, 100.0f, 1);
  EXPECT_EQ(b.rings[0][0].life, 120);
  EXPECT_FLOAT_EQ(b.rings[0][0].velocity.x, -4.0f * qxSinAngle(-819));
  EXPECT_FLOAT_EQ(b.rings[0][0].velocity.y, 4.0f * qxCosAngle(-819));
  EXPECT_EQ(b.rings[0][1].life, 0);

  ssRingBlastSpawn(1, &from, 100.0f, 25);
  int live = 0;
  for (const SS_BLAST_RING& r : b.rings[1]) live += r.life > 0;
  EXPECT_EQ(live, 10);
  EXPECT_FLOAT_EQ(b.rings[1][0].velocity.x, -4.0f * qxSinAngle(-8190));
  EXPECT_FLOAT_EQ(b.rings[1][9].velocity.x, -4.0f * qxSinAngle(8190));
  ssRingBlastSpawn(1, &from, 100.0f, 2);  // a new blast replaces that player's rings
  live = 0;
  for (const SS_BLAST_RING& r : b.rings[1]) live += r.life > 0;
  EXPECT_EQ(live, 2);

  ssRingBlastStep();
  EXPECT_FLOAT_EQ(b.rings[0][0].distance, 104.0f);
  EXPECT_FLOAT_EQ(b.rings[0][0].offset.y, 2.0f + 4.0f * qxCosAngle(-819));
  EXPECT_FLOAT_EQ(b.rings[0][0].velocity.y, 4.0f * qxCosAngle(-819) - 0.2f);
  ssRingBlastClear();
  ssRingBlastSpawn(0, &from, 100.0f, 1);
  for (int i = 0; i < 119; ++i) ssRingBlastStep();
  fresh();
  ssRingBlastDraw();
  EXPECT_EQ(recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), kSsDrawPosed).size(), 1u);
  ssRingBlastStep();
  EXPECT_EQ(ssRingBlastAnyLive(), 0);
  ssRingBlastDraw();
  EXPECT_TRUE(recordsOf<SS_DRAW_POSED>(recordedOn(kSsObjectDrawKey), kSsDrawPosed).empty());
}

// --- ring effects and the emerald module -----------------------------------------

TEST_F(SsModels, RingEffectsRestartAndDrawOnTheEffectKeys) {
  ASSERT_NO_FATAL_FAILURE(load());
  ssRingEffectStart();
  KY_EFFECT* first[3];
  for (int i = 0; i < 3; ++i) {
    first[i] = ssRingEffectInst->instances[i];
    ASSERT_NE(first[i], nullptr);
  }
  ssRingEffectStart();  // the first three end before the new ones start
  for (int i = 0; i < 3; ++i) EXPECT_LT(first[i]->recordCount, 0);
  kyEffectCollect();
  EXPECT_EQ(kyEffectPoolStats().instances, 3);
  ssRingEffectUpdate(1, 2, 3);
  EXPECT_EQ(ssRingEffectAnyLive(), 1);
  EXPECT_FLOAT_EQ(ssRingEffectInst->instances[0]->pos[1], 2.0f);

  ssEffectKeyReset();
  while (ssEffectKeyNext() < 128) {
  }
  ssRingEffectDraw();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ssRingEffectInst->instances[i]->modelKey, 128u);
    EXPECT_EQ(ssRingEffectInst->instances[i]->model, ssRingEffectInst->ctrl[i].record);
  }
  ssRingEffectEnd();
  EXPECT_EQ(ssRingEffectAnyLive(), 0);
}

// An instance that ends by itself is forgotten by the update; the draw skips it.
TEST_F(SsModels, ARingEffectThatEndsByItselfIsForgotten) {
  ASSERT_NO_FATAL_FAILURE(load(0, kyeWrite({kyeEmitter(0, {.life = 2, .rate = 1}).child(kyeBillboardGroup(2))})));
  ssRingEffectStart();
  for (int i = 0; i < 30 && ssRingEffectInst->instances[0]; ++i) ssRingEffectUpdate(0, 0, 0);
  EXPECT_EQ(ssRingEffectInst->instances[0], nullptr);
  ASSERT_NE(ssRingEffectInst->instances[1], nullptr);
  ssEffectKeyReset();
  ssRingEffectDraw();
  EXPECT_EQ(ssEffectKeyNext(), 66u);  // two keys taken
}

TEST_F(SsModels, TheEmeraldModuleShowsTheStagesStone) {
  ASSERT_NO_FATAL_FAILURE(load(2));
  for (int32_t stage : {2, 6}) {
    if (stage != 2) {  // the module made again for another stage
      ssEmeraldRelease();
      ASSERT_GT(framesUntil([] { return ssEmeraldIsReleased() != 0; }), 0);
      ssEmeraldDelete();
      ssStageIndex = stage;
      ssEmeraldCreate();
      ssEmeraldBuild();
      ASSERT_GT(framesUntil([] { return ssEmeraldIsBuilt() != 0; }), 0);
    }
    SS_EMERALD& e = *ssEmeraldInst;
    const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileEmerald]);
    EXPECT_EQ(e.ctrl[0].model, kyArchiveEntry(file, stage == 2 ? 0 : 4, nullptr)) << stage;
    const KY_MOTION* player = e.ctrl[0].player;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(ssEmeraldIsBuilt(), 1);  // polled again: attached once
    EXPECT_EQ(e.ctrl[0].player, player);
    ssEmeraldStep(1);  // frozen: the first controller keeps its frame
    EXPECT_FLOAT_EQ(e.ctrl[0].current.frame, 0.0f);
    EXPECT_FLOAT_EQ(e.ctrl[1].current.frame, 1.0f);
    ssEmeraldStep(0);
    EXPECT_FLOAT_EQ(e.ctrl[0].current.frame, 1.0f);
  }
}

}  // namespace
