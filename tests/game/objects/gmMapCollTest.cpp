// The collision map: its set-up from the collision files, the raw extents,
// the cell probe and the two-cell search, angles and attributes.
#include <gtest/gtest.h>

#include <cstring>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/support/collBlockWriter.h"

using collfix::Block;
using collfix::Map;
using collfix::blockRef;
using gmtest::LoadedMap;

namespace {

class MapCollTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
  }
  LoadedMap loaded;
};

float probeDir(float x, float y, uint16_t dir, uint16_t flags = 0) {
  GM_MAP_PROBE p{x, y, nullptr, nullptr, flags, dir};
  return gmMapProbeDir(&p);
}

// Rows of full cells from cell row `from` down in block column 0 of a 2 x 2 map.
Block rowsFrom(int from) {
  Block b;
  for (int i = from * 8; i < 64; ++i) b.cells[i] = collfix::cellFull();
  return b;
}

TEST_F(MapCollTest, WithoutMapDataProbesMeasureToTheBoundsClamped) {
  gmMapColl.left = 10;
  gmMapColl.top = 20;
  gmMapColl.right = 100;
  gmMapColl.bottom = 200;
  struct Case {
    float x, y;
    uint16_t dir;
    float want;
  } cases[] = {
      {110, 50, kGmDirRight, -10}, {200, 50, kGmDirRight, -31}, {20, 50, kGmDirRight, 31},
      {90, 50, kGmDirRight, 10},   {15, 50, kGmDirLeft, 5},     {50, 190, kGmDirDown, 10},
      {50, 25, kGmDirUp, 5},       {50, 300, kGmDirDown, -31},
  };
  for (const Case& c : cases) {
    GM_MAP_PROBE p{c.x, c.y, nullptr, nullptr, 0, c.dir};
    EXPECT_EQ(gmMapProbeDir(&p), c.want) << c.x << "," << c.y << " dir " << c.dir;
    EXPECT_EQ(gmMapProbeCell(&p), c.want);
  }
}

TEST_F(MapCollTest, TwoCellSearchTable) {
  // Column x 0..63: rows 0..1 empty, rows 2..7 full; a partial cell (solid
  // from 3 units down) at row 1 of block column 1.
  Map m(2, 2);
  const uint16_t full = m.add(rowsFrom(2));
  Block partial = rowsFrom(2);
  for (int c = 0; c < 8; ++c) partial.cells[8 + c] = collfix::cellUniform(32, 12);
  const uint16_t part = m.add(partial);
  m.set(0, 0, 0, blockRef(full));
  m.set(0, 1, 0, blockRef(part));
  ASSERT_EQ(loaded.load(m), 0);
  const float u = 3.0f;
  struct Case {
    const char* what;
    float x, y;
    uint16_t dir;
    float want;
  } cases[] = {
      {"full under full and empty", 4, 24 + u, kGmDirDown, (7 - u) - 16},
      {"full under empty", 4, 16 + u, kGmDirDown, (7 - u) - 8},
      {"full under full under full", 4, 32 + u, kGmDirDown, -(u + 1) - 16},
      {"three empty cells", 4, 200 + u, kGmDirDown, (8 - u) + 16},
      {"empty above full", 4, 8 + u, kGmDirDown, 7 - u},
      {"two empty above full", 4, 0 + u, kGmDirDown, (7 - u) + 8 - 8 + 8},
      {"up from empty under full", 4, 64 + 72 + u, kGmDirUp, (u + 1) + 16},
      {"partial ahead", 68, 0 + u, kGmDirDown, (3 - (u + 1)) + 8},
      {"in partial", 68, 8 + u, kGmDirDown, 3 - (u + 1)},
      {"full under partial", 68, 16 + u, kGmDirDown, (3 - (u + 1)) - 8},
  };
  for (const Case& c : cases) EXPECT_EQ(probeDir(c.x, c.y, c.dir), c.want) << c.what;
}

TEST_F(MapCollTest, CellProbeStaysInItsCell) {
  Map m(2, 2);
  Block b = rowsFrom(2);
  for (int c = 0; c < 8; ++c) b.cells[8 + c] = collfix::cellUniform(32, -12);
  m.set(0, 0, 0, blockRef(m.add(b)));
  ASSERT_EQ(loaded.load(m), 0);
  const float u = 2.5f;
  struct Case {
    float y;
    uint16_t dir;
    float want;
  } cases[] = {
      {0 + u, kGmDirDown, 8 - u},   {0 + u, kGmDirUp, u + 1},       {16 + u, kGmDirDown, -(u + 1)},
      {16 + u, kGmDirUp, u - 8},    {8 + u, kGmDirUp, -3 + u},      {8 + u, kGmDirDown, -(u + 1)},
  };
  for (const Case& c : cases) {
    GM_MAP_PROBE p{4, c.y, nullptr, nullptr, 0, c.dir};
    EXPECT_EQ(gmMapProbeCell(&p), c.want) << c.y << " dir " << c.dir;
  }
}

TEST_F(MapCollTest, EmptyResultsKeepTheOutputsTheyHadBefore) {
  Map m(2, 2);
  Block b = rowsFrom(1);
  for (int i = 0; i < 64; ++i) {
    b.angle[i] = 0x10;
    b.attr[i] = 0x04;
  }
  m.set(0, 0, 0, blockRef(m.add(b)));
  ASSERT_EQ(loaded.load(m), 0);
  uint16_t angle = 0x1234;
  uint32_t attr = 0x80;
  GM_MAP_PROBE p{4, 100, &angle, &attr, 0, kGmDirDown};  // three empty cells: restored
  gmMapProbeDir(&p);
  EXPECT_EQ(angle, 0x1234);
  EXPECT_EQ(attr, 0x80u);
  p.y = 3;  // full cell ahead: its angle and attribute
  EXPECT_EQ(gmMapProbeDir(&p), 4.0f);
  EXPECT_EQ(angle, uint16_t(-0x1000));
  EXPECT_EQ(attr, 0x04u);
}

// The slope block, as references turn and flip it, reads as the block turned
// and flipped in its cells.
TEST_F(MapCollTest, EveryRotationAndFlipReadsAsTheTurnedBlock) {
  Block b;
  for (int i = 0; i < 64; ++i) {
    switch (i % 4) {
      case 0: b.cells[i] = collfix::cellFrom([](int qx, int qy) { return qy >= qx; }); break;
      case 1: b.cells[i] = collfix::cellFull(); break;
      case 2: b.cells[i] = collfix::cellFrom([](int qx, int qy) { return qx >= qy + 8; }); break;
      default: break;
    }
    b.attr[i] = uint8_t(i);
    b.angle[i] = 0x20;
  }
  for (int t = 0; t < 16; ++t) {
    const int rot = t & 3;
    const bool fx = (t & 4) != 0;
    const bool fy = (t & 8) != 0;
    Map m(3, 2);  // the bounds clamp nothing inside the two blocks
    m.set(0, 0, 0, blockRef(m.add(b), rot, fx, fy));
    m.set(0, 1, 0, blockRef(m.add(collfix::blockTransformed(b, rot, fx, fy))));
    ASSERT_EQ(loaded.load(m), 0);
    int mismatches = 0;
    for (int qy = 0; qy < 256; qy += 3) {
      for (int qx = 0; qx < 256; qx += 3) {
        const float x = qx * 0.25f + 0.1f;
        const float y = qy * 0.25f + 0.1f;
        uint32_t attrA = 0, attrB = 0;
        const float ax = gmMapCellExtentX(x, y, 0, nullptr, &attrA);
        const float bx = gmMapCellExtentX(x + 64, y, 0, nullptr, &attrB);
        const float ay = gmMapCellExtentY(x, y, 0, nullptr, nullptr);
        const float by = gmMapCellExtentY(x + 64, y, 0, nullptr, nullptr);
        if (ax != bx || ay != by || attrA != attrB) {
          if (++mismatches < 4) ADD_FAILURE() << qx << "," << qy << ": " << ax << " " << bx << " " << ay << " " << by;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "rotation " << rot << " flip x " << fx << " flip y " << fy;
  }
}

TEST_F(MapCollTest, SurfaceAngleFollowsTheReferenceAndNudgesDiagonals) {
  struct Case {
    uint8_t byte;
    int rot;
    bool fx, fy;
    uint16_t want;
  } cases[] = {
      {0x00, 0, false, false, 0x0000}, {0x10, 0, false, false, 0xF000}, {0x10, 2, false, false, 0x7000},
      {0x20, 0, false, false, 0xE100}, {0x20, 1, false, false, 0x9F00}, {0x20, 0, true, false, 0x1F00},
      {0x20, 0, false, true, 0x9F00},  {0x60, 0, false, false, 0xA000 - 0x100}, {0x10, 1, true, true, 0x3000},
  };
  for (const Case& c : cases) {
    Map m(1, 1);
    m.set(0, 0, 0, blockRef(m.add(collfix::blockFull(0, c.byte)), c.rot, c.fx, c.fy));
    ASSERT_EQ(loaded.load(m), 0);
    EXPECT_EQ(gmMapGetAngle(10, 10, 0), c.want) << int(c.byte) << " rot " << c.rot << c.fx << c.fy;
  }
}

TEST_F(MapCollTest, BoundsActAsWallsWithProbeFlag40) {
  Map m(4, 4);
  Block wall;
  wall.cells[0] = collfix::cellFull();
  m.set(0, 1, 1, blockRef(m.add(wall)));
  ASSERT_EQ(loaded.load(m), 0);
  gmMapColl.left = 20;
  gmMapColl.right = 100;
  gmMapColl.top = 0;
  gmMapColl.bottom = 256;
  const uint16_t f = kGmProbeBoundsWall;
  struct Case {
    float x, y;
    float want;
  } cases[] = {
      {-1, 50, 8},     {300, 50, 8},   {50, 256, 8},  // outside the map
      {120, 50, 8},                                  // beyond right - 1
      {99, 50, 3},     {96, 50, 3},                  // the cell holding right - 1
      {21, 50, -4},    {16, 50, -4},                 // the cell holding left
      {12, 50, 8},                                   // left of left - 7
      {50, 50, 0},     {70, 70, 8},                  // inside; a full cell beats no edge
  };
  for (const Case& c : cases) EXPECT_EQ(gmMapCellExtentX(c.x, c.y, f, nullptr, nullptr), c.want) << c.x;
  gmMapColl.left = 24;
  EXPECT_EQ(gmMapCellExtentX(26, 50, f, nullptr, nullptr), 8.0f);  // left on a cell edge
  // Without the flag the point is clamped into the bounds.
  EXPECT_EQ(gmMapCellExtentX(300, 70, 0, nullptr, nullptr), 0.0f);
  EXPECT_EQ(gmMapCellExtentX(70, -50, 0, nullptr, nullptr), 0.0f);
}

TEST_F(MapCollTest, AttributesAndHitBits) {
  const uint32_t table[][2] = {{0x01, 0x02}, {0x02, 0x01}, {0x04, 0x04}, {0x08, 0x10},
                               {0x10, 0x20}, {0x20, 0x40}, {0x3F, 0x77}, {0xC0, 0x00}};
  for (const auto& row : table) EXPECT_EQ(gmMapAttrToFlags(row[0]), row[1]) << row[0];

  Map m(2, 2);
  m.fill(0, 0, 0, 1, 1, blockRef(m.add(collfix::blockFull(0x21))));
  m.fill(1, 0, 0, 1, 1, blockRef(m.add(collfix::blockFull(0x08))));
  ASSERT_EQ(loaded.load(m), 0);
  EXPECT_EQ(gmMapGetAttrSafe(127.9f, 127.9f, 0), 0x21);
  EXPECT_EQ(gmMapGetAttrSafe(0, 0, 1), 0x08);
  EXPECT_EQ(gmMapGetAttrSafe(0, 128, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(128, 0, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(-1, 5, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(5, -0.5f, 0), 0);
  EXPECT_EQ(gmMapGetAttr(5000, 5000, 0), 0);
  // Pass-through cells read empty for probes that skip them.
  EXPECT_EQ(gmMapCellExtentY(5, 5, 0, nullptr, nullptr), 8.0f);
  EXPECT_EQ(gmMapCellExtentY(5, 5, kGmProbeSkipPass, nullptr, nullptr), 0.0f);
}

TEST_F(MapCollTest, SetupFillsTheRecordFieldByField) {
  Map m(10, 9);
  m.add(collfix::blockFull());
  m.add(collfix::blockEmpty());
  m.set(0, 3, 4, blockRef(1));
  m.set(1, 2, 2, blockRef(2));
  ASSERT_EQ(loaded.load(m, 5), 0);
  const GM_MAP_COLL& c = gmMapColl;
  EXPECT_EQ(c.heights, loaded.files[3].data() + 4);
  EXPECT_EQ(c.heightIndex, loaded.files[3].data() + 4 + 3 * 4096);
  EXPECT_EQ(c.angles, loaded.files[4].data() + 4);
  EXPECT_EQ(c.angleIndex, loaded.files[4].data() + 4 + 3 * 64);
  EXPECT_EQ(c.layers[0], loaded.files[0].data() + 4);
  EXPECT_EQ(c.layers[1], loaded.files[1].data() + 4);
  EXPECT_EQ(c.attrs, loaded.files[2].data() + 4);
  EXPECT_EQ(c.attrIndex, loaded.files[2].data() + 4 + 3 * 64);
  EXPECT_EQ(c.width, 10);
  EXPECT_EQ(c.height, 9);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.counts[i], 3u);
  EXPECT_EQ(c.left, 512);
  EXPECT_EQ(c.top, 512);
  EXPECT_EQ(c.right, 2 * 64);
  EXPECT_EQ(c.bottom, 1 * 64);
  EXPECT_EQ(c.pixelWidth, 640);
  EXPECT_EQ(c.pixelHeight, 576);
  ASSERT_EQ(loaded.reload(28), 0);
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.top, 0);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 576);
  EXPECT_TRUE(gmMapCollHasData());
  gmMapCollForget();
  EXPECT_FALSE(gmMapCollHasData());
}

TEST_F(MapCollTest, BadCollisionSetsLeaveTheMapWithoutData) {
  Map m(4, 4);
  m.fill(0, 0, 0, 3, 3, blockRef(m.add(collfix::blockFull())));
  ASSERT_EQ(loaded.load(m), 0);
  const LoadedMap good = loaded;
  struct Bad {
    const char* what;
    int file;
    void (*spoil)(std::vector<uint8_t>&);
  } bad[] = {
      {"heights cut short", 3, [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }},
      {"height block count too large", 3, [](std::vector<uint8_t>& f) { f[2] = 9; }},
      {"height index beyond the blocks", 3, [](std::vector<uint8_t>& f) { f[f.size() - 2] = 7; }},
      {"angle id count too large", 4, [](std::vector<uint8_t>& f) { f[0] = 200; }},
      {"attribute file header only", 2, [](std::vector<uint8_t>& f) { f.resize(3); }},
      {"layer 1 narrower", 1, [](std::vector<uint8_t>& f) { f[0] = 3; }},
      {"layer 0 cut short", 0, [](std::vector<uint8_t>& f) { f.resize(f.size() - 2); }},
      {"layer 1 missing", 1, [](std::vector<uint8_t>& f) { f.clear(); }},
  };
  for (const Bad& b : bad) {
    loaded = good;
    b.spoil(loaded.files[b.file]);
    EXPECT_EQ(loaded.reload(), -1) << b.what;
    EXPECT_FALSE(gmMapCollHasData()) << b.what;
    EXPECT_EQ(probeDir(10, 10, kGmDirRight), 31.0f) << b.what;  // to the right bound, clamped
    EXPECT_EQ(gmMapGetAttr(10, 10, 0), 0) << b.what;
  }
  // A block id beyond the index tables reads as an empty cell.
  loaded = good;
  loaded.files[0][4] = 0xFF;
  loaded.files[0][5] = 0x0F;
  ASSERT_EQ(loaded.reload(), 0);
  EXPECT_EQ(gmMapCellExtentY(10, 10, 0, nullptr, nullptr), 0.0f);
  EXPECT_EQ(gmMapGetAngle(10, 10, 0), 0);
  EXPECT_EQ(gmMapCellExtentY(70, 10, 0, nullptr, nullptr), 8.0f);
}

}  // namespace
