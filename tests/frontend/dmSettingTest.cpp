// The settings screen: row positions, applying a value (volumes, the save
// byte, muting), the gauge's nodes, the ends of the range, cancel keeping
// the values, and nibbles above 10 in the save byte.
#include <gtest/gtest.h>

#include "tests/frontend/dmOptionsTestSupport.h"

namespace fetest {
namespace {

dmSetting* setting() {
  return static_cast<dmSetting*>(dmSettingGlobals()->program);
}

uint32_t& settingsWord() {
  return gsSysRecord.save.player[0].settings;
}

class Setting : public OptionsFrame {
 protected:
  bool opened() { return accepting(dmSettingGlobals()); }
};

TEST(SettingRows, StandAt290And430AndMoveAwayFromTheSelectedRow) {
  EXPECT_FLOAT_EQ(dmSettingRowY(0, 0, 720), 290.0f);
  EXPECT_FLOAT_EQ(dmSettingRowY(1, 1, 720), 430.0f);
  EXPECT_FLOAT_EQ(dmSettingRowY(0, 1, 720), 460.0f);
  EXPECT_FLOAT_EQ(dmSettingRowY(1, 0, 720), 260.0f);
}

TEST_F(Setting, AValueSetsTheVolumeTheSettingAndTheStoredNibble) {
  settingsWord() = 0xFFFFFF00u;
  struct Case {
    int32_t v;
    float volume;
  };
  for (const Case c : {Case{0, 0.0f}, Case{3, 0.3f}, Case{10, 1.0f}}) {
    dmSettingApplyMusic(c.v);
    EXPECT_FLOAT_EQ(gsSndMusicVolume, c.volume) << c.v;
    EXPECT_FLOAT_EQ(gsSndMusicSetting, c.volume) << c.v;
    EXPECT_EQ(settingsWord() & 0xF, uint32_t(c.v)) << c.v;
    dmSettingApplyEffect(c.v);
    EXPECT_FLOAT_EQ(gsSndEffectsVolume, c.volume) << c.v;
    EXPECT_EQ((settingsWord() >> 4) & 0xF, uint32_t(c.v)) << c.v;
    EXPECT_EQ(settingsWord() & 0xFFFFFF00u, 0xFFFFFF00u);  // the other bits stay
  }
  // Muted: the category volume stays 0, the setting and the byte change.
  gsSndMute = 1;
  dmSettingApplyMusic(7);
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 0.0f);
  EXPECT_FLOAT_EQ(gsSndMusicSetting, 0.7f);
  EXPECT_EQ(settingsWord() & 0xF, 7u);
}

TEST_F(Setting, NibblesAboveTenAreReadAsTen) {
  settingsWord() = 0xFC;  // music 12, effects 15
  int32_t music = -1, effects = -1;
  dmSettingRead(&music, &effects);
  EXPECT_EQ(music, 10);
  EXPECT_EQ(effects, 10);
  // Opening the screen applies them as read: no volume above 1.
  dmSettingOpen();
  ASSERT_TRUE(opened());
  EXPECT_EQ(setting()->value[0], 10);
  EXPECT_FLOAT_EQ(gsSndMusicVolume, 1.0f);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 1.0f);
  EXPECT_EQ(settingsWord() & 0xFF, 0xAAu);
}

TEST_F(Setting, TheGaugeLightsSegmentsAndShowsItsDigits) {
  std::vector<uint32_t> gauge;
  for (uint32_t id = 45; id <= 61; ++id) gauge.push_back(id);
  writeFile("DEMO/FIXTURE/GAUGE.KYB", picture(1, {gauge}));
  dmPictureN<1> p(1);
  ASSERT_TRUE(frameUntil([&] {
    p.LoadStep("DEMO/FIXTURE/GAUGE.KYB");
    return p.IsReady() == 1;
  }));
  DM_LAYOUT_CLIP* clip = p.Clip(0);
  struct Case {
    int32_t v;
    int lit;
    bool ones, tens;
    float onesTime;
  };
  for (const Case c : {Case{0, 0, false, false, 0}, Case{7, 7, true, false, 7}, Case{10, 10, true, true, 0}}) {
    dmSettingDrawGauge(clip, c.v, 1);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(node(clip, 45 + i)->time, i < c.lit ? 1.0f : 0.0f) << c.v << " " << i;
    for (uint32_t id : {56u, 60u}) {
      EXPECT_EQ(hidden(clip, id), !c.ones) << c.v;
      EXPECT_FLOAT_EQ(node(clip, id)->time, c.onesTime) << c.v;
    }
    for (uint32_t id : {55u, 59u}) {
      EXPECT_EQ(hidden(clip, id), !c.tens) << c.v;
      EXPECT_FLOAT_EQ(node(clip, id)->time, c.tens ? 1.0f : 0.0f) << c.v;
    }
    for (uint32_t id : {57u, 61u}) EXPECT_FLOAT_EQ(node(clip, id)->time, 0.0f);
  }
  ASSERT_TRUE(frameUntil([&] {
    p.ReleaseStep();
    return p.IsReleased() == 1;
  }));
}

TEST_F(Setting, TheEndsOfTheRangePlayNothingAndCancelKeepsTheValues) {
  ASSERT_TRUE(soundReady());
  settingsWord() = 0x0A;  // music 10, effects 0
  dmSettingOpen();
  ASSERT_TRUE(opened());
  EXPECT_EQ(setting()->rows[0].current, 0);  // selected row's open set
  EXPECT_EQ(setting()->rows[1].current, 6);
  hold(gsButtonRight);
  EXPECT_EQ(setting()->value[0], 10);
  EXPECT_EQ(started("Cursol"), 0);
  // Down to the effects row: select and deselect sets.
  tap(gsButtonDown);
  EXPECT_EQ(setting()->rows[1].current, 1);
  EXPECT_EQ(setting()->rows[0].current, 8);
  EXPECT_EQ(started("Cursol"), 1);
  hold(gsButtonLeft);
  EXPECT_EQ(setting()->value[1], 0);
  EXPECT_EQ(started("Cursol"), 1);
  hold(gsButtonRight);
  hold(gsButtonRight);
  EXPECT_EQ(setting()->value[1], 2);
  EXPECT_EQ(started("Cursol"), 3);
  EXPECT_FLOAT_EQ(gsSndEffectsVolume, 0.2f);
  // The gauge of the shown pair follows the value.
  frame();
  EXPECT_FLOAT_EQ(node(setting()->rows[1].sets[1].clip[0], 46)->time, 1.0f);
  EXPECT_FLOAT_EQ(node(setting()->rows[1].sets[1].clip[0], 47)->time, 0.0f);
  tap(gsButtonCancel);
  EXPECT_EQ(started("Cancel"), 1);
  EXPECT_EQ(setting()->rows[1].current, 4);  // close sets
  EXPECT_EQ(setting()->rows[0].current, 10);
  ASSERT_TRUE(frameUntil([] { return dmSettingIsClosed() == 1; }));
  EXPECT_EQ(settingsWord() & 0xFF, 0x2Au);
  EXPECT_FLOAT_EQ(gsSndEffectsSetting, 0.2f);
  EXPECT_EQ(setting()->common.Clip(0)->instance, nullptr);  // cleared at the close
}

}  // namespace
}  // namespace fetest
