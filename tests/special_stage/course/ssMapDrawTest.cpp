// What the course records: one section's static-model draw with its pass,
// uniform and material parameter, and a window of sections with its part
// slots, far flags, light environments, decoration, checkpoints and extra
// pieces.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>

#include "framework/kyMatrixStack.h"
#include "framework/kyRenderState.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxObject.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/course/ssMapCourse.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"

namespace {

using sstest::recordedOn;
using sstest::recordsOf;

// A light environment as the test's seams see it.
struct FakeEnv {
  // A copy made through the seams gets 100 added, so a pushed id of 102 reads as "the copy of
  // environment 2".
  int id;
  float intensity[2];
};

// Everything the installed seams read or record. `row` is the parameter row handed to the drawing
// code, which a test fills before it draws; `pushed` holds values, so a later change or free of an
// environment can't alter what was recorded.
struct Seams {
  std::array<int32_t, kSsParamRowInts> row{};
  std::vector<FakeEnv*> made;
  std::vector<std::pair<uint32_t, FakeEnv>> pushed;  // a copy at the push
};
// The seam lambdas capture nothing and reach the running fixture's data through this pointer, so
// installSeams has to set it before a seam is called.
Seams* gSeams = nullptr;

// Only the pointer type changes. The result is a handle that must go back through asFake before it
// is read, because the object behind it has FakeEnv's layout.
ss::CLightEnv* asEnv(FakeEnv* e) {
  return reinterpret_cast<ss::CLightEnv*>(e);
}
FakeEnv* asFake(const ss::CLightEnv* e) {
  return reinterpret_cast<FakeEnv*>(const_cast<ss::CLightEnv*>(e));
}

void installSeams(Seams& s) {
  gSeams = &s;
  ssMapSeams.stageParams = [] { return static_cast<const int32_t*>(gSeams->row.data()); };
  ssMapSeams.lightEnvCopy = [](const ss::CLightEnv* from) {
    // Copies live on the heap because lightEnvFree deletes them. `made` keeps the bare pointers
    // and owns nothing, so a test may count them but must not follow them after a draw.
    auto* copy = new FakeEnv(*asFake(from));
    copy->id += 100;
    gSeams->made.push_back(copy);
    return asEnv(copy);
  };
  ssMapSeams.lightEnvFree = [](ss::CLightEnv* env) { delete asFake(env); };
  // Hands out the address inside the fake, so whatever the drawing code writes there shows up in
  // the next push of that environment.
  ssMapSeams.lightIntensity = [](ss::CLightEnv* env, int32_t i) { return &asFake(env)->intensity[i]; };
  ssMapSeams.lightEnvPush = [](uint32_t key, const ss::CLightEnv* env) {
    gSeams->pushed.push_back({key, *asFake(env)});
  };
}

// Gives each part slot its own model object, so the model pointer in a recorded draw tells which
// slot the drawing code chose.
class SsMapDraw : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    ssMapStateCreate();
    ssCameraCreate();
    ASSERT_NE(ssMapStateInst, nullptr);
    for (int i = 0; i < kSsMapPartSlots; ++i) {
      objects[i].nodeCount = 1;
      ssMapStateInst->parts[i].record = &objects[i];
    }
    installSeams(seams);
  }
  // The slots point at members of this fixture, so they are detached before the base class tears
  // the state down; otherwise the state would still hold models that it doesn't own.
  void TearDown() override {
    for (AO_MODEL_CTRL& c : ssMapStateInst->parts) c.record = nullptr;
    SsFrame::TearDown();
  }
  // Loads a course with one path that has one section per kind, in order. An ASSERT in here only
  // leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void course(const std::vector<uint32_t>& kinds) {
    block = ssCourseWrite(ssCourseFromKinds({kinds}));
    ASSERT_EQ(ssMapCourseBuild(ssMapStateInst, block.data(), uint32_t(block.size())), 1);
    ASSERT_EQ(ssMapStateSwitchPath(0), 1);
  }
  // Maps a recorded model back to its slot by address. A foreign model gives -1, which matches no
  // expected slot and so fails the comparison.
  int slotOf(const QX_OBJECT* model) const {
    for (int i = 0; i < kSsMapPartSlots; ++i) {
      if (model == &objects[i]) return i;
    }
    return -1;
  }
  QX_OBJECT objects[kSsMapPartSlots]{};
  Seams seams;
  std::vector<uint8_t> block;
};

TEST_F(SsMapDraw, ASectionIsAStaticModelWithOneUniformPassAndTheStagesMaterialParameter) {
  // Entries 152 to 154 become the three modes, 155 the flag and 156 the bias. The odd inputs show
  // the conversions: 5 turns into mode 2, 0x1FF keeps its low byte 0xFF, and -5 counts in tenths
  // as -0.5.
  seams.row[kSsParamSamplerOn] = 1;
  seams.row[152] = 2;
  seams.row[153] = 5;  // above 3 reads 2
  seams.row[154] = 3;
  seams.row[155] = 0x1FF;
  seams.row[156] = -5;
  // The view moves by 3 along z and the pushed matrix by -700, so a base z of -697 proves that
  // both were combined.
  qxMatrixTranslation(&ssCameraInst->view, 1, 2, 3);
  const SS_MAP_SECTION plain = ssMapSectionDefault();
  SS_MAP_SECTION_DRAW d;
  ssMapSectionBones(&plain, &d, &plain, &plain, &objects[0], nullptr);
  QX_MATRIX at;
  qxMatrixTranslation(&at, 0, 0, -700);
  kyMatrixPush(&at);
  ssMapSectionDraw(&d, 0, 1.0f);
  // The second draw is the far one: it loses the 0x20000000 pass flag, and its scale of 0.75 turns
  // the uniform's -100 into -75.
  ssMapSectionDraw(&d, 1, 0.75f);
  kyMatrixPop();
  // Freed before the records are read, so the recorded passes and node matrices have to stay valid
  // without the section draw.
  ssMapSectionDrawFree(&d);

  const auto models = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel);
  ASSERT_EQ(models.size(), 2u);
  const uint32_t flags[2][2] = {{0x20020000, 0x8000022}, {0x20000, 0x8000022}};
  const float uniform[2] = {-100, -75};
  for (int i = 0; i < 2; ++i) {
    const SS_DRAW_MODEL& m = *models[i];
    EXPECT_EQ(m.model, &objects[0]);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.base->m[14], -697.0f);  // view · current matrix
    // The section's scale of 10 is in the node matrix, while its translation stays at -697
    // unscaled.
    EXPECT_EQ(m.nodeMatrices[0].m[0], 10.0f);
    EXPECT_EQ(m.nodeMatrices[0].m[14], -697.0f);
    ASSERT_NE(m.passes, nullptr);
    ASSERT_EQ(m.passes->count, 1);
    EXPECT_EQ(m.passes->flags[0][0], flags[i][0]);
    EXPECT_EQ(m.passes->flags[0][1], flags[i][1]);
    EXPECT_EQ(m.passes->alpha, nullptr);
    // The uniform is written by the pass's pre-call and not at record time, so the test makes that
    // call itself before it reads the values.
    m.passes->preCalls[0](m.passes->preData[0]);
    const float* u = qxGetUserUniform(0);
    EXPECT_EQ(u[0], -300.0f);
    EXPECT_EQ(u[1], uniform[i]);
    EXPECT_EQ(u[2], 0.0f);
    ASSERT_NE(m.passes->hooks, nullptr);
    EXPECT_EQ(m.passes->hooks[0], ssMapMaterialHook);
    const auto* p = static_cast<const SS_MAP_MATERIAL_PARAM*>(m.passes->hookData[0]);
    EXPECT_EQ(p->modes[0], 2);
    EXPECT_EQ(p->modes[1], 2);
    EXPECT_EQ(p->modes[2], 3);
    EXPECT_EQ(p->flag, 0xFF);
    EXPECT_EQ(p->bias, -0.5f);
  }
  // The override off: no material hook.
  seams.row[kSsParamSamplerOn] = 0;
  ssMapSectionBones(&plain, &d, &plain, &plain, &objects[0], nullptr);
  ssMapSectionDraw(&d, 0, 1.0f);
  ssMapSectionDrawFree(&d);
  const auto plainModels = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel);
  ASSERT_EQ(plainModels.size(), 1u);
  EXPECT_EQ(plainModels[0]->passes->hooks, nullptr);
}

// While the reflection pass exists each section binds its target's texture
// as global texture 1 (clamped, linear) before its model draws; without the
// pass nothing is bound.
TEST_F(SsMapDraw, ASectionBindsTheReflectionTextureWhileThePassExists) {
  const SS_MAP_SECTION plain = ssMapSectionDefault();
  SS_MAP_SECTION_DRAW d;
  ssMapSectionBones(&plain, &d, &plain, &plain, &objects[0], nullptr);
  // The global textures are reset first, so a binding left by an earlier draw can't be taken for
  // one made by this draw.
  const auto drawAndBound = [&] {
    qxGlobalTexturesReset();
    ssMapSectionDraw(&d, 0, 1.0f);
    EXPECT_EQ(recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel).size(), 1u);
    return qxGetGlobalTexture(1);
  };
  const QX_TEXTURE_SLOT* none = drawAndBound();
  // A missing slot and a slot without a texture both count as nothing bound.
  EXPECT_TRUE(!none || !none->texture);

  auto* reflect = new ss::gr::CReflect();
  reflect->Build();
  // Building takes several frames; the target's texture is only asked for once the pass is ready
  // and idle.
  ASSERT_TRUE(frameUntil([reflect] { return reflect->IsReady() && !reflect->IsBusy(); }));
  ASSERT_NE(kyRenderTargetTexture(&reflect->target, 0), nullptr);
  const QX_TEXTURE_SLOT* bound = drawAndBound();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->texture, kyRenderTargetTexture(&reflect->target, 0));
  EXPECT_EQ(bound->sampler.value[0], 3u);
  EXPECT_EQ(bound->sampler.value[4], 2u);
  reflect->Release();
  // Release also finishes over later frames, so the object may be deleted only after it stops
  // being busy.
  ASSERT_TRUE(frameUntil([reflect] { return !reflect->IsBusy(); }));
  delete reflect;
  ssMapSectionDrawFree(&d);
}

// The stage's material parameter: a shader-system material's textures are
// set up with its three filter modes, its flag byte as the anisotropy and its
// bias as the mip bias; the next set-up has the entry's own filters again.
TEST_F(SsMapDraw, TheMaterialParameterSetsTheCourseTexturesFiltersAndBias) {
  QX_TEXTURE_ENTRY tex{};
  tex.kind = 1;
  tex.scale[0] = tex.scale[1] = 1;
  RecordMaterialDesc shaded;
  shaded.textures = {tex};
  // The entry's own filters, mip level 4 and bias 0 all differ from what the parameter should set,
  // so each check can tell the two sources apart.
  shaded.filters = {{0, QX_TEXTURE_FILTER{1, 1, 1, 1}}};
  shaded.lods = {{0, QX_TEXTURE_LOD{4, 0.0f}}};
  RecordObjectDesc desc;
  desc.nodes = {{.matrix = 0}};
  desc.materials = {shaded, shaded};
  desc.vertexLists = {{}};
  desc.primLists = {{}};
  desc.subobjects = {{.meshes = {{.material = 0}, {.material = 1}}}};
  ModelRecordBlock model(desc);
  const QX_OBJECT* o = model.object();
  QX_DRAW_CONTEXT ctx{};
  ctx.object = o;
  ctx.subobjectRecord = o->subobjects.get();
  // No material came before, so the first set-up can't be skipped as a repeat.
  ctx.prevMaterial = -1;
  ctx.materialEntry = o->materials.get();
  const SS_MAP_MATERIAL_PARAM param{{2, 3, 2}, 8, -0.5f};
  const auto sampler = [](PlSamplerState state) {
    uint32_t v = 0;
    plDeviceGetSamplerState(qxGetDevice(), 0, state, &v);
    return v;
  };
  EXPECT_EQ(ssMapMaterialHook(&ctx, &param), 1);
  EXPECT_EQ(sampler(PL_SAMP_MINFILTER), 2u);
  EXPECT_EQ(sampler(PL_SAMP_MAGFILTER), 3u);
  EXPECT_EQ(sampler(PL_SAMP_MIPFILTER), 2u);
  EXPECT_EQ(sampler(PL_SAMP_MAXANISOTROPY), 8u);
  EXPECT_EQ(sampler(PL_SAMP_MAXMIPLEVEL), 0u);
  EXPECT_EQ(std::bit_cast<float>(sampler(PL_SAMP_MIPMAPLODBIAS)), -0.5f);
  // Moves the context on to the second, identical material by hand, so that the default callback
  // sees a change of material and has to undo the parameter's values.
  ctx.prevMaterial = 0;
  ctx.material = 1;
  ctx.materialEntry = o->materials.get() + 1;
  EXPECT_EQ(qxMaterialCallbackDefault(&ctx), 1);
  EXPECT_EQ(sampler(PL_SAMP_MINFILTER), 1u);
  EXPECT_EQ(sampler(PL_SAMP_MAXMIPLEVEL), 4u);
  EXPECT_EQ(std::bit_cast<float>(sampler(PL_SAMP_MIPMAPLODBIAS)), 0.0f);
}

TEST_F(SsMapDraw, AWindowPicksPartSlotsFarFlagsAndLightEnvironmentsByKindAndPlace) {
  // Nine entries, of which the window draws the first eight. Tubes (kind 2) take slot 1 with far
  // flags wherever they stand; open entries take slot 0 up to entry 3 and slot 6 with far flags
  // from entry 5 on.
  ASSERT_NO_FATAL_FAILURE(course({0, 2, 2, 0, 2, 4, 0, 3, 0}));
  FakeEnv nearEnv{1, {0.8f, 0.5f}}, farEnv{2, {0.8f, 0.5f}};
  seams.row[101] = 40;
  seams.row[102] = 50;
  ssMapDrawSections(0, 0, 8, asEnv(&nearEnv), asEnv(&farEnv), 0, 0.5f);
  const auto records = recordedOn(kSsCourseDrawKey);
  const auto models = recordsOf<SS_DRAW_MODEL>(records, kSsDrawModel);
  ASSERT_EQ(models.size(), 8u);
  const int slots[8] = {0, 1, 1, 0, 1, 6, 6, 6};
  const bool far[8] = {false, true, true, false, true, true, true, true};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(slotOf(models[i]->model), slots[i]) << i;
    EXPECT_EQ(models[i]->passes->flags[0][0], far[i] ? 0x20000u : 0x20020000u) << i;
    // Each entry at its start frame (a straight course: 500 apart along -z).
    EXPECT_NEAR(models[i]->base->m[14], -500.0f * float(i), 1e-3f) << i;
  }
  // Environments: near for floors; the course's own (the far one with
  // intensities I × ((1 - x) v / 100 + x I)) for tubes until a floor has
  // followed a tube, the far one after that.
  const int ids[8] = {1, 102, 102, 1, 2, 1, 1, 1};
  ASSERT_EQ(seams.pushed.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(seams.pushed[i].first, kSsCourseDrawKey);
    EXPECT_EQ(seams.pushed[i].second.id, ids[i]) << i;
  }
  // With x = 0.5, v = 40 and I = 0.8 the factor is 0.2 + 0.4 = 0.6, giving 0.48. The second
  // intensity uses v = 50 and comes to 0.25.
  EXPECT_FLOAT_EQ(seams.pushed[1].second.intensity[0], 0.8f * (0.5f * 0.4f + 0.5f * 0.8f));
  EXPECT_FLOAT_EQ(seams.pushed[1].second.intensity[1], 0.5f * (0.5f * 0.5f + 0.5f * 0.5f));
  // Decorations of the floored kinds 0 and 1 (slot 2; closed tubes have
  // none) and the checkpoint of kind 4 (slot 3), each scaled by 10.
  const auto parts = recordsOf<KY_MODEL_DRAW>(records, -sstest::kRestPoseExecutor);
  std::vector<int> partSlots;
  for (const KY_MODEL_DRAW* p : parts) partSlots.push_back(slotOf(p->object));
  // In course order these come from entries 0, 3, 5 and 6; entry 7, of kind 3, adds nothing.
  EXPECT_EQ(partSlots, (std::vector<int>{2, 2, 3, 2}));
  ASSERT_FALSE(parts.empty());
  // The first decoration: 150 into entry 0, scaled by 10.
  EXPECT_NEAR(parts[0]->extraMatrix->m[14], -150.0f, 1e-3f);
  EXPECT_NEAR(parts[0]->extraMatrix->m[0], 10.0f, 1e-4f);
  // Entries 1 and 2 share a single copy.
  EXPECT_EQ(seams.made.size(), 1u);
}

TEST_F(SsMapDraw, AFadeOfOneSquaresTheIntensitiesAndAWideYawShrinksTheCourse) {
  ASSERT_NO_FATAL_FAILURE(course({2, 0, 0}));
  FakeEnv nearEnv{1, {0.6f, 0.3f}}, farEnv{2, {0.6f, 0.3f}};
  // A third of a turn to one side, which brings the uniform from -100 to -75 even for this near,
  // unscaled window.
  ssCameraInst->yaw = -21845;
  ssMapDrawSections(0, 0, 1, asEnv(&nearEnv), asEnv(&farEnv), 0, 1.0f);
  ASSERT_EQ(seams.pushed.size(), 1u);
  // At a fade of 1 the row's part has weight 0, so the zeroed row doesn't matter: 0.6 × 0.6 =
  // 0.36.
  EXPECT_FLOAT_EQ(seams.pushed[0].second.intensity[0], 0.36f);
  EXPECT_FLOAT_EQ(seams.pushed[0].second.intensity[1], 0.09f);
  const auto models = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel);
  ASSERT_EQ(models.size(), 1u);
  models[0]->passes->preCalls[0](models[0]->passes->preData[0]);
  EXPECT_EQ(qxGetUserUniform(0)[1], -75.0f);
}

TEST_F(SsMapDraw, ExtraPiecesFollowTheFirstEntryAndNeedAWindow) {
  ASSERT_NO_FATAL_FAILURE(course({3, 3, 3, 3}));
  FakeEnv nearEnv{1, {1, 1}}, farEnv{2, {1, 1}};
  // Draws entries 1 and 2, then five extra pieces, so the pieces start at record 2.
  ssMapDrawSections(0, 1, 2, asEnv(&nearEnv), asEnv(&farEnv), 5, 0.0f);
  const auto models = recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel);
  ASSERT_EQ(models.size(), 7u);
  const int slots[5] = {0, 0, 0, 6, 6};
  for (int j = 0; j < 5; ++j) {
    const SS_DRAW_MODEL& m = *models[2 + j];
    EXPECT_EQ(slotOf(m.model), slots[j]) << j;
    EXPECT_EQ(m.passes->flags[0][0], j <= 2 ? 0x20020000u : 0x20000u) << j;
    // The first entry stands at -500 and the pieces run the other way from it, 500 apart: piece 0
    // at 0, piece 4 at 2000.
    EXPECT_NEAR(m.base->m[14], -500.0f + 500.0f * float(j + 1), 1e-3f) << j;
  }
  EXPECT_EQ(seams.pushed.size(), 3u);  // two entries, then the pieces' near environment
  // No window: no pieces either; a window past the path's end stops there.
  ssMapDrawSections(0, 1, 0, asEnv(&nearEnv), asEnv(&farEnv), 5, 0.0f);
  EXPECT_TRUE(recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel).empty());
  // Starting at entry 2 of four, only entries 2 and 3 are left to draw.
  ssMapDrawSections(0, 2, 9, asEnv(&nearEnv), asEnv(&farEnv), 0, 0.0f);
  EXPECT_EQ(recordsOf<SS_DRAW_MODEL>(recordedOn(kSsCourseDrawKey), kSsDrawModel).size(), 2u);
}

}  // namespace
