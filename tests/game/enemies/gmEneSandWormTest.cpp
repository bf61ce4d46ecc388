// The SandWorm: its hide-and-rise cycle, the shove of players who cannot be
// hurt, the co-op hold's solid, and the effect time-out step.
#include <gtest/gtest.h>

#include "game/enemies/gmEneSandWorm.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmSolid.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Runs the SandWorm through scripted rows and checks it on chosen frames. A row holds the spawn
// record, lines that place the players and checks keyed by frame, with frame 0 for the fresh
// spawn; run plays it and returns a handle, which end uses to clear the worm away. The player
// objects are shared by the rows, so what a worm does to a player has to be undone before the next
// one. The effect time-out test has no worm and steps a bare effect by hand.
struct EneSandWormTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    // The 100 frames of motion 1 are the length of a whole rise, attack and sink, and the frame
    // numbers in the tests depend on it.
    kindClips(kGmEneSandWormMotionSlot, {10, 100}, 1);
  }
  static bool attackOn(GM_OBJ_WORK* o) { return gmStageObj(o)->box[kGmEneBoxAttack].flags & kGmHitActive; }
  // The flag says disabled, so a solid that is on has it clear.
  static bool solidOn(GM_OBJ_WORK* o) { return !(gmStageObj(o)->solid.flags & kGmSolidDisabled); }
  // Takes a handle and not a pointer, because the worm may be gone by now; the frames then let the
  // kill take effect.
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

TEST_F(EneSandWormTest, CycleRisesAttacksOnlyBetweenFrames30And80AndHidesForTheRepeatDelay) {
  // Byte 6 is the first delay (0 or negative: rise on the next frame),
  // byte 7 the later ones.
  struct Case {
    int8_t first;
    int riseFrame;
  } cases[] = {{0, 1}, {-4, 1}, {6, 6}};
  // Motion 1 reaches frame 5 four frames after the rise starts it.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first));
    EneRow row{"worm", kGmEneSandWormType, evtRec(kGmEneSandWormType, 0, c.first, 20)};
    const int r = c.riseFrame;
    // On frame r + k the motion is at frame k + 1, so the attack box is off at 21, on at 41 and
    // 76, and off again at 91. With r = 6 the worm attacks on frame 46, hides on 106 and, after
    // the repeat delay of 20, is rising again by 127. For r = 1 the check before the rise falls on
    // frame 0 and names no state.
    row.checks = {
        {0, nullptr,
         [](EneRunTest&, GM_OBJ_WORK* o) {
           // Never a target: no body box, no lock-on.
           EXPECT_FALSE(gmStageObj(o)->box[kGmEneBoxBody].flags & kGmHitActive);
           EXPECT_TRUE(gmStageObj(o)->stageFlags & 0x8000);
           EXPECT_FALSE(attackOn(o));
         }},
        {r - 1, r == 1 ? nullptr : "SandWormHidden"},
        {r, "SandWormRise"},
        {r + 20, "SandWormRise2", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FALSE(attackOn(o)); }},
        {r + 40, "SandWormAttack",
         [](EneRunTest&, GM_OBJ_WORK* o) {
           EXPECT_TRUE(attackOn(o));
           // Attacking alone does not make the worm solid; that takes the co-op hold tested
           // further down.
           EXPECT_FALSE(solidOn(o));
         }},
        {r + 75, "SandWormAttackEnd", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_TRUE(attackOn(o)); }},
        {r + 90, "SandWormSink", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FALSE(attackOn(o)); }},
        {r + 100, "SandWormHidden"},
        {r + 100 + 17, "SandWormHidden"},
        {r + 100 + 21, "SandWormRise"},
    };
    end(run(row));
  }
}

TEST_F(EneSandWormTest, YawFollowsPlacementBits) {
  // In units of 65536 to a turn these are 310, 50, 230 and 130 degrees. Bit 0 mirrors the yaw, as
  // 56434 + 9102 = 65536, and bit 1 turns it 80 degrees further from the front.
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 56434}, {1, 9102}, {2, 41870}, {3, 23666}};
  for (auto [flags, yaw] : cases) {
    EneRow row{"yaw", kGmEneSandWormType, evtRec(kGmEneSandWormType, flags, 50)};
    // The yaw is captured by an initialiser because a plain capture of a structured binding is not
    // allowed before C++20.
    row.checks = {{0, nullptr, [yaw = yaw](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->angle[1], yaw); }}};
    end(run(row));
  }
}

TEST_F(EneSandWormTest, RiseRunsFasterWhilePlayerOnePlaysMotion21Or22) {
  // Motion 20 is the control: it sits right beside the two that speed up the rise and must leave
  // it at 1.0.
  for (int32_t m : {21, 22, 20}) {
    ply[0]->motion = m;
    EneRow row{"speed", kGmEneSandWormType, evtRec(kGmEneSandWormType)};
    row.checks = {{1, "SandWormRise", [m](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_FLOAT_EQ(o->model->motionSpeed[0], m == 20 ? 1.0f : 1.5f);
                   }}};
    end(run(row));
  }
}

TEST_F(EneSandWormTest, ShoveThrowsOnlyUnhurtablePlayersWithin56) {
  struct Case {
    const char* name;
    float dx;
    uint32_t status;
    int32_t state;
    float invincible;
    bool shoved;
  } cases[] = {
      {"invincible right of it", 40, 0, 5, 60, true},
      {"super form left of it", -50, 0x4000, 5, 0, true},
      {"hurtable", 20, 0, 5, 0, false},
      {"too far", 57, 0x4000, 5, 0, false},
      {"carried", 20, 0x4400, 5, 0, false},
      {"state 31", 20, 0x4000, 31, 0, false},
      {"state 33", 20, 0x4000, 33, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"shove", kGmEneSandWormType, evtRec(kGmEneSandWormType)};
    // The position is relative to the worm, so dx is the distance the shove measures and its sign
    // gives the direction of the throw.
    PlyLine l{.frame = 0, .slot = 0, .x = c.dx, .y = 0, .state = c.state, .status = c.status, .rel = true};
    l.invincible = c.invincible;
    row.script = {l};
    row.checks = {{40, "SandWormAttack", [c, this](EneRunTest&, GM_OBJ_WORK*) {
                     GM_PLY_WORK* p = ply[0];
                     if (c.shoved) {
                       EXPECT_FLOAT_EQ(p->obj.speed.x, c.dx < 0 ? -2.0f : 2.0f);
                       EXPECT_FLOAT_EQ(p->obj.speed.y, -3.0f);
                       EXPECT_FLOAT_EQ(p->springTimer, 60.0f);
                       EXPECT_TRUE(p->status & 0x20);
                     } else {
                       EXPECT_FLOAT_EQ(p->obj.speed.x, 0.0f);
                       EXPECT_FALSE(p->status & 0x20);
                     }
                   }}};
    end(run(row));
    // A thrown player keeps its speed, and the next row that expects no shove would read it as
    // one.
    ply[0]->obj.speed = GM_VEC3{0, 0, 0};
    ply[0]->springTimer = 0;
  }
}

TEST_F(EneSandWormTest, CoopHoldKeepsTheWormSolidOnlyBeyond64) {
  // The two distances lie on either side of the limit of 64, with the same hold mode 0x400.
  for (float dx : {100.0f, 30.0f}) {
    EneRow row{"hold", kGmEneSandWormType, evtRec(kGmEneSandWormType)};
    row.script = {{.frame = 0, .slot = 0, .x = dx, .y = 0, .mode = 0x400, .rel = true}};
    row.checks = {{40, "SandWormAttack", [dx](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_EQ(solidOn(o), dx > 64);
                     // Beyond the hold's reach the worm stops there: its attack
                     // box keeps what the last pass left.
                     if (dx < 64) {
                       EXPECT_TRUE(attackOn(o));
                     }
                   }}};
    end(run(row));
  }
}

TEST_F(EneSandWormTest, EffectTimeoutStopsAtZeroThenEndsAfterTheMotion) {
  // A timer at 0 or below ends on the first step; one of n frames after n.
  for (float start : {0.0f, -3.0f, 3.0f}) {
    SCOPED_TRACE(start);
    GM_EFF_WORK* eff = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
    ASSERT_NE(eff, nullptr);
    GM_OBJ_WORK* o = &eff->obj;
    o->timer = start;
    // Installing the step directly leaves the timer as the only thing that decides when it hands
    // over.
    o->main2 = gmEneEffectTimeout;
    // A start of 3 counts 2, 1, 0 and hands over on the third frame. A start of -3 hands over on
    // the first and must read 0 afterwards, not a lower value.
    const int frames = start > 0 ? int(start) : 1;
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(o->main2, gmEneEffectTimeout);
      frame();
    }
    EXPECT_EQ(o->main2, gmObjKillAfterMotion);
    EXPECT_FLOAT_EQ(o->timer, 0.0f);
    o->flags |= kGmObjKill;
    frame();
  }
}

}  // namespace
}  // namespace enetest
