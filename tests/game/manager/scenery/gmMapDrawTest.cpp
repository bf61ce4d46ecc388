// The block map's window of cells: wrap and its two runs, grids narrower
// than the window, anchored pieces drawn once per run, occlusion by the main
// grid, and the piece matrix with its mirror flag.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "framework/kyMalloc.h"
#include "game/manager/scenery/gmMapDraw.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "graphics/qxMath.h"
#include "tests/support/writers/stages/stageMapWriter.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

struct Drawn {
  int32_t piece;
  float x, y, z;
  uint32_t key, a;
  float m00;
  uint32_t b;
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
    gmMapDrawObserver = [](int32_t p, const KY_MATRIX* m, uint32_t key, uint32_t a, uint32_t b) {
      gDrawn.push_back({p, m->m[12], m->m[13], m->m[14], key, a, m->m[0], b});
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
  // A grid short of its cells draws nothing.
  GM_MAP_GRID bad{};
  const std::vector<uint8_t> shortGrid = collfix::gridFile(5, 4, refs);
  EXPECT_FALSE(gmMapGridOf({shortGrid.data(), uint32_t(shortGrid.size() - 1)},
                           {anchors.data(), uint32_t(anchors.size())}, &bad));
}

// An anchor grid of another size than its block grid is read per cell, with
// its own width: a cell outside it has no anchor and is skipped, the others
// are drawn; the grid itself is kept.
TEST_F(MapDrawTest, AnAnchorGridOfAnotherSizeIsReadPerCell) {
  // Pieces 3 at (0, 0) and 4 at (4, 0); the cells right of each are covered.
  std::vector<uint16_t> refs(6 * 1, 0);
  refs[0] = 3;
  refs[4] = 4;
  files.push_back(collfix::gridFile(6, 1, refs));
  // Two cells wide: (1, 0) points at (0, 0); (5, 0) lies outside it.
  files.push_back(collfix::anchorFile(2, 1, {0, 0x0F}));
  const auto& gf = files[files.size() - 2];
  const auto& af = files.back();
  GM_MAP_GRID g{};
  ASSERT_TRUE(gmMapGridOf({gf.data(), uint32_t(gf.size())}, {af.data(), uint32_t(af.size())}, &g));
  EXPECT_EQ(g.aw, 2);
  EXPECT_EQ(gmMapAnchorAt(g, 1, 0), 0x0F);
  EXPECT_EQ(gmMapAnchorAt(g, 5, 0), 0);
  gmMapDrawLayer(g, 3 * 64, 0, 0, 0, 0, 13, 13, false, nullptr, 0);
  EXPECT_EQ(pieces(), (std::vector<int32_t>{3, 4}));  // piece 3 once, as anchor and as covered cell
  // An anchor grid short of its cells is none: the pieces still draw.
  GM_MAP_GRID none{};
  ASSERT_TRUE(gmMapGridOf({gf.data(), uint32_t(gf.size())}, {af.data(), uint32_t(af.size() - 1)}, &none));
  EXPECT_EQ(none.anchors, nullptr);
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

// A ripple target that records the levels it is asked about.
struct RecordingRipple {
  std::vector<int32_t> asked;
  int marked = 0;
  GM_RIPPLE_DRAW_DATA data{};
};
RecordingRipple gRipple;
const GM_RIPPLE_VIEW kRecordingRipple = {
    [](int32_t y) {
      gRipple.asked.push_back(y);
      return gRipple.marked;
    },
    [] { return &gRipple.data; },
};

TEST_F(MapDrawTest, WaterPiecesKeepTheirWaterPassOnlyWithARippleTargetAndWhenWet) {
  constexpr uint32_t kWaterB = 0x0C000028;
  GM_MODEL& piece = gmMapPieces.models[5];
  // Row 2 of the grid, its origin moved by the (10, 10) offset scaled by 3.2:
  // the piece's level is (2 + 0.5) x 64 + 32 = 192.
  const GM_MAP_GRID g = grid(2, 3, {0, 0, 0, 0, 5, 0});
  struct Case {
    bool target;
    int32_t playfield;
    int32_t waterLevel;
    int marked;
    bool waterPass;
    std::vector<int32_t> asked;
  } cases[] = {
      {false, 1, 100, 1, false, {}},            // no ripple target
      {true, 0, 100, 1, false, {}},             // not the playfield
      {true, 1, 100, 0, true, {}},              // at or under the water: no question
      {true, 1, 200, 0, false, {192}},          // above the water and dry
      {true, 1, 200, 1, true, {192}},           // above the water and wet
      {true, 1, kGmNoWater, 1, true, {192}},    // no water on the stage
  };
  const int32_t keptLevel = gmStageWaterLevel;
  for (const Case& c : cases) {
    gRipple = {};
    gRipple.marked = c.marked;
    gmRippleView = c.target ? &kRecordingRipple : nullptr;
    gmMapPlayfieldLayer = c.playfield;
    gmStageWaterLevel = c.waterLevel;
    piece.drawFlagsB = kWaterB;
    piece.nodeCb = nullptr;
    piece.nodeCbArg = nullptr;
    gDrawn.clear();
    gmMapDrawLayer(g, 0, 0, 0, 0, 0, 2, 13, false, nullptr, 0);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].b, c.waterPass ? kWaterB : 0x28u) << c.waterLevel;
    EXPECT_EQ(piece.drawFlagsB, kWaterB);  // only for that draw
    EXPECT_EQ(piece.nodeCb, c.waterPass ? gmMapWaterNodeCb : nullptr);
    EXPECT_EQ(piece.nodeCbArg, c.waterPass ? static_cast<void*>(&gRipple.data) : nullptr);
    EXPECT_EQ(gRipple.asked, c.asked);
  }
  gmRippleView = nullptr;
  gmMapPlayfieldLayer = 0;
  gmStageWaterLevel = keptLevel;
}

TEST_F(MapDrawTest, WaterNodeCallbackBindsTheRippleTexturesAndTheWaterLine) {
  char strip[1], pattern[1];
  KY_RENDER_TARGET stripTarget{}, patternTarget{};
  stripTarget.texture[0] = reinterpret_cast<PlTexture*>(strip);
  patternTarget.texture[0] = reinterpret_cast<PlTexture*>(pattern);
  GM_RIPPLE_DRAW_DATA d{};
  qxMatrixScaling(&d.lightMatrix, 2, 2, 2);
  d.strip = &stripTarget;
  d.pattern = &patternTarget;
  d.size = 4096;
  d.bottom = 4000;
  const KY_MATRIX keptView = kyViewMatrix;
  qxMatrixTranslation(&kyViewMatrix, 0, 0, 500);
  KY_MATRIX palette[1];
  qxMatrixTranslation(&palette[0], 10, 20, 30);
  gmMapWaterNodeCb(palette, nullptr, &d);
  const QX_TEXTURE_SLOT* s0 = qxGetGlobalTexture(0);
  const QX_TEXTURE_SLOT* s1 = qxGetGlobalTexture(1);
  EXPECT_EQ(s0->texture, reinterpret_cast<PlBaseTexture*>(strip));
  EXPECT_FLOAT_EQ(s0->matrix.m[14], -500.0f);  // the inverse of the view
  EXPECT_EQ(s0->sampler.value[PL_SAMP_ADDRESSU - 1], uint32_t(PL_TADDRESS_CLAMP));
  EXPECT_EQ(s0->sampler.value[PL_SAMP_MINFILTER - 1], uint32_t(PL_TEXF_LINEAR));
  EXPECT_EQ(s1->texture, reinterpret_cast<PlBaseTexture*>(pattern));
  EXPECT_FLOAT_EQ(s1->matrix.m[0], 2.0f);  // the light matrix times the node matrix
  EXPECT_FLOAT_EQ(s1->matrix.m[13], 40.0f);
  EXPECT_EQ(s1->sampler.value[PL_SAMP_ADDRESSV - 1], uint32_t(PL_TADDRESS_WRAP));
  const float* u = qxGetUserUniform(0);
  EXPECT_FLOAT_EQ(u[0], 96.0f);
  EXPECT_FLOAT_EQ(u[1], -1.0f / 4096.0f);
  qxGlobalTexturesReset();
  kyViewMatrix = keptView;
}

}  // namespace
