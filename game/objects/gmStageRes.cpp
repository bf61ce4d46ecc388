// The stage resource sequence.
#include "game/objects/gmStageRes.h"

#include <iterator>

#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageSetup.h"

int32_t gmStageReleaseStarted = 0;
int32_t gmRingBuildFlag = 0;

namespace {

// The sequence's own note that it opened the online popup at unload.
int32_t gResPopupOpened = 0;

// Points a resource slot at bytes inside the loaded archive without copying them, so the archive
// must outlive the slot's use. An empty block or an unknown slot is passed over and changes
// nothing.
void resBorrow(int32_t slot) {
  const GM_LOADED_BLOCK& b = gmStageModelArchives()[slot];
  GM_RES_SLOT* rs = gmResSlot(slot);
  if (!b.data || !rs) return;
  rs->data = b.data;
  rs->size = b.size;
  // Only the count bits are carried over: a count of 2 becomes 3, other flags are dropped and the
  // in-archive flag is set anew.
  rs->refs = static_cast<uint16_t>(((rs->refs & kGmResCountMask) + 1) | kGmResInArchive);
}

void resBorrowRange(int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) resBorrow(i);
}

bool resSpecial() { return gmStageKind(gmResStage) == 2; }
bool resCampaign() { return gmStageIsCampaign(gmResStage); }
bool resOnline() { return gmStageHooks().isOnline && gmStageHooks().isOnline(); }
// Enemy routines run unless on a boss or special stage or in the ending.
bool resEnemyRoutines() {
  const int32_t mode = gmStageHooks().playMode ? gmStageHooks().playMode() : 0;
  return gmStageKind(gmResStage) == 0 && mode != 2;
}
// A campaign stage gets routine 0 here, other stages 0 and 1. Stage 28 adds routine 1 through its
// own set-up rows.
int32_t resEnemyRoutineCount() { return resCampaign() ? 1 : 2; }
int32_t resCommonSets() {
  return resCampaign() ? kGmCommonGimmickSetsCampaign : static_cast<int32_t>(std::size(kGmCommonGimmickSets));
}

// A missing hook counts as finished; otherwise the wait that polls it would never end.
int hookPoll(int (*poll)()) { return poll ? poll() : 1; }

// The enemy routines of load step 3.3, or their release counterparts.
void resEnemyRoutinesRun(int32_t release) {
  const auto routine = gmStageHooks().routine[kGmPartEnemies];
  if (!resEnemyRoutines() || !routine) return;
  for (int32_t n = 0; n < resEnemyRoutineCount(); ++n) routine(gmResStage, n, release);
}

// The common gimmick sets (and the gimmick routine before the special
// ring): registered, or their release rows queued.
void resCommonSetsRun(int32_t release) {
  const auto routine = gmStageHooks().routine[kGmPartGimmicks1];
  const int32_t sets = resCommonSets();
  for (int32_t i = 0; i < sets; ++i) {
    // 2036 is the seventh entry, so it is inside the campaign's shorter list too and the routine
    // runs for both kinds of stage.
    if (kGmCommonGimmickSets[i] == 2036 && routine) routine(gmResStage, 0, release);
    if (release)
      gmModelSetReleaseSlot(kGmCommonGimmickSets[i]);
    else
      gmModelSetRegisterSlot(kGmCommonGimmickSets[i], 0);
  }
}
void hookCall(void (*fn)()) {
  if (fn) fn();
}

}  // namespace

void gmResRegisterLoaded() {
  gmModelSetReset();
  resBorrowRange(kGmResSlotEneFirst, kGmResSlotEneLast);
  resBorrowRange(kGmResSlotGmkFirst, kGmResSlotGmkLast);
  resBorrow(kGmResSlotRing);
  resBorrow(kGmResSlotRingTex);
  resBorrowRange(kGmResSlotEffFirst, kGmResSlotEffLast);
  // kGmResSlotLoadedMax is one past the last slot, while resBorrowRange includes its end, hence
  // the minus one.
  resBorrowRange(kGmResSlotFakeBlur, kGmResSlotLoadedMax - 1);
}

// The reduced form of gmResRegisterLoaded for a running stage: only the enemy slots are borrowed
// again, and gmBbmBuildPoll then does the waiting.
void gmResRegisterEnemyModels() {
  gmModelSetReset();
  resBorrowRange(kGmResSlotEneFirst, kGmResSlotEneLast);
}

void gmStageSubsysStart() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  hookCall(h.plyModelStart);
  gmStageClientStart(kGmClientHud);
  gmStageClientStart(kGmClientGameOver);
  if (resCampaign()) gmStageClientStart(kGmClientPause);
  // Raised before the ring client starts, so the flag is already set when that client's start code
  // runs.
  gmRingBuildFlag = 1;
  gmStageClientStart(kGmClientRing);
  gmEffCommonLoadStart();
  if (resOnline()) hookCall(h.netPopupCreate);
}

void gmStageBuildStart() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  gmStageReleaseStarted = 0;
  if (!resSpecial()) gmStageClientStart(kGmClientMap);
  gmStageClientStart(kGmClientMapFar);
  if (!resSpecial()) {
    gmStageClientStart(kGmClientDeco);
    gmStageClientStart(kGmClientWater);
    gmStageClientStart(kGmClientLayers);
  }
  resCommonSetsRun(0);
  resEnemyRoutinesRun(0);
  // The stage's own rows come after the common sets and the enemy routines; gmStageBuildRelease
  // undoes these three in the opposite order.
  gmStageSetup(gmResStage);
  // 8 means no scene and is also the value without the hook, so only results below 8 load one.
  const int32_t scene = h.scriptSceneOf ? h.scriptSceneOf(gmResStage) : 8;
  if (scene < 8 && h.scriptLoadScene) h.scriptLoadScene(scene);
}

int gmStageSubsysReady() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  // Every part is stepped each call, since the steps make progress.
  int ready = hookPoll(h.plyModelReady);
  ready &= gmStageClientReady(kGmClientRing);
  ready &= gmStageClientReady(kGmClientHud);
  ready &= gmStageClientReady(kGmClientGameOver);
  ready &= gmStageClientReady(kGmClientPause);
  ready &= gmEffCommonLoadStep();
  if (resOnline()) ready &= hookPoll(h.netPopupIsOpen);
  return ready;
}

int gmStageBuildPoll() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  // A special stage never starts the map client in gmStageBuildStart, so it is not waited for
  // here.
  int ready = resSpecial() ? 1 : gmStageClientReady(kGmClientMap);
  ready &= gmStageClientReady(kGmClientMapFar);
  if (gmStageZone(gmResStage) == 8) ready &= gmStageClientReady(kGmClientWater);
  // The results are joined with &= rather than &&, so each step runs on each call even after an
  // earlier one reports 0.
  ready &= gmModelSetBuild();
  ready &= hookPoll(h.plyModelReady);
  ready &= gmEffZoneLoadStep();
  ready &= gmEffExtLoadPoll();
  ready &= gmEffBossLoadPoll();
  ready &= gmEffBankLoadPoll();
  ready &= gmStageClientReady(kGmClientPostFx);
  ready &= gmStageClientReady(kGmClientStartMsg);
  ready &= hookPoll(h.scriptReady);
  if (resSpecial()) ready &= hookPoll(h.ssCourseReady);
  return ready;
}

void gmStageBuildRelease() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  hookCall(h.scriptStop);
  gmStageRelease(gmResStage);
  resEnemyRoutinesRun(1);
  resCommonSetsRun(1);
  gmStageClientRelease(kGmClientLayers);
  const int32_t s = gmResStage;
  // These four stages are also the ones whose set-up rows register the water ripple.
  if (s == 0 || s == 1 || s == 2 || s == 6) gmStageClientRelease(kGmClientWater);
  gmStageClientRelease(kGmClientDeco);
  gmStageClientRelease(kGmClientMapFar);
  gmStageReleaseStarted = 1;
}

// Releases in the reverse order of gmStageSubsysStart, from the ring back to the player's models.
void gmStageSubsysRelease() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  gmStageClientRelease(kGmClientRing);
  gmRingBuildFlag = 1;
  if (resCampaign()) gmStageClientRelease(kGmClientPause);
  gmStageClientRelease(kGmClientGameOver);
  gmStageClientRelease(kGmClientHud);
  hookCall(h.plyRelease);
  gResPopupOpened = 0;
  if (resOnline()) {
    // If the popup is free the sequence opens its own at once. If it is in use it is only closed
    // here, and gmStageSubsysReleasePoll opens the sequence's own later.
    if (!(h.netPopupInUse && h.netPopupInUse())) {
      hookCall(h.netPopupOpen);
      gResPopupOpened = 1;
    } else {
      hookCall(h.netPopupClose);
    }
  }
}

int gmStageSubsysReleasePoll() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  int done = gmStageClientReleased(kGmClientRing);
  done &= gmEffCommonReleaseStep();
  done &= gmStageClientReleased(kGmClientHud);
  done &= gmStageClientReleased(kGmClientGameOver);
  done &= gmStageClientReleased(kGmClientPause);
  done &= gmModelSetRelease();
  done &= gmStageClientReleased(kGmClientWater);
  done &= gmStageClientReleased(kGmClientMapFar);
  done &= hookPoll(h.plyReleased);
  // The popup is looked at only after all other parts are released, and an offline game ends here.
  if (!done || !resOnline()) return done;
  if (gResPopupOpened) return hookPoll(h.netPopupGone);
  // Reached while the earlier popup was still closing. Once it is free the sequence opens its own
  // and still returns 0, so at least one more call must see it gone.
  if (!(h.netPopupInUse && h.netPopupInUse())) {
    hookCall(h.netPopupOpen);
    gResPopupOpened = 1;
  }
  return 0;
}

int gmStageBuildReleasePoll() {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  int done = gmStageClientReleased(kGmClientStageObj);
  done &= gmStageClientReleased(kGmClientStartMsg);
  done &= hookPoll(h.plyReleased);
  done &= gmEffZoneReleaseStep();
  done &= gmEffExtReleasePoll();
  done &= gmEffBossReleasePoll();
  done &= gmEffBankReleasePoll();
  done &= gmStageClientReleased(kGmClientPostFx);
  done &= gmStageClientReleased(kGmClientMap);
  return done;
}

// The wait for models loaded in the middle of a stage: the model and effect steps of
// gmStageBuildPoll without its clients, player or script.
int gmBbmBuildPoll() {
  int ready = gmModelSetBuild();
  ready &= gmEffZoneLoadStep();
  ready &= gmEffExtLoadPoll();
  ready &= gmEffBossLoadPoll();
  ready &= gmEffBankLoadPoll();
  return ready;
}
