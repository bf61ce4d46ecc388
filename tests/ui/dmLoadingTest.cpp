// The loading screen "LOADING_MAIN": its task, the eight tracks, the loop,
// the slide and the fades, the published variable with and without a slot,
// and the loading layout's resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "framework/kyRenderRequest.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"
#include "ui/dmLoading.h"

namespace {

// Backs the two load hooks that SetUp installs. Since dmLoadingStart clears it through
// loadFinishedSet, a test that wants the loading to be over has to set it to 1 after the start,
// not before.
int gFinished = 1;

// Nine tracks (0 to 8), track t showing a quad at x = 100 * t, 24 frames long.
KyaFile loadingLayout() {
  // The tracks differ in their x alone, so a quad drawn at x = 300 can only belong to track 3.
  KyaFile f;
  for (int t = 0; t < 9; ++t) {
    KyaSegment s;
    s.length = 24;
    s.left = -5, s.top = -5, s.right = 5, s.bottom = 5;
    s.transform = KyaBlock{0, {KyaChannel{0, {}}, KyaChannel{24, {{0, 0, kyaPos(100.0f * t, 50, 1)}}}}};
    f.tracks.push_back(s);
  }
  return f;
}

// Fixture that hands the screen a layout built in memory: SetUp relocates it and passes it to
// dmLoadingResUse, so no file is read. Tests then call dmLoadingStart, set gFinished and step
// frames. TearDown undoes the globals it touched, so that no scene, language, pause level or hook
// reaches the next test.
class Loading : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    uitest::layoutPoolsStart();
    // -1 holds no task, not even a fade of pause level 0.
    gsPauseLevel = -1;
    // Scene 4 gives fade mode 0; tests that need mode 1 set another scene before they start the
    // screen.
    gsSeqState.currentNo = 4;
    // A language other than 0 lets the tests tell a copied language from a zeroed field, and track
    // 8's frame from a node still at time 0.
    gsLanguage = 3;
    gFinished = 1;
    DM_KIT_HOOKS h{};
    h.loadFinished = [] { return gFinished; };
    h.loadFinishedSet = [](int v) { gFinished = v; };
    dmKitSetHooks(h);
    // The fixture owns these bytes because the resource is given a pointer into them; they have to
    // stay until TearDown has released it.
    file = std::make_unique<RegionBytes>(kyaWrite(loadingLayout()));
    // Relocation has to succeed before the bytes are used as a DM_LAYOUT_FILE below.
    ASSERT_EQ(dmLayoutRelocate(file->data(), file->size()), 1);
    dmLoadingResUse(file->as<DM_LAYOUT_FILE>(), nullptr);
  }
  void TearDown() override {
    // A test may stop while a fade is still on; it is ended and gets three frames before the
    // resource goes.
    dmFadeEnd();
    for (int i = 0; i < 3; ++i) gameFrame();
    while (!dmLoadingResIsReleased()) dmLoadingResRelease();
    // Some tests point the slot at a local variable of their own, which no longer exists here, so
    // the pointer must not outlast the test.
    dmLoadingSlot = nullptr;
    dmKitSetHooks(DM_KIT_HOOKS{});
    gsSeqState.currentNo = 0;
    gsLanguage = 0;
    gsPauseLevel = -1;
    uitest::layoutPoolsStop();
    DrawHarness::TearDown();
  }
  static KY_TCB* findTask(const char* name) { return uitest::findTask(name); }
  // What each frame shows until the task is gone.
  struct Frame {
    float anim, x, counter;
    int instances;
  };
  // Steps frames and records the screen's state after each one that leaves the task alive, so the
  // last entry is the last state before the end. A screen that never ends stops at limit entries;
  // this is why callers check for a size below 400.
  static std::vector<Frame> runToEnd(GS_TASK_HEAD* head, int limit = 400) {
    std::vector<Frame> out;
    while (findTask("LOADING_MAIN") && static_cast<int>(out.size()) < limit) {
      gameFrame();
      // The frame just run may have ended the task, and head must not be read after that.
      if (!findTask("LOADING_MAIN")) break;
      const DM_LOADING* s = dmLoadingOf(head);
      int n = 0;
      for (DM_LAYOUT_NODE* node : s->instance) n += node ? 1 : 0;
      out.push_back({s->animFrame, s->xOffset, s->counter, n});
    }
    return out;
  }
  std::unique_ptr<RegionBytes> file;
};

// No frame runs here: the test checks only what dmLoadingStart sets up at once, and ends each task
// by hand.
TEST_F(Loading, StartMakesThePausableTaskAndPublishesIt) {
  dmLoadingResUse(nullptr, nullptr);  // the slot designates the resource's variable
  ASSERT_EQ(dmLoadingSlot, dmLoadingPublished());
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = 77;
  // Set to 1 so that the 0 expected below can only come from the start itself.
  gFinished = 1;
  gsSeqState.currentNo = 13;
  GS_TASK_HEAD* head = dmLoadingStart();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(*dmLoadingSlot, head);
  EXPECT_EQ(gFinished, 0);  // cleared at the start
  EXPECT_STREQ(head->task->name, "LOADING_MAIN");
  EXPECT_EQ(head->task->priority, 8192);
  EXPECT_EQ(head->task->userA, 1024u);
  EXPECT_EQ(head->task->userB, 2u);
  EXPECT_EQ(head->pauseLevel, 0x7fff);
  EXPECT_EQ(head->destroy, nullptr);
  const DM_LOADING* s = dmLoadingOf(head);
  EXPECT_EQ(s->fadeMode, 1);
  EXPECT_EQ(s->commandMode, 1);
  EXPECT_EQ(s->commandKey, 77u);
  EXPECT_EQ(s->language, 3);
  EXPECT_EQ(s->done, 0);
  dmLayoutCommandMode = 0;

  // The fade mode follows the current scene.
  struct Case {
    int entry, mode;
  } cases[] = {{6, 1}, {7, 1}, {13, 1}, {4, 0}, {15, 0}};
  for (const Case& c : cases) {
    gsSeqState.currentNo = static_cast<int16_t>(c.entry);
    GS_TASK_HEAD* h = dmLoadingStart();
    EXPECT_EQ(dmLoadingOf(h)->fadeMode, c.mode) << c.entry;
    EXPECT_EQ(dmLoadingOf(h)->commandMode, 0);
    // dmLayoutCommandKey was left at 77 and only the mode went back to 0, so a key of 0 shows that
    // the start takes the key over in command mode alone.
    EXPECT_EQ(dmLoadingOf(h)->commandKey, 0u);
    kyTaskEnd(h->task);
  }
  kyTaskEnd(head->task);
}

TEST_F(Loading, PlaysItsTracksLoopsSixtyTwoFramesSlidesOutAndEnds) {
  GS_TASK_HEAD* published = nullptr;
  dmLoadingSlot = &published;
  GS_TASK_HEAD* head = dmLoadingStart();
  ASSERT_EQ(published, head);
  gFinished = 1;  // loading finishes at once

  gameFrame();  // step 1
  gameFrame();  // step 2: the instances and the fade-in
  const DM_LOADING* s = dmLoadingOf(head);
  // Eight instances cover nine tracks because track 4 is left out: instance 3 shows track 3, but
  // instance 4 shows track 5 and instance 7 shows track 8.
  const int32_t tracks[8] = {0, 1, 2, 3, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(s->instance[i], nullptr);
    // A throwaway node of the expected track gives the track pointer to compare with. It is
    // destroyed at once, or the node count checked at the end of the test would not be 0.
    const DM_LAYOUT_NODE* probe = dmLayoutCreate(file->as<DM_LAYOUT_FILE>(), tracks[i], 0);
    EXPECT_EQ(dmLayoutNodeTrack(s->instance[i]), dmLayoutNodeTrack(probe)) << i;
    dmLayoutDestroy(const_cast<DM_LAYOUT_NODE*>(probe));
  }
  ASSERT_NE(dmFadeTask(), nullptr);
  EXPECT_EQ(dmFadeTask()->pauseLevel, 0);  // fade mode 0
  EXPECT_EQ(dmFadeRecord()->start[3], 255.0f);
  EXPECT_EQ(dmFadeRecord()->end[3], 0.0f);
  EXPECT_EQ(dmFadeRecord()->length, 32.0f);
  // Drawn at 0x2000; track 8 shows the language's frame, instances 4 to 6 run.
  EXPECT_EQ(dmLayoutDrawPriority, 0x2000);
  // Time 3 is gsLanguage from SetUp, used as a frame number; instance 4 has advanced by one frame
  // and instance 0 stands still.
  EXPECT_EQ(s->instance[7]->time, 3.0f);
  EXPECT_EQ(s->instance[4]->time, 1.0f);
  EXPECT_EQ(s->instance[0]->time, 0.0f);

  const std::vector<Frame> frames = runToEnd(head);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(published, nullptr);  // cleared when the task ended
  // The loop begins once the fade-in has run, and lasts 62 frames (the last
  // one starts the slide); the slide lasts 34 frames of 50 pixels.
  size_t loop = 0;
  while (loop < frames.size() && frames[loop].anim == 0) ++loop;
  // With the expected numbers, entries 0 to 31 have anim 0, entries 32 to 93 are the loop with x
  // still 0, and entry 94 is the first one moved.
  size_t slide = loop;
  while (slide < frames.size() && frames[slide].x == 0) ++slide;
  EXPECT_EQ(loop, 32u);  // the fade-in has run its 32 frames
  EXPECT_EQ(slide - loop, 62u);
  // Counts changes of x rather than entries, since the screen lives on for a while after the slide
  // with x at rest. 34 steps of 50 give the final 1700.
  int slideFrames = 0;
  for (size_t i = slide; i < frames.size(); ++i)
    if (frames[i].x != frames[i - 1].x) ++slideFrames;
  EXPECT_EQ(slideFrames, 34);
  EXPECT_EQ(frames.back().x, 1700.0f);
  // The picture runs 1 to 12 and wraps.
  for (size_t i = loop; i < loop + 30; ++i) EXPECT_EQ(frames[i].anim, static_cast<float>((i - loop) % 12 + 1));
  // The instances are gone before the end.
  EXPECT_EQ(frames.back().instances, 0);
  EXPECT_EQ(dmLayoutPoolsInfo().nodesInUse, 0);
}

TEST_F(Loading, TheLoopWaitsForTheStageLoaderAndTheSlotHoldsTheScreenUntilItEnds) {
  GS_TASK_HEAD* published = nullptr;
  dmLoadingSlot = &published;
  GS_TASK_HEAD* head = dmLoadingStart();
  gFinished = 0;
  // With the loader done, the fade-in and the loop would be over after about 96 frames, so at 200
  // only the cleared flag can be holding the screen.
  for (int i = 0; i < 200; ++i) gameFrame();
  EXPECT_EQ(dmLoadingOf(head)->xOffset, 0.0f);  // still looping
  EXPECT_EQ(published, head);
  gFinished = 1;
  gameFrame();
  // The fade to white starts with the slide.
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->end[0], 255.0f);
  EXPECT_EQ(dmFadeRecord()->end[3], 255.0f);
  // The slide needs 34 frames; the bound of 80 leaves room for the end and keeps a stuck screen
  // from hanging the test.
  for (int i = 0; i < 80 && published; ++i) gameFrame();
  EXPECT_EQ(published, nullptr);
  EXPECT_EQ(findTask("LOADING_MAIN"), nullptr);
}

TEST_F(Loading, WithoutASlotTheScreenEndsItsOwnTask) {
  // SetUp's dmLoadingResUse has set the slot, so it must be cleared before the start for the
  // screen to find none.
  dmLoadingSlot = nullptr;
  GS_TASK_HEAD* head = dmLoadingStart();
  ASSERT_NE(head, nullptr);
  gFinished = 1;
  const std::vector<Frame> frames = runToEnd(head);
  EXPECT_LT(frames.size(), 400u);
  EXPECT_EQ(findTask("LOADING_MAIN"), nullptr);
  EXPECT_EQ(dmLoadingSlot, nullptr);
}

TEST_F(Loading, InTheGameItsFadesRunUnderThePause) {
  gsSeqState.currentNo = 7;
  GS_TASK_HEAD* head = dmLoadingStart();
  gFinished = 1;
  gameFrame();
  gameFrame();
  ASSERT_NE(dmFadeTask(), nullptr);
  EXPECT_EQ(dmFadeTask()->pauseLevel, 0x7fff);
  // The pause is set while the fade-in is running and stays on to the end, so the later fade has
  // to run under it too.
  gsPauseLevel = kGsPauseMenuLevel;
  const std::vector<Frame> frames = runToEnd(head);
  EXPECT_LT(frames.size(), 400u);
  EXPECT_EQ(findTask("LOADING_MAIN"), nullptr);

  // Outside the game a pause holds the fade, and the screen with it.
  gsPauseLevel = -1;
  // The first run's fade is ended and given a frame, so that the second screen starts with a fade
  // of its own.
  dmFadeEnd();
  gameFrame();
  gsSeqState.currentNo = 4;
  head = dmLoadingStart();
  gFinished = 1;
  gameFrame();
  gameFrame();
  gsPauseLevel = kGsPauseMenuLevel;
  for (int i = 0; i < 100; ++i) gameFrame();
  // 100 frames are far more than the fade-in's 32, so an animFrame of 0 means the loop is still
  // waiting for the held fade.
  EXPECT_EQ(dmLoadingOf(head)->animFrame, 0.0f);
  gsPauseLevel = -1;
  kyTaskEnd(head->task);
}

TEST_F(Loading, InCommandModeADrawTaskCarriesOutTheCopiedKey) {
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = 91;
  GS_TASK_HEAD* head = dmLoadingStart();
  dmLayoutCommandKey = 5;  // the key of the start counts
  gameFrame();
  gameFrame();
  // The two frames have already queued their draw work, so the global mode can go back before that
  // work is carried out.
  dmLayoutCommandMode = 0;
  renderAcquire();
  kyRenderFrameReset();
  kyRenderStateNewPass();
  kyRenderStateReset();
  kyDrawExecute(kKyDrawKeyFirst, 0, 0);
  std::vector<uint16_t> priorities;
  KY_TASK_MANAGER* m = kyDrawTaskManager();
  // The list's head and tail are markers and not tasks, so the walk starts after the one and stops
  // at the other.
  for (KY_TCB* t = m->head.next; t && t != &m->tail; t = t->next) {
    priorities.push_back(t->priority);
    if (t->priority == 0x8000) {
      EXPECT_EQ(kyDrawTaskUser(t)[0], 91u);
    }
  }
  kyTaskManagerReset(m);
  EXPECT_NE(std::find(priorities.begin(), priorities.end(), 0x8000), priorities.end());
  // 0x2000 is the priority the layout's nodes are drawn at otherwise; in command mode the one task
  // at 0x8000 takes their place.
  EXPECT_EQ(std::find(priorities.begin(), priorities.end(), 0x2000), priorities.end());
  kyTaskEnd(head->task);
}

// The resource read from its archive through the file loader.
class LoadingRes : public Loading {
 protected:
  // Starts from the base fixture but releases its in-memory layout, so that whatever a test finds
  // afterwards came through the file loader.
  void SetUp() override {
    Loading::SetUp();
    while (!dmLoadingResIsReleased()) dmLoadingResRelease();
    char tmpl[] = "/tmp/dmLoadingTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    plClockSetManual(true);
    plDebugCaptureBegin();
    kyFileSysInit(0, 128, 128, 4);
    // Lets the loader relocate the KYA member as it arrives, which the base fixture does by hand.
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
  }
  void TearDown() override {
    // Releasing a loaded archive takes frames and render passes between the calls, and it has to
    // be finished before the file system is shut down below.
    while (!dmLoadingResIsReleased()) {
      dmLoadingResRelease();
      gameFrame();
      renderPass();
    }
    kyFileSysTerm();
    kyDataRelocateReset();
    plDebugCaptureEnd();
    plClockSetManual(false);
    plDataRootSet(nullptr);
    std::filesystem::remove_all(root);
    Loading::TearDown();
  }
  void writeArchive(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories((root / kDmLoadingArchivePath).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load begins; an archive from an earlier call is replaced.
    std::ofstream(root / kDmLoadingArchivePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Returns the number of the load call after which the resource was ready, counted from 1, or -1
  // if it never was. Ready means settled, not successful: a missing archive gets there too, so
  // tests check the layout separately.
  static int loadSteps(int limit = 20) {
    for (int i = 1; i <= limit; ++i) {
      dmLoadingResLoad();
      if (dmLoadingResIsReady()) return i;
      kyFileUpdate();
      gameFrame();
      renderPass();
    }
    return -1;
  }
  std::filesystem::path root;
};

TEST_F(LoadingRes, TheLayoutComesFromItsArchiveAndTheSlotFollowsTheResource) {
  writeArchive(kybWrite({.members = {{.name = "LOADING.KYA", .data = kyaWrite(loadingLayout())}}}));
  EXPECT_EQ(dmLoadingSlot, nullptr);
  EXPECT_GT(loadSteps(), 0);
  ASSERT_NE(dmLoadingLayout(), nullptr);
  EXPECT_EQ(dmLoadingTexList(), nullptr);  // the archive has no textures
  EXPECT_EQ(dmLoadingSlot, dmLoadingPublished());

  GS_TASK_HEAD* head = dmLoadingStart();
  gFinished = 1;
  EXPECT_EQ(*dmLoadingPublished(), head);
  gameFrame();
  gameFrame();
  EXPECT_NE(dmLoadingOf(head)->instance[7], nullptr);
  runToEnd(head);
  // The end of the task clears the published variable, while the slot keeps pointing at it until
  // the resource is released.
  EXPECT_EQ(*dmLoadingPublished(), nullptr);

  dmLoadingResRelease();
  EXPECT_EQ(dmLoadingSlot, nullptr);
  EXPECT_EQ(dmLoadingResIsReleased(), 1);
  EXPECT_EQ(dmLoadingLayout(), nullptr);
}

TEST_F(LoadingRes, AMissingOrBrokenArchiveEndsTheLoadWithoutALayout) {
  EXPECT_GT(loadSteps(), 0);
  EXPECT_EQ(dmLoadingLayout(), nullptr);
  // The screen still runs its fades and ends.
  GS_TASK_HEAD* head = dmLoadingStart();
  gFinished = 1;
  EXPECT_LT(runToEnd(head).size(), 400u);
  EXPECT_EQ(*dmLoadingPublished(), nullptr);
  // The release lets the next load read again, this time finding 64 bytes that are no archive.
  dmLoadingResRelease();
  EXPECT_EQ(dmLoadingResIsReleased(), 1);

  writeArchive(std::vector<uint8_t>(64, 0x5a));
  EXPECT_GT(loadSteps(), 0);
  EXPECT_EQ(dmLoadingLayout(), nullptr);
  dmLoadingResRelease();
}

// The textures are those of the archive's entry 1, or of the archive
// itself when it keeps the bundle beside the layout.
TEST_F(LoadingRes, TheTexturesComeFromEntryOneOrFromTheArchiveItself) {
  const std::vector<uint8_t> bundle = txbWrite({.textures = {{.name = "a.dds"}}});
  const std::vector<uint8_t> layout = kyaWrite(loadingLayout());
  const std::vector<uint8_t> forms[] = {
      kybWrite({.members = {{.name = "LOADING.KYA", .data = layout},
                            {.name = "LOADING_TEX.KYB", .data = kybWrite({.members = {{.name = "LOADING.TXB", .data = bundle}}})}}}),
      kybWrite({.members = {{.name = "LOADING.KYA", .data = layout}, {.name = "LOADING.TXB", .data = bundle}}}),
  };
  // Frames whose render passes carry out the texture lists' requests.
  auto frameWithRequests = [] {
    kyFileUpdate();
    gameFrame();
    renderPass();
    kyRenderRequestsRun();
  };
  for (const std::vector<uint8_t>& file : forms) {
    SCOPED_TRACE(&file == &forms[0] ? "entry 1" : "the archive itself");
    writeArchive(file);
    // loadSteps would not do here, as it never runs the render requests that a texture list waits
    // for.
    for (int i = 0; i < 20 && !dmLoadingResIsReady(); ++i) {
      dmLoadingResLoad();
      frameWithRequests();
    }
    ASSERT_EQ(dmLoadingResIsReady(), 1);
    EXPECT_NE(dmLoadingLayout(), nullptr);
    EXPECT_NE(dmLoadingTexList(), nullptr);
    for (int i = 0; i < 20 && !dmLoadingResIsReleased(); ++i) {
      dmLoadingResRelease();
      frameWithRequests();
    }
    // The first form must be gone completely, or the second pass would find the resource ready
    // without reading its own archive.
    ASSERT_EQ(dmLoadingResIsReleased(), 1);
  }
}

// A texture bundle that is none (one wrong byte) starts no list: the load
// ends with the layout and without textures instead of waiting for ever.
TEST_F(LoadingRes, ABundleThatIsNoneEndsTheLoadWithoutTextures) {
  writeArchive(kybWrite({.members = {{.name = "LOADING.KYA", .data = kyaWrite(loadingLayout())},
                                     {.name = "LOADING.TXB", .data = txbWriteBroken()}}}));
  // No render requests are run in these steps, so the load can become ready only because no
  // texture list was started.
  EXPECT_GT(loadSteps(), 0);
  EXPECT_NE(dmLoadingLayout(), nullptr);
  EXPECT_EQ(dmLoadingTexList(), nullptr);
  dmLoadingResRelease();
  EXPECT_EQ(dmLoadingResIsReleased(), 1);
}

}  // namespace
