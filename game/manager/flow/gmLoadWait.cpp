/*
 * Carries a stage through loading, rebuilding and unloading with tasks that swap their own main
 * function, so a step that isn't ready returns and is run again. A load enters at step 1 online
 * and at step 2 offline, and ends in step 7 or 8, which starts the stage and ends the task. A
 * rebuild skips the file loading and joins at the last steps. The unloads release in stages,
 * waiting for each release to finish, and switch the scene last. Load and rebuild share one task
 * pointer, the two unloads the other.
 */
#include "game/manager/flow/gmLoadWait.h"

#include <algorithm>

#include "framework/gsTask.h"
#include "framework/kyInput.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyRand.h"
#include "framework/kyScreen.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmEvtMgr.h"
#include "game/manager/effects/gmStageTargets.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRes.h"
#include "platform/plCallLog.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "ui/dmLoading.h"

GS_TASK_HEAD* gmLoadWaitTask = nullptr;
GS_TASK_HEAD* gmUnloadWaitTask = nullptr;

namespace {

constexpr uint16_t kWaitPriority = 0x1000;
constexpr int kWaitGroup = 0;  // group mask 1

// Lives from loadStep5 to unloadStep3. gLoadCsLive guards both the init and the delete, and makes
// gmLoadCs answer null outside that span.
KY_CS gLoadCs;
bool gLoadCsLive = false;
// Set on the way into loadStep8 and cleared there, so that the exchange is reset once per start
// and not on each pass of the wait.
bool gOnlineStart = false;
// The loading screen of special stages and play modes 2 and 3: its resource
// is loading (1), the screen runs (2), none (0).
int gLoadingScreen = 0;

bool waitOnline() {
  return (gmGameFlags & kGmGfOnline) != 0;
}

bool waitSpecial() {
  return (gmGameFlags & kGmGfSpecial) != 0;
}

bool waitLoadingScreenStage() {
  return waitSpecial() || gmPlayMode == 2 || gmPlayMode == 3;
}

const GM_GAME_HOOKS& hk() {
  return gmGameHooks();
}

GM_NET_LINK* netEnsure() {
  return hk().netEnsure ? hk().netEnsure() : nullptr;
}

void loadWaitDestroy(GS_TASK_HEAD* head) {
  // Cleared only if the pointer still names this task, so the late end of an old task can't erase
  // a newer one.
  if (gmLoadWaitTask == head) gmLoadWaitTask = nullptr;
}

void unloadWaitDestroy(GS_TASK_HEAD* head) {
  if (gmUnloadWaitTask == head) gmUnloadWaitTask = nullptr;
}

GS_TASK_HEAD* waitTaskCreate(const char* name, GS_TASK_FUNC step, GS_TASK_FUNC destroy, uint32_t extra) {
  return gsTaskCreate(name, kWaitGroup, step, destroy, kGsTaskNoPause, 0xFFFF, kWaitPriority, extra);
}

// Steps the loading screen's resource until it is ready, then starts the
// screen. True once the screen runs (or when there is none).
bool loadingScreenStep() {
  // Steps 1 to 4 all call this, so loading isn't held up in one place. Once the state is 2 it
  // returns at once, and dmLoadingStart runs a single time.
  if (gLoadingScreen != 1) return true;
  dmLoadingResLoad();
  if (!dmLoadingResIsReady()) return false;
  dmLoadingStart();
  gLoadingScreen = 2;
  return true;
}

// A failed session while waiting for an exchange: the leave request and the
// lobby left; loading goes on offline.
void netSessionLost() {
  if (hk().netLobbyLeave) hk().netLobbyLeave();
}

// The wait for the held start demo: only when one was started for the stage.
bool startDemoWaits() {
  return gmStartDemoHeld() && gmStartDemoLoopFrames() != 0;
}

void stageStartRun(GS_TASK_HEAD* head) {
  if (waitSpecial()) {
    gmSsStageStart();
  } else {
    gmStageStart();
  }
  // Lets go of the demo that gmLoadWaitCreate put on hold.
  if (gmStartDemoHeld()) gmStartDemoHold(0);
  kyTaskEnd(head->task);
}

void loadStep7(GS_TASK_HEAD* head) {
  if (startDemoWaits()) return;
  stageStartRun(head);
}

void loadStep8(GS_TASK_HEAD* head) {
  GM_NET_LINK* link = netEnsure();
  if (startDemoWaits()) return;
  if (gOnlineStart) {
    // The flag falls together with the reset, so later passes wait for the exchange instead of
    // resetting it again.
    if (hk().netExchangeReset) hk().netExchangeReset();
    gOnlineStart = false;
  }
  if (link && link->pending) return;
  if (link && link->sessionFailed) netSessionLost();
  // Set before stageStartRun, so the stage starts with the exchanged seed already in place.
  if (link) gmRandSeed = link->exchangedSeed;
  if (hk().netRestartInput) hk().netRestartInput();
  stageStartRun(head);
}

// Step 6 without its loading-screen wait: online on to step 8; offline to
// step 7, at once unless a start demo still loops.
void loadStep6Go(GS_TASK_HEAD* head) {
  if (waitOnline()) {
    gOnlineStart = true;
    head->main = loadStep8;
    return;
  }
  if (gmStartDemoLoopFrames() != 0) {
    head->main = loadStep7;
    return;
  }
  loadStep7(head);
}

void loadStep6(GS_TASK_HEAD* head) {
  if (waitLoadingScreenStage() && gLoadingScreen) {
    // The loading screen is still up while its slot is filled. Its resource may be released only
    // after that, as the screen uses it.
    if (dmLoadingSlot && *dmLoadingSlot) return;
    dmLoadingResRelease();
    gLoadingScreen = 0;
  }
  loadStep6Go(head);
}

void loadStep5(GS_TASK_HEAD* head) {
  // The build is polled only once the subsystems are ready, because the first test cuts the second
  // off.
  if (!gmStageSubsysReady() || !gmStageBuildPoll()) return;
  gmLoadEnd();
  gmGameFlags |= kGmGfLoaded;
  if (!gLoadCsLive) {
    kyCsInit(&gLoadCs);
    gLoadCsLive = true;
  }
  // The layout kit reads this through its loadFinished hook, so it is raised after the loaded flag
  // and the critical section are in place.
  gmLoadFinished = 1;
  head->main = loadStep6;
}

void loadStep4(GS_TASK_HEAD* head) {
  if (!loadingScreenStep()) return;
  if (!gmPauseMenuLoaded() || !gmLoadIsFinished()) return;
  gmResRegisterLoaded();
  gmStageSubsysStart();
  gmStageBuildStart();
  head->main = loadStep5;
}

void loadStep3(GS_TASK_HEAD* head) {
  if (!loadingScreenStep()) return;
  if (!gmPfxTargetsReady()) return;
  gmPauseMenuLoadStart();
  uint16_t lists[2];
  for (int i = 0; i < 2; ++i) {
    // A negative campaign value means no character in that slot: -1 becomes kGmLoadNone, while 2
    // is passed on as list 2.
    lists[i] = gmCampaignValue[i] < 0 ? kGmLoadNone : static_cast<uint16_t>(gmCampaignValue[i]);
  }
  gmLoadStart(gmStageNo, lists);
  head->main = loadStep4;
}

// No song for special stages or for stages 25 to 27 and 32 to 35. Stages 0 and 12 are silent only
// in cutscene mode.
bool stageSongPlays() {
  const int s = gmStageNo;
  if (s == 25 || waitSpecial()) return false;
  if ((s == 0 || s == 12) && hk().isCutsceneMode && hk().isCutsceneMode()) return false;
  return !(s == 26 || s == 27 || (s >= 32 && s <= 35));
}

void loadStep2(GS_TASK_HEAD* head) {
  if (!loadingScreenStep()) return;
  if (!gmSoundStageSheetsReady()) return;
  gmSoundInit();
  if (stageSongPlays()) gmSoundPlayStageSong(0);
  gmPfxTargetsLoadStart();
  head->main = loadStep3;
}

void loadStep1(GS_TASK_HEAD* head) {
  if (!loadingScreenStep()) return;
  GM_NET_LINK* link = netEnsure();
  if (link && link->pending) return;
  if (link && link->sessionFailed) {
    netSessionLost();
  } else {
    // Both flags are cleared first so that nothing stays from an earlier stage. The peer's word is
    // laid out as in gmLoadStartWord: 0x06000005 has flags 6, so bit 1 sets the wide flag and bit
    // 2 kGmGfPeerExtra. One wide display on either side is enough. After a failed session the
    // flags stay as they are.
    gmGameFlags &= ~(kGmGfWide | kGmGfPeerExtra);
    const uint32_t peerFlags = link ? link->peerStartWord >> 24 : 0;
    if ((peerFlags & 0x2) || kyScreen.widescreen) gmGameFlags |= kGmGfWide;
    if (peerFlags & 0x4) gmGameFlags |= kGmGfPeerExtra;
  }
  head->main = loadStep2;
}

// --- unload ---

void unloadStep4(GS_TASK_HEAD* head) {
  if (!gmPfxTargetsReleased()) return;
  kyTaskEnd(head->task);
  const bool coop = gmIsOnlinePlay();
  // Worked out before the scene switch, since the next stage start takes its lives from
  // gmStartLives.
  gmStartLives = gmUnloadNextLives(gmMainState.lives, gmStageNo, coop);
  if (!(gmStageNo < 28 && coop)) {
    uint32_t& word = gsSysRecord.save.player[0].state;
    // The low ten bits of the word hold the life count and the rest is kept. The limit of 999
    // fits, as ten bits reach 1023. A co-op stage below 28 doesn't touch the save.
    word = (word & ~0x3FFu) | static_cast<uint32_t>(std::min(gmStartLives, 999));
  }
  gsSeqSwitch();
}

void unloadStep3(GS_TASK_HEAD* head) {
  // The object system must have finished shutting down before the critical section and the targets
  // go.
  if (gmObjSysTask() && (gmObjSys.sysFlags & kGmSysShutdown)) return;
  gmGameFlags &= ~kGmGfLoaded;
  if (gLoadCsLive) {
    kyCsDelete(&gLoadCs);
    gLoadCsLive = false;
  }
  if (hk().partnerCtrlReset) hk().partnerCtrlReset();
  if (hk().partnerAiRelease) hk().partnerAiRelease();
  gmPfxTargetsReleaseStart();
  head->main = unloadStep4;
}

void resTableFreeOwned() {
  for (int32_t i = 0;; ++i) {
    GM_RES_SLOT* slot = gmResSlot(i);
    // The table's length isn't known here; the first null slot marks its end.
    if (!slot) break;
    // Data flagged kGmResInArchive isn't a heap block of its own, so freeing it here would be
    // wrong. Empty slots are skipped too.
    if (!slot->data || (slot->refs & kGmResInArchive)) continue;
    kyHeapFree(slot->data);
    *slot = GM_RES_SLOT{};
  }
}

void unloadStep2(GS_TASK_HEAD* head) {
  if (!gmStageSubsysReleasePoll() || !gmStageBuildReleasePoll()) return;
  // The table's own blocks are freed first, then the objects are killed, then the common and stage
  // files go.
  resTableFreeOwned();
  gmObjSysKillAll();
  gmLoadFreeCommon();
  gmLoadFreeStage();
  if (gmStageIsCampaign(gmStageNo)) gmPauseMenuFree();
  head->main = unloadStep3;
}

void unloadStep1(GS_TASK_HEAD* head) {
  // The boss models are given back only once the object list is empty, so no object can still be
  // using them. gmReleaseBbmWithStage needs a call per frame until it is true, which this retry
  // provides.
  if (gmObjList() || !gmReleaseBbmWithStage()) return;
  gmSoundStageRelease();
  gmModelSetReset();
  gmStageBuildRelease();
  gmStageSubsysRelease();
  head->main = unloadStep2;
}

void unloadObjStep(GS_TASK_HEAD* head) {
  if (gmObjList()) return;
  if (gmObjSysTask() && (gmObjSys.sysFlags & kGmSysShutdown)) return;
  // A retry keeps the stage's files and drops only the placement layers, which gmStageRebuildReset
  // loads afresh.
  gmEvtFreeLayers();
  kyTaskEnd(head->task);
  gsSeqSwitch();
}

// The four wait tasks. Each is made by waitMake, which a wait that found the
// task pool full is asked again through.
enum WaitKind : int32_t { kWaitLoad, kWaitRebuild, kWaitUnload, kWaitUnloadObj };

void rebuildStep(GS_TASK_HEAD* head);

GS_TASK_HEAD** waitSlot(WaitKind kind) {
  return kind == kWaitLoad || kind == kWaitRebuild ? &gmLoadWaitTask : &gmUnloadWaitTask;
}

void waitAgain(void*, int32_t kind);

// Makes a wait task. With the task pool full nothing would ever ask for it
// again and the stage would wait for ever (at a stage's end the teardown's
// blocks come back only at the end of the frame): the framework asks again
// once a block is free. "GM_UNLOAD_OBJ_WAIT" kills every object once its task
// exists.
bool waitMake(WaitKind kind) {
  const char* name = nullptr;
  GS_TASK_FUNC step = nullptr;
  GS_TASK_FUNC destroy = unloadWaitDestroy;
  uint32_t extra = 0;
  switch (kind) {
    case kWaitLoad:
      name = "GM_LOAD_WAIT";
      // Online, step 1 first waits for the peer's start word; offline there is nothing to wait
      // for.
      step = waitOnline() ? loadStep1 : loadStep2;
      destroy = loadWaitDestroy;
      extra = 4;
      break;
    case kWaitRebuild:
      name = "GM_REBUILD_WAIT";
      step = rebuildStep;
      destroy = loadWaitDestroy;
      break;
    case kWaitUnload:
      name = "GM_UNLOAD_WAIT";
      step = unloadStep1;
      break;
    case kWaitUnloadObj:
      name = "GM_UNLOAD_OBJ_WAIT";
      step = unloadObjStep;
      break;
  }
  GS_TASK_HEAD*& slot = *waitSlot(kind);
  slot = waitTaskCreate(name, step, destroy, extra);
  if (!slot) {
    kyTaskAskAgain(kyDefaultTaskManager, waitAgain, nullptr, kind, name);
    return false;
  }
  // Withdraws a request left from an earlier full pool, which would otherwise come back for a task
  // that already exists.
  kyTaskAskAgainCancel(kyDefaultTaskManager, waitAgain, nullptr, kind);
  if (kind == kWaitUnloadObj) gmObjSysKillAll();
  return true;
}

// A wait asked for again; nothing when one of its pair was made meanwhile.
void waitAgain(void*, int32_t kind) {
  if (!*waitSlot(WaitKind(kind))) waitMake(WaitKind(kind));
}

void rebuildStep(GS_TASK_HEAD* head) {
  if (waitOnline()) {
    // Makes step 8 reset the exchange, and step 8 is also run at once so that no frame is lost.
    gOnlineStart = true;
    head->main = loadStep8;
    loadStep8(head);
    return;
  }
  loadStep6Go(head);
}

}  // namespace

uint32_t gmLoadStartWord() {
  const int32_t slot = static_cast<uint16_t>(gmStartValue[0]) == 0xFFFF ? 1 : 0;
  uint32_t flags = 0;
  if (gmGameFlags & 0x20u) flags |= 0x1;
  if (kyScreen.widescreen) flags |= 0x2;
  if (kyInputVibrateSetting(0) == 0) flags |= 0x4;
  // Each value is cut to one byte. Stage 5, mode 1, character 2 on a wide display with no other
  // flag gives 0x02020105; a campaign value of -1 travels as 0xFF.
  return (static_cast<uint32_t>(gmStageNo) & 0xFF) | ((static_cast<uint32_t>(gmPlayMode) & 0xFF) << 8) |
         ((static_cast<uint32_t>(gmCampaignValue[slot]) & 0xFF) << 16) | (flags << 24);
}

bool gmLoadStartWordValid(uint32_t word) {
  const uint32_t stage = word & 0xFF, mode = (word >> 8) & 0xFF, campaign = (word >> 16) & 0xFF, flags = word >> 24;
  const bool stageOk = stage <= 24 || (stage >= 28 && stage <= 31);
  return stageOk && mode <= 3 && (campaign <= 2 || campaign == 0xFF) && flags <= 7;
}

int32_t gmUnloadNextLives(int32_t lives, int32_t stage, bool coop) {
  // Zero lives is still a valid count and is kept; only a negative one is a game over. With -1,
  // co-op on stage 5 gives 4, and stage 28 gives 2.
  if (lives >= 0) return lives;
  return (coop && stage < 28) ? 4 : 2;
}

KY_CS* gmLoadCs() {
  return gLoadCsLive ? &gLoadCs : nullptr;
}

void gmStageRebuildReset() {
  gmEvtLoadLayers();
  gmMapSetupInfo();
  if (hk().gmkTablesClear) hk().gmkTablesClear();
  if (hk().gmkCardReset) hk().gmkCardReset();
  // Stand-in: the players' per-stage tables are not reset on a rebuild.
  // Which tables these are and what they reset to is not given.
}

void gmLoadWaitCreate() {
  plCallLog("gmLoadWaitCreate");
  gLoadingScreen = 0;
  gmLoadFinished = 0;
  if (waitLoadingScreenStage()) {
    gLoadingScreen = 1;
  } else {
    gmStartDemoStart();
    // Held until stageStartRun releases it, so the demo can't run out before the stage is ready.
    if (gmStartDemoHeld()) gmStartDemoHold(1);
  }
  gmSoundLoadStageSheets();
  if (!waitOnline()) {
    waitMake(kWaitLoad);
    return;
  }
  GM_NET_LINK* link = netEnsure();
  waitMake(kWaitLoad);
  if (link) {
    const uint32_t word = gmLoadStartWord();
    // Scales the random value and drops the fraction, so 16384 gives 16383. It goes into both seed
    // entries, as the start word does into both of its own.
    const auto seed = static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(kyRand()) / 32768.0f * 32767.0f));
    link->startWord[0] = link->startWord[1] = word;
    link->seed[0] = link->seed[1] = seed;
  }
  if (hk().netExchangeReset) hk().netExchangeReset();
}

void gmRebuildWaitCreate() {
  plCallLog("gmRebuildWaitCreate");
  waitMake(kWaitRebuild);
  gmSoundInit();
  if (!waitSpecial()) gmSoundStageCuePlay();
  gmStageRebuildReset();
  // Started after the wait task is made; loadStep6Go then goes by way of step 7 while the demo
  // still loops.
  if (!waitLoadingScreenStage()) gmStartDemoStart();
}

void gmUnloadWaitCreate() {
  plCallLog("gmUnloadWaitCreate");
  waitMake(kWaitUnload);
}

void gmUnloadObjWaitCreate() {
  plCallLog("gmUnloadObjWaitCreate");
  waitMake(kWaitUnloadObj);
}

void gmLoadWaitStop() {
  // Requests are withdrawn before the task ends, otherwise the framework could still make a wait
  // after the close. The task pointer itself is cleared by loadWaitDestroy.
  for (WaitKind kind : {kWaitLoad, kWaitRebuild}) kyTaskAskAgainCancel(kyDefaultTaskManager, waitAgain, nullptr, kind);
  if (gmLoadWaitTask) kyTaskEnd(gmLoadWaitTask->task);
}
