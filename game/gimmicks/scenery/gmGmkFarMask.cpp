#include "game/gimmicks/scenery/gmGmkFarMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderState.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/base/gmProject.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"

namespace {

GM_GMK_ONE<GM_GMK_FARMASK> farMaskLive;

constexpr uint16_t kFarMaskPriority = 0x2010;
constexpr uint32_t kFarMaskObjFlags = 0x32;
constexpr int32_t kFarMaskGridDepth = 28;
constexpr uint32_t kFarMaskKey = 44;
constexpr uint32_t kFarMaskKeyEffect = 45;
constexpr float kFarMaskBehind = 1000.0f;
constexpr uint32_t kFarMaskWhite = 0xFFFFFFFFu;
constexpr int32_t kFarMaskVertsPerQuad = 6;

int32_t farFloor(float v) { return int32_t(std::floor(v / kGmGmkFarMaskCell)); }

bool farInside(const GM_GMK_FARMASK_RECT& r, int32_t c, int32_t row) {
  return c >= r.left && c <= r.right && row >= r.top && row <= r.bottom;
}

// Bits 0..n-1 set.
uint32_t farBits(int32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }
// Bits a..b set (a <= b, both 0..31).
uint32_t farSpan(int32_t a, int32_t b) { return farBits(b + 1) & ~farBits(a); }

// The mark pass: the window around the view, then every area's cells in
// it, the first of each area kept as its seed (window cells), and the
// marked cells as a bit per column of each row.
int32_t farMarkCells(GM_GMK_FARMASK* w, float left, float top, float right, float bottom,
                     GM_GMK_FARMASK_CELL* seeds, uint32_t rows[kGmGmkFarMaskGrid]) {
  const int32_t firstCol = farFloor(left) - 1;
  const int32_t firstRow = farFloor(-top) - 1;
  const int32_t lastCol = farFloor(right) + 1;
  const int32_t lastRow = farFloor(-bottom) + 1;
  w->originX = std::max(firstCol, 0);
  w->originY = std::max(firstRow, 0);
  w->width = std::clamp(lastCol - firstCol + 1, 0, kGmGmkFarMaskGrid);
  w->height = std::clamp(lastRow - firstRow + 1, 0, kGmGmkFarMaskGrid);
  std::memset(w->marks, 0, sizeof w->marks);
  std::memset(rows, 0, sizeof(uint32_t) * kGmGmkFarMaskGrid);
  int32_t count = 0;
  if (!w->list) return 0;
  for (int32_t i = 0; i < w->list->count; ++i) {
    const GM_GMK_FARMASK_AREA& a = w->list->areas[i];
    // Only the cells inside the window: the first of them in row order is
    // the seed.
    const int32_t c0 = std::max(farFloor(a.left), w->originX);
    const int32_t c1 = std::min(farFloor(a.right - 1.0f), w->originX + w->width - 1);
    const int32_t r0 = std::max(farFloor(-a.top), w->originY);
    const int32_t r1 = std::min(farFloor(-a.bottom - 1.0f), w->originY + w->height - 1);
    if (c0 > c1 || r0 > r1) continue;
    seeds[count++] = GM_GMK_FARMASK_CELL{c0 - w->originX, r0 - w->originY};
    const uint32_t span = farSpan(c0 - w->originX, c1 - w->originX);
    for (int32_t r = r0; r <= r1; ++r) {
      std::memset(&w->marks[(r - w->originY) * kGmGmkFarMaskGrid + (c0 - w->originX)], 1, size_t(c1 - c0 + 1));
      rows[r - w->originY] |= span;
    }
  }
  return count;
}

// The free cells of a frame's search: inside the window, marked, not inside
// a rectangle found earlier this frame. Kept as a bit per column of each row
// and per row of each column, so a whole edge line is tested at once. Both
// are stored one place on, with an empty line before the first and after
// the last, so the line just outside the grid reads as not free.
struct FarFree {
  uint32_t rowBits[kGmGmkFarMaskGrid + 2] = {};
  uint32_t colBits[kGmGmkFarMaskGrid + 2] = {};

  // marked: the marked cells of each row (farMarkCells).
  explicit FarFree(const uint32_t* marked) {
    for (int32_t r = 0; r < kGmGmkFarMaskGrid; ++r) {
      rowBits[r + 1] = marked[r];
      for (uint32_t bits = marked[r]; bits; bits &= bits - 1) colBits[std::countr_zero(bits) + 1] |= 1u << r;
    }
  }
  // A rectangle found (window cells) is no longer free.
  void take(const GM_GMK_FARMASK_RECT& f) {
    const int32_t top = std::max(f.top, 0), bottom = std::min(f.bottom, kGmGmkFarMaskGrid - 1);
    const int32_t left = std::max(f.left, 0), right = std::min(f.right, kGmGmkFarMaskGrid - 1);
    if (top > bottom || left > right) return;
    const uint32_t cols = farSpan(left, right), rows = farSpan(top, bottom);
    for (int32_t r = top; r <= bottom; ++r) rowBits[r + 1] &= ~cols;
    for (int32_t c = left; c <= right; ++c) colBits[c + 1] &= ~rows;
  }
  bool cellFree(int32_t c, int32_t r) const {
    return c >= 0 && r >= 0 && c < kGmGmkFarMaskGrid && r < kGmGmkFarMaskGrid && ((rowBits[r + 1] >> c) & 1u);
  }
  // A seed inside a rectangle found earlier moves just right of it in its
  // row, or just below it in its column; false when it cannot move.
  bool seedMove(GM_GMK_FARMASK_CELL* s, const GM_GMK_FARMASK_RECT* found, int32_t foundCount) const {
    bool inside = false;
    for (int32_t i = 0; i < foundCount; ++i) {
      const GM_GMK_FARMASK_RECT& f = found[i];
      if (!farInside(f, s->col, s->row)) continue;
      inside = true;
      if (cellFree(f.right + 1, s->row)) {
        s->col = f.right + 1;
        return true;
      }
      if (cellFree(s->col, f.bottom + 1)) {
        s->row = f.bottom + 1;
        return true;
      }
    }
    return !inside;
  }

  // A growth from one cell: round after round, each edge in turn from
  // `Start` (left, top, right, bottom) moves out by one when every cell of
  // the line just outside it is free, until a round moves none. This loop
  // is most of the mask's frame, so each step is taken without a branch
  // (the spans of the rectangle's columns and rows are kept as bits), and
  // the rounds end early: an edge that cannot move never can again (its
  // line stays where it is and only gets longer), so once both edges of
  // one direction are stuck the other two move on their own, each to the
  // end of its free run.
  template <int32_t Start>
  GM_GMK_FARMASK_RECT grow(GM_GMK_FARMASK_CELL s) const {
    GM_GMK_FARMASK_RECT r{s.col, s.row, s.col, s.row};
    uint32_t cols = 1u << s.col, rows = 1u << s.row;
    for (;;) {
      uint32_t moved[4];
      step<(Start + 0) & 3>(r, cols, rows, moved);
      step<(Start + 1) & 3>(r, cols, rows, moved);
      step<(Start + 2) & 3>(r, cols, rows, moved);
      step<(Start + 3) & 3>(r, cols, rows, moved);
      if (!(moved[0] | moved[2])) {
        // Left and right are stuck: the rows free in every column.
        uint32_t free = ~0u;
        for (int32_t c = r.left; c <= r.right; ++c) free &= colBits[c + 1];
        r.top -= farRunDown(free, r.top);
        r.bottom += farRunUp(free, r.bottom);
        break;
      }
      if (!(moved[1] | moved[3])) {
        uint32_t free = ~0u;
        for (int32_t row = r.top; row <= r.bottom; ++row) free &= rowBits[row + 1];
        r.left -= farRunDown(free, r.left);
        r.right += farRunUp(free, r.right);
        break;
      }
    }
    return r;
  }
  // How many bits of `bits` are set in a row just below bit `at` (0..31),
  // and just above it.
  static int32_t farRunDown(uint32_t bits, int32_t at) { return at == 0 ? 0 : std::countl_one(bits << (32 - at)); }
  static int32_t farRunUp(uint32_t bits, int32_t at) {
    return at == kGmGmkFarMaskGrid - 1 ? 0 : std::countr_one(bits >> (at + 1));
  }
  template <int32_t Edge>
  void step(GM_GMK_FARMASK_RECT& r, uint32_t& cols, uint32_t& rows, uint32_t* moved) const {
    if constexpr (Edge == 0) {
      const uint32_t f = (~colBits[r.left] & rows) == 0;  // column left - 1
      r.left -= int32_t(f);
      cols |= f << r.left;
      moved[0] = f;
    } else if constexpr (Edge == 1) {
      const uint32_t f = (~rowBits[r.top] & cols) == 0;  // row top - 1
      r.top -= int32_t(f);
      rows |= f << r.top;
      moved[1] = f;
    } else if constexpr (Edge == 2) {
      const uint32_t f = (~colBits[r.right + 2] & rows) == 0;  // column right + 1
      r.right += int32_t(f);
      cols |= f << r.right;
      moved[2] = f;
    } else {
      const uint32_t f = (~rowBits[r.bottom + 2] & cols) == 0;  // row bottom + 1
      r.bottom += int32_t(f);
      rows |= f << r.bottom;
      moved[3] = f;
    }
  }
  GM_GMK_FARMASK_RECT grow(GM_GMK_FARMASK_CELL s, int32_t start) const {
    switch (start) {
      case 0:
        return grow<0>(s);
      case 1:
        return grow<1>(s);
      case 2:
        return grow<2>(s);
      default:
        return grow<3>(s);
    }
  }
};

int32_t farArea(const GM_GMK_FARMASK_RECT& r) { return (r.bottom - r.top + 1) * (r.right - r.left + 1); }

// The rectangles a seed grew, one for each starting edge, kept from pass to
// pass of a frame. A growth only looks at cells inside its rectangle and the
// ring just outside it, and the only cells that change between passes are
// those of the rectangles found meanwhile: a rectangle none of them touches
// would grow again unchanged.
struct FarSeedCache {
  GM_GMK_FARMASK_CELL cell;
  uint32_t grown;  // a bit for each starting edge whose rectangle holds
  int32_t area[4];
  GM_GMK_FARMASK_RECT rect[4];
};

bool farTouches(const GM_GMK_FARMASK_RECT& grown, const GM_GMK_FARMASK_RECT& f) {
  return f.left <= grown.right + 1 && f.right >= grown.left - 1 && f.top <= grown.bottom + 1 &&
         f.bottom >= grown.top - 1;
}

// A rectangle found: the growths it touches are out of date.
void farForget(FarSeedCache* cache, int32_t seedCount, const GM_GMK_FARMASK_RECT& f) {
  for (int32_t i = 0; i < seedCount; ++i) {
    FarSeedCache& c = cache[i];
    for (int32_t start = 0; start < 4; ++start)
      if (farTouches(c.rect[start], f)) c.grown &= ~(1u << start);
  }
}

// One pass: the largest rectangle any seed grows to (window cells), the
// last of equals in the order of seeds and starting edges; false when no
// seed gives one.
bool farGrowRect(const FarFree& g, const GM_GMK_FARMASK_CELL* seeds, int32_t seedCount,
                 const GM_GMK_FARMASK_RECT* found, int32_t foundCount, FarSeedCache* cache,
                 GM_GMK_FARMASK_RECT* best) {
  const GM_GMK_FARMASK_RECT* winner = nullptr;
  int32_t winnerArea = 0;
  for (int32_t i = 0; i < seedCount; ++i) {
    GM_GMK_FARMASK_CELL s = seeds[i];
    if (foundCount > 0 && !g.seedMove(&s, found, foundCount)) continue;
    if (!g.cellFree(s.col, s.row)) continue;
    FarSeedCache& c = cache[i];
    if (c.cell.col != s.col || c.cell.row != s.row) {
      c.cell = s;
      c.grown = 0;
    }
    for (uint32_t stale = ~c.grown & 15u; stale; stale &= stale - 1) {
      const int32_t start = std::countr_zero(stale);
      c.rect[start] = g.grow(s, start);
      c.area[start] = farArea(c.rect[start]);
    }
    c.grown = 15u;
    int32_t pick = 0;
    for (int32_t start = 1; start < 4; ++start) pick = c.area[start] >= c.area[pick] ? start : pick;
    if (!winner || c.area[pick] >= winnerArea) {
      winner = &c.rect[pick];
      winnerArea = c.area[pick];
    }
  }
  if (winner) *best = *winner;
  return winner != nullptr;
}

GM_GMK_FARMASK* farMaskOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_FARMASK>(o); }

void farMaskDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  GM_GMK_FARMASK* w = farMaskOf(o);
  if (w->list) w->list->count = 0;
  farMaskLive.forget(o);
  kyDelete(w->list);
  w->list = nullptr;
  gmStageObjRelease(head);
}

void farMaskPushDraw(uint32_t key, const GM_GMK_FARMASK_VERTEX* verts, int32_t count) {
  if (count < 3) return;
  QX_MATRIX identity;
  qxMatrixTranslation(&identity, 0.0f, 0.0f, 0.0f);
  gmDrawPushMatrix(&identity, key);
  const KY_PRIM_BATCH b = gmGmkFarMaskBatch(verts, count);
  kyDrawPushMatrixBlock(key, &b);
  gmDrawPopMatrix(key);
}

void farMaskDraw(GM_GMK_FARMASK* w, const GM_CAMERA* cam, const GM_GMK_FARMASK_QUAD* quads, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (gmGmkFarMaskCoversScreen(quads[i])) {
      gmMapFarSetVisible(2, &gmMapFarStage, 0);
      return;
    }
  }
  gmMapFarSetVisible(1, &gmMapFarStage, 1);
  if (!gmMapFarStage.active || gmMapFarStage.hidden || count == 0 || !cam) return;
  gmDrawSetCamera(gmObjSys.camMode, cam, w->drawKey);
  // A refused allocation skips the mask for this frame.
  auto* verts = static_cast<GM_GMK_FARMASK_VERTEX*>(
      kyDrawAlloc(uint32_t(sizeof(GM_GMK_FARMASK_VERTEX) * size_t(count) * kFarMaskVertsPerQuad)));
  if (!verts) return;
  gmGmkFarMaskBuildStrip(&cam->view, &cam->projection, quads, count, w->maskZ - kFarMaskBehind, verts);
  farMaskPushDraw(w->drawKey, verts, count * kFarMaskVertsPerQuad);
}

}  // namespace

GM_GMK_FARMASK* gmGmkFarMaskLive() { return farMaskLive.get(); }

void gmGmkFarMaskAddArea(GM_GMK_FARMASK* w, const GM_EVT_REC* rec, float left, float top, float right, float bottom) {
  if (!w || !w->list) return;
  if (rec && rec->x == 255 && rec->y == 255) return;
  GM_GMK_FARMASK_LIST* l = w->list;
  if (l->count >= kGmGmkFarMaskAreas) return;
  for (int32_t i = 0; i < l->count; ++i)
    if (l->areas[i].key == rec) return;
  l->areas[l->count++] = GM_GMK_FARMASK_AREA{rec, rec, left, top, right, bottom};
}

int32_t gmGmkFarMaskRectsFor(GM_GMK_FARMASK* w, float left, float top, float right, float bottom,
                             GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects]) {
  GM_GMK_FARMASK_CELL seeds[kGmGmkFarMaskAreas];
  uint32_t marked[kGmGmkFarMaskGrid];
  const int32_t seedCount = farMarkCells(w, left, top, right, bottom, seeds, marked);
  GM_GMK_FARMASK_RECT found[kGmGmkFarMaskRects];
  FarSeedCache cache[kGmGmkFarMaskAreas];
  for (int32_t i = 0; i < seedCount; ++i) cache[i] = FarSeedCache{{-1, -1}, 0, {}, {}};
  FarFree free(marked);
  int32_t n = 0;
  while (n < kGmGmkFarMaskRects) {
    GM_GMK_FARMASK_RECT r;
    if (!farGrowRect(free, seeds, seedCount, found, n, cache, &r)) break;
    found[n++] = r;
    free.take(r);
    farForget(cache, seedCount, r);
  }
  for (int32_t i = 0; i < n; ++i) {
    const GM_GMK_FARMASK_RECT& f = found[i];
    out[i] = GM_GMK_FARMASK_RECT{f.left + w->originX, f.top + w->originY, f.right + w->originX,
                                 f.bottom + w->originY};
  }
  return n;
}

KY_PRIM_BATCH gmGmkFarMaskBatch(const GM_GMK_FARMASK_VERTEX* verts, int32_t count) {
  KY_PRIM_BATCH b{};
  b.vertices = verts;
  b.count = count;
  b.kind = 2;  // 16-byte vertices
  b.primType = 1;
  b.texList = nullptr;
  b.texIndex = -1;
  // Zero times the mask plus one times the frame: the colour stays, the
  // depth is written.
  b.blend = 1;
  b.srcFactor = 0;
  b.dstFactor = 1;
  b.equation = 32774;
  b.depth = 0.0f;
  b.alphaTest = 0;
  b.noDepthWrite = 0;
  b.depthTest = 1;  // less or equal
  b.noSort = 1;
  b.clampU = b.clampV = 1;
  return b;
}

int gmGmkFarMaskCoversScreen(const GM_GMK_FARMASK_QUAD& q) {
  return std::max(q.x[0], q.x[2]) <= 0.0f && std::max(q.y[0], q.y[1]) <= 0.0f && std::min(q.x[1], q.x[3]) >= 1.0f &&
                 std::min(q.y[2], q.y[3]) >= 1.0f
             ? 1
             : 0;
}

void gmGmkFarMaskBuildStrip(const QX_MATRIX* view, const QX_MATRIX* projection, const GM_GMK_FARMASK_QUAD* quads,
                            int32_t count, float z, GM_GMK_FARMASK_VERTEX* out) {
  static constexpr int kOrder[kFarMaskVertsPerQuad] = {0, 0, 1, 2, 3, 3};
  GM_GMK_UNPROJECT u;
  gmGmkUnprojectInit(&u, view, projection);
  for (int32_t q = 0; q < count; ++q) {
    for (int k = 0; k < kFarMaskVertsPerQuad; ++k) {
      const int p = kOrder[k];
      const GM_VEC3 v = gmGmkUnprojectToPlane(&u, quads[q].x[p], quads[q].y[p], z);
      *out++ = GM_GMK_FARMASK_VERTEX{v.x, v.y, v.z, kFarMaskWhite};
    }
  }
}

void gmGmkFarMaskMain(GM_OBJ_WORK* o) {
  GM_GMK_FARMASK* w = farMaskOf(o);
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  // The view: the screen corners on the grid plane.
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  if (cam) {
    GM_GMK_UNPROJECT u;
    gmGmkUnprojectInit(&u, &cam->view, &cam->projection);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      const GM_VEC3 p = gmGmkUnprojectToPlane(&u, corners[i][0], corners[i][1], w->gridZ);
      left = i ? std::min(left, p.x) : p.x;
      right = i ? std::max(right, p.x) : p.x;
      top = i ? std::max(top, p.y) : p.y;
      bottom = i ? std::min(bottom, p.y) : p.y;
    }
  }
  GM_GMK_FARMASK_RECT rects[kGmGmkFarMaskRects];
  const int32_t n = gmGmkFarMaskRectsFor(w, left, top, right, bottom, rects);
  GM_GMK_FARMASK_QUAD quads[kGmGmkFarMaskRects];
  int32_t quadCount = 0;
  for (int32_t i = 0; i < n && cam; ++i) {
    const GM_GMK_FARMASK_RECT& r = rects[i];
    const float wl = float(r.left) * kGmGmkFarMaskCell;
    const float wt = -float(r.top) * kGmGmkFarMaskCell;
    const float wr = float(r.right + 1) * kGmGmkFarMaskCell;
    const float wb = -float(r.bottom + 1) * kGmGmkFarMaskCell;
    const QX_VECTOR corners[4] = {{wl, wt, w->gridZ}, {wr, wt, w->gridZ}, {wl, wb, w->gridZ}, {wr, wb, w->gridZ}};
    GM_GMK_FARMASK_QUAD& q = quads[quadCount++];
    for (int k = 0; k < 4; ++k) {
      QX_VECTOR s;
      gmWorldToScreen(&cam->projection, &cam->view, &s, &corners[k]);
      q.x[k] = s.x;
      q.y[k] = s.y;
    }
  }
  farMaskDraw(w, cam, quads, quadCount);
}

GM_OBJ_WORK* gmGmkFarMaskCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FARMASK* w = gmGmkCreate<GM_GMK_FARMASK>(
      rec, x, y, GM_GMK_CREATE{.priority = kFarMaskPriority, .objSet = kFarMaskObjFlags, .dispSet = kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Without its list the manager runs on an empty one.
  w->list = static_cast<GM_GMK_FARMASK_LIST*>(kyNew(sizeof(GM_GMK_FARMASK_LIST)));
  if (w->list) w->list->count = 0;
  w->gridZ = gmDepthEntry(kFarMaskGridDepth);
  w->maskZ = 100.0f * float(rec ? int8_t(rec->param[0]) : 0);
  farMaskLive.set(w);
  w->drawKey = gmMapFarStage.effectOn ? kFarMaskKeyEffect : kFarMaskKey;
  o->main2 = gmGmkFarMaskMain;
  o->draw = nullptr;
  o->task->destroy = farMaskDestroy;
  return o;
}

GM_OBJ_WORK* gmGmkFarMaskAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FARMASK* w = farMaskLive.get();
  if (!w || !rec) return nullptr;
  const float left = x + 8.0f * float(int8_t(rec->param[0]));
  const float top = -(y + 8.0f * float(int8_t(rec->param[1])));
  const float right = left + 8.0f * float(rec->param[2]);
  const float bottom = top - 8.0f * float(rec->param[3]);
  gmGmkFarMaskAddArea(w, rec, left, top, right, bottom);
  rec->x = 255;
  return nullptr;
}
