// The zone 4 boss's parts on stage 15: the laser's life by mode, its box,
// bursts and spark; the volley missiles, their table and the drifters; the
// mines' travel and settle; the rider on its seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/bosses/zone4/gmBossZone4Laser.h"
#include "game/bosses/zone4/gmBossZone4Mine.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyBoxes.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {
namespace {

// Kept at file scope because the spawn note hook is a plain function and can't reach the fixture.
// Each entry pairs the frame of the spawn with its key.
std::vector<std::pair<int, std::string>> gZ4PartSpawns;
// open() doesn't reset this, so it runs on from test to test. A test that needs elapsed frames
// keeps a start value and subtracts it.
int gZ4PartFrame = 0;
// Joins bank and id into one key: bank 'x' with id 154 becomes "x154", the form spawnsOf() takes.
void z4PartNoteSpawn(char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) {
  gZ4PartSpawns.emplace_back(gZ4PartFrame, std::string(1, bank) + std::to_string(id));
}

// A registered part of a pool that does nothing (an id taken).
class TakenId : public gm::boss::CPart {
 public:
  // Registers from the constructor, so the id is taken as soon as the object exists; deleting the
  // object gives the id back.
  explicit TakenId(int32_t partId) : CPart(partId) { gm::boss::CPartList::Get()->Register(this); }
  ~TakenId() override { gm::boss::CPartList::Get()->Unregister(id); }
  void Init() override {}
  void Update() override {}
  void Release() override {}
};

// Two volley rows. Row 0 holds codes 0 and 3 with waits of 40 and 30, and the delays expected
// below are sums of these. Row 1 has a negative code in the middle, to show that the 5 and 0 after
// it are cut off.
Z4Data partsData() {
  Z4Data d;
  d.volleys = {zone4VolleyRow(60, {{0, 40, -2.0f}, {3, 30, -2.0f}}),
               zone4VolleyRow(40, {{1, 5, 0.0f}, {-3, 5, 0.0f}, {0, 5, 0.0f}})};
  d.settings.missileWord = 30;
  return d;
}

// Shared set-up for the part tests. Each test calls open() first, spawns parts by hand and steps
// them with frame(), so the timings depend on the entry the test passes and not on the boss's own
// attack choice.
class BossZone4PartsTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    extraFiles = zone4StageFiles();
  }
  void TearDown() override {
    // The hook and the scroll state are globals that outlive the fixture; left set, they would
    // carry over into the next test.
    gmEffSpawnNoteSet(nullptr);
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  // Stage 15 with the arena and its body, the fight stilled.
  void open() {
    // A fatal assertion returns just from the function it stands in. That is why the tests wrap
    // open() in the same macro: otherwise they would run on without a stage.
    ASSERT_NO_FATAL_FAILURE(bossStage(15, zone4Archive(partsData())));
    ASSERT_NE(spawn(gmktest::GmkRec{.type = uint16_t(kGmBossZone4ArenaType), .x = 800.0f, .y = 300.0f}), nullptr);
    tick();
    ASSERT_NE(gmBossZone4Body(), nullptr);
    // With no step the arena can't drive the fight, so it starts no attacks among the parts under
    // test.
    gmBossZone4Arena()->step = nullptr;
    // The view's width as the auto-scroll keeps it at the arena's zoom.
    gmGmkScroll.viewWidth = 383.0f * 1.5f;
    // The view settles at the arena's zoom first: the parts aim at its edges.
    for (int i = 0; i < 600; ++i) {
      // Stops at the first tick that leaves the right edge exactly where it was. The 600 is a
      // bound on the wait; reaching it fails nothing.
      const float right = gmBossZone4ViewRight();
      tick();
      if (right == gmBossZone4ViewRight()) break;
    }
    // Empties the body's state stack, entries and depth both, so the body stays in place as an
    // owner for the parts but runs no state.
    GM_STATE_STACK& st = gmBossZone4Body()->states;
    for (gm::CState*& x : st.states) x = nullptr;
    st.depth = 0;
    // Cleared and hooked up last, so effects spawned while the stage opened and the view settled
    // aren't counted.
    gZ4PartSpawns.clear();
    gmEffSpawnNoteSet(z4PartNoteSpawn);
  }
  // Counts before ticking, so a spawn made during the nth call after a saved start is noted as
  // start + n. Plain tick() and ticks() leave the counter alone.
  void frame() {
    ++gZ4PartFrame;
    tick();
  }
  // Counts over the list since its last clear, so tests clear it just before the moment they
  // measure.
  static int spawnsOf(const std::string& what) {
    return int(std::count_if(gZ4PartSpawns.begin(), gZ4PartSpawns.end(),
                             [&](const auto& s) { return s.second == what; }));
  }
  // Looks the part up afresh on each call. The result is null once the part has left the list, and
  // also if the id belongs to another kind of part.
  static gm::boss::CZone4Laser* laser(int32_t id = 3) {
    return dynamic_cast<gm::boss::CZone4Laser*>(gm::boss::CPartList::Get()->Find(id));
  }
  static gm::boss::CZone4Missile* missile(int32_t id) {
    return dynamic_cast<gm::boss::CZone4Missile*>(gm::boss::CPartList::Get()->Find(id));
  }
};

// ---- the laser ----

const char* laserStep(const gm::boss::CZone4Laser* l) {
  using L = gm::boss::CZone4Laser;
  // Taking null here lets callers pass laser() straight in, even on the frame the beam disappears.
  if (!l) return "gone";
  if (l->step == &L::StepCharge) return "charge";
  if (l->step == &L::StepRamp) return "ramp";
  if (l->step == &L::StepFire) return "fire";
  if (l->step == &L::StepFade) return "fade";
  if (l->step == &L::StepWait) return "wait";
  return "none";
}

TEST_F(BossZone4PartsTest, ALaserChargesRampsFiresFadesAndBursts) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    int32_t mode, lane;
    int bursts;  // effects 154
    bool harmful;
  };
  for (const Case& c : {Case{0, 0, 4, true}, Case{1, 0, 4, true}, Case{2, 1, 5, true}, Case{3, 3, 5, false}}) {
    SCOPED_TRACE(c.mode);
    gm::boss::CZone4Body* body = gmBossZone4Body();
    // Empties the queue but leaves its head where it is, so the next event posted is the one at
    // the head. The index below wraps at 16.
    body->eventCount = 0;
    gZ4PartSpawns.clear();
    // The last two numbers are the charge and fire times, 5 and 7 frames; the ramp's 20 and the
    // fade's 10 come from the laser itself.
    const GM_BOSS_LASER_ENTRY e{c.mode, 0, c.lane, 5, 7};
    gmBossZone4SpawnLaser(body, &e);
    gm::boss::CZone4Laser* l = laser();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(body->events[body->eventHead % 16], kGmZ4EventLaserCharge) << "event 5 at the charge's start";
    // The step each frame, run together.
    std::vector<std::pair<std::string, int>> steps;
    bool everOn = false;
    int fullW = 0, fullH = 0;
    for (int f = 0; f < 80 && laser(); ++f) {
      // The step is read after the frame has run, so a frame that changes step counts for the new
      // one. The charge ends on frame 5 and shows as 4; the ramp then covers frames 5 to 24.
      frame();
      const char* s = laserStep(laser());
      if (steps.empty() || steps.back().first != s)
        steps.emplace_back(s, 1);
      else
        ++steps.back().second;
      if (laser()) {
        const GM_HIT_BOX& box = gmStageObj(laser()->object)->box[1];
        // Collected over the beam's whole life, so mode 3 passes only if its box is off on every
        // frame sampled.
        everOn = everOn || (box.flags & kGmHitActive);
        if (std::string(s) == "fire") {
          fullW = box.xMax - box.xMin;
          fullH = box.yMax - box.yMin;
        }
      }
    }
    // The charge leaves on its 5th frame, the ramp on its 20th, the fire on
    // its 7th, the fade on its 10th.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(steps[0], (std::pair<std::string, int>{"charge", 4}));
    EXPECT_EQ(steps[1], (std::pair<std::string, int>{"ramp", 20}));
    EXPECT_EQ(steps[2], (std::pair<std::string, int>{"fire", 7}));
    EXPECT_EQ(steps[3], (std::pair<std::string, int>{"fade", 10}));
    EXPECT_EQ(steps.back().first, "gone");
    EXPECT_EQ(everOn, c.harmful);
    if (c.mode == 0) {
      EXPECT_EQ(fullW, 24);
      EXPECT_EQ(fullH, 512);
    }
    EXPECT_EQ(spawnsOf("x154"), c.bursts);
  }
}

TEST_F(BossZone4PartsTest, LaserEventsEndTheBeam) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A charge of 30 frames leaves the beam still charging after one frame, when the fade is asked
  // for.
  const GM_BOSS_LASER_ENTRY e{0, 1, 0, 30, 60};
  gmBossZone4SpawnLaser(gmBossZone4Body(), &e);
  frame();
  ASSERT_NE(laser(), nullptr);
  laser()->OnEvent(kGmZ4EventFade);
  frame();
  EXPECT_STREQ(laserStep(laser()), "wait") << "a charging beam ends within a frame";
  EXPECT_EQ(laser()->width, 0.0f);
  for (int f = 0; f < 5 && laser(); ++f) frame();
  EXPECT_EQ(laser(), nullptr);
  // At full width an asked fade lasts 5 frames.
  gmBossZone4SpawnLaser(gmBossZone4Body(), &e);
  while (laser() && std::string(laserStep(laser())) != "fire") frame();
  ASSERT_NE(laser(), nullptr);
  // The event changes the step at once, before another frame runs; the loop below depends on that,
  // or it would count 0. The fade asked for takes 5 frames against 10 for one that comes by
  // itself.
  laser()->OnEvent(kGmZ4EventFade);
  int fade = 0;
  while (laser() && std::string(laserStep(laser())) == "fade" && fade < 20) {
    frame();
    ++fade;
  }
  EXPECT_EQ(fade, 5);
  // The faded beam is still listed while it waits, so it can be asked to vanish.
  laser()->OnEvent(kGmZ4EventVanish);
  frame();
  frame();
  EXPECT_EQ(laser(), nullptr);
  gmBossZone4SpawnLaser(gmBossZone4Body(), &e);
  laser()->PostEvent(kGmZ4EventVanish);
  frame();
  frame();
  EXPECT_EQ(laser(), nullptr) << "event 3: gone at once";
  // A lane from the data outside 0-4 spawns nothing.
  for (int32_t lane : {-1, 5}) {
    const GM_BOSS_LASER_ENTRY bad{2, 0, lane, 5, 5};
    gmBossZone4SpawnLaser(gmBossZone4Body(), &bad);
    EXPECT_EQ(laser(), nullptr) << lane;
  }
}

TEST_F(BossZone4PartsTest, TheBentBeamAndTheGlowAtZeroLength) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A charge of 2 reaches the ramp quickly, and 30 frames of fire leave the beam alive for the
  // last checks.
  const GM_BOSS_LASER_ENTRY e{2, 0, 2, 2, 30};
  gmBossZone4SpawnLaser(gmBossZone4Body(), &e);
  gm::boss::CZone4Laser* l = laser();
  ASSERT_NE(l, nullptr);
  while (laser() && std::string(laserStep(l)) == "charge") frame();
  // The glow is made as the charge ends, at length 0: not drawn.
  GM_OBJ_WORK* glow = gmObjGet(l->glow);
  // The laser keeps a handle to its glow, not a pointer, so it is looked up through gmObjGet.
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->dispFlags & kGmDispHidden);
  // Up to e = 3 the main segment has no length: pivot 0, scale 0.
  frame();
  EXPECT_FLOAT_EQ(l->pivot.z, 0.0f);
  EXPECT_FLOAT_EQ(l->scale.z, 0.0f);
  EXPECT_EQ(l->hasLength, 0);
  EXPECT_FALSE(glow->dispFlags & kGmDispHidden) << "the saved bend drawn instead";
  while (laser() && std::string(laserStep(l)) == "ramp") frame();
  EXPECT_FLOAT_EQ(l->scale.z, 7.0f) << "10 less the bend's 3";
  // The bent segment is the diagonal of a 3 by 3 square, about 4.243, while the main segment keeps
  // the other 7 of the length of 10.
  EXPECT_NEAR(l->segScale.z, 3.0f * 1.41421f, 0.01f);
  EXPECT_TRUE(std::isfinite(l->pivot.z));
}

TEST_F(BossZone4PartsTest, ATouchOfTheTornadoShowsTheSpark) {
  ASSERT_NO_FATAL_FAILURE(open());
  GM_OBJ_WORK* t = spawn(gmktest::GmkRec{.type = 583, .x = 700.0f, .y = 300.0f});
  ASSERT_NE(t, nullptr);
  const GM_BOSS_LASER_ENTRY e{2, 0, 1, 1, 60};
  gmBossZone4SpawnLaser(gmBossZone4Body(), &e);
  // The charge ends on frame 1 and the ramp on frame 21, so frame 25 is well inside the 60 frames
  // of fire.
  for (int f = 0; f < 25; ++f) frame();
  gm::boss::CZone4Laser* l = laser();
  ASSERT_NE(l, nullptr);
  ASSERT_STREQ(laserStep(l), "fire");
  // A box made by hand, 40 to either side of its owner, is offered to the beam's accept function
  // directly. The contact expected is then the owner's x plus 40, at the laser's own height.
  GM_HIT_BOX other{};
  gmHitBoxSet(&other, -40, -20, 40, 20, -16, 16);
  other.owner = t;
  gZ4PartSpawns.clear();
  EXPECT_EQ(gmBossZone4LaserBoxAccept(&gmStageObj(l->object)->box[1], &other), 1);
  EXPECT_FLOAT_EQ(l->contactAt.x, t->pos.x + 40.0f) << "the tornado's right side";
  EXPECT_FLOAT_EQ(l->contactAt.y, l->object->pos.y);
  frame();
  EXPECT_EQ(spawnsOf("x152"), 1) << "the spark";
  // No box is offered before this frame, so the count must stay at 1.
  frame();
  EXPECT_EQ(spawnsOf("x152"), 1) << "without contact the spark ends";
}

// ---- the missiles ----

TEST_F(BossZone4PartsTest, AVolleyMissileArrivesWarnsAndTurns) {
  ASSERT_NO_FATAL_FAILURE(open());
  gmBossZone4SpawnVolley(-1, gmBossZone4Body(), 0, 0);
  gm::boss::CZone4Missile* m = missile(24);
  gm::boss::CZone4Missile* second = missile(25);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(second, nullptr);
  // 1 plus the first item's wait of 40.
  EXPECT_EQ(m->delay, 41);
  EXPECT_EQ(second->delay, 41 + 30 + 30);
  EXPECT_EQ(second->side, 1) << "code 3";
  EXPECT_EQ(second->kind, 1);
  EXPECT_EQ(second->variant, 1);
  using M = gm::boss::CZone4Missile;
  int warnedAt = -1, arrivedAt = -1, cueAt = -1, leftAt = -1;
  float arrivedX = 0.0f;
  // Copied now because m may be gone when the loop ends; the checks after it use the saved values.
  const float speed = m->speed;
  const int start = gZ4PartFrame;
  for (int f = 1; f <= 200 && missile(24); ++f) {
    // Step, flag and cue count are taken before the frame and compared after it, which dates each
    // change to the frame that made it.
    const auto before = m->step;
    const bool warned = m->flags & kGmZ4MissileWarned;
    const size_t cues = events("cue k2_Boss4_08").size();
    frame();
    if (!missile(24)) break;
    if (!warned && (m->flags & kGmZ4MissileWarned)) warnedAt = f;
    if (before == &M::StepApproach && m->step == &M::StepTurn) {
      arrivedAt = f;
      arrivedX = m->object->pos.x;
    }
    if (events("cue k2_Boss4_08").size() > cues && cueAt < 0) cueAt = f;
    if (before == &M::StepTurn && m->step == &M::StepLeave) leftAt = f;
  }
  EXPECT_EQ(warnedAt, 41 - 30) << "the warning at the lead";
  // Counted up to the arrival, since the second missile, with a delay of 101, shares the list and
  // may warn later.
  EXPECT_EQ(std::count_if(gZ4PartSpawns.begin(), gZ4PartSpawns.end(),
                          [&](const auto& sp) { return sp.second == "x158" && sp.first - start <= arrivedAt; }),
            1)
      << "once";
  EXPECT_EQ(arrivedAt, 41);
  // The position is read one step beyond the arrival point, so one frame of speed is taken off
  // first.
  EXPECT_NEAR(arrivedX - speed, gmBossZone4ViewRight() - 128.0f, 2.5f) << "at the arrival point";
  EXPECT_EQ(cueAt - arrivedAt, 30);
  EXPECT_EQ(leftAt - arrivedAt, 91) << "90 frames of turn, done on the next";
  second = missile(25);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->step, &M::StepApproach);
  EXPECT_TRUE(second->object->flags & kGmObjDefeated) << "kind 1 never collides";
  // A strong player explodes a missile; event 4 too, with its cue once warned.
  GM_OBJ_WORK* o = second->object;
  GM_HIT_BOX other{};
  other.owner = &ply[0]->obj;
  form(0, PlyForm{});
  // Calls the defence handler directly, first with a plain player. The kill flag must still be
  // clear here, so that when it is set below the tornado form is the cause.
  gmStageObj(o)->box[0].onDefence(&gmStageObj(o)->box[0], &other);
  EXPECT_FALSE(o->flags & kGmObjKill);
  form(0, PlyForm{.tornado = true});
  gZ4PartSpawns.clear();
  gmStageObj(o)->box[0].onDefence(&gmStageObj(o)->box[0], &other);
  EXPECT_TRUE(o->flags & kGmObjKill);
  EXPECT_EQ(spawnsOf("x162"), 1);
}

TEST_F(BossZone4PartsTest, DetonationAndTheCueOfWarnedMissiles) {
  ASSERT_NO_FATAL_FAILURE(open());
  gmBossZone4SpawnVolley(-1, gmBossZone4Body(), 0, 0);
  // The second volley waits for the whole first one.
  gmBossZone4SpawnVolley(0, gmBossZone4Body(), 0, 0);
  ASSERT_NE(missile(27), nullptr);
  // The first volley's waits (40 + 30) and its row's 60 put the start 130 later, so this delay is
  // 171. The second missile's additional 30 isn't passed on to the next volley.
  EXPECT_EQ(missile(26)->delay, 1 + 70 + 60 + 40);
  EXPECT_EQ(missile(27)->delay, missile(26)->delay + 30 + 30);
  // The first missile warns on frame 11 (41 less the lead of 30), so 12 frames leave it warned and
  // the others not.
  for (int f = 0; f < 12; ++f) frame();
  EXPECT_TRUE(missile(24)->flags & kGmZ4MissileWarned);
  EXPECT_FALSE(missile(25)->flags & kGmZ4MissileWarned);
  // Drops the cues recorded so far, so the count below belongs to the detonation.
  restartRecorders();
  gmBossZone4DetonateMissiles();
  ticks(2);
  for (int32_t id = 24; id <= 27; ++id) EXPECT_EQ(missile(id), nullptr) << id;
  EXPECT_EQ(eventCount("cue k2_Boss4_09"), 1) << "only the warned one";
}

TEST_F(BossZone4PartsTest, TheVolleyTableAndADrifter) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(gmBossZone4VolleyLength(0), 2);
  // A negative code ends the row, as -1 does: -3 gives no side -1.
  EXPECT_EQ(gmBossZone4VolleyLength(1), 1);
  GM_BOSS_VOLLEY_ITEM item;
  // item hasn't been filled in by the test, so the check on side shows that a failed lookup still
  // writes it.
  EXPECT_FALSE(gmBossZone4VolleyItem(&item, 1, 1));
  EXPECT_EQ(item.side, 0);
  ASSERT_TRUE(gmBossZone4VolleyItem(&item, 0, 1));
  EXPECT_EQ(item.side, 1);
  EXPECT_EQ(item.kind, 1);
  std::vector<int32_t> picks;
  // With 200 draws over two rows, missing either one by chance is next to impossible if both get a
  // fair share.
  for (int i = 0; i < 200; ++i) picks.push_back(gmBossZone4PickVolley());
  EXPECT_GT(std::count(picks.begin(), picks.end(), 0), 0);
  EXPECT_GT(std::count(picks.begin(), picks.end(), 1), 0);
  EXPECT_EQ(std::count_if(picks.begin(), picks.end(), [](int32_t p) { return p < 0 || p > 1; }), 0);
  // A missile whose delay is within the lead warns on its first frame.
  gZ4PartSpawns.clear();
  gmBossZone4SpawnVolley(-1, gmBossZone4Body(), 1, 0);
  ASSERT_NE(missile(24), nullptr);
  EXPECT_EQ(missile(24)->delay, 6);
  frame();
  EXPECT_TRUE(missile(24)->flags & kGmZ4MissileWarned);
  EXPECT_EQ(spawnsOf("x158"), 1);
  // Kills the missile and lets it leave, so the drifter is tested without it.
  missile(24)->object->flags |= kGmObjKill;
  ticks(2);
  // A drifter leaves 512 left of the view.
  const GM_BOSS_ZONE4_DRIFTER d{gmBossZone4ViewLeft() - 500.0f, gmBossZone4ViewMiddleY(), -800.0f, -4.0f};
  // It starts 500 left of the edge with 12 still to go, which at 4 a frame takes 3 frames; the
  // bounds leave a few more for its removal.
  gmBossZone4SpawnDrifter(&d);
  gm::boss::CZone4Missile* m = missile(56);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mode, 1);
  int frames = 0;
  while (missile(56) && frames < 20) {
    frame();
    ++frames;
  }
  EXPECT_EQ(missile(56), nullptr);
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 6);
}

// ---- the mines ----

TEST_F(BossZone4PartsTest, AMineTravelsToItsLaneAndSettles) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    int32_t route;
    bool rocks;  // translation moves while settled (side 1 only)
  };
  // The side of routes 0, 3 and 4 is drawn: a seed of the test's own keeps
  // the draws from depending on the tests before it.
  gmRandSeed = 1;
  for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
    SCOPED_TRACE(c.route);
    const GM_BOSS_MINE_ENTRY e{c.route, -4.0f};
    gmBossZone4SpawnMine(gmBossZone4Body(), &e);
    // Each case finds its mine under id 19 because the one before was killed and given two ticks
    // to free the id.
    auto* mine = dynamic_cast<gm::boss::CZone4Mine*>(gm::boss::CPartList::Get()->Find(19));
    ASSERT_NE(mine, nullptr);
    // 76 frames at 4 a frame cover 304. The mine stops 272 inside the right edge, so it sets out
    // about 32 beyond it.
    EXPECT_FLOAT_EQ(mine->frames, 76.0f);
    if (c.route == 2) {
      EXPECT_EQ(mine->side, 1);
    }
    int travel = 0;
    while (mine->step == &gm::boss::CZone4Mine::StepTravel && travel < 100) {
      frame();
      ++travel;
    }
    EXPECT_EQ(travel, 76);
    // The slack of 4.5 allows for about one step of travel.
    EXPECT_NEAR(mine->object->pos.x, gmBossZone4ViewRight() - 272.0f, 4.5f);
    EXPECT_NEAR(mine->object->pos.y, gmBossZone4ViewMiddleY() + gmBossZone4LaneHeight(c.route), 0.01f);
    const QX_QUATERNION held = mine->rotation;
    float zMin = 1e9f, zMax = -1e9f;
    for (int f = 0; f < 40; ++f) {
      frame();
      // Fatal on purpose: mine is a raw pointer and is read on the next lines.
      ASSERT_NE(gm::boss::CPartList::Get()->Find(19), nullptr)
          << f << " " << gmBossZone4ViewLeft() << " " << gmBossZone4ViewRight();
      zMin = std::min(zMin, mine->translation.z);
      zMax = std::max(zMax, mine->translation.z);
    }
    // A draw of side 0 skips these checks; route 2, where side 1 is certain, always gets them.
    if (mine->side == 1) {
      EXPECT_EQ(zMax > zMin, c.rocks);
      if (!c.rocks) {
        EXPECT_FLOAT_EQ(mine->rotation.w, held.w) << "holds K3";
      }
    }
    mine->object->flags |= kGmObjKill;
    ticks(2);
  }
}

TEST_F(BossZone4PartsTest, MinesFromBadDataAndASixthMine) {
  ASSERT_NO_FATAL_FAILURE(open());
  const GM_BOSS_MINE_ENTRY badRoute{5, -4.0f};
  gmBossZone4SpawnMine(gmBossZone4Body(), &badRoute);
  EXPECT_EQ(gm::boss::CPartList::Get()->Find(19), nullptr) << "a route outside 0-4 spawns nothing";
  const GM_BOSS_MINE_ENTRY still{0, 0.0f};
  gmBossZone4SpawnMine(gmBossZone4Body(), &still);
  auto* mine = dynamic_cast<gm::boss::CZone4Mine*>(gm::boss::CPartList::Get()->Find(19));
  ASSERT_NE(mine, nullptr);
  // No travel time can be worked out from speed 0, so the mine gets one frame and settles on it.
  EXPECT_FLOAT_EQ(mine->frames, 1.0f) << "speed 0 travels one frame";
  frame();
  EXPECT_EQ(mine->step, &gm::boss::CZone4Mine::StepSettle);
  mine->object->flags |= kGmObjKill;
  ticks(2);
  std::vector<TakenId*> taken;
  // Fills ids 19 to 23, so the next mine finds none free.
  for (int32_t id = 19; id <= 23; ++id) taken.push_back(new TakenId(id));
  // Find() can't see a mine that isn't registered, so the object list is counted instead.
  auto objects = [] {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++n;
    return n;
  };
  const int before = objects();
  const GM_BOSS_MINE_ENTRY sixth{1, -4.0f};
  gmBossZone4SpawnMine(gmBossZone4Body(), &sixth);
  EXPECT_GT(objects(), before) << "the mine and its glow, unregistered";
  // The destructor unregisters each one, so the part list is left with no pointers to them.
  for (TakenId* t : taken) delete t;
}

// ---- the rider ----

TEST_F(BossZone4PartsTest, TheRiderSitsOnTheBodysSeat) {
  ASSERT_NO_FATAL_FAILURE(open());
  gm::boss::CZone4Rider* r = gmBossZone4Rider();
  ASSERT_NE(r, nullptr);
  gm::boss::CZone4Body* body = gmBossZone4Body();
  for (int f = 0; f < 10; ++f) {
    // The body is turned and moved before each frame, so a rider that kept its old place would
    // fail.
    qxQuatRotationZXY(&body->rotation, 0, 0x3FFF, 0x400 * f);
    body->object->pos.x += 3.0f;
    frame();
    QX_VECTOR at;
    body->GetNodeWorld(0, &at, nullptr, nullptr);
    EXPECT_NEAR(r->object->pos.x, at.x, 0.01f);
    // Node positions have y the other way up from object positions, hence the sign.
    EXPECT_NEAR(r->object->pos.y, -at.y, 0.01f);
  }
  r->stateFlags |= kGmZ4RiderLaunch;
  // The null test comes first so that r isn't read once the rider is gone. The wait can end either
  // way, so the next line checks that the rider is still there.
  ASSERT_TRUE(runUntil([&] { return gmBossZone4Rider() == nullptr || (r->stateFlags & kGmZ4RiderFlying); }, 400));
  ASSERT_NE(gmBossZone4Rider(), nullptr);
  EXPECT_TRUE(r->stateFlags & kGmZ4RiderDetached);
  ASSERT_TRUE(runUntil([] { return gmBossZone4Rider() == nullptr; }, 400));
  EXPECT_EQ(eventCount("cue k2_Boss4_13"), 1);
}

}  // namespace
}  // namespace bosstest
