/*
 * Checks the window system without a display: messages and their order, the life of windows and
 * their handles, message box answers, and which backend gets chosen. The fixture starts and ends a
 * headless system around its tests, which put messages in with inject and let plMessagePump
 * deliver them one at a time. The window procedures log what reaches them in gGot, and the tests
 * compare that log with the expected order. The last two tests do without the fixture, since they
 * change the environment before starting the system themselves; the very last runs in a process of
 * its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plAudio.h"
#include "platform/plInput.h"
#include "platform/plWindow.h"
#include "tests/support/harness/sdlLeakSuppressions.h"

namespace {

struct Got {
  PlWindowHandle window;
  PlMsg type;
};
// Shared by both procedures and emptied in SetUp. Creating a window already logs a Create, so a
// test that counts from zero clears it again after make.
std::vector<Got> gGot;

int64_t recordProc(PlWindowHandle w, const PlMessage& m) {
  // Logged before the default handling, because that may destroy the window and so call this
  // procedure again: a Close must stand ahead of the Destroy it causes.
  gGot.push_back({w, m.type});
  return plWindowDefaultProc(w, m);
}

// Destroys its own window on the first key, and again while it is destroyed.
int64_t selfDestroyProc(PlWindowHandle w, const PlMessage& m) {
  gGot.push_back({w, m.type});
  // The call during Destroy re-enters plWindowDestroy for a window already on its way out; it must
  // not send a second Destroy.
  if (m.type == PlMsg::KeyDown || m.type == PlMsg::Destroy) plWindowDestroy(w);
  return 0;
}

class HeadlessWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    gGot.clear();
    // A fatal failure here keeps the test body from running without a window system.
    ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
  }
  void TearDown() override { plWindowSystemTerm(); }

  PlWindowHandle make(PlWindowProc proc = recordProc) {
    PlWindowDesc d;
    d.title = "w";
    d.width = 640;
    d.height = 480;
    d.proc = proc;
    return plWindowCreate(d);
  }
  static void inject(PlWindowHandle w, PlMsg type) {
    PlMessage m;
    m.type = type;
    plWindowInject(w, m);
  }
};

TEST_F(HeadlessWindows, PumpDispatchesInOrderAndQuitsOnlyWhenEmpty) {
  PlWindowHandle a = make();
  PlWindowHandle b = make();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, a);
  gGot.clear();
  inject(a, PlMsg::SetFocus);
  // Posted between the two messages but reported after both: the pump hands out what is queued
  // first, then the quit once, then Empty.
  plPostQuitMessage(3);
  inject(b, PlMsg::KeyDown);
  EXPECT_EQ(plMessagePump(), PlPump::Dispatched);
  EXPECT_EQ(plMessagePump(), PlPump::Dispatched);
  EXPECT_EQ(plMessagePump(), PlPump::Quit);
  EXPECT_EQ(plQuitExitCode(), 3);
  EXPECT_EQ(plMessagePump(), PlPump::Empty);
  ASSERT_EQ(gGot.size(), 2u);
  EXPECT_EQ(gGot[0].window, a);
  EXPECT_EQ(gGot[0].type, PlMsg::SetFocus);
  EXPECT_EQ(gGot[1].window, b);
  EXPECT_EQ(gGot[1].type, PlMsg::KeyDown);
}

TEST_F(HeadlessWindows, CreateAndDestroyAreSentOnceAndStaleHandlesNameNothing) {
  PlWindowHandle w = make(selfDestroyProc);
  ASSERT_NE(w, 0u);
  inject(w, PlMsg::KeyDown);
  inject(w, PlMsg::SetFocus);  // pending when the window goes: dropped
  // This one call delivers KeyDown, and the Destroy is sent straight to the procedure from inside
  // it, without a pump of its own.
  EXPECT_EQ(plMessagePump(), PlPump::Dispatched);
  EXPECT_FALSE(plWindowExists(w));
  EXPECT_EQ(plMessagePump(), PlPump::Empty);
  ASSERT_EQ(gGot.size(), 3u);
  EXPECT_EQ(gGot[0].type, PlMsg::Create);
  EXPECT_EQ(gGot[1].type, PlMsg::KeyDown);
  EXPECT_EQ(gGot[2].type, PlMsg::Destroy);  // once, though the procedure destroyed again
  // From here the handle is stale: destroying and showing it must do nothing, and asking for its
  // info must fail.
  plWindowDestroy(w);
  plWindowShow(w, PlShow::Normal);
  PlWindowInfo info;
  EXPECT_FALSE(plWindowGetInfo(w, &info));
  EXPECT_NE(make(), w);  // handles are not reused
}

TEST_F(HeadlessWindows, DefaultProcedureClosesTheWindow) {
  PlWindowHandle w = make();
  inject(w, PlMsg::Close);
  // The default procedure answers Close by destroying the window, so the Destroy is logged within
  // this same call.
  plMessagePump();
  EXPECT_FALSE(plWindowExists(w));
  EXPECT_EQ(gGot.back().type, PlMsg::Destroy);
}

TEST_F(HeadlessWindows, RefusesWindowsWithoutAreaOrProcedure) {
  PlWindowDesc d;
  d.width = 640;
  // One thing is wrong at a time: first the height alone, then, with the height mended, the
  // procedure alone.
  d.height = 0;
  d.proc = recordProc;
  EXPECT_EQ(plWindowCreate(d), 0u);
  d.height = 480;
  d.proc = nullptr;
  EXPECT_EQ(plWindowCreate(d), 0u);
}

TEST_F(HeadlessWindows, TermDestroysWhatIsLeft) {
  make();
  make();
  plPostQuitMessage(0);
  plWindowSystemTerm();
  int destroys = 0;
  for (const Got& g : gGot) destroys += g.type == PlMsg::Destroy;
  EXPECT_EQ(destroys, 2);
  // Started again both to show that the posted quit is gone and so that TearDown has a system to
  // end.
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
  EXPECT_EQ(plMessagePump(), PlPump::Empty);  // the quit went with the old system
}

TEST_F(HeadlessWindows, MessageBoxAnswersWithTheDefaultOrTheHook) {
  PlMessageBoxDesc d;
  // A fresh description has No as its default answer.
  EXPECT_EQ(plMessageBoxYesNo(d), PlAnswer::No);
  d.defaultNo = false;
  EXPECT_EQ(plMessageBoxYesNo(d), PlAnswer::Yes);
  // The default is Yes by now, so a No can only come from the hook.
  plMessageBoxSetHook([](const PlMessageBoxDesc&) { return PlAnswer::No; });
  EXPECT_EQ(plMessageBoxYesNo(d), PlAnswer::No);
  // The hook is set apart from the fixture's start and end, so the test takes it out itself.
  plMessageBoxSetHook(nullptr);
}

TEST(WindowBackendChoice, AutoIsHeadlessWithoutADisplayOrWhenAsked) {
  const char* display = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv may not outlive the changes to the variable below;
  // afterwards display only tells whether it was set.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Auto));
  EXPECT_EQ(plWindowBackendInUse(), PlWindowBackend::Headless);
  plWindowSystemTerm();

  setenv("DISPLAY", ":9999", 1);
  // A display is named now, so headless can only be chosen because this variable asks for it or
  // because the display fails; the next step drops the variable.
  setenv("KY_HEADLESS", "1", 1);
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Auto));
  EXPECT_EQ(plWindowBackendInUse(), PlWindowBackend::Headless);
  plWindowSystemTerm();
  unsetenv("KY_HEADLESS");

  // A display that is not there: SDL cannot start, so headless again.
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Auto));
  EXPECT_EQ(plWindowBackendInUse(), PlWindowBackend::Headless);
  plWindowSystemTerm();
  // Only Auto falls back to headless. Asking for SDL by name fails when it cannot start, so there
  // is no system to end here.
  EXPECT_FALSE(plWindowSystemInit(PlWindowBackend::Sdl));
  if (display) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// Without a display the window, the keyboard and the sound output all start
// headless, and SDL2 is never mapped into the process (it is opened on
// first use). Run in a fresh process: other tests here start SDL.
TEST(WindowBackendChoice, AHeadlessRunNeverLoadsSdl) {
  // In this style the child starts the test program afresh instead of carrying on from a fork, so
  // an SDL2 library mapped by an earlier test is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit status names the step that failed: 2 the window system, 3 the
  // window, 4 the keyboard, 5 the sound output, 6 SDL2 mapped.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!plWindowSystemInit(PlWindowBackend::Auto) || plWindowBackendInUse() != PlWindowBackend::Headless) {
          // The block runs in the child, where a failed expectation would not reach the parent;
          // the exit status does.
          std::exit(2);
        }
        PlWindowDesc d;
        d.title = "w";
        d.width = 640;
        d.height = 480;
        d.openGl = true;
        d.proc = recordProc;
        if (plWindowCreate(d) == 0) std::exit(3);
        if (!plKeyboardOpen()) std::exit(4);
        PlAudioOutput* out = plAudioOutputCreate(PlAudioRendererConfig{48000, 8, 100, 2});
        if (!out) std::exit(5);
        PlMessageBoxDesc box;
        plMessageBoxOk(box);
        std::ifstream maps("/proc/self/maps");
        const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        if (mapped.empty() || mapped.find("libSDL2") != std::string::npos) std::exit(6);
        plAudioOutputDestroy(out);
        plWindowSystemTerm();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
