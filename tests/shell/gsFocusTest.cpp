#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "shell/gsFocus.h"

namespace {

std::vector<std::string> gCalls;
int gTitlePausable = 0;

GS_MUSIC_PAUSE_HOOKS loggingHooks() {
  GS_MUSIC_PAUSE_HOOKS h{};
  h.stagePause = [] { gCalls.push_back("stagePause"); };
  h.stageResume = [] { gCalls.push_back("stageResume"); };
  h.titlePausable = [] { return gTitlePausable; };
  h.titlePause = [] { gCalls.push_back("titlePause"); };
  h.titleResume = [] { gCalls.push_back("titleResume"); };
  h.worldMapPause = [] { gCalls.push_back("worldMapPause"); };
  h.worldMapResume = [] { gCalls.push_back("worldMapResume"); };
  h.specialPause = [] { gCalls.push_back("specialPause"); };
  h.specialResume = [] { gCalls.push_back("specialResume"); };
  return h;
}

class Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    gsFocusReset();
    gsSndMute = 0;
    gsSndMusicVolume = 0.6f;
    gsSndEffectsVolume = 0.3f;
    gCalls.clear();
    gTitlePausable = 0;
    gsMusicPauseHooksSet(loggingHooks());
  }
  void TearDown() override { gsMusicPauseHooksSet(GS_MUSIC_PAUSE_HOOKS{}); }
};

TEST_F(Focus, LossMutesBothCategoriesAndRegainRestoresThem) {
  gsOnFocusLost(1);
  EXPECT_EQ(gsSndMute, 1);
  EXPECT_EQ(gsSndMusicVolume, 0.0f);
  EXPECT_EQ(gsSndEffectsVolume, 0.0f);
  // A second loss must not save the zeros over the real volumes.
  gsOnFocusLost(1);
  gsOnFocusRegained(1);
  EXPECT_EQ(gsSndMute, 0);
  EXPECT_EQ(gsSndMusicVolume, 0.6f);
  EXPECT_EQ(gsSndEffectsVolume, 0.3f);
  // A regain without a loss changes nothing.
  gsSndMusicVolume = 0.9f;
  gsOnFocusRegained(1);
  EXPECT_EQ(gsSndMusicVolume, 0.9f);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(Focus, MoveLoopPausesTheMusicThatPlays) {
  gsOnFocusLost(2);
  gsOnFocusRegained(2);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"stagePause", "worldMapPause", "specialPause", "stageResume",
                                              "worldMapResume", "specialResume"}));
  EXPECT_EQ(gsSndMute, 0);
  EXPECT_EQ(gsSndMusicVolume, 0.6f);

  gCalls.clear();
  gTitlePausable = 1;  // title music marked playing, its holder loaded
  gsOnFocusLost(2);
  gsOnFocusRegained(2);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"stagePause", "titlePause", "worldMapPause", "specialPause",
                                              "stageResume", "titleResume", "worldMapResume", "specialResume"}));

  // Nothing installed: nothing to pause, and nothing breaks.
  gsMusicPauseHooksSet(GS_MUSIC_PAUSE_HOOKS{});
  gsOnFocusLost(2);
  EXPECT_EQ(gsFocusPaused(2), 1);
  gsOnFocusRegained(2);
  EXPECT_EQ(gsFocusPaused(2), 0);
}

}  // namespace
