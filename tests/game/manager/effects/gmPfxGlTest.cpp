// The post-effect shaders on the OpenGL device on a private Xvfb server: a
// small scene of known colours goes through one post-effect frame and the
// read-back pixels are compared with the CPU reference of the formulas.
// Skipped when no X server or no OpenGL 3.3 context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "game/manager/effects/gmSnap.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmPfxRender.h"
#include "game/manager/effects/gmRippleShader.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "platform/plClock.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glFrameTest.h"
#include "tests/support/harness/pfxReference.h"
#include "tests/support/harness/rippleReference.h"
#include "tests/support/harness/sdlLeakSuppressions.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

constexpr int32_t kW = 64, kH = 32;

using pfxref::Rgba;

Rgba rgbaOf(uint32_t argb) {
  return Rgba{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
              float(argb >> 24) / 255.0f};
}

uint32_t argbOf(const Rgba& c) {
  auto b = [](float x) { return uint32_t(std::lround(std::fmin(std::fmax(x, 0.0f), 1.0f) * 255.0f)); };
  return (b(c[3]) << 24) | (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

class PfxGl : public uitest::GlFrameTest {
 protected:
  void SetUp() override {
    glFrameStart("post effect test", kW, kH, 16u << 20);
    if (IsSkipped() || HasFatalFailure()) return;
    gmDrawHandlersInstall();
    GM_DRAW_HOOKS hooks{};
    gmPfxDrawHooksFill(&hooks);
    gmDrawHooksSet(hooks);
    m = gmPfxManagerCreate();
    ASSERT_NE(m, nullptr);
    const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
    kyRenderTargetCreate(&scene, kW, kH, 1, fmt, kKyNoDepth, 1);
    frame(false);
  }
  void TearDown() override {
    if (m) {
      for (int i = 0; i < 8 && !gmPfxDisableAll(m); ++i) frame(false);
      for (int i = 0; i < 8 && !gmPfxRelease(m); ++i) frame(false);
      gmPfxManagerDestroy();
    }
    gmDrawHooksSet(GM_DRAW_HOOKS{});
    if (up) {
      kyRenderTargetRelease(&scene);
      frame(false);
    }
    glFrameStop();
  }

  // One frame; with `draw`, the scene target is current when the post-effect
  // keys run (key 19 remembers it) and filled with the left and right colours.
  void frame(bool draw) {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    if (draw) {
      kyRenderSetTarget(&scene, 0, nullptr, 1.0f, 0);
      const PlRect l{0, 0, kW / 2, kH}, r{kW / 2, 0, kW, kH};
      plDeviceClear(kyDevice(), 1, &l, PL_CLEAR_TARGET, left, 1.0f, 0);
      plDeviceClear(kyDevice(), 1, &r, PL_CLEAR_TARGET, right, 1.0f, 0);
      for (uint32_t key : {19u, 20u, 21u, 22u, 23u}) kyDrawExecute(key, 0, 0);
      kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
    }
    kyRenderRequestsRun();
  }
  bool settle() {
    for (int i = 0; i < 8; ++i) {
      frame(false);
      if (gmPfxPoll(m)) return true;
    }
    return false;
  }
  void start(const gm::CPfxParam& p) {
    gmPfxStart(m, gmPfxStageSettings());
    const uint8_t on[kGmPfxPasses] = {p.bloomOn, p.godrayOn, p.toneOn, p.sepiaOn, p.fakeBlurOn, p.shrinkOn};
    for (int i = 0; i < kGmPfxPasses; ++i)
      if (on[i]) {
        ASSERT_EQ(gmPfxEnablePass(m, i), 1);
      }
    ASSERT_TRUE(settle());
    gmPfxSetParams(m, p);
  }
  void postFrame() {
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    frame(true);
  }
  static std::vector<uint32_t> pixels(const KY_RENDER_TARGET& t) {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(plDeviceGlReadPixels(kyDevice(), t.surface[0], &px, &w, &h));
    EXPECT_EQ(w, uint32_t(t.width));
    EXPECT_EQ(h, uint32_t(t.height));
    return px;
  }
  static void expectNear(uint32_t got, const Rgba& want, int tolerance) {
    const uint32_t w = argbOf(want);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((w >> shift) & 0xFF), tolerance)
          << std::hex << got << " want " << w;
  }

  GM_PFX_MANAGER* m = nullptr;
  KY_RENDER_TARGET scene{};
  uint32_t left = 0xFF33B366u, right = 0xFF808080u;
};

TEST_F(PfxGl, BloomBrightPassBlurAndCompositeMatchTheReference) {
  gm::CPfxParam p;
  p.bloomOn = 1;
  p.captureOn = 1;  // the output is the picture copy
  p.bloomThreshold = 0.5f;
  right = 0xFF606060u;  // below the threshold
  start(p);
  postFrame();
  const Rgba a = rgbaOf(left), b = rgbaOf(right);
  // Bloom target 0 after the blurs: flat regions of the full-size copy keep
  // the bright-pass value (the blur weights add up to 1).
  const std::vector<uint32_t> bloom = pixels(m->bloom[0]);
  expectNear(bloom[size_t(80) * 256 + 40], pfxref::bright(a, 0.5f), 2);
  expectNear(bloom[size_t(80) * 256 + 230], pfxref::bright(b, 0.5f), 2);
  // The composite: scene + weight x three taps.
  const std::vector<uint32_t> out = pixels(m->copy);
  Rgba wantA = a;
  const Rgba ba = pfxref::bright(a, 0.5f);
  for (int i = 0; i < 3; ++i) wantA[size_t(i)] += 0.25f * 3.0f * ba[size_t(i)];
  expectNear(out[size_t(kH / 2) * kW + 6], wantA, 3);
  expectNear(out[size_t(kH / 2) * kW + kW - 6], b, 2);
  EXPECT_EQ(out[0] >> 24, 0xFFu);
}

// A running capture with every pass requested off still records the plain
// composite, whose output is the capture's destination, not the copy.
TEST_F(PfxGl, ACaptureWithEveryPassOffCarriesTheSceneIntoItsDestination) {
  gm::CPfxParam p;
  p.sepiaOn = 1;  // built, then asked off
  start(p);
  p.sepiaOn = 0;
  gmPfxSetParams(m, p);
  KY_RENDER_TARGET dest{};
  const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
  kyRenderTargetCreate(&dest, kW, kH, 1, fmt, kKyNoDepth, 1);
  frame(false);
  const uint32_t black = 0xFF000000u;
  const KY_COLOR_BYTES blackBytes = {0, 0, 0, 255};
  kyRenderSetTarget(&dest, PL_CLEAR_TARGET, &blackBytes, 1.0f, 0);
  kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
  postFrame();  // no capture: nothing recorded, the destination stays black
  EXPECT_EQ(pixels(dest)[size_t(kH / 2) * kW + 4], black);
  p.captureOn = 1;
  gmPfxSetParams(m, p);
  // The capture under way on the snapshot target names the destination.
  GM_SNAP_TARGET* snap = gmSnapTargetInit();
  ASSERT_NE(snap, nullptr);
  snap->active = 1;
  snap->destination = &dest;
  postFrame();
  snap->destination = nullptr;
  snap->active = 0;
  gmSnapTargetDestroy();
  const std::vector<uint32_t> out = pixels(dest);
  expectNear(out[size_t(kH / 2) * kW + 4], rgbaOf(left), 1);
  expectNear(out[size_t(kH / 2) * kW + kW - 4], rgbaOf(right), 1);
  kyRenderTargetRelease(&dest);
  frame(false);
}

TEST_F(PfxGl, SepiaMatchesTheReference) {
  gm::CPfxParam p;
  p.sepiaOn = 1;
  p.captureOn = 1;
  start(p);
  postFrame();
  const std::vector<uint32_t> out = pixels(m->copy);
  expectNear(out[size_t(3) * kW + 3], pfxref::sepia(rgbaOf(left), 0.056f, -0.091f), 1);
  expectNear(out[size_t(3) * kW + kW - 3], pfxref::sepia(rgbaOf(right), 0.056f, -0.091f), 1);
}

TEST_F(PfxGl, ToneMappingOfAFlatSceneUsesItsOwnLogLuminance) {
  left = right = 0xFF4080C0u;
  gm::CPfxParam p;
  p.toneOn = 1;
  p.captureOn = 1;
  start(p);
  postFrame();
  const Rgba c = rgbaOf(left);
  const std::vector<uint32_t> out = pixels(m->copy);
  const Rgba want = pfxref::toneMap(c, 0.38f, 0.88f, pfxref::logLuminance(c));
  expectNear(out[size_t(kH / 2) * kW + kW / 2], want, 2);
}

TEST_F(PfxGl, ToneMappingOnAHeldFrameKeepsTheAdaptedLuminanceOfTheFrameBefore) {
  left = right = 0xFF4080C0u;
  gm::CPfxParam p;
  p.toneOn = 1;
  p.captureOn = 1;
  start(p);
  postFrame();  // the restart: adapted to this scene
  const Rgba before = rgbaOf(left);
  left = right = 0xFFE0C0A0u;
  gmPfxUpdate(m);
  gmPfxDraw(m, 1);  // held
  frame(true);
  const std::vector<uint32_t> out = pixels(m->copy);
  const Rgba want = pfxref::toneMap(rgbaOf(left), 0.38f, 0.88f, pfxref::logLuminance(before));
  expectNear(out[size_t(kH / 2) * kW + kW / 2], want, 2);
}

TEST_F(PfxGl, FakeBlurStartsPlainAndThenTrailsHalfway) {
  gm::CPfxParam p;
  p.fakeBlurOn = 1;
  p.captureOn = 1;
  start(p);
  postFrame();  // switched on: no feedback, A and B plain
  std::vector<uint32_t> out = pixels(m->copy);
  expectNear(out[size_t(4) * kW + 4], rgbaOf(left), 1);
  const uint32_t before = left;
  left = 0xFF000000u;
  postFrame();  // white map: the previous picture at the same place, blend 0.5
  out = pixels(m->copy);
  const pfxref::Sampler white = [](float, float) { return Rgba{1, 1, 1, 1}; };
  const pfxref::Sampler previous = [&](float, float) { return rgbaOf(before); };
  const pfxref::FakeBlur f{0, 0, 0.5f, 1.0f, 0.5f, 0.5f, 0, 0};
  expectNear(out[size_t(4) * kW + 4], pfxref::fakeBlur(rgbaOf(left), white, previous, 0.1f, 0.1f, f), 2);
}

TEST_F(PfxGl, FakeBlurTrailOnTheBackBufferFollowsEachFrameAndHoldsStillOnAHeldFrame) {
  // No capture: the picture goes to the back buffer of the window's size.
  gm::CPfxParam p;
  p.fakeBlurOn = 1;
  start(p);
  ASSERT_EQ(m->copy.width, kyDefaultTarget.width);
  const pfxref::Sampler white = [](float, float) { return Rgba{1, 1, 1, 1}; };
  const pfxref::FakeBlur f{0, 0, 0.5f, 1.0f, 0.5f, 0.5f, 0, 0};
  // Scene colours frame by frame; frame 2 holds the trail (no scroll step):
  // frame 3 trails from frame 1's picture, not from frame 2's.
  const uint32_t scenes[5] = {0xFF2060A0u, 0xFFE0E0E0u, 0xFF000000u, 0xFF40C020u, 0xFF101010u};
  const bool held[5] = {false, false, true, false, false};
  Rgba trail{};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    left = right = scenes[i];
    gmPfxUpdate(m);
    gmPfxDraw(m, held[i] ? 1 : 0);
    frame(true);
    const pfxref::Sampler previous = [&](float, float) { return trail; };
    const Rgba want = i == 0 ? rgbaOf(scenes[0]) : pfxref::fakeBlur(rgbaOf(scenes[i]), white, previous, 0.3f, 0.3f, f);
    const std::vector<uint32_t> out = pixels(kyDefaultTarget);
    ASSERT_EQ(out.size(), size_t(kW) * kH);
    for (size_t at : {size_t(0), size_t(kH / 2) * kW + kW / 2, out.size() - 1}) expectNear(out[at], want, 2);
    // The trail keeps the picture as drawn (8 bits a channel).
    if (!held[i]) trail = rgbaOf(out[size_t(kH / 2) * kW + kW / 2]);
  }
}

void shaftSourceCb(void*) {
  const PlRect left{0, 0, kW / 2, kH};
  plDeviceClear(kyDevice(), 1, &left, PL_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
}

TEST_F(PfxGl, LightShaftsAverage32SamplesTowardTheCentre) {
  gm::CPfxParam p;
  p.godrayOn = 1;
  p.captureOn = 1;
  p.godrayLength = 64.0f;
  start(p);
  // The shaft sources: the left half of the screen-size shaft target, drawn
  // between its bind (key 20) and restore (key 22).
  gmDrawPushCallback(0, shaftSourceCb, nullptr, 21);
  postFrame();
  const std::vector<uint32_t> out = pixels(m->shaft[1]);
  // The source read with linear filtering over its kW texels (clamped).
  const pfxref::Sampler halves = [](float u, float) {
    const float t = u * float(kW) - 0.5f;
    const float i0 = std::floor(t), f = t - i0;
    auto texel = [](float i) { return std::clamp(i, 0.0f, float(kW - 1)) < float(kW / 2) ? 1.0f : 0.0f; };
    const float g = texel(i0) + (texel(i0 + 1.0f) - texel(i0)) * f;
    return Rgba{g, g, g, 1};
  };
  for (int x : {100, 389, 480}) {
    SCOPED_TRACE(x);
    const float u = (float(x) + 0.5f) / 512.0f, v = (128.0f + 0.5f) / 256.0f;
    expectNear(out[size_t(128) * 512 + size_t(x)], pfxref::shaft(halves, u, v, 0.5f, 0.5f, 64.0f), 2);
  }
}

// A quad over a whole size x size target, coordinates 0..1.
void rippleQuad(PlDevice* d, int32_t size) {
  DM_BLUR_VERTEX v[4]{};
  for (int i = 0; i < 4; ++i) {
    v[i].x = (i & 1) ? float(size) - 0.5f : -0.5f;
    v[i].y = (i >> 1) ? float(size) - 0.5f : -0.5f;
    v[i].rhw = 1.0f;
    v[i].colour = 0xFFFFFFFFu;
    v[i].tex[0][0] = float(i & 1);
    v[i].tex[0][1] = float(i >> 1);
  }
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, v, sizeof(DM_BLUR_VERTEX));
}

TEST_F(PfxGl, RippleNormalMapAndDecayMatchTheReference) {
  KY_RENDER_TARGET height{}, out{};
  const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
  kyRenderTargetCreate(&height, 256, 256, 1, fmt, kKyNoDepth, 1);
  kyRenderTargetCreate(&out, 256, 256, 1, fmt, kKyNoDepth, 1);
  PlVertexShader* vs[kGmRippleShaderCount] = {};
  PlPixelShader* ps[kGmRippleShaderCount] = {};
  for (int i = 0; i < kGmRippleShaderCount; ++i) {
    const GM_PFX_SHADER_CODE c = gmRippleShaderCode(i);
    ASSERT_NE(c.pixelCode, nullptr) << i;
    kyShaderRequest9(c.vertexCode, c.vertexSize, c.pixelCode, c.pixelSize, &vs[i], &ps[i], nullptr, nullptr);
  }
  frame(false);
  frame(false);
  ASSERT_NE(ps[kGmRippleShNormal], nullptr);
  ASSERT_NE(ps[kGmRippleShDecay], nullptr);
  PlDevice* d = kyDevice();
  auto pass = [&](int shader, const float c0[4]) {
    kyRenderSetTarget(&out, 0, nullptr, 1.0f, 0);
    plDeviceSetDepthStencilSurface(d, nullptr);
    plDeviceSetFVF(d, kDmBlurFvf);
    kyBlitStateSet();
    plDeviceSetRenderState(d, PL_RS_ALPHATESTENABLE, 0);
    plDeviceSetRenderState(d, PL_RS_ZENABLE, 0);
    kyRenderSetTexture(0, &height, 0);
    for (PlSamplerState st : {PL_SAMP_MINFILTER, PL_SAMP_MAGFILTER}) plDeviceSetSamplerState(d, 0, st, PL_TEXF_POINT);
    for (PlSamplerState st : {PL_SAMP_ADDRESSU, PL_SAMP_ADDRESSV})
      plDeviceSetSamplerState(d, 0, st, PL_TADDRESS_CLAMP);
    plDeviceSetVertexShader(d, vs[shader]);
    plDeviceSetPixelShader(d, ps[shader]);
    plDeviceSetPixelShaderConstantF(d, 0, c0, 1);
    rippleQuad(d, 256);
    kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
  };
  // Heights 0x40 on the left half, 0x80 on the right: a step up to the right.
  kyRenderSetTarget(&height, 0, nullptr, 1.0f, 0);
  plDeviceSetDepthStencilSurface(d, nullptr);  // the back buffer's would bound the clears
  const PlRect l{0, 0, 128, 256}, r{128, 0, 256, 256};
  plDeviceClear(d, 1, &l, PL_CLEAR_TARGET, 0xFF400000u, 1.0f, 0);
  plDeviceClear(d, 1, &r, PL_CLEAR_TARGET, 0xFF800000u, 1.0f, 0);
  const float spacing[4] = {0.2f, -0.2f, 0.0f, 0.0f};
  pass(kGmRippleShNormal, spacing);
  std::vector<uint32_t> px = pixels(out);
  const float lo = 64.0f / 255.0f, hi = 128.0f / 255.0f;
  auto rgb = [](const rippleref::Rgb& c) { return Rgba{c[0], c[1], c[2], 1.0f}; };
  expectNear(px[size_t(100) * 256 + 20], rgb(rippleref::normal(lo, lo, lo, lo, lo)), 1);
  expectNear(px[size_t(100) * 256 + 127], rgb(rippleref::normal(lo, hi, lo, lo, lo)), 1);
  expectNear(px[size_t(100) * 256 + 128], rgb(rippleref::normal(hi, hi, hi, lo, hi)), 1);
  EXPECT_LT(int((px[size_t(100) * 256 + 127] >> 16) & 0xFF), 128);  // rising right: red below 0.5
  // The strip's decay: red down by 1/256, the rest kept.
  const float none[4] = {};
  pass(kGmRippleShDecay, none);
  px = pixels(out);
  expectNear(px[size_t(10) * 256 + 10], rgb(rippleref::decay({lo, 0.0f, 0.0f})), 1);
  for (int i = 0; i < kGmRippleShaderCount; ++i) kyShaderRequest10(vs[i], ps[i]);
  kyRenderTargetRelease(&height);
  kyRenderTargetRelease(&out);
  frame(false);
}

}  // namespace

namespace {

// The state a draw or clear ran with, with device handles numbered in the
// order they first appear, so two devices' records compare.
class RecordCanon {
 public:
  std::vector<std::string> of(const PlDeviceRecord& r) {
    std::vector<std::string> out;
    for (const PlClearRecord& c : r.clears)
      out.push_back("clear " + std::to_string(c.flags) + " " + std::to_string(c.color) + " rt" + id(c.renderTarget));
    for (const PlDrawRecord& d : r.draws) {
      const PlStateMirror& s = d.state;
      std::string line = "draw " + std::to_string(d.primType) + "x" + std::to_string(d.primCount) + " rt" +
                         id(s.renderTarget[0]) + " vs" + id(s.vertexShader.handle) + " ps" +
                         id(s.pixelShader.handle) + " vp" + std::to_string(s.viewport.x) + "," +
                         std::to_string(s.viewport.y) + "," + std::to_string(s.viewport.width) + "," +
                         std::to_string(s.viewport.height);
      for (uint32_t stage = 0; stage < 6; ++stage)
        line += " t" + id(s.texture[stage]) + "/" + std::to_string(s.samplerState[stage][PL_SAMP_MAGFILTER]) + "/" +
                std::to_string(s.samplerState[stage][PL_SAMP_ADDRESSU]);
      for (PlRenderState rs : {PL_RS_ZENABLE, PL_RS_ALPHABLENDENABLE, PL_RS_CULLMODE, PL_RS_ZWRITEENABLE})
        line += " rs" + std::to_string(s.renderState[rs]);
      for (const PlDecodedVertex& v : d.vertices)
        line += " v" + num(v.position[0]) + "," + num(v.position[1]) + "," + num(v.texCoord[0][0]) + "," +
                num(v.texCoord[0][1]);
      for (const PlConstantRegister& c : d.psConstants)
        line += " c" + std::to_string(c.index) + "=" + num(c.value[0]) + "," + num(c.value[1]) + "," +
                num(c.value[2]) + "," + num(c.value[3]);
      out.push_back(line);
    }
    return out;
  }

 private:
  std::string id(uint32_t handle) {
    if (!handle) return "-";
    auto [it, added] = ids_.try_emplace(handle, uint32_t(ids_.size()));
    return std::to_string(it->second);
  }
  static std::string num(float v) { return std::to_string(std::lround(v * 1000.0f)); }
  std::map<uint32_t, uint32_t> ids_;
};

// Two post-effect frames (the first one switches tone mapping and the fake
// blur on) of bloom, light shafts, tone mapping, sepia and fake blur, on
// whichever device the display has; what the device recorded of them.
std::vector<std::string> pfxRecordedFrames() {
  gmDrawHandlersInstall();
  GM_DRAW_HOOKS hooks{};
  gmPfxDrawHooksFill(&hooks);
  gmDrawHooksSet(hooks);
  GM_PFX_MANAGER* m = gmPfxManagerCreate();
  EXPECT_NE(m, nullptr);
  if (!m) return {};
  KY_RENDER_TARGET scene{};
  const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
  kyRenderTargetCreate(&scene, kW, kH, 1, fmt, kKyNoDepth, 1);
  auto frame = [&](bool draw) {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    if (draw) {
      kyRenderSetTarget(&scene, PL_CLEAR_TARGET, nullptr, 1.0f, 0);
      for (uint32_t key : {19u, 20u, 21u, 22u, 23u}) kyDrawExecute(key, 0, 0);
      kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
    }
    kyRenderRequestsRun();
  };
  gmPfxStart(m, gmPfxStageSettings());
  gm::CPfxParam p;
  p.bloomOn = p.godrayOn = p.toneOn = p.sepiaOn = p.fakeBlurOn = 1;
  p.fakeBlurX = 3.0f;
  for (int pass = 0; pass < kGmPfxShrink; ++pass) EXPECT_EQ(gmPfxEnablePass(m, pass), 1);
  for (int i = 0; i < 8 && !gmPfxPoll(m); ++i) frame(false);
  gmPfxSetParams(m, p);
  plDeviceRecordClear(kyDevice());
  RecordCanon canon;
  for (int i = 0; i < 2; ++i) {
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    frame(true);
  }
  std::vector<std::string> out = canon.of(plDeviceRecord(kyDevice()));
  for (int i = 0; i < 8 && !gmPfxDisableAll(m); ++i) frame(false);
  for (int i = 0; i < 8 && !gmPfxRelease(m); ++i) frame(false);
  gmPfxManagerDestroy();
  gmDrawHooksSet(GM_DRAW_HOOKS{});
  kyRenderTargetRelease(&scene);
  frame(false);
  return out;
}

class PfxBackends : public uitest::GlFrameTest {
 protected:
  void TearDown() override { glFrameStop(); }
};

TEST_F(PfxBackends, OneFrameRecordsTheSameStateSequenceOnBothDevices) {
  glFrameStart("post effect backends", kW, kH, 16u << 20);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::vector<std::string> gl = pfxRecordedFrames();
  glFrameStop();

  // The same frames on the headless recording device.
  plClockSetManual(true);
  plHeadlessConfigReset();
  plHeadlessConfig().windowWidth = kW;  // the window's back buffer, as on the OpenGL device
  plHeadlessConfig().windowHeight = kH;
  kyRenderTargetRegistryClear();
  ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(16u << 20, 64));
  ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
  KY_DISPLAY_CONFIG cfg;
  cfg.displayWidth = cfg.renderWidth = kW;
  cfg.displayHeight = cfg.renderHeight = kH;
  ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
  up = true;
  ASSERT_FALSE(plDeviceIsOpenGl(kyDevice()));
  ASSERT_NO_FATAL_FAILURE(uitest::graphicsLibraryStart());
  kyShaderRequestsInstall();
  const std::vector<std::string> headless = pfxRecordedFrames();

  ASSERT_GT(gl.size(), 20u);
  ASSERT_EQ(gl.size(), headless.size());
  for (size_t i = 0; i < gl.size(); ++i) EXPECT_EQ(gl[i], headless[i]) << i;
}

}  // namespace
