// The block map's window of cells: wrap and its two runs, grids narrower
// than the window, anchored pieces drawn once per run, occlusion by the main
// grid, and the piece matrix with its mirror flag.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "framework/kyMalloc.h"
#include "game/manager/gmMapDraw.h"
#include "game/manager/gmMapPieces.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "graphics/qxMath.h"
#include "tests/support/stageMapWriter.h"
#include "tests/support/uiFrameEnv.h"

namespace {

struct Drawn {
  int32_t piece;
  float x, y, z;
  uint32_t key, a;
  float m00;
};
std::vector<Drawn> gDrawn;

class MapDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(16u << 20, 64));
    gmMapAlloc();
    ASSERT_NE(gmMapPieces.models, nullptr);
    gmMapPieces.built = kGmMapPieceMax;  // every id below counts as built
    gDrawn.clear();
    gmMapDrawObserver = [](int32_t p, const KY_MATRIX* m, uint32_t key, uint32_t a, uint32_t) {
      gDrawn.push_back({p, m->m[12], m->m[13], m->m[14], key, a, m->m[0]});
    };
  }
  void TearDown() override {
    gmMapDrawObserver = nullptr;
    kyHeapFree(gmMapPieces.models);
    gmMapPieces = {};
    uitest::heapAndTasksStop();
  }
  // A grid of w x h with its anchor grid, kept alive by the test.
  GM_MAP_GRID grid(uint16_t w, uint16_t h, const std::vector<uint16_t>& refs, const std::vector<uint8_t>& anchors = {}) {
    files.push_back(collfix::gridFile(w, h, refs));
    files.push_back(collfix::anchorFile(w, h, anchors));
    GM_MAP_GRID g{};
    const auto& gf = files[files.size() - 2];
    const auto& af = files.back();
    EXPECT_TRUE(gmMapGridOf({gf.data(), uint32_t(gf.size())}, {af.data(), uint32_t(af.size())}, &g));
    return g;
  }
  std::vector<int32_t> pieces() const {
    std::vector<int32_t> out;
    for (const Drawn& d : gDrawn) out.push_back(d.piece);
    return out;
  }
  std::deque<std::vector<uint8_t>> files;
};

// Piece id = column + 1 in every row.
std::vector<uint16_t> columns(int w, int h) {
  std::vector<uint16_t> refs;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) refs.push_back(uint16_t(c + 1));
  return refs;
}

TEST_F(MapDrawTest, WrapNearTheLeftEdgeDrawsTwoRuns) {
  const GM_MAP_GRID g = grid(20, 1, columns(20, 1));
  gmMapDrawLayer(g, 2 * 64 + 5, 0, 0, 0, -100, 13, 1, true, nullptr, 0);
  const std::vector<int32_t> want = {17, 18, 19, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(pieces(), want);
  // The first run is shifted one layer width to the left; 32 is the root offset through the scale.
  EXPECT_FLOAT_EQ(gDrawn[0].x, 16.5f * 64 - 20 * 64 - 32);
  EXPECT_FLOAT_EQ(gDrawn[4].x, 0.5f * 64 - 32);
  EXPECT_FLOAT_EQ(gDrawn[0].y, -0.5f * 64 - 32);
  EXPECT_FLOAT_EQ(gDrawn[0].z, -100);
}

TEST_F(MapDrawTest, AGridNarrowerThanTheWindowIsReadOnlyInside) {
  const GM_MAP_GRID g = grid(5, 2, columns(5, 2));
  gmMapDrawLayer(g, 2 * 64, 0, 0, 0, 0, 13, 3, false, nullptr, 0);
  EXPECT_EQ(gDrawn.size(), 10u);
  gDrawn.clear();
  gmMapDrawLayer(g, 20 * 64, 64, 0, 0, 0, 13, 1, false, nullptr, 0);  // c0 = W - w, negative
  EXPECT_EQ(pieces(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  gDrawn.clear();
  gmMapDrawLayer(g, -30 * 64, 0, 0, 0, 0, 13, 1, false, nullptr, 0);  // c1 < 0: up to column w
  EXPECT_EQ(gDrawn.size(), 5u);
}

TEST_F(MapDrawTest, AnAnchoredPieceIsDrawnOncePerRun) {
  // Piece 9 anchored at (2, 1) covers columns 1..3 of rows 0..2.
  std::vector<uint16_t> refs(5 * 4, 0);
  refs[1 * 5 + 2] = 9;
  std::vector<uint8_t> anchors(5 * 4, 0);
  for (int r = 0; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) {
      if (r == 1 && c == 2) continue;
      anchors[size_t(r * 5 + c)] = uint8_t(((1 - r) & 15) << 4 | ((2 - c) & 15));
    }
  anchors[3 * 5 + 4] = 0x1F;  // an anchor to an empty cell draws nothing
  const GM_MAP_GRID g = grid(5, 4, refs, anchors);
  gmMapDrawLayer(g, 2 * 64, 64, 0, 0, 0, 13, 13, false, nullptr, 0);
  EXPECT_EQ(pieces(), (std::vector<int32_t>{9}));
  EXPECT_FLOAT_EQ(gDrawn[0].x, 2.5f * 64 - 32);
  // The bad grid draws nothing.
  GM_MAP_GRID bad{};
  const std::vector<uint8_t> shortGrid = collfix::gridFile(5, 4, refs);
  const std::vector<uint8_t> wideAnchor = collfix::anchorFile(6, 4, {});
  EXPECT_FALSE(gmMapGridOf({shortGrid.data(), uint32_t(shortGrid.size() - 1)},
                           {anchors.data(), uint32_t(anchors.size())}, &bad));
  EXPECT_FALSE(gmMapGridOf({shortGrid.data(), uint32_t(shortGrid.size())},
                           {wideAnchor.data(), uint32_t(wideAnchor.size())}, &bad));
}

TEST_F(MapDrawTest, OcclusionModesAgainstTheMainGrid) {
  // Main grid: occluder 5 at column 1, back-grid occluder 6 at column 2, piece 7 at column 3.
  gmMapPieces.sets[kGmSetOccluder][0] = 1 << 5;
  gmMapPieces.sets[kGmSetBackOccluder][0] = 1 << 6;
  const GM_MAP_GRID main = grid(5, 1, {0, 5, 6, 7, 0});
  const GM_MAP_GRID back = grid(5, 1, {10, 11, 12, 7, 13});
  struct Case {
    int32_t mode;
    std::vector<int32_t> drawn;
  } cases[] = {
      {kGmMapOccludeSame, {10, 11, 12, 13}},
      {kGmMapOccludeAny, {10, 7, 13}},
      {kGmMapOccludeFront, {10, 12, 7, 13}},
  };
  for (const Case& c : cases) {
    gDrawn.clear();
    gmMapDrawLayer(back, 2 * 64, 0, 0, 0, 0, 13, 1, false, &main, c.mode);
    EXPECT_EQ(pieces(), c.drawn) << c.mode;
  }
  // The main grid is read at the index of the tested grid's width; an index
  // outside a smaller main grid hides nothing.
  const GM_MAP_GRID small = grid(2, 1, {5, 5});
  const GM_MAP_GRID wide = grid(5, 2, columns(5, 2));
  gDrawn.clear();
  gmMapDrawLayer(wide, 2 * 64, 64, 0, 0, 0, 13, 3, false, &small, kGmMapOccludeAny);
  EXPECT_EQ(pieces(), (std::vector<int32_t>{1, 2, 3, 3, 4, 4, 5, 5}));
}

TEST_F(MapDrawTest, PieceMatrixTurnsMirrorsAndBringsNearerPiecesForward) {
  gmMapPieces.sets[kGmSetNearer][0] = 1 << 3;
  const GM_MAP_GRID g = grid(2, 1, {uint16_t(3 | 0x1000 | 0x4000), 4});
  gmMapDrawKey = 7;
  gmMapDrawLayer(g, 0, 0, 10, 20, -50, 13, 1, false, nullptr, 0);
  ASSERT_EQ(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[0].z, -82.0f);
  EXPECT_EQ(gDrawn[1].z, -50.0f);
  EXPECT_EQ(gDrawn[0].key, 7u);
  EXPECT_EQ(gDrawn[0].a & 0x20u, 0x20u);
  EXPECT_EQ(gDrawn[1].a & 0x20u, 0u);
  EXPECT_EQ(gmMapPieces.models[3].drawFlagsA & 0x20u, 0u);  // only for that draw
  // A quarter turn then the mirrored scale: x axis (0, 3.2) turned, mirrored.
  EXPECT_NEAR(gDrawn[0].m00, 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(gDrawn[1].m00, 3.2f);
  EXPECT_FLOAT_EQ(gDrawn[1].x, 1.5f * 64 + 10 - 32);
  EXPECT_FLOAT_EQ(gDrawn[1].y, -0.5f * 64 - 20 - 32);
  gmMapDrawKey = 0;
}

}  // namespace
