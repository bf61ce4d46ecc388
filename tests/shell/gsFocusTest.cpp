#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyFocus.h"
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

// The window's calls in the order they come: the focus hooks with reason 1,
// the suspend toggle at both ends of a move or minimise loop. Whatever the
// interleaving, once the focus is back and the loop over, the volumes and
// the music are as before.
TEST_F(Focus, FocusLossAndMoveLoopUndoEachOnlyTheirOwn) {
  kyFocusHooksSet(gsOnFocusLost, gsOnFocusRegained);
  enum Event { kLost, kGained, kToggle };
  const std::vector<std::vector<Event>> orders = {
      {kLost, kToggle, kToggle, kGained},  // a loop while the focus is away
      {kLost, kToggle, kGained, kToggle},  // the focus returns during the loop
      {kToggle, kLost, kToggle, kGained},
      {kToggle, kLost, kGained, kToggle},
  };
  for (size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE(i);
    gsSndMusicVolume = 0.6f;
    gsSndEffectsVolume = 0.3f;
    gCalls.clear();
    bool lost = false;
    for (Event e : orders[i]) {
      if (e == kLost) kyFocusLost(1), lost = true;
      if (e == kGained) kyFocusRegained(1), lost = false;
      if (e == kToggle) kySuspendToggle();
      // Muted exactly while the focus is away.
      EXPECT_EQ(gsSndMusicVolume, lost ? 0.0f : 0.6f);
    }
    EXPECT_EQ(gsSndMute, 0);
    EXPECT_EQ(gsSndEffectsVolume, 0.3f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"stagePause", "worldMapPause", "specialPause", "stageResume",
                                                "worldMapResume", "specialResume"}));
    EXPECT_EQ(gsFocusPaused(1) + gsFocusPaused(2), 0);
    EXPECT_FALSE(kyFocusFired(1) || kyFocusFired(2));
  }
  kyFocusHooksClear();
}

}  // namespace
