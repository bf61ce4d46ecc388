// The shadow-map target's game side on the recording device: defaults, the
// texture's build and release, the zoom scaling, the look-at, and the begin
// and end commands a frame records (none while disabled).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRenderState.h"
#include "graphics/qxDevice.h"
#include "platform/plDebug.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "game/objects/gmDrawExec.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

std::vector<int> gShadowSeen;
GM_SHADOW_CMD gShadowCmd[2];
uint32_t gShadowCallbackKey = 0;

void shadowProbe(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  gShadowSeen.push_back(cmd->handler);
  gShadowCmd[cmd->handler - 13] = *static_cast<const GM_SHADOW_CMD*>(cmd->data);
}

void shadowCallback(uint32_t key) {
  gShadowCallbackKey = key;
}

class ShadowTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    if (HasFatalFailure()) return;
    gmDrawHandlersInstall();
    GM_DRAW_HOOKS hooks{};
    hooks.pass[13] = hooks.pass[14] = shadowProbe;
    gmDrawHooksSet(hooks);
    gShadowSeen.clear();
    gShadowCallbackKey = 0;
    t = GM_SHADOW_TARGET{};
    gmShadowTargetReset(&t);
  }
  void TearDown() override {
    gmShadowTargetFreeTexture(&t);
    for (int i = 0; i < 4 && !gmShadowTargetRelease(&t); ++i) frameKeys();
    gmDrawHooksSet(GM_DRAW_HOOKS{});
    DeviceHarness::TearDown();
  }
  static void frameKeys() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    for (uint32_t key : {24u, 26u}) kyDrawExecute(key, 0, 0);
    kyRenderRequestsRun();
  }
  void startBuilt() {
    gmShadowTargetStart(&t, 24, 13, 26, 14, shadowCallback);
    for (int i = 0; i < 4 && (t.buildPending || !t.textureCreated); ++i) {
      frameKeys();
      gmShadowTargetSetup(&kPoint, &t);  // polls
    }
    ASSERT_EQ(t.textureCreated, 1);
  }
  static constexpr QX_VECTOR kPoint{100.0f, -20.0f, 0.0f};
  GM_SHADOW_TARGET t{};
};

TEST(ShadowParams, Defaults) {
  GM_SHADOW_PARAM p;
  gmShadowParamsDefault(&p);
  EXPECT_EQ(p.enabled, 0);
  EXPECT_FLOAT_EQ(p.colour[1], 0.4f);
  EXPECT_FLOAT_EQ(p.direction[1], -0.6f);
  EXPECT_FLOAT_EQ(p.distance, 250.0f);
  EXPECT_FLOAT_EQ(p.up[1], 1.0f);
  EXPECT_FLOAT_EQ(p.left, -256.0f);
  EXPECT_FLOAT_EQ(p.top, 256.0f);
  EXPECT_FLOAT_EQ(p.nearZ, 5.0f);
  EXPECT_FLOAT_EQ(p.farZ, 500.0f);
  EXPECT_FLOAT_EQ(p.bias, -0.01f);
}

TEST(ShadowLookAt, TheEyeSitsBackAlongTheDirectionAndLooksAtThePoint) {
  const QX_VECTOR point{1.0f, 2.0f, 3.0f}, up{0.0f, 1.0f, 0.0f}, dir{0.0f, 0.0f, -2.0f};
  QX_MATRIX view;
  gmLookAtFromDirection(&point, &up, &view, &dir, 10.0f);
  QX_VECTOR p, eye;
  qxVecTransform(&p, &view, &point);
  EXPECT_NEAR(p.x, 0.0f, 1e-5);
  EXPECT_NEAR(p.y, 0.0f, 1e-5);
  EXPECT_NEAR(p.z, -10.0f, 1e-5);  // in front, down -z
  const QX_VECTOR eyeWorld{1.0f, 2.0f, 13.0f};
  qxVecTransform(&eye, &view, &eyeWorld);
  EXPECT_NEAR(std::fabs(eye.x) + std::fabs(eye.y) + std::fabs(eye.z), 0.0f, 1e-5);
}

TEST_F(ShadowTest, ZoomScalesTheFrustumAndDistanceByTheSameFactor) {
  gmShadowTargetZoom(&t, 2.0f);
  EXPECT_FLOAT_EQ(t.params.distance, 500.0f);
  EXPECT_FLOAT_EQ(t.params.left, -512.0f);
  EXPECT_FLOAT_EQ(t.params.top, 512.0f);
  // The depth range moves with the eye.
  EXPECT_FLOAT_EQ(t.params.nearZ, 10.0f);
  EXPECT_FLOAT_EQ(t.params.farZ, 1000.0f);
  gmShadowTargetZoom(&t, 0.5f);  // from the stored values, not compounded
  EXPECT_FLOAT_EQ(t.params.distance, 125.0f);
}

TEST_F(ShadowTest, NothingWhileDisabledThenTheBeginAndEndCommands) {
  startBuilt();
  gmShadowTargetSetup(&kPoint, &t);
  frameKeys();
  EXPECT_TRUE(gShadowSeen.empty());
  EXPECT_EQ(gShadowCallbackKey, 0u);

  t.params.enabled = 1;
  gmShadowTargetSetup(&kPoint, &t);
  frameKeys();
  ASSERT_EQ(gShadowSeen, (std::vector<int>{13, 14}));
  EXPECT_EQ(gShadowCallbackKey, 26u);
  QX_MATRIX ortho;
  qxMatrixOrtho(&ortho, -256.0f, 256.0f, -256.0f, 256.0f, 5.0f, 500.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(gShadowCmd[0].projection.m[i], ortho.m[i]) << i;
  EXPECT_EQ(gShadowCmd[0].texture, &t.texture);
  EXPECT_FLOAT_EQ(gShadowCmd[1].bias, -0.01f);
  EXPECT_FLOAT_EQ(gShadowCmd[1].colour[0], 0.2f);
  // The point lies 250 in front of the light.
  QX_VECTOR p;
  qxVecTransform(&p, &gShadowCmd[1].view, &kPoint);
  EXPECT_NEAR(p.z, -250.0f, 1e-3);
  EXPECT_EQ(gmShadowTargetRelease(&t), 0);  // the texture is live
}

TEST_F(ShadowTest, TheEndCommandGivesTheShadowSlotsTheTextureAndItsMatrix) {
  GM_DRAW_HOOKS hooks{};
  hooks.pass[13] = gmShadowExecBegin;
  hooks.pass[14] = gmShadowExecEnd;
  gmDrawHooksSet(hooks);
  startBuilt();
  t.params.enabled = 1;
  plDeviceRecordClear(device);
  gmShadowTargetSetup(&kPoint, &t);
  frameKeys();
  // The begin cleared the texture to white at depth 1.
  ASSERT_FALSE(rec().clears.empty());
  EXPECT_EQ(rec().clears[0].color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(rec().clears[0].z, 1.0f);
  const QX_SHADOW_SLOT* s0 = qxGetShadowTexture(0);
  const QX_SHADOW_SLOT* s1 = qxGetShadowTexture(1);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->texture, kyRenderTargetTexture(&t.texture, 0));
  EXPECT_FLOAT_EQ(s0->colors[0], 0.2f);
  EXPECT_FLOAT_EQ(s1->colors[0], 1.0f);
  // The camera's view was the light's own at the end (no camera re-queued
  // here): the target point, at the centre of the light's frustum, maps to
  // the middle of the texture.
  // The camera's view at the end is the light's own here (no camera was
  // re-queued): a point in that view space at the frustum's centre maps to
  // the middle of the texture.
  QX_VECTOR inView, uv;
  qxVecTransform(&inView, &kyViewMatrix, &kPoint);
  qxVecTransform(&uv, &s0->matrix, &inView);
  EXPECT_NEAR(uv.x, 0.5f, 1e-5);
  EXPECT_NEAR(uv.y, 0.5f, 1e-5);
}

}  // namespace

namespace {

// The stage's target and "GM_SHDW_UPDATE": the stage environment's bounds,
// the zoom, the commands, and the teardown's disabled defaults.
class ShadowStageTest : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    if (HasFatalFailure()) return;
    gmStageNo = 2;
    gmResStage = 2;
    gmObjSys.camIndex = -1;
    gmCameraMgr.zoom = 1.0f;
    StageEnvDesc d;
    // The block holds whole numbers (a float's bits would read as a huge
    // or tiny box).
    const int32_t bounds[6] = {-100, 120, -80, 90, 2, 400};
    for (int i = 0; i < 6; ++i) stageEnvSetWord(d, 2, 52 + 4 * uint32_t(i), uint32_t(bounds[i]));
    env = std::make_unique<RegionBytes>(stageEnvWrite(d));
    gmStageArchives().stageEnv = {env->data(), env->size()};
    s = gmShadowTargetCreate();
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    gmShadowTaskEnd();
    gmShadowTargetFreeTexture(s);
    for (int i = 0; i < 4 && !gmShadowTargetRelease(s); ++i) frameKeys();
    gmShadowTargetDestroy();
    gmStageArchives().stageEnv = {};
    env.reset();
    gmStageNo = 0;
    gmResStage = 0;
    gmCameraMgr.zoom = 1.0f;
    ShadowTest::TearDown();
  }
  std::unique_ptr<RegionBytes> env;
  GM_SHADOW_TARGET* s = nullptr;
};

TEST_F(ShadowStageTest, TheTaskScalesTheStageBoundsByTheZoomAndTheTeardownDisablesIt) {
  gmShadowStageStart();
  EXPECT_EQ(s->beginKey, 24);
  EXPECT_EQ(s->endHandler, 14);
  gmShadowTaskCreate();
  ASSERT_NE(uitest::findTask("GM_SHDW_UPDATE"), nullptr);
  EXPECT_EQ(s->params.enabled, 1);
  gmCameraMgr.zoom = 2.0f;
  for (int i = 0; i < 3 && gShadowSeen.empty(); ++i) frameKeys();
  ASSERT_EQ(gShadowSeen, (std::vector<int>{13, 14}));
  const GM_SHADOW_PARAM& p = s->params;
  const float want[7] = {500.0f, -200.0f, 240.0f, -160.0f, 180.0f, 4.0f, 800.0f};
  const float got[7] = {p.distance, p.left, p.right, p.bottom, p.top, p.nearZ, p.farZ};
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  QX_MATRIX ortho;
  qxMatrixOrtho(&ortho, -200.0f, 240.0f, -160.0f, 180.0f, 4.0f, 800.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(gShadowCmd[0].projection.m[i], ortho.m[i]) << i;
  // Without an active camera the light looks at the origin.
  const QX_VECTOR origin{0.0f, 0.0f, 0.0f};
  QX_VECTOR v;
  qxVecTransform(&v, &gShadowCmd[0].view, &origin);
  EXPECT_NEAR(v.z, -500.0f, 1e-3);

  gmShadowTaskEnd();
  EXPECT_EQ(s->params.enabled, 0);
  EXPECT_FLOAT_EQ(s->params.left, -256.0f);
  gShadowSeen.clear();
  frameKeys();
  frameKeys();
  EXPECT_EQ(uitest::findTask("GM_SHDW_UPDATE"), nullptr);
  EXPECT_TRUE(gShadowSeen.empty());
}

// A stage whose shadow box has no width, height or depth (the block left
// zero, or two bounds alike) keeps the default box, said once, so the
// shadow pass never projects through infinities.
TEST_F(ShadowStageTest, AShadowBoxWithoutExtentKeepsTheDefaultBox) {
  const struct {
    const char* name;
    int32_t bounds[6];
  } cases[] = {
      {"all zero", {0, 0, 0, 0, 0, 0}},
      {"no width", {50, 50, -80, 90, 2, 400}},
      {"no depth", {-100, 120, -80, 90, 7, 7}},
  };
  gmShadowStageStart();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageEnvDesc d;
    for (int i = 0; i < 6; ++i) stageEnvSetWord(d, 2, 52 + 4 * uint32_t(i), uint32_t(c.bounds[i]));
    RegionBytes bytes(stageEnvWrite(d));
    gmStageArchives().stageEnv = {bytes.data(), bytes.size()};
    plDebugCaptureBegin();
    gmShadowTaskCreate();
    const std::string out = plDebugCaptureEnd();
    EXPECT_NE(out.find("gmShadow: refused "), std::string::npos) << out;
    EXPECT_NE(out.find("has no width, height or depth; the default box is used\n"), std::string::npos) << out;
    EXPECT_EQ(s->params.enabled, 1);
    gmCameraMgr.zoom = 1.0f;
    for (int i = 0; i < 3 && gShadowSeen.empty(); ++i) frameKeys();
    ASSERT_EQ(gShadowSeen, (std::vector<int>{13, 14}));
    for (float m : gShadowCmd[0].projection.m) EXPECT_TRUE(std::isfinite(m));
    EXPECT_FLOAT_EQ(s->params.left, -256.0f);
    gmShadowTaskEnd();
    frameKeys();
    frameKeys();
    gShadowSeen.clear();
    gmStageArchives().stageEnv = {env->data(), env->size()};
  }
}

// Without the environment file (its load already named it) the stage takes
// the default box and refuses nothing: there are no bytes to refuse.
TEST_F(ShadowStageTest, WithoutTheEnvironmentFileTheDefaultBoxIsTakenSilently) {
  gmShadowStageStart();
  gmStageArchives().stageEnv = {};
  plDebugCaptureBegin();
  gmShadowTaskCreate();
  EXPECT_EQ(plDebugCaptureEnd(), "");
  EXPECT_EQ(s->params.enabled, 1);
  EXPECT_FLOAT_EQ(s->params.left, -256.0f);
  for (int i = 0; i < 3 && gShadowSeen.empty(); ++i) frameKeys();
  EXPECT_EQ(gShadowSeen, (std::vector<int>{13, 14}));
}

}  // namespace
