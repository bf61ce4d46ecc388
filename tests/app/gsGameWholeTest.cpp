// The whole game run by the test itself (not the built program), wired as
// the program wires it, past the title: the pads are scripted, Start is
// pressed on the title, A on the main menu takes its start row and stage 0
// starts; and the title's minute without Start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyTrace.h"
#include "framework/kyFrame.h"
#include "framework/kyDevice.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMotion.h"
#include "platform/plDeviceRecord.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/options/dmHelpOpt.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/play/gmRing.h"
#include "framework/kyTask.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmTitleBackdrop.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "online/ranking/dmRankMenu.h"
#include "online/ranking/dmRankModeSelect.h"
#include "online/ranking/dmRankPanel.h"
#include "platform/plDebug.h"
#include "ui/dmFade.h"
#include "ui/dmFixLoad.h"
#include "ui/dmMenuCommon.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "platform/plWindow.h"
#include "shell/gsApp.h"
#include "app/gsGameWiring.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"
#include "graphics/qxDevice.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/screens/ssPause.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "tests/support/writers/special_stage/ssKitWriter.h"
#include "tests/support/writers/graphics/plyCharSetWriter.h"
#include "tests/support/writers/graphics/ringModel.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "tests/support/writers/stages/waterArchiveWriter.h"
#include "tests/app/gsPictureData.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"

namespace {

std::vector<std::string> gEvents;  // scene changes and stage starts, in order
constexpr const char* kOutputMark = "--- output ---";
KY_TCB* gPresser = nullptr;
bool gPress = true;  // false: nobody presses Start
bool gDrive = false;  // true: the game is paused and help and options visited
bool gDriveMenu = false;  // the main menu is driven by its own task (not A)
bool gDriveRanking = false;  // with gDrive: the ranking row instead of help
// The event a run waits for: once it is recorded the game is asked to close,
// so a run ends on what it waits for, not on a frame count a loaded machine
// may not reach in time. The frame limit stays as the run's upper bound.
std::string gCloseOn;
// With two runs in one process: the second run's event (empty: gCloseOn).
std::string gCloseOnSecondRun;

void record(std::string event) {
  const bool close = !gCloseOn.empty() && event == gCloseOn;
  gEvents.push_back(std::move(event));
  if (close) gsAppCloseRequest();
}

// While the title runs, Start goes down and up on every pad, one frame each,
// so that a press reaches whatever state waits for it; on the main menu A
// does the same and takes the start row.
// With gKeys no pad is plugged in: the keyboard's default keys press
// instead, Return for Start on the title and Space for A on the main menu.
bool gKeys = false;
constexpr int kKeyIndexSpace = 50;
constexpr int kKeyIndexReturn = 67;

int presserMain(KY_TCB*) {
  const bool down = (kyFrameCount() & 1) != 0;
  if (gKeys) {
    const bool menu = gsSeqState.currentNo == kGsSceneMainMenu;
    plInputHeadlessSetKey(plKeyIndexScancode(kKeyIndexSpace), down && menu);
    plInputHeadlessSetKey(plKeyIndexScancode(kKeyIndexReturn), down && !menu);
    return 0;
  }
  PlPadState pad{};
  const uint16_t button = gsSeqState.currentNo == kGsSceneMainMenu ? kPlPadA : kPlPadStart;
  pad.buttons = down ? button : 0;
  for (int i = 0; i < kPlPadCount; ++i) plInputHeadlessSetPad(i, &pad);
  return 0;
}

void stopPressing() {
  PlPadState idle{};
  if (gKeys) {
    plInputHeadlessSetKey(plKeyIndexScancode(kKeyIndexSpace), false);
    plInputHeadlessSetKey(plKeyIndexScancode(kKeyIndexReturn), false);
  } else {
    for (int i = 0; i < kPlPadCount; ++i) plInputHeadlessSetPad(i, &idle);
  }
  if (gPresser) kyTaskEnd(gPresser);
  gPresser = nullptr;
}

// In the game: Back pauses, the pause menu's help row opens help and
// options, B leaves it again; each step is recorded once it is seen.
KY_TCB* gDriver = nullptr;
int gDriverPhase = 0;
uint32_t gDriverFrame = 0;

void padButtons(uint32_t buttons) {
  PlPadState pad{};
  pad.buttons = static_cast<uint16_t>(buttons);
  for (int i = 0; i < kPlPadCount; ++i) plInputHeadlessSetPad(i, &pad);
}

int driverMain(KY_TCB*) {
  const uint32_t now = kyFrameCount();
  const uint32_t since = now - gDriverFrame;
  padButtons(0);
  auto next = [now](const char* event) {
    if (event) record(event);
    ++gDriverPhase;
    gDriverFrame = now;
  };
  switch (gDriverPhase) {
    case 0:  // Back every 30 frames until the pause runs
      if (gmPauseTask()) next("paused");
      else if (since >= 30 && (since % 30) == 0) padButtons(kPlPadBack);
      break;
    case 1:  // down twice to the help row, then A
      if (!gmPauseMenuView() || gmPauseMenuView()->step != kGmPmStepChoice) {
        gDriverFrame = now;
        break;
      }
      if (since == 2 || since == 4 || (gDriveRanking && since == 6)) padButtons(kPlPadDown);
      if (since == (gDriveRanking ? 8 : 6)) {
        padButtons(kPlPadA);
        next(nullptr);
        if (gDriveRanking) gDriverPhase = 10;
      }
      break;
    case 10: {  // the ranking's mode select takes input
      dmRankModeSelect* m = dmRankModeSelectFind();
      if (m && m->CurrentStep() == gm::CStepTask::StepOf(&dmRankModeSelect::StepInput)) next("ranking open");
      break;
    }
    case 11:  // B leaves it; the controller, started cold, goes
      if (since == 2) padButtons(kPlPadB);
      if (since > 2 && !dmRankMenuIsBusy() && !dmRankMenuFind()) {
        next("ranking closed");
        gDriverPhase = 4;
      }
      break;
    case 2:
      if (dmHelpOptGlobals()->program && dmHelpOptGlobals()->program->accepting) next("help and options open");
      break;
    case 3:
      if (since == 2) padButtons(kPlPadB);
      if (dmHelpOptIsClosed()) next("help and options closed");
      break;
    case 4:
      if (gmPauseMenuState() == kGmPauseMenuOpen) next("pause menu again");
      break;
    default:
      break;
  }
  return 0;
}

// On the main menu: down to the ranking row and into it, B back out, then
// down to quit, A, and the program closes by itself.
KY_TCB* gMenuDriver = nullptr;
int gMenuPhase = 0;
uint32_t gMenuFrame = 0;

// The shared ranking panel is built and its first set is the top of the
// kit's menu highlight.
bool rankPanelHighlighted() {
  dmRankPanel* panel = dmRankPanelFind();
  dmMenuPanelStack* highlight = dmMenuPanelStackGet();
  return panel && panel->state == dmRankPanel::kFirstSet && highlight->Count() > 0 &&
         highlight->Panel(highlight->Count() - 1) == &panel->slots[0];
}

bool menuTakesInput() {
  dmMainMenuScreen* s = dmMainMenuScreenGet();
  return s && s->accepting;
}

int menuDriverMain(KY_TCB*) {
  const uint32_t now = kyFrameCount();
  const uint32_t since = now - gMenuFrame;
  padButtons(0);
  auto next = [now](const char* event) {
    if (event) record(event);
    ++gMenuPhase;
    gMenuFrame = now;
  };
  switch (gMenuPhase) {
    case 0:
      if (menuTakesInput()) next("main menu input");
      break;
    case 1:
      if (since == 2 || since == 4 || since == 6) padButtons(kPlPadDown);
      if (since == 8) {
        padButtons(kPlPadA);
        next(nullptr);
      }
      break;
    case 2: {
      dmRankModeSelect* m = dmRankModeSelectFind();
      if (m && m->CurrentStep() == gm::CStepTask::StepOf(&dmRankModeSelect::StepInput)) {
        next(rankPanelHighlighted() ? "ranking open, its panel in the menu highlight"
                                    : "ranking open without its panel in the menu highlight");
      }
      break;
    }
    case 3:
      if (since == 2) padButtons(kPlPadB);
      if (since > 2 && menuTakesInput() && !dmRankMenuIsBusy()) {
        next(dmMainMenuScreenGet()->HighlightedKey() == kDmMainMenuKeyRanking ? "main menu again on the ranking row"
                                                                              : "main menu again elsewhere");
      }
      break;
    case 4:
      if (since == 2) padButtons(kPlPadDown);
      if (since == 4) {
        padButtons(kPlPadA);
        next(nullptr);
      }
      break;
    case 5:
      if (dmMainMenuQuitFlag) next("quit chosen");
      break;
    default:
      break;
  }
  return 0;
}

// On the main menu: the prompts its scroll glyph shows once the menu takes
// input; with gPromptPad, then the prompts after Down on pad 0.
bool gDrivePrompts = false;
bool gPromptPad = false;
KY_TCB* gPromptDriver = nullptr;
int gPromptPhase = 0;
uint32_t gPromptFrame = 0;

std::string menuPrompts() {
  return dmMenuScrollGet()->PictureValue() >= 8 ? "key prompts" : "pad prompts";
}

int promptDriverMain(KY_TCB*) {
  const uint32_t now = kyFrameCount();
  const uint32_t since = now - gPromptFrame;
  PlPadState pad{};
  switch (gPromptPhase) {
    case 0:
      if (!menuTakesInput()) break;
      record("main menu input: " + menuPrompts());
      gPromptPhase = gPromptPad ? 1 : 2;
      gPromptFrame = now;
      if (!gPromptPad) gsAppCloseRequest();
      break;
    case 1:
      if (since >= 2 && since <= 3) pad.buttons = kPlPadDown;
      plInputHeadlessSetPad(0, &pad);
      if (since == 10) {
        record("after Down on the pad: " + menuPrompts());
        ++gPromptPhase;
        gsAppCloseRequest();
      }
      break;
    default:
      break;
  }
  return 0;
}

void onScene(int from, int to, int exitCode) {
  record("scene " + std::to_string(to) + " " + gsSeqEntryName(to) + " (from " + std::to_string(from) +
                    ", exit code " + std::to_string(exitCode) + ")");
  if (to == 4 && gDrivePrompts && !gPromptDriver) {
    gPromptPhase = 0;
    gPromptFrame = kyFrameCount();
    gPromptDriver = kyTaskCreate(kyDefaultTaskManager, promptDriverMain, nullptr, 1, 0, 0, "TEST_PROMPTS");
  }
  const bool pressed = to == 3 || (to == 4 && !gDriveMenu && !gDrivePrompts);
  if (pressed && !gPresser && gPress) {
    gPresser = kyTaskCreate(kyDefaultTaskManager, presserMain, nullptr, 1, 0, 0, "TEST_PRESSER");
  } else if (!pressed && gPresser) {
    stopPressing();
  }
  if (to == 4 && gDriveMenu && !gMenuDriver) {
    gMenuPhase = 0;
    gMenuFrame = kyFrameCount();
    gMenuDriver = kyTaskCreate(kyDefaultTaskManager, menuDriverMain, nullptr, 1, 0, 0, "TEST_MENU");
  }
  if (to == 6 && gDrive && !gDriver) {
    gDriverPhase = 0;
    gDriverFrame = kyFrameCount();
    gDriver = kyTaskCreate(kyDefaultTaskManager, driverMain, nullptr, 1, 0, 0, "TEST_DRIVER");
  }
}

// What a run kept for the next one in the same process: records of the
// heap and task pool that went with it.
void recordRunLeftovers() {
  std::string left;
  if (dmFixLoadResource()) left += " fixed loading picture";
  if (dmFadeTask()) left += " fade";
  if (dmMainMenuInput()) left += " main menu input";
  if (dmMainMenuChain()) left += " main menu chain";
  if (dmMainMenuInviteWatching()) left += " main menu invitation watch";
  if (dmTitleChain()) left += " title chain";
  if (dmTitlePadWatch()) left += " title pad watch";
  if (dmTitleInviteWatching()) left += " title invitation watch";
  record("run left:" + (left.empty() ? std::string(" nothing") : left));
}

class WholeGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    runtimeDir.emplace(cwd.path());
    options.headless = true;
    options.noPacing = true;
    options.instanceLock = "gs_whole_game_test";
    options.gameArgs = {"/window"};
    gEvents.clear();
    gPresser = nullptr;
    // No key down, no pad plugged in and a keyboard there, whatever an
    // earlier test of the process left.
    plInputHeadlessReset();
    gPress = true;
    gKeys = false;
    gDrive = false;
    gDriveRanking = false;
    gDriveMenu = false;
    gMenuDriver = nullptr;
    gDrivePrompts = false;
    gPromptPad = false;
    gPromptDriver = nullptr;
    gDriver = nullptr;
    gCloseOn.clear();
    gCloseOnSecondRun.clear();
    // The save file goes next to the program, here the test's folder.
    plExecutablePathOverride((cwd.path() + "/ky_game").c_str());
    // The title's backdrop needs its three files.
    playWriteTitle(cwd.path());
  }
  void TearDown() override {
    gsSysInitReset();
    gsSeqResetCreates();
    gsSeqSetObserver(nullptr);
    gmStageStartObserver = nullptr;
    plExecutablePathOverride(nullptr);
    plWindowSystemTerm();
    runtimeDir.reset();
  }
  // One run of the game, in a child of the test's process: a run's globals
  // (its scenes' objects on the heap it tears down) are for one run of a
  // process, as the program has. The child's scene changes and debug output
  // come back through a file; the child's exit ends with the sanitizers'
  // checks. The program is given no frame limit (loading takes more frames
  // the busier the machine): a run ends on its test's event or is killed
  // after kRunLimit of wall time.
  // Trace events a run is asked about: the output then holds "traced: TEXT"
  // for each the run traced.
  std::vector<std::string> traceWanted;
  int run(GS_SEQ_OBSERVER observer = onScene) {
    options.frameLimit = 0;
    const std::string file = cwd.path() + "/run.txt";
    gEvents.clear();
    const pid_t child = fork();
    if (child == 0) {
      gsGameWire(options);
      plDebugCaptureBegin();
      const uint32_t traced = kyTraceEventCount();
      int code = 0;
      for (int i = 0; i < runs && code == 0; ++i) {
        if (i > 0) {
          record("second run");
          if (!gCloseOnSecondRun.empty()) gCloseOn = gCloseOnSecondRun;
        }
        gPresser = nullptr;
        // A run's end takes its observer away.
        gsSeqSetObserver(observer);
        gmStageStartObserver = [](int stage) { record("stage " + std::to_string(stage) + " start"); };
        code = gsMain(options);
        if (runs > 1) recordRunLeftovers();
      }
      if (gDriveMenu && gsAppClosing()) record("closed by itself");
      // The trace events asked about (kept whether --trace is on or not).
      for (const std::string& w : traceWanted)
        if (kyTraceEventSince(traced, w.c_str())) plDebugOutput(("traced: " + w + "\n").c_str());
      const std::string out = plDebugCaptureEnd();
      std::ofstream f(file, std::ios::binary);
      for (const std::string& e : gEvents) f << e << '\n';
      f << kOutputMark << '\n' << out;
      f.close();
      std::exit(code);
    }
    int status = 0;
    if (child < 0 || !testwait::childEnded(child, &status, testwait::kRunLimit, "the game's run")) return -1;
    std::ifstream f(file, std::ios::binary);
    std::string line;
    gEvents.clear();
    while (std::getline(f, line) && line != kOutputMark) gEvents.push_back(line);
    output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void writeStage(int stage) { playWriteStage(cwd.path(), stage); }

  ScopedTempCwd cwd;
  std::optional<RuntimeDirScope> runtimeDir;
  GS_RUN_OPTIONS options;
  std::string output;
  int runs = 1;  // runs of gsMain in the child, one after the other
};

// The boot logos, the title until Start, the main menu's start row (a new
// game: the opening cut-scene), the game and stage 0.
std::vector<std::string> bootToStageZero() {
  return {"scene 1 gsSysInitScene (from 0, exit code 0)",    "scene 2 dmMakerLogo (from 1, exit code 0)",
          "scene 9 dmProductLogo (from 2, exit code 0)",     "scene 3 dmTitle (from 9, exit code 0)",
          "scene 4 dmMainMenu (from 3, exit code 0)",        "scene 13 gmScriptModeStart (from 4, exit code 1)",
          "scene 6 gmGameStart (from 13, exit code 0)",      "stage 0 start"};
}

TEST_F(WholeGame, BootsThroughTheTitleAndTheMainMenuToStageZero) {
  gCloseOn = "stage 0 start";
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(gEvents, bootToStageZero()) << output;
  // The data has no opening cut-scene: the stage starts without it.
  EXPECT_NE(output.find("CUTSCENE/SCENE01/SCRIPT.AYK: the file could not be loaded; the stage runs without it"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
  EXPECT_EQ(output.find("had not unloaded"), std::string::npos) << output;
}

// A player with no pad and no Config/Keyboard.cfg: Return on the title and
// Space on the main menu, as key presses arrive, reach stage 0.
TEST_F(WholeGame, TheKeyboardAloneGoesFromTheTitleToStageZero) {
  gKeys = true;
  gCloseOn = "stage 0 start";
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(gEvents, bootToStageZero()) << output;
  EXPECT_NE(output.find("Keyboard.cfg: missing or unreadable; player 1 plays on pad 0 or the keyboard (arrows or "
                        "W A S D move, Space or J = A"),
            std::string::npos)
      << output;
}

// Menus show key prompts to a player who uses the keys: with no pad plugged
// in, and with pad 0 plugged in but the keys used last (Return on the
// title); once he presses Down on the pad they show its buttons again.
TEST_F(WholeGame, TheMenusShowThePromptsOfTheDeviceUsedLast) {
  gKeys = true;
  gDrivePrompts = true;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(gEvents.back(), "main menu input: key prompts") << output;

  const PlPadState idle{};
  plInputHeadlessSetPad(0, &idle);
  gPromptPad = true;
  ASSERT_EQ(run(), 0);
  const std::vector<std::string> tail = {"main menu input: key prompts", "after Down on the pad: pad prompts"};
  ASSERT_GE(gEvents.size(), tail.size()) << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << output;
}

// The title left for the maker logo: the run closes once the title is back.
void titleAgainOnScene(int from, int to, int exitCode) {
  if (from == 3 && to == 2) gCloseOn = "scene 3 dmTitle (from 9, exit code 0)";
  onScene(from, to, exitCode);
}

TEST_F(WholeGame, WithoutStartTheTitleGoesBackToTheMakerLogoAndComesBack) {
  gPress = false;
  ASSERT_EQ(run(titleAgainOnScene), 0);
  // A minute on the title after its intro, everything released, exit code 1;
  // the boot logos again, and the title loads anew.
  const std::vector<std::string> path = {
      "scene 1 gsSysInitScene (from 0, exit code 0)", "scene 2 dmMakerLogo (from 1, exit code 0)",
      "scene 9 dmProductLogo (from 2, exit code 0)",  "scene 3 dmTitle (from 9, exit code 0)",
      "scene 2 dmMakerLogo (from 3, exit code 1)",    "scene 9 dmProductLogo (from 2, exit code 0)",
      "scene 3 dmTitle (from 9, exit code 0)"};
  EXPECT_EQ(gEvents, path) << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

TEST_F(WholeGame, LoadsStageZeroFromItsFilesAndStartsIt) {
  writeStage(0);
  gCloseOn = "stage 0 start";
  ASSERT_EQ(run(), 0);
  ASSERT_FALSE(gEvents.empty());
  // The unload that ends the stage at the close starts no further scene.
  EXPECT_EQ(gEvents.back(), "stage 0 start") << output;
  EXPECT_EQ(output.find("GM_LOAD: stage 0:"), std::string::npos) << output;  // no file missing
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// --stage=N: system initialisation starts stage N from its files, without
// the boot scenes, a main-zone stage and one of the earlier campaign alike.
TEST_F(WholeGame, StageOptionBootsThatStage) {
  for (const int stage : {4, 28}) {
    SCOPED_TRACE(stage);
    writeStage(stage);
    options.startStage = stage;
    gCloseOn = "stage " + std::to_string(stage) + " start";
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
    const std::vector<std::string> path = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                           "scene 6 gmGameStart (from 1, exit code 5)",
                                           "stage " + std::to_string(stage) + " start"};
    EXPECT_EQ(gEvents, path) << output;
  }
}

// In the stage: once the lead's model is built with its motions, the
// device records the draws of a few frames while the lead's motion frame
// and the partner's node matrix (its node pass copies node 2, which the
// fixture's motions move) are watched.
KY_TCB* gModelWatcher = nullptr;
int gModelPhase = 0;
uint64_t gModelFrame = 0;
float gPartnerFrame = 0.0f;
QX_MATRIX gPartnerNode{};

bool modelReady(const GM_PLY_WORK* p) {
  return p && (p->models[0].flags & kGmModelBuilt) && p->models[0].motion && kyMotionCount(p->models[0].motion) > 0;
}

// Whether a recorded draw has the far corner of a character's quad.
bool characterDrawn(float height) {
  for (const PlDrawRecord& d : plDeviceRecord(kyDevice()).draws) {
    for (const PlDecodedVertex& v : d.vertices) {
      if (v.position[0] == kPlyCharStageWidth && v.position[1] == height) return true;
    }
  }
  return false;
}

int modelWatcherMain(KY_TCB*) {
  const uint64_t now = kyFrameCount();
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_PLY_WORK* partner = gmPlyOfSlot(1);
  switch (gModelPhase) {
    case 0:
      if (!gmMainState.mainPost || !modelReady(lead) || !modelReady(partner)) break;
      record("models built with their motions");
      if (kyMotionRecord(lead->models[0].motion, int32_t(lead->models[0].motionId[0]))) record("lead's motion found");
      gPartnerFrame = partner->models[0].motionFrame[0];
      gPartnerNode = partner->partnerNodeMatrix;
      plDeviceRecordClear(kyDevice());
      plHeadlessSetRecording(kyDevice(), true);
      gModelFrame = now;
      gModelPhase = 1;
      break;
    case 1:
      if (now - gModelFrame < 8) break;
      // Off, the device no longer writes the record: it is read next frame.
      plHeadlessSetRecording(kyDevice(), false);
      gModelPhase = 2;
      break;
    case 2:
      if (partner && partner->models[0].motionFrame[0] != gPartnerFrame) record("partner's motion frame advanced");
      if (partner && std::memcmp(&partner->partnerNodeMatrix, &gPartnerNode, sizeof(gPartnerNode)) != 0)
        record("partner's node pass moved node 2");
      if (characterDrawn(kPlyCharStageHeights[0])) record("lead drawn");
      if (characterDrawn(kPlyCharStageHeights[1])) record("partner drawn");
      record("models checked");
      gModelPhase = 3;
      break;
    default:
      break;
  }
  return 0;
}

void onSceneWatchModels(int from, int to, int exitCode) {
  onScene(from, to, exitCode);
  if (to == 6 && !gModelWatcher) {
    gModelPhase = 0;
    gModelWatcher = kyTaskCreate(kyDefaultTaskManager, modelWatcherMain, nullptr, 1, 0, 0, "TEST_MODEL_WATCH");
  }
}

// Stage 0 from its files: the characters' models and motion lists load with
// no refusal, the lead's model is drawn and its motion plays, and the
// partner's node pass runs over the playing motion.
TEST_F(WholeGame, StageCharactersLoadDrawAndAnimate) {
  writeStage(0);
  options.startStage = 0;
  gCloseOn = "models checked";
  ASSERT_EQ(run(onSceneWatchModels), 0);
  EXPECT_EQ(output.find("kyModel: refused"), std::string::npos) << output;
  EXPECT_EQ(output.find("kyMotion:"), std::string::npos) << output;
  EXPECT_EQ(output.find("G_COM/PLY/"), std::string::npos) << output;
  const std::vector<std::string> want = {"stage 0 start",
                                         "models built with their motions",
                                         "lead's motion found",
                                         "partner's motion frame advanced",
                                         "partner's node pass moved node 2",
                                         "lead drawn",
                                         "partner drawn",
                                         "models checked"};
  const auto start = std::find(gEvents.begin(), gEvents.end(), want[0]);
  EXPECT_EQ(std::vector<std::string>(start, gEvents.end()), want) << output;
}

// Rings: the placed rings as "x,y" (the ring pool's placed list), every
// change of the ring count while the stage runs, and whether the ring
// model's draws (strips across its tube, in the device's record of one
// frame) ran with their shaders; the run closes once the lead is past
// kRingRowEnd.
constexpr int32_t kRingRowEnd = 1152;
KY_TCB* gRingWatcher = nullptr;
bool gRingsSeen = false;
int32_t gRingsHeld = 0;
int gRingDrawPhase = 0;

std::string placedRings() {
  std::string s;
  for (const GM_RING* r = gmRingWork ? gmRingWork->placed.first : nullptr; r; r = r->newer)
    s += " " + std::to_string(int(r->pos.x)) + "," + std::to_string(int(r->pos.y));
  return s.empty() ? " none" : s;
}

// One frame recorded, read the frame after (the device no longer writes the
// record then); again until a frame had ring draws.
void watchRingDraws() {
  switch (gRingDrawPhase) {
    case 0:
      plDeviceRecordClear(kyDevice());
      plHeadlessSetRecording(kyDevice(), true);
      gRingDrawPhase = 1;
      break;
    case 1:
      plHeadlessSetRecording(kyDevice(), false);
      gRingDrawPhase = 2;
      break;
    case 2: {
      int drawn = 0, unshaded = 0;
      for (const PlDrawRecord& d : plDeviceRecord(kyDevice()).draws) {
        if (d.vertices.size() != size_t(2 * (kRingModelSides + 1))) continue;
        ++drawn;
        if (!d.state.vertexShader.handle) ++unshaded;
      }
      gRingDrawPhase = 0;
      if (drawn == 0) break;
      record(unshaded ? std::to_string(unshaded) + " of " + std::to_string(drawn) + " ring draws without shaders"
                      : "rings drawn with their shaders");
      gRingDrawPhase = 3;
      break;
    }
    default:
      break;
  }
}

int ringWatcherMain(KY_TCB*) {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!gmMainState.mainPost || !lead) return 0;
  if (!gRingsSeen && gmRingWork && gmRingWork->placed.first) {
    gRingsSeen = true;
    record("placed:" + placedRings());
  }
  if (gRingsSeen && gmRingWork && gmRingWork->placed.first) watchRingDraws();
  if (gmRingCount != gRingsHeld) {
    gRingsHeld = gmRingCount;
    record("rings " + std::to_string(gRingsHeld));
  }
  if (lead->obj.pos.x > float(kRingRowEnd)) {
    record("past the row, placed:" + placedRings());
    kyTaskEnd(gRingWatcher);
    gRingWatcher = nullptr;
  }
  return 0;
}

void onSceneWatchRings(int from, int to, int exitCode) {
  onScene(from, to, exitCode);
  if (to == 6 && !gRingWatcher) {
    gRingsSeen = false;
    gRingsHeld = 0;
    gRingDrawPhase = 0;
    gRingWatcher = kyTaskCreate(kyDefaultTaskManager, ringWatcherMain, nullptr, 1, 0, 0, "TEST_RING_WATCH");
  }
}

// Stage 0 on a course with a row of rings in front of the start, with the
// shader archive of the program's picture test: the stage start places
// the rings from the map's ring layer, they are drawn with the shaders
// their model's build prepared, and the lead, run right by the input
// script, collects each one; none is placed again behind it.
TEST_F(WholeGame, TheLeadRunsThroughARowOfRingsAndCollectsThem) {
  StageCourseDesc course;
  for (int32_t x = 896; x < kRingRowEnd; x += 64) course.rings.push_back({x, 1000});
  playWriteStage(cwd.path(), 0, course);
  pictureFileWrite(cwd.path(), kGsShaderArchivePath, pictureShaderArchive());
  std::ofstream(cwd.path() + "/right.txt") << "stage\n0+ 0 right\n";
  options.inputScript = cwd.path() + "/right.txt";
  options.startStage = 0;
  gCloseOn = "past the row, placed: none";
  ASSERT_EQ(run(onSceneWatchRings), 0);
  std::vector<std::string> got(std::find(gEvents.begin(), gEvents.end(), "stage 0 start"), gEvents.end());
  // Whether the draws were looked at before or after the first ring went.
  const auto drawn = std::find_if(got.begin(), got.end(), [](const std::string& e) {
    return e.find("ring draws") != std::string::npos || e.find("rings drawn") != std::string::npos;
  });
  ASSERT_NE(drawn, got.end()) << output;
  EXPECT_EQ(*drawn, "rings drawn with their shaders") << output;
  got.erase(drawn);
  const std::vector<std::string> want = {"stage 0 start", "placed: 896,1000 960,1000 1024,1000 1088,1000",
                                         "rings 1",       "rings 2",
                                         "rings 3",       "rings 4",
                                         "past the row, placed: none"};
  EXPECT_EQ(got, want) << output;
}

// The campaign's water (stage 30): both meshes of its archive are one strip
// of kWaterStripVertices, a count no other model of the stage draws; the
// watcher records one frame in the device, reads it the frame after, and
// tells whether the meshes' draws ran with their shaders (or, once a minute
// of wall time has passed, that none was seen).
constexpr int kWaterStripColumns = 12;
constexpr size_t kWaterStripVertices = 2 * (kWaterStripColumns + 1);
KY_TCB* gWaterWatcher = nullptr;
int gWaterDrawPhase = 0;
std::optional<testwait::Deadline> gWaterDeadline;

ModelFileDesc waterStripModel() {
  std::vector<float> v;
  for (int i = 0; i <= kWaterStripColumns; ++i) {
    const float x = float(i) - kWaterStripColumns / 2.0f;
    for (float y : {0.0f, -1.0f}) v.insert(v.end(), {x, y, 0, 0, 0, 1, float(i) / kWaterStripColumns, -y});
  }
  ModelPrimListDesc strip;
  strip.strips.emplace_back();
  for (int k = 0; k < int(kWaterStripVertices); ++k) strip.strips.back().push_back(uint16_t(k));
  ModelObjectDesc o;
  o.sphere[3] = kWaterStripColumns;
  o.nodes = {{.matrix = 0, .sphere = {0, 0, 0, float(kWaterStripColumns)}}};
  o.materials = {{}};
  o.vertexLists = {{.format = 0x10003, .stride = 32, .vertices = modelFloatBytes(v)}};
  o.primLists = {strip};
  o.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .matrixSlot = 0}}}};
  ModelFileDesc f;
  f.object = o;
  return f;
}

void watchWaterDraws() {
  switch (gWaterDrawPhase) {
    case 0:
      plDeviceRecordClear(kyDevice());
      plHeadlessSetRecording(kyDevice(), true);
      gWaterDrawPhase = 1;
      break;
    case 1:
      plHeadlessSetRecording(kyDevice(), false);
      gWaterDrawPhase = 2;
      break;
    default: {
      int drawn = 0, unshaded = 0;
      for (const PlDrawRecord& d : plDeviceRecord(kyDevice()).draws) {
        if (d.vertices.size() != kWaterStripVertices) continue;
        ++drawn;
        if (!d.state.vertexShader.handle) ++unshaded;
      }
      gWaterDrawPhase = 0;
      if (drawn == 0 && !gWaterDeadline->passed()) break;
      record(drawn == 0   ? "no water mesh draws"
             : unshaded ? std::to_string(unshaded) + " of " + std::to_string(drawn) + " water mesh draws without shaders"
                        : "water meshes drawn with their shaders");
      record("water checked");
      kyTaskEnd(gWaterWatcher);
      gWaterWatcher = nullptr;
      break;
    }
  }
}

int waterWatcherMain(KY_TCB*) {
  if (gmMainState.mainPost && gmPlyOfSlot(0)) watchWaterDraws();
  return 0;
}

void onSceneWatchWater(int from, int to, int exitCode) {
  onScene(from, to, exitCode);
  if (to == 6 && !gWaterWatcher) {
    gWaterDrawPhase = 0;
    gWaterDeadline.emplace();
    gWaterWatcher = kyTaskCreate(kyDefaultTaskManager, waterWatcherMain, nullptr, 1, 0, 0, "TEST_WATER_WATCH");
  }
}

// Stage 30 started from the boot on a course whose water switch by the
// start (type 127) raises the water to y 1000 at once, with the water
// archive and the shader archive of the program's picture test: every draw
// of the water meshes has its shaders.
TEST_F(WholeGame, TheCampaignWaterMeshesAreDrawnWithTheirShaders) {
  StageCourseDesc course;
  course.objects.push_back({.x = course.startX + 64, .y = course.floorTop - 20, .type = 127, .param = {10, 0, 0, 0}});
  StageFixtureOptions stage;
  stage.files["G_KV1ZONE3/GMK/KV1_GMK_WATER_SF_MDL.KYB"] = waterArchiveWrite({.mesh = waterStripModel()});
  playWriteStage(cwd.path(), 30, course, stage);
  pictureFileWrite(cwd.path(), kGsShaderArchivePath, pictureShaderArchive());
  options.startStage = 30;
  gCloseOn = "water checked";
  ASSERT_EQ(run(onSceneWatchWater), 0);
  const std::vector<std::string> want = {"stage 30 start", "water meshes drawn with their shaders", "water checked"};
  const auto start = std::find(gEvents.begin(), gEvents.end(), want[0]);
  EXPECT_EQ(std::vector<std::string>(start, gEvents.end()), want) << output;
}

}  // namespace

namespace {

// The pause menu of stage 28 opens help and options through the game's
// hooks; the screen runs on the preloader's in-game sets and closes back to
// the pause menu.
TEST_F(WholeGame, ThePauseMenuOpensHelpAndOptions) {
  writeStage(28);
  options.startStage = 28;
  gDrive = true;
  gCloseOn = "pause menu again";
  ASSERT_EQ(run(), 0);
  const std::vector<std::string> tail = {"stage 28 start", "paused", "help and options open",
                                         "help and options closed", "pause menu again"};
  ASSERT_GE(gEvents.size(), tail.size()) << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// The pause menu's ranking row starts the ranking menus through the game's
// hooks: the mode select comes up over the pause, B leaves it, and the
// controller, started cold, is gone when the pause menu is back.
TEST_F(WholeGame, ThePauseMenuOpensTheRanking) {
  writeStage(28);
  options.startStage = 28;
  gDrive = true;
  gDriveRanking = true;
  gCloseOn = "pause menu again";
  traceWanted = {"ranking opens", "ranking closed"};
  ASSERT_EQ(run(), 0);
  const std::vector<std::string> tail = {"stage 28 start", "paused", "ranking open", "ranking closed",
                                         "pause menu again"};
  ASSERT_GE(gEvents.size(), tail.size()) << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << output;
  // The trace shows the ranking open and close.
  EXPECT_NE(output.find("traced: ranking opens\ntraced: ranking closed\n"), std::string::npos) << output;
}

}  // namespace

namespace {

// From the boot to the main menu, into the ranking row and back to it, then
// the quit row: the program closes by itself.
TEST_F(WholeGame, TheMainMenuOpensTheRankingAndQuitsTheProgram) {
  gDriveMenu = true;
  traceWanted = {"ranking opens", "ranking closed"};
  ASSERT_EQ(run(), 0);
  EXPECT_NE(output.find("traced: ranking opens\ntraced: ranking closed\n"), std::string::npos) << output;
  const std::vector<std::string> tail = {"scene 4 dmMainMenu (from 3, exit code 0)", "main menu input",
                                         "ranking open, its panel in the menu highlight",
                                         "main menu again on the ranking row", "quit chosen",
                                         "closed by itself"};
  ASSERT_GE(gEvents.size(), tail.size()) << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

}  // namespace

namespace {

// A special stage from the boot: --stage=18 goes from system initialisation
// to the special-stage entry, whose loading screen waits for the build over
// the stage's files; the run goes from its start sequence over five rings to
// the emerald, the act-clear result screen runs on its archives, and the
// sequence goes on to the save step. What the run did and what it left is
// recorded as events by a task of the test's.
KY_TCB* gSsWatcher = nullptr;
bool gSsResultSeen = false;
// Heap blocks in use and live device objects when the special-stage entry
// starts.
int32_t gSsHeapBlocks = 0;
uint32_t gSsDeviceObjects = 0;

int ssWatcherMain(KY_TCB*) {
  auto once = [](const std::string& e) {
    if (std::find(gEvents.begin(), gEvents.end(), e) == gEvents.end()) record(e);
  };
  if (SsMain* m = ssMainInst) {
    if (m->IsRecord(&SsMain::Play)) once("ss play");
    if (m->IsRecord(&SsMain::EmeraldClear)) once("ss emerald clear");
    if (m->IsRecord(&SsMain::EmeraldFail)) once("ss emerald fail");
    if (m->IsRecord(&SsMain::ResultClear)) once("ss result clear");
  }
  if (gmStageStatus & kGmStResultStarted) once("result screen started");
  // The loop clears the screen's bits once it has seen it done.
  if (gmStageStatus & kGmStResultStarted) gSsResultSeen = true;
  if (gSsResultSeen && !(gmStageStatus & kGmStResultStarted)) once("result screen ended");
  return 0;
}

// What the special stage left when the sequence moved on.
void ssLeftBehind() {
  record("result " + std::to_string(ssResult.recorded) + " " + std::to_string(ssResult.cleared) + " " +
         std::to_string(ssResult.rings[0]) + " " + std::to_string(ssResult.bonus) + " time " +
         (ssResult.time > 0 && ssResult.time == gmActTime ? "kept" : std::to_string(ssResult.time)) + " rings " +
         std::to_string(gmRingCount));
  std::string left;
  auto check = [&left](bool gone, const char* what) {
    if (!gone) left += std::string(" ") + what;
  };
  check(ssMainInst == nullptr, "SsMain");
  check(!ssEvMainExists(), "EvSsMain");
  check(ssGfxExists() == 0, "graphics passes");
  check(ssReflectInst == nullptr, "reflection");
  check(ssSnapCapBusy() == 0, "snapshot capture");
  check(ssMapStateInst == nullptr, "course state");
  check(ssCameraInst == nullptr, "camera");
  check(ssRunInst == nullptr, "run record");
  check(ssEmeraldClearCurve == nullptr, "emerald curve");
  // The render thread is idle between the stage's last list and the next
  // scene's: no texture slot may still name the stage's freed targets.
  for (int slot = 0; slot < kQxGlobalTextureSlots; ++slot)
    check(qxGetGlobalTexture(slot)->texture == nullptr, ("global texture " + std::to_string(slot)).c_str());
  for (int slot = 0; slot < kQxShadowTextureSlots; ++slot)
    check(qxGetShadowTexture(slot)->texture == nullptr, ("shadow texture " + std::to_string(slot)).c_str());
  for (const char* task : {"SsMain", "EvSsMain", "ss::gr::CPostEf", "ss::gr::CShado", "ss::gr::CRefle",
                           "SS_SNAP_CAP_UPDATE", "ssReadyBuild", "ssReadyRelease", "SsFileLoad"}) {
    check(uitest::findTask(task) == nullptr, task);
  }
  if (kyHeapBlocksInUse() > gSsHeapBlocks) {
    left += " heap blocks " + std::to_string(gSsHeapBlocks) + " -> " + std::to_string(kyHeapBlocksInUse());
  }
  if (plDeviceLiveCount(kyDevice()) != gSsDeviceObjects) {
    left += " device objects " + std::to_string(gSsDeviceObjects) + " -> " +
            std::to_string(plDeviceLiveCount(kyDevice()));
  }
  record("special stage left:" + (left.empty() ? std::string(" nothing") : left));
}

void ssOnScene(int from, int to, int exitCode) {
  onScene(from, to, exitCode);
  if (to == 7) {
    // The menu kit's shared pieces live as long as the kit, made by the
    // first screen that asks (the title and main menu, which --stage skips):
    // made here, they are not counted as the special stage's.
    dmMenuPanelStackGet();
    dmMenuCursorGet();
    dmMenuFrameGet();
    dmMenuCounterGet();
    gSsHeapBlocks = kyHeapBlocksInUse();
    gSsDeviceObjects = plDeviceLiveCount(kyDevice());
  }
  if (to == 15 && !gSsWatcher) gSsWatcher = kyTaskCreate(kyDefaultTaskManager, ssWatcherMain, nullptr, 1, 0, 0, "TEST_SS_WATCH");
  if (from == 15) {
    if (gSsWatcher) kyTaskEnd(gSsWatcher);
    gSsWatcher = nullptr;
    ssLeftBehind();
  }
}

// Special stage 18's files, and pad 0 plugged in and idle from the start
// (--stage plays player 1 on pad 0).
void writeSpecialStageRun(const std::string& dir, GS_RUN_OPTIONS* options) {
  playWriteSpecialStage(dir);
  std::ofstream(dir + "/idle.txt") << "0+ 0 -\n";
  options->inputScript = dir + "/idle.txt";
}

TEST_F(WholeGame, StageOptionBootsASpecialStageThroughItsResultScreen) {
  writeSpecialStageRun(cwd.path(), &options);
  options.startStage = 18;
  gCloseOn = "special stage left: nothing";
  gSsWatcher = nullptr;
  const int code = run(ssOnScene);
  std::string events;
  for (const std::string& e : gEvents) events += e + "\n";
  ASSERT_EQ(code, 0) << events << output;
  const std::vector<std::string> tail = {
      "scene 1 gsSysInitScene (from 0, exit code 0)",
      "scene 7 gmSpecialStageEnter (from 1, exit code 6)",
      "scene 15 ssMainScene (from 7, exit code 6)",  // the loading screen switches without an exit
      "ss play",
      "ss emerald clear",
      "ss result clear",
      "result screen started",
      "result screen ended",
      "scene 5 dmSaveScene (from 15, exit code 2)",
      "result 1 1 5 0 time kept rings 5",
      "special stage left: nothing"};
  ASSERT_GE(gEvents.size(), tail.size()) << events << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << output;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << output;
}

// Closed on the special stage's loading screen, while its build runs, and
// while the stage is played: the close ends the build or the loop and runs
// the stage's release list before the device goes; no scene follows.
TEST_F(WholeGame, ClosingDuringASpecialStageReleasesIt) {
  for (const char* closeOn : {"scene 7 gmSpecialStageEnter (from 1, exit code 6)", "ss play"}) {
    SCOPED_TRACE(closeOn);
    writeSpecialStageRun(cwd.path(), &options);
    options.startStage = 18;
    gCloseOn = closeOn;
    gSsWatcher = nullptr;
    const int code = run(ssOnScene);
    std::string events;
    for (const std::string& e : gEvents) events += e + "\n";
    ASSERT_EQ(code, 0) << events << output;
    ASSERT_FALSE(gEvents.empty()) << output;
    EXPECT_EQ(gEvents.back(), gCloseOn) << events << output;
    EXPECT_EQ(output.find("still referenced"), std::string::npos) << events << output;
    EXPECT_EQ(output.find("had not unloaded"), std::string::npos) << events << output;
  }
}

// Closed while the special stage's pause is open, once while it takes its
// capture and once with its menu up: the pause goes to its close step, the
// loop ends and the stage's release list runs at once, not after the close's
// frame limit. Start is pressed on pad 0 every other frame of the stage.
KY_TCB* gPauseCloser = nullptr;
bool gPauseCloseOnMenu = false;

int pauseCloserMain(KY_TCB*) {
  ss::CPause* p = ssPauseInst;
  if (!p) return 0;
  const bool menu = p->CurrentStep() == gm::CStepTask::StepOf(&ss::CPause::StepMenu);
  if (gPauseCloseOnMenu ? menu : !menu) {
    record(menu ? "pause menu closed by the window" : "pause capture closed by the window");
    gsAppCloseRequest();
    kyTaskEnd(gPauseCloser);
    gPauseCloser = nullptr;
  }
  return 0;
}

void pauseOnScene(int from, int to, int exitCode) {
  ssOnScene(from, to, exitCode);
  if (to == 15 && !gPauseCloser)
    gPauseCloser = kyTaskCreate(kyDefaultTaskManager, pauseCloserMain, nullptr, 1, 0, 0, "TEST_PAUSE_CLOSE");
}

TEST_F(WholeGame, ClosingWithTheSpecialStagePauseOpenEndsAtOnce) {
  for (const bool onMenu : {false, true}) {
    SCOPED_TRACE(onMenu ? "menu" : "capture");
    playWriteSpecialStage(cwd.path());
    std::ofstream(cwd.path() + "/pause.txt") << "0+ 0 -\nscene 15\n0+ 0 start pulse\n";
    options.inputScript = cwd.path() + "/pause.txt";
    options.startStage = 18;
    gPauseCloseOnMenu = onMenu;
    gPauseCloser = nullptr;
    gSsWatcher = nullptr;
    const int code = run(pauseOnScene);
    std::string events;
    for (const std::string& e : gEvents) events += e + "\n";
    ASSERT_EQ(code, 0) << events << output;
    const std::string closed = onMenu ? "pause menu closed by the window" : "pause capture closed by the window";
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), closed), gEvents.end()) << events << output;
    EXPECT_EQ(output.find("had not unloaded"), std::string::npos) << events << output;
    EXPECT_EQ(output.find("still referenced"), std::string::npos) << events << output;
  }
}

}  // namespace

namespace {

// After the special stage the save step hands over to the world map, and the
// program is closed once the map is up: the close takes the map through its
// release (its texture lists, the switch pass's render textures and shader)
// before the device goes. The map's steps are recorded, each once.
KY_TCB* gMapWatcher = nullptr;

int mapWatcherMain(KY_TCB*) {
  dmWorldMap* m = dmWorldMapFind();
  if (!m) return 0;
  const std::string e = std::string("world map ") + m->StateName() + (m->IsReady() ? " ready" : "");
  if (std::find(gEvents.begin(), gEvents.end(), e) == gEvents.end()) record(e);
  return 0;
}

void mapOnScene(int from, int to, int exitCode) {
  ssOnScene(from, to, exitCode);
  if (to == 5 && !gMapWatcher) gMapWatcher = kyTaskCreate(kyDefaultTaskManager, mapWatcherMain, nullptr, 1, 0, 0, "TEST_MAP_WATCH");
}

TEST_F(WholeGame, ClosingOnTheWorldMapAfterASpecialStageReleasesTheMap) {
  writeSpecialStageRun(cwd.path(), &options);
  options.startStage = 18;
  gCloseOn = "world map MainMap ready";
  gSsWatcher = nullptr;
  gMapWatcher = nullptr;
  const int code = run(mapOnScene);
  std::string events;
  for (const std::string& e : gEvents) events += e + "\n";
  ASSERT_EQ(code, 0) << events << output;
  const std::vector<std::string> tail = {"world map MainMap ready", "world map ExitRank ready",
                                         "world map ExitFade ready", "world map ReleaseMaps",
                                         "world map ReleaseMenu",    "world map ReleaseTexLists",
                                         "world map ReleaseSound"};
  ASSERT_GE(gEvents.size(), tail.size()) << events << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.end() - tail.size(), gEvents.end()), tail) << events << output;
  // No scene after the map: the close leaves the sequence where it was.
  EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "scene 5 dmSaveScene (from 15, exit code 2)"), gEvents.end())
      << events;
  EXPECT_EQ(output.find("still referenced"), std::string::npos) << events << output;
  EXPECT_EQ(output.find("had not unloaded"), std::string::npos) << events << output;
}

}  // namespace

namespace {

// A player whose save has stage 1 open takes the main menu's start row to
// the save scene and the world map. The data has the title's effect sheet
// but not its music (sheet and package), and no message-box files: the save
// scene writes the save and the map comes up.
TEST_F(WholeGame, StartWithStageOneOpenSavesAndReachesTheWorldMapWithTheTitleMusicMissing) {
  const std::vector<uint8_t> sheet = csbWrite({});
  const std::filesystem::path file = std::filesystem::path(cwd.path()) / kDmTitleEffectSheet;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(sheet.data()), std::streamsize(sheet.size()));
  SaveFileFixture save;
  save.state = 3;
  save.progress = 1;  // story level 1: stage 1 open
  const std::string savePath = cwd.path() + "/ky_game_save.dat";
  saveFileStore(savePath, saveFileWrite(save));
  const std::vector<uint8_t> before = saveFileLoad(savePath);
  gCloseOn = "world map MainMap ready";
  gMapWatcher = nullptr;
  const int code = run(mapOnScene);
  std::string events;
  for (const std::string& e : gEvents) events += e + "\n";
  ASSERT_EQ(code, 0) << events << output;
  EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "scene 5 dmSaveScene (from 4, exit code 4)"), gEvents.end())
      << events << output;
  EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), gCloseOn), gEvents.end()) << events << output;
  const std::vector<uint8_t> after = saveFileLoad(savePath);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(after, before);  // the save scene wrote it
}

// Two runs in one process, as an embedding program or a test makes them:
// the first is closed as the main menu comes up, the second (stage 1 is
// open) goes from the main menu through the save scene to the world map and
// is closed there, its fade still held. Neither leaves a record of its heap
// or task pool behind (the fixed loading picture, the main menu's records,
// the fade), and the second finds nothing of the first.
TEST_F(WholeGame, ASecondRunInOneProcessStartsAfresh) {
  SaveFileFixture save;
  save.state = 3;
  save.progress = 1;  // story level 1: stage 1 open
  saveFileStore(cwd.path() + "/ky_game_save.dat", saveFileWrite(save));
  runs = 2;
  gCloseOn = "scene 4 dmMainMenu (from 3, exit code 0)";
  gCloseOnSecondRun = "world map MainMap ready";
  gMapWatcher = nullptr;
  const int code = run(mapOnScene);
  std::string events;
  for (const std::string& e : gEvents) events += e + "\n";
  ASSERT_EQ(code, 0) << events << output;
  std::vector<std::string> first = bootToStageZero();
  first.resize(5);  // up to the main menu
  first.push_back("run left: nothing");
  first.push_back("second run");
  first.push_back(first[0]);
  ASSERT_GT(gEvents.size(), first.size()) << events << output;
  EXPECT_EQ(std::vector<std::string>(gEvents.begin(), gEvents.begin() + std::ptrdiff_t(first.size())), first)
      << events << output;
  for (const char* e : {"scene 5 dmSaveScene (from 4, exit code 4)", "world map MainMap ready"})
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), e), gEvents.end()) << e << "\n" << events << output;
  EXPECT_EQ(gEvents.back(), "run left: nothing") << events << output;
  EXPECT_EQ(output.find("had not unloaded"), std::string::npos) << output;
}

// A run that ends on the title leaves nothing of it behind: the second run
// makes its chain, pad watch and invitation watch anew and goes on past it.
TEST_F(WholeGame, ASecondRunAfterOneEndedOnTheTitleStartsAfresh) {
  runs = 2;
  gCloseOn = "scene 3 dmTitle (from 9, exit code 0)";
  gCloseOnSecondRun = "scene 4 dmMainMenu (from 3, exit code 0)";
  const int code = run();
  std::string events;
  for (const std::string& e : gEvents) events += e + "\n";
  ASSERT_EQ(code, 0) << events << output;
  std::vector<std::string> first = bootToStageZero();
  first.resize(4);  // up to the title
  std::vector<std::string> want = first;
  want.push_back("run left: nothing");
  want.push_back("second run");
  want.insert(want.end(), first.begin(), first.end());
  want.push_back("scene 4 dmMainMenu (from 3, exit code 0)");
  want.push_back("run left: nothing");
  EXPECT_EQ(gEvents, want) << output;
}

}  // namespace

