// The final boss's core-hit, time-out, special and defeat sequences, and two
// runs of the fight compared frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bosses/common/gmFadeObject.h"
#include "game/bosses/final/gmBossFinalSteps.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/player/react/gmPlyBossHold.h"
#include "tests/support/worlds/gmBossFinalFixture.h"

namespace {

using namespace bosstest;
using gm::boss::CFinalBoss;
using gm::boss::CFinalRing;
namespace steps = gm::boss::final_steps;

// Drives the boss straight into one sequence at a time. start() builds a new stage and boss and
// skips the intro, a test then sets a core request or the cycle timer by hand, and runToPhase()
// ticks until the boss reaches the wanted phase. The thrown players have to be landed by the
// helpers along the way, because throwsDone() holds back while player 1 is still in state 201.
class FinalSequences : public FinalWorld {
 protected:
  CFinalBoss* b = nullptr;
  // The boss in its attack cycle with `hits` left, the players at rest
  // outside every ring.
  void start(int hits, bool online = false) {
    startStage(online);
    b = spawn();
    ASSERT_NE(b, nullptr);
    ringsAway(b);
    b->hitsLeft = hits;
    b->StartFight();
  }
  // The players the boss threw land (their own steps are off).
  void landThrows() {
    // State 201 covers both the hold and the throw. Putting such a player back to state 0 stands
    // in for the landing; players in other states are left as they are.
    for (int s = 0; s < 2; ++s)
      if (ply[s]->state == 201) form(s, {.state = 0});
  }
  // Ticks until the phase is `phase`, landing throws as they come.
  bool runToPhase(int phase, int maxFrames = 3000) {
    return runUntil(
        [&] {
          // Runs before the phase is compared, so a throw made in this frame cannot stall the
          // sequence until the frame limit.
          landThrows();
          return b->phase == phase;
        },
        maxFrames, "phase " + std::to_string(phase));
  }
};

TEST_F(FinalSequences, CoreHitLeadsToTheSpecialTheDefeatOrTheNextCycle) {
  struct Case {
    int hitsLeft;  // after the hit
    int figureEvent;
    int next;
  };
  // Counts 6, 3 and 1 send the figure event 6, 7 or 8 and go to the special (4). Counts 5 and 2
  // return to the attack cycle (0) with no event, and zero or less means defeat (5).
  const Case cases[] = {{6, 6, 4}, {3, 7, 4}, {1, 8, 4}, {5, 0, 0}, {2, 0, 0}, {0, 0, 5}, {-1, 0, 5}};
  for (const Case& c : cases) {
    start(7);
    // The request below stands in for a real contact, so the count is set to what that hit would
    // have left.
    b->hitsLeft = c.hitsLeft;
    b->Core()->SetRequests(0x1, true);
    tick();
    ASSERT_EQ(b->phase, gm::boss::kFinalPhaseCoreHit);
    EXPECT_EQ(b->Requests(2) & 0x11u, 0x10u);  // contacts ignored, the hit taken
    EXPECT_TRUE(gmCameraGet(0)->flags & 0x40u);
    EXPECT_TRUE(ply[0]->status & 0x400000u);
    EXPECT_TRUE(gmRingWork->flags & 0x80u);
    // Drops what was logged up to the hit, so the cue counted at the end of the case comes from
    // the rest of the sequence.
    clearLog();
    ASSERT_TRUE(runUntil(
        [&] {
          landThrows();
          // Waits for any other phase rather than for c.next, so a wrong choice fails the
          // comparison below with its hit count instead of running out of frames.
          return b->phase != gm::boss::kFinalPhaseCoreHit;
        },
        1000));
    deliver(b);
    EXPECT_EQ(b->phase, c.next) << c.hitsLeft;
    // A figureEvent of 0 matches no e from 6 to 8, so those cases check that none of the three
    // events was posted.
    for (int e = 6; e <= 8; ++e) EXPECT_EQ(posted(1, e), e == c.figureEvent) << c.hitsLeft << " " << e;
    if (c.next == 0) {
      // Back in control, the core open to contacts again.
      EXPECT_EQ(b->Requests(2) & 0x10u, 0u);
      EXPECT_EQ(ply[0]->status & 0x400000u, 0u);
      EXPECT_FALSE(gmCameraGet(0)->flags & 0x40u);
      EXPECT_EQ(gmRingWork->flags & 0x80u, 0u);
      EXPECT_EQ(eventCount("cue k2_BossF_18"), 1);
    }
    settlePlayers();
  }
}

TEST_F(FinalSequences, TheGrabWaitsForPlayersItCannotTakeAndSetsTheOrbit) {
  // The first four are states given to player 2; -1 stands for the pair case, which is set on
  // player 1 instead.
  for (int blocker : {73, 32, 57, 24, -1}) {
    start(7);
    if (blocker >= 0) {
      form(1, {.state = blocker});
    } else {
      form(0, {.coop = true});  // a paired player
    }
    b->Core()->SetRequests(0x1, true);
    // Forty frames with the request already set: the row must not advance and the timer must not
    // count while one player cannot be taken.
    ticks(40);
    EXPECT_EQ(b->row, 0) << blocker;
    EXPECT_EQ(b->timer, 0);
    // Either player may have been the blocker, so both are reset; the grab must then come on the
    // very next tick.
    form(0, {.state = 0});
    form(1, {.state = 0});
    tick();
    ASSERT_EQ(b->row, 1) << blocker;
    GM_OBJ_WORK* body = b->PartObject(3);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(ply[s]->state, 201) << s;
      EXPECT_FLOAT_EQ(ply[s]->obj.word[1].f, s == 0 ? 144.0f : -144.0f);
      EXPECT_EQ(ply[s]->obj.word[2].i, 0);
      EXPECT_EQ(ply[s]->stateFunc, gmPlyHeldSpin);
      EXPECT_EQ(ply[s]->motion, 39);
      EXPECT_TRUE(ply[s]->obj.dispFlags & kGmDispLoop);
    }
    EXPECT_EQ(body->word[1].i, 120);
    settlePlayers();
  }
}

TEST_F(FinalSequences, ThrowsAimAtRingSixsFarSide) {
  start(7);
  struct Case {
    steps::Variant v;
    float x, speed;
  };
  // x is player 1's sideways part and is mirrored for player 2. A negative speed turns the whole
  // direction round.
  const Case cases[] = {{steps::Variant::CoreHit, 256, -4}, {steps::Variant::Timeout, -256, 16},
                        {steps::Variant::Special, 512, -4}};
  GM_OBJ_WORK* body = b->PartObject(3);
  GM_OBJ_WORK* r6 = b->PartObject(6);
  for (bool coincide : {false, true}) {
    if (coincide) {
      r6->pos.x = body->pos.x;
      r6->pos.y = body->pos.y;
    }
    // L: ring 6's circle on the side away from the body; the origin when the
    // centres coincide.
    GM_VEC3 l{};
    if (!coincide) {
      // 532 is ring 6's radius, so l lies on its rim along the line from the body through the
      // ring's centre. With coinciding centres n would be 0 and give no direction, hence the
      // separate case.
      const float dx = r6->pos.x - body->pos.x, dy = r6->pos.y - body->pos.y, n = std::hypot(dx, dy);
      l = GM_VEC3{r6->pos.x + dx / n * 532.0f, r6->pos.y + dy / n * 532.0f, r6->pos.z};
    }
    for (const Case& c : cases) {
      for (int s = 0; s < 2; ++s) {
        form(s, {.state = 201});
        // Set beforehand so that the check after the throw proves the throw clears it.
        ply[s]->obj.flags |= kGmObjLayer1;
      }
      steps::throwBack(*b, c.v);
      for (int s = 0; s < 2; ++s) {
        const GM_VEC3 p = ply[s]->obj.pos;
        const float d = std::hypot(l.x - p.x, l.y - p.y);
        const float x = s == 0 ? c.x : -c.x;
        // (x, d, 96) is scaled to length 1 and then by the speed. With x = 256, d = 256 and speed
        // -4, n is about 374.5, giving about -2.73 for x and y and -1.03 for z. d is a distance,
        // so the sign of the y speed comes from c.speed alone.
        const float n = std::sqrt(x * x + d * d + 96.0f * 96.0f);
        EXPECT_NEAR(ply[s]->obj.speed.x, x / n * c.speed, 1e-4) << s;
        EXPECT_NEAR(ply[s]->obj.speed.y, d / n * c.speed, 1e-4) << s;
        EXPECT_NEAR(ply[s]->obj.speed.z, 96.0f / n * c.speed, 1e-4) << s;
        EXPECT_FALSE(ply[s]->obj.flags & kGmObjLayer1);
      }
    }
  }
  // The wait: player 1 always; player 2 only in online co-op below 28.
  form(0, {.state = 0});
  form(1, {.state = 201});
  EXPECT_TRUE(steps::throwsDone());
  // Player 2 is still in state 201 here, so only the switch to online play changes the answer.
  gmOnlinePlay = 1;
  EXPECT_FALSE(steps::throwsDone());
  form(1, {.state = 0});
  EXPECT_TRUE(steps::throwsDone());
  form(0, {.state = 201});
  gmOnlinePlay = 0;
  EXPECT_FALSE(steps::throwsDone());
  settlePlayers();
}

TEST_F(FinalSequences, TimeOutHidesAndShowsTheFarSceneryByLevel) {
  // The level when the boss hides and when it shows (the far scenery's own
  // task lowers 2 to 1 every frame; the synthetic stage runs none, so the
  // case sets what it would leave).
  struct Case {
    int level, levelAtShow;
    bool hiddenDuring, hiddenAfter;
  };
  // Levels up to 2 hide the scenery and are raised to 2; level 3 is left alone. It is shown again
  // only if the level has dropped below 2 by then, so the case that stays at 2 remains hidden.
  const Case cases[] = {{0, 1, true, false}, {1, 1, true, false}, {2, 2, true, true}, {3, 3, false, false}};
  for (const Case& c : cases) {
    start(3);
    GM_OBJ_WORK* far = farObject();
    gmMapFarStage.visPriority = c.level;
    // Uses up the attack cycle, so the next tick starts the time-out without playing the cycle
    // through.
    b->timer = b->cycleLength;
    tick();
    ASSERT_EQ(b->phase, gm::boss::kFinalPhaseTimeout);
    EXPECT_EQ((far->dispFlags & kGmDispHidden) != 0, c.hiddenDuring) << c.level;
    EXPECT_EQ(gmMapFarStage.visPriority, std::max(c.level, 2));
    gmMapFarStage.visPriority = c.levelAtShow;
    EXPECT_TRUE(ply[1]->extra & 0x800u);
    EXPECT_FLOAT_EQ(b->Body()->moveTarget.z, -400.0f);
    // While the third row runs the rings follow the body's depth.
    ASSERT_TRUE(untilRow(b, 2, 600));
    tick();
    EXPECT_FLOAT_EQ(gmRingWork->drawOffset.z, b->PartObject(3)->pos.z + 120.0f);
    ASSERT_TRUE(untilRow(b, 3, 600));
    EXPECT_EQ((far->dispFlags & kGmDispHidden) != 0, c.hiddenAfter) << c.level;
    EXPECT_EQ(ply[1]->extra & 0x800u, 0u);
    EXPECT_EQ(ply[0]->stateFunc, gmPlyThrowMain);
    ASSERT_TRUE(runToPhase(0, 200));
    // Compared with the full mask, so all three bits must be set, not just one of them.
    EXPECT_EQ(ply[0]->obj.moveFlags & 0x20024000u, 0x20024000u);
    EXPECT_EQ(eventCount("cue k2_BossF_07"), 1);
    EXPECT_EQ(eventCount("cue k2_BossF_08"), 1);
    EXPECT_EQ(eventCount("cue k2_BossF_09"), 1);
    settlePlayers();
  }
}

TEST_F(FinalSequences, SpecialTumblesTheRingsAboutRandomAxes) {
  start(7);
  seed(321, 4);
  b->hitsLeft = 6;
  b->Core()->SetRequests(0x1, true);
  ASSERT_TRUE(runToPhase(gm::boss::kFinalPhaseSpecial, 500));
  ASSERT_TRUE(untilRow(b, 2, 400));
  // A copy of the seed taken in row 2, before the tumble draws. Stepping the copy predicts the
  // value, and the real seed must equal it once row 3 is reached; a second draw or none would
  // show.
  uint32_t s = gmRandSeed;
  const float r = float(gmRandStep(s) % 300u);
  ASSERT_TRUE(untilRow(b, 3, 200));
  EXPECT_EQ(gmRandSeed, s) << "one draw for the tumble";
  auto unit = [](float x, float y, float z) {
    const float n = std::sqrt(x * x + y * y + z * z);
    return QX_VECTOR{x / n, y / n, z / n};
  };
  // One r from 0 to 299 feeds all three axes through different offsets. For r = 100 ring 4 gets
  // (100, 200, 0), which becomes about (0.447, 0.894, 0). The offsets within an axis differ, so
  // its length is never 0.
  const QX_VECTOR want[3] = {unit(r, r + 100, r - 100), unit(r + 150, r - 200, r + 250),
                             unit(r - 300, r + 150, r - 150)};
  for (int i = 0; i < 3; ++i) {
    const CFinalRing* ring = b->Ring(4 + i);
    EXPECT_FLOAT_EQ(ring->tumbleAxis.x, want[i].x);
    EXPECT_FLOAT_EQ(ring->tumbleAxis.y, want[i].y);
    EXPECT_FLOAT_EQ(ring->tumbleAxis.z, want[i].z);
    EXPECT_EQ(ring->tumbleDelay, 120);
    EXPECT_EQ(ring->tumbleTime, 180);
  }
  deliver(b);
  EXPECT_TRUE(posted(4, 7) && posted(5, 7) && posted(6, 7));
  ASSERT_TRUE(runToPhase(0, 600));
  EXPECT_EQ(eventCount("cue k2_BossF_01"), 1);
  EXPECT_EQ(b->Requests(2) & 0x10u, 0u);
  settlePlayers();
}

TEST_F(FinalSequences, DefeatWhitensTheScreenAndClearsTheAct) {
  start(1);
  form(0, {.super = true});
  // Below zero on purpose: the defeat must not depend on the count being exactly 0.
  b->hitsLeft = -1;
  b->Core()->SetRequests(0x1, true);
  tick();  // the core hit
  ASSERT_TRUE(runToPhase(gm::boss::kFinalPhaseDefeat, 60));
  const int from = frameCount();
  EXPECT_EQ(events("score"), std::vector<std::string>{"score 0 +1000"});
  EXPECT_EQ(ply[0]->status & 0x4000u, 0u);
  EXPECT_EQ(b->Body()->explosionTime, 300);
  ASSERT_TRUE(runUntil([&] { return (gmStageStatus & kGmStCleared) != 0; }, 600, "act clear"));
  // Counted from the frame the defeat phase was seen: 450 frames in all, inside the limit of 600
  // above.
  EXPECT_EQ(frameCount() - from, 120 + 300 + 30);
  EXPECT_EQ(b->step, nullptr);
  EXPECT_TRUE(ply[0]->status & 0x400000u);
  int fades = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kGmFadeObjKind) continue;
    const DM_FADE* f = gmFadeObjectFade(o);
    // Other fade objects may be in the list; only those with key 11 are counted, and there must be
    // exactly one.
    if (f->key != 11) continue;
    ++fades;
    EXPECT_FLOAT_EQ(f->length, 300.0f);
    EXPECT_FLOAT_EQ(f->end[3], 255.0f);
    EXPECT_FLOAT_EQ(f->start[3], 0.0f);
  }
  EXPECT_EQ(fades, 1);
  gmStageStatus &= ~kGmStCleared;
  settlePlayers();
}

// One scripted fight: the intro, a cycle, a hit to the special sequence and
// back; the trace (phase, row, timer, hits) and the digests.
struct FightRun {
  std::vector<std::string> trace;
  std::vector<uint64_t> digests;
  uint32_t seedAfter;
};

class FinalDeterminism : public FinalSequences {
 protected:
  // Does not use start(), because the intro and its move into the attack cycle belong to the
  // compared run.
  FightRun run() {
    startStage();
    seed(77, 9);
    b = spawn();
    EXPECT_NE(b, nullptr);
    // The function returns a value, so a fatal gtest assertion cannot be used here; the empty
    // result is caught by the caller's check on the trace.
    if (!b) return {};
    ringsAway(b);
    // Both ride ring 5 once the ring pass runs.
    ringSees(b->Ring(5), 0, 100.0f);
    ringSees(b->Ring(5), 1, 100.0f);
    // The column holds a handle, not the pointer, so it can still be evaluated after the boss
    // object is gone and then prints "-".
    const GM_OBJ_HANDLE h = gmObjHandle(b->object);
    traceColumn("boss", [h] {
      const CFinalBoss* x = gmBossFinalOf(gmObjGet(h));
      if (!x) return std::string("-");
      return std::to_string(x->phase) + "/" + std::to_string(x->row) + "/" + std::to_string(x->timer) + "/" +
             std::to_string(x->hitsLeft);
    });
    form(0, {.state = 101});
    EXPECT_TRUE(runToPhase(gm::boss::kFinalPhaseAttack, 3000));
    ticks(30);
    // Six left is one of the counts that lead to the special, which the next wait relies on.
    b->hitsLeft = 6;
    b->Core()->SetRequests(0x1, true);
    EXPECT_TRUE(runToPhase(gm::boss::kFinalPhaseSpecial, 600));
    EXPECT_TRUE(runToPhase(gm::boss::kFinalPhaseAttack, 1200));
    ticks(10);
    // Taken before settlePlayers(), so nothing it does can enter the trace, the digests or the
    // seed.
    FightRun out{trace(), digests(), gmRandSeed};
    settlePlayers();
    return out;
  }
};

TEST_F(FinalDeterminism, TwoRunsAgreeAndDrawOncePerCreateCycleAndSpecial) {
  const FightRun a = run();
  const FightRun c = run();
  // Two runs that both failed early would have equal, empty traces and pass the comparisons below.
  ASSERT_FALSE(a.trace.empty());
  EXPECT_EQ(a.trace, c.trace);
  EXPECT_EQ(a.digests, c.digests);
  // Draws: the create, the first cycle, the special's tumble and the cycle
  // after it.
  uint32_t s = 77;
  // Steps a copy of the starting seed four times; an extra or missing draw anywhere in the run
  // leaves a different seed.
  for (int i = 0; i < 4; ++i) gmRandStep(s);
  EXPECT_EQ(a.seedAfter, s);
}

}  // namespace
