/*
 * Serialises the zone 4 boss's descriptions into fixed-size binary rows, wraps the rows in tables
 * and packs those with models and motions. zone4Entries turns a Z4Data into four tables and
 * zone4ArchiveOf packs them, so a test can swap one table's bytes between the two calls. Row
 * writers emit fields strictly in order, with unused slots filled, so the byte offsets stay the
 * same however short a list is.
 */
#include "tests/support/writers/stages/bossZone4Writer.h"

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/byteWriter.h"
#include "tests/support/writers/common/kybWriter.h"

namespace bosstest {

namespace {

// Forty zero bytes and three words of four bytes, as zone4Table writes them; the two must change
// together.
constexpr uint32_t kZ4Header = 52;

// Always writes 32 rows of 16 bytes, 512 in all. Rows past the 32nd are dropped, and a full list
// has no -1 row to end it.
void laserRows(ByteWriter& w, const std::vector<Z4LaserRow>& rows) {
  for (size_t i = 0; i < 32; ++i) {
    if (i < rows.size()) {
      w.i32(rows[i].kind);
      w.i32(rows[i].delay);
      w.i32(rows[i].charge);
      w.i32(rows[i].firing);
    } else {
      w.i32(-1);
      w.zeros(12);
    }
  }
}

}  // namespace

// Row k starts at 52 + k * rowSize, so with 100-byte rows row 2 is at 252. Each row is resized as
// a copy to hold that spacing, which also means a row longer than rowSize loses its tail without
// notice.
std::vector<uint8_t> zone4Table(const std::vector<std::vector<uint8_t>>& rows, uint32_t rowSize) {
  ByteWriter w;
  w.zeros(40);
  w.u32(kZ4Header);
  w.u32(rowSize);
  w.u32(uint32_t(rows.size()));
  for (const std::vector<uint8_t>& r : rows) {
    std::vector<uint8_t> row = r;
    row.resize(rowSize, 0);
    w.raw(row.data(), row.size());
  }
  return w.bytes;
}

// The size adds up to kZ4RowBytesA: 16 bytes of weights, 12 for approach, speed and the zero word,
// then 512 of lasers from offset 28.
std::vector<uint8_t> zone4RowA(const Z4PatternA& p) {
  ByteWriter w;
  for (int32_t v : p.weights) w.i32(v);
  w.i32(p.approach);
  w.f32(p.speed);
  w.zeros(4);
  laserRows(w, p.lasers);
  return w.bytes;
}

// Weights and the two waits take 20 bytes, the lasers 512, and the mines start at 532 with 32 rows
// of 12, giving 916. Mines are cut and filled as the lasers are.
std::vector<uint8_t> zone4RowB(const Z4PatternB& p) {
  ByteWriter w;
  for (int32_t v : p.weights) w.i32(v);
  w.i32(p.before);
  w.i32(p.after);
  laserRows(w, p.lasers);
  for (size_t i = 0; i < 32; ++i) {
    if (i < p.mines.size()) {
      w.i32(p.mines[i].route);
      w.i32(p.mines[i].delay);
      w.f32(p.mines[i].speed);
    } else {
      w.i32(-1);
      w.zeros(8);
    }
  }
  return w.bytes;
}

// Four bytes of weight and eight items of 12 make 100. Items past the eighth are dropped.
std::vector<uint8_t> zone4VolleyRow(int32_t weight, const std::vector<Z4VolleyItem>& items) {
  ByteWriter w;
  w.i32(weight);
  for (size_t k = 0; k < 8; ++k) {
    const Z4VolleyItem it = k < items.size() ? items[k] : Z4VolleyItem{-1, 0, 0.0f};
    w.i32(it.code);
    w.i32(it.delay);
    w.f32(it.speed);
  }
  return w.bytes;
}

// Running offsets: the drifter colours start at 24, the scroll rows at 44 (four of 20 bytes), the
// speed rows at 124 (five of 16) and missileWord at 204, for 216 in all. A field added or moved
// here shifts everything after it.
std::vector<uint8_t> zone4SettingsBytes(const Z4Settings& s) {
  ByteWriter w;
  w.i32(s.keepBase);
  for (float c : s.baseColour) w.f32(c);
  w.f32(s.baseNear);
  w.f32(s.baseFar);
  for (float c : s.drifterColour) w.f32(c);
  w.f32(s.drifterNear);
  w.f32(s.drifterFar);
  for (const Z4ScrollRow& r : s.scroll) {
    w.i32(r.keepSpeed);
    w.f32(r.change);
    w.f32(r.speed);
    w.f32(r.minSpeed);
    w.f32(r.maxSpeed);
  }
  for (const Z4SpeedRow& r : s.speed) {
    w.i32(r.immediate);
    w.i32(r.followScroll);
    w.f32(r.step);
    w.f32(r.target);
  }
  w.i32(s.missileWord);
  // Keeps drifterSpeed at offset 212.
  w.zeros(4);
  w.f32(s.drifterSpeed);
  return w.bytes;
}

Z4Entries zone4Entries(const Z4Data& d) {
  std::vector<std::vector<uint8_t>> a, b;
  for (const Z4PatternA& p : d.patternsA) a.push_back(zone4RowA(p));
  for (const Z4PatternB& p : d.patternsB) b.push_back(zone4RowB(p));
  uint32_t volleySize = 0;
  // The longest row sets the row size, so shorter ones are zero-padded and none is cut. Without
  // volleys the size stays 0 and the table is a bare header.
  for (const std::vector<uint8_t>& v : d.volleys) volleySize = v.size() > volleySize ? uint32_t(v.size()) : volleySize;
  return Z4Entries{zone4Table(a, kZ4RowBytesA), zone4Table(b, kZ4RowBytesB), zone4Table(d.volleys, volleySize),
                   zone4Table({zone4SettingsBytes(d.settings)}, kZ4SettingsBytes)};
}

// Nodes 1 to n - 1 under the root, node k at (k, 0, 0) or (0, k, 0).
static std::vector<BossNodeDesc> z4Nodes(int16_t n, bool alongY = false) {
  std::vector<BossNodeDesc> nodes;
  for (int16_t k = 1; k < n; ++k)
    nodes.push_back({.id = k, .parent = 0, .at = {alongY ? 0.0f : float(k), alongY ? float(k) : 0.0f, 0}});
  return nodes;
}

std::vector<uint8_t> zone4ArchiveOf(const Z4Entries& e) {
  // The laser and its glow are models 0 and 1; the missiles 3 and 4 (nodes
  // 6, 0, 7 and 7, 0, 8).
  const std::vector<uint8_t> models = bossModelArchive({bossModelFile(72, z4Nodes(72)), bossModelFile(2),
                                                        bossModelFile(2), bossModelFile(9, z4Nodes(9)),
                                                        bossModelFile(9, z4Nodes(9))});
  // bossArchive numbers these from 2, so the two motion banks are what puts e4 at entry 4.
  return bossArchive(models, {bossMotionBank({60, 60}), bossMotionBank({60, 60}), e.e4, e.e5, e.e6, e.e7});
}

std::vector<uint8_t> zone4Archive(const Z4Data& d) { return zone4ArchiveOf(zone4Entries(d)); }

std::vector<std::pair<std::string, std::vector<uint8_t>>> zone4StageFiles() {
  const std::vector<BossNodeDesc> body = z4Nodes(72, true);
  // The body's motions run to 24, the rider's from 89 to 103 (node 52 its
  // seat); the mine plays motion 3 and sits on node 37.
  const std::vector<float> bodyClips(30, 60.0f), riderClips(104, 60.0f), mineClips(4, 60.0f);
  // Each count is one more than the highest index needed: 30 body clips cover motion 24, 104 rider
  // clips reach 103, 4 mine clips reach 3, and the 53 and 38 nodes reach nodes 52 and 37.
  return {
      {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MDL.KYB", bossModelArchive({bossModelFile(72, body), bossModelFile(2)})},
      {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_TEX.KYB", kybWrite({})},
      {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MTN.KYB", bossMotionBank(bodyClips)},
      {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MAT.KYB", bossTexAnimBank({30, 30})},
      {"G_COM/PLY/RVX_MDL.KYB", bossModelArchive({bossModelFile(53, z4Nodes(53))})},
      {"G_COM/PLY/RVX_TEX.KYB", kybWrite({})},
      {"G_COM/PLY/RVX_MTN.KYB", bossMotionBank(riderClips)},
      {"G_ZONE4/ENE/VI2_ENE_VALKYN_MDL.KYB", bossModelArchive({bossModelFile(38, z4Nodes(38))})},
      {"G_ZONE4/ENE/VI2_ENE_VALKYN_TEX.KYB", kybWrite({})},
      {"G_ZONE4/ENE/VI2_ENE_VALKYN_MTN.KYB", bossMotionBank(mineClips)},
  };
}

}  // namespace bosstest
