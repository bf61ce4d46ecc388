// The routines every gimmick kind shares, in the gimmick test world: the
// create and the state runner, the finder, the one-per-stage pointer, pad
// rumble, cue players with their named control, draw calls on copies,
// angles, the player-entry seam and the upward hook table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyRender.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/course/gmGmkRingObj.h"
#include "game/gimmicks/scenery/gmGmkWarning.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkRoutinesTest = GmkWorld;

// A state-chain kind of the tests' own.
struct GM_GMK_CHAIN {
  GM_STAGE_OBJ_WORK so;
  void (*state)(GM_GMK_CHAIN* work);
  int32_t ran;
};
void chainSecond(GM_GMK_CHAIN* w) {
  plCallLog("second " + std::to_string(w->ran++));
  w->state = nullptr;
}
void chainFirst(GM_GMK_CHAIN* w) {
  plCallLog("first " + std::to_string(w->ran++));
  w->state = chainSecond;
}

TEST_F(GmkRoutinesTest, CreateSetsTheFlagWordsAndAStoredStateRunsFromTheNextFrame) {
  begin();
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_CHAIN* w = gmGmkCreate<GM_GMK_CHAIN>(nullptr, 700.0f, 900.0f, c);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  EXPECT_EQ(o->workSize, sizeof(GM_GMK_CHAIN));
  EXPECT_EQ(o->task->task->priority, kGmGmkPriority);
  EXPECT_EQ(o->moveFlags & (kGmMoveGravity | kGmMoveNoMoveCb | kGmMoveNoMap), kGmMoveNoMoveCb | kGmMoveNoMap);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_FLOAT_EQ(o->pos.x, 700.0f);
  o->main2 = gmGmkRunState<GM_GMK_CHAIN>;
  w->state = chainFirst;
  restart();
  steps(4);
  EXPECT_EQ(lines(), (std::vector<std::string>{"first 0", "second 1"}));
  EXPECT_EQ(w->ran, 2);  // a null state does nothing
  // The second and last own words run the same way: the struct names the word.
  EXPECT_EQ((gmGmkRunState2<GM_GMK_CHAIN>), (gmGmkRunState<GM_GMK_CHAIN>));
  EXPECT_EQ((gmGmkRunState3<GM_GMK_CHAIN>), (gmGmkRunState<GM_GMK_CHAIN>));
  o->flags |= kGmObjKill;
  steps(2);
}

TEST_F(GmkRoutinesTest, FinderMatchesKindAndLayoutTypeInListOrder) {
  begin();
  GM_OBJ_WORK* a = spawn(GmkRec{.type = kGmGmkWarningType, .x = 700.0f}, true);
  GM_OBJ_WORK* ring = spawn(GmkRec{.type = kGmGmkRingObjType, .x = 760.0f}, true);
  GM_OBJ_WORK* b = spawn(GmkRec{.type = kGmGmkWarningType, .x = 720.0f}, true);
  ASSERT_TRUE(a && ring && b);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkWarningType), a);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkWarningType, a), b);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkWarningType, b), nullptr);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkRingObjType), ring);
  EXPECT_EQ(gmGmkFind(kGmObjKindEnemy, kGmGmkWarningType), nullptr);
  EXPECT_EQ(gmGmkFind(kGmObjKindOther, kGmGmkRingObj2Type), nullptr);
  EXPECT_EQ(gmGmkType(ring), int32_t(kGmGmkRingObjType));
  EXPECT_EQ(gmGmkType(&ply[0]->obj), -1);
  EXPECT_EQ(gmGmkType(nullptr), -1);
  for (GM_OBJ_WORK* o : {a, ring, b}) o->flags |= kGmObjKill;
  steps(2);
}

// A one-per-stage kind forgets its object only when the object destroyed is
// the one it names, and a released object reads as none.
TEST_F(GmkRoutinesTest, OnePerStagePointerForgetsOnlyItsOwnObject) {
  begin();
  GM_OBJ_WORK* first = spawn(GmkRec{.type = kGmGmkRingObjType, .x = 700.0f}, true);
  GM_OBJ_WORK* second = spawn(GmkRec{.type = kGmGmkRingObjType, .x = 740.0f}, true);
  ASSERT_TRUE(first && second);
  GM_GMK_ONE<GM_GMK_RING_OBJ> one;
  EXPECT_EQ(one.get(), nullptr);
  one.set(gmGmkWork<GM_GMK_RING_OBJ>(first));
  one.forget(second);
  EXPECT_EQ(one.get(), gmGmkWork<GM_GMK_RING_OBJ>(first));
  one.forget(nullptr);
  EXPECT_EQ(one.get(), gmGmkWork<GM_GMK_RING_OBJ>(first));
  one.forget(first);
  EXPECT_EQ(one.get(), nullptr);
  one.set(gmGmkWork<GM_GMK_RING_OBJ>(second));
  second->flags |= kGmObjKill;
  first->flags |= kGmObjKill;
  steps(2);
  EXPECT_EQ(one.get(), nullptr);
}

// The motors as the pads get them: a request reaches the pad at the next step.
TEST_F(GmkRoutinesTest, RumbleWithoutEndPulsesAndStop) {
  begin();
  const auto low = [](int pad) { return motors(pad).low; };
  // No end: still on two seconds later.
  gmGmkRumble(0, kGmGmkRumbleStrength, -1.0f);
  step();
  EXPECT_EQ(low(0), kGmGmkRumbleStrength);
  EXPECT_EQ(motors(0).high, kGmGmkRumbleStrength);
  steps(120);
  EXPECT_EQ(low(0), kGmGmkRumbleStrength);
  // A weaker request does not replace a stronger one; a stronger one does.
  gmGmkRumble(0, 4096, 10.0f);
  step();
  EXPECT_EQ(low(0), kGmGmkRumbleStrength);
  gmGmkRumble(0, 12000, 10.0f);
  step();
  EXPECT_EQ(low(0), 12000);
  steps(12);
  EXPECT_EQ(low(0), 0);
  // Pulses: on and off in turn until stopped.
  gmGmkRumblePulse(1, kGmGmkRumbleStrength, 3.0f, 2.0f, -1.0f);
  std::vector<uint16_t> seen;
  for (int f = 0; f < 100; ++f) {
    step();
    seen.push_back(low(1));
  }
  EXPECT_NE(std::count(seen.end() - 10, seen.end(), 0), 0);
  EXPECT_NE(std::count(seen.end() - 10, seen.end(), kGmGmkRumbleStrength), 0);
  gmGmkRumbleStop(1);
  steps(2);
  EXPECT_EQ(low(1), 0);
  // Without game flag 0x40, or for a slot past 1, nothing starts.
  gmGameFlags &= ~kGmGfVibration;
  gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
  step();
  EXPECT_EQ(low(0), 0);
  gmGameFlags |= kGmGfVibration;
  gmGmkRumble(2, kGmGmkRumbleStrength, 30.0f);
  step();
  EXPECT_EQ(low(0), 0);
  EXPECT_EQ(low(1), 0);
}

TEST_F(GmkRoutinesTest, CuePlayerPlaysTakesItsSpeedAndIsGivenBack) {
  begin();
  const uint32_t pool = gsSndCueBitmap();
  plAudioScriptCue("Lorry", {kPlPlayerPreparing, kPlPlayerPlaying});
  GS_SND_CUE* cue = nullptr;
  EXPECT_EQ(gmGmkCueBusy(cue), 0);
  gmGmkCuePlay(&cue, "Lorry");
  ASSERT_NE(cue, nullptr);
  EXPECT_NE(gsSndCueBitmap(), pool);
  EXPECT_EQ(gmGmkCueBusy(cue), 1);
  step();
  EXPECT_EQ(gmGmkCueBusy(cue), 1);
  gmGmkCueSetControl(cue, "Speed", 0.75f);
  EXPECT_EQ(plPlayerControl(cue->player, "Speed"), 0.75f);
  const std::string name = plAudioName(cue->player);
  const std::vector<std::string> rec = plAudioRecordSnapshot();
  EXPECT_NE(std::find(rec.begin(), rec.end(), "playerSetControl " + name + " Speed 0.75"), rec.end());
  gmGmkCueRelease(&cue);
  EXPECT_EQ(cue, nullptr);
  EXPECT_EQ(gsSndCueBitmap(), pool);
  gmGmkCueRelease(&cue);  // twice is harmless
  gmGmkCueSetControl(nullptr, "Speed", 1.0f);
  // The object's own slot goes with the object.
  GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkWarningType}, true);
  ASSERT_NE(o, nullptr);
  gmGmkCuePlay(o, "Lorry");
  EXPECT_NE(o->cue, nullptr);
  EXPECT_NE(gsSndCueBitmap(), pool);
  o->flags |= kGmObjKill;
  steps(3);
  EXPECT_EQ(gsSndCueBitmap(), pool);
  plAudioScriptCue("Lorry", {});
}

struct DrawCopy {
  int32_t value;
  float x;
};
std::vector<DrawCopy> gDrawSeen;
const void* gDrawAt = nullptr;
void drawCopyHandler(const DrawCopy* copy) {
  gDrawSeen.push_back(*copy);
  gDrawAt = copy;
}

TEST_F(GmkRoutinesTest, DrawCallsHandTheHandlerACopy) {
  begin();
  gDrawSeen.clear();
  DrawCopy live{7, 1.5f};
  ASSERT_NE((gmGmkDrawCall<DrawCopy, drawCopyHandler>(kKyDrawKeyFirst, live)), nullptr);
  live.value = 99;  // the game goes on changing its work
  step();
  renderSync();
  ASSERT_EQ(gDrawSeen.size(), 1u);
  EXPECT_EQ(gDrawSeen[0].value, 7);
  EXPECT_EQ(gDrawSeen[0].x, 1.5f);
  EXPECT_NE(gDrawAt, static_cast<const void*>(&live));
}

TEST_F(GmkRoutinesTest, AnglesAreTruncatedTowardZero) {
  struct Case {
    const char* name;
    QX_ANGLE got, want;
  };
  const Case cases[] = {
      {"asin 0.5", gmGmkAsinAngle(0.5f), 5461},
      {"asin -0.5", gmGmkAsinAngle(-0.5f), -5461},  // floor would give -5462
      {"atan -0.5", gmGmkAtanAngle(-0.5f), -4836},
      {"atan2 0 1", gmGmkAtan2Angle(0.0f, 1.0f), 0},
      {"atan2 -1 -1", gmGmkAtan2Angle(-1.0f, -1.0f), -24576},
      {"atan2 1 0", gmGmkAtan2Angle(1.0f, 0.0f), qxRadToAngle(qxAtan2(1.0f, 0.0f))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(GmkRoutinesTest, PlayerSeamFallsBackToThePlayersOwnEntries) {
  GM_GMK_PLY only{};
  only.addRings = [](int32_t n) { plCallLog("mine " + std::to_string(n)); };
  gmGmkPlySet(only);
  EXPECT_EQ(gmGmkPly().changeState, gmPlyChangeState);
  EXPECT_EQ(gmGmkPly().addLife, gmPlyAddLife);
  plCallLogBegin();
  gmGmkPly().addRings(3);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"mine 3"}));
  gmGmkPlySet(gmGmkPlyDefaults());
  EXPECT_EQ(gmGmkPly().addRings, gmPlyAddRings);
}

TEST_F(GmkRoutinesTest, HookTableAnswersNeutrallyUntilFilled) {
  gmGmkHooksSet({});
  gmGmkHookTrophyEvent(3);
  gmGmkHookSsCourseSetBits(0x4);
  EXPECT_EQ(gmGmkHookNetProgressRingAllowed(0), 0);
  EXPECT_EQ(gmGmkHookEndingStep(), -1);
  EXPECT_EQ(gmGmkHookEndingAdvance(1, 2), 0);
  EXPECT_EQ(gmGmkHookEndingWord2(), 0);
  EXPECT_EQ(gmGmkHookSsCourseStatus(), 0u);
  int32_t hp = 7;
  EXPECT_EQ(gmGmkHookBossPartHitPoints(0, &hp), 0);
  EXPECT_EQ(hp, 0);
  EXPECT_EQ(gmGmkHookRivalFightObj(), nullptr);
  GM_GMK_HOOKS h{};
  h.trophyEvent = [](int32_t n) { plCallLog("trophy " + std::to_string(n)); };
  h.endingStep = [] { return 2; };
  gmGmkHooksSet(h);
  plCallLogBegin();
  gmGmkHookTrophyEvent(6);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"trophy 6"}));
  EXPECT_EQ(gmGmkHookEndingStep(), 2);
  gmGmkHooksSet({});
}

}  // namespace
}  // namespace gmktest
