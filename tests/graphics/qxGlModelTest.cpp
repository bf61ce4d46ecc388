// A model drawn through the object drawer on the OpenGL device under a
// private Xvfb server: its permutation is a shader pair assembled from
// shader assembly, its constants set by name through the bytecode's own
// constant table, lit by one parallel light. The picture read back must match
// the colours and coverage computed on the CPU. Skipped when no X server or
// no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxLight.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderMesh.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/writers/graphics/litModel.h"
#include "tests/support/harness/glDisplay.h"

namespace {

constexpr int32_t kModelWidth = 64, kModelHeight = 48;

GlTestDisplay gModelDisplay;

class QxGlModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gModelDisplay.start(); }
  static void TearDownTestSuite() { gModelDisplay.stop(); }

  void SetUp() override {
    plHeadlessConfigReset();
    if (!gModelDisplay.up()) GTEST_SKIP() << "no X server for the OpenGL device";
    window = glTestWindow("GL model test", kModelWidth, kModelHeight);
    PlPresentParams p = glTestPresentParams(window, kModelWidth, kModelHeight);
    ASSERT_TRUE(plSucceeded(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &p, &device)));
    ASSERT_EQ(qxInit(device, &p, 4, 4), 0);
    qxVertexDeclInvalidate();
    QX_SHADER_CONFIG config{};
    config.MAX_PARALLEL_LIGHT = 1;
    tableBytes.assign(qxShaderCacheSize(64) / 8 + 1, 0);
    qxShaderInit(&config, tableBytes.data(), 64);
    qxShaderMatricesReset();
    qxShaderResetLastKey();
    qxMeshHooksInstall();
  }

  void TearDown() override {
    qxMeshHooksSet(QX_MESH_HOOKS{});
    qxShaderReleaseAll();
    const QX_SHADER_CONFIG config = *qxShaderGetConfig();
    qxShaderInit(&config, nullptr, 0);  // the table's buffer goes with the test
    if (device) plDeviceRelease(device);
    device = nullptr;
    if (window) plWindowDestroy(window);
    window = 0;
    plHeadlessConfigReset();
  }

  PlWindowHandle window = 0;
  PlDevice* device = nullptr;
  std::vector<uint64_t> tableBytes;
};

}  // namespace

TEST_F(QxGlModel, AssembledPermutationLitByOneLightMatchesTheCpuPicture) {
  ModelRecordBlock m(litModel::objectDesc());
  const uint32_t size = qxObjectPrepareSize(m.object(), 0);
  void* block = plRegionAlloc(size, 64);
  ASSERT_EQ(qxObjectPrepare(block, m.object(), 0), size);
  auto* object = static_cast<QX_OBJECT*>(block);
  ASSERT_EQ(qxObjectValidate(object, block, size, nullptr), 0);

  // The mesh's permutation, registered with the assembled pair.
  QX_DRAW_CONTEXT probe{};
  probe.materialEntry = qxObjectMaterial(object, 0);
  probe.vertexListEntry = qxObjectVertexList(object, 0);
  probe.subobjectRecord = object->subobjects.get();
  QX_SHADER_STATE state;
  ASSERT_EQ(qxShaderMeshState(&state, &probe, 0), 0);
  PlBuffer* vsCode = nullptr;
  PlBuffer* psCode = nullptr;
  ASSERT_TRUE(litModel::assemble(&vsCode, &psCode));
  QX_SHADER_PAIR pair{1, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(plDeviceCreateVertexShader(device, plBufferPointer(vsCode), plBufferSize(vsCode), &pair.vertexShader),
            kPlOk);
  ASSERT_EQ(plDeviceCreatePixelShader(device, plBufferPointer(psCode), plBufferSize(psCode), &pair.pixelShader),
            kPlOk);
  ASSERT_EQ(plShaderGetConstantTable(plBufferPointer(vsCode), plBufferSize(vsCode), &pair.vertexTable), kPlOk);
  ASSERT_EQ(plShaderGetConstantTable(plBufferPointer(psCode), plBufferSize(psCode), &pair.pixelTable), kPlOk);
  plBufferRelease(vsCode);
  plBufferRelease(psCode);
  ASSERT_GE(qxShaderRegister(&pair, &state), 0);
  ShaderKey key;
  qxShaderKeyPack(&key, &state);
  const QX_SHADER_ENTRY* entry = qxShaderFind(key);
  ASSERT_NE(entry, nullptr);
  // Every uniform the shader reads was found by name, light members included.
  EXPECT_NE(entry->vs.modelViewProjectionMatrix, nullptr);
  EXPECT_NE(entry->vs.normalMatrix, nullptr);
  EXPECT_NE(entry->vs.frontLightModelProduct, nullptr);
  EXPECT_NE(entry->vs.material.diffuse, nullptr);
  EXPECT_NE(entry->vs.lights[0].diffuse, nullptr);
  EXPECT_NE(entry->vs.lights[0].position, nullptr);

  // One parallel light; the view is the identity, so the palette slot is
  // the model-view matrix.
  qxLightsReset();
  qxSetAmbientLight(litModel::kAmbientLight[0], litModel::kAmbientLight[1], litModel::kAmbientLight[2]);
  QX_LIGHT light{};
  const QX_RGBA white{1, 1, 1, 1};
  const QX_VECTOR dir{litModel::kLightDirection[0], litModel::kLightDirection[1], litModel::kLightDirection[2]};
  qxLightParallelInit(&light, &white, 1.0f, &dir);
  qxLightSet(0, &light, QX_LIGHT_PARALLEL);
  qxLightEnable(0, 1);
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  qxSetLightViewMatrix(&identity);
  qxLightsUpdate();
  QX_MATRIX proj, palette[1];
  qxMatrixPerspective(&proj, 0x4000, float(kModelWidth) / float(kModelHeight), 1.0f, 100.0f);
  qxSetProjection(&proj, QX_PROJ_PERSPECTIVE);
  qxMatrixTranslation(&palette[0], 0, 0, -4);

  plDeviceClear(device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  qxDrawObject(object, palette, nullptr, 0x305, 0, 0);

  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(glReadBackBuffer(device, &px, &w, &h));
  ASSERT_EQ(w, uint32_t(kModelWidth));
  ASSERT_EQ(h, uint32_t(kModelHeight));

  // The reference: each quad's corners projected to pixels, its colour lit
  // on the CPU. Pixels a pixel or more inside a quad take its colour within
  // 2/255; pixels a pixel or more outside both stay the clear colour. The
  // quads meet at x = 0, so the seam between them is left out too.
  QX_MATRIX mvp;
  qxMatrixMultiply(&mvp, &proj, &palette[0]);
  auto toPixel = [&](float x, float y, float* px, float* py) {
    const float* e = mvp.m;
    float cx = e[0] * x + e[4] * y + e[12], cy = e[1] * x + e[5] * y + e[13], cw = e[3] * x + e[7] * y + e[15];
    *px = (cx / cw + 1) * 0.5f * kModelWidth;
    *py = (1 - cy / cw) * 0.5f * kModelHeight;
  };
  float left[2], right[2], top = 0, bottom = 0;
  for (int k = 0; k < 2; ++k) toPixel(litModel::kQuadX[k], 1.5f, &left[k], &top);
  for (int k = 0; k < 2; ++k) toPixel(litModel::kQuadX[k] + 2, -1.5f, &right[k], &bottom);
  ASSERT_GT(right[0] - left[0], 6.0f);  // the quads are large enough to sample
  ASSERT_GT(bottom - top, 6.0f);
  uint32_t want[2];
  for (int k = 0; k < 2; ++k) {
    float c[3];
    litModel::quadColor(k, c);
    want[k] = 0xFF000000u;
    for (int i = 0; i < 3; ++i) want[k] |= uint32_t(std::lround(c[i] * 255.0f)) << (16 - 8 * i);
  }
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 32; s += 8)
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 2) return false;
    return true;
  };
  int inside[2] = {0, 0}, wrong = 0;
  for (int y = 0; y < kModelHeight; ++y)
    for (int x = 0; x < kModelWidth; ++x) {
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      const uint32_t got = px[size_t(y) * kModelWidth + x];
      const bool rowsIn = cy > top + 1 && cy < bottom - 1;
      const bool rowsOut = cy < top - 1 || cy > bottom + 1;
      int quad = -1;
      for (int k = 0; k < 2; ++k)
        if (rowsIn && cx > left[k] + 1 && cx < right[k] - 1) quad = k;
      bool outside = rowsOut || cx < left[0] - 1 || cx > right[1] + 1;
      if (quad >= 0) {
        ++inside[quad];
        if (!near(got, want[quad]) && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", want " << want[quad];
      } else if (outside && got != 0xFF000000u && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " outside the model is " << std::hex << got;
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inside[0], 40);
  EXPECT_GT(inside[1], 40);
  // The two faces are lit differently (the test would pass for an unlit
  // picture otherwise).
  EXPECT_FALSE(near(want[0], want[1]));

  qxObjectReleaseBuffers(object);
  plRegionFree(block);
}
