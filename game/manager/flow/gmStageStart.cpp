#include "game/manager/flow/gmStageStart.h"

#include <string>

#include "framework/gsTask.h"
#include "framework/kyDebug.h"
#include "framework/kyTrace.h"
#include "framework/kyPad.h"
#include "framework/kyScreen.h"
#include "game/manager/play/gmCoopMoves.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmSequenceRecords.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmSceneryCameras.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/effects/gmStageTargets.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"
#include "shell/gsPlayInput.h"
#include "ui/dmProgram.h"

void (*gmStageStartObserver)(int stage) = nullptr;
uint32_t gmStageStartCount = 0;

namespace {

void startHookObjNop(GM_OBJ_WORK*) {}

void mainTaskDestroy(GS_TASK_HEAD* head) {
  if (gmMainState.mainPre == head) gmMainState.mainPre = nullptr;
  if (gmMainState.mainPost == head) gmMainState.mainPost = nullptr;
}

void mainTaskAgain(void*, int32_t post);

// Without "GM_MAIN_POST" nothing would ever end the stage: a main task that
// found the task pool full is asked for again once a block is free.
void mainTaskMake(int32_t post) {
  GS_TASK_HEAD*& slot = post ? gmMainState.mainPost : gmMainState.mainPre;
  const char* name = post ? "GM_MAIN_POST" : "GM_MAIN_PRE";
  slot = gsTaskCreate(name, 5, post ? gmMainPost : gmMainPre, mainTaskDestroy, 0, 2, post ? 0x8000 : 0x1000, 0);
  if (slot) {
    kyTaskAskAgainCancel(kyDefaultTaskManager, mainTaskAgain, nullptr, post);
  } else {
    kyTaskAskAgain(kyDefaultTaskManager, mainTaskAgain, nullptr, post, name);
  }
}

void mainTaskAgain(void*, int32_t post) {
  if (!(post ? gmMainState.mainPost : gmMainState.mainPre)) mainTaskMake(post);
}

void mainTasksCreate() {
  mainTaskMake(0);
  mainTaskMake(1);
}

void objectSystemSet(bool drawOrder) {
  for (float& a : gmObjSys.axisScale) a = 3.2f;
  gmObjSys.sysFlags = 0x400068u;
  gmObjSys.hookPre = gmNop;
  gmObjSys.hookPost = nullptr;
  gmObjSys.hookDrawOrder = drawOrder ? gmHookDrawOrder : nullptr;
  gmObjSys.hookMapCollide = gmHookMapCollide;
  gmObjSys.hookObjPre = startHookObjNop;
  gmObjSys.hookObjPost = startHookObjNop;
  gmObjSys.hookCollide = gmHookCollide;
}

// Steps 1 to 4 of both starts; true when status 0x200 was set on entry.
bool startCommon(bool drawOrder) {
  const bool restartAct = (gmMainStatus & kGmStRestartAct) != 0;
  if (restartAct) gmMainState.actTimer = 0;
  gmMainState.missTimer = 0.0f;
  gmMainStatus &= 0x5997DC00u;
  gmMainState.status2 &= ~0x1Fu;
  gmMainState.bbmRow = -1;
  gmWorldAngle = 0;
  gmMainState.nextLifeRings = 100;
  mainTasksCreate();
  objectSystemSet(drawOrder);
  gmLightStageInit();
  return restartAct;
}

void padVibForPlayers() {
  int32_t pads[2] = {gsMainPadIndex, gsSubPadIndex};
  int count = 0;
  for (GM_OBJ_WORK* p : gmMainState.players) count += p ? 1 : 0;
  gmPadVibCreate(count, pads);
}

// A stage started and its end was not traced yet.
bool gStageEndToTrace = false;

void startTrace() {
  plCallLog("gmStageStart " + std::to_string(gmStageNo));
  ++gmStageStartCount;
  gStageEndToTrace = true;
  if (gmStageStartObserver) gmStageStartObserver(gmStageNo);
}

}  // namespace

void gmStageTraceEnd(int32_t exitCode) {
  gStageEndToTrace = false;
  kyTrace("stage %d end (exit code %d)", int{gmStageNo}, int(exitCode));
}

void gmStageTraceEndOnClose() {
  if (!gStageEndToTrace) return;
  gStageEndToTrace = false;
  kyTrace("stage %d end (the program closes)", int{gmStageNo});
}

void gmStageStart() {
  const GM_GAME_HOOKS& g = gmGameHooks();
  const bool restartAct = startCommon(true);
  // Every stage allows the co-op links on the ground, under water and in
  // the air.
  gmCoopPermission = kGmCoopGround | kGmCoopWater | kGmCoopAir;
  gmStageSoundSlots[0] = {};
  if (gmStageNo >= 12 && gmStageNo <= 15) gmScriptSpeedFactor = 1.0f;
  if (gmGameFlags & kGmGfContinue) {
    gmMainState.actTimer = gmMainState.keptActTimer;
    gmMainState.playFrames = gmMainState.keptPlayFrames;
    if (gmMainState.continuePoint == 0) {
      gmMainStatus &= ~kGmStContinuePoint;
      gmMainState.onlineCounter = 0;
    } else {
      gmMainStatus |= kGmStContinuePoint;
      if (restartAct) gmGameFlags |= kGmGfTimerReset;
    }
    if (gmMainState.checkpointPoint == gmMainState.continuePoint) gmMainStatus &= ~kGmStCheckpoint;
  }
  gmMapMainCreate();
  gmMapFarStart();
  // The gimmicks' stage record (their per-stage tables) starts empty.
  if (g.gmkTablesClear) g.gmkTablesClear();
  gmCoopMoveFlagsStart();
  gmDecoPostCreate();
  gmWaterStart();
  // Stand-in: the two words the stage start clears are not named.
  // Which two words of the game these are is not given; nothing is cleared.
  if (g.plyEffectTasksCreate) g.plyEffectTasksCreate();
  gmPfxTasksCreate();
  if (g.partnerCtrlCreate) g.partnerCtrlCreate();
  if ((gmGameFlags & kGmGfWide) && !kyScreen.widescreen) gmPfxLetterBox();
  gmFixCreate();
  gmCameraInit(gmSceneryCameras());
  gmRingInit();
  gmEvtMgrCreate();
  gmEvtState.step = gmEvtSpawnStep;
  gmEvtSpawnStart();
  // The ending run's ring goal: every ring the stage's ring layer places.
  // Stand-in: the ending's ring goal is the count the ring layer places.
  gmRingThreshold = gmEvtRingCount();
  const bool coop = gmIsOnlinePlay();
  // The players' online input starts from nothing held (no edge of the last
  // stage's frames carries over).
  gsPlayInputReset();
  for (int slot = 0; slot < 2; ++slot) {
    gmMainState.players[slot] = nullptr;
    if (gmCampaignValue[slot] == -1 || !g.plyCreate) continue;
    GM_OBJ_WORK* p = g.plyCreate(gmCampaignValue[slot], gmStartValue[slot], slot);
    gmMainState.players[slot] = p;
    // Stand-in: the players take no per-stage value or flag at the start.
    // The per-stage float table (and the player field it fills) and the
    // per-stage flag table that clears bit 0 of the player's flags are not
    // given: every player starts as it was made.
    if (slot == 1 && p && !((gmStageNo < 28 && coop) || gmStageNo == 12 || gmStageNo == 15)) {
      if (g.plyAiWanted && g.plyAiWanted() && g.plyAiCreate) g.plyAiCreate(p);
    }
  }
  padVibForPlayers();
  // Stand-in: player 1 gets no campaign set-up.
  // The set-up of player 1 after the players exist (one routine for stages
  // above 27, another for the others) has no body: nothing runs here.
  // Camera 0 keeps the lens gmCameraInit gave it: the object camera's own
  // set-up would put back its default lens (field of view 8191, zoom scale
  // 0.078125), and the picture would show more than twice the world the
  // objects are culled and spawned for.
  gmEvtSpawnView(1);
  for (GM_OBJ_WORK* p : gmMainState.players) {
    if (p && g.plyStateSet) g.plyStateSet(p, 0x400000u);
  }
  if (gmGameFlags & kGmGfSpecial) gmSoundStageCuePlay();
  gmMainStatus = (gmMainStatus & ~kGmStActTimer) | kGmStPlayFrames;
  if (!(gmGameFlags & kGmGfSpecial)) {
    if (gmPlayMode == 2) {
      if (g.endingCtrlCreate) g.endingCtrlCreate();
    } else if (gmPlayMode == 3) {
      if (g.cutsceneCreate) g.cutsceneCreate();
    } else if (gmStartDemoHeld()) {
      gmStartDemoFinish();
    }
  }
  // Without its map nobody can play the stage (no floor, no start, no goal):
  // it ends at once, as the pause menu's end row would end it, and the save
  // stays as it was. Cut-scenes and the ending play on without one.
  char why[768];
  if (gmPlayMode != 2 && gmPlayMode != 3 && !gmIsOnlinePlay() && !gmMapPlayable(why, sizeof why)) {
    kyDebugPrintf("stage %d cannot be played without its map: %s; the stage ends\n", int{gmStageNo}, why);
    gmMainState.status2 |= kGmSt2NoMap;
  }
  startTrace();
}

void gmSsStageStart() {
  const GM_GAME_HOOKS& g = gmGameHooks();
  startCommon(false);
  if (g.ssStageSetup) g.ssStageSetup();
  gmMapFarStart();
  if (g.plyEffectTasksCreate) g.plyEffectTasksCreate();
  gmCameraInit(gmSceneryCameras());
  gmRingInit();
  const int32_t pads[2] = {gsMainPadIndex, gsSubPadIndex};
  for (int slot = 0; slot < 2; ++slot) {
    gmMainState.players[slot] = nullptr;
    if (gmCampaignValue[slot] == -1 || !g.ssPlayerCreate) continue;
    gmMainState.players[slot] = g.ssPlayerCreate(gmCampaignValue[slot], pads[slot], slot);
  }
  padVibForPlayers();
  gmSoundStageCuePlay();
  gmMainStatus = (gmMainStatus & ~0x71000u) | 0xC00u;
  gmMainState.actTimer = 5400;
  if (g.ssCourseCreate) g.ssCourseCreate();
  startTrace();
}

void gmMainTasksEnd() {
  for (int32_t post : {0, 1}) {
    kyTaskAskAgainCancel(kyDefaultTaskManager, mainTaskAgain, nullptr, post);
    GS_TASK_HEAD*& slot = post ? gmMainState.mainPost : gmMainState.mainPre;
    if (slot) kyTaskEnd(slot->task);
    slot = nullptr;
  }
}
