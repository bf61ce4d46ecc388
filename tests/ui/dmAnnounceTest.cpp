// The announce object: which announcements are due, the cue sheet it holds
// while it shows them, one message box per due announcement in turn drawn by
// its own late DRAW task, the lobby's matching accepting a box after 240
// shown frames, a pending invitation closing it, and everything released at
// the end. Game frames alternate with render passes as in the message box's
// own tests, over the same fixture files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/plAudio.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "tests/ui/dmSceneTestSupport.h"
#include "ui/dmAnnounce.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBox.h"

namespace {

namespace fs = std::filesystem;
using scenetest::findTask;
using scenetest::world;

// Two DRAW tasks queued around the announce's: each notes how many
// primitives had been drawn when it ran.
struct AnnounceProbe {
  uintptr_t which;
  size_t draws;
};
std::vector<AnnounceProbe> gProbes;
int probeTask(KY_TCB* task) {
  gProbes.push_back({kyDrawTaskUser(task)[0], uitest::gDraws.size()});
  return 0;
}

class Announce : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    gsPauseLevel = -1;
    for (const char* tag : {"TAG01", "TAG02", "TAG03"})
      msgFixtureStore(data.root.string(),
                      {msgFilePath(tag, kGsLangEnglish), msgFileWrite({.width = 400, .height = 60})});
    msgFixtureStore(data.root.string(), {kDmAnnounceCueSheet, csbWrite({})});

    scenetest::installWorld();
    gsSubPadIndex = -1;
    plOnlineInit();  // up and logged on
    plCallLogBegin();
    gProbes.clear();
  }

  void TearDown() override {
    plCallLogEnd();
    plOnlineShutdown();
    plOnlineSetLoggedOn(true);
    scenetest::removeWorld();
    MsgBoxFrame::TearDown();
  }

  // The probes go into the list when asked.
  void beforeListSwap() override {
    if (!probe) return;
    kyDrawTaskPush(probeTask, kDmAnnounceDrawPriority - 1, 0);
    kyDrawTaskPush(probeTask, kDmAnnounceDrawPriority + 1, 1);
  }

  const dmMsgBox* box() const { return dmAnnounceBox(dmAnnounceActive()); }
  bool showing(int kind) const { return box() && box()->IsShowing() && box()->MessageKind() == kind; }
  bool gone() const { return dmAnnounceActive() == nullptr; }

  static bool recorded(const std::string& prefix) {
    for (const std::string& l : plAudioRecordSnapshot())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  static bool flagShown(int i) {
    const int n = kDmAnnounceFirstFlag + i;
    return (world.netFlags[0] & world.netFlags[1] & (1u << n)) && gsUserTestFlag(&gsSysRecord.save.player[0], n) &&
           gsUserTestFlag(&gsSysRecord.save.player[1], n);
  }

  bool probe = false;
};

TEST_F(Announce, DueOnlyWhenOpenUnshownLoggedOnAndNotMatching) {
  struct Case {
    const char* name;
    uint32_t openOwn, openPeer;
    uint32_t flags;  // both records
    int matching;
    bool loggedOn;
    int due[3];
  };
  const uint32_t all = 0xF;
  const Case cases[] = {
      {"all open", all, all, 0, 0, true, {1, 1, 1}},
      {"stage 2 open for one only", all, 0xB, 0, 0, true, {1, 0, 1}},
      {"only stage 0 open", 1, 1, 0, 0, true, {0, 0, 0}},
      {"flag 16 shown", all, all, 1u << 16, 0, true, {1, 0, 1}},
      {"lobby matching", all, all, 0, 1, true, {0, 0, 0}},
      {"not logged on", all, all, 0, 0, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    world.openMask[0] = c.openOwn;
    world.openMask[1] = c.openPeer;
    world.netFlags[0] = world.netFlags[1] = c.flags;
    world.matching = c.matching;
    plOnlineSetLoggedOn(c.loggedOn);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dmAnnounceIsDue(i), c.due[i]) << c.name << " " << i;
  }
  // A flag set in one record only does not count as shown.
  plOnlineSetLoggedOn(true);
  world.matching = 0;
  world.netFlags[0] = 1u << 15;
  world.netFlags[1] = 0;
  EXPECT_EQ(dmAnnounceIsDue(0), 1);
  EXPECT_EQ(dmAnnounceIsDue(3), 0);
  EXPECT_EQ(dmAnnounceIsDue(-1), 0);
}

TEST_F(Announce, NothingDueEndsAtOnceWithoutLoadingAnything) {
  // Offline and not logged on.
  plOnlineShutdown();
  world.openMask[0] = world.openMask[1] = 0xF;
  dmAnnounce* a = dmAnnounceCreate(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(dmAnnounceActive(), a);
  KY_TCB* task = findTask("Announce");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0);
  step();
  step();
  EXPECT_TRUE(gone());
  EXPECT_EQ(findTask("Announce"), nullptr);
  const std::vector<std::string> calls = plCallLogSnapshot();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "plOnlineLoggedOn"), calls.end());
  EXPECT_FALSE(recorded("cueSheetLoad"));
  EXPECT_EQ(findTask("GS_SND_MAIN"), nullptr);
}

TEST_F(Announce, ShowsEachDueAnnouncementInTurnAndReleasesEverything) {
  world.openMask[0] = world.openMask[1] = 0x7;  // stages 1 and 2: announcements 0 and 1
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  ASSERT_TRUE(stepUntil([&] { return showing(kDmAnnounceFirstKind); }));
  // The effect cue sheet in slot 1, and the sound front end's task.
  EXPECT_TRUE(recorded(std::string("cueSheetLoad #")));
  bool pathSeen = false;
  for (const std::string& l : plAudioRecordSnapshot())
    if (l.rfind("cueSheetLoad", 0) == 0 && l.find(kDmAnnounceCueSheet) != std::string::npos) pathSeen = true;
  EXPECT_TRUE(pathSeen);
  EXPECT_NE(kySoundSystem()->cueSheets[kDmAnnounceCueSheetSlot], nullptr);
  EXPECT_NE(findTask("GS_SND_MAIN"), nullptr);
  EXPECT_EQ(box()->drawKey, static_cast<int32_t>(kDmAnnounceDrawKey));
  // Marked before it opened; the second not yet.
  EXPECT_TRUE(flagShown(0));
  EXPECT_FALSE(flagShown(1));

  // The box's key is run by the announce's own DRAW task, between priorities
  // 0xFFFD and 0xFFFF, on an opaque black clear colour.
  probe = true;
  kyRenderClearColorSet(KY_COLOR_BYTES{1, 2, 3, 4});
  step();
  probe = false;
  ASSERT_EQ(gProbes.size(), 2u);
  EXPECT_EQ(gProbes[0].which, 0u);
  EXPECT_EQ(gProbes[0].draws, 0u);
  EXPECT_GT(gProbes[1].draws, 0u);
  const KY_COLOR_BYTES clear = kyRenderClearColor();
  EXPECT_EQ((std::vector<int>{clear.r, clear.g, clear.b, clear.a}), (std::vector<int>{0, 0, 0, 255}));

  // OK: the box closes, then the second announcement opens in a box of its own.
  step(kPlPadA);
  ASSERT_TRUE(stepUntil([&] { return showing(kDmAnnounceFirstKind + 1); }));
  EXPECT_TRUE(flagShown(1));
  EXPECT_FALSE(flagShown(2));
  step(kPlPadA);
  ASSERT_TRUE(stepUntil([&] { return gone(); }));

  EXPECT_EQ(findTask("Announce"), nullptr);
  EXPECT_EQ(findTask("GS_SND_MAIN"), nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[kDmAnnounceCueSheetSlot], nullptr);
  EXPECT_EQ(findTask("MsgBoxMessage"), nullptr);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
  // Shown once each: a new announce object has nothing to say.
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  step();
  step();
  EXPECT_TRUE(gone());
}

TEST_F(Announce, ACueSheetThatCannotLoadDoesNotHoldTheAnnouncementsBack) {
  fs::remove(data.root / kDmAnnounceCueSheet);
  world.openMask[0] = world.openMask[1] = 0x3;
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  ASSERT_TRUE(stepUntil([&] { return showing(kDmAnnounceFirstKind); }));
  EXPECT_EQ(kySoundSystem()->loadStates[kDmAnnounceCueSheetSlot], kPlLoadError);
  step(kPlPadA);
  ASSERT_TRUE(stepUntil([&] { return gone(); }));
}

TEST_F(Announce, TheLobbysMatchingAcceptsAfter240ShownFrames) {
  world.openMask[0] = world.openMask[1] = 0x3;
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  ASSERT_TRUE(stepUntil([&] { return showing(kDmAnnounceFirstKind); }));
  world.matching = 1;
  while (box()->ShownFrames() < kDmAnnounceMatchingFrames) {
    ASSERT_FALSE(box()->IsClosing()) << box()->ShownFrames();
    step();
  }
  // Accepted as if OK was pressed: the button's own animation, then the close.
  ASSERT_TRUE(stepUntil([&] { return box() && box()->IsClosing(); }));
  EXPECT_EQ(box()->Result(), 0);
  ASSERT_TRUE(stepUntil([&] { return gone(); }));
}

TEST_F(Announce, APendingInvitationClosesTheBoxAndEndsTheRound) {
  world.openMask[0] = world.openMask[1] = 0x7;
  ASSERT_NE(dmAnnounceCreate(0), nullptr);
  ASSERT_TRUE(stepUntil([&] { return showing(kDmAnnounceFirstKind); }));
  world.invite = 1;
  step();
  ASSERT_NE(box(), nullptr);
  EXPECT_TRUE(box()->IsClosing());
  EXPECT_EQ(box()->Result(), 3);
  ASSERT_TRUE(stepUntil([&] { return gone(); }));
  // The first counts as shown; the second was never opened.
  EXPECT_TRUE(flagShown(0));
  EXPECT_FALSE(flagShown(1));
}

}  // namespace
