#include "shell/gsApp.h"

#include <thread>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyDebug.h"
#include "framework/kyDebugRepeat.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyFile.h"
#include "framework/kyFocus.h"
#include "framework/kyFrame.h"
#include "framework/kyInput.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixQuat.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyShaderCache.h"
#include "framework/kySound.h"
#include "framework/kyStopwatch.h"
#include "framework/kyTask.h"
#include "framework/kyTexList.h"
#include "framework/kyTimer.h"
#include "framework/kyWindow.h"
#include "graphics/qxDebugText.h"
#include "graphics/qxDevice.h"
#include "graphics/qxLight.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxShaderCacheLink.h"
#include "graphics/qxShaderTable.h"
#include "platform/plClock.h"
#include "platform/plCallLog.h"
#include "platform/plDisplayLoss.h"
#include "platform/plStopSignal.h"
#include "platform/plWindow.h"
#include "shell/gsCloseSave.h"
#include "shell/gsCommandLine.h"
#include "shell/gsFocus.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysInit.h"

namespace {
// Device hooks (installed by start-up): once after the device first exists,
// and during the final device teardown.
void gsOnDeviceCreated();
void gsOnDeviceDestroyed();

// Start-up steps; gReached is the last one completed, so shut-down knows
// what to take down after a start-up that stopped.
enum Step : int {
  kStepNone = 0,
  kStepDeviceHooks,
  kStepSwitches,
  kStepWindow,
  kStepMatrixStacks,
  kStepTaskManager,
  kStepDrawMem,
  kStepRender,
  kStepInput,
  kStepRenderThread,
  kStepFrameTimer,
  kStepRefreshFactor,
  kStepFileSys,
  kStepSound,
  kStepHeap,
  kStepSysRecord,
  kStepTaskSys,
  kStepSeqTask,
  kStepSnd,
  kStepFocusHooks,
};

constexpr uint32_t kDebugTextChars = 3600;
constexpr uint32_t kShaderCacheEntries = 2048;
constexpr double kMicrosecondsPerSecond = 1000000.0;
constexpr uint32_t kUnpacedRedrawMs = 16;

GS_APP_SETTINGS gSettings;
int gReached = kStepNone;
bool gClosing = false;
uint64_t gCloseFrames = 0;
int64_t gCloseStart = 0;  // the clock when the close began
GS_TASK_HEAD* gSysTask = nullptr;
// Allocated once by the device-created hook, freed at the very end.
void* gDebugTextBuffer = nullptr;
void* gShaderCache = nullptr;

void logCall(const char* name) {
  plCallLog(name);
}

int fail(const char* text) {
  PlMessageBoxDesc box;
  box.owner = kyScreen.window;
  box.text = text;
  box.caption = kGsFatalCaption;
  plMessageBoxOk(box);
  return -1;
}

void installDeviceHooks() {
  logCall("kyDeviceHooksSet");
  kyDisplayHooksInstall();
  KY_DEVICE_LIBRARY_HOOKS library{};
  library.init = qxInit;
  library.setShaderInclude = qxSetShaderInclude;
  library.setVertexRing = qxVertexRingSet;
  library.releaseDeviceObjects = qxReleaseDeviceObjects;
  library.forgetDevice = qxForgetDevice;
  kyDeviceLibraryHooksSet(library);
  kySetDeviceCreatedHook(gsOnDeviceCreated);
  kySetDeviceDestroyedHook(gsOnDeviceDestroyed);
  // The library fills the draw backend, the render pass's debug-text hooks
  // and its own init hooks; qxInit (inside the window's display set-up) runs
  // through them, so this comes first.
  qxRenderBackendInstall();
  // The effect particles' axis-angle quaternions take their sine from the
  // library's table, as the matrix stacks' do.
  kyParticleQuatHooksSet({kyQuatFromAxisAngle});
  // The shader archive's render request and the permutation table behind it.
  kyShaderCacheInstall();
  qxShaderCacheLinkInstall();
  // The model and texture requests and the library's records behind them.
  kyModelRequestsInstall();
  kyTexListRequestsInstall();
  qxModelLinkInstall();
}

// One step of a close; true once the window may go.
// Once nothing of the game is left (or the wait has run out), the changed
// saves are written before the window goes.
bool closeStepDone() {
  const auto step = gsSysHooks().closeStep;
  if (step && step() == 0) {
    // A busy machine makes an unload take more frames, not more time: the
    // window goes only after both the frames and the wall time have run out.
    if (++gCloseFrames <= kGsCloseFrameLimit) return false;
    if (plClockCounter() - gCloseStart < kGsCloseWaitSeconds * plClockFrequency()) return false;
    kyDebugPrintf("Closing: the game had not unloaded its stage after %llu frames and %lld s; the program ends regardless.\n",
                  static_cast<unsigned long long>(gCloseFrames - 1), static_cast<long long>(kGsCloseWaitSeconds));
  }
  gsCloseSaveWrite(kGsCloseWaitSeconds);
  return true;
}

void stopRenderThread() {
  if (kyRenderThreadId() == 0) return;
  // The window's destroy normally stops it; after a start-up that stopped, or
  // when the window never existed, nothing else does.
  if (!kyThreadHasEnded(&kyRenderThread)) {
    kyThreadSignal(&kyRenderThread);
    kyThreadJoin(&kyRenderThread);
    kyWindowSetQuitting();
  }
}

}  // namespace

void gsAppSettingsSet(const GS_APP_SETTINGS& settings) {
  gSettings = settings;
}

int gsAppInit(const char* const* vector, int count, void* instance) {
  gReached = kStepNone;
  gClosing = false;
  gCloseFrames = 0;
  kyFrameCountReset();

  installDeviceHooks();
  gReached = kStepDeviceHooks;

  int32_t x = 0, y = 0;
  uint32_t flags = 0;
  gsParseSwitches(count, vector, &x, &y, &flags);
  gReached = kStepSwitches;

  logCall("kyWindowInit");
  // The last run's close left its window's quitting bit set; a new window
  // starts open (else every frame step would return at once and the run
  // never end).
  kyWindowStateReset();
  kyWindowSetIdleStep(gsIdleStep);
  kyWindowSetCloseHook(gsAppCloseRequest);
  kyWindowInit(kGsProductTitle, x, y, kKyFormatX8R8G8B8, flags, instance);
  gReached = kStepWindow;
  if (!kyDevice()) {
    return fail("No display device could be created, so the game cannot start.\n");
  }
  // Without pacing the game thread no longer waits for presents; the render
  // thread keeps presenting at the display's pace.
  kyFramePacingSet(!gSettings.noPacing);

  logCall("kyMatrixStacksInit");
  if (!kyMatrixStacksInit()) return fail("Out of memory for the matrix stacks; the game cannot start.\n");
  gReached = kStepMatrixStacks;

  logCall("kyTaskManagerCreate");
  if (!kyTaskManagerCreate(512, 64)) return fail("Out of memory for the task pool; the game cannot start.\n");
  gReached = kStepTaskManager;

  logCall("kyDrawMemInit");
  if (!kyDrawMemInit(0x20000, 0x100000, 0x300000)) {
    return fail("Out of memory for the draw lists; the game cannot start.\n");
  }
  gReached = kStepDrawMem;

  logCall("kyRenderInit");
  if (!kyRenderInit(0)) return fail("Out of memory for the render set-up; the game cannot start.\n");
  kyRenderExecutorsInstall();
  // The screen copies are taken from the main target, so they share its
  // size. Made here, while the device is still this thread's, so the render
  // thread finds them from its first pass.
  kyScreenCopySetup(static_cast<int32_t>(kyScreen.renderWidth), static_cast<int32_t>(kyScreen.renderHeight));
  // The effect particle kinds fill the effects' dispatch table once.
  kyEffectParticleKindsInstall();
  gReached = kStepRender;

  logCall("kyInputInit");
  kyInputInit();
  gReached = kStepInput;

  logCall("kyThreadCreate");
  uint32_t id = kyThreadCreate(&kyRenderThread, gsRenderThreadMain, nullptr, 2, 0, 0x10000, "DRAW_THREAD");
  if (id == 0) return fail("The render thread could not be started, so the game cannot start.\n");
  kyRenderThreadIdSet(id);
  gReached = kStepRenderThread;

  logCall("kyTimerArm");
  kyClockInit();
  kyTimerCreate(&kyFrameTimer);
  // 16666 us at 60 frames a second, 20000 with "/50fps".
  kyTimerArm(&kyFrameTimer, static_cast<uint32_t>(kMicrosecondsPerSecond / kyScreen.frameRate));
  gReached = kStepFrameTimer;

  // The device set-up made it the timer factor; 1 would re-arm the frame
  // timer at a 60 Hz period after each present even at 50 frames a second.
  kySetRefreshFactor(kyTimerFactor());
  gReached = kStepRefreshFactor;

  logCall("kyFileSysInit");
  kyFileSysInit(0, 128, 128, 4);
  gReached = kStepFileSys;

  logCall("kySoundInit");
  kySoundInit(nullptr);
  gReached = kStepSound;

  logCall("kyHeapInit");
  if (!kyHeapInit(0x8000000)) {
    return fail("The framework heap (128 MB, at least 16 MB) could not be reserved, so the game cannot start.\n");
  }
  gReached = kStepHeap;

  logCall("gsSysRecordReset");
  gsSysRecordReset(&gsSysRecord);
  gReached = kStepSysRecord;

  logCall("gsTaskSysCreate");
  gSysTask = gsTaskSysCreate();
  if (!gSysTask) return fail("The system task could not be made; the game cannot start.\n");
  gReached = kStepTaskSys;

  logCall("gsSeqTaskCreate");
  if (!gsSeqTaskCreate()) return fail("The scene task could not be made; the game cannot start.\n");
  gReached = kStepSeqTask;

  logCall("gsSndInit");
  gsSndInit();
  gReached = kStepSnd;

  logCall("kyFocusHooksSet");
  kyFocusHooksSet(gsOnFocusLost, gsOnFocusRegained);
  gReached = kStepFocusHooks;
  return 0;
}

void gsAppTerm() {
  const int r = gReached;
  if (r >= kStepSeqTask) gsSysTerm();
  if (r >= kStepSnd) {
    logCall("gsSndShutdown");
    gsSndShutdown();
  }
  // The shader archive goes, and with it the rest of what system
  // initialisation kept (the built-in archive, its task and load state), so
  // that nothing points into the heap that goes below.
  if (r >= kStepSeqTask) gsSysInitReset();
  logCall("kyFocusHooksClear");
  kyFocusHooksClear();
  kyWindowSetCloseHook(nullptr);
  if (r >= kStepRenderThread) {
    stopRenderThread();
    logCall("kyThreadClose");
    kyThreadClose(&kyRenderThread);
    kyRenderThreadIdSet(0);
    // The render thread has ended: the device is the game thread's again.
    if (kyDevice()) plDeviceSetOwnerThread(kyDevice(), plCurrentThreadId());
    logCall("kyRenderTargetDestroy");
    kyRenderTargetDestroy(&kyMainTarget);
  }
  if (r >= kStepRender) {
    kyScreenCopyDestroy();
    logCall("kyRenderTerm");
    kyRenderTerm();
  }
  if (r >= kStepDrawMem) {
    logCall("kyDrawMemTerm");
    kyDrawMemTerm();
  }
  if (r >= kStepTaskSys && gSysTask) {
    // The pool goes without running its tasks' end functions; the system
    // task's end forgets the task, so a later start-up makes a new one
    // instead of finding this one in freed memory.
    kyTaskEnd(gSysTask->task);
    gSysTask = nullptr;
  }
  if (r >= kStepTaskManager) {
    logCall("kyTaskManagerDestroy");
    kyTaskManagerDestroy(kyDefaultTaskManager);
  }
  if (r >= kStepSound) {
    logCall("kySoundTerm");
    kySoundTerm();
  }
  if (r >= kStepFileSys) {
    logCall("kyFileSysTerm");
    kyFileSysTerm();
  }
  if (r >= kStepHeap) {
    logCall("kyHeapTerm");
    kyHeapTerm();
  }
  if (r >= kStepWindow) {
    logCall("kyDisplayTerm");
    kyDisplayTerm();
  }
  if (r >= kStepFrameTimer) {
    logCall("kyTimerDestroy");
    kyTimerDestroy(&kyFrameTimer);
  }
  kyAlignedFree(gDebugTextBuffer);
  gDebugTextBuffer = nullptr;
  // What repeated until the end gives its count.
  kyDebugRepeatFlush();
  kyAlignedFree(gShaderCache);
  gShaderCache = nullptr;
  if (r >= kStepMatrixStacks) {
    logCall("kyMatrixStacksTerm");
    kyMatrixStacksTerm();
  }
  gReached = kStepNone;
}

uint32_t gsRenderThreadMain(KY_THREAD* self) {
  // From here on the device is this thread's (the game thread touches it only
  // under kyDeviceLock during a reset, and again after this thread has ended).
  if (kyDevice()) plDeviceSetOwnerThread(kyDevice(), plCurrentThreadId());
  qxLightsReset();
  // Eight bits a channel: nothing drawn into the main target needs more than
  // the screen shows (its copy to the screen forces alpha to 1), and a
  // software rasteriser fills and reads it in about three quarters of the
  // time of half floats. The tone map's luminance target keeps half floats.
  const PlFormat colour = PL_FMT_A8R8G8B8;
  kyRenderTargetSetup(&kyMainTarget, static_cast<int32_t>(kyScreen.renderWidth),
                      static_cast<int32_t>(kyScreen.renderHeight), 1, &colour, kyScreen.depthFormat, 0x4031);
  const bool paced = kyFramePacing();
  while (!kyThreadStopRequested(self)) {
    // Unpaced, presents need not wait for a retrace, so the pass waits (up
    // to about one refresh period) for the game thread's next list instead
    // of drawing the last one again at once.
    if (!paced) kyDrawWaitNewerList(kUnpacedRedrawMs);
    // A busy device lock (a reset on the game thread) skips the pass.
    if (!kyRenderPassRun()) std::this_thread::yield();
  }
  // Hand the device on (an OpenGL context is let go here, so the game thread
  // can take it for the shutdown).
  if (kyDevice()) plDeviceSetOwnerThread(kyDevice(), 0);
  return 0;
}

namespace {
void gsOnDeviceCreated() {
  logCall("gsOnDeviceCreated");
  if (!gDebugTextBuffer) gDebugTextBuffer = kyAlignedAlloc(qxDebugTextBufferSize(kDebugTextChars));
  if (gDebugTextBuffer) {
    logCall("qxDebugTextInit");
    qxDebugTextInit(gDebugTextBuffer, kDebugTextChars, nullptr);
  }
  if (!gShaderCache) gShaderCache = kyAlignedAlloc(qxShaderCacheSize(kShaderCacheEntries));
  if (gShaderCache) {
    QX_SHADER_CONFIG config{};  // every other setting 0
    config.NORMALIZE_VTX_NORMAL = 1;
    config.MAX_PARALLEL_LIGHT = 2;
    config.FOG_MODEL = 1;
    config.MAX_USER_UNIFORM = 7;
    logCall("qxShaderInit");
    qxShaderInit(&config, gShaderCache, kShaderCacheEntries);
  }
}

void gsOnDeviceDestroyed() {
  logCall("gsOnDeviceDestroyed");
  logCall("qxShaderReleaseAll");
  qxShaderReleaseAll();
  qxShaderResetPending();
  logCall("qxDebugTextRelease");
  qxDebugTextRelease();
}
}  // namespace

void gsAppCloseRequest() {
  if (gClosing) return;
  gClosing = true;
  gCloseFrames = 0;
  gCloseStart = plClockCounter();
  gsSeqClose();
}

bool gsAppClosing() {
  return gClosing;
}

void gsAppCloseReset() {
  gClosing = false;
  gCloseFrames = 0;
  gsSeqReopen();
}

void gsIdleStep() {
  // A stop signal, or the display gone: closed as a confirmed close of the
  // window is (with the display gone the frames run on without a picture).
  if (!gClosing && (plStopSignalRaised() != 0 || plDisplayLost())) gsAppCloseRequest();
  if (gClosing && !kyWindowQuitting() && closeStepDone()) {
    // The window's destroy stops the render thread and posts the quit
    // message; the game holds nothing on the device any more.
    if (KY_WINDOW* w = kyWindowRecord()) plWindowDestroy(w->handle);
    return;
  }
  kyFrameStep();
  if (gSettings.frameLimit == 0 || kyFrameCount() < gSettings.frameLimit || kyWindowQuitting()) return;
  // The same end as a confirmed close.
  gsAppCloseRequest();
}
