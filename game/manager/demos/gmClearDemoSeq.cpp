// The act-clear result screen's sequence: from the choice of its panels to
// its end bits in gmMainStatus (see gmClearDemo.h).
#include "framework/gsTask.h"
#include "framework/kyScreen.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/effects/gmDeferred.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultPanel.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "ui/dmFade.h"
#include "ui/dmScreenCapture.h"

namespace gm::clear_demo {

namespace {

constexpr uint32_t kSt2KeepResults = 0x10;
constexpr int32_t kPauseLevel = 3;
constexpr int32_t kPauseOwner = 0;
constexpr int32_t kStillLayer = 6;
constexpr int32_t kFadeFrames = 32;


void resultFade(int kind, int32_t frames, int flag = 0) { dmFadeStartEx(kind, 4, flag, static_cast<float>(frames)); }

// A missing or already released panel counts as settled, so it never holds up the sequence.
bool settled(const CPanel* p) { return !p || p->IsReleased() || p->IsReady(); }
bool released(const CPanel* p) { return !p || p->IsReleased(); }

// Creates the panel on first use and keeps it for later showings. The caller gets a borrowed
// pointer, which is null when no maker is set.
template <class T>
T* made(std::unique_ptr<T>& held, std::unique_ptr<T> (*maker)()) {
  if (!held && maker) held = maker();
  return held.get();
}

}  // namespace

// Returns true when it has already moved to StFinish, so callers must return at once and not
// choose another state. A lost session first cuts to black with a one-frame fade; a release
// request leaves without a fade.
bool CClearDemo::LeaveOn(bool sessionLost) {
  if (!ReleaseRequested() && !sessionLost) return false;
  if (!ReleaseRequested()) resultFade(kDmFadeOutToBlack, 1);
  To(&CClearDemo::StFinish);
  return true;
}

bool CClearDemo::LeaveOnRequest() { return LeaveOn(prompt_ && prompt_->SessionLost()); }

bool CClearDemo::LeaveOnLostRetry() { return LeaveOn(retry_ && retry_->SessionLost()); }

// 3: which panels this showing uses.
void CClearDemo::OnBuilt() {
  const CPanelMedia media = Media();
  main_ = gmResultSpecialStage() ? static_cast<CElement*>(&specialTitle_) : static_cast<CElement*>(&title_);
  // This cast back is valid because main_ was set from a CElement just above.
  static_cast<CElement*>(main_)->Build(media);
  tally_ = nullptr;
  prompt_ = nullptr;
  retry_ = nullptr;
  bool withRetry = false;
  // Play mode 0 gets the score tally and a prompt, or the vote in online co-op, and a retry menu
  // only with kMode1. Play mode 1 gets the time result and always asks for a retry menu. Other
  // modes show the heading alone.
  if (gmPlayMode == 0) {
    tally_ = &tallyPanel_;
    tallyPanel_.Build(media);
    prompt_ = gmResultOnlineCoop() ? made(votePanel_, gmResultPanelMakers.vote) : made(promptPanel_, gmResultPanelMakers.prompt);
    withRetry = (flags_ & kMode1) != 0;
  } else if (gmPlayMode == 1) {
    tally_ = &timeAttack_;
    timeAttack_.Build(media);
    withRetry = true;
  }
  if (withRetry)
    retry_ = gmResultOnlineCoop() ? made(netRetryPanel_, gmResultPanelMakers.netRetry) : made(retryPanel_, gmResultPanelMakers.retry);
  To(&CClearDemo::StSettle);
}

// 4
void CClearDemo::StSettle() {
  for (const CPanel* p : {main_, tally_, static_cast<CPanel*>(prompt_), static_cast<CPanel*>(retry_)}) {
    if (!settled(p)) return;
  }
  if (ReleaseRequested())
    To(&CClearDemo::StFinish);
  else if (flags_ & kMode1)
    To(&CClearDemo::StMode1Fade);
  else
    To(&CClearDemo::StCapture);
}

// 5
void CClearDemo::StCapture() {
  // The size is set before Init so that the capture is created at the current render size.
  dmScreenCapture* c = dmScreenCaptureGet();
  c->captureWidth = static_cast<int32_t>(kyScreen.renderWidth);
  c->captureHeight = static_cast<int32_t>(kyScreen.renderHeight);
  c->Init();
  captureMarked_ = false;
  To(&CClearDemo::StPause);
}

// 6
void CClearDemo::StPause() {
  if (!dmScreenCaptureGet()->IsReady()) return;
  // Pushed under the same owner that StRetry pops. Waiting for the capture first keeps this from
  // running more than once, as the state changes in the same call.
  gmObjPausePush(kPauseLevel, kPauseOwner);
  // The panels are built by now: a release gives them back first.
  To(ReleaseRequested() ? &CClearDemo::StFinish : &CClearDemo::StSnapshot);
}

// 7
void CClearDemo::StSnapshot() {
  dmScreenCapture* c = dmScreenCaptureGet();
  // The target is null when the capture texture is not ready, and the snapshot call is made all
  // the same.
  KY_RENDER_TARGET* target = c->IsReady() && c->capture.IsReady() ? c->capture.texture.Target() : nullptr;
  if (gmResultSpecialStage()) {
    if (gmGameHooks().ssSnapCapStart) gmGameHooks().ssSnapCapStart(target);
  } else {
    gmSnapCapture(kStillLayer, target);
  }
  To(&CClearDemo::StSnapshotWait);
}

// 8
void CClearDemo::StSnapshotWait() {
  // Special stages report through their hook, and a missing hook counts as idle; other stages ask
  // the snapshot code itself.
  if (gmResultSpecialStage() ? (gmGameHooks().ssSnapCapBusy && gmGameHooks().ssSnapCapBusy()) : !gmSnapIsIdle()) return;
  dmScreenCapture* c = dmScreenCaptureGet();
  if (!c->IsReleased()) {
    if (!captureMarked_) {
      c->Invalidate();
      if (c->IsReady()) c->SetActive(true);
    }
    captureMarked_ = true;
    if (!gmResultSpecialStage()) {
      // The still is drawn on the stage's layer 6, under the panels.
      c->drawKey = kStillLayer;
      c->quad.drawKey = kStillLayer;
      c->flags |= kDmCaptureAsCommand;
      c->quad.flags |= kDmQuadAsCommand;
    }
  }
  To(&CClearDemo::StStart);
}

// 9 and 10
void CClearDemo::StStart() {
  if (ReleaseRequested()) {
    To(&CClearDemo::StFinish);
    return;
  }
  StartPanels();
  // The panels are started before the stage is frozen. Special stages take their own hook in place
  // of the freeze.
  if (!gmResultSpecialStage())
    gmResultFreezeStage(true, true);
  else if (gmGameHooks().ssPlayFlagClear)
    gmGameHooks().ssPlayFlagClear();
  To(&CClearDemo::StHeading);
}

// The retry menu is left out here because it starts later, in StRetry, once the result has faded
// out.
void CClearDemo::StartPanels() {
  const CPanelMedia media = Media();
  if (main_) main_->Start(media);
  if (tally_) tally_->Start(media);
  if (prompt_ && gmClearDemoPanelShown()) prompt_->Start(media);
  // Stage 17 is tested first, so it has its own jingle whatever the special stage test says.
  if (gmStageNo == 17)
    gmSoundPlayClearJingle2();
  else if (gmResultSpecialStage()) {
    if (gmGameHooks().ssSoundPlayClear) gmGameHooks().ssSoundPlayClear();
  } else {
    gmSoundPlayClearJingle1();
  }
}

// 11
void CClearDemo::StHeading() {
  if (LeaveOnRequest()) return;
  if (main_ && !main_->IsDone()) return;
  To(&CClearDemo::StTally);
}

// 12
void CClearDemo::StTally() {
  if (LeaveOnRequest()) return;
  if (tally_ && !tally_->IsDone()) return;
  // The tally may finish while the player is still choosing, so the prompt is waited for as well.
  if (prompt_ && !prompt_->Settled()) return;
  To(&CClearDemo::StFade);
}

// 13: an unanswered prompt ends unconfirmed.
void CClearDemo::StFade() {
  // Ends the wait before the fade starts; StFadeWait then needs both the fade and the prompt to be
  // done.
  if (prompt_) prompt_->EndWait();
  resultFade((gmMainStatus & kGmStSpecialRing) ? kDmFadeOutToWhite : kDmFadeOutToBlack, kFadeFrames);
  To(&CClearDemo::StFadeWait);
}

// 14
void CClearDemo::StFadeWait() {
  if (LeaveOnRequest()) return;
  if (!dmFadeIsDone() || (prompt_ && !prompt_->IsDone())) return;
  // Play mode 1 goes on to the retry menu. Otherwise the notice follows only outside online co-op
  // and when gmResultNoticeDue returns 0.
  if (gmPlayMode == 1)
    To(&CClearDemo::StRetry);
  else if (!gmResultOnlineCoop() && gmResultNoticeDue() == 0)
    To(&CClearDemo::StNotice);
  else
    To(&CClearDemo::StFinish);
}

// 15: mode 1 skips the capture, the freeze and the jingle.
void CClearDemo::StMode1Fade() {
  // The fade is started on the first frame only, as this state runs again until the fade is done.
  if (Frame() == 0) resultFade(kDmFadeOutToBlack, kFadeFrames, 1);
  if (LeaveOnRequest()) return;
  if (!dmFadeIsDone()) return;
  To(&CClearDemo::StRetry);
}

// 16: the retry menu over black; the object pause is given back here only.
void CClearDemo::StRetry() {
  gsPauseLevelRequest = -1;
  // The screen is black by now, so the result panels and the still can go without being seen to
  // vanish.
  if (main_) main_->Release();
  if (tally_) tally_->Release();
  if (prompt_) prompt_->Abort();
  dmScreenCaptureGet()->Release();
  resultFade(kDmFadeInFromBlack, kFadeFrames);
  if (retry_) retry_->Start(Media());
  gsPauseLevelRequest = -1;
  gmObjPausePop(kPauseOwner);
  To(&CClearDemo::StRetryWait);
}

// 17
void CClearDemo::StRetryWait() {
  if (LeaveOnLostRetry()) return;
  // Both conditions are needed: a quick answer still waits for the fade-in to end before the
  // fade-out begins.
  if (!dmFadeIsDone() || (retry_ && !retry_->IsDone())) return;
  To(&CClearDemo::StRetryFade);
}

// 18
void CClearDemo::StRetryFade() {
  if (Frame() == 0) resultFade(kDmFadeOutToBlack, kFadeFrames);
  if (LeaveOnLostRetry()) return;
  if (!dmFadeIsDone()) return;
  To(&CClearDemo::StFinish);
}

// 19: the outcome into gmMainStatus, then everything is given back.
void CClearDemo::StFinish() {
  gsPauseLevelRequest = -1;
  // After a special ring the stage number is kept in gmActNo; otherwise it becomes -1. Special
  // stages leave the value alone.
  if (!gmResultSpecialStage()) gmActNo = (gmMainStatus & kGmStSpecialRing) ? gmStageNo : int16_t{-1};
  // The answers are read here, before the panels that hold them are released further down.
  if (prompt_ && prompt_->Confirmed()) gmMainStatus |= kGmStNextStage;
  if (retry_ && retry_->Retry()) {
    if (!gmResultOnlineCoop()) {
      gmMainStatus |= kGmStRestart;
    } else if (gmNextStageWord == static_cast<uint16_t>(gmStageNo)) {
      gmMainStatus |= kGmStRestart;
      if (gmPlayMode == 0) gmMainState.status2 |= kSt2KeepResults;
    } else {
      gmMainStatus = (gmMainStatus & ~kGmStRestart) | kGmStNextStage;
    }
  }
  ReleaseShown();
  if (retry_) retry_->Release();
  To(&CClearDemo::StReleasePanels);
}

// On the notice path this runs twice, in StNotice and again in StFinish, because the pointers stay
// set until StReleasePanels.
void CClearDemo::ReleaseShown() {
  if (main_) main_->Release();
  if (tally_) tally_->Release();
  if (prompt_) prompt_->Abort();
  dmScreenCaptureGet()->Release();
}

// 20
void CClearDemo::StReleasePanels() {
  // The pointers are dropped only when all four panels are released. The texture lists follow,
  // then the files, so nothing goes before the panels that were built with it.
  for (const CPanel* p : {main_, tally_, static_cast<CPanel*>(prompt_), static_cast<CPanel*>(retry_)}) {
    if (!released(p)) return;
  }
  main_ = tally_ = nullptr;
  prompt_ = nullptr;
  retry_ = nullptr;
  To(&CClearDemo::StReleaseMedia);
}

// 21
void CClearDemo::StReleaseMedia() {
  // The release is asked for once, and the later frames only wait for the lists to come back.
  if (Frame() == 0) {
    for (er::script::CTexListObject& t : texLists_) t.Release();
    dmScreenCaptureGet()->Release();
  }
  if (TexListsGivenBack()) To(&CClearDemo::StReleaseFiles);
}

// 22
void CClearDemo::StReleaseFiles() {
  // The capture object is destroyed only after its own release has finished and no file is still
  // loading.
  if (files_.IsLoading() || !dmScreenCaptureGet()->IsReleased()) return;
  dmScreenCaptureDestroy();
  To(&CClearDemo::StEnd);
}

// 23: the result screen has ended.
void CClearDemo::StEnd() { StIdle(); }

// On the normal way out, the outcome bits were already set in StFinish, several states earlier, so
// they are in place when this bit appears.
void CClearDemo::OnIdle() { gmMainStatus |= kGmStResultDone; }

// 24: the notice over one black frame: the render thread moves the step
// counter to 0 once it has drawn the frame that set the black clear colour.
void CClearDemo::StNotice() {
  if (Frame() == 0) {
    ReleaseShown();
    gmResultNoticeStep.store(-1);
    return;
  }
  // The counter runs from -1 to 2. The render thread makes the first move, to 0, and this code
  // makes the others, one a frame, so the notice starts only after a black frame has been drawn.
  switch (gmResultNoticeStep.load()) {
    case -1:
      // Only while it still reads -1: a late store cannot undo the steps below.
      gmDeferredStoreIf(&gmResultNoticeStep, -1, 0);
      gmSetClearColor(0xFF000000u);
      break;
    case 0:
      gmResultNoticeStep.store(1);
      break;
    case 1:
      resultFade(kDmFadeInFromBlack, 1);
      notice_.Start();
      gmResultNoticeStep.store(2);
      break;
    default:
      To(&CClearDemo::StNoticeWait);
      break;
  }
}

// 25
void CClearDemo::StNoticeWait() {
  // A release request gives the notice back at once; without one, the state waits until the notice
  // has been released.
  if (ReleaseRequested()) {
    notice_.Release();
  } else if (!notice_.IsReleased()) {
    return;
  }
  resultFade(kDmFadeOutToBlack, 1);
  To(&CClearDemo::StNoticeFade);
}

// 26
void CClearDemo::StNoticeFade() {
  // A release request does not wait for the fade.
  if (!ReleaseRequested() && !dmFadeIsDone()) return;
  To(&CClearDemo::StFinish);
}

}  // namespace gm::clear_demo
