// Primitive passes and the scissor rectangle as the recording device sees
// them: device state of the pass flags, the virtual-frame mapping of 2D
// passes, the projection kept or restored, a render target's texture on
// stage 0 through the textured shaders, lines, and the scissor scaled to
// the render size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyRenderImmediate.h"
#include "graphics/qxCamera.h"
#include "graphics/qxShaderTable.h"
#include "tests/support/harness/uiDeviceHarness.h"
#include "ui/dmPrimPass.h"
#include "ui/dmScissor.h"

namespace {

class PrimPassTest : public uitest::DeviceHarness {
 protected:
  // A pass over four coloured 2D vertices (kind 1) of a 100 x 50 strip at (200, 100).
  DM_PRIM_PASS pass2D() {
    DM_PRIM_PASS p{};
    p.batch.vertices = quad2D;
    p.batch.kind = QX_PRIM2D_COLOR;
    p.batch.primType = QX_PRIM_MODE_STRIP;
    p.batch.count = 4;
    p.batch.texIndex = -1;
    p.is2D = 1;
    p.callKind = kDmPrimCallTriangles;
    return p;
  }
  QX_PRIM2D_VERTEX quad2D[4] = {{200, 100, 0xFF0000FF}, {300, 100, 0xFF0000FF}, {200, 150, 0xFF0000FF},
                                {300, 150, 0xFF0000FF}};
};

TEST_F(PrimPassTest, FlagsBecomeDeviceState) {
  struct Case {
    uint16_t alphaTest, noDepthWrite, depthTest;
    int32_t blend;
  } cases[] = {{1, 1, 0, 1}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    for (uint8_t is2D : {1, 0}) {
      DM_PRIM_PASS p = pass2D();
      QX_PRIM3D_COLOR_VERTEX quad3D[4] = {{{0, 0, 0}, 0xFFFFFFFF}, {{1, 0, 0}, 0xFFFFFFFF},
                                          {{0, 1, 0}, 0xFFFFFFFF}, {{1, 1, 0}, 0xFFFFFFFF}};
      if (!is2D) {
        p.batch.vertices = quad3D;
        p.batch.kind = QX_PRIM3D_COLOR;
        qxMatrixIdentity(&p.projection);
      }
      p.is2D = is2D;
      p.batch.alphaTest = c.alphaTest;
      p.batch.noDepthWrite = c.noDepthWrite;
      p.batch.depthTest = c.depthTest;
      p.batch.blend = c.blend;
      kyBlendPreset(1, &p.batch);  // additive: 770, 1
      plDeviceRecordClear(device);
      dmPrimPassDraw(&p);
      ASSERT_EQ(rec().draws.size(), 1u) << int(is2D);
      const PlStateMirror& s = rec().draws[0].state;
      EXPECT_EQ(s.renderState[PL_RS_ALPHATESTENABLE], c.alphaTest) << int(is2D);
      if (c.alphaTest) {
        EXPECT_EQ(s.renderState[PL_RS_ALPHAREF], 16u);
        EXPECT_EQ(s.renderState[PL_RS_ALPHAFUNC], uint32_t(PL_CMP_GREATER));
      }
      EXPECT_EQ(s.renderState[PL_RS_ZWRITEENABLE], c.noDepthWrite ? 0u : 1u) << int(is2D);
      EXPECT_EQ(s.renderState[PL_RS_ZENABLE] != 0, c.depthTest != 0) << int(is2D);
      if (c.depthTest) {
        EXPECT_EQ(s.renderState[PL_RS_ZFUNC], uint32_t(PL_CMP_LESSEQUAL));
      }
      EXPECT_EQ(s.renderState[PL_RS_ALPHABLENDENABLE], uint32_t(c.blend)) << int(is2D);
      if (c.blend) {
        EXPECT_EQ(s.renderState[PL_RS_DESTBLEND], uint32_t(PL_BLEND_ONE)) << int(is2D);
      }
    }
  }
}

TEST_F(PrimPassTest, TwoDPassMapsTheVirtualFrameAndRestoresTheProjection) {
  kyScreen.xScale = 0.5f, kyScreen.xOffset = 10.0f, kyScreen.yScale = 0.75f;
  KY_MATRIX before = kyRenderGetProjection()->matrix;
  before.m[0] = 0.125f;
  kyRenderSetProjection(&before, 0);
  DM_PRIM_PASS p = pass2D();
  dmPrimPassDraw(&p);
  ASSERT_EQ(rec().draws.size(), 1u);
  const PlDrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.primType, PL_PT_TRIANGLESTRIP);
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_EQ(d.vertices[3].position[0], 300 * 0.5f + 10.0f - 0.5f);
  EXPECT_EQ(d.vertices[3].position[1], 150 * 0.75f - 0.5f);
  // The caller's vertices are left as they were.
  EXPECT_EQ(quad2D[3].x, 300.0f);
  EXPECT_EQ(kyRenderGetProjection()->matrix.m[0], 0.125f);
  EXPECT_EQ(kyRenderGetProjection()->ortho, 0);
}

// The screen capture's quad: a textured 3D pass whose picture is a render
// target's texture. It is drawn through the textured permutation (without
// it the vertex colour alone comes out: one flat white), with the target's
// texture on stage 0, and leaves its projection installed.
TEST_F(PrimPassTest, ThreeDPassSamplesTheTargetTextureAndKeepsItsProjection) {
  QX_SHADER_CONFIG config{};
  std::vector<uint8_t> table(qxShaderCacheSize(64));
  ASSERT_GE(qxShaderInit(&config, table.data(), 64), 0);
  const char vs[] =
      "float4x4 u_ModelViewProjectionMatrix;\n"
      "void main(float4 p : POSITION, out float4 o : POSITION) { o = mul(u_ModelViewProjectionMatrix, p); }\n";
  const char ps[] = "float4 main(float4 c : COLOR0) : COLOR { return c; }\n";
  ASSERT_EQ(qxShaderCompilePending(vs, sizeof vs - 1, ps, sizeof ps - 1), 0);

  KY_RENDER_TARGET target{};
  const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
  ASSERT_NE(kyRenderTargetSetup(&target, 64, 64, 1, fmt, kKyNoDepth, 0x1), nullptr);
  QX_PRIM3D_COLOR_TEX_VERTEX quad[4] = {{{0, 0, 0}, 0xFFFFFFFF, 0, 0}, {{1, 0, 0}, 0xFFFFFFFF, 1, 0},
                                        {{0, 1, 0}, 0xFFFFFFFF, 0, 1}, {{1, 1, 0}, 0xFFFFFFFF, 1, 1}};
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  DM_PRIM_PASS p{};
  p.batch.matrix = &identity;
  p.batch.vertices = quad;
  p.batch.kind = QX_PRIM3D_COLOR_TEX;
  p.batch.primType = QX_PRIM_MODE_STRIP;
  p.batch.count = 4;
  p.batch.texIndex = -1;
  p.batch.depthTest = 1;
  p.callKind = kDmPrimCallTriangles;
  qxMatrixOrtho(&p.projection, 0, 1, 1, 0, -1, 1);
  p.target = &target;
  dmPrimPassDraw(&p);
  const uint32_t texture = plResourceHandle(target.texture[0]);

  // Without a target the same pass is drawn untextured, whatever texture an
  // earlier draw left in the drawer.
  p.target = nullptr;
  dmPrimPassDraw(&p);
  kyRenderTargetDestroy(&target);
  qxShaderReleaseAll();
  qxShaderInit(&config, nullptr, 0);  // the table's buffer goes with this test

  ASSERT_EQ(rec().draws.size(), 2u);
  const PlDrawRecord& d = rec().draws[0];
  // The base texture reads sampler 0; -1 would mean no texture.
  EXPECT_NE(d.state.pixelShader.macros.find("QXD_OPT_TEX_BASE=0;"), std::string::npos);
  EXPECT_EQ(d.state.texture[0], texture);
  EXPECT_EQ(d.vertices.size(), 4u);
  EXPECT_EQ(kyRenderGetProjection()->ortho, 1);
  EXPECT_EQ(kyRenderGetProjection()->matrix.m[0], p.projection.m[0]);
  const PlDrawRecord& bare = rec().draws[1];
  EXPECT_NE(bare.state.pixelShader.macros.find("QXD_OPT_TEX_BASE=-1;"), std::string::npos);
  EXPECT_EQ(bare.state.texture[0], 0u);
}

TEST_F(PrimPassTest, LinePassDrawsALineStrip) {
  DM_PRIM_PASS p = pass2D();
  p.callKind = kDmPrimCallLines;
  p.batch.primType = QX_PRIM_MODE_STRIP;
  dmPrimPassDraw(&p);
  ASSERT_EQ(rec().draws.size(), 1u);
  EXPECT_EQ(rec().draws[0].primType, PL_PT_LINESTRIP);
  ASSERT_EQ(rec().draws[0].vertices.size(), 4u);
  EXPECT_EQ(rec().draws[0].vertices[1].position[0], 299.5f);  // x of a 12-byte vertex, not of 8-byte steps
}

TEST_F(PrimPassTest, ScissorIsScaledToTheRenderSizeAndSwitchedOn) {
  kyScreen.renderWidth = 640.0f, kyScreen.renderHeight = 480.0f;
  dmScissorRect = {100.9f, 45.0f, 1279.0f, 720.0f};
  dmScissorApply();
  EXPECT_EQ(rec().state.scissor.left, 50);
  EXPECT_EQ(rec().state.scissor.top, 30);
  EXPECT_EQ(rec().state.scissor.right, 639);
  EXPECT_EQ(rec().state.scissor.bottom, 480);
  EXPECT_EQ(rec().state.renderState[PL_RS_SCISSORTESTENABLE], 1u);
}

}  // namespace
