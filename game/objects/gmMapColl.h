// The stage's collision map and the probes that measure it.
//
// The map is a grid of 64 x 64 blocks in two collision layers; a block is
// 8 x 8 cells of 8 x 8 units, and each cell holds, per quarter unit, how far
// solid matter reaches into it along x and along y, plus a surface angle and
// an attribute byte. A probe measures from a point, in one of four
// directions, the signed distance to the surface: negative is a penetration
// depth.
//
// The collision files come from the stage archives and are untrusted:
// gmMapCollSetup checks every header count, index table and size before the
// record takes a single pointer, and a block id beyond an index table reads
// as an empty cell. A set that fails the checks leaves the record without
// map data, and the probes then measure to the scroll bounds alone.
#pragma once
#include <cstddef>
#include <cstdint>

// The collision map record. Tables are kept as bytes (little-endian 16-bit
// entries) because archive members need not be aligned.
struct GM_MAP_COLL {
  const uint8_t* heights;      // per height block 64 cells x 32 entries
  const uint8_t* heightIndex;  // block id -> height block
  const uint8_t* angles;       // per angle block 64 bytes
  const uint8_t* angleIndex;
  const uint8_t* layers[2];  // block references, row-major, width per row
  const uint8_t* attrs;      // per attribute block 64 bytes
  const uint8_t* attrIndex;
  uint16_t width, height;  // blocks
  uint32_t counts[6];      // header words of the height, angle and attribute files
  int32_t left, top, right, bottom;
  int32_t pixelWidth, pixelHeight;
  // Derived at set-up: per block id, bit n set when cell n of the block
  // reads as empty in every rotation and flip (no height block, or every
  // entry 0), so a search through empty space skips the cell lookups. A
  // cleared record claims nothing.
  uint64_t emptyCells[4096];
};

// The one record, and the object system's pointer to it: null while no stage
// map is loaded.
extern GM_MAP_COLL gmMapColl;
extern GM_MAP_COLL* gmMapCollMap;
// The scroll bounds other parts read and move (left, top, right, bottom),
// with the map size beside them.
inline GM_MAP_COLL& gmMapBounds() { return gmMapColl; }
inline GM_MAP_COLL& gmCameraBounds() { return gmMapColl; }

// One collision file as loaded.
struct GM_MAP_BYTES {
  const uint8_t* data;
  uint32_t size;
};
struct GM_MAP_COLL_SOURCE {
  GM_MAP_BYTES layer[2];  // layout archive entries 4 and 5
  GM_MAP_BYTES attrs;     // collision archive entries 0, 1, 2
  GM_MAP_BYTES heights;
  GM_MAP_BYTES angles;
};
// Fills the record from the files: 0 when every check passed. Otherwise -1:
// the record has no map data (null tables) and only its size (from layer 0's
// header when present) and bounds.
int gmMapCollSetup(GM_MAP_COLL* coll, const GM_MAP_COLL_SOURCE& src, uint16_t stageNo);
// True when the record holds map data and the object system points at it.
bool gmMapCollHasData();

// probe flags
inline constexpr uint16_t kGmProbeLayer1 = 0x1;
inline constexpr uint16_t kGmProbeBoundsWall = 0x40;
inline constexpr uint16_t kGmProbeSkipPass = 0x80;  // pass-through cells are ignored

// directions
inline constexpr uint16_t kGmDirRight = 0;
inline constexpr uint16_t kGmDirLeft = 1;
inline constexpr uint16_t kGmDirDown = 2;
inline constexpr uint16_t kGmDirUp = 3;

struct GM_MAP_PROBE {
  float x, y;
  uint16_t* angle;  // or null
  uint32_t* attr;   // or null
  uint16_t flags;
  uint16_t dir;
};

// Raw extent of the cell under the point (-8..8), with bounds handling.
float gmMapCellExtentX(float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut);
float gmMapCellExtentY(float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut);
// Signed distance within the point's own cell.
float gmMapProbeCell(const GM_MAP_PROBE* probe);
// Signed distance searching up to two cells ahead and back.
float gmMapProbeDir(const GM_MAP_PROBE* probe);
// The open probe: a search along a line well inside the map whose cell and
// two cells ahead are empty meets nothing, and its distance follows from
// the point alone. Made ready for one collision step by gmMapOpenBegin
// (from the record, its bounds and the empty-cell bits made at set-up,
// none of which change during a step) and forgotten by gmMapOpenEnd;
// gmMapProbeOpen answers such a probe exactly as gmMapProbeDir does, and
// returns false for every other (or while not ready).
struct GM_MAP_OPEN {
  bool ready;
  const uint8_t* lines[2][2];  // [layer][axis]: the empty-cell bits in rows (x probes) or columns
  uint32_t lineBytes[2];       // [axis]: bytes from one line to the next
  // [axis]: the point's own coordinate v within [vLo, vHi) (a whole line of
  // cells either way inside the bounds and the map), the cross coordinate c
  // within [0, cEnd), and without kGmProbeBoundsWall within [cLo, cHi].
  float vLo[2], vHi[2], cEnd[2], cLo[2], cHi[2];
};
extern GM_MAP_OPEN gmMapOpen;
void gmMapOpenBegin();
inline void gmMapOpenEnd() { gmMapOpen.ready = false; }
// Whether the step's open bounds take the probe in; its axis, coordinate
// along the axis and cross coordinate then.
__attribute__((always_inline)) inline bool gmMapOpenTakes(const GM_MAP_PROBE* p, int* axisOut, float* vOut,
                                                           float* cOut) {
  const GM_MAP_OPEN& o = gmMapOpen;
  if (!o.ready) return false;
  const int axis = p->dir < 2 ? 0 : 1;
  const float v = axis == 0 ? p->x : p->y;
  const float c = axis == 0 ? p->y : p->x;
  if (!(v >= o.vLo[axis] && v < o.vHi[axis] && c >= 0.0f && c < o.cEnd[axis])) return false;
  if (!(p->flags & kGmProbeBoundsWall) && !(c >= o.cLo[axis] && c <= o.cHi[axis])) return false;
  *axisOut = axis;
  *vOut = v;
  *cOut = c;
  return true;
}
// Whether the step's open bounds take in every point of the box, whatever
// the probe's direction and flags.
inline bool gmMapOpenHoldsBox(float x0, float y0, float x1, float y1) {
  const GM_MAP_OPEN& o = gmMapOpen;
  if (!o.ready) return false;
  // Axis 0 (x along, y across) and axis 1 (y along, x across).
  const float lo[2][2] = {{x0, y0}, {y0, x0}};
  const float hi[2][2] = {{x1, y1}, {y1, x1}};
  for (int axis = 0; axis < 2; ++axis) {
    const float v0 = lo[axis][0], v1 = hi[axis][0], c0 = lo[axis][1], c1 = hi[axis][1];
    if (!(v0 >= o.vLo[axis] && v1 < o.vHi[axis] && c0 >= 0.0f && c1 < o.cEnd[axis] && c0 >= o.cLo[axis] &&
          c1 <= o.cHi[axis]))
      return false;
  }
  return true;
}
// The open probe for a point the open bounds take in: the point's cell and
// the two ahead all empty, and the distance past them.
__attribute__((always_inline)) inline bool gmMapProbeOpenIn(const GM_MAP_PROBE* p, int axis, float v, float c,
                                                           float* distance) {
  const GM_MAP_OPEN& o = gmMapOpen;
  // Both are non-negative and below 2^22 here: truncation is the floor.
  const int vi = int(v);
  const uint8_t* line = o.lines[p->flags & 1][axis] + size_t(int(c) >> 3) * o.lineBytes[axis];
  const bool ahead = p->dir == kGmDirRight || p->dir == kGmDirDown;
  // The point's cell and the two ahead as three neighbouring bits (vi is
  // 17 or more, so the first is not negative; a line ends in a spare byte).
  const int first = ahead ? vi >> 3 : (vi >> 3) - 2;
  const uint32_t window = uint32_t(line[first >> 3]) | (uint32_t(line[(first >> 3) + 1]) << 8);
  if (((window >> (first & 7)) & 7) != 7) return false;
  const float u = v - float(vi & ~7);
  *distance = (ahead ? 8.0f - u : u + 1.0f) + 16.0f;
  return true;
}
// For a point of a box gmMapOpenHoldsBox holds.
__attribute__((always_inline)) inline bool gmMapProbeOpenWithin(const GM_MAP_PROBE* p, float* distance) {
  const int axis = p->dir < 2 ? 0 : 1;
  return gmMapProbeOpenIn(p, axis, axis == 0 ? p->x : p->y, axis == 0 ? p->y : p->x, distance);
}
__attribute__((always_inline)) inline bool gmMapProbeOpen(const GM_MAP_PROBE* p, float* distance) {
  int axis;
  float v, c;
  if (!gmMapOpenTakes(p, &axis, &v, &c)) return false;
  return gmMapProbeOpenIn(p, axis, v, c, distance);
}
// gmMapProbeDir without the open probe's test first: for a probe that
// failed it.
float gmMapProbeSearch(const GM_MAP_PROBE* probe);
// The probe of two-lane stages: the lane is the probe's flag bit 0x1, which
// selects the collision layer as in gmMapProbeDir.
float gmMapProbeLane(const GM_MAP_PROBE* probe);

// Attribute byte and surface angle of a cell; 0 outside the map or without
// map data.
uint8_t gmMapGetAttr(float y, float x, int layer);
uint8_t gmMapGetAttrSafe(float y, float x, int layer);
uint16_t gmMapGetAngle(float y, float x, int layer);
// Floor to an int for map coordinates (far outside the int range they are
// outside the map anyway); cheaper than a library call on the base x86-64.
inline int gmMapFloorInt(float v) {
  if (!(v > -2.0e9f && v < 2.0e9f)) return v > 0.0f ? 2000000000 : -2000000000;
  const int i = int(v);
  return float(i) > v ? i - 1 : i;
}

// Attribute bits -> object hit bits.
uint32_t gmMapAttrToFlags(uint32_t attr);

// The arithmetic shared by the map and by solids' height profiles: the
// distance from position u (0 <= u < 8) inside a cell, direction sign s.
float gmProbePartial(int s, float h, float u);
float gmProbeCellDistance(int s, float h, float u);
// The two-cell search: ext(k) reads the extent k cells along the probe
// (k = -2..2); saveOuts/restoreOuts keep the outputs of empty results.
template <typename Ext, typename Restore>
float gmProbeSearch(int s, float u, Ext ext, Restore restore) {
  const float h0 = ext(0);
  const float lead = s > 0 ? 7.0f - u : u;       // to the far edge of the cell
  const float inside = s > 0 ? -(u + 1.0f) : u - 8.0f;
  const float beyond = s > 0 ? 8.0f - u : u + 1.0f;
  if (h0 != 0.0f && h0 != 8.0f) return gmProbePartial(s, h0, u);
  if (h0 == 8.0f) {
    const float h1 = ext(-1);
    if (h1 == 0.0f) {
      restore();
      return lead - 8.0f;
    }
    if (h1 != 8.0f) return gmProbePartial(s, h1, u) - 8.0f;
    const float h2 = ext(-2);
    if (h2 == 0.0f) {
      restore();
      return lead - 16.0f;
    }
    if (h2 != 8.0f) return gmProbePartial(s, h2, u) - 16.0f;
    return inside - 16.0f;
  }
  const float h1 = ext(1);
  if (h1 == 8.0f) return lead;
  if (h1 != 0.0f) return gmProbePartial(s, h1, u) + 8.0f;
  const float h2 = ext(2);
  if (h2 == 0.0f) {
    restore();
    return beyond + 16.0f;
  }
  if (h2 == 8.0f) return inside + 16.0f;
  return gmProbePartial(s, h2, u) + 16.0f;
}
