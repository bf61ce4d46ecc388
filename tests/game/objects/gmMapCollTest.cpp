// The collision map: its set-up from the collision files, the raw extents,
// the cell probe and the two-cell search, angles and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/support/writers/stages/collBlockWriter.h"

using collfix::Block;
using collfix::Map;
using collfix::blockRef;
using gmtest::LoadedMap;

namespace {

// Builds small collision maps in memory, loads them into the global gmMapColl record and compares
// what the probes return with distances worked out by hand. The record is shared by every test, so
// each one loads its own map or sets the bounds directly, and TearDown clears it again. The last
// test takes its expected values from a second, plain reading of the same record instead of a
// table.
class MapCollTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs while the fixture, and so the file buffers in loaded, still exists. The memset then
    // also zeroes the bounds, which the first test sets by hand and which would otherwise carry
    // over into the next test.
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
  }
  // Owns the file bytes. After a load gmMapColl points straight into these vectors, so changing or
  // replacing them calls for a reload before the next probe.
  LoadedMap loaded;
};

// Probes without angle or attribute outputs, for tests that check only the distance.
float probeDir(float x, float y, uint16_t dir, uint16_t flags = 0) {
  GM_MAP_PROBE p{x, y, nullptr, nullptr, flags, dir};
  return gmMapProbeDir(&p);
}

// Rows of full cells from cell row `from` down in block column 0 of a 2 x 2 map.
Block rowsFrom(int from) {
  // Cells are stored row by row, eight to a row, so `from` = 2 starts at cell 16. Rows above it
  // stay as Block creates them.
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
    // Distance to the bound on the side probed, negative once the point is past it and limited to
    // 31 either way. Right from x 90 gives 100 - 90 = 10, and from 200 gives -100, cut to -31.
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

// A downward probe answers with the distance to the last free unit above the surface. With the
// surface at y 16 that unit is 15, so y 27 gives 15 - 27 = -12 and y 3 gives 12. The search covers
// the starting cell and two more, backwards out of solid or forwards through empty.
TEST_F(MapCollTest, TwoCellSearchTable) {
  // Column x 0..63: rows 0..1 empty, rows 2..7 full; a partial cell (solid
  // from 3 units down) at row 1 of block column 1.
  Map m(2, 2);
  const uint16_t full = m.add(rowsFrom(2));
  Block partial = rowsFrom(2);
  // Heights are in quarter units: 12 is 3 units from the cell's top, so the surface lies at y 8 +
  // 3 = 11 and a downward probe from y 3 gives 10 - 3 = 7.
  for (int c = 0; c < 8; ++c) partial.cells[8 + c] = collfix::cellUniform(32, 12);
  const uint16_t part = m.add(partial);
  m.set(0, 0, 0, blockRef(full));
  m.set(0, 1, 0, blockRef(part));
  ASSERT_EQ(loaded.load(m), 0);
  // Offset of the point inside its 8-unit cell. It is a whole number, so the distances are exact
  // in float and can be compared with EXPECT_EQ.
  const float u = 3.0f;
  struct Case {
    const char* what;
    float x, y;
    uint16_t dir;
    // When three empty cells are read the answer is the end of the third. Down from y 203 that is
    // 224 - 203 = 21. Up from y 139 the cells start at 136, 128 and 120, which gives (3 + 1) + 16
    // = 20, one less because the up side counts an extra unit.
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

// Unlike the search, the cell probe never looks at a neighbour: an empty cell answers with its own
// far edge even when the next cell is solid, and a full one with the way back to the edge the
// probe came from.
TEST_F(MapCollTest, CellProbeStaysInItsCell) {
  Map m(2, 2);
  Block b = rowsFrom(2);
  // A negative height is solid from the top edge instead, here the first 3 units. Up from y 10.5
  // gives 2.5 - 3 = -0.5, while down finds the top edge solid and answers -(2.5 + 1), as in a full
  // cell.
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
  // Start values that no cell in the map holds, so an output that was written can be told from one
  // that was left alone.
  uint16_t angle = 0x1234;
  uint32_t attr = 0x80;
  GM_MAP_PROBE p{4, 100, &angle, &attr, 0, kGmDirDown};  // three empty cells: restored
  gmMapProbeDir(&p);
  EXPECT_EQ(angle, 0x1234);
  EXPECT_EQ(attr, 0x80u);
  p.y = 3;  // full cell ahead: its angle and attribute
  EXPECT_EQ(gmMapProbeDir(&p), 4.0f);
  // The byte 0x10 becomes 0x1000 and is negated, giving 0xF000. The attribute below replaces the
  // earlier 0x80 and is not merged with it.
  EXPECT_EQ(angle, uint16_t(-0x1000));
  EXPECT_EQ(attr, 0x04u);
}

// The slope block, as references turn and flip it, reads as the block turned
// and flipped in its cells.
TEST_F(MapCollTest, EveryRotationAndFlipReadsAsTheTurnedBlock) {
  Block b;
  for (int i = 0; i < 64; ++i) {
    // Four shapes repeat along each row: a slope solid to its lower left, a full cell, a steeper
    // offset slope and an empty cell. None of the slopes looks the same after a turn or flip, so a
    // wrong orientation shows.
    switch (i % 4) {
      case 0: b.cells[i] = collfix::cellFrom([](int qx, int qy) { return qy >= qx; }); break;
      case 1: b.cells[i] = collfix::cellFull(); break;
      case 2: b.cells[i] = collfix::cellFrom([](int qx, int qy) { return qx >= qy + 8; }); break;
      default: break;
    }
    // The attribute is the cell's own number, so the comparison also shows which stored cell was
    // read, even where two cells have the same shape.
    b.attr[i] = uint8_t(i);
    b.angle[i] = 0x20;
  }
  // Bits 0 and 1 of t are the rotation, bit 2 the x flip and bit 3 the y flip, which covers all 16
  // orientations.
  for (int t = 0; t < 16; ++t) {
    const int rot = t & 3;
    const bool fx = (t & 4) != 0;
    const bool fy = (t & 8) != 0;
    Map m(3, 2);  // the bounds clamp nothing inside the two blocks
    m.set(0, 0, 0, blockRef(m.add(b), rot, fx, fy));
    // The right-hand block holds the same cells already turned and is referenced without rotation
    // or flip, so a point and the point 64 units to its right must read alike.
    m.set(0, 1, 0, blockRef(m.add(collfix::blockTransformed(b, rot, fx, fy))));
    ASSERT_EQ(loaded.load(m), 0);
    int mismatches = 0;
    // Coordinates count quarter units, 256 to a 64-unit block. A step of 3 shares no factor with
    // the 32 entries of a cell, so every entry position is still sampled.
    for (int qy = 0; qy < 256; qy += 3) {
      for (int qx = 0; qx < 256; qx += 3) {
        // The 0.1 keeps the sample inside its quarter unit, away from the boundary where rounding
        // could pick the neighbouring entry.
        const float x = qx * 0.25f + 0.1f;
        const float y = qy * 0.25f + 0.1f;
        uint32_t attrA = 0, attrB = 0;
        const float ax = gmMapCellExtentX(x, y, 0, nullptr, &attrA);
        const float bx = gmMapCellExtentX(x + 64, y, 0, nullptr, &attrB);
        const float ay = gmMapCellExtentY(x, y, 0, nullptr, nullptr);
        const float by = gmMapCellExtentY(x + 64, y, 0, nullptr, nullptr);
        if (ax != bx || ay != by || attrA != attrB) {
          // Prints only the first three differences of an orientation. The count checked below
          // still covers them all.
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
    // The byte times 0x100 is flipped, negated and then reduced by 0x4000 per rotation step. An
    // exact diagonal moves 0x100 towards the nearer horizontal: 0x20 gives 0xE000, then 0xE100,
    // and with one rotation step 0xA000, then 0x9F00. For 0x10 with both flips and one step the
    // values run 0x1000, 0xF000, 0x9000, 0x7000, 0x3000.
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

// With the flag set, the cell that holds a bound reads as partly solid. Right 100 makes 99 the
// last unit, and 99 & 7 = 3. Left 20 gives -(20 & 7) = -4. Cells wholly past a bound, and points
// off the 256-unit map, read as full.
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
  // 24 & 7 is 0, which would read as an empty cell, so a bound lying on a cell edge reads as a
  // full 8 instead.
  EXPECT_EQ(gmMapCellExtentX(26, 50, f, nullptr, nullptr), 8.0f);  // left on a cell edge
  // Without the flag the point is clamped into the bounds.
  EXPECT_EQ(gmMapCellExtentX(300, 70, 0, nullptr, nullptr), 0.0f);
  // The clamp moves this point to y 0, in an empty block. The case above lands at x 99, past the
  // single full cell at 64 to 71.
  EXPECT_EQ(gmMapCellExtentX(70, -50, 0, nullptr, nullptr), 0.0f);
}

TEST_F(MapCollTest, AttributesAndHitBits) {
  // Bits 0 and 1 change places, bit 2 stays and bits 3 to 5 move up by one. Bits 6 and 7 are
  // dropped. All six together give 0x77.
  const uint32_t table[][2] = {{0x01, 0x02}, {0x02, 0x01}, {0x04, 0x04}, {0x08, 0x10},
                               {0x10, 0x20}, {0x20, 0x40}, {0x3F, 0x77}, {0xC0, 0x00}};
  for (const auto& row : table) EXPECT_EQ(gmMapAttrToFlags(row[0]), row[1]) << row[0];

  Map m(2, 2);
  m.fill(0, 0, 0, 1, 1, blockRef(m.add(collfix::blockFull(0x21))));
  m.fill(1, 0, 0, 1, 1, blockRef(m.add(collfix::blockFull(0x08))));
  ASSERT_EQ(loaded.load(m), 0);
  // The map is 128 units wide and high, so 127.9 is the last cell and 128 is outside. The -0.5
  // case needs rounding down, since plain truncation would turn it into cell 0.
  EXPECT_EQ(gmMapGetAttrSafe(127.9f, 127.9f, 0), 0x21);
  EXPECT_EQ(gmMapGetAttrSafe(0, 0, 1), 0x08);
  EXPECT_EQ(gmMapGetAttrSafe(0, 128, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(128, 0, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(-1, 5, 0), 0);
  EXPECT_EQ(gmMapGetAttrSafe(5, -0.5f, 0), 0);
  EXPECT_EQ(gmMapGetAttr(5000, 5000, 0), 0);
  // Pass-through cells read empty for probes that skip them.
  EXPECT_EQ(gmMapCellExtentY(5, 5, 0, nullptr, nullptr), 8.0f);
  // Layer 0 carries attribute 0x21, whose bit 0 marks a pass-through cell. The same full cell
  // therefore reads 8 without the flag and 0 with it.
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
  // Each file opens with a 4-byte header, then the block data, then the index. A height block
  // takes 64 cells x 32 entries x 2 bytes = 4096 bytes; angles and attributes take one byte per
  // cell, 64 per block.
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
  // Two blocks were added, yet the counts are 3, because Map already holds block 0. That is why
  // the references above use ids 1 and 2.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.counts[i], 3u);
  EXPECT_EQ(c.left, 0);  // too small for the margins of stage 5 (see below)
  EXPECT_EQ(c.top, 0);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 576);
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

// Below stage 28 the bounds keep 8 blocks clear on every side; an axis of 16
// blocks or fewer has no room for both margins and keeps none, so the bounds
// never meet or cross and a probe over such a map reads the cell below it.
TEST_F(MapCollTest, BoundsKeepTheirMarginsOnlyWhereTheMapHasRoom) {
  struct Case {
    uint16_t w, h, stage;
    // In units of 64 per block. For 24 x 20 the margins give left 8 x 64 = 512 and right 16 x 64 =
    // 1024. At 17 blocks one column is left, 512 to 576. Each axis is decided by itself, so 16 x
    // 20 has a top margin but no left one.
    int32_t left, top, right, bottom;
  };
  const Case cases[] = {{24, 20, 5, 512, 512, 1024, 768}, {17, 30, 27, 512, 512, 576, 1408},
                        {16, 20, 5, 0, 512, 1024, 768},   {20, 12, 5, 512, 0, 768, 768},
                        {12, 10, 4, 0, 0, 768, 640},      {12, 10, 28, 0, 0, 768, 640}};
  for (const Case& c : cases) {
    Map m(c.w, c.h);
    m.fill(0, 0, c.h - 1, c.w - 1, c.h - 1, blockRef(m.add(collfix::blockFull())));
    ASSERT_EQ(loaded.load(m, c.stage), 0);
    const GM_MAP_COLL& b = gmMapColl;
    EXPECT_EQ((std::vector<int32_t>{b.left, b.top, b.right, b.bottom}),
              (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}))
        << c.w << "x" << c.h << " stage " << c.stage;
    // The floor row is found from above it, at either side of the map.
    const float floorY = float((c.h - 1) * 64);
    // Points outside the bounds would be clamped to another cell, so floors and columns there are
    // skipped. Of this table only the 12 x 10 maps reach the probe: floor at 576, start at 566,
    // answer 575 - 566 = 9.
    if (floorY >= float(b.bottom)) continue;
    for (float x : {100.0f, float(c.w * 64 - 100)}) {
      if (x < float(b.left) || x >= float(b.right)) continue;
      EXPECT_EQ(probeDir(x, floorY - 10.0f, kGmDirDown), 9.0f) << c.w << "x" << c.h << " x " << x;
    }
  }
}

TEST_F(MapCollTest, BadCollisionSetsLeaveTheMapWithoutData) {
  Map m(4, 4);
  m.fill(0, 0, 0, 3, 3, blockRef(m.add(collfix::blockFull())));
  ASSERT_EQ(loaded.load(m), 0);
  // An intact copy of the files. Each case starts from it, so only one thing is wrong at a time.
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
    // The record may still point into the old buffers at this stage; the reload below has to run
    // before anything probes.
    loaded = good;
    b.spoil(loaded.files[b.file]);
    EXPECT_EQ(loaded.reload(), -1) << b.what;
    EXPECT_FALSE(gmMapCollHasData()) << b.what;
    EXPECT_EQ(probeDir(10, 10, kGmDirRight), 31.0f) << b.what;  // to the right bound, clamped
    EXPECT_EQ(gmMapGetAttr(10, 10, 0), 0) << b.what;
  }
  // A block id beyond the index tables reads as an empty cell.
  loaded = good;
  // Bytes 4 and 5 are the first layer reference, low byte first. 0x0FFF is the highest block id
  // with no rotation or flip. The load still succeeds, and the neighbouring block at x 70 must
  // stay solid.
  loaded.files[0][4] = 0xFF;
  loaded.files[0][5] = 0x0F;
  ASSERT_EQ(loaded.reload(), 0);
  EXPECT_EQ(gmMapCellExtentY(10, 10, 0, nullptr, nullptr), 0.0f);
  EXPECT_EQ(gmMapGetAngle(10, 10, 0), 0);
  EXPECT_EQ(gmMapCellExtentY(70, 10, 0, nullptr, nullptr), 8.0f);
}

}  // namespace

// The probes read cells through precomputed orientation tables and answer a
// search through three empty cells without reading them. Both must give
// what the formulas give cell by cell: a reading written straight from them
// is compared with the probes on a map of random blocks (entries with stray
// high bits, every rotation and flip, ids beyond the tables, empty blocks).
namespace diffref {

uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// Rounds towards minus infinity, so -0.5 becomes -1. A plain cast would give 0 and pull points
// left of or above the map into its first cell.
int floorI(float v) {
  return int(std::floor(v));
}

// Measures a height from the opposite edge of the cell, as a flip needs. 12 becomes 44, which is
// -20 as a signed six-bit value: 3 units from one side are 5 from the other. Empty (0) and full
// (32) look the same from both sides and stay as they are.
uint32_t tee(uint32_t v) {
  return (v & 0x1F) ? ((v - 32) & 0x3F) : v;
}

// Reads the low six bits as a signed number and ignores stray higher ones. 44 gives -20. The
// pattern 32 would be -32 but stands for a full cell, so it is returned as +32.
int six(uint32_t v) {
  int s = int(v & 0x3F);
  if (s & 0x20) s -= 64;
  return s == -32 ? 32 : s;
}

// Turns a row and column on the map into the position stored in the block, rotation first and
// flips after; swapping that order changes the result. n is the highest index, 7 for cells and 31
// for quarter units. With rotation 1, r 2 and c 3 the pair is (5, 3), and the x flip makes it (2,
// 3).
void pair(uint16_t ref, int r, int c, int n, int* first, int* second) {
  int f = 0, s = 0;
  switch ((ref >> 12) & 3) {
    case 0: f = c; s = r; break;
    case 1: f = n - r; s = c; break;
    case 2: f = n - c; s = n - r; break;
    default: f = r; s = n - c; break;
  }
  if (ref & 0x4000) f = n - f;
  if (ref & 0x8000) s = n - s;
  *first = f;
  *second = s;
}

float edge(float v, int32_t lo, int32_t hi) {
  const int cell = floorI(v) & ~7;
  if (cell > hi - 1 || v < float(lo - 7)) return 8.0f;
  // The high bound is tested before the low one, so a cell that holds both reads as the wall on
  // its high side.
  if (cell <= hi - 1 && hi - 1 < cell + 8) return ((hi - 1) & 7) == 0 ? 8.0f : float((hi - 1) & 7);
  if (cell <= lo && lo < cell + 8) return (lo & 7) == 0 ? 8.0f : -float(lo & 7);
  return 0.0f;
}

float extent(int axis, float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
  const GM_MAP_COLL& m = gmMapColl;
  float e = 0.0f;
  if (!(flags & 0x40)) {
    // The low bound is applied last and wins if the two should ever cross.
    x = std::max(std::min(x, float(m.right - 1)), float(m.left));
    y = std::max(std::min(y, float(m.bottom - 1)), float(m.top));
  } else {
    if (x < 0.0f || y < 0.0f || x >= float(m.pixelWidth) || y >= float(m.pixelHeight)) return 8.0f;
    e = axis == 0 ? edge(x, m.left, m.right) : edge(y, m.top, m.bottom);
  }
  const int xi = floorI(x), yi = floorI(y);
  float h = 0.0f;
  uint8_t attr = 0;
  uint16_t angle = 0;
  if (xi >= 0 && yi >= 0 && xi < m.pixelWidth && yi < m.pixelHeight) {
    // Two bytes per block, row by row. Bit 0 of the flags picks the layer.
    const uint16_t ref = le16(m.layers[flags & 1] + 2 * (size_t(yi >> 6) * m.width + size_t(xi >> 6)));
    const uint16_t id = ref & 0xFFF;
    const int rot = (ref >> 12) & 3;
    int f = 0, s = 0;
    pair(ref, (yi >> 3) & 7, (xi >> 3) & 7, 7, &f, &s);
    const int number = s * 8 + f;
    // Each table has its own id count, and an id past it leaves the zero default. The index turns
    // the id into a stored block, 64 cells each.
    if (id < m.counts[4]) attr = m.attrs[size_t(le16(m.attrIndex + 2 * id)) * 64 + size_t(number)];
    if (id < m.counts[2]) angle = uint16_t(m.angles[size_t(le16(m.angleIndex + 2 * id)) * 64 + size_t(number)] << 8);
    if (ref & 0x4000) angle = uint16_t(-angle);
    if (ref & 0x8000) angle = uint16_t(0x8000 - angle);
    angle = uint16_t(-angle - rot * 0x4000);
    if ((angle & 0x1FFF) == 0 && (angle & 0x2000)) angle = uint16_t((angle & 0x4000) ? angle + 0x100 : angle - 0x100);
    if (!((flags & 0x80) && (attr & 1)) && id < m.counts[0]) {
      int qf = 0, qs = 0;
      pair(ref, floorI(4.0f * y) & 31, floorI(4.0f * x) & 31, 31, &qf, &qs);
      const bool even = (rot & 1) == 0;
      // Horizontal extents are looked up by the row within the cell and vertical ones by the
      // column. An odd rotation swaps the two.
      const int entry = axis == 0 ? (even ? qs : qf) : (even ? qf : qs);
      const size_t cell = size_t(le16(m.heightIndex + 2 * id)) * 64 + size_t(number);
      const uint16_t word = le16(m.heights + (cell * 32 + size_t(entry)) * 2);
      // The low byte is the horizontal extent and the high byte the vertical one. Flips mirror
      // each byte on its own axis, and only then does the rotation swap or mirror them, in the
      // same order as for the cell position.
      uint32_t lo = word & 0xFF, hi = word >> 8;
      if (ref & 0x4000) lo = tee(lo);
      if (ref & 0x8000) hi = tee(hi);
      uint32_t a = lo, b = hi;
      if (rot == 1) { a = hi; b = tee(lo); }
      if (rot == 2) { a = tee(lo); b = tee(hi); }
      if (rot == 3) { a = tee(hi); b = lo; }
      h = float(six(axis == 0 ? a : b)) * 0.25f;
    }
  }
  // Only a strictly larger bound wall wins over the cell. It returns before the outputs are
  // written, since a wall has no angle or attribute of its own.
  if (std::fabs(e) > std::fabs(h)) return e;
  if (h != 0.0f) {
    if (angleOut) *angleOut = angle;
    if (attrOut) *attrOut = attr;
  }
  return h;
}

float probeDir(const GM_MAP_PROBE* p) {
  const int s = (p->dir == kGmDirRight || p->dir == kGmDirDown) ? 1 : -1;
  const bool horizontal = p->dir < 2;
  // Saved before the search, because reading a solid cell overwrites the outputs and the restore
  // step has to put these values back.
  const uint16_t a0 = p->angle ? *p->angle : 0;
  const uint32_t r0 = p->attr ? *p->attr : 0;
  const float v = horizontal ? p->x : p->y;
  // Position inside the 8-unit cell, 0 up to 8 even for negative coordinates: -3 gives -3 + 8 = 5.
  const float u = v - float(floorI(v * 0.125f)) * 8.0f;
  // The search is not rewritten here, only the cell readings passed to it, so the comparison is
  // independent for cells but not for how distances are combined.
  return gmProbeSearch(
      s, u,
      [&](int k) {
        const float step = float(8 * k * s);
        return horizontal ? extent(0, p->x + step, p->y, p->flags, p->angle, p->attr)
                          : extent(1, p->x, p->y + step, p->flags, p->angle, p->attr);
      },
      [&] {
        if (p->angle) *p->angle = a0;
        if (p->attr) *p->attr = r0;
      });
}

}  // namespace diffref

TEST_F(MapCollTest, ProbesReadAsTheCellFormulasOnRandomMaps) {
  // A fixed seed gives the same maps and points on every run, so a failure can be repeated. The
  // shift drops the low bits, which repeat quickly in this kind of generator.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Stage 28 leaves the whole map in bounds. Stage 0 adds margins across the 20 columns but not
  // the 12 rows, so clamping and bound walls also occur well inside the map.
  for (const uint16_t stage : {uint16_t(28), uint16_t(0)}) {
    Map m(20, 12);
    m.add(collfix::blockEmpty());
    for (int b = 0; b < 5; ++b) {
      Block blk;
      for (int i = 0; i < 64; ++i) {
        const uint32_t kind = next() % 4;
        for (auto& e : blk.cells[i].e) e = kind == 0 ? 0 : uint16_t(next());
        blk.angle[i] = uint8_t(next());
        blk.attr[i] = uint8_t(next() % 3 == 0 ? next() : 0);
      }
      m.add(blk);
    }
    for (int layer = 0; layer < 2; ++layer) {
      for (int by = 0; by < 12; ++by) {
        for (int bx = 0; bx < 20; ++bx) {
          const uint16_t id = uint16_t(next() % 9);  // 7 and 8 lie beyond the tables
          m.set(layer, bx, by, uint16_t(id | ((next() & 0xF) << 12)));
        }
      }
    }
    ASSERT_EQ(loaded.load(m, stage), 0);
    const uint16_t flagSets[] = {0, 0x40, 0x80, 0xC0, 0x1, 0x41, 0xC1};
    for (int i = 0; i < 40000; ++i) {
      // The map is 1280 x 768 units, and the points run about 80 past each side. Fractions in
      // 64ths are exact in float, so results can be compared for equality.
      const float x = float(int(next() % 1440) - 80) + float(next() % 64) / 64.0f;
      const float y = float(int(next() % 928) - 80) + float(next() % 64) / 64.0f;
      const uint16_t flags = flagSets[next() % 7];
      const uint16_t dir = uint16_t(next() % 4);
      // Both sides start from the same values, so an output that one of them writes and the other
      // leaves alone is caught as well.
      uint16_t angle = 0x1234, wantAngle = 0x1234;
      uint32_t attr = 0x55, wantAttr = 0x55;
      GM_MAP_PROBE p{x, y, &angle, &attr, flags, dir};
      GM_MAP_PROBE ref{x, y, &wantAngle, &wantAttr, flags, dir};
      ASSERT_EQ(gmMapProbeDir(&p), diffref::probeDir(&ref)) << x << "," << y << " dir " << dir << " flags " << flags;
      ASSERT_EQ(angle, wantAngle) << x << "," << y;
      ASSERT_EQ(attr, wantAttr) << x << "," << y;
      uint16_t a1 = 0, a2 = 0;
      uint32_t r1 = 0, r2 = 0;
      const int axis = dir < 2 ? 0 : 1;
      // Also reads the single cell directly, which tells a wrong cell reading apart from a wrong
      // step in the search.
      const float got = axis == 0 ? gmMapCellExtentX(x, y, flags, &a1, &r1) : gmMapCellExtentY(x, y, flags, &a1, &r1);
      ASSERT_EQ(got, diffref::extent(axis, x, y, flags, &a2, &r2)) << x << "," << y;
      ASSERT_EQ(a1, a2);
      ASSERT_EQ(r1, r2);
    }
  }
}
