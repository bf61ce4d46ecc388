// The framework's start-up for the benchmarks that draw through it, written
// once: memory, tasks, matrix stacks, draw lists and the render set-up; then
// the display (a window's OpenGL device, or the headless device with
// recording off) with its device resources; then the graphics library and
// the render side's request and executor installers, as the program's device
// set-up gives them. Each step reports whether it came up; `stop` (or the
// destructor) ends what came up, in reverse.
#pragma once
#include <cstdint>

#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "graphics/qxDevice.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"

class BenchFramework {
 public:
  BenchFramework() = default;
  BenchFramework(const BenchFramework&) = delete;
  BenchFramework& operator=(const BenchFramework&) = delete;
  ~BenchFramework() { stop(); }

  // Memory, tasks, matrix stacks, draw lists and the render set-up.
  bool start() {
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    if (!plRegionInit() || kyHeapInit(64u << 20) != 1) return false;
    framework_ = true;
    return kyTaskManagerCreate(512, 64) && kyMatrixStacksInit() == 1 &&
           kyDrawMemInit(0x20000, 0x200000, 0x400000) == 1 && kyRenderInit(0) == 1;
  }

  // The display as `config` describes it (no window: the headless device,
  // recording off) and its device resources.
  bool startDisplay(const KY_DISPLAY_CONFIG& config = KY_DISPLAY_CONFIG{}) {
    if (kyDisplayInitConfig(config) != 1) return false;
    display_ = true;
    if (!config.window) plHeadlessSetRecording(kyDevice(), false);
    return kyDeviceResourcesInit(0) == 1;
  }

  // The graphics library on the display's device, with the render side's
  // backend, executors and request handlers.
  bool startGraphics() {
    qxSetInitHooks(QX_INIT_HOOKS{});
    if (qxInit(kyDevice(), &kyPresentParams(), 4, 4) != 0) return false;
    graphics_ = true;
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    if (qxPrimResourcesCreate() != 0) return false;
    qxVertexRingSet(kyVertexRing(), kKyVertexRingBytes);
    qxRenderBackendInstall();
    kyRenderExecutorsInstall();
    kyTexListRequestsInstall();
    qxModelLinkInstall();
    kyShaderRequestsInstall();
    kyModelRequestsInstall();
    return true;
  }

  void stop() {
    if (graphics_) {
      kyDrawBackendSet(KY_DRAW_BACKEND{});
      qxPrimResourcesRelease();
      qxVertexRingSet(nullptr, 0);
    }
    if (framework_) {
      if (display_) kyDisplayTerm();
      kyRenderTerm();
      kyDrawMemTerm();
      kyMatrixStacksTerm();
      kyRenderTargetRegistryClear();
      kyTaskManagerDestroy(kyDefaultTaskManager);
      kyHeapTerm();
    }
    graphics_ = display_ = framework_ = false;
  }

 private:
  bool framework_ = false;
  bool display_ = false;
  bool graphics_ = false;
};

// One pass of the render side over the list just closed: the list taken and
// the render requests carried out.
inline void benchPassRequests() {
  kyDrawListSwap();
  kyDrawListAcquire();
  kyRenderRequestsRun();
}
