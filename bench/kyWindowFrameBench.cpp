// An empty frame of the render thread in a 1280x720 window on the OpenGL
// device under a private Xvfb server (Mesa's software rasteriser): one
// render pass over an empty draw list (the main target cleared, the frame
// render step copying it to the screen, the present), as the program draws
// before any data is loaded. The argument is the main target's colour
// format: 0 eight bits a channel, 1 half floats. Reported: frames per second
// (wall time), the render thread's and all threads' CPU time per frame;
// skipped when no context can be had.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchFramework.h"
#include "bench/glFrameBench.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyTask.h"
#include "platform/plDeviceGl.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"

namespace {

constexpr int32_t kFrameW = 1280, kFrameH = 720;
PlFormat gMainFormat = PL_FMT_A8R8G8B8;

struct WindowFrame {
  GlTestDisplay display;
  PlWindowHandle window = 0;
  BenchFramework framework;
  bool up = false;

  bool start(bool gl, bool) {
    if (!gl) return false;
    display.start();
    if (!display.up()) return false;
    if (!framework.start()) return false;
    window = glTestWindow("window frame bench", kFrameW, kFrameH);
    KY_DISPLAY_CONFIG cfg;
    cfg.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    cfg.targetFrameRate = 0.0f;  // presents without a retrace wait
    up = framework.startDisplay(cfg);
    if (!up || !plDeviceIsOpenGl(kyDevice())) return false;
    kyScreen = KY_SCREEN{};
    kyScreen.renderWidth = kyScreen.displayWidth = float(kFrameW);
    kyScreen.renderHeight = kyScreen.displayHeight = float(kFrameH);
    kyScreen.widescreen = 1;
    kyRenderTargetSetup(&kyMainTarget, kFrameW, kFrameH, 1, &gMainFormat, PL_FMT_D24S8, 0x4031);
    kyDrawListSwap();
    return kyRenderPassRun() == 1;
  }

  void frame() {
    kyDrawListSwap();
    kyRenderPassRun();
  }

  ~WindowFrame() {
    if (up) {
      kyRenderTargetDestroy(&kyMainTarget);
      kyDrawListSwap();
      kyRenderPassRun();
    }
    framework.stop();
    if (window) plWindowDestroy(window);
    display.stop();
    plHeadlessConfigReset();
  }
};

void BM_EmptyWindowFrame(benchmark::State& s) {
  gMainFormat = s.range(0) == 0 ? PL_FMT_A8R8G8B8 : PL_FMT_A16B16G16R16F;
  benchRunFrames<WindowFrame>(s, true, false);
}

}  // namespace

BENCHMARK(BM_EmptyWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
