/*
 * Checks the device layer of the graphics library against a recording device: shader levels, init
 * and release, saved state, OpenGL value mapping, samplers, texture slots, overrides and side
 * planes. The device tests call a library function and then read back through rs() and mirror()
 * what the device was left with. The levels, hooks, texture slots and overrides are shared by the
 * whole process, so tests that change them usually reset them before they end. Several tests first
 * write a value that cannot be the right answer, so that a setter that does nothing is noticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyRenderState.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxObject.h"
#include "graphics/qxRenderBackend.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "tests/support/writers/graphics/shaderBytecodeWriter.h"
#include "tests/graphics/qxTestDevice.h"

namespace {

QX_MATRIX identityMatrix() {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  return m;
}

}  // namespace

// Device caps words and the levels and profiles they lead to. The levels are
// set to 3 first: a value the setter refuses keeps the one before.
TEST(QxShaderLevels, FromCapsWordsAndLimits) {
  // One pair of caps words, the limits asked for, and what must come out. A limit of 4 stands for
  // no limit in this table. The result is -1 as soon as either version is unknown, even when the
  // other one is good.
  struct Case {
    uint32_t vs, ps;
    int maxVs, maxPs;
    int result, vsLevel, psLevel;
    const char *vsProfile, *psProfile;
  };
  const Case cases[] = {
      {plVsVersion(2, 0), plPsVersion(2, 0x0B), 4, 4, 0, 0, 2, "vs_2_0", "ps_2_b"},
      {plVsVersion(2, 0x0A), plPsVersion(2, 0x0A), 4, 4, 0, 1, 1, "vs_2_a", "ps_2_a"},
      {plVsVersion(3, 0), plPsVersion(3, 0), 4, 4, 0, 3, 3, "vs_3_0", "ps_3_0"},
      // 2 is no vertex level: the vertex level stays; pixel 2 is taken.
      {plVsVersion(3, 0), plPsVersion(3, 0), 2, 2, 0, 3, 2, "vs_3_0", "ps_2_b"},
      {plVsVersion(3, 0), plPsVersion(3, 0), 1, 0, 0, 1, 0, "vs_2_a", "ps_2_0"},
      // Unknown versions: newer than 3.0 counts as 3, older as 0, and fails.
      {plVsVersion(1, 1), plPsVersion(1, 4), 4, 4, -1, 0, 0, "vs_2_0", "ps_2_0"},
      {plVsVersion(3, 1), plPsVersion(3, 1), 4, 4, -1, 3, 3, "vs_3_0", "ps_3_0"},
      {plVsVersion(2, 0x0B), plPsVersion(3, 0), 4, 4, -1, 0, 3, "vs_2_0", "ps_3_0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vs << " " << c.ps << std::dec << " max " << c.maxVs
                                    << "/" << c.maxPs);
    int vs = -9, ps = -9;
    EXPECT_EQ(qxCheckShaderCaps(c.vs, c.ps, &vs, &ps), c.result);
    qxSetShaderLevels(3, 3);
    // A limit can only lower what the caps gave. With caps of 3 and limits of 2, both calls ask
    // for 2: the vertex setter refuses it and stays at 3, while the pixel level becomes 2.
    qxSetShaderLevels(c.maxVs == 4 ? vs : std::min(c.maxVs, vs), c.maxPs == 4 ? ps : std::min(c.maxPs, ps));
    EXPECT_EQ(qxGetVsLevel(), c.vsLevel);
    EXPECT_EQ(qxGetPsLevel(), c.psLevel);
    EXPECT_STREQ(qxGetVsProfile(), c.vsProfile);
    EXPECT_STREQ(qxGetPsProfile(), c.psProfile);
  }
  qxSetShaderLevels(3, 3);
}

// An unknown pixel shader version makes qxInit return -1, but it must not cut the work short: the
// hooks, the state restore, the screen and the projection are all checked after the failure.
TEST_F(QxDeviceTest, InitWithUnknownPixelShaderFailsButRunsEveryStep) {
  plDeviceRelease(device);
  // The versions have to be set between the release and createDevice, so that the new device is
  // made with them.
  setShaderVersions(plVsVersion(3, 0), plPsVersion(1, 4));
  createDevice();
  int hookCalls = 0;
  // Lambdas without captures cannot reach a local variable, so the counter is reached through a
  // static pointer. It is assigned in a separate statement because a static's initialiser would
  // run only once, and a repeated run would keep the old address.
  static int* calls;
  calls = &hookCalls;
  // The first three hooks belong to init and the last two to the release. The second one reports
  // success with 0, so the -1 below does not come from it.
  qxSetInitHooks({[] { ++*calls; }, [] { ++*calls; return 0; }, [] { ++*calls; }, nullptr, nullptr});
  // Bound textures and changed states that the restore step must undo.
  PlTexture* t = makeTexture();
  plDeviceSetTexture(device, 3, t);
  plDeviceSetRenderState(device, PL_RS_CULLMODE, PL_CULL_NONE);

  EXPECT_EQ(qxInit(device, &params, 4, 4), -1);
  EXPECT_EQ(qxGetPsLevel(), 0);
  EXPECT_EQ(qxGetVsLevel(), 3);
  EXPECT_EQ(hookCalls, 3);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CCW);
  EXPECT_EQ(mirror().texture[3], 0u);
  // The screen is centred on zero, and its right and bottom edges stop one pixel short of half the
  // size: 1280 / 2 - 1 = 639 and 720 / 2 - 1 = 359.
  EXPECT_EQ(qxGetScreen().right, 639.0f);
  EXPECT_EQ(qxGetScreen().bottom, 359.0f);
  EXPECT_EQ(qxGetScreen().farZ, 10000.0f);
  EXPECT_EQ(qxGetProjectionMode(), QX_PROJ_PERSPECTIVE);
  plRelease(t);
}

// The second hook's failure becomes the result of qxInit, and null entries among the init hooks
// are allowed. A failed init does not stop the later release from calling both release hooks.
TEST_F(QxDeviceTest, InitReportsFailedPrimitiveResourcesAndReleaseGoesThroughHooks) {
  static int released;
  released = 0;
  qxSetInitHooks({nullptr, [] { return -1; }, nullptr, [] { ++released; }, [] { ++released; }});
  EXPECT_EQ(qxInit(device, &params, 4, 4), -1);
  qxReleaseDeviceObjects();
  EXPECT_EQ(released, 2);
}

TEST_F(QxDeviceTest, RestoreWithoutSaveAppliesStartTableAndUnbindsStages) {
  const auto& start = kStartStates;
  PlTexture* t = makeTexture();
  for (uint32_t stage = 0; stage < 8; ++stage) plDeviceSetTexture(device, stage, t);
  // Every state in the table gets 7 first, so an entry the restore skips shows up wherever its
  // start value differs.
  for (const StartState& e : start) plDeviceSetRenderState(device, e.state, 7);
  qxDeviceStateRestore();
  for (const StartState& e : start) EXPECT_EQ(rs(e.state), e.value) << "render state " << e.state;
  for (uint32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(mirror().texture[stage], 0u) << stage;
  plRelease(t);
}

// Save takes the eleven states and the stage textures with a reference each;
// restore puts them back and gives the references back.
TEST_F(QxDeviceTest, SaveAndRestoreRoundTripsStatesAndTextureReferences) {
  PlTexture* t = makeTexture();
  plDeviceSetTexture(device, 2, t);
  // Counted with the texture already bound, so the extra reference seen after the save is the
  // save's own.
  const uint32_t refsBound = plResourceRefCount(t);
  // The arguments are OpenGL values: 0x800A is 32778, subtract, and 0x207 is 519, always. The
  // expectations below name the device values they are translated to.
  qxSetBlendState(1, 1, 1, 0x800A);  // one, one, subtract
  qxSetDepthState(0, 0x207, 0);      // always
  qxDeviceStateSave();
  EXPECT_EQ(plResourceRefCount(t), refsBound + 1);

  // Overwrites what was saved, so the checks below pass only if the restore really writes the
  // states back and binds the texture again.
  qxSetBlendState(0, 0, 0, 0x8006);
  qxSetDepthState(1, 0x201, 1);
  plDeviceSetTexture(device, 2, nullptr);
  // There is no direct restore call here: qxPrimEnd is what puts the saved state back.
  qxPrimEnd();

  EXPECT_EQ(rs(PL_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_ONE);
  EXPECT_EQ(rs(PL_RS_DESTBLEND), PL_BLEND_ONE);
  EXPECT_EQ(rs(PL_RS_BLENDOP), PL_BLENDOP_SUBTRACT);
  EXPECT_EQ(rs(PL_RS_ZENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_ZFUNC), PL_CMP_ALWAYS);
  EXPECT_EQ(rs(PL_RS_ZWRITEENABLE), 0u);
  EXPECT_EQ(mirror().texture[2], plResourceHandle(t));
  EXPECT_EQ(plResourceRefCount(t), refsBound);
  // The slot is empty again: a second restore leaves the texture alone.
  qxDeviceStateRestore();
  EXPECT_EQ(plResourceRefCount(t), refsBound);
  plRelease(t);
}

// The render requests run with the textures of stages 0-3 and both shaders
// unbound (a request may release them); the library's backend installs the
// unbind, and the stages above 3 keep theirs.
TEST_F(QxDeviceTest, RenderRequestsRunWithStagesZeroToThreeAndTheShadersUnbound) {
  qxRenderBackendInstall();
  EXPECT_NE(kyRenderRequestHooks().unbindDeviceState, nullptr);
  PlTexture* t = makeTexture();
  // Six stages are bound so that 4 and 5 can show where the unbinding stops.
  for (uint32_t stage = 0; stage < 6; ++stage) plDeviceSetTexture(device, stage, t);
  const std::vector<uint8_t> vs = shaderBytecodeWrite({});
  PlVertexShader* shader = nullptr;
  ASSERT_TRUE(plSucceeded(plDeviceCreateVertexShader(device, vs.data(), vs.size(), &shader)));
  plDeviceSetVertexShader(device, shader);
  qxDeviceStateUnbind(device);
  for (uint32_t stage = 0; stage < 6; ++stage)
    EXPECT_EQ(mirror().texture[stage], stage < 4 ? 0u : plResourceHandle(t)) << "stage " << stage;
  PlVertexShader* bound = nullptr;
  plDeviceGetVertexShader(device, &bound);
  EXPECT_EQ(bound, nullptr);
  plRelease(bound);
  // Stages 4 and 5 still hold the texture here and must let go of it before it is released.
  for (uint32_t stage = 0; stage < 6; ++stage) plDeviceSetTexture(device, stage, nullptr);
  plRelease(shader);
  plRelease(t);
  // The backend install filled process-wide hook tables; empty ones keep later tests from running
  // through this backend.
  kyDrawBackendSet(KY_DRAW_BACKEND{});
  kyRenderHooksSet(KY_RENDER_HOOKS{});
  kyRenderRequestHooksSet(KY_RENDER_REQUEST_HOOKS{});
}

TEST_F(QxDeviceTest, OpenGLValuesMapToDeviceValues) {
  struct Case {
    uint32_t gl, device;
  };
  // All values go through the blend factor setter, which also translates operations and
  // comparisons: it does not check that a value suits the state. The four constant colour and
  // alpha factors, 32769 to 32772, all become ONE.
  const Case cases[] = {
      {0, PL_BLEND_ZERO}, {1, PL_BLEND_ONE}, {768, PL_BLEND_SRCCOLOR}, {769, PL_BLEND_INVSRCCOLOR},
      {770, PL_BLEND_SRCALPHA}, {771, PL_BLEND_INVSRCALPHA}, {772, PL_BLEND_DESTALPHA},
      {773, PL_BLEND_INVDESTALPHA}, {774, PL_BLEND_DESTCOLOR}, {775, PL_BLEND_INVDESTCOLOR},
      {776, PL_BLEND_SRCALPHASAT}, {32769, PL_BLEND_ONE}, {32770, PL_BLEND_ONE}, {32771, PL_BLEND_ONE},
      {32772, PL_BLEND_ONE}, {32774, PL_BLENDOP_ADD}, {32775, PL_BLENDOP_MIN}, {32776, PL_BLENDOP_MAX},
      {32778, PL_BLENDOP_SUBTRACT}, {32779, PL_BLENDOP_REVSUBTRACT}, {61445, 6}, {61446, 6},
      {512, PL_CMP_NEVER}, {513, PL_CMP_LESS}, {514, PL_CMP_EQUAL}, {515, PL_CMP_LESSEQUAL},
      {516, PL_CMP_GREATER}, {517, PL_CMP_NOTEQUAL}, {518, PL_CMP_GREATEREQUAL}, {519, PL_CMP_ALWAYS},
  };
  for (const Case& c : cases) {
    plDeviceSetRenderState(device, PL_RS_SRCBLEND, 99);
    qxSetBlendFactorGL(PL_RS_SRCBLEND, c.gl);
    EXPECT_EQ(rs(PL_RS_SRCBLEND), c.device) << "GL value " << c.gl;
  }
  // Values outside the table leave the state as it was, in every setter.
  for (uint32_t gl : {2u, 767u, 777u, 32768u, 32773u, 32777u, 32780u, 511u, 520u, 61444u, 61447u}) {
    // 99 is none of the mapped results, so any write shows. The values tried lie just outside each
    // run of the table, such as 767 and 777 around 768 to 776, or in its gaps, such as 32773 and
    // 32777.
    plDeviceSetRenderState(device, PL_RS_SRCBLEND, 99);
    plDeviceSetRenderState(device, PL_RS_BLENDOP, 99);
    plDeviceSetRenderState(device, PL_RS_ZFUNC, 99);
    qxSetBlendFactorGL(PL_RS_SRCBLEND, gl);
    qxSetBlendOpGL(PL_RS_BLENDOP, gl);
    qxSetCompareGL(PL_RS_ZFUNC, gl);
    EXPECT_EQ(rs(PL_RS_SRCBLEND), 99u) << gl;
    EXPECT_EQ(rs(PL_RS_BLENDOP), 99u) << gl;
    EXPECT_EQ(rs(PL_RS_ZFUNC), 99u) << gl;
  }
  qxSetAlphaTestState(1, 518, 0x40);
  EXPECT_EQ(rs(PL_RS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_ALPHAFUNC), PL_CMP_GREATEREQUAL);
  EXPECT_EQ(rs(PL_RS_ALPHAREF), 0x40u);
}

TEST_F(QxDeviceTest, SamplerBlocksAndStartValues) {
  QX_SAMPLER_STATES border;
  qxSamplerStatesInitBorder(&border);
  qxSetSamplerStates(5, &border);
  // Indexed by the sampler state's own number. States start at 1, so entry 0 is only a filler and
  // the loop skips it.
  const uint32_t expected[14] = {0, PL_TADDRESS_BORDER, PL_TADDRESS_BORDER, PL_TADDRESS_WRAP, 0xFFFFFFFFu,
                                 PL_TEXF_POINT, PL_TEXF_POINT, PL_TEXF_NONE, 0, 0, 1, 0, 0, 0};
  for (uint32_t s = 1; s <= 13; ++s) EXPECT_EQ(mirror().samplerState[5][s], expected[s]) << "state " << s;
  // The block has no filler entry: state n is kept at value[n - 1].
  EXPECT_EQ(qxDefaultSamplerStates.value[PL_SAMP_ADDRESSU - 1], PL_TADDRESS_WRAP);
  EXPECT_EQ(qxDefaultSamplerStates.value[PL_SAMP_MAXANISOTROPY - 1], 1u);
}

// The setters take a slot or stage number from their callers; one outside
// the table is ignored instead of writing past it.
TEST(QxTextureSlots, SettersIgnoreSlotsOutsideTheirTables) {
  qxGlobalTexturesReset();
  qxShadowTexturesReset();
  qxOverridesReset();
  QX_MATRIX m = identityMatrix();
  // An offset that an identity matrix lacks, so a matrix stored in a slot by mistake is told apart
  // from the reset one.
  m.m[12] = 5.0f;
  QX_SAMPLER_STATES s;
  qxSamplerStatesInitBorder(&s);
  auto* tex = reinterpret_cast<PlBaseTexture*>(uintptr_t{0x1000});  // never dereferenced

  for (int slot : {-1, 6, 1000}) qxSetGlobalTexture(slot, tex, &m, &s);
  for (int slot : {-1, 2}) qxSetShadowTexture(slot, tex, &m, 1, 2, 3, &s);
  for (int stage : {-1, kQxTexOffsetOverrides}) qxSetTexOffsetOverride(stage, QX_OVERRIDE_ADD, 1, 2);
  // Looks at every valid slot, so an index that was clamped or wrapped into the table would be
  // found as well.
  for (int slot = 0; slot < kQxGlobalTextureSlots; ++slot) {
    EXPECT_EQ(qxGetGlobalTexture(slot)->texture, nullptr) << slot;
    EXPECT_EQ(qxGetGlobalTexture(slot)->matrix.m[12], 0.0f) << slot;
  }
  for (int slot = 0; slot < kQxShadowTextureSlots; ++slot) EXPECT_EQ(qxGetShadowTexture(slot)->texture, nullptr);
  for (const QX_TEXOFFSET_OVERRIDE& o : qxGetOverrides().texOffset) EXPECT_EQ(o.mode, 0);
  EXPECT_EQ(qxGetGlobalTexture(6), nullptr);
  EXPECT_EQ(qxGetShadowTexture(2), nullptr);

  // The last entry of each table is reachable.
  qxSetGlobalTexture(5, tex, &m, &s);
  qxSetShadowTexture(1, tex, &m, 1, 2, 3, &s);
  qxSetTexOffsetOverride(7, QX_OVERRIDE_MULTIPLY, 0.25f, 0.5f);
  EXPECT_EQ(qxGetGlobalTexture(5)->texture, tex);
  // Entry 3 holds state 4, the border colour, which shows that the sampler block arrived along
  // with the texture.
  EXPECT_EQ(qxGetGlobalTexture(5)->sampler.value[3], 0xFFFFFFFFu);
  EXPECT_EQ(qxGetShadowTexture(1)->colors[2], 3.0f);
  EXPECT_EQ(qxGetOverrides().texOffset[7].mode, QX_OVERRIDE_MULTIPLY);
  EXPECT_EQ(qxGetOverrides().texOffset[7].v, 0.5f);

  // A shadow texture does not survive the reset.
  qxShadowTexturesReset();
  EXPECT_EQ(qxGetShadowTexture(1)->texture, nullptr);
  EXPECT_EQ(qxGetShadowTexture(1)->colors[2], 0.0f);
  EXPECT_EQ(qxGetShadowTexture(1)->sampler.value[PL_SAMP_ADDRESSU - 1], PL_TADDRESS_BORDER);
  qxGlobalTexturesReset();
  qxOverridesReset();
}

// A render target released through its request (on the framework's device,
// with the library installed as the program does) leaves no global or
// shadow texture slot naming one of its textures: a later draw would bind
// the freed object. Slots holding another texture keep it.
class QxTargetSlots : public uitest::DeviceHarness {};

TEST_F(QxTargetSlots, ARenderTargetsReleaseEmptiesTheSlotsNamingItsTextures) {
  qxGlobalTexturesReset();
  qxShadowTexturesReset();
  const PlFormat formats[2] = {PL_FMT_A8R8G8B8, PL_FMT_A8R8G8B8};
  KY_RENDER_TARGET released{}, kept{};
  ASSERT_NE(kyRenderTargetSetup(&kept, 32, 32, 1, formats, kKyNoDepth, 0x1), nullptr);
  // This only queues the creation; frame() carries it out. The textures must not be used before
  // the ticket reports done.
  const KY_REQUEST_TICKET made = kyRenderTargetCreate(&released, 64, 32, 2, formats, kKyNoDepth, 0x3);
  frame();
  ASSERT_TRUE(kyRenderRequestDone(made));
  ASSERT_NE(released.texture[0], nullptr);
  ASSERT_NE(released.texture[1], nullptr);
  const QX_MATRIX m = identityMatrix();
  QX_SAMPLER_STATES sampler;
  qxSamplerStatesInit(&sampler);
  qxSetGlobalTexture(1, released.texture[0], &m, &sampler);
  // Both textures of the target are put in slots, since the release must look for each of them and
  // not just the first.
  qxSetGlobalTexture(4, released.texture[1], &m, &sampler);
  qxSetGlobalTexture(2, kept.texture[0], &m, &sampler);
  qxSetShadowTexture(0, released.texture[1], &m, 1, 2, 3, &sampler);
  qxSetShadowTexture(1, kept.texture[0], &m, 1, 2, 3, &sampler);
  const KY_REQUEST_TICKET gone = kyRenderTargetRelease(&released);
  frame();
  ASSERT_TRUE(kyRenderRequestDone(gone));
  EXPECT_EQ(qxGetGlobalTexture(1)->texture, nullptr);
  EXPECT_EQ(qxGetGlobalTexture(4)->texture, nullptr);
  EXPECT_EQ(qxGetShadowTexture(0)->texture, nullptr);
  EXPECT_EQ(qxGetGlobalTexture(2)->texture, kept.texture[0]);
  EXPECT_EQ(qxGetShadowTexture(1)->texture, kept.texture[0]);
  // The slots are emptied before the kept target is destroyed, so none is left naming its texture.
  qxGlobalTexturesReset();
  qxShadowTexturesReset();
  kyRenderTargetDestroy(&kept);
  kyMotionHooksSet(KY_MOTION_HOOKS{});
  qxMeshHooksSet(QX_MESH_HOOKS{});
}

TEST(QxOverrides, StartValuesAndSetters) {
  qxOverridesReset();
  // The reference is taken once and read again after the setters, so qxGetOverrides must keep
  // returning the same storage.
  const QX_OVERRIDES& o = qxGetOverrides();
  for (const QX_COLOR_OVERRIDE* c : {&o.ambient, &o.diffuse, &o.specular}) {
    EXPECT_EQ(c->mode, QX_OVERRIDE_REPLACE);
    for (float v : c->value) EXPECT_EQ(v, 255.0f);
  }
  EXPECT_EQ(o.alpha.mode, QX_OVERRIDE_REPLACE);
  EXPECT_EQ(o.alpha.value, 255.0f);
  // Read as rows applied to (x, y, z, 1), the first two give 0.5x + 0.5 and -0.5y + 0.5: x from -1
  // to 1 becomes 0 to 1, and y = 1 becomes 0. The comparison is bytewise, so even a negative zero
  // would fail.
  const float texStart[16] = {0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(o.texMatrix.m, texStart, sizeof texStart), 0);

  qxSetDiffuseOverride(QX_OVERRIDE_MULTIPLY, 0.5f, 0.25f, 2.0f);
  qxSetAmbientOverride(QX_OVERRIDE_ADD, 1, 2, 3);
  qxSetSpecularOverride(QX_OVERRIDE_OFF, 4, 5, 6);
  qxSetAlphaOverride(QX_OVERRIDE_ADD, 0.75f);
  qxSetBlendOverride(QX_BLEND_SUBTRACT);
  const QX_MATRIX m = identityMatrix();
  qxSetTexMatrixOverride(12345, &m);
  EXPECT_EQ(o.diffuse.mode, QX_OVERRIDE_MULTIPLY);
  EXPECT_EQ(o.diffuse.value[1], 0.25f);
  EXPECT_EQ(o.ambient.value[2], 3.0f);
  EXPECT_EQ(o.specular.mode, QX_OVERRIDE_OFF);
  EXPECT_EQ(o.alpha.value, 0.75f);
  EXPECT_EQ(o.blendMode, QX_BLEND_SUBTRACT);
  EXPECT_EQ(o.texMatrix.m[0], 1.0f);
  EXPECT_EQ(o.texMatrix.m[15], 1.0f);
  qxOverridesReset();
}

// The side-plane pairs come from the projection and the 1280 x 720 screen.
TEST_F(QxDeviceTest, ProjectionSidePlanes) {
  QX_MATRIX p;
  // A full turn is 0x10000, so 0x2000 is 45 degrees. Half of it is 22.5 degrees, whose cosine and
  // sine are the two numbers expected for the top plane.
  qxMatrixPerspective(&p, 0x2000, 1.0f, 1.0f, 100.0f);  // 45 degrees
  qxSetProjection(&p, QX_PROJ_PERSPECTIVE);
  const QX_SIDE_PLANES* s = qxGetSidePlanes();
  // Top: the plane through the eye at half the field of view.
  EXPECT_NEAR(s->top[0], 0.92388f, 1e-4f);
  EXPECT_NEAR(s->top[1], 0.38268f, 1e-4f);
  // Bottom: row H - 1 is one pixel short of the edge, and the pair is negated.
  const float kb = -(359.0f / 360.0f) / p.m[5];
  const float nb = std::sqrt(kb * kb + 1.0f);
  EXPECT_NEAR(s->bottom[0], -1.0f / nb, 1e-5f);
  EXPECT_NEAR(s->bottom[1], -kb / nb, 1e-5f);
  EXPECT_GT(s->side1[0], 0.0f);
  EXPECT_LT(s->side2[0], 0.0f);

  qxMatrixOrtho(&p, -640, 640, -360, 360, 1, 100);
  // The planes are recomputed on this call, and s, fetched before it, must see the new values.
  qxSetProjection(&p, QX_PROJ_ORTHO);
  EXPECT_EQ(qxGetProjectionMode(), QX_PROJ_ORTHO);
  // Without perspective the sides are parallel to the view axis, so the second number is 0 and the
  // first is the distance of the edge: the full 360 and 640 on one side, but 639, one pixel less
  // and negated, on the other.
  EXPECT_NEAR(s->top[0], 360.0f, 1e-3f);
  EXPECT_NEAR(s->top[1], 0.0f, 1e-6f);
  EXPECT_NEAR(s->side1[0], 640.0f, 1e-3f);
  EXPECT_NEAR(s->side2[0], -639.0f, 1e-3f);
}
