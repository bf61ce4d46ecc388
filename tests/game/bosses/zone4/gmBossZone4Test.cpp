// The zone 4 boss's base: its data tables read as untrusted bytes, stage
// 15's load and release, the arena's sequence, speed ramp, world shift and
// drifter spawner, the body's damage path, the timed-event lists and the
// pattern picks, the body's moves and presets, and the rival spawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/bosses/zone4/gmBossZone4Laser.h"
#include "game/bosses/zone4/gmBossZone4Mine.h"
#include "game/bosses/zone4/gmBossZone4Missile.h"
#include "game/bosses/zone4/gmBossZone4Rider.h"
#include "game/gimmicks/sky/gmGmkCloud.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plDebug.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/stages/bossZone4Writer.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/worlds/gmBossWorld.h"

namespace bosstest {
namespace {

// A registered stand-in part of a pool (a laser, a missile) that records
// what is posted to it.
class PoolPart : public gm::boss::CPart {
 public:
  // Registering in the constructor makes the list's Find(partId) return this object at once, so
  // the id counts as taken for as long as the object lives. The destructor gives the id back,
  // which means each PoolPart must be deleted by the test that made it.
  explicit PoolPart(int32_t partId) : CPart(partId) {
    eventsOn = true;
    gm::boss::CPartList::Get()->Register(this);
  }
  ~PoolPart() override { gm::boss::CPartList::Get()->Unregister(id); }
  void Init() override {}
  void Update() override {}
  void Release() override {}
};

// ---- the data tables as bytes ----

TEST(BossZone4Data, TablesAreCheckedAgainstTheirEntry) {
  // The baseline is a well-formed table of two rows. withWord copies it and overwrites one 32-bit
  // word, so each bad case differs from the sound one in a single field. By the cases below, the
  // row offset is at byte 40, the row size at 44 and the row count at 48, which makes the header
  // 52 bytes.
  const std::vector<uint8_t> good = zone4Table({zone4RowA({}), zone4RowA({})}, kZ4RowBytesA);
  auto withWord = [&](uint32_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int ok;
    int32_t rows;
  };
  // One byte short is enough: the last row now ends one past the entry, and the whole table is
  // refused instead of being cut to one row.
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() - 1);
  // A refused table must also report 0 rows, so a caller that ignores the result loops over
  // nothing. Row size 0 is the odd one: the open succeeds, but the table has no rows even though
  // its count word says 2.
  const Case cases[] = {
      {"sound", good, 1, 2},
      {"short of its header", std::vector<uint8_t>(51, 0), 0, 0},
      {"rows past the end", cut, 0, 0},
      {"row count too large", withWord(48, 3), 0, 0},
      {"negative count", withWord(48, -1), 0, 0},
      {"offset past the end", withWord(40, int32_t(good.size()) + 4), 0, 0},
      {"row size 0", withWord(44, 0), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_BOSS_ZONE4_TABLE t;
    char why[96] = "";
    EXPECT_EQ(gmBossZone4TableOpen(c.bytes.data(), uint32_t(c.bytes.size()), &t, why, sizeof why), c.ok);
    EXPECT_EQ(t.rowCount, c.rows);
    // Each refusal has to leave a reason in the caller's buffer; the buffer starts empty, so text
    // in it can have come from this call alone.
    if (!c.ok) {
      EXPECT_NE(std::string(why), "");
    }
  }
  // A row's fields stop at the row's end.
  GM_BOSS_ZONE4_TABLE t;
  // One row of 8 bytes holding the little-endian words 1 and 2. Reading at 4 uses bytes 4 to 7 and
  // gives 2; reading at 6 would need bytes 6 to 9, two past the row, and gives 0.
  const std::vector<uint8_t> small = zone4Table({{1, 0, 0, 0, 2, 0, 0, 0}}, 8);
  ASSERT_EQ(gmBossZone4TableOpen(small.data(), uint32_t(small.size()), &t), 1);
  const GM_BOSS_ZONE4_ROW row = gmBossZone4TableRow(&t, 0);
  EXPECT_EQ(gmBossZone4RowInt(row, 4), 2);
  EXPECT_EQ(gmBossZone4RowInt(row, 6), 0) << "a word across the row's end";
  // The table has one row, so index 1 is out of range; the result is a row of size 0, not a
  // pointer past the data.
  EXPECT_EQ(gmBossZone4TableRow(&t, 1).size, 0u);
  // Settings that run past the entry read as zeros.
  GM_BOSS_ZONE4_SETTINGS s;
  Z4Settings in;
  in.drifterSpeed = 3.0f;
  std::vector<uint8_t> set = zone4Table({zone4SettingsBytes(in)}, kZ4SettingsBytes);
  ASSERT_EQ(gmBossZone4TableOpen(set.data(), uint32_t(set.size()), &t), 1);
  EXPECT_EQ(gmBossZone4SettingsRead(&t, &s), 1);
  EXPECT_FLOAT_EQ(s.drifterSpeed, 3.0f);
  // Shrinking the recorded size by one byte makes the settings block run past its entry. The 3.0
  // from the successful read must be gone as well, so a failed read clears the struct instead of
  // leaving old values in it.
  t.size -= 1;
  EXPECT_EQ(gmBossZone4SettingsRead(&t, &s), 0);
  EXPECT_FLOAT_EQ(s.drifterSpeed, 0.0f);
}

TEST(BossZone4Picks, WeightedIndex) {
  struct Case {
    std::vector<int32_t> weights;
    int32_t value, row;
  };
  // The weights add up row by row and the first running sum above the value wins. With {0, 30, 70}
  // the sums are 0, 30 and 100, so 29 gives row 1 while 30 and 99 give row 2. A value beyond a
  // non-zero total falls to the last row (10 against 50 gives 2), but an all-zero or empty list
  // gives row 0.
  const Case cases[] = {
      {{0, 30, 70}, 29, 1}, {{0, 30, 70}, 30, 2}, {{0, 30, 70}, 99, 2}, {{0, 0, 0}, 50, 0}, {{}, 5, 0},
      {{10, 0, 0}, 50, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gmBossZone4WeightedIndex(c.weights.data(), int32_t(c.weights.size()), c.value), c.row)
        << c.value;
}

// ---- stage 15 ----

Z4Data sampleData() {
  // Several tests rely on these exact rows. Each weight column of patternsA sums to 100 over the
  // rows (0, 30, 70, 0), and the columns are the life phases a pick is made for. Row 0 has no
  // lasers, row 1 has two with delays 0 and 5, and row 3 has a negative delay and charge that must
  // read as 0. A row's speed is added to the scroll speed.
  Z4Data d;
  d.patternsA = {
      {.weights = {0, 0, 0, 0}, .speed = 2.0f, .lasers = {}},
      {.weights = {30, 30, 30, 30}, .speed = -1.0f, .lasers = {{1, 0, 10, 20}, {2, 5, 11, 21}}},
      {.weights = {70, 70, 70, 70}, .lasers = {}},
      {.weights = {0, 0, 0, 0}, .lasers = {{4, -5, -3, 7}}},
  };
  // The single mixed row always wins its pick because its weight is 100 in all three columns. Its
  // laser and its mine both have delay 1, so they are due on the same tick.
  d.patternsB = {{.weights = {100, 100, 100}, .lasers = {{3, 1, 4, 5}}, .mines = {{2, 1, 1.5f}}}};
  d.volleys = {std::vector<uint8_t>(24, 0)};
  Z4Settings& s = d.settings;
  s.keepBase = 1;
  s.baseColour[0] = 0.5f;
  s.baseNear = 100.0f;
  s.baseFar = 5000.0f;
  // Row 0 sets the scroll speed to 4. Row 1 starts with a keep flag of 1, so its own speed of 9 is
  // not applied, while its acceleration of 0.25 and its last value, the top speed of 12, are.
  s.scroll[0] = {0, 0.0f, 4.0f, 4.0f, 4.0f};
  s.scroll[1] = {1, 0.25f, 9.0f, 1.0f, 12.0f};
  // Row 1 moves the tornado's speed by 0.5 a frame to a target of 10. Row 2 has no step and a
  // target of 20; its leading 1 selects a different rule, which the arena test checks from a speed
  // of 10.
  s.speed[1] = {0, 0, 0.5f, 10.0f};
  s.speed[2] = {1, 0, 0.0f, 20.0f};
  s.drifterSpeed = 6.0f;
  return d;
}

// Tests call start() before they spawn anything, since it loads the stage whose tables and models
// the boss uses. Those that need the fight then call spawnArena(), and many also set the arena's
// step to null so that its sequence cannot change the state under test.
class BossZone4Test : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    extraFiles = zone4StageFiles();
  }
  void TearDown() override {
    // The scroll record is a global that the tests write to directly; without this reset its
    // flags, speed or shift would carry over into the next test.
    gmGmkScroll = GM_GMK_SCROLL{};
    BossWorld::TearDown();
  }
  void start(const Z4Data& d = sampleData()) { ASSERT_NO_FATAL_FAILURE(bossStage(15, zone4Archive(d))); }
  gm::boss::CZone4Arena* arena() { return gmBossZone4Arena(); }
  // The arena and its body; the body's fight is stilled (its stack emptied
  // without leaving) so that these tests see the base alone.
  GM_OBJ_WORK* spawnArena() {
    // The arena brings its body along, so after this single tick gmBossZone4Body() can be used.
    // The position also matters to tests that compare places before and after a shift.
    GM_OBJ_WORK* o = spawn(gmktest::GmkRec{.type = uint16_t(kGmBossZone4ArenaType), .x = 800.0f, .y = 300.0f});
    tick();
    if (gm::boss::CZone4Body* b = gmBossZone4Body()) {
      // The loop variable is a reference to the pointer, so the assignment empties the slots of
      // the body's own state stack. Depth has to go to 0 with them, or the stack would claim
      // entries that are now null.
      for (gm::CState*& st : b->states.states) st = nullptr;
      b->states.depth = 0;
    }
    return o;
  }
  // The arena steers this object's scrollSpeed, so a test that reads gmGmkTornado() spawns it
  // before the arena.
  GM_OBJ_WORK* spawnTornado() {
    GM_OBJ_WORK* t = spawn(gmktest::GmkRec{.type = 583, .x = 700.0f, .y = 300.0f});
    return t;
  }
};

TEST_F(BossZone4Test, LoadBindsTheDataAndTheSetsAndReleaseQueuesThemInReverse) {
  start();
  gm::boss::CPartList* list = gm::boss::CPartList::Get();
  EXPECT_TRUE(list->loaded);
  for (int32_t s = 1924; s <= 1927; ++s) EXPECT_NE(gmResSlot(s)->data, nullptr) << s;
  // The counts match sampleData(): four rows of patternsA in table 4 and one row of patternsB in
  // table 5.
  EXPECT_EQ(gmBossZone4Table(4)->rowCount, 4);
  EXPECT_EQ(gmBossZone4Table(5)->rowCount, 1);
  EXPECT_FLOAT_EQ(gmBossZone4Settings()->drifterSpeed, 6.0f);
  // The model pointers are copied out before the release, because the later checks need them to
  // recognise each set in the release queue.
  GM_MODEL* sets[3];
  for (int i = 0; i < 3; ++i) {
    sets[i] = list->sets[i].models;
    ASSERT_NE(sets[i], nullptr) << i;
  }
  // Part keys run through the sets in order. The first set has two models, so keys 0 and 1 are its
  // models and key 2 is the start of the second set; key 6 starts the third, and key 8 falls
  // through to the boss's own model 4.
  EXPECT_EQ(list->sets[0].count, 2);
  EXPECT_EQ(list->ModelSource(0), &sets[0][0]);
  EXPECT_EQ(list->ModelSource(1), &sets[0][1]);
  EXPECT_EQ(list->ModelSource(2), sets[1]);
  EXPECT_EQ(list->ModelSource(6), sets[2]);
  EXPECT_EQ(list->ModelSource(8), bossModel(4));
  // The queue may already have rows, so the three new ones are found from this count: before + i
  // holds set 2 - i.
  const int32_t before = gmModelSetRows();
  gmBossZone4Release();
  ASSERT_GE(gmModelSetRows(), before + 3);
  for (int i = 0; i < 3; ++i) {
    const GM_MODEL_SET* row = gmModelSetRow(before + i);
    EXPECT_EQ(row->state, kGmSetRelease);
    EXPECT_EQ(row->models, sets[2 - i]) << "third, second, first";
  }
  EXPECT_FALSE(list->loaded);
  for (int32_t s = 1924; s <= 1927; ++s) EXPECT_EQ(gmResSlot(s)->data, nullptr) << s;
  // The table accessor still returns a usable table after the release, now with 0 rows, so late
  // callers find nothing to read instead of a null pointer.
  EXPECT_EQ(gmBossZone4Table(4)->rowCount, 0);
}

// A boss archive that ends before the last two data tables: each missing
// table is said once, naming the archive it was looked for in, and the
// others load.
TEST_F(BossZone4Test, DataTablesMissingFromTheArchiveAreSaidWithItsName) {
  // The archive is built by hand with entries 4 and 5 as its last two, so a look-up of 6 or 7 goes
  // past the end while the two pattern tables stay intact.
  const Z4Entries e = zone4Entries(sampleData());
  const std::vector<uint8_t> models = bossModelArchive({bossModelFile(72), bossModelFile(2)});
  // The refusals are printed during the load, so the capture has to wrap bossStage itself.
  plDebugCaptureBegin();
  ASSERT_NO_FATAL_FAILURE(
      bossStage(15, bossArchive(models, {bossMotionBank({60, 60}), bossMotionBank({60, 60}), e.e4, e.e5})));
  const std::string out = plDebugCaptureEnd();
  EXPECT_EQ(gmBossZone4Table(4)->rowCount, 4);
  for (int entry : {6, 7}) {
    const std::string want = std::string("gmBossZone4: refused ") + bossArchivePath(15) + ": it has no boss data entry " +
                             std::to_string(entry) + ";";
    const size_t at = out.find(want);
    EXPECT_NE(at, std::string::npos) << want << "\n" << out;
    // A second search starting one character after the first match finds nothing unless the same
    // message was printed twice.
    if (at != std::string::npos) EXPECT_EQ(out.find(want, at + 1), std::string::npos) << "said twice: " << want;
  }
  // This other wording would mean that a missing entry was passed on and refused again as a block
  // without a file.
  EXPECT_EQ(out.find("gmBossZone4: refused a block from no loaded file"), std::string::npos) << out;
}

// With two small model files and no data entries, key 4 still finds its model and key 5 gives
// null, so callers of ModelSource must be ready for null.
TEST_F(BossZone4Test, ModelSourceOfAMissingBossModelIsNull) {
  ASSERT_NO_FATAL_FAILURE(
      bossStage(15, bossArchive(bossModelArchive({bossModelFile(2), bossModelFile(2)}), {})));
  EXPECT_NE(gm::boss::CPartList::Get()->ModelSource(4), nullptr);
  EXPECT_EQ(gm::boss::CPartList::Get()->ModelSource(5), nullptr);
  EXPECT_EQ(gmBossZone4Table(4)->rowCount, 0) << "no entry 4: no rows";
}

TEST_F(BossZone4Test, ArenaEntersTheSectionsAndSteersTheSpeed) {
  start();
  GM_OBJ_WORK* t = spawnTornado();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->life, 8);
  EXPECT_NE(gmBossZone4Body(), nullptr) << "the arena spawned the body";
  EXPECT_EQ(eventCount("cammode 0x60"), 1);
  EXPECT_EQ(eventCount("zoom 1.5 1.5"), 1);
  EXPECT_EQ(a->step, &gm::boss::CZone4Arena::StepEnter) << "no looping section yet";
  // The tornado starts at 12, above the target of 10 in speed row 1, so the ramp has to run
  // downwards although the row's step is written as a positive 0.5.
  gmGmkTornado()->scrollSpeed = 12.0f;
  gmGmkScroll.flags = kGmGmkScrollRunning;
  tick();
  EXPECT_EQ(a->step, &gm::boss::CZone4Arena::StepSection);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollEndReq);
  EXPECT_EQ(a->scrollRow, 0);
  EXPECT_EQ(a->speedRow, 1);
  EXPECT_FLOAT_EQ(gmGmkScroll.speed, 4.0f);
  // The tick above already took the first step, so the list begins at 11.5. Four more ticks give
  // 11.0, 10.5, 10.0 and 10.0 again: the ramp stops exactly on its target and its step becomes 0.
  std::vector<float> speeds{gmGmkTornado()->scrollSpeed};
  // A plain assignment, not an OR, so the end request made by StepSection is cleared too; the
  // arena then sees a running section and moves on to StepFight.
  gmGmkScroll.flags = kGmGmkScrollRunning;  // the next section runs
  for (int i = 0; i < 4; ++i) {
    tick();
    speeds.push_back(gmGmkTornado()->scrollSpeed);
  }
  EXPECT_EQ(speeds, (std::vector<float>{11.5f, 11.0f, 10.5f, 10.0f, 10.0f}));
  EXPECT_FLOAT_EQ(a->speedStep, 0.0f);
  EXPECT_TRUE(a->SpeedReached());
  EXPECT_EQ(a->step, &gm::boss::CZone4Arena::StepFight);
  EXPECT_TRUE(a->flags & kGmBossZone4FightOn);
  // The speed is 10 here. Row 2 takes it to 15 within the call, halfway to the target of 20, and
  // no tick is needed.
  gmBossZone4SetSpeedRow(2, a);
  EXPECT_FLOAT_EQ(gmGmkTornado()->scrollSpeed, 15.0f) << "target 20";
  // The speed is set to 7, which differs from both rows, so the check can tell a kept speed from
  // row 1's own 9 or row 0's 4.
  gmGmkScroll.speed = 7.0f;
  gmBossZone4SetScrollRow(1, a);
  EXPECT_FLOAT_EQ(gmGmkScroll.speed, 7.0f) << "keep-speed";
  EXPECT_FLOAT_EQ(gmGmkScroll.accel, 0.25f);
  EXPECT_FLOAT_EQ(gmGmkScroll.maxSpeed, 12.0f);
}

TEST_F(BossZone4Test, AWrapShiftsTheBossObjectsAndTheRings) {
  start();
  GM_OBJ_WORK* t = spawnTornado();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  GM_OBJ_WORK* cloud = spawn(gmktest::GmkRec{.type = uint16_t(kGmGmkCloudType), .x = 900.0f, .y = 200.0f});
  ASSERT_NE(cloud, nullptr);
  // Jumping straight to the fight step skips the entry sequence, which would otherwise write the
  // scroll record that this test sets by hand.
  a->step = &gm::boss::CZone4Arena::StepFight;
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;
  // Positions are saved before the shift is set, and each object is then compared with its own old
  // place. The tornado and the cloud get a wider tolerance of 8, against 1 for the body and the
  // arena.
  const float bodyX = gmBossZone4Body()->object->pos.x, arenaX = a->object->pos.x;
  const float tX = t ? t->pos.x : 0.0f, cloudX = cloud->pos.x;
  gmGmkScroll.shift = -100.0f;
  tick();
  // The shift is cleared by hand after the tick; left at -100 it would move everything again on
  // the next one.
  gmGmkScroll.shift = 0.0f;
  EXPECT_NEAR(gmBossZone4Body()->object->pos.x, bodyX - 100.0f, 1.0f);
  EXPECT_NEAR(a->object->pos.x, arenaX - 100.0f, 1.0f);
  if (t) {
    EXPECT_NEAR(t->pos.x, tX - 100.0f, 8.0f);
  }
  EXPECT_NEAR(cloud->pos.x, cloudX - 100.0f, 8.0f);
  EXPECT_FALSE(cloud->flags & kGmObjKill) << "kept from the off-screen test in the wrap's frame";
  // The section's rings come back at a wrap, or stay taken under flag 0x8.
  const std::vector<uint8_t> ring =
      evtLayerWrite(EvtLayerDesc{.w = 2, .h = 1, .blocks = {{1, {evtRingEntry(131, 5), evtRingEntry(132, 5)}}}});
  const uint8_t* none[3] = {nullptr, nullptr, nullptr};
  const uint32_t noSizes[3] = {0, 0, 0};
  gmEvtLoadLayersFrom(none, noSizes, nullptr, 0, ring.data(), uint32_t(ring.size()));
  auto firstRingX = [] {
    uint8_t* e = nullptr;
    return gmEvtLayerBlock(gmEvtRingLayer(), 1, 0, &e) > 0 ? int(e[0]) : -1;
  };
  // The order of the two passes matters, because nothing clears RingsCleared again. Each pass
  // takes the rings first, so 131 in the first pass proves that the wrap restored them and 255 in
  // the second that it did not.
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    gmEvtTakeAllRings();
    if (cleared) a->flags |= kGmBossZone4RingsCleared;
    gmGmkScroll.shift = -64.0f;
    tick();
    gmGmkScroll.shift = 0.0f;
    EXPECT_EQ(firstRingX(), cleared ? 255 : 131);
  }
  gmEvtFreeLayers();
}

TEST_F(BossZone4Test, DriftersComeSixtyFramesApartWhileAMissileIdIsFree) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  // With no step the arena's sequence stands still, but its spawner still runs from spawnerOn and
  // the countdown.
  a->step = nullptr;
  a->spawnerOn = true;
  a->spawnCountdown = 60;
  a->spawnIndex = 0;
  std::vector<int> at;
  auto drifters = [] {
    int n = 0;
    // Ids 56 to 63 are the eight drifter slots. Find returns whatever holds an id, so the
    // PoolParts made later are counted here too.
    for (int32_t id = 56; id <= 63; ++id) n += gm::boss::CPartList::Get()->Find(id) != nullptr;
    return n;
  };
  for (int f = 1; f <= 125; ++f) {
    const int before = drifters();
    tick();
    if (drifters() > before) at.push_back(f);
  }
  // A countdown of 60 counts down on 60 frames and spawns on the next.
  EXPECT_EQ(at, (std::vector<int>{61, 122}));
  const gm::boss::CPart* first = gm::boss::CPartList::Get()->Find(56);
  ASSERT_NE(first, nullptr);
  const auto* m = dynamic_cast<const gm::boss::CZone4Missile*>(first);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mode, 1);
  EXPECT_FLOAT_EQ(m->start[0] - gmBossZone4ViewRight(), 512.0f) << "spawned 512 beyond the right edge";
  EXPECT_NEAR(m->start[1], gmBossZone4ViewMiddleY() + 64.0f, 1.0f) << "row 0";
  EXPECT_FLOAT_EQ(m->start[3], 6.0f) << "the settings' drifter speed";
  const int live = drifters();
  std::vector<PoolPart*> taken;
  // The ids not used by a drifter are filled with PoolParts, so the spawner finds none free.
  for (int32_t id = 56; id <= 63; ++id)
    if (!gm::boss::CPartList::Get()->Find(id)) taken.push_back(new PoolPart(id));
  // A countdown of 0 makes a spawn due on each of the following ticks. The count of 8 includes the
  // PoolParts, so the unchanged spawnIndex is the real sign that no row was used up.
  a->spawnCountdown = 0;
  const int32_t index = a->spawnIndex;
  ticks(5);
  EXPECT_EQ(drifters(), 8) << "every drifter id taken: no new drifter";
  EXPECT_EQ(a->spawnIndex, index) << "the row waits";
  // Deleting the parts unregisters their ids; the test owns them, since the list merely has them
  // registered.
  for (PoolPart* p : taken) delete p;
  (void)live;
}

TEST_F(BossZone4Test, FightOverEndsTheScrollAndOpensTheCamera) {
  start();
  spawnTornado();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  a->step = &gm::boss::CZone4Arena::StepFight;
  gmGmkScroll.flags = kGmGmkScrollCamera | kGmGmkScrollRunning;
  // The flag is a request: the fight step acts on it in the next tick, then clears the step so
  // that the sequence ends there.
  a->flags |= kGmBossZone4FightOver;
  tick();
  EXPECT_EQ(a->step, nullptr);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollEndReq);
  EXPECT_TRUE(gmGmkScroll.flags & kGmGmkScrollGiveBack);
  if (gmGmkTornado()) {
    EXPECT_TRUE(gmGmkTornado()->status & kGmTornadoReqPilotless);
  }
  EXPECT_EQ(a->scrollRow, 0);
  // The camera limit is looked for one tick after the fight step has ended. In the recorded value
  // 0xe bits 1, 2 and 3 are set and bit 0 is clear.
  tick();
  ASSERT_EQ(events("limit").size(), 1u);
  EXPECT_NE(events("limit")[0].find(" 0xe "), std::string::npos) << "edges 14: " << events("limit")[0];
}

// ---- the body's damage ----

TEST_F(BossZone4Test, BodyDamageTable) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  a->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  ASSERT_NE(body, nullptr);
  struct Case {
    bool strong, super, last;
    int32_t phase, life;
    int32_t lifeAfter;
    std::vector<int32_t> events;
    bool knocked;
  };
  // Outside the last phase a plain hit takes 1, and a super hit takes 2 in phase 0 (8 to 6) but 1
  // in phase 1 (3 to 2). A plain hit at life 1 still reacts but leaves the 1, so it cannot end the
  // fight. Strong hits do nothing there. In the last phase it is the other way round: a plain hit
  // does nothing and a strong one takes 1 without knocking the player back. At life 0 the second
  // event is 6 instead of 0.
  const Case cases[] = {
      {false, false, false, 0, 8, 7, {1, 0}, true},
      {false, true, false, 0, 8, 6, {1, 0}, true},
      {false, true, false, 1, 3, 2, {1, 0}, true},
      {false, false, false, 0, 1, 1, {1, 0}, true},
      {true, false, false, 0, 8, 8, {}, false},
      {false, false, true, 0, 8, 8, {}, false},
      {true, false, true, 0, 3, 2, {1, 0}, false},
      {true, true, true, 0, 1, 0, {1, 6}, false},
  };
  GM_PLY_WORK* p = ply[0];
  ASSERT_NE(p, nullptr);
  GM_HIT_BOX other{};
  other.owner = &p->obj;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "strong " << c.strong << " super " << c.super << " last " << c.last
                                      << " phase " << c.phase << " life " << c.life);
    form(0, PlyForm{.super = c.super, .tornado = c.strong});
    // The player is put 40 to the left of the body and at rest, so a non-zero speed.x afterwards
    // can come from the knock-back alone.
    p->obj.pos = GM_VEC3{body->object->pos.x - 40.0f, body->object->pos.y, 0.0f};
    p->obj.speed = GM_VEC3{};
    // A hit that counts starts the guard, which would make the body refuse the next case, so
    // guard, flags and queue are reset before each row.
    body->guard = 0;
    body->flags &= ~(kGmZ4BodyGuard | kGmZ4BodyNoLife);
    body->progress = c.last ? kGmZ4BodyLastPhase : 0;
    body->eventCount = 0;
    a->phase = c.phase;
    a->life = c.life;
    // Clears the recorded events, so the counts after the defeat belong to this case alone.
    restartRecorders();
    gmLeadPlayerFlags = p->status;  // the lead's flags as its frame publishes them
    gmBossZone4BodyTakeHit(&body->boxes[0], &other, body);
    EXPECT_EQ(a->life, c.lifeAfter);
    std::vector<int32_t> posted;
    // The queue is a ring of 16 and only its count was reset, so reading starts at eventHead and
    // wraps: with a head of 15, two events are in slots 15 and 0.
    for (uint32_t i = 0; i < body->eventCount; ++i) posted.push_back(body->events[(body->eventHead + i) % 16]);
    EXPECT_EQ(posted, c.events);
    EXPECT_EQ(p->obj.speed.x != 0.0f, c.knocked);
    // The defeat row is the last of the table, so the tick below cannot disturb another case.
    // Right after the hit the object is marked defeated but stage status bit 0x400 is still clear;
    // the score, trophy and mark are checked after the tick.
    if (c.lifeAfter == 0) {
      EXPECT_TRUE(body->object->flags & kGmObjDefeated);
      EXPECT_FALSE(gmStageStatus & 0x400u);
      tick();
      EXPECT_EQ(eventCount("score 0 +1000"), 1);
      EXPECT_EQ(eventCount("trophy 2"), 1);
      EXPECT_EQ(eventCount("mark 0"), 1) << "the stage kind marked";
    }
  }
}

TEST_F(BossZone4Test, TheHitGuardAndTheCarriedLeadRefuseHits) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  a->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  GM_HIT_BOX other{};
  other.owner = &ply[0]->obj;
  form(0, PlyForm{});
  // Layout 1 switches on box 0 of the stage object, which the guard then turns off and on again
  // below.
  gmBossZone4BodySetHitLayout(1, body);
  gmBossZone4BodyTakeHit(&body->boxes[0], &other, body);
  EXPECT_EQ(a->life, 7);
  EXPECT_FALSE(gmStageObj(body->object)->box[0].flags & kGmHitActive) << "box 0 off while the guard runs";
  ticks(5);
  gmBossZone4BodyTakeHit(&body->boxes[0], &other, body);
  EXPECT_EQ(a->life, 7) << "5 frames later";
  // That makes 11 ticks since the hit, by which time the guard has run out and box 0 is active
  // again. The two refusals after this are therefore due to the carried player and the box's
  // owner, not to the guard.
  ticks(6);
  EXPECT_TRUE(gmStageObj(body->object)->box[0].flags & kGmHitActive) << "the guard's end";
  form(0, PlyForm{.carried = true});
  gmBossZone4BodyTakeHit(&body->boxes[0], &other, body);
  EXPECT_EQ(a->life, 7) << "player 1 carried";
  // This box belongs to the arena's object, not to a player, so the handler must leave the life
  // alone.
  GM_HIT_BOX notPlayer{};
  notPlayer.owner = a->object;
  form(0, PlyForm{});
  gmBossZone4BodyTakeHit(&body->boxes[0], &notPlayer, body);
  EXPECT_EQ(a->life, 7);
}

// ---- the timed-event lists ----

// The lasers (ids 3-18) not in `seen`, as "mode kind lane charge firing";
// they join `seen`.
std::vector<std::string> newLasers(std::set<int32_t>& seen) {
  std::vector<std::string> out;
  for (int32_t id = 3; id <= 18; ++id) {
    const auto* l = dynamic_cast<const gm::boss::CZone4Laser*>(gm::boss::CPartList::Get()->Find(id));
    // insert().second is false for an id already in the set, so each laser is reported once. The
    // cast skips an id that is free or held by another kind of part.
    if (!l || !seen.insert(id).second) continue;
    out.push_back(std::to_string(l->mode) + " " + std::to_string(l->kind) + " " + std::to_string(l->lane) + " " +
                  std::to_string(l->charge) + " " + std::to_string(l->firing));
  }
  return out;
}

TEST_F(BossZone4Test, ListsFireOnTheirTicksAndWaitForTheLasers) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  GM_BOSS_TIMED_EVENTS list{};
  list.active = true;
  gmBossZone4EventsCreate(&list);
  // The arguments are row 1 of patternsA and mode 1; the mode is the first number in the strings
  // compared below.
  gmBossZone4EventsLoadLasers(&list, 1, 1);
  std::set<int32_t> seen;
  std::vector<std::string> fired;
  bool doneEarly = false;
  for (int t = 1; t <= 7; ++t) {
    // Because of the short circuit the list is no longer ticked once it has reported done; if that
    // happened early, the expected firing ticks below would fail as well.
    doneEarly = doneEarly || gmBossZone4EventsTick(&list);
    for (const std::string& l : newLasers(seen)) fired.push_back(std::to_string(t) + " " + l);
  }
  // An event with delay d fires on tick d + 1: the delay of 0 fires on tick 1 and the delay of 5
  // on tick 6.
  EXPECT_EQ(fired, (std::vector<std::string>{"1 1 1 0 10 20", "6 1 2 0 11 21"}));
  EXPECT_FALSE(doneEarly) << "not done while a laser lives";
  // Cancelling posts an event to the lasers, which handle it in their own update, so a tick must
  // pass before the fade flag can be checked.
  gmBossZone4EventsCancel(&list, false);
  tick();
  for (int32_t id : seen) {
    const auto* l = dynamic_cast<const gm::boss::CZone4Laser*>(gm::boss::CPartList::Get()->Find(id));
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->flags & kGmZ4LaserFadeAsked) << "event 2: the fade";
  }
  gmBossZone4EventsCancel(&list, true);
  ticks(3);
  EXPECT_FALSE(gm::boss::CPartList::Get()->HasIdA()) << "event 3: gone at once";
  // The list has nothing left to fire and the lasers are gone, so both conditions for being done
  // now hold.
  EXPECT_TRUE(gmBossZone4EventsTick(&list));
  gmBossZone4EventsClear(&list);
  gmBossZone4EventsLoadLasers(&list, 0, 0);
  EXPECT_TRUE(gmBossZone4EventsTick(&list)) << "a first laser row of -1";
  gmBossZone4EventsClear(&list);
  // Delays and frame counts below 0 read as 0.
  seen.clear();
  gmBossZone4EventsLoadLasers(&list, 3, 0);
  gmBossZone4EventsTick(&list);
  // Row 3 asks for a delay of -5 and a charge of -3. The laser appears on the very first tick and
  // has charge 0, while its firing time of 7 is unchanged.
  EXPECT_EQ(newLasers(seen), (std::vector<std::string>{"0 4 0 0 7"}));
  gmBossZone4EventsCancel(&list, true);
  ticks(3);
  gmBossZone4EventsClear(&list);
  seen.clear();
  gmBossZone4EventsLoadMixed(&list, 0);
  gmBossZone4EventsTick(&list);
  EXPECT_TRUE(newLasers(seen).empty());
  EXPECT_EQ(gm::boss::CPartList::Get()->Find(19), nullptr);
  gmBossZone4EventsTick(&list);
  // In a mixed row the first laser number becomes the lane (3) and the kind is 0, whereas in the
  // laser rows above it became the kind.
  EXPECT_EQ(newLasers(seen), (std::vector<std::string>{"2 0 3 4 5"}));
  const auto* mine = dynamic_cast<const gm::boss::CZone4Mine*>(gm::boss::CPartList::Get()->Find(19));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->route, 2);
  EXPECT_FLOAT_EQ(mine->speed, 1.5f);
  gmBossZone4EventsCancel(&list, true);
  gmBossZone4EventsClear(&list);
  // Clearing makes the list ready for another load; destroying ends what gmBossZone4EventsCreate
  // set up and comes last.
  gmBossZone4EventsDestroy(list.calls);
}

TEST_F(BossZone4Test, PhasesAndPicksFollowTheLife) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  gm::boss::CZone4Arena* a = arena();
  a->step = nullptr;
  struct Case {
    int32_t life, four, three;
  };
  // The phase of four goes up with the first three points lost (7, 6, 5) and then stays at 3. The
  // phase of three starts to rise at 3 and stays at 2 from life 2 down. A life of 9, above the
  // starting 8, still gives phase 0.
  for (const Case& c : {Case{9, 0, 0}, Case{8, 0, 0}, Case{7, 1, 0}, Case{6, 2, 0}, Case{5, 3, 0}, Case{4, 3, 0},
                        Case{3, 3, 1}, Case{2, 3, 2}, Case{0, 3, 2}}) {
    a->life = c.life;
    EXPECT_EQ(gmBossZone4PhaseOfFour(), c.four) << c.life;
    EXPECT_EQ(gmBossZone4PhaseOfThree(), c.three) << c.life;
  }
  // The second argument is the weight column. In column 0 the running sums are 0, 30, 100 and 100,
  // so 29 picks row 1 and 30 picks row 2.
  EXPECT_EQ(gmBossZone4PickRowA(29, 0), 1);
  EXPECT_EQ(gmBossZone4PickRowA(30, 0), 2);
  EXPECT_EQ(gmBossZone4PickRowB(99, 2), 0);
  gmGmkScroll.speed = 4.0f;
  // Row 1's speed of -1 is relative to the scroll: 4 - 1 = 3.
  EXPECT_FLOAT_EQ(gmBossZone4RowSpeed(1), 3.0f);
}

// ---- moves and presets ----

TEST_F(BossZone4Test, MovesLandAndKeepTheirScreenPlace) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  const float a[3] = {100.0f, 50.0f, 0.0f}, b[3] = {300.0f, 250.0f, 0.0f};
  GM_BOSS_MOVE m{};
  // The target comes first and the starting point near the end. A move of one frame reports done
  // on its first step, standing on the target's y of 250.
  gmBossZone4MoveStart(b, 1, &m, body, 0, a, 0);
  EXPECT_TRUE(gmBossZone4MoveStep(body, &m));
  EXPECT_FLOAT_EQ(body->object->pos.y, 250.0f);
  gmBossZone4MoveStart(b, 120, &m, body, 1, a, 0);
  // With the step in the next check this makes 60 of 120 frames, half of the move, so y is midway
  // between 50 and 250.
  for (int i = 0; i < 59; ++i) gmBossZone4MoveStep(body, &m);
  EXPECT_FALSE(gmBossZone4MoveStep(body, &m));
  EXPECT_NEAR(body->object->pos.y, 150.0f, 0.01f);
  // Equal ends while the view moves 4 a frame: the body moves with it.
  gmBossZone4MoveStart(a, 30, &m, body, 0, a, 0);
  for (int i = 1; i <= 10; ++i) {
    // Taking 4 * i off the current view reference gives back the reference at the start, so the
    // check says that the body's distance from the view has not changed. After ten steps the view
    // and the body have both moved by 40.
    cam->viewCentre.x += 4.0f;
    gmBossZone4MoveStep(body, &m);
    EXPECT_FLOAT_EQ(body->object->pos.x - gmBossZone4ViewRef(), 100.0f - (gmBossZone4ViewRef() - 4.0f * float(i)));
  }
}

TEST_F(BossZone4Test, LungeDriftAndPresets) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  const float mid = gmBossZone4ViewMiddleY();
  gmBossZone4BodyLungeStart(20, &body->lunge, body, 0.0f, 500.0f);
  int frames = 0;
  bool legOneSeen = false;
  // The limit of 100 ends the loop if the lunge never reports done. Steps are counted when they
  // return false, so the finishing step is not in the total: 20 + 29 counted steps plus that one
  // make legs of 20 and 30 frames.
  while (!gmBossZone4BodyLungeStep(body, &body->lunge) && frames < 100) {
    ++frames;
    if (body->lunge.secondLeg && !legOneSeen) {
      legOneSeen = true;
      EXPECT_FLOAT_EQ(body->object->pos.y, mid + 64.0f);
      EXPECT_EQ(frames, 20);
    }
  }
  EXPECT_EQ(frames, 20 + 29) << "leg two lasts 30 frames";
  EXPECT_FLOAT_EQ(body->object->pos.y, mid + 48.0f);
  // The fast drift stops accelerating at the row speed minus 3.
  gmGmkScroll.speed = 4.0f;
  body->object->pos.x = gmBossZone4ViewLeft() + 500.0f;
  body->object->speed.x = 5.0f;
  EXPECT_FALSE(gmBossZone4BodyDriftLeft(body, 1, true));
  EXPECT_FLOAT_EQ(body->object->accel.x, -0.15f);
  body->object->speed.x = 0.0f - 0.1f;
  gmBossZone4BodyDriftLeft(body, 1, true);
  EXPECT_FLOAT_EQ(body->object->speed.x, 0.0f);
  EXPECT_FLOAT_EQ(body->object->accel.x, 0.0f);
  // The drift reports done once the body is past the left edge, and it leaves with the scroll's
  // speed of 4, not the row's 3.
  body->object->pos.x = gmBossZone4ViewLeft() - 128.0f;
  EXPECT_TRUE(gmBossZone4BodyDriftLeft(body, 1, false));
  EXPECT_FLOAT_EQ(body->object->speed.x, 4.0f) << "past the view's left: the scroll speed";
  // No rider: the solids stay.
  const uint32_t solid = gmStageObj(body->object)->solid.flags;
  gmBossZone4BodySetSolids(body, 0);
  EXPECT_EQ(gmStageObj(body->object)->solid.flags, solid);
  // Hit layout row 2.
  gmBossZone4BodySetHitLayout(2, body);
  EXPECT_TRUE(body->flags & kGmZ4BodyNoLife);
  GM_STAGE_OBJ_WORK* so = gmStageObj(body->object);
  EXPECT_TRUE(so->box[0].flags & kGmHitActive);
  EXPECT_FALSE(so->box[1].flags & kGmHitActive);
  for (const GM_HIT_BOX& b : body->boxes) EXPECT_FALSE(b.flags & kGmHitActive);
  EXPECT_EQ(body->layoutBits, 2u);
}

TEST_F(BossZone4Test, PosesAndSolidsOfBodyAndRider) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  ASSERT_NE(gmBossZone4Rider(), nullptr) << "the body spawned its rider";
  GM_OBJ_WORK* riderObj = gmBossZone4Rider()->object;
  ticks(2);
  // The arguments are the pattern, the part (0 for the body, 1 for the rider) and whether to force
  // it. Forcing pattern 4 gives the body motion 24, which the unforced request below must not
  // replace.
  gmBossZone4SetPose(4, 0, true);
  ticks(2);
  ASSERT_NE(body->object->model, nullptr);
  ASSERT_NE(riderObj->model, nullptr);
  // Pattern 2 unforced: the body keeps motion 24; the rider takes 95, not
  // looping.
  gmBossZone4SetPose(2, 0, false);
  gmBossZone4SetPose(2, 1, false);
  // The motion number is in the low 16 bits of motionId, so the upper bits are masked off before
  // comparing.
  EXPECT_EQ(body->object->model->motionId[0] & 0xFFFFu, 24u);
  EXPECT_EQ(riderObj->model->motionId[0] & 0xFFFFu, 95u);
  EXPECT_FALSE(riderObj->dispFlags & kGmDispLoop);
  // With the rider, the solid presets switch both solids.
  GM_SOLID& bs = gmStageObj(body->object)->solid;
  GM_SOLID& rs = gmStageObj(riderObj)->solid;
  // Preset 0 sets bit 0x100 on both solids; preset 1 clears it on the body and leaves it set on
  // the rider. Checking both after each call shows that the two are switched separately.
  gmBossZone4BodySetSolids(body, 0);
  EXPECT_TRUE(bs.flags & 0x100u);
  EXPECT_TRUE(rs.flags & 0x100u);
  gmBossZone4BodySetSolids(body, 1);
  EXPECT_FALSE(bs.flags & 0x100u);
  EXPECT_TRUE(rs.flags & 0x100u);
  // The kill flag is set on the object, not on the part; part id 2 must be free again two ticks
  // later.
  riderObj->flags |= kGmObjKill;
  ticks(2);
  EXPECT_EQ(gm::boss::CPartList::Get()->Find(2), nullptr) << "released with its object";
}

TEST_F(BossZone4Test, ThePoseQueueEndsAnOverrideWithItsSourceMotion) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  // An override lasts until the motion of its source has ended, where source 0 is the body and 1
  // the rider. The ended flag is set by hand in this test, so a single queue step shows each
  // outcome without playing a motion.
  body->overrideOn = 1;
  body->overrideSource = 0;
  body->requestedPattern = 4;
  body->object->dispFlags &= ~kGmDispEnded;
  gmBossZone4PoseQueueStep(body);
  EXPECT_EQ(body->overrideOn, 1);
  body->object->dispFlags |= kGmDispEnded;
  gmBossZone4PoseQueueStep(body);
  // The step that ends the override also applies the waiting request, so pattern 4 is on the model
  // straight away.
  EXPECT_EQ(body->overrideOn, 0);
  ASSERT_NE(body->object->model, nullptr);
  EXPECT_EQ(body->object->model->motionId[0] & 0xFFFFu, 24u) << "pattern 4's body motion";
  body->overrideOn = 1;
  body->overrideSource = 1;
  gm::boss::CPart* rider = gm::boss::CPartList::Get()->Find(2);
  ASSERT_NE(rider, nullptr) << "the body brings its rider";
  rider->object->dispFlags &= ~kGmDispEnded;
  gmBossZone4PoseQueueStep(body);
  EXPECT_EQ(body->overrideOn, 1);
  rider->object->dispFlags |= kGmDispEnded;
  gmBossZone4PoseQueueStep(body);
  EXPECT_EQ(body->overrideOn, 0) << "the rider's motion ended: the override ends";
}

TEST_F(BossZone4Test, PartsFollowTheirNodesAndFlash) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  tick();
  QX_VECTOR at, far;
  body->GetNodeWorld(0, &at, nullptr, nullptr);
  // The body is moved without a tick in between, so the second look-up has to add the move made
  // since the node was last stored. Outputs that are not wanted may be null.
  body->object->pos.x += 40.0f;
  body->GetNodeWorld(0, &far, nullptr, nullptr);
  EXPECT_NEAR(far.x - at.x, 40.0f, 0.01f) << "the node follows the move since the draw";
  QX_VECTOR own;
  QX_QUATERNION rot;
  QX_VECTOR scale;
  // Key 99 has no node, so the fallback is used: the part's own position, no rotation (w is 1) and
  // a scale of 1.
  body->GetNodeWorld(99, &own, &rot, &scale);
  EXPECT_NEAR(own.x, body->object->pos.x, 0.01f) << "an unlinked key gives the part's place";
  EXPECT_FLOAT_EQ(rot.w, 1.0f);
  EXPECT_FLOAT_EQ(scale.y, 1.0f);
  // The colour record came from the settings; a flash runs over it.
  EXPECT_TRUE(body->colour.keepBase);
  EXPECT_FLOAT_EQ(body->colour.base[0], 0.5f);
  body->StartFlash(0.0f);
  // After 50 ticks the flash is over. flashOn remains 1 because keepBase puts the base colour back
  // through the same model fields, with baseFar of 5000 from sampleData().
  ticks(50);
  EXPECT_FALSE(body->flash.active);
  EXPECT_EQ(body->object->model->flashOn, 1) << "keep base shows the base again";
  EXPECT_FLOAT_EQ(body->object->model->flashFar, 5000.0f);
}

std::vector<std::string> gZ4Spawns;
void z4NoteSpawn(char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) {
  // Each spawn is kept as its bank letter and its id, such as x161. The list is a global because
  // the hook is a plain function and has nowhere else to keep state.
  gZ4Spawns.push_back(std::string(1, bank) + std::to_string(id));
}

// Jets change their effect only when their requested kind changes; the
// debris emitter asks for an effect at each countdown's end, made or not.
TEST_F(BossZone4Test, JetsAndTheEmitterAskForTheirEffects) {
  start();
  ASSERT_NE(spawnArena(), nullptr);
  arena()->step = nullptr;
  gm::boss::CZone4Body* body = gmBossZone4Body();
  gZ4Spawns.clear();
  gmEffSpawnNoteSet(z4NoteSpawn);
  for (int f = 0; f < 5; ++f) {
    // The same kinds are asked for on each of the five frames, yet the effects are made once, so
    // callers can set the jets every frame without piling up effects.
    gmBossZone4BodySetJets(body, 1, 0);
    tick();
  }
  EXPECT_EQ(gZ4Spawns, (std::vector<std::string>{"x161", "x161"})) << "the two rear jets, once";
  gZ4Spawns.clear();
  gmBossZone4BodySetJets(body, 3, 1);
  tick();
  EXPECT_EQ(gZ4Spawns.size(), 6u);
  EXPECT_EQ(gZ4Spawns[0], "x160");
  gZ4Spawns.clear();
  // Gaps between requests are 15 to 30 frames and the first comes on frame 1, so the second comes
  // by frame 31 and a run of 40 frames is sure to hold two. The jets' kinds stay the same and add
  // nothing to the list.
  gmBossZone4BodyStartDebris(body, 64.0f, 32.0f);
  std::vector<int> at;
  for (int f = 1; f <= 40; ++f) {
    tick();
    if (!gZ4Spawns.empty()) at.push_back(f);
    gZ4Spawns.clear();
  }
  // The hook is a global setting, so it is taken out before the checks, which could leave the test
  // early and keep it installed.
  gmEffSpawnNoteSet(nullptr);
  ASSERT_GE(at.size(), 2u);
  EXPECT_EQ(at[0], 1) << "the first at once";
  EXPECT_GE(at[1] - at[0], 15);
  EXPECT_LE(at[1] - at[0], 30);
  EXPECT_TRUE(body->flags & kGmZ4BodyEmitting);
}

TEST_F(BossZone4Test, CueLimiterCountsPlaysAndFrames) {
  start();
  gm::boss::CCueLimiter once;
  once.maxPlays = 1;
  EXPECT_TRUE(once.Play("Boss0_01"));
  EXPECT_FALSE(once.Play("Boss0_01"));
  gm::boss::CCueLimiter every;
  // Play is called on every frame and refused calls count as frames too, so an interval of 30 lets
  // the cue through on calls 1, 31 and 61. The limit on plays is left at its default, which does
  // not stop these three.
  every.interval = 30;
  std::vector<int> played;
  for (int f = 1; f <= 61; ++f)
    if (every.Play("Boss0_01")) played.push_back(f);
  EXPECT_EQ(played, (std::vector<int>{1, 31, 61}));
}

// ---- the rival ----

int gRivalHits = 0;
void rivalHit(GM_HIT_BOX*, GM_HIT_BOX*) { ++gRivalHits; }

TEST_F(BossZone4Test, RivalSpawnsWithBossBoxes) {
  start();
  GM_PLY_WORK* r = gmBossSpawnRival(nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(gmRivalPlayer(), &r->obj);
  EXPECT_EQ(r->form, kGmRivalForm);
  EXPECT_EQ(r->padIndex, kGmRivalBossMark);
  EXPECT_EQ(r->obj.main, gmRivalPreMain);
  EXPECT_EQ(r->obj.post, gmRivalPost);
  EXPECT_FLOAT_EQ(r->obj.pos.x, -64.0f);
  // Box 2 is the active one: 16 wide, 32 high and 500 deep to either side, so depth hardly matters
  // in a hit. Box 0 starts inactive.
  const GM_HIT_BOX& b2 = r->box[2];
  EXPECT_EQ(b2.xMin, -8);
  EXPECT_EQ(b2.xMax, 8);
  EXPECT_EQ(b2.yMin, -19);
  EXPECT_EQ(b2.yMax, 13);
  EXPECT_EQ(b2.zMin, -500);
  EXPECT_EQ(b2.zMax, 500);
  EXPECT_TRUE(b2.flags & kGmHitActive);
  EXPECT_FALSE(r->box[0].flags & kGmHitActive);
  // 0xFFFD is all 16 bits except bit 1; 6 is bits 1 and 2, and 0x44 is bits 2 and 6.
  EXPECT_EQ(r->box[0].guardMask, 0xFFFD);
  EXPECT_EQ(r->box[1].attackMask, 6);
  EXPECT_EQ(r->box[2].hitGroups, 0x44);
  EXPECT_EQ(r->box[0].onDefence, nullptr) << "null callbacks: no reactions";
  EXPECT_EQ(r->box[1].onAttack, nullptr);
  // The hurt blink ends visible with box 0's resistance restored.
  r->hurtTimer = 5.0f;
  r->box[0].resistance = 9;
  for (int i = 0; i < 8; ++i) gmRivalPreMain(&r->obj);
  EXPECT_FALSE(r->obj.dispFlags & kGmDispHidden);
  EXPECT_EQ(r->box[0].resistance, gmRivalResistance);
  // No auto-scroll: speed 0.
  gmGmkScroll.speed = 0.0f;
  // Both speeds start non-zero, so the zeros below show that matching a standing scroll stops the
  // rival and does not skip it.
  r->obj.speed.x = 3.0f;
  r->obj.groundSpeed = 2.0f;
  gmBossMatchScrollSpeed(r);
  EXPECT_FLOAT_EQ(r->obj.speed.x, 0.0f);
  EXPECT_FLOAT_EQ(r->obj.groundSpeed, 0.0f);
  gmGmkScroll.speed = 5.0f;
  r->obj.moveFlags |= 0x8000u;
  gmBossMatchScrollSpeed(r);
  EXPECT_FLOAT_EQ(r->obj.speed.x, 5.0f);
  // The first rival is marked for removal before another is asked for. The second spawn may return
  // null, so the callback is checked only when a rival was made.
  r->obj.flags |= kGmObjKill;
  GM_PLY_WORK* r2 = gmBossSpawnRival(rivalHit, rivalHit);
  if (r2) {
    EXPECT_EQ(r2->box[1].onAttack, rivalHit);
  }
}

}  // namespace
}  // namespace bosstest
