// The world map's data side: the archives and their catalogue, the texture
// lists, the stage rules, the start stage, the notices, the panel names and
// the sound object, loaded the way the map loads them (the file loader over
// a data folder, the sound system over the recording audio engine).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/gsSnd.h"
#include "framework/kySound.h"
#include "frontend/worldmap/dmPlayerPanelName.h"
#include "frontend/worldmap/dmWorldMapNotice.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "frontend/worldmap/dmWorldMapSound.h"
#include "graphics/qxTexture.h"
#include "platform/plDebug.h"
#include "shell/gsUser.h"
#include "tests/frontend/dmWorldMapTestSupport.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "ui/dmMsgBox.h"

namespace {

using maptest::gProgress;

class WorldMapData : public maptest::MapFrame {};

std::string pathOf(int n) {
  char p[kDmWorldMapPathMax];
  dmWorldMapArchivePath(n, p);
  return p;
}

// The {archive, entry} a resource's bytes name.
std::pair<int, int> markerOf(const void* data) {
  const auto* b = static_cast<const uint8_t*>(data);
  if (!b || b[0] != 'M') return {-1, -1};
  return {b[1], b[2] | b[3] << 8};
}

TEST_F(WorldMapData, ArchiveNamesFollowTheDeviceAndTheLanguage) {
  EXPECT_EQ(pathOf(0), "DEMO/WORLDMAP/D_WORLDMAP.KYB");
  playerOneOn(1);
  EXPECT_EQ(pathOf(0), "DEMO/WORLDMAP/D_WORLDMAP_1.KYB");
  const char* suffixes[6] = {"_JP", "_US", "_FR", "_IT", "_GE", "_SP"};
  for (int lang = 0; lang < 6; ++lang) {
    gsLanguage = lang;
    const std::string s = suffixes[lang];
    EXPECT_EQ(pathOf(1), "DEMO/WORLDMAP/D_WORLDMAP" + s + ".KYB");
    EXPECT_EQ(pathOf(6), "DEMO/MENU_CMN/D_MENU_CMN" + s + ".KYB");
    EXPECT_EQ(pathOf(9), "DEMO/WORLDMAP/D_KV1_WORLDMAP" + s + ".KYB");
  }
  gsLanguage = 6;  // no such language: no language rows
  EXPECT_EQ(pathOf(1), "");
  EXPECT_EQ(pathOf(9), "");
  EXPECT_EQ(pathOf(7), "G_COM/CPIT/CPIT_MAIN.KYB");
  EXPECT_EQ(pathOf(12), "");
}

TEST_F(WorldMapData, TheKeyboardPlayerLoadsTheKeyboardMapAndTheCatalogueReachesItsEntries) {
  playerOneOn(1);
  writeArchives();
  dmWorldMapAssets assets;
  EXPECT_EQ(assets.Resource(0), nullptr);  // not started
  ASSERT_NO_FATAL_FAILURE(loadAssets(assets));
  EXPECT_STREQ(assets.ArchivePath(0), "DEMO/WORLDMAP/D_WORLDMAP_1.KYB");
  EXPECT_EQ(assets.Task(), nullptr);  // unbound once ready

  for (int n = 0; n < kDmWorldMapArchiveCount; ++n) {
    ASSERT_NE(assets.Resource(n), nullptr) << n;
    EXPECT_EQ(assets.Resource(n), assets.Archive(n).Data()) << n;
  }
  struct Row {
    int id, archive, entry;
  };
  for (const Row& r : {Row{58, 0, 39}, Row{71, 0, 41}, Row{134, 2, 3}, Row{135, 2, 5}, Row{136, 2, 4}, Row{233, 8, 26},
                       Row{237, 10, 3}, Row{34, 0, 4}, Row{144, 8, 2}, Row{238, 10, 4}})
    EXPECT_EQ(markerOf(assets.Resource(r.id)), std::make_pair(r.archive, r.entry)) << "id " << r.id;
  EXPECT_EQ(assets.Resource(239), nullptr);
  EXPECT_EQ(assets.Resource(-1), nullptr);

  assets.Release();
  EXPECT_TRUE(assets.IsReleased());
  EXPECT_EQ(assets.Resource(58), nullptr);
}

TEST_F(WorldMapData, AMissingOrBrokenArchiveIsSettledAndItsRowsAreNull) {
  writeArchives({8});
  writeFile(pathOf(10), {'#', 'K', 'Y', 'B', 1, 2, 3});  // refused
  plDebugCaptureBegin();
  dmWorldMapAssets assets;
  ASSERT_NO_FATAL_FAILURE(loadAssets(assets));
  for (int i = 0; i < 30; ++i) frame();
  const std::string said = plDebugCaptureEnd();
  for (const char* path : {"DEMO/WORLDMAP/D_KV1_WORLDMAP.KYB", "DEMO/WORLDMAP/D_KV1_WORLDMAP_EFCT.KYB"}) {
    const std::string line = std::string("dmWorldMapAssets: ") + path;
    const size_t at = said.find(line);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said once";
  }
  for (int id : {8, 10, 144, 233, 33, 237}) EXPECT_EQ(assets.Resource(id), nullptr) << id;
  EXPECT_EQ(markerOf(assets.Resource(58)), std::make_pair(0, 39));

  // The texture lists go on without the lists of those archives.
  dmWorldMapTexLists lists;
  ASSERT_NO_FATAL_FAILURE(loadLists(assets, lists));
  EXPECT_EQ(lists.TexList(7), nullptr);   // resource 27: archive 8
  EXPECT_EQ(lists.TexList(12), nullptr);  // resource 33: archive 10
  EXPECT_NE(lists.TexList(0), nullptr);
  ASSERT_NO_FATAL_FAILURE(unload(assets, lists));
}

TEST_F(WorldMapData, TextureListsComeFromTheirResourcesTheLastOneAfterTheRest) {
  writeArchives();
  dmWorldMapAssets assets;
  ASSERT_NO_FATAL_FAILURE(loadAssets(assets));
  dmWorldMapTexLists lists;
  lists.SetAssets(&assets);
  ASSERT_EQ(lists.Start(), 1);
  EXPECT_EQ(lists.Start(), 0);  // alive
  bool lastWaited = false;
  ASSERT_TRUE(frameUntil(
      [&] {
        bool firstAll = true;
        for (int n = 0; n < 12; ++n) firstAll = firstAll && lists.List(n).IsReady();
        if (!firstAll && lists.List(12).IsReleased()) lastWaited = true;
        if (!firstAll) {
          EXPECT_TRUE(lists.List(12).IsReleased()) << "list 12 waits for lists 0 to 11";
        }
        return lists.IsReady();
      },
      400));
  EXPECT_TRUE(lastWaited);
  // The fixture gives list n a bundle of n + 1 textures.
  for (int n = 0; n < kDmWorldMapTexListCount; ++n) {
    ASSERT_NE(lists.TexList(n), nullptr) << n;
    EXPECT_EQ(lists.TexList(n)->count, n + 1) << n;
  }
  ASSERT_NO_FATAL_FAILURE(unload(assets, lists));
  EXPECT_EQ(lists.TexList(0), nullptr);
}

// --- rules ---

TEST_F(WorldMapData, StagesOpenClearedAndMarkedInBothRecords) {
  // Stage 31 is always open; 28 to 30 need bits 31, 30, 29 in both records.
  maptest::openBoth(0);
  EXPECT_TRUE(dmStageOpenBoth(31));
  for (int s : {28, 29, 30, 0, 5, 32, 40, -1}) EXPECT_FALSE(dmStageOpenBoth(s)) << s;
  gProgress.open[0] = 1u << 31 | 1u << 30 | 1u << 29 | 1u << 5;
  EXPECT_FALSE(dmStageOpenBoth(28));  // the peer lacks it
  gProgress.open[1] = gProgress.open[0];
  for (int s : {28, 29, 30, 5}) EXPECT_TRUE(dmStageOpenBoth(s)) << s;
  maptest::openBoth(1u << 28);  // bit 28 is stage 31's, open anyway
  EXPECT_FALSE(dmStageOpenBoth(28));

  gProgress.cleared[0] = gProgress.cleared[1] = 1u << 30 | 1u << 2;
  EXPECT_TRUE(dmStageClearedBoth(29));
  EXPECT_TRUE(dmStageClearedBoth(2));
  EXPECT_FALSE(dmStageClearedBoth(30));
  EXPECT_FALSE(dmStageClearedBoth(32));
  gProgress.cleared[1] = 0;
  EXPECT_FALSE(dmStageClearedBoth(2));

  gProgress.marked[0] = gProgress.marked[1] = 1u << 4;
  EXPECT_TRUE(dmStageMarkedBoth(4));
  EXPECT_FALSE(dmStageMarkedBoth(5));
  EXPECT_TRUE(dmStageMarkedBoth(32));
  EXPECT_TRUE(dmStageMarkedBoth(35));
}

TEST_F(WorldMapData, BoardsAndSpecialEntries) {
  for (int s = -1; s <= 36; ++s) {
    const int m = s >= 28 && s <= 31 ? 59 - s : s;
    const bool board = m >= 0 && m <= 16 && m % 4 != 3;
    EXPECT_EQ(dmStageHasBoard(s), board) << s;
  }
  gProgress.entry[0][3] = 9;
  gProgress.entry[1][5] = 9;
  gProgress.entry[0][6] = 31;  // stage 28's n'
  EXPECT_EQ(dmStageSpecialIndex(0, 9), 3);
  EXPECT_EQ(dmStageSpecialIndex(1, 9), 5);
  EXPECT_EQ(dmStageSpecialIndex(0, 28), 6);
  EXPECT_EQ(dmStageSpecialIndex(0, 4), -1);
  EXPECT_EQ(dmStageSpecialIndex(2, 9), -1);
}

TEST_F(WorldMapData, ANodeWithAPendingNoticeIsNotSelectable) {
  maptest::openBoth(1u << 0 | 1u << 4);
  EXPECT_TRUE(dmMapNodeSelectable(0));   // no notice
  EXPECT_FALSE(dmMapNodeSelectable(1));  // stage 4 open, notice 10 pending
  dmWorldMapMarkNotice(10);
  EXPECT_TRUE(dmMapNodeSelectable(1));
  EXPECT_FALSE(dmMapNodeSelectable(3));  // stage 12 closed
  EXPECT_TRUE(dmMapNodeSelectable(9));   // stage 31, always open
  EXPECT_FALSE(dmMapNodeSelectable(10));
  EXPECT_FALSE(dmMapNodeSelectable(-1));
}

TEST_F(WorldMapData, TheStartStage) {
  maptest::openBoth(1u);  // stage 18 closed
  struct Case {
    int in, out;
  };
  // No search: play mode or flags keep the normalised stage.
  for (const Case& c : {Case{20, 0}, Case{18, 0}, Case{26, 15}, Case{27, 17}, Case{32, 31}, Case{33, 31},
                        Case{34, 29}, Case{35, 28}, Case{5, 5}, Case{25, 25}})
    EXPECT_EQ(dmWorldMapStartStage(c.in), c.out) << c.in;
  maptest::openBoth(1u << 18);
  EXPECT_EQ(dmWorldMapStartStage(20), 20);
  gmGameFlags = kDmMapStartFlagA;  // one of the two flags is not enough
  EXPECT_EQ(dmWorldMapStartStage(34), 29);

  // The search: the first of 31, 30, 29, 28 open and not cleared.
  gmGameFlags = kDmMapStartFlagA | kDmMapStartFlagB;
  maptest::openBoth(1u << 31 | 1u << 30 | 1u << 29 | 0xFu);
  maptest::clearedBoth(1u << 28 | 1u << 29);  // 31 and 30 cleared
  EXPECT_EQ(dmWorldMapStartStage(34), 29);
  EXPECT_EQ(dmWorldMapStartStage(28), 29);
  maptest::clearedBoth(1u << 28 | 1u << 29 | 1u << 30);
  EXPECT_EQ(dmWorldMapStartStage(34), 28);  // only 28 (bit 31) is left
  maptest::clearedBoth(0xFu << 28);
  EXPECT_EQ(dmWorldMapStartStage(34), 29);  // none left: the normalised stage
  maptest::clearedBoth(0);
  gmOnlinePlay = 1;
  EXPECT_EQ(dmWorldMapStartStage(34), 0);
  gmOnlinePlay = 0;
  gmPlayMode = 1;
  EXPECT_EQ(dmWorldMapStartStage(34), 29);
  gmPlayMode = 0;

  // Up to 17: the next stage to play from the stage's zone on.
  maptest::clearedBoth(0x7u);  // 0, 1, 2 cleared
  EXPECT_EQ(dmWorldMapStartStage(1), 3);
  EXPECT_EQ(dmWorldMapStartStage(5), 4);
  maptest::clearedBoth(0x3FFFFu);  // all of 0 to 17: the stage stays
  EXPECT_EQ(dmWorldMapStartStage(6), 6);
}

// --- notices ---

TEST_F(WorldMapData, NoticesPendMarkAndOpen) {
  maptest::openBoth(1u);
  EXPECT_EQ(dmWorldMapFirstNotice(), kDmNoticeNone);
  EXPECT_FALSE(dmWorldMapNoticePending(0));
  EXPECT_FALSE(dmWorldMapNoticePending(22));

  // Stage 30 (bit 29) opens notices 1 and 2, offline only.
  maptest::openBoth(1u | 1u << 29);
  EXPECT_EQ(dmWorldMapFirstNotice(), 1);
  EXPECT_TRUE(dmWorldMapZoneNoticePending());
  gmOnlinePlay = 1;
  EXPECT_EQ(dmWorldMapFirstNotice(), kDmNoticeNone);
  gmOnlinePlay = 0;

  // Marking sets the flag in both records and in both players' save records.
  gsMainPadIndex = 0;
  gsSubPadIndex = 1;
  dmWorldMapMarkNotice(1);
  EXPECT_EQ(gProgress.flags[0] & gProgress.flags[1], 1u << 25);
  EXPECT_TRUE(gsUserTestFlag(gsUserRecordOfPad(0), 25));
  EXPECT_TRUE(gsUserTestFlag(gsUserRecordOfPad(1), 25));
  EXPECT_EQ(dmWorldMapFirstNotice(), 2);
  EXPECT_FALSE(dmWorldMapZoneNoticePending());
  gsSubPadIndex = -1;
  dmWorldMapMarkNotice(2);
  EXPECT_TRUE(gsUserTestFlag(gsUserRecordOfPad(0), 11));
  EXPECT_FALSE(gsUserTestFlag(&gsSysRecord.save.player[1], 11));

  // The table: stage, flag and message of every notice.
  struct Row {
    int notice, stage, flag, kind;
  };
  const Row rows[] = {{3, 29, 26, -1}, {4, 29, 12, 19}, {5, 28, 27, -1}, {6, 28, 13, 20}, {7, 1, 0, 11},
                      {8, 2, 1, 12},   {9, 3, 2, 13},    {10, 4, 21, -1}, {11, 4, 3, 7},   {12, 7, 4, 14},
                      {13, 11, 5, 15}, {14, 12, 22, -1}, {15, 12, 6, 8},  {16, 15, 7, 16}, {17, 16, 23, -1},
                      {18, 16, 8, 9},  {19, 17, 9, 17},  {20, 18, 24, -1}, {21, 18, 10, 10}};
  for (const Row& r : rows) {
    gProgress = maptest::Progress{};
    maptest::openBoth(1u << dmStageMirror(r.stage));
    EXPECT_TRUE(dmWorldMapNoticePending(r.notice)) << r.notice;
    EXPECT_EQ(dmWorldMapNoticeTable[r.notice].kind, r.kind) << r.notice;
    dmWorldMapMarkNotice(r.notice);
    EXPECT_EQ(gProgress.flags[0], 1u << r.flag) << r.notice;
    EXPECT_FALSE(dmWorldMapNoticePending(r.notice)) << r.notice;
  }
}

TEST_F(WorldMapData, NoticeAndHintMessagesOpenOnlyOnAnIdleBox) {
  dmMsgBox box;
  maptest::openBoth(1u | 1u << 1);  // notice 7: "WORLDMAP007"
  EXPECT_FALSE(dmWorldMapOpenNotice(&box, 22));
  EXPECT_FALSE(dmWorldMapOpenNotice(&box, 10));  // no message
  ASSERT_TRUE(dmWorldMapOpenNotice(&box, 7));
  EXPECT_EQ(box.MessageKind(), 11);
  EXPECT_NE(box.BoxTask(), nullptr);
  EXPECT_FALSE(dmWorldMapOpenNotice(&box, 7));  // busy
  EXPECT_FALSE(dmWorldMapOpenHint(&box, 0));
  box.Close();
  ASSERT_TRUE(frameUntil([&] { return box.BoxTask() == nullptr; }, 400));

  for (int k = 0; k < 3; ++k) {
    dmMsgBox hint;
    ASSERT_TRUE(dmWorldMapOpenHint(&hint, k));
    EXPECT_EQ(hint.MessageKind(), kDmHintKinds[k]);
    EXPECT_EQ(hint.selectType, 2);
  }
  dmMsgBox other;
  EXPECT_FALSE(dmWorldMapOpenHint(&other, 3));
}

// --- names ---

TEST_F(WorldMapData, PanelNames) {
  char name[kDmPanelNameSize];
  gsMainPadIndex = 0;
  gsSubPadIndex = 1;
  const char* guests[6] = {"GUEST", "GUEST", "INVIT", "OSPITE", "GAST", "INVITADO"};
  for (int lang = 0; lang < 6; ++lang) {
    gsLanguage = lang;
    dmPlayerPanelName(name, 1);
    EXPECT_STREQ(name, guests[lang]) << lang;
  }
  gProgress.persona = "Somebody";
  dmPlayerPanelName(name, 0);
  EXPECT_STREQ(name, "Somebody");
  dmPlayerPanelName(name, 3);  // no "PC CTRL" for other slots
  EXPECT_STREQ(name, "Somebody");
  // A long name from the service keeps 16 bytes and its terminator.
  gProgress.persona = std::string(40, 'x');
  std::memset(name, 0x55, sizeof name);
  dmPlayerPanelName(name, 0);
  EXPECT_EQ(std::strlen(name), 16u);
  EXPECT_EQ(name[16], '\0');
  for (int slot : {4, 45, -1}) {
    dmPlayerPanelName(name, slot);
    EXPECT_STREQ(name, "") << slot;
  }
  dmFrontSetHooks(DM_FRONT_HOOKS{});  // no online play: no name
  dmPlayerPanelName(name, 0);
  EXPECT_STREQ(name, "");
}

// --- the sound object ---

TEST_F(WorldMapData, TheSoundObjectWaitsForBothSheetsThenTakesItsBankOnItsThirdRun) {
  writeFile(kDmWorldMapEffectSheet, csbWrite({}));
  writeFile(kDmWorldMapMusicSheet, csbWrite({}));
  writeFile(kDmWorldMapMusicPackage, cpkWrite({}));
  dmWorldMapSound sound;
  ASSERT_EQ(sound.Start(), 1);
  EXPECT_EQ(sound.Start(), 0);  // not released
  EXPECT_NE(sound.Task(), nullptr);
  // Until both sheets are in, no bank slot and no sound task; the wait then
  // starts the front end's task, and the bank slot comes on the allocation
  // step's third run.
  int waited = 0, sinceTask = -1;
  ASSERT_EQ(gsSndTask(), nullptr);
  ASSERT_TRUE(frameUntil(
      [&] {
        const bool both = kySoundSystem()->loadStates[1] == kPlLoadComplete && kySoundMusicStatus() == kPlLoadComplete;
        if (!both) {
          ++waited;
          EXPECT_EQ(gsSndTask(), nullptr);
        }
        if (sinceTask >= 0) ++sinceTask;
        if (sinceTask < 0 && gsSndTask()) sinceTask = 0;
        if (sinceTask < 3) {
          EXPECT_EQ(sound.Bank(), nullptr) << sinceTask;
        }
        return sound.IsReady();
      },
      400));
  EXPECT_GT(waited, 0);
  EXPECT_EQ(sinceTask, 3);
  ASSERT_NE(sound.Bank(), nullptr);
  EXPECT_TRUE(sound.Bank()->flags & kGsSndBankAllocated);
  EXPECT_NE(gsSndTask(), nullptr);
  EXPECT_EQ(sound.Task(), nullptr);

  const size_t before = plAudioRecordSnapshot().size();
  sound.Release();
  // The release order: the music stopped, the music sheet (made after the
  // effect sheet) then the effect sheet given back, then the front end reset
  // (its cue players made anew).
  const std::vector<std::string> all = plAudioRecordSnapshot();
  std::vector<std::string> after(all.begin() + std::ptrdiff_t(before), all.end());
  auto firstOf = [&](const std::string& op, size_t from = 0) {
    for (size_t i = from; i < after.size(); ++i)
      if (after[i].rfind(op, 0) == 0) return i;
    return after.size();
  };
  const size_t stop = firstOf("playerStopNow"), sheetA = firstOf("cueSheetDestroy"),
               sheetB = firstOf("cueSheetDestroy", sheetA + 1), reset = firstOf("playerCreate");
  ASSERT_LT(sheetB, after.size());
  EXPECT_LT(stop, sheetA);
  EXPECT_LT(sheetB, reset);
  EXPECT_GT(std::stoi(after[sheetA].substr(after[sheetA].find('#') + 1)),
            std::stoi(after[sheetB].substr(after[sheetB].find('#') + 1)));
  EXPECT_TRUE(sound.IsReleased());
  EXPECT_EQ(sound.Bank(), nullptr);
  EXPECT_EQ(gsSndBankBitmap(), 0u);
  EXPECT_EQ(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], nullptr);
  EXPECT_EQ(sound.Start(), 1);  // released: it can start again
  ASSERT_TRUE(frameUntil([&] { return sound.IsReady(); }, 400));
  sound.Release();
}

TEST_F(WorldMapData, SoundFilesThatFailEndTheWait) {
  dmWorldMapSound sound;  // no sound files at all
  ASSERT_EQ(sound.Start(), 1);
  ASSERT_TRUE(frameUntil([&] { return sound.IsReady(); }, 400));
  sound.Release();
  EXPECT_TRUE(sound.IsReleased());
}

}  // namespace
