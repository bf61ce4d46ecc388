// The world map's stage window: the zone rows' offsets and easing, the
// panels' digits, stage lists and choice rules, the info panel's title and
// number, and the menu layer driven as the program drives it (Build,
// FollowNode, FollowStage, OpenStageWindow) with the pads scripted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/kyDevice.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "framework/kyThread.h"
#include "platform/plDeviceRecord.h"
#include "platform/plThread.h"
#include "ui/dmScissor.h"
#include "frontend/worldmap/dmWorldMapMenuLayer.h"
#include "tests/frontend/dmWorldMapTestSupport.h"
#include "tests/support/harness/wallWait.h"

namespace {

constexpr uint16_t kPadUp = 0x1, kPadDown = 0x2, kPadRight = 0x8, kPadLeftShoulder = 0x100;
constexpr uint16_t kPadDecide = 0x1000, kPadCancel = 0x2000, kPadLook = 0x4000, kPadRank = 0x8000;

TEST(StageWindowMath, RowOffsetKeepsTheCurrentPanelInView) {
  struct Case {
    int c, n;
    float y;
  } cases[] = {{0, 4, 0.0f}, {3, 4, 0.0f}, {0, 7, 0.0f}, {3, 7, -135.0f}, {6, 7, -270.0f},
               {0, 2, 90.0f}, {1, 2, 90.0f}, {0, 1, 135.0f}, {4, 5, -90.0f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(dmMapZoneRowOffset(k.c, k.n), k.y) << k.c << " of " << k.n;
}

TEST(StageWindowMath, EaseCurve) {
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    EXPECT_FLOAT_EQ(dmMapEaseCurve(1.0f, t), 1.0f - (1.0f - t) * (1.0f - t));
    EXPECT_FLOAT_EQ(dmMapEaseCurve(0.0f, t), t);
    EXPECT_FLOAT_EQ(dmMapEaseCurve(-1.0f, t), t * t);
    EXPECT_FLOAT_EQ(dmMapEaseCurve(2.0f, t), 1.0f - std::pow(1.0f - t, 4.0f));
  }
  // Between whole strengths the curve lies between its neighbours.
  const float mid = dmMapEaseCurve(1.5f, 0.5f);
  EXPECT_GT(mid, dmMapEaseCurve(1.0f, 0.5f));
  EXPECT_LT(mid, dmMapEaseCurve(2.0f, 0.5f));
}

TEST(StageWindowMath, ScorePlaces) {
  float t[9];
  bool shown[9];
  dmMapScorePlaces(-1, t, shown);
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(shown[k] && t[k] == 0.0f) << k;
  dmMapScorePlaces(0, t, shown);
  EXPECT_TRUE(shown[0]);
  EXPECT_EQ(t[0], 1.0f);
  for (int k = 1; k < 9; ++k) EXPECT_FALSE(shown[k]) << k;
  dmMapScorePlaces(1203, t, shown);
  const float want[4] = {4, 1, 3, 2};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(shown[k] && t[k] == want[k]) << k;
  for (int k = 4; k < 9; ++k) EXPECT_FALSE(shown[k]) << k;
}

TEST(StageWindowMath, TimePlaces) {
  float t[6];
  dmMapTimePlaces(-1, t);
  for (float v : t) EXPECT_EQ(v, 0.0f);
  // 12 minutes 34 seconds and 30 frames (hundredths (30 * 433) >> 8 = 50).
  dmMapTimePlaces((12 * 60 + 34) * 60 + 30, t);
  const float want[6] = {0 + 1, 5 + 1, 4 + 1, 3 + 1, 2 + 1, 1 + 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(t[k], want[k]) << k;
}

TEST(StageWindowTables, EarlierCampaignAndArt) {
  const int8_t* early = dmMapZoneStageList[kDmEarlyRow];
  EXPECT_EQ(std::vector<int>(early, early + 4), (std::vector<int>{31, 30, 29, 28}));
  EXPECT_EQ(dmMapPanelArtTable[17][0], 3);
  EXPECT_EQ(dmMapPanelArtTable[20][2], -1);
  EXPECT_EQ(dmMapPanelArtTable[28][1], 28);
  EXPECT_EQ(dmMapPanelArtTable[31][2], 18);
  // Titles: special stages zone 5 without act, 25-27 and 32-36 hidden.
  EXPECT_EQ(dmMapInfoTitleTable[21][0], 5);
  EXPECT_EQ(dmMapInfoTitleTable[21][1], -1);
  for (int i : {25, 27, 32, 36}) EXPECT_EQ(dmMapInfoTitleTable[i][0], -1) << i;
  EXPECT_EQ(dmMapInfoTitleTable[17][1], 3);
  EXPECT_EQ(dmMapInfoTitleTable[6][0], 1);
  EXPECT_EQ(dmMapInfoTitleTable[6][1], 2);
}

// The menu layer on the kit frame without the map's archives (its objects
// stay unbuilt, which the layers must bear), stepped as the program does.
class StageWindow : public maptest::MapFrame {
 protected:
  void SetUp() override {
    MapFrame::SetUp();
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    layer = std::make_unique<dmWorldMapMenuLayer>();
  }
  void TearDown() override {
    releaseAll();
    layer->Release();
    EXPECT_TRUE(stepUntil([&] { return layer->IsReleased(); }));
    layer.reset();
    MapFrame::TearDown();
  }
  void build() {
    ASSERT_EQ(layer->Build(), 1);
    ASSERT_TRUE(stepUntil([&] { return layer->IsReady(); }));
  }
  void step() {
    layer->Update();
    layer->Draw();
    frame();
  }
  // Steps until done holds, within the wall-time bound (loads), or within
  // `frames` frames where the window counts them.
  template <class F>
  bool stepUntil(F done) {
    return testwait::stepUntil(done, [this] { step(); });
  }
  template <class F>
  bool stepUntil(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  void open() {
    layer->OpenStageWindow();
    ASSERT_TRUE(stepUntil([&] { return layer->InInput(); }));
  }
  void tap(int pad, uint16_t buttons) {
    press(pad, buttons);
    step();
    releaseAll();
  }
  void hold(int pad, uint16_t buttons) {
    kyPads[pad].held = kyPads[pad].repeat = buttons;
    kyPads[pad].pressed = 0;
    step();
    releaseAll();
  }

  std::unique_ptr<dmWorldMapMenuLayer> layer;
};

TEST_F(StageWindow, BuildsSevenRowsOfTheZoneListsPlacedInTheirColumn) {
  ASSERT_NO_FATAL_FAILURE(build());
  ASSERT_EQ(layer->RowCount(), 7);
  EXPECT_EQ(layer->Row(4)->PanelCount(), 2);
  EXPECT_EQ(layer->Row(5)->PanelCount(), 7);
  EXPECT_EQ(layer->Row(6)->Panel(0)->stage, 31);
  EXPECT_EQ(layer->Row(6)->Panel(3)->stage, 28);
  const dmMapStagePanel* p = layer->Row(0)->Panel(2);
  EXPECT_FLOAT_EQ(p->pos[0], 480.0f);
  EXPECT_FLOAT_EQ(p->pos[1], 276.0f + 180.0f);
  EXPECT_EQ(layer->Box().drawKey, static_cast<int32_t>(kDmMenuKeyBox));
}

TEST_F(StageWindow, ZoneRangeIsSevenOfflineAndSixOnline) {
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowNode(9);
  EXPECT_EQ(layer->ZoneCursor().upper, 7);
  EXPECT_EQ(layer->ZoneCursor().current, 6);
  EXPECT_EQ(layer->StageCursor().current, 0);  // node 9 is stage 31, the row's first
  layer->FollowNode(7);
  EXPECT_EQ(layer->StageCursor().current, 2);
  EXPECT_EQ(layer->Info().stage, 29);
  gmOnlinePlay = 1;
  layer->FollowNode(7);
  EXPECT_EQ(layer->ZoneCursor().upper, 6);
  EXPECT_EQ(layer->ZoneCursor().current, 1);
  EXPECT_EQ(layer->StageCursor().current, 2);  // kept: node 7 is no zone's first stage
  gmOnlinePlay = 0;
}

TEST_F(StageWindow, FollowStageFindsThePanelAndSetsTheInfoStage) {
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(21);
  EXPECT_EQ(layer->ZoneCursor().current, 5);
  EXPECT_EQ(layer->StageCursor().current, 3);
  EXPECT_EQ(layer->Info().stage, 21);
  layer->FollowStage(30);
  EXPECT_EQ(layer->ZoneCursor().current, 6);
  EXPECT_EQ(layer->StageCursor().current, 1);
  EXPECT_EQ(layer->Info().stage, 30);
}

TEST_F(StageWindow, DecideOnALockedPanelFallsThroughCancelCloses) {
  maptest::openBoth(0x1);  // stage 0 only
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_TRUE(layer->IsBusy());
  tap(0, kPadDown);  // to stage 1, locked
  EXPECT_EQ(layer->StageCursor().current, 1);
  EXPECT_EQ(layer->Info().stage, 1);
  tap(0, kPadDecide | kPadCancel);  // decide does nothing, cancel acts
  EXPECT_EQ(layer->Result(), -1);
  EXPECT_TRUE(stepUntil([&] { return !layer->IsBusy(); }));
  const std::vector<std::string> cues = cuesPlayed();
  EXPECT_EQ(cues.back(), "Cancel");
  EXPECT_EQ(std::count(cues.begin(), cues.end(), "Ok"), 0);
}

TEST_F(StageWindow, UpHeldStopsAtTheFirstPanelAFreshPressWraps) {
  maptest::openBoth(0xF);
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  hold(0, kPadUp);
  EXPECT_EQ(layer->StageCursor().current, 0);
  tap(0, kPadUp);
  EXPECT_EQ(layer->StageCursor().current, 3);
  EXPECT_EQ(layer->CurrentRow()->ScrollLength(), kDmRowScrollFrames);
  hold(0, kPadDown);
  EXPECT_EQ(layer->StageCursor().current, 3);
  tap(0, kPadDown);
  EXPECT_EQ(layer->StageCursor().current, 0);
  EXPECT_EQ(cuesPlayed().back(), "Cursol");
}

TEST_F(StageWindow, SpecialRowScrollsOverSixteenFrames) {
  maptest::openBoth(0x1FFFFFF);
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(18);
  ASSERT_NO_FATAL_FAILURE(open());
  dmMapZoneRow* row = layer->CurrentRow();
  EXPECT_FLOAT_EQ(row->OffsetY(), 0.0f);
  tap(0, kPadUp);  // wraps to the seventh panel: offset -270
  for (int i = 0; i < 20; ++i) step();
  EXPECT_FLOAT_EQ(row->OffsetY(), -270.0f);
  EXPECT_FLOAT_EQ(row->Panel(6)->pos[1], 276.0f - 270.0f + 540.0f);
}

TEST_F(StageWindow, LeftAndRightSkipRowsThatCannotBeReached) {
  // Zones 1 and 3 open (stages 0 and 8), zone 2 not.
  maptest::openBoth((1u << 0) | (1u << 8) | (1u << 3));
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  tap(0, kPadRight);
  EXPECT_EQ(layer->ZoneCursor().current, 2);
  // Rows 3 to 5 are skipped; the earlier campaign's row is reachable (its
  // first stage is always open).
  hold(0, kPadRight);
  EXPECT_EQ(layer->ZoneCursor().current, 6);
  hold(0, kPadRight);  // held at the last row: no wrap
  EXPECT_EQ(layer->ZoneCursor().current, 6);
  tap(0, kPadRight);  // a fresh press wraps
  EXPECT_EQ(layer->ZoneCursor().current, 0);
  hold(0, kPadLeftShoulder);  // held at the first row: no wrap
  EXPECT_EQ(layer->ZoneCursor().current, 0);
  tap(0, kPadLeftShoulder);
  EXPECT_EQ(layer->ZoneCursor().current, 6);
  EXPECT_EQ(layer->Info().stage, 31);
}

TEST_F(StageWindow, LookToggleAndRankingByTheMainPlayer) {
  maptest::openBoth(0xF);
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_TRUE(layer->CurrentRow()->CanChoose(0));
  const size_t cues = cuesPlayed().size();
  tap(0, kPadLook);
  EXPECT_TRUE(layer->flags & kDmMenuLook1);
  EXPECT_TRUE(layer->Info().flags & kDmInfoLook1);
  EXPECT_EQ(cuesPlayed().size(), cues);
  // Look 1 chooses cleared stages only.
  EXPECT_FALSE(layer->CurrentRow()->CanChoose(0));
  tap(0, kPadDecide);
  EXPECT_TRUE(layer->InInput());
  tap(0, kPadRank);
  EXPECT_EQ(layer->Result(), kDmMenuResultRanking);
  EXPECT_EQ(layer->RankingBySub(), 0);
  EXPECT_TRUE(stepUntil([&] { return !layer->IsBusy(); }));
}

TEST_F(StageWindow, SubPlayerAsksForTheRankingOnline) {
  maptest::openBoth(0xF);
  gmOnlinePlay = 1;
  gsSubPadIndex = 1;
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  tap(1, kPadRank);
  EXPECT_EQ(layer->Result(), kDmMenuResultRanking);
  EXPECT_EQ(layer->RankingBySub(), 1);
  EXPECT_TRUE(stepUntil([&] { return !layer->IsBusy(); }));
}

// No message file here: the hint cannot be shown, and a hint nobody saw is
// no "no" (that would send the player back to the window for ever): the
// stage is chosen.
TEST_F(StageWindow, AHintThatCannotBeShownStartsTheStage) {
  maptest::openBoth(0xF);
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(0);
  ASSERT_NO_FATAL_FAILURE(open());
  tap(0, kPadDecide);
  EXPECT_EQ(layer->Result(), kDmMenuResultPlay);
  EXPECT_EQ(cuesPlayed().back(), "Ok");
  ASSERT_TRUE(stepUntil([&] { return !layer->IsBusy(); }));
  EXPECT_FALSE(layer->InInput());
  EXPECT_EQ(layer->Result(), kDmMenuResultPlay);
}

TEST_F(StageWindow, KeepInputOpensWithoutTheOpeningAnimation) {
  ASSERT_NO_FATAL_FAILURE(build());
  layer->flags |= kDmMenuKeepInput;
  layer->OpenStageWindow();
  EXPECT_TRUE(layer->InInput());
  EXPECT_FALSE(layer->flags & kDmMenuKeepInput);
}

TEST_F(StageWindow, InfoTitleFollowsTheStageAndFadesWhileTheMapsSwitch) {
  ASSERT_NO_FATAL_FAILURE(build());
  layer->FollowStage(3);
  step();
  EXPECT_EQ(layer->Info().shownTitle, 3);
  layer->FollowStage(4);
  step();
  EXPECT_EQ(layer->Info().shownTitle, 4);
  EXPECT_EQ(layer->Info().previousTitle, 3);
  layer->Info().flags |= kDmInfoSwitchLook;
  step();
  EXPECT_EQ(layer->Info().shownTitle, 36);
  layer->FollowNode(0);
  EXPECT_FALSE(layer->Info().flags & kDmInfoSwitchLook);
}

// Commands recorded under the window's keys, carried out by the layer's
// render-thread Draw: the rows and the other windows' key inside the scissor
// band, the info panel, the choice window and the message box after it.
struct KeyCall {
  uint32_t key;
  uint32_t scissorOn;
};
std::vector<KeyCall> gKeyCalls;

void recordKey(void* arg, uint32_t, uint32_t) {
  const uint32_t key = *static_cast<const uint32_t*>(arg);
  PlDevice* d = kyDevice();
  gKeyCalls.push_back({key, d ? plDeviceRecord(d).state.renderState[PL_RS_SCISSORTESTENABLE] : 2u});
}

TEST_F(StageWindow, RenderThreadDrawsTheRowsInsideTheBandThenTheWindowsAbove) {
  ASSERT_NO_FATAL_FAILURE(build());
  gKeyCalls.clear();
  for (uint32_t key : {kDmMenuKeyBox, kDmMenuKeyChoice, kDmMenuKeyOther, kDmMenuKeyInfo, kDmMenuKeyRows})
    kyDrawPushCall(key, &recordKey, &key, sizeof key);
  kyDrawListSwap();
  kyDrawListAcquire();
  kyRenderThreadIdSet(plCurrentThreadId());
  layer->Draw();
  kyRenderThreadIdSet(0);
  const std::vector<uint32_t> want = {kDmMenuKeyRows, kDmMenuKeyOther, kDmMenuKeyInfo, kDmMenuKeyChoice,
                                      kDmMenuKeyBox};
  ASSERT_EQ(gKeyCalls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(gKeyCalls[i].key, want[i]) << i;
    // Without a device (this frame has none) the scissor is not recorded.
    if (gKeyCalls[i].scissorOn != 2u) { EXPECT_EQ(gKeyCalls[i].scissorOn, i < 2 ? 1u : 0u) << i; }
  }
  EXPECT_FLOAT_EQ(dmScissorRect.top, 210.8f);
  EXPECT_FLOAT_EQ(dmScissorRect.bottom, 612.0f);
}

TEST_F(StageWindow, LightsRunAtOnceOnTheRenderThreadElseUnderTheirKey) {
  EXPECT_TRUE(dmMapLightsUpdateDeferred());
  kyDrawListSwap();
  kyDrawListAcquire();
  EXPECT_EQ(kyDrawHasKey(kDmMenuLightsKey), 1);
  kyRenderThreadIdSet(plCurrentThreadId());
  EXPECT_TRUE(dmMapLightsUpdateDeferred());
  kyRenderThreadIdSet(0);
}

}  // namespace
