// Boss4 in the boss test world: row 3's load and release, the shared
// routines, the chase scroll and its coupling, the body's hits, the fight in
// and outside the final zone, the orbiting and thrown parts, the drops and
// the arm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyRand.h"
#include "framework/kyScreen.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "tests/support/worlds/gmBoss4Fixture.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/harness/wallWait.h"

namespace bosstest {
namespace {

constexpr int kBoss4Stage = 15;

class Boss4Test : public BossWorld {
 protected:
  // The fight's record is the game's: cases set its speeds, patterns and
  // counters by hand, and it is put back as it was when the case ends.
  void SetUp() override {
    BossWorld::SetUp();
    savedSys = gmBoss4Sys;
  }
  // Stage `stage` with row 3 loaded (its boss archive the Boss4 archive)
  // through the stage hooks' boss slot, and built.
  void start(int stage = kBoss4Stage) {
    bossStage(stage, boss4Archive());
    ASSERT_TRUE(started);
    gmBossRowLoad(3);
    ASSERT_NE(gmBoss4Sys.models, nullptr);
    ASSERT_TRUE(runUntil([] { return gmModelSetBuild() == 1 && gmEffBankLoadPoll() == 1; }, 400, "row 3 built"));
    for (GM_PLY_WORK* p : ply)
      if (p) p->box[kGmPlyBoxBody].resistance = INT16_MAX;
    restartRecorders();
  }
  void release() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
    ticks(3);
    if (GM_CAMERA* c = gmCameraGet(0)) c->callback = gmCameraFollowKv1;
    gmBossRowRelease(3);
    runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "row 3 released");
  }
  void TearDown() override {
    if (started && gmBoss4Sys.models) release();
    BossWorld::TearDown();
    gmBoss4Sys = savedSys;
  }
  GM_BOSS4_SYS savedSys{};
  // The stage object placed from a layout record, its body spawned.
  void place(float x = 400.0f, float y = 100.0f) {
    stage = gmObjHandle(spawn(gmktest::GmkRec{.type = kGmBoss4StageType, .x = x, .y = y}));
    traceColumn("b4", [this] {
      GM_OBJ_WORK* b = bodyObj();
      char t[96];
      std::snprintf(t, sizeof t, "s%d hp%d st%x x%.0f sc%d", b ? gmBoss4Body(b)->state : -1, hp(),
                    b ? gmBossStatus(b) : 0u, b ? b->pos.x : 0.0f, gmBoss4Sys.scrollState);
      return std::string(t);
    });
    tick();
    body = gmObjHandle(bodyObj());
  }
  GM_OBJ_WORK* bodyObj() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmObjGet(gmBoss4Stage(s)->body) : nullptr;
  }
  int32_t state() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    return b ? gmBoss4Body(b)->state : -1;
  }
  int32_t hp() const {
    GM_OBJ_WORK* s = gmObjGet(stage);
    return s ? gmBoss4Stage(s)->hitPoints : -1;
  }
  GM_OBJ_WORK* arm() const {
    GM_OBJ_WORK* b = gmObjGet(body);
    return b ? gmObjGet(gmBoss4Body(b)->targets[1]) : nullptr;
  }
  int count(uint16_t type) const {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const GM_EVT_REC* r = o->kind != kGmObjKindPlayer && o->kind != kGmEffKind ? gmStageObj(o)->rec : nullptr;
      if (r && r->type == type && !(o->flags & (kGmObjKill | kGmObjKillNext))) ++n;
    }
    return n;
  }
  GM_OBJ_WORK* first(uint16_t type) const {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const GM_EVT_REC* r = o->kind != kGmObjKindPlayer && o->kind != kGmEffKind ? gmStageObj(o)->rec : nullptr;
      if (r && r->type == type && !(o->flags & (kGmObjKill | kGmObjKillNext))) return o;
    }
    return nullptr;
  }
  // The entrance's wait for the bounds: they start moving, then stop.
  void boundsMove() {
    gmStageStatus |= kGmStBoundsMoving;
    ticks(2);
    gmStageStatus &= ~kGmStBoundsMoving;
  }
  // One hit from above on the hurt box; true when it cost a point.
  bool hit() {
    const int32_t before = hp();
    GM_OBJ_WORK* b = gmObjGet(body);
    if (!b) return false;
    attack(0, &gmStageObj(b)->box[0], BossSide::Above);
    const bool landed = runUntil([&] { return hp() < before; }, 3, "hit");
    gmPlyAttackBoxOff(ply[0]);
    return landed;
  }
  // States the trace went through, repeats folded.
  std::vector<int32_t> states() const {
    std::vector<int32_t> out;
    for (const std::string& row : trace()) {
      const size_t at = row.find("b4=s");
      if (at == std::string::npos) continue;
      const int32_t s = std::atoi(row.c_str() + at + 4);
      if (s > 0 && (out.empty() || out.back() != s)) out.push_back(s);
    }
    return out;
  }

  GM_OBJ_HANDLE stage{};
  GM_OBJ_HANDLE body{};
};

TEST_F(Boss4Test, Row3BindsItsSlotsAndTexturePassesAndReleasesThem) {
  start();
  const auto* archive = static_cast<KY_ARCHIVE*>(gmStageBossArchive());
  ASSERT_NE(archive, nullptr);
  const std::vector<std::pair<int32_t, uint32_t>> rows = {{1839, 2}, {1840, 3}, {1841, 4}, {1842, 15}};
  for (const auto& [slot, entry] : rows)
    EXPECT_EQ(gmResSlot(slot)->data, kyArchiveEntry(archive, entry, nullptr)) << slot;
  for (int32_t slot = 1844; slot <= 1853; ++slot)
    EXPECT_EQ(gmResSlot(slot)->data, kyArchiveEntry(archive, uint32_t(slot - 1844 + 5), nullptr)) << slot;
  // Nine passes of entry 15: one reference each.
  EXPECT_EQ(gmResSlot(1842)->refs & ~kGmResInArchive, 9);
  EXPECT_NE(gmResSlot(1843)->data, nullptr);
  GM_MODEL* set = gmBoss4Sys.models;
  EXPECT_EQ(gmBoss4Sys.modelCount, 7);
  place();
  EXPECT_NE(gmBoss4StageObj(), nullptr);
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmBossRowRelease(3);
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 3"});
  EXPECT_EQ(gmBoss4Sys.models, nullptr);
  EXPECT_EQ(gmBoss4StageObj(), nullptr);
  for (int32_t slot : {1839, 1840, 1841, 1844, 1853}) EXPECT_EQ(gmResSlot(slot)->data, nullptr) << slot;
  ASSERT_GE(gmModelSetRows(), 1);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->models, set);
  EXPECT_EQ(gmModelSetRow(gmModelSetRows() - 1)->state, kGmSetRelease);
  EXPECT_TRUE(runUntil([] { return gmModelSetRelease() == 1 && gmEffBankReleasePoll() == 1; }, 400, "released"));
  EXPECT_EQ(gmResSlot(1842)->data, nullptr);
  EXPECT_EQ(gmResSlot(1843)->data, nullptr);
}

// Row 3 brought in mid-stage by the mid-stage loader in the final zone, whose
// own boss archive has bound the stage's motions at set-up: the row's load
// and release leave the stage's archive and its bound slots in place, and a
// motion bound from the stage's rows reads live data.
TEST_F(Boss4Test, ARowLoadedMidStageLeavesTheStagesFilesInPlace) {
  extraFiles = {{bossArchivePath(kBoss4Stage), boss4Archive()}};
  bossStage(16, bossArchive(bossModelArchive({bossModelFile(3)}),
                            {bossMotionBank({30}), bossMotionBank({30}), bossMotionBank({30}),
                             bossTexAnimBank({16}), bossTexAnimBank({16})}));
  ASSERT_TRUE(started);
  void* own = gmStageBossArchive();
  ASSERT_NE(own, nullptr);
  const std::vector<int32_t> stageSlots = {1928, 1929, 1931, 1930, 1932};
  std::vector<void*> bound;
  for (int32_t slot : stageSlots) bound.push_back(gmResSlot(slot)->data);
  for (void* d : bound) ASSERT_NE(d, nullptr);
  ASSERT_NE(bossModel(0), nullptr);
  // Each check reads the bound files' bytes: a freed one fails under the
  // sanitizers.
  auto stageFilesStay = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(gmStageBossArchive(), own);
    for (size_t i = 0; i < stageSlots.size(); ++i) {
      ASSERT_EQ(gmResSlot(stageSlots[i])->data, bound[i]) << stageSlots[i];
      EXPECT_EQ(std::memcmp(static_cast<const char*>(bound[i]) + 1, "KYB", 3), 0) << stageSlots[i];
    }
    // A part's model, a copy of the set's, binds the stage's motion rows.
    for (int32_t row : {0, 2}) {
      GM_MODEL part{};
      gmModelCopy(bossModel(0), &part);
      GM_OBJ_WORK obj{};
      obj.model = &part;
      EXPECT_EQ(gmBossAttachMotion(row, &obj), 1);
      gmModelReleaseAnims(&part);
    }
  };

  gmLoadBbm(3);
  ASSERT_TRUE(testwait::stepUntil([] { return gmMainState.bbmRow == 3; }, [&] { tick(); }));
  ASSERT_NE(gmBoss4Sys.models, nullptr);
  // The row's archive is its own, and its slots come from it.
  const auto* rowArchive = static_cast<KY_ARCHIVE*>(gmStageRowBossArchive());
  ASSERT_NE(rowArchive, nullptr);
  EXPECT_NE(static_cast<const void*>(rowArchive), own);
  EXPECT_EQ(gmResSlot(1839)->data, kyArchiveEntry(rowArchive, 2, nullptr));
  stageFilesStay("after the row's load");

  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind != kGmObjKindPlayer) o->flags |= kGmObjKill;
  ticks(3);
  gmReleaseBbm(3);
  ASSERT_TRUE(testwait::stepUntil([] { return (gmMainStatus & kGmStBbmReleasing) == 0; }, [&] { tick(); }));
  EXPECT_EQ(gmMainState.bbmRow, -1);
  EXPECT_EQ(gmStageRowBossArchive(), nullptr);
  EXPECT_EQ(gmResSlot(1839)->data, nullptr);
  stageFilesStay("after the row's release");
}

// --- shared routines ---

TEST(Boss4Common, MovesTurnsAndSides) {
  // A move of one frame lands at once, eased or not.
  for (int eased : {0, 1}) {
    GM_BOSS4_MOVE m{{0, 0, 0}, {0, 0, 0}, {100, -40, 8}, 0, 1, eased};
    EXPECT_EQ(gmBoss4MoveStep(&m), 1);
    EXPECT_FLOAT_EQ(m.cur[0], 100.0f);
    EXPECT_FLOAT_EQ(m.cur[1], -40.0f);
  }
  // Eased and linear moves end on the same point; halfway they agree.
  GM_BOSS4_MOVE lin{{0, 0, 0}, {0, 0, 0}, {90, 0, 0}, 0, 10, 0};
  GM_BOSS4_MOVE ease = lin;
  ease.eased = 1;
  for (int i = 0; i < 5; ++i) {
    gmBoss4MoveStep(&lin);
    gmBoss4MoveStep(&ease);
  }
  EXPECT_FLOAT_EQ(lin.cur[0], 45.0f);
  EXPECT_NEAR(ease.cur[0], 45.0f, 0.01f);
  int steps = 0;
  while (!gmBoss4MoveStep(&ease)) ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_FLOAT_EQ(ease.cur[0], 90.0f);

  // 60 to 300 degrees: 120 degrees down through 0, or 240 up through 180.
  struct TurnCase {
    int increasing;
    int32_t total;
    uint16_t midway;
  };
  for (const TurnCase& c : {TurnCase{0, 0xD555 - 0x2AAA - 0x10000, 0x0000}, TurnCase{1, 0xD555 - 0x2AAA, 0x8000}}) {
    GM_BOSS4_TURN t{};
    t.yaw = kGmBoss4YawRight;
    gmBoss4TurnStart(kGmBoss4YawLeft, &t, 30, c.increasing);
    EXPECT_EQ(t.total, c.total);
    for (int i = 0; i < 15; ++i) gmBoss4TurnStep(&t);
    EXPECT_NEAR(double(int16_t(uint16_t(t.yaw - c.midway))), 0.0, 200.0) << c.increasing;
    int n = 0;
    while (!gmBoss4TurnStep(&t)) ++n;
    EXPECT_EQ(t.yaw, kGmBoss4YawLeft);
    EXPECT_LE(n, 16);
  }
}

TEST(Boss4Common, PulseStepsRestoreTheDefaultsAtTheEnd) {
  GM_OBJ_WORK obj{};
  GM_BOSS4_PULSE p{};
  const float white[3] = {1, 1, 1};
  gmBoss4PulseStart(2, 3, &p, white, &obj, 4, 1);
  EXPECT_EQ(p.step, int32_t(360.0f / 5.0f * kGmBossDegree));
  EXPECT_EQ(p.delay, 3);
  int frames = 0;
  while (!gmBoss4PulseStep(&p, &obj) && frames < 100) ++frames;
  // 3 frames of delay, two pulses of 5 phase steps with a frame of pause
  // between, and the call that finds none left.
  EXPECT_EQ(frames, 3 + 5 + 1 + 5);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(gmBoss4PulseStep(&p, &obj), 1);
}

TEST_F(Boss4Test, SharedRoutinesInTheWorld) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_OBJ_WORK& p = ply[0]->obj;
  // A turn toward player 1 at its very x takes side 0 (60 degrees).
  p.pos.x = b->pos.x;
  GM_BOSS4_TURN t{};
  t.yaw = kGmBoss4YawLeft;
  gmBoss4TurnToPlayer(&t, b, 1);
  EXPECT_EQ(t.side, 0);
  EXPECT_EQ(t.yaw, kGmBoss4YawRight);

  // The bounce in the air: away from the body, forward while the scroll
  // moves; on the ground a turn into state 10.
  struct Air {
    float bodyDx;  // body x - player x
    int32_t shift;
    float vx;
  };
  for (const Air& c : {Air{-10, 0, 5.0f}, Air{0, 0, 5.0f}, Air{10, 0, -5.0f}, Air{10, 7, 3.0f}}) {
    put(0, 800.0f, 100.0f);
    form(0, {.airborne = true});
    b->pos.x = p.pos.x + c.bodyDx;
    gmBoss4PlayerBounceFrom(&p, b, c.shift);
    EXPECT_FLOAT_EQ(p.speed.x, c.vx) << c.bodyDx << " " << c.shift;
    EXPECT_FLOAT_EQ(p.speed.y, -4.0f);
    EXPECT_FLOAT_EQ(ply[0]->springTimer, 25.0f);
  }
  // No body: by the last x movement.
  put(0, 800.0f, 100.0f);
  form(0, {.airborne = true});
  p.prevPos.x = p.pos.x + 3.0f;
  gmBoss4PlayerBounceFrom(&p, nullptr, 0);
  EXPECT_FLOAT_EQ(p.speed.x, 5.0f);
  struct Ground {
    float bodyDx;
    float groundSpeed;
    float after;
  };
  for (const Ground& c : {Ground{-10, 0, 12.0f}, Ground{10, 0, -12.0f}, Ground{10, 3.5f, -3.5f}}) {
    put(0, 800.0f);
    form(0, {.state = 0});
    p.groundSpeed = c.groundSpeed;
    b->pos.x = p.pos.x + c.bodyDx;
    gmBoss4PlayerBounceFrom(&p, b, 0);
    EXPECT_EQ(ply[0]->state, 10);
    EXPECT_FLOAT_EQ(p.groundSpeed, c.after) << c.bodyDx;
    if (c.groundSpeed == 0.0f) {
      EXPECT_EQ((p.dispFlags & kGmDispMirrorX) != 0, c.after < 0.0f);
    }
  }
}

struct EffNote {
  char bank;
  int32_t id;
};
std::vector<EffNote> gEffNotes;

TEST_F(Boss4Test, BurstsAndScrollRidingEffects) {
  start();
  place();
  gEffNotes.clear();
  gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gEffNotes.push_back({bank, id}); });
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  // Kind 3 only scrolls and counts.
  GM_BOSS4_BURST none{gmObjHandle(b), 3, 0, 10, 100.0f, 50.0f, 80.0f, 80.0f};
  gmBoss4Sys.frameShift = 4;
  const uint32_t seed = kyRandSeed();
  gmBoss4BurstStep(&none);
  EXPECT_FLOAT_EQ(none.x, 104.0f);
  EXPECT_EQ(none.delay, 10);
  EXPECT_TRUE(gEffNotes.empty());
  EXPECT_NE(kyRandSeed(), seed) << "the place is drawn all the same";
  // Kind 0: common effect 7 and the cue; kind 5 from slot 1852, z + 96.
  GM_BOSS4_BURST k0{gmObjHandle(b), 0, 0, 10, 100.0f, 50.0f, 80.0f, 80.0f};
  gmBoss4BurstStep(&k0);
  ASSERT_EQ(gEffNotes.size(), 1u);
  EXPECT_EQ(gEffNotes[0].bank, 'c');
  EXPECT_EQ(gEffNotes[0].id, 7);
  GM_BOSS4_BURST k5{gmObjHandle(b), 5, 0, 10, 100.0f, 50.0f, 80.0f, 80.0f};
  kySrand(77);
  const float r1 = float(kyRand()) / 32768.0f, r2 = float(kyRand()) / 32768.0f;
  kySrand(77);
  gmBoss4BurstStep(&k5);
  GM_OBJ_WORK* made = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->main2 == gmBoss4EffScrollMain) made = o;
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->pos.x, 104.0f - 40.0f + 80.0f * r1);
  EXPECT_FLOAT_EQ(made->pos.y, 50.0f - 40.0f + 80.0f * r2);
  EXPECT_FLOAT_EQ(made->pos.z, b->pos.z + 96.0f);
  tick();
  EXPECT_EQ(eventCount("cue Boss0_02"), 1);
  gmBoss4Sys.frameShift = 0;
  gmEffSpawnNoteSet(nullptr);

  // An effect with a flag word: held while paused, stopped once its mask bit
  // clears, alive until its motion's end.
  uint32_t& word = gmBossStatus(b);
  GM_BOSS4_EFF_WORK* e = gmBoss4EffSpawnRes(b, 1853, nullptr, 2, nullptr, -1, nullptr, &word, 0x200);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(word & 0x200);
  GM_OBJ_WORK* eo = &e->eff.obj;
  gmObjSys.sysFlags |= kGmSysPaused;
  gmBoss4EffNodeMain(eo);
  EXPECT_TRUE(eo->dispFlags & 0x1000);
  gmObjSys.sysFlags &= ~kGmSysPaused;
  gmBoss4Sys.frameShift = 5;
  const float x0 = eo->pos.x;
  gmBoss4EffNodeMain(eo);
  EXPECT_FALSE(eo->dispFlags & 0x1000);
  EXPECT_FLOAT_EQ(eo->pos.x, x0 + 5.0f);
  gmBoss4Sys.frameShift = 0;
  word &= ~0x200u;
  gmBoss4EffNodeMain(eo);
  EXPECT_FALSE(eo->flags & kGmObjKill) << "it lives on until its motion ends";
  eo->dispFlags |= kGmDispEnded;
  gmBoss4EffNodeMain(eo);
  EXPECT_TRUE(eo->flags & kGmObjKill);
}

// --- the chase scroll ---

class Boss4ScrollTest : public Boss4Test {
 protected:
  void SetUp() override {
    Boss4Test::SetUp();
    start();
    place();
    cam = gmCameraGet(0);
    ASSERT_NE(cam, nullptr);
    put(0, 2800.0f);
  }
  // One call of the scroll callback from (state, speed, position).
  void scroll(int32_t st, float speed, int32_t pos) {
    gmBoss4Sys.scrollState = st;
    gmBoss4Sys.scrollSpeed = speed;
    gmBoss4Sys.scrollPos = pos;
    gmBoss4ScrollCamera(cam);
  }
  GM_CAMERA* cam = nullptr;
};

TEST_F(Boss4ScrollTest, RampStepWrapRestartAndBounds) {
  struct Case {
    int32_t state;
    float speed;
    int32_t pos;
    int32_t restart;
    float speedAfter;
    int32_t posAfter;
    int32_t shift;
  };
  const Case cases[] = {
      {1, 1.0f, 3000, 0, 1.1f, 3001, 1},
      {2, 7.95f, 3000, 0, 8.0f, 3008, 8},        // the top speed
      {1, 7.8f, 3000, 0, 7.9f, 3007, 7},         // cut to 7
      {0, 1.0f, 3000, 0, 0.8f, 3000, 0},         // slowing; 0.8 moves nothing
      {1, 6.9f, 3966, 0, 7.0f, 2501, 7 - 1472},  // past the loop end
      {1, 6.9f, 3972, 0, 7.0f, 3979 - 1472, 7 - 1472},
      {1, 3.0f, 3700, 1, 3.1f, 2500, 2500 - 3703},  // the restart
  };
  const int32_t h = int32_t(kyScreen.displayWidth / 2.0f * 0.29972595f);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.speed) + " " + std::to_string(c.pos));
    put(0, float(c.pos));
    gmBoss4Sys.restart = c.restart;
    scroll(c.state, c.speed, c.pos);
    EXPECT_NEAR(gmBoss4Sys.scrollSpeed, c.speedAfter, 1e-5);
    EXPECT_EQ(gmBoss4Sys.scrollPos, c.posAfter);
    EXPECT_EQ(gmBoss4Sys.frameShift, c.shift);
    EXPECT_EQ(gmBoss4Sys.restart, 0);
    EXPECT_EQ(gmCameraBounds().left, c.posAfter - h - 48);
    EXPECT_EQ(gmCameraBounds().right, c.posAfter + h);
    EXPECT_FLOAT_EQ(cam->base.x, float(c.pos));
  }
  // The start takes the camera's own movement, or player 1's when the
  // camera stood still.
  cam->base.x = 3000.0f;
  cam->prevBase.x = 2996.0f;
  scroll(1, -100.0f, 0);
  EXPECT_NEAR(gmBoss4Sys.scrollSpeed, 4.1f, 1e-5);
  EXPECT_EQ(gmBoss4Sys.scrollPos, 3004 + 4);
  cam->prevBase.x = cam->base.x = 3000.0f;
  ply[0]->obj.prevPos.x = ply[0]->obj.pos.x - 2.5f;
  scroll(1, -100.0f, 0);
  EXPECT_NEAR(gmBoss4Sys.scrollSpeed, 2.6f, 1e-5);
  EXPECT_EQ(gmBoss4Sys.scrollPos, 3002 + 2);
  // Nothing at all under stage status 0x40.
  gmStageStatus |= 0x40;
  scroll(1, 3.0f, 3100);
  EXPECT_EQ(gmBoss4Sys.scrollPos, 3100);
  EXPECT_FLOAT_EQ(gmBoss4Sys.scrollSpeed, 3.0f);
  gmStageStatus &= ~0x40u;
}

TEST_F(Boss4ScrollTest, PlayerBaseSpeedAndTheEnd) {
  GM_PLY_WORK* p = ply[0];
  cam->callback = gmBoss4ScrollCamera;
  scroll(1, 4.0f, 3000);
  EXPECT_TRUE(p->status & kGmPlyStPush);
  EXPECT_FLOAT_EQ(p->pushValue, 4.1f - 0.5f);
  EXPECT_EQ(gmBossChaseMode(), 1);
  put(0, 2000.0f);
  form(0, {.state = 0});
  scroll(2, 4.0f, 3000);
  EXPECT_FLOAT_EQ(p->pushValue, 4.1f + 1.4f) << "at or left of the camera";
  EXPECT_FLOAT_EQ(p->inputLockTimer, 180.0f);
  EXPECT_EQ(p->state, 1);
  EXPECT_FLOAT_EQ(p->obj.groundSpeed, 4.1f);
  put(0, 3500.0f);
  scroll(2, 4.0f, 3000);
  EXPECT_FLOAT_EQ(p->pushValue, 4.1f + 0.6f);
  // State 0: the base speed is cleared, the dead zone holds the position.
  scroll(0, 4.0f, 3000);
  EXPECT_FALSE(p->status & kGmPlyStPush);
  EXPECT_FLOAT_EQ(p->inputLockTimer, 0.0f);
  // The end: the bounds open to the map, the camera follows again, one
  // opening object with code 14.
  p->inputLockTimer = 50.0f;
  scroll(0, 0.1f, 3000);
  EXPECT_EQ(gmCameraBounds().left, 0);
  EXPECT_EQ(gmCameraBounds().right, int32_t(gmMapColl.width) * 64);
  EXPECT_EQ(cam->callback, gmCameraFollowKv1);
  EXPECT_FLOAT_EQ(p->inputLockTimer, 0.0f);
  tick();
  EXPECT_EQ(eventCount("limit"), 1);
  EXPECT_NE(events("limit")[0].find(" 0xe "), std::string::npos) << events("limit")[0];
}

TEST_F(Boss4ScrollTest, TheFinalZonesWrapResetsTheCounters) {
  ASSERT_NE(gmDecoPost.task, nullptr);
  const uint16_t savedStage = gmStageNo;
  gmStageNo = 16;
  gmBossLoopLow = 11000;
  gmBossLoopHigh = 12536;
  for (int32_t& w : gmDecoPost.saved) w = 5;
  scroll(1, 6.9f, 12530);
  EXPECT_EQ(gmBoss4Sys.scrollPos, 12537 - 1536);
  EXPECT_EQ(gmDecoPost.saved[4], 5) << "the camera has not wrapped yet";
  scroll(1, 6.9f, gmBoss4Sys.scrollPos);
  for (int32_t w : gmDecoPost.saved) EXPECT_EQ(w, 0);
  // Scroll state 0 sets the counter mode 2.
  gmDecoPost.counterMode = 0;
  scroll(0, 3.0f, 11500);
  EXPECT_EQ(gmDecoPost.counterMode, 2);
  gmStageNo = savedStage;
  gmBossLoopInit(savedStage);
}

TEST_F(Boss4ScrollTest, LostRingsRideTheScroll) {
  ASSERT_NE(gmRingWork, nullptr);
  gmMainState.rings = 10;
  gmRingScatter(&ply[0]->obj, 3, 2.0f, -3.0f);
  GM_RING* r = gmRingWork->lost.first;
  ASSERT_NE(r, nullptr);
  const float x0 = r->pos.x, v0 = r->speed[0];
  gmBoss4Sys.ringsCarried = 0;
  gmBoss4Sys.frameShift = 6;
  gmBoss4Sys.restart = 0;
  scroll(1, 5.9f, 3000);  // the shift of this call is that of the last frame
  EXPECT_FLOAT_EQ(r->pos.x, x0 + 12.0f);
  EXPECT_NEAR(r->speed[0], v0 + 1.0f - 0.1f, 1e-5);
  scroll(1, 5.9f, 3000);
  EXPECT_FLOAT_EQ(r->pos.x, x0 + 12.0f + 6.0f);
  EXPECT_NEAR(r->speed[0], v0 + 1.0f - 0.2f, 1e-5);
  EXPECT_EQ(gmBoss4Sys.ringsCarried, 1);
  gmRingClearAll();
}

TEST_F(Boss4ScrollTest, PlayerOneAndTheBodyRideTheScroll) {
  GM_PLY_WORK* p = ply[0];
  struct Pull {
    int32_t state;
    float vx;
    bool carried;
    int32_t pull;
  };
  for (const Pull& c : {Pull{0, 0.0f, false, 7}, Pull{17, 1.5f, false, 1}, Pull{17, 2.5f, false, 7},
                        Pull{20, 2.5f, false, 1}, Pull{20, 3.0f, false, 7}, Pull{0, 0.0f, true, 0}}) {
    form(0, {.state = c.state, .carried = c.carried});
    p->obj.speed.x = c.vx;
    EXPECT_EQ(gmBoss4PullBack(p, 7), c.pull) << c.state << " " << c.vx;
  }
  form(0, {.state = 0});
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  // Scroll state 1 at 7.9 with a shift of 7: the body moves 7 - 7.9 + 5,
  // then holds to right - 50; player 1 to at least left + 48.
  gmCameraBounds().left = 2000;
  gmCameraBounds().right = 2400;
  b->pos.x = 2380.0f;
  put(0, 2001.0f);
  gmBoss4Sys.scrollState = 1;
  gmBoss4Sys.scrollSpeed = 7.9f;
  gmBoss4Sys.frameShift = 7;
  const float bx = b->pos.x;
  tick();
  EXPECT_NEAR(b->pos.x, bx + 7.0f - 7.9f + 5.0f, 0.01f);
  // In the other scroll states + 7, held only to the left bound; far from
  // player 1 the body is no homing target.
  gmBoss4Sys.scrollState = 2;
  b->pos.x = 2100.0f;
  gmCameraBounds().left = 2000;
  gmCameraBounds().right = 2400;
  put(0, 2300.0f);
  tick();
  EXPECT_NEAR(b->pos.x, 2100.0f + 7.0f - 7.9f + 7.0f, 0.01f);
  EXPECT_TRUE(gmStageObj(b)->stageFlags & kGmBoss4NoTarget);
  gmBoss4Sys.scrollState = 0;
  gmBoss4Sys.scrollSpeed = 0.0f;
  gmBoss4Sys.frameShift = 0;
}

// The chase with Right held: the lead's base speed trails the scroll by 0.5,
// and its forced run keeps it 0.9 to 1.2 above that, so from its first
// running frame the lead runs 0.4 to 0.7 a frame faster than the scroll (a
// little more once it accelerates past the clamp) and closes on the body
// that the chase holds at the right edge.
TEST_F(Boss4ScrollTest, WithRightHeldTheLeadRunsFasterThanTheScroll) {
  GM_PLY_WORK* p = ply[0];
  cam->callback = gmBoss4ScrollCamera;
  gmCameraBounds().right = 20000;
  put(0, 3000.0f);
  form(0, {.state = 0});
  p->obj.groundSpeed = 0.0f;
  gmBoss4Sys.scrollState = 1;
  gmBoss4Sys.scrollSpeed = 5.0f;
  gmBoss4Sys.topSpeed = 5.0f;  // a steady scroll
  gmBoss4Sys.scrollPos = 3000;
  playerSteps(true);
  press(0, kPlPadRight);
  tick();  // the start from standing
  for (int i = 1; i < 30; ++i) {
    tick();
    const float ahead = p->obj.groundSpeed - gmBoss4Sys.scrollSpeed;
    if (ahead < 0.4f - 1e-4f || ahead > 0.75f) {
      ADD_FAILURE() << "frame " << i << ": the lead runs at " << p->obj.groundSpeed << " with the scroll at "
                    << gmBoss4Sys.scrollSpeed
                    << (ahead < 0.4f ? ": it cannot gain on the scroll, and never reaches the body"
                                     : ": past the band above the scroll");
      break;
    }
  }
  press(0, 0);
  playerSteps(false);
}

// The coupling with the camera held still (its callback does nothing): a
// layer shift beyond 16 is a wrap and the last shift stays.
TEST_F(Boss4ScrollTest, CouplingKeepsTheLastLayerShiftOnAWrap) {
  cam->callback = [](GM_CAMERA*) {};
  gmBoss4Sys.prevLayerShift = 3.0f;
  cam->prevBase.x = 3000.0f;
  cam->base.x = 3040.0f;
  cam->flags |= kGmCamSnap;
  tick();
  EXPECT_FLOAT_EQ(gmBoss4Sys.prevLayerShift, 3.0f) << "a shift beyond 16 is a wrap: the last one stays";
  EXPECT_FALSE(cam->flags & kGmCamSnap);
  cam->prevBase.x = 3000.0f;
  cam->base.x = 3012.0f;
  tick();
  EXPECT_FLOAT_EQ(gmBoss4Sys.prevLayerShift, 12.0f);
  cam->callback = gmCameraFollowKv1;
}

// --- the fight ---

TEST_F(Boss4Test, TheWholeFightOutsideTheFinalZone) {
  start();
  seed(3, 5);
  // The arena as the chase scroll sets its bounds: h + 48 left of the
  // camera, h right of it.
  const int32_t h = int32_t(kyScreen.displayWidth / 2.0f * 0.29972595f);
  gmCameraBounds().right = gmCameraBounds().left + 2 * h + 48;
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(hp(), 8);
  EXPECT_EQ(count(kGmBoss4OrbitType), 9);
  EXPECT_NE(arm(), nullptr);
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "intro"));
  EXPECT_FLOAT_EQ(b->pos.y, -120.0f);
  EXPECT_FLOAT_EQ(gmBoss4Body(b)->floor, 280.0f);
  ticks(5);
  EXPECT_FLOAT_EQ(b->pos.y, -120.0f) << "waits for the bounds";
  put(0, float(gmCameraBounds().left) + 500.0f);
  boundsMove();
  // Down at 1.0 a frame, a taunt when it starts and every 120 frames above
  // y 235, 30 frames on the floor.
  int taunts = 0, landed = -1;
  float lastY = b->pos.y;
  bool steady = true;
  GM_BOSS4_ARM_WORK* aw = gmBoss4Arm(arm());
  while (state() == 1 && frameCount() < 700) {
    const bool before = (aw->status & kGmBoss4ArmReacting) != 0;
    tick();
    if (!before && (aw->status & kGmBoss4ArmReacting) && aw->reaction <= 1) ++taunts;
    if (b->pos.y > lastY && b->pos.y < 270.0f) steady = steady && std::fabs(b->pos.y - lastY - 1.0f) < 0.01f;
    if (landed < 0 && b->pos.y >= 280.0f) landed = frameCount();
    lastY = b->pos.y;
  }
  ASSERT_EQ(state(), 2);
  EXPECT_TRUE(steady);
  EXPECT_EQ(taunts, 3);
  EXPECT_NEAR(frameCount() - landed, 30, 1);
  EXPECT_FLOAT_EQ(b->pos.y, 280.0f);
  // To the far post at up to 1 a frame, then the sweeps back and forth: a
  // bob of 30 frames and 720 frames across.
  const float left = float(gmCameraBounds().left);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 900, "sweep"));
  // (The bob moves the body up to 16 around the post.)
  const float post = std::fabs(b->pos.x - (left + 74.0f)) <= 16.0f ? left + 74.0f : left + 310.0f;
  EXPECT_NEAR(b->pos.x, post, 16.0f);
  const int32_t sweepStart = frameCount();
  ASSERT_TRUE(runUntil([&] { return gmBoss4Body(b)->prevState == 3; }, 900, "sweeps back"));
  EXPECT_NEAR(frameCount() - sweepStart, 30 + 720, 3);
  EXPECT_NEAR(b->pos.x, post == left + 74.0f ? left + 310.0f : left + 74.0f, 16.0f);
  for (int n = 8; n > 3; --n) {
    SCOPED_TRACE("hit " + std::to_string(9 - n));
    ASSERT_TRUE(runUntil([&] { return gmBoss4Body(b)->lockFrames == 0 && gmBoss4Body(b)->damageTimer == 0; }, 200,
                         "hittable"));
    ASSERT_TRUE(hit());
    put(0, float(gmCameraBounds().left) + 500.0f);
    form(0, {.state = 0});
  }
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 900, "last phase"));
  EXPECT_EQ(hp(), 3);
  // The last phase: the input held every frame, the ring bursts, motion rows
  // 8, 9 and 10, then the flight ahead into the chase.
  std::vector<int32_t> rows;
  bool heldEveryFrame = true;
  for (int i = 0; i < 1500 && state() == 4; ++i) {
    tick();
    if (state() != 4) break;
    heldEveryFrame = heldEveryFrame && ply[0]->inputLockTimer >= 179.0f;
    if (rows.empty() || rows.back() != gmBoss4Body(b)->row) rows.push_back(gmBoss4Body(b)->row);
  }
  ASSERT_EQ(state(), 5);
  EXPECT_TRUE(heldEveryFrame);
  EXPECT_EQ(rows, (std::vector<int32_t>{6, 8, 9, 10})) << "row 6 of the last hit first";
  EXPECT_FLOAT_EQ(b->pos.x, 3500.0f);
  EXPECT_FLOAT_EQ(b->pos.y, 250.0f);
  EXPECT_EQ(count(kGmBoss4OrbitType), 0) << "the ring burst";
  gmCameraBounds().right = 20000;
  put(0, 2600.0f);
  ASSERT_TRUE(runUntil([&] { return gmBoss4Sys.chase == 1; }, 10, "the scroll starts"));
  EXPECT_EQ(gmBoss4Sys.scrollState, 1);
  EXPECT_EQ(gmCameraGet(0)->callback, gmBoss4ScrollCamera);
  ASSERT_TRUE(runUntil([&] { return count(kGmBoss4ThrownType) > 0; }, 1200, "a throw"));
  for (int n = 3; n > 0; --n) {
    SCOPED_TRACE("chase hit " + std::to_string(4 - n));
    ASSERT_TRUE(runUntil([&] { return gmBoss4Body(b)->damageTimer == 0; }, 200, "hittable"));
    ASSERT_TRUE(hit());
  }
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 5, "defeat"));
  EXPECT_EQ(gmBoss4Sys.scrollState, 2);
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 400, "leave"));
  // Kind 0's explosions every 11th frame for 120 frames, each with its cue.
  EXPECT_EQ(eventCount("cue Boss0_02"), 11);
  EXPECT_EQ(eventCount("cue Boss0_03"), 1);
  EXPECT_EQ(eventCount("score 0 +1000"), 1);
  ASSERT_NE(arm(), nullptr);
  EXPECT_EQ(arm()->model->layerBlendOn, 1) << "the fade request reached the arm";
  EXPECT_FLOAT_EQ(arm()->model->layerBlend[0].weight, 0.5f);
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  EXPECT_EQ(gmBoss4Sys.scrollState, 0);
  const std::vector<int32_t> order = {1, 2, 3, 4, 5, 7, 8};
  EXPECT_EQ(states(), order);
  ASSERT_TRUE(runUntil([&] { return gmCameraGet(0)->callback == gmCameraFollowKv1; }, 200, "the scroll ends"));
  EXPECT_NE(gmObjGet(stage), nullptr) << "the stage object stays";
}

// Throws in the chase: the part leaves the arm's node 9 (then node 6, 124
// frames later, at 2 hit points), slow or fast by the pattern, every 300
// frames at 3 hit points; a hit puts the body back into the throw wait.
TEST_F(Boss4Test, ChaseThrowsByPatternAndHitPoints) {
  start();
  seed(3, 5);
  gmBoss4Sys.throwPattern = 0;
  gmBoss4Sys.dropPattern = 0;
  gmCameraBounds().right = gmCameraBounds().left + 640;
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_OBJ_WORK* s = gmObjGet(stage);
  gmBoss4Stage(s)->hitPoints = 3;
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "intro"));
  gmBoss4BodySetState(b, 5);
  tick();
  EXPECT_EQ(eventCount("limit"), 1);
  EXPECT_NE(events("limit")[0].find("limit 763 0x4 "), std::string::npos) << events("limit")[0];
  gmCameraBounds().right = 20000;
  put(0, 2600.0f);
  ASSERT_TRUE(runUntil([&] { return gmBoss4Sys.chase == 1; }, 10, "the scroll starts"));
  EXPECT_GE(eventCount("music change"), 1) << "the boss song";
  std::vector<GM_OBJ_HANDLE> seen;
  struct Throw {
    int32_t frame;
  };
  std::vector<Throw> throws;
  auto watch = [&] {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      const GM_EVT_REC* r = o->kind != kGmObjKindPlayer && o->kind != kGmEffKind ? gmStageObj(o)->rec : nullptr;
      if (!r || r->type != kGmBoss4ThrownType) continue;
      bool known = false;
      for (const GM_OBJ_HANDLE& h : seen) known = known || gmObjGet(h) == o;
      if (known) continue;
      seen.push_back(gmObjHandle(o));
      throws.push_back({frameCount()});
    }
  };
  for (int i = 0; i < 1300 && throws.size() < 3; ++i) {
    tick();
    watch();
  }
  ASSERT_EQ(throws.size(), 3u);
  // 300 frames apart; the throw pattern moves on once a throw. (The parts
  // meet the test stage's solid bounds at once, so their flight is not
  // seen here.)
  EXPECT_EQ(gmBoss4Sys.throwPattern, 3);
  EXPECT_EQ(throws[1].frame - throws[0].frame, 300 + 34);
  EXPECT_EQ(throws[2].frame - throws[1].frame, 300 + 34);
  EXPECT_EQ(gmBoss4Sys.dropPattern, 0) << "3 hit points: every part is of kind 1";
  // Two hit points: a second throw from node 6, 124 frames after the first.
  gmBoss4Stage(s)->hitPoints = 2;
  throws.clear();
  for (int i = 0; i < 800 && throws.size() < 2; ++i) {
    tick();
    watch();
  }
  ASSERT_EQ(throws.size(), 2u);
  EXPECT_EQ(throws[1].frame - throws[0].frame, 124);
  // A hit sends the body back to the throw wait with 60 frames.
  ASSERT_TRUE(runUntil([&] { return gmBoss4Body(b)->damageTimer == 0; }, 200, "hittable"));
  ASSERT_TRUE(hit());
  EXPECT_EQ(hp(), 1);
  EXPECT_EQ(gmBoss4Sys.dropClear, 1);
  throws.clear();
  const int32_t hitFrame = frameCount();
  for (int i = 0; i < 300 && throws.empty(); ++i) {
    tick();
    watch();
  }
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_NEAR(throws[0].frame - hitFrame, 60 + 34, 2);
}

TEST_F(Boss4Test, TheFinalZoneWaitsForRow3AndReleasesItAtTheEnd) {
  start(16);
  gmBbmRow = 1;
  place(11500.0f, 1800.0f);
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr);
  EXPECT_EQ(gmBossLoopLow, 11000);
  EXPECT_EQ(gmBossLoopHigh, 12536);
  EXPECT_EQ(gmBoss4LoopMode(), 1);
  gmBossLoopInit(16);
  EXPECT_EQ(gmBossLoopLow, 11000) << "start-up's loop mode asks the Boss4 module";
  gmBbmRow = 3;
  gmStageStatus |= kGmStBbmReleasing;
  ticks(3);
  EXPECT_EQ(bodyObj(), nullptr);
  gmStageStatus &= ~kGmStBbmReleasing;
  tick();
  body = gmObjHandle(bodyObj());
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(count(kGmBoss4OrbitType), 9) << "all in one frame";
  EXPECT_EQ(hp(), 4);
  ASSERT_TRUE(runUntil([&] { return state() == 5; }, 5, "the chase at once"));
  EXPECT_FLOAT_EQ(b->pos.x, 12100.0f);
  EXPECT_FLOAT_EQ(b->pos.y, 1850.0f);
  EXPECT_EQ(eventCount("limit"), 0);
  gmCameraBounds().left = 10000;
  gmCameraBounds().right = 20000;
  put(0, 11100.0f, 1850.0f);
  ASSERT_TRUE(runUntil([&] { return gmBoss4Sys.chase == 1; }, 10, "the scroll starts"));
  EXPECT_EQ(eventCount("music"), 0);
  for (int n = 4; n > 0; --n) {
    SCOPED_TRACE("hit " + std::to_string(5 - n));
    ASSERT_TRUE(runUntil([&] { return gmBoss4Body(b)->damageTimer == 0 && gmBoss4Body(b)->state == 5; }, 400,
                         "hittable"));
    ASSERT_TRUE(hit());
  }
  ASSERT_TRUE(runUntil([&] { return gmObjGet(body) == nullptr; }, 3000, "the body leaves"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(stage) == nullptr; }, 1200, "every Boss4 object gone"));
  EXPECT_EQ(events("row release"), std::vector<std::string>{"row release 3"});
  EXPECT_TRUE(lastRec().x == 255) << "the record is spent, not given back";
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
}

// --- the body's hits ---

TEST_F(Boss4Test, HitsDamageTimerLockoutsAndTheLastPhase) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_BOSS4_BODY_WORK* w = gmBoss4Body(b);
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "intro"));
  gmBoss4BodySetState(b, 3);
  tick();
  ASSERT_TRUE(hit());
  EXPECT_EQ(hp(), 7);
  EXPECT_GT(w->damageTimer, 55);
  EXPECT_GT(w->lockFrames, 0);
  EXPECT_TRUE(gmStageObj(b)->box[1].flags & kGmHitDisabled) << "the touch box is locked";
  EXPECT_EQ(gmBoss4Sys.contactLockout > 0, true);
  EXPECT_EQ(w->row, 6);
  EXPECT_EQ(w->armRow, 3) << "outside the chase the arm goes back to row 3";
  EXPECT_EQ(eventCount("cue Boss0_01"), 1);
  // A second hit inside the damage timer takes nothing but still bounces
  // the player and locks the touch box again.
  ASSERT_TRUE(runUntil([&] { return w->lockFrames == 0; }, 20, "lockout over"));
  ASSERT_GT(w->damageTimer, 0);
  form(0, {.state = 0});
  attack(0, &gmStageObj(b)->box[0], BossSide::Above);
  ASSERT_TRUE(runUntil([&] { return w->lockFrames > 0; }, 3, "locked again"));
  gmPlyAttackBoxOff(ply[0]);
  EXPECT_EQ(hp(), 7);
  EXPECT_FLOAT_EQ(ply[0]->springTimer > 0.0f || ply[0]->state == 10, true);
  // Row 6 in the chase sends the arm back to row 5.
  gmBoss4Sys.chase = 1;
  gmBoss4BodySetMotionRow(b, 6, 1);
  EXPECT_EQ(w->armRow, 5);
  gmBoss4Sys.chase = 0;
  // The last phase outside the chase: a touch only bounces, without a
  // lockout.
  ASSERT_TRUE(runUntil([&] { return w->lockFrames == 0 && w->damageTimer == 0; }, 100, "hittable"));
  gmBoss4Stage(gmObjGet(stage))->hitPoints = 3;
  w->step = nullptr;
  attack(0, &gmStageObj(b)->box[0], BossSide::Above);
  ticks(3);
  gmPlyAttackBoxOff(ply[0]);
  EXPECT_EQ(hp(), 3);
  EXPECT_EQ(w->lockFrames, 0);
  // The push-out: 2 further away, speeds pointing away.
  GM_OBJ_WORK& p = ply[0]->obj;
  for (float side : {-1.0f, 1.0f}) {
    p.pos.x = p.prevPos.x = b->pos.x + 10.0f * side;
    p.speed.x = -3.0f * side;
    p.groundSpeed = -3.0f * side;
    gmBoss4BodyPushOut(&gmStageObj(b)->box[2], &ply[0]->box[kGmPlyBoxBody]);
    EXPECT_FLOAT_EQ(p.pos.x, b->pos.x + 12.0f * side);
    EXPECT_FLOAT_EQ(p.speed.x, 3.0f * side);
    EXPECT_FLOAT_EQ(p.groundSpeed, 3.0f * side);
  }
  // The push box stays out of the way of a jump or a homing attack.
  for (int32_t st : {17, 19, 0}) {
    form(0, {.state = st});
    ply[0]->obj.main = nullptr;
    tick();
    EXPECT_EQ((gmStageObj(b)->box[2].flags & kGmHitActive) != 0, st == 0) << st;
  }
}

// A hit during the sweep runs it five steps a frame while the damage timer
// runs; a hop lifts the body to 190 until its count runs out.
TEST_F(Boss4Test, DamagedSweepAndHop) {
  start();
  const int32_t h = int32_t(kyScreen.displayWidth / 2.0f * 0.29972595f);
  gmCameraBounds().right = gmCameraBounds().left + 2 * h + 48;
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  GM_BOSS4_BODY_WORK* w = gmBoss4Body(b);
  ASSERT_TRUE(runUntil([&] { return state() == 1; }, 5, "intro"));
  b->pos.y = w->floor;
  b->pos.x = gmBoss4LeftPost();
  gmBoss4BodySetState(b, 3);
  ASSERT_TRUE(runUntil([&] { return w->sweepFrame > 10; }, 100, "sweeping"));
  int32_t f = w->sweepFrame;
  tick();
  EXPECT_EQ(w->sweepFrame, f + 1);
  w->damageTimer = 20;
  f = w->sweepFrame;
  tick();
  EXPECT_EQ(w->sweepFrame, f + 5);
  // The hop: up to 190 and held there for the hop count, then down.
  w->damageTimer = 0;
  gmBossStatus(b) |= kGmBoss4StHop;
  w->hopCount = 90;
  ASSERT_TRUE(runUntil([&] { return b->pos.y <= 190.0f; }, 200, "up"));
  int held = 0;
  while (gmBossStatus(b) & kGmBoss4StHop && held < 200) {
    tick();
    EXPECT_FLOAT_EQ(b->pos.y, 190.0f);
    ++held;
  }
  EXPECT_NEAR(held, 91, 2);
  ASSERT_TRUE(runUntil([&] { return b->pos.y >= w->floor; }, 200, "back on the floor"));
}

// --- orbiting parts ---

TEST_F(Boss4Test, OrbitStepSpinRadiusAndLockout) {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  const GM_BOSS4_SYS saved = s;
  s.spin = 0xFFF0;
  s.radius = 67.0f;
  s.radiusPause = 0.0f;
  s.radiusGrowing = 0.0f;
  s.contactLockout = 901;
  kySrand(11);
  const int r = kyRand();
  kySrand(11);
  gmBoss4OrbitStep(6.0f / (s.radius / 65.0f));
  EXPECT_EQ(s.spin, (0xFFF0 + int32_t(6.0f / (67.0f / 65.0f) * kGmBossDegree)) % 0xFFFF);
  EXPECT_FLOAT_EQ(s.radius, 65.0f);
  EXPECT_EQ(s.radiusGrowing, 1.0f);
  EXPECT_FLOAT_EQ(s.radiusPause, float(r % 256) / 256.0f * 60.0f + 270.0f);
  EXPECT_EQ(s.contactLockout, 0) << "901 and above are cleared";
  // Paused: the radius waits; then it grows by 2 to 100 and shrinks again.
  s.radiusPause = 2.0f;
  gmBoss4OrbitStep(6.0f);
  gmBoss4OrbitStep(6.0f);
  EXPECT_FLOAT_EQ(s.radius, 65.0f);
  s.contactLockout = 900;
  int grows = 0;
  while (s.radiusGrowing != 0.0f && grows < 100) {
    gmBoss4OrbitStep(6.0f);
    ++grows;
  }
  EXPECT_FLOAT_EQ(s.radius, 101.0f);
  EXPECT_EQ(grows, 18);
  EXPECT_EQ(s.contactLockout, 900 - 18);
  gmBoss4OrbitStep(6.0f);
  EXPECT_FLOAT_EQ(s.radius, 99.0f);
  s = saved;
}

TEST_F(Boss4Test, RingPlacesAndTheKnockOff) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ticks(3);
  ASSERT_EQ(gmBoss4Sys.liveOrbit, 9);
  // A part of the ring against the matrices of its place.
  GM_OBJ_WORK* part = first(kGmBoss4OrbitType);
  ASSERT_NE(part, nullptr);
  {
    GM_VEC3 n2{};
    ASSERT_TRUE(gmBoss4NodePos(&gmBoss4Body(b)->snm, 2, &n2));
    const GM_BOSS4_SYS& s = gmBoss4Sys;
    // The part's place is that of this frame's orbit step, before its own
    // main: rebuild it from the values as they stand after the frame.
    QX_MATRIX r, t, m;
    qxMatrixRotationX(&r, s.tiltB);
    qxMatrixRotateZ(&r, &r, s.tiltA);
    qxMatrixRotateY(&r, &r, (gmBoss4Part(part)->slot * 0x1C71 + s.spin) % 0xFFFF);
    qxMatrixTranslation(&t, s.radius, 0.0f, 0.0f);
    qxMatrixMultiply(&m, &r, &t);
    EXPECT_NEAR(part->pos.x, n2.x + m.m[12], 0.5f);
    EXPECT_NEAR(part->pos.y, n2.y + 20.0f - m.m[13], 0.5f);
  }
  // The knock-off: the first part touched goes, a second within 120 frames
  // stays.
  gmBoss4Sys.contactLockout = 0;
  gmBoss4Sys.orbitTouch = 1;
  gmBoss4Body(b)->step = nullptr;
  tick();
  attack(0, &gmStageObj(part)->box[0], BossSide::Left);
  ASSERT_TRUE(runUntil([&] { return gmBoss4Sys.contactLockout > 0; }, 3, "contact"));
  gmPlyAttackBoxOff(ply[0]);
  put(0, 2000.0f);
  tick();
  EXPECT_EQ(eventCount("cue Enemy"), 1);
  // The part knocked off (the box may have met a neighbour first).
  part = nullptr;
  GM_OBJ_WORK* other = nullptr;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    const GM_EVT_REC* rec = o->kind != kGmObjKindPlayer && o->kind != kGmEffKind ? gmStageObj(o)->rec : nullptr;
    if (!rec || rec->type != kGmBoss4OrbitType) continue;
    if (gmBoss4Part(o)->timer > 0) {
      part = o;
    } else {
      other = o;
    }
  }
  ASSERT_NE(part, nullptr);
  ASSERT_NE(other, nullptr);
  const GM_OBJ_HANDLE ph = gmObjHandle(part), oh = gmObjHandle(other);
  EXPECT_TRUE(gmBossStatus(b) & kGmBoss4StHop);
  EXPECT_EQ(gmBoss4Body(b)->hopCount, 90);
  EXPECT_EQ(gmBoss4Sys.liveOrbit, 8);
  EXPECT_EQ(gmBoss4Part(part)->pulse.pulses, 3);
  attack(0, &gmStageObj(other)->box[0], BossSide::Left);
  ticks(3);
  gmPlyAttackBoxOff(ply[0]);
  EXPECT_EQ(gmBoss4Sys.liveOrbit, 8) << "the second part stays";
  EXPECT_NE(gmObjGet(oh), nullptr);
  // Burst after 20 frames, a kind-0 drop at 31, gone after 60.
  ASSERT_TRUE(runUntil([&] { return gmObjGet(ph) && !gmBoss4Part(part)->burstPending; }, 30, "burst"));
  EXPECT_EQ(count(kGmBoss4DropType), 0);
  ASSERT_TRUE(runUntil([&] { return count(kGmBoss4DropType) == 1; }, 40, "a kind-0 drop"));
  ASSERT_TRUE(runUntil([&] { return gmObjGet(ph) == nullptr; }, 40, "the part goes"));
  // The burst-all request: every part bursts, none leaves a drop.
  gmBoss4Sys.burstAll = 1;
  ASSERT_TRUE(runUntil([&] { return count(kGmBoss4OrbitType) == 0; }, 40, "all burst"));
  EXPECT_EQ(count(kGmBoss4DropType), 1);
  gmBoss4Sys.burstAll = 0;
}

TEST_F(Boss4Test, DropKindPicks) {
  start();
  place();
  GM_OBJ_WORK* s = gmObjGet(stage);
  ASSERT_NE(s, nullptr);
  struct Case {
    int stageNo;
    int32_t hp;
    int32_t index;
    int32_t kind;
    int32_t indexAfter;
  };
  const Case cases[] = {
      {kBoss4Stage, 3, 4, 1, 4},  {kBoss4Stage, 8, 7, 1, 7},   {kBoss4Stage, 2, 4, 2, 5},
      {kBoss4Stage, 2, 3, 1, 4},  {kBoss4Stage, 1, 5, 3, 6},   {kBoss4Stage, 1, 25, 3, 6},
      {16, 4, 2, 4, 3},           {16, 3, 4, 2, 5},            {16, 2, 5, 3, 6},
      {16, 2, 19, 3, 20},
  };
  const uint16_t saved = gmStageNo;
  for (const Case& c : cases) {
    gmStageNo = uint16_t(c.stageNo);
    gmBoss4Stage(s)->hitPoints = c.hp;
    gmBoss4Sys.dropPattern = c.index;
    EXPECT_EQ(gmBoss4DropKindPick(), c.kind) << c.stageNo << " " << c.hp << " " << c.index;
    EXPECT_EQ(gmBoss4Sys.dropPattern, c.indexAfter);
  }
  gmStageNo = saved;
  gmBoss4Sys.dropPattern = 0;
}

// A thrown part picked as kind 4 never falls: its drop (351) is made where
// it was thrown and the part goes the next frame.
TEST_F(Boss4Test, AThrownPartOfKind4LeavesItsDropAtOnce) {
  start(16);
  gmBbmRow = 3;
  place(11500.0f, 1800.0f);
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(hp(), 4);
  gmBoss4Sys.dropPattern = 2;  // table 3's entry 2 is 3: kind 4
  GM_OBJ_WORK* t = gmEvtSpawnObj(kGmBoss4ThrownType, 11600.0f, 1700.0f, 0, nullptr, 0);
  ASSERT_NE(t, nullptr);
  t->parent = gmObjHandle(b);
  t->owner = stage;
  ++gmBossChildCount(gmObjGet(stage));
  const GM_OBJ_HANDLE th = gmObjHandle(t);
  tick();
  EXPECT_EQ(gmBoss4Part(t)->dropKind, 4);
  EXPECT_EQ(count(kGmBoss4DropType + 4), 1);
  GM_OBJ_WORK* d = first(kGmBoss4DropType + 4);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->pos.x, 11600.0f, 8.0f);
  ticks(2);
  EXPECT_EQ(gmObjGet(th), nullptr);
  gmBoss4Sys.dropPattern = 0;
}

// --- drops ---

TEST_F(Boss4Test, DropsLiveBounceAndBurst) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  gmBoss4Body(b)->step = nullptr;
  GM_OBJ_WORK* d0 = gmBoss4SpawnDrop(0, 700.0f, 100.0f, b);
  GM_OBJ_WORK* d1 = gmBoss4SpawnDrop(1, 900.0f, 100.0f, b);
  GM_OBJ_WORK* d4 = gmBoss4SpawnDrop(4, 1100.0f, 100.0f, b);
  ASSERT_TRUE(d0 && d1 && d4);
  const GM_OBJ_HANDLE h0 = gmObjHandle(d0), h1 = gmObjHandle(d1);
  EXPECT_EQ(gmBossChildCount(gmObjGet(stage)), 11 + 3);
  tick();
  EXPECT_EQ(eventCount("cue Boss4_01"), 3);
  EXPECT_EQ(gmBoss4Drop(d0)->life, 300);
  EXPECT_EQ(gmBoss4Drop(d0)->pulse.delay, 180) << "the red warning waits 180 frames";
  // Kind 0 does not ride the scroll; the others do.
  d0->speed.x = d1->speed.x = 0.0f;
  const float x0 = d0->pos.x, x1 = d1->pos.x;
  gmBoss4Sys.frameShift = 5;
  tick();
  gmBoss4Sys.frameShift = 0;
  EXPECT_NEAR((d1->pos.x - x1) - (d0->pos.x - x0), 5.0f, 0.01f);
  // Landing: the hop waits 10 frames (1000 for kind 4).
  ASSERT_TRUE(runUntil([&] { return gmBoss4Drop(d1)->hopCountdown > 0; }, 200, "kind 1 lands"));
  EXPECT_EQ(gmBoss4Drop(d1)->hopCountdown, 10 - 1);
  EXPECT_TRUE(gmBoss4Drop(d1)->status & kGmBoss4DropSpacing);
  ASSERT_TRUE(runUntil([&] { return gmBoss4Drop(d4)->hopCountdown > 0; }, 200, "kind 4 lands"));
  EXPECT_GT(gmBoss4Drop(d4)->hopCountdown, 990);
  EXPECT_GE(eventCount("cue Boss4_02"), 1);
  // A touch turns player 1 round for kinds 1 to 4 when it holds direction
  // bit 0x4, and bursts every kind.
  GM_PLY_WORK* p = ply[0];
  for (GM_OBJ_WORK* d : {d0, d1}) {
    const uint32_t facing = p->obj.dispFlags & kGmDispMirrorX;
    p->raw.dirBits = 0x4;
    gmBoss4DropOnTouch(&gmStageObj(d)->box[1], &p->box[kGmPlyBoxBody]);
    EXPECT_EQ((p->obj.dispFlags & kGmDispMirrorX) != facing, d == d1);
    EXPECT_TRUE(gmBoss4Drop(d)->status & kGmBoss4DropBurst);
    EXPECT_TRUE(gmBossStatus(b) & kGmBoss4StTaunt);
  }
  p->raw.dirBits = 0;
  tick();
  EXPECT_EQ(eventCount("cue Boss4_04"), 2);
  ASSERT_TRUE(runUntil([&] { return !gmObjGet(h0) && !gmObjGet(h1); }, 70, "gone at 60"));
  EXPECT_GE(frameCount(), 0);
  // Kind 4's life: 300 frames.
  ASSERT_TRUE(runUntil([&] { return count(kGmBoss4DropType + 4) == 0; }, 420, "kind 4 bursts at the end of its life"));
}

TEST_F(Boss4Test, DropSpacingAndBurstSlots) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  GM_OBJ_WORK* a = gmBoss4SpawnDrop(1, 700.0f, 100.0f, b);
  GM_OBJ_WORK* c = gmBoss4SpawnDrop(2, 700.0f, 100.0f, b);
  ASSERT_TRUE(a && c);
  struct Case {
    float ax, cx, av;
    float axAfter, avAfter;
  };
  for (const Case& k : {Case{700, 690, 0.5f, 704, 1.5f}, Case{700, 710, -1.5f, 696, -2.0f},
                        Case{700, 700, 0.0f, 696, -1.0f}}) {
    a->pos.x = k.ax;
    c->pos.x = k.cx;
    a->speed.x = k.av;
    gmBoss4DropOnDrop(&gmStageObj(a)->box[2], &gmStageObj(c)->box[2]);
    EXPECT_FLOAT_EQ(a->pos.x, k.axAfter) << k.cx;
    EXPECT_FLOAT_EQ(a->speed.x, k.avAfter) << k.cx;
  }
  // Without the spacing bit on both nothing moves.
  gmBoss4Drop(c)->status &= ~kGmBoss4DropSpacing;
  a->pos.x = 700.0f;
  gmBoss4DropOnDrop(&gmStageObj(a)->box[2], &gmStageObj(c)->box[2]);
  EXPECT_FLOAT_EQ(a->pos.x, 700.0f);
  // Burst effects from slots 1845 (kinds 0, 1, 4), 1846 (kind 2), 1847 (3).
  tick();
  gmBoss4Sys.dropClear = 1;
  tick();
  gmBoss4Sys.dropClear = 0;
  std::vector<GM_RES_SLOT*> slots;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->main2 == gmBoss4EffNodeMain)
      slots.push_back(reinterpret_cast<GM_EFF_WORK*>(o)->inst.effDataSlot);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), gmResSlot(1845)), 1);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), gmResSlot(1846)), 1);
}

// --- the arm ---

TEST_F(Boss4Test, ArmReactionsWaitOrReplace) {
  start();
  place();
  GM_OBJ_WORK* b = gmObjGet(body);
  ASSERT_NE(b, nullptr);
  ticks(2);
  GM_OBJ_WORK* a = arm();
  ASSERT_NE(a, nullptr);
  GM_BOSS4_ARM_WORK* w = gmBoss4Arm(a);
  uint32_t& st = gmBossStatus(b);
  // A taunt during a throw waits until the arm is idle again.
  st |= kGmBoss4StThrow3;
  tick();
  EXPECT_EQ(w->reaction, 3);
  EXPECT_TRUE(w->status & kGmBoss4ArmReacting);
  st |= kGmBoss4StTaunt;
  tick();
  EXPECT_EQ(w->reaction, 3);
  EXPECT_TRUE(st & kGmBoss4StTaunt);
  ASSERT_TRUE(runUntil([&] { return w->reaction != 3; }, 200, "the taunt after the throw"));
  EXPECT_FALSE(st & kGmBoss4StTaunt);
  EXPECT_EQ(w->reaction, gmBoss4Body(b)->turn.side == 0 ? 1 : 0);
  // A hurt replaces a running reaction at once and ends with the spark
  // stopped.
  st |= kGmBoss4StHurt;
  tick();
  EXPECT_EQ(w->reaction, 2);
  EXPECT_TRUE(w->status & kGmBoss4ArmSparkLives);
  ASSERT_TRUE(runUntil([&] { return !(w->status & kGmBoss4ArmReacting); }, 200, "the hurt ends"));
  EXPECT_FALSE(w->status & kGmBoss4ArmSparkLives);
  // After the defeat cue no hook runs: a taunt is left standing.
  st |= kGmBoss4StDefeatCue;
  tick();
  EXPECT_EQ(w->hook, nullptr);
  EXPECT_TRUE(w->status & kGmBoss4ArmSparkLives);
  st |= kGmBoss4StTaunt;
  ticks(3);
  EXPECT_TRUE(st & kGmBoss4StTaunt);
}

}  // namespace
}  // namespace bosstest
