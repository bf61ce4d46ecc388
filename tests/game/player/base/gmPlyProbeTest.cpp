// The player's probes on a course: the free distance, the swept move (up
// and to the left as well as down and to the right) and the clamp to the view.
#include <gtest/gtest.h>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyProbe.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"

namespace {

// Floor at y 800; a wall x 1000..1016 standing on it; a ceiling y 560..600
// over x 1104..1304. Rightward and downward the map reads the unit before a
// surface as touching it, so those distances are one short of the gap.
class PlyProbeTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmStageFlags = 0;
    collfix::Course c(32, 24);
    c.floorAt(0, 800).flatTo(2048);
    c.box(1000, 704, 1016, 816);
    c.box(1104, 560, 1304, 600);
    ASSERT_EQ(stage.load(c, 0), 0);
  }
  void TearDown() override { gmMapCollForget(); }
  GM_PLY_WORK* at(float x, float y, bool left = false) {
    GM_OBJ_WORK& o = r.p->obj;
    gmObjSetMapBox(&o, -6, -12, 6, 13);
    o.pos = GM_VEC3{x, y, 0.0f};
    if (left) o.dispFlags |= kGmDispMirrorX;
    else o.dispFlags &= ~kGmDispMirrorX;
    return r.p;
  }
  PlyRecord r;
  collfix::CourseStage stage;
};

TEST_F(PlyProbeTest, FreeDistance) {
  struct Case {
    const char* what;
    float x, y;
    int dir;
    float limit;
    float expect;
  };
  const Case cases[] = {
      {"to the wall", 900, 780, 0, 200, 1000 - 906 - 1},
      {"short of the wall", 900, 780, 0, 40, 40},
      {"a part step rounds up", 900, 780, 0, 33, 40},
      {"no limit", 900, 780, 0, 0, 0},
      {"down to the floor", 900, 700, 2, 200, 800 - 713 - 1},
      {"up to the ceiling", 1200, 700, 3, 200, 688 - 600},
      {"left to the wall", 1100, 780, 1, 200, 1094 - 1016},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(gmPlyProbeDistance(c.dir, at(c.x, c.y), c.limit, nullptr), c.expect, 0.5f) << c.what;
  }
  // The offset moves the start, its x mirrored with the facing.
  const float off[2] = {-50.0f, 0.0f};
  EXPECT_NEAR(gmPlyProbeDistance(0, at(900, 780), 200, off), 1000 - 856 - 1, 0.5f);
}

TEST_F(PlyProbeTest, SweptMoveBothWays) {
  struct Case {
    const char* what;
    float x, y;
    bool left;
    float dx, dy;
    uint32_t flags;
    float outDx, outDy;
  };
  const Case cases[] = {
      {"right, no contact", 900, 780, false, 40, 0, 0, 0, 0},
      {"right into the wall ahead", 900, 780, false, 200, 0, kGmPlyProbeWallAhead, 93, 0},
      {"right into the wall behind", 900, 780, true, 200, 0, kGmPlyProbeWallBehind, 93, 0},
      {"left into the wall ahead", 1100, 780, true, -200, 0, kGmPlyProbeWallAhead, -78, 0},
      {"left into the wall behind", 1100, 780, false, -200, 0, kGmPlyProbeWallBehind, -78, 0},
      {"down onto the floor", 900, 700, false, 0, 100, kGmPlyProbeFloor, 0, 86},
      {"up and left into the ceiling", 1250, 700, false, -30, -100, kGmPlyProbeCeiling, -30, -88},
      {"up, no contact", 900, 700, false, 0, -50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float dx = -1.0f, dy = -1.0f;
    uint32_t flags = 0xff;
    gmPlyProbeMove(at(c.x, c.y, c.left), c.dx, c.dy, &dx, &dy, &flags);
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_NEAR(dx, c.outDx, 0.5f) << c.what;
    EXPECT_NEAR(dy, c.outDy, 0.5f) << c.what;
  }
  float dx = -1.0f, dy = -1.0f;
  uint32_t flags = 0xff;
  gmPlyProbeMove(at(900, 780), 0, 0, &dx, &dy, &flags);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
}

// The view is the objects' view (the kill test's): the scroll origin and
// the view size, narrowed by (2 - scale) of it when scaled.
TEST_F(PlyProbeTest, ClampToTheViewWithin64Units) {
  gmScrollOriginX() = 1000.0f;
  gmScrollOriginY() = 500.0f;
  gmObjSys.viewW = 574;
  gmObjSys.viewH = 322;
  gmObjSys.viewScale[0] = gmObjSys.viewScale[1] = 1.0f;
  struct Case {
    float x, y, ex, ey;
  };
  const Case cases[] = {
      {1200, 600, 1200, 600},
      {1500, 810, 1500, 810},  // low and right in the view, beyond the camera's unzoomed picture
      {900, 400, 936, 436},
      {3000, 2000, 1000 + 574 + 64, 500 + 322 + 64},
  };
  for (const Case& c : cases) {
    GM_PLY_WORK* p = at(c.x, c.y);
    gmPlyClampToView(p);
    EXPECT_EQ(p->obj.pos.x, c.ex);
    EXPECT_EQ(p->obj.pos.y, c.ey);
  }
  gmObjSys.viewScale[0] = 1.5f;
  GM_PLY_WORK* p = at(5000, 600);
  gmPlyClampToView(p);
  EXPECT_EQ(p->obj.pos.x, 1000 + 287 + 64);
  gmObjSys.viewScale[0] = 1.0f;
}

// A landing on a ceiling takes the surface angle the map gives above the
// head (the course's boxes carry angle 0), or keeps the landing's own angle
// where the probe finds no surface.
TEST_F(PlyProbeTest, CeilingLandingTakesTheSurfaceAbove) {
  struct Case {
    float x;
    bool left;
    uint16_t angle;
  };
  const Case cases[] = {{1200, false, 0x0000}, {1200, true, 0x0000}, {900, false, 0xa000}, {900, true, 0x6000}};
  for (const Case& c : cases) {
    GM_PLY_WORK* p = at(c.x, 612, c.left);  // top edge 600: the probe starts at 596
    p->action = kGmPlyAcLandRequest;
    p->obj.moveFlags = kGmMoveCeiling;
    p->obj.angle[2] = 0x1234;
    gmPlyLandingRequest(p);
    EXPECT_EQ(p->obj.angle[2], c.angle) << c.x << " " << c.left;
  }
}

}  // namespace
