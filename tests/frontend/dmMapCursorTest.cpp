// The map cursors: moves through the neighbour tables, what each map's
// buttons do, nodes that cannot be reached, the highlight's lighting and the
// opening effects' frames as a golden log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/worldmap/dmMapCursor.h"
#include "frontend/worldmap/dmMapSwitch.h"
#include "frontend/worldmap/dmMapLayer.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "shell/gsSysSettings.h"
#include "tests/frontend/dmWorldMapTestSupport.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "ui/dmFade.h"

namespace {

constexpr uint16_t kMapUp = 0x1, kMapDown = 0x2, kMapLeft = 0x4, kMapRight = 0x8;

class MapCursor : public maptest::MapFrame {
 protected:
  void SetUp() override {
    MapFrame::SetUp();
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    // Every stage open and every notice seen: every node can be reached.
    maptest::openBoth(0xFFFFFFFFu);
    maptest::gProgress.flags[0] = maptest::gProgress.flags[1] = 0xFFFFFFFFu;
  }
  void TearDown() override {
    dmFadeEnd();
    MapFrame::TearDown();
  }
  void step(dmMapCursor& c) {
    c.Update();
    frame();
  }
  // Built and ready: its objects settled and, on the main map, its lights
  // seen by the render thread.
  void built(dmMapCursor& c) {
    ASSERT_EQ(c.Build(), 1);
    for (int i = 0; i < 20 && !c.IsReady(); ++i) step(c);
    ASSERT_TRUE(c.IsReady());
  }
  // Built, the cursor started on node `at` and in its input state.
  void start(dmMapCursor& c, int32_t at) {
    ASSERT_NO_FATAL_FAILURE(built(c));
    c.PlaceCursorOnStage(c.Early() ? at + 6 : at);
    c.StartCursor();
    for (int i = 0; i < 40 && c.Node() != at; ++i) step(c);
    step(c);
    ASSERT_EQ(c.Node(), at);
  }
  void tap(dmMapCursor& c, uint16_t buttons, int pad = 0) {
    press(pad, buttons);
    step(c);
    releaseAll();
  }
};

TEST_F(MapCursor, EachDirectionFollowsTheNeighbourTable) {
  for (bool early : {false, true}) {
    const int nodes = early ? kDmMapEarlyNodes : kDmMapMainNodes;
    const auto& table = early ? dmMapEarlyNeighbours : dmMapMainNeighbours;
    const uint16_t dirs[4] = {kMapLeft, kMapUp, kMapRight, kMapDown};
    for (int n = 0; n < nodes; ++n) {
      for (int d = 0; d < 4; ++d) {
        dmMapCursor c(early);
        ASSERT_NO_FATAL_FAILURE(start(c, n));
        const size_t cues = cuesPlayed().size();
        tap(c, dirs[d]);
        const int want = table[n][d] < 0 ? n : table[n][d];
        EXPECT_EQ(c.Node(), want) << (early ? "earlier " : "main ") << n << " dir " << d;
        EXPECT_EQ(cuesPlayed().size(), cues + (want != n ? 1u : 0u));
        if (want != n) { EXPECT_EQ(cuesPlayed().back(), "Cursol"); }
      }
    }
  }
  // The main map's table as given.
  const int8_t want[6][4] = {{2, 5, 3, -1}, {-1, -1, 5, 2}, {-1, 1, 0, -1}, {0, 4, -1, -1}, {5, -1, -1, 3}, {1, -1, 4, 0}};
  for (int n = 0; n < 6; ++n)
    for (int d = 0; d < 4; ++d) EXPECT_EQ(dmMapMainNeighbours[n][d], want[n][d]);
  const int8_t wantEarly[4][4] = {{-1, -1, 1, 2}, {0, -1, -1, 3}, {-1, 0, 3, -1}, {2, 1, -1, -1}};
  for (int n = 0; n < 4; ++n)
    for (int d = 0; d < 4; ++d) EXPECT_EQ(dmMapEarlyNeighbours[n][d], wantEarly[n][d]);
}

TEST_F(MapCursor, UpAndLeftMoveVerticallyFirstThenFromTheNewNode) {
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(start(c, 0));
  // Up from 0 is 5, then left from 5 is 1 (left from 0 would have been 2).
  tap(c, kMapUp | kMapLeft);
  EXPECT_EQ(c.Node(), 1);
  EXPECT_EQ(cuesPlayed().back(), "Cursol");
}

TEST_F(MapCursor, ANodeWithAPendingNoticeCannotBeReachedAndIsSilent) {
  // No notice seen yet: node 3's (notice 14) is pending, node 0 has none.
  ASSERT_LT(dmMapNodeTable[3].notice, kDmNoticeNone);
  maptest::gProgress.flags[0] = maptest::gProgress.flags[1] = 0;
  ASSERT_TRUE(dmMapNodeSelectable(0));
  ASSERT_FALSE(dmMapNodeSelectable(3));
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(start(c, 0));
  const size_t cues = cuesPlayed().size();
  tap(c, kMapRight);
  EXPECT_EQ(c.Node(), 0);
  EXPECT_EQ(cuesPlayed().size(), cues);
}

TEST_F(MapCursor, ButtonsSetTheResultAndCues) {
  struct Case {
    bool early;
    bool online;
    uint16_t button;
    int32_t result;  // 99: nothing happens
    const char* cue;
  } cases[] = {
      {false, false, 0x100, kDmCursorSwitch, nullptr},
      {false, true, 0x100, 99, nullptr},
      {false, false, 0x200, 99, nullptr},
      {true, false, 0x200, kDmCursorSwitch, nullptr},
      {true, true, 0x200, kDmCursorSwitch, nullptr},
      {true, false, 0x100, 99, nullptr},
      {false, false, 0x1000, kDmCursorConfirm, "Ok"},
      {true, false, 0x2000, kDmLayerResultCancel, "Cancel"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.early << " " << k.online << " " << k.button);
    gmOnlinePlay = k.online ? 1 : 0;
    dmMapCursor c(k.early);
    ASSERT_NO_FATAL_FAILURE(start(c, 0));
    const size_t cues = cuesPlayed().size();
    tap(c, k.button);
    if (k.result == 99) {
      EXPECT_TRUE(c.IsBusy());
      continue;
    }
    EXPECT_EQ(c.Result(), k.result);
    EXPECT_EQ(cuesPlayed().size(), cues + (k.cue ? 1u : 0u));
    if (k.cue) { EXPECT_EQ(cuesPlayed().back(), k.cue); }
    for (int i = 0; i < 5 && c.IsBusy(); ++i) step(c);
    EXPECT_FALSE(c.IsBusy());
  }
  gmOnlinePlay = 0;
}

TEST_F(MapCursor, TheSubPlayerMovesOnlyOnlineWithASubPlayer) {
  for (int online : {0, 1}) {
    gmOnlinePlay = online;
    gsSubPadIndex = 1;
    dmMapCursor c(false);
    ASSERT_NO_FATAL_FAILURE(start(c, 0));
    tap(c, kMapRight, 1);
    EXPECT_EQ(c.Node(), online ? 3 : 0) << online;
  }
  gmOnlinePlay = 0;
}

TEST_F(MapCursor, ConfirmPlaysTheNodesPairFreezesItsModelsAndLightsTheHighlight) {
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(start(c, 1));
  tap(c, 0x1000);
  step(c);
  // Node 1: pair 31, 32; models 11 to 14 frozen; the marker 30 hidden.
  EXPECT_TRUE(c.models[31] & kDmMapPlaying);
  EXPECT_TRUE(c.models[32] & kDmMapPlaying);
  for (int m : {11, 12, 13, 14}) EXPECT_TRUE(c.models[m] & kDmMapFrozen) << m;
  EXPECT_EQ(c.models[30] & kDmMapHide, kDmMapHide);
  for (int i = 0; i < 5 && c.IsBusy(); ++i) step(c);
  EXPECT_FALSE(c.IsBusy());
  for (int m : {11, 12, 13, 14}) EXPECT_FALSE(c.models[m] & kDmMapFrozen) << m;
  EXPECT_EQ(c.models[31] & kDmMapHide, kDmMapHide);
  EXPECT_TRUE(c.highlight.Lit());
}

TEST_F(MapCursor, EarlierPlateStandsAtTheNodesPointLess170And40) {
  dmMapCursor c(true);
  ASSERT_NO_FATAL_FAILURE(start(c, 0));
  tap(c, kMapRight);
  EXPECT_EQ(c.Node(), 1);
  EXPECT_FLOAT_EQ(c.plate[0], 848.0f - 170.0f);
  EXPECT_FLOAT_EQ(c.plate[1], 247.0f - 40.0f);
  EXPECT_TRUE(c.plateShown);
  // At each node the plate plays its opening clips, then counts as shown
  // (the start of the cursor cleared both bits).
  for (int i = 0; i < 100 && !(c.plateClips.flags & kDmPlateShown); ++i) step(c);
  EXPECT_EQ(c.plateClips.flags & (kDmPlateShowRequest | kDmPlateShown), kDmPlateShown);
}

TEST_F(MapCursor, NodeSceneryFollowsAvailability) {
  // Stage 8 (node 2) closed.
  maptest::openBoth(0xFFFFFFFFu & ~(1u << 8));
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(built(c));
  EXPECT_TRUE(c.models[15] & kDmMapFrozen);
  EXPECT_TRUE(c.markers[0] & kDmMapFrozen);
  EXPECT_FALSE(c.models[17] & kDmMapFrozen);
  // Node 1 open: its models shown, its closed model 9 hidden.
  EXPECT_FALSE(c.models[10] & kDmMapFrozen);
  EXPECT_TRUE(c.models[9] & kDmMapFrozen);
  // The opening markers start hidden.
  for (int m = 10; m < 15; ++m) EXPECT_EQ(c.markers[m] & kDmMapHide, kDmMapHide) << m;
  // The update hands the words to the objects: hidden ones are not drawn
  // (bit 3 also freezes them), shown ones are drawn and run.
  step(c);
  const uint32_t both = er::script::kErHidden | er::script::kErPaused;
  EXPECT_EQ(c.lit[9].object.State() & both, both);
  EXPECT_EQ(c.lit[10].object.State() & both, 0u);
  EXPECT_EQ(c.marks[12].effect.State() & both, both);
  EXPECT_EQ(c.marks[12].model.State() & both, both);
  c.markers[12] &= ~kDmMapHide;
  step(c);
  EXPECT_EQ(c.marks[12].effect.State() & both, 0u);
}

TEST_F(MapCursor, HighlightLightsFromFifteenAndStepsTowardItsEnd) {
  dmMapClipSet9 h;
  h.SetLit(true);
  EXPECT_EQ(h.time, 0);  // not ready: nothing
  h.Build(nullptr, nullptr);
  h.SetLit(true);
  EXPECT_EQ(h.time, 15);
  h.Update();
  h.Update();
  EXPECT_EQ(h.time, 16);
  h.SetLit(false);
  EXPECT_EQ(h.time, 0);
  h.Update();
  EXPECT_EQ(h.time, 0);
  h.time = 5;
  h.Update();
  EXPECT_EQ(h.time, 4);
  // The cursor's capture is drawn with the clip time / 16.
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(built(c));
  c.SetLit(true);
  step(c);
  EXPECT_FLOAT_EQ(c.blend, 1.0f);
  c.SetLit(false);
  step(c);
  EXPECT_FLOAT_EQ(c.blend, 0.0f);
}

// The opening effects as a log of what happens on which frame.
class Openings : public MapCursor {
 protected:
  std::vector<std::string> run(dmMapCursor& c, int n) {
    std::vector<std::string> log;
    c.PlayOpening(n);
    uint32_t markers[kDmMapMarkers];
    uint32_t models[kDmMapMainModels];
    std::copy(std::begin(c.markers), std::end(c.markers), markers);
    std::copy(std::begin(c.models), std::end(c.models), models);
    float length = -1.0f, endAlpha = -1.0f, elapsed = 1e9f;
    for (int f = 0; f < 600 && c.IsBusy(); ++f) {
      const size_t cues = cuesPlayed().size();
      c.Update();
      const std::string at = std::to_string(f) + " ";
      for (size_t i = cues; i < cuesPlayed().size(); ++i) log.push_back(at + cuesPlayed()[i]);
      // Markers 10 to 14 are the effects' own; the others belong to a node's
      // scenery.
      for (int m = 10; m < kDmMapMarkers; ++m)
        if (markers[m] != c.markers[m]) log.push_back(at + "marker " + std::to_string(m));
      if (std::memcmp(models, c.models, sizeof models) != 0 || std::memcmp(markers, c.markers, 10 * sizeof(uint32_t)) != 0)
        log.push_back(at + "scenery");
      if (DM_FADE* r = dmFadeRecord()) {
        if (r->elapsed < elapsed || r->length != length || r->end[3] != endAlpha) {
          if (dmFadeTask()) {
            log.push_back(at + (r->end[3] > 0 ? "out " : "in ") + std::to_string(static_cast<int>(r->length)));
          }
        }
        length = r->length;
        endAlpha = r->end[3];
        elapsed = r->elapsed;
      }
      std::copy(std::begin(c.markers), std::end(c.markers), markers);
      std::copy(std::begin(c.models), std::end(c.models), models);
      frame();
    }
    EXPECT_FALSE(c.IsBusy());
    return log;
  }
};

TEST_F(Openings, MainAndEarlierEffectsAsGoldenLogs) {
  // Nodes closed until the effect shows them.
  maptest::openBoth(1u | (1u << 4));
  struct Case {
    bool early;
    int n;
    std::vector<std::string> log;
  } cases[] = {
      {false, 1, {"0 WorldMap1", "0 marker 10", "0 marker 11", "120 out 36", "156 scenery", "166 WorldMap2", "166 in 60"}},
      {false, 2, {"0 WorldMap3", "0 marker 12", "120 out 20", "140 scenery", "150 in 20", "155 WorldMap4"}},
      {false, 3, {"0 WorldMap1", "0 marker 14", "218 out 36", "254 scenery", "264 WorldMap2", "264 in 60"}},
      {false, 0, {"0 out 32", "33 scenery", "34 in 32"}},
      {true, 0, {"0 out 32", "33 scenery", "34 in 32"}},
      {true, 1, {"0 out 32", "33 scenery", "34 in 32"}},
      {true, 2, {"0 out 32", "33 scenery", "34 in 32"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.early << " " << k.n);
    dmMapCursor c(k.early);
    ASSERT_NO_FATAL_FAILURE(built(c));
    EXPECT_EQ(run(c, k.n), k.log);
    dmFadeEnd();
  }
}

TEST_F(Openings, ShownMarkersClearBits2_3And5) {
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(built(c));
  c.markers[10] |= kDmMapMarkerWait;
  c.PlayOpening(1);
  c.Update();
  EXPECT_EQ(c.markers[10] & (kDmMapHide | kDmMapMarkerWait), 0u);
  EXPECT_EQ(c.markers[12] & kDmMapHide, kDmMapHide);
  // Past the last effect nothing starts.
  dmMapCursor d(false);
  ASSERT_NO_FATAL_FAILURE(built(d));
  d.PlayOpening(4);
  EXPECT_FALSE(d.IsBusy());
  dmMapCursor e(true);
  ASSERT_NO_FATAL_FAILURE(built(e));
  e.PlayOpening(3);
  EXPECT_FALSE(e.IsBusy());
}

// A shown marker still plays while its effect runs: the opening waits past
// its white-in until the effect has died out.
TEST_F(Openings, AnOpeningWaitsForItsMarkerThatStillPlays) {
  kyEffectParticleKindsInstall();
  kyEffectInit();
  dmMapCursor c(false);
  ASSERT_NO_FATAL_FAILURE(built(c));
  RegionBytes fx(kybWrite({.members = {{.name = "FX.KYE", .data = kyeWrite({kyeBillboardGroup(300.0f)})}}}));
  ASSERT_EQ(kyDataRelocate(fx.data(), fx.size()), 1);
  er::script::CEffectObject& effect = c.marks[10].effect;
  effect.Release();
  for (int i = 0; i < 10 && !effect.IsReleased(); ++i) step(c);
  effect.source = er::script::ErEffectSource{};
  effect.source.effect = fx.data();
  ASSERT_TRUE(effect.Build());
  c.PlayOpening(1);
  int frames = 0;
  bool waited = false;
  for (; frames < 2000 && c.IsBusy(); ++frames) {
    step(c);
    if (frames > 166 + 60 + 5 && c.IsBusy() && (c.markers[10] & kDmMapMarkerWait)) waited = true;
  }
  EXPECT_FALSE(c.IsBusy());
  EXPECT_TRUE(waited);  // past its white-in, held by the marker
  EXPECT_GE(frames, 280);
  EXPECT_LT(frames, 166 + 60 + kDmMapMarkerWaitMax);
  EXPECT_EQ(c.markers[10] & kDmMapMarkerWait, 0u);
  effect.Release();
  for (int i = 0; i < 10 && !effect.IsReleased(); ++i) step(c);
}

// The campaign switch between two built map layers.
class MapSwitch : public MapCursor {
 protected:
  void SetUp() override {
    MapCursor::SetUp();
    ASSERT_EQ(main.Build(), 1);
    ASSERT_EQ(early.Build(), 1);
    main.Update();
    early.Update();
    early.offset = -1.0f;
    early.SetHidden(true);
    sw.Attach(&main, &early, &pass);
    pass.Create();
  }
  void step() {
    sw.Step();
    frame();
  }
  dmMapLayer main{false};
  dmMapLayer early{true};
  dmMapSwitchPass pass;
  dmMapSwitch sw;
};

TEST_F(MapSwitch, SlidesOverThirtyFramesAfterFourRenderPassesAndAStore) {
  sw.Request(true);
  int prepare = 0;
  while (!sw.state.Is(nullptr) && main.offset == 0.0f && prepare < 20) {
    step();
    ++prepare;
    if (prepare == 1) { EXPECT_FALSE(early.IsHidden()); }
  }
  // Four passes counted, then the store seen, then the slide's frame 0 (at
  // the start) and frame 1.
  EXPECT_GE(prepare, 6);
  EXPECT_LT(prepare, 20);
  std::vector<float> offsets;
  while (!sw.IsIdle() && offsets.size() < 40) {
    offsets.push_back(main.offset);
    EXPECT_FLOAT_EQ(early.offset, main.offset - 1.0f);
    step();
  }
  ASSERT_GE(offsets.size(), 30u);
  // offsets[i] is the slide's frame i + 1.
  EXPECT_NEAR(offsets[14], dmMapSwitchEase(15.0f / 30.0f), 1e-5f);
  EXPECT_FLOAT_EQ(offsets[14], 0.75f);
  EXPECT_FLOAT_EQ(main.offset, 1.0f);
  EXPECT_FLOAT_EQ(early.offset, 0.0f);
  EXPECT_TRUE(main.IsHidden());
  EXPECT_FALSE(early.IsHidden());
  EXPECT_EQ(pass.blend, 0.0f);
  // The ease: 1 - (1 - t)^2, clamped.
  EXPECT_FLOAT_EQ(dmMapSwitchEase(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(dmMapSwitchEase(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(dmMapSwitchEase(-1.0f), 0.0f);
}

TEST_F(MapSwitch, SameTargetIsIgnoredTheOtherReversesFromTheCurrentOffset) {
  sw.Request(true);
  for (int i = 0; i < 40 && main.offset < 0.5f; ++i) step();
  const float at = main.offset;
  ASSERT_GT(at, 0.4f);
  ASSERT_TRUE(sw.state.frame > 0);
  const int32_t frameBefore = sw.state.frame;
  sw.Request(true);
  EXPECT_EQ(sw.state.frame, frameBefore);
  sw.Request(false);
  EXPECT_EQ(sw.Target(), 0.0f);
  step();
  // Restarted at frame 0 from where it stood.
  EXPECT_FLOAT_EQ(main.offset, at);
  for (int i = 0; i < 40 && !sw.IsIdle(); ++i) step();
  EXPECT_FLOAT_EQ(main.offset, 0.0f);
  EXPECT_FALSE(main.IsHidden());
  EXPECT_TRUE(early.IsHidden());
  // A request for where it already stands does nothing.
  sw.Request(false);
  EXPECT_TRUE(sw.IsIdle());
}

}  // namespace
