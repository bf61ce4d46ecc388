// Zone-boss parts and the arena group on a boss stage: the knock-back on the
// real players, the part's cue player, its texture-animation step, the
// destroy of a part with a model, and the arena group's four phases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "tests/game/bosses/common/gmBossSampleFight.h"

namespace bosstest {
namespace {

// Checks the zone-boss part functions and the arena group against real stage objects. SetUp loads
// stage 11 with the sample archive and registers the sample types, then a test spawns a body or a
// small arena group of its own. Part functions are mostly called directly and their effect read
// from the work, the model or the audio record; the arena group is moved on one tick at a time,
// since each phase hands over by changing main2. Its step is a plain function, so it talks to the
// test through two globals that must be reset first.
class BossPartStageTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    bossStage(11, sampleArchive());
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests need not check
    // the stage again.
    ASSERT_TRUE(started);
    sampleTypesRegister();
  }
  // A sample body (model 0, motion row 0 bound) at (700, stand).
  static GM_OBJ_WORK* body() { return gmEvtSpawnObj(kSampleBodyType, 700.0f, gmktest::kGmkStandY, 0, nullptr, 0); }
};

TEST_F(BossPartStageTest, KnockBackAsATable) {
  GM_PLY_WORK* p = ply[0];
  ASSERT_NE(p, nullptr);
  const GM_VEC3 point{700.0f, 1000.0f, 0.0f};
  constexpr float kSpeed = 5.0f;
  // Each part of a 45 degree push at speed 5 is about 3.54. The factor below is for the offset
  // (10, 30), whose length is 10 * sqrt(10): the push is about (1.58, 4.74).
  const float lean = kSpeed / std::sqrt(2.0f);
  const float below = 1.0f / std::sqrt(10.0f);
  // dx and dy place the player relative to the point, with negative dy above it. A row ends in one
  // of three ways: nothing changes, the push alone, or the push together with the fall callback.
  struct Case {
    const char* name;
    float dx, dy;
    uint32_t status, mode;
    int32_t motion, state;
    uint16_t kind;
    bool pushed;    // velocity, flag 0x20 and timer
    bool fallCb;    // the fall callback and the status word set
    float vx, vy;
  };
  // From (-10, -30) the plain direction would give about (-1.58, -4.74); the lean evens it out to
  // -3.54 each. Straight above there is no side to lean to, and on the point the length is 0,
  // which must give no speed and no NaN.
  const Case cases[] = {
      {"carried", -10, -30, kGmPlyStCarried, 0, 0, 0, kGmObjKindPlayer, false, false, 0, 0},
      {"not a player", -10, -30, 0, 0, 0, 0, kGmObjKindOther, false, false, 0, 0},
      {"co-op hold", -10, -30, 0, kGmPlyMdCoopHold, 0, 0, kGmObjKindPlayer, false, false, 0, 0},
      {"motion 101", -10, -30, 0, 0, 101, 0, kGmObjKindPlayer, true, false, -lean, -lean},
      {"motion 109", -10, -30, 0, 0, 109, 0, kGmObjKindPlayer, true, false, -lean, -lean},
      {"state 60", -10, -30, 0, 0, 0, 60, kGmObjKindPlayer, true, false, -lean, -lean},
      {"above, steep: leans to 45", -10, -30, 0, 0, 0, 0, kGmObjKindPlayer, true, true, -lean, -lean},
      {"straight above", 0, -30, 0, 0, 0, 0, kGmObjKindPlayer, true, true, 0, -kSpeed},
      {"level", 30, 0, 0, 0, 0, 0, kGmObjKindPlayer, true, true, kSpeed, 0},
      {"below, steep: no lean", 10, 30, 0, 0, 0, 0, kGmObjKindPlayer, true, true, kSpeed * below,
       3 * kSpeed * below},
      {"on the point", 0, 0, 0, 0, 0, 0, kGmObjKindPlayer, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(0, point.x + c.dx, point.y + c.dy);
    p->status = c.status | 0x6;  // 0x2 and 0x4: cleared by the knock-back's own step
    p->mode = c.mode;
    p->motion = c.motion;
    p->state = c.state;
    p->obj.kind = c.kind;
    // These starting values differ from what a knock-back leaves (25, 0, 0 and the fall callback),
    // so a skipped write and a wrong one both show.
    p->springTimer = 0.0f;
    p->obj.groundSpeed = 3.0f;
    p->obj.word[2].i = 5;
    p->stateFunc = nullptr;
    gmBossKnockBackPlayer(p, &point, kSpeed, 25.0f);
    // Only the call itself sees the changed kind; the checks below need a real player again.
    p->obj.kind = kGmObjKindPlayer;
    EXPECT_EQ(p->springTimer, c.pushed ? 25.0f : 0.0f);
    EXPECT_EQ((p->status & kGmPlyStSpring) != 0, c.pushed);
    EXPECT_EQ(p->obj.groundSpeed, c.pushed ? 0.0f : 3.0f);
    EXPECT_NEAR(p->obj.speed.x, c.vx, 1e-5f);
    EXPECT_NEAR(p->obj.speed.y, c.vy, 1e-5f);
    EXPECT_FALSE(std::isnan(p->obj.speed.x) || std::isnan(p->obj.speed.y));
    EXPECT_EQ(p->obj.speed.z, 0.0f);
    if (c.fallCb) {
      EXPECT_EQ(p->stateFunc, gmPlyFallCallback(p));
      EXPECT_EQ(p->obj.word[2].i, 0);
      // The mask covers 0x1, 0x2, 0x4, 0x8 and 0x80: the two bits set beforehand are gone, and 0x1
      // and 0x80 are on.
      EXPECT_EQ(p->status & 0x8Fu, 0x81u);
    } else {
      EXPECT_EQ(p->stateFunc, nullptr);
      EXPECT_EQ(p->obj.word[2].i, 5);
      EXPECT_EQ(p->status & 0x6u, 0x6u);
    }
  }
  // The rows leave odd states behind, so the player is put into a plain fall before being settled.
  p->status = 0;
  p->mode = 0;
  p->motion = 0;
  p->state = 0;
  p->obj.speed = GM_VEC3{};
  p->springTimer = 0.0f;
  p->stateFunc = gmPlyFallMain;
  settlePlayers();
}

TEST_F(BossPartStageTest, ThePartsCuePlayerIsTakenOnceStoppedBeforeAReplayAndFreed) {
  // Players are counted against this base, as the stage may hold some of its own.
  const int base = cuePlayersInUse();
  GM_OBJ_WORK* o = body();
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  // The stage's cue sheets are empty: these cues play as scripted.
  for (const char* cue : {"Boss0_02", "Boss0_03"}) plAudioScriptCue(cue, {kPlPlayerPreparing, kPlPlayerPlaying});
  gmBossPartPlayCue(o, nullptr);
  gmBossPartPlayCue(o, "");
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(w->cue, nullptr);
  // Without an object the cue still plays, but no player is taken for it; it heads the cue list
  // checked below.
  gmBossPartPlayCue(nullptr, "Boss0_01");
  EXPECT_EQ(cuePlayersInUse(), base) << "the default player";
  gmBossPartPlayCue(o, "Boss0_02");
  ASSERT_NE(w->cue, nullptr);
  GS_SND_CUE* own = w->cue;
  EXPECT_EQ(cuePlayersInUse(), base + 1);
  ASSERT_TRUE(gmGmkCueBusy(own));
  gmBossPartPlayCue(o, "Boss0_03");
  EXPECT_EQ(w->cue, own);
  EXPECT_EQ(cuePlayersInUse(), base + 1);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Boss0_01", "Boss0_02", "Boss0_03"}));
  // The replay stopped the player first: its stop lies between the starts.
  const std::vector<std::string> rec = plAudioRecordSnapshot();
  // Finds the player's name in the record: 12 is the length of "playerStart ", and the name runs
  // to the next space. A stop can't sit at index 0, since a start must come before it, so 0 means
  // none was found.
  std::string name;
  size_t second = 0, stop = 0;
  for (size_t i = 0; i < rec.size(); ++i) {
    if (rec[i].find(" Boss0_02") != std::string::npos && rec[i].rfind("playerStart ", 0) == 0) {
      name = rec[i].substr(12, rec[i].find(' ', 12) - 12);
    } else if (!name.empty() && rec[i] == "playerStopNow " + name) {
      stop = i;
    } else if (rec[i].rfind("playerStart " + name + " Boss0_03", 0) == 0) {
      second = i;
    }
  }
  EXPECT_GT(stop, 0u);
  EXPECT_GT(second, stop);
  EXPECT_FLOAT_EQ(own->fade.volume, 1.0f);
  gmBossPartStopSound(o);
  EXPECT_FALSE(gmGmkCueBusy(own));
  EXPECT_EQ(w->cue, own) << "the player stays the part's";
  // Stopping leaves the player with the part; only the part's end gives it back and returns the
  // count to the base.
  kill(gmObjHandle(o));
  EXPECT_EQ(cuePlayersInUse(), base);
}

TEST_F(BossPartStageTest, TheTextureAnimationStepWrapsAndReportsTheWrap) {
  GM_OBJ_WORK* o = body();
  ASSERT_NE(o, nullptr);
  GM_MODEL* m = o->model;
  ASSERT_TRUE(m && m->motion);
  // No texture animation bound: length 0, frame 0 and a wrap every step.
  m->texAnimFrame = 3.0f;
  m->texAnimSpeed = 1.0f;
  o->dispFlags &= ~kGmDispTexAnimEnded;
  gmBossPartTexAnimStep(o);
  EXPECT_EQ(m->texAnimFrame, 0.0f);
  EXPECT_TRUE(o->dispFlags & kGmDispTexAnimEnded);
  ASSERT_EQ(gmBossAttachMatMotion(0, o), 1);
  gmObjSetTexAnim(o, 0);
  // The length of 16 comes from the sample archive's texture banks, and the cases below are built
  // around it.
  ASSERT_FLOAT_EQ(kyMatAnimLastFrame(m->motion) - kyMatAnimFirstFrame(m->motion), 16.0f);
  struct Case {
    const char* name;
    float frame, speed;
    uint32_t disp;
    float after;
    bool wrap;
  };
  // 15 + 1 lands on the length and becomes 0; 31.5 + 1 is 32.5, which has to lose 16 twice to give
  // 0.5. In the frozen and held rows the last column means the flag was left as it was, not that a
  // wrap happened.
  const Case cases[] = {
      {"inside", 14.0f, 1.0f, 0, 15.0f, false},
      {"onto the length", 15.0f, 1.0f, 0, 0.0f, true},
      {"past twice the length", 31.5f, 1.0f, 0, 0.5f, true},
      {"frozen", 14.0f, 1.0f, kGmDispFrozen, 14.0f, true},
      {"held", 14.0f, 1.0f, kGmDispHeld, 14.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->texAnimFrame = c.frame;
    m->texAnimSpeed = c.speed;
    // The ended flag is set before each step, so the "inside" row shows that the step clears it.
    o->dispFlags = (o->dispFlags & ~(kGmDispFrozen | kGmDispHeld)) | kGmDispTexAnimEnded | c.disp;
    gmBossPartTexAnimStep(o);
    EXPECT_FLOAT_EQ(m->texAnimFrame, c.after);
    EXPECT_EQ((o->dispFlags & kGmDispTexAnimEnded) != 0, c.wrap);
  }
  o->dispFlags &= ~(kGmDispFrozen | kGmDispHeld);
  // Drawn with the part's own step: one step a frame, not two.
  gmBossWork(o)->stateBits |= kGmBossPartTexAnim;
  // A body spawned without the sample arena has nobody to show it, so the test lifts both flags
  // for the frame to run and draw it.
  o->flags &= ~kGmObjNoMain2;
  o->dispFlags &= ~kGmDispHidden;
  // The speed is still 1 from the last case, so a second step in the frame would give 4.
  m->texAnimFrame = 2.0f;
  tick();
  EXPECT_FLOAT_EQ(m->texAnimFrame, 3.0f);
}

bool gDestroyIdentity = false;
// Runs the real destroy, then looks at the matrix while still inside the callback, because the
// test can no longer reach the work once kill() is done.
void identityDestroy(GS_TASK_HEAD* head) {
  GM_BOSS_WORK* w = gmBossWork(static_cast<GM_OBJ_WORK*>(head->extra));
  gmBossPartDestroy(head);
  KY_MATRIX id;
  qxMatrixIdentity(&id);
  gDestroyIdentity = std::memcmp(&w->modelBuf.postMatrix, &id, sizeof id) == 0;
}

TEST_F(BossPartStageTest, TheDestroyPutsTheExtraMatrixBack) {
  GM_OBJ_WORK* o = body();
  ASSERT_NE(o, nullptr);
  // The matrix is written through o->model but compared in modelBuf, so the two must be the same
  // model.
  ASSERT_EQ(o->model, &gmBossWork(o)->modelBuf);
  qxMatrixTranslation(&o->model->postMatrix, 4.0f, 5.0f, 6.0f);
  gmBossPartPlayCue(o, "Boss0_02");
  o->task->destroy = identityDestroy;
  // Stays false if the callback never runs, which then fails the test.
  gDestroyIdentity = false;
  kill(gmObjHandle(o));
  EXPECT_TRUE(gDestroyIdentity);
}

// --- the arena group ---

constexpr uint16_t kArenaType = 760;
constexpr uint16_t kChildType = 758;
constexpr uint16_t kNoChildType = 759;
int gArenaSteps = 0;
bool gArenaRelease = false;

// Keeps the spawn parameter in word[0], where the test can read what the group passed on.
GM_OBJ_WORK* arenaChildCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
  if (!so) return nullptr;
  so->obj.flags |= kGmObjNoCull;
  so->obj.word[0].i = extra;
  return &so->obj;
}
// Makes nothing, so the group must leave that slot empty and still go on to the third entry.
GM_OBJ_WORK* arenaNoChildCreate(GM_EVT_REC*, float, float, int32_t) { return nullptr; }
void arenaStep(GM_OBJ_WORK* o) {
  ++gArenaSteps;
  if (gArenaRelease) gmBossArenaGroup(o)->flags |= kGmBossArenaRelease;
}
// Offsets count from the group: at (700, 900, 12) the first child lands at (710, 880, 17) and the
// third at (670, 900, 5).
const GM_BOSS_SPAWN_ENTRY kArenaList[] = {
    {kChildType, 10.0f, -20.0f, 5.0f, 0x1FF},
    {kNoChildType, 0.0f, 0.0f, 0.0f, 0},
    {kChildType, -30.0f, 0.0f, -7.0f, 3},
};
// The group starts in its spawn phase; from there main2 goes to wait, run and end, and is null
// once the group has asked for its own kill.
GM_OBJ_WORK* arenaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ARENA_GROUP), 0x1500);
  if (!so) return nullptr;
  GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(&so->obj);
  g->spawnList = kArenaList;
  g->spawnCount = 3;
  g->step = arenaStep;
  so->obj.main2 = gmBossArenaSpawnChildren;
  return &so->obj;
}

TEST_F(BossPartStageTest, TheArenaGroupSpawnsWaitsRunsAndReleasesItsChildren) {
  const GM_OBJ_TYPE_REG rows[] = {
      {kArenaType, arenaCreate, 0}, {kChildType, arenaChildCreate, 0}, {kNoChildType, arenaNoChildCreate, 0}};
  ASSERT_EQ(gmObjTypeRegister(kGmObjFamilyBoss, rows, 3), 3);
  gArenaSteps = 0;
  gArenaRelease = false;
  GM_OBJ_WORK* o = gmEvtSpawnObj(kArenaType, 700.0f, 900.0f, 0, nullptr, 0);
  ASSERT_NE(o, nullptr);
  // The spawn call takes only x and y, so z is set here, before the first tick places the children
  // from it.
  o->pos.z = 12.0f;
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  GM_BOSS_ARENA_GROUP* g = gmBossArenaGroup(o);
  // Slot 3 lies beyond the list: it is someone else's.
  GM_OBJ_WORK* other = gmEvtSpawnObj(kChildType, 600.0f, 900.0f, 0, nullptr, 0);
  ASSERT_NE(other, nullptr);
  const GM_OBJ_HANDLE otherH = gmObjHandle(other);
  // spawnCount is 3, so the group owns slots 0 to 2 and its release must leave this one alone.
  g->children[3] = otherH;
  tick();
  GM_OBJ_WORK* first = gmObjGet(g->children[0]);
  GM_OBJ_WORK* third = gmObjGet(g->children[2]);
  ASSERT_TRUE(first && third);
  EXPECT_FALSE(g->children[1]) << "a spawn that made nothing";
  EXPECT_FLOAT_EQ(first->pos.x, 710.0f);
  EXPECT_FLOAT_EQ(first->pos.y, 880.0f);
  EXPECT_FLOAT_EQ(first->pos.z, 17.0f);
  EXPECT_EQ(first->word[0].i, 0xFF) << "the parameter's low byte";
  EXPECT_FLOAT_EQ(third->pos.x, 670.0f);
  EXPECT_FLOAT_EQ(third->pos.z, 5.0f);
  EXPECT_EQ(third->word[0].i, 3);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  EXPECT_EQ(o->main2, gmBossArenaWait);
  // The second tick only moves from waiting to running; the step is first called in the third.
  tick();
  EXPECT_EQ(o->main2, gmBossArenaRun);
  EXPECT_EQ(gArenaSteps, 0);
  // The step releases in the first running frame: the children get their
  // kill request that frame, the group ends the next.
  gArenaRelease = true;
  // Handles are taken while the children live: later checks ask these, as the pointers are no use
  // once the objects are gone.
  const GM_OBJ_HANDLE fh = gmObjHandle(first), th = gmObjHandle(third);
  tick();
  EXPECT_EQ(gArenaSteps, 1);
  ASSERT_TRUE(gmObjGet(fh) && gmObjGet(th));
  // (Spawned after the group, they have run their own main since: the
  // request has become the kill itself.)
  EXPECT_TRUE(first->flags & (kGmObjKillNext | kGmObjKill));
  EXPECT_TRUE(third->flags & (kGmObjKillNext | kGmObjKill));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->children[i]);
  EXPECT_EQ(o->main2, gmBossArenaEnd);
  EXPECT_EQ(gmObjGet(g->children[3]), other);
  EXPECT_FALSE(other->flags & (kGmObjKillNext | kGmObjKill));
  tick();
  EXPECT_TRUE(o->flags & kGmObjKill);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_EQ(gArenaSteps, 1);
  // Gives the killed objects time to go away; their handles then resolve to null, while the object
  // in slot 3 lives on.
  ticks(2);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(gmObjGet(fh), nullptr);
  EXPECT_EQ(gmObjGet(th), nullptr);
  EXPECT_NE(gmObjGet(otherH), nullptr);
}

}  // namespace
}  // namespace bosstest
