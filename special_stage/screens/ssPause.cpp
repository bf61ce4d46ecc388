#include "special_stage/screens/ssPause.h"

#include <new>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/base/gmGameGlobals.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "ui/dmFade.h"
#include "ui/dmPreload.h"
#include "ui/dmScreenCapture.h"

ss::CPause* ssPauseInst = nullptr;
int32_t ssPauseResult = kSsPauseResume;

namespace {

constexpr int32_t kPauseFirstCampaignStage = 28;
constexpr uint16_t kPauseRecordMenuPriority = 0x1000;
// The menu item that does nothing in the special stage: the menu opens again.
constexpr int32_t kPauseNoAction = 3;

bool pauseOnCampaign() {
  return gmStageNo >= kPauseFirstCampaignStage;
}

// The menu: the menu object below stage 28, the record-based one from 28.
void pauseMenuOpen() {
  if (pauseOnCampaign())
    gmPauseMenu::Execute(kPauseRecordMenuPriority);
  else
    gmPauseMenuObjOpen(gmPauseMenuObjGet());
}

bool pauseMenuIsOpen() {
  return pauseOnCampaign() ? gmPauseMenuState() == kGmPauseMenuOpen : gmPauseMenuObjGet()->IsOpen();
}

// The menu object honours its close request in every state, so the request
// is made whenever it is open.
void pauseMenuClose() {
  if (pauseOnCampaign())
    gmPauseMenuClose();
  else
    gmPauseMenuObjGet()->RequestClose();
}

int32_t pauseMenuChoice() {
  return pauseOnCampaign() ? gmPauseMenuResult() : gmPauseMenuObjChoice;
}

bool helpOptChainRuns() {
  const auto chain = ssHooks().helpOptChain;
  return chain && chain() != nullptr;
}

bool helpOptCanOpen() {
  const auto can = ssHooks().helpOptCanOpen;
  return !can || can();
}

void preloaderReleaseAll() {
  if (dmPreloadIface* p = dmPreloaderGet()) p->ReleaseAll();
}

// The preloader destroys itself once everything is released.
bool preloaderReleased() {
  dmPreloadIface* p = dmPreloaderFind();
  return !p || p->Finish();
}

}  // namespace

namespace ss {

CPause::CPause(void (*drawSwitch)(int32_t on)) : drawEnabled(drawSwitch) {
  ssPauseInst = this;
  SetStep(&CPause::StepCapture);
  Bind("ss::Pause", 0);
  pauseMenuOpen();
}

CPause::~CPause() {
  if (ssPauseInst == this) ssPauseInst = nullptr;
}

// The loop asks for the end: the pause closes (resumed) at once. The capture
// it was taking would wait for a draw pass the ending loop no longer runs; a
// snapshot already started is let finish first.
bool CPause::CloseOnRequest() {
  if (!closeRequest || ssSnapCapBusy()) return false;
  ssPauseResult = kSsPauseResume;
  SetStep(&CPause::StepClose);
  return true;
}

void CPause::StepCapture() {
  dmScreenCapture* capture = dmScreenCaptureGet();
  if (FramesBefore() == 0) SetSubStep(0);
  if (CloseOnRequest()) return;
  switch (SubStep()) {
    case 0:
      ssCaptureSetup(capture);
      SetSubStep(1);
      break;
    case 1:
      if (!capture->IsReady()) return;
      // Without an active snapshot target, or while a snapshot runs, none is
      // started.
      if (KY_RENDER_TARGET* texture = ssCaptureTexture(capture)) ssSnapCapStart(texture);
      SetSubStep(2);
      break;
    case 2:
      if (ssSnapCapBusy()) return;
      if (drawEnabled) drawEnabled(0);
      capture->SetActive(true);
      SetSubStep(3);
      break;
    default:
      SetStep(&CPause::StepMenu);
      break;
  }
}

void CPause::StepMenu() {
  const bool open = pauseMenuIsOpen();
  if (open && closeRequest) pauseMenuClose();
  if (open) return;
  if (closeRequest) {
    ssPauseResult = kSsPauseResume;
    SetStep(&CPause::StepClose);
    return;
  }
  switch (pauseMenuChoice()) {
    case kGmPauseRetry: SetStep(&CPause::StepRestart); break;
    case kGmPauseHelp: SetStep(&CPause::StepHelp); break;
    case kGmPauseRanking: SetStep(&CPause::StepRanking); break;
    case kPauseNoAction: SetStep(&CPause::StepReopen); break;
    case kGmPauseEndA:
    case kGmPauseEndB: SetStep(&CPause::StepQuit); break;
    default:
      ssPauseResult = kSsPauseResume;
      SetStep(&CPause::StepClose);
      break;
  }
}

void CPause::Leave(int kind, int32_t result) {
  if (FramesBefore() == 0) {
    // A fade still running is cut before the pause's own starts.
    if (dmFadeRecord() && !dmFadeIsDone()) dmFadeEnd();
    dmFadeStart(kind, 0, kSsPauseFadeFrames);
  }
  if (!dmFadeIsDone()) return;
  ssPauseResult = result;
  SetStep(&CPause::StepClose);
}

void CPause::StepRestart() {
  Leave(kSsPauseRestartFade, kSsPauseRestart);
}

void CPause::StepQuit() {
  Leave(kSsPauseQuitFade, kSsPauseQuit);
}

void CPause::StepHelp() {
  if (FramesBefore() == 0) {
    if (const auto open = gmGameHooks().helpOptOpen) open();
    SetSubStep(0);
  }
  switch (SubStep()) {
    case 0:
      if (!helpOptChainRuns()) {
        preloaderReleaseAll();
        SetSubStep(1);
      } else if (closeRequest) {
        if (const auto close = gmGameHooks().helpOptProgramNew) close();
        SetSubStep(2);
      }
      break;
    case 1:
      if (preloaderReleased()) SetSubStep(3);
      break;
    case 2:
      if (helpOptCanOpen()) SetSubStep(3);
      break;
    default:
      pauseMenuOpen();
      SetStep(&CPause::StepMenu);
      break;
  }
}

void CPause::StepRanking() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (FramesBefore() == 0) {
    if (h.rankMenuStart) h.rankMenuStart(1);
    SetSubStep(0);
  }
  switch (SubStep()) {
    case 0:
      if (h.rankMenuIsBusy && h.rankMenuIsBusy()) {
        // The loop must end: the rankings are told to quit rather than
        // waited for.
        if (closeRequest && h.rankMenuQuit) h.rankMenuQuit();
        return;
      }
      preloaderReleaseAll();
      SetSubStep(1);
      break;
    default:
      if (!preloaderReleased()) return;
      pauseMenuOpen();
      SetStep(&CPause::StepMenu);
      break;
  }
}

void CPause::StepReopen() {
  pauseMenuOpen();
  SetStep(&CPause::StepMenu);
}

void CPause::StepClose() {
  dmScreenCapture* capture = dmScreenCaptureGet();
  const uint32_t run = FramesBefore();
  if (run == 0) {
    if (drawEnabled) drawEnabled(1);
  } else if (run == 1) {
    capture->Release();
  } else if (capture->IsReleased()) {
    dmScreenCaptureDestroy();
    StepEnd();
  }
}

}  // namespace ss

void ssPauseCreate(void (*drawEnabled)(int32_t on)) {
  if (!ssPauseInst) new (std::nothrow) ss::CPause(drawEnabled);
}

void ssPauseRequestClose() {
  if (ssPauseInst) ssPauseInst->closeRequest = 1;
}
