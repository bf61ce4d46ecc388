// The screen capture on the headless recording device: the tap table and
// weights, the quad pass's draw, the five unblurred frames after activation
// and after a device reset, the kept target cleared before the release, and
// nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyHeap_local.h"
#include "framework/kyRenderImmediate.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmScreenCapture.h"

namespace {

TEST(BlurTaps, TableAndWeights) {
  DM_BLUR_VERTEX q[2][4];
  dmBlurVerticesFill(q, 1280, 720, 640, 360);
  const float s[4] = {0, 1, 0, 1}, t[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Horizontal quad over the blur texture.
    EXPECT_EQ(q[0][i].x, 1280.0f * s[i]);
    EXPECT_EQ(q[0][i].y, 720.0f * t[i]);
    EXPECT_EQ(q[0][i].z, 0.0f);
    EXPECT_EQ(q[0][i].rhw, 1.0f);
    EXPECT_EQ(q[0][i].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(q[0][i].tex[0][0], 0.5f / 1280 + s[i]);
    EXPECT_FLOAT_EQ(q[0][i].tex[0][1], 0.5f / 720 + t[i]);
    EXPECT_FLOAT_EQ(q[0][i].tex[1][0], 0.0011719f + s[i]);
    EXPECT_FLOAT_EQ(q[0][i].tex[1][1], t[i]);
    EXPECT_FLOAT_EQ(q[0][i].tex[2][0], 0.0027344f + s[i]);
    EXPECT_EQ(q[0][i].tex[3][0], -0.00390625f);
    EXPECT_EQ(q[0][i].tex[3][1], 0.0f);
    // Vertical quad over the destination.
    EXPECT_EQ(q[1][i].x, 640.0f * s[i]);
    EXPECT_EQ(q[1][i].y, 360.0f * t[i]);
    EXPECT_FLOAT_EQ(q[1][i].tex[0][0], 0.5f / 640 + s[i]);
    EXPECT_FLOAT_EQ(q[1][i].tex[0][1], 0.5f / 360 + t[i]);
    EXPECT_FLOAT_EQ(q[1][i].tex[1][0], s[i]);
    EXPECT_FLOAT_EQ(q[1][i].tex[1][1], 0.0020833f + t[i]);
    EXPECT_FLOAT_EQ(q[1][i].tex[2][1], 0.0048611f + t[i]);
    EXPECT_EQ(q[1][i].tex[3][0], 0.0f);
    EXPECT_EQ(q[1][i].tex[3][1], -0.0069444f);
  }
  // Pair 3 mirrors the inner and outer taps: a symmetric five-tap filter at
  // 1.5 and 3.5 pixels of a 1280 x 720 frame.
  EXPECT_NEAR(kDmBlurTapH2 + kDmBlurTapHMirror, -kDmBlurTapH1, 1e-6);
  EXPECT_NEAR(kDmBlurTapH1 + kDmBlurTapHMirror, -kDmBlurTapH2, 1e-6);
  EXPECT_NEAR(kDmBlurTapV2 + kDmBlurTapVMirror, -kDmBlurTapV1, 1e-6);
  EXPECT_NEAR(kDmBlurTapV1 + kDmBlurTapVMirror, -kDmBlurTapV2, 1e-6);
  EXPECT_NEAR(kDmBlurTapH1 * 1280, 1.5, 1e-3);
  EXPECT_NEAR(kDmBlurTapH2 * 1280, 3.5, 1e-3);
  EXPECT_NEAR(kDmBlurTapV1 * 720, 1.5, 1e-3);
  EXPECT_NEAR(kDmBlurTapV2 * 720, 3.5, 1e-3);
  EXPECT_FLOAT_EQ(kDmBlurWeightCentre + 2 * kDmBlurWeightInner + 2 * kDmBlurWeightOuter, 1.0f);
}

class CaptureTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    baseBlocks = kyHeapBlocksInUse();
  }
  void TearDown() override {
    dmScreenCaptureDestroy();
    ResourceHarness::TearDown();
  }
  // A ready capture of 256 x 128 (the render size is 1280 x 720).
  dmScreenCapture* readyCapture(bool active) {
    dmScreenCapture* c = dmScreenCaptureGet();
    EXPECT_EQ(dmScreenCaptureGet(), c);
    c->captureWidth = 256;
    c->captureHeight = 128;
    EXPECT_EQ(c->Init(), 1);
    EXPECT_FALSE(c->IsReleased());
    if (active) c->SetActive(true);
    EXPECT_GT(framesUntil([&] { return c->IsReady(); }), 0);
    return c;
  }
  std::vector<const PlDrawRecord*> blurDraws() {
    std::vector<const PlDrawRecord*> out;
    for (const PlDrawRecord& d : rec().draws)
      if (d.state.fvf == kDmBlurFvf) out.push_back(&d);
    return out;
  }
  // Runs frames and returns, per frame, the number of blur draws.
  std::vector<size_t> blurPerFrame(int n) {
    std::vector<size_t> out;
    for (int i = 0; i < n; ++i) {
      plDeviceRecordClear(device);
      fullFrame();
      out.push_back(blurDraws().size());
    }
    return out;
  }
  int32_t baseBlocks = 0;
};

const std::vector<size_t> kFiveThenBlur = {0, 0, 0, 0, 0, 2, 2};

TEST_F(CaptureTest, FiveFramesWithoutBlurAfterActivationAndAfterADeviceReset) {
  dmScreenCapture* c = readyCapture(true);
  EXPECT_EQ(blurPerFrame(7), kFiveThenBlur);

  kyDeviceWasReset.store(1);
  EXPECT_EQ(blurPerFrame(7), kFiveThenBlur);
  EXPECT_EQ(kyDeviceWasReset.load(), 0);  // the frame step took the flag
  // While the device is lost the wait keeps restarting.
  kyDeviceLost.store(1);
  EXPECT_EQ(blurPerFrame(7), std::vector<size_t>(7, 0));
  // A lost device ends with a reset, as the device layer does it.
  kyDeviceLost.store(0);
  kyDeviceWasReset.store(1);
  EXPECT_EQ(blurPerFrame(7), kFiveThenBlur);

  // Off stops the draws; on again waits again.
  c->SetActive(false);
  EXPECT_EQ(c->Task(), nullptr);
  plDeviceRecordClear(device);
  fullFrame();
  EXPECT_TRUE(rec().draws.empty());
  c->SetActive(true);
  EXPECT_EQ(blurPerFrame(7), kFiveThenBlur);

  // A weight of 0.5 or below never blurs.
  c->blur.weight = 0.5f;
  EXPECT_EQ(blurPerFrame(7), std::vector<size_t>(7, 0));

  c->Release();
  ASSERT_GT(framesUntil([&] { return c->IsReleased(); }), 0);
  expectNothingLeft();
}

TEST_F(CaptureTest, DrawOrderTargetsAndTheQuadAsTheDeviceSeesThem) {
  // The render thread's current target, as the frame's main target would be.
  er::script::CRenderTexObject main;
  main.width = 1280;
  main.height = 720;
  main.Create();
  ASSERT_GT(framesUntil([&] { return main.IsReady(); }), 0);
  kyRenderSetTarget(main.Target(), 0, nullptr, 1.0f, 0);

  dmScreenCapture* c = readyCapture(true);
  // The quad pass holds the unit quad, half a texel in.
  EXPECT_EQ(c->quad.vertices[3].x, 1.0f);
  EXPECT_EQ(c->quad.vertices[3].y, 1.0f);
  EXPECT_FLOAT_EQ(c->quad.vertices[3].u, 1.0f + 0.5f / 256);
  EXPECT_FLOAT_EQ(c->quad.vertices[3].v, 1.0f + 0.5f / 128);
  EXPECT_EQ(c->quad.vertices[0].colour, 0xFFFFFFFFu);

  const uint32_t capTex = plResourceHandle(c->capture.texture.Target()->texture[0]);
  const uint32_t tex0 = plResourceHandle(c->blur.textures[0].Target()->texture[0]);
  const uint32_t tex1 = plResourceHandle(c->blur.textures[1].Target()->texture[0]);
  const uint32_t surf0 = plResourceHandle(c->blur.textures[0].Target()->surface[0]);
  const uint32_t surf1 = plResourceHandle(c->blur.textures[1].Target()->surface[0]);
  const uint32_t mainSurf = plResourceHandle(main.Target()->surface[0]);

  // A waiting frame: only the quad, into the current target.
  blurPerFrame(1);
  ASSERT_EQ(rec().draws.size(), 1u);
  {
    const PlDrawRecord& q = rec().draws[0];
    EXPECT_EQ(q.primType, PL_PT_TRIANGLESTRIP);
    EXPECT_EQ(q.primCount, 2u);
    EXPECT_EQ(q.state.texture[0], capTex);
    EXPECT_EQ(q.state.renderTarget[0], mainSurf);
    EXPECT_EQ(q.state.renderState[PL_RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(q.state.renderState[PL_RS_ZENABLE], 1u);
    ASSERT_EQ(q.vertices.size(), 4u);
    EXPECT_EQ(q.vertices[1].position[0], 1.0f);
    EXPECT_EQ(q.vertices[1].position[1], 0.0f);
    EXPECT_FLOAT_EQ(q.vertices[2].texCoord[0][1], 1.0f + 0.5f / 128);
  }
  blurPerFrame(4);
  // The sixth: quad into the first blur texture, horizontal taps into the
  // second, vertical ones back into the kept target.
  blurPerFrame(1);
  ASSERT_EQ(rec().draws.size(), 3u);
  const PlDrawRecord& q = rec().draws[0];
  const PlDrawRecord& h = rec().draws[1];
  const PlDrawRecord& v = rec().draws[2];
  EXPECT_EQ(q.state.renderTarget[0], surf0);
  EXPECT_EQ(q.state.texture[0], capTex);
  EXPECT_EQ(h.state.renderTarget[0], surf1);
  EXPECT_EQ(h.state.texture[0], tex0);
  EXPECT_EQ(v.state.renderTarget[0], mainSurf);
  EXPECT_EQ(v.state.texture[0], tex1);
  EXPECT_EQ(c->blur.kept.load(), main.Target());
  for (const PlDrawRecord* b : {&h, &v}) {
    EXPECT_EQ(b->primType, PL_PT_TRIANGLESTRIP);
    EXPECT_EQ(b->primCount, 2u);
    EXPECT_EQ(b->state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
    EXPECT_EQ(b->state.renderState[PL_RS_ZENABLE], 0u);
    EXPECT_EQ(b->state.renderState[PL_RS_CULLMODE], uint32_t{PL_CULL_NONE});
    EXPECT_EQ(b->state.samplerState[0][PL_SAMP_ADDRESSU], uint32_t{PL_TADDRESS_CLAMP});
    EXPECT_EQ(b->state.samplerState[0][PL_SAMP_MINFILTER], uint32_t{PL_TEXF_LINEAR});
    EXPECT_EQ(b->state.vertexShader.handle, plResourceHandle(c->blur.shader.VertexShader()));
    EXPECT_EQ(b->state.pixelShader.handle, plResourceHandle(c->blur.shader.PixelShader()));
    ASSERT_EQ(b->vertices.size(), 4u);
    EXPECT_EQ(b->vertices[0].texCoordCount, 4u);
  }
  EXPECT_EQ(h.vertices[3].position[0], 1280.0f);
  EXPECT_FLOAT_EQ(h.vertices[3].texCoord[1][0], 1.0f + kDmBlurTapH1);
  EXPECT_FLOAT_EQ(v.vertices[3].texCoord[2][1], 1.0f + kDmBlurTapV2);
  // Afterwards the library's depth state is back.
  EXPECT_EQ(rec().state.renderState[PL_RS_ZENABLE], 1u);
  EXPECT_EQ(rec().state.renderState[PL_RS_ZWRITEENABLE], 1u);

  // Release: the kept target is cleared through the draw list first, then
  // everything is given back.
  c->Release();
  EXPECT_FALSE(c->IsReady());
  EXPECT_FALSE(c->IsReleased());
  c->SetActive(true);  // not ready: no draw loop again
  ASSERT_GT(framesUntil([&] { return c->IsReleased(); }), 2);
  EXPECT_EQ(c->blur.kept.load(), nullptr);
  EXPECT_EQ(c->Task(), nullptr);
  c->SetActive(true);  // released: nothing
  EXPECT_EQ(c->Task(), nullptr);
  plDeviceRecordClear(device);
  fullFrame();
  EXPECT_TRUE(rec().draws.empty());

  kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
  main.Release();
  ASSERT_GT(framesUntil([&] { return main.IsReleased(); }), 0);
  expectNothingLeft();

  // It can be set up again after the release, at another size: the quad's
  // half texel follows.
  c->captureWidth = 512;
  EXPECT_EQ(c->Init(), 1);
  EXPECT_FLOAT_EQ(c->quad.vertices[3].u, 1.0f + 0.5f / 512);
  ASSERT_GT(framesUntil([&] { return c->IsReady(); }), 0);
  c->Release();
  ASSERT_GT(framesUntil([&] { return c->IsReleased(); }), 0);
  expectNothingLeft();
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
}

TEST_F(CaptureTest, QuadPassQueuedAsACommandOrATaskOrHidden) {
  er::script::CRenderTexObject tex;
  tex.width = 16;
  tex.height = 16;
  tex.Create();
  ASSERT_GT(framesUntil([&] { return tex.IsReady(); }), 0);
  dmScreenQuad quad;
  dmScreenQuad::Draw(&quad);  // not ready: nothing
  dmScreenQuad::Init(&quad);
  EXPECT_EQ(quad.pass.batch.srcFactor, 770u);
  EXPECT_EQ(quad.pass.batch.dstFactor, 771u);
  EXPECT_EQ(quad.pass.batch.equation, 32774u);
  quad.SetTarget(tex.Target());
  const struct {
    uint32_t flags;
    size_t draws;
  } cases[] = {{kDmQuadReady, 1}, {kDmQuadReady | kDmQuadAsCommand, 1}, {kDmQuadReady | kDmQuadHidden, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    quad.flags = c.flags;
    quad.drawKey = kKyDrawKeyFirst;
    dmScreenQuad::Draw(&quad);
    // The copy is drawn: changing the quad afterwards changes nothing.
    quad.vertices[0].x = 5.0f;
    plDeviceRecordClear(device);
    fullFrame();
    ASSERT_EQ(rec().draws.size(), c.draws);
    if (c.draws) {
      EXPECT_EQ(rec().draws[0].vertices[0].position[0], 0.0f);
      EXPECT_EQ(rec().draws[0].state.texture[0], plResourceHandle(tex.Target()->texture[0]));
    }
    quad.vertices[0].x = 0.0f;
  }
  tex.Release();
  ASSERT_GT(framesUntil([&] { return tex.IsReleased(); }), 0);
}

}  // namespace
