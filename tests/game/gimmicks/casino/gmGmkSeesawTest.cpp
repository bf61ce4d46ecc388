// Seesaws in the gimmick test world: the group's shared angle, the catch of
// a falling lead (not of a rising one), the tilt under the stick with its
// cue, the group tilting together, the roll off an end, and the crossing of
// a path with the board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkSeesaw.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSawX = 1000.0f;
constexpr float kSawY = kGmkStandY - 100.0f;

GmkRec sawRec(int t, int8_t group, float x = kSawX) {
  GmkRec r;
  r.type = uint16_t(kGmGmkSeesawType + t);
  r.x = x;
  r.y = kSawY;
  r.flags = 0x800;  // never culled: the players stand elsewhere
  r.p[0] = uint8_t(group);
  return r;
}

class GmkSeesawTest : public GmkWorld {
 protected:
  // The lead falling through the level board's surface (29 above the pivot)
  // at x this frame.
  void fallOnto(float x) {
    GM_OBJ_WORK& o = ply[0]->obj;
    o.prevPos = GM_VEC3{x, kSawY - 40.0f, o.pos.z};
    o.pos = GM_VEC3{x, kSawY - 20.0f, o.pos.z};
    o.moveFlags |= 0x10u;
    o.speed = GM_VEC3{0.0f, 2.0f, 0.0f};
  }
  static GM_GMK_SEESAW* saw(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SEESAW>(o); }
};

TEST_F(GmkSeesawTest, APlacedSeesawTakesItsGroupsAngle) {
  begin(31);
  GM_OBJ_WORK* first = spawn(sawRec(1, 3));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(saw(first)->angle, 0x1200);
  EXPECT_EQ(gmGmkSeesawShared.angle[3], 0x1200) << "the first of a group sets its angle";
  GM_OBJ_WORK* second = spawn(sawRec(2, 3, kSawX + 300.0f));
  EXPECT_EQ(saw(second)->angle, 0x1200) << "not its own rest angle";
  EXPECT_EQ(saw(second)->restAngle, -0x1200);
  EXPECT_EQ(gmGmkSeesawShared.liveCount[3], 2);
  // Groups outside 0..15 are held to them.
  EXPECT_EQ(saw(spawn(sawRec(0, -3, kSawX - 300.0f)))->group, 0);
  EXPECT_EQ(saw(spawn(sawRec(0, 40, kSawX - 600.0f)))->group, 15);
  // With none ridden, the second turns back to its own rest after the hold.
  steps(60 + 36 + 2);
  EXPECT_EQ(saw(second)->angle, -0x1200);
  kill(gmObjHandle(second));
  EXPECT_EQ(gmGmkSeesawShared.liveCount[3], 1);
}

TEST_F(GmkSeesawTest, CatchesTheFallingLeadAndTiltsTheGroupUnderTheStick) {
  begin(31);
  GM_OBJ_WORK* o = spawn(sawRec(0, 2));
  GM_OBJ_WORK* mate = spawn(sawRec(0, 2, kSawX + 300.0f));
  GM_OBJ_WORK* other = spawn(sawRec(1, 0, kSawX - 300.0f));
  ASSERT_NE(o, nullptr);
  // A rising lead passes through.
  fallOnto(kSawX);
  ply[0]->obj.speed.y = -2.0f;
  step();
  EXPECT_TRUE(lines("ply seesawCatch").empty());
  fallOnto(kSawX);
  step();
  EXPECT_EQ(lines("ply seesawCatch"), std::vector<std::string>{"ply seesawCatch 0"});
  EXPECT_EQ(gmObjGet(gmGmkSeesawShared.ridden), o);
  EXPECT_FLOAT_EQ(saw(o)->boardPos, 0.0f);
  // Full stick: 256 a frame, level to the limit in 18 frames, the cue on
  // the first turning frame and every 8th.
  gGmkStick = 0x8000;
  std::vector<int16_t> angles;
  for (int f = 0; f < 18; ++f) {
    ply[0]->obj.prevPos = ply[0]->obj.pos;
    step();
    angles.push_back(saw(o)->angle);
    EXPECT_EQ(saw(mate)->angle, saw(o)->angle) << f;
  }
  EXPECT_EQ(angles.front(), 256);
  EXPECT_EQ(angles.back(), kGmGmkSeesawLimit);
  EXPECT_EQ(angles[16], 0x1100);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Seesaw", "Seesaw", "Seesaw"}));
  EXPECT_EQ(saw(other)->angle, 0x1200) << "another group keeps its angle";
  // The ball rolls downhill: the player's speed points to the board point.
  EXPECT_GT(saw(o)->boardSpeed, 0.0f);
  // Off the right end, almost at rest: it leaves at 0.25.
  gGmkStick = 0;
  saw(o)->angle = 0;
  saw(o)->boardPos = 55.99f;
  saw(o)->boardSpeed = 0.02f;
  step();
  EXPECT_EQ(lines("ply seesawRelease"), std::vector<std::string>{"ply seesawRelease 0 0.25 0"});
  EXPECT_EQ(gmObjGet(gmGmkSeesawShared.ridden), nullptr);
  EXPECT_EQ(gmGmkSeesawShared.riddenGroup, kGmGmkSeesawNoGroup);
  settlePlayers();
}

TEST_F(GmkSeesawTest, CrossingOfThePathWithTheBoard) {
  struct Case {
    const char* what;
    float px, py, dx, dy;
    int16_t a;
    float x, y;
  };
  const Case cases[] = {
      {"vertical path", 10, 50, 0, 4, 0x2000, 10, 10},  // 45 degrees through (0, 0)
      {"horizontal path", 10, 5, 3, 0, 0x2000, 5, 5},
      {"horizontal path, level board", 10, 5, 3, 0, 0, 10, 5},
      {"parallel path", 7, 100, 2, 2, 0x2000, 7, 7},
      {"crossing", 0, 10, 1, -1, 0x2000, 5, 5},
  };
  for (const Case& c : cases) {
    float x = 0.0f, y = 0.0f;
    gmGmkSeesawCrossing(c.px, c.py, c.dx, c.dy, 0.0f, 0.0f, c.a, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-3) << c.what;
    EXPECT_NEAR(y, c.y, 1e-3) << c.what;
  }
}

}  // namespace
}  // namespace gmktest
