#include "game/gimmicks/gmGmkFarMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderState.h"
#include "game/manager/gmDepth.h"
#include "game/manager/gmMapFar.h"
#include "game/manager/gmProject.h"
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

// The mark pass: the window around the view, then every area's cells in
// it, the first of each area kept as its seed (window cells).
int32_t farMarkCells(GM_GMK_FARMASK* w, float left, float top, float right, float bottom,
                     GM_GMK_FARMASK_CELL* seeds) {
  const int32_t firstCol = farFloor(left) - 1;
  const int32_t firstRow = farFloor(-top) - 1;
  const int32_t lastCol = farFloor(right) + 1;
  const int32_t lastRow = farFloor(-bottom) + 1;
  w->originX = std::max(firstCol, 0);
  w->originY = std::max(firstRow, 0);
  w->width = std::clamp(lastCol - firstCol + 1, 0, kGmGmkFarMaskGrid);
  w->height = std::clamp(lastRow - firstRow + 1, 0, kGmGmkFarMaskGrid);
  std::memset(w->marks, 0, sizeof w->marks);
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
    for (int32_t r = r0; r <= r1; ++r) {
      std::memset(&w->marks[(r - w->originY) * kGmGmkFarMaskGrid + (c0 - w->originX)], 1, size_t(c1 - c0 + 1));
    }
  }
  return count;
}

// The marked cells inside the window as a bit per column of each row.
void farMarkedRows(const GM_GMK_FARMASK* w, uint32_t rows[kGmGmkFarMaskGrid]) {
  std::memset(rows, 0, sizeof(uint32_t) * kGmGmkFarMaskGrid);
  for (int32_t r = 0; r < w->height; ++r) {
    const uint8_t* row = &w->marks[r * kGmGmkFarMaskGrid];
    uint32_t bits = 0;
    for (int32_t c = 0; c < w->width; ++c) bits |= uint32_t(row[c] != 0) << c;
    rows[r] = bits;
  }
}

// Bits 0..n-1 set.
uint32_t farBits(int32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }
// Bits a..b set (a <= b, both 0..31).
uint32_t farSpan(int32_t a, int32_t b) { return farBits(b + 1) & ~farBits(a); }

struct FarGrow {
  const GM_GMK_FARMASK* w;
  const GM_GMK_FARMASK_RECT* found;  // window cells
  int32_t foundCount;
  // The free cells (inside the window, marked, not inside a rectangle found
  // earlier this frame) as a bit per column of each row and per row of each
  // column, so a whole edge line is tested at once.
  uint32_t rowBits[kGmGmkFarMaskGrid];
  uint32_t colBits[kGmGmkFarMaskGrid] = {};

  // marked: the marked cells of each row (farMarkedRows), the same for
  // every pass of a frame.
  FarGrow(const GM_GMK_FARMASK* work, const uint32_t* marked, const GM_GMK_FARMASK_RECT* f, int32_t n)
      : w(work), found(f), foundCount(n) {
    std::memcpy(rowBits, marked, sizeof rowBits);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t r = std::max(f[i].top, 0); r <= std::min(f[i].bottom, kGmGmkFarMaskGrid - 1); ++r)
        rowBits[r] &= ~farSpan(std::max(f[i].left, 0), std::min(f[i].right, kGmGmkFarMaskGrid - 1));
    for (int32_t r = 0; r < w->height; ++r)
      for (uint32_t bits = rowBits[r]; bits; bits &= bits - 1) colBits[__builtin_ctz(bits)] |= 1u << r;
  }
  bool cellFree(int32_t c, int32_t r) const {
    return c >= 0 && r >= 0 && c < kGmGmkFarMaskGrid && r < kGmGmkFarMaskGrid && ((rowBits[r] >> c) & 1u);
  }
  // A seed inside a rectangle found earlier moves just right of it in its
  // row, or just below it in its column; false when it cannot move.
  bool seedMove(GM_GMK_FARMASK_CELL* s) const {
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
  // Every cell of the line just outside the edge is free.
  bool lineFree(const GM_GMK_FARMASK_RECT& r, int32_t edge) const {
    switch (edge) {
      case 0:
        return r.left > 0 && (colBits[r.left - 1] & farSpan(r.top, r.bottom)) == farSpan(r.top, r.bottom);
      case 1:
        return r.top > 0 && (rowBits[r.top - 1] & farSpan(r.left, r.right)) == farSpan(r.left, r.right);
      case 2:
        return r.right < kGmGmkFarMaskGrid - 1 &&
               (colBits[r.right + 1] & farSpan(r.top, r.bottom)) == farSpan(r.top, r.bottom);
      default:
        return r.bottom < kGmGmkFarMaskGrid - 1 &&
               (rowBits[r.bottom + 1] & farSpan(r.left, r.right)) == farSpan(r.left, r.right);
    }
  }
  GM_GMK_FARMASK_RECT grow(GM_GMK_FARMASK_CELL s, int32_t start) const {
    GM_GMK_FARMASK_RECT r{s.col, s.row, s.col, s.row};
    for (bool moved = true; moved;) {
      moved = false;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t edge = (start + k) & 3;
        if (!lineFree(r, edge)) continue;
        switch (edge) {
          case 0:
            --r.left;
            break;
          case 1:
            --r.top;
            break;
          case 2:
            ++r.right;
            break;
          default:
            ++r.bottom;
            break;
        }
        moved = true;
      }
    }
    return r;
  }
};

int32_t farArea(const GM_GMK_FARMASK_RECT& r) { return (r.bottom - r.top + 1) * (r.right - r.left + 1); }

// One pass: the largest rectangle any seed grows to (window cells); false
// when no seed gives one.
// The rectangles a seed grew in an earlier pass of the frame. A growth only
// looks at cells inside its rectangle and the ring just outside it, and the
// only cells that change between passes are those of the rectangles found
// meanwhile: a rectangle none of them touches is grown again unchanged.
struct FarSeedCache {
  GM_GMK_FARMASK_CELL cell;
  int32_t pass[4];  // the found count it was grown with; -1 never
  GM_GMK_FARMASK_RECT rect[4];
};

bool farTouches(const GM_GMK_FARMASK_RECT& grown, const GM_GMK_FARMASK_RECT& f) {
  return f.left <= grown.right + 1 && f.right >= grown.left - 1 && f.top <= grown.bottom + 1 &&
         f.bottom >= grown.top - 1;
}

bool farGrowRect(const GM_GMK_FARMASK* w, const uint32_t* marked, const GM_GMK_FARMASK_CELL* seeds,
                 int32_t seedCount, const GM_GMK_FARMASK_RECT* found, int32_t foundCount, FarSeedCache* cache,
                 GM_GMK_FARMASK_RECT* best) {
  const FarGrow g(w, marked, found, foundCount);
  bool any = false;
  for (int32_t i = 0; i < seedCount; ++i) {
    GM_GMK_FARMASK_CELL s = seeds[i];
    if (foundCount > 0 && !g.seedMove(&s)) continue;
    if (!g.cellFree(s.col, s.row)) continue;
    FarSeedCache& c = cache[i];
    if (c.cell.col != s.col || c.cell.row != s.row) {
      c.cell = s;
      for (int32_t& p : c.pass) p = -1;
    }
    for (int32_t start = 0; start < 4; ++start) {
      bool fresh = c.pass[start] >= 0;
      for (int32_t k = fresh ? c.pass[start] : foundCount; k < foundCount && fresh; ++k)
        fresh = !farTouches(c.rect[start], found[k]);
      if (!fresh) {
        c.rect[start] = g.grow(s, start);
        c.pass[start] = foundCount;
      }
      const GM_GMK_FARMASK_RECT& r = c.rect[start];
      if (!any || farArea(*best) <= farArea(r)) *best = r;
      any = true;
    }
  }
  return any;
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
  const int32_t seedCount = farMarkCells(w, left, top, right, bottom, seeds);
  GM_GMK_FARMASK_RECT found[kGmGmkFarMaskRects];
  FarSeedCache cache[kGmGmkFarMaskAreas];
  for (int32_t i = 0; i < seedCount; ++i) cache[i] = FarSeedCache{{-1, -1}, {-1, -1, -1, -1}, {}};
  uint32_t marked[kGmGmkFarMaskGrid];
  farMarkedRows(w, marked);
  int32_t n = 0;
  while (n < kGmGmkFarMaskRects) {
    GM_GMK_FARMASK_RECT r;
    if (!farGrowRect(w, marked, seeds, seedCount, found, n, cache, &r)) break;
    found[n++] = r;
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
