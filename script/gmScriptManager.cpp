/*
 * Loads the script of a cut-scene event and drives it to its end, one step function per frame. A
 * task holds a pointer to the manager in its work area and calls Execute, which runs the current
 * step between the player's updates. The steps go from LoadWait through StartWait, Running and
 * Stopping to ReleaseWait, with GiveUp as the way out when the script fails to load or answer. The
 * free functions after the class connect it to the stage, the menus and the scene sequence. They
 * share gmScriptEventNo, the pending event, which is cleared once a script starts or is given up
 * before that.
 */
#include "script/gmScriptManager.h"

#include <cstdio>

#include "framework/kyDebug.h"
#include "framework/kyTask.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "script/engine/erServiceAction.h"
#include "script/engine/erServiceEffect.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceModel.h"
#include "script/engine/erServiceNative.h"
#include "script/engine/erServiceSound.h"
#include "script/engine/erServiceSystem.h"
#include "script/engine/erServiceTexture.h"
#include "script/game/gmScriptServiceEffect.h"
#include "script/game/gmScriptServiceEvent.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/game/gmScriptServiceModel.h"
#include "script/game/gmScriptServiceSound.h"
#include "shell/gsSeq.h"
#include "ui/dmKitHooks.h"

int32_t gmScriptEventNo = gm::script::kScriptEventNone;

const char* const gmScriptScenePaths[gm::script::kScriptEventCount] = {
    "CUTSCENE/SCENE01/SCRIPT.AYK", "CUTSCENE/SCENE02/SCRIPT.AYK", "CUTSCENE/SCENE03/SCRIPT.AYK",
    "CUTSCENE/SCENE04/SCRIPT.AYK", "CUTSCENE/SCENE05/SCRIPT.AYK", "CUTSCENE/SCENE06/SCRIPT.AYK",
    "CUTSCENE/SCENE07/SCRIPT.AYK", "CUTSCENE/SCENE09/SCRIPT.AYK",
};

// Rows follow the order of gmScriptScenePaths. Event 3, for example, prepares stage 32 with flag
// 1, which gmScriptModeMain turns into the campaign values 2 and -1.
const GM_SCRIPT_EVENT_STAGE gmScriptEventStages[gm::script::kScriptEventCount] = {
    {0, 0}, {12, 0}, {26, 0}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {27, 0},
};

gm::script::CManager* gmScriptManager = nullptr;

namespace gm::script {

namespace {

// Indexes into the services array (registration order).
enum : int {
  // LoadWait registers the services in array order, so changing these values also changes the
  // registration order.
  kSvcSystem, kSvcNative, kSvcFile, kSvcTexture, kSvcAction, kSvcModel, kSvcEffect, kSvcSound,
  kSvcGameMain, kSvcGameModel, kSvcGameEffect, kSvcGameEvent, kSvcGameSound,
};
// Release order: the game side first, last registered first; then the engine
// side, leaving the system service for the end.
constexpr int kReleaseOrder[kScriptServiceCount] = {
    kSvcGameSound, kSvcGameEvent, kSvcGameEffect, kSvcGameModel, kSvcGameMain, kSvcEffect, kSvcSound,
    kSvcModel,     kSvcAction,    kSvcTexture,    kSvcFile,      kSvcNative,   kSvcSystem,
};
// The order the game-side services are asked to let go.
constexpr int kGameReleaseOrder[] = {kSvcGameMain, kSvcGameModel, kSvcGameEffect, kSvcGameEvent, kSvcGameSound};
// The achievement the ninth scene reports once stopped.
constexpr int32_t kScriptTrophyEvent = 4;
// Counted from zero: row 7 of gmScriptScenePaths is SCENE09.
constexpr int32_t kScriptTrophyScene = 7;

}  // namespace

// The services live as long as the manager; each script only registers and releases them.
CManager::CManager() {
  services[kSvcSystem] = new er::script::CServiceSystem;
  services[kSvcNative] = new er::script::CServiceNative;
  services[kSvcFile] = new er::script::CServiceFile;
  services[kSvcTexture] = new er::script::CServiceTexture;
  services[kSvcAction] = new er::script::CServiceAction;
  services[kSvcModel] = new er::script::CServiceModel;
  services[kSvcEffect] = new er::script::CServiceEffect;
  services[kSvcSound] = new er::script::CServiceSound;
  services[kSvcGameMain] = new CServiceGameMain;
  services[kSvcGameModel] = new CServiceModel;
  services[kSvcGameEffect] = new CServiceEffect;
  services[kSvcGameEvent] = new CServiceEvent;
  services[kSvcGameSound] = new CServiceSound;
}

CManager::~CManager() {
  // The task goes first so that it cannot call Execute on a deleted manager. The player and the
  // file are members, so they outlive the services deleted here.
  Unbind();
  for (int i = kScriptServiceCount - 1; i >= 0; --i) delete services[i];
}

CServiceGameMain* CManager::GameMain() const { return static_cast<CServiceGameMain*>(services[kSvcGameMain]); }

int CManager::TaskMain(KY_TCB* task) {
  auto* manager = *static_cast<CManager**>(kyTaskWork(task));
  // The slot is null once Unbind has run, so a late call does nothing.
  if (manager) manager->Execute();
  return 0;
}

// Ended from outside (the task pool reset at the end of a run): forget it.
int CManager::TaskEnd(KY_TCB* task) {
  auto** slot = static_cast<CManager**>(kyTaskWork(task));
  // The manager forgets the task only if it is still the one it holds; a newer task is left alone.
  if (*slot && (*slot)->task_ == task) (*slot)->task_ = nullptr;
  *slot = nullptr;
  return 0;
}

void CManager::Unbind() {
  if (!task_) return;
  KY_TCB* task = task_;
  // Both links are cut before kyTaskEnd, so TaskEnd finds an empty slot and has nothing to undo.
  task_ = nullptr;
  *static_cast<CManager**>(kyTaskWork(task)) = nullptr;
  kyTaskEnd(task);
}

void CManager::Execute() {
  const bool paused = (gmObjSys.sysFlags & kGmSysPaused) != 0;
  // While paused the steps stand still, so handshake frames are not counted either. A stopping
  // script goes on, which lets its release finish during a pause.
  if (paused && !(flags & (kManagerStopping | kManagerRunsPaused))) {
    player.Draw();
    return;
  }
  player.PreUpdate();
  // Running the step before Update lets an event it starts be taken up in the same frame. A step
  // may also release the player, as ReleaseWait does, so the calls below must cope with that.
  if (step_) (this->*step_)();
  player.Update();
  player.PostUpdate();
  player.Draw();
}

bool CManager::LoadScene() {
  // The loaded bit stays set until ReleaseWait is done, so a new scene is also refused while the
  // last one is still being released.
  if (flags & kManagerLoaded) return false;
  if (eventNo < 0 || eventNo >= kScriptEventCount) return false;
  Unbind();
  task_ = kyTaskCreate(kyDefaultTaskManager, TaskMain, TaskEnd, 0, 0, 2, "");
  if (!task_) return false;
  *static_cast<CManager**>(kyTaskWork(task_)) = this;
  if (!file.Open(gmScriptScenePaths[eventNo], 0)) {
    GiveUp("the file could not be opened");
    return false;
  }
  SetStep(&CManager::LoadWait);
  // Assigned rather than or-ed: a kManagerRunsPaused bit set before the load is dropped here.
  flags = kManagerLoaded;
  return true;
}

void CManager::SetStep(Step step) {
  step_ = step;
  // Each step starts counting from zero, so the stop handshake gets its full frames whatever the
  // start one used.
  stepFrames_ = 0;
}

void CManager::GiveUp(const char* why) {
  // The stopping bit tells the two handshakes apart: it is clear while loading or waiting for the
  // start word and set while waiting for the stop word.
  const bool started = (flags & kManagerStopping) != 0;
  kyDebugPrintf("CManager: %s: %s; %s\n", gmScriptScenePaths[eventNo], why,
                started ? "the script is released" : "the stage runs without it");
  if (!started) gmScriptEventNo = kScriptEventNone;
  if (player.IsReady()) {  // the services are registered
    flags = (flags & ~kManagerRunning) | kManagerStopping;
    // Missing the start word turns flags 0x1 into 0x29, and the abandoned bit lets gmScriptIsReady
    // answer 1 while the release goes on. Missing the stop word leaves 0x9 as it is.
    if (!started) flags |= kManagerAbandoned;
    return ReleaseScript();
  }
  // With no player set up there is no service to wait for, so everything goes back at once and the
  // manager is idle again.
  player.Release();
  file.Release();
  SetStep(nullptr);
  flags = 0;
  Unbind();
}

void CManager::LoadWait() {
  if (file.IsFailed()) return GiveUp("the file could not be loaded");
  if (!file.IsReady()) return;
  player.SetImage(static_cast<ER_AYK_HEADER*>(file.Data()), file.Size(), gmScriptScenePaths[eventNo]);
  if (!player.Setup()) return GiveUp("the script was refused");
  // Registration comes after Setup and before the start event, so the services are in place when
  // the script's first commands run.
  for (er::script::CService* service : services) service->Register(&player);
  player.StartEvent(er::script::kScriptEventStart);
  SetStep(&CManager::StartWait);
}

// Called in each frame in which the word is missing. Ended threads can no longer write it, so that
// case gives up at once instead of using up the frames.
void CManager::HandshakeWait(const char* word) {
  char why[96];
  if (!player.IsReady() || !(player.Flags() & er::script::kPlayerBusy)) {
    std::snprintf(why, sizeof(why), "every thread ended without the %s word", word);
    return GiveUp(why);
  }
  // Counted before the test: calls 1 to 599 return and the 600th gives up.
  if (++stepFrames_ < kScriptHandshakeFrames) return;
  std::snprintf(why, sizeof(why), "no %s word within %d frames", word, kScriptHandshakeFrames);
  GiveUp(why);
}

void CManager::StartWait() {
  // Global 1 is the start word. It is tested before the threads are, so a script that wrote it and
  // ended in the same frame still counts as started.
  if (!player.IsReady() || player.Machine().globals[1] == 0) return HandshakeWait("start");
  gmPlayFlags |= kPlayFlagScript;
  flags |= kManagerRunning;
  gmScriptEventNo = kScriptEventNone;
  SetStep(&CManager::Running);
}

void CManager::Running() {
  if (player.IsReady() && (player.Flags() & er::script::kPlayerBusy)) return;
  gmPlayFlags &= ~kPlayFlagScript;
  // Must come before Stop, which clears the running bit that ReleaseGameServices tests.
  ReleaseGameServices();
  Stop();
}

void CManager::Stop() {
  if (!(flags & kManagerRunning)) return;
  // Turns flags 0x3 into 0x9. With the running bit gone, a second Stop returns early and the stop
  // event is started only once.
  flags = (flags & ~kManagerRunning) | kManagerStopping;
  player.StartEvent(er::script::kScriptEventStop);
  SetStep(&CManager::Stopping);
}

void CManager::ReleaseGameServices() {
  if (!(flags & kManagerRunning)) return;
  // This can happen twice for one script, through gmScriptManagerRelease and again from Running,
  // so StartRelease has to bear repeating.
  for (int i : kGameReleaseOrder) services[i]->StartRelease();
}

void CManager::Stopping() {
  // Global 2 is the stop word, awaited in the same way as the start word.
  if (!player.IsReady() || player.Machine().globals[2] == 0) return HandshakeWait("stop");
  ReleaseScript();
  // Reached only when the script gave its stop word; a script that was given up reports nothing.
  // The hook may be unset.
  if (eventNo == kScriptTrophyScene && gmGameHooks().trophyEvent) gmGameHooks().trophyEvent(kScriptTrophyEvent);
}

void CManager::ReleaseScript() {
  for (int i : kReleaseOrder) services[i]->Release();
  // The player is suspended but kept, since the services may need several frames; ReleaseWait lets
  // it go.
  player.SetFlags(er::script::kPlayerSuspend, true);
  SetStep(&CManager::ReleaseWait);
}

// Polls until all the services report released. Only then does the player go, followed by the file
// its image came from, and clearing the loaded bit allows the next scene.
void CManager::ReleaseWait() {
  for (er::script::CService* service : services)
    if (!service->IsReleased()) return;
  player.Release();
  file.Release();
  flags &= ~(kManagerLoaded | kManagerStopping | kManagerAbandoned);
  SetStep(nullptr);
  Unbind();
}

}  // namespace gm::script

using gm::script::CManager;

CManager* gmScriptManagerGet() {
  if (!gmScriptManager) gmScriptManager = new CManager;
  return gmScriptManager;
}

void gmScriptManagerDelete() {
  delete gmScriptManager;
  // Cleared so that gmScriptManagerGet can make a new manager and the other functions see that
  // there is none.
  gmScriptManager = nullptr;
}

bool gmScriptLoadScene(int32_t event) {
  CManager* m = gmScriptManagerGet();
  // Checked before eventNo is written, because a loaded script still uses it for its messages and
  // for the trophy test.
  if (m->flags & gm::script::kManagerLoaded) return false;
  if (event < 0 || event >= gm::script::kScriptEventCount) return false;
  m->eventNo = event;
  return m->LoadScene();
}

void gmScriptStop() {
  if (gmScriptManager) gmScriptManager->Stop();
}

int gmScriptIsReady() {
  if (!gmScriptManager) return 1;
  const uint32_t f = gmScriptManager->flags;
  // Flags 0x1 (loading) give 0, 0x3 (running) 1, 0x9 (stopping) 0 and 0x29 (abandoned) 1.
  return !(f & gm::script::kManagerLoaded) || (f & (gm::script::kManagerRunning | gm::script::kManagerAbandoned)) ? 1
                                                                                                                 : 0;
}

int32_t gmScriptSceneOf(int32_t) {
  // The stage argument plays no part. The idle value 9 also comes out as 8, one past the last
  // event.
  return gmScriptEventNo >= 0 && gmScriptEventNo < gm::script::kScriptEventCount ? gmScriptEventNo : 8;
}

void gmScriptManagerRelease() {
  if (gmScriptManager) gmScriptManager->ReleaseGameServices();
}

GM_MAPFAR* gmScriptCamera() {
  if (!gmScriptManager || !(gmScriptManager->flags & gm::script::kManagerRunning)) return nullptr;
  gm::script::CServiceGameMain* s = gmScriptManager->GameMain();
  if (!s->IsReady() || !(s->Flags() & gm::script::kGameMainFarBuilt)) return nullptr;
  return s->Far();
}

int gmIsCutsceneMode() { return gsSeqState.currentNo == kGsSceneScriptMode ? 1 : 0; }

void gmScriptModeStart(void*) {
  CManager* m = gmScriptManagerGet();
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, gmScriptModeMain, nullptr, 0, 0, 2, "");
  if (task) *static_cast<CManager**>(kyTaskWork(task)) = m;
}

// Does its work in a single call and then ends its task. Without a valid event the stage setup is
// skipped, but the sequence still moves on. The event stays pending, so gmScriptSceneOf can still
// report it afterwards.
int gmScriptModeMain(KY_TCB* task) {
  const int32_t event = gmScriptEventNo;
  if (event >= 0 && event < gm::script::kScriptEventCount) {
    const GM_SCRIPT_EVENT_STAGE& row = gmScriptEventStages[event];
    gmStageNo = row.stage;
    gmGameFlags = (gmGameFlags & ~0x80u) | 0x1u;
    gmPlayMode = 0;
    gmCampaignValue[0] = row.flag ? 2 : 0;
    gmCampaignValue[1] = row.flag ? -1 : 1;
    gmDemoPlay = 1;
  }
  gmGameFlagsReset();
  // For these three events bit 0x400 follows a play flag. This is done after gmGameFlagsReset so
  // that the reset cannot undo it.
  if (event == 2 || event == 5 || event == 6) {
    if (gmPlayFlags & 0x8000000u)
      gmGameFlags |= 0x400u;
    else
      gmGameFlags &= ~0x400u;
  }
  kyTaskEnd(task);
  gsSeqExit(0);
  gsSeqSwitch();
  return 0;
}

void erStageHooksFill(GM_STAGE_HOOKS* h) {
  // The wrapper drops the result, so a stage learns of a refused scene only through scriptReady,
  // which then does not hold it up if nothing is loaded.
  h->scriptLoadScene = [](int32_t scene) { gmScriptLoadScene(scene); };
  h->scriptStop = gmScriptStop;
  h->scriptReady = gmScriptIsReady;
  h->scriptSceneOf = gmScriptSceneOf;
}

void erKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->scriptManagerGet = [] { gmScriptManagerGet(); };
  hooks->cutsceneNoSet = [](int32_t number) { gmScriptEventNo = number; };
}

void erScriptGameHooksFill(GM_GAME_HOOKS* h) {
  h->scriptCamera = gmScriptCamera;
  h->isCutsceneMode = gmIsCutsceneMode;
  h->scriptManagerRelease = gmScriptManagerRelease;
  // Stored without a range check; gmScriptSceneOf and gmScriptModeMain test the range when they
  // read it.
  h->scriptSceneSet = [](int32_t scene) { gmScriptEventNo = scene; };
}
