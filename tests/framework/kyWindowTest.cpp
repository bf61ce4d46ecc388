/*
 * Drives the game window on a headless window system. A test writes a configuration, opens the
 * window, injects platform messages and pumps them, then compares kyScreen, the window record or
 * pad 0 with the expected values. Focus changes, message boxes and idle steps end up in the
 * fixture's Seen object, reached through gSeen because the hooks are plain functions with no
 * context argument. An injected message shows its effect after a pump, so pumpAll comes before the
 * checks. Window, language and hook state outlive a test, so SetUp and TearDown both reset them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/kyDisplayHooks.h"
#include "framework/kyFocus.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "framework/kyQuitPrompt.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "framework/kyUserConfig.h"
#include "framework/kyWindow.h"
#include "platform/plDebug.h"
#include "platform/plWindow.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// What the hooks and the message box saw.
struct Seen {
  std::vector<std::string> calls;
  std::vector<int> focusLost, focusRegained;
  std::vector<KY_WINDOW_EVENT> events;
  std::vector<PlMessageBoxDesc> boxes;
  // Owned copies of the texts, so they can be compared after the prompt has returned, whatever the
  // descriptor's own pointers refer to by then.
  std::vector<std::string> boxTexts, boxYes, boxNo;
  std::vector<bool> visibleDuringBox;
  PlAnswer answer = PlAnswer::No;
  int idleSteps = 0;
};
// The hooks use this without a null check: it is set before they are installed and cleared after
// they are removed.
Seen* gSeen = nullptr;

void lostHook(int reason) { gSeen->focusLost.push_back(reason); }
void regainedHook(int reason) { gSeen->focusRegained.push_back(reason); }
void idleStep() { gSeen->idleSteps++; }

PlAnswer boxHook(const PlMessageBoxDesc& d) {
  gSeen->boxes.push_back(d);
  gSeen->boxTexts.emplace_back(d.text);
  gSeen->boxYes.emplace_back(d.yesLabel);
  gSeen->boxNo.emplace_back(d.noLabel);
  PlWindowInfo info;
  gSeen->visibleDuringBox.push_back(plWindowGetInfo(d.owner, &info) && info.visible);
  return gSeen->answer;
}

// Headless window system, a fresh current folder for UserConfig.cfg, the
// focus hooks and the message box answered by the test.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = &seen;
    ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
    kyWindowStateReset();
    kyUserLanguageReset();
    kyFocusHooksSet(lostHook, regainedHook);
    kyInputSetEnabled(1);
    kyPadInit(kyPads, kKyPadCount);
    plMessageBoxSetHook(boxHook);
    kyWindowSetIdleStep(idleStep);
  }
  void TearDown() override {
    kyWindowDestroy();
    plWindowSystemTerm();
    plMessageBoxSetHook(nullptr);
    kyFocusHooksClear();
    // A test can end with a reason still fired, as the close button test does with reason 1. It is
    // ended after the hooks are gone, so nothing more is recorded.
    if (kyFocusFired(1)) kyFocusRegained(1);
    if (kyFocusFired(2)) kyFocusRegained(2);
    kyDisplayHooksClear();
    kyWindowSetIdleStep(nullptr);
    kyUserLanguageReset();
    kyWindowStateReset();
    gSeen = nullptr;
  }

  // kyWindowInit with this configuration; the debug output is swallowed.
  void open(const UserConfigFixture& cfg, uint32_t flags = 0, bool writeFile = true) {
    if (writeFile) writeUserConfig(cfg);
    plDebugCaptureBegin();
    kyWindowInit("Test Window", 0, 0, kKyFormatX8R8G8B8, flags, nullptr);
    plDebugCaptureEnd();
    ASSERT_NE(kyScreen.window, 0u);
  }

  PlWindowHandle win() const { return kyScreen.window; }

  void inject(PlMsg type, int32_t x = 0, int32_t y = 0) {
    PlMessage m;
    m.type = type;
    m.x = x;
    m.y = y;
    plWindowInject(win(), m);
  }

  // Dispatches everything pending; returns how often Quit came out.
  int pumpAll() {
    int quits = 0;
    for (;;) {
      PlPump p = plMessagePump();
      if (p == PlPump::Empty) return quits;
      // Quit does not end the loop: messages queued behind it are dispatched too, so none is left
      // for the next step of the test.
      if (p == PlPump::Quit) quits++;
    }
  }

  // As a member it exists before SetUp and until after TearDown, so the configuration is written
  // and read in the temporary folder throughout.
  ScopedTempCwd cwd;
  Seen seen;
};

// --- the screen record ---

TEST_F(Window, ScreenFollowsTheDisplaySizeAndLaunchFlags) {
  struct Case {
    const char* name;
    const char* width;
    const char* height;
    uint32_t flagsIn;
    float renderW, renderH;
    // Wide starts at exactly 16:11: for 1280 x 880 both 1280·11 and 880·16 are 14080, while 881·16
    // = 14096 is already narrow.
    int wide;
    // A narrow display shows the middle 4:3 part of the frame: 720·4/3 = 960 units, which leaves
    // (1280 - 960)/2 = 160 on each side. The range is the same for 1280 x 881, which is not 4:3
    // itself.
    int visLeft, visRight;
    // Reduced and narrow fits 960 visible units into 640 pixels: xScale = 640/960 = 0.6667, and
    // xOffset = -160·0.6667 = -106.67 moves the left edge to 0. A wide display fits all 1280, so
    // 640/1280 = 0.5 with no offset.
    float xScale, xOffset, yScale, aspect;
    // The rows all end with 0x20 set and a narrow display adds 0x40, so 0x180 becomes 0x180 + 0x40
    // + 0x20 = 0x1E0.
    uint32_t flagsOut;
  };
  const Case cases[] = {
      {"narrow 4:3", "1024", "768", 0, 1280, 720, 0, 160, 1120, 1, 0, 1, 1.7777778f, 0x60},
      {"wide 1366x768", "1366", "768", 0, 1280, 720, 1, 0, 1280, 1, 0, 1, 1.7777778f, 0x20},
      {"wide 1280x720", "1280", "720", 0, 1280, 720, 1, 0, 1280, 1, 0, 1, 1.7777778f, 0x20},
      {"exactly 16:11 is wide", "1280", "880", 0, 1280, 720, 1, 0, 1280, 1, 0, 1, 1.7777778f, 0x20},
      {"just below 16:11", "1280", "881", 0, 1280, 720, 0, 160, 1120, 1, 0, 1, 1.7777778f, 0x60},
      {"reduced, wide", "1280", "720", 0x80, 640, 480, 1, 0, 1280, 0.5f, 0, 480.0f / 720.0f, 1.7777778f, 0xA0},
      {"reduced, narrow", "1024", "768", 0x80, 640, 480, 0, 160, 1120, 0.6666667f, -106.66667f, 480.0f / 720.0f,
       1.3333334f, 0xE0},
      {"reduced tall, narrow", "1024", "768", 0x180, 640, 528, 0, 160, 1120, 0.6666667f, -106.66667f,
       528.0f / 720.0f, 1.3333334f, 0x1E0},
      {"tall without reduced is dropped", "1280", "720", 0x100, 1280, 720, 1, 0, 1280, 1, 0, 1, 1.7777778f, 0x20},
      {"vga switch on a wide display keeps 0x40", "1280", "720", 0x60, 1280, 720, 1, 0, 1280, 1, 0, 1, 1.7777778f,
       0x60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open({.width = c.width, .height = c.height}, c.flagsIn);
    const KY_SCREEN& s = kyScreen;
    EXPECT_EQ(s.renderWidth, c.renderW);
    EXPECT_EQ(s.renderHeight, c.renderH);
    EXPECT_EQ(s.displayWidth, std::stof(c.width));
    EXPECT_EQ(s.displayHeight, std::stof(c.height));
    EXPECT_EQ(s.widescreen, c.wide);
    EXPECT_EQ(s.visibleLeft, c.visLeft);
    EXPECT_EQ(s.visibleRight, c.visRight);
    EXPECT_EQ(s.visibleTop, 0);
    EXPECT_EQ(s.visibleBottom, 720);
    EXPECT_EQ(s.xScale, c.xScale);
    EXPECT_EQ(s.xOffset, c.xOffset);
    EXPECT_EQ(s.yScale, c.yScale);
    EXPECT_EQ(s.yOffset, 0.0f);
    EXPECT_EQ(s.virtualAspect, c.aspect);
    EXPECT_EQ(s.virtualWidth, 1280.0f);
    EXPECT_EQ(s.virtualHeight, 720.0f);
    EXPECT_EQ(s.frameRate, 60.0f);
    EXPECT_EQ(s.flags, c.flagsOut);
    EXPECT_EQ(s.backBufferFormat, 22);
    EXPECT_EQ(s.depthFormat, 75);
    ASSERT_NE(kyWindowRecord(), nullptr);
    EXPECT_EQ(kyWindowRecord()->flags, c.flagsOut);
    // The window's client area is the display size.
    PlWindowInfo info;
    ASSERT_TRUE(plWindowGetInfo(win(), &info));
    EXPECT_EQ(info.width, std::stoi(c.width));
    EXPECT_EQ(info.height, std::stoi(c.height));
    // A record that still holds a window refuses to create another, so each case destroys its own
    // before the next open().
    kyWindowDestroy();
  }
}

// The reduced 4:3 mapping puts the visible part of the frame exactly on the target.
TEST_F(Window, ReducedNarrowMappingCoversTheTarget) {
  KY_SCREEN s;
  kyScreenSetup(&s, 1024, 768, 0x80, kKyFormatX8R8G8B8);
  // 160·2/3 - 106.67 = 0 and 1120·2/3 - 106.67 = 640. The factor 2/3 has no exact float, hence the
  // tolerance.
  EXPECT_NEAR(s.visibleLeft * s.xScale + s.xOffset, 0.0f, 1e-3f);
  EXPECT_NEAR(s.visibleRight * s.xScale + s.xOffset, s.renderWidth, 1e-3f);
  EXPECT_NEAR(720 * s.yScale + s.yOffset, s.renderHeight, 1e-3f);
}

TEST_F(Window, InitShowsTheWindowAndSetsUpTheDisplayInOrder) {
  // The hook lambdas capture nothing and reach the list through this static. It is assigned on
  // every run because seen belongs to the fixture object and goes with it.
  static std::vector<std::string>* calls;
  calls = &seen.calls;
  KY_DISPLAY_HOOKS hooks{};
  hooks.renderTargetsClear = [] { calls->push_back("clear"); };
  hooks.displayInit = [](KY_SCREEN* s, int32_t refresh, uint32_t flags) {
    calls->push_back("display " + std::to_string(refresh) + " " + std::to_string(flags) +
                     (s == &kyScreen ? " screen" : " other"));
  };
  hooks.deviceResourcesInit = [](int reset) { calls->push_back("resources " + std::to_string(reset)); };
  kyDisplayHooksSet(hooks);

  open({.fullScreen = "1", .width = "1024", .height = "768", .refreshRate = "75"}, 0, true);
  // The flags 97 are 0x61: 0x60 as for the narrow display in the table above, plus bit 0 with full
  // screen configured. Render targets are cleared before the display is set up, and device
  // resources follow it.
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"clear", "display 75 97 screen", "resources 0"}));
  PlWindowInfo info;
  ASSERT_TRUE(plWindowGetInfo(win(), &info));
  EXPECT_EQ(info.title, "Test Window");
  EXPECT_TRUE(info.visible);
  EXPECT_TRUE(info.acceptsFiles);
  EXPECT_EQ(kyWindowRecord()->handle, win());
  EXPECT_EQ(kyWindowRecord()->onEvent, &kyWindowOnEvent);
  EXPECT_EQ(kyWindowRecord()->idleStep, &idleStep);

  // The default display teardown destroys the window.
  const PlWindowHandle h = win();
  // Removes the recording hooks first, so that displayTerm below is the default one.
  kyDisplayHooksClear();
  kyDisplayHooks().displayTerm();
  EXPECT_FALSE(plWindowExists(h));
  EXPECT_EQ(kyWindowRecord(), nullptr);
}

TEST_F(Window, FailedCreationLeavesANullHandleAndGoesOn) {
  ASSERT_EQ(kyWindowRegisterClass(nullptr), 1);
  EXPECT_EQ(kyWindowCreate("x", 0, 0, 0, 720, 0), 0);  // no client area: no window
  // The record stays after the failure with handle 0, so the next creation can still succeed.
  EXPECT_EQ(kyWindowRecord()->handle, 0u);
  ASSERT_EQ(kyWindowCreate("x", -50, -20, 1280, 720, 0), 1);
  PlWindowInfo info;
  ASSERT_TRUE(plWindowGetInfo(kyWindowRecord()->handle, &info));
  EXPECT_EQ(info.x, 0);  // left and top clamped at 0
  EXPECT_EQ(info.y, 0);
  EXPECT_EQ(kyWindowCreate("x", 0, 0, 1280, 720, 0), 0);  // the record already has a window
}

// --- the mouse ---

TEST_F(Window, MouseMapsIntoTheVirtualFrame) {
  open({.width = "1024", .height = "768"});
  KY_PAD& m = kyPads[0];
  struct Case {
    int32_t cx, cy;
    int16_t x, y, inside;
  };
  // The client area maps onto the visible part of the frame: x = 160 + cx·960/1024 and y =
  // cy·720/768, fractions dropped. So 1023 gives 1119.06, stored as 1119, and -100000 gives
  // -93590, which is held at the int16_t minimum -32768.
  const Case cases[] = {
      {0, 384, 160, 360, 1},     // left edge of the 4:3 client area
      {1024, 384, 1120, 360, 0},  // right edge: the maximum is exclusive
      {512, 0, 640, 0, 1},
      {512, 768, 640, 720, 0},
      {1023, 767, 1119, 719, 1},
      {-100000, 384, -32768, 360, 0},  // captured far outside: clamped, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy));
    inject(PlMsg::MouseMove, c.cx, c.cy);
    pumpAll();
    EXPECT_EQ(m.mouseX, c.x);
    EXPECT_EQ(m.mouseY, c.y);
    EXPECT_EQ(m.mouseInside, c.inside);
  }
}

TEST_F(Window, WideMouseAndLeaveTracking) {
  open({.width = "1280", .height = "720"});
  KY_PAD& m = kyPads[0];
  PlWindowInfo info;
  inject(PlMsg::MouseMove, 0, 0);
  pumpAll();
  EXPECT_EQ(m.mouseX, 0);
  EXPECT_EQ(m.mouseY, 0);
  EXPECT_EQ(m.mouseInside, 1);
  plWindowGetInfo(win(), &info);
  EXPECT_EQ(info.trackLeaveCount, 1);  // asked when the mouse was not inside
  inject(PlMsg::MouseMove, 1279, 719);
  pumpAll();
  EXPECT_EQ(m.mouseX, 1279);
  plWindowGetInfo(win(), &info);
  EXPECT_EQ(info.trackLeaveCount, 1);  // already inside: not asked again
  inject(PlMsg::MouseLeave);
  pumpAll();
  EXPECT_EQ(m.mouseInside, 0);

  // A minimised window (no client area) leaves the mouse as it was.
  PlMessage minimised;
  minimised.type = PlMsg::Size;
  minimised.sizeKind = PlSizeKind::Minimised;
  plWindowInject(win(), minimised);
  inject(PlMsg::MouseMove, 10, 10);
  pumpAll();
  EXPECT_EQ(m.mouseX, 1279);
}

TEST_F(Window, TwoButtonsCaptureOnce) {
  open({});
  KY_PAD& m = kyPads[0];
  PlWindowInfo info;
  // Refreshes info as a side effect: captureCount is as recent as the last call of this lambda.
  auto captured = [&] {
    plWindowGetInfo(win(), &info);
    return info.captured;
  };
  inject(PlMsg::LButtonDown);
  pumpAll();
  EXPECT_TRUE(captured());
  EXPECT_EQ(m.mouseButtons, kyPadButtonTable[kKyMouseLeft]);
  inject(PlMsg::RButtonDown);
  pumpAll();
  EXPECT_EQ(m.mouseButtons, kyPadButtonTable[kKyMouseLeft] | kyPadButtonTable[kKyMouseRight]);
  EXPECT_EQ(info.captureCount, 1);
  inject(PlMsg::LButtonUp);
  pumpAll();
  EXPECT_TRUE(captured());
  inject(PlMsg::RButtonUp);
  pumpAll();
  EXPECT_FALSE(captured());
  EXPECT_EQ(m.mouseButtons, 0);
  EXPECT_EQ(info.captureCount, 1);
}

// --- closing ---

TEST_F(Window, CloseAsksAndNoKeepsTheWindow) {
  open({});
  plCursorShow(false);
  seen.answer = PlAnswer::No;
  inject(PlMsg::Close);
  EXPECT_EQ(pumpAll(), 0);
  ASSERT_EQ(seen.boxes.size(), 1u);
  // Refers into the vector, so it is good only until the second close appends another box.
  const PlMessageBoxDesc& box = seen.boxes[0];
  EXPECT_EQ(box.owner, win());
  EXPECT_STREQ(box.caption, "ZEPHO THE PANTRIX 4 Kaveth II");
  EXPECT_EQ(seen.boxTexts[0], "Are you sure you want to quit ZEPHO THE PANTRIX 4 Kaveth II?\nYour progress will not be saved!");
  EXPECT_EQ(seen.boxYes[0], "&Yes");
  EXPECT_EQ(seen.boxNo[0], "&No");
  EXPECT_TRUE(box.defaultNo);
  EXPECT_TRUE(plCursorShown());
  EXPECT_TRUE(plWindowExists(win()));
  EXPECT_EQ(kyWindowQuitting(), 0);

  seen.answer = PlAnswer::Yes;
  inject(PlMsg::Close);
  EXPECT_EQ(pumpAll(), 1);  // destroyed, quit posted and taken
  EXPECT_FALSE(plWindowExists(win()));
  EXPECT_EQ(kyWindowQuitting(), 1);
}

int gCloseHookCalls = 0;

TEST_F(Window, ACloseHookTakesTheConfirmedCloseAndLeavesTheWindowToItsOwner) {
  open({});
  gCloseHookCalls = 0;
  kyWindowSetCloseHook([] { ++gCloseHookCalls; });
  seen.answer = PlAnswer::No;
  inject(PlMsg::Close);
  pumpAll();
  EXPECT_EQ(gCloseHookCalls, 0);  // not confirmed
  seen.answer = PlAnswer::Yes;
  inject(PlMsg::Close);
  // With a hook set, Yes calls it in place of the destruction: no Quit arrives, the window stays
  // and quitting stays 0.
  EXPECT_EQ(pumpAll(), 0);
  EXPECT_EQ(gCloseHookCalls, 1);
  EXPECT_TRUE(plWindowExists(win()));
  EXPECT_EQ(kyWindowQuitting(), 0);
  kyWindowSetCloseHook(nullptr);
}

TEST_F(Window, PromptSpeaksTheConfiguredLanguage) {
  struct Case {
    const char* language;
    const char* textStart;
    const char* yes;
    const char* no;
  };
  const Case cases[] = {
      {"1", "Sind Sie sicher", "&Ja", "&Nein"},
      {"2", "¿Seguro que quieres salir", "&Sí", "&No"},
      {"3", "Êtes-vous sûr", "&Oui", "&Non"},
      {"4", "Sei sicuro", "&Sì", "&No"},
      {"5", "ZEPHO THE PANTRIX 4 Kaveth IIを終了", "はい(&Y)", "いいえ(&N)"},
      {"7", "Are you sure", "&Yes", "&No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // A valid language is kept once it is read, so without this a later case would get the earlier
    // one's texts.
    kyUserLanguageReset();
    open({.language = c.language});
    plDebugCaptureBegin();
    EXPECT_EQ(kyQuitPrompt(win()), kKyAnswerNo);
    plDebugCaptureEnd();
    // rfind with position 0 can match at the start only, so this is a prefix test.
    EXPECT_EQ(seen.boxTexts.back().rfind(c.textStart, 0), 0u) << seen.boxTexts.back();
    EXPECT_EQ(seen.boxYes.back(), c.yes);
    EXPECT_EQ(seen.boxNo.back(), c.no);
    kyWindowDestroy();
  }
  // "Language" 7 was not kept: the next prompt reads the file again.
  writeUserConfig({.language = "1"});
  plDebugCaptureBegin();
  // No language reset comes before this, so the German label proves that the file was read again.
  // The window is gone, so the owner is 0.
  kyQuitPrompt(0);
  plDebugCaptureEnd();
  EXPECT_EQ(seen.boxYes.back(), "&Ja");
}

TEST_F(Window, FullScreenWindowIsHiddenDuringThePromptOnly) {
  open({});
  plWindowSetFullScreen(win(), true);
  seen.answer = PlAnswer::No;
  plDebugCaptureBegin();
  kyQuitPrompt(win());
  plDebugCaptureEnd();
  ASSERT_EQ(seen.visibleDuringBox.size(), 1u);
  EXPECT_FALSE(seen.visibleDuringBox[0]);
  PlWindowInfo info;
  plWindowGetInfo(win(), &info);
  EXPECT_TRUE(info.visible);

  // A windowed owner stays visible behind the box; index 1 below is this second prompt.
  plWindowSetFullScreen(win(), false);
  plDebugCaptureBegin();
  kyQuitPrompt(win());
  plDebugCaptureEnd();
  EXPECT_TRUE(seen.visibleDuringBox[1]);
}

TEST_F(Window, CloseButtonPausesTheGameBeforeAsking) {
  open({});
  PlMessage m;
  m.type = PlMsg::NcLButtonDown;
  m.hitTest = PlHitTest::Other;
  plWindowInject(win(), m);
  pumpAll();
  EXPECT_TRUE(seen.boxes.empty());
  EXPECT_EQ(seen.idleSteps, 0);

  m.hitTest = PlHitTest::Close;
  plWindowInject(win(), m);
  seen.answer = PlAnswer::No;
  pumpAll();
  EXPECT_EQ(seen.idleSteps, 2);
  EXPECT_EQ(seen.boxes.size(), 1u);
  // Answering No does not undo the pause: the window stays inactive with input off, the same state
  // that KillFocus leaves in the focus test below.
  EXPECT_EQ(kyWindowIsInactive(), 1);
  EXPECT_EQ(seen.focusLost, std::vector<int>{1});
  EXPECT_EQ(kyInputEnabled(), 0);
  EXPECT_TRUE(plWindowExists(win()));
}

// A dummy render thread: runs until told to stop.
uint32_t dummyRender(KY_THREAD* self) {
  while (!kyThreadStopRequested(self)) std::this_thread::yield();
  return 0;
}

TEST_F(Window, DestroyStopsTheRenderThreadOnce) {
  open({});
  ASSERT_NE(kyThreadCreate(&kyRenderThread, dummyRender, nullptr, 2, 0, 0x10000, "DRAW_THREAD"), 0u);
  inject(PlMsg::Destroy);
  EXPECT_EQ(pumpAll(), 1);
  // dummyRender returns only after a stop request, so an ended thread shows that handling Destroy
  // made that request.
  EXPECT_EQ(kyThreadHasEnded(&kyRenderThread), 1);
  EXPECT_EQ(kyWindowQuitting(), 1);
  kyThreadClose(&kyRenderThread);

  // A second destroy, with another thread in the record: left alone.
  ASSERT_NE(kyThreadCreate(&kyRenderThread, dummyRender, nullptr, 2, 0, 0x10000, "DRAW_THREAD"), 0u);
  inject(PlMsg::Destroy);
  EXPECT_EQ(pumpAll(), 0);
  EXPECT_EQ(kyThreadHasEnded(&kyRenderThread), 0);
  // The thread is still running, so the order matters: dummyRender loops until it is told to stop,
  // and a join before the signal would wait for ever.
  kyThreadSignal(&kyRenderThread);
  kyThreadJoin(&kyRenderThread);
  kyThreadClose(&kyRenderThread);
}

// --- focus, move and size loops, keys ---

TEST_F(Window, FocusChangesMuteAndDisableInput) {
  open({});
  inject(PlMsg::KillFocus);
  pumpAll();
  EXPECT_EQ(kyWindowIsInactive(), 1);
  EXPECT_EQ(kyInputEnabled(), 0);
  inject(PlMsg::SetFocus);
  pumpAll();
  EXPECT_EQ(kyWindowIsInactive(), 0);
  EXPECT_EQ(kyInputEnabled(), 1);
  EXPECT_EQ(seen.focusLost, std::vector<int>{1});
  EXPECT_EQ(seen.focusRegained, std::vector<int>{1});
}

TEST_F(Window, MoveLoopSuspendsUntilItEnds) {
  open({});
  inject(PlMsg::EnterSizeMove);
  pumpAll();
  EXPECT_EQ(kyWindowInMoveSize(), 1);
  // Moving reports reason 2 and a lost focus reason 1, so a hook can tell them apart.
  EXPECT_EQ(seen.focusLost, std::vector<int>{2});
  inject(PlMsg::ExitSizeMove);
  pumpAll();
  EXPECT_EQ(kyWindowInMoveSize(), 0);
  EXPECT_EQ(seen.focusRegained, std::vector<int>{2});
}

TEST_F(Window, EventsCarryTheirValues) {
  open({});
  static std::vector<KY_WINDOW_EVENT>* events;
  events = &seen.events;
  // Takes the place of kyWindowOnEvent, so the events are recorded and not acted on. The swap
  // comes after open(), which puts the default handler into the record.
  kyWindowRecord()->onEvent = [](int32_t, KY_WINDOW_EVENT* ev) { events->push_back(*ev); };

  PlMessage key;
  key.type = PlMsg::SysKeyDown;
  key.alt = true;
  key.ch = 'q';
  plWindowInject(win(), key);
  // The same message is reused before anything is pumped; the first event must still carry the old
  // alt and 'q'.
  key.type = PlMsg::KeyUp;
  key.alt = false;
  key.ch = 0;
  plWindowInject(win(), key);
  PlMessage size;
  size.type = PlMsg::Size;
  size.x = 10;
  size.y = 20;
  size.width = 800;
  size.height = 600;
  size.sizeKind = PlSizeKind::Maximised;
  plWindowInject(win(), size);
  size.type = PlMsg::Move;
  plWindowInject(win(), size);
  pumpAll();
  ASSERT_EQ(events->size(), 4u);
  // The six values are x, y, width and height, then two that depend on the type: alt and character
  // for a key, the size kind for a size event, where Maximised comes out as 2.
  auto values = [](const KY_WINDOW_EVENT& e) { return std::vector<int32_t>(e.value, e.value + 6); };
  EXPECT_EQ((*events)[0].type, kKyEventKeyDown);
  EXPECT_EQ(values((*events)[0]), (std::vector<int32_t>{0, 0, 0, 0, 1, 'q'}));
  EXPECT_EQ((*events)[1].type, kKyEventKeyUp);
  EXPECT_EQ(values((*events)[1]), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ((*events)[2].type, kKyEventSize);
  EXPECT_EQ(values((*events)[2]), (std::vector<int32_t>{10, 20, 800, 600, 2, 0}));
  EXPECT_EQ((*events)[3].type, kKyEventMove);
  // The message still says Maximised, but a move event does not pass the size kind on, so the
  // fifth value is 0.
  EXPECT_EQ(values((*events)[3]), (std::vector<int32_t>{10, 20, 800, 600, 0, 0}));
}

TEST_F(Window, LastDroppedFileRemains) {
  open({});
  PlMessage drop;
  drop.type = PlMsg::DropFiles;
  // Each file replaces the one before it. The 600 characters also check that a long name comes
  // back uncut.
  drop.files = {"/a/first.txt", std::string(600, 'x')};
  plWindowInject(win(), drop);
  pumpAll();
  EXPECT_EQ(std::string(kyWindowDroppedFile()), std::string(600, 'x'));
}

}  // namespace
