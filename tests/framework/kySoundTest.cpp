// The sound system: start-up and shut-down in the kit's order, the frame
// step through the file loader, "# LOAD CUESHEET #" for plain and bound
// loads, and loads that fail ending with the slot empty so waiters go on.
#include <regex>
#include <string>
#include <vector>

#include "tests/framework/kySoundTestSupport.h"

namespace {

// The record with object numbers blanked ("#12" -> "#").
std::vector<std::string> ops(const std::vector<std::string>& lines) {
  // Built once, on the first call. Blanking the numbers keeps the expected lists independent of
  // which numbers the objects happened to get.
  static const std::regex number("#[0-9]+");
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(std::regex_replace(l, number, "#"));
  return out;
}

// Matches a whole line with its object numbers, so callers build the line with plAudioName to tie
// it to one particular object.
bool recorded(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Task names keep 15 characters.
const std::string kLoadTask = std::string(kKySoundLoadTaskName).substr(0, 15);

TEST_F(SoundTest, StartsAndEndsInTheKitsOrder) {
  // SetUp has already started both layers. They are taken down, front end first, before recording
  // begins, so the record holds one complete start and nothing else.
  gsSndShutdown();
  kySoundTerm();
  plAudioRecordBegin();
  kySoundInit(nullptr);
  // Both sizes are computed after kySoundInit, because the expected heap lines carry them as text
  // and the first depends on the configuration in use.
  const uint32_t fsWork = plAudioFsWorkSize(kySoundSystem()->fsConfig);
  const uint32_t playersWork = plAudioPlayersWorkSize(8, 2, 48000);
  const std::vector<std::string> init = {
      "heapCreate # 6291456",
      "heapCreate # 2097152",
      "heapAlloc # kyCriWork_csb " + std::to_string(fsWork),
      "init " + std::to_string(fsWork),
      "rendererCreate # 48000 128 100 2",
      "outputCreate # silent",
      "outputSetCallback #",
      "outputStart #",
      "audioCreate # kyFramework",
      "heapAlloc # kyCriWork_strm " + std::to_string(playersWork),
  };
  // The whole list is compared, so an extra, missing or reordered call fails.
  EXPECT_EQ(ops(plAudioRecordEnd()), init);
  const PlAudioFsConfig& c = kySoundSystem()->fsConfig;
  EXPECT_EQ(std::vector<uint32_t>({c.threadModel, c.binders, c.loaders, c.groupLoaders, c.stdioHandles, c.installers,
                                   c.binds, c.openFiles, c.pathLength}),
            std::vector<uint32_t>({0, 16, 16, 2, 16, 0, 16, 16, 256}));

  // The file loader's step runs the sound system's.
  plAudioRecordBegin();
  // Called directly instead of through frame(), so the task pool does not run and the record holds
  // only what the file loader's step causes.
  kyFileUpdate();
  EXPECT_EQ(ops(plAudioRecordEnd()), (std::vector<std::string>{"serverStep", "outputStep #"}));

  // With music bound, its players get their update call while not stopped.
  writeSheet("SOUND/SNG01.CSB", {"BGM_TITLE"});
  write("SOUND/SNG01.CPK");
  loadMusic();
  frame();
  // Only player 3 is started, which is why a single playerUpdate line is expected below although
  // the music has several players.
  kySoundPlay(3, "BGM_TITLE");
  plAudioRecordBegin();
  kyFileUpdate();
  EXPECT_EQ(ops(plAudioRecordEnd()), (std::vector<std::string>{"serverStep", "outputStep #", "playerUpdate #"}));

  plAudioRecordBegin();
  kySoundTerm();
  const std::vector<std::string> term = ops(plAudioRecordEnd());
  const std::vector<std::string> order = {"audioStop #", "playerDestroy #", "unbind # id", "binderDestroy #",
                                          "audioDetach # #", "cueSheetRelease #", "cueSheetDestroy #",
                                          "audioDestroy #", "outputStop #", "outputSetCallback # none",
                                          "outputDestroy #", "term", "rendererDestroy #",
                                          "heapFree # kyCriWork_csb", "heapFree # kyCriWork_strm",
                                          "heapDestroy #"};
  // Goes through the record once and steps to the next entry of `order` when a line begins with
  // the awaited one. Other calls and repeats may lie between: of several "playerDestroy #" lines
  // the first moves `at` from 1 to 2 and the rest are passed over. `at` reaches 16 only if each
  // entry turned up in this order.
  size_t at = 0;
  for (const std::string& line : term) {
    if (at < order.size() && line.rfind(order[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, order.size()) << "stopped before " << (at < order.size() ? order[at] : "");
  // Nothing is left stepping.
  plAudioRecordBegin();
  // The file loader is still up here, so its step must make no audio call once the sound system is
  // gone.
  kyFileUpdate();
  EXPECT_TRUE(plAudioRecordEnd().empty());
  // Brought up again because TearDown shuts both layers down.
  kySoundInit(nullptr);
  gsSndInit();
}

TEST_F(SoundTest, CueSheetsLoadThroughTheirTask) {
  write("SOUND/SE.CSB", 3000);
  // Three answers of loading, then complete: the task must still be there after two frames and
  // gone after the third.
  plAudioScriptLoad("SOUND/SE.CSB", {kPlLoadLoading, kPlLoadLoading, kPlLoadLoading, kPlLoadComplete});
  kySoundCueSheetLoad("SOUND/SE.CSB", 1, 0x200);
  KY_SOUND_SYS* sys = kySoundSystem();
  KY_TCB* task = findTask(kLoadTask.c_str());
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0x200);
  EXPECT_EQ(sys->loadStates[1], kPlLoadLoading);
  // Recording starts after the load call, so the attach looked for below must come from the
  // frames, when the sheet is in.
  plAudioRecordBegin();
  frame(2);
  EXPECT_NE(findTask(kLoadTask.c_str()), nullptr);
  frame();
  EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);
  EXPECT_EQ(sys->loadStates[1], kPlLoadComplete);
  EXPECT_TRUE(recorded(plAudioRecordEnd(),
                       "audioAttach " + plAudioName(sys->audio) + " " + plAudioName(sys->cueSheets[1])));

  // The music: the slot's sheet, then its package; the wait ends when both are in.
  writeSheet("SOUND/SNG01.CSB", {"BGM_STAGE"});
  write("SOUND/SNG01.CPK");
  plAudioScriptBind("SOUND/SNG01.CPK", {kPlLoadLoading, kPlLoadLoading, kPlLoadComplete});
  loadMusic();
  GS_SND_REQUEST request{1, 0, 7};
  EXPECT_EQ(gsSndRequestDone(&request), 0);
  plAudioRecordBegin();
  frame();
  EXPECT_EQ(gsSndRequestDone(&request), 0);
  // No player is made while the package is still loading, even though a frame has passed.
  EXPECT_EQ(sys->players[0], nullptr);
  frame();
  EXPECT_EQ(gsSndRequestDone(&request), 1);
  // Finishing the wait clears the request, including the 7 it was given.
  EXPECT_EQ(request.pending + request.marked + request.extra, 0u);
  const std::vector<std::string> log = plAudioRecordEnd();
  EXPECT_TRUE(recorded(log, "cueSheetSetStreamBinder " + plAudioName(sys->cueSheets[2]) + " " +
                                plAudioName(sys->binder)));
  EXPECT_TRUE(recorded(log, "audioAttach " + plAudioName(sys->audio) + " " + plAudioName(sys->cueSheets[2])));
  for (PlPlayer* p : sys->players) EXPECT_NE(p, nullptr);
  EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);

  kySoundPlay(5, "BGM_STAGE");
  EXPECT_EQ(plPlayerInfo(sys->players[5]).cue, "BGM_STAGE");
  // No frame has run since the play call, so the player is still preparing.
  EXPECT_EQ(plPlayerStatus(sys->players[5]), kPlPlayerPreparing);

  // Empty and marked requests are done at once; a released slot is no longer waited for.
  GS_SND_REQUEST empty{0, 0, 0}, marked{1, 1, 0};
  EXPECT_EQ(gsSndRequestDone(&empty), 1);
  // Done although something is pending: the mark alone ends the wait.
  EXPECT_EQ(gsSndRequestDone(&marked), 1);
  kySoundCueSheetRelease(2);
  EXPECT_EQ(sys->players[5], nullptr);
  EXPECT_EQ(sys->binder, nullptr);
  EXPECT_EQ(sys->cueSheets[2], nullptr);
  GS_SND_REQUEST again{1, 0, 0};
  EXPECT_EQ(gsSndRequestDone(&again), 0);
}

TEST_F(SoundTest, LoadsThatFailEndWithTheSlotEmptyAndWaitersGoOn) {
  write("SOUND/HAVE.CSB");
  write("SOUND/HAVE.CPK");
  // The NONE files are never written, so those cases fail on the sheet, the package or both. LATE
  // fails only at its third scripted answer, after two of loading, so its failure comes in the
  // middle of the wait.
  struct Case {
    const char* sheet;
    const char* package;
    std::vector<int32_t> bindScript;
  } cases[] = {
      {"SOUND/NONE.CSB", "SOUND/HAVE.CPK", {}},
      {"SOUND/HAVE.CSB", "SOUND/NONE.CPK", {}},
      {"SOUND/NONE.CSB", "SOUND/NONE.CPK", {}},
      {"SOUND/HAVE.CSB", "SOUND/LATE.CPK", {kPlLoadLoading, kPlLoadLoading, kPlLoadError}},
  };
  KY_SOUND_SYS* sys = kySoundSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " + " + c.package);
    plAudioScriptBind(c.package, c.bindScript);
    loadMusic(c.sheet, c.package);
    GS_SND_REQUEST request{1, 0, 0};
    int frames = 0;
    // The limit of ten keeps a wait that never ends from hanging the test; the check after the
    // loop holds it to three frames.
    while (!gsSndRequestDone(&request) && frames < 10) {
      frame();
      ++frames;
    }
    EXPECT_LE(frames, 3);
    EXPECT_EQ(request.pending, 0u);
    // One more frame gives the load task time to end, so the checks below see the settled slot and
    // not the moment the waiter was let go.
    frame();
    EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);
    EXPECT_EQ(sys->cueSheets[2], nullptr);
    EXPECT_EQ(sys->binder, nullptr);
    EXPECT_EQ(sys->players[0], nullptr);
  }

  // The next music loads as if nothing had gone wrong.
  loadMusic("SOUND/HAVE.CSB", "SOUND/HAVE.CPK");
  GS_SND_REQUEST request{1, 0, 0};
  // Even a load with nothing to delay it needs a frame, because its task does the work.
  EXPECT_EQ(gsSndRequestDone(&request), 0);
  frame();
  EXPECT_EQ(gsSndRequestDone(&request), 1);
  EXPECT_NE(sys->players[7], nullptr);

  // A plain slot too; the developer is told which file.
  plDebugCaptureBegin();
  kySoundCueSheetLoad("SOUND/SE_NONE.CSB", 1, 0x200);
  frame(2);
  EXPECT_NE(plDebugCaptureEnd().find("\"SOUND/SE_NONE.CSB\" did not load"), std::string::npos);
  EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);
  EXPECT_EQ(sys->cueSheets[1], nullptr);
  // The error stays readable in the slot's state although its sheet pointer is empty.
  EXPECT_EQ(sys->loadStates[1], kPlLoadError);
}

TEST_F(SoundTest, ASlotEmptiedOrRefilledWhileLoadingEndsTheOldTask) {
  // The script holds no completion, so the task can end only because its slot was emptied or
  // refilled.
  plAudioScriptLoad("SOUND/SLOW.CSB", {kPlLoadLoading});
  write("SOUND/FAST.CSB");
  kySoundCueSheetLoad("SOUND/SLOW.CSB", 0, 0x100);
  frame();
  kySoundCueSheetRelease(0);
  frame();
  EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);

  kySoundCueSheetLoad("SOUND/SLOW.CSB", 0, 0x100);
  // The second load takes the slot while the first task is still waiting. One frame must end both:
  // the old task because the slot is no longer its own, the new one because its sheet is in.
  kySoundCueSheetLoad("SOUND/FAST.CSB", 0, 0x100);
  frame();
  EXPECT_EQ(findTask(kLoadTask.c_str()), nullptr);
  // The path shows that the old task did not touch the sheet that replaced its own.
  EXPECT_EQ(std::string(plCueSheetPath(kySoundSystem()->cueSheets[0])), "SOUND/FAST.CSB");
  EXPECT_EQ(kySoundSystem()->loadStates[0], kPlLoadComplete);
}

}  // namespace
