// The far-scenery mask manager's frame: 128 registered areas, 40 of them in
// the view; the view from the screen corners, the marks, up to six
// rectangles, their screen quads and the mask strip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/gimmicks/scenery/gmGmkFarMask.h"
#include "game/manager/base/gmProject.h"
#include "game/objects/gmEvtLayer.h"

namespace {

void BM_GmkFarMaskFrame128(benchmark::State& state) {
  auto w = std::make_unique<GM_GMK_FARMASK>();
  auto list = std::make_unique<GM_GMK_FARMASK_LIST>();
  // The manager holds a plain pointer, so the list has to live as long as the benchmark uses w.
  w->list = list.get();
  // Sized in full before the loop, because the address of each record is passed on and a growing
  // vector would move them.
  std::vector<GM_EVT_REC> recs(kGmGmkFarMaskAreas);
  // 40 areas scattered over the view (cells 0..29), 88 far outside it.
  for (int32_t i = 0; i < kGmGmkFarMaskAreas; ++i) {
    const bool inView = i < 40;
    // For i = 5 this gives column 7, row 1, width 3 and height 2, so the area spans x 224 to 320
    // and y -32 to -96. The first area out of view, i = 40, already starts at column 400 and row
    // 420.
    const float c = inView ? float((i * 7) % 28) : float(200 + i * 5);
    const float r = inView ? float((i * 11) % 27) : float(300 + i * 3);
    const float wdt = float(1 + i % 3), hgt = float(1 + i % 4);
    gmGmkFarMaskAddArea(w.get(), &recs[size_t(i)], 32.0f * c, -32.0f * r, 32.0f * (c + wdt), -32.0f * (r + hgt));
  }
  QX_MATRIX view, projection;
  qxMatrixIdentity(&view);
  qxMatrixIdentity(&projection);
  // An orthographic-like scale: the screen spans 0..960 by 0..960.
  projection.m[0] = 2.0f / 960.0f;
  projection.m[5] = 2.0f / 960.0f;
  projection.m[12] = -1.0f;
  // World y falls down the screen: y 0 maps to 1 at the top and y -960 to -1 at the bottom, while
  // x 0 to 960 maps to -1 to 1.
  projection.m[13] = 1.0f;
  // Six vertices for each rectangle, with room for the largest number of rectangles, so the strip
  // fits whatever n turns out to be.
  std::vector<GM_GMK_FARMASK_VERTEX> verts(kGmGmkFarMaskRects * 6);
  for (auto _ : state) {
    float left = 0, top = 0, right = 0, bottom = 0;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    GM_GMK_UNPROJECT u;
    gmGmkUnprojectInit(&u, &view, &projection);
    for (int i = 0; i < 4; ++i) {
      const GM_VEC3 p = gmGmkUnprojectToPlane(&u, corners[i][0], corners[i][1], 0.0f);
      // The first corner sets all four bounds and the other three widen them. As y points up, top
      // takes the largest y and bottom the smallest.
      left = i ? std::min(left, p.x) : p.x;
      right = i ? std::max(right, p.x) : p.x;
      top = i ? std::max(top, p.y) : p.y;
      bottom = i ? std::min(bottom, p.y) : p.y;
    }
    GM_GMK_FARMASK_RECT rects[kGmGmkFarMaskRects];
    const int32_t n = gmGmkFarMaskRectsFor(w.get(), left, top, right, bottom, rects);
    GM_GMK_FARMASK_QUAD quads[kGmGmkFarMaskRects];
    for (int32_t i = 0; i < n; ++i) {
      // The right and bottom cells are inclusive, hence the + 1: columns 2 to 4 reach from x 64 to
      // 160. The corners go top left, top right, bottom left, bottom right, row by row and not
      // around the outline.
      const QX_VECTOR pts[4] = {{32.0f * float(rects[i].left), -32.0f * float(rects[i].top), 0.0f},
                                {32.0f * float(rects[i].right + 1), -32.0f * float(rects[i].top), 0.0f},
                                {32.0f * float(rects[i].left), -32.0f * float(rects[i].bottom + 1), 0.0f},
                                {32.0f * float(rects[i].right + 1), -32.0f * float(rects[i].bottom + 1), 0.0f}};
      for (int k = 0; k < 4; ++k) {
        QX_VECTOR s;
        gmWorldToScreen(&projection, &view, &s, &pts[k]);
        quads[i].x[k] = s.x;
        quads[i].y[k] = s.y;
      }
    }
    gmGmkFarMaskBuildStrip(&view, &projection, quads, n, -1000.0f, verts.data());
    benchmark::DoNotOptimize(verts.data());
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_GmkFarMaskFrame128);

}  // namespace

namespace {

// The rectangles alone, for the same areas.
void BM_GmkFarMaskRects128(benchmark::State& state) {
  auto w = std::make_unique<GM_GMK_FARMASK>();
  auto list = std::make_unique<GM_GMK_FARMASK_LIST>();
  w->list = list.get();
  std::vector<GM_EVT_REC> recs(kGmGmkFarMaskAreas);
  // The same layout as in BM_GmkFarMaskFrame128. Change both together, or the two timings no
  // longer compare.
  for (int32_t i = 0; i < kGmGmkFarMaskAreas; ++i) {
    const bool inView = i < 40;
    const float c = inView ? float((i * 7) % 28) : float(200 + i * 5);
    const float r = inView ? float((i * 11) % 27) : float(300 + i * 3);
    const float wdt = float(1 + i % 3), hgt = float(1 + i % 4);
    gmGmkFarMaskAddArea(w.get(), &recs[size_t(i)], 32.0f * c, -32.0f * r, 32.0f * (c + wdt), -32.0f * (r + hgt));
  }
  for (auto _ : state) {
    GM_GMK_FARMASK_RECT rects[kGmGmkFarMaskRects];
    // The bounds stop at 959 because 960 / 32 would already be the start of cell 30, outside the
    // view's cells 0 to 29.
    benchmark::DoNotOptimize(gmGmkFarMaskRectsFor(w.get(), 0.0f, 0.0f, 959.0f, -959.0f, rects));
  }
}
BENCHMARK(BM_GmkFarMaskRects128);

}  // namespace
