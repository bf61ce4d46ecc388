// The main menu's row table: what each row opens, when it has finished and
// whether the scene ends after it; and the played stages the start row
// clears.
#include <cstring>

#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/options/dmHelpOpt.h"
#include "game/manager/base/gmGameGlobals.h"
#include "platform/plCallLog.h"
#include "script/gmScriptManager.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsUser.h"

int32_t gmPlayedStages[kDmPlayedStageCount] = {};

namespace {

constexpr int kExitWorldMap = 4;
constexpr int kExitCutscene = 1;

bool menuStageInTable(int stage) {
  return stage >= 0 && stage < kDmPlayedStageCount;
}

void menuNetProgressReset() {
  if (dmFrontHooks().netProgressResetLocal) dmFrontHooks().netProgressResetLocal();
}

int menuAlways0() {
  return 0;
}
int menuAlways1() {
  return 1;
}

// The lobby may not start at once (it is still going away): it is asked
// again each frame until it has started, then polled until it is gone.
bool gLobbyStarted = false;

int lobbyFinished() {
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (!gLobbyStarted) {
    gLobbyStarted = !h.lobbyStart || h.lobbyStart();
    return 0;
  }
  return !h.lobbyIsGone || h.lobbyIsGone() ? 1 : 0;
}

int lobbyAfter() {
  return dmFrontHooks().lobbyDone && dmFrontHooks().lobbyDone() == 1 ? 1 : 0;
}

void rankOpen() {
  if (dmFrontHooks().rankMenuStartFromMenu) dmFrontHooks().rankMenuStartFromMenu();
}

int rankIdle() {
  return !dmFrontHooks().rankMenuIsIdle || dmFrontHooks().rankMenuIsIdle() ? 1 : 0;
}

constexpr DM_MAIN_MENU_ROW_OPS kMenuNoRow = {nullptr, menuAlways1, menuAlways0};

const DM_MAIN_MENU_ROW_OPS kMenuRowTable[kDmMainMenuRowsMax] = {
    kMenuNoRow,
    {dmMainMenuStartGame, menuAlways1, menuAlways1},
    {dmMainMenuLobbyOpen, lobbyFinished, lobbyAfter},
    {dmHelpOptOpen, dmHelpOptIsClosed, menuAlways0},
    {rankOpen, rankIdle, menuAlways0},
    kMenuNoRow,
    kMenuNoRow,
    {dmMainMenuQuit, menuAlways1, menuAlways1},
};

}  // namespace

const DM_MAIN_MENU_ROW_OPS& dmMainMenuRowOps(int32_t key) {
  return kMenuRowTable[key >= 0 && key < kDmMainMenuRowsMax ? key : 1];
}

void dmMainMenuStartGame() {
  plCallLog("dmMainMenuStartGame");
  menuNetProgressReset();
  gsStageStartNewGame(0);
  if (gsUserIsStageOpen(1, gsMainPadIndex)) {
    gsSeqExit(kExitWorldMap);
    return;
  }
  std::memset(gmPlayedStages, 0, sizeof gmPlayedStages);
  gmScriptManagerGet();
  gmScriptEventNo = 0;
  gsSeqExit(gsSeqState.current && gsSeqState.current->next[kExitCutscene] ? kExitCutscene : 0);
}

void dmMainMenuLobbyOpen() {
  menuNetProgressReset();
  gLobbyStarted = false;
  lobbyFinished();
}

void dmMainMenuQuit() {
  dmMainMenuQuitFlag = 1;
  gsSeqExit(0);
}

int dmMainMenuLobbyEntry() {
  return dmFrontHooks().lobbyNetState ? dmFrontHooks().lobbyNetState() : 0;
}

int dmPlayedStage(int stage) {
  return menuStageInTable(stage) ? static_cast<int>(gmPlayedStages[stage]) : 0;
}

void dmPlayedStageSet(int stage) {
  if (menuStageInTable(stage)) gmPlayedStages[stage] = 1;
}
