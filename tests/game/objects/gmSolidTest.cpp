// Solids: registration and the two lists, the probe with its ride links,
// height profiles (mirrored too) and turned boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmSolid.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/stages/collBlockWriter.h"

namespace {

class SolidTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmSolidListsReset();
  }
  void TearDown() override {
    gmSolidListsReset();
    ObjSysTest::TearDown();
  }
  static GM_OBJ_WORK* object(float x, float y) {
    GM_OBJ_WORK* o = gmObjCreate(0x1000, 4, 0, sizeof(GM_OBJ_WORK));
    o->pos = {x, y, 0};
    return o;
  }
  // A 32 x 16 box at (100, 200)..(132, 216) owned by a new object.
  GM_SOLID* box(uint32_t flags = 0) {
    GM_SOLID& s = solids.emplace_back();
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.owner = object(116, 208);
    s.boxLeft = -16;
    s.boxTop = -8;
    s.width = 32;
    s.height = 16;
    s.flags = flags;
    return &s;
  }
  // A 16 x 8 height profile at (100, 200)..(116, 208), registered; `angles` may be null.
  GM_SOLID* profileBox(uint16_t* heights, uint8_t* angles) {
    GM_SOLID* s = box();
    s->width = 16;
    s->height = 8;
    s->boxLeft = 0;
    s->boxTop = 0;
    s->heights = heights;
    s->angles = angles;
    s->flags = kGmSolidHeightsBorrowed | (angles ? kGmSolidAnglesBorrowed : 0u);
    s->owner->pos = {100, 200, 0};
    gmSolidRegister(s);
    return s;
  }
  static float probe(GM_OBJ_WORK* o, float x, float y, uint16_t dir, int link = 1, uint16_t* angle = nullptr,
                     uint32_t* attr = nullptr) {
    GM_MAP_PROBE p{x, y, angle, attr, 0, dir};
    return gmSolidProbe(o, &p, link);
  }
  std::deque<GM_SOLID> solids;  // stays in place as it grows
};

TEST_F(SolidTest, RegistrationFillsTheWorldBoxAndTheListsTakeTurns) {
  GM_SOLID* s = box();
  s->owner->dispFlags = kGmDispMirrorX;
  s->offset[0] = 4;
  s->baseAngle = 0x100;
  s->owner->angle[2] = 0x20;
  s->owner->moveAngle = 0x3;
  gmSolidRegister(s);
  EXPECT_EQ(s->pos[0], 120.0f);
  EXPECT_EQ(s->left, -16);  // -(32 + -16)
  EXPECT_EQ(s->top, -8);
  EXPECT_EQ(s->worldLeft, 104.0f);
  EXPECT_EQ(s->worldRight, 136.0f);
  EXPECT_EQ(s->worldBottom, 216.0f);
  EXPECT_TRUE(s->flags & kGmSolidMirroredX);
  EXPECT_EQ(s->angle, 0x123);
  EXPECT_EQ(gmSolidRegisteredCount(), 1);
  EXPECT_EQ(gmSolidActiveCount(), 0);
  gmSolidListSwap();
  EXPECT_EQ(gmSolidActiveCount(), 1);
  EXPECT_EQ(gmSolidRegisteredCount(), 0);

  // Absolute position, own mirror flags without owner, kept angle.
  GM_SOLID* abs = box(kGmSolidAbsolute | kGmSolidKeepAngle);
  abs->offset[0] = 10;
  abs->angle = 0x777;
  gmSolidRegister(abs);
  EXPECT_EQ(abs->pos[0], 10.0f);
  EXPECT_EQ(abs->angle, 0x777);
  GM_SOLID* free = box(kGmSolidMirrorY);
  free->owner = nullptr;
  gmSolidRegister(free);
  EXPECT_TRUE(free->flags & kGmSolidMirroredY);
  EXPECT_EQ(free->top, -8);  // -(16 + -8)
}

TEST_F(SolidTest, The145thRegistrationAndKilledOwnersAreIgnored) {
  GM_SOLID* killed = box();
  killed->owner->flags |= kGmObjKill;
  gmSolidRegister(killed);
  killed->owner->flags = (killed->owner->flags & ~kGmObjKill) | kGmObjKillNext;
  gmSolidRegister(killed);
  EXPECT_EQ(gmSolidRegisteredCount(), 0);
  killed->owner->flags &= ~kGmObjKillNext;
  GM_SOLID* one = box();
  for (int i = 0; i < 145; ++i) gmSolidRegister(one);
  EXPECT_EQ(gmSolidRegisteredCount(), 144);
}

TEST_F(SolidTest, PausedMergeKeepsPausedSolidsWithoutDuplicates) {
  GM_SOLID* paused = box();
  GM_SOLID* running = box();
  running->owner->flags |= kGmObjCollidePaused;
  gmSolidRegister(paused);
  gmSolidRegister(running);
  gmSolidListSwap();
  for (int frame = 0; frame < 3; ++frame) {
    gmSolidRegister(running);
    gmSolidListMergePaused();
    ASSERT_EQ(gmSolidActiveCount(), 2);
    EXPECT_EQ(gmSolidActive(0), paused);
    EXPECT_EQ(gmSolidActive(1), running);
  }
  // A destroyed owner's solid leaves both lists.
  gmSolidRegister(running);
  gmSolidListsForget(running->owner);
  EXPECT_EQ(gmSolidRegisteredCount(), 0);
  EXPECT_EQ(gmSolidActiveCount(), 1);
}

// A solid switched off by clearing its owner stays listed until the lists
// turn; when its object goes before that, the solid (freed with the object)
// must leave the lists all the same, or the next probe reads freed memory.
TEST_F(SolidTest, SolidsSwitchedOffLeaveTheListsWithTheirObject) {
  GM_SOLID* owned = box();
  GM_OBJ_WORK* holder = owned->owner;
  GM_SOLID* own = box();  // the object's own solid, registered without owner
  GM_OBJ_WORK* other = own->owner;
  other->mapColl = own;
  own->owner = nullptr;
  GM_SOLID* kept = box();
  gmSolidRegister(owned);
  gmSolidRegister(own);
  gmSolidRegister(kept);
  gmSolidListSwap();
  gmSolidRegister(owned);
  owned->owner = nullptr;
  gmSolidListsForget(holder);
  gmSolidListsForget(other);
  other->mapColl = nullptr;
  EXPECT_EQ(gmSolidRegisteredCount(), 0);
  ASSERT_EQ(gmSolidActiveCount(), 1);
  EXPECT_EQ(gmSolidActive(0), kept);
}

// A solid whose owner moved is registered again while it is still active,
// after probes have found the solids near them: a probe at its new place
// must meet it however far it went (a fast platform under a player), and a
// probe at the place it left must not.
TEST_F(SolidTest, AnActiveSolidRegisteredAgainIsFoundAtItsNewPlace) {
  struct Move {
    float dx, dy;
    uint32_t flags;
  } moves[] = {
      {3, 0, 0},   {0, -5, 0},   {40, 0, 0},   {-90, 0, 0},  {0, 70, 0},
      {300, 0, 0}, {0, -500, 0}, {5000, 4000, 0}, {200, 0, kGmSolidTurned},
  };
  for (const Move& m : moves) {
    gmSolidListsReset();
    GM_SOLID* far = box();  // keeps another solid in the lists
    far->owner->pos = {1000, 1000, 0};
    GM_SOLID* s = box(m.flags);
    s->owner->angle[2] = m.flags & kGmSolidTurned ? 0x100 : 0;
    gmSolidRegister(far);
    gmSolidRegister(s);
    gmSolidListSwap();
    GM_OBJ_WORK* o = object(0, 0);
    EXPECT_LT(probe(o, 116, 199, kGmDirDown, 0), 2.0f);  // the slots are made here
    s->owner->pos.x += m.dx;
    s->owner->pos.y += m.dy;
    gmSolidRegister(s);
    const float x = 116 + m.dx;
    const float y = 199 + m.dy;
    const float want = m.flags & kGmSolidTurned ? probe(o, x, y, kGmDirDown, 0) : 1.0f;
    EXPECT_LT(want, 2.0f) << m.dx << "," << m.dy;
    GM_OBJ_WORK* rider = object(0, 0);
    EXPECT_EQ(probe(rider, x, y, kGmDirDown, 1), want) << m.dx << "," << m.dy;
    EXPECT_TRUE(rider->rideOn == s->owner->handle) << m.dx << "," << m.dy;
    EXPECT_TRUE(s->rider == rider->handle) << m.dx << "," << m.dy;
    if (std::fabs(m.dx) > 60 || std::fabs(m.dy) > 60) { EXPECT_EQ(probe(o, 116, 199, kGmDirDown, 0), 24.0f); }
  }
}

TEST_F(SolidTest, ProbeDistancesByDirection) {
  GM_SOLID* s = box();
  gmSolidRegister(s);
  gmSolidListSwap();
  GM_OBJ_WORK* o = object(0, 0);
  struct Case {
    float x, y;
    uint16_t dir;
    float want;
  } cases[] = {
      {90, 208, kGmDirRight, 10},  {77, 208, kGmDirRight, 23},  {75, 208, kGmDirRight, 24},  // 25 away: not measured
      {100, 208, kGmDirRight, 0},  {110, 208, kGmDirRight, -10}, {140, 208, kGmDirLeft, 8},
      {116, 190, kGmDirDown, 10},  {116, 205, kGmDirDown, -5},   {116, 230, kGmDirUp, 14},
      {116, 190, kGmDirUp, 24},    {90, 200, kGmDirRight, 24},   // on the top edge line: not inside
      {60, 208, kGmDirRight, 24},
  };
  for (const Case& c : cases) EXPECT_EQ(probe(o, c.x, c.y, c.dir, 0), c.want) << c.x << "," << c.y << " " << c.dir;
  // Its own solid is never met.
  EXPECT_EQ(probe(s->owner, 116, 190, kGmDirDown, 0), 24.0f);
  // From exactly the left edge of a solid moving left: a push.
  s->owner->moveDisp.x = -1;
  EXPECT_EQ(probe(o, 100, 208, kGmDirRight, 0), -1.0f);
  EXPECT_EQ(probe(o, 132, 208, kGmDirLeft, 0), 0.0f);
  s->owner->moveDisp.x = 1;
  EXPECT_EQ(probe(o, 132, 208, kGmDirLeft, 0), -1.0f);
  // Disabled, ownerless and layer-bound solids.
  s->flags |= kGmSolidDisabled;
  EXPECT_EQ(probe(o, 116, 190, kGmDirDown, 0), 24.0f);
  s->flags = kGmSolidLayerBound;
  EXPECT_EQ(probe(o, 116, 190, kGmDirDown, 0), 10.0f);
  o->flags |= kGmObjLayer1;
  EXPECT_EQ(probe(o, 116, 190, kGmDirDown, 0), 24.0f);
}

TEST_F(SolidTest, ProbesSetRideLinksAndRegistrationDropsStaleOnes) {
  GM_SOLID* s = box();
  s->attribute = 0x04;
  gmSolidRegister(s);
  gmSolidListSwap();
  GM_OBJ_WORK* o = object(0, 0);
  uint32_t attr = 0;
  EXPECT_EQ(probe(o, 116, 199, kGmDirDown, 1, nullptr, &attr), 1.0f);  // standing: within 1
  EXPECT_TRUE(o->rideOn == s->owner->handle);
  EXPECT_TRUE(s->rider == o->handle);
  EXPECT_EQ(attr, 0x04u);
  EXPECT_FALSE(o->rideX);
  EXPECT_EQ(probe(o, 98, 208, kGmDirRight, 1), 2.0f);
  EXPECT_FALSE(o->rideX);
  EXPECT_EQ(probe(o, 101, 208, kGmDirRight, 1), -1.0f);
  EXPECT_TRUE(o->rideX == s->owner->handle);
  EXPECT_TRUE(s->pusher == o->handle);
  // Not a landing probe, or two units above: no rider.
  GM_OBJ_WORK* p = object(0, 0);
  probe(p, 116, 198, kGmDirDown, 1);
  EXPECT_FALSE(p->rideOn);
  // A link that no longer holds is dropped at registration.
  o->rideOn = {};
  gmSolidRegister(s);
  EXPECT_FALSE(s->rider);
  EXPECT_TRUE(s->pusher == o->handle);
  o->rideX = {};
  gmSolidRegister(s);
  EXPECT_FALSE(s->pusher);
  // An object that asks for no links leaves the solid's alone.
  GM_OBJ_WORK* q = object(0, 0);
  q->flags |= kGmObjNoSolidLink;
  probe(q, 116, 199, kGmDirDown, 1);
  EXPECT_TRUE(q->rideOn == s->owner->handle);
  EXPECT_FALSE(s->rider);
  // A point raised 6 above the object's foot stands by the foot's distance.
  for (const float y : {193.0f, 192.0f}) {
    GM_OBJ_WORK* lifted = object(0, 0);
    GM_MAP_PROBE raised{116, y, nullptr, nullptr, 0, kGmDirDown};
    EXPECT_EQ(gmSolidProbe(lifted, &raised, 1, 6.0f), 200.0f - y);
    EXPECT_EQ(lifted->rideOn == s->owner->handle, y == 193.0f) << y;
  }
}

// A collision step skips a plain box the box distance reads 24 or more for:
// the probe must then give 24 and write no output and no link, whatever the
// point, direction, foot lift and owner's motion.
TEST_F(SolidTest, APlainBoxReadFromTwentyFourOrMoreLeavesTheProbeAlone) {
  GM_SOLID* s = box();
  s->attribute = 0x04;
  gmSolidRegister(s);
  gmSolidListSwap();
  GM_OBJ_WORK* o = object(0, 0);
  int near = 0;
  for (const float moving : {0.0f, -1.0f, 1.0f}) {
    s->owner->moveDisp = {moving, 0.0f, 0.0f};
    for (const float lift : {0.0f, 6.0f}) {
      for (uint16_t dir = 0; dir < 4; ++dir) {
        for (float y = 170; y <= 246; y += 1.5f) {
          for (float x = 70; x <= 162; x += 1.5f) {
            o->rideOn = o->rideX = {};
            uint16_t angle = 0x1234;
            uint32_t attr = 0x80;
            GM_MAP_PROBE p{x, y, &angle, &attr, 0, dir};
            const float d = gmSolidProbe(o, &p, 1, lift);
            const bool far = !(gmSolidBoxDistance(s, x, y, dir) < 24.0f);
            near += !far;
            if (far) {
              ASSERT_EQ(d, 24.0f) << x << "," << y << " " << dir;
              ASSERT_TRUE(angle == 0x1234 && attr == 0x80 && !o->rideOn && !o->rideX) << x << "," << y << " " << dir;
            } else {
              ASSERT_LT(d, 24.0f) << x << "," << y << " " << dir;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(near, 0);
}

TEST_F(SolidTest, HeightProfilesAndTheirMirrors) {
  // Two cells side by side: x extents +12 and -12, y extents 32 and +8.
  std::vector<uint16_t> heights =
      collfix::profileHeights({collfix::cellUniform(12, 32), collfix::cellUniform(-12, 8)});
  uint8_t angles[2] = {0x10, 0x20};
  GM_SOLID* s = profileBox(heights.data(), angles);
  uint16_t angle = 0;
  EXPECT_EQ(gmSolidProfileExtentX(s, 101, 201, 0, &angle, nullptr), 3.0f);
  EXPECT_EQ(angle, 0x1000);
  EXPECT_EQ(gmSolidProfileExtentX(s, 109, 201, 0, nullptr, nullptr), -3.0f);
  EXPECT_EQ(gmSolidProfileExtentY(s, 101, 201, 0, nullptr, nullptr), 8.0f);
  EXPECT_EQ(gmSolidProfileExtentY(s, 116, 201, 0, nullptr, nullptr), 0.0f);  // outside
  // Mirrored in x: the cells swap and x values v become v + 32 (v <= 0) or v - 32.
  s->owner->dispFlags = kGmDispMirrorX;
  gmSolidRegister(s);
  EXPECT_EQ(s->worldLeft, 84.0f);
  EXPECT_EQ(gmSolidProfileExtentX(s, 85, 201, 0, &angle, nullptr), 5.0f);  // -12 + 32
  EXPECT_EQ(angle, uint16_t(-0x2000));
  EXPECT_EQ(gmSolidProfileExtentX(s, 93, 201, 0, nullptr, nullptr), -5.0f);  // 12 - 32
  EXPECT_EQ(gmSolidProfileExtentY(s, 93, 201, 0, nullptr, nullptr), 8.0f);   // 32 stays
  // Mirrored in y: y values turn.
  s->owner->dispFlags = kGmDispMirrorY;
  gmSolidRegister(s);
  EXPECT_EQ(gmSolidProfileExtentY(s, 109, 195, 0, nullptr, nullptr), -6.0f);  // 8 - 32
  // The profile is searched like the map: from 3 above the top, down.
  s->owner->dispFlags = 0;
  gmSolidRegister(s);
  gmSolidListSwap();
  GM_OBJ_WORK* o = object(0, 0);
  GM_MAP_PROBE p{101, 197, nullptr, nullptr, 0, kGmDirDown};
  EXPECT_EQ(gmSolidProfileSearch(&p, s), 2.0f);
  EXPECT_EQ(gmSolidProbe(o, &p, 0), 2.0f);
  s->heights = nullptr;
  s->angles = nullptr;
}

// A probe whose cell and two cells ahead all lie outside the profile's box
// reads three empty cells: the distance past them, measured in the
// profile's own cells, and nothing written.
TEST_F(SolidTest, AProfileOffTheProbesLineReadsThreeEmptyCells) {
  std::vector<uint16_t> heights = collfix::profileHeights({collfix::cellFull(), collfix::cellFull()});
  GM_SOLID* s = profileBox(heights.data(), nullptr);
  const struct {
    float x, y;
    uint16_t dir;
    float distance;
  } cases[] = {
      {90.0f, 197.5f, kGmDirDown, 18.5f},    // beside the box: 8 - 5.5 + 16
      {120.0f, 203.0f, kGmDirUp, 20.0f},     // beside, up: 3 + 1 + 16
      {104.0f, 180.25f, kGmDirDown, 19.75f},  // above, the third cell still short of the top
      {104.0f, 209.0f, kGmDirDown, 23.0f},    // below, going away
      {75.0f, 204.0f, kGmDirRight, 17.0f},    // to the left, the third cell short of the side
      {141.5f, 204.0f, kGmDirLeft, 18.5f},    // to the right: 1.5 + 1 + 16
  };
  for (const auto& c : cases) {
    uint16_t angle = 0x1234;
    uint32_t attr = 0x55;
    GM_MAP_PROBE p{c.x, c.y, &angle, &attr, 0, c.dir};
    EXPECT_EQ(gmSolidProfileSearch(&p, s), c.distance) << c.x << ", " << c.y << " dir " << c.dir;
    EXPECT_EQ(angle, 0x1234);
    EXPECT_EQ(attr, 0x55u);
  }
  s->heights = nullptr;
}

// Only the second cell ahead lies inside the profile: the search still
// reads it and meets the full cell there, one unit short of its side.
TEST_F(SolidTest, AProfileMetOnlyByTheSecondCellAheadIsFound) {
  std::vector<uint16_t> heights = collfix::profileHeights({collfix::cellFull(), collfix::cellFull()});
  GM_SOLID* s = profileBox(heights.data(), nullptr);  // (100, 200)..(116, 208)
  const struct {
    float x, y;
    uint16_t dir;
    float distance;
  } cases[] = {
      {104.0f, 184.25f, kGmDirDown, 14.75f},  // top at 200: 200 - 184.25 - 1
      {104.0f, 223.5f, kGmDirUp, 15.5f},      // bottom at 208
      {84.5f, 204.0f, kGmDirRight, 14.5f},    // left at 100
      {131.0f, 204.0f, kGmDirLeft, 15.0f},    // right at 116
  };
  for (const auto& c : cases) {
    GM_MAP_PROBE p{c.x, c.y, nullptr, nullptr, 0, c.dir};
    float missed = 0.0f;
    EXPECT_FALSE(gmSolidProfileMissed(s, c.x, c.y, c.dir, &missed)) << c.x << ", " << c.y << " dir " << c.dir;
    EXPECT_EQ(gmSolidProfileSearch(&p, s), c.distance) << c.x << ", " << c.y << " dir " << c.dir;
  }
  s->heights = nullptr;
}

TEST_F(SolidTest, TurnedSolidsAndTheSolidsOnlyProbes) {
  GM_SOLID* s = box(kGmSolidTurned | kGmSolidNoOwnerAngle);
  // A 32 x 32 square centred on its owner at (116, 208).
  s->boxTop = -16;
  s->height = 32;
  GM_OBJ_WORK* o = object(0, 0);
  const float half = 16.0f;
  struct Case {
    uint16_t angle;
    float wantDown;  // from 30 above the centre
  } cases[] = {{0, 30 - half}, {0x4000, 30 - half}, {0x2000, 30 - half * std::sqrt(2.0f)}, {0x1000, 0}};
  for (const Case& c : cases) {
    s->baseAngle = c.angle;
    gmSolidRegister(s);
    gmSolidListSwap();
    uint16_t angle = 0;
    GM_MAP_PROBE p{116, 178, &angle, nullptr, 0, kGmDirDown};
    const float d = gmSolidProbe(o, &p, 0);
    if (c.angle == 0x1000) {
      // A corner-side face: between the flat and the corner distance.
      EXPECT_GT(d, 30 - half * std::sqrt(2.0f));
      EXPECT_LT(d, 30 - half);
    } else {
      EXPECT_NEAR(d, c.wantDown, 0.01) << c.angle;
    }
    EXPECT_NEAR(gmSolidProbeB(&p), d, 0.01);
  }
  // Probe A measures a turned solid as a plain box around the turned point.
  s->baseAngle = 0x2000;
  gmSolidRegister(s);
  gmSolidListSwap();
  GM_MAP_PROBE p{116, 178, nullptr, nullptr, 0, kGmDirDown};
  float tx = 116, ty = 178;
  float dx = tx - 116, dy = ty - 208;
  gmRotate2DTo(uint16_t(-0x2000), dx, dy, &dx, &dy);
  const float plain = (208 - 16) - (208 + dy);
  EXPECT_NEAR(gmSolidProbeA(&p), std::fabs(dx) < 16 ? plain : 24.0f, 0.01);
  // Beyond the side the ray leaves from: not met.
  GM_MAP_PROBE below{116, 260, nullptr, nullptr, 0, kGmDirDown};
  EXPECT_EQ(gmSolidProbeB(&below), 24.0f);
}

}  // namespace

namespace {

// What a probe leaves behind: its answer, outputs and every ride link.
struct ProbeOutcome {
  float d;
  uint16_t angle;
  uint32_t attr;
  GM_OBJ_HANDLE rideX, rideOn;
  std::vector<uint32_t> links;  // rider and pusher of each solid
  bool operator==(const ProbeOutcome& o) const {
    return std::memcmp(&d, &o.d, sizeof d) == 0 && angle == o.angle && attr == o.attr && rideX == o.rideX &&
           rideOn == o.rideOn && links == o.links;
  }
};

}  // namespace

// The solids near a probe are found through the slots (gmSolidProbe) and
// through the solids near a step's box (gmSolidsNear, gmSolidProbeAmong):
// over random worlds of solids of every kind, some moved and registered
// again after the slots were made, both give what a plain walk over the
// whole list gives, bit for bit, links included.
TEST_F(SolidTest, TheIndexedSearchesAgreeWithAPlainWalkOverTheList) {
  std::vector<uint16_t> heights = collfix::profileHeights(
      {collfix::cellFull(), collfix::cellFrom([](int qx, int qy) { return qy >= 31 - qx; }),
       collfix::cellFrom([](int, int qy) { return qy >= 12; }), collfix::cellUniform(-12, 8)});
  uint8_t angles[4] = {0x00, 0x20, 0x00, 0x40};
  constexpr int kMost = 52;  // the test pool holds 64 tasks
  for (int i = 0; i < kMost; ++i) box();
  const uint32_t madeFlags = solids[0].owner->flags;
  std::vector<GM_OBJ_WORK*> probers{object(0, 0), object(0, 0), solids[0].owner};
  probers[1]->flags |= kGmObjLayer1;
  probers[1]->moveFlags |= 0x10;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 r(seed);
    gmSolidListsReset();
    const int n = 1 + int(r() % (seed % 4 == 0 ? kMost : 24));
    const float spread = seed % 3 == 0 ? 120.0f : 600.0f;
    for (int i = 0; i < n; ++i) {
      GM_SOLID* s = &solids[size_t(i)];
      GM_OBJ_WORK* owner = s->owner;
      std::memset(static_cast<void*>(s), 0, sizeof *s);
      s->owner = owner;
      owner->flags = madeFlags;
      owner->dispFlags = 0;
      owner->angle[2] = 0;
      owner->pos = {float(r() % 1000) * spread / 1000.0f, float(r() % 1000) * spread / 2000.0f, 0};
      s->width = uint16_t(8 * (1 + r() % 2));
      s->height = uint16_t(8 * (1 + r() % 2));
      s->boxLeft = int16_t(-int(r() % 20));
      s->boxTop = int16_t(-int(r() % 20));
      switch (r() % 8) {
        case 0: s->flags = kGmSolidTurned; owner->angle[2] = uint16_t(r()); break;
        case 1:
          s->heights = heights.data();
          s->angles = angles;
          s->width = 16;
          s->height = 16;
          s->flags = kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed | (r() % 2 ? kGmSolidTurned : 0);
          owner->angle[2] = uint16_t(r() % 3 == 0 ? r() : 0);
          break;
        case 2: s->flags = kGmSolidLayerBound; owner->flags |= r() % 2 ? kGmObjLayer1 : 0; break;
        case 3: s->flags = kGmSolidDisabled; break;
        default: break;
      }
      if (r() % 4 == 0) owner->dispFlags = r() % 2 ? kGmDispMirrorX : kGmDispMirrorY;
      s->attribute = uint16_t(r() % 16);
      gmSolidRegister(s);
      if (r() % 6 == 0) gmSolidRegister(s);  // listed twice: both places move with it
    }
    gmSolidListSwap();
    GM_MAP_PROBE first{0, 0, nullptr, nullptr, 0, kGmDirDown};
    gmSolidProbe(probers[0], &first, 0);  // the slots are made
    for (int i = 0; i < n; ++i) {
      if (r() % 3) continue;  // the rest move and register again
      GM_OBJ_WORK* owner = solids[size_t(i)].owner;
      owner->pos.x += float(int(r() % 400) - 200) * (r() % 4 == 0 ? 1.0f : 0.1f);
      owner->pos.y += float(int(r() % 200) - 100) * 0.1f;
      gmSolidRegister(&solids[size_t(i)]);
    }
    // The plain walk: every listed solid, its reach worked out at the point.
    const int active = gmSolidActiveCount();
    std::vector<GM_SOLID_REACH> all(static_cast<size_t>(active));
    for (int i = 0; i < active; ++i) all[size_t(i)] = {gmSolidActive(i), i, true, false, 0, 0, 0, 0};
    for (int k = 0; k < 300; ++k) {
      GM_OBJ_WORK* o = probers[r() % probers.size()];
      const GM_SOLID& near = solids[r() % size_t(n)];
      const float x = near.pos[0] + float(int(r() % 1200) - 600) * 0.1f;
      const float y = near.pos[1] + float(int(r() % 1200) - 600) * 0.1f;
      const uint16_t dir = uint16_t(r() % 4);
      const uint16_t flags = uint16_t(r() % 2);
      const int link = int(r() % 2);
      const float lift = r() % 3 == 0 ? 4.0f : 0.0f;
      o->moveAngle = uint16_t(r() % 4 == 0 ? r() : 0);
      auto run = [&](auto search) {
        for (GM_SOLID& s : solids) s.rider = s.pusher = {};
        o->rideX = o->rideOn = {};
        ProbeOutcome out{0, 0x1234, 0x40, {}, {}, {}};
        GM_MAP_PROBE p{x, y, &out.angle, &out.attr, flags, dir};
        out.d = search(&p);
        out.rideX = o->rideX;
        out.rideOn = o->rideOn;
        for (const GM_SOLID& s : solids) {
          out.links.push_back(s.rider.id);
          out.links.push_back(s.pusher.id);
        }
        return out;
      };
      const ProbeOutcome plain =
          run([&](GM_MAP_PROBE* p) { return gmSolidProbeAmong(o, p, link, lift, all.data(), active); });
      const ProbeOutcome slots = run([&](GM_MAP_PROBE* p) { return gmSolidProbe(o, p, link, lift); });
      EXPECT_TRUE(slots == plain) << "seed " << seed << " probe " << k << ": " << slots.d << " against " << plain.d;
      GM_SOLID_REACH found[32];
      const float bx = x - float(r() % 16);
      const float by = y - float(r() % 16);
      const int count = gmSolidsNear(o, bx, by, bx + 16.0f, by + 16.0f, found, 32);
      if (count < 0) continue;
      const ProbeOutcome among =
          run([&](GM_MAP_PROBE* p) { return gmSolidProbeAmong(o, p, link, lift, found, count); });
      EXPECT_TRUE(among == plain) << "seed " << seed << " probe " << k << ": " << among.d << " against " << plain.d;
    }
  }
  for (GM_SOLID& s : solids) {
    s.heights = nullptr;
    s.angles = nullptr;
  }
}
