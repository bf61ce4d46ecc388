// The system bridge's commands, the game-main service's shell (its ids, the
// release, the sway) and the bounded script addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "framework/kyPad.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "script/engine/erServiceSystem.h"
#include "script/erScriptHooks.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "shell/gsSysSettings.h"
#include "tests/script/erServiceFixture.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "ui/dmFade.h"

namespace {

using namespace er::script;
using namespace svctest;
using gm::script::CServiceGameMain;

// Calls the two services by command number through a player that runs the handshake script, then
// checks the answer, the words written back and the global state they touch. Both are registered
// together because the bridge's pad command depends on the staff roll flag held by the game-main
// service. Hooks stand in for the session and the staff roll menu, and the pad, its index, the
// hooks and the fade are put back after each test. The sway and steering functions need no running
// script, so two tests call them directly.
class SystemBridgeTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Play(ayk::handshakeAsm()));
    ASSERT_TRUE(system.Register(player.get()));
    ASSERT_TRUE(gameMain.Register(player.get()));
    savedIndex = gsMainPadIndex;
    gsMainPadIndex = 0;
    savedPad = kyPads[0];
  }
  void TearDown() override {
    kyPads[0] = savedPad;
    gsMainPadIndex = savedIndex;
    // The hooks are emptied so that no function installed by one test is still called in the next.
    erScriptSetHooks(ER_SCRIPT_HOOKS{});
    dmFadeEnd();
    system.Release();
    gameMain.Release();
    // The game-main service finishes its release in its own Update, so it is stepped here, five
    // times at most.
    for (int i = 0; i < 5 && !gameMain.IsReleased(); ++i) gameMain.Update();
    ServiceTest::TearDown();
  }
  // The words go in by reference, so commands that keep their state in word 0 find it again on the
  // next call.
  ER_VM_RESULT Sys(uint32_t command, std::vector<uint32_t>& w) { return Call(kServiceSystemNumber, command, w); }

  CServiceSystem system;
  CServiceGameMain gameMain;
  KY_PAD savedPad{};
  int32_t savedIndex = -1;
};

TEST_F(SystemBridgeTest, FixedAnswersAndEmptySlots) {
  struct Case {
    uint32_t command;
    ER_VM_RESULT result;
    uint32_t word0;  // 0xDEAD: left as it was
  };
  // German instead of the English set afterwards, so the answer of command 0x07 must come from the
  // setting.
  gsLanguage = kGsLangGerman;
  const Case cases[] = {{0x00, 1, 0xDEAD}, {0x01, 1, 0xDEAD}, {0x02, 1, 0xDEAD}, {0x0A, 1, 0xDEAD},
                        {0x0B, 1, 0xDEAD}, {0x0C, 1, 0xDEAD}, {0x05, 1, 0},      {0x0D, 1, 0},
                        {0x07, 1, kGsLangGerman}, {0x0E, 0, 0xDEAD},
                        {0x0F, 0, 0xDEAD}, {0x10, 0, 0xDEAD}};
  for (const Case& c : cases) {
    std::vector<uint32_t> w{0xDEAD};
    EXPECT_EQ(Sys(c.command, w), c.result) << c.command;
    EXPECT_EQ(w[0], c.word0) << c.command;
  }
  gsLanguage = kGsLangEnglish;
  std::vector<uint32_t> a{0}, b{0};
  Sys(0x03, a);
  Sys(0x03, b);
  EXPECT_NE(a[0], 0u);
  // Each call of command 0x03 hands out the next number, beginning above 0.
  EXPECT_EQ(b[0], a[0] + 1);
}

// 0x07-0x09 read what the configuration reader keeps: the language, the
// region beside it and the notice flag.
TEST_F(SystemBridgeTest, TheLanguageWordsAreTheConfigurationReaders) {
  const int32_t region = gsRegion, skip = gsNoticeSkip, language = gsLanguage;
  auto read = [&](uint32_t command) {
    std::vector<uint32_t> w{0xDEAD};
    EXPECT_EQ(Sys(command, w), 1) << command;
    return w[0];
  };
  {
    // The configuration is written to and read from a temporary working directory, which lasts
    // until the end of this block.
    ScopedTempCwd cwd;
    writeUserConfigText("<?xml version=\"1.0\"?><Display Language=\"3\"/>");
    // Set beforehand so that its clearing by the read can be seen.
    gsNoticeSkip = 1;
    gsSysDefaults();
  }
  EXPECT_EQ(read(0x07), uint32_t(kGsLangFrench));
  EXPECT_EQ(read(0x08), 2u) << "the region once the configuration has been read";
  EXPECT_EQ(read(0x09), 0u) << "cleared by the read";
  gsRegion = 1;
  // The command reduces the flag to 0 or 1, so this 7 reads as 1.
  gsNoticeSkip = 7;
  gsLanguage = kGsLangItalian;
  EXPECT_EQ(read(0x07), uint32_t(kGsLangItalian));
  EXPECT_EQ(read(0x08), 1u);
  EXPECT_EQ(read(0x09), 1u);
  gsRegion = region;
  gsNoticeSkip = skip;
  gsLanguage = language;
}

TEST_F(SystemBridgeTest, ThePadByModeAndTheOnlineStaffRollSkip) {
  KY_PAD& pad = kyPads[0];
  pad = KY_PAD{};
  pad.held = 0x1010;
  pad.pressed = 0x0010;
  pad.released = 0x0001;
  // Mode 0 gives the held buttons, 1 the pressed and 3 the released ones, each cut by the mask in
  // word 2. Mode 7 gives 0.
  for (auto [mode, want] : {std::pair{0u, 0x1010u}, {1u, 0x0010u}, {3u, 0x0001u}, {7u, 0u}}) {
    std::vector<uint32_t> w{0, mode, 0xFFFF};
    EXPECT_EQ(Sys(0x04, w), 1);
    EXPECT_EQ(w[0], want) << mode;
  }
  // In a session, with the staff roll up, the skip bit reads as pressed on
  // every even call.
  pad = KY_PAD{};
  ER_SCRIPT_HOOKS h{};
  h.sessionInGame = [] { return 1; };
  erScriptSetHooks(h);
  gameMain.SetFlags(gm::script::kGameMainStaffRoll, true);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    std::vector<uint32_t> w{0, 1, 0x10};
    Sys(0x04, w);
    seen.push_back(w[0]);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0x10, 0, 0x10})) << "four calls so far: the fifth is odd";
  // 0x30 contains the skip bit but is not equal to 0x10. Of two calls in a row one is even, so the
  // skip would show if the mask were merely tested for that bit.
  std::vector<uint32_t> other{0, 1, 0x30};
  Sys(0x04, other);
  Sys(0x04, other);
  EXPECT_EQ(other[0], 0u) << "only for the mask 0x10";
  // Cleared so that the release in TearDown has no staff roll to wait for.
  gameMain.SetFlags(gm::script::kGameMainStaffRoll, false);
}

TEST_F(SystemBridgeTest, TheFadeClampsRunsAndDropsOnlyWhenItEndsClear) {
  for (int32_t endAlpha : {0, 128}) {
    // Negative values go in as unsigned words, so -5 arrives as 0xFFFFFFFB and the service has to
    // read it as signed before it can limit it.
    std::vector<uint32_t> w{0, 300, static_cast<uint32_t>(-5), 10, static_cast<uint32_t>(endAlpha), 3, 0, 0, 0,
                            0, 0, static_cast<uint32_t>(-2)};
    EXPECT_EQ(Sys(0x06, w), ER_VM_RETRY);
    ASSERT_NE(dmFadeRecord(), nullptr);
    // Word 0 is the state of the fade: 0 starts it, 1 means it runs, and it returns to 0 at the
    // end. Another value, such as the 9 below, is refused.
    EXPECT_EQ(w[0], 1u);
    int frames = 0;
    while (Sys(0x06, w) == ER_VM_RETRY && frames < 20) {
      Frame();
      ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_EQ(w[0], 0u);
    // A fade that ends at 128 keeps its task so that the screen stays covered, while one that ends
    // at 0 drops it. This is why dmFadeEnd closes each round.
    EXPECT_EQ(dmFadeTask() != nullptr, endAlpha > 0) << endAlpha;
    w[0] = 9;
    EXPECT_EQ(Sys(0x06, w), 0);
    dmFadeEnd();
  }
}

TEST_F(SystemBridgeTest, GameMainIdsOutsideItsTableAreNotItsAndAllAnswerOneOnceReleasing) {
  std::vector<uint32_t> w{0};
  EXPECT_EQ(CallGame(0x01, 0x0000, w), 0) << "0xEF01xxxx: nobody answers";
  EXPECT_EQ(CallGame(0x00, 304, w), 0);
  // The same two ids, now put to the service itself: 304 is 0x130. It answers ER_VM_NOT_MINE,
  // which the script sees as 0 when no other service takes the call.
  ER_VM_ARGS args{w.data(), 1, &player->Machine()};
  EXPECT_EQ(gameMain.Call(0xEF010000, args), ER_VM_NOT_MINE);
  EXPECT_EQ(gameMain.Call(0xEF000130, args), ER_VM_NOT_MINE);
  gameMain.StartRelease();
  EXPECT_NE(gameMain.Flags() & gm::script::kGameMainReleasing, 0u);
}

TEST_F(SystemBridgeTest, TheStaffRollIsLetGoBeforeTheServiceIsReleased) {
  // Static because the hooks are plain functions that cannot capture locals, and therefore set to
  // 0 again at the start.
  static int resets, gone;
  resets = 0;
  gone = 0;
  ER_SCRIPT_HOOKS h{};
  h.staffRollResetStage = [] { ++resets; };
  h.staffRollMenuGone = [] { return gone; };
  erScriptSetHooks(h);
  gameMain.SetFlags(gm::script::kGameMainStaffRoll | gm::script::kGameMainMenuReady, true);
  // StartRelease asks for the stage reset once and drops the menu flag right away. The staff roll
  // flag stays until the hook reports the menu gone, and it is what holds the release back.
  gameMain.StartRelease();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(gameMain.Flags() & gm::script::kGameMainMenuReady, 0u);
  gameMain.Release();
  for (int i = 0; i < 3; ++i) gameMain.Update();
  EXPECT_FALSE(gameMain.IsReleased()) << "the roll has not gone";
  gone = 1;
  for (int i = 0; i < 3; ++i) gameMain.Update();
  EXPECT_TRUE(gameMain.IsReleased());
  EXPECT_EQ(gameMain.Flags() & gm::script::kGameMainStaffRoll, 0u);
}

TEST(ScriptSwayTest, EachPeriodTheAnglesMoveByThreeDrawsEach) {
  // The period is 3 and the counter 0. The first angle starts at 0xFFF0, so a step of 0x10 or more
  // wraps it: 0xFFF0 plus 0x20 gives 0x0010.
  gm::script::GM_SCRIPT_SWAY sway{{0, 0, 0}, {1.0f, 2.0f, 0.5f}, 3, 0, {0xFFF0, 0, 0}};
  gmRandSeed = 1234;
  uint32_t seed = 1234;
  int32_t want[3] = {0xFFF0, 0, 0};
  // Every angle uses up three draws and ignores the first. After the mask the second supplies bits
  // 10 to 15 from its bits 6 to 11, and the third, shifted down by 6, fills the bits below. The
  // order matters, since all three angles share one seed.
  for (int32_t& angle : want) {
    gmRandStep(seed);
    const uint32_t second = gmRandStep(seed), third = gmRandStep(seed);
    angle = (angle + static_cast<int32_t>((((second & 0xFFC0u) << 4) | (third >> 6)) & 0xFFFFu)) & 0xFFFF;
  }
  gm::script::gmScriptSwayStep(&sway);
  gm::script::gmScriptSwayStep(&sway);
  EXPECT_EQ(gmRandSeed, 1234u) << "no draw before the period";
  gm::script::gmScriptSwayStep(&sway);
  EXPECT_EQ(sway.counter, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sway.angle[i], want[i]) << i;
  float offset[3];
  gm::script::gmScriptSwayOffset(&sway, offset);
  EXPECT_FLOAT_EQ(offset[1], 2.0f * qxSinAngle(static_cast<QX_ANGLE>(want[1])));
}

TEST_F(SystemBridgeTest, TheSwayShakesCameraZeroOrPlacesItWhenTheScriptHoldsIt) {
  const GM_VEC3 start{0, 0, 0};
  ASSERT_EQ(gmCameraCreate(5, &start, 0, 0x7000), 0);
  GM_CAMERA* camera = gmCameraGet(0);
  gm::script::GM_SCRIPT_SWAY& sway = gameMain.Sway();
  // The period of 1000 keeps the angles still during the two updates. 0x4000 is a quarter of the
  // 16-bit range, where the sine is 1, so the shake is 4 in x and 8 in y.
  sway = gm::script::GM_SCRIPT_SWAY{{1000.0f, -800.0f, 10.0f}, {4.0f, 8.0f, 0.0f}, 1000, 0, {0x4000, 0x4000, 0}};
  const GM_CAMERA_SHAKE savedShake = gmCameraShakeState;
  gameMain.Update();
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.x, 4.0f * qxSinAngle(0x4000));
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.y, 8.0f * qxSinAngle(0x4000));
  EXPECT_FLOAT_EQ(gmCameraShakeState.step.x, 1.0f);
  EXPECT_FLOAT_EQ(gmCameraShakeState.step.z, 1.0f);
  // Emptied so that the check after the second update shows whether the shake was written again.
  gmCameraShakeState = GM_CAMERA_SHAKE{};
  // With this bit set the script holds the camera, and the sway goes into its base position
  // instead of the shake.
  camera->flags |= 0x40;
  gameMain.Update();
  EXPECT_FLOAT_EQ(camera->base.x, 1000.0f + 4.0f * qxSinAngle(0x4000));
  // The z amplitude is 0, so the whole difference from the 10 set above is a fixed 50.
  EXPECT_FLOAT_EQ(camera->base.z, 60.0f);
  EXPECT_FLOAT_EQ(gmCameraShakeState.disp.x, 0.0f) << "no shake while the script holds the camera";
  gmCameraShakeState = savedShake;
  gmCameraTaskEnd();
}

TEST(ScriptSteerTest, HeldPlayersTurnTowardTheirFacingPointWithinNine) {
  struct Case {
    GM_VEC3 pos, facing;
    float dx, dy, length;
  };
  // Game y grows downward; the direction is y-up.
  const Case cases[] = {
      {{10, 20, 0}, {13, 16, 0}, 3, 4, 5},
      {{0, 0, 0}, {30, -40, 0}, 9 * 0.6f, 9 * 0.8f, 9},
      {{5, 5, 0}, {5, 5, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto player = std::make_unique<GM_PLY_WORK>();
    player->obj.pos = c.pos;
    player->facingPoint = c.facing;
    gm::script::gmScriptSteer(player.get());
    // The vector leans back by a quarter of the length before it is normalized: for length 5, z is
    // -1.25, the norm about 5.15 and x about 0.58. The magnitude is 0.9 times the length, 4.5 here
    // and 8.1 at the limit.
    const float z = -0.25f * c.length;
    const float norm = std::sqrt(c.dx * c.dx + c.dy * c.dy + z * z);
    for (const GM_PLY_DIRECTION& d : player->direction) {
      EXPECT_NEAR(d.magnitude, c.length > 0 ? 0.9f * c.length : 0.0f, 1e-5f);
      EXPECT_NEAR(d.vec.x, norm > 0 ? c.dx / norm : 0.0f, 1e-5f);
      EXPECT_NEAR(d.vec.y, norm > 0 ? c.dy / norm : 0.0f, 1e-5f);
      EXPECT_NEAR(d.vec.z, norm > 0 ? z / norm : 0.0f, 1e-5f);
    }
  }
}

TEST_F(SystemBridgeTest, ScriptAddressesAreBoundedViews) {
  ER_VM_CONTEXT* m = &player->Machine();
  struct Case {
    uint32_t value;
    bool valid;
    uint32_t count;
  };
  // The count is what remains up to the end of the area: 1024 globals leave 1023 words from
  // address 1 and one word from 1023. Address 0 means none, so global 0 cannot be reached this
  // way. The pool begins at 0x80000000 and ends after poolWords.
  const Case cases[] = {{0, false, 0},           {1, true, 1023},          {1023, true, 1},
                        {1024, false, 0},        {0x6FFFFFFF, false, 0},   {0x70000000, false, 0},
                        {0x80000000, true, m->poolWords}, {0x80000000u + m->poolWords, false, 0},
                        {0xFFFFFFFF, false, 0}};
  for (const Case& c : cases) {
    gm::script::GM_SCRIPT_ADDRESS a = gm::script::gmScriptArgAddress(m, c.value);
    EXPECT_EQ(a.words != nullptr, c.valid) << std::hex << c.value;
    EXPECT_EQ(a.count, c.count) << std::hex << c.value;
  }
  // The view points into the machine's own globals, so a write through it is seen by the script.
  EXPECT_EQ(gm::script::gmScriptArgAddress(m, 5).words, &m->globals[5]);
}

}  // namespace
