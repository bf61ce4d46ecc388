// The per-frame tasks of a stage (GM_MAIN_PRE, GM_MAIN_POST), the miss test,
// the act results and their online exchange, and the exit choice.
#include <algorithm>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyFocus.h"
#include "framework/kyTrace.h"
#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "game/manager/base/gmPadBits.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/flow/gmLoadWait.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/demos/gmOver.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsPlayInput.h"
#include "shell/gsSaveData.h"
#include "shell/gsSeq.h"
#include "shell/gsUser.h"
#include "ui/dmFade.h"

namespace {

// Counted in object time steps, so a slower time step makes the miss last longer.
constexpr float kMissFrames = 120.0f;
// A recorded time stops one short of kTimeOver, so 36000 in a result recorded here can only mean
// that time ran out.
constexpr int32_t kActTimeMax = 35999;
constexpr int32_t kTimeOver = 36000;

const GM_GAME_HOOKS& mh() {
  return gmGameHooks();
}

bool postOnline() {
  return (gmGameFlags & kGmGfOnline) != 0;
}

GM_NET_LINK* postLink() {
  return mh().netLink ? mh().netLink() : nullptr;
}

bool netFailed(const GM_NET_LINK* l) {
  return l && l->sessionFailed;
}

bool netStopped(const GM_NET_LINK* l) {
  return l && (l->stop[0] || l->stop[1]);
}

bool popupIdle() {
  return mh().netPopupIdle && mh().netPopupIdle();
}

void popupFlagIfIdle() {
  if (popupIdle() && mh().netPopupFlagClose) mh().netPopupFlagClose();
}

bool plyDefeated(GM_OBJ_WORK* p) {
  // State bit 0x400 marks a defeated player. A missing player or hook counts as not defeated.
  return p && mh().plyState && (mh().plyState(p) & 0x400u);
}

bool bothProgressBit0() {
  return mh().netProgressBothBit0 && mh().netProgressBothBit0();
}

void putU16(uint8_t* p, uint32_t v) {
  // Low byte first whatever the machine's byte order, so both peers read the block alike.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t getU16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Render thread: the colour the next passes clear with.
void gmClearColourCmd(void* data, uint32_t, uint32_t) {
  uint32_t colour;
  // Copied as bytes because the command's data comes as an untyped pointer, with no promise of
  // alignment.
  std::memcpy(&colour, data, sizeof colour);
  kyClearColor = colour;
}

// The stage ends: teardown and the unload that switches the scene.
void postEndUnload() {
  gmGameTeardown();
  gmUnloadWaitCreate();
}

// Step 2: a miss being played out.
void postMiss() {
  if (!gmMissInProgress()) return;
  GM_NET_LINK* link = postLink();
  if (postOnline()) {
    if (netStopped(link)) return;
    popupFlagIfIdle();
  }
  // The exchange is begun while the miss still plays, so that postEnd is less likely to have to
  // wait for it.
  gmActResultsSync();
  // Lets the part below run just on the frame that crosses the limit: 119.5 plus a step of 1 gives
  // 120.5 and passes. It matters for co-op in mode 1, where gmMissInProgress keeps answering 1
  // after the limit and each later frame has to stop here.
  const bool before = gmMainState.missTimer >= kMissFrames;
  gmMainState.missTimer = std::max(0.0f, gmMainState.missTimer + gmObjSys.timeStep);
  if (before || gmMainState.missTimer < kMissFrames) return;
  if (gmPlayMode == 1) {
    if (!(gmMainStatus & kGmStResultStarted)) {
      gmClearDemoStartMode1();
      gmMainStatus |= kGmStResultStarted;
    }
    return;
  }
  if (gmStageNo < 28 && gmIsOnlinePlay()) {
    // Co-op takes one life per defeated player: with 1 life left and both defeated the count
    // becomes -1, a game over; with 2 it becomes 0 and play goes on.
    for (GM_OBJ_WORK* p : gmMainState.players) gmMainState.lives -= plyDefeated(p) ? 1 : 0;
  } else {
    gmMainState.lives -= 1;
  }
  if (gmMainState.lives < 0) {
    gmMainStatus |= kGmStGameOver;
    gmOverStart(0);
    gmSoundPlayGameOverJingle();
    return;
  }
  gmGameFlags |= kGmGfContinue;
  gmMainStatus |= kGmStRestart;
  if (gmMainStatus & kGmStRestartAct) {
    gmMainStatus |= kGmStGameOver;
    gmOverStart(1);
  } else {
    // postEnds waits for this fade before it lets the restart happen.
    dmFadeStart(1, 0, 15.0f);
  }
}

// Step 3: the carrying player runs second.
void postPlayerOrder() {
  GM_OBJ_WORK* p1 = gmMainState.players[0];
  GM_OBJ_WORK* p2 = gmMainState.players[1];
  if (!p1 || !p2 || !p1->task || !p2->task) return;
  // Only the first player is asked whether it carries. If so it gets 0x1101 and the second player
  // 0x1100, otherwise the reverse. Priorities are written only when the order is wrong, so a
  // settled pair is left alone.
  const bool carries = mh().plyState2 && (mh().plyState2(p1) & 0x100u);
  const uint16_t a = p1->task->task->priority, b = p2->task->task->priority;
  if (carries && a < b) {
    kyTaskSetPriority(p1->task->task, 0x1101);
    kyTaskSetPriority(p2->task->task, 0x1100);
  } else if (!carries && a > b) {
    kyTaskSetPriority(p1->task->task, 0x1100);
    kyTaskSetPriority(p2->task->task, 0x1101);
  }
}

bool postEnds() {
  const uint32_t st = gmMainStatus;
  // Mode 1 ends once its result is done, other modes on an end request.
  if (gmPlayMode == 1 ? (st & kGmStResultDone) : (st & kGmStEndRequest)) return true;
  // A plain restart waits for the fade that postMiss started. An end request or kGmStRestartAct is
  // excluded here and has to end by another test.
  if ((st & kGmStRestart) && !(st & (kGmStEndRequest | kGmStRestartAct)) && dmFadeIsDone()) return true;
  // Both bits are needed; one of them alone doesn't end the stage.
  if ((st & 0x14u) == 0x14u) return true;
  GM_NET_LINK* link = postLink();
  // A lost or ended session ends the stage only until the results are synced; after that it no
  // longer matters here.
  if (postOnline() && !(st & kGmStResultsSynced) && (netFailed(link) || (link && link->endFlag))) return true;
  return (gmMainState.status2 & (kGmSt2EndNow | kGmSt2NoMap)) != 0;
}

// Step 5; false when the results are not exchanged yet.
bool postEnd() {
  GM_NET_LINK* link = postLink();
  // With the session down the results can't be exchanged, so the sync is skipped instead of being
  // waited for without end.
  const bool netDown = postOnline() && (netFailed(link) || netStopped(link));
  if (netDown) {
    if (mh().netPopupExists && mh().netPopupExists() && mh().netPopupAsksEnd && mh().netPopupAsksEnd()) {
      // Both quit flags when the popup asks for the end, only the first for a plain stop.
      gmNetQuitFlags[0] = gmNetQuitFlags[1] = 1;
    } else if (netStopped(link)) {
      gmNetQuitFlags[0] = 1;
      gmNetQuitFlags[1] = 0;
    }
  } else if (!gmActResultsSync()) {
    // gmMainPost ignores this answer. The end condition still holds on the next frame, so postEnd
    // is simply tried again.
    return false;
  }
  // Chosen before anything is torn down, as the choice reads the status flags and the play state.
  gmGameExitChoose();
  if (netDown) {
    dmFadeStart(1, 0, 1.0f);
    postEndUnload();
  } else if (gmMainStatus & kGmStRestart) {
    gmGameAbortStage();
    // Only mode 1 and kGmSt2KeepResults reset the flags for a retry; after an ordinary miss the
    // reduced life count has to survive the restart.
    if (gmPlayMode == 1 || (gmMainState.status2 & kGmSt2KeepResults)) gmGameFlagsRetryReset();
  } else {
    postEndUnload();
  }
  return true;
}

void postTimers() {
  // A stalled session must not use up time, so both counters stand still while frozen.
  if (postOnline() && (gmGameFlags & kGmGfFrozen)) return;
  if (gmMainStatus & kGmStActTimer) {
    if (gmGameFlags & kGmGfSpecial) {
      // Special stages count down and stop at 0; other stages count up without a limit here, and
      // the cap is applied when the result is recorded.
      gmMainState.actTimer = std::max(0, gmMainState.actTimer - 1);
    } else {
      ++gmMainState.actTimer;
    }
  }
  if (gmMainStatus & kGmStPlayFrames) ++gmMainState.playFrames;
}

bool padPressed(int32_t pad, uint16_t bits) { return (gmPadPressed(pad) & bits) != 0; }

bool padMissing(int32_t pad) {
  return pad < 0 || pad >= kKyPadCount || !(kyPads[pad].flags & kKyPadConnected);
}

void postPause() {
  const bool coop2 = gmStageNo < 28 && gmIsOnlinePlay();
  // A missing pad or an event from kyFocusFired pauses just as the back button does. The second
  // pad counts only in co-op below stage 28.
  if (gmPauseAllowed() &&
      (padMissing(gsMainPadIndex) || (coop2 && padMissing(gsSubPadIndex)) || padPressed(gsMainPadIndex, kKyPadBack) ||
       (coop2 && padPressed(gsSubPadIndex, kKyPadBack)) || kyFocusFired(1))) {
    gmPauseCreate();
    return;
  }
  if (!(gmMainStatus & kGmStPauseExit)) return;
  // Must come before the flag is cleared, since gmGameExitChoose recognises a pause exit by
  // kGmStPauseExit.
  gmGameExitChoose();
  gmMainStatus &= ~kGmStPauseExit;
  // Choice 0 is the retry: the stage's files stay loaded and the flags and lives go back to their
  // start. Other choices unload the stage.
  if (gmPauseMenuChoice() != 0) {
    postEndUnload();
  } else {
    gmGameAbortStage();
    gmGameFlagsRetryReset();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

int gmMissInProgress() {
  GM_OBJ_WORK* const* pl = gmMainState.players;
  bool start;
  if (gmStageNo < 28 && gmIsOnlinePlay()) {
    const bool d1 = plyDefeated(pl[0]), d2 = plyDefeated(pl[1]);
    if (!d1 && !d2) return 0;
    // Mode 1 answers as soon as one player is defeated and skips the timer test below, so the
    // caller has to notice the end of the miss itself.
    if (gmPlayMode == 1) return 1;
    // On stages 12 and 15 one defeated player is enough. On other co-op stages both must be
    // defeated, or no lives be left.
    if (gmStageNo == 12 || gmStageNo == 15) {
      start = true;
    } else {
      start = (d1 && d2) || gmMainState.lives <= 0;
    }
  } else {
    start = plyDefeated(pl[0]);
  }
  if (!start) return 0;
  // Zero once the timer has reached the limit, which is how the miss stops being played out, or
  // while kGmStMissBlocked is set.
  return gmMainState.missTimer < kMissFrames && !(gmMainStatus & kGmStMissBlocked) ? 1 : 0;
}

void gmActResultsRecord() {
  // Recorded once per stage and only after a clear, so later frames can't change a result that may
  // already have been sent.
  if ((gmMainState.status2 & kGmSt2Recorded) || !(gmMainStatus & kGmStCleared)) return;
  gmActResultTime = (gmGameFlags & kGmGfTimeOver) ? kTimeOver : std::min(gmMainState.actTimer, kActTimeMax);
  uint32_t score = 0;
  const auto scoreOf = mh().plyScore;
  if (scoreOf && gmMainState.players[0]) score = scoreOf(gmMainState.players[0]);
  // Below stage 28 a second player's score is added to the shared total.
  if (scoreOf && gmStageNo < 28 && gmMainState.players[1]) score += scoreOf(gmMainState.players[1]);
  gmActResultScore = score;
  gmActResultRings = std::min<int32_t>(gmMainState.rings, 999);
  gmMainState.status2 |= kGmSt2Recorded;
}

// Layout: lives at byte 0, a not-cleared mark at 2, time at 4, rings at 8, score at 12. An
// uncleared act sends its kept timer as the time and zeros for rings and score. gmActResultsTake
// reads the same offsets, so both have to change together.
void gmActResultsBlock(uint8_t out[16]) {
  const bool cleared = (gmMainStatus & kGmStCleared) != 0;
  putU16(out, static_cast<uint16_t>(gmMainState.lives));
  putU16(out + 2, cleared ? 0 : 1);
  putU32(out + 4, static_cast<uint32_t>(cleared ? gmActResultTime : gmMainState.keptActTimer));
  putU32(out + 8, cleared ? static_cast<uint32_t>(gmActResultRings) : 0);
  putU32(out + 12, cleared ? gmActResultScore : 0);
}

void gmActResultsTake(const uint8_t merged[16]) {
  // Merged values come from the session, so each is limited before use: a time of 50000 becomes
  // 36000.
  const uint32_t time = std::min<uint32_t>(getU32(merged + 4), kTimeOver);
  // Without a clear only the kept timer is taken over; lives and results stay as they are.
  if (!(gmMainStatus & kGmStCleared)) {
    gmMainState.keptActTimer = static_cast<int32_t>(time);
    return;
  }
  gmActResultTime = static_cast<int32_t>(time);
  gmActResultScore = std::min<uint32_t>(getU32(merged + 12), kGsScoreMax);
  gmActResultRings = static_cast<int32_t>(std::min<uint32_t>(getU32(merged + 8), 999));
  gmMainState.lives = static_cast<int32_t>(std::min<uint32_t>(getU16(merged), 999));
}

// Polled until it answers 1. The first online call sends this side's block and answers 0, later
// calls answer 0 until the merged values are there, and once they are taken it stays at 1. Offline
// it is 1 at once.
int gmActResultsSync() {
  if (!postOnline()) return 1;
  GM_NET_LINK* link = postLink();
  if (!(gmMainStatus & kGmStSyncStarted)) {
    uint8_t block[16];
    // The block is built once, at the first call, so a cleared act must have been recorded before
    // that.
    gmActResultsBlock(block);
    if (mh().netBeginValueSync) mh().netBeginValueSync(block);
    gmMainStatus |= kGmStSyncStarted;
    return 0;
  }
  if (gmMainStatus & kGmStResultsSynced) return 1;
  if (!link || !link->valuesPresent) return 0;
  if (link->sessionFailed) {
    // Still 0 after going offline: a later call finds the online flag gone, if the hook cleared
    // it, and answers 1.
    if (mh().netGoOffline) mh().netGoOffline();
    return 0;
  }
  if (netStopped(link)) return 0;
  gmActResultsTake(link->merged);
  gmMainStatus |= kGmStResultsSynced;
  return 1;
}

// Not a pure test: when a cutscene applies, the scene is also handed to the script hook. Online
// play has none.
int gmActCutsceneChoose() {
  if (gmStageNo < 28 && gmIsOnlinePlay()) return 0;
  if (postOnline()) return 0;
  int32_t scene = 0;
  const bool firstClear = (gmGameFlags & kGmGfFirstClear) != 0;
  const bool campaignDone = mh().netProgressBothCampaign && mh().netProgressBothCampaign();
  switch (gmStageNo) {
    case 15:
      // Stage 15 shows its scene on a first clear, and later only if stage 17 is recorded as
      // cleared.
      if (firstClear || gsUserIsStageCleared(0, 17, 0)) scene = 2;
      break;
    case 17:
      scene = 7;
      break;
    case 28:
      if (campaignDone || firstClear) scene = 6;
      break;
    case 30:
      if (campaignDone || firstClear) scene = 5;
      break;
    default:
      break;
  }
  if (!scene) return 0;
  if (mh().scriptSceneSet) mh().scriptSceneSet(scene);
  return 1;
}

void gmClearColourCmdQueue() {
  // White for special stages, opaque black for the rest.
  const uint32_t colour = (gmGameFlags & kGmGfSpecial) ? 0xFFFFFFFFu : 0xFF000000u;
  kyDrawPushCall(6, gmClearColourCmd, &colour, sizeof colour);
}

int gmGameExitChoose() {
  const uint32_t st = gmMainStatus;
  GM_NET_LINK* link = postLink();
  const bool online = postOnline();
  int code;
  // Offline end of a mode-1 run, or of an act not cleared.
  const auto offlineEnd = [] { return bothProgressBit0() ? 0 : 4; };
  // The tests run from strongest to weakest and the first match decides: a lost session before the
  // result started beats a pause exit, which beats the ordinary ends.
  if (online && !(st & kGmStResultStarted) && (netFailed(link) || (link && link->endFlag))) {
    code = 2;
  } else if (gmMainState.status2 & kGmSt2NoMap) {
    code = gmPauseEndChoice() == kGmPauseEndA ? 0 : 4;
  } else if (st & kGmStPauseExit) {
    switch (gmPauseMenuChoice()) {
      case 4:
        code = 0;
        break;
      case 5:
        code = 4;
        break;
      default:
        code = 1;
        break;
    }
  } else if (gmPlayMode == 1) {
    if (st & kGmStRestart) {
      code = 1;
    } else if (online) {
      if (st & kGmStNextStage) gmClearColourCmdQueue();
      code = (st & kGmStNextStage) ? 7 : 0;
    } else {
      code = offlineEnd();
    }
  } else if (st & kGmStCleared) {
    if (st & kGmStSpecialRing) {
      code = 3;
    } else if (gmActCutsceneChoose()) {
      // 0xFFFF means that no return stage is stored. One already stored is kept, so a second
      // cutscene in a row doesn't replace it.
      if (gmCutsceneReturnStage == 0xFFFF) gmCutsceneReturnStage = static_cast<uint16_t>(gmStageNo);
      code = 6;
    } else if (gmStageNo == 32) {
      code = 0;
    } else if ((st & kGmStNextStage) || (gmGameFlags & kGmGfNextAfterCutscene) || gmStageNo == 33) {
      // Used up here, so the flag moves only one act end on to the next stage.
      gmGameFlags &= ~kGmGfNextAfterCutscene;
      gmClearColourCmdQueue();
      code = 7;
    } else {
      code = gmStageNo == 27 ? 4 : 0;
    }
  } else if ((st & kGmStRestart) && !(gmMainState.status2 & kGmSt2KeepResults)) {
    code = 1;
  } else if (online) {
    if (st & kGmStRestart) {
      // Reached only by an online restart with kGmSt2KeepResults, which begins again with 4 lives,
      // the count gmUnloadNextLives gives after a co-op game over.
      gmMainState.lives = 4;
      code = 1;
    } else {
      code = (st & kGmStNextStage) ? 7 : 0;
    }
  } else {
    code = offlineEnd();
  }
  gmStageTraceEnd(code);
  gsSeqExit(code);
  return code;
}

void gmMainPre(GS_TASK_HEAD*) {
  if (!postOnline()) return;
  GM_NET_LINK* link = postLink();
  // No link at all counts as a stall too, so online play never runs on without a peer's inputs.
  const bool stall = !link || link->sessionFailed || link->stop[0] || link->stop[1] || !link->running;
  if (stall) {
    // The frozen flag keeps a long stall from pushing another pause on each frame.
    if (!(gmGameFlags & kGmGfFrozen)) {
      gmObjPausePush7();
      gmObjSys.sysFlags |= kGmSysStop;
      gmGameFlags |= kGmGfFrozen;
    }
  } else {
    // The local pad is sampled before the delivered inputs overwrite the
    // pad records, so what is sent is this peer's own input.
    uint16_t buttons = 0;
    int8_t x = 0, y = 0;
    // While the popup is up and idle, neutral input is sent, so presses meant for it don't steer
    // the player.
    const bool neutral = mh().netPopupExists && mh().netPopupExists() && popupIdle();
    const int32_t main = gsMainPadIndex;
    if (!neutral && main >= 0 && main < kKyPadCount) {
      buttons = kyPads[main].held;
      // Keeps the high byte of the stick: 32767 is sent as 127 and comes back below as 32512. This
      // peer's own stick takes the same round trip, so both sides play with equal values.
      x = static_cast<int8_t>(kyPads[main].leftX >> 8);
      y = static_cast<int8_t>(kyPads[main].leftY >> 8);
    }
    // The delivered inputs steer the players (the play-input records) and
    // stand in the pad records for what reads those. While the lockstep
    // carries no inputs (the result screen's vote) the pads keep what this
    // peer's player pressed.
    if (!link->inputIdle) {
      GS_PAD_SAMPLE delivered[2] = {};
      for (int i = 0; i < 2; ++i) {
        KY_PAD& pad = kyPads[i];
        kyPadEdges(link->inButtons[i], &pad.held, &pad.pressed, &pad.released);
        pad.leftX = static_cast<int16_t>(link->inStick[i][0] * 256);
        pad.leftY = static_cast<int16_t>(link->inStick[i][1] * 256);
        delivered[i].held = link->inButtons[i];
        delivered[i].leftX = pad.leftX;
        delivered[i].leftY = pad.leftY;
      }
      gsPlayInputDeliver(delivered);
    }
    link->outButtons = buttons;
    link->outStick[0] = x;
    link->outStick[1] = y;
    // Unfreezes only while the topmost pause owner is 1. If another pause lies on top, the frozen
    // flag stays and the next frame tries again.
    if ((gmGameFlags & kGmGfFrozen) && gmObjSys.pauseDepth > 0 && gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1] == 1) {
      gmObjPausePop7();
      gmObjSys.sysFlags &= ~kGmSysStop;
      gmGameFlags &= ~kGmGfFrozen;
    }
  }
  // Comes last so that it wins over the stop set above: after a failed session the object system
  // must not stay stopped.
  if (link && link->sessionFailed) gmObjSys.sysFlags &= ~kGmSysStop;
}

void gmMainPost(GS_TASK_HEAD*) {
  GM_NET_LINK* link = postLink();
  const bool online = postOnline();
  if (online) {
    if (mh().netPopupExists && mh().netPopupExists() && mh().netPopupAsksEnd && mh().netPopupAsksEnd() &&
        !netStopped(link) && mh().netStartEndPhase)
      mh().netStartEndPhase();
    if ((gmMainStatus & kGmStPopupRequest) && popupIdle()) popupFlagIfIdle();
  }
  // Comes before postEnds, so that a restart or game over raised in this frame is already seen
  // there.
  postMiss();
  postPlayerOrder();
  if (postEnds()) {
    postEnd();
    return;
  }
  // A quit request leaves with exit code 5, skipping the exit choice and the result exchange.
  if (gmQuitFlag == 0 && gmQuitRequest) {
    gsSeqExit(5);
    dmFadeStart(3, 0, 1.0f);
    postEndUnload();
    return;
  }
  // Repeated each frame until the results are synced; kGmStResultStarted then keeps the clear demo
  // from starting twice.
  if ((gmMainStatus & kGmStCleared) && !(gmMainStatus & kGmStResultStarted)) {
    bool go = true;
    if (online) {
      if (netStopped(link) || netFailed(link)) go = false;
      popupFlagIfIdle();
    }
    if (go) {
      // Must precede the sync, whose first call copies the recorded values into the block it
      // sends.
      gmActResultsRecord();
      if (gmActResultsSync()) {
        gmGameFlags |= kGmGfResult;
        gmClearDemoStart();
        gmMainStatus |= kGmStResultStarted;
      }
    }
  }
  // Comes after the end tests, so a frame that ends the stage isn't counted.
  postTimers();
  if (online) {
    if (padPressed(gsMainPadIndex, kKyPadBack)) gmFixOnlineShow(180);
    // The question can be asked while the popup exists and does not ask it.
    const bool popupFree = mh().netPopupExists && mh().netPopupExists() && !popupIdle();
    // These are the buttons gmMainPre sampled from this peer's own pad, not the delivered ones.
    const uint16_t local = link ? link->outButtons : 0;
    // Both buttons of 0x300 have to be held together, and none of the masked status bits may be
    // set.
    if (popupFree && !(gmMainStatus & 0x91F710E9u) && (local & 0x300u) == 0x300u && mh().netPopupOpenMsg)
      mh().netPopupOpenMsg(46);
    // Online play returns before postPause, as one side can't pause alone.
    return;
  }
  postPause();
}
