#include "framework/kyDevice.h"

#include <cstdlib>

#include "framework/kyDebug.h"
#include "framework/kyDisplayHooks.h"
#include "framework/kyFocus.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderInclude.h"
#include "framework/kyTimer.h"
#include "framework/kyUserConfig.h"
#include "framework/kyWindow.h"
#include "platform/plWindow.h"

namespace {
int kyDisplayInit(KY_SCREEN* screen, int32_t refreshRate, uint32_t flags);
}  // namespace

KY_CS kyDeviceLock;
std::atomic<int> kyDeviceLost{0};
std::atomic<int> kyDeviceWasReset{0};

namespace {

KY_DEVICE_HOOKS gDeviceHooks{};
KY_DEVICE_LIBRARY_HOOKS gLibrary{};

KY_DISPLAY_CONFIG gConfig;
PlPresentParams gWindowed{};
PlPresentParams gFullScreen{};
PlPresentParams gKept{};
PlDevice* gDevice = nullptr;
PlVertexBuffer* gVertexRing = nullptr;
// kyDeviceLostStep: whether the device was lost at the end of the last frame.
int gLostLastFrame = 0;

constexpr int64_t kModeDistanceStart = 1000000;
// Highest shader levels the library may pick (its table has levels 0 to 3;
// 4 leaves the choice to the caps).
constexpr int kMaxShaderLevel = 4;

// Step 1 of the display set-up: the two templates and the frame-rate factors.
void presentTemplatesInit(const KY_DISPLAY_CONFIG& c) {
  PlPresentParams& w = gWindowed;
  w = PlPresentParams{};
  w.backBufferWidth = 0;  // the window's client size
  w.backBufferHeight = 0;
  w.backBufferFormat = PL_FMT_UNKNOWN;
  w.backBufferCount = 1;
  w.multiSampleType = 0;
  w.multiSampleQuality = 0;
  w.swapEffect = PL_SWAPEFFECT_DISCARD;
  w.window = c.window;
  w.windowed = true;
  w.enableAutoDepthStencil = true;
  w.autoDepthStencilFormat = PL_FMT_D24S8;
  w.flags = 0;
  w.refreshRate = 0;
  w.presentationInterval = c.targetFrameRate == 60.0f ? PL_PRESENT_INTERVAL_ONE : PL_PRESENT_INTERVAL_IMMEDIATE;
  gFullScreen = w;
  gFullScreen.windowed = false;
  gFullScreen.presentationInterval = PL_PRESENT_INTERVAL_ONE;
  float factor = c.targetFrameRate > 0.0f ? 60.0f / c.targetFrameRate : 1.0f;
  kySetTimerFactor(factor);
  kySetRefreshFactor(factor);
  kyShaderIncludeCallbackSet(nullptr);
}

// Full screen on the closest mode, else windowed; then the three tries.
bool deviceCreate() {
  uint32_t adapter = gConfig.adapter;
  // The adapter number comes from the user's configuration file.
  if (adapter >= plAdapterCount()) {
    kyDebugPrintf("kyDeviceCreate: display adapter %u does not exist; adapter 0 is used\n", adapter);
    adapter = 0;
  }
  gKept = gWindowed;
  if (gConfig.launchFlags & kKyLaunchFullScreen) {
    // The mode is looked for on adapter 0 whatever adapter the device is
    // made on, as the game always did.
    PlDisplayMode mode{};
    if (kyDisplayModeFind(0, gConfig.backBufferFormat, gConfig.displayWidth, gConfig.displayHeight,
                          gConfig.refreshRate, &mode)) {
      gFullScreen.backBufferWidth = mode.width;
      gFullScreen.backBufferHeight = mode.height;
      gFullScreen.refreshRate = mode.refreshRate;
      if (gConfig.enterFullScreen) gConfig.enterFullScreen(gConfig.window);
      gKept = gFullScreen;
    }
  }
  struct Try {
    PlDeviceType type;
    uint32_t behavior;
  };
  static constexpr Try kTries[] = {
      {PL_DEVTYPE_HAL, PL_CREATE_HARDWARE_VERTEXPROCESSING},
      {PL_DEVTYPE_HAL, PL_CREATE_SOFTWARE_VERTEXPROCESSING},
      {PL_DEVTYPE_REF, PL_CREATE_SOFTWARE_VERTEXPROCESSING},
  };
  for (const Try& t : kTries) {
    PlPresentParams p = gKept;
    if (plSucceeded(plDeviceCreate(adapter, t.type, t.behavior, &p, &gDevice))) {
      gKept = p;  // with the back-buffer size and format the device filled in
      break;
    }
    gDevice = nullptr;
  }
  if (!gDevice) {
    kyDebugPrintf("kyDeviceCreate: no display device could be created (hardware, software and reference "
                  "devices all failed)\n");
    return false;
  }
  // With interval ONE the vertical retrace paces the render thread.
  kyPresentPacingSet(gKept.presentationInterval == PL_PRESENT_INTERVAL_IMMEDIATE);
  return true;
}

void windowEnterFullScreen(void* window) {
  plWindowSetFullScreen(static_cast<PlWindowHandle>(reinterpret_cast<uintptr_t>(window)), true);
  plCursorShow(false);
}

void displayInitHook(KY_SCREEN* screen, int32_t refreshRate, uint32_t flags) {
  kyDisplayInit(screen, refreshRate, flags);
}
void deviceResourcesInitHook(int reset) { kyDeviceResourcesInit(reset); }

void screenTargetSetup() {
  kyRenderTargetSetup(&kyScreenTarget, gConfig.renderWidth, gConfig.renderHeight, 1, &gConfig.backBufferFormat,
                      static_cast<int32_t>(gConfig.depthFormat), 0x31);
}

}  // namespace

void kyDeviceHooksSet(const KY_DEVICE_HOOKS& hooks) { gDeviceHooks = hooks; }
void kySetDeviceCreatedHook(void (*fn)()) { gDeviceHooks.onDeviceCreated = fn; }
void kySetDeviceDestroyedHook(void (*fn)()) { gDeviceHooks.onDeviceDestroyed = fn; }
void kyDeviceLibraryHooksSet(const KY_DEVICE_LIBRARY_HOOKS& hooks) { gLibrary = hooks; }
const KY_DEVICE_HOOKS& kyDeviceHooks() { return gDeviceHooks; }
const KY_DEVICE_LIBRARY_HOOKS& kyDeviceLibraryHooks() { return gLibrary; }

PlDevice* kyDevice() { return gDevice; }
const PlPresentParams& kyPresentParams() { return gKept; }
PlVertexBuffer* kyVertexRing() { return gVertexRing; }

int kyDisplayModeFind(uint32_t adapter, PlFormat format, int32_t width, int32_t height, int32_t refresh,
                      PlDisplayMode* out) {
  int64_t best = kModeDistanceStart;
  bool found = false;
  uint32_t n = plAdapterModeCount(adapter, format);
  for (uint32_t i = 0; i < n; ++i) {
    PlDisplayMode m{};
    if (plFailed(plAdapterEnumMode(adapter, format, i, &m))) continue;
    int64_t d = std::llabs(int64_t(m.width) - width) + std::llabs(int64_t(m.height) - height) +
                std::llabs(int64_t(m.refreshRate) - refresh);
    if (d < best) {  // strictly: the first of equal distances stays
      best = d;
      if (out) *out = m;
      found = true;
    }
  }
  return found ? 1 : 0;
}

namespace {
// The same from the screen record, the configured refresh rate and the
// launch flags; the adapter is the user configuration's "Display", and going
// full screen turns the window into a pop-up and hides the cursor.
int kyDisplayInit(KY_SCREEN* screen, int32_t refreshRate, uint32_t flags) {
  KY_DISPLAY_CONFIG c;
  if (screen) {
    c.window = reinterpret_cast<void*>(static_cast<uintptr_t>(screen->window));
    c.displayWidth = static_cast<int32_t>(screen->displayWidth);
    c.displayHeight = static_cast<int32_t>(screen->displayHeight);
    c.renderWidth = static_cast<int32_t>(screen->renderWidth);
    c.renderHeight = static_cast<int32_t>(screen->renderHeight);
    c.backBufferFormat = static_cast<PlFormat>(screen->backBufferFormat);
    c.depthFormat = static_cast<PlFormat>(screen->depthFormat);
    c.targetFrameRate = screen->frameRate;
  }
  c.launchFlags = flags;
  c.refreshRate = refreshRate;
  // Negative numbers become huge and are caught by the adapter check.
  c.adapter = static_cast<uint32_t>(kyUserConfigAdapter());
  c.enterFullScreen = windowEnterFullScreen;
  return kyDisplayInitConfig(c);
}
}  // namespace

void kyDisplayHooksInstall() {
  kyDisplayHooksSet({kyRenderTargetRegistryClear, displayInitHook, deviceResourcesInitHook, kyDisplayTerm});
}

int kyDisplayInitConfig(const KY_DISPLAY_CONFIG& config) {
  gConfig = config;
  presentTemplatesInit(config);
  gFullScreen.backBufferWidth = static_cast<uint32_t>(config.displayWidth);
  gFullScreen.backBufferHeight = static_cast<uint32_t>(config.displayHeight);
  gFullScreen.backBufferFormat = config.backBufferFormat;
  gFullScreen.refreshRate = static_cast<uint32_t>(config.refreshRate);
  kyRenderTargetRequestsInstall();
  if (!deviceCreate()) return 0;
  kyBackBufferTargetInit(config.displayWidth, config.displayHeight);
  screenTargetSetup();
  return 1;
}

int kyDeviceResourcesInit(int reset) {
  if (!gDevice) return 0;
  bool ok = true;
  if (gLibrary.init && gLibrary.init(gDevice, &gKept, kMaxShaderLevel, kMaxShaderLevel) != 0) {
    kyDebugPrintf("kyDeviceResourcesInit: the graphics library refused the device\n");
    ok = false;
  }
  if (gLibrary.setShaderInclude) gLibrary.setShaderInclude(kyShaderIncludeHandler());
  kyShaderIncludeCallbackSet(kyShaderIncludeOpen);
  if (gVertexRing) plRelease(gVertexRing);
  gVertexRing = nullptr;
  if (plFailed(plDeviceCreateVertexBuffer(gDevice, kKyVertexRingBytes, PL_USAGE_DYNAMIC, 0, PL_POOL_DEFAULT,
                                          &gVertexRing))) {
    kyDebugPrintf("kyDeviceResourcesInit: the dynamic vertex buffer could not be made\n");
    gVertexRing = nullptr;
    ok = false;
  }
  if (gLibrary.setVertexRing) gLibrary.setVertexRing(gVertexRing, gVertexRing ? kKyVertexRingBytes : 0);
  if (reset == 0 && gDeviceHooks.onDeviceCreated) gDeviceHooks.onDeviceCreated();
  return ok ? 1 : 0;
}

namespace {
// kyScreenTarget and the vertex ring; with reset 0 the device-destroyed hook
// runs between the two.
void kyDefaultPoolRelease(int reset) {
  kyRenderTargetDestroy(&kyScreenTarget);
  if (reset == 0 && gDeviceHooks.onDeviceDestroyed) gDeviceHooks.onDeviceDestroyed();
  if (gVertexRing) {
    // The library must not stream into a buffer that is gone.
    if (gLibrary.setVertexRing) gLibrary.setVertexRing(nullptr, 0);
    plRelease(gVertexRing);
    gVertexRing = nullptr;
  }
}

// Gives the device up, and with it the render side's hold on it: the open
// scene ends, the copy shaders are released and no target stays current.
void kyDeviceRelease() {
  // What the render side keeps of this device must not outlive it: the open
  // scene, the copy shaders made on it and the current target (whose record
  // its owner frees with the device; a later device would otherwise read it,
  // or skip binding a new record that lands at the same address).
  kyRenderEndScene();
  kyBlitShadersRelease();
  kyRenderForgetTarget();
  if (gLibrary.forgetDevice) gLibrary.forgetDevice();
  if (gDevice) plDeviceRelease(gDevice);
  gDevice = nullptr;
}
}  // namespace

void kyDisplayTerm() {
  // The render thread has ended: the device belongs to this thread again.
  if (gDevice) plDeviceSetOwnerThread(gDevice, plCurrentThreadId());
  kyDefaultPoolRelease(0);
  if (gLibrary.releaseDeviceObjects) gLibrary.releaseDeviceObjects();
  kyBackBufferTargetRelease();
  kyRenderTargetsReleaseAll();
  kyDeviceRelease();
  kyWindowDestroy();
}

namespace {
// After a successful device reset: every registered target, the back-buffer
// record, kyScreenTarget, then kyDeviceResourcesInit (1).
void kyDeviceRecreateTargets() {
  kyRenderTargetsRecreate();
  kyBackBufferTargetInit(gConfig.displayWidth, gConfig.displayHeight);
  screenTargetSetup();
  kyDeviceResourcesInit(1);
}
}  // namespace

bool kyDeviceTryReset() {
  if (!gDevice) return false;
  // The game thread holds the device lock: the device is its own for now.
  const uint32_t owner = plDeviceOwnerThread(gDevice);
  plDeviceSetOwnerThread(gDevice, plCurrentThreadId());
  bool usable = false;
  PlResult r = plDeviceTestCooperativeLevel(gDevice);
  if (plSucceeded(r)) {
    usable = true;
  } else if (r == kPlErrDeviceNotReset) {
    kyDefaultPoolRelease(1);
    if (gLibrary.releaseDeviceObjects) gLibrary.releaseDeviceObjects();
    kyBackBufferTargetRelease();
    kyRenderTargetsReleaseAll();
    PlPresentParams p = gKept;
    if (plSucceeded(plDeviceReset(gDevice, &p))) {
      kyDeviceRecreateTargets();
    } else {
      // Nothing is made again on a device that was not reset: those objects
      // would block the next try.
      kyDebugPrintf("kyDeviceTryReset: the device reset failed; it is tried again next frame\n");
    }
  } else {
    kySleep(1);
  }
  plDeviceSetOwnerThread(gDevice, owner);
  return usable;
}

void kyDeviceLostStep() {
  if (kyDeviceLost.load() && kyRenderThreadId() != 0) {
    kyCsEnter(&kyDeviceLock);
    if (kyDeviceTryReset()) {
      kyDeviceWasReset.store(gLostLastFrame);
      kyDeviceLost.store(0);
      kyFocusRegained(1);
    } else {
      kyFocusLost(1);
    }
    kyCsLeave(&kyDeviceLock);
  }
  gLostLastFrame = kyDeviceLost.load();
}
