// The avalanche in the gimmick test world: the trigger and where it brings
// the avalanche in, the pulses and the shake, the chase speeds, the fall-in
// and the leave, the catch; the slabs' boards, the throw off the last slab,
// the co-op mark, the board's rocking and flight, the rumble sound, and the
// collision shapes taken from the stage's archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkAvalanche.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

class GmkAvalancheTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
    steps(3);  // the camera settles on the lead
  }
  GM_OBJ_WORK* make(uint16_t type, float x, float y = kGmkStandY, bool runTime = false) {
    restart();
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = y;
    return spawn(r, runTime);
  }
  static float camX() { return gmCameraGet(gmObjSys.camIndex)->eye.x; }
  static float half() { return gmCameraViewWidth() / 2.0f; }
  // A touch of the object's third box by the player, as the hit pass gives it.
  void touch(GM_OBJ_WORK* o, int slot) {
    GM_HIT_BOX other{};
    other.owner = &ply[slot]->obj;
    GM_HIT_BOX& own = gmStageObj(o)->box[2];
    own.onDefence(&own, &other);
  }
  // The exit's release, carried out by the registry.
  void released() {
    gmGmkAvalancheRelease();
    for (int i = 0; i < 40 && gmModelSetRelease() != 1; ++i) step();
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
  // The boards under a rider: effect objects with the rider as parent and
  // the plain draw.
  static std::vector<GM_OBJ_WORK*> boardsOf(const GM_OBJ_WORK* rider) {
    std::vector<GM_OBJ_WORK*> v;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmEffKind && o->parent == rider->handle && o->draw == gmGmkDefaultDraw) v.push_back(o);
    return v;
  }
};

TEST_F(GmkAvalancheTest, ChaseSpeedsByDistanceAndLeadSpeed) {
  const struct {
    float behind, lead, speed;
  } cases[] = {
      {300.0f, 12.0f, 44.0f}, {150.0f, 12.0f, 16.0f}, {50.0f, 12.0f, 13.0f},
      {300.0f, 0.0f, 32.0f},  {150.0f, 10.0f, 10.0f}, {50.0f, 6.0f, 6.0f},
      {220.0f, 12.0f, 16.0f}, {96.0f, 12.0f, 13.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gmGmkAvalancheChaseSpeed(1000.0f - c.behind, 1000.0f, c.lead), c.speed) << c.behind << " " << c.lead;
}

TEST_F(GmkAvalancheTest, TheTriggerBringsTheAvalancheInOnlyWhileNoneLives) {
  const float left = camX() - half() - 128.0f;
  const struct {
    const char* name;
    float x;
    bool spawns, released;
  } cases[] = {
      {"passed by the view", left, true, true},
      {"not yet passed", left + 1.0f, false, false},
      {"right of the view", camX() + half(), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* t = make(kGmGmkAvalancheTriggerType, c.x);
    ASSERT_NE(t, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(t);
    touch(t, 0);
    EXPECT_EQ(t->word[0].u, 0x1u);
    steps(2);
    EXPECT_EQ(gmGmkAvalancheLive() != nullptr, c.spawns);
    EXPECT_EQ(gmObjGet(h) == nullptr, c.released);
    // A trigger that brought the avalanche in never comes back.
    if (c.released) {
      EXPECT_EQ(recordBack(), !c.spawns);
    }
    kill(h);
    if (GM_GMK_AVALANCHE* a = gmGmkAvalancheLive()) kill(gmObjHandle(&a->so.obj));
  }
  // With an avalanche alive (brought in by a first trigger) a touch does
  // not arm a second one.
  GM_OBJ_WORK* t = make(kGmGmkAvalancheTriggerType, left);
  touch(t, 1);
  EXPECT_EQ(t->word[0].u, 0x2u);
  steps(2);
  GM_GMK_AVALANCHE* live = gmGmkAvalancheLive();
  ASSERT_NE(live, nullptr);
  GM_OBJ_WORK* t2 = make(kGmGmkAvalancheTriggerType, camX());
  const GM_OBJ_HANDLE h2 = gmObjHandle(t2);
  touch(t2, 0);
  EXPECT_EQ(gmGmkWork<GM_GMK_AVALANCHE_TRIGGER>(t2)->state, nullptr);
  steps(2);
  EXPECT_NE(gmObjGet(h2), nullptr);
  EXPECT_EQ(gmGmkAvalancheLive(), live);
  kill(h2);
  kill(gmObjHandle(&live->so.obj));
  EXPECT_EQ(gmGmkAvalancheLive(), nullptr);
}

// Without a current camera an armed trigger has nothing to read: it waits.
TEST_F(GmkAvalancheTest, NoCameraNoAvalanche) {
  GM_OBJ_WORK* t = make(kGmGmkAvalancheTriggerType, camX() - half() - 200.0f);
  ASSERT_NE(t, nullptr);
  touch(t, 0);
  const int32_t cam = gmObjSys.camIndex;
  gmObjSys.camIndex = -1;
  step();
  gmObjSys.camIndex = cam;
  EXPECT_EQ(gmGmkAvalancheLive(), nullptr);
  kill(gmObjHandle(t));
}

TEST_F(GmkAvalancheTest, PulsesComeFasterAndStrongerAndTheCameraShakes) {
  GM_OBJ_WORK* o = make(kGmGmkAvalancheType, 2000.0f, 400.0f, true);
  ASSERT_NE(o, nullptr);
  auto* w = gmGmkWork<GM_GMK_AVALANCHE>(o);
  // Held in place: only the pulses and the shake run.
  w->state = nullptr;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  std::vector<int> pulses;
  uint16_t weak = 0, strong = 0;
  for (int f = 1; f <= 470; ++f) {
    step();
    if (f == 1) {
      EXPECT_EQ(gmCameraShakeState.disp.y, 8.0f);
      EXPECT_FLOAT_EQ(gmCameraShakeState.step.y, 8.0f / 30.0f);
    }
    if (w->pulseCounter == 0) pulses.push_back(f);
    if (f == 92) weak = motors(0).low;
    if (f == 442) strong = motors(0).low;
  }
  EXPECT_EQ(pulses, (std::vector<int>{90, 170, 240, 300, 350, 390, 420, 440, 455, 470}));
  EXPECT_EQ(weak, 0x2000);
  EXPECT_EQ(strong, 0x4000);
  EXPECT_EQ(count(cues(), "Avalanche01"), 1);
  kill(gmObjHandle(o));
}

TEST_F(GmkAvalancheTest, FallsInChasesOnTheGroundThenLeaves) {
  GM_OBJ_WORK* o = make(kGmGmkAvalancheType, 200.0f, kGmkStandY - 60.0f, true);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->moveFlags & kGmMoveNoMap);
  for (int i = 0; i < 60 && !(o->moveFlags & kGmMoveGroundSpeed); ++i) step();
  ASSERT_TRUE(o->moveFlags & kGmMoveGroundSpeed);
  EXPECT_FALSE(o->moveFlags & kGmMoveGravity);
  // Along the ground after the players.
  const float landed = o->pos.x;
  steps(3);
  EXPECT_GT(o->pos.x, landed);
  // Off the ground with the lead above it: it leaves, falling.
  put(0, o->pos.x, o->pos.y - 400.0f);
  o->pos.y -= 200.0f;
  steps(3);
  EXPECT_EQ(o->moveFlags & 0x190u, 0x190u);
  put(0, 600.0f);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  o->moveFlags &= ~kGmMoveGravity;
  o->speed = GM_VEC3{};
  steps(2);
  EXPECT_NE(gmObjGet(h), nullptr);
  o->pos.y = -gmCameraGet(gmObjSys.camIndex)->eye.y + 1501.0f;
  steps(2);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkAvalancheTest, ARiderOrPusherIsKilled) {
  GM_OBJ_WORK* o = make(kGmGmkAvalancheType, 2000.0f, 400.0f, true);
  ASSERT_NE(o, nullptr);
  touch(o, 0);
  EXPECT_TRUE(lines("ply kill").empty());
  ply[0]->obj.rideOn = o->handle;
  touch(o, 0);
  ply[0]->obj.rideOn = {};
  ply[1]->obj.rideX = o->handle;
  touch(o, 1);
  ply[1]->obj.rideX = {};
  EXPECT_EQ(lines("ply kill"), (std::vector<std::string>{"ply kill 0", "ply kill 1"}));
  kill(gmObjHandle(o));
}

TEST_F(GmkAvalancheTest, StandingOnASlabBoardsTheRiderOnce) {
  GM_OBJ_WORK* s = make(kGmGmkAvalancheSlabType, 700.0f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gmGmkAvalancheSlabCount(), 1);
  // Without the shapes of a build the slab has no solid.
  EXPECT_EQ(gmStageObj(s)->solid.owner, nullptr);
  GM_HIT_BOX other{};
  other.owner = &ply[0]->obj;
  GM_HIT_BOX& own = gmStageObj(s)->box[2];
  EXPECT_EQ(own.accept(&own, &other), 1);
  touch(s, 0);
  EXPECT_TRUE(lines("ply avalancheRide").empty());
  ply[0]->obj.rideOn = s->handle;
  touch(s, 0);
  touch(s, 0);
  EXPECT_EQ(lines("ply avalancheRide").size(), 1u);
  EXPECT_EQ(lines("eff z 8").size(), 1u);
  ASSERT_EQ(boardsOf(&ply[0]->obj).size(), 1u);
  // On a board, only the last slab accepts the rider.
  EXPECT_EQ(own.accept(&own, &other), 0);
  // The board rocks while the rider leans, up to 30 degrees.
  ply[0]->motion = 33;
  std::vector<int16_t> angles;
  GM_OBJ_WORK* board = boardsOf(&ply[0]->obj)[0];
  for (int f = 0; f < 18; ++f) {
    step();
    angles.push_back(int16_t(board->angle[0]));
  }
  EXPECT_EQ(angles[0], 364);
  EXPECT_EQ(angles[14], 5460);
  EXPECT_EQ(angles[15], 5461);
  EXPECT_EQ(angles[16], 5461 - 364);
  // Off the board it flies away and is gone after 151 frames.
  const GM_OBJ_HANDLE bh = gmObjHandle(board);
  ply[0]->state = 0;
  ply[0]->obj.rideOn = {};
  steps(150);
  EXPECT_NE(gmObjGet(bh), nullptr);
  steps(4);
  EXPECT_EQ(gmObjGet(bh), nullptr);
  kill(gmObjHandle(s));
  settlePlayers();
}

TEST_F(GmkAvalancheTest, ACarriedPairOnlyMarksItsLead) {
  GM_OBJ_WORK* s = make(kGmGmkAvalancheSlabType + 1, 700.0f);
  ASSERT_NE(s, nullptr);
  ply[1]->mode |= 0x400;
  ply[1]->obj.rideOn = s->handle;
  touch(s, 1);
  EXPECT_TRUE(ply[1]->mode & 0x40000);
  EXPECT_TRUE(lines("ply avalancheRide").empty());
  ply[1]->mode &= ~0x40400u;
  ply[1]->obj.rideOn = {};
  kill(gmObjHandle(s));
}

TEST_F(GmkAvalancheTest, TheLastSlabThrowsItsRiderOff) {
  const float sx = 700.0f;
  GM_OBJ_WORK* s = make(kGmGmkAvalancheSlabType + 2, sx);
  ASSERT_NE(s, nullptr);
  const struct {
    const char* name;
    int32_t state;
    float dx, vx, vy;
    const char* line;
    float wantVx, wantVy, exitWord;
  } cases[] = {
      {"on the board past 72", 158, 73.0f, 5.0f, -1.0f, "ply changeState 0 16", 5.0f, -1.0f, 0.0f},
      {"on the board short of it", 158, 72.0f, 5.0f, -1.0f, nullptr, 5.0f, -1.0f, 0.0f},
      {"crashed past 96", 159, 97.0f, 5.0f, -1.0f, nullptr, 0.0f, 4.0f, 1.0f},
      {"crashed short of it", 159, 90.0f, 5.0f, -1.0f, nullptr, 4.6f, -0.6f, 0.0f},
      {"crashed and slow", 159, 90.0f, 2.1f, 1.9f, nullptr, 2.0f, 2.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ply[0]->state = c.state;
    ply[0]->reaction[0] = 0.0f;
    put(0, sx + c.dx);
    ply[0]->obj.speed = GM_VEC3{c.vx, c.vy, 0.0f};
    touch(s, 0);
    EXPECT_EQ(lines("ply changeState").size(), c.line ? 1u : 0u);
    EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, c.wantVx);
    EXPECT_FLOAT_EQ(ply[0]->obj.speed.y, c.wantVy);
    EXPECT_EQ(ply[0]->reaction[0], c.exitWord);
  }
  ply[0]->state = 0;
  put(0, 600.0f);
  kill(gmObjHandle(s));
}

TEST_F(GmkAvalancheTest, TheRumbleLivesWhileSlabsDo) {
  const int base = cuePlayersInUse();
  GM_OBJ_WORK* a = make(kGmGmkAvalancheSlabType, 700.0f);
  GM_OBJ_WORK* b = make(kGmGmkAvalancheSlabFlatType, 800.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gmGmkAvalancheSlabCount(), 2);
  EXPECT_EQ(cuePlayersInUse(), base + 1);
  // The flat slab takes no part in hits and has no solid.
  EXPECT_FALSE(gmStageObj(b)->box[2].flags & kGmHitActive);
  kill(gmObjHandle(a));
  steps(3);
  EXPECT_EQ(cuePlayersInUse(), base + 1);
  kill(gmObjHandle(b));
  steps(3);
  EXPECT_EQ(gmGmkAvalancheSlabCount(), 0);
  EXPECT_EQ(cuePlayersInUse(), base);
}

// The shapes of the stage's collision archive: the avalanche's body (entry
// 0) and three pairs (1-2, 3-4, 5-6); a shape too short for its solid is
// left out, and that solid with it.
TEST_F(GmkAvalancheTest, ShapesFromTheCollisionArchive) {
  auto bytes = [](size_t n) { return std::vector<uint8_t>(n, 0x20); };
  const struct {
    const char* name;
    size_t pair2Heights;
    bool slabSolid;
  } cases[] = {{"whole", 8 * 14 * 64, true}, {"pair 2 short", 8 * 14 * 64 - 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KybArchive arc;
    const size_t sizes[7] = {72 * 40 * 64, 12 * 22 * 64, 12 * 22, 16 * 18 * 64, 16 * 18, c.pair2Heights, 8 * 14};
    for (int i = 0; i < 7; ++i) arc.members.push_back({.name = "COL" + std::to_string(i), .data = bytes(sizes[i])});
    place(kGmGmkAvalancheColSlot, kybWrite(arc));
    gmGmkAvalancheBuild();
    GM_OBJ_WORK* s0 = make(kGmGmkAvalancheSlabType, 700.0f);
    GM_OBJ_WORK* s1 = make(kGmGmkAvalancheSlabType + 1, 900.0f);
    GM_OBJ_WORK* av = make(kGmGmkAvalancheType, 3000.0f, 400.0f, true);
    ASSERT_NE(s0, nullptr);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(gmStageObj(s0)->solid.owner != nullptr, c.slabSolid);
    EXPECT_NE(gmStageObj(s1)->solid.owner, nullptr);
    EXPECT_EQ(gmStageObj(s1)->solid.width, 128);
    EXPECT_NE(gmStageObj(av)->solid.owner, nullptr);
    EXPECT_EQ(gmStageObj(av)->solid.boxLeft, -320);
    for (GM_OBJ_WORK* o : {s0, s1, av}) kill(gmObjHandle(o));
    released();
  }
  // A block the relocation refuses leaves every solid off.
  place(kGmGmkAvalancheColSlot, std::vector<uint8_t>(64, 0xFF));
  gmGmkAvalancheBuild();
  GM_OBJ_WORK* s = make(kGmGmkAvalancheSlabType + 1, 900.0f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gmStageObj(s)->solid.owner, nullptr);
  kill(gmObjHandle(s));
  released();
}

}  // namespace
}  // namespace gmktest
