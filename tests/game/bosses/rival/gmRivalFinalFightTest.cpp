// The final-zone rival's fight states (188-194) and its energy ball, on a
// real rival in stage 16 beside the real controller placed from a layout
// record. The rival's motions have no clips here: a test ends a motion or
// moves its frame by hand and runs the state's frame itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/kyTrace.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalEnergyBall.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalFinalStates.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plDebug.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

// Effect ids in the order they were spawned since the last clear. The list is a global because the
// spawn note in start() is a lambda without captures, which can't reach a fixture member.
std::vector<int32_t> gRffEffects;

// Two clocks run side by side in these tests: frame() advances the rival's state alone, while
// tick() runs the rest of the world. Cues and the removal of killed objects are therefore checked
// after a tick, and state changes after a frame.
class RivalFinalFightTest : public BossWorld {
 protected:
  void TearDown() override {
    // The note comes off before the stage ends, so objects ended below no longer write to
    // gRffEffects.
    gmEffSpawnNoteSet(nullptr);
    if (started) end();
    // The tests write straight into these globals. The ball handle is emptied as well, so the next
    // test can't resolve one that belonged to this stage.
    gmRaceParam = gmRaceParamTable(1);
    gmGmkScroll = GM_GMK_SCROLL{};
    gmRivalEnergyBall = GM_OBJ_HANDLE{};
    BossWorld::TearDown();
  }
  // The controller placed and its children spawned; the rival made and
  // steered by the test (its state frames run by hand).
  GM_PLY_WORK* start() {
    gRffEffects.clear();
    bossStage(16);
    if (!started) return nullptr;
    gmEffSpawnNoteSet([](char, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gRffEffects.push_back(id); });
    EXPECT_NE(spawn(gmktest::GmkRec{.type = kGmRaceCtrlFightType, .x = 1000.0f, .y = gmktest::kGmkFloorY}), nullptr);
    // The placed controller needs frames of its own before gmRaceCtrl is set and its children
    // exist; if it is still null, start() gives up and the test's assert stops there.
    ticks(3);
    if (!gmRaceCtrl) return nullptr;
    GM_PLY_WORK* r = gmRivalSpawnFinal();
    if (!r) return nullptr;
    gmRaceCtrl->rival = r->obj.handle;
    // With these callbacks cleared a tick neither runs the rival's state nor moves it. A test that
    // counts exact frames depends on this, since a tick would otherwise add frames of its own.
    r->obj.main = r->obj.main2 = r->obj.move = nullptr;
    // The expected speeds build on this 6: the flight test, for example, adds it to the ball's own
    // step in x.
    gmGmkScroll.speed = 6.0f;
    return r;
  }
  // stateFunc is read anew on each pass because a state's frame may change the state; a null one
  // ends the loop early.
  static void frame(GM_PLY_WORK* r, int n = 1) {
    for (int i = 0; i < n && r->stateFunc; ++i) r->stateFunc(r);
  }
  // Puts the motion at a chosen frame, so the next frame() sees that number. Without a model the
  // call does nothing.
  static void atFrame(GM_PLY_WORK* r, float f) {
    if (r->obj.model) r->obj.model->motionFrame[0] = f;
  }
  static float param(int i) { return gmRaceParam.w[i].f; }
  // Tells whether the id was spawned at least once since the last clear, not how often. Clear the
  // list first when an earlier step may have spawned the same effect.
  static bool effect(int32_t id) {
    for (int32_t e : gRffEffects)
      if (e == id) return true;
    return false;
  }
};

TEST_F(RivalFinalFightTest, FlyInHoldsEasesAndLandsOnItsPlace) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  gmRaceCtrl->baseY = 700.0f;
  gmPlyChangeState(r, 188);
  const float left = gmScrollOriginX();
  EXPECT_FLOAT_EQ(r->obj.pos.x, left - 64.0f);
  // The start lies 120 below baseY, as y grows downward: 700 + 120 = 820.
  EXPECT_FLOAT_EQ(r->obj.pos.y, 820.0f);
  EXPECT_FLOAT_EQ(r->obj.pos.z, 512.0f);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255) << "guarded";
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  // 149 frames and then one more pin the hold from both sides: still parked on the 149th, flying
  // on the 150th.
  frame(r, 149);
  EXPECT_NE(r->motion, 22) << "parked for 150 frames";
  EXPECT_FLOAT_EQ(r->obj.pos.x, left - 64.0f);
  frame(r);
  ASSERT_EQ(r->motion, 22);
  // The flight: each frame the speed that takes x to the eased place; the
  // depth holds until frame 20 of 120.
  int flown = 0;
  // The bound of 200 ends the loop when the motion never changes; the checks on flown then fail
  // instead of the test hanging.
  for (; flown < 200 && r->motion == 22; ++flown) {
    frame(r);
    // flown counts from 0, so this covers the flight's frames 1 to 19 and leaves the 20th free to
    // start the change of depth.
    if (flown < 19) { EXPECT_EQ(r->obj.speed.z, 0.0f) << flown; }
    if (r->motion == 22) r->obj.pos.x += r->obj.speed.x;  // the move this frame would do
  }
  // Eased over 120 frames (three passes), it is within half a unit of its
  // place some frames before the end.
  EXPECT_GT(flown, 100);
  EXPECT_LE(flown, 120);
  // The frame that leaves motion 22 is not moved in the loop, so its speed is added here.
  // Parameter 29 is a distance from the view's left edge.
  EXPECT_NEAR(r->obj.pos.x + r->obj.speed.x, left + param(29), 0.5f);
  EXPECT_EQ(r->motion, 174);
  EXPECT_FLOAT_EQ(r->obj.pos.z, gmPlyLaneDepth(1));
}

TEST_F(RivalFinalFightTest, ChargeTimeByHitPoints) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  // 1 hit point gives 60 frames and 2 give 90; 4 and 6 both give 120, so the time has stopped
  // growing by 4.
  for (const auto& [hp, frames] : {std::pair{1, 60.0f}, {2, 90.0f}, {4, 120.0f}, {6, 120.0f}}) {
    gmRaceCtrl->hitPoints = hp;
    // Entering the state is enough to set the time: no frame runs between this call and the check
    // of word[2].
    gmPlyChangeState(r, 190);
    EXPECT_EQ(r->motion, 166);
    EXPECT_EQ(r->obj.word[2].f, frames) << hp;
  }
  // The hold counts down, then motion 168 (guarded, strength 4) bursts at
  // frame 24.
  gmRaceCtrl->hitPoints = 1;
  gmPlyChangeState(r, 190);
  // No clip ends motion 166 here, so the hold is entered by writing its number. The 60 frames for
  // 1 hit point then last through 59 calls and run out on the 60th.
  r->motion = 167;
  frame(r, 59);
  EXPECT_EQ(r->motion, 167);
  frame(r);
  ASSERT_EQ(r->motion, 168);
  EXPECT_EQ(r->box[kGmPlyBoxAttack].strength, 4);
  atFrame(r, 24.0f);
  frame(r);
  // Bit 0 of word[0] is the state's mark that the burst has happened.
  EXPECT_TRUE(r->obj.word[0].i & 0x1);
}

TEST_F(RivalFinalFightTest, ThrowWaitsForTheRouteAndRecoversOnceTheBallIsGone) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  gmPlyChangeState(r, 191);
  // State 191 hands over to 192 on its first frame.
  frame(r);
  ASSERT_EQ(r->state, 192);
  EXPECT_EQ(r->motion, 183);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255) << "guarded through the wind-up";
  // The route must be set before the frame that leaves the wind-up, as the ball is looked up right
  // after it and already carries the number.
  gmRaceCtrl->attackRoute = 2;
  // The ended flag stands in for a clip that has played out; the state moves on when its next
  // frame sees it.
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  ASSERT_EQ(r->motion, 184);
  GM_OBJ_WORK* ball = gmObjGet(gmRivalEnergyBall);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->word[0].i, 2) << "the controller's route";
  // The machine runs an unfinished route: the throw waits whatever the timer.
  gmBossPartSetState(gmRaceChild(0), kGmRivalMachineRoute);
  frame(r, 100);
  EXPECT_EQ(r->motion, 184);
  // The machine reports the end of its route here, and the throw goes on at its next frame.
  gmRivalMachineWork(gmRaceChild(0))->routeDone = 1;
  frame(r);
  ASSERT_EQ(r->motion, 185);
  // Vulnerable from frame 50 of 185.
  atFrame(r, 49.0f);
  // Motion frames 49 and 50 test the two sides of the change: 255 still guards the body, 1 lets
  // hits through.
  frame(r);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 255);
  atFrame(r, 50.0f);
  frame(r);
  EXPECT_EQ(r->box[kGmPlyBoxBody].resistance, 1);
  r->obj.dispFlags |= kGmDispEnded;
  frame(r);
  EXPECT_EQ(r->motion, 169);
  // Motion 169 has been reached, but the state stays as long as the ball's handle resolves to an
  // object.
  frame(r);
  EXPECT_EQ(r->state, 192) << "the ball is still out";
  // Killing the ball only flags it. The ticks that follow remove it, and from then on its handle
  // resolves to null, which is what the state waits for.
  ball->flags |= kGmObjKill;
  tick();
  tick();
  EXPECT_EQ(gmObjGet(gmRivalEnergyBall), nullptr);
  frame(r);
  // From here one frame each leads from 192 to 193 and from 193 to 189.
  ASSERT_EQ(r->state, 193);
  frame(r);
  EXPECT_EQ(r->state, 189);
}

TEST_F(RivalFinalFightTest, HurtLandsIntoStandWhileTheBlinkRuns) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  // Read before the change, because the first traced line must name the state the rival came from.
  const int32_t before = r->state;
  // Tracing and capture both have to be on before the change of state, or its line would be
  // missing from the text.
  kyTraceSet(kKyTraceEvents);
  plDebugCaptureBegin();
  gmPlyChangeState(r, 194);
  EXPECT_EQ(r->motion, 36);
  EXPECT_FLOAT_EQ(r->obj.speed.x, 7.5f);
  EXPECT_FLOAT_EQ(r->obj.speed.y, -3.0f);
  EXPECT_EQ(r->hurtTimer, 180.0f);
  tick();
  EXPECT_GE(eventCount("cue Boss0_01"), 1);
  // The rival is still in the air, so the hurt state must hold.
  frame(r);
  EXPECT_EQ(r->state, 194);
  // Landing is given by hand through the ground flag, as the rival's move is off.
  r->obj.moveFlags |= kGmMoveGround;
  frame(r);
  EXPECT_EQ(r->state, 189);
  // Landing must not cut the blink short: the change to 189 leaves the timer as the hurt state set
  // it. Nothing counts it down here, because the rival's callbacks are cleared.
  EXPECT_EQ(r->hurtTimer, 180.0f);
  // --trace shows the rival's two changes of fight state, once each.
  const std::string traced = plDebugCaptureEnd();
  kyTraceSet(0);
  std::vector<std::string> changes;
  // "rival state " is 12 characters long, so the text kept runs from at + 12 to the end of the
  // line, for example "194 -> 189". Comparing the whole list also catches a change traced twice.
  for (size_t at = traced.find("rival state "); at != std::string::npos; at = traced.find("rival state ", at + 1))
    changes.push_back(traced.substr(at + 12, traced.find('\n', at) - at - 12));
  EXPECT_EQ(changes, (std::vector<std::string>{std::to_string(before) + " -> 194", "194 -> 189"})) << traced;
}

TEST_F(RivalFinalFightTest, BallRisesGrowsAndLaunchesAtFrameForty) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  // The ball is made directly, without the throw state, so each call to its charge routine below
  // is exactly one frame of growth.
  GM_OBJ_WORK* ball = gmRivalEnergyBallCreate(r, 0);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->handle, gmRivalEnergyBall);
  EXPECT_FLOAT_EQ(ball->pos.y, r->obj.pos.y - 32.0f);
  EXPECT_FLOAT_EQ(ball->speed.y, -5.6f);
  EXPECT_TRUE(effect(177));
  GM_HIT_BOX& box = ball->boxes[1];
  for (int f = 1; f <= 70; ++f) {
    gmRivalEnergyBallCharge(ball);
    // The box grows in a straight line to 64 over 70 frames, cut toward zero: frame 1 gives 0.91
    // and so 0, frame 35 gives 32, frame 70 gives 64.
    EXPECT_EQ(box.xMax, int16_t(std::trunc(float(f) * 64.0f / 70.0f))) << f;
    // The rise keeps its full speed through frame 29 and stops dead on frame 30, long before the
    // growth is done.
    if (f == 29) { EXPECT_FLOAT_EQ(ball->speed.y, -5.6f); }
    if (f == 30) { EXPECT_EQ(ball->speed.y, 0.0f); }
  }
  EXPECT_EQ(box.xMin, -64);
  EXPECT_EQ(ball->word[2].i, 1);
  gmRivalEnergyBallCharge(ball);
  EXPECT_EQ(box.xMax, 64) << "no further";
  // Launch at frame 40 of motion 185.
  r->motion = 185;
  atFrame(r, 39.0f);
  gmRivalEnergyBallCharge(ball);
  EXPECT_EQ(gmRivalEnergyBall, ball->handle);
  atFrame(r, 40.0f);
  gmRivalEnergyBallCharge(ball);
  GM_OBJ_WORK* flight = gmObjGet(gmRivalEnergyBall);
  ASSERT_NE(flight, nullptr);
  // The launch makes a second object and points the global handle at it; the charging ball is only
  // flagged to be killed.
  EXPECT_NE(flight, ball);
  EXPECT_TRUE(effect(178));
  EXPECT_TRUE(effect(180)) << "the trail";
  // The flight starts with the full-size box rather than growing again.
  EXPECT_EQ(flight->boxes[1].xMax, 64);
  EXPECT_EQ(flight->boxes[1].accept, gmRivalEnergyBallAccept);
  EXPECT_TRUE(ball->flags & kGmObjKill);
  // These ticks remove the charging ball. Its end may clear the global handle only while that
  // handle still names it; otherwise the ball in flight would be lost and the rival would recover
  // too early.
  tick();
  tick();
  EXPECT_EQ(gmRivalEnergyBall, flight->handle) << "the charge's end leaves the flight named";
}

TEST_F(RivalFinalFightTest, FlightFollowsItsRouteBurstsOnTheFloorAndPops) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  GM_OBJ_WORK* charge = gmRivalEnergyBallCreate(r, 0);
  ASSERT_NE(charge, nullptr);
  GM_OBJ_WORK* ball = gmRivalEnergyBallLaunch(charge);
  ASSERT_NE(ball, nullptr);
  // The change from segment 0 to segment 1: a jump of (-90, +40) on top of
  // the scroll in one frame.
  ball->timer = 59.0f;
  ball->word[1].f = 1.0f;
  // The point of the frame before. The speed is the step from it to the new point, with the scroll
  // added in x alone: -90 + 6 = -84 in x, and plain 40 in y.
  gmRivalBallPathPrev[0] = 60.0f;
  gmRivalBallPathPrev[1] = 80.0f;
  gmRivalEnergyBallFly(ball);
  EXPECT_FLOAT_EQ(ball->speed.x, -90.0f + 6.0f);
  EXPECT_FLOAT_EQ(ball->speed.y, 40.0f);
  // Past the three segments the flight ends.
  ball->timer = 180.0f;
  gmRivalEnergyBallFly(ball);
  EXPECT_TRUE(ball->flags & kGmObjKill);
  // An all-empty route ends on its first frame.
  GM_RACE_PARAM saved = gmRaceParam;
  // The base plus one stride is the first word of route 1, the route the next ball is made with.
  gmRaceParam.w[kGmRaceBallRoutes + kGmRaceBallRouteWords].i = 0;
  charge = gmRivalEnergyBallCreate(r, 1);
  ASSERT_NE(charge, nullptr);
  GM_OBJ_WORK* empty = gmRivalEnergyBallLaunch(charge);
  ASSERT_NE(empty, nullptr);
  gmRivalEnergyBallFly(empty);
  EXPECT_TRUE(empty->flags & kGmObjKill);
  gmRaceParam = saved;
  // The floor: the burst hurts for 55 frames, both pads shake.
  if (!gmPadVibWork) {
    const int32_t pads[2] = {0, 1};
    ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
  }
  const uint32_t flags = gmGameFlags;
  // Without this bit the vibration is off and the strengths checked below would stay 0.
  gmGameFlags |= 0x40;
  for (int s = 0; s < 2; ++s) {
    // A cleared record has no stronger rumble that could keep the burst out, and no old strength
    // that could pass for a new one.
    gmPadVibWork->rec[s] = GM_PAD_VIB{};
    gmPadVibWork->rec[s].pad = s;
  }
  charge = gmRivalEnergyBallCreate(r, 2);
  ASSERT_NE(charge, nullptr);
  GM_OBJ_WORK* floor = gmRivalEnergyBallLaunch(charge);
  ASSERT_NE(floor, nullptr);
  gRffEffects.clear();
  // Floor contact by hand: the next flight frame ends the ball and leaves a burst in its place.
  floor->moveFlags |= kGmMoveGround;
  gmRivalEnergyBallFly(floor);
  EXPECT_TRUE(floor->flags & kGmObjKill);
  EXPECT_TRUE(effect(179));
  tick();
  EXPECT_GE(eventCount("cue k2_BossM_04"), 1);
  for (int s = 0; s < 2; ++s) EXPECT_EQ(gmPadVibWork->rec[s].strength[0], 8192) << s;
  gmGameFlags = flags;
  GM_OBJ_WORK* burst = nullptr;
  // The test holds no handle to the burst, so it looks for the object that runs the burst's hook.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->main2 == gmRivalEnergyBallBurstMain) burst = o;
  ASSERT_NE(burst, nullptr);
  // y grows downward, so a yMax of 0 keeps the box from reaching below the burst's own position.
  EXPECT_EQ(burst->boxes[1].yMax, 0);
  // The hook comes off so that no tick counts along, and the timer is set back to its start
  // because a tick has already run. 54 calls then leave the burst active and the 55th ends its
  // harm.
  burst->main2 = nullptr;
  burst->timer = 55.0f;
  for (int f = 0; f < 54; ++f) gmRivalEnergyBallBurstMain(burst);
  EXPECT_FALSE(burst->flags & kGmObjDefeated);
  gmRivalEnergyBallBurstMain(burst);
  EXPECT_TRUE(burst->flags & kGmObjDefeated) << "it stops hurting";
  // A player touched: effect 181 on it for 30 frames.
  gRffEffects.clear();
  gmRivalEnergyBallHit(&burst->boxes[1], &ply[0]->box[kGmPlyBoxBody]);
  EXPECT_TRUE(effect(181));
  tick();
  EXPECT_GE(eventCount("cue k2_BossM_05"), 1);
  // With its hook cleared nothing counts down for the burst any more, so the test ends it.
  burst->flags |= kGmObjKill;
}

TEST_F(RivalFinalFightTest, BallAcceptsOnlyWhatItsCircleReaches) {
  GM_PLY_WORK* r = start();
  ASSERT_NE(r, nullptr);
  GM_OBJ_WORK* ball = gmRivalEnergyBallCreate(r, 0);
  ASSERT_NE(ball, nullptr);
  GM_PLY_WORK* p = ply[0];
  GM_HIT_BOX& body = p->box[kGmPlyBoxBody];
  // No offset and an even box put the player's edges at exactly 8 and 16 from its position, which
  // the distances below rely on.
  body.offset[0] = body.offset[1] = 0.0f;
  body.xMin = -8;
  body.xMax = 8;
  body.yMin = -16;
  body.yMax = 16;
  struct Case {
    const char* what;
    float dx, dy;
    int accept;
  };
  // The player box's corner lies at (8, 16) from the player.
  const Case cases[] = {
      {"overlapping", 0.0f, 0.0f, 1},
      {"an edge 64 away", 72.0f, 0.0f, 1},
      {"an edge 65 away", 73.0f, 0.0f, 0},
      {"the corner 50/50 away (70.7): the square boxes meet, the circle does not", 58.0f, 66.0f, 0},
      {"the corner 40/40 away (56.6)", 48.0f, 56.0f, 1},
  };
  for (const Case& k : cases) {
    // The ball moves and the player stays. What counts is the distance from the ball's centre to
    // the nearest point of the box: 72 - 8 = 64 is still inside, 73 - 8 = 65 is not. No charge
    // frame has run first, so this reach does not wait for the ball to grow.
    ball->pos.x = p->obj.pos.x + k.dx;
    ball->pos.y = p->obj.pos.y + k.dy;
    EXPECT_EQ(gmRivalEnergyBallAccept(&ball->boxes[1], &body), k.accept) << k.what;
  }
}

}  // namespace
