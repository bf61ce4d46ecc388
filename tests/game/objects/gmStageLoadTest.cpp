#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyFileNames.h"
#include "framework/kyHeap_local.h"
#include "game/objects/gmStageRes.h"
#include "platform/plDebug.h"
#include "shell/gsSysSettings.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace gmtest {
namespace {

constexpr uint16_t kNone = kGmLoadNone;

struct ListCase {
  int32_t stage;
  uint16_t lead, partner;
  size_t count;
  const char* last;
};

TEST(StageLists, CountsAndEnds) {
  const ListCase cases[] = {
      {0, 0, 1, 115, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},  {3, 0, 1, 82, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},
      {6, 0, 1, 116, "G_ZONE2/STENV/STAGE_ENV_ZONE2.GPB"},  {6, 0, kNone, 111, "G_ZONE2/STENV/STAGE_ENV_ZONE2.GPB"},
      {10, 0, 1, 112, "G_ZONE3/STENV/STAGE_ENV_ZONE3.GPB"}, {17, 0, 1, 79, "G_ZONEF/STENV/STAGE_ENV_ZONEF.GPB"},
      {18, 0, 1, 59, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},  {24, 0, 1, 57, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},
      {25, 0, 1, 86, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},  {27, 0, 1, 85, "G_ZONEF/STENV/STAGE_ENV_ZONEF.GPB"},
      {28, 2, kNone, 79, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"}, {31, 2, kNone, 94, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},
      {35, 2, kNone, 69, "G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB"},
  };
  for (const ListCase& c : cases) {
    for (bool keyboard : {false, true}) {
      const auto paths = stageLoadPaths(c.stage, c.lead, c.partner, 1, keyboard);
      EXPECT_EQ(paths.size(), c.count) << c.stage;
      EXPECT_EQ(paths.front(), "G_COM/RING/RING_MDL.KYB") << c.stage;
      EXPECT_EQ(paths.back(), c.last) << c.stage;
    }
  }
  // Every stage fits the usual 128 entries with two character lists.
  for (int32_t s = 0; s < kGmStageCount; ++s) EXPECT_LE(stageLoadPaths(s, 0, 1).size(), 128u) << s;
}

TEST(StageLists, KeyboardChangesOneEntryAndAddOnlyBelow18) {
  for (int32_t s = 0; s < kGmStageCount; ++s) {
    const auto pad = stageLoadPaths(s, 0, 1, 1, false);
    const auto kbd = stageLoadPaths(s, 0, 1, 1, true);
    ASSERT_EQ(pad.size(), kbd.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < pad.size(); ++i)
      if (pad[i] != kbd[i]) changed.push_back(kbd[i]);
    if (s < 28)
      EXPECT_EQ(changed, std::vector<std::string>{"G_COM/GMK/VI2_GMK_T_BOARD_TEX2.KYB"}) << s;
    else
      EXPECT_TRUE(changed.empty()) << s;
    const bool add = std::find(pad.begin(), pad.end(), "G_COM/CPIT/CPIT_MAINADD.KYB") != pad.end();
    EXPECT_EQ(add, s < 18) << s;
  }
  // The keyboard's board texture is entry 24 of the input-device list.
  EXPECT_STREQ(gmLoadInputList(0, true).desc[24].path, "G_COM/GMK/VI2_GMK_T_BOARD_TEX2.KYB");
}

TEST(StageLists, LocalizedOverlays) {
  const char* codes[] = {"JP", "US", "FR", "IT", "GE", "SP"};
  for (int32_t lang = 0; lang < 6; ++lang) {
    EXPECT_EQ(std::string(gmLoadLocalizedList(0, lang).desc->path), std::string("G_COM/CPIT/CPIT_OVER_") + codes[lang] + ".KYB");
    EXPECT_EQ(std::string(gmLoadLocalizedList(28, lang).desc->path),
              std::string("G_KV1COM/CPIT/CPIT_KV1_OVER_") + codes[lang] + ".KYB");
  }
  EXPECT_STREQ(gmLoadLocalizedList(0, 9).desc->path, "G_COM/CPIT/CPIT_OVER_US.KYB");
  EXPECT_STREQ(gmLoadCommonList(28).desc[3].path, "G_KV1COM/CPIT/CPIT_KV1_OVER.KYB");
}

TEST(StageLists, SpecialStagesDifferInTheFarScenery) {
  const auto base = stageLoadPaths(19, 0, 1);
  for (int32_t s = 20; s <= 24; ++s) {
    const auto other = stageLoadPaths(s, 0, 1);
    ASSERT_EQ(other.size(), base.size());
    int differ = 0;
    for (size_t i = 0; i < base.size(); ++i) differ += base[i] != other[i];
    EXPECT_EQ(differ, 1) << s;
  }
  const auto first = stageLoadPaths(18, 0, 1);
  EXPECT_EQ(first.size(), base.size() + 2);
  EXPECT_NE(std::find(first.begin(), first.end(), "G_ZONE1/GMK/VI2_GMK_LAND_01_MDL.KYB"), first.end());
  EXPECT_EQ(gmStageLists(18).map.desc[0].onLoaded, &gmLoadOnSsMap);
  EXPECT_EQ(gmStageLists(18).map.desc[0].preRequest, &gmLoadNoPreRequest);
  EXPECT_STREQ(gmStageLists(17).models.desc[0].path, "G_ZONEF/BOSS/Vi2_BOSSF2.KYB");
}

TEST(StageLists, BossRows) {
  const int32_t want[] = {3, 7, 11, 15, 16};
  for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(gmLoadBbStage(row), want[row]);
  EXPECT_EQ(gmLoadBbStage(5), -1);
  EXPECT_EQ(gmLoadBbStart(5), nullptr);
}

TEST_F(StageLoadTest, LoadsAStageWithEveryRequestInTheFirstFrame) {
  gsLanguage = 1;
  writeStage(6, 0, 1);
  const uint16_t chars[2] = {0, 1};
  GS_TASK_HEAD* head = gmLoadStart(6, chars);
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "GM_LOAD");
  EXPECT_EQ(head->task->priority, 0x800);
  EXPECT_EQ(head->task->userA, 0x20u);
  ASSERT_EQ(gmLoadWork->count, 116);
  for (int32_t i = 0; i < gmLoadWork->count; ++i) {
    EXPECT_EQ(gmLoadWork->entries[i].state, kGmLoadRequested) << i;
    EXPECT_NE(gmLoadWork->entries[i].request, nullptr) << i;
  }
  ASSERT_TRUE(runLoader());
  EXPECT_EQ(gmLoadWork->allLoaded, 1);
  // Callbacks in list order; the partner's repeated files have rows of their own.
  EXPECT_EQ(gStageHookLog.charRows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // A stored character file keeps its name, so a reader refusing its bytes
  // (a motion its bank lacks) names it.
  ASSERT_EQ(gStageHookLog.charBuffers.size(), 10u);
  for (int32_t i = 0; i < gmLoadWork->count; ++i) {
    const GM_LOAD_ENTRY& e = gmLoadWork->entries[i];
    if (e.charList != 0 || e.index != 0) continue;
    const char* name = kyFileNameOf(gStageHookLog.charBuffers[0]);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, e.path);
    break;
  }
  GM_STAGE_ARCHIVES& a = gmStageArchives();
  EXPECT_NE(a.slot[kGmResSlotRing].data, nullptr);
  EXPECT_NE(a.slot[1774].data, nullptr);  // an enemy model file
  EXPECT_NE(a.slot[2237].data, nullptr);  // a gimmick model file
  EXPECT_NE(a.slot[22].data, nullptr);    // an effect bank, relocated
  EXPECT_EQ(static_cast<KY_ARCHIVE*>(a.slot[22].data)->mark, '!');
  EXPECT_NE(a.cockpitOver[0].data, nullptr);
  EXPECT_NE(a.cockpitOver[1].data, nullptr);
  EXPECT_NE(a.cockpitAdd.data, nullptr);
  EXPECT_NE(a.stageEnv.data, nullptr);
  EXPECT_NE(a.map[5].data, nullptr);
  EXPECT_NE(a.deco.data, nullptr);
  gmLoadEnd();
  frame();
  EXPECT_EQ(gmLoadTask, nullptr);
  EXPECT_EQ(gmLoadWork, nullptr);
}

TEST_F(StageLoadTest, MissingAndRefusedFilesCountAsLoaded) {
  StageFixtureOptions o;
  o.omit = "G_COM/ENE/VI2_ENE_HARI_MDL.KYB";
  o.corrupt = "G_COM/EFF/VI2_EFF_CMN.KYB";
  writeStage(4, 0, kNone, o);
  const uint16_t chars[2] = {0, kNone};
  plDebugCaptureBegin();
  ASSERT_NE(gmLoadStart(4, chars), nullptr);
  ASSERT_TRUE(runLoader());
  const std::string log = plDebugCaptureEnd();
  EXPECT_EQ(gmStageArchives().slot[1726].data, nullptr);
  EXPECT_EQ(gmStageArchives().slot[4].data, nullptr);
  EXPECT_NE(gmStageArchives().slot[1727].data, nullptr);
  // One line for the missing files, with the first and why; the refused
  // archive is named in the reader's own line, with its reason.
  EXPECT_NE(log.find("GM_LOAD: stage 4: 1 of " + std::to_string(gmLoadWork->count) +
                     " files missing, first G_COM/ENE/VI2_ENE_HARI_MDL.KYB (no such file)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("kyFile: "), std::string::npos) << log;
  EXPECT_NE(log.find("kyArchive: refused G_COM/EFF/VI2_EFF_CMN.KYB ("), std::string::npos) << log;
  EXPECT_EQ(log.find(" at 0x"), std::string::npos) << log;
}

TEST_F(StageLoadTest, EntriesAskAgainWhenEveryRequestIsInUse) {
  kyFileSysTerm();
  kyFileSysInit(0, 8, 8, 4);
  writeStage(3, 0, kNone);
  const uint16_t chars[2] = {0, kNone};
  ASSERT_NE(gmLoadStart(3, chars), nullptr);
  int unrequested = 0;
  for (int32_t i = 0; i < gmLoadWork->count; ++i) unrequested += gmLoadWork->entries[i].request == nullptr;
  EXPECT_EQ(unrequested, gmLoadWork->count - 8);
  ASSERT_TRUE(runLoader());
  EXPECT_NE(gmStageBossArchive(), nullptr);
}

TEST_F(StageLoadTest, BossRowLoadsTheStageModelList) {
  writeStage(7, 0, kNone);
  GS_TASK_HEAD* head = gmLoadBbStart(1);
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->task->name, "GM_LOAD_BB");
  EXPECT_EQ(gmLoadWork->count, 6);
  EXPECT_EQ(gmLoadIsFinished(), 0);
  ASSERT_TRUE(runLoader());
  // The row's boss archive is its own: the stage's block stays as it was.
  EXPECT_NE(gmStageRowBossArchive(), nullptr);
  EXPECT_EQ(gmStageBossArchive(), nullptr);
  // The rival's files land in list 2's rows.
  EXPECT_EQ(gStageHookLog.charRows, (std::vector<int32_t>{10, 11, 12, 13, 14}));
  gmLoadBbFree();
  EXPECT_EQ(gmStageRowBossArchive(), nullptr);
  EXPECT_TRUE(gStageHookLog.charBuffers.empty());
}

// A row loading the model list of the stage in play (the final zone's own
// row) keeps its files apart: the stage's boss archive, enemy slots and
// character files stay through the row's load and release.
TEST_F(StageLoadTest, ABossRowLeavesTheStagesOwnFilesAlone) {
  writeStage(16, 0, kNone);
  const uint16_t chars[2] = {0, kNone};
  ASSERT_NE(gmLoadStart(16, chars), nullptr);
  ASSERT_TRUE(runLoader());
  void* boss = gmStageBossArchive();
  ASSERT_NE(boss, nullptr);
  std::vector<std::pair<int32_t, void*>> enemies;
  for (int32_t i = kGmResSlotEneFirst; i <= kGmResSlotEneLast; ++i)
    if (void* d = gmStageModelArchives()[i].data) enemies.emplace_back(i, d);
  ASSERT_FALSE(enemies.empty());
  const std::vector<void*> chars0 = gStageHookLog.charBuffers;
  ASSERT_NE(gmLoadBbStart(4), nullptr);
  ASSERT_TRUE(runLoader());
  EXPECT_EQ(gmStageBossArchive(), boss);
  EXPECT_NE(gmStageRowBossArchive(), nullptr);
  EXPECT_NE(gmStageRowBossArchive(), boss);
  for (const auto& [slot, d] : enemies) EXPECT_EQ(gmStageModelArchives()[slot].data, d) << slot;
  EXPECT_EQ(gStageHookLog.charBuffers, chars0) << "the stage's rival files are not replaced";
  gmLoadBbFree();
  EXPECT_EQ(gmStageBossArchive(), boss);
  EXPECT_EQ(gmStageRowBossArchive(), nullptr);
  for (const auto& [slot, d] : enemies) EXPECT_EQ(gmStageModelArchives()[slot].data, d) << slot;
  EXPECT_EQ(gStageHookLog.charBuffers, chars0);
}

// What keeping a stage's slot files leaves behind: each file its lists keep
// under a resource slot is handed to its callback as the loader does, the
// resource sequence registers the loaded files, the stage is freed; a slot
// the registration skipped or the free left is named with its file.
std::set<std::string> slotFilesNotRegisteredOrFreed(int32_t stage) {
  const GM_LOAD_CB slotKeepers[] = {gmLoadOnRing,         gmLoadOnEffectBank,   gmLoadOnEnemyModel,
                                    gmLoadOnGimmickModel, gmLoadOnExtraTexture, gmLoadOnHeatHaze};
  const std::vector<uint8_t> archive = kybWrite({});
  std::set<std::string> faults;
  for (bool keyboard : {false, true}) {
    const uint16_t chars[2] = {0, 1};
    GM_LOAD_LIST parts[kGmLoadParts];
    gmLoadListOrder(stage, chars, 1, keyboard, parts);
    std::map<int32_t, std::string> kept;  // slot to its file
    for (const GM_LOAD_LIST& l : parts) {
      for (int32_t i = 0; i < l.count; ++i) {
        const GM_LOAD_DESC& d = l.desc[i];
        if (std::find(std::begin(slotKeepers), std::end(slotKeepers), d.onLoaded) == std::end(slotKeepers)) continue;
        GM_LOAD_ENTRY e{};
        e.desc = &d;
        std::snprintf(e.path, sizeof e.path, "%s", d.path);
        e.size = uint32_t(archive.size());
        e.buffer = kyHeapAlloc(e.size, 0);
        std::memcpy(e.buffer, archive.data(), archive.size());
        d.onLoaded(&e);
        if (e.buffer) kyHeapFree(e.buffer);  // refused: the loader's step frees it
        kept[d.param] = d.path;
      }
    }
    gmResRegisterLoaded();
    for (const auto& [slot, path] : kept) {
      const GM_RES_SLOT* rs = gmResSlot(slot);
      if (!gmStageModelArchives()[slot].data || !rs || rs->data != gmStageModelArchives()[slot].data)
        faults.insert(path + " in slot " + std::to_string(slot) + " is not registered");
    }
    gmLoadFreeCommon();
    gmLoadFreeStage();
    for (const auto& [slot, path] : kept) {
      GM_LOADED_BLOCK& b = gmStageModelArchives()[slot];
      if (!b.data) continue;
      faults.insert(path + " in slot " + std::to_string(slot) + " is not freed");
      kyFileNoteGone(b.data);
      kyHeapFree(b.data);
      b = GM_LOADED_BLOCK{};
    }
  }
  return faults;
}

// A file kept outside the ranges the stage's free and the resource
// sequence walk (an enemy kind whose set was placed past the enemies' last
// slot, say) would stay allocated after every stage, and its kind would draw
// untextured and still: every slot the lists name lies inside them.
TEST_F(StageLoadTest, EverySlotTheListsNameIsRegisteredAndFreed) {
  std::string faults;
  for (int32_t stage = 0; stage < kGmStageCount; ++stage) {
    for (const std::string& f : slotFilesNotRegisteredOrFreed(stage)) faults += "stage " + std::to_string(stage) + ": " + f + "\n";
  }
  EXPECT_EQ(faults, "");
  // The check itself: a kind's set one past the enemies' range is named.
  static constexpr GM_LOAD_DESC kPast[] = {
      {"G_COM/ENE/NEW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmResSlotEneLast + 1},
  };
  GM_STAGE_LISTS lists = gmStageLists(0);
  lists.models = GM_LOAD_LIST{kPast, 1};
  gmStageListsReplace(0, &lists);
  EXPECT_EQ(slotFilesNotRegisteredOrFreed(0),
            (std::set<std::string>{"G_COM/ENE/NEW_MDL.KYB in slot 1811 is not registered",
                                   "G_COM/ENE/NEW_MDL.KYB in slot 1811 is not freed"}));
  gmStageListsReplace(0, nullptr);
}

TEST_F(StageLoadTest, PathsAreFoundWhateverTheirCase) {
  StageFixtureOptions o;
  o.omit = "G_ZONEF/BOSS/Vi2_BOSSF2.KYB";
  writeStage(17, 0, kNone, o);
  folder.write("G_ZONEF/BOSS/VI2_BOSSF2.KYB", kybWrite({}));
  const uint16_t chars[2] = {0, kNone};
  ASSERT_NE(gmLoadStart(17, chars), nullptr);
  ASSERT_TRUE(runLoader());
  EXPECT_NE(gmStageBossArchive(), nullptr);
}

TEST_F(StageLoadTest, MapArchivePublishesItsMembersAndPairs) {
  KybArchive map;
  for (int i = 0; i < 15; ++i) map.members.push_back({.name = "F" + std::to_string(i), .data = {uint8_t(i), 0, 0, 0}});
  folder.write("MAP0.KYB", kybWrite(map));
  static const GM_LOAD_DESC kMap[] = {{"MAP0.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0}};
  static const GM_STAGE_LISTS kLists{{kMap, 1}, {}, {}, {}, {}, {}};
  gmStageListsReplace(0, &kLists);
  const uint16_t chars[2] = {kNone, kNone};
  ASSERT_NE(gmLoadStart(0, chars), nullptr);
  ASSERT_TRUE(runLoader());
  GM_STAGE_ARCHIVES& a = gmStageArchives();
  for (int i = 0; i < kGmMapFiles; ++i) EXPECT_EQ(*static_cast<uint8_t*>(a.mapFiles[i]), i);
  EXPECT_EQ(*static_cast<uint8_t*>(a.mapPairs[0][0]), 11);
  EXPECT_EQ(*static_cast<uint8_t*>(a.mapPairs[1][1]), 14);
  EXPECT_EQ(a.mapPairs[2][0], nullptr);  // 17 members needed
  EXPECT_EQ(a.mapPairs[4][1], nullptr);
}

TEST_F(StageLoadTest, AnOverlayFreesTheBufferItReplaces) {
  const std::vector<uint8_t> bytes = kybWrite({.members = {{.name = "A", .data = {1, 2, 3, 4}}}});
  static const GM_LOAD_DESC kOver = {"OVER.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 0};
  const int32_t before = kyHeapBlocksInUse();
  for (int i = 0; i < 2; ++i) {
    GM_LOAD_ENTRY e{};
    e.desc = &kOver;
    e.size = uint32_t(bytes.size());
    e.buffer = kyHeapAlloc(e.size, 0);
    std::memcpy(e.buffer, bytes.data(), bytes.size());
    gmLoadOnCockpitOver(&e);
    EXPECT_EQ(e.buffer, nullptr);
    EXPECT_EQ(kyHeapBlocksInUse(), before + 1);
  }
}

}  // namespace
}  // namespace gmtest
