// The display device: presentation parameters, the choice of the full-screen
// mode, device creation with its fall-back order, the resources that live in
// the default pool (the back-buffer record, kyScreenTarget, the 1 MB dynamic
// vertex buffer), the reset after a lost device, and the teardown.
//
// Threads: creation and teardown run on the game thread before the render
// thread starts and after it has ended. The render thread holds kyDeviceLock
// for each whole pass; the game thread holds it while it resets the device
// (kyDeviceLostStep).
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "platform/plDevice.h"

struct PlShaderInclude;

// What the display set-up needs from the screen record and the user
// configuration (kyDisplayInit fills it from both).
struct KY_DISPLAY_CONFIG {
  void* window = nullptr;       // the game window, handed to the device (opaque here)
  uint32_t launchFlags = 0;     // 0x1: full screen wanted
  int32_t displayWidth = 1280;  // window client size and wanted full-screen mode
  int32_t displayHeight = 720;
  int32_t refreshRate = 60;  // wanted full-screen refresh rate, Hz
  uint32_t adapter = 0;      // "Display" of the user configuration
  int32_t renderWidth = 1280;  // size of kyScreenTarget
  int32_t renderHeight = 720;
  PlFormat backBufferFormat = PL_FMT_X8R8G8B8;
  PlFormat depthFormat = PL_FMT_D24S8;
  float targetFrameRate = 60.0f;
  // The window's side of going full screen (remember its style and
  // rectangles, become a visible pop-up, hide the cursor); may be null.
  void (*enterFullScreen)(void* window) = nullptr;
};

// The shell's device hooks. Either slot may be null.
struct KY_DEVICE_HOOKS {
  // Once, after the device and its default resources first exist (never
  // after a reset).
  void (*onDeviceCreated)();
  // During the final teardown, after kyScreenTarget is released and before
  // the dynamic vertex buffer is.
  void (*onDeviceDestroyed)();
};
void kyDeviceHooksSet(const KY_DEVICE_HOOKS& hooks);
// Each of the two slots alone (start-up installs its hooks this way).
void kySetDeviceCreatedHook(void (*fn)());
void kySetDeviceDestroyedHook(void (*fn)());
const KY_DEVICE_HOOKS& kyDeviceHooks();

// The graphics library's link to the device (the graphics layer installs it).
// Every slot may be null (nothing is done).
struct KY_DEVICE_LIBRARY_HOOKS {
  // Library set-up on a new or reset device with the kept presentation
  // parameters and the highest shader levels; 0, or -1 when the device does
  // not meet the library's needs.
  int (*init)(PlDevice* device, const PlPresentParams* params, int maxVsLevel, int maxPsLevel);
  // The include handler every shader compilation uses.
  void (*setShaderInclude)(PlShaderInclude* include);
  // The dynamic vertex buffer the library streams through and its size in
  // bytes; null and 0 when it was released.
  void (*setVertexRing)(PlVertexBuffer* buffer, uint32_t bytes);
  // Release of the library's own default-pool objects (before a reset and at
  // teardown).
  void (*releaseDeviceObjects)();
  // The device is about to be released: the library lets go of it.
  void (*forgetDevice)();
};
void kyDeviceLibraryHooksSet(const KY_DEVICE_LIBRARY_HOOKS& hooks);
const KY_DEVICE_LIBRARY_HOOKS& kyDeviceLibraryHooks();

// Owns the device: the render thread for each pass, the game thread during a
// reset.
extern KY_CS kyDeviceLock;
// Set by the render thread when a present reports the device lost; cleared by
// the game thread once the device is usable again.
extern std::atomic<int> kyDeviceLost;
// Set by the game thread when a reset completed; the screen-capture passes on
// the render thread read and clear it.
extern std::atomic<int> kyDeviceWasReset;

constexpr uint32_t kKyVertexRingBytes = 0x100000;

// The device, null while none exists.
PlDevice* kyDevice();
// The presentation parameters the device was created with; resets use them.
const PlPresentParams& kyPresentParams();
// The dynamic vertex buffer, null while none exists.
PlVertexBuffer* kyVertexRing();

// The mode of the adapter and format closest to width x height at refresh
// (least sum of the three distances; the first of equal distances; none at a
// distance of 1000000 or more). 1 and *out when found, else 0.
int kyDisplayModeFind(uint32_t adapter, PlFormat format, int32_t width, int32_t height, int32_t refresh,
                      PlDisplayMode* out);

// Templates, device, back-buffer record and kyScreenTarget; also installs
// the render-target requests. 1 on success; 0 when no device could be
// created (a message says so, nothing is left behind) — start-up cannot go on.
int kyDisplayInitConfig(const KY_DISPLAY_CONFIG& config);
// Installs the functions above in the window's display hooks
// (framework/kyDisplayHooks.h). The window's slot gives no result back, so
// start-up checks kyDevice() after kyWindowInit: null means no device.
void kyDisplayHooksInstall();
// Library set-up, shader include and vertex ring; the device-created hook
// when reset is 0. 1 on success, 0 when there is no device, the library
// refused it or the vertex ring could not be made (every step still runs).
int kyDeviceResourcesInit(int reset);
// The whole teardown (the render thread has ended): default pool with the
// hook, library objects, back-buffer record, registered targets' objects,
// the device, then the window (kyWindowDestroy).
void kyDisplayTerm();

// Under kyDeviceLock on the game thread: true when the device is usable.
// A device waiting for its reset is reset (every default-pool object is
// released first, then rebuilt) and false is returned, so the next call
// confirms it; a device that cannot be reset yet sleeps 1 ms and gives false.
bool kyDeviceTryReset();
// The frame step's device check: when the device is lost and a render thread
// exists, try a reset under kyDeviceLock; on success kyDeviceWasReset takes
// the previous frame's lost state, kyDeviceLost is cleared and the focus is
// regained (reason 1); on failure the focus is lost (reason 1).
void kyDeviceLostStep();
