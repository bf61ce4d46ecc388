// The object passes of the map collision on objects moved by the stepper:
// landing, slopes, one-way ground, push-out limits, losing ground, walls,
// ceilings and the carrier rule.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmSolid.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/stages/collBlockWriter.h"
#include "tests/support/writers/stages/courseWriter.h"

using collfix::Block;
using collfix::Map;
using collfix::blockRef;

namespace {

// Cell rows [from, to) of a block full.
Block rows(int from, int to, uint8_t attr = 0, uint8_t angle = 0) {
  Block b;
  for (int i = from * 8; i < to * 8; ++i) {
    b.cells[i] = collfix::cellFull();
    b.attr[i] = attr;
    b.angle[i] = angle;
  }
  return b;
}

class MapCollideTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmMapCollServicesInstall();
    gmGravityAngle = 0;
  }
  void TearDown() override {
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    ObjSysTest::TearDown();
  }
  // Ground from y 256 down over an 8 x 8 map, block column 3 a wall from
  // the top; the given block in block row 4 at column 1.
  void loadGround(const Block& at1 = rows(0, 8)) {
    Map m(8, 8);
    const uint16_t full = m.add(rows(0, 8));
    m.fill(0, 0, 4, 7, 7, blockRef(full));
    m.fill(0, 3, 0, 3, 3, blockRef(full));
    m.set(0, 1, 4, blockRef(m.add(at1)));
    ASSERT_EQ(map.load(m), 0);
  }
  // An object of box (-6, -12, 6, 13) with the default probe bytes.
  static GM_OBJ_WORK* mover(float x, float y, uint32_t moveFlags = 0) {
    GM_OBJ_WORK* o = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    gmObjSetMapBox(o, -6, -12, 6, 13);
    o->pos = {x, y, 0};
    o->prevPos = o->pos;
    o->moveFlags = moveFlags;
    return o;
  }
  // One frame's move by (dx, dy) through the stepper.
  static void move(GM_OBJ_WORK* o, float dx, float dy) {
    o->prevPos = o->pos;
    o->moveDisp = {dx, dy, 0};
    o->pos.x += dx;
    o->pos.y += dy;
    gmObjMapMoveStepped(o);
  }
  // Where such an object rests on the ground at 256: its box bottom (y + 13)
  // in the row just above the surface, where a downward probe reads 0.
  static constexpr float kRestY = 242.0f;
  gmtest::LoadedMap map;
};

TEST_F(MapCollideTest, FallingObjectLandsAndItsFallStops) {
  loadGround();
  GM_OBJ_WORK* o = mover(100, kRestY - 18);
  o->speed.y = 9.5f;
  move(o, 0, 9.5f);
  EXPECT_FALSE(o->moveFlags & kGmMoveGround);
  move(o, 0, 9.5f);
  EXPECT_EQ(o->pos.y, kRestY);
  EXPECT_TRUE(o->moveFlags & kGmMoveGround);
  EXPECT_EQ(o->speed.y, 0.0f);
  move(o, 0, 0);
  EXPECT_EQ(o->pos.y, kRestY);
  EXPECT_TRUE(o->moveFlags & kGmMoveGround);
}

TEST_F(MapCollideTest, GroundAngleIsTakenAtOnceOrApproachedPerStep) {
  loadGround(rows(0, 8, 0, 0x10));  // a surface of angle 0xF000 at block column 1
  GM_OBJ_WORK* at = mover(100, kRestY, kGmMoveGroundSpeed);
  gmMapCollide(at);
  EXPECT_EQ(at->angle[2], 0xF000);
  GM_OBJ_WORK* step = mover(100, kRestY, kGmMoveGroundSpeed | kGmMoveAngleStep);
  gmMapCollide(step);
  EXPECT_EQ(step->angle[2], 0xFF00);
  gmMapCollide(step);
  EXPECT_EQ(step->angle[2], 0xFE00);
  GM_OBJ_WORK* fixed = mover(100, kRestY, kGmMoveGroundSpeed | kGmMoveNoAngle);
  gmMapCollide(fixed);
  EXPECT_EQ(fixed->angle[2], 0);
  GM_OBJ_WORK* without = mover(100, kRestY);
  gmMapCollide(without);
  EXPECT_EQ(without->angle[2], 0);
}

TEST_F(MapCollideTest, OneWayGroundHoldsFromAboveAndLetsThroughFromBelow) {
  // Block column 1: a one-way slab at y 256..264 and nothing below it.
  Map m(8, 8);
  m.set(0, 1, 4, blockRef(m.add(rows(0, 1, 0x01))));
  ASSERT_EQ(map.load(m), 0);
  GM_OBJ_WORK* above = mover(100, 236, kGmMoveFree | kGmMoveNoWalls);
  above->speed.y = 4;
  for (int i = 0; i < 6; ++i) move(above, 0, 4);
  EXPECT_EQ(above->pos.y, kRestY);
  EXPECT_TRUE(above->moveFlags & kGmMoveGround);

  GM_OBJ_WORK* below = mover(100, 272, kGmMoveFree | kGmMoveNoWalls);
  below->speed.y = -4;
  for (int i = 0; i < 10; ++i) move(below, 0, -4);
  EXPECT_EQ(below->pos.y, 232.0f);
  EXPECT_FALSE(below->moveFlags & kGmMoveGround);
}

TEST_F(MapCollideTest, PushOutLimits) {
  loadGround();
  struct Case {
    float deep;
    uint32_t flags;
    float wantY;
  } cases[] = {
      {14, 0, kRestY}, {15, 0, kRestY + 15}, {20, 0, kRestY + 20}, {20, kGmMoveDeep, kRestY},
  };
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = mover(100, kRestY + c.deep, kGmMoveNoWalls | c.flags);
    gmMapCollide(o);
    EXPECT_EQ(o->pos.y, c.wantY) << c.deep << " deep, flags " << c.flags;
    EXPECT_TRUE(o->moveFlags & kGmMoveGround);
  }
}

TEST_F(MapCollideTest, GroundReachIsAtMost11) {
  loadGround();
  struct Case {
    float gap;
    float speedX;
    bool ground;
  } cases[] = {
      {11, 20, true}, {11.5f, 20, false}, {11.5f, 200, false}, {3, 0, true}, {4, 0, false}, {6, 3, true},
      {9.5f, 20, true},  // beyond what the raised feet's search surely covers

  };
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = mover(100, kRestY - c.gap, kGmMoveNoWalls);
    o->moveDisp.x = c.speedX;
    gmMapCollide(o);
    EXPECT_EQ((o->moveFlags & kGmMoveGround) != 0, c.ground) << "gap " << c.gap << " speed " << c.speedX;
    EXPECT_EQ(o->pos.y, c.ground ? kRestY : kRestY - c.gap);
  }
}

// On the special stage the probes reach 16 units, not 24: a solid farther
// than that below the raised foot line is not met, even where the whole
// edge is probed and the landing would be within the ground reach.
TEST_F(MapCollideTest, TheNarrowReachMissesASolidJustBeyondIt) {
  loadGround();
  std::deque<GM_SOLID> solids;
  // A 4-wide plate between the feet of a mover at (100, 150): its raised
  // foot line lies at 157, the plate's top 17 or 16 below it.
  const auto plateBelow = [&](float gap) {
    GM_SOLID& s = solids.emplace_back();
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.owner = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    s.owner->pos = {98, 157 + gap, 0};
    s.width = 4;
    s.height = 8;
    gmSolidListsReset();
    gmSolidRegister(&s);
    gmSolidListSwap();
  };
  struct Case {
    bool narrow;
    float gap;
    bool ground;
  } cases[] = {{true, 17, false}, {true, 16, true}, {false, 17, true}};
  for (const Case& c : cases) {
    if (c.narrow) gmMapCollSetHooks({.specialNarrow = [] { return 1; }});
    plateBelow(c.gap);
    GM_OBJ_WORK* o = mover(100, 150, kGmMoveWholeEdge | kGmMoveNoWalls);
    o->moveDisp.x = 8;  // a ground reach of 11
    gmMapCollide(o);
    gmMapCollSetHooks({});
    EXPECT_EQ((o->moveFlags & kGmMoveGround) != 0, c.ground) << "gap " << c.gap << (c.narrow ? ", narrow" : "");
    EXPECT_EQ(o->pos.y, c.ground ? 150 + c.gap - 6 : 150) << "gap " << c.gap << (c.narrow ? ", narrow" : "");
  }
  gmSolidListsReset();
}

// A step reads open cells from bits made when the map is set up. A map set
// up again in the same file buffers, of the same size and bounds, is read
// from its own bits, even when a larger map set up in between moved them.
TEST_F(MapCollideTest, AMapSetUpAgainInTheSameBuffersIsReadAfresh) {
  const auto loadInPlace = [&](const Map& m) {
    const std::vector<uint8_t> files[5] = {m.layerFile(0), m.layerFile(1), m.attrFile(), m.heightFile(),
                                           m.angleFile()};
    for (int i = 0; i < 5; ++i) {
      map.files[i].reserve(1u << 16);
      map.files[i].assign(files[i].begin(), files[i].end());
    }
    ASSERT_EQ(map.reload(), 0);
  };
  const auto groundAt = [](int w, int h, int row) {
    Map m{uint16_t(w), uint16_t(h)};
    m.fill(0, 0, row, w - 1, h - 1, blockRef(m.add(rows(0, 8))));
    return m;
  };
  const auto standsAt = [&](float y) {
    GM_OBJ_WORK* o = mover(100, y, kGmMoveNoWalls);
    gmMapCollide(o);
    return (o->moveFlags & kGmMoveGround) != 0;
  };
  ASSERT_NO_FATAL_FAILURE(loadInPlace(groundAt(8, 8, 6)));  // ground at 384
  const uint8_t* layer = map.files[0].data();
  EXPECT_FALSE(standsAt(kRestY - 3));
  ASSERT_NO_FATAL_FAILURE(loadInPlace(groundAt(16, 16, 12)));
  ASSERT_NO_FATAL_FAILURE(loadInPlace(groundAt(8, 8, 4)));  // ground at 256
  ASSERT_EQ(map.files[0].data(), layer);
  EXPECT_TRUE(standsAt(kRestY - 3));
}

TEST_F(MapCollideTest, WallContactPushesOutAndCutsTheSpeedRunningIntoIt) {
  loadGround();
  struct Case {
    uint32_t flags;
    float wantSpeedX, wantGroundSpeed;
  } cases[] = {
      {0, 0, 0}, {kGmMoveKeepSpeed, 3, 3}, {kGmMoveKeepX, 3, 0},
  };
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = mover(183, kRestY, c.flags);
    o->speed.x = 3;
    o->groundSpeed = 3;
    move(o, 2, 0);  // the right probes reach x 193, one unit into the wall
    EXPECT_EQ(o->pos.x, 183.0f);
    EXPECT_TRUE(o->moveFlags & kGmMoveWallAhead);
    EXPECT_FALSE(o->moveFlags & kGmMoveWallBehind);
    EXPECT_EQ(o->speed.x, c.wantSpeedX) << c.flags;
    EXPECT_EQ(o->groundSpeed, c.wantGroundSpeed) << c.flags;
  }
  // Facing left, the wall is behind: only a speed toward it is cut.
  GM_OBJ_WORK* back = mover(183, kRestY);
  back->dispFlags |= kGmDispMirrorX;
  back->speed.x = -3;
  move(back, 0, 0);
  EXPECT_TRUE(back->moveFlags & kGmMoveWallBehind);
  EXPECT_EQ(back->speed.x, -3.0f);
  back->speed.x = 3;
  move(back, 0, 0);
  EXPECT_EQ(back->speed.x, 0.0f);
}

// The feet are probed footLift (6) above the box bottom, so that they find a
// surface a little above it, but measure from the box bottom: an object rests
// with its box bottom on what it stands on, and the low wall probes of the
// default probe bytes (4 above the box bottom) stay clear of it. It walks a
// flat run of full blocks, a slope and the top of a plain-box solid (keeping
// its ride link) without wall contact, and real walls still stop it.
TEST_F(MapCollideTest, DefaultWallProbesOfAnObjectOnTheGroundStayClearOfIt) {
  std::deque<GM_SOLID> solids;
  const auto frameSolids = [&] {
    for (GM_SOLID& s : solids) gmSolidRegister(&s);
    gmSolidListSwap();
  };
  const auto standing = [&](float x, float y) {
    GM_OBJ_WORK* o = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    gmObjSetMapBox(o, -6, -12, 6, 13);
    o->pos = {x, y, 0};
    o->moveFlags = kGmMoveGroundSpeed;
    frameSolids();
    move(o, 0, 0);
    return o;
  };
  // Walks right 2 a frame until a wall stops it: every free step is a whole
  // one, on the ground and without contact behind.
  const auto walkToWall = [&](GM_OBJ_WORK* o, int frames, bool* sloped = nullptr) {
    for (int f = 0; f < frames && !(o->moveFlags & kGmMoveWallAhead); ++f) {
      const float x = o->pos.x;
      o->speed.x = o->groundSpeed = 2;
      frameSolids();
      move(o, 2, 0);
      if (sloped) *sloped = *sloped || o->angle[2] == 0xf800;
      ASSERT_TRUE(o->moveFlags & kGmMoveGround) << o->pos.x;
      ASSERT_FALSE(o->moveFlags & kGmMoveWallBehind) << o->pos.x;
      if (!(o->moveFlags & kGmMoveWallAhead)) {
        ASSERT_EQ(o->pos.x, x + 2.0f);
      }
    }
  };
  const auto stopped = [](const GM_OBJ_WORK* o, float x) {
    EXPECT_TRUE(o->moveFlags & kGmMoveWallAhead);
    EXPECT_EQ(o->pos.x, x);  // the right probes reach 8 past x
    EXPECT_EQ(o->speed.x, 0.0f);
    EXPECT_EQ(o->groundSpeed, 0.0f);
  };

  // Full blocks from 256 down, a wall from x 192.
  loadGround();
  GM_OBJ_WORK* flat = standing(100, kRestY);
  EXPECT_TRUE(flat->moveFlags & kGmMoveGround);
  EXPECT_EQ(flat->pos.y, kRestY);
  ASSERT_NO_FATAL_FAILURE(walkToWall(flat, 60));
  stopped(flat, 183);
  EXPECT_EQ(flat->pos.y, kRestY);

  // A plain box 16..176 x 200..216 in the air, and on it a box wall from
  // x 120: the object stands on the top (a plain box meets the probe at its
  // top edge), rides it, and the wall stops it.
  const auto box = [&](float x0, float y0, float x1, float y1) {
    GM_SOLID& s = solids.emplace_back();
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.owner = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    s.owner->pos = {x0, y0, 0};
    s.width = uint16_t(x1 - x0);
    s.height = uint16_t(y1 - y0);
    return &s;
  };
  GM_SOLID* deck = box(16, 200, 176, 216);
  box(120, 150, 136, 200);
  GM_OBJ_WORK* rider = standing(40, 200 - 13);
  ASSERT_TRUE(rider->moveFlags & kGmMoveGround);
  EXPECT_EQ(rider->pos.y, 187.0f);
  ASSERT_NO_FATAL_FAILURE(walkToWall(rider, 60));
  stopped(rider, 112);
  EXPECT_EQ(rider->pos.y, 187.0f);
  EXPECT_TRUE(rider->rideOn == deck->owner->handle);
  EXPECT_TRUE(deck->rider == rider->handle);
  solids.clear();
  frameSolids();

  // A flat run, a slope up and a raised ledge whose side is a wall.
  collfix::Course c(8, 8);
  c.floorAt(0, 256).flatTo(160).slope(0xf800, 96).flatTo(512);
  const float top = c.endY();
  c.box(384, 184, 512, 256);
  ASSERT_EQ(map.load(c.build()), 0);
  GM_OBJ_WORK* o = standing(100, kRestY);
  ASSERT_TRUE(o->moveFlags & kGmMoveGround);
  bool sloped = false;
  ASSERT_NO_FATAL_FAILURE(walkToWall(o, 200, &sloped));
  EXPECT_TRUE(sloped);
  stopped(o, 384 - 9);
  EXPECT_NEAR(o->pos.y, top - 14.0f, 1.0f);  // the box bottom on the surface, in whole units
  GM_OBJ_WORK* onLedge = standing(400, 184 - 14);
  for (int f = 0; f < 20; ++f) {
    onLedge->speed.x = onLedge->groundSpeed = 2;
    move(onLedge, 2, 0);
  }
  EXPECT_EQ(onLedge->pos.x, 440.0f);
  EXPECT_EQ(onLedge->pos.y, 184.0f - 14.0f);
  EXPECT_FALSE(onLedge->moveFlags & (kGmMoveWallAhead | kGmMoveWallBehind));
}

TEST_F(MapCollideTest, CeilingStopsARisingObject) {
  Map m(8, 8);
  m.set(0, 1, 3, blockRef(m.add(rows(0, 1))));  // a ceiling slab at y 192..200
  ASSERT_EQ(map.load(m), 0);
  struct Case {
    float y;
    bool contact;
    float wantY;
  } cases[] = {{212, false, 212}, {210, true, 210}, {208, true, 210}};
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = mover(100, c.y, kGmMoveNoWalls | kGmMoveFree);
    o->speed.y = -3;
    o->moveDisp.y = -3;
    gmMapCollide(o);
    EXPECT_EQ((o->moveFlags & kGmMoveCeiling) != 0, c.contact) << c.y;
    EXPECT_EQ(o->pos.y, c.wantY) << c.y;
    EXPECT_EQ(o->speed.y, c.contact ? 0.0f : -3.0f) << c.y;
  }
}

TEST_F(MapCollideTest, BesideAVerticalCarrierOnlyThePushWithinTheStepIsKept) {
  loadGround();
  GM_OBJ_WORK* carrier = mover(400, 100, kGmMoveNoMap);
  carrier->moveDisp = {0, 2, 0};
  struct Case {
    bool ride;
    float d;
    float wantX;
  } cases[] = {{false, 0, 183}, {true, 0, 185}, {true, 3, 183}, {true, 1.5f, 183}, {true, 0.5f, 185}};
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = mover(185, kRestY, 0);
    if (c.ride) o->rideX = carrier->handle;
    o->moveDisp.x = c.d;
    gmMapCollide(o);
    EXPECT_EQ(o->pos.x, c.wantX) << c.ride << " " << c.d;
  }
}

}  // namespace
