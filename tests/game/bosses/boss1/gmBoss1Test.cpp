// Boss1 in the boss test world: row 0's load and release through the
// mid-stage loader, the whole fight, the hit lockouts, the movement routines
// and the parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "platform/plDebug.h"
#include "tests/support/worlds/gmBoss1Fixture.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {
namespace {

class Boss1Test : public BossWorld {
 protected:
  // Stage `stage` with row 0 loaded (its boss archive the Boss1 archive) by
  // the row's load function through the stage hooks' boss slot, and built.
  // (The mid-stage loader, gmLoadBbm, reads the same archive as stage 3's; its
  // own files are the game manager's.)
  void start(int stage = 3, const std::vector<uint8_t>& archive = boss1Archive()) {
    bossStage(stage, archive);
    ASSERT_TRUE(started);
    gmBossRowLoad(0);
    ASSERT_NE(gmBoss1ModelSet, nullptr);
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1 && gmEffBankLoadPoll() == 1; }, 400, "row 0 built"));
    // The players take no harm from the boss's attacks unless a test says so.
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    restartRecorders();
  }
  // The fight's objects end, then row 0 is released and its set and bank
  // given back.
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    gmBossRowRelease(0);
    runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "row 0 released");
  }
  // The stage object placed from a layout record at (x, y), its body spawned.
  GM_OBJ_HANDLE place(float x = 400.0f, float y = 100.0f) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss1StageType, .x = x, .y = y}));
    traceColumn("b1", [this] {
      GM_OBJ_WORK* b = bodyObj();
      GM_OBJ_WORK* s = gmObjGet(stage);
      char t[96];
      std::snprintf(t, sizeof t, "s%d hp%d st%x", b ? gmBoss1Body(b)->state : -1,
                    s ? gmBoss1Stage(s)->hitPoints : -1, b ? gmBossStatus(b) : 0u);
      return std::string(t);
    });
    tick();
    body = gmObjHandle(bodyObj());
    return stage;
  }
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss1Stage(s)->body) : nullptr;
  }
  int32_t state() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    return b ? gmBoss1Body(b)->state : -1;
  }
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss1Stage(s)->hitPoints : -1;
  }
  // The body can be hit now: a hurt state, its box on, not in the jump.
  bool hittable() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    if (!b) return false;
    const GM_BOSS1_BODY_WORK* w = gmBoss1Body(b);
    const uint32_t box = w->so.box[0].flags;
    return (w->state >= 3 && w->state <= 5) && (box & kGmHitActive) && !(box & kGmHitDisabled) &&
           !(b->flags & kGmObjDefeated) && !(gmBossStatus(b) & kGmBoss1NoHurt) && w->hurtLock == 0;
  }
  // One hit from above on the body's hurt box; true when it cost a point.
  bool hit() {
    const int32_t before = hp();
    GM_OBJ_WORK* b = gmObjGet(body);
    if (!b) return false;
    attack(0, &gmStageObj(b)->box[0], BossSide::Above);
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    away();
    return landed;
  }
  // Player 1 out of the way, its attack box off.
  void away() {
    gmPlyAttackBoxOff(ply[0]);
    put(0, 2400.0f);
  }
  // The entrance's wait for the bounds: they start moving, then stop.
  void boundsMove() {
    gmStageFlags |= kGmStBoundsMoving;
    ticks(2);
    gmStageFlags &= ~kGmStBoundsMoving;
  }
  // States the trace went through, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      const size_t at = row.find("b1=s");
      if (at == std::string::npos) continue;
      const int32_t s = std::atoi(row.c_str() + at + 4);
      if (s > 0 && (out.empty() || out.back() != s)) out.push_back(s);
    }
    return out;
  }

  void TearDown() override {
    if (started && gmBoss1ModelSet) release();
    BossWorld::TearDown();
  }

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
};

TEST_F(Boss1Test, Row0LoadsItsSlotsAndTexturesAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  for (int32_t slot = kGmBoss1BodyMotionSlot; slot <= kGmBoss1ShockFinalSlot; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(gmResSlot(slot)->data, kyArchiveEntry(archive, uint32_t(slot - kGmBoss1BodyMotionSlot + 2), nullptr));
  }
  EXPECT_EQ(gmResSlot(kGmBoss1TexBundleSlot)->data, kyArchiveEntry(archive, 8, nullptr));
  EXPECT_NE(gmResSlot(kGmBoss1TexListSlot)->data, nullptr);
  GM_MODEL* set = gmBoss1ModelSet;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(0);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 0"});
  EXPECT_EQ(gmBoss1ModelSet, nullptr);
  for (int32_t slot = kGmBoss1BodyMotionSlot; slot <= kGmBoss1ShockFinalSlot; ++slot) {
    EXPECT_EQ(gmResSlot(slot)->data, nullptr) << slot;
  }
  ASSERT_GE(gmModelSetRows(), 1);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "released"));
  EXPECT_EQ(gmResSlot(kGmBoss1TexListSlot)->data, nullptr);
}

// Damaged models of the boss archive, through the stage's load: a reactor
// model whose node is not a finite number is refused, a body with 8 nodes
// where its parts hang from nodes up to 13 places them at the origin; each
// is said once with the archive's name and the model's member inside the
// archive's model archive, and the fight starts all the same.
TEST_F(Boss1Test, DamagedModelsAreSaidWithTheirFileAndTheFightStarts) {
  plDebugCaptureBegin();
  start(3, boss1Archive(8, {NAN, 0, 0}));
  gmCameraBounds().right = gmCameraBounds().left + 640;
  place();
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "entrance"));
  boundsMove();
  const bool posed = runUntil([&] { return state() == 2; }, 800, "pose");
  const std::string out = plDebugCaptureEnd();
  EXPECT_TRUE(posed);
  const std::string archive = bossArchivePath(3);
  for (const std::string& want : {"kyModel: refused " + archive + " member 0, its member 2 (",
                                   "gmBossNode: refused the model in " + archive + " member 0, its member 0:"}) {
    const size_t at = out.find(want);
    ASSERT_NE(at, std::string::npos) << want << "\n" << out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find(want.front() == 'k' ? "not a finite number" : "is not among its 8 nodes"), std::string::npos)
        << line;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "said twice: " << line;
  }
}

TEST_F(Boss1Test, TheWholeFightOutsideTheFinalZone) {
  start();
  seed(3, 5);
  // The arena's bounds, 640 wide.
  gmCameraBounds().right = gmCameraBounds().left + 640;
  place();
  int32_t attackFrame = -1;
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "entrance"));
  const float left = float(gmCameraBounds().left);
  ticks(5);
  EXPECT_FLOAT_EQ(b->pos.y, -60.0f) << "waits for the bounds";
  boundsMove();
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 800, "pose"));
  EXPECT_FLOAT_EQ(b->pos.x, left + 192.0f);
  EXPECT_FLOAT_EQ(b->pos.y, 174.0f);
  EXPECT_EQ(events("cue Boss1_01").size(), 1u);
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 800, "sway"));
  EXPECT_FLOAT_EQ(gmBoss1Body(b)->swayAnchor, left + 144.0f + (b->dispFlags & kGmDispMirrorX ? 96.0f : 0.0f));
  for (int n = 8; n > 0; --n) {
    SCOPED_TRACE("hit " + std::to_string(9 - n));
    ASSERT_TRUE(runUntil([&] { return hittable(); }, 800, "hittable"));
    ASSERT_TRUE(hit());
    if (n == 4) {
      ASSERT_TRUE(runUntil([&] { return state() == 5; }, 400, "jump attacks"));
      attackFrame = frameCount();
      // A whole jump before the next hits.
      ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss1_05") > 0; }, 600, "landing"));
    }
  }
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 5, "defeat"));
  const int32_t defeatFrame = frameCount();
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 400, "exit"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  EXPECT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
  const std::vector<int32_t> seen = states();
  const std::vector<int32_t> order = {1, 2, 3, 4, 5, 7, 8};
  EXPECT_EQ(seen, order);
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  // The boss song comes in once, with state 5; the stage song comes back
  // after the defeat.
  std::vector<int32_t> songs;
  for (const BossEvent& e : eventLog())
    if (e.text == "music change") songs.push_back(e.frame);
  ASSERT_GE(songs.size(), 1u);
  EXPECT_EQ(songs[0], attackFrame);
  if (songs.size() > 1) {
    EXPECT_GT(songs[1], defeatFrame);
  }

  EXPECT_GE(eventCount("cue Boss1_02"), 1);
  EXPECT_GE(eventCount("cue Boss1_03"), 3);
  EXPECT_GE(eventCount("cue Boss1_04"), 1);
  EXPECT_GE(eventCount("cue Boss1_05"), 1);
  EXPECT_EQ(eventCount("cue Boss0_03"), 1);
  EXPECT_EQ(eventCount("cue Boss0_02"), 11) << "eleven explosions";
  // Timings read off the events: the explosions 11 frames apart, the
  // wind-up's cues 16 apart, the song's return after the defeat.
  std::vector<int32_t> booms, winds;
  for (const BossEvent& e : eventLog()) {
    if (e.text == "cue Boss0_02") booms.push_back(e.frame);
    if (e.text == "cue Boss1_03") winds.push_back(e.frame);
  }
  for (size_t i = 1; i < booms.size(); ++i) EXPECT_EQ(booms[i] - booms[i - 1], 11);
  ASSERT_GE(winds.size(), 3u);
  EXPECT_EQ(winds[1] - winds[0], 16);
  EXPECT_EQ(winds[2] - winds[1], 16);
  // A flash per hit but the last: part 337's hurt smoke each time.
  EXPECT_GE(lines("eff c 99").size(), 7u);
  EXPECT_EQ(events("score 0"), std::vector<std::string>{"score 0 +1000"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
}

TEST_F(Boss1Test, TheFinalZoneWaitsForItsRowAndEndsTheRowItself) {
  start(16);
  gmCameraBounds().right = gmCameraBounds().left + 640;
  // Another row loaded, then row 0 being released: nothing spawns.
  gmBbmRow = 1;
  place();
  ticks(3);
  EXPECT_FALSE(gmObjGet(body));
  EXPECT_EQ(gmObjGet(gmBoss1Stage(gmObjGet(stage))->body), nullptr);
  gmBbmRow = 0;
  gmStageStatus |= kGmStBbmReleasing;
  ticks(3);
  EXPECT_EQ(gmObjGet(gmBoss1Stage(gmObjGet(stage))->body), nullptr);
  gmStageStatus &= ~kGmStBbmReleasing;
  tick();
  body = gmObjHandle(bodyObj());
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(hp(), 4);
  EXPECT_FLOAT_EQ(b->pos.y, 3456.0f - 60.0f);
  EXPECT_FLOAT_EQ(gmBoss1Body(b)->floorY, 3456.0f + 174.0f);
  boundsMove();
  // The first hit leads to the jump attacks, without the boss song.
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 1200, "hittable"));
  ASSERT_TRUE(hit());
  ASSERT_TRUE(runUntil([&] { return state() == 5; }, 800, "jump attacks"));
  EXPECT_EQ(eventCount("music"), 0);
  for (int n = 3; n > 0; --n) {
    ASSERT_TRUE(runUntil([&] { return hittable(); }, 800, "hittable"));
    ASSERT_TRUE(hit());
  }
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  // The stage object waits for the fight's last objects, then spends its
  // record, releases row 0 and opens the arena.
  ASSERT_TRUE(runUntil([&] { return gmObjGet(stage) == nullptr; }, 600, "the stage object ends"));
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 0"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0xe 0 0 0 0"});
  EXPECT_TRUE(lastRec().x == 255) << "the record is spent, not given back";
  EXPECT_EQ(gmBoss1ModelSet, nullptr);
}

TEST_F(Boss1Test, HitLockouts) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  auto tryHit = [&] {
    const int32_t before = hp();
    attack(0, &gmStageObj(b)->box[0], BossSide::Above);
    ticks(2);
    away();
    return hp() < before;
  };
  // Entrance and pose: the body is out of the hit tests.
  EXPECT_FALSE(tryHit()) << "state 1";
  boundsMove();
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 800, "pose"));
  EXPECT_FALSE(tryHit()) << "state 2";
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 800, "hittable"));
  // A hit, then none within the 10 frames the hurt box is off.
  ASSERT_TRUE(hit());
  EXPECT_TRUE(gmStageObj(b)->box[0].flags & kGmHitDisabled);
  EXPECT_EQ(gmBoss1Body(b)->hurtLock, 10);
  EXPECT_FALSE(tryHit());
  EXPECT_EQ(events("cue Boss0_01").size(), 1u) << "the box is off: no touch at all";
  // In the jump (flag 0x4): a push, no point.
  gmBoss1Stage(gmObjGet(stage))->hitPoints = 3;
  ASSERT_TRUE(runUntil([&] { return gmBossStatus(b) & kGmBoss1NoHurt; }, 1200, "the jump"));
  ASSERT_TRUE(runUntil([&] { return gmBoss1Body(b)->hurtLock == 0; }, 20, "hurt box back"));
  struct Push {
    int32_t state;
    float across, up;
  };
  // (A homing player, state 19, rebounds into state 20 first.)
  for (const Push& c : {Push{19, 5.0f, 4.0f}, Push{17, 4.0f, 3.0f}}) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(runUntil([&] { return gmBoss1Body(b)->hurtLock == 0 && (gmBossStatus(b) & kGmBoss1NoHurt); }, 60,
                         "lock over"));
    restartRecorders();
    form(0, PlyForm{.state = c.state, .airborne = true});
    attack(0, &gmStageObj(b)->box[0], BossSide::Above);
    ASSERT_TRUE(runUntil([&] { return eventCount("cue Boss0_01") > 0; }, 3, "touch"));
    GM_PLY_WORK* p = ply[0];
    EXPECT_EQ(hp(), 3);
    EXPECT_FLOAT_EQ(std::fabs(p->obj.speed.x), c.across);
    EXPECT_FLOAT_EQ(p->obj.speed.y, -c.up) << "the body is below the player";
    EXPECT_EQ(p->springTimer, 25.0f);
    EXPECT_TRUE(p->status & 0x20u);
    tick();
    EXPECT_EQ(motors(0).low, 8192);
    away();
    form(0, PlyForm{.state = 0});
  }
  // Defeat and exit: out of the hit tests again.
  gmBoss1Stage(gmObjGet(stage))->hitPoints = 1;
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 1200, "hittable"));
  ASSERT_TRUE(hit());
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 5, "defeat"));
  gmBoss1Stage(gmObjGet(stage))->hitPoints = 2;
  EXPECT_FALSE(tryHit()) << "state 7";
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 400, "exit"));
  EXPECT_FALSE(tryHit()) << "state 8";
}

TEST_F(Boss1Test, MovementRoutinesAsTables) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_BOSS1_BODY_WORK* w = gmBoss1Body(b);
  b->main2 = gmObjNop;  // the states stay out of it
  // Turns: the positive way to the current yaw stays; the negative way turns
  // once round and ends on the start yaw.
  for (int positive : {1, 0}) {
    SCOPED_TRACE(positive);
    w->yaw = 0x1000;
    gmBoss1TurnStart(b, 0x1000, 90, positive);
    EXPECT_EQ(w->turnDelta, positive ? 0 : -0x10000);
    EXPECT_EQ(w->turnStep, 364);
    int frames = 0;
    bool farSide = false;
    while (!gmBoss1TurnStep(b) && frames < 200) {
      ++frames;
      if (positive) {
        EXPECT_EQ(w->yaw, 0x1000);
      }
      farSide |= std::abs(int(w->yaw) - 0x9000) < 0x800;
    }
    EXPECT_EQ(w->yaw, 0x1000);
    EXPECT_EQ(farSide, !positive);
    EXPECT_EQ(frames + 1, 91);
  }
  // The spin and the attack turn: 41 and 31 frames.
  for (const auto& [step, frames] : {std::pair{819, 41}, std::pair{1092, 31}}) {
    w->turnPhase = 0;
    w->turnStep = step;
    int n = 1;
    while (!gmBoss1TurnStep(b)) ++n;
    EXPECT_EQ(n, frames);
  }
  // The slide ends exactly at E, from either side.
  const float left = float(gmCameraBounds().left);
  for (bool facing : {false, true}) {
    SCOPED_TRACE(facing);
    b->dispFlags = facing ? (b->dispFlags | kGmDispMirrorX) : (b->dispFlags & ~kGmDispMirrorX);
    w->slideLength = 56;
    w->slideFrame = 0;
    int n = 1;
    float last = b->pos.x;
    while (!gmBoss1SlideStep(b) && n < 100) {
      ++n;
      EXPECT_TRUE(facing ? b->pos.x <= last + 1e-3f : b->pos.x >= last - 1e-3f);
      last = b->pos.x;
    }
    EXPECT_EQ(n, 57);
    EXPECT_EQ(b->pos.x, facing ? left + 144.0f : left + 240.0f);
  }
  // A motion set that is current, not forced: nothing changes.
  gmBoss1SetMotionSet(3, b, 0);
  b->model->motionSpeed[0] = 7.0f;
  gmBoss1SetMotionSet(3, b, 0);
  EXPECT_EQ(b->model->motionSpeed[0], 7.0f);
  gmBoss1SetMotionSet(3, b, 1);
  EXPECT_EQ(b->model->motionSpeed[0], 1.0f);
  // The repeated cue: timer t plays in frame t + 1, then every 16th, count
  // times.
  restartRecorders();
  w->cueTimer = 5;
  w->cueOn = 1;
  w->cueCount = 3;
  std::vector<int> at;
  for (int f = 1; f <= 60; ++f) {
    const size_t before = cues().size();
    gmBoss1CueStep(b);
    if (cues().size() > before) at.push_back(f);
  }
  EXPECT_EQ(at, (std::vector<int>{6, 22, 38}));
  EXPECT_EQ(cues(), (std::vector<std::string>{"Boss1_03", "Boss1_03", "Boss1_03"}));
}

TEST_F(Boss1Test, ThePartsFollowTheBodyAndReact) {
  start();
  gmCameraBounds().right = gmCameraBounds().left + 640;
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_BOSS1_BODY_WORK* w = gmBoss1Body(b);
  GM_OBJ_WORK* striker = gmObjGet(w->pieces[1]);
  GM_OBJ_WORK* reactor = gmObjGet(w->pieces[2]);
  ASSERT_TRUE(striker && reactor);
  boundsMove();
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 1200, "sway"));
  tick();
  // Part 336 rides the body's node 13; its attack box sits on its own node 11.
  GM_VEC3 n13{}, tip{};
  ASSERT_TRUE(gmBossNodePos(&w->nodeTable, 0, &n13));
  ASSERT_TRUE(gmBossNodePos(&reinterpret_cast<GM_BOSS1_STRIKER_WORK*>(striker)->nodeTable, 0, &tip));
  EXPECT_NEAR(striker->pos.x, n13.x, 2.0f);
  EXPECT_NEAR(striker->pos.y, n13.y, 2.0f);
  EXPECT_NEAR(gmStageObj(striker)->box[1].offset[0], tip.x - striker->pos.x, 2.0f);
  // Its touch on a player (the partner): the body's flag, and part 337's
  // reaction row 0.
  ASSERT_NE(ply[1], nullptr);
  ply[1]->box[kGmPlyBoxBody].resistance = 0;
  touch(1, &gmStageObj(striker)->box[1], BossSide::Left);
  ASSERT_TRUE(runUntil([&] { return reactor->model->motionId[0] == gmBoss1ReactorMotions[0].motion; }, 4, "reaction"));
  EXPECT_EQ(gmBossEvents(reactor) & kGmBoss1ReactorOwn, kGmBoss1ReactorOwn);
  put(1, 2400.0f);
  ply[1]->box[kGmPlyBoxBody].resistance = INT16_MAX;
  // Two hurts in a row: row 1 stays, a second smoke comes.
  ASSERT_TRUE(runUntil([&] { return hittable() && !(gmBossEvents(reactor) & kGmBoss1ReactorOwn); }, 400, "idle"));
  restartRecorders();
  ASSERT_TRUE(hit());
  ASSERT_TRUE(runUntil([&] { return gmBossEvents(reactor) & kGmBoss1ReactorSmoke; }, 4, "smoke"));
  const float frame = reactor->model->motionFrame[0];
  ASSERT_TRUE(runUntil([&] { return hittable(); }, 40, "hittable"));
  ASSERT_TRUE(hit());
  ticks(2);
  EXPECT_EQ(reactor->model->motionId[0], gmBoss1ReactorMotions[1].motion);
  EXPECT_GT(reactor->model->motionFrame[0], frame) << "row 1 was not started again";
  EXPECT_EQ(lines("eff c 99").size(), 2u);
}

TEST_F(Boss1Test, TheShockwaveHurtsTenFramesAndTheChainFlies) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(gmBoss1Body(b)->pieces[1]) && gmBoss1Body(b)->state == 1; }, 5, "up"));
  GM_OBJ_WORK* striker = gmObjGet(gmBoss1Body(b)->pieces[1]);
  GM_OBJ_WORK* ctrl = gmObjGet(stage);
  const int32_t children = gmBossChildCount(ctrl);
  EXPECT_EQ(children, 3);
  GM_OBJ_WORK* shock = gmBoss1SpawnShockwave(striker);
  ASSERT_NE(shock, nullptr);
  EXPECT_EQ(gmBossChildCount(ctrl), children + 3) << "the shockwave and two waves";
  EXPECT_FLOAT_EQ(shock->pos.y, 314.0f);
  EXPECT_EQ(reinterpret_cast<GM_EFF_WORK*>(shock)->inst.effDataSlot, gmResSlot(kGmBoss1ShockSlot));
  ASSERT_GE(shock->boxCount, 2u);
  EXPECT_EQ(shock->boxes[1].xMin, -64);
  EXPECT_EQ(shock->boxes[1].yMax, 32);
  EXPECT_EQ(shock->boxes[1].attackMask, 0x0006);
  int waves = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o == shock || o->kind != 5 || gmObjGet(o->owner) != ctrl) {
      continue;
    }
    ++waves;
    EXPECT_EQ(reinterpret_cast<GM_EFF_WORK*>(o)->inst.angle[0], 0xF1C8);
  }
  EXPECT_EQ(waves, 2);
  const GM_OBJ_HANDLE sh = gmObjHandle(shock);
  for (int f = 1; f <= 12 && gmObjGet(sh); ++f) {
    tick();
    if (GM_OBJ_WORK* o = gmObjGet(sh)) {
      EXPECT_EQ((o->flags & kGmObjDefeated) != 0, f > 10) << f;
    }
  }
  // The chain: nine pieces, launched 0 to 19 frames after the break within
  // 45 degrees of horizontal, gone 180 frames after their launch.
  seed(77, 78);
  gmBoss1BreakChain(striker);
  std::vector<GM_OBJ_HANDLE> links;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->main == gmBossPinChildMain && gmObjGet(o->parent) == striker) links.push_back(gmObjHandle(o));
  ASSERT_EQ(links.size(), 9u);
  std::vector<int> launched(9, -1);
  for (int f = 0; f < 30; ++f) {
    for (size_t i = 0; i < links.size(); ++i) {
      GM_OBJ_WORK* o = gmObjGet(links[i]);
      if (o && launched[i] < 0 && reinterpret_cast<GM_BOSS_PIN_CHILD_WORK*>(o)->enabled) {
        launched[i] = f;
        const float s = std::sqrt(o->speed.x * o->speed.x + o->speed.y * o->speed.y);
        // (Seen after the launch frame's move: gravity has pulled once.)
        EXPECT_NEAR(s, i == 8 ? 3.0f : 5.0f, 0.25f) << i;
        EXPECT_LE(std::fabs(o->speed.y), std::fabs(o->speed.x) + 0.25f) << i;
      }
    }
    tick();
  }
  for (size_t i = 0; i < launched.size(); ++i) {
    EXPECT_GE(launched[i], 0) << i;
    EXPECT_LE(launched[i], 20) << i;
  }
  ticks(180 - 30 + 20);
  for (const GM_OBJ_HANDLE& h : links) EXPECT_EQ(gmObjGet(h), nullptr);
}

}  // namespace
}  // namespace bosstest
