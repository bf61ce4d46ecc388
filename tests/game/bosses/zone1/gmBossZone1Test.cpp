// The zone 1 boss: the shared state loop, the choice of attack and the
// wind-up waits as tables, stage 3's load with the backdrop set, the opening
// and the whole fight in the boss test world, the hits, the strike, the
// beam of the last phase and the defeat's pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plDebug.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace bosstest {
namespace {

// ---- the state loop ----

int32_t gZ1tEnters[3];
// The index that z1tUpdate returns. A test sets it before each step, which drives the loop without
// a boss object; that is why the stepped object can be null.
int32_t gZ1tNext;
template <int N>
void z1tEnter(GM_OBJ_WORK*) {
  // Each instantiation counts its own row, so a table of plain function pointers still shows which
  // enter ran and how often.
  ++gZ1tEnters[N];
}
int32_t z1tUpdate(const GM_BOSS_VIEW*) { return gZ1tNext; }
// The last row has no enter, so switching to index 2 shows that the loop tests the pointer before
// calling it.
const GM_BOSS_STATE kZ1tTable[3] = {{z1tEnter<0>, z1tUpdate}, {z1tEnter<1>, z1tUpdate}, {nullptr, z1tUpdate}};

// An update that returns the current index must leave the frame count alone: 5 stays 5 and no
// enter runs. Only a different index sets the count to 0 and calls the new row's enter.
TEST(BossZone1Loop, StaysOnItsOwnIndexAndSwitchesWithOneEnter) {
  int32_t state = 0, frames = 5;
  gZ1tEnters[0] = gZ1tEnters[1] = 0;
  GM_BOSS_VIEW view{};
  gZ1tNext = 0;
  gmBossStateLoopStep(nullptr, &state, &frames, kZ1tTable, 3, &view);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(gZ1tEnters[0], 0);
  gZ1tNext = 1;
  gmBossStateLoopStep(nullptr, &state, &frames, kZ1tTable, 3, &view);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(gZ1tEnters[1], 1);
  // A state without an enter is entered all the same.
  gZ1tNext = 2;
  gmBossStateLoopStep(nullptr, &state, &frames, kZ1tTable, 3, &view);
  EXPECT_EQ(state, 2);
}

TEST(BossZone1Loop, AnIndexOutsideTheTableStaysWithOneDebugLine) {
  // Both sides of the range are tried: -1 lies below it, 3 is the first index past a three-row
  // table, and 1000 is far out. Starting in state 1 with 7 frames makes a wrong switch or a second
  // enter visible.
  for (int32_t bad : {-1, 3, 1000}) {
    int32_t state = 1, frames = 7;
    gZ1tEnters[1] = 0;
    GM_BOSS_VIEW view{};
    gZ1tNext = bad;
    plDebugCaptureBegin();
    gmBossStateLoopStep(nullptr, &state, &frames, kZ1tTable, 3, &view);
    const std::string out = plDebugCaptureEnd();
    EXPECT_EQ(state, 1) << bad;
    EXPECT_EQ(frames, 7) << bad;
    EXPECT_EQ(gZ1tEnters[1], 0) << bad;
    EXPECT_NE(out.find("outside the table"), std::string::npos) << bad;
    // The first newline must also be the last character, so a second line would fail here. Empty
    // output would pass, since npos equals size() - 1 when the size is 0; the search for the
    // message above rules that out.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
  }
}

// ---- the choice of attack ----

struct PickCase {
  const char* what;
  int32_t kind, hits;
  uint32_t used;  // controller family bits (0x2 single, 0x4 double, 0x8 sweep, 0x10 all)
  float cx, px;
  // The expected kind from r (gmRand's next value).
  int32_t (*expect)(uint32_t r);
};

TEST(BossZone1Pick, KindsByPhaseFamiliesHitsAndSide) {
  // With cx at the middle, 1300, the quarter cuts lie at 1150 and 1450: 1100 is far left, 1250
  // near left, 1350 near right and 1500 far right. The sweep rows use the sixth, so their cuts lie
  // at 1200 and 1400, and 1450 already counts as right.
  const int32_t left = 1000, right = 1600;  // w 600: quarter 150, sixth 100
  const PickCase cases[] = {
      {"A player right", 0, 2, 0, 1300, 1400, [](uint32_t) { return 1; }},
      {"A player left", 1, 2, 0, 1300, 1200, [](uint32_t) { return 0; }},
      {"A above", 0, 2, 0, 1300, 1300, [](uint32_t r) { return int32_t(r & 1); }},
      {"B opens single, right", 4, 2, 0, 1300, 1400, [](uint32_t) { return 5; }},
      {"B opens single, left", 4, 2, 0, 1300, 1200, [](uint32_t) { return 4; }},
      {"B single above: even r gives side 1", 4, 2, 0, 1300, 1300,
       [](uint32_t r) { return (r & 1) ? 5 : 4; }},
      {"B then double, right", 5, 2, 0x2, 1300, 1400, [](uint32_t) { return 3; }},
      {"B then double, left", 5, 2, 0x2, 1300, 1200, [](uint32_t) { return 2; }},
      {"B mix, two hits", 4, 2, 0x6, 1300, 1400, [](uint32_t r) { return r % 10 <= 3 ? 3 : 5; }},
      {"B mix, one hit", 4, 1, 0x6, 1300, 1400, [](uint32_t r) { return r % 10 <= 5 ? 3 : 5; }},
      {"B mix above: parity of m", 4, 1, 0x6, 1300, 1300,
       [](uint32_t r) {
         // One digit settles both questions, so kind and side are not independent. For r = 14, m
         // is 4: even gives side 1, and 4 <= 5 picks the double, kind 2. For r = 17, m is 7: odd
         // gives side 0, and the single follows, kind 5.
         const uint32_t m = r % 10;
         const int s = (m & 1) ? 0 : 1;
         return m <= 5 ? (s == 0 ? 3 : 2) : (s == 0 ? 5 : 4);
       }},
      {"C opens single, far left", 6, 3, 0, 1300, 1100, [](uint32_t) { return 6; }},
      {"C opens single, near left", 6, 3, 0, 1300, 1250, [](uint32_t) { return 7; }},
      {"C opens single, near right", 6, 3, 0, 1300, 1350, [](uint32_t) { return 8; }},
      {"C opens single, far right", 6, 3, 0, 1300, 1500, [](uint32_t) { return 9; }},
      {"C single above", 6, 3, 0, 1300, 1300, [](uint32_t r) { return (r % 10) & 1 ? 7 : 8; }},
      {"C then sweep, left", 6, 3, 0x2, 1300, 1100, [](uint32_t) { return 10; }},
      {"C then sweep, middle", 6, 3, 0x2, 1300, 1350, [](uint32_t) { return 11; }},
      {"C then sweep, right", 6, 3, 0x2, 1300, 1450, [](uint32_t) { return 12; }},
      {"C then all arms", 6, 3, 0xa, 1300, 1100, [](uint32_t) { return 13; }},
      {"C mix, two hits: 3 4 3", 6, 2, 0x1a, 1300, 1100,
       [](uint32_t r) { return r % 10 < 3 ? 6 : r % 10 < 7 ? 10 : 13; }},
      {"C mix, more hits: 5 3 2", 6, 3, 0x1a, 1300, 1100,
       [](uint32_t r) { return r % 10 < 5 ? 6 : r % 10 < 8 ? 10 : 13; }},
      {"C mix, one hit: 2 3 5", 6, 1, 0x1a, 1300, 1100,
       [](uint32_t r) { return r % 10 < 2 ? 6 : r % 10 < 5 ? 10 : 13; }},
      {"D", 14, 2, 0, 1300, 1100, [](uint32_t) { return 14; }},
      {"beyond the table", 20, 2, 0, 1300, 1100, [](uint32_t) { return 20; }},
  };
  // The camera bounds are shared with the rest of the program, so they are copied here and put
  // back after the loop. The loop uses EXPECT only, so a failing row still reaches the restore.
  const GM_MAP_COLL saved = gmCameraBounds();
  gmCameraBounds().left = left;
  gmCameraBounds().right = right;
  for (const PickCase& c : cases) {
    for (uint32_t seed : {1u, 2u, 7u, 12345u, 99999u, 424242u, 0xdeadbeefu, 31337u}) {
      gmRandSeed = seed;
      // Stepping a copy of the seed gives the number the pick is about to draw. Comparing the copy
      // with gmRandSeed afterwards proves a single draw, also for rows decided by position alone;
      // an extra or skipped draw would shift every later random choice.
      uint32_t copy = seed;
      const uint32_t r = gmRandStep(copy);
      GM_BOSS_VIEW v{};
      v.attackKind = c.kind;
      v.hitsLeft = c.hits;
      // The view holds the family bits one place higher than the table writes them: 0x6, single
      // and double used, is passed as 0xc.
      v.events = c.used << 1;
      v.cx = c.cx;
      v.px = c.px;
      EXPECT_EQ(gmBossZone1PickAttack(&v), c.expect(r)) << c.what << " r=" << r;
      EXPECT_EQ(gmRandSeed, copy) << c.what << ": gmRand stepped exactly once";
    }
  }
  gmCameraBounds() = saved;
}

TEST(BossZone1Pick, WindUpWaits) {
  struct {
    int32_t kind, hits, wait;
  } const rows[] = {
      {0, 3, 300}, {1, 2, 300}, {0, 1, 240}, {0, -1, 240}, {2, 4, 210}, {5, 2, 210}, {3, 1, 240},
      {6, 3, 180}, {13, 2, 150}, {9, 1, 120}, {10, 0, 120}, {14, 2, -1},
  };
  // The rows pin the wait by attack group and hits left. Kinds 0 and 1 shorten from 300 to 240 at
  // the last hit, kinds 2 to 5 lengthen from 210 to 240, and kinds 6 to 13 step through 180, 150
  // and 120. Counts of 0 or -1 are tried too, since a super hit can take the count below zero.
  // Kind 14 answers -1.
  for (const auto& r : rows) EXPECT_EQ(gmBossZone1WindUpWait(r.kind, r.hits), r.wait) << r.kind << "/" << r.hits;
}

// ---- in the boss test world ----

struct Z1EffNote {
  int32_t id;
  GM_OBJ_WORK* parent;
  // Holds zeros when the spawn passed no position, so a zero here does not prove that the effect
  // was placed at the origin.
  GM_VEC3 at;
};
// Kept outside the fixture because the spawn note that fills it captures nothing. It therefore
// outlives a test, and start() has to clear it.
std::vector<Z1EffNote> gZ1tEffects;

class Zone1Test : public BossWorld {
 protected:
  // The note is taken out before the world is torn down, so effects spawned on the way down no
  // longer reach the list.
  void TearDown() override {
    gmEffSpawnNoteSet(nullptr);
    BossWorld::TearDown();
  }
  // The extra files must be named before bossStage loads stage 3. The recorders restart after the
  // load, so event counts in the tests begin with the fight and leave out whatever the load
  // recorded.
  void start() {
    extraFiles = zone1StageFiles();
    bossStage(3, zone1Archive());
    ASSERT_TRUE(started);
    restartRecorders();
    gZ1tEffects.clear();
    gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK* parent, const GM_VEC3* at) {
      // Ids are compared without their bank later on, so only bank 'x' is noted; the same number
      // from another bank would spoil the counts.
      if (bank == 'x') gZ1tEffects.push_back({id, parent, at ? *at : GM_VEC3{}});
    });
  }
  static int effects(int32_t id) {
    return int(std::count_if(gZ1tEffects.begin(), gZ1tEffects.end(), [&](const Z1EffNote& n) { return n.id == id; }));
  }
  GM_OBJ_WORK* place(float x = 1600.0f, float y = gmktest::kGmkStandY) {
    GM_OBJ_WORK* c = spawn(gmktest::GmkRec{.type = kGmBossZone1ArenaType, .x = x, .y = y});
    // The test keeps a handle, and the trace column looks the object up again each time. Once the
    // arena is gone the column prints "-" and does not read freed memory.
    ctrl = gmObjHandle(c);
    traceColumn("z1", [this] {
      GM_OBJ_WORK* o = gmObjGet(ctrl);
      if (!o) return std::string("-");
      const GM_BOSS_ZONE1_WORK* w = gmBossZone1(o);
      return "p" + std::to_string(ply[0] ? ply[0]->state : -1) + "/" + std::to_string(ply[1] ? ply[1]->state : -1) +
             " s" + std::to_string(w->state) + " f" + std::to_string(w->frames) + " h" +
             std::to_string(w->hitsLeft) + " k" + std::to_string(w->attackKind);
    });
    return c;
  }
  // Gives -1 once the arena object is gone. A wait for a given state then runs into its frame
  // limit, but a wait of the form state() != 44 would end at once, so such waits need a check of
  // the following state.
  int32_t state() {
    GM_OBJ_WORK* o = gmObjGet(ctrl);
    return o ? gmBossZone1(o)->state : -1;
  }
  static std::vector<GM_OBJ_WORK*> backdrops() {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      // The kind test comes before the record is read, because a player is not a stage object.
      // Killed objects can still be in the list, so they are skipped by their flag.
      const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
      if (o->kind != kGmObjKindPlayer && !(o->flags & kGmObjKill) && so->rec &&
          so->rec->type == kGmBossZone1BackdropType)
        out.push_back(o);
    }
    return out;
  }
  // Both players standing inside the view, player 1 ahead.
  void inView() {
    // The players end up 100 apart around the middle of the view. The partner's walk speed in the
    // opening test follows from this distance.
    const float x = gmScrollOriginX() + gmCameraViewWidthZoomed() / 2;
    ply[0]->obj.pos.x = x + 60.0f;
    ply[1]->obj.pos.x = x - 40.0f;
  }
  GM_OBJ_HANDLE ctrl{};
};

TEST_F(Zone1Test, StageThreeTakesItsRowsAndTheBackdropSetAndTheReleaseGivesThemBack) {
  start();
  int32_t n = 0;
  ASSERT_NE(gmBossModelSet(&n), nullptr);
  EXPECT_EQ(n, 6);
  for (int32_t slot = 1907; slot <= 1912; ++slot) EXPECT_NE(gmResSlot(slot)->data, nullptr) << slot;
  // The backdrop set, from the model and texture archives of the loader's
  // archive group 41 (its fifth and sixth words).
  GM_MODEL* backdrop = gmBossZone1BackdropModels;
  ASSERT_NE(backdrop, nullptr);
  // Taken by reference, so the checks after end() read the live words and see them cleared.
  const GM_ARCHIVE_GROUP& group = gmStageArchiveGroups()[41];
  ASSERT_NE(group.word[4], nullptr);
  ASSERT_NE(group.word[5], nullptr);
  EXPECT_EQ(static_cast<const KY_ARCHIVE*>(group.word[4])->count, 3u) << "the backdrop's three models";
  const GM_OBJ_WORK* c = place(1600.0f, 300.0f);
  ASSERT_NE(c, nullptr);
  tick();
  std::vector<GM_OBJ_WORK*> shown = backdrops();
  ASSERT_EQ(shown.size(), 2u);
  for (GM_OBJ_WORK* b : shown) {
    ASSERT_NE(b->model, nullptr);
    const bool waiting = b->main2 == gmBossZone1BackdropWaitOn;
    EXPECT_EQ(b->model->drawParam, waiting ? 0u : 44u);
    EXPECT_EQ(b->model->texAnimData[0] != nullptr, waiting) << "the first variant's texture animation (2193)";
  }
  // The row count is taken before the release, so only rows added by it are searched. The set is
  // recognised by the pointer saved earlier, because the release clears gmBossZone1BackdropModels.
  const int32_t rows = gmModelSetRows();
  gmBossZone1Release();
  EXPECT_EQ(gmBossModelSet(), nullptr);
  EXPECT_EQ(gmBossZone1BackdropModels, nullptr);
  bool queued = false;
  for (int32_t i = rows; i < gmModelSetRows(); ++i) {
    const GM_MODEL_SET* r = gmModelSetRow(i);
    queued = queued || (r->models == backdrop && r->count == 3 && r->state == kGmSetRelease);
  }
  EXPECT_TRUE(queued) << "the backdrop set queued for release";
  // The stage's end takes the group's words with their files.
  end();
  EXPECT_EQ(group.word[4], nullptr);
  EXPECT_EQ(group.word[5], nullptr);
}

// The test plays the camera's part by setting and clearing the bounds-moving bit itself. The
// states do not run in numeric order: the partner's walk, 4 and 5, comes before the core's drop,
// 3.
TEST_F(Zone1Test, OpeningLocksLinesUpDropsTheCoreAndReleases) {
  start();
  GM_OBJ_WORK* c = place();
  ASSERT_NE(c, nullptr);
  for (GM_PLY_WORK* p : ply) ASSERT_NE(p, nullptr);
  form(0, {.state = 0});
  form(1, {.state = 0});
  // State 0 waits for the bounds to move, however long.
  ticks(120);
  EXPECT_EQ(state(), 0);
  inView();
  gmStageStatus |= kGmStBoundsMoving;
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 10, "lock"));
  EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked);
  EXPECT_FALSE(ply[1]->status & kGmPlyStInputLocked) << "offline the partner is held by its computer control";
  EXPECT_EQ(ply[0]->cameraShift[0], 0);
  EXPECT_EQ(ply[0]->cameraShift[1], 48);
  const int half = (gmGameFlags & kGmGfWide) ? 192 : 144;
  // The expected text follows the screen shape: a wide view gives "-96 0 192 0", the narrow one
  // "-72 0 144 0".
  const std::string limit = "limit 771 0x5 " + std::to_string(-half / 2) + " 0 " + std::to_string(half) + " 0";
  EXPECT_EQ(eventCount(limit), 1) << traceTail();
  // The partner walks in (state 162) once the bounds have stopped moving.
  gmStageStatus &= ~kGmStBoundsMoving;
  form(1, {.state = 0});
  ASSERT_TRUE(runUntil([&] { return state() == 4; }, 10, "partner walk"));
  EXPECT_EQ(ply[1]->state, 162);
  // The walk covers the way to a point 26 behind player 1 in 60 frames. With the players still
  // where inView put them that is 100 - 26 = 74, or about 1.23 a frame, and the 90 frames allowed
  // below leave room for the stop.
  EXPECT_FLOAT_EQ(ply[1]->obj.groundSpeed, (ply[0]->obj.pos.x - 26.0f - ply[1]->obj.pos.x) / 60.0f);
  ASSERT_TRUE(runUntil([&] { return state() == 3; }, 90, "partner stops, the core drops"));
  const int32_t dropFrom = frameCount();
  GM_OBJ_WORK* core = gmBossZone1Child(c, kZ1Core);
  ASSERT_NE(core, nullptr);
  EXPECT_FALSE(core->dispFlags & kGmDispHidden);
  ASSERT_TRUE(runUntil([&] { return state() == 6; }, 200, "the core's drop"));
  // The drop is held to a window of three frame counts, 102 to 104, so a change to its speed or
  // height shows up here even though the wait above allows 200.
  EXPECT_GE(frameCount() - dropFrom, 102);
  EXPECT_LE(frameCount() - dropFrom, 104);
  ASSERT_TRUE(runUntil([&] { return state() == 7; }, 200, "the cap's entrance"));
  EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked) << "locked until state 8's enter";
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 200, "the core's entrance"));
  EXPECT_FALSE(ply[0]->status & kGmPlyStInputLocked);
  EXPECT_EQ(eventCount("limit 771 0xc 0 0 0 0"), 1) << traceTail();
  ASSERT_TRUE(runUntil([&] { return state() == 9; }, 600, "left trigger"));
  EXPECT_EQ(eventCount("limit 451 0x1 -50 0 0 0"), 1) << traceTail();
}

// Parts the arena could not make (the task pool was full in its first frame)
// are asked for again, one debug line each, and made once blocks are free:
// the opening goes on with them.
TEST_F(Zone1Test, PartsThatCouldNotBeMadeAreMadeOnceThereIsRoomAndTheOpeningGoesOn) {
  start();
  GM_OBJ_WORK* c = place();
  plDebugCaptureBegin();
  {
    // The arena is placed before the pool is filled, so it exists and its first frame is the one
    // that finds no room. The fill lasts for this block only, and the frames after it can make the
    // parts.
    uitest::TaskPoolFill full;
    tick();
    for (int32_t i = 0; i < kGmBossZone1Children; ++i) EXPECT_EQ(gmBossZone1Child(c, i), nullptr) << i;
  }
  ticks(3);
  const std::string out = plDebugCaptureEnd();
  auto lines = [&](const char* what) {
    size_t n = 0;
    // Searching on from one past each match counts every occurrence, so a message repeated for the
    // same child would push the total over the number of children.
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(lines("could not be made"), size_t(kGmBossZone1Children)) << out;
  EXPECT_EQ(lines("made now"), size_t(kGmBossZone1Children)) << out;
  for (int32_t i = 0; i < kGmBossZone1Children; ++i) EXPECT_NE(gmBossZone1Child(c, i), nullptr) << i;
  form(0, {.state = 0});
  form(1, {.state = 0});
  inView();
  gmStageStatus |= kGmStBoundsMoving;
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 10, "lock"));
  gmStageStatus &= ~kGmStBoundsMoving;
  form(1, {.state = 0});
  ASSERT_TRUE(runUntil([&] { return state() == 8; }, 800, "the waits on the core and the cap"));
}

TEST_F(Zone1Test, CarriedPlayerOneSkipsThePartnerWalk) {
  start();
  place();
  form(0, {.state = 0});
  form(1, {.state = 0});
  inView();
  gmStageStatus |= kGmStBoundsMoving;
  ASSERT_TRUE(runUntil([&] { return state() == 2; }, 10, "lock"));
  // Player 1 has to be carried before the bounds bit is cleared, because that clearing lets state
  // 2 choose its successor.
  form(0, {.carried = true});
  gmStageStatus &= ~kGmStBoundsMoving;
  // Waiting for any state but 2 and then comparing shows a wrong turn into the partner walk as a
  // 4, where a wait for 3 could pass through the walk and still succeed.
  ASSERT_TRUE(runUntil([&] { return state() != 2; }, 10, "next"));
  EXPECT_EQ(state(), 3);
}

TEST_F(Zone1Test, BackdropSwapsTheFrameAfterTheBit) {
  start();
  GM_OBJ_WORK* c = place(1600.0f, 300.0f);
  tick();
  ASSERT_EQ(backdrops().size(), 2u);
  gmBossPartStatus(c) |= kGmBossZone1Backdrop;
  c->pos.x = 1650.0f;
  tick();
  bool swapped = false;
  for (GM_OBJ_WORK* b : backdrops()) {
    // The variant now waiting to be switched off is the one that has just been shown. It must have
    // taken its place from the arena's new position, with 95 added to y and 490 taken from z.
    if (b->main2 != gmBossZone1BackdropWaitOff) continue;
    swapped = true;
    EXPECT_FLOAT_EQ(b->pos.x, 1650.0f);
    EXPECT_FLOAT_EQ(b->pos.y, c->pos.y + 95.0f);
    EXPECT_FLOAT_EQ(b->pos.z, c->pos.z - 490.0f);
    EXPECT_EQ(gmObjGet(b->parent), c);
  }
  EXPECT_TRUE(swapped);
  gmBossPartStatus(c) &= ~kGmBossZone1Backdrop;
  tick();
  int waitingOn = 0;
  // After the bit is cleared one of the pair waits to be switched on again, so the two have
  // changed roles back and are not both shown or both hidden.
  for (GM_OBJ_WORK* b : backdrops()) waitingOn += b->main2 == gmBossZone1BackdropWaitOn ? 1 : 0;
  EXPECT_EQ(waitingOn, 1);
}

}  // namespace
}  // namespace bosstest

namespace bosstest {
namespace {

class Zone1FightTest : public Zone1Test {
 protected:
  // The frame limit turns a state that is never reached into a failure with its number in the
  // message, so a stuck fight cannot hang the test.
  bool reach(int32_t s, int frames) {
    return runUntil([&] { return state() == s; }, frames, "state " + std::to_string(s));
  }
  GM_OBJ_WORK* ctrlObj() { return gmObjGet(ctrl); }
  // Looked up on each call because the child can be missing; hitCore checks for null before it
  // uses the box. The arena itself must still exist.
  GM_OBJ_WORK* core() { return gmBossZone1Child(ctrlObj(), kZ1Core); }
  int32_t hits() { return gmBossZone1(ctrlObj())->hitsLeft; }
  // The opening, from the bounds starting to move to the first wind-up.
  void opening() {
    form(0, {.state = 0});
    form(1, {.state = 0});
    inView();
    gmStageStatus |= kGmStBoundsMoving;
    ASSERT_TRUE(reach(2, 10));
    gmStageStatus &= ~kGmStBoundsMoving;
    form(1, {.state = 0});
    ASSERT_TRUE(reach(9, 1200));
    // The players pass the left trigger.
    ply[0]->obj.pos.x = ctrlObj()->pos.x;
    ply[1]->obj.pos.x = ctrlObj()->pos.x - 20.0f;
    ASSERT_TRUE(reach(21, 3000));
    EXPECT_EQ(hits(), 2);
    ASSERT_TRUE(reach(37, 10));
  }
  // Player 1 lands on the core from above during a wind-up or an attack;
  // true once the hit state runs.
  bool hitCore(bool super = false) {
    // Out of contact first: the core's box calls back on a contact's first
    // frame only.
    form(0, {.state = 0});
    ply[0]->obj.pos.x = ctrlObj()->pos.x - 300.0f;
    gmPlyAttackBoxOff(ply[0]);
    ticks(3);
    for (int i = 0; i < 2500; ++i) {
      // Works in cycles of twelve frames: 0 to 5 press the attack, 6 to 11 stand 300 away with the
      // attack box off. Without the break a first contact that only clanged would block every
      // later try, since a lasting contact gives no new callback.
      if (i % 12 >= 6) {
        // Out of contact again (a clang on the shield knocks back only).
        ply[0]->obj.pos.x = ctrlObj()->pos.x - 300.0f;
        gmPlyAttackBoxOff(ply[0]);
      } else if (state() >= 37 && state() <= 43 && core()) {
        // The form is set again on each attacking frame, so a knock-back or landing from the frame
        // before cannot leave player 1 grounded or out of the attack state.
        form(0, {.state = 17, .super = super, .airborne = true});
        attack(0, &gmStageObj(core())->box[0], BossSide::Above);
      }
      tick();
      if (state() == 44) return true;
    }
    // This failure is not fatal by itself. Callers wrap hitCore in ASSERT_TRUE, so the false
    // return is what stops them.
    ADD_FAILURE() << "no hit landed\n" << traceTail();
    return false;
  }
};

TEST_F(Zone1FightTest, FullFightPhasesAToDThenTheDefeat) {
  start();
  place();
  std::vector<int32_t> visited;
  // The column is used for its side effect: it notes a state only when it differs from the last
  // one, so long waits leave one entry. The empty text adds nothing to the trace.
  traceColumn("visited", [&] {
    if (visited.empty() || visited.back() != state()) visited.push_back(state());
    return std::string();
  });
  opening();
  // An ASSERT inside opening() leaves only that helper, so the test has to look for the failure
  // and stop itself.
  if (HasFatalFailure()) return;
  const std::vector<int32_t> opening = {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 36, 37};
  EXPECT_EQ(visited, opening);
  EXPECT_EQ(events("zoom"), (std::vector<std::string>{"zoom 1 1", "zoom 1.3 1.3"}));
  EXPECT_EQ(events("track"), (std::vector<std::string>{"track 1"}));
  EXPECT_EQ(eventCount("cammode 0x60"), 1);
  // Hits each phase starts with, and in the next table the state that opens it. The first phase is
  // already in its wind-up after opening(), so the loop waits for the start state from the second
  // phase on.
  const int32_t phaseHits[4] = {2, 2, 3, 2};
  const int32_t startState[4] = {21, 25, 31, 35};
  for (int ph = 0; ph < 4; ++ph) {
    SCOPED_TRACE("phase " + std::to_string(ph));
    if (ph > 0) {
      ASSERT_TRUE(reach(startState[ph], 4000));
      EXPECT_EQ(hits(), phaseHits[ph]);
      ASSERT_TRUE(reach(37, 10));
    }
    for (int h = 0; h < phaseHits[ph]; ++h) {
      const bool last = ph == 3 && h == phaseHits[ph] - 1;
      // The very last hit is a super one. It takes two from the one hit left, so the defeat must
      // also start from -1 and not only from exactly 0.
      ASSERT_TRUE(hitCore(last));
      if (last) {
        EXPECT_EQ(eventCount("trophy 2"), 1) << "on the killing hit";
      }
      ASSERT_TRUE(runUntil([&] { return state() != 44; }, 400, "hit reaction"));
    }
  }
  ASSERT_TRUE(reach(46, 10));
  EXPECT_EQ(eventCount("score 0 +1000"), 1);
  // The body sinks for 480 frames, an explosion every 8th, then the flash,
  // the rumble and five pieces that fly off with their nodes.
  GM_OBJ_WORK* body = gmBossZone1Child(ctrlObj(), kZ1Body);
  ASSERT_NE(body, nullptr);
  // This cast holds for the body child alone; other parts have work types of their own behind the
  // same object head.
  auto* bw = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(body);
  ASSERT_TRUE(runUntil([&] { return effects(81) == 1; }, 600, "the body's last blast"));
  // 480 / 8 gives 60 explosions during the sinking, and one more makes 61. Effect 82 must have
  // been spawned once for each of them.
  EXPECT_EQ(bw->explosions, 480 / 8 + 1);
  EXPECT_EQ(effects(82), bw->explosions);
  EXPECT_EQ(eventCount("cue Boss0_03"), 1);
  tick();
  // The rumble reaches the motors a frame after the blast, which is why a tick comes first.
  EXPECT_EQ(motors(0).low, 0x4000);
  std::vector<GM_OBJ_WORK*> pieces;
  // The pieces are found as live effects whose parent is the body, so other effects still playing
  // in the world do not count.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && gmObjGet(o->parent) == body && !(o->flags & kGmObjKill)) pieces.push_back(o);
  ASSERT_EQ(pieces.size(), 5u);
  for (GM_OBJ_WORK* p : pieces) {
    EXPECT_TRUE(p->moveFlags & kGmMoveGravity);
    EXPECT_LT(p->speed.y, 0.0f) << "launched upward";
  }
  const float y0 = pieces[0]->pos.y;
  ticks(30);
  EXPECT_NE(pieces[0]->pos.y, y0) << "the pieces fly";
  EXPECT_FALSE(gmBossPartStatus(body) & kGmBossPartDone) << "the whiteout still runs";
  ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & kGmBossPartDone) != 0; }, 200, "the whiteout"));
  ASSERT_TRUE(reach(50, 2000));
  // Each phase ends through its transition states.
  for (const std::vector<int32_t>& run : {std::vector<int32_t>{44, 22, 23, 24, 25, 36, 37},
                                          std::vector<int32_t>{44, 26, 27, 28, 29, 30, 31, 36, 37},
                                          std::vector<int32_t>{44, 32, 33, 34, 35, 36, 37},
                                          std::vector<int32_t>{44, 45, 46, 47, 48, 49, 50}}) {
    // The run has to appear without gaps, so a skipped state or a detour between two phases fails
    // even when the fight ends properly.
    EXPECT_NE(std::search(visited.begin(), visited.end(), run.begin(), run.end()), visited.end()) << run[1];
  }
  ASSERT_TRUE(reach(50, 2000));
  // Sixty more frames show that 50 is where the fight rests. The counts below cover the time since
  // start(), so they also prove that the trophy and the mark were not given twice.
  ticks(60);
  EXPECT_EQ(state(), 50);
  EXPECT_EQ(eventCount("trophy 2"), 1);
  EXPECT_EQ(eventCount("mark 0"), 1);
  EXPECT_EQ(events("zoom").back(), "zoom 1.5 1");
  EXPECT_EQ(events("track").back(), "track 0");
  EXPECT_EQ(eventCount("limit 763 0x24"), 1) << "the bounds handed back (code 36)";
  EXPECT_EQ(events("cammode").back(), "cammode 0x0");
  EXPECT_EQ(gmCameraMgr.lockMode, 0);
  EXPECT_FALSE(gmCameraMgr.flags & (kGmCamMgrRange | kGmCamMgrRangeFollows));
}

TEST_F(Zone1FightTest, HitsThatDoNotCount) {
  start();
  place();
  opening();
  if (HasFatalFailure()) return;
  GM_OBJ_WORK* c = core();
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* what;
    PlyForm form;
    BossSide side;
  };
  // Both forms are the one that lands a hit from above; only the side differs, so the side alone
  // must turn them away.
  const Case cases[] = {
      {"from below", {.state = 17, .airborne = true}, BossSide::Below},
      {"from the side", {.state = 17, .airborne = true}, BossSide::Left},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ply[0]->obj.pos.x = ctrlObj()->pos.x - 300.0f;
    gmPlyAttackBoxOff(ply[0]);
    ticks(3);
    ASSERT_EQ(state(), 37);
    restartRecorders();
    const int32_t count = gmBossWork(c)->hitCount;
    // The contact is held for three frames, yet the clang is expected once, because the core's box
    // answers only the first frame of a contact.
    for (int i = 0; i < 3; ++i) {
      form(0, k.form);
      attack(0, &gmStageObj(c)->box[0], k.side);
      tick();
    }
    EXPECT_EQ(gmBossWork(c)->hitCount, count);
    EXPECT_EQ(hits(), 2);
    EXPECT_EQ(eventCount("cue Boss0_01"), 0);
    EXPECT_EQ(eventCount("cue k2_Boss1_01"), 1) << "a spark's clang";
  }
  // The damage box's accept test: an airborne player only.
  GM_HIT_BOX* own = &gmStageObj(c)->box[0];
  // The accept function is called directly here, so the owner and the ground flag are set by hand
  // and no frame runs between the checks.
  GM_HIT_BOX* other = &ply[0]->box[kGmPlyBoxAttack];
  ASSERT_NE(own->accept, nullptr);
  other->owner = &ply[0]->obj;
  ply[0]->obj.moveFlags |= kGmMoveGround;
  EXPECT_EQ(own->accept(own, other), 0) << "grounded";
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  EXPECT_EQ(own->accept(own, other), 1) << "airborne";
  other->owner = c;
  EXPECT_EQ(own->accept(own, other), 0) << "not a player";
  // The check before this gave player 1's attack box to the core. The owner must be put back
  // before the next frames use that box.
  other->owner = &ply[0]->obj;
  // Player 1 carried, offline: the hit does not count.
  form(1, {.state = 0});
  ply[0]->obj.pos.x = ctrlObj()->pos.x - 300.0f;
  gmPlyAttackBoxOff(ply[0]);
  ticks(3);
  restartRecorders();
  for (int i = 0; i < 3; ++i) {
    form(0, {.state = 17, .carried = true, .airborne = true});
    attack(0, &gmStageObj(c)->box[0], BossSide::Above);
    tick();
  }
  EXPECT_EQ(hits(), 2);
  EXPECT_EQ(eventCount("cue Boss0_01"), 0);
  form(0, {.state = 0});
}

TEST_F(Zone1FightTest, TheShieldOnlyClangsAndACarriedHitCountsOnline) {
  start();
  place();
  opening();
  if (HasFatalFailure()) return;
  GM_OBJ_WORK* c = core();
  GM_OBJ_WORK* body = gmBossZone1Child(ctrlObj(), kZ1Body);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(body, nullptr);
  // The shield bit lives on the body while the hit lands on the core, so this link is what lets
  // the cases below raise the shield through the body.
  ASSERT_EQ(gmObjGet(c->parent), body) << "the core rides the body";
  struct Case {
    const char* what;
    bool shield, carried;
    int32_t online;
    bool counts;
  } const cases[] = {
      {"on the stomp shield", true, false, 0, false},
      {"player 1 carried, online", false, true, 1, true},
  };
  const int32_t saved = gmOnlinePlay;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gmOnlinePlay = k.online;
    form(1, {.state = 0});
    ply[0]->obj.pos.x = ctrlObj()->pos.x - 300.0f;
    gmPlyAttackBoxOff(ply[0]);
    ticks(3);
    ASSERT_EQ(state(), 37);
    restartRecorders();
    // Stops as soon as the boss leaves its wind-up, so a counted hit is not followed by further
    // attacks. The shield bit is set again before each tick, so it is up on every contact frame.
    for (int i = 0; i < 3 && state() == 37; ++i) {
      if (k.shield) gmBossPartStatus(body) |= kGmBossZone1BodyShield;
      form(0, {.state = 17, .carried = k.carried, .airborne = true});
      attack(0, &gmStageObj(c)->box[0], BossSide::Above);
      tick();
    }
    EXPECT_EQ(state() == 44, k.counts);
    EXPECT_EQ(eventCount("cue Boss0_01"), k.counts ? 1 : 0);
    if (k.shield) { EXPECT_GE(eventCount("cue k2_Boss1_01"), 1) << "the clang"; }
    gmBossPartStatus(body) &= ~kGmBossZone1BodyShield;
  }
  gmOnlinePlay = saved;
}

TEST_F(Zone1FightTest, ASuperHitCostsTwoAndItsExtraHitShortensTheNextPhase) {
  start();
  place();
  opening();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hitCore());
  EXPECT_EQ(hits(), 1);
  ASSERT_TRUE(runUntil([&] { return state() != 44; }, 400, "hit reaction"));
  ASSERT_TRUE(hitCore(true));
  // One hit was left and a super hit takes two, so the count goes to -1 and is not clamped at 0.
  // The next phase adds this to its own two hits: 2 - 1 = 1.
  EXPECT_EQ(hits(), -1);
  ASSERT_TRUE(reach(25, 4000));
  EXPECT_EQ(hits(), 1) << "phase B starts one hit short";
}

TEST_F(Zone1FightTest, AContactOnAnArmPutsTheCapInStateFourAndClearsEveryContact) {
  start();
  place();
  opening();
  if (HasFatalFailure()) return;
  GM_OBJ_WORK* arm = gmBossZone1Child(ctrlObj(), kZ1Arm3);
  GM_OBJ_WORK* body = gmBossZone1Child(ctrlObj(), kZ1Body);
  ASSERT_NE(arm, nullptr);
  ASSERT_NE(body, nullptr);
  // The contact bits are set by hand, as if a player had touched both parts. The body's bit is
  // there to show that the clearing covers more than the arm that was touched.
  gmBossWork(arm)->eventBits |= kGmBossEventContact;
  gmBossWork(body)->eventBits |= kGmBossEventContact;
  tick();
  EXPECT_EQ(gmBossWork(gmBossZone1Child(ctrlObj(), kZ1Cap))->states.current, 4);
  EXPECT_EQ(gmBossWork(arm)->eventBits & kGmBossEventContact, 0u);
  EXPECT_EQ(gmBossWork(body)->eventBits & kGmBossEventContact, 0u);
  EXPECT_EQ(state(), 37);
}

TEST_F(Zone1FightTest, OnlineCoopLocksBothPlayersAndTwoRunsAgree) {
  struct Run {
    std::vector<std::string> trace;
    std::vector<uint64_t> digests;
    std::vector<int32_t> targets;
  };
  // Static, so the lists outlive the trace columns that push into them by reference; they are
  // emptied here in case the test is repeated in one process.
  static Run runs[2];
  runs[0] = runs[1] = Run{};
  const int32_t saved = gmOnlinePlay;
  gmOnlinePlay = 1;
  for (Run& r : runs) {
    start();
    // Seeded after start(), so whatever the load drew cannot make the two runs differ. Every
    // random choice from here on begins with the same numbers.
    seed(4321, 99);
    place();
    traceColumn("target", [&] {
      r.targets.push_back(gmBossZone1(ctrlObj())->targetPlayer);
      return std::string();
    });
    form(0, {.state = 0});
    form(1, {.state = 0});
    inView();
    gmStageStatus |= kGmStBoundsMoving;
    ASSERT_TRUE(reach(2, 10));
    EXPECT_TRUE(ply[0]->status & kGmPlyStInputLocked);
    EXPECT_TRUE(ply[1]->status & kGmPlyStInputLocked) << "online both players are locked";
    gmStageStatus &= ~kGmStBoundsMoving;
    form(1, {.state = 0});
    ASSERT_TRUE(reach(9, 1200));
    ply[0]->obj.pos.x = ctrlObj()->pos.x;
    ply[1]->obj.pos.x = ctrlObj()->pos.x - 20.0f;
    ASSERT_TRUE(reach(37, 3000));
    // Four plain hits use up the first two phases, 2 + 2, so the compared runs include both
    // transitions. A failure of either kind ends the loop early.
    for (int i = 0; i < 4 && !HasFailure(); ++i) {
      ASSERT_TRUE(hitCore());
      ASSERT_TRUE(runUntil([&] { return state() != 44; }, 400, "hit reaction"));
    }
    ticks(300);
    r.trace = trace();
    r.digests = digests();
  }
  gmOnlinePlay = saved;
  EXPECT_EQ(runs[0].trace, runs[1].trace);
  EXPECT_EQ(runs[0].digests, runs[1].digests);
  EXPECT_EQ(runs[0].targets, runs[1].targets);
  EXPECT_NE(std::find(runs[0].targets.begin(), runs[0].targets.end(), 1), runs[0].targets.end())
      << "online the attacks also aim at player 2";
}

TEST_F(Zone1FightTest, AnArmStrikesOnFrameEightWithItsBoxLiveAboveTheStrikeDepth) {
  start();
  place();
  opening();
  if (HasFatalFailure()) return;
  GM_OBJ_WORK* arm = gmBossZone1Child(ctrlObj(), kZ1Arm3);
  ASSERT_NE(arm, nullptr);
  auto* a = reinterpret_cast<GM_BOSS_ZONE1_ARM_WORK*>(arm);
  // The aim and hold values and a wide strip are fixed by hand, so the strike does not depend on
  // what the controller would have chosen.
  a->preAim = 1;
  a->finalAim = 0;
  a->feintHold = 0;
  a->stripStart = -1000.0f;
  a->stripEnd = 1000.0f;
  // Clears 0x2 and sets 0x4 and 0x8, leaving the other status bits as they were: 0x3 would become
  // 0xd.
  gmBossPartStatus(arm) = (gmBossPartStatus(arm) & ~0x2u) | 0x4u | 0x8u;  // heavy, with its cue
  gmBossPartSetState(arm, 7);
  restartRecorders();
  ASSERT_TRUE(runUntil([&] { return arm->word[1].i == 4; }, 250, "the strike"));
  // The contact box lives while node 12 is above the strike depth (the node
  // as last posed: one frame behind).
  arm->pos.z = 0.0f;
  // Two frames are needed after a move: the first poses the node at the new depth, the second lets
  // the box see it.
  ticks(2);
  EXPECT_TRUE(gmStageObj(arm)->box[1].flags & kGmHitActive);
  arm->pos.z = -400.0f;
  ticks(2);
  EXPECT_FALSE(gmStageObj(arm)->box[1].flags & kGmHitActive);
  EXPECT_FALSE(gmStageObj(arm)->box2[1].flags & kGmHitActive);
  ASSERT_TRUE(runUntil([&] { return a->impact != 0; }, 120, "frame 8"));
  EXPECT_EQ(a->impact, 0x4000);
  EXPECT_EQ(a->impactEffect, 91);
  EXPECT_EQ(eventCount("cue k2_Boss1_14"), 1);
  ASSERT_EQ(effects(91), 1);
  EXPECT_EQ(gZ1tEffects.back().parent, nullptr) << "a free effect on the floor";
  tick();
  EXPECT_EQ(motors(0).low, 0x4000);
  EXPECT_EQ(motors(1).low, 0x4000);
  ASSERT_TRUE(runUntil([&] { return gmBossPartStatus(arm) & kGmBossPartDone; }, 200, "back to idle"));
  EXPECT_EQ(gmBossWork(arm)->states.current, 6);
}

// The beam of the kind 14 attack: the body run into its beam state.
class Zone1BeamTest : public Zone1FightTest {
 protected:
  // The four pointers are filled by spinUp and must not be read before it. The beam can end during
  // a test, and the two beam pointers are then stale, so tests that wait for its end keep a handle
  // as well.
  GM_OBJ_WORK* body = nullptr;
  GM_BOSS_ZONE1_BODY_WORK* bw = nullptr;
  GM_OBJ_WORK* beam = nullptr;
  GM_BOSS_ZONE1_BEAM_WORK* bm = nullptr;
  // Until the frame the body sets beam start and full size together.
  void spinUp() {
    start();
    place();
    ticks(3);
    body = gmBossZone1Child(ctrlObj(), kZ1Body);
    ASSERT_NE(body, nullptr);
    bw = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(body);
    gmBossZone1Show(ctrlObj(), kZ1Body);
    // A started beam is culled like any object, and this world's camera
    // does not frame the body: culling stays off here.
    gmObjSys.sysFlags &= ~kGmSysCulling;
    ply[0]->obj.pos.x = body->pos.x + 200.0f;  // right of the body: side 1
    bw->groundLine = body->pos.y + 100000.0f;  // far below: no crossing
    // The beam's values and the ground line go in before state 9 is set, so the state starts with
    // them and not with what an attack of the controller would supply.
    const int32_t values[6] = {140, 30, 60, 60, 800, 30};
    std::copy(values, values + 6, bw->beam);
    gmBossPartSetState(body, 9);
    ASSERT_TRUE(runUntil([&] { return gmObjGet(bw->beamObj) != nullptr; }, 600, "the launch"));
    beam = gmObjGet(bw->beamObj);
    bm = gmBossZone1Beam(beam);
    EXPECT_EQ(bm->step, 0) << "waits for the body";
    // Comparing with the whole mask waits for both bits; a test for nonzero would already stop at
    // one of them.
    ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & 0x30u) == 0x30u; }, 300, "beam start"));
  }
  // A player box's owner at a point.
  int accept(float x, float y) {
    // Puts player 2 at the point and asks the beam's accept function directly, with a box that has
    // nothing but its owner set. The answer rests on the owner's position, and no frame runs.
    ply[1]->obj.pos.x = x;
    ply[1]->obj.pos.y = y;
    GM_HIT_BOX other{};
    other.owner = &ply[1]->obj;
    return gmBossZone1BeamAccept(&beam->boxes[1], &other);
  }
};

TEST_F(Zone1BeamTest, SpinsAtFullSizeFromItsSecondFrameCuesOnTheGroundAndBreaks) {
  spinUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(bw->spinSide, 1);
  // A full turn is 65536 units, so 50 degrees is 50 * 65536 / 360 = 9102.2, cut to 9102.
  EXPECT_EQ(bw->beamAngle, 9102) << "from 50 degrees";
  EXPECT_EQ(beam->word[0].u & kGmBossZone1BeamStarted, kGmBossZone1BeamStarted);
  tick();
  EXPECT_FLOAT_EQ(bm->width, 140.0f);
  EXPECT_FLOAT_EQ(bm->reach, 400.0f);
  // At 50 degrees the cosine is about 0.643, and 0.643 * 400 = 257 down, which clears the bound of
  // 200.
  EXPECT_GT(bm->tip.y - bm->origin.y, 200.0f) << "reaching down and out";
  const int32_t a0 = bw->beamAngle;
  ticks(10);
  EXPECT_EQ(bw->beamAngle, a0 - 1630) << "163 units a frame";
  // The tip: 1.2 times the reach across, the reach down, z 0.
  const QX_ANGLE a = QX_ANGLE(uint16_t(bw->beamAngle));
  // Angle 0 points straight down: the sine gives the way across and the cosine the way down. The
  // width of the swing is stretched, 1.2 * 400 = 480, so the tip follows an ellipse and not a
  // circle.
  EXPECT_NEAR(bm->tip.x - bm->origin.x, qxSinAngle(a) * 480.0f, 0.01f);
  EXPECT_NEAR(bm->tip.y - bm->origin.y, qxCosAngle(a) * 400.0f, 0.01f);
  EXPECT_EQ(bm->tip.z, 0.0f);
  // The ground line 100 below the origin: the tip is cut there, and every
  // 10th frame that crosses it plays the cue.
  bm->groundLine = bm->origin.y + 100.0f;
  restartRecorders();
  // During these frames the angle falls from about 40 to 13 degrees, so the uncut tip would lie
  // more than 300 below the origin. It crosses the line at 100 in all thirty frames, and one cue
  // in ten gives three.
  ticks(30);
  EXPECT_TRUE(beam->word[0].u & kGmBossZone1BeamGround);
  EXPECT_FLOAT_EQ(bm->tip.y, bm->groundLine);
  EXPECT_EQ(eventCount("cue k2_Boss1_18"), 3);
  // The beam end: it shrinks over 30 frames and goes.
  gmBossPartStatus(body) |= kGmBossZone1BodyBeamEnd;
  // The handle is taken while the beam still exists; it is the means of seeing the beam go without
  // touching its memory.
  const GM_OBJ_HANDLE h = gmObjHandle(beam);
  gZ1tEffects.clear();
  ASSERT_TRUE(runUntil([&] { return gmObjGet(h) == nullptr; }, 60, "the break"));
  EXPECT_EQ(effects(87), 2) << "at a third and two thirds";
}

TEST_F(Zone1BeamTest, HurtsOnlyAlongItsLineWhileTheBodyLetsIt) {
  spinUp();
  if (HasFatalFailure()) return;
  tick();
  ASSERT_NE(beam->boxes, nullptr);
  const float ox = bm->origin.x, oy = bm->origin.y;
  const float dx = bm->tip.x - ox, dy = bm->tip.y - oy;
  const float len = std::sqrt(dx * dx + dy * dy);
  // The beam's direction turned by 90 degrees and divided by its length, so an offset is a real
  // distance while "along" stays a fraction of the beam. The cases place the edge of the hurting
  // strip between 23 and 25.
  const float nx = -dy / len, ny = dx / len;  // across the line
  struct Case {
    const char* what;
    float along, off;
    int hit;
  } const cases[] = {
      {"on the line", 0.5f, 0.0f, 1},   {"23 off", 0.5f, 23.0f, 1},     {"25 off", 0.5f, 25.0f, 0},
      {"behind the origin", -0.1f, 0.0f, 0}, {"past the tip", 1.1f, 0.0f, 0}, {"at the origin", 0.0f, 0.0f, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(accept(ox + dx * k.along + nx * k.off, oy + dy * k.along + ny * k.off), k.hit) << k.what;
  // The same midpoint that hurt a moment ago is asked again with only the body's bit changed, so
  // position cannot be the reason for the refusal.
  gmBossPartStatus(body) |= kGmBossZone1BodyBeamHarmless;
  EXPECT_EQ(accept(ox + dx * 0.5f, oy + dy * 0.5f), 0) << "the body's harmless bit";
}

// A hit on the core in beam mode stuns the body for its 90 frames: the
// beam stops hurting at once, breaks, and the next wind-up first plays the
// recovery motion.
TEST_F(Zone1BeamTest, AHitStunsTheBodyTheBeamStopsHurtingAndBreaks) {
  spinUp();
  if (HasFatalFailure()) return;
  tick();
  EXPECT_EQ(beam->flags & 0x12u, 0u) << "culled and in the hit tests from its start";
  // Reads the origin and tip anew on each call, because the beam goes on moving. It may be called
  // only while the beam exists.
  const auto midway = [&] { return accept((bm->origin.x + bm->tip.x) / 2.0f, (bm->origin.y + bm->tip.y) / 2.0f); };
  EXPECT_EQ(midway(), 1) << "the strike";
  // The hit: the body's hit reaction in beam mode, as state 44 orders it.
  const GM_OBJ_HANDLE h = gmObjHandle(beam);
  // The stun length is set before the state is entered. The two bits checked below must come from
  // the state change itself, since no frame has run yet.
  bw->hitFrames = 90;
  gmBossPartSetState(body, 10);
  EXPECT_TRUE(gmBossPartStatus(body) & kGmBossZone1BodyBeamHarmless);
  EXPECT_TRUE(gmBossPartStatus(body) & kGmBossZone1BodyBeamEnd) << "leaving the beam state ends the beam";
  const int32_t stunFrom = frameCount();
  // The handle is tested before each pass, so midway() never reads a beam that has ended. The
  // limit of 60 frames keeps a beam that does not break from looping on.
  while (gmObjGet(h) && frameCount() - stunFrom < 60) {
    EXPECT_EQ(midway(), 0) << frameCount() - stunFrom << " frames into the stun";
    tick();
  }
  EXPECT_EQ(gmObjGet(h), nullptr) << "the beam broke within its 30 frames";
  ASSERT_TRUE(runUntil([&] { return (gmBossPartStatus(body) & kGmBossPartDone) != 0; }, 120, "the stun"));
  // The stun is 90 frames long; 88 leaves a little slack for where the counting starts.
  EXPECT_GE(frameCount() - stunFrom, 88);
  // The next wind-up starts with the recovery motion.
  gmBossPartSetState(body, 8);
  EXPECT_EQ(body->model->motionId[0] & 0xFFFFu, 29u);
}

// An effect of a part ends once the part's bit turns.
TEST_F(Zone1Test, AnEffectEndsWhenItsPartsBitTurns) {
  start();
  GM_OBJ_WORK* c = place();
  ticks(3);
  GM_OBJ_WORK* cap = gmBossZone1Child(c, kZ1Cap);
  ASSERT_NE(cap, nullptr);
  for (int whenSet : {1, 0}) {
    SCOPED_TRACE(whenSet);
    // The bit starts opposite to the value that ends the effect, so the three frames below must
    // find it still being watched.
    gmBossPartStatus(cap) = whenSet ? 0u : 0x1u;
    GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), cap);
    ASSERT_NE(e, nullptr);
    gmBossZoneEffectUntil(e, 0x1, whenSet);
    ticks(3);
    EXPECT_EQ(e->obj.main2, gmBossZoneEffectWatch);
    // Flipping serves both passes: 0 becomes 1 in the first and 1 becomes 0 in the second, each
    // time the value the effect waits for.
    gmBossPartStatus(cap) ^= 0x1u;
    tick();
    EXPECT_EQ(e->obj.main2, gmObjKillAfterMotion);
    // Killed by hand, so the first pass's effect does not linger on the cap through the second.
    e->obj.flags |= kGmObjKill;
  }
}

}  // namespace
}  // namespace bosstest
