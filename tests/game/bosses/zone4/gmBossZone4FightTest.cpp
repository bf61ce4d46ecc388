// The zone 4 boss's fight: its state machine run through a whole fight on
// stage 15 from the real load, the events the states handle, the phase
// selection by life.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/kyTrace.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/manager/base/gmDepth.h"
#include "game/player/base/gmPlyBoxes.h"
#include "graphics/qxMath.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/worlds/gmTornadoRequests.h"

namespace bosstest {
namespace {

namespace z4 = gm::boss::zone4;

std::vector<std::string> gZ4FightSpawns;
void z4FightNoteSpawn(char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) {
  gZ4FightSpawns.push_back(std::string(1, bank) + std::to_string(id));
}

// Pattern rows that drift out quickly; every speed row reached at once and
// no scroll change, so the view stands still.
Z4Data fightData() {
  Z4Data d;
  d.patternsA = {
      {.weights = {50, 50, 50, 50}, .approach = 0, .speed = -6.0f, .lasers = {{0, 5, 10, 20}, {1, 20, 10, 20}}},
      {.weights = {50, 50, 50, 50}, .approach = 1, .speed = -6.0f, .lasers = {{2, 5, 10, 20}}},
  };
  d.patternsB = {{.weights = {100, 100, 100},
                  .before = 10,
                  .after = 20,
                  .lasers = {{1, 5, 10, 20}, {3, 15, 10, 20}},
                  .mines = {{2, 10, -4.0f}, {3, 20, -4.0f}}}};
  d.volleys = {zone4VolleyRow(100, {{0, 40, -2.0f}, {3, 30, -2.0f}})};
  Z4Settings& s = d.settings;
  for (Z4SpeedRow& r : s.speed) r = {1, 0, 0.0f, 4.0f};
  s.missileWord = 30;
  s.drifterSpeed = -2.0f;
  return d;
}

// What a player sees of phase one on a frame: the attack and its step, the
// body's place and turn, and the view's reference x and edges then.
struct Z4Seen {
  std::string attack, step;
  GM_VEC3 pos;
  QX_QUATERNION rot;
  float ref, left, right;
};

class BossZone4FightTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    extraFiles = zone4StageFiles();
  }
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  // Stage 15 with its tornado and the arena; the body's stack is in place.
  void open(const Z4Data& d = fightData()) {
    ASSERT_NO_FATAL_FAILURE(bossStage(15, zone4Archive(d)));
    ASSERT_NE(spawn(gmktest::GmkRec{.type = 583, .x = 700.0f, .y = 300.0f}), nullptr);
    ASSERT_NE(spawn(gmktest::GmkRec{.type = uint16_t(kGmBossZone4ArenaType), .x = 800.0f, .y = 300.0f}), nullptr);
    // The view's width as the auto-scroll keeps it at the arena's zoom.
    gmGmkScroll.viewWidth = 383.0f * 1.5f;
    tick();
    ASSERT_NE(gmBossZone4Body(), nullptr);
  }
  static gm::boss::CZone4Body* body() { return gmBossZone4Body(); }
  // Phase one entered from the selection at life 8 with one pattern row of
  // the given approach, then every frame until `until` holds (at most 2000).
  std::vector<Z4Seen> phaseOne(int32_t approach, const std::function<bool()>& until) {
    Z4Data d = fightData();
    // No lasers: the players stay unhurt however the boss moves.
    d.patternsA = {{.weights = {50, 50, 50, 50}, .approach = approach, .speed = -6.0f, .lasers = {}}};
    std::vector<Z4Seen> seen;
    open(d);
    if (HasFatalFailure()) return seen;
    arena()->step = nullptr;
    // The players stand aside, out of the boss's way.
    playerSteps(false);
    for (GM_PLY_WORK* p : ply)
      if (p) p->obj.pos = GM_VEC3{-50000.0f, -50000.0f, 0.0f};
    restartRecorders();
    auto look = [&] {
      const gm::boss::CZone4Body* b = body();
      seen.push_back({at(3), at(4), b->object->pos, b->rotation, gmBossZone4ViewRef(), gmBossZone4ViewLeft(),
                      gmBossZone4ViewRight()});
    };
    place({z4::Root(), z4::Battle()});
    arena()->life = 8;
    arena()->phase = 1;
    gmStateStackPush(&body()->states, z4::PhaseSelect());
    look();
    for (int f = 0; f < 2000 && !until(); ++f) {
      tick();
      look();
    }
    return seen;
  }
  static gm::boss::CZone4Arena* arena() { return gmBossZone4Arena(); }
  // The state classes by depth.
  static std::string stack() {
    const gm::boss::CZone4Body* b = body();
    if (!b) return "-";
    std::string s;
    for (int32_t d = 0; d <= b->states.depth; ++d) {
      const char* n = z4::StateName(b->states.states[d]);
      s += (d ? " " : "") + std::string(n ? n : "?");
    }
    return s;
  }
  static std::string at(int32_t depth) {
    const gm::boss::CZone4Body* b = body();
    if (!b || depth > b->states.depth) return "";
    const char* n = z4::StateName(b->states.states[depth]);
    return n ? n : "?";
  }
  // A hit of player 1 on the body (its box callback), strong or not.
  void hit(bool strong) {
    form(0, PlyForm{.tornado = strong});
    GM_HIT_BOX other{};
    other.owner = &ply[0]->obj;
    body()->guard = 0;
    gmBossZone4BodyTakeHit(&body()->boxes[0], &other, body());
  }

  // The body's stack set to `states` (none entered; the old ones do not
  // leave).
  static void place(const std::vector<gm::CState*>& states) {
    GM_STATE_STACK& st = body()->states;
    for (gm::CState*& x : st.states) x = nullptr;
    for (size_t i = 0; i < states.size(); ++i) st.states[i] = states[i];
    st.depth = int32_t(states.size()) - 1;
  }
  static uint32_t bodyMotion() {
    const GM_MODEL* m = body()->object->model;
    return m ? m->motionId[0] & 0xFFFFu : 0xFFFFu;
  }
};

// ---- events ----

TEST_F(BossZone4FightTest, EventsReachTheStatesTopFirst) {
  ASSERT_NO_FATAL_FAILURE(open());
  arena()->step = nullptr;
  gm::boss::CZone4Body* b = body();
  ASSERT_NE(b->object->model, nullptr);
  struct Case {
    const char* name;
    std::vector<gm::CState*> states;
    int32_t pose;
    int32_t life, phase;
    int32_t event;
    const char* top;       // the stack's top after the event
    bool hitByte;
    int32_t overrideOn;    // -1: not looked at
    int32_t source;
    uint32_t motion;       // the body's motion after it; 0xFFFF: not looked at
  };
  const std::vector<gm::CState*> run{z4::Root(), z4::Battle(), z4::Phase1(), z4::LaserRun(), z4::LaserRunDrift()};
  const std::vector<gm::CState*> low{z4::Root(), z4::Battle(), z4::Phase1(), z4::LaserLow(), z4::LaserLowDrift()};
  const std::vector<gm::CState*> barrage{z4::Root(), z4::Battle(), z4::Phase2(), z4::Barrage(), z4::BarrageRun()};
  const std::vector<gm::CState*> defeat{z4::Root(), z4::Battle(), z4::Defeat(), z4::DefeatTurn()};
  const Case cases[] = {
      // Damage in a laser attack: the hit byte, and the battle's reaction.
      {"laser run, hit", run, 3, 8, 1, 0, "CLaserRunDrift", true, 1, 0, 16},
      {"laser run from pose 6", run, 6, 8, 1, 0, "CLaserRunDrift", true, 1, 0, 17},
      {"laser low, pose 21", low, 21, 8, 1, 0, "CLaserLowDrift", true, 0, 0, 0xFFFF},
      // A barrage: the same phase pushes back, a new one pops it.
      {"barrage, same phase", barrage, 12, 3, 2, 0, "CPushBackOut", false, 1, 0, 0xFFFF},
      {"barrage, new phase", barrage, 12, 1, 2, 0, "CPhase2", false, 0, 0, 0xFFFF},
      // The laser's charge: an override from the rider.
      {"laser run, charge", run, 3, 8, 1, 5, "CLaserRunDrift", false, 1, 1, 0xFFFF},
      {"laser low, charge", low, 3, 8, 1, 5, "CLaserLowDrift", false, 1, 1, 0xFFFF},
      {"barrage, charge", barrage, 3, 3, 2, 5, "CBarrageRun", false, 1, 1, 0xFFFF},
      // The defeat once stacked takes no second defeat.
      {"defeat stacked", defeat, 23, 0, 3, 6, "CDefeatTurn", false, -1, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.states);
    arena()->life = c.life;
    arena()->phase = c.phase;
    b->posePattern = c.pose;
    b->overrideOn = 0;
    b->overrideSource = 7;
    b->hitByte = 0;
    b->OnEvent(c.event);
    EXPECT_EQ(at(b->states.depth), c.top);
    EXPECT_EQ(b->hitByte != 0, c.hitByte);
    if (c.overrideOn >= 0) {
      EXPECT_EQ(b->overrideOn, c.overrideOn);
      if (c.overrideOn) {
        EXPECT_EQ(b->overrideSource, c.source);
      }
    }
    if (c.motion != 0xFFFF) {
      EXPECT_EQ(bodyMotion(), c.motion);
    }
  }
  // Event 1 flashes the body whatever runs.
  for (const auto& states : {run, barrage, defeat}) {
    place(states);
    b->StopFlash();
    b->OnEvent(kGmZ4EventFlash);
    EXPECT_TRUE(b->flash.active);
    EXPECT_FLOAT_EQ(b->colour.offset, 100.0f);
  }
  // Damage in phase 3 pops it without a reaction and explodes the volley.
  gmBossZone4SpawnVolley(-1, nullptr, 0, 200);
  ASSERT_NE(gm::boss::CPartList::Get()->Find(24), nullptr);
  place({z4::Root(), z4::Battle(), z4::Phase3(), z4::Volleys(), z4::VolleysLunge()});
  arena()->life = 1;
  arena()->phase = 3;
  b->overrideOn = 0;
  b->posePattern = 18;
  b->OnEvent(kGmZ4EventHit);
  EXPECT_EQ(stack(), "CRoot CBattle");
  EXPECT_EQ(b->overrideOn, 0) << "no hit reaction";
  ticks(2);
  EXPECT_EQ(gm::boss::CPartList::Get()->Find(24), nullptr);
  EXPECT_EQ(gm::boss::CPartList::Get()->Find(25), nullptr);
  tick();
  EXPECT_EQ(at(2), "CPhase3") << "the battle selects the phase again";
}

// A laser drift whose row gives no drift speed (0, or no pattern rows at
// all) would hold the body on screen until a hit: it leaves once its lasers
// are over.
TEST_F(BossZone4FightTest, ALaserDriftWithoutADriftSpeedLeavesAfterItsLasers) {
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "drift speed 0" : "no pattern rows");
    Z4Data d = fightData();
    if (rows) {
      for (Z4PatternA& p : d.patternsA) p.speed = 0.0f;
    } else {
      d.patternsA.clear();
    }
    ASSERT_NO_FATAL_FAILURE(open(d));
    arena()->step = nullptr;
    gm::boss::CZone4Body* b = body();
    b->patternRow = 0;
    b->timer = 0;
    b->object->pos.x = gmBossZone4ViewRight() - 100.0f;
    b->object->speed = GM_VEC3{gmGmkScroll.speed, 0.0f, 0.0f};
    place({z4::Root(), z4::Battle(), z4::Phase1(), z4::LaserRun(), z4::LaserRunStart()});
    int frames = 0;
    const bool left = runUntil(
        [&] {
          ++frames;
          const std::string top = at(4);
          return top != "CLaserRunStart" && top != "CLaserRunDrift";
        },
        1200, "the drift's end");
    ASSERT_TRUE(left) << stack();
    EXPECT_EQ(at(4), "CWaitThenPop");
    EXPECT_FALSE(b->timedEvents.active);
    if (rows) {
      EXPECT_GT(frames, 50) << "not before the lasers (20 + 10 + 20 frames) are over";
    }
  }
}

// The body's own boxes (not its object's) go into the hit lists each frame;
// when the stage ends in the middle of the fight (every object killed at
// once) they must leave the lists before the part that holds them is freed.
TEST_F(BossZone4FightTest, TheStageEndsWithTheBodysOwnBoxesInTheHitLists) {
  ASSERT_NO_FATAL_FAILURE(open());
  arena()->step = nullptr;
  gmBossZone4BodySetHitLayout(3, body());  // its own box 1 on
  tick();
  ASSERT_TRUE(body()->boxes[1].flags & kGmHitActive);
  end();
  EXPECT_EQ(gmBossZone4Body(), nullptr);
}

TEST_F(BossZone4FightTest, ThePhaseFollowsTheLife) {
  ASSERT_NO_FATAL_FAILURE(open());
  arena()->step = nullptr;
  struct Case {
    int32_t life, stored;
    const char* state;
    int32_t storedAfter;
  };
  const Case cases[] = {{5, 0, "CPhase1", 1},      {4, 1, "CPhase2Intro", 2}, {3, 2, "CPhase2", 2},
                        {1, 2, "CPhase3Intro", 3}, {1, 3, "CPhase3", 3},      {0, 3, "CDefeat", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    place({z4::Root(), z4::Battle()});
    arena()->life = c.life;
    arena()->phase = c.stored;
    gmStateStackPush(&body()->states, z4::PhaseSelect());
    EXPECT_EQ(at(2), c.state);
    EXPECT_EQ(arena()->phase, c.storedAfter);
  }
}

// ---- a whole fight ----

struct Z4FightRun {
  std::vector<std::string> trace;
  std::vector<uint64_t> digests;
};

TEST_F(BossZone4FightTest, AWholeFightFromTheIntroToTheDefeat) {
  gmktest::TornadoRequests ready{{.frame = 1, .status = kGmTornadoReady}};
  std::vector<Z4FightRun> runs;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    seed(1234, 99);
    ASSERT_NO_FATAL_FAILURE(open());
    traceColumn("states", [] { return stack(); });
    traceColumn("life", [] { return arena() ? std::to_string(arena()->life) : "-"; });
    traceColumn("phase", [] { return arena() ? std::to_string(arena()->phase) : "-"; });
    gZ4FightSpawns.clear();
    gmEffSpawnNoteSet(z4FightNoteSpawn);
    // What the states went through, and the rider's motions.
    std::vector<std::string> steps;
    std::vector<uint32_t> riderMotions;
    uint32_t progressSeen = 0;
    int32_t settleSpeedRow = -1;
    auto frame = [&] {
      ready.play(1);
      tick();
      const std::string top = stack();
      if (steps.empty() || steps.back() != top) steps.push_back(top);
      if (body()) progressSeen |= body()->progress;
      if (at(3) == "CIntroSettle" && arena()) settleSpeedRow = arena()->speedRow;
      if (gm::boss::CZone4Rider* r = gmBossZone4Rider()) {
        const uint32_t m = r->object->model ? r->object->model->motionId[0] & 0xFFFFu : 0;
        if (riderMotions.empty() || riderMotions.back() != m) riderMotions.push_back(m);
      }
    };
    auto until = [&](const std::function<bool()>& pred, int maxFrames, const char* what) {
      for (int i = 0; i < maxFrames && !pred(); ++i) frame();
      if (!pred()) ADD_FAILURE() << what << " not reached\n" << traceTail();
      return pred();
    };
    EXPECT_EQ(stack(), "CRoot CBattle CWaitArena");
    // The arena's fight section.
    gmGmkScroll.flags = kGmGmkScrollRunning;
    frame();
    gmGmkScroll.flags = kGmGmkScrollRunning;
    ASSERT_TRUE(until([] { return at(2) == "CPhase1"; }, 3000, "phase 1"));
    std::vector<std::string> intro;
    for (const std::string& s : steps)
      if (s.rfind("CRoot CBattle CIntro ", 0) == 0) intro.push_back(s.substr(21));
    EXPECT_EQ(intro, (std::vector<std::string>{"CIntroLasers", "CIntroEnter", "CIntroFlyIn", "CIntroSlowDown",
                                               "CIntroSpeedUp", "CIntroFlyOut", "CIntroSettle"}));
    EXPECT_EQ(progressSeen & 0x30u, 0x30u) << "both intro requests sent";
    EXPECT_EQ(settleSpeedRow, 2);
    EXPECT_EQ(arena()->life, 8);
    EXPECT_EQ(arena()->phase, 1);
    // Phase 1: four hits take the life to 4; the next selection is phase 2.
    for (int i = 0; i < 4; ++i) {
      hit(false);
      for (int f = 0; f < 12; ++f) frame();
    }
    EXPECT_EQ(arena()->life, 4);
    ASSERT_TRUE(until([] { return at(2) == "CPhase2Intro"; }, 4000, "the phase-2 intro"));
    ASSERT_TRUE(until([] { return at(3) == "CBarrage"; }, 2000, "a barrage"));
    hit(false);
    EXPECT_EQ(arena()->life, 3);
    frame();
    EXPECT_EQ(at(3), "CPushBack") << "a hit in the same phase pushes back";
    ASSERT_TRUE(until([] { return at(3) == "CBarrage"; }, 2000, "the barrage again"));
    hit(false);
    for (int f = 0; f < 12; ++f) frame();
    ASSERT_TRUE(until([] { return at(3) == "CBarrage"; }, 2000, "a barrage at life 2"));
    EXPECT_EQ(arena()->life, 2);
    hit(false);
    EXPECT_EQ(arena()->life, 1);
    ASSERT_TRUE(until([] { return at(2) == "CPhase3Intro"; }, 100, "the phase-3 intro"));
    EXPECT_TRUE(arena()->flags & kGmBossZone4RingsCleared);
    ASSERT_TRUE(until([] { return at(2) == "CPhase3"; }, 2000, "phase 3"));
    EXPECT_TRUE(arena()->spawnerOn) << "the drifters";
    std::vector<std::string> entry;
    for (const std::string& st : steps)
      if (st.rfind("CRoot CBattle CPhase3Intro ", 0) == 0) entry.push_back(st.substr(27));
    EXPECT_EQ(entry, (std::vector<std::string>{"CPhase3Pose", "CPhase3Drifters", "CPhase3Catch", "CPhase3Climb",
                                               "CPhase3Speed"}));
    ASSERT_NE(gmGmkTornado(), nullptr);
    EXPECT_TRUE(gmGmkTornado()->status & (kGmTornadoReqFree | kGmTornadoFreeFlying)) << "free flight asked";
    // Only strong hits count in the last phase.
    ASSERT_TRUE(until([] { return at(4) == "CVolleysLunge"; }, 200, "the volleys"));
    hit(false);
    EXPECT_EQ(arena()->life, 1);
    for (int f = 0; f < 12; ++f) frame();
    const uint32_t beforeDefeat = kyTraceEventCount();
    hit(true);
    EXPECT_EQ(arena()->life, 0);
    frame();
    EXPECT_EQ(at(2), "CDefeat");
    EXPECT_NE(std::find(gZ4FightSpawns.begin(), gZ4FightSpawns.end(), "x165"), gZ4FightSpawns.end());
    const int crashAt = [&] {
      until([] { return at(3) == "CDefeatCrash"; }, 1000, "the crash");
      return frameCount();
    }();
    EXPECT_TRUE(kyTraceEventSince(beforeDefeat, "zone 4 boss state CDefeat")) << "the defeat is traced";
    ASSERT_TRUE(until([] { return body() == nullptr; }, 1000, "the body's end"));
    EXPECT_TRUE(arena()->flags & kGmBossZone4FightOver);
    EXPECT_EQ(steps[steps.size() - 2].substr(steps[steps.size() - 2].rfind(' ') + 1), "CIdleState");
    // The rider: launched, its cue, gone above the view.
    const std::vector<uint32_t> launch{94, 103, 101, 102};
    EXPECT_NE(std::search(riderMotions.begin(), riderMotions.end(), launch.begin(), launch.end()),
              riderMotions.end());
    EXPECT_EQ(eventCount("cue k2_Boss4_13"), 1);
    EXPECT_EQ(gmBossZone4Rider(), nullptr);
    // The fall: "Boss0_02" every 30th frame from the 30th, then "Boss0_03".
    std::vector<int> crashCues;
    for (const BossEvent& e : eventLog())
      if (e.text == "cue Boss0_02") crashCues.push_back(e.frame - crashAt);
    ASSERT_GE(crashCues.size(), 2u);
    EXPECT_NEAR(crashCues[0], 30, 1);
    for (size_t i = 1; i < crashCues.size(); ++i) EXPECT_EQ(crashCues[i] - crashCues[i - 1], 30);
    EXPECT_EQ(eventCount("cue Boss0_03"), 1);
    runs.push_back({trace(), digests()});
    gmEffSpawnNoteSet(nullptr);
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].trace, runs[1].trace);
  EXPECT_EQ(runs[0].digests, runs[1].digests);
}

// ---- phase one's paths ----

// The first frame at or after `from` whose step (or, with `attack`, whose
// attack) is `name`; -1 when none is.
int z4First(const std::vector<Z4Seen>& seen, const std::string& name, int from = 0, bool attack = false) {
  for (int k = from; k < int(seen.size()); ++k)
    if ((attack ? seen[k].attack : seen[k].step) == name) return k;
  return -1;
}

void z4ExpectAt(const std::vector<Z4Seen>& seen, int k, float x, float y, float z, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GE(k, 0);
  ASSERT_LT(k, int(seen.size()));
  EXPECT_NEAR(seen[k].pos.x, x, 0.01f);
  EXPECT_NEAR(seen[k].pos.y, y, 0.01f);
  EXPECT_NEAR(seen[k].pos.z, z, 0.01f);
}

void z4ExpectTurn(const QX_QUATERNION& q, int32_t z, const char* what) {
  QX_QUATERNION want;
  qxQuatRotationZXY(&want, 0, 0x3FFF, QX_ANGLE(z & 0xFFFF));
  EXPECT_NEAR(q.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(q.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(q.z, want.z, 1e-4f) << what;
  EXPECT_NEAR(q.w, want.w, 1e-4f) << what;
}

// The sweep: the first one rises from below the view 30 frames after it
// starts, eases in over 180 frames while it turns from the last 110 on,
// leaves upward once its motion reaches frame 60, then runs in from the
// right along the top and drifts out left; the next sweep arrives from the
// left.
TEST_F(BossZone4FightTest, PhaseOneSweepGoesWhereAndWhenItShould) {
  const std::vector<Z4Seen> seen = phaseOne(0, [] { return at(4) == "CSweepLeave" && body()->progress & 0x2; });
  ASSERT_FALSE(HasFatalFailure());
  const float bottom = float(gmCameraBounds().bottom), top = float(gmCameraBounds().top);
  const float mid = float(gmCameraBounds().top + (gmCameraBounds().bottom - gmCameraBounds().top) / 2);
  const float plane = gmDepthStandard();
  ASSERT_EQ(seen[0].step, "CSweepRise");
  z4ExpectAt(seen, 0, 0.0f, -128.0f, 0.0f, "hidden below until it rises");
  const int rise = z4First(seen, "CSweepTurn");
  ASSERT_GT(rise, 0);
  EXPECT_EQ(rise, 30);
  z4ExpectAt(seen, rise, seen[rise].ref + 256.0f, bottom + 128.0f, -300.0f, "the rise's start");
  const int turn = z4First(seen, "CSweepTurnDone");
  ASSERT_GT(turn, 0);
  EXPECT_EQ(turn - rise, 70) << "the turn starts 70 frames into the rise";
  z4ExpectTurn(seen[turn - 1].rot, 2730, "tilted until the turn");
  const int risen = z4First(seen, "CSweepLeave");
  ASSERT_GT(risen, 0);
  EXPECT_EQ(risen - rise, 180) << "the rise's frames";
  z4ExpectAt(seen, risen, seen[risen].ref + 128.0f, mid, -300.0f, "the rise's end");
  z4ExpectTurn(seen[risen].rot, 0, "level once turned");
  const int up = z4First(seen, "CMoveThenPop", risen);
  ASSERT_GT(up, 0);
  EXPECT_NEAR(up - risen, 60, 2) << "it leaves as its motion reaches frame 60";
  const int run = z4First(seen, "CLaserRun", up, true);
  ASSERT_GT(run, 0);
  EXPECT_EQ(run - up, 120) << "the climb out of the view";
  z4ExpectAt(seen, run, seen[up].pos.x, top - 192.0f, plane, "above the view");
  const int armed = z4First(seen, "CLaserRunArm", run);
  ASSERT_GT(armed, 0);
  EXPECT_EQ(armed - run, 240) << "the run along the top";
  z4ExpectAt(seen, armed, seen[armed].right + 256.0f, top + 32.0f, plane, "right of the view at the top");
  const int start = z4First(seen, "CLaserRunStart", armed);
  ASSERT_GT(start, 0);
  EXPECT_EQ(start - armed, 15);
  EXPECT_EQ(z4First(seen, "CLaserRunDrift", start) - start, 50) << "the row's frames before the lasers";
  const int out = z4First(seen, "CWaitThenPop", start);
  ASSERT_GT(out, 0);
  // It waits from the frame after the one that took it 128 past the left edge.
  EXPECT_LE(seen[out - 1].pos.x, seen[out - 1].left - 128.0f) << "drifted out left";
  EXPECT_GT(seen[out - 2].pos.x, seen[out - 2].left - 128.0f);
  EXPECT_LT(seen[out].pos.x, seen[start].pos.x);
  const int again = z4First(seen, "CSweepArrive", out);
  ASSERT_GT(again, 0);
  EXPECT_EQ(again - out, 60) << "the wait before the next pattern";
  z4ExpectAt(seen, again, seen[again].left - 128.0f, mid, -300.0f, "the next sweep comes in from the left");
  const int arrived = z4First(seen, "CSweepLeave", again);
  ASSERT_GT(arrived, 0);
  EXPECT_EQ(arrived - again, 120);
  z4ExpectAt(seen, arrived, seen[arrived].ref + 128.0f, mid, -300.0f, "the arrival");
}

// The fly-by: across the view from left to 512 past its right in 150
// frames, then in low from the right, armed 15 frames later.
TEST_F(BossZone4FightTest, PhaseOneFlyByGoesWhereAndWhenItShould) {
  const std::vector<Z4Seen> seen = phaseOne(1, [] { return at(4) == "CFlyByCross" && body()->progress & 0x2; });
  ASSERT_FALSE(HasFatalFailure());
  const float bottom = float(gmCameraBounds().bottom);
  const float mid = float(gmCameraBounds().top + (gmCameraBounds().bottom - gmCameraBounds().top) / 2);
  ASSERT_EQ(seen[0].attack, "CFlyBy");
  z4ExpectAt(seen, 0, seen[0].left - 128.0f, mid, -300.0f, "left of the view");
  const int low = z4First(seen, "CLaserLow", 0, true);
  ASSERT_GT(low, 0);
  EXPECT_EQ(low, 150) << "the crossing's frames";
  EXPECT_NEAR(seen[low - 1].pos.y, mid, 0.01f);
  EXPECT_GT(seen[low - 1].pos.x, seen[low - 1].right) << "past the right edge";
  z4ExpectAt(seen, low, seen[low].right + 512.0f, bottom - 32.0f, gmDepthStandard(), "in low from the right");
  EXPECT_EQ(eventCount("cue k2_Boss4_12"), 1) << "the crossing's cue, once";
  // It sounds as the boss comes into the view from the left.
  int inView = 0;
  while (inView < low && seen[inView].pos.x < seen[inView].left) ++inView;
  int cueAt = -1;
  for (const BossEvent& e : eventLog())
    if (e.text == "cue k2_Boss4_12") cueAt = e.frame;
  EXPECT_NEAR(cueAt, inView, 1) << "the crossing's cue as it enters the view";
  EXPECT_GT(inView, 10);
  const int start = z4First(seen, "CLaserLowStart", low);
  ASSERT_GT(start, 0);
  EXPECT_EQ(start - low, 15);
  EXPECT_EQ(z4First(seen, "CLaserLowDrift", start) - start, 50);
  const int out = z4First(seen, "CWaitThenPop", start);
  ASSERT_GT(out, 0);
  EXPECT_LE(seen[out - 1].pos.x, seen[out - 1].left - 128.0f);
  EXPECT_GT(seen[out - 2].pos.x, seen[out - 2].left - 128.0f);
  const int again = z4First(seen, "CFlyBy", out, true);
  ASSERT_GT(again, 0);
  EXPECT_EQ(again - out, 60);
}

}  // namespace
}  // namespace bosstest
