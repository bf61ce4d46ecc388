#include "game/objects/gmMapColl.h"

#include <cmath>
#include <cstring>

GM_MAP_COLL gmMapColl;
GM_MAP_COLL* gmMapCollMap;

namespace {

uint16_t collLe16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}

// A cell table file: two header words, n blocks of blockBytes, then the
// block-id index table of `count` entries, each naming one of the n blocks.
bool collTableCheck(const GM_MAP_BYTES& f, uint32_t blockBytes) {
  if (!f.data || f.size < 4) return false;
  const uint64_t count = collLe16(f.data);
  const uint64_t n = collLe16(f.data + 2);
  const uint64_t need = 4 + n * blockBytes + count * 2;
  if (need > f.size) return false;
  const uint8_t* index = f.data + 4 + n * blockBytes;
  for (uint64_t i = 0; i < count; ++i) {
    if (collLe16(index + 2 * i) >= n) return false;
  }
  return true;
}

bool collLayerCheck(const GM_MAP_BYTES& f, uint16_t w, uint16_t h) {
  if (!f.data || f.size < 4) return false;
  if (collLe16(f.data) != w || collLe16(f.data + 2) != h) return false;
  return 4 + uint64_t(w) * h * 2 <= f.size;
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
}

int floorInt(float v) {
  return gmMapFloorInt(v);
}

// The 6-bit signed value of a height entry byte; -32 reads as +32.
int collValue6(uint32_t v) {
  int s = int(v & 0x3F);
  if (s & 0x20) s -= 64;
  return s == -32 ? 32 : s;
}

uint32_t collT(uint32_t v) {
  return (v & 0x1F) ? ((v - 32) & 0x3F) : v;
}

// Index pair of a cell (or quarter-unit entry) inside its block for a
// reference's rotation and flips; n is 7 for cells, 31 for entries.
void collIndexPair(uint16_t ref, int r, int c, int n, int* first, int* second) {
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

// A cell of the loaded map: the block reference and the cell number in its
// block. False outside the grid or without map data.
struct CollCell {
  uint16_t ref;
  uint16_t id;
  int number;
  int xi, yi;
};

bool collCellAt(float x, float y, int layer, CollCell* out) {
  const GM_MAP_COLL& m = gmMapColl;
  if (!gmMapCollHasData()) return false;
  const int xi = floorInt(x);
  const int yi = floorInt(y);
  if (xi < 0 || yi < 0 || xi >= m.pixelWidth || yi >= m.pixelHeight) return false;
  const uint8_t* grid = m.layers[layer & 1];
  out->ref = collLe16(grid + 2 * (size_t(yi >> 6) * m.width + size_t(xi >> 6)));
  out->id = out->ref & 0xFFF;
  int first = 0;
  int second = 0;
  collIndexPair(out->ref, (yi >> 3) & 7, (xi >> 3) & 7, 7, &first, &second);
  out->number = second * 8 + first;
  out->xi = xi;
  out->yi = yi;
  return true;
}

uint8_t collCellByte(const CollCell& c, const uint8_t* cells, const uint8_t* index, uint32_t idCount) {
  if (c.id >= idCount) return 0;
  return cells[size_t(collLe16(index + 2 * c.id)) * 64 + size_t(c.number)];
}

uint8_t collCellAttr(const CollCell& c) {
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

// The cell's extent value along one axis (0 x, 1 y), in quarter units.
int collCellValue(const CollCell& c, float x, float y, int axis) {
  const GM_MAP_COLL& m = gmMapColl;
  if (c.id >= m.counts[0]) return 0;
  const int rot = (c.ref >> 12) & 3;
  int first = 0;
  int second = 0;
  collIndexPair(c.ref, floorInt(4.0f * y) & 31, floorInt(4.0f * x) & 31, 31, &first, &second);
  const bool even = (rot & 1) == 0;
  const int entry = axis == 0 ? (even ? second : first) : (even ? first : second);
  const size_t cell = size_t(collLe16(m.heightIndex + 2 * c.id)) * 64 + size_t(c.number);
  const uint16_t word = collLe16(m.heights + (cell * 32 + size_t(entry)) * 2);
  uint32_t lo = word & 0xFF;
  uint32_t hi = word >> 8;
  if (c.ref & 0x4000) lo = collT(lo);
  if (c.ref & 0x8000) hi = collT(hi);
  uint32_t a = lo;
  uint32_t b = hi;
  switch (rot) {
    case 1: a = hi; b = collT(lo); break;
    case 2: a = collT(lo); b = collT(hi); break;
    case 3: a = collT(hi); b = lo; break;
    default: break;
  }
  return collValue6(axis == 0 ? a : b);
}

int collMod8(int v) {
  return ((v % 8) + 8) % 8;
}

// The extent the bounds give a cell on one axis: v the coordinate, lo and hi
// the bounds on that axis.
float collEdgeExtent(float v, int32_t lo, int32_t hi) {
  const int cell = floorInt(v) & ~7;
  if (cell > hi - 1 || v < float(lo - 7)) return 8.0f;
  if (cell <= hi - 1 && hi - 1 < cell + 8) {
    const int e = collMod8(hi - 1);
    return e == 0 ? 8.0f : float(e);
  }
  if (cell <= lo && lo < cell + 8) {
    const int e = collMod8(lo);
    return e == 0 ? 8.0f : -float(e);
  }
  return 0.0f;
}

float collClamp(float v, int32_t lo, int32_t hi) {
  if (v > float(hi - 1)) v = float(hi - 1);
  if (v < float(lo)) v = float(lo);
  return v;
}

float collExtent(int axis, float x, float y, uint16_t flags, uint16_t* angleOut, uint32_t* attrOut) {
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
  if (collCellAt(x, y, flags & 1, &c)) {
    attr = collCellAttr(c);
    if (!((flags & kGmProbeSkipPass) && (attr & 0x01))) h = float(collCellValue(c, x, y, axis)) * 0.25f;
  }
  if (std::fabs(e) > std::fabs(h)) return e;
  if (h != 0.0f) {
    if (angleOut) *angleOut = collCellAngle(c);
    if (attrOut) *attrOut = attr;
  }
  return h;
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

}  // namespace

int gmMapCollSetup(GM_MAP_COLL* coll, const GM_MAP_COLL_SOURCE& src, uint16_t stageNo) {
  std::memset(static_cast<void*>(coll), 0, sizeof(*coll));
  const GM_MAP_BYTES& l0 = src.layer[0];
  if (l0.data && l0.size >= 4) {
    coll->width = collLe16(l0.data);
    coll->height = collLe16(l0.data + 2);
  }
  collBounds(coll, stageNo);
  const bool ok = collLayerCheck(l0, coll->width, coll->height) &&
                  collLayerCheck(src.layer[1], coll->width, coll->height) && collTableCheck(src.heights, 4096) &&
                  collTableCheck(src.angles, 64) && collTableCheck(src.attrs, 64);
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
  const float h = collExtent(horizontal ? 0 : 1, p->x, p->y, p->flags, p->angle, p->attr);
  if (h == 0.0f) outs.restore();
  return gmProbeCellDistance(s, h, u);
}

float gmMapProbeDir(const GM_MAP_PROBE* p) {
  if (!gmMapCollHasData()) return collBoundDistance(p);
  const int s = (p->dir == kGmDirRight || p->dir == kGmDirDown) ? 1 : -1;
  const bool horizontal = p->dir < 2;
  const CollOuts outs(p);
  const float u = collInCell(horizontal ? p->x : p->y);
  return gmProbeSearch(
      s, u,
      [&](int k) {
        const float step = float(8 * k * s);
        return horizontal ? collExtent(0, p->x + step, p->y, p->flags, p->angle, p->attr)
                          : collExtent(1, p->x, p->y + step, p->flags, p->angle, p->attr);
      },
      [&] { outs.restore(); });
}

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

uint32_t gmMapAttrToFlags(uint32_t attr) {
  uint32_t f = 0;
  if (attr & 0x01) f |= 0x02;
  if (attr & 0x02) f |= 0x01;
  if (attr & 0x04) f |= 0x04;
  if (attr & 0x08) f |= 0x10;
  if (attr & 0x10) f |= 0x20;
  if (attr & 0x20) f |= 0x40;
  return f;
}
