// Render-texture and shader objects on the headless device: the formats of
// the two kinds of target, Size before and after the request ran, refused
// second creations, and the shader pair made, applied and released.
#include <gtest/gtest.h>

#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmScreenCapture.h"
#include "ui/erRenderTexObject.h"

using er::script::CRenderTexObject;
using er::script::CShaderObject;

namespace {

class RenderTexObjectTest : public uitest::ResourceHarness {};

TEST_F(RenderTexObjectTest, ScreenOrFixedFormatWithOrWithoutDepth) {
  // A screen format that differs from the fixed one shows which was taken.
  kyScreen.backBufferFormat = PL_FMT_A8R8G8B8;
  kyScreen.depthFormat = PL_FMT_D24S8;
  const struct {
    uint8_t withDepth, screenFormat;
    PlFormat colour;
    int32_t depth;
    uint32_t flags;
  } cases[] = {
      {0, 0, PL_FMT_X8R8G8B8, kKyNoDepth, 1},
      {1, 1, PL_FMT_A8R8G8B8, PL_FMT_D24S8, 33},
      {0, 1, PL_FMT_A8R8G8B8, kKyNoDepth, 1},
      {1, 0, PL_FMT_X8R8G8B8, PL_FMT_D24S8, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.withDepth) * 2 + c.screenFormat);
    CRenderTexObject t;
    t.width = 96;
    t.height = 48;
    t.withDepth = c.withDepth;
    t.screenFormat = c.screenFormat;
    ASSERT_TRUE(t.Create());
    ASSERT_NE(t.PollTask(), nullptr);
    EXPECT_EQ(t.PollTask()->userB, 12u);
    EXPECT_FALSE(t.Create());  // held: refused
    // Size waits for the request, though width and height are set.
    EXPECT_EQ(t.Size().width, 0);
    EXPECT_EQ(t.Size().height, 0);
    ASSERT_EQ(framesUntil([&] { return t.IsReady(); }), 2);
    EXPECT_EQ(t.PollTask(), nullptr);
    EXPECT_EQ(t.Size().width, 96);
    EXPECT_EQ(t.Size().height, 48);

    const KY_RENDER_TARGET_ENTRY* e = kyRenderTargetRegistryEntry(kyRenderTargetRegistryCount() - 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->record, t.Target());
    EXPECT_EQ(e->count, 1);
    EXPECT_EQ(e->formats[0], c.colour);
    EXPECT_EQ(e->depthFormat, c.depth);
    EXPECT_EQ(e->creationFlags, c.flags);
    EXPECT_NE(t.Target()->texture[0], nullptr);
    EXPECT_EQ(t.Target()->depth != nullptr, c.withDepth != 0);

    EXPECT_FALSE(t.Create());  // ready: refused
    t.Release();
    EXPECT_FALSE(t.IsReady());
    EXPECT_FALSE(t.IsReleased());
    EXPECT_EQ(t.Size().width, 0);
    t.Release();  // not ready: nothing more
    ASSERT_EQ(framesUntil([&] { return t.IsReleased(); }), 2);
    expectNothingLeft();
  }
}

TEST_F(RenderTexObjectTest, ShaderPairIsMadeAppliedOnlyWhenReadyAndReleased) {
  const DM_SHADER_CODE code = dmBlurShaderCode();
  ASSERT_NE(code.vertexCode, nullptr);
  ASSERT_NE(code.pixelCode, nullptr);
  const uint32_t vs0 = plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER);
  const uint32_t ps0 = plDeviceLiveCount(device, PL_RTYPE_PIXELSHADER);
  CShaderObject s;
  s.SetCode(code.vertexCode, code.vertexSize, code.pixelCode, code.pixelSize);
  s.Apply();  // released: nothing
  ASSERT_TRUE(s.Load());
  EXPECT_FALSE(s.Load());
  // Loading: Apply changes no device state.
  plDeviceSetVertexShader(device, nullptr);
  plDeviceSetPixelShader(device, nullptr);
  s.Apply();
  EXPECT_EQ(rec().state.vertexShader.handle, 0u);
  EXPECT_EQ(rec().state.pixelShader.handle, 0u);

  ASSERT_EQ(framesUntil([&] { return s.IsReady(); }), 2);
  ASSERT_NE(s.VertexShader(), nullptr);
  ASSERT_NE(s.PixelShader(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), vs0 + 1);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_PIXELSHADER), ps0 + 1);
  s.Apply();
  EXPECT_EQ(rec().state.vertexShader.handle, plResourceHandle(s.VertexShader()));
  EXPECT_EQ(rec().state.pixelShader.handle, plResourceHandle(s.PixelShader()));
  plDeviceSetVertexShader(device, nullptr);
  plDeviceSetPixelShader(device, nullptr);

  s.Release();
  s.Apply();  // releasing: nothing
  EXPECT_EQ(rec().state.vertexShader.handle, 0u);
  ASSERT_EQ(framesUntil([&] { return s.IsReleased(); }), 2);
  expectNothingLeft();
}

TEST_F(RenderTexObjectTest, RefusedShaderCodeLeavesTheShadersNull) {
  plDebugCaptureBegin();
  const uint8_t junk[16] = {1, 2, 3, 4};
  CShaderObject s;
  s.SetCode(junk, sizeof junk, nullptr, 0);
  ASSERT_TRUE(s.Load());
  // Ready means only that the request ran: the owner checks what it wrote.
  ASSERT_EQ(framesUntil([&] { return s.IsReady(); }), 2);
  EXPECT_EQ(s.VertexShader(), nullptr);
  EXPECT_EQ(s.PixelShader(), nullptr);
  EXPECT_NE(plDebugCaptureEnd().find("refused"), std::string::npos);
  s.Release();
  ASSERT_EQ(framesUntil([&] { return s.IsReleased(); }), 2);
  expectNothingLeft();
}

}  // namespace
