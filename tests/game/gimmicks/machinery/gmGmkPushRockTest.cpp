// The pushable rock in the gimmick test world: the push side by the record
// flags, the bounce of a jump into it, the wobble, the roll away from the
// lead through its three speeds, the ride and its pulses, the partner's
// short ride, and the walls that stop only the fast states. The player's
// push step is the player's: here its calls into the rock are made
// directly.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkPushRock.h"
#include "game/manager/play/gmPadVib.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plAudio.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kPushRockX = 1000.0f;
// The rock's centre: its map box reaches 16 down, onto the floor.
constexpr float kPushRockY = kGmkFloorY - 16.0f;

GmkRec rockRec(uint16_t flags = 0) {
  GmkRec r;
  r.type = kGmGmkPushRockType;
  r.x = kPushRockX;
  r.y = kPushRockY;
  r.flags = flags;
  return r;
}

class GmkPushRockTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  GM_GMK_PUSH_ROCK* rock(uint16_t flags = 0) {
    GM_OBJ_WORK* o = spawn(rockRec(flags));
    return o ? gmGmkWork<GM_GMK_PUSH_ROCK>(o) : nullptr;
  }
  // The lead stands away at x; the rock rolls from its push to fast.
  GM_GMK_PUSH_ROCK* fastRock(float leadX) {
    GM_GMK_PUSH_ROCK* w = rock();
    if (!w) return nullptr;
    put(0, leadX);
    put(1, 300.0f);
    gmGmkRockWobbleStart(gmGmkObj(w));
    gmGmkRockRollStart(gmGmkObj(w));
    for (int i = 0; i < 200 && w->state != gmGmkPushRockRolling; ++i) step();
    return w;
  }
};

TEST_F(GmkPushRockTest, AGroundedPlayerPushesOnlyFromTheRecordsSide) {
  struct Case {
    uint16_t flags;
    float dx;
    bool pushes;
  };
  const Case cases[] = {{0, -40, true}, {0, 40, false}, {1, 40, true}, {1, -40, false}, {2, 40, true}};
  std::vector<GmkRow> rows;
  for (const Case& c : cases) {
    GmkRow r;
    r.name = "side";
    r.rec = rockRec(c.flags);
    r.setup = [c](GmkWorld& w) {
      w.put(1, kPushRockX + c.dx);
      w.ply[1]->state = 0;
      w.ply[1]->holder = {};
    };
    r.frames = 3;
    r.expect = [c](GmkWorld& w, GM_OBJ_WORK*) {
      EXPECT_EQ(w.lines("ply rockPush 1").size(), c.pushes ? 1u : 0u);
    };
    rows.push_back(r);
  }
  runAll(rows);
}

TEST_F(GmkPushRockTest, AJumpIntoTheRestingRockBouncesAwayFromIt) {
  begin();
  GM_GMK_PUSH_ROCK* w = rock();
  ASSERT_NE(w, nullptr);
  GM_HIT_BOX& box = w->so.box[2];
  GM_HIT_BOX& touch = ply[1]->box[kGmPlyBoxTouch];
  struct Case {
    int32_t state;
    float dx, dy;
    std::string line;  // empty: nothing
  };
  const Case cases[] = {{17, -20, -30, "ply catchBounce 1 -1.2 0 60 1 0"},
                        {16, 26, -30, "ply catchBounce 1 1 0 60 1 0"},
                        {101, 0, -40, "ply catchBounce 1 -1.86667 0 60 1 0"},  // straight above: to the left
                        {17, -40, -40, ""},                                   // beyond 56
                        {0, -20, -30, ""}};                                   // not jumping
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    restart();
    ply[1]->state = c.state;
    ply[1]->obj.pos = GM_VEC3{kPushRockX + c.dx, kPushRockY + c.dy, 0.0f};
    ply[1]->obj.moveFlags &= ~kGmMoveGround;
    box.onDefence(&box, &touch);
    EXPECT_EQ(lines("ply"), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
}

TEST_F(GmkPushRockTest, TheWobbleSwingsByAQuarterAndAPushWithoutItsEndLeavesTheRock) {
  begin();
  GM_GMK_PUSH_ROCK* w = rock();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  ply[0]->obj.dispFlags |= kGmDispMirrorX;  // the lead faces left
  gmGmkRockWobbleStart(o);
  ply[0]->obj.dispFlags &= ~kGmDispMirrorX;
  EXPECT_EQ(w->state, gmGmkRockWobble);
  EXPECT_EQ(w->wobbleSpeed, -0.25f);
  EXPECT_EQ(lines("eff z 29").size(), 1u);
  std::vector<float> seen;
  for (int i = 0; i < 8; ++i) {
    step();
    seen.push_back(w->wobble);
  }
  EXPECT_EQ(seen, (std::vector<float>{-0.25f, -0.5f, -0.75f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f}));
  // No roll without the push's end: the rock stays where it was.
  steps(30);
  EXPECT_EQ(o->pos.x, kPushRockX);
  EXPECT_EQ(o->groundSpeed, 0.0f);
  // An object that is no pushable rock is left alone.
  gmGmkRockWobbleStart(&ply[1]->obj);
  gmGmkRockRollStart(&ply[1]->obj);
}

TEST_F(GmkPushRockTest, TheRollSpeedsUpAwayFromTheLeadThroughItsThreeSpeeds) {
  begin();
  plAudioScriptCue("BigRock3", {kPlPlayerPreparing, kPlPlayerPlaying});
  GM_GMK_PUSH_ROCK* w = rock();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The partner pushes from the left, the lead stands on the right: the
  // rock rolls toward the partner.
  put(0, kPushRockX + 200.0f);
  put(1, kPushRockX - 200.0f);
  gmGmkRockRollStart(o);
  EXPECT_EQ(w->state, gmGmkPushRockRollSlow);
  EXPECT_EQ(cues(), std::vector<std::string>{"BigRock3"});
  step();
  EXPECT_FLOAT_EQ(o->groundSpeed, -0.0234375f);
  for (int i = 0; i < 100 && w->state == gmGmkPushRockRollSlow; ++i) step();
  ASSERT_EQ(w->state, gmGmkPushRockRollMedium);
  EXPECT_LT(o->groundSpeed, -0.5f);
  const float before = o->groundSpeed;
  step();
  EXPECT_FLOAT_EQ(o->groundSpeed, before - 0.0546875f);
  EXPECT_FLOAT_EQ(plPlayerControl(w->cue->player, "Speed"), -o->groundSpeed / 6.0f);
  for (int i = 0; i < 100 && w->state == gmGmkPushRockRollMedium; ++i) step();
  ASSERT_EQ(w->state, gmGmkPushRockRolling);
  EXPECT_EQ(o->slopeAccelWith, 0.046875f);
  EXPECT_EQ(o->slopeAccelAgainst, 0.046875f);
  EXPECT_EQ(o->groundSpeedMax, 15.0f);
  EXPECT_NE(o->moveFlags & kGmMoveSlopeAccel, 0u);
  EXPECT_EQ(w->so.box[2].onDefence, gmGmkPushRockMount);
  EXPECT_LT(o->pos.x, kPushRockX);
}

TEST_F(GmkPushRockTest, ARideFollowsTheLeadWithPulsesAndAPartnersRideEndsAtOnce) {
  begin();
  GM_GMK_PUSH_ROCK* w = fastRock(kPushRockX - 300.0f);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->state, gmGmkPushRockRolling);
  GM_HIT_BOX& box = w->so.box[2];
  // The partner mounts: ridden for a frame, then rolling again.
  box.onDefence(&box, &ply[1]->box[kGmPlyBoxTouch]);
  EXPECT_EQ(lines("ply rockRide"), std::vector<std::string>{"ply rockRide 1"});
  EXPECT_EQ(w->state, gmGmkPushRockRidden);
  step();
  EXPECT_EQ(w->state, gmGmkPushRockRolling);
  EXPECT_EQ(w->rideCounter, 0);
  // The lead mounts: pulses every 30 frames while he rides.
  box.onDefence(&box, &ply[0]->box[kGmPlyBoxTouch]);
  ASSERT_EQ(ply[0]->state, 103);
  step();
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0x2000);
  steps(15);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
  steps(15);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0x2000);
  EXPECT_EQ(w->rideCounter, 31);
  ply[0]->state = 0;
  ply[0]->holder = {};
  step();
  EXPECT_EQ(w->state, gmGmkPushRockRolling);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
}

TEST_F(GmkPushRockTest, WallsStopOnlyTheFastStates) {
  begin();
  GM_GMK_PUSH_ROCK* w = rock();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  struct Case {
    void (*state)(GM_GMK_PUSH_ROCK*);
    bool stops;
  };
  const Case cases[] = {{gmGmkPushRockRollSlow, false},
                        {gmGmkPushRockRollMedium, false},
                        {gmGmkPushRockRolling, true},
                        {gmGmkPushRockRidden, true}};
  for (const Case& c : cases) {
    o->moveFlags = (o->moveFlags & ~kGmMoveNoMap) | 0x4u;
    o->groundSpeed = 0.1f;
    w->state = c.state;
    c.state(w);
    EXPECT_EQ(w->state == nullptr, c.stops);
    EXPECT_EQ((o->moveFlags & kGmMoveNoMap) != 0, c.stops);
    if (c.stops) {
      EXPECT_EQ(o->groundSpeed, 0.0f);
    }
  }
  o->flags |= kGmObjKill;
}

}  // namespace
}  // namespace gmktest
