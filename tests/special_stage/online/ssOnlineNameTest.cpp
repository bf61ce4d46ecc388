// The online name plates: the fade, the names' bytes, and the plates and
// glyphs of the layout in file slot 34, built and released by the ready lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/kyScreen.h"
#include "special_stage/online/ssOnlineName.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "ui/dmLayout.h"

namespace {

TEST(SsOnlineNameFade, StepsOfTenUpHoldThenDown) {
  ss::COnlineName o;
  ssOnlineNameShow(&o);
  std::vector<uint32_t> alphas;
  for (int k = 0; k < 27; ++k) {
    ssOnlineNameFade(&o);
    alphas.push_back(o.alpha);
  }
  EXPECT_EQ(alphas[0], 10u);
  EXPECT_EQ(alphas[24], 250u);
  EXPECT_EQ(alphas[25], 255u);  // capped
  EXPECT_EQ(o.hold, 179);       // the hold counts only at full alpha
  // Back again while showing: a new hold of 180.
  ssOnlineNameShow(&o);
  for (int k = 0; k < 180; ++k) ssOnlineNameFade(&o);
  EXPECT_EQ(o.hold, 0);
  EXPECT_EQ(o.alpha, 255u);
  for (int k = 0; k < 25; ++k) ssOnlineNameFade(&o);
  EXPECT_EQ(o.alpha, 5u);
  ssOnlineNameFade(&o);
  EXPECT_EQ(o.alpha, 0u);  // not below 0
  // Back at alpha 100 with 50 frames held: the hold restarts, the fade goes on.
  o.alpha = 100;
  o.hold = 50;
  ssOnlineNameShow(&o);
  ssOnlineNameFade(&o);
  EXPECT_EQ(o.hold, 180);
  EXPECT_EQ(o.alpha, 110u);
}

TEST(SsOnlineNameFade, ANameIsReadUpToItsEndAndAtMost16Bytes) {
  EXPECT_EQ(ssOnlineNameLength(nullptr), 0);
  EXPECT_EQ(ssOnlineNameLength(""), 0);
  EXPECT_EQ(ssOnlineNameLength("ERROR"), 5);
  EXPECT_EQ(ssOnlineNameLength("ABCDEFGHIJKLMNOPQRST"), 16);
  // 16 bytes and no end behind them: nothing past them is read.
  RegionBytes full(std::vector<uint8_t>(16, 'A'));
  EXPECT_EQ(ssOnlineNameLength(reinterpret_cast<const char*>(full.data())), 16);
}

// The plate layout: track 52 the glyphs (one frame a character), 53 and 54
// the plates, boxes around their pivots.
std::vector<uint8_t> plateLayout() {
  KyaFile f;
  f.objects.resize(1);
  f.tracks.resize(55, KyaSegment{.anchor = 0, .length = 10, .left = -4, .top = -4, .right = 4, .bottom = 4});
  f.tracks[52] = KyaSegment{.anchor = 0, .length = 300, .left = -8, .top = -8, .right = 8, .bottom = 8};
  for (int p = 53; p <= 54; ++p) {
    f.tracks[p] = KyaSegment{.anchor = 0, .length = 10, .left = -100, .top = -20, .right = 120, .bottom = 20};
  }
  f.objects[0].track = 0;
  return kyaWrite(f);
}

class SsOnlineName : public sstest::SsFrame {
 protected:
  bool buildWithPlates() {
    SsKitOptions options;
    options.members[kSsOnlineNameFile] = {{.name = "CPIT_MAIN.KYA", .data = plateLayout()},
                                          ssHudFileMembers()[1]};
    ssKitWrite(cwd.path(), 0, gsLanguage, options);
    return build();
  }
  void TearDown() override {
    kyScreen.widescreen = 1;
    SsFrame::TearDown();
  }
  struct Drawn {
    std::vector<float> plateX, glyphX, glyphY, glyphTime;
    float plateCentreY = 0;
  };
  Drawn collect(const char* a, const char* b) {
    const char* names[2] = {a, b};
    DM_LAYOUT_NODE* nodes[40] = {};
    const int32_t n = ssOnlineNameCollect(ssOnlineNameInst, names, nodes, 40);
    Drawn d;
    for (int32_t i = 0; i < n; ++i) {
      const DM_LAYOUT_ITEM* item = nodes[i]->item;
      if (!item) continue;
      if (i < 2) {
        d.plateX.push_back(item->x);
        d.plateCentreY = item->y + (item->top + item->bottom) / 2.0f;
      } else {
        d.glyphX.push_back(item->x);
        d.glyphY.push_back(item->y);
        d.glyphTime.push_back(nodes[i]->time);
      }
    }
    for (int32_t i = 0; i < n; ++i) dmLayoutDestroy(nodes[i]);
    dmLayoutDrawCount = 0;
    return d;
  }
};

TEST_F(SsOnlineName, BuiltByTheListsWithItsTextures) {
  ASSERT_TRUE(buildWithPlates());
  ASSERT_NE(ssOnlineNameInst, nullptr);
  EXPECT_EQ(ssOnlineNameInst->built, 1);
  EXPECT_EQ(ssOnlineNameIsBuilt(), 1);
  EXPECT_EQ(aoTexListIsLoaded(&ssOnlineNameInst->loader), 1);
  ssOnlineNameStartRelease();
  EXPECT_EQ(ssOnlineNameIsReleased(), 0);
  ASSERT_TRUE(frameUntil([] { return ssOnlineNameIsReleased() != 0; }));
  EXPECT_EQ(ssOnlineNameInst->loader.texList, nullptr);
}

TEST_F(SsOnlineName, PlatesSitLeftAndGlyphsAre18UnitsApart) {
  ASSERT_TRUE(buildWithPlates());
  const Drawn wide = collect("ALICE", "ABCDEFGHIJKLMNOPQRSTU");
  ASSERT_EQ(wide.plateX.size(), 2u);
  EXPECT_FLOAT_EQ(wide.plateX[0], -200.0f);
  ASSERT_EQ(wide.glyphX.size(), 5u + 16u);  // the second name cut at 16
  // Glyphs from the plate box's centre - 144, 18 apart, one frame a character.
  EXPECT_FLOAT_EQ(wide.glyphX[0], -200.0f + 10.0f - 144.0f);
  for (size_t k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(wide.glyphX[k] - wide.glyphX[k - 1], 18.0f) << k;
  EXPECT_FLOAT_EQ(wide.glyphY[0], wide.plateCentreY - 12.0f);
  EXPECT_FLOAT_EQ(wide.glyphTime[0], float('A'));
  EXPECT_FLOAT_EQ(wide.glyphTime[4], float('E'));
  EXPECT_FLOAT_EQ(wide.glyphTime[5 + 15], float('P'));
  kyScreen.widescreen = 0;
  const Drawn narrow = collect("ERROR", "");
  ASSERT_EQ(narrow.plateX.size(), 2u);
  EXPECT_FLOAT_EQ(narrow.plateX[1], -230.0f);
  EXPECT_EQ(narrow.glyphX.size(), 5u);
  // The draw itself leaves no instance behind.
  ssOnlineNameShow(ssOnlineNameInst);
  ssOnlineNameFade(ssOnlineNameInst);
  ssOnlineNameDraw(ssOnlineNameInst, 31, "ALICE", "BOB");
  const Drawn again = collect("A", "B");
  EXPECT_EQ(again.glyphX.size(), 2u);
}

}  // namespace
