// The route builder: points in order of their order byte (layout order
// among equals), used up; launchers on kind-5 points; the 256-point limit;
// the read cursor; the fixed points A and B.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkLauncher.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkRouteTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) gmEvtFreeLayers();
    GmkWorld::TearDown();
  }
  // Layer 0 of the stage from `desc` (far from the view: placement leaves it).
  void layer(const EvtLayerDesc& desc) {
    bytes = evtLayerWrite(desc);
    const uint8_t* objects[kGmEvtObjLayers] = {bytes.data(), nullptr, nullptr};
    const uint32_t sizes[kGmEvtObjLayers] = {uint32_t(bytes.size()), 0, 0};
    gmEvtLoadLayersFrom(objects, sizes, nullptr, 0, nullptr, 0);
  }
  static std::vector<uint8_t> point(uint8_t x, uint8_t y, uint8_t order, uint8_t kind = 0, uint8_t b0 = 0) {
    return evtObjEntry(x, y, kGmGmkRoutePointType, 0, {b0, 0, order, kind});
  }
  GM_OBJ_WORK* route() { return spawn(GmkRec{.type = uint16_t(kGmGmkRouteType), .x = 600.0f}); }
  std::vector<uint8_t> bytes;
};

TEST_F(GmkRouteTest, PointsInOrderWithLaunchersAndTheFixedPoints) {
  begin();
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  // Block 20 = (4, 1): world x 1024.., y 256..
  desc.blocks[20] = {point(10, 10, 3, 0, 7), point(20, 10, 1, 5), point(30, 10, 2),
                     point(40, 10, 1, 5),    evtObjEntry(50, 60, kGmGmkRouteAType),
                     evtObjEntry(34, 30, 480),  // within 24 of both kind-5 points
                     evtObjEntry(44, 34, 481),  // the second takes the other
                     evtObjEntry(90, 10, 482),  // near no point
                     evtObjEntry(70, 80, kGmGmkRouteBType)};
  layer(desc);
  GM_OBJ_WORK* o = route();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gmGmkWork<GM_GMK_ROUTE>(o)->count, 4);
  struct Want {
    float x;
    uint8_t order, kind, byte0;
    bool launcher;
    float lx;
  };
  const Want want[] = {{1044, 1, 5, 0, true, 1058}, {1064, 1, 5, 0, true, 1068}, {1054, 2, 0, 0, false, 0},
                       {1034, 3, 0, 7, false, 0}};
  GM_GMK_ROUTE_STEP s{};
  for (const Want& w : want) {
    SCOPED_TRACE(w.x);
    ASSERT_EQ(gmGmkRouteNext(&s, o), 1);
    EXPECT_FLOAT_EQ(s.x, w.x);
    EXPECT_FLOAT_EQ(s.y, 266.0f);
    EXPECT_EQ(s.order, w.order);
    EXPECT_EQ(s.kind, w.kind);
    EXPECT_EQ(s.byte0, w.byte0);
    EXPECT_EQ(s.launcher != nullptr, w.launcher);
    if (w.launcher) {
      EXPECT_FLOAT_EQ(s.launcherX, w.lx);
    }
  }
  EXPECT_EQ(gmGmkRouteNext(&s, o), 0);
  EXPECT_EQ(gmGmkRouteNext(&s, o), 0);
  EXPECT_FLOAT_EQ(gmGmkRoutePointA.x, 1074.0f);
  EXPECT_FLOAT_EQ(gmGmkRoutePointA.y, 316.0f);
  EXPECT_FLOAT_EQ(gmGmkRoutePointB.x, 1094.0f);
  EXPECT_FLOAT_EQ(gmGmkRoutePointB.y, 336.0f);
  // The points are used up; the others are not.
  uint8_t* entries = nullptr;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 4, 1, &entries), 9u);
  const GM_EVT_REC* recs = reinterpret_cast<const GM_EVT_REC*>(entries);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recs[i].x, 255) << i;
  for (int i = 4; i < 9; ++i) EXPECT_NE(recs[i].x, 255) << i;
  kill(gmObjHandle(o));
}

TEST_F(GmkRouteTest, A257thPointIsLeftOutAndKept) {
  begin();
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < 100; ++i) {
      if (b * 100 + i >= 257) break;
      desc.blocks[uint32_t(40 + b)].push_back(point(uint8_t(i), 0, 9));
    }
  layer(desc);
  GM_OBJ_WORK* o = route();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gmGmkWork<GM_GMK_ROUTE>(o)->count, 256);
  int n = 0;
  GM_GMK_ROUTE_STEP s{};
  while (gmGmkRouteNext(&s, o)) ++n;
  EXPECT_EQ(n, 256);
  uint8_t* entries = nullptr;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 10, 2, &entries), 57u);
  EXPECT_EQ(reinterpret_cast<const GM_EVT_REC*>(entries)[55].x, 255);
  EXPECT_EQ(reinterpret_cast<const GM_EVT_REC*>(entries)[56].x, 56);
  kill(gmObjHandle(o));
}

// A launcher whose object lives has its record's x byte taken: its place
// comes from the object, and a second route takes no used-up point.
TEST_F(GmkRouteTest, ALiveLauncherKeepsItsPlaceAndUsedUpPointsStayUsed) {
  begin();
  EvtLayerDesc desc;
  desc.w = 16;
  desc.h = 8;
  desc.blocks[20] = {point(20, 10, 1, 5), evtObjEntry(30, 12, 480)};
  layer(desc);
  uint8_t* entries = nullptr;
  ASSERT_EQ(gmEvtLayerBlock(gmEvtObjLayer(0), 4, 1, &entries), 2u);
  GM_EVT_REC* launcherRec = reinterpret_cast<GM_EVT_REC*>(entries) + 1;
  GM_OBJ_WORK* launcher = gmGmkLauncherCreate(launcherRec, 1054.0f, 268.0f, 0);
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(launcherRec->x, 255);
  launcher->flags |= kGmObjNoCull;
  GM_OBJ_WORK* o = route();
  GM_GMK_ROUTE_STEP s{};
  ASSERT_EQ(gmGmkRouteNext(&s, o), 1);
  EXPECT_EQ(s.launcher, launcherRec);
  EXPECT_FLOAT_EQ(s.launcherX, 1054.0f);
  EXPECT_FLOAT_EQ(s.launcherY, 268.0f);
  GM_OBJ_WORK* again = spawn(GmkRec{.type = uint16_t(kGmGmkRouteType), .x = 600.0f});
  EXPECT_EQ(gmGmkWork<GM_GMK_ROUTE>(again)->count, 0);
  kill(gmObjHandle(again));
  kill(gmObjHandle(o));
  kill(gmObjHandle(launcher));
}

}  // namespace
}  // namespace gmktest
