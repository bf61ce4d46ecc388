#include "game/objects/gmMapColl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"
#include "game/objects/gmStageRefusal.h"

GM_MAP_COLL gmMapColl;
GM_MAP_COLL* gmMapCollMap;

namespace {

uint16_t collLe16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// A cell table file: two header words, n blocks of blockBytes, then the
// block-id index table of `count` entries, each naming one of the n blocks.
// What is wrong with it, or null.
const char* collTableProblem(const GM_MAP_BYTES& f, uint32_t blockBytes) {
  if (!f.data || f.size < 4) return "shorter than its header";
  const uint64_t count = collLe16(f.data);
  const uint64_t n = collLe16(f.data + 2);
  const uint64_t need = 4 + n * blockBytes + count * 2;
  if (need > f.size) return "its blocks and index table run past its end";
  const uint8_t* index = f.data + 4 + n * blockBytes;
  for (uint64_t i = 0; i < count; ++i) {
    if (collLe16(index + 2 * i) >= n) return "its index table names a block it does not hold";
  }
  return nullptr;
}

// Layer 1 is measured against layer 0, whose size is the map's: a layer 0
// that holds no block is at fault itself, and layer 1 is then not compared.
const char* collLayerProblem(const GM_MAP_BYTES& f, uint16_t w, uint16_t h, bool first) {
  if (!f.data || f.size < 4) return "shorter than its header";
  if (first && (w == 0 || h == 0)) return "its size is 0 blocks (the map's size comes from it)";
  if (!first && (w == 0 || h == 0)) return nullptr;
  if (collLe16(f.data) != w || collLe16(f.data + 2) != h) return "its size differs from collision layer 0's";
  if (4 + uint64_t(w) * h * 2 > f.size) return "its blocks run past its end";
  return nullptr;
}

// The largest block id the grid's references name.
uint32_t collLayerMaxId(const uint8_t* grid, uint32_t cells) {
  uint32_t top = 0;
  for (uint32_t i = 0; i < cells; ++i) top = std::max<uint32_t>(top, collLe16(grid + 2 * i) & 0xFFFu);
  return top;
}

// A layer that names block ids the height, angle or attribute table does
// not index reads empty (or flat, or plain) there, which may leave a player
// without a floor: said once per table, naming both files.
void collIdsCheck(const GM_MAP_COLL& c, const GM_MAP_COLL_SOURCE& src) {
  const uint32_t cells = uint32_t(c.width) * c.height;
  const GM_MAP_BYTES* tables[3] = {&src.heights, &src.angles, &src.attrs};
  const char* names[3] = {"height table", "angle table", "attribute table"};
  for (int layer = 0; layer < 2; ++layer) {
    const uint32_t top = collLayerMaxId(c.layers[layer], cells);
    for (int t = 0; t < 3; ++t) {
      const uint32_t count = c.counts[2 * t];
      if (top < count) continue;
      char layerFile[kKyFileDescribeMax];
      char tableFile[kKyFileDescribeMax];
      kyDebugPrintf("gmMapColl: collision layer %d (%s) names block %u, but the %s (%s) indexes only %u block ids; "
                    "the cells of the blocks it lacks read as empty\n",
                    layer, kyFileDescribe(src.layer[layer].data, src.layer[layer].size, layerFile, sizeof layerFile),
                    unsigned(top), names[t],
                    kyFileDescribe(tables[t]->data, tables[t]->size, tableFile, sizeof tableFile), unsigned(count));
      return;
    }
  }
}

void collBounds(GM_MAP_COLL* c, uint16_t stageNo) {
  c->pixelWidth = int32_t(c->width) * 64;
  c->pixelHeight = int32_t(c->height) * 64;
  if (stageNo >= 28) {
    c->left = c->top = 0;
    c->right = c->pixelWidth;
    c->bottom = c->pixelHeight;
  } else {
    c->left = c->top = 512;
    c->right = (int32_t(c->width) - 8) * 64;
    c->bottom = (int32_t(c->height) - 8) * 64;
  }
  // A map of 16 blocks or fewer on an axis has no room for both margins: the
  // bounds would meet or cross, every clamped probe would read one point
  // (possibly outside the map) and the bounds' edge would wall off the whole
  // map. Such an axis keeps no margin, as from stage 28.
  if (c->right <= c->left) {
    c->left = 0;
    c->right = c->pixelWidth;
  }
  if (c->bottom <= c->top) {
    c->top = 0;
    c->bottom = c->pixelHeight;
  }
}

inline int floorInt(float v) {
  return gmMapFloorInt(v);
}

constexpr uint32_t collT(uint32_t v) {
  return (v & 0x1F) ? ((v - 32) & 0x3F) : v;
}

// Index pair of a cell (or quarter-unit entry) inside its block for a
// reference's rotation and flips; n is 7 for cells, 31 for entries.
constexpr void collIndexPair(uint16_t ref, int r, int c, int n, int* first, int* second) {
  int f = 0;
  int s = 0;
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

// What a reference's rotation and flips (its top four bits) do to a lookup,
// worked out once: the cell number of each (row, column) of the block, and
// per axis (0 x, 1 y) whether the entry runs reversed, which byte of the
// entry holds the axis and the corrected 6-bit value of each byte.
//
// Picking the entry: the x extent's entry follows the quarter row alone and
// the y extent's the quarter column alone, straight or reversed. Correcting
// the bytes: each axis's value comes from one byte only, through T and the
// flips, so a 64-entry table per axis covers every byte.
struct CollOrient {
  uint8_t cell[64];
  uint8_t entryReversed[2];
  uint8_t byteHigh[2];
  int8_t value[2][64];
};

// The 6-bit signed value of a height entry byte; -32 reads as +32.
constexpr int collValue6(uint32_t v) {
  int s = int(v & 0x3F);
  if (s & 0x20) s -= 64;
  return s == -32 ? 32 : s;
}

// The corrected (x, y) pair of an entry's (low, high) bytes.
constexpr void collCorrect(uint16_t ref, uint32_t lo, uint32_t hi, uint32_t* a, uint32_t* b) {
  if (ref & 0x4000) lo = collT(lo);
  if (ref & 0x8000) hi = collT(hi);
  *a = lo;
  *b = hi;
  switch ((ref >> 12) & 3) {
    case 1: *a = hi; *b = collT(lo); break;
    case 2: *a = collT(lo); *b = collT(hi); break;
    case 3: *a = collT(hi); *b = lo; break;
    default: break;
  }
}

struct CollOrients {
  CollOrient o[16];
};

constexpr CollOrients collOrientsBuild() {
  CollOrients t{};
  for (int k = 0; k < 16; ++k) {
    const uint16_t ref = uint16_t(k << 12);
    CollOrient& o = t.o[k];
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        int f = 0, s = 0;
        collIndexPair(ref, r, c, 7, &f, &s);
        o.cell[r * 8 + c] = uint8_t(s * 8 + f);
      }
    }
    const bool even = (k & 1) == 0;
    int f = 0, s = 0;
    collIndexPair(ref, 0, 0, 31, &f, &s);
    o.entryReversed[0] = (even ? s : f) == 31;
    o.entryReversed[1] = (even ? f : s) == 31;
    o.byteHigh[0] = even ? 0 : 1;
    o.byteHigh[1] = even ? 1 : 0;
    for (uint32_t v = 0; v < 64; ++v) {
      uint32_t a = 0, b = 0;
      collCorrect(ref, v, v, &a, &b);
      o.value[0][v] = int8_t(collValue6(a));
      o.value[1][v] = int8_t(collValue6(b));
    }
  }
  return t;
}
constexpr CollOrients kCollOrients = collOrientsBuild();

// A cell of the loaded map: the block reference and the cell number in its
// block. False outside the grid or without map data.
struct CollCell {
  uint16_t ref;
  uint16_t id;
  int number;
};

inline bool collCellAtInt(int xi, int yi, int layer, CollCell* out) {
  const GM_MAP_COLL& m = gmMapColl;
  if (xi < 0 || yi < 0 || xi >= m.pixelWidth || yi >= m.pixelHeight) return false;
  const uint8_t* grid = m.layers[layer & 1];
  out->ref = collLe16(grid + 2 * (size_t(yi >> 6) * m.width + size_t(xi >> 6)));
  out->id = out->ref & 0xFFF;
  out->number = kCollOrients.o[out->ref >> 12].cell[((yi >> 3) & 7) * 8 + ((xi >> 3) & 7)];
  return true;
}

bool collCellAt(float x, float y, int layer, CollCell* out) {
  if (!gmMapCollHasData()) return false;
  return collCellAtInt(floorInt(x), floorInt(y), layer, out);
}

inline uint8_t collCellByte(const CollCell& c, const uint8_t* cells, const uint8_t* index, uint32_t idCount) {
  if (c.id >= idCount) return 0;
  return cells[size_t(collLe16(index + 2 * c.id)) * 64 + size_t(c.number)];
}

inline uint8_t collCellAttr(const CollCell& c) {
  return collCellByte(c, gmMapColl.attrs, gmMapColl.attrIndex, gmMapColl.counts[4]);
}

uint16_t collCellAngle(const CollCell& c) {
  uint16_t a = uint16_t(collCellByte(c, gmMapColl.angles, gmMapColl.angleIndex, gmMapColl.counts[2]) << 8);
  if (c.ref & 0x4000) a = uint16_t(-a);
  if (c.ref & 0x8000) a = uint16_t(0x8000 - a);
  a = uint16_t(-a - ((c.ref >> 12) & 3) * 0x4000);
  if ((a & 0x1FFF) == 0 && (a & 0x2000)) a = uint16_t((a & 0x4000) ? a + 0x100 : a - 0x100);
  return a;
}

// The cell's extent value along one axis (0 x, 1 y), in quarter units; q is
// the quarter-unit position across the axis (the quarter row for x).
inline int collCellValue(const CollCell& c, int q, int axis) {
  const GM_MAP_COLL& m = gmMapColl;
  if (c.id >= m.counts[0]) return 0;
  const CollOrient& o = kCollOrients.o[c.ref >> 12];
  const int entry = o.entryReversed[axis] ? 31 - (q & 31) : (q & 31);
  const size_t cell = size_t(collLe16(m.heightIndex + 2 * c.id)) * 64 + size_t(c.number);
  const uint8_t* word = m.heights + (cell * 32 + size_t(entry)) * 2;
  return o.value[axis][word[o.byteHigh[axis]] & 0x3F];
}

// The extent the bounds give a cell on one axis: v the coordinate, lo and hi
// the bounds on that axis.
inline float collEdgeExtent(float v, int32_t lo, int32_t hi) {
  const int cell = floorInt(v) & ~7;
  if (cell > hi - 1 || v < float(lo - 7)) return 8.0f;
  if (cell <= hi - 1 && hi - 1 < cell + 8) {
    const int e = (hi - 1) & 7;
    return e == 0 ? 8.0f : float(e);
  }
  if (cell <= lo && lo < cell + 8) {
    const int e = lo & 7;
    return e == 0 ? 8.0f : -float(e);
  }
  return 0.0f;
}

inline float collClamp(float v, int32_t lo, int32_t hi) {
  if (v > float(hi - 1)) v = float(hi - 1);
  if (v < float(lo)) v = float(lo);
  return v;
}

// The raw extent; the caller has made sure the map has data.
inline float collExtentLoaded(int axis, float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
  const GM_MAP_COLL& m = gmMapColl;
  float e = 0.0f;
  if (!(flags & kGmProbeBoundsWall)) {
    x = collClamp(x, m.left, m.right);
    y = collClamp(y, m.top, m.bottom);
  } else {
    if (x < 0.0f || y < 0.0f || x >= float(m.pixelWidth) || y >= float(m.pixelHeight)) return 8.0f;
    e = axis == 0 ? collEdgeExtent(x, m.left, m.right) : collEdgeExtent(y, m.top, m.bottom);
  }
  CollCell c{};
  float h = 0.0f;
  uint8_t attr = 0;
  if (collCellAtInt(floorInt(x), floorInt(y), flags & 1, &c)) {
    attr = collCellAttr(c);
    if (!((flags & kGmProbeSkipPass) && (attr & 0x01))) {
      h = float(collCellValue(c, floorInt(4.0f * (axis == 0 ? y : x)), axis)) * 0.25f;
    }
  }
  if (std::fabs(e) > std::fabs(h)) return e;
  if (h != 0.0f) {
    if (angleOut) *angleOut = collCellAngle(c);
    if (attrOut) *attrOut = attr;
  }
  return h;
}

float collExtent(int axis, float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
  if (!gmMapCollHasData()) {
    // Without map data only the bounds give an extent.
    const GM_MAP_COLL& m = gmMapColl;
    if (!(flags & kGmProbeBoundsWall)) return 0.0f;
    if (x < 0.0f || y < 0.0f || x >= float(m.pixelWidth) || y >= float(m.pixelHeight)) return 8.0f;
    return axis == 0 ? collEdgeExtent(x, m.left, m.right) : collEdgeExtent(y, m.top, m.bottom);
  }
  return collExtentLoaded(axis, x, y, flags, angleOut, attrOut);
}

float collClamp31(float v) {
  return v > 31.0f ? 31.0f : (v < -31.0f ? -31.0f : v);
}

float collBoundDistance(const GM_MAP_PROBE* p) {
  const GM_MAP_COLL& m = gmMapColl;
  switch (p->dir) {
    case kGmDirRight: return collClamp31(float(m.right) - p->x);
    case kGmDirLeft: return collClamp31(p->x - float(m.left));
    case kGmDirDown: return collClamp31(float(m.bottom) - p->y);
    default: return collClamp31(p->y - float(m.top));
  }
}

float collInCell(float v) {
  return v - float(floorInt(v * 0.125f)) * 8.0f;
}

// The empty cells of the stage map as placed, one bit a cell per layer, made
// at set-up: in rows (row y / 8, bit x / 8) and in columns (column x / 8,
// bit y / 8), so that the search along a line tests its cells ahead with a
// load each. A bit is the block's empty-cell bit through its reference's
// orientation, as collLineEmpty reads it cell by cell. Kept for the record
// and the layer data it was made from; a map too large for it (beyond
// kCollEmptyBlocksMax blocks) goes without.
constexpr size_t kCollEmptyBlocksMax = size_t(1) << 18;
struct CollEmptyBits {
  const uint8_t* layers[2];
  uint16_t width, height;
  std::vector<uint8_t> rows[2];  // height * 8 rows of width bytes
  std::vector<uint8_t> cols[2];  // width * 8 columns of height bytes
};
CollEmptyBits collEmptyBits;
uint32_t collEmptyBitsMade;  // counts the builds

void collEmptyBitsBuild(const GM_MAP_COLL& m) {
  CollEmptyBits& e = collEmptyBits;
  ++collEmptyBitsMade;
  e.layers[0] = e.layers[1] = nullptr;
  const size_t w = m.width;
  const size_t h = m.height;
  if (w * h > kCollEmptyBlocksMax) {
    for (int l = 0; l < 2; ++l) {
      std::vector<uint8_t>().swap(e.rows[l]);
      std::vector<uint8_t>().swap(e.cols[l]);
    }
    return;
  }
  for (int l = 0; l < 2; ++l) {
    // A byte more at the end: a line's cells ahead are read two bytes at a
    // time.
    e.rows[l].assign(w * h * 8 + 1, 0);
    e.cols[l].assign(w * h * 8 + 1, 0);
    for (size_t by = 0; by < h; ++by) {
      for (size_t bx = 0; bx < w; ++bx) {
        const uint16_t ref = collLe16(m.layers[l] + 2 * (by * w + bx));
        const uint64_t empty = m.emptyCells[ref & 0xFFF];
        const CollOrient& o = kCollOrients.o[ref >> 12];
        for (size_t r = 0; r < 8; ++r) {
          for (size_t c = 0; c < 8; ++c) {
            if (!((empty >> o.cell[r * 8 + c]) & 1)) continue;
            e.rows[l][(by * 8 + r) * w + bx] |= uint8_t(1u << c);
            e.cols[l][(bx * 8 + c) * h + by] |= uint8_t(1u << r);
          }
        }
      }
    }
  }
  e.layers[0] = m.layers[0];
  e.layers[1] = m.layers[1];
  e.width = m.width;
  e.height = m.height;
}

// Whether the empty-cell bits were made for the record's data.
bool collEmptyBitsFit(const GM_MAP_COLL& m) {
  const CollEmptyBits& e = collEmptyBits;
  return e.layers[0] && e.layers[0] == m.layers[0] && e.layers[1] == m.layers[1] && e.width == m.width &&
         e.height == m.height;
}

// The bits of the line at cross cell `crossCell` (a row for axis 0, a
// column for axis 1) of the record's layer, or null when none were made for
// its data.
const uint8_t* collEmptyLine(const GM_MAP_COLL& m, int layer, int axis, int crossCell) {
  const CollEmptyBits& e = collEmptyBits;
  if (!collEmptyBitsFit(m)) return nullptr;
  return axis == 0 ? e.rows[layer].data() + size_t(crossCell) * m.width
                   : e.cols[layer].data() + size_t(crossCell) * m.height;
}

struct CollOuts {
  const GM_MAP_PROBE* p;
  uint16_t angle;
  uint32_t attr;
  explicit CollOuts(const GM_MAP_PROBE* probe)
      : p(probe), angle(probe->angle ? *probe->angle : 0), attr(probe->attr ? *probe->attr : 0) {}
  void restore() const {
    if (p->angle) *p->angle = angle;
    if (p->attr) *p->attr = attr;
  }
};

// A search well inside the map reads its cells along one line: the cross
// coordinate and everything derived from it are fixed, no clamp moves a
// point and no bound gives an edge extent, so each cell read is the block
// reference, the empty-cell bit and, for a cell with matter, its byte.
// Prepared only when every point the search may read (16 units back and
// ahead) is that far inside; otherwise the search goes the general way.
struct CollLine {
  int axis;
  int cross;        // the fixed integer coordinate
  int crossCell;    // its cell row (x probes) or column (y probes) in the block
  int quarter;      // its quarter-unit entry position
  const uint8_t* grid;  // the reference row (x probes) or column start (y probes)
  size_t gridStep;      // bytes from one block to the next along the line
  uint16_t flags;
  const uint8_t* emptyBits;  // the line's empty-cell bits, or null
};

// The scroll bounds and the map's extent along an axis (b, size) and
// across it (c, crossSize).
struct CollAxisBounds {
  int32_t blo, bhi, clo, chi, size, crossSize;
};

CollAxisBounds collAxisBounds(const GM_MAP_COLL& m, int axis) {
  if (axis == 0) return {m.left, m.right, m.top, m.bottom, m.pixelWidth, m.pixelHeight};
  return {m.top, m.bottom, m.left, m.right, m.pixelHeight, m.pixelWidth};
}

// Fills the line along `axis` at cross coordinate c (not negative: its
// truncation is its floor), all but its empty-cell bits.
inline void collLineFill(int axis, float c, uint16_t flags, CollLine* line) {
  const GM_MAP_COLL& m = gmMapColl;
  const int ci = int(c);
  line->axis = axis;
  line->cross = ci;
  line->crossCell = (ci >> 3) & 7;
  line->quarter = int(4.0f * c) & 31;
  const uint8_t* layer = m.layers[flags & 1];
  if (axis == 0) {
    line->grid = layer + 2 * size_t(ci >> 6) * m.width;
    line->gridStep = 2;
  } else {
    line->grid = layer + 2 * size_t(ci >> 6);
    line->gridStep = 2 * size_t(m.width);
  }
  line->flags = flags;
}

// vi is the floor of the point's coordinate along the axis.
bool collLinePrepare(int axis, int vi, float x, float y, uint16_t flags, CollLine* line) {
  const GM_MAP_COLL& m = gmMapColl;
  const float c = axis == 0 ? y : x;
  const CollAxisBounds b = collAxisBounds(m, axis);
  // Points 16 units either way, a unit more for rounding of the sums.
  // (In 64 bits: other parts move the bounds, to any value.)
  if (!(int64_t(vi) - 17 >= std::max<int64_t>(int64_t(b.blo) + 8, 0) &&
        int64_t(vi) + 17 <= std::min<int64_t>(int64_t(b.bhi) - 9, int64_t(b.size) - 1))) {
    return false;
  }
  if (!(c >= 0.0f && c < float(b.crossSize))) return false;
  if (!(flags & kGmProbeBoundsWall) && !(c >= float(b.clo) && c <= float(int64_t(b.chi) - 1))) return false;
  collLineFill(axis, c, flags, line);
  line->emptyBits = collEmptyLine(m, flags & 1, axis, line->cross >> 3);
  return true;
}

// Whether the cell at integer coordinate vi on the line is empty for
// certain. (Along a prepared line the points' coordinates are below 2^22,
// where adding whole cells to a float is exact: the cell k cells on is at
// vi + 8k.)
inline bool collLineEmpty(const CollLine& line, int vi) {
  if (line.emptyBits) return (line.emptyBits[vi >> 6] >> ((vi >> 3) & 7)) & 1;
  const uint16_t ref = collLe16(line.grid + line.gridStep * size_t(vi >> 6));
  const int cellIndex = line.axis == 0 ? line.crossCell * 8 + ((vi >> 3) & 7) : ((vi >> 3) & 7) * 8 + line.crossCell;
  return (gmMapColl.emptyCells[ref & 0xFFF] >> kCollOrients.o[ref >> 12].cell[cellIndex]) & 1;
}

inline float collLineExtent(const CollLine& line, int vi, uint16_t* angleOut, uint32_t* attrOut) {
  const GM_MAP_COLL& m = gmMapColl;
  CollCell c;
  c.ref = collLe16(line.grid + line.gridStep * size_t(vi >> 6));
  c.id = c.ref & 0xFFF;
  const CollOrient& o = kCollOrients.o[c.ref >> 12];
  const int cellIndex = line.axis == 0 ? line.crossCell * 8 + ((vi >> 3) & 7) : ((vi >> 3) & 7) * 8 + line.crossCell;
  c.number = o.cell[cellIndex];
  if ((m.emptyCells[c.id] >> c.number) & 1) return 0.0f;
  const uint8_t attr = collCellAttr(c);
  if ((line.flags & kGmProbeSkipPass) && (attr & 0x01)) return 0.0f;
  const float h = float(collCellValue(c, line.quarter, line.axis)) * 0.25f;
  if (h != 0.0f) {
    if (angleOut) *angleOut = collCellAngle(c);
    if (attrOut) *attrOut = attr;
  }
  return h;
}

}  // namespace

int gmMapCollSetup(GM_MAP_COLL* coll, const GM_MAP_COLL_SOURCE& src, uint16_t stageNo) {
  std::memset(static_cast<void*>(coll), 0, sizeof(*coll));
  const GM_MAP_BYTES& l0 = src.layer[0];
  if (l0.data && l0.size >= 4) {
    coll->width = collLe16(l0.data);
    coll->height = collLe16(l0.data + 2);
  }
  collBounds(coll, stageNo);
  const struct {
    const GM_MAP_BYTES& file;
    const char* what;
    const char* problem;
  } checks[5] = {
      {l0, "collision layer 0", collLayerProblem(l0, coll->width, coll->height, true)},
      {src.layer[1], "collision layer 1", collLayerProblem(src.layer[1], coll->width, coll->height, false)},
      {src.heights, "height table", collTableProblem(src.heights, 4096)},
      {src.angles, "angle table", collTableProblem(src.angles, 64)},
      {src.attrs, "attribute table", collTableProblem(src.attrs, 64)},
  };
  bool ok = true;
  char missing[128] = "";
  for (const auto& c : checks) {
    if (!c.problem) continue;
    ok = false;
    if (c.file.data) {
      gmStageRefuseSized("gmMapColl", c.file.data, c.file.size, "%s (%u bytes): %s; the map has no collision", c.what,
                         unsigned(c.file.size), c.problem);
    } else {
      const size_t at = std::strlen(missing);
      std::snprintf(missing + at, sizeof missing - at, "%s%s", at ? ", " : "", c.what);
    }
  }
  if (missing[0]) kyDebugPrintf("gmMapColl: the stage has no %s: the map has no collision\n", missing);
  if (!ok) return -1;
  const GM_MAP_BYTES* files[3] = {&src.heights, &src.angles, &src.attrs};
  const uint32_t blockBytes[3] = {4096, 64, 64};
  const uint8_t* cells[3];
  const uint8_t* index[3];
  for (int i = 0; i < 3; ++i) {
    const uint8_t* d = files[i]->data;
    coll->counts[2 * i] = collLe16(d);
    coll->counts[2 * i + 1] = collLe16(d + 2);
    cells[i] = d + 4;
    index[i] = d + 4 + size_t(coll->counts[2 * i + 1]) * blockBytes[i];
  }
  coll->heights = cells[0];
  coll->heightIndex = index[0];
  coll->angles = cells[1];
  coll->angleIndex = index[1];
  coll->layers[0] = l0.data + 4;
  coll->layers[1] = src.layer[1].data + 4;
  coll->attrs = cells[2];
  coll->attrIndex = index[2];
  for (uint32_t id = 0; id < 4096; ++id) {
    if (id >= coll->counts[0]) {
      coll->emptyCells[id] = ~uint64_t(0);
      continue;
    }
    const uint8_t* b = coll->heights + size_t(collLe16(coll->heightIndex + 2 * id)) * 4096;
    for (int n = 0; n < 64; ++n) {
      // A cell reads empty when no byte has any of its six value bits.
      uint64_t any = 0;
      for (int i = 0; i < 64; i += 8) {
        uint64_t w;
        std::memcpy(&w, b + n * 64 + i, 8);
        any |= w;
      }
      if (!(any & 0x3F3F3F3F3F3F3F3Full)) coll->emptyCells[id] |= uint64_t(1) << n;
    }
  }
  collIdsCheck(*coll, src);
  if (coll == &gmMapColl) collEmptyBitsBuild(*coll);
  return 0;
}

bool gmMapCollHasData() {
  return gmMapCollMap && gmMapCollMap->layers[0] && gmMapCollMap->width && gmMapCollMap->height;
}

float gmMapCellExtentX(float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
  return collExtent(0, x, y, flags, angleOut, attrOut);
}

float gmMapCellExtentY(float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
  return collExtent(1, x, y, flags, angleOut, attrOut);
}

float gmProbePartial(int s, float h, float u) {
  if (h > 0.0f) return s > 0 ? h - (u + 1.0f) : 8.0f - u;
  return s > 0 ? -(u + 1.0f) : h + u;
}

float gmProbeCellDistance(int s, float h, float u) {
  if (h == 0.0f) return s > 0 ? 8.0f - u : u + 1.0f;
  if (h == 8.0f) return s > 0 ? -(u + 1.0f) : u - 8.0f;
  return gmProbePartial(s, h, u);
}

float gmMapProbeCell(const GM_MAP_PROBE* p) {
  if (!gmMapCollHasData()) return collBoundDistance(p);
  const int s = (p->dir == kGmDirRight || p->dir == kGmDirDown) ? 1 : -1;
  const bool horizontal = p->dir < 2;
  const CollOuts outs(p);
  const float u = collInCell(horizontal ? p->x : p->y);
  const float h = collExtentLoaded(horizontal ? 0 : 1, p->x, p->y, p->flags, p->angle, p->attr);
  if (h == 0.0f) outs.restore();
  return gmProbeCellDistance(s, h, u);
}

namespace {

// collLinePrepare from the bounds made ready for a collision step: the same
// line for every point gmMapProbeOpen takes in, false for the others.
bool collLineFromOpen(const GM_MAP_PROBE* p, CollLine* line) {
  const GM_MAP_OPEN& o = gmMapOpen;
  int axis;
  float v, c;
  if (!gmMapOpenTakes(p, &axis, &v, &c)) return false;
  (void)v;
  collLineFill(axis, c, p->flags, line);
  line->emptyBits = o.lines[p->flags & 1][axis] + size_t(line->cross >> 3) * o.lineBytes[axis];
  return true;
}

}  // namespace

float gmMapProbeSearch(const GM_MAP_PROBE* p) {
  if (!gmMapCollHasData()) return collBoundDistance(p);
  const int s = (p->dir == kGmDirRight || p->dir == kGmDirDown) ? 1 : -1;
  const bool horizontal = p->dir < 2;
  const float v = horizontal ? p->x : p->y;
  const int vi = floorInt(v);
  CollLine line;
  if (collLineFromOpen(p, &line) || collLinePrepare(horizontal ? 0 : 1, vi, p->x, p->y, p->flags, &line)) {
    // On the line v is positive and small: its cell's origin is vi rounded
    // down to 8, as collInCell finds it.
    const float u = v - float(vi & ~7);
    // The cells ahead, tested together: three empty cells end the search
    // as it would end reading them one by one (nothing written, nothing to
    // restore, so the outputs are not even saved).
    const bool e0 = collLineEmpty(line, vi);
    const bool e1 = collLineEmpty(line, vi + 8 * s);
    const bool e2 = collLineEmpty(line, vi + 16 * s);
    if (e0 & e1 & e2) return (s > 0 ? 8.0f - u : u + 1.0f) + 16.0f;
    const CollOuts outs(p);
    return gmProbeSearch(
        s, u,
        [&](int k) __attribute__((always_inline)) {
          if ((k == 0 && e0) || (k == 1 && e1) || (k == 2 && e2)) return 0.0f;
          return collLineExtent(line, vi + 8 * k * s, p->angle, p->attr);
        },
        [&] { outs.restore(); });
  }
  const float u = collInCell(v);
  const CollOuts outs(p);
  return gmProbeSearch(
      s, u,
      [&](int k) {
        const float step = float(8 * k * s);
        return horizontal ? collExtentLoaded(0, p->x + step, p->y, p->flags, p->angle, p->attr)
                          : collExtentLoaded(1, p->x, p->y + step, p->flags, p->angle, p->attr);
      },
      [&] { outs.restore(); });
}

GM_MAP_OPEN gmMapOpen;

namespace {

// Everything the open bounds are made from; while it stays the same, the
// bounds made last stay right.
struct CollOpenInputs {
  const GM_MAP_COLL* map;
  const uint8_t* layers[2];
  uint16_t width, height;
  int32_t left, top, right, bottom, pixelWidth, pixelHeight;
  uint32_t bitsMade;
};
CollOpenInputs collOpenInputs() {
  const GM_MAP_COLL& m = gmMapColl;
  return {gmMapCollMap, {m.layers[0], m.layers[1]}, m.width, m.height, m.left, m.top, m.right, m.bottom,
          m.pixelWidth, m.pixelHeight, collEmptyBitsMade};
}
bool collOpenSame(const CollOpenInputs& a, const CollOpenInputs& b) {
  return a.map == b.map && a.layers[0] == b.layers[0] && a.layers[1] == b.layers[1] && a.width == b.width &&
         a.height == b.height && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
         a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight && a.bitsMade == b.bitsMade;
}
struct CollOpenMade {
  bool known;
  bool ready;
  CollOpenInputs from;
};
CollOpenMade collOpenMade;

void collOpenMake();

}  // namespace

void gmMapOpenBegin() {
  // A step after a step on the same map and bounds finds the bounds as the
  // last one left them (its end only cleared `ready`).
  const CollOpenInputs in = collOpenInputs();
  CollOpenMade& made = collOpenMade;
  if (made.known && collOpenSame(in, made.from)) {
    gmMapOpen.ready = made.ready;
    return;
  }
  collOpenMake();
  made = {true, gmMapOpen.ready, in};
}

namespace {

void collOpenMake() {
  GM_MAP_OPEN& o = gmMapOpen;
  o.ready = false;
  const GM_MAP_COLL& m = gmMapColl;
  const CollEmptyBits& e = collEmptyBits;
  if (gmMapCollMap != &m || !gmMapCollHasData() || !collEmptyBitsFit(m)) return;
  constexpr int64_t kLimit = int64_t(1) << 22;
  for (int axis = 0; axis < 2; ++axis) {
    const CollAxisBounds b = collAxisBounds(m, axis);
    // As collLinePrepare: floor(v) - 17 >= max(blo + 8, 0) and
    // floor(v) + 17 <= min(bhi - 9, size - 1); for v >= 0 that is v at or
    // past the first whole value and before the one after the last.
    const int64_t first = std::max<int64_t>(int64_t(b.blo) + 8, 0) + 17;
    const int64_t last = std::min<int64_t>(int64_t(b.bhi) - 9, int64_t(b.size) - 1) - 17;
    o.vLo[axis] = float(std::min(first, kLimit));
    o.vHi[axis] = float(std::max<int64_t>(std::min(last + 1, kLimit), 0));
    o.cEnd[axis] = float(b.crossSize);
    o.cLo[axis] = float(b.clo);
    o.cHi[axis] = float(int64_t(b.chi) - 1);
    o.lineBytes[axis] = axis == 0 ? m.width : m.height;
  }
  for (int layer = 0; layer < 2; ++layer) {
    o.lines[layer][0] = e.rows[layer].data();
    o.lines[layer][1] = e.cols[layer].data();
  }
  o.ready = true;
}

}  // namespace

float gmMapProbeDir(const GM_MAP_PROBE* p) {
  float d;
  if (gmMapProbeOpen(p, &d)) return d;
  return gmMapProbeSearch(p);
}

float gmMapProbeLane(const GM_MAP_PROBE* p) { return gmMapProbeDir(p); }

uint8_t gmMapGetAttr(float y, float x, int layer) {
  CollCell c{};
  return collCellAt(x, y, layer, &c) ? collCellAttr(c) : 0;
}

uint8_t gmMapGetAttrSafe(float y, float x, int layer) {
  return gmMapGetAttr(y, x, layer);
}

uint16_t gmMapGetAngle(float y, float x, int layer) {
  CollCell c{};
  return collCellAt(x, y, layer, &c) ? collCellAngle(c) : 0;
}

namespace {

// Each attribute bit's hit bit, for the six bits that have one.
constexpr uint32_t collAttrFlags(uint32_t attr) {
  uint32_t f = 0;
  if (attr & 0x01) f |= 0x02;
  if (attr & 0x02) f |= 0x01;
  if (attr & 0x04) f |= 0x04;
  if (attr & 0x08) f |= 0x10;
  if (attr & 0x10) f |= 0x20;
  if (attr & 0x20) f |= 0x40;
  return f;
}
struct CollAttrTable {
  uint8_t flags[64];
  constexpr CollAttrTable() : flags() {
    for (uint32_t a = 0; a < 64; ++a) flags[a] = uint8_t(collAttrFlags(a));
  }
};
constexpr CollAttrTable kCollAttrTable;

}  // namespace

uint32_t gmMapAttrToFlags(uint32_t attr) {
  return kCollAttrTable.flags[attr & 0x3F];
}
