// The far scenery's render-side callbacks on the recording device: the
// refracting part's node handing its screen place to the light shafts, and
// the strip's capture bind (sorted draws flushed, the current screen copy
// made the target and cleared to black, the other copy bound).
#include <gtest/gtest.h>

#include <memory>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreenCopy.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/base/gmProject.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/harness/screenCopyFixture.h"

namespace gmtest {
namespace {

class MapFarDrawTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    renderThreadStop();  // the tests take each frame's list and draw it by hand
    gmDrawHandlersInstall();
  }
  void TearDown() override {
    kyDrawHandlerSet(nullptr);
    kyDrawSortedHandlerSet(nullptr);
    gmPfxManagerDestroy();
    gmCameraTaskEnd();
    fullFrame();
    uitest::screenCopyFree(fullFrame);
    gmMapFarInit(&gmMapFarStage);
    gmStageNo = 0;
    StageDeviceTest::TearDown();
  }
};

TEST_F(MapFarDrawTest, TheRefractingNodeCentresTheLightShaftsThroughCameraOne) {
  ModelFileDesc desc = modelSampleDesc();
  desc.object->nodes[0].translation[0] = 10.0f;
  desc.object->nodes[0].translation[1] = 20.0f;
  desc.object->nodes[0].translation[2] = 30.0f;
  RegionBytes file(modelWrite(desc));
  QX_OBJECT* object = nullptr;
  ASSERT_EQ(kyModelParse(file.data(), file.size(), &object, nullptr), 1);

  KY_MATRIX place;
  qxMatrixTranslation(&place, 100.0f, 50.0f, -200.0f);
  GM_OBJ_WORK part{};
  part.userBuf = &gmMapFarStage;
  gmMapFarStage.camera.index = 1;
  // Without camera 1 or a post-effect manager nothing is handed over.
  kyMatrixPush(&place);
  gmMapFarRefractNodeCb(nullptr, object, &part);
  const GM_VEC3 start{0.0f, 0.0f, 500.0f};
  ASSERT_EQ(gmCameraCreate(4, &start, 1, 0x4000), 1);
  GM_CAMERA* cam = gmCameraGet(1);
  qxMatrixPerspective(reinterpret_cast<QX_MATRIX*>(&cam->projection), QX_ANGLE(0x2000), 16.0f / 9.0f, 1.0f, 5000.0f);
  qxMatrixTranslation(reinterpret_cast<QX_MATRIX*>(&cam->view), -60.0f, -40.0f, -500.0f);
  GM_PFX_MANAGER* pfx = gmPfxManagerCreate();
  ASSERT_NE(pfx, nullptr);
  EXPECT_FLOAT_EQ(pfx->values.godrayCentreX, 0.5f);
  gmMapFarRefractNodeCb(nullptr, object, &part);
  kyMatrixPop();

  // The root node placed by the part: (100, 50, -200) + (10, 20, 30).
  const QX_VECTOR world{110.0f, 70.0f, -170.0f};
  QX_VECTOR want;
  gmWorldToScreen(reinterpret_cast<const QX_MATRIX*>(&cam->projection), reinterpret_cast<const QX_MATRIX*>(&cam->view),
                  &want, &world);
  EXPECT_NEAR(pfx->values.godrayCentreX, want.x, 1e-5f);
  EXPECT_NEAR(pfx->values.godrayCentreY, want.y, 1e-5f);
  EXPECT_GT(want.x, 0.5f);  // right of and above the camera's centre
  EXPECT_LT(want.y, 0.5f);
  // Nothing else of the parameters moves.
  EXPECT_FLOAT_EQ(pfx->values.godrayLength, 4.0f);
  EXPECT_EQ(pfx->toneChanged.load(), 0);
}

int gSortedRuns;

TEST_F(MapFarDrawTest, TheStripCaptureBindDrawsIntoOneCopyAndReadsTheOther) {
  // Without the screen copy the callback does nothing.
  gmMapFarCaptureBindCb(nullptr);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
  ASSERT_NO_FATAL_FAILURE(uitest::screenCopyMake(64, 32, fullFrame));

  gmStageNo = 2;
  gmMapFarStage.active = 1;
  gmMapFarStage.stage = 2;
  GM_OBJ_WORK part{};
  part.userBuf = &gmMapFarStage;
  gmMapFarPartStrip(&part);
  kyDrawListSwap();
  kyDrawListAcquire();
  uitest::renderPassReset();
  ASSERT_EQ(kyDrawHasCommand(2, kGmCmdCallback), 1);

  static const KY_DRAW_CMD sorted{2, 0, nullptr};
  gSortedRuns = 0;
  kyDrawSortedHandlerSet([](const KY_DRAW_CMD*, uint32_t, uint32_t) { ++gSortedRuns; });
  kyDrawSortedAdd(&sorted, 0, 0);
  plDeviceRecordClear(device);
  kyDrawExecute(2, 0, 0);

  EXPECT_EQ(gSortedRuns, 1);
  EXPECT_EQ(kyDrawSortedCount(), 0u);
  EXPECT_EQ(kyRenderGetTarget(), kyScreenCopyCurrent());
  ASSERT_EQ(rec().clears.size(), 1u);
  EXPECT_EQ(rec().clears[0].flags, 3u);
  EXPECT_EQ(rec().clears[0].color, 0xFF000000u);
  EXPECT_FLOAT_EQ(rec().clears[0].z, 1.0f);
  EXPECT_EQ(qxGetGlobalTexture(0)->texture, kyScreenCopyOther()->texture[0]);
  const QX_MATRIX* proj = qxGetProjection();
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(qxGetUserUniform(r)[c], proj->m[r * 4 + c]) << r << c;
  kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
}

}  // namespace
}  // namespace gmtest

#include "game/manager/base/gmMain.h"
#include "platform/plDeviceEnums.h"

namespace gmtest {
namespace {

// The frame's pre- and post-draw callbacks: the water's cut turns the
// scissor test on before the scenery and off after it; special stages clear
// depth and stencil after it.
TEST_F(MapFarDrawTest, PreAndPostDrawCallbacksScissorAndTheSpecialStagesDepthClear) {
  gmDrawHandlersInstall();
  const struct {
    int stage;
    uint32_t flags;
    bool clear;
  } cases[] = {{2, 0u, false}, {18, 0x80u, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    gmStageNo = int16_t(c.stage);
    gmGameFlags = c.flags;
    GM_MAPFAR* far = &gmMapFarStage;
    gmMapFarInit(far);
    gmMapFarSetup(nullptr, far, c.stage, &gmMapFarParamTable[gmMapFarZoneKind(c.stage)]);
    gmMapFarBuild(far);
    gmMapFarStartRecord(far);
    ASSERT_EQ(gmMapFarRequestScissor(300, 200), 1);
    gmMapFarStage.scissorOn = 1;
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    plDeviceRecordClear(device);
    kyDrawExecute(1, 0, 0);
    uint32_t v = 0;
    plDeviceGetRenderState(device, PL_RS_SCISSORTESTENABLE, &v);
    EXPECT_EQ(v, 1u);
    PlRect r{};
    plDeviceGetScissorRect(device, &r);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 300);
    kyDrawExecute(3, 0, 0);
    plDeviceGetRenderState(device, PL_RS_SCISSORTESTENABLE, &v);
    EXPECT_EQ(v, 0u);
    bool depthClear = false;
    for (const PlClearRecord& k : rec().clears)
      depthClear = depthClear || (k.flags == (PL_CLEAR_ZBUFFER | PL_CLEAR_STENCIL) && k.z == 1.0f);
    EXPECT_EQ(depthClear, c.clear);
    gmMapFarEndTasksRecord(far);
    fullFrame();
  }
  gmGameFlags = 0;
}

}  // namespace
}  // namespace gmtest
