// Boss2 in the boss test world: row 1's load and release through the stage
// hooks, the whole fight in and out of the final zone, the contact rules,
// the claw, the movement and path routines, the bombs and the explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyRand.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/objects/gmRand.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/machinery/gmGmkLiftBlock.h"
#include "game/gimmicks/machinery/gmGmkRiseSpike.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmBoss2Fixture.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {
namespace {

// The stage number start() uses by default. The final zone test passes 16 instead and gets
// different rules, such as four hit points rather than eight.
constexpr int kBoss2Stage = 7;

// Fixture that drives the boss through real frames. A test calls start(), then place(), and
// usually lockArena() before it touches the body. Objects are kept as handles, not pointers,
// because the fight removes them on its own: gmObjGet() then gives null, and the helpers answer
// -1, false or null instead of reading a dead object.
class Boss2Test : public BossWorld {
 protected:
  // Stage `stage` with row 1 loaded (its boss archive the Boss2 archive)
  // through the stage hooks' boss slot, and built.
  void start(int stage = kBoss2Stage, bool withArchive = true) {
    // Without the archive an empty byte vector is passed, and the check on gmBoss2Models below is
    // skipped because no model set is expected in that case.
    bossStage(stage, withArchive ? boss2Archive() : std::vector<uint8_t>{});
    ASSERT_TRUE(started);
    gmBossRowLoad(1);
    if (withArchive) {
      ASSERT_NE(gmBoss2Models, nullptr);
    }
    // Both loaders work over several frames. The && polls the effect bank only on frames where the
    // model set already reports 1, so the wait ends when both are ready together.
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1 && gmEffBankLoadPoll() == 1; }, 400, "row 1 built"));
    // Puts the body box resistance of each present player at the int16 maximum, far above the
    // strength of 2 that the ramming claw has, so that the fight can run for thousands of frames.
    // Empty player slots are skipped.
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    // Starts the event and trace records afresh, so that the counts in the tests leave out
    // whatever loading produced.
    restartRecorders();
  }
  // Undoes start(). The order matters: the objects are flagged to end and given three frames to go
  // before the row is released, since they use its models. The release itself is polled like the
  // load. Players are left alone because they belong to the world, not to the row.
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    gmBossRowRelease(1);
    runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "row 1 released");
  }
  void TearDown() override {
    // gmBoss2Models is null when the test had no archive, when it released the row itself, or when
    // the final zone's stage object did so. The check keeps the row from being released twice.
    if (started && gmBoss2Models) release();
    // The climb sets this global to 1 and only the defeat puts it back, so a test that stops in
    // between would otherwise pass the value on to the next one.
    gmMapViewExtra = 0;
    BossWorld::TearDown();
  }
  // The stage object placed from a layout record at (x, y), its body spawned.
  void place(float x = 832.0f, float y = gmktest::kGmkStandY - 92.0f) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss2StageType, .x = x, .y = y}));
    // Adds a column to the trace for the body and stage state. states() looks for "b2=s", so the
    // text must go on beginning with "s" and the state number. A missing object prints -1 or 0 and
    // is not read.
    traceColumn("b2", [this] {
      GM_OBJ_WORK* b = gmObjGet(body);
      GM_OBJ_WORK* s = gmObjGet(stage);
      char t[128];
      std::snprintf(t, sizeof t, "s%d hp%d st%x c%d r%d y%.1f", b ? gmBoss2Body(b)->state : -1,
                    s ? gmBoss2Stage(s)->hitPoints : -1, b ? gmBossStatus(b) : 0u, b ? gmBoss2Body(b)->counter : 0,
                    b ? gmBoss2Body(b)->motionRow : 0, b ? double(b->pos.y) : 0.0);
      return std::string(t);
    });
    // The stage object makes its body during this frame, so the handle can be taken only
    // afterwards. In the final zone the body may not exist yet; the handle then stays empty and
    // the test has to fetch it later.
    tick();
    body = gmObjHandle(bodyObj());
  }
  // Follows the stage object's own handle to the body, whereas b() uses the handle saved by the
  // test. Both give null once the object is gone.
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss2Stage(s)->body) : nullptr;
  }
  GM_OBJ_WORK* b() const { return gmObjGet(body); }
  int32_t state() const { return b() ? gmBoss2Body(b())->state : -1; }
  // Hit points are kept in the stage object, not in the body, so they can still be read after the
  // body is removed.
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss2Stage(s)->hitPoints : -1;
  }
  // The arena: two spike rows and both lifting blocks.
  void arena() {
    spikes[0] = gmObjHandle(spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkRiseSpikeType), .x = 800.0f}));
    spikes[1] = gmObjHandle(spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkRiseSpikeType), .x = 864.0f}));
    gates[0] = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmGmkLiftBlockRiseType, .x = 540.0f}));
    gates[1] = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmGmkLiftBlockSinkType, .x = 1120.0f}));
  }
  // The fight starts: the arena lock, then 180 frames in view.
  void lockArena() {
    // Player 1 is moved aside first, because a player below the patrolling body would set off the
    // claw.
    away();
    // The body counts its 180 frames only while the bounds are marked as moving. The limit of 400
    // leaves room for that count, and the bit is cleared once state 2, the patrol, is reached.
    gmStageStatus |= kGmStBoundsMoving;
    ASSERT_TRUE(runUntil([&] { return state() == 2; }, 400, "patrol"));
    gmStageStatus &= ~kGmStBoundsMoving;
  }
  // True when a touch from above can cost a point. Two separate timers are involved: the body box
  // is disabled for 10 frames after a touch, and the hit lock lasts 90 frames after a counted hit.
  // State 10, the dash, is ruled out as well.
  bool hittable() const {
    GM_OBJ_WORK* o = b();
    if (!o) return false;
    const GM_BOSS2_WORK* w = gmBoss2Body(o);
    const uint32_t box = w->so.box[0].flags;
    return (box & kGmHitActive) && !(box & kGmHitDisabled) && !(o->flags & kGmObjDefeated) &&
           !(gmBossStatus(o) & kGmBoss2HitLock) && w->state != 10;
  }
  // One touch from above on the body box; true when it cost a point.
  bool hit() {
    const int32_t before = hp();
    if (!b()) return false;
    // box[0] is the body box. The hit points are compared with their value before the attack for
    // up to three frames, so a touch that merely pushes the player back gives false.
    attack(0, &gmStageObj(b())->box[0], BossSide::Above);
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    // Runs whether or not the hit landed, so that the player does not stay in contact and cause a
    // second touch.
    away();
    return landed;
  }
  // Turns off player 1's attack box and puts the player at x 530, well to the left of the body's
  // default place at 832.
  void away() {
    gmPlyAttackBoxOff(ply[0]);
    put(0, 530.0f);
  }
  // Boils the trace down to the order of states by dropping repeats of the same state in a row.
  // Rows reading s1, s1, s2, s3, s2 give {1, 2, 3, 2}, so a state that is entered again is listed
  // again.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      const size_t at = row.find("b2=s");
      if (at == std::string::npos) continue;
      // The 4 skips "b2=s", and atoi stops at the space after the number. The -1 written when
      // there is no body, and state 0, are dropped by the test below.
      const int32_t s = std::atoi(row.c_str() + at + 4);
      if (s > 0 && (out.empty() || out.back() != s)) out.push_back(s);
    }
    return out;
  }

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
  GM_OBJ_HANDLE spikes[2]{};
  GM_OBJ_HANDLE gates[2]{};
};

TEST_F(Boss2Test, Row1BindsItsEntriesAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  // Slots and entries are paired by index. Sorted by slot, 1820 to 1822 hold entries 2 to 4 and
  // 1823 to 1827 hold entries 6 to 10; the entry 5 left out here belongs to the bank model file
  // slot checked further down.
  const int32_t slots[8] = {1820, 1822, 1821, 1823, 1824, 1825, 1826, 1827};
  const uint32_t entries[8] = {2, 4, 3, 6, 7, 8, 9, 10};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(slots[i]);
    // Compares addresses, so the slot has to point into the loaded archive itself and not at a
    // copy.
    EXPECT_EQ(gmResSlot(slots[i])->data, kyArchiveEntry(archive, entries[i], nullptr));
  }
  EXPECT_EQ(gmResSlot(kGmBoss2TexBundleSlot)->data, kyArchiveEntry(archive, 14, nullptr));
  EXPECT_NE(gmResSlot(kGmBoss2TexListSlot)->data, nullptr);
  EXPECT_EQ(gmResSlot(kGmBoss2BankTexBundleSlot)->data, kyArchiveEntry(archive, 15, nullptr));
  EXPECT_EQ(gmResSlot(kGmBoss2BankModelFileSlot)->data, kyArchiveEntry(archive, 5, nullptr));
  // Remembered now because the release sets gmBoss2Models to null, and the set must still be
  // recognised in the table of model sets afterwards.
  GM_MODEL* set = gmBoss2Models;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(1);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 1"});
  EXPECT_EQ(gmBoss2Models, nullptr);
  for (int32_t slot : slots) EXPECT_EQ(gmResSlot(slot)->data, nullptr) << slot;
  // Guards the index below, which would be -1 for an empty table.
  ASSERT_GE(gmModelSetRows(), 1);
  // Releasing the row does not free the set at once. It is handed to the last row of the model set
  // table in the release state, and the polls at the end of the test finish the work.
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  // TearDown() sees gmBoss2Models as null and does no release, so the test has to wait for this
  // one itself.
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "released"));
}

// The objects run on their logic alone here: the model pointer is null, yet the body still reaches
// state 1 and the stage object counts two children.
TEST_F(Boss2Test, WithoutAnArchiveTheObjectsAreStillMade) {
  start(kBoss2Stage, false);
  EXPECT_EQ(gmBoss2Models, nullptr);
  place();
  ASSERT_NE(b(), nullptr);
  EXPECT_EQ(b()->model, nullptr);
  ticks(2);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 2);
}

TEST_F(Boss2Test, ExplosionStepDrawsThreeRandomsAndWaits) {
  start();
  place();
  for (uint32_t s : {1u, 7u, 99u}) {
    SCOPED_TRACE(s);
    seed(3, s);
    restartRecorders();
    // The burst is due at once. The 10 and 30 are the bounds from which the next wait is drawn,
    // with the upper one left out.
    GM_BOSS_EXPLOSION rec{body, 0, 10, 30, 400.0f, 100.0f, 80.0f, 80.0f};
    gmBossExplosionStep(&rec);
    tick();
    EXPECT_EQ(eventCount("cue Boss0_02"), 1);
    // Seeding with the same pair replays the sequence the step used. Two draws are thrown away and
    // the third sets the wait, so a change in the number or order of draws fails here.
    seed(3, s);
    kyRand();
    kyRand();
    // The cast cuts off the fraction. A draw of 16384 gives 10 + 10 = 20, and the largest, 32767,
    // gives 10 + 19 = 29, which is why 30 is never reached.
    const int32_t want = 10 + int32_t(20.0f * (float(kyRand()) / 32768.0f));
    EXPECT_EQ(rec.countdown, want);
    EXPECT_GE(rec.countdown, 10);
    EXPECT_LE(rec.countdown, 29);
    // The countdown runs out before the next one.
    for (int i = 0; i < want; ++i) gmBossExplosionStep(&rec);
    // Reaching 0 does not burst yet. The cue comes from the next step, so two bursts lie one step
    // further apart than the count that was drawn.
    EXPECT_EQ(rec.countdown, 0);
    tick();
    EXPECT_EQ(eventCount("cue Boss0_02"), 1);
    gmBossExplosionStep(&rec);
    tick();
    EXPECT_EQ(eventCount("cue Boss0_02"), 2);
  }
}

TEST_F(Boss2Test, MovesTurnsAimAndPathsAsTables) {
  start();
  place();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  GM_BOSS2_WORK* w = gmBoss2Body(o);
  // Eased moves: a count of 0 or less is one frame; half way is half way.
  o->pos = GM_VEC3{100.0f, 100.0f, 5.0f};
  gmBoss2MoveStart(o, 200.0f, 50.0f, 0.0f);
  // A frame count of 0 is raised to 1, so the first step lands on the target and returns 0 frames
  // left. The move has x and y targets only; z keeps its 5.
  EXPECT_FLOAT_EQ(w->eased.moveFrames, 1.0f);
  EXPECT_FLOAT_EQ(gmBoss2MoveStep(o), 0.0f);
  EXPECT_FLOAT_EQ(o->pos.x, 200.0f);
  EXPECT_FLOAT_EQ(o->pos.z, 5.0f);
  gmBoss2MoveStart(o, 300.0f, 50.0f, 10.0f);
  // Four steps here and a fifth in the check below make half of the ten frames: 5 are left, and x
  // is half way from 200 to 300.
  for (int i = 0; i < 4; ++i) gmBoss2MoveStep(o);
  EXPECT_FLOAT_EQ(gmBoss2MoveStep(o), 5.0f);
  EXPECT_NEAR(o->pos.x, 250.0f, 0.1f);
  // Turns: the short way through yaw 0, the long way -65536 for the same angle.
  struct Turn {
    uint16_t from, to;
    int shortWay;
    int32_t turn;
  };
  // Angles are 16 bits, 65536 to the circle. From 0xD555 to 0x2AAA the difference is -43691, and
  // adding 65536 gives 21845, or 0x5555. The second row goes the other way round by the same
  // amount. With shortWay 0 an equal angle means a full circle, with 1 it means no turn at all.
  for (const Turn& t : {Turn{0xD555, 0x2AAA, 1, 0x5555}, Turn{0x2AAA, 0xD555, 0, -0x5555},
                        Turn{0x2AAA, 0x2AAA, 0, -65536}, Turn{0x2AAA, 0x2AAA, 1, 0}}) {
    w->yaw = t.from;
    gmBoss2TurnStart(o, t.to, 60.0f, t.shortWay);
    EXPECT_EQ(w->eased.turn, t.turn) << t.from << " " << t.to;
    // Steps until no frames are left. The yaw must then match the target exactly, even after the
    // full circle, because it wraps at 16 bits.
    float left = 1.0f;
    while (left > 0.0f) left = gmBoss2TurnStep(o);
    EXPECT_EQ(w->yaw, t.to);
  }
  w->eased.turnFrames = 0.0f;
  EXPECT_FLOAT_EQ(gmBoss2TurnStep(o), 0.0f) << "no turn counts as done";
  // Aim: each axis clamped to 500; a zero distance leaves the speeds.
  o->pos = GM_VEC3{0.0f, 0.0f, 0.0f};
  // The x distance of 2000 is cut to 500 before the direction is worked out, so the aim is along
  // (500, 500) and each speed is 5 / sqrt(2), about 3.54. The unclamped direction would give about
  // 4.85 and 1.21.
  gmBoss2Aim(o, 2000.0f, 500.0f, 5.0f);
  EXPECT_NEAR(o->speed.x, 5.0f / std::sqrt(2.0f), 1e-4f) << "clamped direction, not the true one";
  EXPECT_NEAR(o->speed.y, 5.0f / std::sqrt(2.0f), 1e-4f);
  o->speed = GM_VEC3{1.0f, 2.0f, 0.0f};
  // With no distance there is no direction to normalise, so the speeds set just above must come
  // through unchanged.
  gmBoss2Aim(o, 0.0f, 0.0f, 5.0f);
  EXPECT_FLOAT_EQ(o->speed.x, 1.0f);
  EXPECT_FLOAT_EQ(o->speed.y, 2.0f);
  // The claw-drop test.
  struct Below {
    float dx, dy;
    uint32_t flags;
    bool want;
  };
  o->pos = GM_VEC3{400.0f, 100.0f, 0.0f};
  // The player has to be lower than the body, which means a larger y, and within 8 units to either
  // side. Exactly 8 still counts and 8.5 does not. kGmBoss2NoDrop blocks the drop whatever the
  // position.
  for (const Below& c : {Below{0.0f, 50.0f, 0, true}, Below{8.0f, 50.0f, 0, true}, Below{-8.0f, 50.0f, 0, true},
                         Below{8.5f, 50.0f, 0, false}, Below{0.0f, -5.0f, 0, false},
                         Below{0.0f, 50.0f, kGmBoss2NoDrop, false}}) {
    ply[0]->obj.pos.x = 400.0f + c.dx;
    ply[0]->obj.pos.y = 100.0f + c.dy;
    const uint32_t keep = gmBossStatus(o);
    // The no-drop bit is set to what the row asks for, whatever it was before. The whole status
    // word is put back after the check so that the rows do not affect each other.
    gmBossStatus(o) = (keep & ~kGmBoss2NoDrop) | c.flags;
    EXPECT_EQ(gmBoss2PlayerBelow(o), c.want) << c.dx << " " << c.dy;
    gmBossStatus(o) = keep;
  }
  // Paths: the next row starts where the flown path ends; the end's index.
  struct Path {
    int32_t row, col;
    int32_t nextRow, end;
  };
  // The row that follows depends on the column too: from row 0, column 0 leads to row 2 while
  // columns 1 and 2 lead to row 1. The paths in column 2 end at index 5, the others listed at
  // index 6.
  for (const Path& p : {Path{0, 0, 2, 6}, Path{0, 1, 1, 6}, Path{0, 2, 1, 5}, Path{1, 1, 0, 6}, Path{1, 2, 0, 5},
                        Path{2, 0, 1, 6}}) {
    w->pathRow = p.row;
    w->pathCol = p.col;
    EXPECT_EQ(gmBoss2PathRow(o), p.nextRow) << p.row << "," << p.col;
    EXPECT_EQ(gmBoss2PathEnd(o), p.end) << p.row << "," << p.col;
  }
  // A point: 32 units a cell from the middle of the camera limits.
  const GM_MAP_COLL& c = gmCameraBounds();
  // Point 2 of this path lies no cells sideways and six cells up from the middle, which is 6 * 32
  // = 192 units less in y.
  w->pathRow = 0;
  w->pathCol = 0;
  w->pathPoint = 2;
  float x = 0, y = 0;
  gmBoss2PathPoint(o, &x, &y);
  EXPECT_FLOAT_EQ(x, float(c.left + (c.right - c.left) / 2));
  EXPECT_FLOAT_EQ(y, float(c.top + (c.bottom - c.top) / 2) - 6.0f * 32.0f);
}

// Walks through the contact outcomes in one fight, so each part depends on the timers the one
// before left running: the box is off for 10 frames after any touch, and points are locked for 90
// frames after a counted one.
TEST_F(Boss2Test, ContactRules) {
  start();
  place();
  ASSERT_NE(b(), nullptr);
  lockArena();
  GM_OBJ_WORK* o = b();
  // From below with the claw out: a knock-back only.
  gmBoss2GrabBoxCatch(o);
  gmBoss2Body(o)->grab.flags &= ~kGmHitActive;  // the catch itself is not under test here
  gmBoss2Body(o)->grab.flags |= kGmHitActive;
  // The box stays active, as a claw that is out needs, but no longer has its callback for meeting
  // a player.
  gmBoss2Body(o)->grab.onDefence = nullptr;
  attack(0, &gmStageObj(o)->box[0], BossSide::Below);
  // touchTimer shows that the touch was seen. Hit points alone could not tell a knock-back from a
  // miss.
  ASSERT_TRUE(runUntil([&] { return gmBoss2Body(o)->touchTimer > 0; }, 3, "touch from below"));
  EXPECT_EQ(hp(), 8);
  GM_PLY_WORK* p = ply[0];
  EXPECT_FLOAT_EQ(p->obj.speed.y, 4.0f) << "pushed down";
  // Only the size is checked, since the sign depends on how the player last moved. The knock-back
  // test at the end covers the direction.
  EXPECT_FLOAT_EQ(std::fabs(p->obj.speed.x), 5.0f);
  EXPECT_EQ(p->springTimer, 25.0f);
  EXPECT_EQ(eventCount("cue Boss0_01"), 0);
  away();
  // From above with the claw out: it counts.
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 20, "box back"));
  ASSERT_TRUE(hit());
  EXPECT_EQ(hp(), 7);
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  EXPECT_TRUE(gmBossStatus(o) & kGmBoss2HitLock);
  // A touch within 10 frames is not seen.
  attack(0, &gmStageObj(o)->box[0], BossSide::Above);
  // Both frames fall within the 10 for which the box is disabled, so neither a cue nor a point may
  // come of them.
  ticks(2);
  away();
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  // After the box is back but inside the 90 frames: a push, no point.
  ASSERT_TRUE(runUntil([&] { return !(gmStageObj(o)->box[0].flags & kGmHitDisabled); }, 20, "box back"));
  attack(0, &gmStageObj(o)->box[0], BossSide::Above);
  ASSERT_TRUE(runUntil([&] { return gmBoss2Body(o)->touchTimer > 0; }, 3, "second touch"));
  away();
  EXPECT_EQ(hp(), 7);
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  // The last point: the defeat request and the trophy, no flash.
  gmBoss2GrabBoxOff(o);
  // Written straight into the stage object to skip the hits in between. The next wait allows 120
  // frames, enough for the 90 frames of the lock.
  gmBoss2Stage(gmObjGet(stage))->hitPoints = 1;
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 120, "lock over"));
  // The hurt bit may still be set from the earlier hit, so the test compares it with its present
  // value instead of expecting zero.
  const uint32_t flashBefore = gmBossStatus(o) & kGmBoss2Hurt;
  ASSERT_TRUE(hit());
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_EQ(gmBossStatus(o) & kGmBoss2Hurt, flashBefore);
  EXPECT_TRUE(runUntil([&] { return state() == 11; }, 3, "defeat"));
  EXPECT_EQ(gmBossStatus(o) & kGmBoss2Hurt, flashBefore) << "no flash on the last hit";
}

TEST_F(Boss2Test, TheClawCatchesAndTheStruggleFrees) {
  start();
  place();
  lockArena();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  // Player 1 under the body: the claw drops and takes it.
  put(0, o->pos.x, gmktest::kGmkStandY);
  // State 3 is the claw drop. The limit is generous because the body may have to pass over the
  // player first.
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 400, "claw drop"));
  // Puts the player in the claw's way, 30 units below the body, with gravity off so that it does
  // not fall out of reach before the claw arrives.
  put(0, o->pos.x, o->pos.y + 30.0f);
  ply[0]->obj.moveFlags &= ~kGmMoveGravity;
  ASSERT_TRUE(runUntil([&] { return gmBossStatus(o) & kGmBoss2Holding; }, 200, "caught"));
  EXPECT_EQ(ply[0]->state, 132);
  // A successful catch switches the grab box off, so the claw cannot take a second player while it
  // holds one.
  EXPECT_FALSE(gmBoss2Body(o)->grab.flags & kGmHitActive);
  // The struggle: two buttons a frame count two; more than 9 free it.
  ASSERT_TRUE(runUntil([&] { return gmBoss2Body(o)->motionRow == 6; }, 200, "raise"));
  EXPECT_EQ(eventCount("cue Boss2_01"), 1);
  EXPECT_EQ(eventCount("cue Boss2_02"), 1);
  // Two buttons a frame reach 10 in the fifth frame, the first count above 9. The loop also stops
  // as soon as the player is free, so no presses are made after that.
  for (int i = 0; i < 5 && (gmBossStatus(o) & kGmBoss2Holding); ++i) {
    ply[0]->pressed = 0x3;
    ticks(1);
  }
  ply[0]->pressed = 0;
  ticks(1);
  EXPECT_FALSE(gmBossStatus(o) & kGmBoss2Holding);
  EXPECT_EQ(ply[0]->state, 16);
  // The freed player gets no sideways speed and drops straight down.
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, 0.0f);
  away();
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 200, "back on patrol"));
}

TEST_F(Boss2Test, TheCarryDropsThePlayerOverTheRaisedRows) {
  start();
  arena();
  place();
  lockArena();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  put(0, o->pos.x, gmktest::kGmkStandY);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 400, "claw drop"));
  put(0, o->pos.x, o->pos.y + 30.0f);
  // Nobody presses a button here, so the catch leads on to state 4, the carry, instead of ending
  // in an escape.
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 300, "carry"));
  EXPECT_EQ(eventCount("cue Boss2_06"), 2) << "once per row";
  EXPECT_EQ(ply[0]->state, 132);
  ASSERT_TRUE(runUntil([&] { return !(gmBossStatus(o) & kGmBoss2Holding); }, 1500, "dropped"));
  EXPECT_EQ(ply[0]->state, 16);
  const float mid = float(gmCameraBounds().left) + float(gmCameraBounds().right - gmCameraBounds().left) / 2.0f;
  // The player is let go exactly at the middle between the left and right camera limits, so the
  // body's x must match it without any tolerance.
  EXPECT_FLOAT_EQ(o->pos.x, mid);
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 200, "patrol"));
}

// Takes the boss from the wait to its removal with eight hits. The stages hang on the points left:
// the third hit leaves 5 and starts the climb, the fifth leaves 3 and starts the power-up, the
// eighth brings the defeat.
TEST_F(Boss2Test, TheWholeFightOutsideTheFinalZone) {
  start();
  seed(3, 5);
  arena();
  place();
  ASSERT_NE(b(), nullptr);
  GM_OBJ_WORK* o = b();
  EXPECT_EQ(hp(), 8);
  away();
  // More than the 180 frames of the wait, but the bounds are not marked as moving, so the count
  // must not begin.
  ticks(200);
  EXPECT_EQ(state(), 1) << "waits for the arena";
  lockArena();
  GM_OBJ_WORK* part = gmObjGet(gmBoss2Body(o)->motionObj[1]);
  ASSERT_NE(part, nullptr);
  int32_t powerFrame = -1, hoverFrame = -1, dashFrame = -1, climbFrame = -1;
  float climbFrom = 0.0f;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("hit " + std::to_string(n));
    // hittable() already shuts out the dash and both timers. The sixth hit must in addition fall
    // in state 9, the hover.
    ASSERT_TRUE(runUntil([&] { return hittable() && (n != 6 || state() == 9); }, 3000, "hittable"));
    ASSERT_TRUE(hit());
    if (n == 1) {
      // The hurt reaction: row 2 with its smoke, which stops with it.
      ASSERT_TRUE(runUntil([&] { return gmBossEvents(part) & kGmBoss2PartSmoke; }, 3, "part smoke"));
      EXPECT_EQ(reinterpret_cast<GM_BOSS2_PART_WORK*>(part)->row, 2);
      EXPECT_GE(lines("eff c 99").size(), 1u);
      ASSERT_TRUE(runUntil([&] { return !(gmBossEvents(part) & kGmBoss2PartSmoke); }, 200, "smoke stops"));
      EXPECT_FALSE(gmBossEvents(part) & kGmBoss2PartOwn) << "back on the body's row";
    }
    if (n == 3) {
      ASSERT_TRUE(runUntil([&] { return state() == 5; }, 400, "climb"));
      // State 5 can begin before the move does. The frame count of 60 marks the moment the eased
      // move is set up, and the 60 frames below are measured from there.
      ASSERT_TRUE(runUntil([&] { return gmBoss2Body(o)->eased.moveFrames == 60.0f; }, 100, "climb starts"));
      climbFrame = frameCount();
      climbFrom = gmBoss2Body(o)->eased.moveStart[1];
      ASSERT_TRUE(runUntil([&] { return state() == 6; }, 400, "high patrol"));
      EXPECT_EQ(frameCount() - climbFrame, 60);
      // Smaller y is higher, so the climb takes the body 100 units up from where the move began.
      EXPECT_FLOAT_EQ(o->pos.y, climbFrom - 100.0f);
      EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 0.72f);
      // From 1.0 to 0.72 is 0.28, and 0.28 / 60 is 0.0046667, so at this step the zoom takes as
      // long as the climb.
      EXPECT_FLOAT_EQ(gmCameraMgr.zoomStep, 0.0046667f);
      EXPECT_EQ(gmMapViewExtra, 1);
      // A bomb on a pass over the player, one a pass.
      put(0, o->pos.x, gmktest::kGmkStandY);
      ASSERT_TRUE(runUntil([&] { return state() == 7; }, 800, "bomb drop"));
      ASSERT_TRUE(runUntil([&] { return state() == 6; }, 400, "back up"));
      // The player has not moved away, so the body could still find it below. Staying in state 6
      // shows that one pass gives one bomb.
      ticks(20);
      EXPECT_EQ(state(), 6) << "no second bomb before the turn";
      away();
      ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss2_03") > 0; }, 800, "the bomb bursts"));
    }
    if (n == 5) {
      ASSERT_TRUE(runUntil([&] { return state() == 8; }, 800, "power-up"));
      powerFrame = frameCount();
      ASSERT_TRUE(runUntil([&] { return eventCount("cue FinalBoss11") > 0; }, 200, "flames"));
      EXPECT_EQ(frameCount() - powerFrame, 119);
      EXPECT_TRUE(gmBossStatus(o) & kGmBoss2Flames);
      // box[2] becomes active together with the flames.
      EXPECT_TRUE(gmStageObj(o)->box[2].flags & kGmHitActive);
      ASSERT_TRUE(runUntil([&] { return state() == 9; }, 400, "hover"));
      hoverFrame = frameCount();
      EXPECT_TRUE(gmBoss2Body(o)->grab.flags & kGmHitActive) << "the claw rams";
      ASSERT_TRUE(runUntil([&] { return state() == 10; }, 800, "dash"));
      dashFrame = frameCount();
      EXPECT_EQ(dashFrame - hoverFrame, 240);
      ASSERT_TRUE(runUntil([&] { return gmBossStatus(o) & kGmBoss2Dashing; }, 400, "flying"));
      const float v = std::sqrt(o->speed.x * o->speed.x + o->speed.y * o->speed.y);
      EXPECT_NEAR(v, 5.0f, 1e-3f);
      // The brake: 50 frames, the speeds shrinking by 2/50, 2/49, ... of
      // themselves, zero at the end.
      std::vector<std::pair<int32_t, float>> brake;
      // The condition doubles as a recorder: in each braking frame, when the dash flag and the
      // jets are both off but the state is still 10, it stores the counter and the x speed. It
      // ends when the body is back in the hover.
      ASSERT_TRUE(runUntil(
          [&] {
            const GM_BOSS2_WORK* w = gmBoss2Body(o);
            if (state() == 10 && !(w->extFlags & kGmBoss2ExtDash) && !(gmBossStatus(o) & kGmBoss2Jets))
              brake.emplace_back(w->counter, o->speed.x);
            return state() == 9;
          },
          2000, "brake over"));
      ASSERT_GE(brake.size(), 40u);
      EXPECT_EQ(brake.front().first, 50) << "set on the frame the end is reached";
      for (size_t i = 1; i < brake.size(); ++i) {
        // The counter is read after the frame has lowered it, so the count used for the speed was
        // one higher. A stored 49 means n = 50 and a factor of 1 - 2/50 = 0.96. At n = 2 the
        // factor is 0 and below that it is negative, so those frames are skipped, as are those
        // where the speed was already zero.
        const int32_t n = brake[i].first + 1;
        if (n < 3 || brake[i - 1].second == 0.0f) continue;
        EXPECT_NEAR(brake[i].second, brake[i - 1].second * (1.0f - 2.0f / float(n)), 1e-4f) << n;
      }
      EXPECT_FLOAT_EQ(o->speed.x, 0.0f);
      EXPECT_EQ(o->angle[2], 0);
    }
  }
  ASSERT_TRUE(runUntil([&] { return state() == 11; }, 5, "defeat"));
  EXPECT_FALSE(gmBossStatus(o) & kGmBoss2Flames) << "the flames go out";
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss0_03") > 0; }, 600, "landed"));
  EXPECT_GE(o->pos.y, float(gmCameraBounds().bottom) - 150.0f);
  EXPECT_TRUE(gmBossStatus(o) & kGmBoss2Landed);
  EXPECT_EQ(events("score 0"), std::vector<std::string>{"score 0 +1000"});
  // Taken on the frame the landing cue is first counted; the burnt look is due exactly 40 frames
  // later.
  const int32_t landFrame = frameCount();
  ASSERT_TRUE(runUntil([&] { return o->model && (o->model->flags & 0x10000000u); }, 60, "burnt look"));
  EXPECT_EQ(frameCount() - landFrame, 40);
  ASSERT_TRUE(runUntil([&] { return part->model && (part->model->flags & 0x10000000u); }, 3, "the part burns too"));
  // The defeat undoes what the climb did to the camera and the map view.
  EXPECT_FLOAT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  EXPECT_EQ(gmMapViewExtra, 0);
  ASSERT_TRUE(runUntil([&] { return state() == 12; }, 400, "fly off"));
  EXPECT_EQ(part->main2 != nullptr && reinterpret_cast<GM_BOSS2_PART_WORK*>(part)->step == gmObjNop, true)
      << "no more reactions";
  ASSERT_TRUE(runUntil([&] { return eventCount("limit") > 0; }, 400, "the arena opens"));
  // The arena opens while the body is still on its way up, no more than 192 units below the top
  // limit. The fight counts as over later, when it is at least 64 units above that limit.
  EXPECT_LE(o->pos.y, float(gmCameraBounds().top) + 192.0f);
  ASSERT_TRUE(runUntil([&] { return gmBossEvents(gmObjGet(stage)) & kGmBoss2Over; }, 400, "over"));
  EXPECT_LE(o->pos.y, float(gmCameraBounds().top) - 64.0f);
  // From here on the pointers taken at the start may not be used, so the rest goes through the
  // handles.
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 5, "the body is removed"));
  ticks(3);
  EXPECT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
  EXPECT_EQ(gmObjGet(stage)->main2, nullptr) << "idle";
  const std::vector<int32_t> seen = states();
  // Checks that each state turned up, not their order. States 3 and 4, the claw drop and the
  // carry, are left out because nothing in this test aims for them.
  for (int32_t s : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12})
    EXPECT_NE(std::find(seen.begin(), seen.end(), s), seen.end()) << s;
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
  EXPECT_GE(eventCount("cue Boss0_02"), 4);
  EXPECT_GE(eventCount("music"), 1);
}

// On stage 16 the body appears only when gmBbmRow is 1 and no release is pending, and the fight
// starts with 4 points. At the end the stage object releases the row and ends as well, unlike on
// the default stage, where it stays idle.
TEST_F(Boss2Test, TheFinalZoneWaitsForItsRowAndEndsTheRowItself) {
  start(16);
  arena();
  // Set before place(), so that the stage object's first frames find the wrong row and make no
  // body.
  gmBbmRow = 0;
  place();
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr);
  gmBbmRow = 1;
  gmStageStatus |= kGmStBbmReleasing;
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr) << "a release is pending";
  gmStageStatus &= ~kGmStBbmReleasing;
  tick();
  // place() ran before there was a body and saved an empty handle, so it has to be taken here for
  // b(), state() and the trace column to work.
  body = gmObjHandle(bodyObj());
  ASSERT_NE(b(), nullptr);
  EXPECT_EQ(hp(), 4);
  away();
  lockArena();
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 400, "hittable"));
  ASSERT_TRUE(hit());
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 800, "straight to the power-up"));
  EXPECT_EQ(eventCount("music"), 0);
  // The single hit leaves 3 points, already low enough for the power-up, so the climb and the high
  // patrol are passed through without a bomb. The list is exact: no other state may come between.
  EXPECT_EQ(states(), (std::vector<int32_t>{1, 2, 5, 6, 8}));
  // The hover raises the rows, then lowers them after 120 frames; the dash
  // flies at 7.5.
  ASSERT_TRUE(runUntil([&] { return state() == 9; }, 800, "hover"));
  const int32_t hover = frameCount();
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss2_06") >= 2; }, 3, "rows up"));
  GM_OBJ_WORK* spike = gmObjGet(spikes[0]);
  ASSERT_NE(spike, nullptr);
  // Either function will do, because a spike row that has finished lowering is already idle.
  ASSERT_TRUE(runUntil([&] { return spike->main2 == gmGmkRiseSpikeLower || spike->main2 == gmGmkRiseSpikeIdle; },
                       200, "rows down"));
  EXPECT_EQ(frameCount() - hover, 120);
  ASSERT_TRUE(runUntil([&] { return gmBossStatus(b()) & kGmBoss2Dashing; }, 400, "flying"));
  EXPECT_NEAR(std::sqrt(b()->speed.x * b()->speed.x + b()->speed.y * b()->speed.y), 7.5f, 1e-3f);
  // Three points are left. Each hit waits for the hover, and hittable() adds the wait for the hit
  // lock of the one before.
  for (int n = 3; n > 0; --n) {
    ASSERT_TRUE(runUntil([&] { return hittable() && state() == 9; }, 3000, "hittable"));
    ASSERT_TRUE(hit());
  }
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 4000, "the body leaves"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(stage) == nullptr; }, 600, "the stage object ends"));
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 1"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0xc 0 0 0 0"});
  GM_OBJ_WORK* sink = gmObjGet(gates[1]);
  ASSERT_NE(sink, nullptr) << "the final zone places its lifting blocks";
  // The block may still be sinking or may have finished, so either its routine or a place at least
  // 60 units below the stand line is accepted.
  EXPECT_TRUE(sink->main2 == gmGmkLiftBlockSinking || sink->pos.y >= gmktest::kGmkStandY + 60.0f)
      << "the arena gate is lowered";
  EXPECT_TRUE(lastRec().x == 255) << "the record is spent";
}

}  // namespace
}  // namespace bosstest

namespace bosstest {
namespace {

TEST_F(Boss2Test, TheWaitCountsOnlyInViewAndTheEmptyClawTakesItsFrames) {
  start();
  place();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  away();
  // Set by hand instead of through lockArena(), which would run the whole wait before the counter
  // could be looked at.
  gmStageStatus |= kGmStBoundsMoving;
  ASSERT_TRUE(runUntil([&] { return gmBoss2Body(o)->counter == 100; }, 200, "counting"));
  // Out of view: the count neither runs nor resets.
  const float y = o->pos.y;
  // Far above the view. The counter must hold its 100 for these 50 frames, neither going on nor
  // starting again.
  o->pos.y = -5000.0f;
  ticks(50);
  EXPECT_EQ(gmBoss2Body(o)->counter, 100);
  EXPECT_EQ(state(), 1);
  o->pos.y = y;
  // 100 + 79 = 179, one short of the 180 needed, so the state must change on the very next frame.
  ticks(79);
  EXPECT_EQ(state(), 1);
  tick();
  EXPECT_EQ(state(), 2) << "the 180th frame in view";
  gmStageStatus &= ~kGmStBoundsMoving;
  // The claw drops on a player below who then leaves: ten frames down to -60,
  // sixty up, ten at rest.
  put(0, o->pos.x, gmktest::kGmkStandY);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 600, "claw drop"));
  away();
  std::vector<float> reach;
  int32_t restFrames = 0;
  // Samples the reach once per check until the body is back on patrol. A falling value means the
  // claw goes down, and neighbouring samples are compared afterwards to count the frames of each
  // phase.
  ASSERT_TRUE(runUntil(
      [&] {
        reach.push_back(gmBoss2Body(o)->reach);
        return state() == 2;
      },
      400, "back on patrol"));
  int down = 0, up = 0;
  size_t lastUp = 0;
  float least = 0.0f;
  for (size_t i = 1; i < reach.size(); ++i) {
    if (reach[i] < reach[i - 1]) ++down;
    if (reach[i] > reach[i - 1]) {
      ++up;
      lastUp = i;
    }
    least = std::min(least, reach[i]);
  }
  // Counts the samples after the last rise. The range of 9 to 11 allows for the frames at either
  // end of the recording.
  restFrames = int32_t(reach.size() - 1 - lastUp);
  EXPECT_EQ(down, 10);
  EXPECT_EQ(up, 60);
  EXPECT_FLOAT_EQ(least, -60.0f);
  EXPECT_GE(restFrames, 9);
  EXPECT_LE(restFrames, 11);
  EXPECT_FALSE(gmBoss2Body(o)->grab.flags & kGmHitActive);
}

// The claw takes whichever player it meets: a caught partner is carried and
// let go like player 1; the defeat lets a held player go.
TEST_F(Boss2Test, ACaughtPartnerIsCarriedAndFreedAndTheDefeatLetsGo) {
  start();
  if (!ply[1]) GTEST_SKIP() << "one player in this world";
  place();
  lockArena();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  put(1, o->pos.x, gmktest::kGmkStandY);
  // The drop test reads player 1: it stands below too, then steps aside.
  put(0, o->pos.x, gmktest::kGmkStandY);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 400, "claw drop"));
  // Player 1 leaves once the drop has begun, so the partner is the one still there when the claw
  // arrives.
  away();
  ASSERT_TRUE(runUntil([&] { return gmBossStatus(o) & kGmBoss2Holding; }, 200, "caught"));
  EXPECT_EQ(gmBoss2Held(o), ply[1]);
  EXPECT_EQ(ply[1]->state, 132);
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 300, "carry"));
  GM_VEC3 node3{};
  ASSERT_TRUE(gmBossNodePos(&gmBoss2Body(o)->nodeTable, gmBoss2NodeEntry(o, 3), &node3));
  // The node was read before this frame and the player is read after it, so the tolerance of 2
  // units covers one frame of carrying.
  tick();
  EXPECT_NEAR(ply[1]->obj.pos.x, node3.x, 2.0f) << "carried at node 3";
  ASSERT_TRUE(runUntil([&] { return !(gmBossStatus(o) & kGmBoss2Holding); }, 1500, "let go"));
  EXPECT_EQ(ply[1]->state, 16);
  EXPECT_EQ(ply[0]->state == 132, false);
  // Caught again, then beaten while holding: the defeat lets go.
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 300, "patrol"));
  put(1, o->pos.x, gmktest::kGmkStandY);
  put(0, o->pos.x, gmktest::kGmkStandY);
  // The no-drop bit would make the drop test fail whatever the players' positions, so it is
  // cleared to allow a second catch.
  gmBossStatus(o) &= ~kGmBoss2NoDrop;
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 800, "claw drop again"));
  away();
  ASSERT_TRUE(runUntil([&] { return gmBossStatus(o) & kGmBoss2Holding; }, 200, "caught again"));
  // Asks for the defeat directly. Taking the points away by hits would need several contacts while
  // the partner is held.
  gmBossStatus(o) |= kGmBoss2ReqDefeat;
  ASSERT_TRUE(runUntil([&] { return state() == 11; }, 3, "defeat"));
  EXPECT_FALSE(gmBossStatus(o) & kGmBoss2Holding);
  EXPECT_EQ(ply[1]->state, 16);
}

TEST_F(Boss2Test, TheBombRidesFallsFusesAndBursts) {
  start();
  place();
  lockArena();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  // With 5 points the body goes on to the climb and the high patrol, as it does after the third
  // hit of a full fight.
  gmBoss2Stage(gmObjGet(stage))->hitPoints = 5;
  ASSERT_TRUE(runUntil([&] { return state() == 6; }, 600, "high patrol"));
  const int32_t before = gmBossChildCount(gmObjGet(stage));
  put(0, o->pos.x, gmktest::kGmkStandY);
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 800, "bomb drop"));
  away();
  GM_OBJ_WORK* bomb = nullptr;
  ASSERT_TRUE(runUntil(
      [&] {
        // No handle to the bomb is at hand, so it is found by elimination: a boss child whose
        // parent is the body, which is neither an effect nor the body's part in motionObj[1].
        for (GM_OBJ_WORK* x = gmObjList(); x; x = x->next)
          if (x->task && x->task->destroy == gmBossChildRelease && gmObjGet(x->parent) == o &&
              x->kind != kGmEffKind && gmObjHandle(x) != gmBoss2Body(o)->motionObj[1])
            bomb = x;
        return bomb != nullptr;
      },
      5, "bomb"));
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), before + 1);
  ticks(2);
  GM_VEC3 node{};
  const int32_t e = gmBoss2NodeEntry(o, 20);
  ASSERT_GE(e, 0);
  ASSERT_TRUE(gmBossNodePos(&gmBoss2Body(o)->nodeTable, e, &node));
  // The bomb may be let go by now. Its place is compared with node 20 only while it is still
  // riding, with neither the release bit nor gravity set.
  if (!(gmBossStatus(o) & kGmBoss2BombGo) && !(bomb->moveFlags & kGmMoveGravity)) {
    EXPECT_FLOAT_EQ(bomb->pos.x, node.x);
    EXPECT_FLOAT_EQ(bomb->pos.y, node.y);
  }
  // The burst removes the bomb, so from here it is followed by handle and the raw pointer is left
  // alone.
  const GM_OBJ_HANDLE h = gmObjHandle(bomb);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(h) && (gmObjGet(h)->moveFlags & kGmMoveGravity); }, 200, "released"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(h) && (gmObjGet(h)->moveFlags & kGmMoveGround); }, 400, "landed"));
  const int32_t landed = frameCount();
  ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss2_03") > 0; }, 400, "burst"));
  const int32_t burst = frameCount();
  EXPECT_GE(burst - landed, 120 + 40) << "the fuse, then the blinks";
  EXPECT_TRUE(runUntil([&] { return gmObjGet(h) == nullptr; }, 2, "the bomb ends"));
  int fragments = 0;
  // The fragments are effects of the body, told apart by an x speed of exactly 1 to either side.
  for (GM_OBJ_WORK* x = gmObjList(); x; x = x->next)
    if (x->kind == kGmEffKind && gmObjGet(x->parent) == o && std::fabs(x->speed.x) == 1.0f) ++fragments;
  EXPECT_EQ(fragments, 2);
}

TEST_F(Boss2Test, TheDebrisTakesSixDrawsFliesUpAndEnds) {
  start();
  place();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  ticks(2);
  // Everything alive before the debris is made. Whatever is missing from this list afterwards is a
  // piece of it.
  std::vector<GM_OBJ_WORK*> old;
  for (GM_OBJ_WORK* x = gmObjList(); x; x = x->next) old.push_back(x);
  seed(11, 5);
  gmBoss2Debris(o);
  // The first value after the debris. Seeding again, dropping six draws and getting the same value
  // proves that exactly six were used.
  const uint32_t next = gmRand();
  seed(11, 5);
  for (int i = 0; i < 6; ++i) gmRand();
  EXPECT_EQ(gmRand(), next) << "six draws";
  std::vector<GM_OBJ_HANDLE> pieces;
  for (GM_OBJ_WORK* x = gmObjList(); x; x = x->next)
    if (std::find(old.begin(), old.end(), x) == old.end()) pieces.push_back(gmObjHandle(x));
  ASSERT_EQ(pieces.size(), 10u);
  // Nodes 6 to 15 in order: 7 and 8 fly as 6, 10 and 11 as 9; all upward at 1.
  std::vector<GM_VEC3> v;
  // The index follows the nodes: v[0] belongs to node 6, v[3] to node 9. Of the ten pieces four
  // copy another's direction, which leaves six of their own and fits the six draws.
  for (const GM_OBJ_HANDLE& h : pieces) v.push_back(gmObjGet(h)->speed);
  for (const GM_VEC3& s : v) {
    EXPECT_LT(s.y, 0.0f);
    EXPECT_NEAR(s.x * s.x + s.y * s.y, 1.0f, 1e-4f);
  }
  EXPECT_FLOAT_EQ(v[1].x, v[0].x);
  EXPECT_FLOAT_EQ(v[2].x, v[0].x);
  EXPECT_FLOAT_EQ(v[4].x, v[3].x);
  EXPECT_FLOAT_EQ(v[5].x, v[3].x);
  EXPECT_GT(v[0].x, 0.0f) << "node 6's piece flies right";
  EXPECT_LT(v[3].x, 0.0f) << "node 9's piece flies left";
  // Brackets the lifetime: the first piece is still there after 98 frames, and all ten are gone by
  // 102.
  ticks(98);
  EXPECT_NE(gmObjGet(pieces[0]), nullptr);
  ticks(4);
  for (const GM_OBJ_HANDLE& h : pieces) EXPECT_EQ(gmObjGet(h), nullptr);
}

}  // namespace
}  // namespace bosstest

namespace bosstest {
namespace {

TEST_F(Boss2Test, TheClawBoxReachPressesAndReactionsAsTables) {
  start();
  place();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  ticks(2);
  GM_BOSS2_WORK* w = gmBoss2Body(o);
  // The three settings of the grab box.
  struct Setting {
    void (*set)(GM_OBJ_WORK*);
    uint16_t attack, guard;
    int16_t strength, resistance;
    bool active;
  };
  // Set beforehand so that the check below can tell whether a setting clears these bits or merely
  // leaves them as they were. They are set again after each round for the next one.
  w->grab.flags |= 0x10300u;
  for (const Setting& c : {Setting{gmBoss2GrabBoxCatch, 0, 0xFFFE, 0, 1, true},
                           Setting{gmBoss2GrabBoxRam, 2, 0xFFFF, 2, 1, true}, Setting{gmBoss2GrabBoxOff, 0, 0, 0, 0, false}}) {
    c.set(o);
    EXPECT_EQ(w->grab.attackMask, c.attack);
    EXPECT_EQ(w->grab.guardMask, c.guard);
    EXPECT_EQ(w->grab.strength, c.strength);
    EXPECT_EQ(w->grab.resistance, c.resistance);
    EXPECT_EQ((w->grab.flags & kGmHitActive) != 0, c.active);
    EXPECT_EQ(w->grab.flags & 0x10300u, 0u);
    w->grab.flags |= 0x10300u;
  }
  // Registration: not while deleted or intangible.
  gmBoss2GrabBoxCatch(o);
  struct Reg {
    uint32_t flags;
    bool listed;
  };
  for (const Reg& c : {Reg{0, true}, Reg{kGmObjKill, false}, Reg{kGmObjKillNext, false}, Reg{kGmObjDefeated, false}}) {
    const uint32_t keep = o->flags;
    const uint32_t sys = gmObjSys.sysFlags;
    o->flags = (keep & ~(kGmObjKill | kGmObjKillNext | kGmObjDefeated)) | c.flags;
    // The hit pass bit is raised for the registration only. It and the object flags are put back
    // after each row, or one row's kill flag would carry over and end the body.
    gmObjSys.sysFlags |= kGmSysHitPass;
    const int32_t before = gmHitListFilled();
    gmBoss2GrabBoxRegister(o);
    EXPECT_EQ(gmHitListFilled() - before, c.listed ? 1 : 0) << c.flags;
    o->flags = keep;
    gmObjSys.sysFlags = sys;
  }
  gmBoss2GrabBoxOff(o);
  // The reach: 13 overrides of (0, r / s, 0), on top, relative; the box follows.
  gmBoss2SetReach(o, -30.0f);
  const float* m = w->nodeTable.entries[gmBoss2NodeEntry(o, 3)].world.m;
  // The length of the node's y axis, which is its scale. The override works in the node's own
  // units, so the reach is divided by it: at a scale of 2, a reach of -30 becomes -15.
  const float s = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  // The overrides cover consecutive nodes from 3 on, and overrideEntry says where each one sits in
  // the table.
  for (int i = 0; i < kGmBoss2Overrides; ++i) {
    const GM_BOSS_NODE_OVERRIDE_ENTRY& e = w->overrides.entries[w->overrideEntry[i]];
    EXPECT_EQ(e.node, 3 + i);
    EXPECT_FLOAT_EQ(e.matrix.m[13], -30.0f / s);
    EXPECT_EQ(e.enabled, 1);
    EXPECT_EQ(e.mode, kGmBossOverrideOnTop);
    EXPECT_TRUE(e.flags & kGmBossOverrideRelative);
  }
  EXPECT_EQ(w->grab.yMin, 54);
  EXPECT_EQ(w->grab.yMax, 70);
  EXPECT_EQ(w->grab.xMin, -40);
  EXPECT_EQ(w->grab.xMax, 40);
  gmBoss2SetReach(o, 0.0f);
  // Presses: each set bit of the pressed word under 0xB00F counts one.
  w->held = gmObjHandle(&ply[0]->obj);
  struct Press {
    uint16_t pressed;
    int32_t count;
  };
  // 0xB00F has seven bits set, three in the top digit and four in the bottom one. That is why
  // 0xFFFF counts 7 and 0x0FF0 counts none.
  for (const Press& c : {Press{0x0001, 1}, Press{0x0003, 2}, Press{0xFFFF, 7}, Press{0x0FF0, 0}, Press{0x8000, 1}}) {
    w->presses = 0;
    ply[0]->pressed = c.pressed;
    EXPECT_EQ(gmBoss2CountPresses(o), c.count > 0);
    EXPECT_EQ(w->presses, c.count) << c.pressed;
  }
  ply[0]->pressed = 0;
  w->held = GM_OBJ_HANDLE{};
  // The part's reaction by heading: row 1 heading right, row 0 heading left.
  GM_OBJ_WORK* part = gmObjGet(w->motionObj[1]);
  ASSERT_NE(part, nullptr);
  for (bool left : {false, true}) {
    o->dispFlags = left ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
    // The touched bit is the request to the part. It is gone again once the part has started its
    // own row.
    gmBossStatus(o) |= kGmBoss2Touched;
    ASSERT_TRUE(runUntil([&] { return gmBossEvents(part) & kGmBoss2PartOwn; }, 3, "reaction"));
    EXPECT_EQ(reinterpret_cast<GM_BOSS2_PART_WORK*>(part)->row, left ? 0 : 1);
    EXPECT_FALSE(gmBossStatus(o) & kGmBoss2Touched);
    // The part must be back on the body's row before the next round, or the second reaction could
    // not be told from the first.
    ASSERT_TRUE(runUntil([&] { return !(gmBossEvents(part) & kGmBoss2PartOwn); }, 200, "resumed"));
  }
}

}  // namespace
}  // namespace bosstest

namespace bosstest {
namespace {

// The knock-back of a body touch: x against the player's last x movement,
// y away from the body, 25 frames of the spring bit.
TEST_F(Boss2Test, TheKnockBackByMovementAndSide) {
  start();
  place();
  lockArena();
  GM_OBJ_WORK* o = b();
  ASSERT_NE(o, nullptr);
  struct Case {
    float travel;  // the player's x movement of the last frame
    float dy;      // the player's y from the body's
    float vx, vy;
  };
  // A player who did not move is treated like one moving right and pushed left. The y speed
  // follows the side: above the body gives -4, below gives 4.
  for (const Case& c : {Case{0.0f, -40.0f, -5.0f, -4.0f}, Case{3.0f, -40.0f, -5.0f, -4.0f},
                        Case{-3.0f, -40.0f, 5.0f, -4.0f}, Case{-3.0f, 40.0f, 5.0f, 4.0f}}) {
    GM_PLY_WORK* p = ply[0];
    // The lock makes the handler treat the touch as a push without a point. The timer is refilled
    // each round so that it cannot run out during the test.
    gmBossStatus(o) |= kGmBoss2HitLock;  // no point is under test here
    gmBoss2Body(o)->hitLockTimer = 90;
    p->obj.pos = GM_VEC3{o->pos.x + 10.0f, o->pos.y + c.dy, p->obj.pos.z};
    p->obj.prevPos = p->obj.pos;
    // The last frame's movement is the position less the previous one. A travel of 3 puts the
    // previous x 3 to the left, as if the player had been moving right.
    p->obj.prevPos.x -= c.travel;
    GM_HIT_BOX other{};
    other.owner = &p->obj;
    // The handler is called directly with a box that has nothing set but its owner. No frame runs
    // in between, so the speeds are read just as it left them.
    gmBoss2OnBodyTouch(&gmStageObj(o)->box[0], &other);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx) << c.travel << " " << c.dy;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy) << c.travel << " " << c.dy;
    EXPECT_EQ(p->springTimer, 25.0f);
    EXPECT_TRUE(p->status & 0x20u);
    EXPECT_TRUE(gmStageObj(o)->box[0].flags & kGmHitDisabled);
    EXPECT_EQ(gmBoss2Body(o)->touchTimer, 10);
  }
  EXPECT_EQ(hp(), 8);
}

}  // namespace
}  // namespace bosstest
