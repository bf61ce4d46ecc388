// The water surface's pixel shader on the OpenGL device on a private Xvfb
// server: a full-screen quad of pre-transformed vertices with the three
// textures, read back and compared with a CPU reference of the formula
// (screen copy at set 0 + (d.alpha, d.blue) x 0.01 - 0.005, times the
// vertex colour and the gradient at set 2, alpha 1), bilinear sampling
// included. Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/manager/scenery/gmWater.h"
#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"
#include "tests/support/harness/sdlLeakSuppressions.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

// One display serves the whole suite; each test opens its own window and device on it.
GlTestDisplay gDisplay;

// Texels are stored row by row. The wrap flag must agree with the address mode set on the device
// for the same texture, or the reference and the shader read different texels at the edges.
struct Image {
  int w, h;
  std::vector<uint32_t> argb;
  bool wrap;
};

// Shifts of 24, 16, 8 and 0 pick alpha, red, green and blue, and 0xFF becomes 1.0.
float channel(uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// Bilinear sample with texel centres at (i + 0.5) / size.
float sample(const Image& img, float u, float v, int shift) {
  const float x = u * float(img.w) - 0.5f, y = v * float(img.h) - 0.5f;
  // Rounding must go down, not toward zero: at u = 0 the position is -0.5, which has to give texel
  // -1 with weight 0.5.
  const float fx = std::floor(x), fy = std::floor(y);
  const float ax = x - fx, ay = y - fy;
  auto at = [&](int i, int j) {
    if (img.wrap) {
      // The remainder of a negative index is negative in C++, so the size is added before a second
      // remainder: -1 in a width of 2 becomes 1.
      i = ((i % img.w) + img.w) % img.w;
      j = ((j % img.h) + img.h) % img.h;
    } else {
      i = std::clamp(i, 0, img.w - 1);
      j = std::clamp(j, 0, img.h - 1);
    }
    return channel(img.argb[size_t(j * img.w + i)], shift);
  };
  const int i = int(fx), j = int(fy);
  const float top = at(i, j) * (1 - ax) + at(i + 1, j) * ax;
  const float bottom = at(i, j + 1) * (1 - ax) + at(i + 1, j + 1) * ax;
  return top * (1 - ay) + bottom * ay;
}

// The member order is what the vertex format in the draw call describes: position with rhw, the
// colour, then three pairs of texture coordinates. The struct's size is passed as the stride.
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float uv[3][2];
};

class WaterGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gDisplay.start(); }
  static void TearDownTestSuite() { gDisplay.stop(); }

  void SetUp() override {
    plHeadlessConfigReset();
    if (!gDisplay.up()) GTEST_SKIP() << "no X server for the OpenGL device";
    window = glTestWindow("water shader test", kWidth, kHeight);
    PlPresentParams p = glTestPresentParams(window, kWidth, kHeight);
    ASSERT_TRUE(plSucceeded(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &p, &device)));
    // The device already exists when this skips; TearDown still runs and releases it.
    if (!plDeviceIsOpenGl(device)) GTEST_SKIP() << "no OpenGL 3.3 core context";
  }
  // The textures and the shader go before the device that made them, and the device before its
  // window. The null checks cover a SetUp that stopped early.
  void TearDown() override {
    for (PlTexture* t : textures) plRelease(reinterpret_cast<PlResource*>(t));
    if (ps) plRelease(reinterpret_cast<PlResource*>(ps));
    if (device) plDeviceRelease(device);
    if (window) plWindowDestroy(window);
    plHeadlessConfigReset();
  }

  PlTexture* texture(const Image& img) {
    PlTexture* t = nullptr;
    EXPECT_TRUE(plSucceeded(plDeviceCreateTexture(device, uint32_t(img.w), uint32_t(img.h), 1, 0, PL_FMT_A8R8G8B8,
                                                  PL_POOL_MANAGED, &t)));
    if (!t) return nullptr;
    PlLockedRect r{};
    EXPECT_TRUE(plSucceeded(plTextureLockRect(t, 0, &r, nullptr, 0)));
    // Rows are copied one at a time because the locked pitch may be larger than the image's own
    // row length.
    for (int y = 0; y < img.h; ++y)
      std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch, &img.argb[size_t(y * img.w)], size_t(img.w) * 4);
    plTextureUnlockRect(t, 0);
    textures.push_back(t);
    return t;
  }

  PlWindowHandle window = 0;
  PlDevice* device = nullptr;
  PlPixelShader* ps = nullptr;
  std::vector<PlTexture*> textures;
};

TEST_F(WaterGl, TheSurfaceShaderMatchesTheFormula) {
  const GM_WATER_SHADER_CODE code = gmWaterShaderCode();
  ASSERT_NE(code.pixelCode, nullptr);
  ASSERT_TRUE(plSucceeded(plDeviceCreatePixelShader(device, code.pixelCode, code.pixelSize, &ps)));

  // The screen copy: narrow stripes, so the distortion's shift of up to a
  // pixel and a quarter shows; the distortion: four texels, one strong and
  // one weak on each axis; the gradient: four rows darkening downward.
  Image screen{256, 8, {}, false}, distort{2, 2, {}, true}, gradient{1, 4, {}, false};
  // Red has stripes two texels wide, and a screen pixel spans four texels. An undistorted read
  // therefore falls midway between a dark and a bright stripe, and the largest shift, 0.005 x 256
  // = 1.28 texels, carries it well into one of them. Green rises to 210 by the last row and still
  // fits its byte.
  for (int y = 0; y < screen.h; ++y)
    for (int x = 0; x < screen.w; ++x)
      screen.argb.push_back(0xFF000000u | uint32_t((x / 2) % 2 ? 0xF0 : 0x10) << 16 | uint32_t(y * 30) << 8 | 0x80u);
  // Only alpha and blue matter here: 0xFF shifts by +0.005, 0 by -0.005, and 0x80 hardly at all.
  distort.argb = {0xFF0000FFu, 0x00000000u, 0x80000040u, 0xFF000000u};
  gradient.argb = {0xFFFFFFFFu, 0xFFC0C0C0u, 0xFF808080u, 0xFF404040u};
  PlTexture* t[3] = {texture(screen), texture(distort), texture(gradient)};
  for (PlTexture* x : t) ASSERT_NE(x, nullptr);

  const uint32_t vertexColour = 0xFFFFE0C0u;  // a, r, g, b
  // The half-pixel offset makes the coordinate at pixel x equal (x + 0.5) / width, the same value
  // the reference loop computes.
  const float l = -0.5f, r = float(kWidth) - 0.5f, top = -0.5f, bottom = float(kHeight) - 0.5f;
  const Vertex quad[4] = {
      {l, top, 0.0125f, 1.0f, vertexColour, {{0, 0}, {0, 0}, {0.5f, 0}}},
      {r, top, 0.0125f, 1.0f, vertexColour, {{1, 0}, {1, 0}, {0.5f, 0}}},
      {l, bottom, 0.0125f, 1.0f, vertexColour, {{0, 1}, {0, 1}, {0.5f, 1}}},
      {r, bottom, 0.0125f, 1.0f, vertexColour, {{1, 1}, {1, 1}, {0.5f, 1}}},
  };

  plDeviceBeginScene(device);
  plDeviceClear(device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  plDeviceSetRenderState(device, PL_RS_ZENABLE, 0);
  plDeviceSetRenderState(device, PL_RS_CULLMODE, PL_CULL_NONE);
  // Blending and fog are off so that the target holds the shader's own output.
  plDeviceSetRenderState(device, PL_RS_ALPHABLENDENABLE, 0);
  plDeviceSetRenderState(device, PL_RS_FOGENABLE, 0);
  for (uint32_t s = 0; s < 3; ++s) {
    plDeviceSetTexture(device, s, reinterpret_cast<PlBaseTexture*>(t[s]));
    // Only the distortion at stage 1 repeats, matching the wrap flags of the three images.
    const uint32_t address = s == 1 ? PL_TADDRESS_WRAP : PL_TADDRESS_CLAMP;
    plDeviceSetSamplerState(device, s, PL_SAMP_ADDRESSU, address);
    plDeviceSetSamplerState(device, s, PL_SAMP_ADDRESSV, address);
    plDeviceSetSamplerState(device, s, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
    plDeviceSetSamplerState(device, s, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
    plDeviceSetSamplerState(device, s, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
  }
  plDeviceSetPixelShader(device, ps);
  // 0x300 declares the three texture coordinate sets of Vertex.
  plDeviceSetFVF(device, PL_FVF_XYZRHW | PL_FVF_DIFFUSE | 0x300u);
  ASSERT_TRUE(plSucceeded(plDeviceDrawPrimitiveUP(device, PL_PT_TRIANGLESTRIP, 2, quad, sizeof(Vertex))));
  plDeviceEndScene(device);

  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(glReadBackBuffer(device, &px, &w, &h));
  // The size is checked before the loop, which indexes the pixels by kWidth and kHeight.
  ASSERT_EQ(w, uint32_t(kWidth));
  ASSERT_EQ(h, uint32_t(kHeight));

  int worst = 0, shifted = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float u = (float(x) + 0.5f) / float(kWidth), v = (float(y) + 0.5f) / float(kHeight);
      const float du = sample(distort, u, v, 24) * 0.01f - 0.005f;  // alpha
      const float dv = sample(distort, u, v, 0) * 0.01f - 0.005f;   // blue
      // The gradient's texels are grey, so its red channel serves for all three colours.
      const float g = sample(gradient, 0.5f, v, 16);
      const uint32_t got = px[size_t(y * kWidth + x)];
      for (int shift : {16, 8, 0}) {
        const float want = sample(screen, u + du, v + dv, shift) * channel(vertexColour, shift) * g;
        const float plain = sample(screen, u, v, shift) * channel(vertexColour, shift) * g;
        const int diff = std::abs(int(std::lround(want * 255.0f)) - int((got >> shift) & 0xFF));
        worst = std::max(worst, diff);
        // This compares two reference values, with and without the distortion, and counts the
        // channels where it matters by more than 8 levels. Without it, a pattern too smooth to
        // show the shift would let a shader that ignores the distortion pass.
        if (std::fabs(want - plain) * 255.0f > 8.0f) ++shifted;
      }
      EXPECT_EQ(got >> 24, 0xFFu);
    }
  }
  // Four levels of 255 are allowed for differences in filtering and rounding between the device
  // and the reference.
  EXPECT_LE(worst, 4);
  EXPECT_GT(shifted, 100);  // the distortion really moves the read
}

}  // namespace
