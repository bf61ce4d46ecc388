#include "frontend/dmFrontStandIn.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/options/dmControls.h"
#include "frontend/options/dmHelpOpt.h"
#include "frontend/options/dmManual.h"
#include "frontend/options/dmSetting.h"
#include "frontend/options/dmStaffRoll.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "framework/kyPad.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmSysStandIn.h"
#include "platform/plCallLog.h"
#include "script/gmScriptManager.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsUser.h"
#include "ui/dmKitHooks.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

int32_t gmPlayedStages[kDmPlayedStageCount] = {};

namespace {

bool stageInTable(int stage) {
  return stage >= 0 && stage < kDmPlayedStageCount;
}

}  // namespace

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
  // A new game opens with the first cut-scene.
  gmScriptEventNo = 0;
  gmScriptManagerGet();
  gsSeqExit(gsSeqState.current && gsSeqState.current->next[1] ? 1 : 0);
}

namespace {

// The main menu's leave: everything the preloader holds (the title's
// backdrop, pictures and sounds among it) is released before the start row
// is taken and the switch armed.
class dmMainMenuLeave final : public dmStateProgram<dmMainMenuLeave> {
 public:
  dmMainMenuLeave() { state.Set(&dmMainMenuLeave::Run); }

 private:
  void Run() {
    dmPreloadIface* preloader = dmPreloaderFind();
    if (preloader) {
      if (state.frame == 0) preloader->ReleaseAll();
      if (!preloader->Finish()) return;
    }
    dmMainMenuStartGame();
    gsSeqSwitch();
    delete this;
  }
};

void mainMenuScene(void*) {
  if (!new (kDmPreloadReleasePriority) dmMainMenuLeave()) {
    dmMainMenuStartGame();
    gsSeqSwitch();
  }
}

}  // namespace

void dmFrontScenesInstall() {
  gsSeqSetCreate(3, dmTitle);
  gsSeqSetCreate(4, mainMenuScene);
}

int dmFrontPreloadDescribe(int kind, DM_PRELOAD_KIND* out) {
  switch (kind) {
    case kDmKindTitle: dmTitleScreenPreloadOps(out); return 1;
    case kDmKindHelpOptions: dmHelpOptPreloadOps(out); return 1;
    case kDmKindManual: dmManualPreloadOps(out); return 1;
    case kDmKindSettings: dmSettingPreloadOps(out); return 1;
    case kDmKindControls: dmControlsPreloadOps(out); return 1;
    case kDmKindStaffRoll: dmStaffRollPreloadOps(out); return 1;
    // The kinds of screens not built yet have no descriptor: they count as
    // ready and released.
    default: return 0;
  }
}

void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->titleSoundLoad = dmTitleSoundLoad;
  hooks->titleSoundReady = dmTitleSoundReady;
  hooks->titleSoundRelease = dmTitleSoundRelease;
  hooks->titleSoundGone = dmTitleSoundGone;
  hooks->preloadDescribe = dmFrontPreloadDescribe;
  hooks->worldMapStart = dmWorldMapStart;
  hooks->playedStage = [](int stage) { return stageInTable(stage) ? static_cast<int>(gmPlayedStages[stage]) : 0; };
  hooks->playedStageSet = [](int stage) {
    if (stageInTable(stage)) gmPlayedStages[stage] = 1;
  };
}
