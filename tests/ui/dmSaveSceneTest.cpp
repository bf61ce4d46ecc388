// The save scene: announcements first, then the save-data program (real
// file work on the storage's worker thread, in a temporary folder, behind the
// saving notice), then the world map once the scene object has gone; and the
// sequencer entries the kit installs for its scenes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyTask.h"
#include "platform/plFile.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/aoSaveDataTestSupport.h"
#include "tests/ui/dmSceneTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/aoSaveData.h"
#include "ui/dmAnnounce.h"
#include "ui/dmNextStage.h"
#include "ui/dmNotice.h"
#include "ui/dmSaveScene.h"
#include "ui/dmSeqScenes.h"

namespace {

using scenetest::findTask;
using scenetest::world;

// The state of things when the world map was asked to start.
struct AtWorldMap {
  bool called = false;
  bool saved = false;
  bool fileWritten = false;
  bool announce = false;
};
AtWorldMap gAtWorldMap;
std::string gSavePath;

void onCall(const char* line) {
  if (std::string(line) != "dmWorldMapStart") return;
  const GS_SYS_SAVE& s = gsSysRecord.save;
  gAtWorldMap.called = true;
  gAtWorldMap.saved = std::memcmp(&s.mainCopy, &s.player[0], sizeof(GS_SAVE_DATA)) == 0;
  gAtWorldMap.fileWritten = std::filesystem::exists(gSavePath);
  gAtWorldMap.announce = dmAnnounceActive() != nullptr;
}

class SaveScene : public uitest::SaveFrame {
 protected:
  void SetUp() override {
    SaveFrame::SetUp();
    gSavePath = savePath;
    scenetest::installWorld();
    gsSubPadIndex = -1;
    gAtWorldMap = AtWorldMap{};
    plCallLogBegin();
    plCallLogSetObserver(onCall);
  }
  void TearDown() override {
    plCallLogSetObserver(nullptr);
    plCallLogEnd();
    SaveFrame::TearDown();
    scenetest::removeWorld();
  }
};

TEST_F(SaveScene, SavesAfterTheAnnouncementsThenStartsTheWorldMap) {
  // The main player's record changed since it was saved.
  gsUserSetFlag(&gsSysRecord.save.player[0], 5);
  gsSysRecord.save.mainSaveEnable = 1;

  scenetest::enterSeq(5);
  dmSaveScene(nullptr);
  KY_TCB* task = findTask("Save");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0);

  // The announce object first; nothing is saved while it exists.
  frame();
  EXPECT_NE(dmAnnounceActive(), nullptr);
  while (dmAnnounceActive()) {
    EXPECT_EQ(dmNoticeCurrent, nullptr);
    EXPECT_EQ(aoSaveDataIsDirty(), 1);
    frame();
  }
  // Then the save behind the saving notice; the storage's worker does real
  // file work, so this waits in wall-clock time too (never sleeping).
  bool noticeSeen = false;
  testwait::stepUntil([&] { return world.worldMapStarts != 0; }, [&] {
    if (dmNoticeCurrent) noticeSeen = true;
    frame();
    std::this_thread::yield();
  });
  ASSERT_EQ(world.worldMapStarts, 1);
  EXPECT_TRUE(noticeSeen);
  EXPECT_TRUE(gAtWorldMap.saved);
  EXPECT_TRUE(gAtWorldMap.fileWritten);
  EXPECT_FALSE(gAtWorldMap.announce);
  // The scene has gone, and nothing further happens.
  EXPECT_EQ(findTask("Save"), nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(world.worldMapStarts, 1);
}

// Without the message box's files (and without the saving message) the
// saving notice cannot show: the save is written all the same, and the
// world map follows.
TEST_F(SaveScene, WithoutTheMessageBoxFilesTheSaveIsStillWritten) {
  for (const MsgFixtureFile& f : msgBoxFixtureFiles()) std::filesystem::remove(cwd.path() + "/" + f.path);
  std::filesystem::remove(cwd.path() + "/" + msgFilePath("SAVING", gsLanguage));
  gsUserSetFlag(&gsSysRecord.save.player[0], 5);
  gsSysRecord.save.mainSaveEnable = 1;
  scenetest::enterSeq(5);
  dmSaveScene(nullptr);
  testwait::stepUntil([&] { return world.worldMapStarts != 0; }, [&] {
    frame();
    std::this_thread::yield();
  });
  ASSERT_EQ(world.worldMapStarts, 1) << "the save scene never ended";
  EXPECT_TRUE(gAtWorldMap.saved);
  EXPECT_TRUE(gAtWorldMap.fileWritten);
  EXPECT_EQ(findTask("Save"), nullptr);
}

TEST_F(SaveScene, WithNothingToSaveTheWorldMapFollowsAtOnce) {
  scenetest::enterSeq(5);
  dmSaveScene(nullptr);
  ASSERT_TRUE(frameUntil([] { return world.worldMapStarts > 0; }, 10));
  EXPECT_EQ(world.worldMapStarts, 1);
  EXPECT_EQ(dmNoticeCurrent, nullptr);
  EXPECT_FALSE(std::filesystem::exists(gSavePath));
}

// With the task pool full the scene cannot be made: it says so and the
// world map follows at once, so the sequence does not stop on a black screen.
TEST_F(SaveScene, WithNoRoomForTheSceneTheWorldMapFollows) {
  gsUserSetFlag(&gsSysRecord.save.player[0], 5);
  gsSysRecord.save.mainSaveEnable = 1;
  scenetest::enterSeq(5);
  std::vector<KY_TCB*> taken;
  while (KY_TCB* t = kyTaskCreate(kyDefaultTaskManager, [](KY_TCB*) { return 0; }, nullptr, 1, 0, 0, "FILL"))
    taken.push_back(t);
  dmSaveScene(nullptr);
  for (KY_TCB* t : taken) kyTaskEnd(t);
  EXPECT_EQ(world.worldMapStarts, 1);
  EXPECT_EQ(findTask("Save"), nullptr);
  EXPECT_FALSE(gAtWorldMap.saved);
}

TEST_F(SaveScene, TheKitInstallsItsSequenceEntries) {
  gsSeqResetCreates();
  dmSeqScenesInstall();
  EXPECT_EQ(gsSeqTable[5].create, &dmSaveScene);
  EXPECT_EQ(gsSeqTable[14].create, &dmNextStageScene);
  gsSeqResetCreates();
}

}  // namespace
