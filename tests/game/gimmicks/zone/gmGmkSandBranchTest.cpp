// The sand branch and the vine in the gimmick test world (no model set: the
// branch counts its rows' frames itself): the starting pose and the pose
// kept over a respawn, the swing with its switch box off, the slide and the
// spray, the hang, the co-op partner's mark, the drop boxes and the tilt
// from the node matrices, and the vine's pull toward its centre.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkSandBranch.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kBranchX = 1000.0f;
constexpr float kBranchY = kGmkStandY - 100.0f;

GmkRec branchRec(uint16_t flags = 0, uint8_t byte11 = 0) {
  GmkRec r;
  r.type = kGmGmkSandBranchType;
  r.x = kBranchX;
  r.y = kBranchY;
  r.flags = flags;
  r.byte11 = byte11;
  return r;
}

class GmkSandBranchTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  static bool poseB(const GM_GMK_SAND_BRANCH* w) { return w->switchBox.xMax <= 0; }
  static GM_GMK_SAND_BRANCH* branch(GM_OBJ_WORK* o) { return o ? gmGmkWork<GM_GMK_SAND_BRANCH>(o) : nullptr; }
  // The lead's attack box touches the switch.
  void touchSwitch(GM_GMK_SAND_BRANCH* w) {
    gmGmkSandBranchSwitchHit(&w->switchBox, &ply[0]->box[kGmPlyBoxAttack]);
  }
};

TEST_F(GmkSandBranchTest, ThePoseComesFromTheFlagOrByte11) {
  struct Case {
    uint16_t flags;
    uint8_t byte11;
    bool poseB;
  };
  begin();
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 2, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.byte11));
    GM_GMK_SAND_BRANCH* w = branch(spawn(branchRec(c.flags, c.byte11)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(poseB(w), c.poseB);
    EXPECT_EQ(w->start, c.poseB ? 90.0f : 0.0f);
    EXPECT_NE(w->switchBox.flags & kGmHitActive, 0u);
    kill(gmObjHandle(gmGmkObj(w)));
  }
  EXPECT_EQ(cues(), std::vector<std::string>(4, "SandBranch01"));
}

TEST_F(GmkSandBranchTest, ASwingTurnsTheSwitchOffArrivesInTheOtherPoseAndSurvivesARespawn) {
  begin();
  GM_OBJ_WORK* o = spawn(branchRec());
  GM_GMK_SAND_BRANCH* w = branch(o);
  ASSERT_NE(w, nullptr);
  restart();
  touchSwitch(w);
  EXPECT_EQ(w->start, 30.0f);
  EXPECT_EQ(w->switchBox.flags & kGmHitActive, 0u);
  EXPECT_EQ(o->word[0].i, 1);
  EXPECT_EQ(byte11(), 2);
  // A second touch while swinging changes nothing.
  touchSwitch(w);
  EXPECT_EQ(w->start, 30.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"SandBranch02"});
  for (int i = 0; i < 100 && w->start == 30.0f; ++i) step();
  EXPECT_TRUE(poseB(w));
  EXPECT_EQ(w->start, 90.0f);
  EXPECT_NE(w->switchBox.flags & kGmHitActive, 0u);
  EXPECT_EQ(o->word[0].i, 0);
  EXPECT_EQ(cues(), (std::vector<std::string>{"SandBranch02", "SandBranch03"}));
  // The rest row repeats without a cue.
  steps(40);
  EXPECT_EQ(w->start, 90.0f);
  EXPECT_EQ(cues().size(), 2u);
  // Culled and back: pose B.
  kill(gmObjHandle(o));
  GM_GMK_SAND_BRANCH* again = branch(respawn());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(poseB(again));
}

TEST_F(GmkSandBranchTest, GroundedPlayersSlideWithOneSprayAndAirborneOnesHang) {
  begin();
  GM_OBJ_WORK* o = spawn(branchRec());
  GM_GMK_SAND_BRANCH* w = branch(o);
  ASSERT_NE(w, nullptr);
  restart();
  GM_HIT_BOX& slide = w->so.box[2];
  GM_HIT_BOX& touch = ply[0]->box[kGmPlyBoxTouch];
  ply[0]->obj.pos = GM_VEC3{kBranchX, kBranchY, 0.0f};
  ply[0]->obj.moveFlags |= kGmMoveGround;
  ply[0]->obj.speed.x = 3.0f;
  gmGmkSandBranchSlideHit(&slide, &touch);
  gmGmkSandBranchSlideHit(&slide, &touch);
  const std::string slideLine = "ply barHang 0 6 16640 " + gmkFmt(kBranchY + 24.0f) + " " +
                                gmkFmt(kBranchX - 96.0f) + " " + gmkFmt(kBranchX + 96.0f);
  EXPECT_EQ(lines("ply"), (std::vector<std::string>{slideLine, slideLine}));
  EXPECT_EQ(cues(), std::vector<std::string>{"SandBranch04"});
  // The spray ends with the slide's speed, and gives its cue player back.
  const int busy = cuePlayersInUse();
  ply[0]->obj.speed.x = 0.0f;
  steps(2);
  EXPECT_EQ(cuePlayersInUse(), busy - 1);
  // Off the branch's side while sliding on it: let go.
  restart();
  ply[0]->obj.pos.x = kBranchX - 200.0f;
  gmGmkSandBranchSlideHit(&slide, &touch);
  EXPECT_EQ(lines("ply"), (std::vector<std::string>{"ply land 0", "ply changeState 0 0"}));
  // Airborne: no slide; the hang box hangs him.
  restart();
  ply[0]->state = 17;
  ply[0]->obj.pos.x = kBranchX;
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  gmGmkSandBranchSlideHit(&slide, &touch);
  EXPECT_TRUE(lines("ply").empty());
  GM_HIT_BOX& hang = w->so.box[0];
  gmGmkSandBranchHangHit(&hang, &touch);
  const float barY = kBranchY - 16.0f - float(touch.yMin) + 1.0f;
  EXPECT_EQ(lines("ply"), std::vector<std::string>{"ply barHang 0 6 -32768 " + gmkFmt(barY) + " " +
                                                   gmkFmt(kBranchX - 16.0f) + " " + gmkFmt(kBranchX + 16.0f)});
  // A grounded player never hangs.
  restart();
  ply[0]->obj.moveFlags |= kGmMoveGround;
  gmGmkSandBranchHangHit(&hang, &touch);
  EXPECT_TRUE(lines("ply").empty());
  ply[0]->state = 0;
  ply[0]->holder = {};
}

TEST_F(GmkSandBranchTest, ALinkedPlayerOnlyMarksTheOther) {
  begin();
  GM_GMK_SAND_BRANCH* w = branch(spawn(branchRec()));
  ASSERT_NE(w, nullptr);
  restart();
  ply[1]->mode |= 0x400u;
  ply[1]->obj.pos = GM_VEC3{kBranchX, kBranchY, 0.0f};
  ply[1]->obj.moveFlags |= kGmMoveGround;
  gmGmkSandBranchSlideHit(&w->so.box[2], &ply[1]->box[kGmPlyBoxTouch]);
  ply[1]->obj.moveFlags &= ~kGmMoveGround;
  ply[0]->mode &= ~0x40000u;
  gmGmkSandBranchHangHit(&w->so.box[0], &ply[1]->box[kGmPlyBoxTouch]);
  EXPECT_NE(ply[0]->mode & 0x40000u, 0u);
  EXPECT_TRUE(lines("ply").empty());
  EXPECT_TRUE(cues().empty());
  ply[1]->mode &= ~0x400u;
  ply[0]->mode &= ~0x40000u;
}

TEST_F(GmkSandBranchTest, DropBoxesAndTheTiltFollowTheNodes) {
  begin();
  GM_GMK_SAND_BRANCH* w = branch(spawn(branchRec()));
  ASSERT_NE(w, nullptr);
  // Node 76 40 right of and 30 below the origin (drawing y is upward);
  // node 75 level with it.
  w->node[1].m[12] = kBranchX + 40.0f;
  w->node[1].m[13] = -(kBranchY + 30.0f);
  w->node[2].m[12] = kBranchX - 40.0f;
  w->node[2].m[13] = -kBranchY;
  // The tip's x axis leans: asin(0.6) as an angle.
  w->node[0].m[0] = 0.8f;
  w->node[0].m[1] = -0.6f;
  step();
  EXPECT_NE(w->dropA.flags & kGmHitActive, 0u);
  EXPECT_EQ(w->dropA.xMin, 36);
  EXPECT_EQ(w->dropA.xMax, 52);
  EXPECT_EQ(w->dropA.yMin, 0);
  EXPECT_EQ(w->dropA.yMax, 30);
  EXPECT_EQ(w->dropB.flags & kGmHitActive, 0u);
  EXPECT_EQ(w->tilt, uint16_t(gmGmkAsinAngle(0.6f)));
  EXPECT_GT(w->tilt, 0x1A00);
  // The drop boxes take a player only in a rest pose or already hanging.
  GM_HIT_BOX& touch = ply[0]->box[kGmPlyBoxTouch];
  EXPECT_EQ(gmGmkSandBranchDropAccept(&w->dropA, &touch), 1);
  gmGmkSandBranchSwingAB(w);
  EXPECT_EQ(gmGmkSandBranchDropAccept(&w->dropA, &touch), 0);
  ply[0]->state = 161;
  EXPECT_EQ(gmGmkSandBranchDropAccept(&w->dropA, &touch), 1);
  ply[0]->state = 0;
}

TEST_F(GmkSandBranchTest, TheVinePullsAJumperTowardItsCentreOnce) {
  begin();
  GmkRec r;
  r.type = kGmGmkSandVineType;
  r.x = kBranchX;
  r.y = kBranchY;
  GM_OBJ_WORK* v = spawn(r);
  ASSERT_NE(v, nullptr);
  restart();
  GM_HIT_BOX& box = gmStageObj(v)->box[2];
  ply[0]->obj.pos = GM_VEC3{kBranchX + 6.0f, kBranchY + 40.0f, 0.0f};
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  ply[0]->obj.rideDisp = GM_VEC3{};
  gmGmkSandBranchHangHit(&box, &ply[0]->box[kGmPlyBoxTouch]);
  EXPECT_EQ(ply[0]->obj.rideDisp.x, -3.0f);
  EXPECT_EQ(ply[0]->state, 161);
  gmGmkSandBranchHangHit(&box, &ply[0]->box[kGmPlyBoxTouch]);
  EXPECT_EQ(ply[0]->obj.rideDisp.x, -3.0f);
  EXPECT_EQ(lines("ply barHang").size(), 2u);
  ply[0]->obj.rideDisp = GM_VEC3{};
}

}  // namespace
}  // namespace gmktest
