// The OpenGL device on a private Xvfb server (software rendering), checked by
// reading pixels back: the primitive drawer's 2D quads, textures from DDS
// fixtures with blending and the alpha test, a render-target round trip, and
// the same draw list giving the same states as on the recording device.
// Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxTexture.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/ddsWriter.h"
#include "tests/support/sdlLeakSuppressions.h"
#include "tests/support/glDisplay.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

GlTestDisplay gDisplay;

class QxGlDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gDisplay.start(); }
  static void TearDownTestSuite() { gDisplay.stop(); }

  // A device on an OpenGL window (gl) or a headless one.
  PlDevice* makeDevice(bool gl) {
    if (gl) window = glTestWindow("GL device test", kWidth, kHeight);
    PlPresentParams p = glTestPresentParams(gl ? window : 0, kWidth, kHeight);
    PlDevice* d = nullptr;
    if (plFailed(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &p, &d))) return nullptr;
    params = p;
    return d;
  }

  void SetUp() override {
    plHeadlessConfigReset();
    if (!gDisplay.up()) GTEST_SKIP() << "no X server for the OpenGL device";
    device = makeDevice(true);
    ASSERT_NE(device, nullptr);
    if (!plDeviceIsOpenGl(device)) GTEST_SKIP() << "no OpenGL 3.3 core context";
    start(device);
  }

  void start(PlDevice* d) {
    ASSERT_EQ(qxInit(d, &params, 4, 4), 0);
    // A projection as the game sets one: view depth 1 lies inside the depth range.
    QX_MATRIX p;
    qxMatrixPerspective(&p, 8191, 16.0f / 9.0f, 0.5f, 10000.0f);
    qxSetProjection(&p, QX_PROJ_PERSPECTIVE);
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    ASSERT_EQ(qxPrimResourcesCreate(), 0);
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(d, 0x10000, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ring)));
    qxVertexRingSet(ring, 0x10000);
  }

  void stop(PlDevice*& d) {
    if (!d) return;
    qxPrimResourcesRelease();
    qxVertexRingSet(nullptr, 0);
    plRelease(ring);
    ring = nullptr;
    for (PlBaseTexture* t : textures) plRelease(t);
    textures.clear();
    plDeviceRelease(d);
    d = nullptr;
  }

  void TearDown() override {
    stop(device);
    if (window) plWindowDestroy(window);
    window = 0;
    qxPrimStateReset();
    plHeadlessConfigReset();
  }

  void clear(uint32_t argb) { plDeviceClear(device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, argb, 1.0f, 0); }

  std::vector<uint32_t> backBuffer() {
    PlSurface* bb = nullptr;
    plDeviceGetBackBuffer(device, &bb);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(plDeviceGlReadPixels(device, bb, &px, &w, &h));
    plRelease(bb);
    EXPECT_EQ(w, uint32_t(kWidth));
    EXPECT_EQ(h, uint32_t(kHeight));
    return px;
  }

  // A textured 2D quad over [x0, x1) x [y0, y1) showing the whole texture.
  void texturedQuad(float x0, float y0, float x1, float y1) {
    const QX_PRIM2D_TEX_VERTEX q[4] = {{x0, y0, 0xFFFFFFFF, 0, 0}, {x1, y0, 0xFFFFFFFF, 1, 0},
                                       {x0, y1, 0xFFFFFFFF, 0, 1}, {x1, y1, 0xFFFFFFFF, 1, 1}};
    qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
    qxPrim2DDraw(QX_PRIM_MODE_STRIP, q, 4, 1.0f);
    qxPrimEnd();
  }

  void colourQuad(float x0, float y0, float x1, float y1, uint32_t rgba) {
    const QX_PRIM2D_VERTEX q[6] = {{x0, y0, rgba}, {x1, y0, rgba}, {x0, y1, rgba},
                                   {x1, y0, rgba}, {x1, y1, rgba}, {x0, y1, rgba}};
    qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
    qxPrim2DDraw(QX_PRIM_MODE_LIST, q, 6, 1.0f);
    qxPrimEnd();
  }

  // Puts a texture made from DDS bytes into a one-entry list for the drawer.
  void useTexture(const std::vector<uint8_t>& dds) {
    PlBaseTexture* t = nullptr;
    ASSERT_EQ(qxTextureCreateFromMemoryDefault(dds.data(), dds.size(), &t), 1);
    textures.push_back(t);
    listBytes.assign((qxTexListSize(1) + 7) / 8, 0);
    qxTexListInit(&list, 1, listBytes.data());
    qxTexInfoReadSize(&list->entries[0], t);
    qxPrimSetTexture(list, 0);
  }

  PlPresentParams params{};
  PlWindowHandle window = 0;
  PlDevice* device = nullptr;
  PlVertexBuffer* ring = nullptr;
  std::vector<PlBaseTexture*> textures;
  std::vector<uint64_t> listBytes;
  QX_TEXLIST* list = nullptr;
};

bool near(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 32; s += 8) {
    int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d < -tol || d > tol) return false;
  }
  return true;
}

}  // namespace

// A caller's quad (10, 20)-(30, 40) reaches the device half a pixel up and
// left and covers exactly pixels 10..29 x 20..39 in its colour.
TEST_F(QxGlDraw, Quad2DLandsOnExactPixels) {
  clear(0xFF000000);
  colourQuad(10, 20, 30, 40, 0xFF8040FF);  // 0xRRGGBBAA
  const std::vector<uint32_t> px = backBuffer();
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 20 && y < 40;
      uint32_t want = inside ? 0xFFFF8040u : 0xFF000000u;
      if (px[size_t(y) * kWidth + x] != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << px[size_t(y) * kWidth + x];
    }
  EXPECT_EQ(wrong, 0);
}

// A 4x4 DDS texture: the left half's alpha 0x40 fails the test (greater than
// 0x80), the right half's 0xC0 red passes and blends over the blue clear.
TEST_F(QxGlDraw, TexturedQuadFromPlainDdsWithBlendAndAlphaTest) {
  DdsFixture f;
  f.format = PL_FMT_A8R8G8B8;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t argb = x < 2 ? 0x40FFFFFFu : 0xC0FF0000u;
      for (int k = 0; k < 4; ++k) f.data.push_back(uint8_t(argb >> (8 * k)));
    }
  useTexture(ddsWrite(f));
  qxPrim2DSetAlphaFunc(516, 0x80);
  clear(0xFF0000FF);
  texturedQuad(0, 0, 32, 32);
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_EQ(px[size_t(10) * kWidth + 4], 0xFF0000FFu);  // discarded
  // Colour and alpha both blend: 0.75 red over blue, alpha 0.75² + 0.25.
  EXPECT_TRUE(near(px[size_t(10) * kWidth + 20], 0xD0C0003Fu, 2)) << std::hex << px[size_t(10) * kWidth + 20];
  EXPECT_EQ(px[size_t(10) * kWidth + 40], 0xFF0000FFu);  // outside the quad
}

// One DXT1 block in its 1-bit alpha mode: columns 0-1 transparent (index 3),
// columns 2-3 red (colour 1), so the alpha test leaves the left half alone.
TEST_F(QxGlDraw, TexturedQuadFromBlockCompressedDds) {
  DdsFixture f;
  f.format = PL_FMT_DXT1;
  uint32_t indices = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) indices |= uint32_t(x < 2 ? 3 : 1) << (2 * (y * 4 + x));
  const uint16_t c0 = 0x001F, c1 = 0xF800;  // c0 <= c1: three colours and transparent
  f.data = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
  useTexture(ddsWrite(f));
  clear(0xFF00FF00);
  texturedQuad(0, 0, 32, 32);
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_EQ(px[size_t(16) * kWidth + 4], 0xFF00FF00u);
  EXPECT_EQ(px[size_t(16) * kWidth + 28], 0xFFFF0000u);
}

// Draw into a texture, then sample it on the back buffer: the red band drawn
// at the target's top shows at the top, the rest is the target's clear colour.
TEST_F(QxGlDraw, RenderTargetRoundTrip) {
  PlTexture* rt = nullptr;
  ASSERT_TRUE(plSucceeded(plDeviceCreateTexture(device, 16, 16, 1, PL_USAGE_RENDERTARGET, PL_FMT_A8R8G8B8,
                                                PL_POOL_DEFAULT, &rt)));
  PlSurface* level = nullptr;
  PlSurface* bb = nullptr;
  plTextureGetSurfaceLevel(rt, 0, &level);
  plDeviceGetBackBuffer(device, &bb);
  plDeviceSetRenderTarget(device, 0, level);
  clear(0xFF00FF00);
  colourQuad(0, 0, 16, 4, 0xFF0000FF);
  plDeviceSetRenderTarget(device, 0, bb);
  clear(0xFF000000);
  QX_TEXINFO entry{};
  listBytes.assign((qxTexListSize(1) + 7) / 8, 0);
  qxTexListInit(&list, 1, listBytes.data());
  qxTexInfoReadSize(&list->entries[0], rt);
  qxPrimSetTexture(list, 0);
  texturedQuad(0, 0, 32, 32);  // twice the size, point sampled
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_EQ(px[size_t(2) * kWidth + 5], 0xFFFF0000u);
  EXPECT_EQ(px[size_t(7) * kWidth + 5], 0xFFFF0000u);
  EXPECT_EQ(px[size_t(9) * kWidth + 5], 0xFF00FF00u);
  EXPECT_EQ(px[size_t(30) * kWidth + 30], 0xFF00FF00u);
  EXPECT_EQ(px[size_t(40) * kWidth + 40], 0xFF000000u);
  (void)entry;
  plRelease(level);
  plRelease(bb);
  plRelease(rt);
}

namespace {

// A draw list touching the states the backend maps.
void drawList(PlDevice* d, QX_TEXLIST* list) {
  const QX_PRIM2D_VERTEX tri[3] = {{1, 1, 0xFFFFFFFF}, {9, 1, 0xFFFFFFFF}, {1, 9, 0xFFFFFFFF}};
  qxPrim2DBegin(QX_PRIM2D_COLOR, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, tri, 3, 1.0f);
  qxPrimEnd();
  qxPrim2DSetBlendFunc(1, 1, 32774);  // one, one, add
  qxPrim2DSetAlphaFunc(518, 0x20);     // greater-or-equal
  qxPrim2DDepthTestEnable(0);
  qxPrimSetTexture(list, 0);
  qxPrimSetTextureMode(0, 0, 1, 0);
  const QX_PRIM2D_TEX_VERTEX q[3] = {{0, 0, 0xFFFFFFFF, 0, 0}, {8, 0, 0xFFFFFFFF, 1, 0}, {0, 8, 0xFFFFFFFF, 0, 1}};
  qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_CW);
  plDeviceSetRenderState(d, PL_RS_FILLMODE, PL_FILL_WIREFRAME);
  plDeviceSetRenderState(d, PL_RS_COLORWRITEENABLE, 0x7);
  plDeviceSetRenderState(d, PL_RS_SCISSORTESTENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_SEPARATEALPHABLENDENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_SRCBLENDALPHA, PL_BLEND_ZERO);
  plDeviceSetRenderState(d, PL_RS_DESTBLENDALPHA, PL_BLEND_INVSRCALPHA);
  plDeviceSetRenderState(d, PL_RS_BLENDOPALPHA, PL_BLENDOP_REVSUBTRACT);
  plDeviceSetSamplerState(d, 0, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  PlViewport vp{2, 3, 40, 30, 0.25f, 0.75f};
  plDeviceSetViewport(d, &vp);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, q, 3, 1.0f);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_CCW);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 1);
  plDeviceSetRenderState(d, PL_RS_ZFUNC, PL_CMP_GREATER);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 0);
  qxPrim2DDraw(QX_PRIM_MODE_LIST, q, 3, 1.0f);
  qxPrimEnd();
}

// What the recording device's state says OpenGL must hold.
PlGlAppliedState expected(const PlDrawRecord& r) {
  const uint32_t* rs = r.state.renderState;
  PlGlAppliedState s{};
  s.alphaBlendEnable = rs[PL_RS_ALPHABLENDENABLE] != 0;
  s.srcBlend = rs[PL_RS_SRCBLEND];
  s.destBlend = rs[PL_RS_DESTBLEND];
  s.blendOp = rs[PL_RS_BLENDOP];
  bool separate = rs[PL_RS_SEPARATEALPHABLENDENABLE] != 0;
  s.srcBlendAlpha = separate ? rs[PL_RS_SRCBLENDALPHA] : s.srcBlend;
  s.destBlendAlpha = separate ? rs[PL_RS_DESTBLENDALPHA] : s.destBlend;
  s.blendOpAlpha = separate ? rs[PL_RS_BLENDOPALPHA] : s.blendOp;
  s.zEnable = rs[PL_RS_ZENABLE] != 0;
  s.zFunc = rs[PL_RS_ZFUNC];
  s.zWriteEnable = rs[PL_RS_ZWRITEENABLE] != 0;
  s.cullMode = rs[PL_RS_CULLMODE];
  s.fillMode = rs[PL_RS_FILLMODE];
  s.colorWriteEnable = rs[PL_RS_COLORWRITEENABLE] & 0xF;
  s.scissorTestEnable = rs[PL_RS_SCISSORTESTENABLE] != 0;
  s.stencilEnable = rs[PL_RS_STENCILENABLE] != 0;
  s.alphaTestEnable = rs[PL_RS_ALPHATESTENABLE] != 0;
  s.alphaFunc = s.alphaTestEnable ? rs[PL_RS_ALPHAFUNC] : 0;
  s.alphaRef = s.alphaTestEnable ? rs[PL_RS_ALPHAREF] : 0;
  s.viewport = r.state.viewport;
  s.addressU = r.state.samplerState[0][PL_SAMP_ADDRESSU];
  s.addressV = r.state.samplerState[0][PL_SAMP_ADDRESSV];
  s.magFilter = r.state.samplerState[0][PL_SAMP_MAGFILTER];
  s.minFilter = r.state.samplerState[0][PL_SAMP_MINFILTER];
  s.mipFilter = r.state.samplerState[0][PL_SAMP_MIPFILTER];
  return s;
}

void collect(const PlGlAppliedState& s, void* user) { static_cast<std::vector<PlGlAppliedState>*>(user)->push_back(s); }

}  // namespace

TEST_F(QxGlDraw, SameDrawListGivesTheSameStatesAsTheRecordingDevice) {
  DdsFixture f;
  useTexture(ddsWrite(f));
  std::vector<PlGlAppliedState> applied;
  plDeviceGlSetDrawObserver(device, collect, &applied);
  drawList(device, list);
  plDeviceGlSetDrawObserver(device, nullptr, nullptr);
  stop(device);

  PlDevice* headless = makeDevice(false);
  ASSERT_NE(headless, nullptr);
  ASSERT_FALSE(plDeviceIsOpenGl(headless));
  start(headless);
  DdsFixture f2;
  useTexture(ddsWrite(f2));
  qxPrimStateReset();
  drawList(headless, list);
  const std::vector<PlDrawRecord> draws = plDeviceRecord(headless).draws;
  stop(headless);

  ASSERT_EQ(applied.size(), draws.size());
  ASSERT_EQ(draws.size(), 3u);
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    const PlGlAppliedState want = expected(draws[i]);
    const PlGlAppliedState& got = applied[i];
    EXPECT_EQ(got.alphaBlendEnable, want.alphaBlendEnable);
    if (want.alphaBlendEnable) {
      EXPECT_EQ(got.srcBlend, want.srcBlend);
      EXPECT_EQ(got.destBlend, want.destBlend);
      EXPECT_EQ(got.blendOp, want.blendOp);
      EXPECT_EQ(got.srcBlendAlpha, want.srcBlendAlpha);
      EXPECT_EQ(got.destBlendAlpha, want.destBlendAlpha);
      EXPECT_EQ(got.blendOpAlpha, want.blendOpAlpha);
    }
    EXPECT_EQ(got.zEnable, want.zEnable);
    if (want.zEnable) {
      EXPECT_EQ(got.zFunc, want.zFunc);
    }
    EXPECT_EQ(got.zWriteEnable, want.zWriteEnable);
    EXPECT_EQ(got.cullMode, want.cullMode);
    EXPECT_EQ(got.fillMode, want.fillMode);
    EXPECT_EQ(got.colorWriteEnable, want.colorWriteEnable);
    EXPECT_EQ(got.scissorTestEnable, want.scissorTestEnable);
    EXPECT_EQ(got.stencilEnable, want.stencilEnable);
    EXPECT_EQ(got.alphaTestEnable, want.alphaTestEnable);
    EXPECT_EQ(got.alphaFunc, want.alphaFunc);
    EXPECT_EQ(got.alphaRef, want.alphaRef);
    EXPECT_EQ(got.viewport.x, want.viewport.x);
    EXPECT_EQ(got.viewport.y, want.viewport.y);
    EXPECT_EQ(got.viewport.width, want.viewport.width);
    EXPECT_EQ(got.viewport.height, want.viewport.height);
    EXPECT_FLOAT_EQ(got.viewport.minZ, want.viewport.minZ);
    EXPECT_FLOAT_EQ(got.viewport.maxZ, want.viewport.maxZ);
    if (draws[i].state.texture[0]) {
      EXPECT_EQ(got.addressU, want.addressU);
      EXPECT_EQ(got.addressV, want.addressV);
      EXPECT_EQ(got.magFilter, want.magFilter);
      EXPECT_EQ(got.minFilter, want.minFilter);
      EXPECT_EQ(got.mipFilter, want.mipFilter);
    }
  }
}
