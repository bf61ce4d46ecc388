// The wall-run ramp and area, and the roll areas: when and with which
// geometry they hand the player over, called as the hit pass and the
// object step call them, with the player's entries recorded.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkRollArea.h"
#include "game/gimmicks/course/gmGmkWallRun.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kAt = 1000.0f;

class GmkWallRunTest : public GmkWorld {
 protected:
  // Begins the world and then replaces seven of the recording player entries with ones that write
  // their arguments too, so the tests can compare the geometry handed over as plain text.
  void SetUp() override {
    GmkWorld::SetUp();
    begin();
    GM_GMK_PLY e = gmkRecordingPly();
    e.wallEnter = [](GM_PLY_WORK* p, GM_OBJ_WORK*, float len, float x, float y, int32_t left, int32_t keep) {
      gmkPlyLine("wallEnter", p,
                 gmkFmt(len) + " " + gmkFmt(x) + " " + gmkFmt(y) + " " + std::to_string(left) + " " + std::to_string(keep));
    };
    e.wallRun = [](GM_PLY_WORK* p, GM_OBJ_WORK*, float l, float r, float t, float b) {
      gmkPlyLine("wallRun", p, gmkFmt(l) + " " + gmkFmt(r) + " " + gmkFmt(t) + " " + gmkFmt(b));
    };
    e.wallLeave = [](GM_PLY_WORK* p, GM_OBJ_WORK*, float len, float x, float t, float b, int32_t left) {
      gmkPlyLine("wallLeave", p,
                 gmkFmt(len) + " " + gmkFmt(x) + " " + gmkFmt(t) + " " + gmkFmt(b) + " " + std::to_string(left));
    };
    e.rollForce = [](GM_PLY_WORK* p) { gmkPlyLine("rollForce", p); };
    e.rollForceSlow = [](GM_PLY_WORK* p) { gmkPlyLine("rollForceSlow", p); };
    e.rollLeave = [](GM_PLY_WORK* p) { gmkPlyLine("rollLeave", p); };
    e.rollLeaveAir = [](GM_PLY_WORK* p, float vx, float vy) { gmkPlyLine("rollLeaveAir", p, gmkFmt(vx) + " " + gmkFmt(vy)); };
    gmGmkPlySet(e);
  }
  // The four bytes of the record: signed left and top offsets from (kAt, kAt), then unsigned width
  // and height.
  GM_OBJ_WORK* make(uint16_t type, uint16_t flags, int8_t p6, int8_t p7, uint8_t p8, uint8_t p9) {
    GmkRec r;
    r.type = type;
    r.x = kAt;
    r.y = kAt;
    r.flags = flags;
    r.p[0] = uint8_t(p6);
    r.p[1] = uint8_t(p7);
    r.p[2] = p8;
    r.p[3] = p9;
    return spawn(r);
  }
  // Player `slot` at (x, y) with ground speed s, grounded or not, in state.
  GM_PLY_WORK* at(int slot, float x, float y, float s, bool ground, int32_t state) {
    GM_PLY_WORK* p = ply[slot];
    put(slot, x, y);
    p->obj.groundSpeed = s;
    p->obj.moveFlags = ground ? (p->obj.moveFlags | kGmMoveGround) : (p->obj.moveFlags & ~kGmMoveGround);
    p->state = state;
    return p;
  }
  static GM_HIT_BOX* touch(GM_PLY_WORK* p) { return &p->box[kGmPlyBoxTouch]; }
};

// The enter function is called directly with the ramp's box and the player's touch box. No frame
// runs in between, so it sees exactly the speed and ground bit that at() has set.
TEST_F(GmkWallRunTest, RampEntryNeedsTheMinimumSpeedOnTheGroundInItsDirection) {
  GM_OBJ_WORK* right = make(kGmGmkWallRampType, 0, -16, -16, 64, 32);
  // 0x1 makes the ramp lead left and 0x2 keeps the speed; they come back as the last two numbers
  // of the recorded line.
  GM_OBJ_WORK* left = make(kGmGmkWallRampType, 0x1 | 0x2, -16, -16, 64, 32);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(left, nullptr);
  // Read from the player, so the cases sit right at the limit whatever its value is.
  const float t = ply[0]->runThreshold[1];
  // With a threshold of 0 the case just below it would be a backward speed and would no longer
  // test the limit.
  ASSERT_GT(t, 0.0f);
  struct Case {
    const char* what;
    GM_OBJ_WORK* ramp;
    int slot;
    float s;
    bool ground;
    std::vector<std::string> lines;
  };
  // Length, x, y, left, keep. The rectangle starts at 1000 - 16 = 984 and is 64 long, so the
  // rightward ramp hands over its left edge, 984, and the leftward one its right edge, 984 + 64 =
  // 1048.
  const std::string enterRight = "64 984 984 0 0", enterLeft = "64 1048 984 1 1";
  const Case cases[] = {
      {"standing still", right, 0, 0.0f, true, {}},
      {"just below the minimum", right, 0, t - 0.01f, true, {}},
      {"exactly the minimum", right, 0, t, true, {"ply wallEnter 0 " + enterRight}},
      {"in the air", right, 0, t + 1.0f, false, {}},
      {"the partner like the lead", right, 1, t + 1.0f, true, {"ply wallEnter 1 " + enterRight}},
      {"leftward ramp, moving right", left, 0, t, true, {}},
      {"leftward ramp, keep-speed flag", left, 0, -t, true, {"ply wallEnter 0 " + enterLeft}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    GM_PLY_WORK* p = at(c.slot, kAt, kAt, c.s, c.ground, 0);
    gmGmkWallRampEnterHit(&gmStageObj(c.ramp)->box[2], touch(p));
    EXPECT_EQ(lines("ply"), c.lines);
  }
}

TEST_F(GmkWallRunTest, RampExitOnlyAgainstTheRampFromTheWall) {
  GM_OBJ_WORK* right = make(kGmGmkWallRampType, 0, -16, -16, 64, 32);
  GM_OBJ_WORK* left = make(kGmGmkWallRampType, 0x1, -16, -16, 64, 32);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(left, nullptr);
  // The exit box begins where the ramp ends, at -16 + 64 = 48.
  EXPECT_EQ(gmStageObj(right)->box[0].xMin, 48);
  // Mirrored for the leftward ramp: the exit box ends at the ramp's left edge.
  EXPECT_EQ(gmStageObj(left)->box[0].xMax, -16);
  struct Case {
    const char* what;
    GM_OBJ_WORK* ramp;
    float s;
    int32_t state;
    std::vector<std::string> lines;
  };
  // State 149 is the one taken as being on the wall. The lines give length, x, top, bottom and
  // left: x is the ramp's far end, 1048 to the right or 984 to the left, and the height of 32 runs
  // from 984 to 1016. Speed 0 counts as neither direction.
  const Case cases[] = {
      {"back down the right ramp", right, -3.0f, 149, {"ply wallLeave 0 64 1048 984 1016 0"}},
      {"stopped on the wall", right, 0.0f, 149, {}},
      {"moving up the ramp", right, 3.0f, 149, {}},
      {"not on the wall", right, -3.0f, 0, {}},
      {"back down the left ramp", left, 3.0f, 149, {"ply wallLeave 0 64 984 984 1016 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    GM_PLY_WORK* p = at(0, kAt, kAt, c.s, false, c.state);
    gmGmkWallRampLeaveHit(&gmStageObj(c.ramp)->box[0], touch(p));
    EXPECT_EQ(lines("ply"), c.lines);
  }
  // The players belong to the world, so the wall state is taken off before it is torn down.
  ply[0]->state = 0;
}

TEST_F(GmkWallRunTest, AreaAcceptsWallRunnersInsideAndHandsOnItsBounds) {
  // The wall area counts its bytes double: -10 and 20 give x from 1000 - 20 to 1000 + 20, and -20
  // and 40 give y from 960 to 1040.
  GM_OBJ_WORK* area = make(kGmGmkWallAreaType, 0, -10, -20, 20, 40);
  ASSERT_NE(area, nullptr);
  GM_HIT_BOX* own = &gmStageObj(area)->box[2];
  struct Case {
    float x, y;
    int32_t state;
    int accept;
  };
  // Both corners are accepted, so the bounds are inclusive; half a unit further out is refused,
  // and so is the neighbouring state 148 in the very middle.
  const Case cases[] = {{kAt, kAt, 149, 1},       {kAt - 20.0f, kAt - 40.0f, 149, 1}, {kAt + 20.0f, kAt + 40.0f, 149, 1},
                        {kAt + 20.5f, kAt, 149, 0}, {kAt, kAt - 40.5f, 149, 0},         {kAt, kAt, 148, 0}};
  for (const Case& c : cases) {
    GM_PLY_WORK* p = at(0, c.x, c.y, 5.0f, false, c.state);
    EXPECT_EQ(gmGmkWallAreaAccept(own, touch(p)), c.accept) << c.x << " " << c.y << " " << c.state;
  }
  restart();
  // The partner is used here, so the slot in the recorded line shows that the player touching the
  // area is handed over and not simply the lead.
  gmGmkWallAreaHit(own, touch(at(1, kAt, kAt, 5.0f, false, 149)));
  EXPECT_EQ(lines("ply"), (std::vector<std::string>{"ply wallRun 1 980 1020 960 1040"}));
  ply[0]->state = ply[1]->state = 0;
}

// The two area functions are called by hand for one player at a time. A case is the position,
// state, ground bit, stage flags and status at the call, and the exact lines the call may record.
TEST_F(GmkWallRunTest, RollAreasStartAndEndTheLeadsForcedRoll) {
  GM_OBJ_WORK* start = make(kGmGmkRollAreaStartType, 0, -8, -8, 16, 16);
  GM_OBJ_WORK* slow = make(kGmGmkRollAreaStartType, 0x1, -8, -8, 16, 16);
  GM_OBJ_WORK* stop = make(kGmGmkRollAreaEndType, 0, -8, -8, 16, 16);
  GM_OBJ_WORK* stopSpin = make(kGmGmkRollAreaEndType, 0x1, -8, -8, 16, 16);
  for (GM_OBJ_WORK* o : {start, slow, stop, stopSpin}) {
    ASSERT_NE(o, nullptr);
    o->main2 = nullptr;  // run by hand below
  }
  struct Case {
    const char* what;
    GM_OBJ_WORK* area;
    float x;
    int32_t state;
    bool ground;
    uint32_t stageFlags, status;
    std::vector<std::string> lines;
  };
  // These bytes count once: -8 and 16 reach to 1008, which is still inside, while 1008.5 is not.
  // States 123, 124 and 125 are used as rolling ones; the end areas act on them and leave state 0
  // alone.
  const Case cases[] = {
      {"inside, on the edge", start, kAt + 8.0f, 0, true, 0, 0, {"ply rollForce 0"}},
      {"just outside", start, kAt + 8.5f, 0, true, 0, 0, {}},
      {"slow variant", slow, kAt, 0, true, 0, 0, {"ply rollForceSlow 0"}},
      {"no restart while rolling", start, kAt, 124, true, 0, 0, {}},
      {"carried by the partner", start, kAt, 0, true, 0, kGmPlyStCarried, {}},
      {"stage flag 0x200", start, kAt, 0, true, 0x200, 0, {}},
      {"stage flag 0x40000", stop, kAt, 123, true, 0x40000, 0, {}},
      {"end on the ground", stop, kAt, 123, true, 0, 0, {"ply rollLeave 0"}},
      {"end as the plain spin", stopSpin, kAt, 125, true, 0, 0, {"ply changeState 0 10"}},
      {"end in the air", stop, kAt, 124, false, 0, 0, {"ply rollLeaveAir 0 2 -1"}},
      {"end does nothing to a player not rolling", stop, kAt, 0, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_PLY_WORK* p = at(0, c.x, kAt, 0.0f, c.ground, c.state);
    // The air exit hands on this speed, which is where the 2 and -1 in its line come from.
    p->obj.speed = GM_VEC3{2.0f, -1.0f, 0.0f};
    // Not 0, so that the check below can tell a cleared hold from one left alone.
    p->spinHold = 5.0f;
    // Cleared before the case's own bits go in, or the carried case would block all those after
    // it.
    p->status = (p->status & ~kGmPlyStCarried) | c.status;
    // The mask is 0x40000 and 0x200 together, the two stage flags under test.
    gmStageFlags = (gmStageFlags & ~0x40200u) | c.stageFlags;
    restart();
    (c.area == start || c.area == slow ? gmGmkRollAreaStart : gmGmkRollAreaEnd)(c.area);
    EXPECT_EQ(lines("ply"), c.lines);
    // Picks out the one case that ends a roll on the ground by the plain end area; the blocked and
    // idle cases record no line.
    if (c.area == stop && c.ground && c.lines.size() == 1) {
      EXPECT_EQ(p->spinHold, 0.0f);
    }
  }
  gmStageFlags &= ~0x40200u;
  ply[0]->status &= ~kGmPlyStCarried;
  // The partner is never tested: inside with the lead away, nothing.
  at(0, 600.0f, kGmkStandY, 0.0f, true, 0);
  // Right in the middle of the start area, so his position gives no reason for the empty record.
  at(1, kAt, kAt, 0.0f, true, 0);
  restart();
  gmGmkRollAreaStart(start);
  EXPECT_EQ(lines("ply"), std::vector<std::string>{});
  ply[0]->state = ply[1]->state = 0;
}

}  // namespace
}  // namespace gmktest
