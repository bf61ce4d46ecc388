#include "frontend/dmFrontStandIn.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmSysStandIn.h"
#include "platform/plCallLog.h"
#include "script/erScriptStandIn.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsUser.h"
#include "ui/dmKitHooks.h"

int32_t gmPlayedStages[kDmPlayedStageCount] = {};

namespace {

// The title sound holder until the title screen is built: it exists from the
// first load on and counts as loaded at once; nothing is played.
bool gTitleSoundExists = false;

void titleSoundLoad() {
  if (gTitleSoundExists) return;
  plCallLog("dmTitleSoundLoad");
  gTitleSoundExists = true;
}

int titleSoundReady() {
  return gTitleSoundExists ? 1 : 0;
}

void titleSoundRelease() {
  if (!gTitleSoundExists) return;
  plCallLog("dmTitleSoundRelease");
  gTitleSoundExists = false;
}

int titleSoundGone() {
  return gTitleSoundExists ? 0 : 1;
}

constexpr int kSeqSessionStart = 16;

bool stageInTable(int stage) {
  return stage >= 0 && stage < kDmPlayedStageCount;
}

}  // namespace

void dmWorldMapStart() {
  plCallLog("dmWorldMapStart");
  if (gmIsOnlinePlay()) {
    gsSeqSetNext(kSeqSessionStart);
  } else {
    static bool said = false;
    if (!said) {
      said = true;
      kyDebugPrintf("The world map is not built yet: the game follows with exit code 0.\n");
    }
    gsSeqExit(0);
  }
  gsSeqSwitch();
}

namespace {
// The main menu's exit straight into the game (sequence entry 6).
constexpr int kDmMainMenuExitGame = 7;
}  // namespace

void dmMainMenuStartGame() {
  plCallLog("dmMainMenuStartGame");
  const GS_SAVE_DATA* record = gsUserRecordOfPad(gsMainPadIndex);
  gmStartLives = record ? static_cast<int32_t>(record->state & 0x3FFu) : 0;
  // --stage=N starts stage N straight away; stage 0 keeps the new game's way
  // through the opening cut-scene.
  const int32_t asked = gsRunStartStage();
  GS_STAGE_START start{};
  start.stageNo = asked > 0 ? asked : 0;
  start.actNo = kGsActNumberNone;
  start.playMode = 0;
  start.playValue = gmStartLives;
  start.value1 = static_cast<int16_t>(gsMainPadIndex);
  start.value2 = -1;
  gsFillStageStartStatus(start.status);
  gsApplyStageStart(start);
  if (asked > 0) {
    gsSeqExit(kDmMainMenuExitGame);
    return;
  }
  if (gsUserIsStageOpen(1, gsMainPadIndex)) {
    gsSeqExit(4);
    return;
  }
  std::memset(gmPlayedStages, 0, sizeof gmPlayedStages);
  gmScriptManagerGet();
  gsSeqExit(gsSeqState.current && gsSeqState.current->next[1] ? 1 : 0);
}

namespace {

void mainMenuScene(void*) {
  dmMainMenuStartGame();
  gsSeqSwitch();
}

}  // namespace

void dmFrontScenesInstall() {
  gsSeqSetCreate(4, mainMenuScene);
}

void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->titleSoundLoad = titleSoundLoad;
  hooks->titleSoundReady = titleSoundReady;
  hooks->titleSoundRelease = titleSoundRelease;
  hooks->titleSoundGone = titleSoundGone;
  // The screens of kinds 6 to 18 are not built yet: no descriptors, so
  // their kinds count as ready and released.
  hooks->preloadDescribe = nullptr;
  hooks->worldMapStart = dmWorldMapStart;
  hooks->playedStage = [](int stage) { return stageInTable(stage) ? static_cast<int>(gmPlayedStages[stage]) : 0; };
  hooks->playedStageSet = [](int stage) {
    if (stageInTable(stage)) gmPlayedStages[stage] = 1;
  };
}
