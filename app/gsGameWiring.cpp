// The program's wiring: every subsystem above the shell fills its slots of
// the lower layers' hook tables and installs its scenes and clients.
#include "app/gsGameWiring.h"

#include <cinttypes>
#include <cstdio>

#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmFrontClose.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/dmFrontScenes.h"
#include "framework/kyFrame.h"
#include "frontend/options/dmHelpOpt.h"
#include "game/bosses/final/gmBossFinalLight.h"
#include "game/bosses/wiring/gmBossPlyHooks.h"
#include "game/bosses/wiring/gmBossGmkHooks.h"
#include "game/bosses/wiring/gmBossStageHooks.h"
#include "game/bosses/wiring/gmBossTypes.h"
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneHooks.h"
#include "game/enemies/gmEneStage.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/wiring/gmGmkPlyHooks.h"
#include "game/gimmicks/wiring/gmGmkStageHooks.h"
#include "game/gimmicks/common/gmGmkSwitchQuery.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/gimmicks/wiring/gmGmkZoneLights.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/flow/gmHooksFill.h"
#include "game/manager/scenery/gmWater.h"
#include "game/manager/effects/gmDrawHooks.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/demos/gmOver.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/coop/gmPlyCoop.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/wiring/gmPlyStageHooks.h"
#include "game/player/wiring/gmPlyGameHooks.h"
#include "online/aoStageStats.h"
#include "online/aoScenes.h"
#include "online/aoSsHooks.h"
#include "online/aoSysHooks.h"
#include "online/ranking/dmRankMenu.h"
#include "online/gmNetMember.h"
#include "online/gmNetPopup.h"
#include "online/aoGameHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "platform/plRegion.h"
#include "script/erEndingCtrl.h"
#include "script/erGameHooks.h"
#include "script/erScriptHooks.h"
#include "shell/gsSeq.h"
#include "script/gmScriptManager.h"
#include "frontend/options/dmStaffRoll.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "online/net/aoSession.h"
#include "shell/gsMain.h"
#include "shell/gsFocus.h"
#include "shell/gsSysHooks.h"
#include "special_stage/loop/ssGameHooks.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/course/ssCourseCtrl.h"
#include "special_stage/course/ssCourseTex.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/loop/ssReady.h"
#include "special_stage/base/ssSound.h"
#include "ui/dmKitHooks.h"
#include "ui/dmSeqScenes.h"
#include "ui/dmSysHooks.h"

// Builds each hook table as a zeroed local, passes it through its fill functions in turn, and
// hands it to the layer that owns it with one set call after the last fill. The locals end with
// this function, so a new filler belongs before its table's set call; stageHooks stays open
// longest, with the enemy types and hooks put in place between its fills. Object types, scenes and
// stage clients go in by direct calls instead. main calls this after plRegionInit and before it
// reads the faults and enters gsMain. The stage start observer is set only when options.trace is
// on.
void gsGameWire(const GS_RUN_OPTIONS& options) {
  GS_SYS_HOOKS hooks{};
  dmSysHooksFill(&hooks);
  aoSysHooksFill(&hooks);
  gmSysHooksFill(&hooks);
  ssSysHooksFill(&hooks);
  dmMainMenuSysHooksFill(&hooks);
  gsSysSetHooks(hooks);
  DM_KIT_HOOKS kitHooks{};
  gmKitHooksFill(&kitHooks);
  ssKitHooksFill(&kitHooks);
  erKitHooksFill(&kitHooks);
  dmFrontKitHooksFill(&kitHooks);
  aoKitHooksFill(&kitHooks);
  dmKitSetHooks(kitHooks);
  DM_FRONT_HOOKS frontHooks{};
  aoFrontHooksFill(&frontHooks);
  dmFrontSetHooks(frontHooks);
  SS_HOOKS ssHooksTable{};
  aoSsHooksFill(&ssHooksTable);
  dmHelpOptSsHooksFill(&ssHooksTable);
  ssHooksSet(ssHooksTable);
  GM_GAME_HOOKS gameHooks{};
  gmPlyGameHooksFill(&gameHooks);
  gmPlyCoopGameHooksFill(&gameHooks);
  gmGmkGameHooksFill(&gameHooks);
  gmBossGameHooksFill(&gameHooks);
  ssGameHooksFill(&gameHooks);
  erGameHooksFill(&gameHooks);
  aoGameHooksFill(&gameHooks);
  dmHelpOptGameHooksFill(&gameHooks);
  dmFrontCloseHooksFill(&gameHooks);
  dmRankMenuGameHooksFill(&gameHooks);
  gmNetMemberGameHooksFill(&gameHooks);
  gmGameHooksSet(gameHooks);
  GM_PLY_HOOKS plyHooks{};
  gmGmkPlyHooksFill(&plyHooks);
  gmBossPlyHooksFill(&plyHooks);
  ssPlyHooksFill(&plyHooks);
  aoPlyHooksFill(&plyHooks);
  gmPlyHooksSet(plyHooks);
  gmGmkTypesRegister();
  gmBossTypesRegister();
  GM_GMK_HOOKS gmkHooks{};
  aoGmkHooksFill(&gmkHooks);
  erGmkHooksFill(&gmkHooks);
  gmBossGmkHooksFill(&gmkHooks);
  ssCourseGmkHooksFill(&gmkHooks);
  gmGmkHooksSet(gmkHooks);
  GS_MUSIC_PAUSE_HOOKS musicPause{};
  dmTitleMusicPauseHooksFill(&musicPause);
  dmWorldMapMusicPauseHooksFill(&musicPause);
  gmSoundMusicPauseHooksFill(&musicPause);
  ssMusicPauseHooksFill(&musicPause);
  gsMusicPauseHooksSet(musicPause);
  dmSeqScenesInstall();
  dmFrontScenesInstall();
  aoScenesInstall();
  gmScenesInstall();
  ssScenesInstall();
  gmObjDrawServicesInstall();
  gmMapCollServicesInstall();
  gmMapStageClientInstall();
  GM_STAGE_HOOKS stageHooks{};
  gmStageHooksFill(&stageHooks);
  gmPlyStageHooksFill(&stageHooks);
  gmEneStageHooksFill(&stageHooks);
  gmEneTypesRegister();
  GM_ENE_HOOKS eneHooks{};
  gmGmkEneHooksFill(&eneHooks);
  gmEneHooksSet(eneHooks);
  gmGmkStageHooksFill(&stageHooks);
  gmBossStageHooksFill(&stageHooks);
  ssStageHooksFill(&stageHooks);
  erStageHooksFill(&stageHooks);
  aoStageHooksFill(&stageHooks);
  gmStageHooksSet(stageHooks);
  GM_MAP_COLL_HOOKS mapCollHooks{};
  gmPlyMapCollHooksFill(&mapCollHooks);
  gmMapCollSetHooks(mapCollHooks);
  ER_SCRIPT_HOOKS scriptHooks{};
  scriptHooks.sessionInGame = [] { return aoSessionInGame() ? 1 : 0; };
  scriptHooks.staffRollPreload = dmStaffRollPreload;
  scriptHooks.staffRollIsLoaded = dmStaffRollIsLoaded;
  scriptHooks.staffRollCreate = dmStaffRollCreate;
  scriptHooks.staffRollMenuGone = dmStaffRollMenuGone;
  scriptHooks.staffRollResetStage = dmStaffRollResetStage;
  erScriptSetHooks(scriptHooks);
  gsSeqSetCreate(kGsSceneScriptMode, gmScriptModeStart);
  gmStageClientSet(kGmClientPause, gmPauseMenuStageClient());
  gmStageClientSet(kGmClientGameOver, gmOverStageClient());
  gmStageClientSet(kGmClientStartMsg, gmStartMsgStageClient());
  gmStageClientSet(kGmClientPostFx, gmPfxTextureStageClient());
  gmEvtStageClientInstall();
  gmMapFarStageClientInstall();
  gmDecoStageClientInstall();
  gmWaterStageClientInstall();
  gmFixStageClientInstall();
  gmRingStageClientInstall();
  GM_DRAW_HOOKS drawHooks{};
  gmDrawHooksFill(&drawHooks);
  gmDrawHooksSet(drawHooks);
  if (options.trace) {
    gmStageStartObserver = [](int stage) {
      std::fprintf(stderr, "trace: frame %" PRIu64 " stage %d start\n", kyFrameCount(), stage);
    };
  }
}

// Passes on the object type table's own report unchanged, so it means something only after
// gsGameWire has registered the gimmick, boss and enemy types. Hook slots are not looked at: one
// that no filler wrote gives no line here. main prints a non-empty result to stderr, then returns
// 1 where NDEBUG is undefined and otherwise goes on into gsMain, so a release build runs with the
// rows that did go in.
std::string gsGameWiringFaults() { return gmObjTypeFaults(); }
