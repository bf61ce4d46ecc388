// The OpenGL device on a private Xvfb server (software rendering), checked by
// reading pixels back: the primitive drawer's 2D quads, textures from DDS
// fixtures with blending and the alpha test, a render-target round trip, and
// the same draw list giving the same states as on the recording device.
// Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxStreakDraw.h"
#include "graphics/qxTexture.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/harness/sdlLeakSuppressions.h"
#include "tests/support/harness/glDisplay.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

GlTestDisplay gDisplay;

class QxGlDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gDisplay.start(); }
  static void TearDownTestSuite() { gDisplay.stop(); }

  // A device on an OpenGL window (gl) or a headless one.
  PlDevice* makeDevice(bool gl, PlFormat backBuffer = PL_FMT_UNKNOWN) {
    if (gl) window = glTestWindow("GL device test", kWidth, kHeight);
    PlPresentParams p = glTestPresentParams(gl ? window : 0, kWidth, kHeight);
    p.backBufferFormat = backBuffer;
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
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(glReadBackBuffer(device, &px, &w, &h));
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
// 0x80), the right half's 0xC0 red passes and blends over the blue clear. A
// back buffer of the desktop's format (drawn straight into the window) keeps
// no alpha; one with alpha (a framebuffer of its own) blends it too.
TEST_F(QxGlDraw, TexturedQuadFromPlainDdsWithBlendAndAlphaTest) {
  DdsFixture f;
  f.format = PL_FMT_A8R8G8B8;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t argb = x < 2 ? 0x40FFFFFFu : 0xC0FF0000u;
      for (int k = 0; k < 4; ++k) f.data.push_back(uint8_t(argb >> (8 * k)));
    }
  const std::vector<uint8_t> dds = ddsWrite(f);
  struct Case {
    PlFormat backBuffer;
    uint32_t blended;  // 0.75 red over blue; alpha 0.75² + 0.25 where kept
  };
  for (const Case& c : {Case{PL_FMT_UNKNOWN, 0xFFC0003Fu}, Case{PL_FMT_A8R8G8B8, 0xD0C0003Fu}}) {
    SCOPED_TRACE(c.backBuffer);
    if (c.backBuffer != PL_FMT_UNKNOWN) {
      stop(device);
      plWindowDestroy(window);
      device = makeDevice(true, c.backBuffer);
      ASSERT_NE(device, nullptr);
      start(device);
    }
    useTexture(dds);
    qxPrim2DSetAlphaFunc(516, 0x80);
    clear(0xFF0000FF);
    texturedQuad(0, 0, 32, 32);
    const std::vector<uint32_t> px = backBuffer();
    EXPECT_EQ(px[size_t(10) * kWidth + 4], 0xFF0000FFu);  // discarded
    EXPECT_TRUE(near(px[size_t(10) * kWidth + 20], c.blended, 2)) << std::hex << px[size_t(10) * kWidth + 20];
    EXPECT_EQ(px[size_t(10) * kWidth + 40], 0xFF0000FFu);  // outside the quad
  }
}

// Every alpha comparison (and the test off) against reference 0x80, on
// texel columns of alpha 0x7F, 0x80 and 0x81 over a blue clear.
TEST_F(QxGlDraw, AlphaTestComparesEachWayAgainstTheReference) {
  DdsFixture f;
  f.format = PL_FMT_A8R8G8B8;
  const uint32_t alpha[4] = {0x7F, 0x80, 0x81, 0xFF};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int k = 0; k < 4; ++k) f.data.push_back(uint8_t((alpha[x] << 24 | 0xFFFFFFu) >> (8 * k)));
  useTexture(ddsWrite(f));
  struct Case {
    uint32_t compare;  // 512 never .. 519 always; 0: the test off
    bool pass[3];
  };
  const Case cases[] = {{0, {true, true, true}},     {512, {false, false, false}}, {513, {true, false, false}},
                        {514, {false, true, false}}, {515, {true, true, false}},    {516, {false, false, true}},
                        {517, {true, false, true}},  {518, {false, true, true}},    {519, {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compare);
    qxPrim2DAlphaTestEnable(c.compare != 0);
    if (c.compare) qxPrim2DSetAlphaFunc(c.compare, 0x80);
    clear(0xFF0000FF);
    texturedQuad(0, 0, 32, 32);
    const std::vector<uint32_t> px = backBuffer();
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(px[size_t(4) * kWidth + size_t(col * 8 + 4)] != 0xFF0000FFu, c.pass[col]) << "column " << col;
  }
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

// ---- like draws held and sent together ----------------------------------------------

namespace {

struct Quad {
  float x0, y0, x1, y1;
  uint32_t rgba;  // 0xRRGGBBAA
};

// One textured quad as a 4-vertex strip, inside a begin/end.
void drawQuad(const Quad& q) {
  const QX_PRIM2D_TEX_VERTEX v[4] = {{q.x0, q.y0, q.rgba, 0, 0}, {q.x1, q.y0, q.rgba, 1, 0},
                                     {q.x0, q.y1, q.rgba, 0, 1}, {q.x1, q.y1, q.rgba, 1, 1}};
  qxPrim2DDraw(QX_PRIM_MODE_STRIP, v, 4, 1.0f);
}

// A 4x4 texture of one colour (0xAARRGGBB).
std::vector<uint8_t> plainDds(uint32_t argb) {
  DdsFixture f;
  f.format = PL_FMT_A8R8G8B8;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) f.data.push_back(uint8_t(argb >> (8 * k)));
  return ddsWrite(f);
}

// Pixels that differ, with the first few named.
int differing(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  if (got.size() != want.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && n++ < 3)
      ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " is " << std::hex << got[i] << ", not "
                    << want[i];
  return n;
}

}  // namespace

// Twelve overlapping translucent quads of different colours with one state
// reach OpenGL as one draw call and give the picture they give drawn one call
// each (a read-back after each quad sends it alone): blended in their order.
TEST_F(QxGlDraw, LikeQuadsGoAsOneDrawCallAndBlendInTheirOrder) {
  useTexture(plainDds(0xFFFFFFFF));
  std::vector<Quad> quads = {{4, 4, 24, 24, 0xFF000080}, {14, 14, 34, 34, 0x0000FF80}};
  uint32_t seed = 7;
  for (int i = 0; i < 10; ++i) {
    seed = seed * 1103515245u + 12345u;
    float x = 30.0f + float(seed % 20), y = float((seed >> 8) % 34);
    quads.push_back({x, y, x + 14, y + 14, (seed & 0xFFFFFF00u) | (0x40 + (seed >> 24) % 0x80)});
  }
  uint64_t calls = 0;
  auto picture = [&](bool alone) {
    clear(0xFF000000);
    const uint64_t before = plDeviceGlDrawCalls(device);
    qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
    for (const Quad& q : quads) {
      drawQuad(q);
      if (alone) backBuffer();
    }
    qxPrimEnd();
    std::vector<uint32_t> px = backBuffer();
    calls = plDeviceGlDrawCalls(device) - before;
    return px;
  };
  const std::vector<uint32_t> reference = picture(true);
  EXPECT_EQ(calls, quads.size());
  const std::vector<uint32_t> held = picture(false);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(differing(held, reference), 0);
  // Half-alpha red, then half-alpha blue over opaque black: blue on top
  // (the other order would give 0x80 red and 0x40 blue); the back buffer,
  // of the desktop's format, keeps no alpha.
  EXPECT_TRUE(near(held[size_t(18) * kWidth + 18], 0xFF400080u, 2)) << std::hex << held[size_t(18) * kWidth + 18];
}

// A change between two like quads splits them into two draw calls, and the
// second quad shows the change exactly as when each is drawn alone. Each
// change is seen in the picture (it differs from the unchanged one), so a
// quad held across it would show.
TEST_F(QxGlDraw, StateChangeBetweenLikeQuadsSplitsThem) {
  useTexture(plainDds(0xFFFFFFFF));
  PlBaseTexture* red = nullptr;
  const std::vector<uint8_t> redDds = plainDds(0xFFFF0000);
  ASSERT_EQ(qxTextureCreateFromMemoryDefault(redDds.data(), redDds.size(), &red), 1);
  textures.push_back(red);
  struct Case {
    const char* name;
    void (*change)(PlDevice* d, PlBaseTexture* red);
  };
  const Case cases[] = {
      {"additive blend", [](PlDevice* d, PlBaseTexture*) { plDeviceSetRenderState(d, PL_RS_DESTBLEND, PL_BLEND_ONE); }},
      {"alpha reference", [](PlDevice* d, PlBaseTexture*) { plDeviceSetRenderState(d, PL_RS_ALPHAREF, 0x70); }},
      {"depth function", [](PlDevice* d, PlBaseTexture*) { plDeviceSetRenderState(d, PL_RS_ZFUNC, PL_CMP_LESS); }},
      {"colour mask", [](PlDevice* d, PlBaseTexture*) { plDeviceSetRenderState(d, PL_RS_COLORWRITEENABLE, 0x1); }},
      {"texture", [](PlDevice* d, PlBaseTexture* t) { plDeviceSetTexture(d, 0, t); }},
      {"scissor",
       [](PlDevice* d, PlBaseTexture*) {
         const PlRect r{0, 0, 20, kHeight};
         plDeviceSetScissorRect(d, &r);
         plDeviceSetRenderState(d, PL_RS_SCISSORTESTENABLE, 1);
       }},
      {"viewport",
       [](PlDevice* d, PlBaseTexture*) {
         // Pre-transformed quads keep their place; the viewport clips them.
         const PlViewport vp{20, 0, kWidth - 20, kHeight, 0.0f, 1.0f};
         plDeviceSetViewport(d, &vp);
       }},
  };
  const Quad a{0, 0, 24, 24, 0x00FF00C0}, b{12, 12, 36, 36, 0x8080FF60};
  // The drawer's end does not undo states set on the device directly.
  const PlRenderState touched[] = {PL_RS_DESTBLEND, PL_RS_ALPHAREF, PL_RS_ZFUNC, PL_RS_COLORWRITEENABLE,
                                   PL_RS_SCISSORTESTENABLE};
  uint32_t start[std::size(touched)] = {};
  for (size_t i = 0; i < std::size(touched); ++i) plDeviceGetRenderState(device, touched[i], &start[i]);
  PlViewport startViewport{};
  plDeviceGetViewport(device, &startViewport);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t calls = 0;
    auto picture = [&](bool change, bool alone) {
      for (size_t i = 0; i < std::size(touched); ++i) plDeviceSetRenderState(device, touched[i], start[i]);
      plDeviceSetViewport(device, &startViewport);
      clear(0xFF000000);
      const uint64_t before = plDeviceGlDrawCalls(device);
      qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
      drawQuad(a);
      if (alone) backBuffer();
      if (change) c.change(device, red);
      drawQuad(b);
      qxPrimEnd();
      std::vector<uint32_t> px = backBuffer();
      calls = plDeviceGlDrawCalls(device) - before;
      return px;
    };
    const std::vector<uint32_t> unchanged = picture(false, false);
    EXPECT_EQ(calls, 1u);
    const std::vector<uint32_t> reference = picture(true, true);
    const std::vector<uint32_t> held = picture(true, false);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(differing(held, reference), 0);
    EXPECT_NE(reference, unchanged);
  }
}

// Texels written between two like quads reach only the second: the first,
// already held, is drawn with the texels it was given.
TEST_F(QxGlDraw, TextureWrittenBetweenLikeQuadsReachesOnlyTheLaterOne) {
  PlTexture* t = nullptr;
  ASSERT_TRUE(plSucceeded(plDeviceCreateTexture(device, 4, 4, 1, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &t)));
  textures.push_back(t);
  auto fill = [&](uint32_t argb) {
    PlLockedRect r{};
    ASSERT_TRUE(plSucceeded(plTextureLockRect(t, 0, &r, nullptr, 0)));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &argb, 4);
    plTextureUnlockRect(t, 0);
  };
  fill(0xFFFFFFFF);
  listBytes.assign((qxTexListSize(1) + 7) / 8, 0);
  qxTexListInit(&list, 1, listBytes.data());
  qxTexInfoReadSize(&list->entries[0], t);
  qxPrimSetTexture(list, 0);
  clear(0xFF000000);
  qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
  drawQuad({0, 0, 16, 16, 0xFFFFFFFF});
  fill(0xFFFF0000);
  drawQuad({32, 0, 48, 16, 0xFFFFFFFF});
  qxPrimEnd();
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_EQ(px[size_t(8) * kWidth + 8], 0xFFFFFFFFu);
  EXPECT_EQ(px[size_t(8) * kWidth + 40], 0xFFFF0000u);
}

// A vertex ring of one quad's size: every quad is written over the one before
// in the same bytes, yet each held quad keeps its own corners.
TEST_F(QxGlDraw, HeldQuadsKeepTheirVerticesWhenTheirBufferIsWrittenOver) {
  useTexture(plainDds(0xFFFFFFFF));
  constexpr uint32_t kQuadBytes = 4 * 28;
  PlVertexBuffer* small = nullptr;
  ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, kQuadBytes, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                     PL_POOL_DEFAULT, &small)));
  qxVertexRingSet(small, kQuadBytes);
  clear(0xFF000000);
  const uint64_t before = plDeviceGlDrawCalls(device);
  qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
  for (int i = 0; i < 4; ++i) drawQuad({float(i * 16), 0, float(i * 16 + 8), 8, 0xFF0000FF});
  qxPrimEnd();
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_EQ(plDeviceGlDrawCalls(device) - before, 1u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(px[size_t(4) * kWidth + size_t(i * 16 + 4)], 0xFFFF0000u) << i;
    EXPECT_EQ(px[size_t(4) * kWidth + size_t(i * 16 + 12)], 0xFF000000u) << i;
  }
  qxVertexRingSet(ring, 0x10000);
  plRelease(small);
}

// A run of like quads far past what is held at once goes in several pieces,
// none lost and in their order: each of the 5x8 cells at the top shows the
// last quad drawn on it, and a marker quad from every stretch of the run
// shows in the bottom row.
TEST_F(QxGlDraw, LongRunOfLikeQuadsGoesInPiecesInItsOrder) {
  useTexture(plainDds(0xFFFFFFFF));
  constexpr int kQuads = 4000, kCells = 40, kMarkers = 8, kMarkerEvery = kQuads / kMarkers;
  auto colour = [](int i) { return ((uint32_t(i) * 2654435761u) & 0xFFFFFF00u) | 0xFFu; };
  auto argb = [](uint32_t rgba) { return (rgba >> 8) | (rgba << 24); };
  clear(0xFF000000);
  const uint64_t before = plDeviceGlDrawCalls(device);
  qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
  for (int i = 0; i < kQuads; ++i) {
    float x = float(i % kCells % 8 * 8), y = float(i % kCells / 8 * 8);
    if (i % kMarkerEvery == kMarkerEvery - 1) x = float(i / kMarkerEvery * 8), y = 40;
    drawQuad({x, y, x + 8, y + 8, colour(i)});
  }
  qxPrimEnd();
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_GT(plDeviceGlDrawCalls(device) - before, 1u);
  for (int cell = 0; cell < kCells; ++cell) {
    int last = kQuads - kCells + cell;
    if (last % kMarkerEvery == kMarkerEvery - 1) last -= kCells;
    EXPECT_EQ(px[size_t(cell / 8 * 8 + 4) * kWidth + size_t(cell % 8 * 8 + 4)], argb(colour(last))) << cell;
  }
  for (int m = 0; m < kMarkers; ++m)
    EXPECT_EQ(px[size_t(44) * kWidth + size_t(m * 8 + 4)], argb(colour(m * kMarkerEvery + kMarkerEvery - 1))) << m;
}

// After a present the pieces start small again (the rasteriser starts sooner)
// and every one of them reaches the picture: each 2x2 cell is its own quad.
TEST_F(QxGlDraw, PiecesStartSmallAfterAPresentAndNoneIsLost) {
  useTexture(plainDds(0xFFFFFFFF));
  constexpr int kCols = kWidth / 2, kRows = kHeight / 2;
  auto colour = [](int i) { return ((uint32_t(i + 1) * 2654435761u) & 0xFFFFFF00u) | 0xFFu; };
  auto argb = [](uint32_t rgba) { return (rgba >> 8) | (rgba << 24); };
  auto grid = [&] {
    qxPrim2DBegin(QX_PRIM2D_TEXTURED, 1);
    for (int i = 0; i < kCols * kRows; ++i) {
      float x = float(i % kCols * 2), y = float(i / kCols * 2);
      drawQuad({x, y, x + 2, y + 2, colour(i)});
    }
    qxPrimEnd();
  };
  clear(0xFF000000);
  for (int frame = 0; frame < 3; ++frame) grid();  // the pieces have grown to their full size
  ASSERT_TRUE(plSucceeded(plDevicePresent(device)));
  clear(0xFF000000);
  const uint64_t before = plDeviceGlDrawCalls(device);
  grid();
  const std::vector<uint32_t> px = backBuffer();
  EXPECT_GE(plDeviceGlDrawCalls(device) - before, 3u);
  int wrong = 0;
  for (int i = 0; i < kCols * kRows; ++i) {
    uint32_t got = px[size_t(i / kCols * 2 + 1) * kWidth + size_t(i % kCols * 2 + 1)];
    if (got != argb(colour(i)) && wrong++ < 5) ADD_FAILURE() << "quad " << i << " shows " << std::hex << got;
  }
}

// Held strips and fans reach OpenGL as one list of triangles: each triangle
// keeps the facing its strip or fan gives it. Five-vertex strips (their
// second triangle is turned) and fans, all facing one way, drawn with each
// cull mode: held, the picture is the one they give drawn one call each,
// and a cull mode that hides them leaves nothing drawn.
TEST_F(QxGlDraw, HeldStripsAndFansKeepEachTrianglesFacing) {
  struct Vertex {
    float x, y, z, rhw;
    uint32_t argb;
  };
  // Three strips and three fans, clockwise on the screen, in a row each.
  std::vector<std::vector<Vertex>> strips, fans;
  for (int i = 0; i < 3; ++i) {
    const float x = 2.0f + 20.0f * float(i);
    const uint32_t c = 0xFF000000u | (0x50u << (8 * i));
    strips.push_back({{x, 2, 0, 1, c}, {x + 8, 2, 0, 1, c}, {x, 12, 0, 1, c}, {x + 8, 12, 0, 1, c}, {x, 22, 0, 1, c}});
    fans.push_back({{x + 8, 26, 0, 1, c}, {x + 16, 30, 0, 1, c}, {x + 12, 40, 0, 1, c}, {x + 4, 40, 0, 1, c},
                    {x, 30, 0, 1, c}});
  }
  auto draw = [&](uint32_t cull, bool alone) {
    plDeviceSetVertexShader(device, nullptr);
    plDeviceSetPixelShader(device, nullptr);
    plDeviceSetTexture(device, 0, nullptr);
    plDeviceSetFVF(device, PL_FVF_XYZRHW | PL_FVF_DIFFUSE);
    plDeviceSetRenderState(device, PL_RS_ZENABLE, 0);
    plDeviceSetRenderState(device, PL_RS_ALPHABLENDENABLE, 0);
    plDeviceSetRenderState(device, PL_RS_ALPHATESTENABLE, 0);
    plDeviceSetRenderState(device, PL_RS_CULLMODE, cull);
    clear(0xFF000000);
    const uint64_t before = plDeviceGlDrawCalls(device);
    for (const auto* set : {&strips, &fans}) {
      const PlPrimitiveType type = set == &strips ? PL_PT_TRIANGLESTRIP : PL_PT_TRIANGLEFAN;
      for (const auto& v : *set) {
        plDeviceDrawPrimitiveUP(device, type, uint32_t(v.size() - 2), v.data(), sizeof(Vertex));
        if (alone) backBuffer();
      }
    }
    std::vector<uint32_t> px = backBuffer();
    return std::make_pair(px, plDeviceGlDrawCalls(device) - before);
  };
  const std::vector<uint32_t> empty(size_t(kWidth) * kHeight, 0xFF000000u);
  for (uint32_t cull : {uint32_t(PL_CULL_NONE), uint32_t(PL_CULL_CW), uint32_t(PL_CULL_CCW)}) {
    SCOPED_TRACE(cull);
    const auto [reference, aloneCalls] = draw(cull, true);
    const auto [held, heldCalls] = draw(cull, false);
    EXPECT_EQ(aloneCalls, 6u);
    EXPECT_EQ(heldCalls, 2u);  // the strips, then the fans
    EXPECT_EQ(differing(held, reference), 0);
    // Clockwise triangles are hidden by clockwise culling only.
    EXPECT_EQ(held == empty, cull == PL_CULL_CW);
  }
}

// The streak executor's own shaders reach the OpenGL device as bytecode: its
// quads show the texture on stage 0 (the frame copy) times their colour, a
// white quad the texture as it is and a grey one at half, over the black
// clear.
TEST_F(QxGlDraw, StreakShowsTheTextureOnStageZeroTimesItsColour) {
  DdsFixture f;
  f.format = PL_FMT_A8R8G8B8;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) f.data.push_back(uint8_t(0xFF40C080u >> (8 * k)));
  const std::vector<uint8_t> dds = ddsWrite(f);
  PlBaseTexture* t = nullptr;
  ASSERT_EQ(qxTextureCreateFromMemoryDefault(dds.data(), dds.size(), &t), 1);
  textures.push_back(t);
  plDeviceSetTexture(device, 0, t);
  clear(0xFF000000);
  auto quad = [](float x0, float x1, uint32_t argb) {
    return std::vector<KY_SCREEN_VERTEX>{{x0, 8, 0, 1, argb, 0, 0},
                                         {x1, 8, 0, 1, argb, 1, 0},
                                         {x0, 40, 0, 1, argb, 0, 1},
                                         {x1, 40, 0, 1, argb, 1, 1}};
  };
  KY_MATRIX m{};
  for (const auto& v : {quad(4, 28, 0xFFFFFFFFu), quad(32, 56, 0xFF808080u)}) {
    KY_STREAK_BLOCK block{&m, 4, v.data(), 1, 0, 0, 1, 0, 0};
    KY_DRAW_CMD cmd{};
    cmd.data = &block;
    qxStreakDraw(&cmd, 0, 0);
  }
  const std::vector<uint32_t> px = backBuffer();
  qxStreakShadersRelease();
  EXPECT_TRUE(near(px[size_t(20) * kWidth + 12], 0xFF40C080u, 2)) << std::hex << px[size_t(20) * kWidth + 12];
  EXPECT_TRUE(near(px[size_t(20) * kWidth + 44], 0xFF206040u, 2)) << std::hex << px[size_t(20) * kWidth + 44];
  EXPECT_EQ(px[size_t(44) * kWidth + 12], 0xFF000000u);
}
