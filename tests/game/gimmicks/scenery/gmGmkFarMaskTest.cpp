// The far-scenery mask: the window and its marks, the rectangles that cover
// the areas (at most six, largest first), the area list's limits, the
// screen test, the mask strip and its record, and the far scenery's
// visibility in the gimmick test world.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gimmicks/scenery/gmGmkFarMask.h"
#include "game/manager/scenery/gmMapFar.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// A manager work of its own with an empty list.
struct FarMaskFixture {
  std::unique_ptr<GM_GMK_FARMASK> w = std::make_unique<GM_GMK_FARMASK>();
  std::unique_ptr<GM_GMK_FARMASK_LIST> list = std::make_unique<GM_GMK_FARMASK_LIST>();
  std::vector<GM_EVT_REC> recs = std::vector<GM_EVT_REC>(kGmGmkFarMaskAreas + 2);
  int used = 0;
  FarMaskFixture() { w->list = list.get(); }
  // An area of whole cells (columns c0..c1, rows r0..r1).
  void cells(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    gmGmkFarMaskAddArea(w.get(), &recs[size_t(used++)], 32.0f * float(c0), -32.0f * float(r0),
                        32.0f * float(c1 + 1), -32.0f * float(r1 + 1));
  }
  // The view over cells c0..c1, r0..r1.
  int32_t rects(int32_t c0, int32_t r0, int32_t c1, int32_t r1, GM_GMK_FARMASK_RECT* out) {
    return gmGmkFarMaskRectsFor(w.get(), 32.0f * float(c0), -32.0f * float(r0), 32.0f * float(c1 + 1) - 1.0f,
                                -32.0f * float(r1 + 1) + 1.0f, out);
  }
};

bool operator==(const GM_GMK_FARMASK_RECT& a, const GM_GMK_FARMASK_RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GmkFarMaskRulesTest, NoAreaNoRectangle) {
  FarMaskFixture f;
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  EXPECT_EQ(f.rects(20, 20, 30, 30, out), 0);
  EXPECT_EQ(f.w->originX, 19);
  EXPECT_EQ(f.w->width, 13);
}

TEST(GmkFarMaskRulesTest, OneAreaOverTheViewIsOneRectangle) {
  FarMaskFixture f;
  f.cells(0, 0, 100, 100);
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  ASSERT_EQ(f.rects(20, 20, 30, 30, out), 1);
  EXPECT_TRUE(out[0] == (GM_GMK_FARMASK_RECT{19, 19, 31, 31})) << "the whole window";
}

TEST(GmkFarMaskRulesTest, AtMostSixRectanglesLargestFirst) {
  FarMaskFixture f;
  // Seven separate areas along a row, of growing widths.
  const int32_t widths[7] = {1, 2, 3, 1, 4, 2, 1};
  int32_t c = 20;
  for (int32_t wdt : widths) {
    f.cells(c, 22, c + wdt - 1, 23);
    c += wdt + 1;
  }
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  ASSERT_EQ(f.rects(20, 20, 45, 30, out), 6);
  std::vector<int32_t> areas;
  for (const auto& r : out) areas.push_back((r.right - r.left + 1) * (r.bottom - r.top + 1));
  EXPECT_EQ(areas, (std::vector<int32_t>{8, 6, 4, 4, 2, 2}));
}

TEST(GmkFarMaskRulesTest, AnAreaPartlyOutsideTheWindowCountsOnlyItsInsideCells) {
  FarMaskFixture f;
  // The window runs from column and row 19; the area starts at column 18.
  f.cells(18, 20, 21, 21);
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  ASSERT_EQ(f.rects(20, 20, 30, 30, out), 1);
  EXPECT_TRUE(out[0] == (GM_GMK_FARMASK_RECT{19, 20, 21, 21}));
  EXPECT_EQ(f.w->marks[1 * kGmGmkFarMaskGrid + 0], 1);
  EXPECT_EQ(f.w->marks[0], 0);
  // An L of two areas: the larger part first, then what is left of the
  // other, grown from its seed moved out of the first rectangle.
  FarMaskFixture l;
  l.cells(20, 20, 22, 24);
  l.cells(20, 20, 26, 21);
  ASSERT_EQ(l.rects(20, 20, 30, 30, out), 2);
  EXPECT_TRUE(out[0] == (GM_GMK_FARMASK_RECT{20, 20, 26, 21}) || out[0] == (GM_GMK_FARMASK_RECT{20, 20, 22, 24}));
  EXPECT_EQ((out[0].right - out[0].left + 1) * (out[0].bottom - out[0].top + 1) +
                (out[1].right - out[1].left + 1) * (out[1].bottom - out[1].top + 1),
            14 + 15 - 6);
}

TEST(GmkFarMaskRulesTest, ViewNearTheLeftEdgeKeepsTheOriginAtZero) {
  FarMaskFixture f;
  f.cells(0, 0, 1, 1);
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  // Left of x = 64: the first column would be -1; the width counts from it.
  ASSERT_EQ(gmGmkFarMaskRectsFor(f.w.get(), 10.0f, -10.0f, 330.0f, -200.0f, out), 1);
  EXPECT_EQ(f.w->originX, 0);
  EXPECT_EQ(f.w->originY, 0);
  EXPECT_EQ(f.w->width, 13);
  EXPECT_EQ(f.w->height, 9);
  EXPECT_TRUE(out[0] == (GM_GMK_FARMASK_RECT{0, 0, 1, 1}));
  // Negative cells floor downward: an area left of 0 lies outside.
  FarMaskFixture g;
  g.cells(-3, 2, -1, 3);
  EXPECT_EQ(gmGmkFarMaskRectsFor(g.w.get(), -40.0f, -10.0f, 330.0f, -200.0f, out), 0);
}

TEST(GmkFarMaskRulesTest, AreaListKeepsEachRecordOnceAndAtMost128) {
  FarMaskFixture f;
  GM_EVT_REC& first = f.recs[0];
  gmGmkFarMaskAddArea(f.w.get(), &first, 0, 0, 32, -32);
  gmGmkFarMaskAddArea(f.w.get(), &first, 64, 0, 96, -32);
  EXPECT_EQ(f.list->count, 1);
  GM_EVT_REC taken{};
  taken.x = taken.y = 255;
  gmGmkFarMaskAddArea(f.w.get(), &taken, 0, 0, 32, -32);
  EXPECT_EQ(f.list->count, 1);
  for (size_t i = 1; i < f.recs.size(); ++i) gmGmkFarMaskAddArea(f.w.get(), &f.recs[i], 0, 0, 32, -32);
  EXPECT_EQ(f.list->count, kGmGmkFarMaskAreas);
  // Without a list nothing is stored and the frame works on nothing.
  f.w->list = nullptr;
  gmGmkFarMaskAddArea(f.w.get(), &taken, 0, 0, 32, -32);
  GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects];
  EXPECT_EQ(f.rects(0, 0, 10, 10, out), 0);
}

TEST(GmkFarMaskRulesTest, ScreenCoverAndTheStrip) {
  EXPECT_EQ(gmGmkFarMaskCoversScreen({{-0.1f, 1.2f, 0.0f, 1.0f}, {0.0f, -0.5f, 1.0f, 1.1f}}), 1);
  EXPECT_EQ(gmGmkFarMaskCoversScreen({{-0.1f, 1.2f, 0.1f, 1.0f}, {0.0f, -0.5f, 1.0f, 1.1f}}), 0);
  EXPECT_EQ(gmGmkFarMaskCoversScreen({{-0.1f, 1.2f, 0.0f, 1.0f}, {0.0f, -0.5f, 1.0f, 0.9f}}), 0);
  // Identity camera: screen (x, y) is (2x - 1, 1 - 2y) on any plane.
  QX_MATRIX id;
  qxMatrixIdentity(&id);
  const GM_GMK_FARMASK_QUAD q{{0, 1, 0, 1}, {0, 0, 1, 1}};
  GM_GMK_FARMASK_VERTEX v[6];
  gmGmkFarMaskBuildStrip(&id, &id, &q, 1, -1000.0f, v);
  const float want[6][2] = {{-1, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, -1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].z, -1000.0f) << i;
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
  }
  const KY_PRIM_BATCH b = gmGmkFarMaskBatch(v, 6);
  EXPECT_EQ(b.primType, 1);
  EXPECT_EQ(b.kind, 2);
  EXPECT_EQ(b.count, 6);
  EXPECT_EQ(b.texList, nullptr);
  EXPECT_EQ(b.srcFactor, 0u);
  EXPECT_EQ(b.dstFactor, 1u);
  EXPECT_EQ(b.equation, 32774u);
  EXPECT_EQ(b.depthTest, 1);
  EXPECT_EQ(b.noDepthWrite, 0);
  EXPECT_EQ(b.alphaTest, 0);
  EXPECT_EQ(b.noSort, 1);
  EXPECT_EQ(b.clampU, 1u);
  EXPECT_EQ(b.clampV, 1u);
}

class GmkFarMaskTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* manager(uint8_t byte6 = 0) {
    GmkRec r;
    r.type = uint16_t(kGmGmkFarMaskType);
    r.p[0] = byte6;
    return spawn(r);
  }
  void area(float x, float y, int8_t dx, int8_t dy, uint8_t w, uint8_t h) {
    GmkRec r;
    r.type = uint16_t(kGmGmkFarMaskAreaType);
    r.x = x;
    r.y = y;
    r.p[0] = uint8_t(dx);
    r.p[1] = uint8_t(dy);
    r.p[2] = w;
    r.p[3] = h;
    EXPECT_EQ(spawn(r), nullptr);
  }
};

TEST_F(GmkFarMaskTest, FarSceneryShownHiddenAndTheAreaRecords) {
  begin(4);
  // No manager yet: the area is not stored and its record stays free.
  area(600.0f, 1100.0f, 0, 0, 4, 4);
  EXPECT_TRUE(recordBack());
  GM_OBJ_WORK* o = manager();
  ASSERT_NE(o, nullptr);
  GM_GMK_FARMASK* w = gmGmkFarMaskLive();
  ASSERT_EQ(gmGmkObj(w), o);
  EXPECT_FLOAT_EQ(w->maskZ, 0.0f);
  EXPECT_TRUE(w->drawKey == 44u || w->drawKey == 45u);
  gmMapFarStage.visPriority = 0;
  steps(2);
  EXPECT_EQ(gmMapFarStage.hidden, 0);
  EXPECT_EQ(gmMapFarStage.visPriority, 1);
  // An area far larger than the view around the players: hidden at
  // priority 2. Bytes 6 and 7 place it, 8 and 9 size it, in units of 8.
  area(600.0f, 1200.0f, -127, -127, 255, 255);
  EXPECT_FALSE(recordBack()) << "the record is not placed again";
  ASSERT_EQ(w->list->count, 1);
  EXPECT_FLOAT_EQ(w->list->areas[0].left, 600.0f - 8.0f * 127.0f);
  EXPECT_FLOAT_EQ(w->list->areas[0].top, -(1200.0f - 8.0f * 127.0f));
  EXPECT_FLOAT_EQ(w->list->areas[0].right, 600.0f - 8.0f * 127.0f + 8.0f * 255.0f);
  EXPECT_FLOAT_EQ(w->list->areas[0].bottom, -(1200.0f - 8.0f * 127.0f) - 8.0f * 255.0f);
  steps(2);
  EXPECT_EQ(gmMapFarStage.hidden, 1);
  EXPECT_EQ(gmMapFarStage.visPriority, 2);
  kill(gmObjHandle(o));
  EXPECT_EQ(gmGmkFarMaskLive(), nullptr);
  gmMapFarSetVisible(3, &gmMapFarStage, 1);
  gmMapFarStage.visPriority = 0;
}

}  // namespace
}  // namespace gmktest
