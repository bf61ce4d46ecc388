// The HUD over the cockpit archives the stage fixture writes: the parts each
// mode builds, the texture lists by language and without an archive, and the
// ring, score, time and lives displays through their elements' frames and
// flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyScreen.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "graphics/qxMath.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "shell/gsSysSettings.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "ui/dmLayout.h"

namespace gmtest {
namespace {

uint32_t gFixScores[2];
float gFixCoop[2];
int gFixReady[2];
const char* gFixNames[2];
GM_NET_SHARED gFixShared;
int32_t gFixStateNo[2];
uint32_t gFixFlags[2];

class FixTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    dmLayoutPoolsCreate(512, 768, 256, 32);
    gmStageNo = 4;
    gmPlayMode = 0;
    gmMainState = GM_MAIN_STATE{};
    gmMainState.players[0] = &players_[0];
    gFixScores[0] = gFixScores[1] = 0;
    GM_GAME_HOOKS h{};
    h.plyScore = [](GM_OBJ_WORK* p) { return p == gmMainState.players[0] ? gFixScores[0] : gFixScores[1]; };
    h.plyCoopCall = [](GM_OBJ_WORK* p) { return p == gmMainState.players[0] ? gFixCoop[0] : gFixCoop[1]; };
    h.plyCoopReady = [](GM_OBJ_WORK* p) { return p == gmMainState.players[0] ? gFixReady[0] : gFixReady[1]; };
    h.netMemberName = [](int32_t a) { return gFixNames[a]; };
    h.netShared = []() -> const GM_NET_SHARED* { return &gFixShared; };
    gFixCoop[0] = gFixCoop[1] = 0.0f;
    gFixReady[0] = gFixReady[1] = 0;
    gFixNames[0] = gFixNames[1] = nullptr;
    gFixShared = {};
    h.plyStateNo = [](GM_OBJ_WORK* p) { return p == gmMainState.players[0] ? gFixStateNo[0] : gFixStateNo[1]; };
    h.plyState = [](GM_OBJ_WORK* p) { return p == gmMainState.players[0] ? gFixFlags[0] : gFixFlags[1]; };
    gFixStateNo[0] = gFixStateNo[1] = 0;
    gFixFlags[0] = gFixFlags[1] = 0;
    gmGameHooksSet(h);
  }
  void TearDown() override {
    gmFixEnd();
    gmFixRelease();
    until([] { return gmFixFree() == 1; });
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 0;
    gmPlayMode = 0;
    killObjects();
    dmLayoutPoolsFree();
    StageDeviceTest::TearDown();
  }
  // Puts a copy of the bytes where the loader keeps a loaded archive.
  static void keep(GM_LOADED_BLOCK& block, const std::vector<uint8_t>& bytes) {
    block.data = kyHeapAlloc(uint32_t(bytes.size()), 0);
    std::memcpy(block.data, bytes.data(), bytes.size());
    block.size = uint32_t(bytes.size());
  }
  static void cockpits(bool add) {
    keep(gmStageArchives().cockpitMain, stageCockpitArchive(stageCockpitRows()));
    if (add) keep(gmStageArchives().cockpitAdd, stageCockpitAddArchive());
  }
  static std::vector<int> slotsBuilt() {
    std::vector<int> slots;
    for (int i = 0; i < kGmFixParts; ++i) {
      if (gmFixWork->slots[i]) slots.push_back(i);
    }
    return slots;
  }
  static GM_FIX_PART* part(int slot) { return gmFixWork->slots[slot]; }
  static float frameOf(GM_FIX_PART* p, int i) { return p->elements[i]->kya.time; }
  static bool shown(GM_FIX_PART* p, int i) { return !(p->elements[i]->obj.dispFlags & kGmDispHidden); }
  static void step(int n = 1) {
    for (int i = 0; i < n; ++i) gmFixStep();
  }
  GM_OBJ_WORK players_[2]{};
};

TEST_F(FixTest, PartsEachModeBuilds) {
  const struct {
    int stage, mode;
    bool add;
    std::vector<int> slots;
  } cases[] = {
      {4, 0, false, {0, 1, 2, 3, 4, 5, 6, 7, 10}},
      {4, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}},
      {4, 1, true, {0, 2, 4, 5, 6, 7, 8, 10}},
      {28, 0, false, {0, 1, 2, 3, 4, 10}},
      {20, 0, true, {2}},
  };
  for (const auto& c : cases) {
    cockpits(c.add);
    gmStageNo = int16_t(c.stage);
    gmPlayMode = c.mode;
    ASSERT_NE(gmFixCreate(), nullptr);
    EXPECT_EQ(slotsBuilt(), c.slots) << c.stage << " " << c.mode;
    EXPECT_EQ((gmFixWork->flags & kGmFixSpecial) != 0, c.stage == 20);
    // Every element plays its clip of the cockpit layout.
    for (int s : c.slots) {
      for (int i = 0; i < part(s)->count; ++i) {
        ASSERT_NE(part(s)->elements[i], nullptr) << s;
        EXPECT_NE(part(s)->elements[i]->kya.layout, nullptr) << s << " " << i;
      }
    }
    if (c.mode == 1) {
      EXPECT_EQ(part(2)->elements[0]->kya.track, 31);
    }
    if (c.add && c.stage != 20) {
      EXPECT_EQ(part(8)->count, 17);
    }
    gmFixEnd();
    EXPECT_EQ(gmFixWork, nullptr);
    killObjects();
    gmLoadFreeCommon();
  }
}

TEST_F(FixTest, TextureListsOfTheLanguageAndNothingWithoutAnArchive) {
  // No archive: nothing is read, nothing waits.
  gmFixLoad();
  EXPECT_EQ(gmFixIsLoaded(), 1);
  EXPECT_EQ(gmFixTexList(0), nullptr);
  EXPECT_EQ(gmFixFree(), 1);
  // Rows of language 2: 1, 3, 5, 17, then the second archive's entry 1.
  gsLanguage = 2;
  keep(gmStageArchives().cockpitMain, stageCockpitArchive({1, 3, 5}));  // row 17 is missing
  keep(gmStageArchives().cockpitAdd, stageCockpitAddArchive());
  gmFixLoad();
  EXPECT_TRUE(until([] { return gmFixIsLoaded() == 1; }));
  for (int n : {0, 1, 2, 4}) EXPECT_NE(gmFixTexList(n), nullptr) << n;
  EXPECT_EQ(gmFixTexList(3), nullptr);
  ASSERT_NE(gmFixCreate(), nullptr);  // built with what there is
  EXPECT_EQ(part(0)->elements[1]->kya.texList, gmFixTexList(0));
  gmFixRelease();
  EXPECT_TRUE(until([] { return gmFixFree() == 1; }));
  EXPECT_EQ(gmFixTexList(0), nullptr);
  gsLanguage = 1;
}

TEST_F(FixTest, RingsBlinkAtZeroAndShowLeadingZeros) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(0);
  std::vector<bool> seen;
  for (int i = 0; i < 40; ++i) {
    step();
    seen.push_back(shown(p, 1));
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(frameOf(p, k), 10.0f);
  }
  // Shown for the first 10 frames, hidden from frame 10 for 10, and so on.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[size_t(i)], (i / 10) % 2 == 0) << i;
  gmMainState.rings = 1;
  step();
  EXPECT_TRUE(shown(p, 1));
  EXPECT_EQ(frameOf(p, 1), 0.0f);
  EXPECT_EQ(frameOf(p, 2), 0.0f);
  EXPECT_EQ(frameOf(p, 3), 1.0f);
  gmMainState.players[0] = nullptr;  // no player 1: 0 rings
  step();
  EXPECT_EQ(frameOf(p, 3), 10.0f);
}

TEST_F(FixTest, ScoreNineDigitsOfBothPlayers) {
  cockpits(false);
  gmMainState.players[1] = &players_[1];
  gFixScores[0] = 1234567890u;
  gFixScores[1] = 10u;
  ASSERT_NE(gmFixCreate(), nullptr);
  step();
  std::string shownDigits;
  for (int k = 9; k >= 1; --k) shownDigits += char('0' + int(frameOf(part(1), k)));
  EXPECT_EQ(shownDigits, "234567900");
  EXPECT_EQ(part(1)->elements[0]->kya.track, 4);  // the label
}

TEST_F(FixTest, TimeCapWarningAndCountdown) {
  uitest::recordingAudioStart();
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(2);
  gmMainState.actTimer = 40000;
  step();
  // 9:59.99; elements 2 minutes, 4 and 5 seconds, 7 and 8 hundredths.
  EXPECT_EQ(frameOf(p, 2), 9.0f);
  EXPECT_EQ(frameOf(p, 4), 5.0f);
  EXPECT_EQ(frameOf(p, 5), 9.0f);
  EXPECT_EQ(frameOf(p, 7), 9.0f);
  EXPECT_EQ(frameOf(p, 8), 9.0f);
  uint32_t color;
  std::memcpy(&color, p->elements[2]->kya.colorA, 4);
  EXPECT_EQ(color, 0xff0000ffu);

  // From 9:39.50 for two and a half seconds: the cue once per shown second,
  // the first warning frame included.
  const int start = (9 * 60 + 39) * 60 + 30;
  plAudioRecordBegin();
  int warned = 0;
  for (int f = start; f < start + 150; ++f) {
    gmMainState.actTimer = f;
    step();
    if (p->lastSeconds >= 0) ++warned;
  }
  const std::vector<std::string> cues = uitest::cuesStarted();
  EXPECT_EQ(warned, 120);
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "Countdown"), 2);
  uitest::recordingAudioStop();
}

TEST_F(FixTest, SpecialStageWarnsInTheLastTwentySeconds) {
  cockpits(false);
  gmStageNo = 20;
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(2);
  const struct {
    int frames;
    bool warning;
  } cases[] = {{20 * 60, false}, {20 * 60 - 1, true}, {60 * 60 + 5 * 60, false}, {0, true}};
  for (const auto& c : cases) {
    gmMainState.actTimer = c.frames;
    step();
    EXPECT_EQ(p->lastSeconds >= 0, c.warning) << c.frames;
    if (c.warning) {
      EXPECT_EQ(frameOf(p, 3), 1.0f);  // the variant's separators and digits
      EXPECT_GE(frameOf(p, 8), 10.0f);
    }
  }
}

TEST_F(FixTest, TimePulse) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(2);
  gmFixWork->requests |= 1;
  step();
  EXPECT_EQ(gmFixWork->requests & 1, 0u);
  EXPECT_FLOAT_EQ(p->elements[4]->obj.scale.x, 1.125f);
  EXPECT_EQ(p->elements[4]->kya.colorB[3], 127);
  int frames = 1;
  while (p->pulsePhase >= 0 && frames < 100) {
    step();
    ++frames;
  }
  // Four frames up, fifty down to alpha 0 (one more where the float steps
  // leave a trace above 0).
  EXPECT_GE(frames, 54);
  EXPECT_LE(frames, 55);
  EXPECT_FLOAT_EQ(p->elements[4]->obj.scale.x, 1.0f);
  EXPECT_EQ(p->elements[4]->kya.colorB[3], 0);
}

TEST_F(FixTest, LivesClampedAndIcons) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(3);
  const struct {
    int32_t lives;
    const char* digits;
  } cases[] = {{1234, "999"}, {-5, "000"}, {42, "042"}};
  for (const auto& c : cases) {
    gmMainState.lives = c.lives;
    step();
    std::string s;
    for (int i = 3; i <= 5; ++i) s += char('0' + int(frameOf(p, i)));
    EXPECT_EQ(s, c.digits);
  }
  EXPECT_FALSE(shown(p, 1));  // no player 2
  EXPECT_EQ(frameOf(p, 2), 0.0f);
  EXPECT_FALSE(shown(p, 6));
  gmMainState.players[1] = &players_[1];
  step();
  EXPECT_TRUE(shown(p, 1));
  EXPECT_EQ(frameOf(p, 2), 1.0f);
}

TEST_F(FixTest, APartOfAHiddenOwnerDetaches) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(0);
  gmFixWork->flags |= 0x1;
  step();
  EXPECT_EQ(gmFixWork->slots[0], nullptr);
  EXPECT_EQ(p->slot, -1);
  EXPECT_EQ(p->owner, nullptr);
  EXPECT_EQ(p->state & kGmFixPartActive, 0u);
}

TEST_F(FixTest, BonusPanelSlidesInShowsAndCloses) {
  cockpits(true);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(8);
  for (int i = 0; i < 17; ++i) EXPECT_FALSE(shown(p, i)) << i;
  step(3);
  EXPECT_EQ(p->bonusState, kGmFixBonusWaiting);
  p->value = 1234567;  // shown modulo 100000
  p->trigger[0] = 1;
  step();
  EXPECT_EQ(p->bonusState, kGmFixBonusSliding);
  for (int i = 6; i <= 15; ++i) EXPECT_TRUE(shown(p, i)) << i;
  step(15);
  // Four frames of 26 up, then held at 14 and shown.
  EXPECT_FLOAT_EQ(p->panelY, 750.0f - 4 * 26.0f);
  EXPECT_EQ(p->slide, 14);
  EXPECT_EQ(p->bonusState, kGmFixBonusShown);
  // First row 15..11 ones to ten-thousands, digit x 15 + slide; 34567.
  EXPECT_EQ(frameOf(p, 15), 7 * 15 + 14.0f);
  EXPECT_EQ(frameOf(p, 11), 3 * 15 + 14.0f);
  EXPECT_FLOAT_EQ(p->elements[11]->obj.pos.x, 480.0f);
  // The second trigger ticks for 15 frames; its row shows only meanwhile.
  p->trigger[1] = 1;
  step();
  EXPECT_TRUE(shown(p, 6));
  EXPECT_EQ(frameOf(p, 10), 7 * 15 + 1.0f);
  step(14);
  EXPECT_EQ(p->trigger[1], 0);
  step();
  EXPECT_FALSE(shown(p, 6));
  // The third shows elements 0, 3, 4, 5; element 3 stands at its frame.
  p->trigger[2] = 1;
  step();
  for (int i : {0, 3, 4, 5}) EXPECT_TRUE(shown(p, i)) << i;
  EXPECT_EQ(p->elements[3]->kya.speed, 0.0f);
  EXPECT_FALSE(shown(p, 1));
  // The fourth plays element 16 until its frame passes 160.
  p->trigger[3] = 1;
  step();
  EXPECT_TRUE(shown(p, 16));
  p->elements[16]->kya.time = 161.0f;
  step();
  EXPECT_EQ(p->trigger[3], 0);
  EXPECT_FALSE(shown(p, 16));
  // Without the start trigger it closes and waits again.
  p->trigger[0] = 0;
  step(2);
  EXPECT_EQ(p->bonusState, kGmFixBonusWaiting);
  EXPECT_FLOAT_EQ(p->panelY, 750.0f);
  EXPECT_EQ(p->trigger[2], 0);
  for (int i = 0; i <= 5; ++i) EXPECT_FALSE(shown(p, i)) << i;
}

TEST_F(FixTest, SharedValuesInOnlinePlay) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  gmMainState.rings = 5;
  gFixShared = {321, 77, 60};
  gmMainStatus = 0x5;
  step();
  EXPECT_EQ(frameOf(part(0), 1), 3.0f);
  EXPECT_EQ(frameOf(part(1), 2), 7.0f);
  EXPECT_EQ(frameOf(part(2), 5), 1.0f);  // one second
  gmMainStatus = 0x4;
  step();
  EXPECT_EQ(frameOf(part(0), 3), 5.0f);
}

TEST_F(FixTest, CoopPromptForExactlyOneCaller) {
  cockpits(false);
  gmMainState.players[1] = &players_[1];
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(5);
  const struct {
    float call0, call1;
    int ready0;
    std::vector<bool> shown;
  } cases[] = {{0, 0, 0, {false, false, false, false, false}},
               {1, 0, 0, {true, true, false, false, false}},
               {0, 2, 1, {true, false, true, true, true}},
               {1, 1, 1, {false, false, false, false, false}}};
  for (const auto& c : cases) {
    gFixCoop[0] = c.call0;
    gFixCoop[1] = c.call1;
    gFixReady[0] = c.ready0;
    step();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown(p, i), c.shown[size_t(i)]) << c.call0 << c.call1 << " " << i;
  }
  gFixCoop[0] = 1;
  gFixCoop[1] = 0;
  step();
  EXPECT_EQ(p->elements[0]->kya.speed, 1.0f);
  EXPECT_EQ(p->elements[3]->kya.speed, 0.0f);  // the button icon stands still
  EXPECT_EQ(frameOf(p, 3), gsButtonLayout ? 1.0f : 0.0f);
  // The pad icon: frame 0 with the button style on, never drawn.
  EXPECT_EQ(frameOf(part(6), 0), gsButtonLayout ? 0.0f : 1.0f);
  EXPECT_FALSE(shown(part(6), 0));
}

TEST_F(FixTest, NamePlates) {
  cockpits(false);
  gmGameFlags |= kGmGfOnline;
  // A peer name of 16 characters without an end is read no further.
  // (A block of exactly 16 bytes, so a read past it is caught.)
  char* full = static_cast<char*>(std::malloc(16));
  std::memcpy(full, "ABCDEFGHIJKLMNOP", 16);
  gFixNames[0] = "Kim";
  gFixNames[1] = full;
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(10);
  step();
  EXPECT_EQ(frameOf(p, 1), float('K'));
  EXPECT_EQ(frameOf(p, 4), 0.0f);
  EXPECT_EQ(frameOf(p, 18 + 15), float('P'));
  EXPECT_FLOAT_EQ(p->elements[18 + 2]->obj.pos.x, 355.0f + 36.0f);
  EXPECT_FLOAT_EQ(p->elements[18]->obj.pos.y, 625.0f);
  EXPECT_EQ(p->plateAlpha, 10);
  EXPECT_TRUE(shown(p, 0));
  EXPECT_NE(p->elements[0]->obj.dispFlags & kGmFixShowHidden, 0u);
  step(30);
  EXPECT_EQ(p->plateAlpha, 255);
  // Shown for 180 frames after the request, then faded out in steps of 10.
  gmFixOnlineShow(180);
  step(181);
  EXPECT_EQ(p->plateStep, -10);
  step(26);
  EXPECT_EQ(p->plateAlpha, 0);
  EXPECT_FALSE(shown(p, 0));
  // Shifted while status bit 0x4 is set, 300 more on a wide display.
  gmMainStatus |= 0x4;
  step();
  EXPECT_FLOAT_EQ(p->elements[1]->obj.pos.x, 315.0f + 250.0f + (kyScreen.widescreen ? 300.0f : 0.0f));
  EXPECT_FLOAT_EQ(p->elements[1]->obj.pos.y, 598.0f - 470.0f);
  // Without both names nothing shows.
  gFixNames[1] = nullptr;
  std::free(full);
  step();
  EXPECT_EQ(p->plateAlpha, 0);
  gmGameFlags &= ~kGmGfOnline;
}

TEST_F(FixTest, CarryMarkerOverTheCarryingPlayer) {
  cockpits(false);
  gmMainState.players[1] = &players_[1];
  const GM_VEC3 start{0, 0, 0};
  ASSERT_EQ(gmCameraCreate(5, &start, 0, 0x7000), 0);
  GM_CAMERA* cam = gmCameraGet(0);
  qxMatrixIdentity(&cam->projection);
  qxMatrixIdentity(&cam->view);
  const GM_CAMERA_PIXELS normal = gmCameraPixelView, wide = gmCameraPixelViewWide;
  gmCameraPixelView = {960, 720};
  gmCameraPixelViewWide = {1280, 720};
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(7);
  step();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(shown(p, i));
  // Player 2 carries; player 1 is in the state but hides the marker.
  gFixStateNo[0] = gFixStateNo[1] = 33;
  gFixFlags[0] = 0x400000;
  players_[1].pos = {0.5f, -0.5f, 0.0f};
  step();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(shown(p, i));
  EXPECT_FLOAT_EQ(p->elements[0]->obj.pos.x, 800.0f);  // (0.25 x 1280 / 960 + 0.5) x 960
  EXPECT_FLOAT_EQ(p->elements[0]->obj.pos.y, 84.0f);   // 0.25 x 720 - 96
  EXPECT_EQ(p->elements[1]->kya.speed, 0.0f);
  EXPECT_EQ(p->elements[2]->kya.speed, 1.0f);
  gmGameFlags |= kGmGfWide;
  step();
  EXPECT_FLOAT_EQ(p->elements[3]->obj.pos.x, 720.0f);  // (0.25 + 0.5) x 960
  gmGameFlags &= ~kGmGfWide;
  gFixStateNo[1] = 0;
  step();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(shown(p, i));
  gmCameraPixelView = normal;
  gmCameraPixelViewWide = wide;
  gmCameraTaskEnd();
}

TEST_F(FixTest, CardRowsStartMergeFinishAndRenumber) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_FIX_PART* p = part(4);
  for (int i = 0; i < 24; ++i) {
    EXPECT_FALSE(shown(p, i));
    EXPECT_FLOAT_EQ(p->elements[i]->obj.pos.x, -60.0f);
  }
  // Three cards on row 0, then one on row 1: icons after the last used one.
  p->cardPending[0] = 3;
  step();
  p->cardPending[1] = 1;
  step();
  EXPECT_EQ(p->cardCount, 4);
  for (int i : {1, 2, 3, 13}) EXPECT_TRUE(shown(p, i)) << i;
  EXPECT_EQ(p->cardNo[1], 0);
  EXPECT_EQ(p->cardNo[3], 2);
  EXPECT_EQ(p->cardNo[13], 3);
  step(40);
  // Each slides right 20 a frame to its place 64 x (10 - n).
  EXPECT_FLOAT_EQ(p->elements[1]->obj.pos.x, 640.0f);
  EXPECT_FLOAT_EQ(p->elements[3]->obj.pos.x, 512.0f);
  EXPECT_FLOAT_EQ(p->elements[13]->obj.pos.x, 448.0f);
  // A merge of three: up to 536, then toward the middle x, then finishing.
  p->cardMerge[0] = 1;
  step();
  EXPECT_EQ(p->cardMerge[0], 0);
  for (int i : {1, 2, 3}) EXPECT_FLOAT_EQ(p->cardMergeX[i], 576.0f) << i;
  step(13);
  EXPECT_FLOAT_EQ(p->elements[1]->obj.pos.y, 536.0f);
  step(20);
  for (int i : {1, 2, 3}) {
    EXPECT_FLOAT_EQ(p->elements[i]->obj.pos.x, 576.0f) << i;
    EXPECT_TRUE(p->cardFinishing[i]) << i;
    EXPECT_EQ(p->elements[i]->kya.speed, 1.0f);
  }
  // Finished clips free their icons; the higher numbers move up by three.
  for (int i : {1, 2, 3}) p->elements[i]->obj.dispFlags |= 0x8;
  step();
  EXPECT_EQ(p->cardCount, 1);
  EXPECT_EQ(p->cardNo[13], 0);
  for (int i : {1, 2, 3}) EXPECT_FALSE(shown(p, i));
  step(10);
  EXPECT_FLOAT_EQ(p->elements[13]->obj.pos.x, 640.0f);
  // A finish on row 1 takes its one free icon; with none left a request lapses.
  p->cardFinish[1] = 1;
  step();
  EXPECT_TRUE(p->cardFinishing[13]);
  p->elements[13]->obj.dispFlags |= 0x8;
  step();
  EXPECT_EQ(p->cardCount, 0);
  p->cardMerge[1] = 1;
  p->cardFinish[1] = 1;
  step();
  EXPECT_EQ(p->cardMerge[1], 0);
  EXPECT_EQ(p->cardFinish[1], 0);
}

TEST_F(FixTest, WithTheHideFlagOnlyTheNamePlatesDraw) {
  cockpits(false);
  ASSERT_NE(gmFixCreate(), nullptr);
  GM_OBJ_WORK* ring = &part(0)->elements[1]->obj;
  GM_OBJ_WORK* plate = &part(10)->elements[0]->obj;
  EXPECT_EQ(ring->draw, gmFixElementDraw);
  EXPECT_TRUE(gmFixElementDrawn(ring));
  EXPECT_TRUE(gmFixElementDrawn(plate));
  gmFixWork->flags |= kGmFixHidden;
  EXPECT_FALSE(gmFixElementDrawn(ring));
  EXPECT_TRUE(gmFixElementDrawn(plate));
  gmFixEnd();
  EXPECT_FALSE(gmFixElementDrawn(plate));  // no HUD: nothing
}

}  // namespace
}  // namespace gmtest

namespace gmtest {
namespace {

// Every object ended under the HUD (as a stage restart ends them): its parts
// forget their elements instead of writing to the freed objects.
TEST_F(FixTest, ElementsEndedBySomeoneElseAreForgotten) {
  cockpits(true);
  ASSERT_NE(gmFixCreate(), nullptr);
  step(2);
  ASSERT_NE(part(0)->elements[1], nullptr);
  killObjects();
  step(2);
  for (int s = 0; s < kGmFixParts; ++s) {
    GM_FIX_PART* p = part(s);
    if (!p) continue;
    for (int i = 0; i < p->count; ++i) EXPECT_EQ(p->elements[i], nullptr) << "part " << s << " element " << i;
  }
}

}  // namespace
}  // namespace gmtest
