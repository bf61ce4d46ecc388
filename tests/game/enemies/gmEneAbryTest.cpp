// The Abry: its arms on the ring, the ring's snap and turn, the patrol that
// an attack interrupts, the search cooldown and a co-op defeat reaching the
// arms.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneAbry.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Spawns bodies at (1000, 500) from event records, steps them with frame() and reads back state
// names, positions and angles. The arms are separate objects reached through the body's handles,
// so both are checked over the same frames. Clip ends and sightings are put in by hand: a test
// sets kGmDispEnded or calls see(), and a later frame() acts on it. For a horizontal body p0 and
// p2 set the patrol and p1 and p3 the ring's turn; a vertical one patrols by p1 and p3.
class EneAbryTest : public EneRunTest {
 protected:
  // flags 0x20 faces right, 0x10 ring turns, 0x01..0x08 arms armed.
  GM_OBJ_WORK* body(uint16_t flags, int8_t p0, int8_t p1, uint8_t p2, uint8_t p3, uint16_t type = kGmEneAbryType) {
    return gmEvtSpawnObj(type, 1000, 500, flags, evtRec(0, 0, p0, p1, p2, p3).param, 0);
  }
  static GM_ENE_ABRY* ab(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_ABRY*>(o); }
  static GM_ENE_ABRY_ARM* arm(GM_OBJ_WORK* a) { return reinterpret_cast<GM_ENE_ABRY_ARM*>(a); }
  GM_OBJ_WORK* armOf(GM_OBJ_WORK* o, int i) { return gmObjGet(ab(o)->arms[i]); }
  // A player in front, seen through the search box.
  void see(GM_OBJ_WORK* o) {
    // The player goes 30 units ahead on the side the body faces, and the box's callback is then
    // called directly, so a sighting does not depend on hit detection.
    apply({0, 0, o->pos.x + (gmEneFacesLeft(o) ? -30.0f : 30.0f), o->pos.y});
    GM_HIT_BOX* s = &gmStageObj(o)->box[kGmEneBoxSearch];
    s->onDefence(s, &plyBox[0]);
  }
};

// The switch points lie a quarter turn apart, at 0x1FFF, 0x5FFF, 0x9FFF and 0xDFFF, and the cases
// take the values on both sides. 8190 falls back to 0 and 8191 goes up to 0x3FFF, while 0xDFFF and
// above wrap round to 0.
TEST_F(EneAbryTest, RingSnapsToQuarterTurns) {
  const struct {
    uint16_t in, out;
  } cases[] = {{0, 0},           {8190, 0},          {8191, 0x3FFF},     {0x5FFE, 0x3FFF},
               {0x5FFF, 0x7FFF}, {0x9FFE, 0x7FFF},   {0x9FFF, 0xBFFF},   {0xDFFE, 0xBFFF},
               {0xDFFF, 0},      {0xFFFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(gmEneAbryRingSnap(c.in), c.out) << c.in;
}

TEST_F(EneAbryTest, ArmsSitOnTheRingArmedByTheirFlagBits) {
  GM_OBJ_WORK* o = body(0x20 | 0x1 | 0x4, -50, 1, 100, 10);
  ASSERT_NE(o, nullptr);
  auto* ring = const_cast<KY_MATRIX*>(gmSnmNode(&ab(o)->snm, 1));
  // The node matrix counts y upward and the world downward, so the -300 set next puts the ring's
  // centre at y = 300 in the checks below.
  ring->m[12] = 700.0f;
  ring->m[13] = -300.0f;
  const uint16_t bases[4] = {0, 0xBFFF, 0x7FFF, 0x3FFF};
  for (int i = 0; i < 4; ++i) {
    GM_OBJ_WORK* a = armOf(o, i);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gmObjGet(a->parent), o);
    EXPECT_EQ(arm(a)->baseAngle, bases[i]);
    EXPECT_EQ(arm(a)->radius, 24.0f);
    EXPECT_EQ((a->word[kGmEneKindFlags].u & kGmEneAbryArmed) != 0, i == 0 || i == 2) << i;
    EXPECT_TRUE(a->flags & kGmObjNoCull);
  }
  // The matrix was changed after the spawn, so the arms need a frame to take their places from it.
  frame();
  // Arm 0 lies 24 to the left of the ring's centre, arm 2 to its right.
  EXPECT_NEAR(armOf(o, 0)->pos.x, 676.0f, 1e-3f);
  EXPECT_NEAR(armOf(o, 0)->pos.y, 300.0f, 1e-3f);
  EXPECT_NEAR(armOf(o, 2)->pos.x, 724.0f, 1e-2f);
  for (int i = 0; i < 4; ++i) {
    const GM_OBJ_WORK* a = armOf(o, i);
    EXPECT_NEAR(std::hypot(a->pos.x - 700.0f, a->pos.y - 300.0f), 24.0f, 1e-2f) << i;
  }
}

TEST_F(EneAbryTest, AttackInterruptsThePatrolAndTheRingTurns) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneAbryMotionSlot));  // clip ends come from the checks
  struct Case {
    const char* name;
    uint16_t flags;
    bool ringTurns;
  } cases[] = {{"ring turning", 0x20 | 0x10 | 0x1, true}, {"ring still", 0x20 | 0x1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A quarter turn (p1 = 1) at 9 degrees a frame: 10 frames.
    GM_OBJ_WORK* o = body(c.flags, -50, 1, 200, 9);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(ab(o)->turnTime, 10.0f);
    EXPECT_EQ(o->speed.x, 1.0f);
    // The search is ignored for the first 60 frames of the patrol.
    for (int i = 0; i < 59; ++i) frame();
    // After 59 frames the sighting still falls in the ignored stretch; the same call one frame
    // later starts the attack.
    see(o);
    frame();
    EXPECT_STREQ(gmEneStateName(o), "AbryPatrol");
    see(o);
    frame();
    ASSERT_STREQ(gmEneStateName(o), "AbryAttack");
    EXPECT_TRUE(o->moveFlags & kGmMoveNoMoveCb);
    const float x = o->pos.x;
    frame();
    EXPECT_EQ(o->pos.x, x);
    EXPECT_STREQ(gmEneStateName(armOf(o, 0)), "AbryArmSpikeOut");  // armed
    EXPECT_STREQ(gmEneStateName(armOf(o, 1)), "AbryArmIdle");
    o->dispFlags |= kGmDispEnded;
    frame();
    ASSERT_STREQ(gmEneStateName(o), "AbryPause");
    for (int i = 0; i < 24; ++i) frame();
    ASSERT_STREQ(gmEneStateName(o), "AbryRingTurn");
    const uint16_t ring0 = ab(o)->ringAngle;
    frame();
    // Angles are 16 bit, so the difference is cast back to uint16_t. One step is 9 * 182.04443 =
    // 1638.4, cut to 1638.
    EXPECT_EQ(uint16_t(ab(o)->ringAngle - ring0), c.ringTurns ? uint16_t(int32_t(9 * 182.04443f)) : 0);
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_STREQ(gmEneStateName(o), "AbryRecover");
    frame();
    EXPECT_STREQ(gmEneStateName(o), "AbryPatrol");
    // Ten steps of 1638 make 16380, three short of 0x3FFF, so the exact value shows that the ring
    // was snapped when its turn ended.
    EXPECT_EQ(ab(o)->ringAngle, c.ringTurns ? 0x3FFF : 0);
    EXPECT_EQ(o->speed.x, 1.0f);
    EXPECT_FALSE(gmEneFacesLeft(o));
    EXPECT_FALSE(o->moveFlags & kGmMoveNoMoveCb);
    frame();
    EXPECT_STREQ(gmEneStateName(armOf(o, 0)), "AbryArmIdle");
    o->flags |= kGmObjKill;
    frame();
    frame();
  }
}

TEST_F(EneAbryTest, PatrolTurnsAtItsLimitsAndAStillOneOnlyAttacks) {
  GM_OBJ_WORK* o = body(0x20, -50, 0, 100, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->angle[1], 0xE001);
  // The right limit is 1000 - 50 + 100 = 1050; placing the body there spares the walk.
  o->pos.x = 1050.0f;
  frame();
  EXPECT_STREQ(gmEneStateName(o), "AbryTurn");
  const uint16_t yaw = o->angle[1];
  for (int i = 0; i < 59; ++i) frame();
  // The yaw falls by 0x111 = 273 a frame, 16107 after 59 frames; the cast keeps the difference
  // right if the yaw wraps below 0.
  EXPECT_EQ(uint16_t(yaw - o->angle[1]), 0x111 * 59);
  EXPECT_STREQ(gmEneStateName(o), "AbryTurn");
  frame();
  EXPECT_STREQ(gmEneStateName(o), "AbryPatrol");
  EXPECT_TRUE(gmEneFacesLeft(o));
  EXPECT_EQ(o->speed.x, -1.0f);
  EXPECT_EQ(o->angle[1], 0x1FFF);
  o->flags |= kGmObjKill;
  frame();
  // Patrol length 0: still, never turning, yet it attacks.
  GM_OBJ_WORK* s = body(0x20, -50, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_EQ(s->pos.x, 1000.0f);
  EXPECT_STREQ(gmEneStateName(s), "AbryPatrol");
  see(s);
  frame();
  EXPECT_STREQ(gmEneStateName(s), "AbryAttack");
}

TEST_F(EneAbryTest, AVerticalOnePatrolsInY) {
  GM_OBJ_WORK* o = body(0x20, 0, -20, 0, 40, kGmEneAbryVerticalType);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(ab(o)->mode, 2);
  EXPECT_EQ(o->speed.y, 1.0f);
  // The limits are 500 - 20 = 480 and 480 + 40 = 520, so at 1 unit a frame there are 20 units to
  // go before the turn.
  for (int i = 0; i < 22; ++i) frame();
  EXPECT_STREQ(gmEneStateName(o), "AbryTurn");
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(o->speed.y, -1.0f);
}

TEST_F(EneAbryTest, ACoopDefeatPassesPauseLevel2ToTheArms) {
  GM_OBJ_WORK* o = body(0x20, -50, 0, 100, 0);
  ASSERT_NE(o, nullptr);
  apply({0, 0, 1000, 500, 80});  // a co-op attack state
  hit(o);
  EXPECT_EQ(o->pauseLevel, 2);
  // The arms were not hit themselves; the level they show was handed on by the body.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(armOf(o, i)->pauseLevel, 2) << i;
}

}  // namespace
}  // namespace enetest
