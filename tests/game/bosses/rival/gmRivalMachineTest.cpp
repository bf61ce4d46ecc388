// The rival's fighting machine (760) and the arena props (759, 758), spawned
// by the real controller from a layout record in stage 16: the boxes'
// bounces and shoves with their re-hit time, the co-op solid, the landing
// blast's visibility, the moves' tilt, bounce, route and leave, and the
// props' states. The machine has no clips here: its motions end at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/bosses/rival/gmRivalMachine.h"
#include "game/bosses/rival/gmRivalProps.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace {

using bosstest::BossWorld;

// The controller's child 0 is the machine and children 1 and 2 are the props. Some tests let the
// world run the machine with tick(); others call handRun() and then step(), which takes over its
// hook, its move and the scroll. After handRun() a tick no longer advances the machine.
class RivalMachineTest : public BossWorld {
 protected:
  void TearDown() override {
    // The stage ends first, while its objects still have the parameters and the scroll they ran
    // with.
    if (started) end();
    gmRaceParam = gmRaceParamTable(1);
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  // Stage 16's boss archive as the encounter uses it: models 0 (prop A,
  // node 2), 1 (prop B, node 3) and 2 (the machine, nodes 0 to 15), the
  // motion lists 0 (the machine's five motions), 1 (prop A) and 2 (prop B,
  // four motions) at entries 4, 3, 2, and two texture animations.
  static std::vector<uint8_t> archive() {
    // The banks are written back to front: prop B's comes first because it belongs at entry 2, the
    // machine's last at entry 4. Each number in a bank stands for one motion, so the counts are
    // four, one and five.
    return bossArchive(bossModelArchive({bossModelFile(4), bossModelFile(4), bossModelFile(16)}),
                       {bossMotionBank({20, 30, 20, 30}), bossMotionBank({30}), bossMotionBank({30, 40, 20, 10, 30}),
                        bossTexAnimBank({16}), bossTexAnimBank({16})});
  }
  // Asking for models gives the machine motions that take time, so a test must then end them by
  // hand. Returns null if the stage did not start.
  GM_OBJ_WORK* start(bool models = false) {
    if (models)
      bossStage(16, archive());
    else
      bossStage(16);
    if (!started) return nullptr;
    EXPECT_NE(spawn(gmktest::GmkRec{.type = kGmRaceCtrlFightType, .x = 1000.0f, .y = gmktest::kGmkFloorY}), nullptr);
    ticks(3);
    gmGmkScroll.speed = 6.0f;
    return gmRaceChild(0);
  }
  // The machine steered by the test: its hook run by hand and its speeds
  // applied as the move would.
  static void handRun(GM_OBJ_WORK* m) { m->main2 = nullptr; m->move = nullptr; }
  static void step(GM_OBJ_WORK* m, int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The update is looked up on every pass because a change of state can replace it.
      if (GM_OBJ_FUNC f = gmBossWork(m)->update) f(m);
      // The flag tells which speed drives x: speed.x when it is set, groundSpeed when it is not.
      m->pos.x += (m->moveFlags & 0x8000u) ? m->speed.x : m->groundSpeed;
      m->pos.y += m->speed.y;
      // The view moves after the machine, so a machine at exactly the scroll speed of 6 keeps its
      // offset from the view's left edge.
      gmScrollOriginX() += gmGmkScroll.speed;  // the view moves with the scroll
    }
  }
  // Position within the view. The moves are checked with this, as the plain x grows with the
  // scroll.
  static float xOff(const GM_OBJ_WORK* m) { return m->pos.x - gmScrollOriginX(); }
  static float param(int i) { return gmRaceParam.w[i].f; }
  static int32_t state(GM_OBJ_WORK* o) { return gmBossWork(o)->states.current; }
};

TEST_F(RivalMachineTest, BoxesBounceShoveAndLiftWithAReHitTimePerPlayer) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  GM_STAGE_OBJ_WORK* so = gmStageObj(m);
  EXPECT_EQ(so->box[1].onAttack, gmRivalMachineStomp);
  EXPECT_EQ(so->box[0].onDefence, gmRivalMachineShove);
  EXPECT_EQ(so->box[2].onDefence, gmRivalMachineLift);
  EXPECT_EQ(so->box[1].strength, 4);
  GM_PLY_WORK* p = ply[0];
  GM_HIT_BOX& pb = p->box[kGmPlyBoxBody];
  // Puts the player dx from the machine, so a negative dx has the machine on its right. Clearing
  // both re-hit times makes each case a first touch.
  auto reset = [&](float dx, bool ground) {
    w->rehit[0] = w->rehit[1] = 0.0f;
    p->obj.pos.x = m->pos.x + dx;
    p->obj.pos.y = m->pos.y;
    p->obj.speed = GM_VEC3{};
    p->obj.groundSpeed = 0.0f;
    p->obj.moveFlags = ground ? ((p->obj.moveFlags & ~kGmMoveFree) | kGmMoveGround)
                              : ((p->obj.moveFlags & ~kGmMoveGround) | kGmMoveFree);
  };
  // The top box stomps only at 0 hit points.
  gmRaceCtrl->hitPoints = 2;
  reset(0.0f, true);
  gmRivalMachineStomp(&so->box[1], &pb);
  // A touch that is turned down must not start the re-hit time either.
  EXPECT_EQ(w->rehit[0], 0.0f);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
  gmRaceCtrl->hitPoints = 0;
  gmRivalMachineStomp(&so->box[1], &pb);
  EXPECT_EQ(w->rehit[0], 15.0f);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 2.0f);
  // -4 x 1.5 = -6.
  EXPECT_FLOAT_EQ(p->obj.speed.y, -6.0f) << "from the ground: y x 1.5";
  tick();
  EXPECT_GE(eventCount("cue k2_BossM_06"), 1);
  // Zeroed so that any new push would show; the re-hit time started by the first stomp is still
  // running.
  p->obj.speed = GM_VEC3{};
  gmRivalMachineStomp(&so->box[1], &pb);
  EXPECT_EQ(p->obj.speed.y, 0.0f) << "not again within 15 frames";
  // Shoves.
  struct Case {
    const char* what;
    float dx;
    bool ground, coop;
    float x, y, ground0;
  };
  // A fixed half width of 8 makes the overlap depend on dx alone: 40 is deep enough for a shove,
  // 45 is so just in co-op.
  pb.xMin = -8;
  pb.xMax = 8;
  const Case cases[] = {
      {"ground, machine to the right", -40.0f, true, false, 0.0f, 0.0f, 1.0f},
      {"ground, machine to the left", 40.0f, true, false, 0.0f, 0.0f, 10.0f},
      {"air, far, machine to the right", -40.0f, false, false, 2.0f, -4.0f, 0.0f},
      {"air, far, machine to the left", 40.0f, false, false, 9.0f, -4.0f, 0.0f},
      {"air, close keeps the scroll speed", -20.0f, false, false, 6.0f, -4.0f, 0.0f},
      {"shallow overlap: nothing", -45.0f, true, false, 0.0f, 0.0f, 0.0f},
      {"shallow overlap in co-op shoves", -45.0f, true, true, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& k : cases) {
    reset(k.dx, k.ground);
    p->mode = k.coop ? (p->mode | kGmPlyMdCoopHold) : (p->mode & ~kGmPlyMdCoopHold);
    gmRivalMachineShove(&so->box[0], &pb);
    // All three speeds are compared because a shove on the ground goes into groundSpeed and one in
    // the air into x and y; the ones not used must stay 0.
    EXPECT_FLOAT_EQ(p->obj.speed.x, k.x) << k.what;
    EXPECT_FLOAT_EQ(p->obj.speed.y, k.y) << k.what;
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, k.ground0) << k.what;
  }
  p->mode &= ~kGmPlyMdCoopHold;
  // The core box lifts a hurt player only.
  reset(0.0f, true);
  p->hurtTimer = 0.0f;
  gmRivalMachineLift(&so->box[2], &pb);
  EXPECT_EQ(p->obj.groundSpeed, 0.0f);
  p->hurtTimer = 30.0f;
  // No reset is needed before this call, since the one above was turned down and started no re-hit
  // time.
  gmRivalMachineLift(&so->box[2], &pb);
  EXPECT_FLOAT_EQ(p->obj.groundSpeed, 1.0f);
  p->hurtTimer = 0.0f;
  // The re-hit time runs out in 15 frames, per player.
  ASSERT_NE(ply[1], nullptr);
  // The hold gives the machine a state to stay in while the ticks run. Its hook is still in place
  // in this test, and the re-hit time counts down there.
  gmBossPartSetState(m, kGmRivalMachineEntry);
  gmBossPartSetState(m, kGmRivalMachineHold);
  w->rehit[0] = 15.0f;
  // The time falls by 1 a frame: after 14 frames 1 is left, and the 15th brings it to 0.
  ticks(14);
  EXPECT_GT(w->rehit[0], 0.0f);
  tick();
  EXPECT_EQ(w->rehit[0], 0.0f);
}

TEST_F(RivalMachineTest, SolidOnlyInCoopAndTheLandingBlastShowsOnlyWhereItLanded) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  gmBossPartSetState(m, kGmRivalMachineEntry);
  gmBossPartSetState(m, kGmRivalMachineHold);
  // The solid is decided in the machine's own frame, so a change of the players' mode shows after
  // the next tick.
  tick();
  // An empty owner means that there is no solid to stand on.
  EXPECT_EQ(gmStageObj(m)->solid.owner, nullptr);
  ply[0]->mode |= kGmPlyMdCoopHold;
  tick();
  EXPECT_EQ(gmStageObj(m)->solid.owner, m);
  ply[0]->mode &= ~kGmPlyMdCoopHold;
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  // The landing height is set to where the body is now, so the valid bit and the motion alone
  // decide the next checks.
  w->landingRef = gmRivalMachineBodyY(m);
  w->blast = 0;
  gmRivalMachineMotion(m, 2, false);
  EXPECT_TRUE(gmRivalMachineHidden(m)) << "no landing height yet";
  w->blast |= kGmRivalLandingValid;
  EXPECT_FALSE(gmRivalMachineHidden(m));
  gmRivalMachineMotion(m, 1, true);
  EXPECT_TRUE(gmRivalMachineHidden(m)) << "motions 2 and 3 only";
  gmRivalMachineMotion(m, 3, false);
  EXPECT_FALSE(gmRivalMachineHidden(m));
  // y grows downward, so a reference that is larger by 1 lies below the machine.
  w->landingRef = gmRivalMachineBodyY(m) + 1.0f;  // it stands 1 above where it landed
  EXPECT_TRUE(gmRivalMachineHidden(m)) << "in the air above it";
}

TEST_F(RivalMachineTest, DashLeansHoldsAndFadesItsTiltAtNinetyOneAFrame) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  handRun(m);
  gmBossPartSetState(m, kGmRivalMachineDash);
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  ASSERT_TRUE(w != nullptr);
  // Every wait in this test carries a guard, so a step that never comes ends in a failed check
  // rather than an endless loop.
  int guard = 0;
  while (w->step < 4 && guard++ < 200) step(m);
  ASSERT_EQ(w->step, 4);
  // Read as a signed 16-bit angle, so a lean of -1820 compares as a negative number.
  int16_t last = int16_t(m->angle[0]);
  bool held = false;
  for (guard = 0; w->step == 4 && guard < 300; ++guard) {
    step(m);
    const int16_t a = int16_t(m->angle[0]);
    if (a == -1820) held = true;
    // The limit is checked from more than one frame after the time in parameter 276, when the tilt
    // is fading; the lean before it is not measured. Going from -1820 to -63 at 91 a frame takes
    // at least 20 frames.
    if (w->t1 > param(276) + 1.0f && w->step == 4) { EXPECT_LE(std::abs(a - last), 91) << w->t1; }
    last = a;
  }
  EXPECT_TRUE(held);
  EXPECT_EQ(w->step, 5);
  EXPECT_EQ(last, -63);
  EXPECT_TRUE(w->blast & kGmRivalBlastEnd1);
  for (guard = 0; w->step != 8 && guard < 400; ++guard) step(m);
  EXPECT_EQ(int16_t(m->angle[0]), -50) << "the return leg fades to -50";
  // The dash has to end by itself and hand the machine to the hover state.
  for (guard = 0; state(m) == kGmRivalMachineDash && guard < 600; ++guard) step(m);
  EXPECT_EQ(state(m), kGmRivalMachineHover);
}

TEST_F(RivalMachineTest, HopBouncesWithSixTenthsKept) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  handRun(m);
  gmBossPartSetState(m, kGmRivalMachineHop);
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  int guard = 0;
  while (w->step < 3 && guard++ < 200) step(m);
  EXPECT_FLOAT_EQ(m->speed.y, -5.0f);
  // guard counts the steps taken: once step 3 is reached the loop stops before adding another. Of
  // the 62, 60 follow motion 4 and two come before it.
  EXPECT_EQ(guard, 62) << "the jump 60 frames after motion 4";
  // The apex: light gravity while rising slowly.
  m->speed.y = -0.4f;
  step(m);
  EXPECT_FLOAT_EQ(m->gravity, 0.011f);
  // Landing fast: a bounce keeping 0.4 of the fall.
  w->fall = 3.0f;
  // Ground without was-ground marks the first frame of contact; with both set it would be a
  // machine already standing.
  m->moveFlags = (m->moveFlags & ~kGmMoveWasGround) | kGmMoveGround;
  // The update is called alone, without step(), so neither the machine nor the view moves.
  gmBossWork(m)->update(m);
  EXPECT_EQ(w->step, 4);
  // 3.0 x 0.4 = 1.2, turned upward.
  EXPECT_FLOAT_EQ(m->speed.y, -1.2f);
  EXPECT_TRUE(m->moveFlags & kGmMoveFree);
  // Landing slowly: down for good.
  w->fall = 1.5f;
  // The bounce above left the free flag set, so it is cleared along with was-ground to make this a
  // fresh landing.
  m->moveFlags = (m->moveFlags & ~(kGmMoveWasGround | kGmMoveFree)) | kGmMoveGround;
  gmBossWork(m)->update(m);
  EXPECT_EQ(w->step, 5);
  for (guard = 0; state(m) == kGmRivalMachineHop && guard < 10; ++guard) step(m);
  EXPECT_EQ(state(m), kGmRivalMachineHover);
  EXPECT_FLOAT_EQ(m->gravity, 0.25f) << "the leave restores the gravity";
}

TEST_F(RivalMachineTest, RouteZeroRisesFirstThenRunsToItsPoint) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  handRun(m);
  gmRaceCtrl->attackRoute = 0;
  // The machine starts at baseY + 20 and the first leg ends at baseY + 88, so it has 68 to cover
  // in y.
  gmRaceCtrl->baseY = m->pos.y - 20.0f;
  m->pos.x = gmScrollOriginX() + 500.0f;
  gmBossPartSetState(m, kGmRivalMachineRoute);
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  // This first step just sets up the leg; the offset in x is noted after it and the 60 frames are
  // counted from here.
  step(m);
  ASSERT_EQ(w->step, 1);
  const float x0 = xOff(m);
  step(m, 60);
  EXPECT_NEAR(m->pos.y - gmRaceCtrl->baseY, 88.0f, 0.01f);
  EXPECT_NEAR(xOff(m), x0, 0.01f) << "first in y only";
  EXPECT_EQ(w->routeDone, 0);
  // The second leg also takes 60 frames and runs in x.
  step(m, 60);
  EXPECT_NEAR(xOff(m), param(303 + 1), 0.01f);
  // This is the flag the rival's throw waits for, so it may not be set after the first leg, when
  // the machine still has its x to cover.
  EXPECT_EQ(w->routeDone, 1);
  EXPECT_EQ(w->step, 2);
  // A machine already at point 0's x finishes after the first leg.
  m->pos.x = gmScrollOriginX() + param(304) + 10.0f;
  // Going through the hold makes the route start again from its entry.
  gmBossPartSetState(m, kGmRivalMachineHold);
  gmBossPartSetState(m, kGmRivalMachineRoute);
  // One step to set up and 60 for the first leg; a second leg would need 60 more.
  step(m, 61);
  EXPECT_EQ(w->routeDone, 1);
}

TEST_F(RivalMachineTest, LeaveHidesAllThreeOnlyPastSevenHundred) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  handRun(m);
  // All three are shown first, so that hiding them at the end is a real change.
  for (int i = 0; i < 3; ++i) gmRaceChildTo(i, 1);
  gmBossPartSetState(m, kGmRivalMachineLeave);
  GM_PLY_WORK* r = gmRivalSpawnFinal();
  ASSERT_NE(r, nullptr);
  // With its callbacks cleared the rival's blink timer stays where the test puts it, so the wait
  // below has no end of its own.
  r->obj.main = r->obj.main2 = r->obj.move = nullptr;
  // The machine finds the rival through the controller, so the handle has to be set for its blink
  // to count.
  gmRaceCtrl->rival = r->obj.handle;
  r->hurtTimer = 5.0f;
  gmRaceCtrl->firstAction = 13;
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  step(m, 100);
  EXPECT_EQ(w->step, 0) << "the rival still blinks";
  r->hurtTimer = 0.0f;
  float at = 0.0f;
  for (int guard = 0; state(m) == kGmRivalMachineLeave && guard < 3000; ++guard) {
    // The offset is noted before each step, so after the loop it holds the place from which the
    // last step hid the machine. The props are checked at the same moment and must still be shown.
    at = xOff(m);
    EXPECT_EQ(state(gmRaceChild(1)), 1);
    step(m);
  }
  ASSERT_EQ(state(m), kGmRivalMachineHidden);
  EXPECT_GE(at, param(403));
  // Both props go in the same step as the machine.
  EXPECT_EQ(state(gmRaceChild(1)), 0);
  EXPECT_EQ(state(gmRaceChild(2)), 0);
  EXPECT_TRUE(m->dispFlags & kGmDispHidden);
}

TEST_F(RivalMachineTest, PropsShowFollowTheHoverReactAndStow) {
  GM_OBJ_WORK* m = start();
  ASSERT_NE(m, nullptr);
  GM_OBJ_WORK* a = gmRaceChild(1);
  GM_OBJ_WORK* b = gmRaceChild(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gmBossWork(a)->states.count, kGmRivalPropAStates);
  EXPECT_EQ(gmBossWork(b)->states.count, kGmRivalPropBStates);
  gmRaceChildTo(1, 1);
  gmRaceChildTo(2, 1);
  EXPECT_FALSE(a->dispFlags & kGmDispHidden);
  EXPECT_EQ(gmRivalPropMotion(b), 1);
  // Without a controller they stay shown.
  GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  // The hover is entered again from the hold, giving the props something to follow once the
  // controller is back.
  gmBossPartSetState(m, kGmRivalMachineHold);
  gmBossPartSetState(m, kGmRivalMachineHover);
  // The props read the machine's state through the controller, so with none they must neither
  // change nor fail.
  gmRaceCtrl = nullptr;
  ticks(3);
  EXPECT_EQ(state(a), 1);
  EXPECT_EQ(state(b), 1);
  // Put back before anything else runs; one tick is then enough for both props to follow.
  gmRaceCtrl = c;
  tick();
  EXPECT_EQ(state(a), 2);
  EXPECT_EQ(state(b), 2);
  // Prop B reacts (3) and is not restarted while it reacts.
  gmRivalPropBReact(b);
  EXPECT_EQ(state(b), 3);
  EXPECT_EQ(gmRivalPropMotion(b), 2);
  // 99 is a marker: a restart of the reaction would write motion 2 over it.
  reinterpret_cast<GM_RIVAL_PROP_WORK*>(b)->motion = 99;
  gmRivalPropBReact(b);
  EXPECT_EQ(gmRivalPropMotion(b), 99) << "no restart";
  // Stowed (8) after a hit; back to 2 at the end of its motion.
  gmRivalPropBStow(b);
  EXPECT_EQ(state(b), 8);
  EXPECT_EQ(gmRivalPropMotion(b), 0);
  // There are no clips here, so the stowing motion is over at once and one tick brings the prop
  // back.
  tick();
  EXPECT_EQ(state(b), 2);
}

TEST_F(RivalMachineTest, AMoveOrderedDuringTheHoverMotionWaitsForItsEnd) {
  // Real models are needed, because without them the hover motion would end at once and there
  // would be nothing to wait for.
  GM_OBJ_WORK* m = start(true);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->model, nullptr) << "the machine's model (boss model 2)";
  handRun(m);
  gmBossPartSetState(m, kGmRivalMachineEntry);
  gmBossPartSetState(m, kGmRivalMachineHover);
  gmRivalMachineMotion(m, 1, true);
  gmBossPartSetState(m, kGmRivalMachineHop);
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  // Five frames pass with the hop already ordered, yet the hover motion goes on and the hop stays
  // at its step 0.
  step(m, 5);
  EXPECT_EQ(w->motion, 1);
  EXPECT_EQ(w->step, 0);
  // The end of the hover motion, given by hand; the very next step starts the crouch.
  m->dispFlags |= kGmDispEnded;
  step(m);
  EXPECT_EQ(w->motion, 3) << "the crouch once the hover motion has ended";
  EXPECT_EQ(w->step, 1);
  // The machine's hook is off, so this tick brings out the cue without moving the hop on.
  tick();
  EXPECT_GE(eventCount("cue k2_BossM_08"), 1);
}

TEST_F(RivalMachineTest, PropBBlendsItsMotionsAtAnEighthAFrame) {
  GM_OBJ_WORK* m = start(true);
  ASSERT_NE(m, nullptr);
  GM_OBJ_WORK* b = gmRaceChild(2);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->model, nullptr) << "prop B's model (boss model 1)";
  gmRaceChildTo(2, 1);
  // The reaction starts while motion 1 is in use, so there is an old motion to blend from.
  gmRivalPropBReact(b);
  EXPECT_TRUE(b->model->flags & kGmModelBlending);
  EXPECT_FLOAT_EQ(b->model->blendStep, 0.125f);
  // No tick has run since the change, so the blend is still at its full 1.0; at 0.125 a frame it
  // takes 8 frames.
  EXPECT_FLOAT_EQ(b->model->blend, 1.0f);
  // The low 16 bits hold the motion's number, here 2, the motion of the reaction.
  EXPECT_EQ(b->model->motionId[0] & 0xFFFFu, 2u);
}

}  // namespace
