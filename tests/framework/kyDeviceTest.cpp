/*
 * Exercises the display device through its whole life (creation, fall-back, loss, reset, teardown)
 * together with the render targets registered on it, using a headless platform whose modes,
 * failures and device loss are set by each test. Hooks append short strings to one shared event
 * list, so a test can check the order of calls as well as the final state. A typical test adjusts
 * the configuration, starts the device, then reads back the creation attempts, the present
 * parameters or the target registry. Deferred target requests need a list swap and a render pass
 * before they take effect, and recovery from a loss is driven one step at a time. Device, registry
 * and flags are global, so tests depend on the fixture to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyDisplayHooks.h"
#include "framework/kyDraw.h"
#include "framework/kyFocus.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyThread.h"
#include "framework/kyTimer.h"
#include "framework/kyWindow.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plWindow.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// What the hooks saw, in order.
std::vector<std::string> gEvents;

void onCreated() { gEvents.push_back("created"); }
// The suffixes record what still exists at the moment of the call. A normal teardown gives
// "destroyed ring-alive": the screen target's surface is already gone and the vertex ring is not.
void onDestroyed() {
  // Between kyScreenTarget and the vertex ring.
  gEvents.push_back(std::string("destroyed") + (kyScreenTarget.surface[0] ? " screen-alive" : "") +
                    (kyVertexRing() ? " ring-alive" : ""));
}
// Logs the back buffer's width, which is neither the display nor the render width: the set-up test
// asks for 1024 and 640 and still expects "init 1280".
int libInit(PlDevice*, const PlPresentParams* p, int, int) {
  gEvents.push_back("init " + std::to_string(p->backBufferWidth));
  return 0;
}
// One hook reports both directions: a buffer when the ring is made and null when it goes away,
// which is logged as "ring none".
void libRing(PlVertexBuffer* vb, uint32_t bytes) {
  gEvents.push_back(vb ? "ring " + std::to_string(bytes) : "ring none");
}
void libRelease() { gEvents.push_back("release"); }
// The library must let go of the device while it still exists.
void libForget() { gEvents.push_back(kyDevice() ? "forget" : "forget after the release"); }
void focusLost(int reason) { gEvents.push_back("focus lost " + std::to_string(reason)); }
void focusRegained(int reason) { gEvents.push_back("focus regained " + std::to_string(reason)); }

// Fixture that builds the heap, draw memory and hooks around each test but leaves making the
// device to the test, so that failures and modes can be set up first.
class DisplayTest : public ::testing::Test {
 protected:
  // SetUp writes only the render size, so a test that calls TearDown and SetUp by hand carries its
  // other settings, such as the adapter or launch flags, into its second half.
  KY_DISPLAY_CONFIG cfg;

  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(1 << 24), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    // Attempts are counted from here, so a test can expect exact numbers of them.
    plHeadlessClearCreateAttempts();
    kyRenderTargetRegistryClear();
    kyDeviceHooksSet({onCreated, onDestroyed});
    kyDeviceLibraryHooksSet({libInit, nullptr, libRing, libRelease, libForget});
    kyFocusHooksSet(focusLost, focusRegained);
    // Focus state outlives a test. Regaining it before the list is cleared keeps the resulting
    // hook call out of the next test's events.
    if (kyFocusFired()) kyFocusRegained(1);
    gEvents.clear();
    kyDeviceLost = 0;
    kyDeviceWasReset = 0;
    cfg.renderWidth = 1280;
    cfg.renderHeight = 720;
  }
  // Runs after every test and is also called by hand in the middle of some, so it has to cope with
  // a device that was never made or is already gone.
  void TearDown() override {
    if (kyDevice()) {
      // The debug output is captured so that every test ending with a live device also checks that
      // no object still holds a reference when the device is released.
      plDebugCaptureBegin();
      // The loss test registers this target; in the others it is not in the registry and the call
      // has nothing to release.
      kyRenderTargetDestroy(&kyMainTarget);
      kyDisplayTerm();
      std::string out = plDebugCaptureEnd();
      EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
    }
    // Zero stands for "no render thread", a state in which a lost device is not reset, so a
    // leftover id would change the next test.
    kyRenderThreadIdSet(0);
    kyFocusHooksClear();
    kyDeviceHooksSet({});
    kyDeviceLibraryHooksSet({});
    kyRenderTargetRegistryClear();
    kyDrawMemTerm();
    kyHeapTerm();
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    plClockSetManual(false);
  }

  // The device has to exist before its resources: the second call returns 0 without one. A failed
  // ASSERT here leaves only this helper, not the calling test, which then runs on.
  void startDevice() {
    ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
    ASSERT_EQ(kyDeviceResourcesInit(0), 1);
  }
  PlDevice* dev() { return kyDevice(); }
  // Used to tell a rebuilt surface from the old one, because a new object may sit at the address
  // of a released one.
  static uint32_t handle(const PlResource* r) { return plResourceHandle(r); }

  // One frame's swap and one render pass that runs its requests.
  static void frameAndPass() {
    // Requests become visible to the render side only when the list they were queued with is
    // closed and acquired, so swap, acquire and run must stay in this order.
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyRenderRequestsRun();
  }
};

// --- full-screen mode choice ---------------------------------------------

struct ModeCase {
  const char* what;
  std::vector<PlDisplayMode> modes;
  int32_t w, h, r;
  // Expected return value; with 0 the expected mode is not looked at.
  int found;
  PlDisplayMode expect;
};

TEST_F(DisplayTest, ModeChoiceTakesTheSmallestSumOfDistancesAndTheFirstOfEqualOnes) {
  constexpr PlFormat X = PL_FMT_X8R8G8B8;
  // The distance is the sum of the differences in width, height and refresh rate. In "sum of the
  // three" the modes lie 86, 48 and 15 away, so the third wins despite its refresh rate. The limit
  // is exclusive: 1000640 - 640 is exactly 1000000 and finds nothing, while 999999 is still
  // accepted.
  const ModeCase cases[] = {
      {"refresh 59 on a 60 Hz mode", {{640, 480, 60, X}, {1280, 720, 60, X}, {1920, 1080, 60, X}}, 1280, 720, 59, 1,
       {1280, 720, 60, X}},
      {"equal distances: the first", {{1280, 720, 59, X}, {1280, 720, 61, X}}, 1280, 720, 60, 1, {1280, 720, 59, X}},
      {"equal distances, other order", {{1280, 720, 61, X}, {1280, 720, 59, X}}, 1280, 720, 60, 1,
       {1280, 720, 61, X}},
      {"sum of the three", {{1366, 720, 60, X}, {1280, 768, 60, X}, {1280, 720, 75, X}}, 1280, 720, 60, 1,
       {1280, 720, 75, X}},
      {"other formats ignored", {{1280, 720, 60, PL_FMT_R5G6B5}, {800, 600, 60, X}}, 1280, 720, 60, 1,
       {800, 600, 60, X}},
      {"a million away counts as none", {{640, 480, 60, X}}, 1000640, 480, 60, 0, {}},
      {"just under a million", {{640, 480, 60, X}}, 1000639, 480, 60, 1, {640, 480, 60, X}},
      {"no modes", {}, 1280, 720, 60, 0, {}},
  };
  for (const ModeCase& c : cases) {
    plHeadlessConfig().modes = c.modes;
    PlDisplayMode m{};
    EXPECT_EQ(kyDisplayModeFind(0, X, c.w, c.h, c.r, &m), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(m.width, c.expect.width) << c.what;
    EXPECT_EQ(m.height, c.expect.height) << c.what;
    EXPECT_EQ(m.refreshRate, c.expect.refreshRate) << c.what;
  }
}

TEST_F(DisplayTest, FullScreenCreatesOnTheChosenModeAndWindowedWithoutOne) {
  plHeadlessConfig().modes = {{1280, 720, 60, PL_FMT_X8R8G8B8}};
  // Static so that the lambda can count without a capture, which lets it convert to a plain
  // function pointer. It is zeroed separately because a static keeps its value when the test is
  // repeated in one process.
  static int entered = 0;
  entered = 0;
  cfg.launchFlags = kKyLaunchFullScreen;
  cfg.refreshRate = 59;
  cfg.enterFullScreen = [](void*) { ++entered; };
  startDevice();
  auto tries = plHeadlessCreateAttempts();
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_FALSE(tries[0].windowed);
  EXPECT_EQ(tries[0].width, 1280u);
  EXPECT_EQ(tries[0].refreshRate, 60u);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(kyPresentParams().presentationInterval, PL_PRESENT_INTERVAL_ONE);
  EXPECT_FALSE(kyPresentPacing());
  // Starts over with a fresh device and an empty attempt list for the second half.
  TearDown();
  SetUp();

  // No mode within a distance of a million: windowed.
  plHeadlessConfig().modes = {{640, 480, 60, PL_FMT_X8R8G8B8}};
  cfg.launchFlags = kKyLaunchFullScreen;
  // Against 640 x 480 this is 599360 + 599520 = 1198880 away, past the limit, so no mode
  // qualifies.
  cfg.displayWidth = cfg.displayHeight = 600000;
  cfg.enterFullScreen = [](void*) { ++entered; };
  startDevice();
  tries = plHeadlessCreateAttempts();
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_TRUE(tries[0].windowed);
  EXPECT_EQ(tries[0].width, 0u);  // the window's client size
  // Still 1 from the first half: the full-screen callback is not run when the device ends up
  // windowed.
  EXPECT_EQ(entered, 1);
}

TEST_F(DisplayTest, WindowedAt30FramesPresentsImmediatelyWithTimerPacing) {
  cfg.targetFrameRate = 30.0f;
  startDevice();
  EXPECT_EQ(kyPresentParams().presentationInterval, PL_PRESENT_INTERVAL_IMMEDIATE);
  EXPECT_TRUE(kyPresentPacing());
  EXPECT_EQ(kyTimerFactor(), 2.0f);
  EXPECT_EQ(kyRefreshFactor(), 2.0f);
  // Pacing and both factors are globals that the fixture does not restore, so they are put back
  // here to keep them from slowing later tests.
  kyPresentPacingSet(false);
  kySetTimerFactor(1.0f);
  kySetRefreshFactor(1.0f);
}

// --- creation fall-back --------------------------------------------------

TEST_F(DisplayTest, CreationFallsBackFromHardwareToSoftwareToReference) {
  struct Expect {
    PlDeviceType type;
    uint32_t behavior;
  };
  // Each failed attempt moves one row down. With one failure the first row is tried and fails, the
  // second succeeds, and the third is never reached.
  const Expect order[] = {{PL_DEVTYPE_HAL, PL_CREATE_HARDWARE_VERTEXPROCESSING},
                          {PL_DEVTYPE_HAL, PL_CREATE_SOFTWARE_VERTEXPROCESSING},
                          {PL_DEVTYPE_REF, PL_CREATE_SOFTWARE_VERTEXPROCESSING}};
  for (uint32_t failures = 0; failures <= 2; ++failures) {
    SCOPED_TRACE(failures);
    plHeadlessClearCreateAttempts();
    plHeadlessFailNext(PL_FAIL_CREATE_DEVICE, failures);
    startDevice();
    auto tries = plHeadlessCreateAttempts();
    ASSERT_EQ(tries.size(), failures + 1);
    for (uint32_t i = 0; i <= failures; ++i) {
      EXPECT_EQ(tries[i].type, order[i].type);
      EXPECT_EQ(tries[i].behaviorFlags, order[i].behavior);
      // Only the last recorded attempt may have succeeded; anything after a success would mean
      // creation went on needlessly.
      EXPECT_EQ(plSucceeded(tries[i].result), i == failures);
    }
    PlCaps caps{};
    plDeviceGetCaps(dev(), &caps);
    EXPECT_EQ(caps.deviceType, order[failures].type);
    // The next round needs a state without a device, and SetUp also clears the injected failures.
    TearDown();
    SetUp();
  }
}

TEST_F(DisplayTest, WhenEveryCreationFailsStartUpGetsAFailureAndAMessage) {
  // Three failures use up all three fall-back steps, so no device is left to hand out.
  plHeadlessFailNext(PL_FAIL_CREATE_DEVICE, 3);
  plDebugCaptureBegin();
  EXPECT_EQ(kyDisplayInitConfig(cfg), 0);
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("no display device could be created"), std::string::npos) << out;
  EXPECT_EQ(plHeadlessCreateAttempts().size(), 3u);
  EXPECT_EQ(kyDevice(), nullptr);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 0);
  // Asking for resources without a device must fail cleanly, since start-up code may reach this
  // call after a failed creation.
  EXPECT_EQ(kyDeviceResourcesInit(0), 0);
  EXPECT_TRUE(gEvents.empty());  // no hook on a device that does not exist
}

TEST_F(DisplayTest, AnAdapterNumberThatDoesNotExistFallsBackToAdapterZero) {
  cfg.adapter = 7;
  plDebugCaptureBegin();
  startDevice();
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("adapter 7 does not exist"), std::string::npos) << out;
  auto tries = plHeadlessCreateAttempts();
  // A single attempt shows that the number is corrected before creation, not after a failed try
  // with adapter 7.
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_EQ(tries[0].adapter, 0u);

  TearDown();
  SetUp();
  // Must come after SetUp, which resets the headless configuration and with it the adapter count.
  plHeadlessConfig().adapterCount = 2;
  cfg.adapter = 1;
  startDevice();
  EXPECT_EQ(plHeadlessCreateAttempts().at(0).adapter, 1u);
}

// --- through the window's start-up -------------------------------------------

TEST_F(DisplayTest, WindowStartUpMakesTheDeviceFromTheUserConfiguration) {
  ScopedTempCwd cwd;
  // The configuration has to be written before the window starts up. It mixes two corrections: 59
  // Hz has to settle on the 60 Hz mode, and display 3 has to fall back to an existing adapter.
  writeUserConfig({.fullScreen = "1", .width = "1280", .height = "720", .refreshRate = "59", .display = "3"});
  plHeadlessConfig().modes = {{1280, 720, 60, PL_FMT_X8R8G8B8}};
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
  kyWindowStateReset();
  // Needed before kyWindowInit: this test never calls startDevice, so the device has to come out
  // of window start-up itself.
  kyDisplayHooksInstall();
  plDebugCaptureBegin();
  kyWindowInit("Test", 0, 0, kKyFormatX8R8G8B8, 0, nullptr);
  std::string out = plDebugCaptureEnd();
  ASSERT_NE(kyDevice(), nullptr) << out;
  EXPECT_NE(out.find("adapter 3 does not exist"), std::string::npos) << out;
  auto tries = plHeadlessCreateAttempts();
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_FALSE(tries[0].windowed);
  EXPECT_EQ(tries[0].refreshRate, 60u);
  EXPECT_EQ(kyPresentParams().window, reinterpret_cast<void*>(uintptr_t(kyScreen.window)));
  EXPECT_TRUE(plWindowIsFullScreen(kyScreen.window));
  EXPECT_FALSE(plCursorShown());
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init 1280", "ring 1048576", "created"}));
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);

  // Ends the display through the hook table, dropping both device and window record. The fixture's
  // TearDown then finds no device and skips its own release.
  kyDisplayHooks().displayTerm();
  EXPECT_EQ(kyDevice(), nullptr);
  EXPECT_EQ(kyWindowRecord(), nullptr);

  // No device at all: start-up sees a null device after the window set-up.
  plHeadlessFailNext(PL_FAIL_CREATE_DEVICE, 3);
  plDebugCaptureBegin();
  kyWindowInit("Test", 0, 0, kKyFormatX8R8G8B8, 0, nullptr);
  plDebugCaptureEnd();
  EXPECT_EQ(kyDevice(), nullptr);
  kyDisplayHooks().displayTerm();

  // Full-screen start-up hid the cursor, and that state is global like the window system and hooks
  // undone below.
  plCursorShow(true);
  plWindowSystemTerm();
  kyDisplayHooksClear();
  kyWindowStateReset();
}

// --- set-up, default pool and teardown --------------------------------------

TEST_F(DisplayTest, SetUpMakesTheDefaultPoolAndRunsTheHooksInOrder) {
  cfg.displayWidth = 1024;
  cfg.displayHeight = 768;
  cfg.renderWidth = 640;
  cfg.renderHeight = 480;
  startDevice();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"init 1280", "ring 1048576", "created"}));

  ASSERT_EQ(kyRenderTargetRegistryCount(), 1);
  const KY_RENDER_TARGET_ENTRY* e = kyRenderTargetRegistryEntry(0);
  EXPECT_EQ(e->record, &kyScreenTarget);
  // The registry keeps the flags that were asked for, while the record's own flags describe what
  // was made: 0x31 here becomes 0x21 below. The entry is what a rebuild after a reset can start
  // from.
  EXPECT_EQ(e->creationFlags, 0x31u);
  EXPECT_EQ(e->depthFormat, PL_FMT_D24S8);
  EXPECT_EQ(e->formats[0], PL_FMT_X8R8G8B8);
  EXPECT_EQ(kyScreenTarget.width, 640);
  EXPECT_EQ(kyScreenTarget.flags, 0x21u);  // colour texture 0 and a depth slot
  EXPECT_NE(kyScreenTarget.depth, nullptr);

  // Only the depth bit is set: the default target has a colour surface but no colour texture. Its
  // size is the display size, 1024 x 768, not the 640 x 480 render size.
  EXPECT_EQ(kyDefaultTarget.flags, 0x20u);
  EXPECT_EQ(kyDefaultTarget.width, 1024);
  EXPECT_FLOAT_EQ(kyDefaultTarget.aspect, 1024.0f / 768.0f);
  EXPECT_EQ(plDeviceRecord(dev()).state.renderTarget[0], handle(kyDefaultTarget.surface[0]));
  PlBufferDesc vb{};
  ASSERT_NE(kyVertexRing(), nullptr);
  plVertexBufferGetDesc(kyVertexRing(), &vb);
  EXPECT_EQ(vb.size, kKyVertexRingBytes);
  EXPECT_EQ(vb.usage, PL_USAGE_DYNAMIC);
  EXPECT_EQ(vb.pool, PL_POOL_DEFAULT);

  // Drops the set-up events so that the comparison below covers the teardown alone.
  gEvents.clear();
  plDebugCaptureBegin();
  kyDisplayTerm();
  std::string out = plDebugCaptureEnd();
  EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
  EXPECT_EQ(gEvents, (std::vector<std::string>{"destroyed ring-alive", "ring none", "release", "forget"}))
      << "the graphics library must be told the device goes before it is released";
  EXPECT_EQ(kyDevice(), nullptr);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 0);
}

// --- render-target registry -------------------------------------------------

TEST_F(DisplayTest, RegistryRemovalMovesTheLastEntryIntoTheGap) {
  startDevice();
  const PlFormat f = PL_FMT_A8R8G8B8;
  KY_RENDER_TARGET a{}, b{}, c{};
  kyRenderTargetSetup(&a, 64, 64, 1, &f, kKyNoDepth, 1);
  kyRenderTargetSetup(&b, 32, 32, 1, &f, kKyNoDepth, 1);
  kyRenderTargetSetup(&c, 16, 16, 1, &f, kKyNoDepth, 1);
  ASSERT_EQ(kyRenderTargetRegistryCount(), 4);  // kyScreenTarget first
  kyRenderTargetDestroy(&a);
  ASSERT_EQ(kyRenderTargetRegistryCount(), 3);
  EXPECT_EQ(kyRenderTargetRegistryEntry(1)->record, &c);
  EXPECT_EQ(kyRenderTargetRegistryEntry(2)->record, &b);
  EXPECT_EQ(a.surface[0], nullptr);
  EXPECT_EQ(a.width, 0);  // a caller's record is cleared
  kyRenderTargetDestroy(&b);
  kyRenderTargetDestroy(&c);
  kyRenderTargetDestroy(&c);  // a second destroy finds nothing to do
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);
  EXPECT_EQ(plDeviceLiveCount(dev(), PL_RTYPE_TEXTURE), 1u);  // kyScreenTarget's
}

TEST_F(DisplayTest, RegistryHolds1024TargetsAndRefusesTheNext) {
  startDevice();
  const PlFormat f = PL_FMT_A8R8G8B8;
  // Sized once and never grown, because the registry refers to records by address and a
  // reallocation would leave it with dangling pointers.
  std::vector<KY_RENDER_TARGET> records(kKyRenderTargetRegistrySize + 1);
  // kyScreenTarget holds the first entry.
  for (int i = 0; i < kKyRenderTargetRegistrySize - 1; ++i)
    ASSERT_EQ(kyRenderTargetSetup(&records[i], 4, 4, 1, &f, kKyNoDepth, 0), &records[i]);
  EXPECT_EQ(kyRenderTargetRegistryCount(), kKyRenderTargetRegistrySize);
  plDebugCaptureBegin();
  // A full registry refuses a caller's record and a heap record alike, and creates no texture for
  // the refused one.
  EXPECT_EQ(kyRenderTargetSetup(&records.back(), 4, 4, 1, &f, kKyNoDepth, 1), nullptr);
  EXPECT_EQ(kyRenderTargetSetup(nullptr, 4, 4, 1, &f, kKyNoDepth, 1), nullptr);
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("registry of 1024 render targets is full"), std::string::npos) << out;
  EXPECT_EQ(records.back().texture[0], nullptr);
  EXPECT_EQ(kyRenderTargetRegistryCount(), kKyRenderTargetRegistrySize);
  // A registered record may still be set up again.
  EXPECT_EQ(kyRenderTargetSetup(&records[5], 8, 8, 1, &f, kKyNoDepth, 1), &records[5]);
  // Record 5 sits at index 6 because kyScreenTarget takes index 0. Setting it up again reuses that
  // entry, which is why it works on a full registry.
  EXPECT_EQ(kyRenderTargetRegistryEntry(6)->width, 8);
  for (int i = 0; i < kKyRenderTargetRegistrySize - 1; ++i) kyRenderTargetDestroy(&records[i]);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);
}

TEST_F(DisplayTest, SettingUpARecordAgainKeepsOneEntryAndGivesBackItsObjects) {
  startDevice();
  const PlFormat f = PL_FMT_A8R8G8B8;
  KY_RENDER_TARGET t{};
  kyRenderTargetSetup(&t, 64, 64, 1, &f, PL_FMT_D24S8, 1);
  const uint32_t live = plDeviceLiveCount(dev());
  kyRenderTargetSetup(&t, 128, 128, 1, &f, PL_FMT_D24S8, 1);
  // Equal counts show that the 64 x 64 objects were released when the 128 x 128 ones replaced
  // them.
  EXPECT_EQ(plDeviceLiveCount(dev()), live);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 2);
  EXPECT_EQ(t.width, 128);
  kyRenderTargetDestroy(&t);
}

TEST_F(DisplayTest, ColourTexturesFollowTheCreationBitsAndBadCountsAreRefused) {
  startDevice();
  const PlFormat f[4] = {PL_FMT_A8R8G8B8, PL_FMT_A16B16G16R16F, PL_FMT_A8R8G8B8, PL_FMT_R5G6B5};
  KY_RENDER_TARGET t{};
  kyRenderTargetSetup(&t, 32, 16, 3, f, kKyNoDepth, 0x4005);  // bits 0 and 2; bit 3 is past count
  // Only the bits of textures really made remain: 0x4005 is reduced to bits 0 and 2, and the
  // 0x4000 bit is not carried over.
  EXPECT_EQ(t.flags, 0x5u);
  EXPECT_FLOAT_EQ(t.aspect, 2.0f);
  EXPECT_NE(t.texture[0], nullptr);
  EXPECT_EQ(t.texture[1], nullptr);
  EXPECT_EQ(t.surface[1], nullptr);
  ASSERT_NE(t.texture[2], nullptr);
  EXPECT_EQ(t.texture[3], nullptr);
  EXPECT_EQ(t.depth, nullptr);
  PlSurfaceDesc d{};
  plTextureGetLevelDesc(t.texture[2], 0, &d);
  EXPECT_EQ(d.usage, PL_USAGE_RENDERTARGET);
  EXPECT_EQ(d.pool, PL_POOL_DEFAULT);
  EXPECT_EQ(plTextureGetLevelCount(t.texture[2]), 1u);

  // A failed creation leaves its slot empty; the depth slot flag stays.
  KY_RENDER_TARGET u{};
  // The colour side is made as a texture here, so the one surface creation that fails is the depth
  // surface.
  plHeadlessFailNext(PL_FAIL_CREATE_SURFACE);
  kyRenderTargetSetup(&u, 8, 8, 1, f, PL_FMT_D24S8, 1);
  EXPECT_EQ(u.depth, nullptr);
  EXPECT_EQ(u.flags, 0x21u);

  plDebugCaptureBegin();
  KY_RENDER_TARGET v{};
  // The format array has four elements, so a count of 5 would read past its end.
  EXPECT_EQ(kyRenderTargetSetup(&v, 8, 8, 5, f, kKyNoDepth, 0x1F), nullptr);
  EXPECT_EQ(kyRenderTargetSetup(&v, 8, 8, -1, f, kKyNoDepth, 0), nullptr);
  EXPECT_NE(plDebugCaptureEnd().find("colour surfaces asked for"), std::string::npos);
  // kyScreenTarget, t and u; the refused v was never registered.
  EXPECT_EQ(kyRenderTargetRegistryCount(), 3);
  kyRenderTargetDestroy(&t);
  kyRenderTargetDestroy(&u);
}

// Slot 4 of the texture array is the depth texture, and an index that is negative or not below
// count selects it. With count 2, index 2 therefore gives slot 4 and not the unused slot 2.
TEST_F(DisplayTest, IndexesOutsideTheColourSurfacesNameTheDepthTexture) {
  KY_RENDER_TARGET t{};
  t.count = 2;
  PlTexture* fake[5];
  for (int i = 0; i < 5; ++i) {
    // Made-up addresses that are only compared, never dereferenced, so no device is needed.
    fake[i] = reinterpret_cast<PlTexture*>(uintptr_t(0x1000 * (i + 1)));
    t.texture[i] = fake[i];
  }
  const struct {
    int32_t index;
    int slot;
  } cases[] = {{0, 0}, {1, 1}, {-1, 4}, {2, 4}, {3, 4}, {4, 4}, {-100, 4}, {1000, 4}};
  for (const auto& c : cases) EXPECT_EQ(kyRenderTargetTexture(&t, c.index), fake[c.slot]) << c.index;
  t.count = 0;  // no colour surfaces: every index is the depth texture
  EXPECT_EQ(kyRenderTargetTexture(&t, 0), fake[4]);
  EXPECT_EQ(kyRenderTargetTexture(nullptr, 0), nullptr);
}

TEST_F(DisplayTest, FrameworkRecordsComeFromTheHeapAndGoBackToIt) {
  startDevice();
  const PlFormat f = PL_FMT_A8R8G8B8;
  KY_RENDER_TARGET* t = kyRenderTargetSetup(nullptr, 16, 16, 1, &f, PL_FMT_D24S8, 1);
  ASSERT_NE(t, nullptr);
  // KY_RT_ALLOCATED marks a record that belongs to the framework. Destroying it frees the record
  // as well, so the pointer is dead afterwards, whereas a caller's record is merely cleared.
  EXPECT_EQ(t->flags, KY_RT_ALLOCATED | KY_RT_HAS_DEPTH | 1u);
  kyRenderTargetDestroy(t);  // freed; the heap would report a bad free
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);
}

// --- requests 14 and 15 -------------------------------------------------------

TEST_F(DisplayTest, CreateAndReleaseRequestsRunOnTheRenderPass) {
  startDevice();
  KY_RENDER_TARGET t{};
  KY_REQUEST_TICKET made;
  {
    // The array goes out of scope before the request runs, so the request must carry its own copy
    // of the formats and not the pointer.
    const PlFormat formats[2] = {PL_FMT_A8R8G8B8, PL_FMT_A16B16G16R16F};  // gone before the pass
    made = kyRenderTargetCreate(&t, 256, 128, 2, formats, PL_FMT_D24S8, 0x4003);
  }
  ASSERT_GE(made, 0);
  EXPECT_EQ(kyRenderRequestDone(made), 0);
  // Queuing touches nothing in the record; the caller must not use the target until the ticket
  // reports done.
  EXPECT_EQ(t.texture[0], nullptr);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(made), 1);
  EXPECT_EQ(t.flags, 0x23u);
  EXPECT_EQ(t.width, 256);
  const KY_RENDER_TARGET_ENTRY* e = kyRenderTargetRegistryEntry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->record, &t);
  EXPECT_EQ(e->formats[1], PL_FMT_A16B16G16R16F);
  // Formats past the requested count are stored as unknown, not left with stale values.
  EXPECT_EQ(e->formats[2], PL_FMT_UNKNOWN);
  PlSurfaceDesc d{};
  plTextureGetLevelDesc(t.texture[1], 0, &d);
  EXPECT_EQ(d.format, PL_FMT_A16B16G16R16F);

  KY_REQUEST_TICKET gone = kyRenderTargetRelease(&t);
  // Release is deferred in the same way, so the textures stay valid for lists that still draw with
  // them.
  EXPECT_NE(t.texture[0], nullptr);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(gone), 1);
  EXPECT_EQ(t.texture[0], nullptr);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);
}

// --- loss and reset ----------------------------------------------------------------

TEST_F(DisplayTest, LostDeviceIsResetAndTheTargetsAreRebuiltInPlace) {
  startDevice();
  const PlFormat hdr = PL_FMT_A16B16G16R16F;
  // Together with the screen target and the heap record below, this covers a global, a
  // caller-style and a framework-owned target in one reset.
  ASSERT_EQ(kyRenderTargetSetup(&kyMainTarget, 1280, 720, 1, &hdr, PL_FMT_D24S8, 0x4031), &kyMainTarget);
  const PlFormat f = PL_FMT_A8R8G8B8;
  KY_RENDER_TARGET* own = kyRenderTargetSetup(nullptr, 64, 64, 1, &f, kKyNoDepth, 1);
  std::vector<KY_RENDER_TARGET*> before;
  for (int i = 0; i < kyRenderTargetRegistryCount(); ++i) before.push_back(kyRenderTargetRegistryEntry(i)->record);
  const uint32_t live = plDeviceLiveCount(dev());
  const uint32_t oldMain = handle(kyMainTarget.surface[0]);
  const uint32_t oldScreen = handle(kyScreenTarget.surface[0]);

  kyRenderThreadIdSet(0x7777);  // a render thread exists
  gEvents.clear();

  // Frame 1: the render thread's present found the device lost, which cannot be reset yet.
  plHeadlessLoseDevice(dev());
  // Set by hand in place of the render thread, which does not exist here; only its id is faked.
  kyDeviceLost = 1;
  kyDeviceLostStep();
  EXPECT_EQ(plDeviceRecord(dev()).resets, 0u);
  EXPECT_EQ(kyDeviceLost.load(), 1);

  // Frame 2: resettable; the reset runs, the next frame confirms it.
  plHeadlessSetResettable(dev());
  kyDeviceLostStep();
  EXPECT_EQ(plDeviceRecord(dev()).resets, 1u);
  // A successful reset does not clear the flag by itself. The device is declared usable only when
  // the next step finds it so.
  EXPECT_EQ(kyDeviceLost.load(), 1);
  EXPECT_EQ(kyDeviceWasReset.load(), 0);

  // Frame 3: usable again.
  kyDeviceLostStep();
  EXPECT_EQ(kyDeviceLost.load(), 0);
  EXPECT_EQ(kyDeviceWasReset.load(), 1);
  // Focus is lost once and regained once although recovery took three steps, and the library lets
  // go of the ring and the device before the reset and gets both back after it.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"focus lost 1", "ring none", "release", "init 1280", "ring 1048576",
                                               "focus regained 1"}));

  // The same records (kyScreenTarget's removal moved the last entry into its
  // place, and it was registered again at the end), each once; new surfaces,
  // nothing leaked.
  std::vector<KY_RENDER_TARGET*> after;
  for (int i = 0; i < kyRenderTargetRegistryCount(); ++i) after.push_back(kyRenderTargetRegistryEntry(i)->record);
  EXPECT_EQ(before, (std::vector<KY_RENDER_TARGET*>{&kyScreenTarget, &kyMainTarget, own}));
  EXPECT_EQ(after, (std::vector<KY_RENDER_TARGET*>{own, &kyMainTarget, &kyScreenTarget}));
  EXPECT_EQ(kyMainTarget.flags, 0x21u);
  EXPECT_NE(kyMainTarget.surface[0], nullptr);
  EXPECT_NE(handle(kyMainTarget.surface[0]), oldMain);
  EXPECT_NE(handle(kyScreenTarget.surface[0]), oldScreen);
  // The record itself survives the reset at the same address with its ownership flag, so pointers
  // to it held elsewhere remain good.
  EXPECT_EQ(own->flags, KY_RT_ALLOCATED | 1u);
  EXPECT_EQ(plDeviceLiveCount(dev()), live);
  // A reset drops the device's bindings, so the default target has to be bound again.
  EXPECT_EQ(plDeviceRecord(dev()).state.renderTarget[0], handle(kyDefaultTarget.surface[0]));
  EXPECT_TRUE(plDeviceRecord(dev()).violations.empty());

  // A quiet frame leaves the flags alone; the capture pass clears the reset flag.
  kyDeviceWasReset = 0;
  kyDeviceLostStep();
  EXPECT_EQ(kyDeviceWasReset.load(), 0);
  kyRenderTargetDestroy(own);
}

TEST_F(DisplayTest, AFailedResetMakesNothingAndIsTriedAgain) {
  startDevice();
  kyRenderThreadIdSet(0x7777);
  plHeadlessLoseDevice(dev());
  plHeadlessSetResettable(dev());
  kyDeviceLost = 1;
  plHeadlessFailNext(PL_FAIL_RESET);
  plDebugCaptureBegin();
  kyDeviceLostStep();
  EXPECT_NE(plDebugCaptureEnd().find("reset failed"), std::string::npos);
  // A device cannot be reset while default-pool objects exist, so a failed try must not rebuild
  // any of them.
  EXPECT_EQ(plDeviceLiveDefaultPool(dev()), 0u);  // nothing to block the next try
  EXPECT_EQ(kyScreenTarget.surface[0], nullptr);
  kyDeviceLostStep();
  // The failed try is not counted, so this is the second attempt. The step after it only confirms
  // the device and clears the flag.
  EXPECT_EQ(plDeviceRecord(dev()).resets, 1u);
  kyDeviceLostStep();
  EXPECT_EQ(kyDeviceLost.load(), 0);
  EXPECT_EQ(kyDeviceWasReset.load(), 1);
  EXPECT_NE(kyScreenTarget.surface[0], nullptr);
  EXPECT_EQ(kyRenderTargetRegistryCount(), 1);
}

TEST_F(DisplayTest, WithoutARenderThreadALostDeviceWaits) {
  startDevice();
  plHeadlessLoseDevice(dev());
  plHeadlessSetResettable(dev());
  kyDeviceLost = 1;
  kyDeviceLostStep();
  EXPECT_EQ(plDeviceRecord(dev()).resets, 0u);
  // Not even the focus hook has fired: without a render thread the step leaves everything
  // untouched, although the device could be reset.
  EXPECT_EQ(gEvents.size(), 3u);  // only the set-up's
  // Leave the device usable for the teardown.
  kyRenderThreadIdSet(0x7777);
  // The first step resets the device and the second confirms it.
  kyDeviceLostStep();
  kyDeviceLostStep();
  EXPECT_EQ(kyDeviceLost.load(), 0);
}

TEST_F(DisplayTest, ResetFromAnotherThreadDoesNotTripTheOwnerCheck) {
  startDevice();
  // The render thread owns the device between passes.
  plDeviceSetOwnerThread(dev(), 0x7777);
  plHeadlessLoseDevice(dev());
  plHeadlessSetResettable(dev());
  // False means not usable yet: this call carries out the reset, and the second one finds the
  // device working. The owner must be the same afterwards as before.
  EXPECT_FALSE(kyDeviceTryReset());
  EXPECT_TRUE(kyDeviceTryReset());
  EXPECT_EQ(plDeviceOwnerThread(dev()), 0x7777u);
  EXPECT_TRUE(plDeviceRecord(dev()).violations.empty());
  // Hands the device to this thread, since TearDown releases it from here.
  plDeviceSetOwnerThread(dev(), plCurrentThreadId());
}

}  // namespace
