/*
 * Builds and takes down everything the special stage needs, spread over many frames by two step
 * tasks. The build task makes the shared objects, agrees the start values with the other machine
 * when online, loads the files, works through a list of start and poll pairs, and waits online
 * until all have arrived. The release task waits until no build task is left, then runs its own
 * list of pairs and deletes the shared objects last. The two instance pointers and ssReadyBuilt
 * are the shared state that orders the tasks and answers whether the stage is ready.
 */
#include "special_stage/loop/ssReady.h"

#include <cmath>
#include <new>

#include "framework/kyEffect.h"
#include "framework/kyFrame.h"
#include "framework/kyPad.h"
#include "framework/kyRand.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmDemoFrame.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "shell/gmStepTask.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/draw/ssDrawExec.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/draw/ssFence.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/course/ssMapTasks.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/screens/ssMsgBox.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/online/ssOnlineName.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/screens/ssRetry.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/draw/ssRingModel.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/course/ssTrailRibbon.h"
#include "special_stage/base/ssUtil.h"
#include "special_stage/base/ssVibration.h"
#include "ui/dmKitHooks.h"

// Set by the task's constructor and cleared by its destructor, so a non-null pointer means that
// the task still exists. The release task and ssReadyIsReady both depend on this.
gm::CStepTask* ssReadyBuildInst = nullptr;
gm::CStepTask* ssReadyReleaseInst = nullptr;
// Becomes 1 when the build list is through and goes back to 0 when a release begins. It does not
// mean ready by itself, since the online wait still follows.
int32_t ssReadyBuilt = 0;

namespace {

constexpr uint16_t kBuildPriority = 0x2000;
constexpr uint16_t kReleasePriority = 0x1000;
constexpr int32_t kCampaignStageFirst = 28;

// --- rows answered through the hook tables -------------------------------------

void popupBuild() {
  if (const auto create = gmStageHooks().netPopupCreate) create();
}
int popupIsOpen() {
  const auto open = gmStageHooks().netPopupIsOpen;
  // A hook that is not installed counts as finished, here and in the other polls of this group.
  // Otherwise the list would stand still at that row for ever.
  return !open || open() ? 1 : 0;
}
void popupShow() {
  if (const auto open = gmStageHooks().netPopupOpen) open();
}
int popupGone() {
  const auto gone = gmStageHooks().netPopupGone;
  return !gone || gone() ? 1 : 0;
}

void rankBuild1() {
  if (const auto f = ssHooks().rankMenuBuild1) f();
}
int rankIsBuilt1() {
  const auto f = ssHooks().rankMenuIsBuilt1;
  return !f || f() ? 1 : 0;
}
void rankBuild2() {
  if (const auto f = ssHooks().rankMenuBuild2) f();
}
int rankIsBuilt2() {
  const auto f = ssHooks().rankMenuIsBuilt2;
  return !f || f() ? 1 : 0;
}
void rankRelease() {
  if (const auto f = ssHooks().rankMenuRelease) f();
}
int rankIsReleased() {
  const auto f = ssHooks().rankMenuIsReleased;
  return !f || f() ? 1 : 0;
}

// The game pause menu is flushed only on the earlier campaign's stages: no
// effect in the special stage.
void pauseMenuFlush() {
  if (gmStageNo >= kCampaignStageFirst) gmPauseMenu::Flush();
}
int pauseMenuIsIdle() {
  // Below stage 28 nothing was flushed, so the poll answers idle at once and the release list
  // moves on.
  return gmStageNo >= kCampaignStageFirst ? gmPauseMenuIsIdle() : 1;
}

void resultHolderRelease() {
  if (gmClearDemoHolderFind()) gmClearDemoRelease();
}
// No holder counts as released, which matches the start function above: it asks for a release only
// when a holder exists.
int resultHolderIsReleased() {
  return !gmClearDemoHolderFind() || gmClearDemoIsReleased() ? 1 : 0;
}

// The draw executors' hooks, with the stage's rows and light environments
// handed to the course.
void drawHooksInstall() {
  ssDrawHooksInstall();
  ssStageSeamsFill(&ssMapSeams);
}

void resultScreenDrop() {
  if (gm::CDemoHolder* holder = gmClearDemoHolderFind()) {
    // The held screen is cancelled while the holder still has it; dropping comes second.
    if (holder->Held()) holder->Held()->Cancel();
    holder->Drop();
  }
}

// --- the tables ------------------------------------------------------------------

constexpr SS_LIST_PAIR kBuildPairs[kSsBuildPairCount] = {
    {"course map", ssMapBuildCreate, ssMapBuildDone},
    {"course objects", ssEventBuildStart, ssEventIsBuilt},
    {"player characters", ssCharLoadAll, ssCharReadyAll},
    {"sound", ssSoundBuild, ssSoundIsBuilt},
    {"effect pool", ssEffectPoolBuild, ssEffectPoolIsBuilt},
    {"graphics passes", ssGfxBuild, ssGfxIsBuilt},
    {"far scenery", ssMapFarBuildCreate, ssMapFarBuildDone},
    {"fixed display", ssFixBuild, ssFixIsBuilt},
    {"emerald models", ssEmeraldBuild, ssEmeraldIsBuilt},
    {"ring-effect model", ssRingModelBuild, ssRingModelIsBuilt},
    {"ring blast", ssRingBlastBuild, ssRingBlastIsBuilt},
    {"ring effects", ssRingEffectBuild, ssRingEffectIsBuilt},
    {"message box", ssMsgBoxBuild, ssMsgBoxIsBuilt},
    {"retry scene", ssRetryBuild, ssRetryIsBuilt},
    {"render fence", ssFenceBuild, ssFenceIsBuilt},
    {"online name plates", ssOnlineNameStartBuild, ssOnlineNameIsBuilt},
    {"online popup", popupBuild, popupIsOpen},
    {"ranking menu 1", rankBuild1, rankIsBuilt1},
    {"ranking menu 2", rankBuild2, rankIsBuilt2},
};

// A row is started only after the row before it has polled done, so the order here is the order of
// release. The course map, built first, goes last.
constexpr SS_LIST_PAIR kReleasePairs[kSsReleasePairCount] = {
    {"ranking menu", rankRelease, rankIsReleased},
    {"online popup close", ssPopupCloseRequest, ssIsPopupBusy},
    {"online popup", popupShow, popupGone},
    {"online name plates", ssOnlineNameStartRelease, ssOnlineNameIsReleased},
    {"render fence", ssFenceRelease, ssFenceIsReleased},
    {"message box", ssMsgBoxRelease, ssMsgBoxIsReleased},
    {"result screen", ssResultScreenStop, ssResultScreenStopped},
    {"retry scene", ssRetryRelease, ssRetryIsReleased},
    {"result screen holder", resultHolderRelease, resultHolderIsReleased},
    {"game pause menu", pauseMenuFlush, pauseMenuIsIdle},
    {"ring effects", ssRingEffectRelease, ssRingEffectIsReleased},
    {"ring blast", ssRingBlastRelease, ssRingBlastIsReleased},
    {"ring-effect model", ssRingModelRelease, ssRingModelIsReleased},
    {"emerald models", ssEmeraldRelease, ssEmeraldIsReleased},
    {"fixed display", ssFixRelease, ssFixIsReleased},
    {"far scenery", ssMapFarReleaseCreate, ssMapFarReleaseDone},
    {"graphics passes", ssGfxRelease, ssGfxIsReleased},
    {"effect pool", ssEffectPoolRelease, ssEffectPoolIsReleased},
    {"sound", ssSoundRelease, ssSoundIsReleased},
    {"player characters", ssCharReleaseAll, ssCharReleasedAll},
    {"course objects", ssEventReleaseStart, ssEventIsReleased},
    {"course map", ssMapReleaseCreate, ssMapReleaseDone},
};

// The shared objects, made in this order by the build list's first step.
struct SharedRow {
  // Only a label for the reader of the table; sharedRun uses the function alone.
  const char* object;
  void (*make)();
};
// These rows have no poll: the whole table runs within one frame, so each function must have done
// its work when it returns.
constexpr SharedRow kSharedMake[] = {
    {"camera holder", ssCameraCreate},
    {"course state", ssMapStateCreate},
    {"course object node pool", ssEventMgrCreate},
    {"player characters", ssCharCreate},
    {"draw executors' render hooks", drawHooksInstall},
    {"run record", ssRunCreate},
    {"sound", ssSoundCreate},
    {"effect pool", ssEffectPoolCreate},
    {"graphics passes", ssGfxCreate},
    {"far scenery model controller", ssMapFarCtrlCreate},
    {"fixed display", ssFixCreate},
    {"emerald models", ssEmeraldCreate},
    {"ring-effect model", ssRingModelCreate},
    {"trail ribbon", ssTrailRibbonCreate},
    {"ring blast", ssRingBlastCreate},
    {"speed effect", ssSpeedEffectCreate},
    {"ring effects", ssRingEffectCreate},
    {"message box", ssMsgBoxCreate},
    {"retry scene", ssRetryCreate},
    {"pad vibration", ssVibrationCreate},
    {"render fence", ssFenceCreate},
    {"online name plates", ssOnlineNameCreate},
};

void rankMenuReleaseAll() {
  if (const auto f = ssHooks().rankMenuReleaseAll) f();
}

// And taken down in this order by the release list's last step.
constexpr SharedRow kSharedTakeDown[] = {
    {"ranking menu", rankMenuReleaseAll},
    {"held result screen", resultScreenDrop},
    {"game pause menu", pauseMenuFlush},
    {"online name plates", ssOnlineNameDelete},
    {"render fence", ssFenceDelete},
    {"pad motors", ssPadStopAll},
    {"pad vibration", ssVibrationDelete},
    {"retry scene", ssRetryDelete},
    {"message box", ssMsgBoxDelete},
    {"ring effects", ssRingEffectDelete},
    {"speed effect", ssSpeedEffectDelete},
    {"ring blast", ssRingBlastDelete},
    {"trail ribbon", ssTrailRibbonDelete},
    {"ring-effect model", ssRingModelDelete},
    {"emerald models", ssEmeraldDelete},
    {"timed curves", ssCurvesDeleteAll},
    {"fixed display", ssFixDelete},
    {"far scenery model controller", ssMapFarCtrlDelete},
    {"graphics passes", ssGfxDelete},
    {"effect pool", ssEffectPoolDelete},
    {"framework effects", kyEffectReset},
    {"sound", ssSoundDelete},
    {"run record", ssRunDelete},
    {"draw executors' render hooks", ssDrawHooksRemove},
    {"player characters", ssCharDestroy},
    {"course object node pool", ssEventMgrDelete},
    {"course state", ssMapStateDelete},
    {"camera", ssCameraDelete},
    {"file set", ssFileSetRelease},
};

// Runs all rows in one call, from first to last, and passes over a row without a function.
void sharedRun(const SharedRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].make) rows[i].make();
  }
}

// One frame of a list of pairs; 1 once the run finds every pair done.
int pairsRun(gm::CStepTask& task, const SS_LIST_PAIR* pairs, int32_t count) {
  // The first frame of the step only starts pair 0; its poll comes a frame later at the earliest.
  // The sub-step holds the index of the pair being waited for and must begin at 0.
  if (task.FramesBefore() == 0) {
    task.SetSubStep(0);
    if (pairs[0].start) pairs[0].start();
    return 0;
  }
  int32_t n = task.SubStep();
  if (n >= count) return 1;
  // At most one pair is finished per frame, and a missing poll counts as done. With three pairs
  // that are done at once, the calls start 0, then 1, then 2, then finish 2, and the fifth call
  // returns 1.
  if (pairs[n].poll && !pairs[n].poll()) return 0;
  task.SetSubStep(++n);
  if (n < count && pairs[n].start) pairs[n].start();
  return 0;
}

// Each step moves on by setting the next one: CreateShared, NetStart, FileWait, BuildList,
// NetSync. The two net steps pass straight on when the mode is not online.
class SsReadyBuild final : public gm::CStepTaskOwner {
 public:
  SsReadyBuild() {
    ssReadyBuildInst = this;
    SetStep(&SsReadyBuild::CreateShared);
    Bind("ssReadyBuild", kBuildPriority);
  }
  ~SsReadyBuild() override {
    // The test keeps a task that goes away late from clearing the pointer of a newer one.
    if (ssReadyBuildInst == this) ssReadyBuildInst = nullptr;
  }

 private:
  void CreateShared();
  void NetStart();
  void FileWait();
  void BuildList();
  void NetSync();
};

void SsReadyBuild::CreateShared() {
  // The file set is emptied before any shared object is made; FileWait starts the loading later.
  ssFileSetClear();
  sharedRun(kSharedMake, std::size(kSharedMake));
  SetStep(&SsReadyBuild::NetStart);
}

void SsReadyBuild::NetStart() {
  if (ssCoopMode != kSsCoopOnline) {
    SetStep(&SsReadyBuild::FileWait);
    return;
  }
  if (FramesBefore() == 0) {
    // The proposal holds the stage, the mode flag, whether the main pad is not in slot 0, and a
    // random seed taken from the frame counter.
    const int32_t values[4] = {ssStageIndex, ssPlayModeFlag, gmStartValue[0] != gsMainPadIndex ? 1 : 0,
                               static_cast<int32_t>(ssSeedFromFloat(static_cast<float>(kyFrameCount())))};
    ssNetBeginStartValues(values);
  }
  if (ssNetStartRunning()) return;
  // A lost session leaves the lobby but does not stop the build: the values below are still
  // adopted and the steps go on.
  if (ssNetSessionLost()) {
    if (const auto set = ssHooks().onlineModeSet) set(1);
    if (const auto leave = gmGameHooks().netLobbyLeave) leave();
  }
  int32_t agreed[4] = {};
  ssNetStartValuesGet(agreed);
  // Values from the exchange are checked before use: a stage index out of range or a flag other
  // than 0 or 1 becomes 0.
  ssStageIndex = ssStartIndexAdopt(agreed[0]);
  ssPlayModeFlag = ssStartFlagAdopt(agreed[1]);
  const uint32_t seed = static_cast<uint32_t>(agreed[3]);
  // Both random generators take the agreed seed, so that machines holding the same value draw from
  // the same sequences.
  gmRandSeed = seed;
  kySrand(seed);
  // The player whose pad is this machine's main pad; the other is remote.
  const int first = agreed[2] != 0 ? 1 : 0;
  // With agreed[2] at 0 the host's main pad gets slot 0 and the other machine's gets slot 1; with
  // 1 the slots are swapped. The two machines thus never claim the same slot.
  const int mainSlot = ssNetIsHost() ? first : 1 - first;
  gmStartValue[mainSlot] = static_cast<int16_t>(gsMainPadIndex);
  // -1 marks the slot that has no pad on this machine.
  gmStartValue[1 - mainSlot] = -1;
  SetStep(&SsReadyBuild::FileWait);
}

void SsReadyBuild::FileWait() {
  // Loading is started once; the step then waits until the loader no longer exists.
  if (FramesBefore() == 0) ssFileLoadStart();
  if (ssFileLoaderExists()) return;
  SetStep(&SsReadyBuild::BuildList);
}

void SsReadyBuild::BuildList() {
  if (!pairsRun(*this, ssBuildPairs, kSsBuildPairCount)) return;
  // Set before NetSync, yet ssReadyIsReady still answers 0 until this task is gone.
  ssReadyBuilt = 1;
  SetStep(&SsReadyBuild::NetSync);
}

// Online, this announces the step once and waits until all have reached it. The net instance may
// be deleted only after that, since the wait uses the connection.
void SsReadyBuild::NetSync() {
  if (ssCoopMode != kSsCoopOnline) {
    SetStep(&SsReadyBuild::StepEnd);
    return;
  }
  if (FramesBefore() == 0) ssNetSendStep();
  if (!ssNetAllAtStep()) return;
  ssNetInstanceDelete();
  SetStep(&SsReadyBuild::StepEnd);
}

// Wait and Pre hold the release back until no build task and no closing message box is in the way.
// The list then runs over many frames, and Shared deletes the objects in a single one.
class SsReadyRelease final : public gm::CStepTaskOwner {
 public:
  SsReadyRelease() {
    ssReadyReleaseInst = this;
    SetStep(&SsReadyRelease::Wait);
    Bind("ssReadyRelease", kReleasePriority);
  }
  ~SsReadyRelease() override {
    if (ssReadyReleaseInst == this) ssReadyReleaseInst = nullptr;
  }

 private:
  void Wait();
  void Pre();
  void ReleaseList();
  void Shared();
};

void SsReadyRelease::Wait() {
  // A release asked for during a build waits here until the build has run to its end, so the two
  // lists never work on the same objects at once.
  if (ssReadyBuildInst) return;
  ssReadyBuilt = 0;
  SetStep(&SsReadyRelease::Pre);
}

void SsReadyRelease::Pre() {
  if (ssMsgBoxCloseWait()) return;
  SetStep(&SsReadyRelease::ReleaseList);
}

void SsReadyRelease::ReleaseList() {
  if (!pairsRun(*this, ssReleasePairs, kSsReleasePairCount)) return;
  SetStep(&SsReadyRelease::Shared);
}

void SsReadyRelease::Shared() {
  // This comes after the list because the polls above still ask the shared objects whether they
  // are released.
  sharedRun(kSharedTakeDown, std::size(kSharedTakeDown));
  SetStep(&SsReadyRelease::StepEnd);
}

}  // namespace

// Writable copies of the constant rows. The tasks run these copies, so a changed row takes effect
// until ssReadyPairsReset restores it.
SS_LIST_PAIR ssBuildPairs[kSsBuildPairCount];
SS_LIST_PAIR ssReleasePairs[kSsReleasePairCount];

namespace {

// The tables start as the program's rows.
const bool gPairsInit = [] {
  // Runs during static initialisation. The source rows are constexpr and therefore already have
  // their values at that point.
  ssReadyPairsReset();
  return true;
}();

}  // namespace

void ssReadyPairsReset() {
  for (int32_t i = 0; i < kSsBuildPairCount; ++i) ssBuildPairs[i] = kBuildPairs[i];
  for (int32_t i = 0; i < kSsReleasePairCount; ++i) ssReleasePairs[i] = kReleasePairs[i];
}

// The mode is started before the task exists. The task enters itself in ssReadyBuildInst, so the
// result of new is not kept; if the allocation fails, no build begins.
void ssReadyStart() {
  ssModeStart();
  new (std::nothrow) SsReadyBuild();
}

// May be called while a build is still running, because the task's first step waits for it.
void ssReadyRelease() {
  new (std::nothrow) SsReadyRelease();
}

int ssReadyIsReady() {
  // A build still waiting for the other machine, or a release in progress, both give 0 even when
  // the list is through.
  return !ssReadyBuildInst && !ssReadyReleaseInst && ssReadyBuilt ? 1 : 0;
}

// The answer runs against the name: 0 while the popup is in a message, 1 when it is not or no hook
// is installed. The release list relies on this, as its poll has to give 1 for done.
int ssIsPopupBusy() {
  const auto inMessage = ssHooks().popupInMessage;
  return inMessage && inMessage() ? 0 : 1;
}

void ssPopupCloseRequest() {
  // Returns when no message is up, so a close is requested only when there is something to close.
  if (ssIsPopupBusy()) return;
  if (const auto set = ssHooks().popupCloseRequestSet) set();
}

void ssResultScreenStop() {
  // A screen that is done or was never started needs no cancelling; only its bits are cleared. A
  // done screen's holder is left to the later row for the holder.
  if ((gmStageStatus & kGmStResultDone) || !(gmStageStatus & kGmStResultStarted)) {
    gmStageStatus &= ~(kGmStRestart | kGmStResultStarted | kGmStResultDone);
    return;
  }
  // A screen that is stopped and forgotten never finishes: its bits go
  // with it, or the release list would wait for ever.
  resultScreenDrop();
  gmStageStatus &= ~(kGmStRestart | kGmStResultStarted | kGmStResultDone);
}

// After ssResultScreenStop the started bit is clear, so the first poll already gives 1 unless a
// screen has been started since.
int ssResultScreenStopped() {
  return (gmStageStatus & kGmStResultDone) || !(gmStageStatus & kGmStResultStarted) ? 1 : 0;
}

int32_t ssStartIndexAdopt(int32_t index) {
  return index >= 0 && index < kSsStageCount ? index : 0;
}

int32_t ssStartFlagAdopt(int32_t flag) {
  return flag == 0 || flag == 1 ? flag : 0;
}

// Converting a float outside the range of uint32_t is undefined in C++, so both ends are caught
// first: 12.9 gives 12, -3 gives 0, and 2^32 or more gives the highest value.
uint32_t ssSeedFromFloat(float seed) {
  if (!(seed > 0.0f)) return 0;  // negative and not-a-number seeds too
  if (seed >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::trunc(seed));
}

void ssKitHooksFill(DM_KIT_HOOKS* hooks) {
  ssGfxPassesFill();
  // The three values are stored before ssReadyStart because the build steps read them from these
  // globals, and online play may replace the first two.
  hooks->ssReadyStart = [](int32_t stageIndex, int32_t playModeOne, int32_t playerMode) {
    ssStageIndex = stageIndex;
    ssPlayModeFlag = playModeOne;
    ssCoopMode = playerMode;
    ssReadyStart();
  };
  hooks->ssReadyIsReady = ssReadyIsReady;
}
