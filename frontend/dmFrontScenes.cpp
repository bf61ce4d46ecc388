#include "frontend/dmFrontScenes.h"

#include "frontend/boot/dmLogoScreen.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmMakerLogo.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/options/dmControls.h"
#include "frontend/options/dmHelpOpt.h"
#include "frontend/options/dmManual.h"
#include "frontend/options/dmSetting.h"
#include "frontend/options/dmStaffRoll.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "shell/gsSeq.h"
#include "ui/dmKitHooks.h"
#include "ui/dmPreload.h"

void dmFrontScenesInstall() {
  gsSeqSetCreate(kGsSceneMakerLogo, dmMakerLogo);
  gsSeqSetCreate(kGsSceneTitle, dmTitle);
  gsSeqSetCreate(kGsSceneMainMenu, dmMainMenu);
  // The main menu's second form (the game's exit 8, the forced end's exit 3)
  // is the same menu with the same successors.
  gsSeqSetCreate(kGsSceneMainMenu2, dmMainMenu);
  gsSeqSetCreate(kGsSceneProductLogo, dmProductLogo);
  gsSeqSetCreate(kGsSceneRatingLogo, dmRatingLogo);
  gsSeqSetCreate(kGsSceneLanguageNotice, dmLanguageNotice);
  gsSeqSetCreate(kGsSceneBootNotice, dmBootNotice);
  gsSeqSetCreate(kGsSceneLegalWarning, dmWarningScreen);
}

int dmFrontPreloadDescribe(int kind, DM_PRELOAD_KIND* out) {
  switch (kind) {
    case kDmKindTitle: dmTitleScreenPreloadOps(out); return 1;
    case kDmKindMainMenu: dmMainMenuPreloadOps(out); return 1;
    case kDmKindHelpOptions: dmHelpOptPreloadOps(out); return 1;
    case kDmKindManual: dmManualPreloadOps(out); return 1;
    case kDmKindSettings: dmSettingPreloadOps(out); return 1;
    case kDmKindControls: dmControlsPreloadOps(out); return 1;
    case kDmKindStaffRoll: dmStaffRollPreloadOps(out); return 1;
    case kDmKindEffects: dmMakerLogoPreloadOps(out); return 1;
    case kDmKindProductLogo:
    case kDmKindBootNotice2:
    case kDmKindBootNotice:
    case kDmKindLegal: dmLogoPreloadOps(kind, out); return 1;
    // Stand-in: kind 11 loads nothing.
    // The unlock screen (11) has no descriptor: nothing names what it holds
    // and no scene shows it. It counts as ready and released.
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
  hooks->playedStage = dmPlayedStage;
  hooks->playedStageSet = dmPlayedStageSet;
}
