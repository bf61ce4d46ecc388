// Start-up, the frame step, device and focus loss, a close during a render
// pass, and shut-down, run in-process on the headless window and device with
// the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyFile.h"
#include "framework/kyFocus.h"
#include "framework/kyFrame.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyTask.h"
#include "framework/kyTimer.h"
#include "framework/kyWindow.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxShaderTable.h"
#include "platform/plCallLog.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "shell/gsFocus.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

// The state of the framework at one call of the log.
struct Snapshot {
  std::string call;
  bool taskManager, drawTasks, renderThread, heap, frameTimerArmed, seqArmed, device, window;
  uint64_t swaps;
  uint64_t frames;
  uint32_t liveTextures;  // on the device, 0 without one
};
std::vector<Snapshot>* gSnaps = nullptr;

void snapshot(const char* name) {
  if (!gSnaps) return;
  Snapshot s;
  s.call = name;
  s.taskManager = kyDefaultTaskManager != nullptr;
  s.drawTasks = kyDrawTaskManager() != nullptr;
  s.renderThread = kyRenderThreadId() != 0;
  s.heap = kyHeapCapacity() != 0;
  // The render thread re-arms the frame timer under its lock.
  kyCsEnter(&kyFrameTimer.cs);
  s.frameTimerArmed = kyFrameTimer.period != 0;
  kyCsLeave(&kyFrameTimer.cs);
  s.seqArmed = gsSeqState.armed == 1 && gsSeqState.pendingNo == 1;
  s.device = kyDevice() != nullptr;
  s.window = kyWindowRecord() != nullptr;
  s.swaps = kyDrawRingState().swaps;
  s.frames = kyFrameCount();
  s.liveTextures = kyDevice() ? plDeviceLiveCount(kyDevice(), PL_RTYPE_TEXTURE) : 0;
  gSnaps->push_back(s);
}

const Snapshot& at(const std::vector<Snapshot>& snaps, const char* call) {
  for (const Snapshot& s : snaps) {
    if (s.call == call) return s;
  }
  static Snapshot none{};
  ADD_FAILURE() << "no call " << call;
  return none;
}

std::vector<std::string> calls(const std::vector<Snapshot>& snaps) {
  std::vector<std::string> out;
  for (const Snapshot& s : snaps) out.push_back(s.call);
  return out;
}

// The calls among `names`, in the order they came (the stand-ins of other
// services write lines of their own in between).
std::vector<std::string> callsAmong(const std::vector<Snapshot>& snaps, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const Snapshot& s : snaps) {
    for (const std::string& n : names) {
      if (s.call == n) out.push_back(s.call);
    }
  }
  return out;
}

std::vector<PlMessageBoxDesc> gBoxes;
std::vector<std::string> gAppBoxTexts;
PlAnswer appBoxHook(const PlMessageBoxDesc& d) {
  gBoxes.push_back(d);
  gAppBoxTexts.emplace_back(d.text);
  return PlAnswer::Yes;
}

// Scenes of these tests stay where they are.
void stillScene(void*) {}

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    kyWindowStateReset();
    gsFocusReset();
    gsSndMute = 0;
    plMessageBoxSetHook(appBoxHook);
    gBoxes.clear();
    gAppBoxTexts.clear();
    for (int n = 1; n < kGsSeqEntryCount; ++n) gsSeqSetCreate(n, stillScene);
    gsAppSettingsSet(GS_APP_SETTINGS{});
    gSnaps = &snaps;
    plCallLogSetObserver(snapshot);
    plDebugCaptureBegin();
  }
  void TearDown() override {
    if (started) gsAppTerm();
    plCallLogEnd();
    plCallLogSetObserver(nullptr);
    gSnaps = nullptr;
    plDebugCaptureEnd();
    plMessageBoxSetHook(nullptr);
    gsSeqResetCreates();
    gsMusicPauseHooksSet(GS_MUSIC_PAUSE_HOOKS{});
    kyFileSetHooks(KY_FILE_HOOKS{});
    plHeadlessClearFailures();
    plWindowSystemTerm();
    kyWindowStateReset();
    plClockSetManual(false);
  }

  int start(std::vector<const char*> args = {}) {
    args.insert(args.begin(), "OrvelQX Application");
    started = true;
    return gsAppInit(args.data(), static_cast<int>(args.size()), nullptr);
  }
  void stop() {
    gsAppTerm();
    started = false;
  }

  ScopedTempCwd cwd;
  std::vector<Snapshot> snaps;
  bool started = false;
};

TEST_F(App, StartUpAndShutDownRunInTheirOrder) {
  plCallLogBegin();
  ASSERT_EQ(start(), 0);
  const std::vector<std::string> startUp = {
      "kyDeviceHooksSet", "kyWindowInit",   "gsOnDeviceCreated", "qxDebugTextInit", "qxShaderInit",
      "kyMatrixStacksInit", "kyTaskManagerCreate", "kyDrawMemInit", "kyRenderInit", "kyInputInit",
      "kyThreadCreate", "kyTimerArm", "kyFileSysInit", "kySoundInit", "kyHeapInit",
      "gsSysRecordReset", "gsUserResetAll", "gsTaskSysCreate", "gsSeqTaskCreate", "gsSndInit",
      "kyFocusHooksSet",
  };
  EXPECT_EQ(callsAmong(snaps, startUp), startUp);
  // What each call found already made, read from the framework itself.
  const Snapshot& deviceCreated = at(snaps, "qxShaderInit");
  EXPECT_TRUE(deviceCreated.device);
  EXPECT_FALSE(deviceCreated.taskManager);
  const Snapshot& input = at(snaps, "kyInputInit");
  EXPECT_TRUE(input.taskManager && input.drawTasks);
  EXPECT_FALSE(input.renderThread);
  const Snapshot& sound = at(snaps, "kySoundInit");
  EXPECT_TRUE(sound.renderThread && sound.frameTimerArmed);
  EXPECT_FALSE(sound.heap);  // everything before the heap came from the aligned allocator
  EXPECT_TRUE(at(snaps, "gsUserResetAll").heap);
  EXPECT_TRUE(at(snaps, "gsSndInit").seqArmed);  // the first switch goes to system initialisation

  const QX_SHADER_CONFIG& c = *qxShaderGetConfig();
  EXPECT_EQ(c.NORMALIZE_VTX_NORMAL, 1);
  EXPECT_EQ(c.MAX_PARALLEL_LIGHT, 2);
  EXPECT_EQ(c.FOG_MODEL, 1);
  EXPECT_EQ(c.MAX_USER_UNIFORM, 7);
  EXPECT_EQ(c.RESCALE_NORMAL + c.MAX_POINT_LIGHT + c.MAX_SPOT_LIGHT + c.LIGHT_AMBIENT + c.POINTLIGHT_DISTATTEN +
                c.SPOTLIGHT_DISTATTEN + c.DISTANCE_FOG + c.FRAG_FOG + c.NO_SCALE_ENVELOPE + c.VTX_SPECULAR +
                c.CALC_VTX_BINORMAL,
            0);
  EXPECT_EQ(qxShaderCapacity(), 2048u);
  EXPECT_GT(qxShaderTotalCount(), 0u);  // the standard set is pending
  // The library streams its primitives through the device's vertex ring: its
  // slot is filled before the device comes up, which hands the ring over.
  ASSERT_NE(kyVertexRing(), nullptr);
  EXPECT_EQ(qxVertexRingBuffer(), kyVertexRing())
      << "the graphics library was not handed the vertex ring at start-up (its slot filled too late, or never)";
  EXPECT_EQ(qxVertexRingSize(), kKyVertexRingBytes);
  EXPECT_EQ(gsSysRecord.viewWidth, kyScreen.widescreen ? 1280.0f : 960.0f);
  EXPECT_EQ(gsSysRecord.one, 1);
  EXPECT_EQ(gsSndMusicVolume, 1.0f);
  for (const KY_PAD& p : kyPads) {
    EXPECT_EQ(p.repeatDelay, 30);
    EXPECT_EQ(p.vibrationOn, 1);
    EXPECT_EQ(p.buttonTable, kyPadButtonTable);
  }
  kyPadVibration(-1, 1000, 2000);

  snaps.clear();
  stop();
  // The system teardown switched the vibration off first of all.
  for (const KY_PAD& p : kyPads) {
    EXPECT_EQ(p.vibrationOn, 0);
    EXPECT_EQ(p.leftMotor + p.rightMotor, 0);
  }
  const std::vector<std::string> shutDown = {
      "gsSndShutdown",      "kyFocusHooksClear",
      "kyThreadClose",      "kyRenderTargetDestroy", "kyRenderTerm",  "kyDrawMemTerm",
      "kyTaskManagerDestroy", "kySoundTerm",   "kyFileSysTerm",       "kyHeapTerm",
      "kyDisplayTerm",      "gsOnDeviceDestroyed", "qxShaderReleaseAll", "qxDebugTextRelease",
      "kyTimerDestroy",     "kyMatrixStacksTerm",
  };
  EXPECT_EQ(callsAmong(snaps, shutDown), shutDown);
  EXPECT_TRUE(at(snaps, "kyThreadClose").renderThread);  // its id goes only after the close
  EXPECT_FALSE(at(snaps, "kySoundTerm").taskManager);
  EXPECT_TRUE(at(snaps, "kySoundTerm").heap);
  EXPECT_FALSE(at(snaps, "gsOnDeviceDestroyed").heap);
  EXPECT_FALSE(at(snaps, "kyTimerDestroy").window);
  EXPECT_FALSE(at(snaps, "kyMatrixStacksTerm").device);
  EXPECT_EQ(qxGetDevice(), nullptr);  // the library holds no device that is gone
  EXPECT_EQ(qxVertexRingBuffer(), nullptr) << "the graphics library kept a vertex ring that is gone";
}

// A task at the end of the pool, to see where in the frame the tasks run.
int loggingTask(KY_TCB*) {
  plCallLog("tasks");
  return 0;
}
void soundStep() {
  plCallLog("kyFileUpdate");
}

TEST_F(App, FrameStepRunsItsPartsInOrder) {
  ASSERT_EQ(start(), 0);
  ASSERT_NE(kyTaskCreate(kyDefaultTaskManager, loggingTask, nullptr, 0xF000, 0, 0, "LOG"), nullptr);
  kyFileSetHooks(KY_FILE_HOOKS{soundStep});
  plCallLogBegin();
  kyFrameStep();
  kyFrameStep();
  // Without Keyboard.cfg both players are on pads 0 and 1: the pads are read,
  // then the keyboard.
  const std::vector<std::string> two = {"plPadRead(0)", "plPadRead(1)", "plKeyboardRead", "kyFileUpdate", "tasks",
                                        "plPadRead(0)", "plPadRead(1)", "plKeyboardRead", "kyFileUpdate", "tasks"};
  EXPECT_EQ(calls(snaps), two);
  // The draw list was swapped before the pads were read, and the frame counts
  // once its tasks run.
  EXPECT_EQ(snaps[5].swaps, snaps[4].swaps + 1);
  EXPECT_EQ(snaps[4].frames, 1u);
  EXPECT_EQ(snaps[9].frames, 2u);
  EXPECT_EQ(gsSeqState.currentNo, 1);  // the first pass switched to system initialisation

  // While the window is dragged the frame only sleeps a millisecond.
  snaps.clear();
  kyWindowOnEvent(kKyEventEnterSizeMove, nullptr);
  int64_t before = plClockCounter();
  kyFrameStep();
  EXPECT_TRUE(snaps.empty());
  EXPECT_GE(plClockCounter() - before, plClockFrequency() / 1000);
  kyWindowOnEvent(kKyEventExitSizeMove, nullptr);
  kyFrameStep();
  EXPECT_EQ(snaps.size(), 5u);
}

TEST_F(App, ScreenFlagsFromSwitchesAndConfiguration) {
  struct Case {
    std::vector<const char*> args;
    const char* fullScreen;  // UserConfig.cfg "FullScreen", null: no file
    uint32_t mask, want;
  } cases[] = {
      {{"/x=100", "/y=50", "/window"}, nullptr, kKyLaunchFullScreen, 0},
      // The configuration is read after the switches and can only set full screen.
      {{"/x=100", "/y=50", "/window"}, "1", kKyLaunchFullScreen, kKyLaunchFullScreen},
      {{"/pal"}, nullptr, kKyLaunchReduced | kKyLaunchReducedTall, 0},
      {{"/wii", "/pal"}, nullptr, kKyLaunchReduced | kKyLaunchReducedTall, kKyLaunchReduced | kKyLaunchReducedTall},
      {{"/50fps"}, nullptr, kKyLaunch50Fps, kKyLaunch50Fps},
  };
  for (const Case& c : cases) {
    if (c.fullScreen) {
      writeUserConfig({.fullScreen = c.fullScreen});
    } else {
      std::remove("Config/UserConfig.cfg");
    }
    ASSERT_EQ(start(c.args), 0) << c.args[0];
    EXPECT_EQ(kyScreen.flags & c.mask, c.want) << c.args[0] << (c.fullScreen ? " with FullScreen" : "");
    if (!c.fullScreen && std::strcmp(c.args[0], "/x=100") == 0) {
      PlWindowInfo info;
      ASSERT_TRUE(plWindowGetInfo(kyWindowRecord()->handle, &info));
      EXPECT_EQ(info.x, 100);
      EXPECT_EQ(info.y, 50);
    }
    stop();
    kyWindowStateReset();
  }
}

// Waits for the render thread to get somewhere; it runs freely.
void waitFor(const std::atomic<int>& flag, int value) {
  testwait::stepUntil([&] { return flag.load() == value; }, [] { std::this_thread::yield(); });
  ASSERT_EQ(flag.load(), value);
}

TEST_F(App, LostDeviceMutesUntilTheResetThenRestores) {
  ASSERT_EQ(start(), 0);
  PlDevice* dev = kyDevice();
  kyFrameStep();
  ASSERT_EQ(gsSndMusicVolume, 1.0f);
  kyCsEnter(&kyDeviceLock);  // the render thread is between passes
  plHeadlessLoseDevice(dev);
  kyCsLeave(&kyDeviceLock);
  waitFor(kyDeviceLost, 1);

  uint64_t frames = kyFrameCount();
  kyFrameStep();  // cannot be reset yet
  EXPECT_EQ(gsSndMute, 1);
  EXPECT_EQ(gsSndMusicVolume, 0.0f);
  EXPECT_EQ(gsSndEffectsVolume, 0.0f);
  EXPECT_EQ(kyFrameCount(), frames + 1);  // frames keep running

  kyCsEnter(&kyDeviceLock);
  plHeadlessSetResettable(dev);
  kyCsLeave(&kyDeviceLock);
  kyFrameStep();  // resets
  EXPECT_EQ(plDeviceRecord(dev).resets, 1u);
  EXPECT_EQ(gsSndMute, 1);
  kyFrameStep();  // usable again
  EXPECT_EQ(kyDeviceLost.load(), 0);
  EXPECT_EQ(kyDeviceWasReset.load(), 1);
  EXPECT_EQ(gsSndMute, 0);
  EXPECT_EQ(gsSndMusicVolume, 1.0f);
  EXPECT_EQ(gsSndEffectsVolume, 1.0f);
  EXPECT_EQ(kyFrameCount(), frames + 3);
}

// What a frame's draws saw of the screen-copy pair (render thread).
struct FrameCopy {
  uint64_t frame;
  KY_RENDER_TARGET* into;
  PlTexture* intoTexture;
  PlTexture* read;
  uint32_t resets;  // of the device so far
};
std::vector<FrameCopy> gFrameCopies;
void noteFrameCopy(void* arg, uint32_t, uint32_t) {
  const uint64_t frame = *static_cast<const uint64_t*>(arg);
  KY_RENDER_TARGET* into = kyScreenCopyCurrent();
  gFrameCopies.push_back(
      FrameCopy{frame, into, into->texture[0], kyScreenCopyTexture(), plDeviceRecord(kyDevice()).resets});
}

TEST_F(App, TheScreenCopyPairLivesWithTheRenderThreadAndTurnsOncePerFrame) {
  GS_APP_SETTINGS settings;
  settings.noPacing = true;  // each frame waits for the pass over the one before
  gsAppSettingsSet(settings);
  plCallLogBegin();
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(kyScreenCopy.made, 1);
  for (const KY_RENDER_TARGET& rt : kyScreenCopy.target) {
    ASSERT_NE(rt.texture[0], nullptr);
    EXPECT_EQ(rt.width, static_cast<int32_t>(kyScreen.renderWidth));
    EXPECT_EQ(rt.height, static_cast<int32_t>(kyScreen.renderHeight));
  }
  gFrameCopies.clear();
  const auto frames = [](int n) {
    for (int i = 0; i < n; ++i) {
      const uint64_t frame = kyFrameCount();
      ASSERT_NE(kyDrawPushCall(kKyDrawKeyFirst, noteFrameCopy, &frame, sizeof frame), nullptr);
      kyFrameStep();
    }
  };
  frames(6);
  // A reset rebuilds both copies in place; the turns go on.
  PlDevice* dev = kyDevice();
  kyCsEnter(&kyDeviceLock);
  plHeadlessLoseDevice(dev);
  plHeadlessSetResettable(dev);
  kyCsLeave(&kyDeviceLock);
  waitFor(kyDeviceLost, 1);
  frames(6);
  EXPECT_EQ(plDeviceRecord(dev).resets, 1u);
  int mainTextures = 0;
  for (PlTexture* t : kyMainTarget.texture) mainTextures += t != nullptr;
  snaps.clear();
  stop();

  // A list drawn twice shows the same copies twice; keep each frame's first.
  std::vector<FrameCopy> seen;
  for (const FrameCopy& c : gFrameCopies)
    if (seen.empty() || c.frame != seen.back().frame) seen.push_back(c);
  ASSERT_GE(seen.size(), 6u);
  int pairs = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const FrameCopy& c = seen[i];
    EXPECT_NE(c.intoTexture, nullptr) << c.frame;
    EXPECT_NE(c.read, nullptr) << c.frame;
    EXPECT_NE(c.read, c.intoTexture) << c.frame;
    if (i == 0 || seen[i - 1].frame + 1 != c.frame) continue;
    // The copy a frame reads is the one the frame before drew into (the
    // same record across a reset, which gives it a new texture).
    const FrameCopy& before = seen[i - 1];
    EXPECT_NE(c.into, before.into) << c.frame;
    if (c.resets == before.resets) {
      EXPECT_EQ(c.read, before.intoTexture) << c.frame;
    }
    ++pairs;
  }
  EXPECT_GE(pairs, 4);

  // Shut-down let both go before the render set-up went.
  EXPECT_EQ(kyScreenCopy.made, 0);
  EXPECT_EQ(kyScreenCopy.target[0].texture[0], nullptr);
  EXPECT_EQ(kyScreenCopy.target[1].texture[0], nullptr);
  EXPECT_EQ(at(snaps, "kyRenderTerm").liveTextures + 2 + static_cast<uint32_t>(mainTextures),
            at(snaps, "kyRenderTargetDestroy").liveTextures);
}

std::atomic<int> gInside{0};
std::atomic<int> gCloseAsked{0};
std::atomic<int> gPassDone{0};
void slowDraw(void*, uint32_t, uint32_t) {
  if (gPassDone.load()) return;
  gInside.store(1);
  while (!gCloseAsked.load()) std::this_thread::yield();
  gPassDone.store(1);
}

TEST_F(App, CloseDuringARenderPassLetsThePassFinish) {
  ASSERT_EQ(start(), 0);
  PlDevice* dev = kyDevice();
  gInside = 0;
  gCloseAsked = 0;
  gPassDone = 0;
  ASSERT_NE(kyDrawPushCall(kKyDrawKeyFirst, slowDraw, nullptr, 0), nullptr);
  kyFrameStep();
  waitFor(gInside, 1);
  uint32_t presents = plDeviceRecord(dev).presents;
  gCloseAsked = 1;
  // The confirmed close: the window goes, the render thread is stopped and
  // joined, the quit message posted.
  plWindowDestroy(kyWindowRecord()->handle);
  EXPECT_EQ(gPassDone.load(), 1);
  EXPECT_TRUE(kyThreadHasEnded(&kyRenderThread));
  EXPECT_GT(plDeviceRecord(dev).presents, presents);  // the pass ended with its present
  EXPECT_TRUE(kyWindowQuitting());
  EXPECT_EQ(kyDevice(), dev);  // the device is still there for shut-down
  EXPECT_EQ(plMessagePump(), PlPump::Quit);
  kyFrameStep();  // returns at once while quitting
  EXPECT_TRUE(plDeviceRecord(dev).violations.empty());
  stop();
}

// A pass that takes its time.
// A slow pass: about 2 ms of wall time, however busy the machine is (a count
// of yields could stretch past the frame hand-off's 1 s bound under load).
void slowPassDraw(void*, uint32_t, uint32_t) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
  while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

TEST_F(App, UnpacedFramesWaitForTheRenderThreadsPassOverTheFrameBefore) {
  GS_APP_SETTINGS settings;
  settings.noPacing = true;
  gsAppSettingsSet(settings);
  ASSERT_EQ(start(), 0);
  // However slow the passes, a request queued in a frame (here: between two
  // steps) has been carried out when the frame after next runs, and the
  // render thread has drawn every list but the last one closed.
  std::vector<KY_REQUEST_TICKET> tickets;
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_NE(kyDrawPushCall(kKyDrawKeyFirst, slowPassDraw, nullptr, 0), nullptr);
    tickets.push_back(kyRenderRequest(17, nullptr, 0));  // no handler: carried out as it runs
    kyFrameStep();
    if (frame >= 1) {
      EXPECT_EQ(kyRenderRequestDone(tickets[static_cast<size_t>(frame - 1)]), 1) << frame;
    }
  }
  EXPECT_EQ(kyFrameCount(), 40u);
  stop();
}

// The game's close step as the shell sees it: steps taken, whether the
// render thread and the window were still there at each, and after how many
// steps it reports nothing left (0: never).
struct CloseStepLog {
  int steps = 0;
  int doneAfter = 0;
  bool renderThreadEachTime = true;
  int64_t lastAt = 0, beforeLastAt = 0;  // the clock at the last two steps
};
CloseStepLog gCloseLog;

int closeStepStandIn() {
  ++gCloseLog.steps;
  gCloseLog.beforeLastAt = gCloseLog.lastAt;
  gCloseLog.lastAt = plClockCounter();
  if (kyRenderThreadId() == 0 || kyWindowQuitting()) gCloseLog.renderThreadEachTime = false;
  return gCloseLog.doneAfter != 0 && gCloseLog.steps >= gCloseLog.doneAfter ? 1 : 0;
}

TEST_F(App, AConfirmedCloseRunsTheGamesCloseStepWhileTheRenderThreadRuns) {
  struct Case {
    const char* what;
    int doneAfter;
    int steps;  // the close steps taken before the window went (0: given up, below)
    bool frameLimit;
  };
  const Case cases[] = {
      {"the window's close, unloaded in 3 steps", 3, 3, false},
      {"the frame limit, unloaded at once", 1, 1, true},
      {"an unload that never ends", 0, 0, false},
  };
  std::string givenUp;  // the line the give-up is expected to print
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GS_APP_SETTINGS settings;
    settings.frameLimit = c.frameLimit ? 5 : 0;
    gsAppSettingsSet(settings);
    ASSERT_EQ(start({"/window"}), 0);
    GS_SYS_HOOKS hooks{};
    hooks.closeStep = closeStepStandIn;
    gsSysSetHooks(hooks);
    gCloseLog = CloseStepLog{};
    gCloseLog.doneAfter = c.doneAfter;
    for (int i = 0; i < 5; ++i) gsIdleStep();
    const int64_t askedAt = plClockCounter();
    if (!c.frameLimit) {
      PlMessage close;
      close.type = PlMsg::Close;
      plWindowInject(kyWindowRecord()->handle, close);
      while (plMessagePump() == PlPump::Dispatched) {
      }
    }
    EXPECT_TRUE(gsAppClosing());
    // A switch armed now (an unload's last step) starts no scene.
    const int scene = gsSeqState.currentNo;
    gsSeqExit(0);
    gsSeqSwitch();
    const uint64_t frames = kyFrameCount();
    const auto bound = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(60));
    while (!kyWindowQuitting() && std::chrono::steady_clock::now() < bound) gsIdleStep();
    EXPECT_TRUE(kyWindowQuitting());
    if (c.steps != 0) {
      EXPECT_EQ(gCloseLog.steps, c.steps);
    } else {
      // Given up once both the frames and the wall time have run out, and
      // not a step later; how many frames that takes depends on the machine.
      const int64_t wait = kGsCloseWaitSeconds * plClockFrequency();
      const int64_t slack = plClockFrequency() / 10;  // the close began just after askedAt
      EXPECT_GE(gCloseLog.steps, static_cast<int>(kGsCloseFrameLimit) + 1);
      EXPECT_GE(gCloseLog.lastAt - askedAt, wait);
      EXPECT_TRUE(gCloseLog.steps == static_cast<int>(kGsCloseFrameLimit) + 1 ||
                  gCloseLog.beforeLastAt - askedAt < wait + slack)
          << gCloseLog.steps << " steps";
      givenUp = "had not unloaded its stage after " + std::to_string(gCloseLog.steps - 1) + " frames and 10 s";
    }
    EXPECT_TRUE(gCloseLog.renderThreadEachTime);
    EXPECT_EQ(kyFrameCount() - frames, static_cast<uint64_t>(gCloseLog.steps - 1));  // a frame after each step not done
    EXPECT_EQ(gsSeqState.currentNo, scene);
    gsSysSetHooks(GS_SYS_HOOKS{});
    stop();
    kyWindowStateReset();
  }
  EXPECT_NE(plDebugCaptureEnd().find(givenUp), std::string::npos) << givenUp;
}

TEST_F(App, StartUpThatCannotGoOnSaysWhyAndShutsDownCleanly) {
  // No display device at all.
  plHeadlessFailNext(PL_FAIL_CREATE_DEVICE, 100);
  EXPECT_EQ(start(), -1);
  EXPECT_EQ(kyRenderThreadId(), 0u);
  stop();
  plHeadlessClearFailures();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_STREQ(gBoxes[0].caption, "Fatal Error");
  EXPECT_NE(gAppBoxTexts[0].find("display device"), std::string::npos);
  EXPECT_EQ(kyWindowRecord(), nullptr);
  kyWindowStateReset();

  // No framework heap: the render thread already runs and is stopped.
  kyHeapSetReserve([](size_t) -> void* { return nullptr; }, [](void*) {});
  EXPECT_EQ(start(), -1);
  kyHeapSetReserve(nullptr, nullptr);
  EXPECT_NE(kyRenderThreadId(), 0u);
  stop();
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_NE(gAppBoxTexts[1].find("heap"), std::string::npos);
  EXPECT_EQ(kyRenderThreadId(), 0u);
  EXPECT_EQ(kyDefaultTaskManager, nullptr);
  EXPECT_EQ(kyWindowRecord(), nullptr);
  kyWindowStateReset();

  // And a start-up after both is whole again.
  EXPECT_EQ(start(), 0);
  kyFrameStep();
  EXPECT_EQ(gsSeqState.currentNo, 1);
}

}  // namespace
