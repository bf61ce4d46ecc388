// The full post-effect chain at 1280x720 on the OpenGL device under a private
// Xvfb server (Mesa's software rasteriser): bloom with its two blurs, the
// light shafts, the tone-mapping sequence (first composite, luminance chain,
// adaptation), sepia and the fake blur's feedback, drawn over a scene target
// into the back buffer and presented. Reported: frames per second (wall
// time) and the drawing thread's CPU time per frame; skipped when no context
// can be had.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchFramework.h"
#include "bench/glFrameBench.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTask.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmPfxRender.h"
#include "game/objects/gmDrawExec.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plClock.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"

namespace {

constexpr int32_t kW = 1280, kH = 720;

struct Scene {
  GlTestDisplay display;
  PlWindowHandle window = 0;
  BenchFramework framework;
  bool up = false;
  GM_PFX_MANAGER* m = nullptr;
  KY_RENDER_TARGET scene{};

  void renderFrame(bool draw) {
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderFrameReset();
    kyRenderStateNewPass();
    kyRenderStateReset();
    if (draw) {
      static constexpr KY_COLOR_BYTES kSky = {200, 120, 60, 255};
      kyRenderSetTarget(&scene, PL_CLEAR_TARGET, &kSky, 1.0f, 0);
      for (uint32_t key : {19u, 20u, 21u, 22u, 23u}) kyDrawExecute(key, 0, 0);
      kyRenderSetTarget(nullptr, 0, nullptr, 1.0f, 0);
    }
    kyRenderRequestsRun();
  }

  bool start(bool gl, bool) {
    if (!gl) return false;
    display.start();
    if (!display.up()) return false;
    plClockSetManual(true);
    if (!framework.start()) return false;
    window = glTestWindow("post effect bench", kW, kH);
    KY_DISPLAY_CONFIG cfg;
    cfg.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    cfg.displayWidth = cfg.renderWidth = kW;
    cfg.displayHeight = cfg.renderHeight = kH;
    up = framework.startDisplay(cfg);
    if (!up || !plDeviceIsOpenGl(kyDevice()) || !framework.startGraphics()) return false;
    kyScreen = KY_SCREEN{};
    kyScreen.renderWidth = kyScreen.displayWidth = float(kW);
    kyScreen.renderHeight = kyScreen.displayHeight = float(kH);
    gmDrawHandlersInstall();
    GM_DRAW_HOOKS hooks{};
    gmPfxDrawHooksFill(&hooks);
    gmDrawHooksSet(hooks);
    const PlFormat fmt[1] = {PL_FMT_A8R8G8B8};
    kyRenderTargetCreate(&scene, kW, kH, 1, fmt, kKyNoDepth, 1);
    m = gmPfxManagerCreate();
    if (!m) return false;
    gmPfxStart(m, gmPfxStageSettings());
    for (int pass = 0; pass < kGmPfxShrink; ++pass) gmPfxEnablePass(m, pass);
    for (int i = 0; i < 8 && !gmPfxPoll(m); ++i) renderFrame(false);
    gm::CPfxParam p;
    p.bloomOn = p.godrayOn = p.toneOn = p.sepiaOn = p.fakeBlurOn = 1;
    p.fakeBlurX = 4.0f;
    p.fakeBlurY = 2.0f;
    gmPfxSetParams(m, p);
    return gmPfxPoll(m) != 0;
  }

  void frame() {
    gmPfxUpdate(m);
    gmPfxDraw(m, 0);
    renderFrame(true);
    // The swap under Xvfb waits for the rasteriser to finish the picture.
    plDevicePresent(kyDevice());
    plDeviceRecordClear(kyDevice());
  }

  ~Scene() {
    if (m) {
      for (int i = 0; i < 8 && !gmPfxDisableAll(m); ++i) renderFrame(false);
      for (int i = 0; i < 8 && !gmPfxRelease(m); ++i) renderFrame(false);
      gmPfxManagerDestroy();
    }
    gmDrawHooksSet(GM_DRAW_HOOKS{});
    if (up) {
      kyRenderTargetRelease(&scene);
      renderFrame(false);
    }
    framework.stop();
    if (window) plWindowDestroy(window);
    display.stop();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }
};

void BM_PostChainOpenGl(benchmark::State& s) { benchRunFrames<Scene>(s, true, false); }

}  // namespace

BENCHMARK(BM_PostChainOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
