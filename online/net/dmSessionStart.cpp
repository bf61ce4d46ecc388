/*
 * Winds an online game down with three step machines that wait on one another. The teardown
 * settles the reason, the program state waits for it and then either shows a notice or goes
 * straight to the end, and the notice steps open and close the dialog on request. StEnd leaves the
 * scene only when the teardown and the notice have both reached their done step, and it deletes
 * the object as its last act.
 */
#include "online/net/dmSessionStart.h"

#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "frontend/boot/dmTitleSound.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/net/aoContext.h"
#include "online/net/aoInviteListener.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "platform/plOnline.h"
#include "shell/gsSeq.h"
#include "ui/dmFade.h"
#include "ui/dmNotice.h"

namespace {

dmSessionStart* gSessionStart = nullptr;

enum : int32_t { kTdStart = 0, kTdWait, kTdSession, kTdLobby, kTdDone };
enum : int32_t {
  kNtStart = 0,
  kNtLoadSound,
  kNtOpen,
  kNtBuilt,
  kNtShown,
  kNtSoundReady,
  kNtClose,
  kNtDone,
};

bool hasMainPad() { return gsMainPadIndex >= 0 && gsMainPadIndex < kKyPadCount; }

void clearScreen() { kyClearColor.store(kDmSessionClearColour); }

}  // namespace

dmSessionStart::dmSessionStart() {
  gSessionStart = this;
  state.Set(&dmSessionStart::StWaitReason);
}

dmSessionStart::~dmSessionStart() {
  // A newer object may already have registered itself, so the pointer is cleared only if it is
  // still this one.
  if (gSessionStart == this) gSessionStart = nullptr;
  kyClearColor.store(0xFF000000u);
}

void dmSessionStart::Update(KY_TCB* task) {
  Teardown();
  NoticeRecord();
  // This call stays last: the state run in it may be StEnd, which deletes the object, so no member
  // may be touched afterwards.
  dmStateProgram::Update(task);
}

void dmSessionStart::Teardown() {
  // The network pump; the sync layer only while its manager exists (a
  // missing one would count as a protocol error).
  const bool sync = aoSyncGet() != nullptr;
  if (sync) aoSyncSendStep();
  aoSessionStep();
  aoSessionRun();
  // The manager is looked up again because the two session calls have run since the first test.
  if (sync && aoSyncGet()) aoSyncReceive();
  AO_CONTEXT& ctx = aoCtx();
  switch (teardownStep) {
    case kTdStart:
      teardownFrames = 0;
      reason = kDmSessionReasonUnset;
      teardownStep = kTdWait;
      break;
    case kTdWait: {
      ++teardownFrames;
      const bool quit = gmNetQuitFlags[0] != 0;
      const bool quiet = gmNetQuitFlags[1] != 0;
      // This needs the sign-in as well as the flag. A player who was signed out with lobbyActive
      // still set is therefore ready at once, and the reason below, which tests the flag alone,
      // becomes lost.
      const bool lobby = plOnlineLoggedOn() && ctx.lobbyActive;
      // A signed-in player in the lobby gets a moment before the lobby is
      // left, so that the peer hears the end first.
      const bool ready = !hasMainPad() || quit || !lobby || teardownFrames >= kDmSessionLeaveWait;
      if (!ready) break;
      if (!hasMainPad()) {
        reason = kDmSessionReasonNone;
      } else if (quit) {
        reason = !quiet && lobby ? kDmSessionReasonQuit : kDmSessionReasonNone;
      } else {
        // The session was lost, whether with the peer or with the whole
        // service (signed out): the player is told either way.
        reason = ctx.lobbyActive ? kDmSessionReasonLost : kDmSessionReasonNone;
      }
      // The flags are cleared only after the reason has been taken from them, so that they do not
      // carry over into the next game.
      gmNetQuitFlags[0] = gmNetQuitFlags[1] = 0;
      aoSyncDropChannels();
      aoSyncManagerDelete();
      if (ctx.session) ctx.session->Leave();
      teardownStep = kTdSession;
      break;
    }
    case kTdSession:
      // The state is polled once a frame while the pump above keeps the session running. Only
      // after it is out of kLeft, or if there was none, is it deleted.
      if (!ctx.session || ctx.session->State() != aoLobbySession::kLeft) {
        aoSessionDelete();
        aoNetModeSet(kAoModeOnline);
        ctx.lobbyActive = 0;
        teardownStep = kTdLobby;
      }
      break;
    case kTdLobby:
      if (!ctx.lobbyActive) teardownStep = kTdDone;
      break;
    default:
      break;
  }
}

// Compares pointers without following them, so it may be asked after the dialog has been freed.
// Callers put it first in their conditions, which keeps them from using a dead notice.
bool dmSessionStart::NoticeGone() const {
  // A current notice deletes itself once it is closed and released.
  return !notice || dmNoticeCurrent != notice;
}

void dmSessionStart::NoticeRecord() {
  switch (noticeStep) {
    case kNtStart:
      noticeStep = kNtLoadSound;
      break;
    // The record rests here, loading the bank, until ShowNotice or CloseNotice moves it on.
    case kNtLoadSound:
      if (!dmTitleSoundReady()) dmTitleSoundLoad();
      break;
    case kNtOpen:
      // If the dialog cannot be opened, notice stays null. NoticeGone is then true, and the
      // remaining steps run through to done without a dialog.
      notice = dmNoticeOpenDialogCurrent(noticeIndex) ? dmNoticeCurrent : nullptr;
      closeAsked = 0;
      noticeStep = kNtBuilt;
      break;
    case kNtBuilt:
      if (NoticeGone() || notice->IsVisible()) noticeStep = kNtShown;
      break;
    case kNtShown:
      if (NoticeGone() || notice->IsFinished()) noticeStep = kNtSoundReady;
      break;
    case kNtSoundReady:
      // The done step lies behind this test, so the scene cannot end before the title sound bank
      // is ready.
      if (dmTitleSoundReady()) {
        noticeStep = kNtClose;
      } else {
        dmTitleSoundLoad();
      }
      break;
    case kNtClose:
      if (NoticeGone()) {
        notice = nullptr;
        noticeStep = kNtDone;
      } else if (!closeAsked) {
        // A notice still opening (its picture may never load) is dismissed.
        if (notice->IsVisible()) {
          notice->Close();
        } else {
          notice->Dismiss();
        }
        closeAsked = 1;
      } else if (notice->IsFinished()) {
        // Finished without deleting itself (no longer the current one).
        dmNoticeCurrent = nullptr;
        delete notice;
        notice = nullptr;
        noticeStep = kNtDone;
      }
      break;
    default:
      break;
  }
}

void dmSessionStart::ShowNotice(int32_t index) {
  // May also be called when the record is done, as StNoticeUp does to follow the first notice with
  // a second one.
  noticeIndex = index;
  noticeStep = kNtOpen;
}

void dmSessionStart::CloseNotice() {
  // The step only moves forward, so repeated calls do no harm. It also works when no notice was
  // opened: the record passes through the sound wait to done.
  if (noticeStep < kNtSoundReady) noticeStep = kNtSoundReady;
}

void dmSessionStart::FadeOut() {
  dmFadeStartEx(kDmFadeOutToBlack, 0, 0, kDmSessionFadeFrames);
}

void dmSessionStart::StWaitReason() {
  // The teardown sets the reason when its wait ends; until then there is nothing to decide.
  if (reason == kDmSessionReasonUnset) return;
  if (!hasMainPad()) {
    gmGameFlags &= ~kGmGfOnline;
    state.Set(&dmSessionStart::StNoMainPad);
  } else if (reason == kDmSessionReasonNone) {
    CloseNotice();
    state.Set(&dmSessionStart::StEnd);
  } else {
    dmFadeStartEx(kDmFadeInFromBlack, 0, 0, kDmSessionFadeFrames);
    state.Set(&dmSessionStart::StFadeIn);
  }
}

void dmSessionStart::StFadeIn() {
  clearScreen();
  if (dmFadeIsDone() && dmTitleSoundReady()) {
    ShowNotice(reason);
    state.Set(&dmSessionStart::StNoticeBuilt);
  } else if (noticeStep != kNtLoadSound) {
    // In kNtLoadSound the notice record already asks for the bank, so it is asked for here only in
    // the other steps.
    dmTitleSoundLoad();
  }
}

void dmSessionStart::StNoticeBuilt() {
  clearScreen();
  // The record may have gone past kNtShown by the time this runs, hence the comparison by order.
  if (noticeStep >= kNtShown) state.Set(&dmSessionStart::StNoticeUp);
}

void dmSessionStart::StNoticeUp() {
  if (aoInvitePending()) {
    if (!hasMainPad()) gmGameFlags &= ~kGmGfOnline;
    CloseNotice();
    FadeOut();
    state.Set(&dmSessionStart::StFadeOut);
    return;
  }
  clearScreen();
  if (noticeStep != kNtDone) return;
  if (teardownStep != kTdDone) {
    // The session is still being left: say so until it is.
    ShowNotice(kDmSessionDisconnect);
    state.Set(&dmSessionStart::StDisconnect);
  } else {
    FadeOut();
    state.Set(&dmSessionStart::StFadeOut);
  }
}

void dmSessionStart::StDisconnect() {
  clearScreen();
  if (teardownStep == kTdDone && state.frame > kDmSessionDisconnectFrames) {
    CloseNotice();
    FadeOut();
    state.Set(&dmSessionStart::StFadeOut);
  }
}

void dmSessionStart::StFadeOut() {
  clearScreen();
  if (dmFadeIsDone()) state.Set(&dmSessionStart::StEnd);
}

void dmSessionStart::StNoMainPad() {
  // Without a main pad nobody can answer a notice, so the scene idles here until an invitation
  // arrives.
  if (aoInvitePending()) state.Set(&dmSessionStart::StEnd);
}

void dmSessionStart::StEnd() {
  CloseNotice();
  if (noticeStep != kNtDone || teardownStep != kTdDone) return;
  if (hasMainPad()) {
    gmGameFlags |= kGmGfOnline;
  } else {
    gmGameFlags &= ~kGmGfOnline;
  }
  gsSeqExit(aoInvitePending() ? 1 : 0);
  gsSeqSwitch();
  delete this;
}

void dmSessionStartCreate(void*) {
  // The constructor registers the object, so the pointer is only tested. If the allocation fails,
  // the sequence goes on with exit 0.
  if (!new (kDmSessionPriority) dmSessionStart()) {
    gsSeqExit(0);
    gsSeqSwitch();
  }
}

dmSessionStart* dmSessionStartGet() { return gSessionStart; }
