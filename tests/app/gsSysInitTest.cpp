/*
 * Boots the start-up scene inside the test process, one hand-driven frame at a time, and checks
 * which calls its steps make, in which frame and in which order. The fixture brings up heap,
 * drawing, files and tasks, registers two scenes, and lets tests run frames until the second is
 * created. Each frame writes a marker into the call log, and the timing checks turn those markers
 * into frame numbers. Further down, plain tests call the settings, step-task, tag and
 * player-marking services directly. These share process-wide globals, so tests set them before
 * use, and the fixtures put many of them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyTxb.h"
#include "framework/kyDraw.h"
#include "framework/kyFile.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/flow/gmHooksFill.h"
#include "online/achievements/aoTrophy.h"
#include "online/aoSysHooks.h"
#include "online/net/aoInviteListener.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "shell/aoAsg.h"
#include "shell/gsBuiltinArchive.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysInit.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "ui/dmFade.h"
#include "ui/dmClipHolder.h"
#include "ui/dmFixLoad.h"
#include "ui/dmLayout.h"
#include "ui/dmSysHooks.h"

namespace fs = std::filesystem;

namespace {

// Number of the frame being run, raised by the fixture's frame(). It is at file scope because
// makerLogo is registered as a plain function and has no access to the fixture.
int gFrame = 0;
// Frame in which the maker logo scene was created. -1 means not yet, and the boot loops run while
// it is negative.
int gMakerLogoFrame = -1;

// Registered as the create function of the scene that follows the boot. Recording the frame ends
// the boot loops, and the log entry closes the expected call order.
void makerLogo(void*) {
  gMakerLogoFrame = gFrame;
  plCallLog("dmMakerLogo");
}

// The game thread's frame as the program runs it (swap, file loader, tasks),
// with the render thread's pass for the list the swap closed in between.
class SysInit : public ::testing::Test {
 protected:
  // The heap comes up first and is taken down last, so TearDown can count what was left in it.
  // Hooks and scene creates are in place before the system and sequencer tasks exist, and
  // therefore before any frame can use them.
  void SetUp() override {
    plDataRootSet(cwd.path().c_str());
    ASSERT_EQ(kyHeapInit(32u << 20), 1);
    ASSERT_EQ(kyDrawMemInit(0x4000, 0x4000, 0x4000), 1);
    kyDrawRingReset();
    kyFileSysInit(0, 128, 128, 4);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    kyDataRelocateReset();
    // The three fillers write into one record, which is handed over only when all of them have
    // added their part.
    GS_SYS_HOOKS hooks{};
    dmSysHooksFill(&hooks);
    aoSysHooksFill(&hooks);
    gmSysHooksFill(&hooks);
    gsSysSetHooks(hooks);
    gsSeqResetCreates();
    gsSeqSetCreate(kGsSceneSysInit, gsSysInitScene);
    gsSeqSetCreate(kGsSceneMakerLogo, makerLogo);
    sysTask = gsTaskSysCreate();
    ASSERT_NE(sysTask, nullptr);
    ASSERT_NE(gsSeqTaskCreate(), nullptr);
    gFrame = 0;
    gMakerLogoFrame = -1;
    // Both recordings start last, so nothing that the set-up itself logs shows up in a test's
    // expected list.
    plDebugCaptureBegin();
    plCallLogBegin();
  }

  // Runs after every test, including the one that has already called gsSysTerm. The deletes below
  // then get null, which does nothing. Everything taken from the heap has to be gone before the
  // block count is checked near the end.
  void TearDown() override {
    plCallLogEnd();
    // Appended, not assigned, because a test may already have taken a part of the text and begun a
    // new capture.
    debugText += plDebugCaptureEnd();
    gsSysInitReset();
    // The picture's texture list goes through the render requests first.
    if (DM_FIXLOAD_RES* res = dmFixLoadResource()) {
      // Each ReleaseStep is followed by a whole frame, since the render pass in it is what carries
      // the requests out. Ten rounds is a bound, so a release that never finishes cannot hang the
      // run.
      for (int i = 0; i < 10 && !res->IsReleased(); ++i) {
        res->ReleaseStep();
        frame();
      }
    }
    dmFixLoadFree();
    dmFadeEnd();
    dmLayoutPoolsFree();
    delete aoTrophyGet();
    delete aoInviteListenerGet();
    gsSysSetHooks(GS_SYS_HOOKS{});
    gsSeqResetCreates();
    kyDataRelocateReset();
    // The system task is ended as the shut-down ends it: it forgets itself,
    // so a later start-up makes a new one instead of finding this one in
    // freed memory.
    if (sysTask) kyTaskEnd(sysTask->task);
    sysTask = nullptr;
    kyTaskManagerDestroy(kyDefaultTaskManager);
    kyFileSysTerm();
    kyDrawMemTerm();
    // Leak check for each test of this fixture: a block still in use here was not given back by
    // the boot, the test or the steps above.
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
    // The budget is not tied to the fixture's life. Without this, the 8 KB set by the slow-read
    // test would carry over into the next tests.
    plFileSetStepBudget(8u << 20);
    plDataRootSet(nullptr);
  }

  // The marker is logged before any work, so whatever follows counts to this frame. What a task
  // requests in frame n sits in a list closed by the swap of frame n+1, so the render pass carries
  // it out there, ahead of that frame's tasks.
  void frame() {
    ++gFrame;
    plCallLog("frame " + std::to_string(gFrame));
    kyDrawListSwap();
    if (renderPasses) {
      kyDrawListAcquire();
      kyRenderRequestsRun();
    }
    kyFileUpdate();
    kyTaskManagerRun(kyDefaultTaskManager);
  }

  // Runs frames until the maker logo was created; false after limit frames.
  bool bootToMakerLogo(int limit = 200) {
    // gMakerLogoFrame is not reset here, so a call made after the logo was created runs no frame
    // and returns true at once.
    for (int i = 0; i < limit && gMakerLogoFrame < 0; ++i) frame();
    return gMakerLogoFrame >= 0;
  }

  // Writes below the temporary folder that SetUp made the data root, creating the folders in
  // between and replacing an existing file.
  void writeFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
    fs::create_directories((fs::path(cwd.path()) / rel).parent_path());
    std::ofstream(fs::path(cwd.path()) / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Has to be called before the first frame, as the boot looks for both archives on its own. A
  // larger fixLoadBytes only lengthens the second archive, and with it the time its read takes.
  void writeArchives(size_t fixLoadBytes = 64) {
    writeFile(kGsShaderArchivePath, kybWrite({.members = {{.name = "A.VSH", .data = {1, 2, 3}}}}));
    // The picture's layout and bundle, with a filler member for big files.
    writeFile(kDmFixLoadArchivePath,
              clipArchiveWrite({.name = "D_FIXLOAD", .fillerBytes = static_cast<uint32_t>(fixLoadBytes)}));
  }

  // The recorded calls split into frames: call -> first frame it happened in.
  static std::map<std::string, int> framesOf(const std::vector<std::string>& log) {
    // emplace keeps the first entry, so a call logged in frames 4 and 9 maps to 4. Calls ahead of
    // any marker map to 0. Looking up a call that was never logged with [] also yields 0, so a
    // missing call shows up as a wrong frame number.
    std::map<std::string, int> at;
    int f = 0;
    for (const std::string& line : log) {
      if (line.rfind("frame ", 0) == 0) {
        // Skips the six characters of "frame ", so "frame 12" gives 12.
        f = std::stoi(line.substr(6));
      } else {
        at.emplace(line, f);
      }
    }
    return at;
  }
  // Drops the frame markers and keeps order and repeats, for tests that compare the whole sequence
  // of calls.
  static std::vector<std::string> callsOnly(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.rfind("frame ", 0) != 0) out.push_back(line);
    return out;
  }

  ScopedTempCwd cwd;
  // While false, frame() still swaps the lists but carries out no render request, which holds back
  // whatever waits for one.
  bool renderPasses = true;
  std::string debugText;
  // Kept from SetUp so that TearDown can end this very task.
  GS_TASK_HEAD* sysTask = nullptr;
};

// Builds the log line of a cleared game word: the word with value 5 gives "gmClearWord(5)".
std::string word(GS_GAME_WORD w) {
  return "gmClearWord(" + std::to_string(static_cast<int>(w)) + ")";
}

TEST_F(SysInit, BootRunsTheStepsInOrderAndEndsAtTheMakerLogo) {
  writeArchives();
  ASSERT_TRUE(bootToMakerLogo());
  std::vector<std::string> log = plCallLogSnapshot();

  const std::vector<std::string> expected = {
      word(kGsWordPlayerCount), word(kGsWordPlayerMark0), word(kGsWordPlayerMark1), "aoInviteListenerCreate",
      // step 1
      "dmLayoutClearGlobals", "dmLayoutPoolsCreate(512,768,256,32)", word(kGsWordInitFlag), "gsUserResetAll",
      "dmFadeSet(0,0,255,255,255,255,255,255,255,255,1)",
      // step 3
      "dmFixLoadCreate", "dmFixLoadLoadStep: request", "dmFixLoadLoadStep: ready",
      // steps 5, 6, 7, 9, 10
      word(kGsWordInitStep5), word(kGsWordInitStep6), "aoStorageInit", "dmNoticeForget", "aoTrophyCreate",
      "aoTrophyStart", "dmMakerLogo"};
  // Compares the complete list, so an additional, repeated or missing call fails as well as a
  // wrong order.
  EXPECT_EQ(callsOnly(log), expected);

  // Every step takes a frame of its own.
  std::map<std::string, int> at = framesOf(log);
  // Two anchors carry the timing. Up to the wait, step n runs at created + n. After it, step n
  // runs at ready + n - 2: step 5 at +3, step 10 at +8. The length of the read itself is thus left
  // out of the check.
  int created = at["aoInviteListenerCreate"];
  int ready = at["dmFixLoadLoadStep: ready"];
  EXPECT_EQ(at["dmLayoutPoolsCreate(512,768,256,32)"], created + 1);  // step 1
  EXPECT_EQ(at["dmFixLoadCreate"], created + 3);                      // step 3
  // Step 3 sees the resource ready one frame later, step 4 takes a frame.
  EXPECT_EQ(at[word(kGsWordInitStep5)], ready + 3);
  EXPECT_EQ(at[word(kGsWordInitStep6)], ready + 4);
  EXPECT_EQ(at["aoStorageInit"], ready + 5);
  // Two frames after step 7, because step 8 takes its frame without logging a call.
  EXPECT_EQ(at["aoTrophyCreate"], ready + 7);
  EXPECT_EQ(at["aoTrophyStart"], ready + 8);
  // Step 13 runs at ready + 11; "gsInit" ends at its next run, the scene
  // leaves in that frame and the sequencer switches in the frame after.
  EXPECT_EQ(gMakerLogoFrame, ready + 13);

  EXPECT_EQ(gsSeqState.currentNo, 2);
  EXPECT_EQ(gsSeqState.previousNo, 1);
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsRegion, 2);
  EXPECT_EQ(gsInitTask(), nullptr);
  EXPECT_EQ(gsShaderLoadState(), kGsShaderDone);
  ASSERT_NE(gsShaderArchiveBuffer(), nullptr);
  EXPECT_EQ(gsShaderArchiveBuffer()->mark, '!');
  EXPECT_TRUE(gsLayoutPoolsMade());
  EXPECT_EQ(gsMainPadIndex, -1);
  EXPECT_EQ(gsSubPadIndex, -1);
  ASSERT_NE(aoTrophyGet(), nullptr);
  EXPECT_EQ(aoTrophyGet()->state, aoTrophyTest::kIdle);
  EXPECT_TRUE(aoTrophyGet()->CurrentStep() == gm::CStepTask::StepOf(&aoTrophyTest::StepWork));
  ASSERT_NE(aoInviteListenerGet(), nullptr);
  EXPECT_NE(aoInviteListenerGet()->Task(), nullptr);
  EXPECT_EQ(dmFixLoadIsReady(dmFixLoadResource()), 1);
  // Step 1's one-frame fade from opaque white to opaque white has run out
  // and holds the screen white.
  ASSERT_NE(dmFadeTask(), nullptr);
  EXPECT_EQ(dmFadeTask()->pauseLevel, 0);
  EXPECT_EQ(dmFadeIsDone(), 1);
  const DM_FADE* fade = dmFadeRecord();
  EXPECT_EQ(fade->length, 1.0f);
  EXPECT_EQ(fade->bank[fade->bankIndex][0].color, 0xffffffffu);
}

TEST_F(SysInit, MakerLogoComesNoEarlierThanTheFrameAfterGsInitEnded) {
  writeArchives();
  int endedFrame = -1;
  bool seen = false;
  for (int i = 0; i < 200 && gMakerLogoFrame < 0; ++i) {
    frame();
    // gsInitTask() is null before the task exists as well as after it ended. Only once it has been
    // seen does null mean ended.
    if (gsInitTask()) seen = true;
    if (seen && !gsInitTask() && endedFrame < 0) endedFrame = gFrame;
    // Until "gsInit" has gone the scene must not have asked for a switch.
    if (gsInitTask()) {
      EXPECT_EQ(gsSeqState.armed, 0) << "frame " << gFrame;
    }
  }
  ASSERT_GT(endedFrame, 0);
  EXPECT_EQ(gMakerLogoFrame, endedFrame + 1);
}

TEST_F(SysInit, GsInitWaitsForTheShaderArchiveToReachTheRenderThread) {
  writeArchives();
  renderPasses = false;
  // Thirty frames let the file be read, as the Waiting state shows. Only the render thread's part
  // is then outstanding, and no number of further frames may start "gsInit" without it.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(gsShaderLoadState(), kGsShaderWaiting);
  EXPECT_EQ(gsInitTask(), nullptr);
  renderPasses = true;
  frame();  // the render pass carries the request out
  EXPECT_EQ(gsShaderLoadState(), kGsShaderDone);
  EXPECT_EQ(gsInitTask(), nullptr);  // "GS_SYS_INIT" ran before the load task this frame
  frame();
  EXPECT_NE(gsInitTask(), nullptr);
  EXPECT_TRUE(bootToMakerLogo());
}

TEST_F(SysInit, StepThreeWaitsAsLongAsTheFixedLoadingArchiveTakes) {
  // 40 KB at 8 KB per file-server step: the read spans several frames.
  writeArchives(40 * 1024);
  plFileSetStepBudget(8 * 1024);
  ASSERT_TRUE(bootToMakerLogo());
  std::map<std::string, int> at = framesOf(plCallLogSnapshot());
  // 40 KB at 8 KB a step needs five steps, hence at least five frames. The bound is a minimum
  // because the archive holds more than its filler.
  int waited = at["dmFixLoadLoadStep: ready"] - at["dmFixLoadLoadStep: request"];
  EXPECT_GE(waited, 5);
  EXPECT_EQ(at[word(kGsWordInitStep5)], at["dmFixLoadLoadStep: ready"] + 3);
}

TEST_F(SysInit, MissingArchivesDoNotHoldTheBootUp) {
  // No archive was written. The limit of 60 frames makes a boot that waits for a missing file fail
  // here.
  ASSERT_TRUE(bootToMakerLogo(60));
  EXPECT_EQ(gsShaderLoadState(), kGsShaderDone);
  EXPECT_EQ(gsShaderArchiveBuffer(), nullptr);
  // Settled says that the loading is over, whatever came of it. The null archive on the next line
  // shows that it brought nothing.
  EXPECT_EQ(dmFixLoadIsSettled(dmFixLoadResource()), 1);
  EXPECT_EQ(dmFixLoadResource()->Archive(), nullptr);
  // Takes the text recorded so far, then starts a new capture so that the end in TearDown has a
  // beginning to match.
  debugText += plDebugCaptureEnd();
  plDebugCaptureBegin();
  EXPECT_NE(debugText.find("QXSTDSHADER/SHADER.KYB could not be loaded: going on without shaders."),
            std::string::npos)
      << debugText;
  EXPECT_NE(debugText.find("DEMO/FIXLOAD/D_FIXLOAD.KYB is missing"), std::string::npos) << debugText;
}

TEST_F(SysInit, CorruptArchivesAreDroppedAndTheBootGoesOn) {
  // Both files exist and can be read; only the table inside is damaged. This takes a different
  // path from the missing files above, with a loaded buffer that has to be given back.
  std::vector<uint8_t> junk = kybWrite({.members = {{.name = "A", .data = {1}}}});
  junk[16] = 0xFF;  // entry count far past the file
  writeFile(kGsShaderArchivePath, junk);
  writeFile(kDmFixLoadArchivePath, junk);
  ASSERT_TRUE(bootToMakerLogo(60));
  EXPECT_EQ(gsShaderArchiveBuffer(), nullptr);
  EXPECT_EQ(dmFixLoadResource()->Archive(), nullptr);
  // TearDown checks that no heap block was left behind.
}

TEST_F(SysInit, SecondEntryRunsGsInitAgainWithoutReloadingShaders) {
  writeArchives();
  ASSERT_TRUE(bootToMakerLogo());
  KY_ARCHIVE* shaders = gsShaderArchiveBuffer();
  KY_ARCHIVE* builtin = gsBuiltinArchive();
  // Called directly, not through the sequencer, to enter the scene a second time while the results
  // of the first boot are still held.
  gsSysInitScene(nullptr);
  frame();
  // One frame is enough this time: the shaders are already loaded, so there is no read or render
  // pass to wait for. The unchanged pointer below confirms that the buffer was kept.
  EXPECT_NE(gsInitTask(), nullptr);
  EXPECT_EQ(gsShaderArchiveBuffer(), shaders);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(gsInitTask(), nullptr);
  EXPECT_EQ(gsBuiltinArchive(), builtin);  // relocated once per run
}

TEST_F(SysInit, BuiltInArchiveMembersAreFoundByNameAfterStepOne) {
  writeArchives();
  while (!gsBuiltinArchive() && gFrame < 50) frame();
  KY_ARCHIVE* a = gsBuiltinArchive();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mark, '!');
  EXPECT_EQ(a->count, 5u);
  for (const char* name : kGsBuiltinMemberNames) EXPECT_NE(kyArchiveFind(a, name, nullptr), nullptr) << name;
  KY_ARCHIVE_ENTRY* e = nullptr;
  const uint8_t* dds = static_cast<const uint8_t*>(kyArchiveFind(a, "WIN_A_00.DDS", &e));
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(std::memcmp(dds, "DDS ", 4), 0);
  EXPECT_EQ(e->width, 4);
  EXPECT_EQ(e->height, 4);
  // The bundle is relocated with its archive.
  const auto* txb = static_cast<const KY_TXB*>(kyArchiveFindExt(a, "TXB", nullptr, nullptr));
  ASSERT_NE(txb, nullptr);
  EXPECT_EQ(txb->mark, '!');
  // An assert, because the next line reads entry 0 of the list.
  ASSERT_EQ(kyTexBundleCount(txb), 4);
  EXPECT_STREQ(kyTexBundleList(txb)->entries.get()[0].name.get(), "WIN_A_00.DDS");
}

TEST_F(SysInit, StepOneRegistersTheLayoutAndAsgTags) {
  writeArchives();
  while (!gsBuiltinArchive() && gFrame < 50) frame();
  // SetUp cleared the relocation handlers, so a tag accepted here was registered by the boot.
  // Acceptance turns the leading '#' into '!' and leaves the other seven bytes alone.
  std::vector<uint8_t> asg = {'#', 'A', 'S', 'G', 1, 2, 3, 4};
  EXPECT_EQ(kyDataRelocate(asg.data(), static_cast<uint32_t>(asg.size())), 1);
  EXPECT_EQ(asg, (std::vector<uint8_t>{'!', 'A', 'S', 'G', 1, 2, 3, 4}));
  // Layouts go to the layout player's relocation, which refuses a damaged one.
  RegionBytes kya(kyaWrite({.objects = {{.track = 0}}, .tracks = {{.length = 10}}}));
  EXPECT_EQ(kyDataRelocate(kya.data(), kya.size()), 1);
  EXPECT_EQ(kya.data()[0], '!');
  EXPECT_NE(dmLayoutCreateObj(kya.as<DM_LAYOUT_FILE>(), 0, 0.0f), nullptr);
  RegionBytes cut(kyaWrite({.tracks = {{.length = 10}}}));
  // Four bytes short of its real size. The refusal is -1, and the mark stays '#', so the block
  // does not pass for a relocated one.
  EXPECT_EQ(kyDataRelocate(cut.data(), cut.size() - 4), -1);
  EXPECT_EQ(cut.data()[0], '#');
}

TEST_F(SysInit, TeardownReleasesInItsOrder) {
  writeArchives();
  ASSERT_TRUE(bootToMakerLogo());
  kyPadInit(kyPads, kKyPadCount);
  // Sets motors going first; otherwise the zeros checked after the teardown would prove nothing.
  kyPadVibration(-1, 1000, 2000);
  // The picture's texture list goes through the render requests first; the
  // teardown then frees the resource.
  DM_FIXLOAD_RES* picture = dmFixLoadResource();
  ASSERT_NE(picture, nullptr);
  for (int i = 0; i < 10 && !picture->IsReleased(); ++i) {
    picture->ReleaseStep();
    frame();
  }
  // Starts the log afresh, so that only the teardown's own calls are compared.
  plCallLogBegin();
  gsSysTerm();
  const std::vector<std::string> expected = {
      word(kGsWordTermCounter), "aoSyncDropChannels", "aoSyncManagerDelete",
      "aoInviteListenerDelete", "aoLobbySessionDelete", "dmNoticeDelete", "aoTrophyDelete",
      "dmKitTerm",              "aoStorageTerm",         word(kGsWordTermGlobal), "dmLayoutPoolsFree"};
  EXPECT_EQ(plCallLogSnapshot(), expected);
  // The kit lets go of what it kept for the run.
  EXPECT_EQ(dmFixLoadResource(), nullptr);
  EXPECT_EQ(dmFadeTask(), nullptr);
  for (const KY_PAD& p : kyPads) {
    EXPECT_EQ(p.vibrationOn, 0);
    EXPECT_EQ(p.leftMotor + p.rightMotor, 0);
  }
  EXPECT_EQ(aoTrophyGet(), nullptr);
  EXPECT_EQ(aoInviteListenerGet(), nullptr);
  EXPECT_FALSE(gsLayoutPoolsMade());
  gsShaderArchiveFree();
  EXPECT_EQ(gsShaderArchiveBuffer(), nullptr);
}

// --- settings ----------------------------------------------------------------

TEST(SysSettings, LanguageTableMapsTheConfigurationValue) {
  // Values 0 to 5 each have a language; 6 and -1 fall back to English. The last case gives 3,
  // which would be French, but marks it as not present, and gets English too.
  struct Case {
    int value;
    bool present;
    int32_t language;
  } cases[] = {{0, true, kGsLangEnglish}, {1, true, kGsLangGerman},  {2, true, kGsLangSpanish},
               {3, true, kGsLangFrench},  {4, true, kGsLangItalian}, {5, true, kGsLangJapanese},
               {6, true, kGsLangEnglish}, {-1, true, kGsLangEnglish}, {3, false, kGsLangEnglish}};
  for (const Case& c : cases) EXPECT_EQ(gsLanguageFromConfig(c.value, c.present), c.language) << c.value;
}

TEST(SysSettings, DefaultsReadTheLanguageFromTheUserConfiguration) {
  struct Case {
    const char* fileText;  // null: no file
    int32_t language;
  } cases[] = {
      {nullptr, kGsLangEnglish},
      {"<?xml version=\"1.0\"?><Display Language=\"3\"/>", kGsLangFrench},
      {"<?xml version=\"1.0\"?><Display Language=\"5\"/>", kGsLangJapanese},
      {"<?xml version=\"1.0\"?><Display Language=\"9\"/>", kGsLangEnglish},
      {"<?xml version=\"1.0\"?><Display Width=\"800\"/>", kGsLangEnglish},
      {"not a document", kGsLangEnglish},
  };
  for (const Case& c : cases) {
    ScopedTempCwd cwd;
    if (c.fileText) writeUserConfigText(c.fileText);
    // All of these start at values that differ from the expected ones, so a default that is not
    // written shows up.
    gsButtonDecide = gsButtonCancel = gsButtonUp = gsButtonDown = gsButtonLeft = gsButtonRight = 0;
    gsButtonLayout = 0;
    gsRegion = 0;
    gsLanguage = -1;
    gsNoticeSkip = 1;
    plDebugCaptureBegin();
    gsSysDefaults();
    plDebugCaptureEnd();
    const char* what = c.fileText ? c.fileText : "(no file)";
    EXPECT_EQ(gsLanguage, c.language) << what;
    EXPECT_EQ(gsRegion, 2) << what;
    EXPECT_EQ(gsNoticeSkip, 0) << what;
    EXPECT_EQ(gsButtonDecide, 0x1000);
    EXPECT_EQ(gsButtonCancel, 0x2000);
    // Packs four buttons into one number, a hex digit each: up 1, down 2, left 4 and right 8 give
    // 0x1 + 0x20 + 0x400 + 0x8000 = 0x8421.
    EXPECT_EQ(gsButtonUp | gsButtonDown << 4 | gsButtonLeft << 8 | gsButtonRight << 12, 0x8421);
    EXPECT_EQ(gsButtonLayout, 1);
  }
}

TEST(SysSettings, RegionChoosesTheExitCode) {
  ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  // Region 0 leaves with code 4 for scene 19. Region 1 leaves with code 1 for scene 10, unless the
  // notice is skipped, which gives code 0 and scene 2. Region 2 gives code 0 and scene 2 either
  // way.
  struct Case {
    int32_t region, noticeSkip;
    int exitCode, next;
  } cases[] = {{0, 0, 4, 19}, {1, 0, 1, 10}, {1, 1, 0, 2}, {2, 0, 0, 2}, {2, 1, 0, 2}};
  for (const Case& c : cases) {
    // Puts the sequencer by hand into scene 1, whose table entry turns the exit code into the next
    // scene. Clearing pendingNo and armed keeps one case's switch from passing for the next one's.
    gsSeqState.current = &gsSeqTable[1];
    gsSeqState.currentNo = 1;
    gsSeqState.pendingNo = -1;
    gsSeqState.armed = 0;
    gsRegion = c.region;
    gsNoticeSkip = c.noticeSkip;
    GS_TASK_HEAD* head = gsTaskCreate("GS_SYS_INIT", 0, gsSysInitWait, nullptr, 0, 0xFFFF, 0x1000, 0);
    ASSERT_NE(head, nullptr);
    gsSysInitWait(head);
    EXPECT_EQ(gsSeqState.lastExit, c.exitCode) << "region " << c.region;
    EXPECT_EQ(gsSeqState.pendingNo, c.next) << "region " << c.region;
    EXPECT_EQ(gsSeqState.armed, 1);
    // The wait function ended its own task: the main function is already replaced, although the
    // manager has not run since.
    EXPECT_EQ(head->task->main, kyTaskEndedMain());
  }
  kyTaskManagerDestroy(kyDefaultTaskManager);
}

// --- step tasks ----------------------------------------------------------------

int gEnds = 0;
// Frame counter seen by each step call, in call order, with gInitCalls as the next free index. The
// test makes six runs, so eight places are enough.
uint32_t gSeenFrames[8];
int gInitCalls = 0;
// Clears the step in its first call, which makes the next run end the task.
void stepB(GS_STEP_RECORD* rec) {
  gSeenFrames[gInitCalls++] = rec->frame;
  rec->step = nullptr;
}
// Runs for frames 0, 1 and 2, then hands over to stepB, which the next run calls.
void stepA(GS_STEP_RECORD* rec) {
  gSeenFrames[gInitCalls++] = rec->frame;
  if (rec->frame == 2) rec->step = stepB;
}

TEST(StepTask, FrameCounterRestartsOnEachStepAndANullStepEndsTheTask) {
  ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  gEnds = 0;
  gInitCalls = 0;
  KY_TCB* t = gsStepTaskCreate("step", 0, stepA, [](KY_TCB*) { return ++gEnds; });
  ASSERT_NE(t, nullptr);
  // Runs 1 to 3 call stepA with 0, 1, 2, and run 4 calls stepB with 0. Run 5 finds no step and
  // ends the task. That makes four step calls in six runs.
  for (int i = 0; i < 6; ++i) kyTaskManagerRun(kyDefaultTaskManager);
  ASSERT_EQ(gInitCalls, 4);
  EXPECT_EQ(gSeenFrames[0], 0u);
  EXPECT_EQ(gSeenFrames[1], 1u);
  EXPECT_EQ(gSeenFrames[2], 2u);
  EXPECT_EQ(gSeenFrames[3], 0u);  // stepB's first frame
  EXPECT_EQ(gEnds, 1);            // ended at the run after stepB cleared the step
  EXPECT_EQ(kyDefaultTaskManager->inUse, 0);
  kyTaskManagerDestroy(kyDefaultTaskManager);
}

TEST(StepTask, FrameCounterStopsAtItsLargestValue) {
  ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  KY_TCB* t = gsStepTaskCreate("step", 0, [](GS_STEP_RECORD*) {}, nullptr);
  ASSERT_NE(t, nullptr);
  // One below the largest value: the first run reaches 0xFFFFFFFF and the second must stay there.
  // Wrapping to 0 would look like the first frame of a step.
  gsStepRecord(t)->frame = 0xFFFFFFFEu;
  kyTaskManagerRun(kyDefaultTaskManager);
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(gsStepRecord(t)->frame, 0xFFFFFFFFu);
  kyTaskManagerDestroy(kyDefaultTaskManager);
}

// --- ASG tag -------------------------------------------------------------------

TEST(AsgTag, AcceptsOnlyUnmarkedAsgBlocks) {
  // Only a block that starts with "#ASG" gives 1 and gets its mark changed. One already marked '!'
  // gives 0, so it is not taken twice. The three-byte case has no fourth byte to compare, so the
  // size has to be checked first.
  struct Case {
    std::vector<uint8_t> bytes;
    int result;
    uint8_t mark;
  } cases[] = {
      {{'#', 'A', 'S', 'G', 9}, 1, '!'},
      {{'!', 'A', 'S', 'G', 9}, 0, '!'},
      {{'#', 'A', 'S', 'X', 9}, 0, '#'},
      {{'#', 'A', 'S'}, 0, '#'},  // shorter than its tag
  };
  for (Case& c : cases) {
    EXPECT_EQ(aoAsgCheck(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result);
    EXPECT_EQ(c.bytes[0], c.mark);
  }
}

// --- shell services --------------------------------------------------------------

class ShellServices : public ::testing::Test {
 protected:
  // Fills in the game's hooks only, with no heap, tasks or files, and gives the main player pad 0
  // and the sub player pad 1.
  void SetUp() override {
    GS_SYS_HOOKS hooks{};
    gmSysHooksFill(&hooks);
    gsSysSetHooks(hooks);
    gsUserResetAll();
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
  }
  void TearDown() override {
    gsSysSetHooks(GS_SYS_HOOKS{});
    gsMainPadIndex = gsSubPadIndex = -1;
    gmLeadPlayerFlags = 0;
    gmStageNo = 0;
    gmStagePlayerPad = 0;
    gsStageMarks[0] = gsStageMarks[1] = 0;
  }
};

TEST_F(ShellServices, StageKindIsMarkedClearedOnlyInSuperForm) {
  // The mark is bit 1 << kind: stage 16 is kind 4, so 0x10. It needs flag 0x4000, alone or with
  // others. The sub player's mark is set with pads 1 and 3 but not with -1 or 4. Stages 0, 25 and
  // -1 set nothing.
  struct Case {
    int stage;
    uint32_t flags;
    int32_t subPad;
    uint16_t mask1, mask2;
  } cases[] = {
      {3, 0x4000, 1, 0x01, 0x01},  {7, 0x4000, 1, 0x02, 0x02},   {11, 0x4000, -1, 0x04, 0},
      {15, 0x4004, 3, 0x08, 0x08}, {16, 0x4000, 4, 0x10, 0},     {17, 0x4000, 1, 0x20, 0x20},
      {0, 0x4000, 1, 0, 0},        {3, 0x0001, 1, 0, 0},         {25, 0x4000, 1, 0, 0},
      {-1, 0x4000, 1, 0, 0},
  };
  for (const Case& c : cases) {
    gsStageMarks[0] = gsStageMarks[1] = 0;
    gmStageNo = static_cast<int16_t>(c.stage);
    gmLeadPlayerFlags = c.flags;
    gsSubPadIndex = c.subPad;
    gsMarkStageKindCleared();
    EXPECT_EQ(gsStageMarks[0], c.mask1) << "stage " << c.stage;
    EXPECT_EQ(gsStageMarks[1], c.mask2) << "stage " << c.stage;
  }
  EXPECT_EQ(gsStageKind(16), 4);
  EXPECT_EQ(gsStageKind(18), 7);
}

TEST_F(ShellServices, PlayerEventCountsOncePerPendingMarkUpToFifty) {
  gmStagePlayerPad = 1;  // the sub player's pad
  // The event counts only while a mark is pending and uses it up, so the second call below changes
  // nothing.
  gmShellWords[kGsWordPlayerMark1] = 1;
  gsCountPlayerEvent();
  EXPECT_EQ(gsUserCounter(1), 1);
  EXPECT_EQ(gmShellWords[kGsWordPlayerMark1], 0);
  gsCountPlayerEvent();  // no mark: nothing
  EXPECT_EQ(gsUserCounter(1), 1);

  gmStagePlayerPad = 0;
  // Starts at the ceiling: the counter stays at 50, yet the mark is still used up.
  gsUserSetCounter(0, 50);
  gmShellWords[kGsWordPlayerMark0] = 1;
  gsCountPlayerEvent();
  EXPECT_EQ(gsUserCounter(0), 50);
  EXPECT_EQ(gmShellWords[kGsWordPlayerMark0], 0);

  // Pads 2 and up, and "none" against a missing player, never count.
  gsUserSetCounter(0, 5);
  for (int pad : {2, -1}) {
    // Main player and stage player are given the same pad, so a mere comparison would match, even
    // for -1 with -1. The mark left at 1 shows that the event was turned away before using it.
    gsMainPadIndex = pad;
    gmStagePlayerPad = static_cast<int16_t>(pad);
    gmShellWords[kGsWordPlayerMark0] = 1;
    gsCountPlayerEvent();
    EXPECT_EQ(gmShellWords[kGsWordPlayerMark0], 1) << pad;
    EXPECT_EQ(gsUserCounter(pad), 5) << pad;  // the main record, untouched
  }
  // The loop leaves this mark pending and TearDown does not touch the game words, so it is cleared
  // here for later tests.
  gmShellWords[kGsWordPlayerMark0] = 0;
}

}  // namespace
