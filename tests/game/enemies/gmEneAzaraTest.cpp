// The Azara: one per slot, the trigger and who may set it off, the flight
// length toward the frozen water, the breath, the freeze and the patrol
// turn's coast.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneAzara.h"
#include "game/enemies/gmEneStage.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Drives the Azara through the shared table gmEneAzaraSlots, where the spawn flags from bit 4 up
// choose the slot: 0x30 is slot 3. A touched trigger sends the Azara of its slot toward that
// slot's targetX, while other tests call gmEneAzaraFlight themselves and skip the trigger. The
// table, the stage number and the online flag are globals that outlive a test, so SetUp puts them
// in a known state first. Touches and hits are made by calling the boxes' callbacks, and clip ends
// by setting kGmDispEnded.
class EneAzaraTest : public EneRunTest {
 protected:
  void SetUp() override {
    EneRunTest::SetUp();
    gmEneAzaraSlotsReset();
    gmStageNo = 4;
    gmOnlinePlay = 0;
  }
  void TearDown() override {
    gmOnlinePlay = 0;
    EneRunTest::TearDown();
  }
  GM_OBJ_WORK* spawnAzara(uint16_t flags, int8_t p0 = 0, uint8_t p2 = 0, float x = 1000) {
    return gmEvtSpawnObj(kGmEneAzaraType, x, 500, flags, evtRec(0, 0, p0, 0, p2).param, 0);
  }
  GM_EVT_REC placedRecs[2]{};  // outlive the objects placed from them
  GM_ENE_AZARA* az(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_AZARA*>(o); }
  // The trigger of a slot, touched by a player of the given kind.
  GM_OBJ_WORK* trigger(int32_t slot) {
    return gmEvtSpawnObj(kGmEneAzaraTriggerType, 0, 0, uint16_t(slot << 4), evtRec(0, 0, -10, -10, 20, 20).param,
                         0);
  }
  void touch(GM_OBJ_WORK* t, uint8_t plyKind) {
    ply[0]->kind = plyKind;
    GM_HIT_BOX* b = &gmStageObj(t)->box[kGmEneBoxSearch];
    b->onDefence(b, &plyBox[0]);
  }
};

TEST_F(EneAzaraTest, TurnAmplitudeStaysFiniteForAnyClipLength) {
  struct Case {
    float t, a;
  } cases[] = {
      {0, 0.5f},  // clamped to 1: sin of a quarter turn
      {-5, 0.5f},
      {1, 0.5f},
      {32, 0.5f / std::sin(512.0f * 3.14159265f / 32768.0f)},
      {0x8000, 0.5f / std::sin(1.0f * 3.14159265f / 32768.0f)},  // clamped to 0x4000: one unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const float a = gmEneAzaraTurnAmplitude(c.t);
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(a, c.a, c.a * 1e-3f);
  }
}

TEST_F(EneAzaraTest, OneAzaraPerSlotAndTheSlotIsFreedWithIt) {
  GM_OBJ_WORK* a = spawnAzara(0x30);
  ASSERT_NE(a, nullptr);
  // Slot 3 is taken, so a second spawn yields nothing, while slot 4 below is still free.
  EXPECT_EQ(spawnAzara(0x30), nullptr);
  GM_OBJ_WORK* other = spawnAzara(0x40);
  EXPECT_NE(other, nullptr);
  a->flags |= kGmObjKill;
  for (int i = 0; i < 3; ++i) frame();
  // The slot holds a handle, which no longer resolves once the object is gone; after that the slot
  // can be taken again.
  EXPECT_EQ(gmObjGet(gmEneAzaraSlots[3].azara), nullptr);
  EXPECT_NE(spawnAzara(0x30), nullptr);
}

TEST_F(EneAzaraTest, TriggerNeedsATargetAndTheRightPlayer) {
  struct Case {
    const char* name;
    float target;
    uint8_t plyKind;
    int16_t stage;
    int online;
    bool fires;
  } cases[] = {
      {"lead player", 1200, 0, 4, 0, true},
      {"no frozen water", 0, 0, 4, 0, false},
      {"partner offline", 1200, 1, 4, 0, false},
      {"partner online below 28", 1200, 1, 27, 1, true},
      {"partner online from 28", 1200, 1, 28, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties what the case before left in the slots, so its target and its Azara cannot decide
    // this one.
    gmEneAzaraSlotsReset();
    gmStageNo = c.stage;
    gmOnlinePlay = c.online;
    GM_OBJ_WORK* a = spawnAzara(0x21);  // hovering, facing right
    ASSERT_NE(a, nullptr);
    // The target is written straight into the slot, with no frozen water placed; 0 counts as none.
    gmEneAzaraSlots[2].targetX = c.target;
    GM_OBJ_WORK* t = trigger(2);
    ASSERT_NE(t, nullptr);
    touch(t, c.plyKind);
    // A trigger that fires marks itself for removal; one that refuses the touch is left in place.
    EXPECT_EQ((t->flags & kGmObjKillNext) != 0, c.fires);
    EXPECT_STREQ(gmEneStateName(a), c.fires ? "AzaraFlyOn" : "");
    a->flags |= kGmObjKill;
    t->flags |= kGmObjKill;
    frame();
  }
}

// Beyond 88 units the timer is the distance less 64: 200 gives 136 and 89 gives 25. At 88 it drops
// to 1 rather than 24, the half unit cases give 1 as well, and a distance of 0 gives 0. The sign
// of d against the facing decides whether it turns back first.
TEST_F(EneAzaraTest, FlightLengthAndDirection) {
  struct Case {
    float d;  // target x - x
    bool left;
    int32_t timer;
    const char* state;
  } cases[] = {
      {200, false, 136, "AzaraFlyOn"},  {89, false, 25, "AzaraFlyOn"},   {88, false, 1, "AzaraFlyOn"},
      {0.5f, false, 1, "AzaraFlyOn"},   {0, false, 0, "AzaraFlyOn"},    {-0.5f, false, 1, "AzaraTurnBack"},
      {-200, false, 136, "AzaraTurnBack"}, {-200, true, 136, "AzaraFlyOn"}, {200, true, 136, "AzaraTurnBack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.d) + (c.left ? " left" : " right"));
    gmEneAzaraSlotsReset();
    GM_OBJ_WORK* a = spawnAzara(c.left ? 0x10 : 0x11, -50, 100);  // patrolling
    ASSERT_NE(a, nullptr);
    gmEneAzaraFlight(a, a->pos.x + c.d);
    EXPECT_EQ(az(a)->timer, c.timer);
    EXPECT_STREQ(gmEneStateName(a), c.state);
    if (std::string(c.state) == "AzaraTurnBack") {
      // With the target behind it, the flight state and the timer are set at once, although the
      // turn back has yet to play.
      EXPECT_EQ(az(a)->state, kGmEneAzaraFlight);
      EXPECT_TRUE(a->moveFlags & kGmMoveNoMoveCb);
    } else {
      EXPECT_EQ(az(a)->state, kGmEneAzaraPatrol);  // from the patrol it flies on as it is
    }
    a->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneAzaraTest, FliesOnThenBreathesForThirtyFramesAndIsGoneForGood) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneAzaraMotionSlot));  // clip ends come from the checks
  GM_OBJ_WORK* a = spawnAzara(0x11, -50, 100);
  ASSERT_NE(a, nullptr);
  gmEneAzaraFlight(a, a->pos.x + 88);  // c = 1: two frames of flight
  frame();
  EXPECT_STREQ(gmEneStateName(a), "AzaraFlyOn");
  frame();
  EXPECT_STREQ(gmEneStateName(a), "AzaraBreathStart");
  EXPECT_EQ(az(a)->state, kGmEneAzaraBreath);
  EXPECT_TRUE(a->word[kGmEneKindFlags].u & kGmEneAzaraStopAura);
  // A second trigger while it breathes is ignored.
  gmEneAzaraFlight(a, a->pos.x - 500);
  // The second target lies behind it, so a flight begun from here would show as AzaraTurnBack.
  EXPECT_STREQ(gmEneStateName(a), "AzaraBreathStart");
  a->dispFlags |= kGmDispEnded;
  frame();
  ASSERT_STREQ(gmEneStateName(a), "AzaraBreathing");
  EXPECT_FALSE(a->word[kGmEneKindFlags].u & kGmEneAzaraStopBreath);
  for (int i = 0; i < 30; ++i) frame();
  // Thirty frames leave it breathing; the next one stops the breath and marks the object as gone.
  EXPECT_FALSE(gmStageObj(a)->stageFlags & kGmStageObjGone);
  frame();
  EXPECT_TRUE(a->word[kGmEneKindFlags].u & kGmEneAzaraStopBreath);
  EXPECT_TRUE(gmStageObj(a)->stageFlags & kGmStageObjGone);
  a->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(az(a)->state, kGmEneAzaraHover);
}

TEST_F(EneAzaraTest, FrozenWaterFreezesIt) {
  GM_OBJ_WORK* a = spawnAzara(0x11, -50, 100);
  ASSERT_NE(a, nullptr);
  GM_EVT_REC& waterRec = placedRecs[0];
  waterRec = evtRec(kGmEneFrozenWaterType);
  waterRec.type = kGmEneFrozenWaterType;
  GM_STAGE_OBJ_WORK* water = gmStageObjCreate(&waterRec, 1000, 500, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  ASSERT_NE(water, nullptr);
  ASSERT_EQ(water->obj.kind, kGmObjKindOther);
  GM_HIT_BOX* atk = &gmStageObj(a)->box[kGmEneBoxAttack];
  // Another placed object does nothing.
  GM_EVT_REC& otherRec = placedRecs[1];
  otherRec = evtRec(600);
  otherRec.type = 600;
  GM_STAGE_OBJ_WORK* other = gmStageObjCreate(&otherRec, 1000, 500, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  // This object is made the same way as the water and differs in its record type, so the type is
  // what decides.
  atk->onAttack(atk, &other->box[0]);
  EXPECT_STREQ(gmEneStateName(a), "AzaraPatrol");
  atk->onAttack(atk, &water->box[0]);
  // No frame runs in between: the callback itself clears main2 and sets the flags checked below.
  EXPECT_EQ(a->main2, nullptr);
  EXPECT_TRUE(a->flags & kGmObjDefeated);
  // Comparing with the whole mask asks for both bits, where a plain truth test would pass with
  // one.
  EXPECT_EQ(gmStageObj(a)->stageFlags & 0x18000, 0x18000u);
  EXPECT_EQ(a->moveFlags & 0x2100, 0x2100u);
  EXPECT_TRUE(a->dispFlags & 0x10);
}

TEST_F(EneAzaraTest, PatrolTurnCoastsTheAmplitudeBeyondTheShrunkLimit) {
  // The turn takes its length from the 32 frame clips. That gives an amplitude of about 10.19,
  // which shrinks the right limit from 1000 - 50 + 100 = 1050 to about 1039.81.
  kindClips(kGmEneAzaraMotionSlot, {40, 40, 32, 32, 10, 10, 10, 10});
  GM_OBJ_WORK* a = spawnAzara(0x11, -50, 100, 1000);
  ASSERT_NE(a, nullptr);
  const float amp = gmEneAzaraTurnAmplitude(32);
  EXPECT_FLOAT_EQ(az(a)->turnT, 32.0f);
  EXPECT_FLOAT_EQ(az(a)->high, 1050.0f - amp);
  a->pos.x = az(a)->high;
  frame();
  ASSERT_STREQ(gmEneStateName(a), "AzaraPatrolTurn");
  const float x0 = a->pos.x;
  float first = 0, far = x0;
  int turnFrames = 0;
  // The bound of 40 frames ends the loop even if the turn never does.
  for (int i = 0; i < 40 && std::string(gmEneStateName(a)) == "AzaraPatrolTurn"; ++i) {
    frame();
    if (i == 0) first = a->speed.x;
    // The largest x is kept because the body heads back to the left once the turn is over.
    far = std::max(far, a->pos.x);
    ++turnFrames;
  }
  // A quarter sine of height A over 32 frames starts at A * (pi / 2) / 32, which is 0.5 a frame
  // for A = 10.19.
  EXPECT_NEAR(first, 0.5f, 0.01f);
  // Until the clip ends it coasts toward A beyond the limit, slowing to 0.
  const float covered = amp * std::sin(float(turnFrames) / 32.0f * 1.5707963f);
  EXPECT_NEAR(far - x0, std::min(covered, amp), 0.05f);
  EXPECT_STREQ(gmEneStateName(a), "AzaraPatrol");
  EXPECT_TRUE(gmEneFacesLeft(a));
  EXPECT_EQ(a->speed.x, -1.0f);
}

// The next stage's set-up empties the slots: a frozen-water target left by
// the stage before would send an Azara there.
TEST_F(EneAzaraTest, StageSetUpEmptiesTheSlots) {
  // A value other than 0 is needed here, so that the check shows the set-up clearing the slot and
  // not finding it empty.
  gmEneAzaraSlots[5].targetX = 777.0f;
  gmEneStageSetup(4, 0, 0);
  EXPECT_EQ(gmEneAzaraSlots[5].targetX, 0.0f);
  gmEneStageSetup(4, 0, 1);
}

}  // namespace
}  // namespace enetest
