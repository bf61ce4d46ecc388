// The post-effect manager on the recording device: its states, its targets
// and shaders, the change flags and the scroll, and the commands and draws
// one frame records for a set of passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmPfxRender.h"
#include "game/manager/effects/gmPfxShader.h"
#include "game/manager/effects/gmSnap.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyDevice.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "tests/support/harness/pfxReference.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace {

// Holds one post-effect manager, m, for the length of a test. Requests such as gmPfxEnablePass
// only mark work as pending, and pfxFrame carries it out, so a test requests, calls settle, and
// only then looks at targets and shaders. Drawing goes the same way: gmPfxUpdate and gmPfxDraw
// queue commands, the next pfxFrame runs them, and the device's record shows the result.
class PfxTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the check here stops
    // the rest from running without a device. m then stays null, which TearDown tests for.
    if (HasFatalFailure()) return;
    kyShaderRequestsInstall();
    gmDrawStateReset();
    GM_DRAW_HOOKS hooks{};
    gmPfxDrawHooksFill(&hooks);
    gmDrawHooksSet(hooks);
    m = gmPfxManagerCreate();
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    if (m) {
      // Both calls refuse while a build or release is pending, so each refusal is followed by a
      // frame that lets the work move on. The limit of 8 makes a stuck manager fail the check on
      // active below instead of hanging the run. Passes must go first, because gmPfxRelease
      // returns 0 while one is still built.
      for (int i = 0; i < 8 && !gmPfxDisableAll(m); ++i) pfxFrame();
      for (int i = 0; i < 8 && !gmPfxRelease(m); ++i) pfxFrame();
      EXPECT_EQ(m->active, 0);
      gmPfxManagerDestroy();
    }
    gmDrawHooksSet(GM_DRAW_HOOKS{});
    DeviceHarness::TearDown();
  }

  // A frame whose render pass runs the post-effect keys in the stage's order.
  static void pfxFrame() {
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
    // A key's commands run when its number comes up, whatever order they were pushed in. A probe
    // pushed at 11 or 21 therefore lands between the neighbouring post-effect commands, even when
    // it was pushed before them.
    for (uint32_t key : {10u, 11u, 12u, 19u, 20u, 21u, 22u, 23u, 24u}) kyDrawExecute(key, 0, 0);
    kyRenderRequestsRun();
  }
  // Runs frames until the manager reports its pending build or release as finished, and gives up
  // with false after eight. At least one frame runs even if nothing is pending.
  bool settle() {
    for (int i = 0; i < 8; ++i) {
      pfxFrame();
      if (gmPfxPoll(m)) return true;
    }
    return false;
  }
  // Looks a target up by the address of its record, so null means that it is not registered. The
  // tests use this to tell a freed target from a live one.
  static const KY_RENDER_TARGET_ENTRY* entryOf(const KY_RENDER_TARGET* rt) {
    for (int i = 0; i < kyRenderTargetRegistryCount(); ++i)
      if (kyRenderTargetRegistryEntry(i)->record == rt) return kyRenderTargetRegistryEntry(i);
    return nullptr;
  }
  // Builds the given passes and switches them on in the parameters. Built and on are separate
  // states, and a pass needs both to draw. The change flags raised by gmPfxSetParams are still set
  // on return, because settle's frames contain no gmPfxDraw that would lead to their being
  // acknowledged.
  void startWith(std::initializer_list<int32_t> passes) {
    gmPfxStart(m, gmPfxStageSettings());
    gm::CPfxParam p;
    // Indexed by pass number, so the order of these addresses has to follow the kGmPfx pass
    // constants.
    uint8_t* on[kGmPfxPasses] = {&p.bloomOn, &p.godrayOn, &p.toneOn, &p.sepiaOn, &p.fakeBlurOn, &p.shrinkOn};
    for (int32_t pass : passes) {
      ASSERT_EQ(gmPfxEnablePass(m, pass), 1);
      *on[pass] = 1;
    }
    gmPfxSetParams(m, p);
    ASSERT_TRUE(settle());
  }

  GM_PFX_MANAGER* m = nullptr;
};

TEST(PfxParam, Defaults) {
  const gm::CPfxParam p;
  EXPECT_EQ(p.bloomOn + p.godrayOn + p.toneOn + p.sepiaOn + p.fakeBlurOn + p.shrinkOn + p.captureOn, 0);
  // Paired with got by position, so a parameter added to one list needs its value at the same
  // place in the other. A failure prints the index.
  const float want[] = {0.8f, 0.25f, 0.5f, 0.5f, 4.0f, 1.0f, 0.38f, 0.88f, 0.056f, -0.091f, 0.0f, 0.0f,
                        0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.05f, 0.0f};
  const float got[] = {p.bloomThreshold, p.bloomWeight, p.godrayCentreX, p.godrayCentreY, p.godrayLength,
                       p.godrayStrength, p.toneKey,     p.toneWhite,     p.sepiaCr,       p.sepiaCb,
                       p.fakeBlurX,      p.fakeBlurY,   p.fakeBlurBlend, p.fakeBlurZoom,  p.fakeBlurCentreX,
                       p.fakeBlurCentreY, p.scrollBaseX, p.scrollBaseY, p.scrollSpeedX,  p.scrollSpeedY};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  EXPECT_EQ(p.distortIndex, -1);
  EXPECT_EQ(p.distortWrapU + p.distortWrapV + p.shrinkClear, 0);
}

TEST(PfxSmooth, MovesByTheRateAndDropsTheTargetWithin0001) {
  // 0.98 to the power 1.5 is about 0.97015, so the rate is about 0.02985. The next check starts at
  // 0 with a target 1 away, which makes the step equal to the rate itself.
  EXPECT_NEAR(kGmPfxSmoothRate, 1.0 - std::pow(0.98, 1.5), 1e-7);
  uint8_t active = 1;
  EXPECT_FLOAT_EQ(gmPfxSmooth(0.0f, 1.0f, 0.38f, &active), kGmPfxSmoothRate);
  EXPECT_EQ(active, 1);
  // Within 0.001: the target is dropped and the base value is used.
  EXPECT_FLOAT_EQ(gmPfxSmooth(0.9995f, 1.0f, 0.38f, &active), 0.38f);
  EXPECT_EQ(active, 0);
  // active is 0 after the call above, so the target of 1 is ignored and the value comes back as it
  // is, without a jump to the base of 0.38.
  EXPECT_FLOAT_EQ(gmPfxSmooth(0.5f, 1.0f, 0.38f, &active), 0.5f);  // no target: kept
}

TEST(PfxShrink, CentredThreeQuarterRectangle) {
  int32_t r[4];
  // The four numbers are x, y, width and height, not two corners: 1280 x 3/4 = 960 leaves 320,
  // half of it on each side, and 720 x 3/4 = 540 leaves 180, so 90 above and below.
  gmPfxShrinkRect(1280, 720, r);
  EXPECT_EQ(r[0], 160);
  EXPECT_EQ(r[1], 90);
  EXPECT_EQ(r[2], 960);
  EXPECT_EQ(r[3], 540);
}

TEST_F(PfxTest, StatesBuildSharedResourcesWithTheFirstPassAndFreeThemWithTheLast) {
  // Targets that exist before the test are counted here, so the later checks measure only what the
  // manager adds and gives back.
  const int before = kyRenderTargetRegistryCount();
  // Inactive managers refuse.
  EXPECT_EQ(gmPfxEnablePass(m, kGmPfxBloom), 0);
  // Releasing an inactive manager succeeds because there is nothing to wait for, whereas enabling
  // a pass on it is refused.
  EXPECT_EQ(gmPfxRelease(m), 1);
  gmPfxStart(m, gmPfxStageSettings());
  ASSERT_EQ(m->active, 1);
  ASSERT_EQ(gmPfxEnablePass(m, kGmPfxBloom), 1);
  EXPECT_EQ(m->buildPending, 1);
  EXPECT_EQ(m->refCount, 1);
  EXPECT_EQ(gmPfxRelease(m), 0);
  // More passes may be asked for while the first build is pending; only a pending release makes a
  // request wait. One settle then builds all four.
  ASSERT_EQ(gmPfxEnablePass(m, kGmPfxTone), 1);
  ASSERT_EQ(gmPfxEnablePass(m, kGmPfxFakeBlur), 1);
  ASSERT_EQ(gmPfxEnablePass(m, kGmPfxGodray), 1);
  ASSERT_TRUE(settle());

  struct Want {
    const KY_RENDER_TARGET* rt;
    int32_t w, h;
    PlFormat format;
  };
  // The luminance chain halves once, from 512 to 256, and then divides by 4 each time: 64, 16, 4,
  // 1. That gives the five reductions which the tone test counts.
  const Want want[] = {
      {&m->copy, 1280, 720, PL_FMT_A8R8G8B8},   {&m->bloom[0], 256, 512, PL_FMT_A8R8G8B8},
      {&m->bloom[1], 256, 512, PL_FMT_A8R8G8B8}, {&m->shaft[0], 1280, 720, PL_FMT_A8R8G8B8},
      {&m->shaft[1], 512, 256, PL_FMT_A8R8G8B8}, {&m->tone, 512, 512, PL_FMT_A16B16G16R16F},
      {&m->adapted, 1, 1, PL_FMT_R32F},          {&m->lum[0], 512, 512, PL_FMT_R32F},
      {&m->lum[1], 256, 256, PL_FMT_R32F},       {&m->lum[2], 64, 64, PL_FMT_R32F},
      {&m->lum[3], 16, 16, PL_FMT_R32F},         {&m->lum[4], 4, 4, PL_FMT_R32F},
      {&m->lum[5], 1, 1, PL_FMT_R32F},           {&m->blurA, 1280, 720, PL_FMT_A8R8G8B8},
      {&m->blurB, 1280, 720, PL_FMT_A8R8G8B8},   {&m->white, 1, 1, PL_FMT_A8R8G8B8},
  };
  for (const Want& w : want) {
    const KY_RENDER_TARGET_ENTRY* e = entryOf(w.rt);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, w.w);
    EXPECT_EQ(e->height, w.h);
    EXPECT_EQ(e->formats[0], w.format);
    EXPECT_NE(w.rt->surface[0], nullptr);
  }
  // Sixteen entries more and no others: this catches a target created without being listed above,
  // as well as a shared one created once per pass.
  EXPECT_EQ(kyRenderTargetRegistryCount(), before + int(std::size(want)));
  for (int i = 0; i < kGmPfxShaderCount; ++i) {
    EXPECT_NE(m->shaders[i].vs, nullptr) << i;
    EXPECT_NE(m->shaders[i].ps, nullptr) << i;
  }

  // A release pending: a pass request waits for it.
  ASSERT_EQ(gmPfxDisablePass(m, kGmPfxBloom), 1);
  EXPECT_EQ(m->releasePending, 1);
  EXPECT_EQ(gmPfxEnablePass(m, kGmPfxBloom), 0);
  // The picture copy is shared, so it has to outlive the bloom pass while the other three passes
  // still use it. The bloom's own targets are gone after the next settle.
  EXPECT_EQ(entryOf(&m->copy) != nullptr, true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(entryOf(&m->bloom[0]), nullptr);
  EXPECT_EQ(gmPfxRelease(m), 0);  // passes still built
  ASSERT_EQ(gmPfxDisableAll(m), 1);
  EXPECT_EQ(m->refCount, 0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(kyRenderTargetRegistryCount(), before);
  EXPECT_EQ(m->shaders[kGmPfxShBright].ps, nullptr);
  EXPECT_EQ(gmPfxRelease(m), 1);
  EXPECT_EQ(m->active, 0);
}

TEST_F(PfxTest, SwitchingOnRaisesTheChangeFlagsAndTheBlurResetsTheScroll) {
  gmPfxStart(m, gmPfxStageSettings());
  gm::CPfxParam p;
  p.scrollSpeedX = 0.3f;
  p.scrollSpeedY = 0.75f;
  p.sepiaOn = 1;
  ASSERT_EQ(gmPfxEnablePass(m, kGmPfxSepia), 1);
  gmPfxSetParams(m, p);
  ASSERT_TRUE(settle());
  EXPECT_EQ(m->toneChanged.load(), 0);
  for (int i = 0; i < 4; ++i) gmPfxDraw(m, 0);
  // Four steps of 0.3 make 1.2 and four of 0.75 make 3.0; only the fraction is kept, which holds
  // the scroll within one repeat of the map.
  EXPECT_NEAR(m->scrollX, 0.2f, 1e-5);  // 1.2 wrapped
  EXPECT_NEAR(m->scrollY, 0.0f, 1e-5);  // 3.0 wrapped
  gmPfxDraw(m, 1);                      // skipped: no step
  EXPECT_NEAR(m->scrollX, 0.2f, 1e-5);

  p.toneOn = 1;
  p.fakeBlurOn = 1;
  gmPfxSetParams(m, p);
  EXPECT_EQ(m->toneChanged.load(), 1);
  EXPECT_EQ(m->blurChanged.load(), 1);
  gmPfxDraw(m, 0);
  // The pending blur change sets the scroll to zero instead of stepping it; a plain step would
  // have given 0.2 + 0.3 = 0.5.
  EXPECT_EQ(m->scrollX, 0.0f);
  // Setting the same values again raises nothing new once acknowledged.
  m->toneChanged.store(0);
  // No frame has run since the flags were raised, so the test clears them by hand in place of the
  // render side. Without that, the next two checks could not tell an old flag from a new one.
  m->blurChanged.store(0);
  gmPfxSetParams(m, p);
  EXPECT_EQ(m->toneChanged.load(), 0);
  EXPECT_EQ(m->blurChanged.load(), 0);
  gm::CPfxParam back;
  gmPfxGetParams(&back, m);
  EXPECT_EQ(back.toneOn, 1);
  EXPECT_FLOAT_EQ(back.scrollSpeedX, 0.3f);
}

TEST_F(PfxTest, NothingIsRecordedWithEveryPassOff) {
  startWith({kGmPfxBloom});
  gm::CPfxParam off;
  gmPfxSetParams(m, off);
  // The frames that built the pass may have left records, so the log is emptied before the part
  // under test. The pass stays built here and only its parameter is off.
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 0);
  gmPfxShrinkViewport(m);
  pfxFrame();
  EXPECT_TRUE(rec().draws.empty());
  EXPECT_TRUE(rec().clears.empty());
}

TEST_F(PfxTest, BloomFrameDrawsTheBrightQuadsTwoBlursAndTheComposite) {
  startWith({kGmPfxBloom});
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 0);
  pfxFrame();
  const std::vector<PlDrawRecord>& d = rec().draws;
  ASSERT_EQ(d.size(), 6u);
  // Bright pass: three rectangles, threshold in u_BloomParam.
  const float rects[3][4] = {{15.5f, 15.5f, 255.5f, 150.5f}, {31.5f, 166.5f, 151.5f, 234.0f},
                             {47.5f, 250.0f, 107.5f, 283.75f}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(d[size_t(i)].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(d[size_t(i)].vertices[0].position[0], rects[i][0]);
    EXPECT_FLOAT_EQ(d[size_t(i)].vertices[0].position[1], rects[i][1]);
    EXPECT_FLOAT_EQ(d[size_t(i)].vertices[3].position[0], rects[i][2]);
    EXPECT_FLOAT_EQ(d[size_t(i)].vertices[3].position[1], rects[i][3]);
    EXPECT_FLOAT_EQ(d[size_t(i)].vertices[3].texCoord[0][0], 1.0f);
    bool found = false;
    for (const PlConstantRegister& c : d[size_t(i)].psConstants)
      if (c.index == kGmPfxCBloom) {
        found = true;
        EXPECT_FLOAT_EQ(c.value[0], 0.8f);
        EXPECT_FLOAT_EQ(c.value[1], 1.0f);
      }
    EXPECT_TRUE(found);
  }
  // The blurs: horizontal then vertical, four coordinate sets.
  const PlDecodedVertex& h = d[3].vertices[3];
  // Coordinates are (position + 0.5) / size: 255.5 / 256 = 0.998047 and 299.75 / 512 = 0.585449.
  // Sets 1 and 2 add the near and far offsets, and set 3 holds minus their sum, 0.0058479 +
  // 0.0136452 = 0.0194931. Adding set 3 to set 1 or 2 gives the mirrored far or near position, so
  // four sets describe five taps.
  EXPECT_FLOAT_EQ(h.position[0], 255.0f);
  EXPECT_FLOAT_EQ(h.position[1], 299.25f);
  EXPECT_FLOAT_EQ(h.texCoord[0][0], 0.998047f);
  EXPECT_FLOAT_EQ(h.texCoord[0][1], 0.585449f);
  EXPECT_FLOAT_EQ(h.texCoord[1][0], 0.998047f + 0.0058479f);
  EXPECT_FLOAT_EQ(h.texCoord[2][0], 0.998047f + 0.0136452f);
  EXPECT_FLOAT_EQ(h.texCoord[3][0], -0.0194931f);
  const PlDecodedVertex& v = d[4].vertices[0];
  EXPECT_FLOAT_EQ(v.position[0], -0.5f);
  EXPECT_FLOAT_EQ(v.texCoord[1][1], 0.0017152f);
  EXPECT_FLOAT_EQ(v.texCoord[2][1], 0.0040021f);
  EXPECT_FLOAT_EQ(v.texCoord[3][1], -0.0057173f);
  EXPECT_FLOAT_EQ(v.texCoord[3][0], 0.0f);
  // Bright pass and vertical blur into bloom target 0, the horizontal one
  // into target 1.
  EXPECT_EQ(d[0].state.renderTarget[0], d[4].state.renderTarget[0]);
  // The two blurs swap targets because a pass must not read the texture it is drawing into. The
  // result ends in target 0.
  EXPECT_NE(d[3].state.renderTarget[0], d[4].state.renderTarget[0]);
  // The composite: the whole back buffer with the bloom weight.
  EXPECT_FLOAT_EQ(d[5].vertices[3].position[0], 1279.5f);
  EXPECT_FLOAT_EQ(d[5].vertices[3].position[1], 719.5f);
  bool weight = false;
  for (const PlConstantRegister& c : d[5].psConstants)
    if (c.index == kGmPfxCMerge) weight = c.value[0] == 0.25f;
  EXPECT_TRUE(weight);
}

TEST_F(PfxTest, ToneFrameRunsTheLuminanceChainAndRestartsTheAdaptation) {
  startWith({kGmPfxTone});
  EXPECT_EQ(m->toneChanged.load(), 1);
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 0);
  pfxFrame();
  // First composite, log luminance, five reductions, the restart copy, the
  // final composite.
  const std::vector<PlDrawRecord>& d = rec().draws;
  // By index: 0 is the first composite, 1 the log luminance, 2 to 6 the reductions, 7 the restart
  // copy and 8 the final composite. The checks below rely on these positions.
  ASSERT_EQ(d.size(), 9u);
  const float sizes[5] = {256, 64, 16, 4, 1};
  for (int i = 0; i < 5; ++i) {
    const PlDecodedVertex& c = d[size_t(2 + i)].vertices[3];
    EXPECT_FLOAT_EQ(c.position[0], sizes[i] - 0.5f) << i;
    EXPECT_FLOAT_EQ(c.texCoord[1][0], 1.0f / sizes[i]) << i;
  }
  EXPECT_EQ(m->toneChanged.load(), 0);  // acknowledged by the render side
  // Next frame: the adaptation in place of the restart copy (and its copy).
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 0);
  pfxFrame();
  // The adaptation takes index 7 and its copy index 8, which moves the final composite to 9.
  ASSERT_EQ(rec().draws.size(), 10u);
  bool time = false;
  for (const PlConstantRegister& c : rec().draws[7].psConstants)
    if (c.index == kGmPfxCTime) time = c.value[0] == 0.05f;
  EXPECT_TRUE(time);
  // A held frame keeps the adapted value: only the final composite, reading it.
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 1);
  pfxFrame();
  ASSERT_EQ(rec().draws.size(), 1u);
  EXPECT_EQ(rec().draws[0].state.texture[3], plResourceHandle(kyRenderTargetTexture(&m->adapted, 0)));
  // Switched on again while held: the restart still runs its chain.
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  // The change flag is raised when the pass goes from off to on, so setting the same values again
  // would not restart anything. The pass has to be switched off first.
  p.toneOn = 0;
  gmPfxSetParams(m, p);
  p.toneOn = 1;
  gmPfxSetParams(m, p);
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmPfxDraw(m, 1);
  pfxFrame();
  EXPECT_EQ(rec().draws.size(), 9u);
}

// The probe runs inside the frame and is pushed with a null argument, so it leaves what it saw in
// globals for the test to read afterwards.
PlSurface* gShaftDepthSeen = nullptr;
KY_RENDER_TARGET* gShaftTargetSeen = nullptr;

void shaftProbeCb(void*) {
  gShaftTargetSeen = kyRenderGetTarget();
  PlSurface* s = nullptr;
  plDeviceGetDepthStencilSurface(kyDevice(), &s);
  gShaftDepthSeen = s;
  // Getting the surface adds a reference that has to be given back, or the surface would outlive
  // its owner. The stored pointer is only compared, not used.
  if (s) plRelease(s);
}

TEST_F(PfxTest, ShaftSourcesDrawIntoTheShaftTargetWithTheScenesDepth) {
  startWith({kGmPfxGodray});
  plDeviceRecordClear(device);
  gmPfxUpdate(m);
  gmDrawPushCallback(0, shaftProbeCb, nullptr, 21);
  gmPfxDraw(m, 0);
  pfxFrame();
  EXPECT_EQ(gShaftTargetSeen, &m->shaft[0]);
  EXPECT_EQ(gShaftDepthSeen, kyDefaultTarget.depth);  // the scene was the back buffer
  // The bind cleared only the colour, to opaque black.
  bool black = false;
  for (const PlClearRecord& c : rec().clears)
    if (c.flags == PL_CLEAR_TARGET && c.color == 0xFF000000u) black = true;
  EXPECT_TRUE(black);
  // Then the shaft pass (32 samples, the centre, length) and the composite.
  ASSERT_EQ(rec().draws.size(), 2u);
  bool godray = false;
  for (const PlConstantRegister& c : rec().draws[0].psConstants)
    if (c.index == kGmPfxCGodray) godray = c.value[0] == 0.5f && c.value[1] == 0.5f && c.value[2] == 4.0f;
  EXPECT_TRUE(godray);
  EXPECT_FLOAT_EQ(rec().draws[0].vertices[3].position[0], 511.5f);
  EXPECT_FLOAT_EQ(rec().draws[0].vertices[3].position[1], 255.5f);
}

PlViewport gViewportSeen{};

void viewportProbeCb(void*) {
  plDeviceGetViewport(kyDevice(), &gViewportSeen);
}

TEST_F(PfxTest, ShrinkSetsTheCentredViewportBetweenKeys10And12) {
  startWith({kGmPfxShrink});
  gmPfxShrinkViewport(m);
  gmDrawPushCallback(0, viewportProbeCb, nullptr, 11);
  pfxFrame();
  EXPECT_EQ(gViewportSeen.x, 160u);
  EXPECT_EQ(gViewportSeen.y, 90u);
  EXPECT_EQ(gViewportSeen.width, 960u);
  EXPECT_EQ(gViewportSeen.height, 540u);
  // With the global switch on nothing is recorded: the full target stays.
  gmPfxShrinkSwitch = 1;
  gmPfxShrinkViewport(m);
  gmDrawPushCallback(0, viewportProbeCb, nullptr, 11);
  pfxFrame();
  gmPfxShrinkSwitch = 0;
  EXPECT_EQ(gViewportSeen.x, 0u);
  EXPECT_EQ(gViewportSeen.width, 1280u);
}

TEST(PfxShader, EveryCompositeAssembles) {
  for (int slot = 0; slot < kGmPfxShaderCount; ++slot) {
    const GM_PFX_SHADER_CODE c = gmPfxShaderCode(slot);
    EXPECT_NE(c.vertexCode, nullptr) << slot;
    EXPECT_NE(c.pixelCode, nullptr) << slot;
  }
}

}  // namespace

namespace {

// Adds the stage's own path on top of PfxTest: the stage start builds the passes and the update
// task drives the manager. A bare pfxFrame therefore also updates and draws here, without the test
// calling gmPfxUpdate or gmPfxDraw.
class PfxStageTest : public PfxTest {
 protected:
  void SetUp() override {
    PfxTest::SetUp();
    if (HasFatalFailure()) return;
    gmStageNo = 1;
    gmObjSys.sysFlags = 0;
    ASSERT_EQ(gmPfxStageStart(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(gmPfxStageIsReady(), 1);
    gmPfxUpdateTaskCreate();
    ASSERT_NE(uitest::findTask("GM_PFX_UPDATE"), nullptr);
  }
  void TearDown() override {
    gmSnapTargetDestroy();
    // The task is ended and a frame run while the manager still exists, since the base TearDown
    // destroys it. The capture request and the system flags are globals and would otherwise carry
    // over into the next test.
    gmPfxUpdateTaskEnd();
    pfxFrame();
    gmPfxSetCapture(0);
    gmObjSys.sysFlags = 0;
    PfxTest::TearDown();
  }
};

TEST_F(PfxStageTest, TheUpdateTaskAppliesTheStageSettingsSmoothsTheToneAndSetsTheCapture) {
  GM_ENV_POSTFX env{};
  gmEnvGetPostFx(&env);
  GM_PFX_STAGE_SETTINGS s{};
  gmPfxReadSettings(&s, m);
  EXPECT_EQ(s.bloomOn, env.bloomOn);
  EXPECT_EQ(s.shrinkOn, 0);
  EXPECT_FLOAT_EQ(s.toneKey, env.toneMapKey);
  EXPECT_FLOAT_EQ(s.bloomThreshold, env.bloomThreshold);

  // The target is exactly 1 away from the current key, so a single frame moves the key by the
  // smoothing rate, about 0.02985. The white target equals its current value and has no distance
  // to cover.
  gmPfxSetToneTargets(env.toneMapKey + 1.0f, env.toneMapWhite);
  gmPfxSetCapture(1);
  pfxFrame();
  gmPfxReadSettings(&s, m);
  EXPECT_NEAR(s.toneKey, env.toneMapKey + kGmPfxSmoothRate, 1e-5);
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  EXPECT_EQ(p.captureOn, 1);
  // Paused: no smoothing step, no scroll step.
  gmObjSys.sysFlags |= kGmSysPaused;
  const float scroll = m->scrollX;
  pfxFrame();
  gmPfxReadSettings(&s, m);
  EXPECT_NEAR(s.toneKey, env.toneMapKey + kGmPfxSmoothRate, 1e-5);
  EXPECT_EQ(m->scrollX, scroll);
}

}  // namespace

namespace {

// The reference's formulas pinned with worked numbers.
TEST(PfxReference, FormulasGiveTheWorkedNumbers) {
  using pfxref::Rgba;
  const Rgba c{0.5f, 0.9f, 0.1f, 1.0f};  // luminance 0.744
  // The luminance of 0.744 lies between the two thresholds. Below the threshold the whole colour
  // becomes zero, alpha included; above it the colour passes unchanged, with no threshold
  // subtracted.
  EXPECT_EQ(pfxref::bright(c, 0.8f), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pfxref::bright(c, 0.7f), c);
  const Rgba one{1, 1, 1, 1}, zero{};
  // The weights add up to one: 2/7 + 2 x 3/14 + 2 x 1/7 = 1, so a flat area keeps its brightness.
  EXPECT_FLOAT_EQ(pfxref::blur5(one, zero, zero, zero, zero)[0], 2.0f / 7.0f);
  EXPECT_FLOAT_EQ(pfxref::blur5(zero, one, zero, zero, zero)[0], 3.0f / 14.0f);
  EXPECT_FLOAT_EQ(pfxref::blur5(zero, zero, zero, zero, one)[0], 1.0f / 7.0f);
  // 32 samples from u 0.75 toward 0.5 in steps of 1/16: 27 land left of 0.5.
  const pfxref::Sampler halves = [](float u, float) { return u < 0.5f ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; };
  // With steps of 1/16 the first five samples read 0.76, 0.6975, 0.635, 0.5725 and 0.51, all on
  // the dark side, which leaves 32 - 5 = 27. Starting at 0.76 and not 0.75 keeps the fifth sample
  // off the edge, where rounding could change the count.
  EXPECT_FLOAT_EQ(pfxref::shaft(halves, 0.76f, 0.5f, 0.5f, 0.5f, 64.0f)[0], 27.0f / 32.0f);
  // The 0.001 added to the luminance keeps the logarithm finite for black.
  EXPECT_FLOAT_EQ(pfxref::logLuminance(one), std::log(1.001f));
  const pfxref::Sampler ramp = [](float u, float) { return Rgba{u, 0, 0, 0}; };
  EXPECT_NEAR(pfxref::average16(ramp, 0.3f, 0.6f, 4.0f), 0.3f, 1e-6);
  // This is about 0.02985, the same share per step as 1 - 0.98^1.5.
  EXPECT_NEAR(pfxref::adapt(0.0f, 1.0f, 0.05f), 1.0 - std::exp2(-0.87439 * 0.05), 1e-6);
  // A log luminance of 0 is an average of 1. With x = 0.38 / 1.001 = 0.37962, x (1 + x / 0.88²) /
  // (1 + x) gives 0.41005.
  EXPECT_NEAR(pfxref::toneMap(one, 0.38f, 0.88f, 0.0f)[0], 0.41005f, 1e-4);
  const Rgba s = pfxref::sepia(Rgba{0.5f, 0.5f, 0.5f, 1}, 0.056f, -0.091f);
  // For a grey of 0.5 only the fixed chroma counts: red is 0.5 + 1.402 x 0.056, blue is 0.5 -
  // 1.772 x 0.091, and green is 0.5 + 0.344 x 0.091 - 0.714 x 0.056.
  EXPECT_NEAR(s[0], 0.578512f, 1e-5);
  EXPECT_NEAR(s[1], 0.491320f, 1e-5);
  EXPECT_NEAR(s[2], 0.338748f, 1e-5);
  EXPECT_FLOAT_EQ(pfxref::shaftWeight(1.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(pfxref::shaftWeight(0.5f, std::log(0.5f)), 0.75f);
  // The map's red moves the read of the previous picture by strength x red.
  const pfxref::Sampler map = [](float, float) { return Rgba{1, 0, 0, 1}; };
  const pfxref::FakeBlur f{0.25f, 0, 0.5f, 1.0f, 0.5f, 0.5f, 0, 0};
  // The read moves from u 0.25 to 0.25 + 0.25 x 1 = 0.5, where the ramp gives 0.5, and blending
  // that by half with black leaves 0.25. An unmoved read would give 0.125.
  EXPECT_FLOAT_EQ(pfxref::fakeBlur(zero, map, ramp, 0.25f, 0.5f, f)[0], 0.25f);
}

}  // namespace

namespace {

TEST_F(PfxStageTest, ASnapshotRaisesTheCaptureCapturesOnceAndFollowsUp) {
  gmSnapStart();
  GM_SNAP_TARGET* t = gmSnapTarget();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(gmSnapCapture(24, &m->copy), 1);
  EXPECT_EQ(gmSnapCapture(24, &m->copy), 0);  // one runs already
  EXPECT_EQ(gmSnapIsIdle(), 0);
  EXPECT_EQ(gmPfxCaptureRequested(), 1);
  int frames = 0;
  bool sawFilled = false;
  while (!gmSnapIsIdle() && frames < 8) {
    pfxFrame();
    // The flag is raised on some frame before the capture ends, so it is collected over the loop
    // instead of being read at one fixed frame.
    sawFilled = sawFilled || t->filled.load() == 1;
    ++frames;
  }
  EXPECT_TRUE(sawFilled);
  EXPECT_EQ(gmSnapIsIdle(), 1);
  EXPECT_EQ(t->capturedOnce, 0);  // the task's end clears the capture
  EXPECT_EQ(gmPfxCaptureRequested(), 0);
  pfxFrame();  // the follow-up clears the flag word; captureOn drops
  EXPECT_EQ(t->filled.load(), 0);
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  EXPECT_EQ(p.captureOn, 0);
  EXPECT_EQ(gmSnapRelease(), 1);
}

}  // namespace

namespace {

TEST_F(PfxTest, FakeBlurWithoutAMapEntryReadsTheWhiteTextureAndStartsPlain) {
  startWith({kGmPfxFakeBlur});
  gm::CPfxParam p;
  gmPfxGetParams(&p, m);
  // The picture copy has the back buffer's size: the back buffer is the output.
  ASSERT_EQ(m->copy.width, kyDefaultTarget.width);
  ASSERT_EQ(m->copy.height, kyDefaultTarget.height);
  const uint32_t backBuffer = plResourceHandle(kyDefaultTarget.surface[0]);
  uint32_t drawnBefore = 0;
  for (int32_t index : {-1, 0, 7}) {  // none, and no map loaded
    SCOPED_TRACE(index);
    p.distortIndex = index;
    gmPfxSetParams(m, p);
    // Read before the frame, because the render side clears the flag while the frame runs. Later
    // rounds change only the map index, which raises no new flag.
    const bool first = m->blurChanged.load() != 0;
    plDeviceRecordClear(device);
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    pfxFrame();
    const std::vector<PlDrawRecord>& d = rec().draws;
    // One composite into one trail target and, beside it, the back buffer;
    // the back buffer stays the target for what follows.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].state.renderTarget[1], backBuffer);
    EXPECT_EQ(kyRenderGetTarget(), nullptr);
    uint32_t drawn = 0;  // the texture of the trail target drawn
    // The record names render targets by surface but samplers by texture, so the surface is
    // translated to its texture here to compare it with the next frame's texture 4.
    for (KY_RENDER_TARGET* t : {&m->blurA, &m->blurB})
      if (plResourceHandle(t->surface[0]) == d[0].state.renderTarget[0])
        drawn = plResourceHandle(kyRenderTargetTexture(t, 0));
    ASSERT_NE(drawn, 0u);
    // The trail targets take turns: each frame reads the one drawn before.
    if (drawnBefore) {
      EXPECT_NE(drawn, drawnBefore);
      EXPECT_EQ(d[0].state.texture[4], drawnBefore);
    }
    drawnBefore = drawn;
    const uint32_t white = plResourceHandle(kyRenderTargetTexture(&m->white, 0));
    if (first) {
      // Switched on: no feedback this frame, the white map cleared to white.
      EXPECT_NE(d[0].state.texture[5], white);
      bool cleared = false;
      for (const PlClearRecord& c : rec().clears) cleared = cleared || c.color == 0xFFFFFFFFu;
      EXPECT_TRUE(cleared);
      EXPECT_EQ(m->blurChanged.load(), 0);  // acknowledged
    } else {
      EXPECT_EQ(d[0].state.texture[5], white);
      // The white map taken as a constant by the composite made for it.
      EXPECT_EQ(d[0].state.pixelShader.handle, plResourceHandle(m->shaders[kGmPfxShCompositePlainMap].ps));
    }
  }
}

}  // namespace

namespace {

TEST_F(PfxTest, ShrunkTheFakeBlurCopiesTheTrailJustDrawnIntoTheOutputsRectangle) {
  startWith({kGmPfxFakeBlur, kGmPfxShrink});
  // Three frames draw into both trail targets and come back to the first, so a copy tied to one
  // fixed target would show up.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    plDeviceRecordClear(device);
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    pfxFrame();
    const std::vector<PlDrawRecord>& d = rec().draws;
    ASSERT_EQ(d.size(), 2u);
    // The trail covers its whole target while the output shrinks to a rectangle, so one quad
    // cannot serve both at once and a second draw copies the trail.
    EXPECT_EQ(d[0].state.renderTarget[1], 0u);  // no second target
    uint32_t drawn = 0;
    for (KY_RENDER_TARGET* t : {&m->blurA, &m->blurB})
      if (plResourceHandle(t->surface[0]) == d[0].state.renderTarget[0])
        drawn = plResourceHandle(kyRenderTargetTexture(t, 0));
    ASSERT_NE(drawn, 0u);
    EXPECT_EQ(d[1].state.renderTarget[0], plResourceHandle(kyDefaultTarget.surface[0]));
    EXPECT_EQ(d[1].state.texture[0], drawn);
    EXPECT_FLOAT_EQ(d[1].vertices[0].position[0], 160.0f - 0.5f);  // the centred 75 %
  }
}

TEST_F(PfxTest, TheResultFreezeKeepsOnlySepiaAndTheShrink) {
  // No pass is built, because the freeze works on the stored parameters alone. Reading them back
  // into p makes the checks see the manager's values and not the ones set above.
  gmPfxStart(m, gmPfxStageSettings());
  gm::CPfxParam p;
  p.bloomOn = p.godrayOn = p.toneOn = p.sepiaOn = p.fakeBlurOn = p.shrinkOn = 1;
  gmPfxSetParams(m, p);
  gmPfxResultFreeze(m);
  gmPfxGetParams(&p, m);
  EXPECT_EQ(p.bloomOn + p.godrayOn + p.toneOn + p.fakeBlurOn, 0);
  EXPECT_EQ(p.sepiaOn, 1);
  EXPECT_EQ(p.shrinkOn, 1);
}

}  // namespace
