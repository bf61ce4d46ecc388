// The placement manager: the layer checks, the spawn band around the view,
// start and rectangle spawns, variants, the run-time pools, record layers and
// iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageObj.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageMapWriter.h"

namespace gmtest {
namespace {

constexpr uint16_t kMade = 100;   // a gimmick whose create makes a placed object
constexpr uint16_t kMakesNothing = 101;   // a gimmick whose create makes nothing
constexpr uint16_t kEnemy = 5;    // an enemy that makes a placed object
constexpr uint16_t kFake = 102;   // a gimmick whose create answers an object it does not make

GM_OBJ_WORK gFakeObj{};
GM_EVT_REC* gFakeRec = nullptr;

std::string evtPos(float x, float y) { return std::to_string(int(x)) + "," + std::to_string(int(y)); }

GM_OBJ_WORK* createMade(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  plCallLog("create " + evtPos(x, y) + " extra " + std::to_string(extra));
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, 0, 0x1500);
  return so ? &so->obj : nullptr;
}

GM_OBJ_WORK* createFake(GM_EVT_REC* rec, float, float, int32_t) {
  gFakeRec = rec;
  return &gFakeObj;
}

GM_OBJ_WORK* createNone(GM_EVT_REC*, float x, float y, int32_t) {
  plCallLog("none " + evtPos(x, y));
  return nullptr;
}

class EvtMgrTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmObjTypeReset();
    const GM_OBJ_TYPE_REG gimmicks[] = {{kMade, createMade, 0}, {kMakesNothing, createNone, 0}, {kFake, createFake, 0}};
    gmObjTypeRegister(kGmObjFamilyGimmick, gimmicks, 3);
    const GM_OBJ_TYPE_REG enemies[] = {{kEnemy, createMade, 0}};
    gmObjTypeRegister(kGmObjFamilyEnemy, enemies, 1);
    gmObjSys.viewW = 320;
    gmObjSys.viewH = 224;
    setView(0, 0);
  }
  void TearDown() override {
    // Placed objects give their entries back when released: they go first.
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    gmEvtFreeLayers();
    gmObjTypeReset();
    gmStageHooksSet({});
    ObjSysTest::TearDown();
  }
  static void setView(float x, float y) {
    gmObjSys.scroll.viewPrev[0] = gmObjSys.scroll.view[0];
    gmObjSys.scroll.viewPrev[1] = gmObjSys.scroll.view[1];
    gmObjSys.scroll.view[0] = x;
    gmObjSys.scroll.view[1] = y;
  }
  // Object layer 1 (4 x 3 blocks) from block entries; other layers given.
  void load(const EvtLayerDesc& layer1, const std::vector<uint8_t>& layer0 = {},
            const std::vector<uint8_t>& layer2 = {}, const std::vector<uint8_t>& ring = {}) {
    files_[0] = layer0;
    files_[1] = evtLayerWrite(layer1);
    files_[2] = layer2;
    files_[3] = ring;
    const uint8_t* objs[3] = {files_[0].empty() ? nullptr : files_[0].data(), files_[1].data(),
                              files_[2].empty() ? nullptr : files_[2].data()};
    const uint32_t sizes[3] = {uint32_t(files_[0].size()), uint32_t(files_[1].size()), uint32_t(files_[2].size())};
    gmEvtLoadLayersFrom(objs, sizes, nullptr, 0, files_[3].empty() ? nullptr : files_[3].data(),
                        uint32_t(files_[3].size()));
    gmEvtMgrCreate();
  }
  static std::vector<std::string> logged(void (*fn)()) {
    plCallLogBegin();
    fn();
    return plCallLogEnd();
  }
  std::vector<uint8_t> files_[4];
};

EvtLayerDesc map4x3(std::vector<std::vector<uint8_t>> block0, uint32_t blockIndex = 0) {
  EvtLayerDesc d;
  d.w = 4;
  d.h = 3;
  d.blocks[blockIndex] = std::move(block0);
  return d;
}

TEST_F(EvtMgrTest, PerFrameSpawnCreatesOnlyTheBandOutsideTheView) {
  // View 0..320 x 0..224, size 64: the band lies 80 to 112 beyond the view.
  load(map4x3({evtObjEntry(114, 100, kMade), evtObjEntry(164, 100, kMade), evtObjEntry(240, 100, kMade)}, 1));
  EXPECT_EQ(logged([] { gmEvtSpawnView(3); }), (std::vector<std::string>{"create 420,100 extra 0"}));
  // A spawn with flags 1 takes everything within s + 48, the view included.
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"create 370,100 extra 0"}));
}

TEST_F(EvtMgrTest, ACameraJumpOntoAnEntryDoesNotCreateIt) {
  load(map4x3({evtObjEntry(88, 100, kMade)}, 2));  // x 600
  setView(400, 0);
  EXPECT_TRUE(logged([] { gmEvtSpawnView(3); }).empty());
  setView(0, 0);  // 600 lies beyond the band now
  EXPECT_TRUE(logged([] { gmEvtSpawnView(3); }).empty());
  setView(201, 0);  // 600 - 521 = 79: still within s + 16
  EXPECT_TRUE(logged([] { gmEvtSpawnView(3); }).empty());
  setView(190, 0);  // 90 beyond the view: in the band
  EXPECT_EQ(logged([] { gmEvtSpawnView(3); }).size(), 1u);
}

TEST_F(EvtMgrTest, StartSpawnTakesFlaggedEntriesAnywhere) {
  EvtLayerDesc d = map4x3({evtObjEntry(10, 10, kMade, 0x8000)}, 11);
  d.blocks[0] = {evtObjEntry(20, 20, kMade), evtObjEntry(30, 30, kMade, 0x8000)};
  load(d);
  EXPECT_EQ(logged(gmEvtSpawnStart), (std::vector<std::string>{"create 30,30 extra 0", "create 778,522 extra 0"}));
}

TEST_F(EvtMgrTest, VariantEntriesAreMarkedAndNeverSpawn) {
  load(map4x3({evtObjEntry(10, 10, kMade, 0x2000), evtObjEntry(20, 10, kMade, 0x1000)}));
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"create 20,10 extra 0"}));
  EXPECT_EQ(gmEvtObjLayer(1).bytes[4 + 12 * 4 + 2], 255);  // block 0's first entry: x byte consumed
}

TEST_F(EvtMgrTest, ANullResultLeavesTheEntryForTheNextPass) {
  load(map4x3({evtObjEntry(10, 10, kMakesNothing)}));
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"none 10,10"}));
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"none 10,10"}));
}

TEST_F(EvtMgrTest, RectangleSpawnAtTheMapEdgesStaysInsideTheMap) {
  EvtLayerDesc d = map4x3({evtObjEntry(250, 250, kMade)}, 11);
  d.blocks[0] = {evtObjEntry(0, 0, kMade)};
  load(d);
  EXPECT_EQ(logged([] { gmEvtSpawnRect(0, 0, 0xFFFF, 0xFFFF); }),
            (std::vector<std::string>{"create 0,0 extra 0", "create 1018,762 extra 0"}));
  EXPECT_TRUE(logged([] { gmEvtSpawnRect(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF); }).empty());
}

TEST_F(EvtMgrTest, ReleaseGivesTheEntryBackUnlessDestroyedForGood) {
  // y = 255 is a valid position: with its x byte marked it must not pass for
  // a run-time record.
  load(map4x3({evtObjEntry(10, 255, kMade), evtObjEntry(30, 20, kMade)}));
  gmEvtSpawnView(1);
  ASSERT_EQ(listLength(), 2);
  GM_STAGE_OBJ_WORK* a = gmStageObj(gmObjList());
  GM_STAGE_OBJ_WORK* b = gmStageObj(gmObjList()->next);
  EXPECT_EQ(a->rec->x, 255);
  EXPECT_EQ(gmEvtRecLayer(a->rec), 1);
  b->stageFlags |= kGmStageObjGone;
  a->obj.flags |= kGmObjKill;
  b->obj.flags |= kGmObjKill;
  GM_EVT_REC* recA = a->rec;
  GM_EVT_REC* recB = b->rec;
  frame();
  EXPECT_EQ(listLength(), 0);
  EXPECT_EQ(recA->x, 10);
  EXPECT_EQ(recB->x, 255);
  EXPECT_EQ(gmEvtPoolUsed(), 0);
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"create 10,255 extra 0"}));
}

TEST_F(EvtMgrTest, RunTimePoolHoldsSixtyFourRecords) {
  load(map4x3({}));
  const uint8_t param[4] = {1, 2, 3, 4};
  // A placed object on a run-time record gives the record back at release.
  GM_OBJ_WORK* made = gmEvtSpawnObj(kMade, 5.0f, 6.0f, 0x800, param, 7);
  ASSERT_NE(made, nullptr);
  GM_STAGE_OBJ_WORK* so = gmStageObj(made);
  EXPECT_TRUE(gmEvtRecIsPooled(so->rec));
  EXPECT_EQ(gmEvtRecLayer(so->rec), 1);
  EXPECT_EQ(so->rec->param[3], 4);
  EXPECT_EQ(so->rec->flags, 0x800);
  EXPECT_TRUE(made->flags & kGmObjNoCull);
  EXPECT_EQ(gmEvtPoolUsed(), 1);
  made->flags |= kGmObjKill;
  frame();
  EXPECT_EQ(gmEvtPoolUsed(), 0);
  std::vector<GM_EVT_REC*> recs;
  for (int i = 0; i < kGmEvtPoolSize; ++i) {
    ASSERT_EQ(gmEvtSpawnObj(kFake, 5.0f, 6.0f, 0, param, 0), &gFakeObj);
    recs.push_back(gFakeRec);
  }
  EXPECT_EQ(gmEvtPoolUsed(), 64);
  EXPECT_EQ(gmEvtSpawnObj(kFake, 5.0f, 6.0f, 0, param, 0), nullptr);
  gmEvtRecFree(recs[40]);
  EXPECT_EQ(gmEvtSpawnObj(kFake, 5.0f, 6.0f, 0, param, 0), &gFakeObj);
  EXPECT_EQ(gFakeRec, recs[40]);
  for (GM_EVT_REC* r : recs) gmEvtRecFree(r);
  // A null result, a null row and a type past the table keep no record.
  EXPECT_EQ(gmEvtSpawnObj(kMakesNothing, 0, 0, 0, param, 0), nullptr);
  EXPECT_EQ(gmEvtSpawnObj(16, 0, 0, 0, param, 0), nullptr);
  EXPECT_EQ(gmEvtSpawnObj(803, 0, 0, 0, param, 0), nullptr);
  EXPECT_EQ(gmEvtPoolUsed(), 0);
  // Anything that is not a pool record is ignored.
  GM_EVT_REC stray{};
  gmEvtRecFree(&stray);
  gmEvtRecFree(nullptr);
  gmEvtRecFree(reinterpret_cast<GM_EVT_REC*>(reinterpret_cast<uint8_t*>(recs[3]) + 1));
  EXPECT_EQ(gmEvtRecLayer(&stray), -1);
}

GM_OBJ_WORK* decoNone(GM_DECO_REC*, float, float, int32_t) { return nullptr; }

TEST_F(EvtMgrTest, ADecorationWithoutObjectGivesItsRecordBack) {
  gmDecoTypeTable[3] = decoNone;
  EXPECT_EQ(gmEvtSpawnDeco(3, 0, 0, 0), nullptr);
  EXPECT_EQ(gmEvtDecoPoolUsed(), 0);
  EXPECT_EQ(gmEvtSpawnDeco(4, 0, 0, 0), nullptr);
  EXPECT_EQ(gmEvtSpawnDeco(280, 0, 0, 0), nullptr);
  gmDecoTypeTable[3] = nullptr;
}

TEST_F(EvtMgrTest, IterationWalksLayersBlocksAndEntriesInOrder) {
  EvtLayerDesc l0{.w = 2, .h = 1, .blocks = {{1, {evtObjEntry(1, 2, kMade)}}}};
  EvtLayerDesc l2{.w = 1, .h = 2, .blocks = {{0, {evtObjEntry(5, 6, kMade)}}, {1, {evtObjEntry(7, 8, kMade)}}}};
  load(map4x3({evtObjEntry(3, 4, kMade), evtObjEntry(9, 9, kMade)}, 5), evtLayerWrite(l0), evtLayerWrite(l2));
  gmEvtIterBegin();
  std::vector<std::string> seen;
  float x = 0, y = 0;
  while (GM_EVT_REC* rec = gmEvtIterNext(&x, &y)) {
    seen.push_back(std::to_string(gmEvtRecLayer(rec)) + ":" + evtPos(x, y));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0:257,2", "1:259,260", "1:265,265", "2:5,6", "2:7,264"}));
  EXPECT_EQ(gmEvtIterNext(), nullptr);
}

TEST_F(EvtMgrTest, EachLayerIsIndexedWithinItsOwnSize) {
  // Layer 0 is 1 block wide: its block (0, 1) must not be read as layer 1's
  // block index 4.
  EvtLayerDesc l0{.w = 1, .h = 2, .blocks = {{1, {evtObjEntry(10, 10, kMade)}}}};
  load(map4x3({}), evtLayerWrite(l0));
  EXPECT_EQ(logged([] { gmEvtSpawnRect(0, 0, 1023, 767); }), (std::vector<std::string>{"create 10,266 extra 0"}));
}

TEST_F(EvtMgrTest, EmptyAndDamagedLayerFilesGiveNoLayer) {
  std::vector<uint8_t> bad = evtLayerWrite({.w = 1, .h = 1, .blocks = {{0, {evtObjEntry(1, 1, kMade)}}}});
  bad.resize(bad.size() - 1);  // the entry runs past the end
  load(map4x3({evtObjEntry(10, 10, kMade)}), {}, bad);
  EXPECT_EQ(gmEvtObjLayer(0).bytes, nullptr);
  EXPECT_EQ(gmEvtObjLayer(2).bytes, nullptr);
  EXPECT_EQ(gmEvtState.mapW, 1024);
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"create 10,10 extra 0"}));
}

TEST_F(EvtMgrTest, LayersComeFromEntriesSixToTenOfTheMapArchive) {
  collfix::Map map(1, 1);
  collfix::LayoutDesc desc;
  desc.placement[1] = evtLayerWrite(map4x3({evtObjEntry(10, 10, kMade)}));
  desc.placement[2] = {1, 0};  // cut short: no layer
  desc.placement[4] = evtLayerWrite({.w = 4, .h = 3, .blocks = {{0, {evtRingEntry(1, 1)}}}});
  RegionBytes archive(collfix::layoutArchive(map, desc));
  ASSERT_EQ(kyArchiveRelocate(archive.as<KY_ARCHIVE>(), archive.size()), 1);
  gmStageMapArchives()[0] = GM_LOADED_BLOCK{archive.data(), archive.size()};
  gmEvtLoadLayers();
  gmStageMapArchives()[0] = GM_LOADED_BLOCK{};
  EXPECT_EQ(gmEvtObjLayer(0).bytes, nullptr);
  EXPECT_EQ(gmEvtObjLayer(1).w, 4);
  EXPECT_EQ(gmEvtObjLayer(2).bytes, nullptr);
  EXPECT_EQ(gmEvtDecoLayer().bytes, nullptr);
  EXPECT_EQ(gmEvtRingCount(), 1);
  gmEvtMgrCreate();
  EXPECT_EQ(gmEvtState.mapW, 1024);
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }), (std::vector<std::string>{"create 10,10 extra 0"}));
}

TEST_F(EvtMgrTest, LayerCheckRefusesEveryInconsistentFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t entryBytes;
    int ok;
  };
  const std::vector<uint8_t> good = evtLayerWrite({.w = 2, .h = 1, .blocks = {{1, {evtObjEntry(1, 1, 7)}}}});
  std::vector<uint8_t> farBlock = good;
  farBlock[4] = 0xF0;
  // One block at offset 9 holding one entry of 12 bytes (or six of 2).
  std::vector<uint8_t> oddBlock = {1, 0, 1, 0, 9, 0, 0, 0, 0, 1, 0};
  oddBlock.resize(23, 5);
  std::vector<uint8_t> bigCount = good;
  bigCount[12] = 9;
  std::vector<uint8_t> wide = good;
  wide[0] = 0xFF;
  wide[1] = 0xFF;
  wide[2] = 0xFF;
  wide[3] = 0xFF;
  // Spawned entries are marked in place (x byte 255): a block lying over the
  // block table, or a count inside another block's entries, would be moved
  // or grown by a mark after the check. A ring block over its own offset;
  // block 1's count as the x and y bytes of block 0's entry.
  std::vector<uint8_t> overTable = {1, 0, 1, 0, 4, 0, 0, 0};
  overTable.resize(14, 0);
  std::vector<uint8_t> countInEntries = {2, 0, 1, 0, 12, 0, 0, 0, 14, 0, 0, 0, 1, 0};
  const std::vector<uint8_t> entry = evtObjEntry(0, 0, 7);
  countInEntries.insert(countInEntries.end(), entry.begin(), entry.end());
  std::vector<uint8_t> sharedBlock = good;  // both blocks name the one entry: harmless
  sharedBlock[4] = sharedBlock[8];
  const Case cases[] = {
      {"good", good, 12, 1},
      {"block over the block table", overTable, 2, 0},
      {"count inside another block's entries", countInEntries, 12, 0},
      {"two blocks sharing their entries", sharedBlock, 12, 1},
      {"short header", {1, 0, 1}, 12, 0},
      {"table past the end", wide, 12, 0},
      {"block past the end", farBlock, 12, 0},
      {"odd block offset", oddBlock, 12, 0},
      {"odd block offset, ring entries", oddBlock, 2, 1},
      {"count past the end", bigCount, 12, 0},
      {"no blocks", {0, 0, 0, 0}, 12, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    GM_EVT_LAYER layer{};
    EXPECT_EQ(gmEvtLayerCheck(bytes.data(), uint32_t(bytes.size()), c.entryBytes, &layer), c.ok) << c.what;
  }
}

TEST_F(EvtMgrTest, TaskSpawnsWhenTheViewMovesAndNotWhileStopped) {
  load(map4x3({evtObjEntry(164, 100, kMade)}, 1));  // x 420: in the band of view x 0
  gmEvtState.step = gmEvtSpawnStep;
  auto creates = [] {
    const std::vector<std::string> log = logFrame();
    return std::count(log.begin(), log.end(), "create 420,100 extra 0");
  };
  setView(0, 0);
  setView(0, 0);
  EXPECT_EQ(creates(), 0);
  gmObjSys.sysFlags |= kGmSysStop;
  setView(1, 0);
  EXPECT_EQ(creates(), 0);
  gmObjSys.sysFlags &= ~kGmSysStop;
  EXPECT_EQ(creates(), 1);
  kyTaskEnd(gmEvtMgrTask()->task);
  frame();
  EXPECT_EQ(gmEvtState.step, nullptr);
}

TEST_F(EvtMgrTest, ResetRingObjectsBringsBackOnlyRingsPlacedAsObjects) {
  constexpr uint16_t kRingObject = 606;
  const GM_OBJ_TYPE_REG ring[] = {{kRingObject, createMade, 0}};
  gmObjTypeRegister(kGmObjFamilyGimmick, ring, 1);
  load(map4x3({evtObjEntry(10, 20, kRingObject), evtObjEntry(30, 20, kMade), evtObjEntry(50, 40, kRingObject)}));
  gmEvtSpawnView(1);
  ASSERT_EQ(listLength(), 3);
  std::vector<GM_EVT_REC*> recs;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    recs.push_back(so->rec);
    so->stageFlags |= kGmStageObjGone;  // destroyed for good: the entries stay taken
    o->flags |= kGmObjKill;
  }
  frame();
  ASSERT_EQ(listLength(), 0);
  for (GM_EVT_REC* r : recs) EXPECT_EQ(r->x, 255);
  gmEvtResetRingObjects();
  EXPECT_EQ(recs[0]->x, 10);
  EXPECT_EQ(recs[1]->x, 255);
  EXPECT_EQ(recs[2]->x, 50);
  EXPECT_EQ(logged([] { gmEvtSpawnView(1); }),
            (std::vector<std::string>{"create 10,20 extra 0", "create 50,40 extra 0"}));
  // Without layers it does nothing.
  gmObjSysKillAll();
  for (int i = 0; i < 20 && listLength() > 0; ++i) frame();
  gmEvtFreeLayers();
  gmEvtResetRingObjects();
}

TEST_F(EvtMgrTest, RingsArePlacedWithinTheRingMarginAndCounted) {
  static std::vector<std::string> rings;
  rings.clear();
  GM_STAGE_HOOKS hooks{};
  hooks.ringAdd = [](uint8_t* entry, float x, float y, float z) {
    rings.push_back(evtPos(x, y) + " z " + std::to_string(int(z)));
    *entry = 255;
    return 1;
  };
  hooks.ringPlaneDepth = [] { return 7.0f; };
  gmStageHooksSet(hooks);
  EvtLayerDesc r{.w = 4, .h = 3, .blocks = {{1, {evtRingEntry(131, 5), evtRingEntry(132, 5), evtRingEntry(133, 5)}}}};
  load(map4x3({}), {}, {}, evtLayerWrite(r));
  EXPECT_EQ(gmEvtRingCount(), 3);
  gmEvtSpawnView(3);  // 320 + 20 + 48 = 388: 387 in, 388 in, nothing past
  EXPECT_EQ(rings, (std::vector<std::string>{"387,5 z 7", "388,5 z 7"}));
  gmEvtRestoreRings();
  gmEvtTakeAllRings();
  rings.clear();
  gmEvtSpawnView(1);
  EXPECT_TRUE(rings.empty());
  gmEvtRestoreRings();
  gmEvtSpawnView(1);
  EXPECT_EQ(rings.size(), 2u);
}

}  // namespace
}  // namespace gmtest
