/*
 * Runs the in-game pause as a task that advances a small step machine once per frame. Creating it
 * freezes the objects and swaps status bits; the steps then pause the sound, capture the screen,
 * open a menu and watch it until it closes. The result leads to resuming, to a fade and exit, or
 * to the help or ranking screen, after which the capture is set up again and the menu reopens.
 * Campaign stages use one menu implementation and other stages another, so the wrappers here
 * choose between them on every call. Ending waits until the capture has been given back.
 */
#include "game/manager/screens/gmPause.h"

#include "framework/kyPad.h"
#include "framework/kyScreen.h"
#include "framework/kyTrace.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsSysSettings.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmPreload.h"
#include "ui/dmScreenCapture.h"

namespace {

// A single set bit from either mask is enough for gmPauseAllowed to refuse the pause.
constexpr uint32_t kPauseRefusedStatus = 0x11F710E8u;
constexpr uint32_t kPauseRefusedStatus2 = 0x6u;
constexpr uint32_t kPlyDead = 0x400;
constexpr int32_t kPauseObjLevel = 3;
constexpr int32_t kPauseObjOwner = 0;
constexpr int kPauseGroup = 6;  // group bit 0x40
constexpr uint16_t kPauseTaskLevel = 4;
constexpr int kFadeToBlack = 1;
constexpr int kFadeFromBlack = 0;
constexpr int kFadePauseLevel = 5;  // the fade runs on while the stage is paused

constexpr uint32_t kPauseOver = 0x1;        // the task ends after this run
constexpr uint32_t kPauseObjHeld = 0x2;     // its object-pause entry is still pushed

struct PauseWork {
  uint32_t flags;  // kPauseOver, kPauseObjHeld
  // The timer and play-frame bits as they stood when the pause was created; the destructor puts
  // back just the ones that were set.
  uint32_t savedStatus;
  int32_t step;
  int32_t frame;    // of the step, 0 on its first run
  int32_t waitHelp;  // the help screen's program was made for an invitation
};

// Null when no pause exists, which is also what keeps a second one from being allowed.
GS_TASK_HEAD* gPause = nullptr;

PauseWork* pauseWork(GS_TASK_HEAD* head) { return static_cast<PauseWork*>(head->extra); }

// The frame starts at -1 because pauseMain increments it before running the step, so a step's
// first run sees 0 and can do its one-time setup there.
void setPauseStep(PauseWork* w, int32_t step) {
  w->step = step;
  w->frame = -1;
}

// A pending invitation counts only outside online play; during it the menu and the screens below
// carry on as usual.
bool inviteOffline() {
  return !gmIsOnlinePlay() && gmNetInvitePending();
}

// Without a plyState hook the state reads as 0, so any player that exists counts as alive.
bool alive(GM_OBJ_WORK* p) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  return p && !((h.plyState ? h.plyState(p) : 0) & kPlyDead);
}

bool menuOpen() {
  return gmStageIsCampaign() ? gmPauseMenuState() == kGmPauseMenuOpen : gmPauseMenuObjGet()->IsOpen();
}

void menuClose() {
  if (gmStageIsCampaign())
    gmPauseMenuClose();
  else
    gmPauseMenuObjGet()->RequestClose();
}

void fadeIn() {
  if (dmFadeRecord()) dmFadeStartEx(kFadeFromBlack, kFadePauseLevel, 0, static_cast<float>(kGmPauseFadeFrames));
}

// Waits until the capture is ready. The snapshot is requested only if the capture is not yet
// active and the snapshot system is idle, but the step moves on either way; the open step then
// waits for the snapshot system to be idle again before showing the menu.
void stepCapture(PauseWork* w) {
  dmScreenCapture* c = dmScreenCaptureGet();
  if (!c->IsReady()) return;
  if (!(c->flags & kDmCaptureActive) && gmSnapIsIdle()) gmSnapCapture(kGmPauseSnapKey, c->capture.texture.Target());
  setPauseStep(w, kGmPauseStepOpen);
}

const char* choiceName(int32_t choice) {
  switch (choice) {
    case kGmPauseRetry:
      return "retry";
    case kGmPauseHelp:
      return "help and options";
    case kGmPauseRanking:
      return "ranking";
    case kGmPauseEndA:
    case kGmPauseEndB:
      return "end";
    default:
      return "continue";
  }
}

}  // namespace

void gmPauseTraceQuestion(int32_t choice) {
  kyTrace("pause menu asks whether to %s (the answer starts on no)", choiceName(choice));
}

void gmPauseTraceAnswer(bool yes) {
  kyTrace("pause menu answer: %s", yes ? "yes" : "no");
}

namespace {

// Polled each frame until the menu has closed. A pending invitation overrides whatever was chosen
// and takes the last branch, the same as continuing. Only that branch resumes the sound and
// releases the capture here; retry and both end choices first fade to black.
void stepResult(PauseWork* w) {
  if (menuOpen()) return;
  const int32_t choice = gmPauseMenuChoice();
  const bool invite = inviteOffline();
  kyTrace("pause menu closed: %s", invite ? "invitation" : choiceName(choice));
  if (!invite && (choice == kGmPauseRetry || choice == kGmPauseEndA || choice == kGmPauseEndB)) {
    dmFadeStartEx(kFadeToBlack, kFadePauseLevel, 0, static_cast<float>(kGmPauseFadeFrames));
    setPauseStep(w, kGmPauseStepLeave);
  } else if (!invite && choice == kGmPauseHelp) {
    setPauseStep(w, kGmPauseStepHelp);
  } else if (!invite && choice == kGmPauseRanking) {
    setPauseStep(w, kGmPauseStepRanking);
  } else {
    // Has to come before the release, since gmPauseBackdrop does nothing once the capture is no
    // longer ready.
    if (!gmStageIsCampaign()) gmPauseBackdrop(0);
    dmScreenCaptureGet()->Release();
    gmSoundResumeAll();
    setPauseStep(w, kGmPauseStepEnd);
  }
}

void stepHelp(PauseWork* w) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (w->frame == 0) {
    if (gmStageIsCampaign()) gmPauseBackdrop(1);
    if (h.helpOptOpen) h.helpOptOpen();
    w->waitHelp = 0;
    // The open check below is thus first made on the next frame, after the screen was asked to
    // open.
    return;
  }
  // waitHelp makes this a one-time request, although the invitation stays pending over many
  // frames.
  if (inviteOffline() && !w->waitHelp) {
    if (h.helpOptProgramNew) h.helpOptProgramNew();
    w->waitHelp = 1;
  }
  if (h.helpOptIsOpen && h.helpOptIsOpen()) return;
  // After an invitation the step also waits until no preloader is found, even if the help screen
  // has already closed.
  if (w->waitHelp && dmPreloaderFind()) return;
  kyTrace("pause back from help and options");
  fadeIn();
  if (dmPreloadIface* p = dmPreloaderGet()) p->ReleaseAll();
  setPauseStep(w, kGmPauseStepBack);
}

void stepRanking(PauseWork* w) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (w->frame == 0) {
    if (gmStageIsCampaign()) gmPauseBackdrop(1);
    if (h.rankMenuStart) h.rankMenuStart(1);
  }
  const bool busy = h.rankMenuIsBusy && h.rankMenuIsBusy();
  if (busy && inviteOffline() && h.rankMenuQuit) h.rankMenuQuit();
  // Asked again rather than reusing busy, so that a quit taking effect at once lets the step
  // finish in this frame. With no ranking hooks the step passes straight through.
  if (h.rankMenuIsBusy && h.rankMenuIsBusy()) return;
  fadeIn();
  setPauseStep(w, kGmPauseStepBack);
}

void pauseMain(GS_TASK_HEAD* head) {
  PauseWork* w = pauseWork(head);
  ++w->frame;
  dmScreenCapture* capture = dmScreenCaptureGet();
  switch (w->step) {
    case kGmPauseStepBegin:
      gmSoundPauseAll();
      capture->Init();
      if (gmStageIsCampaign())
        gmPauseMenu::Load();
      else if (!gmPauseMenuObjGet()->IsLoaded())
        gmPauseMenuObjGet()->LoadStart();
      setPauseStep(w, kGmPauseStepCapture);
      break;
    case kGmPauseStepCapture:
      stepCapture(w);
      break;
    case kGmPauseStepOpen:
      // The menu stays shut until the snapshot requested by the capture step is finished.
      if (!gmSnapIsIdle()) break;
      if (gmStageIsCampaign()) {
        gmPauseMenu::Execute(kGmPausePriority);
      } else {
        if (!(gmMainState.status2 & kGmSt2PauseClose)) gmPauseBackdrop(1);
        gmPauseMenuObjOpen(gmPauseMenuObjGet());
      }
      setPauseStep(w, kGmPauseStepWatch);
      break;
    case kGmPauseStepWatch:
    case kGmPauseStepResult:
      // An invitation or the close bit shuts the menu; the result follows
      // in the same frame.
      if (menuOpen() && (inviteOffline() || (gmMainState.status2 & kGmSt2PauseClose))) menuClose();
      // Set directly, not through setPauseStep, so the frame count runs on. Both steps share this
      // case, so the close conditions are still checked while the result is awaited.
      w->step = kGmPauseStepResult;
      stepResult(w);
      break;
    case kGmPauseStepHelp:
      stepHelp(w);
      break;
    case kGmPauseStepRanking:
      stepRanking(w);
      break;
    case kGmPauseStepBack:
      // Reached from help or ranking. Once the fade is done the capture is set up anew and the
      // steps from capture onward repeat, which brings the menu back.
      if (!dmFadeIsDone()) break;
      dmFadeEnd();
      if (gmStageIsCampaign()) gmPauseBackdrop(0);
      capture->Init();
      setPauseStep(w, kGmPauseStepCapture);
      break;
    case kGmPauseStepLeave:
      if (!dmFadeIsDone()) break;
      // The exit bit is raised only after the fade has finished, so the stage is not left while
      // the picture is still visible.
      gmMainStatus |= kGmStPauseExit;
      if (!gmStageIsCampaign()) gmPauseBackdrop(0);
      capture->Release();
      setPauseStep(w, kGmPauseStepEnd);
      break;
    case kGmPauseStepEnd:
      // The capture is destroyed only after its release has completed, which may take several
      // frames.
      if (!capture->IsReleased()) break;
      dmScreenCaptureDestroy();
      gmObjPausePop(kPauseObjOwner);
      // Dropping the held bit along with the pop keeps gmPauseKill from popping the same entry a
      // second time.
      w->flags = (w->flags & ~kPauseObjHeld) | kPauseOver;
      break;
    default:
      break;
  }
  if (w->flags & kPauseOver) kyTaskEnd(head->task);
}

// Clears gPause only if it still points to this task. The saved bits are ORed in, so if just the
// timer bit was set at creation, just that one is restored and the play-frame bit is left as it
// is.
void pauseDestroy(GS_TASK_HEAD* head) {
  if (gPause == head) gPause = nullptr;
  gmMainStatus = (gmMainStatus | (pauseWork(head)->savedStatus & (kGmStActTimer | kGmStPlayFrames))) & ~kGmStPaused;
}

}  // namespace

uint16_t gmPauseCloseButtons() { return uint16_t(gsButtonCancel | kKyPadStart | kKyPadBack); }

int gmPauseAllowed() {
  if (gPause) return 0;
  if ((gmMainStatus & kPauseRefusedStatus) || (gmMainState.status2 & kPauseRefusedStatus2)) return 0;
  if (alive(gmMainState.players[0])) return 1;
  // The second player matters only when the first is missing or dead, and only offline in stages
  // numbered below 28: stage 27 still qualifies, stage 28 does not.
  if (gmStageNo < 28 && gmMainState.players[1] && !gmIsOnlinePlay() && alive(gmMainState.players[1])) return 1;
  return 0;
}

void gmPauseCreate() {
  gmObjPausePush(kPauseObjLevel, kPauseObjOwner);
  // Must be read before the next line clears these two bits, or there would be nothing to restore.
  // That line also clears the exit bit, so a request from an earlier pause does not carry over.
  const uint32_t saved = gmMainStatus & (kGmStActTimer | kGmStPlayFrames);
  gmMainStatus = (gmMainStatus | kGmStPaused) & ~(kGmStPauseExit | kGmStActTimer | kGmStPlayFrames);
  gPause = gsTaskCreate("GM_PAUSE", kPauseGroup, pauseMain, pauseDestroy, 0, kPauseTaskLevel, kGmPausePriority,
                        sizeof(PauseWork));
  if (!gPause) return;
  PauseWork* w = pauseWork(gPause);
  w->savedStatus = saved;
  w->flags = kPauseObjHeld;
  setPauseStep(w, kGmPauseStepBegin);
}

// The menu is closed even when no pause task exists, because gmPauseMenuOpen can open it on its
// own.
void gmPauseKill() {
  if (menuOpen()) menuClose();
  if (!gPause) return;
  // A pause ended before its own end step gives back what it holds: the
  // objects' pause, the backdrop's task pause and the capture, whose device
  // objects the unload waits for.
  if (pauseWork(gPause)->flags & kPauseObjHeld) gmObjPausePop(kPauseObjOwner);
  gmPauseBackdrop(0);
  dmScreenCaptureGet()->Release();
  kyTaskEnd(gPause->task);
}

GS_TASK_HEAD* gmPauseTask() { return gPause; }
int32_t gmPauseStep() { return gPause ? pauseWork(gPause)->step : 0; }

int32_t gmPauseMenuChoice() { return gmStageIsCampaign() ? gmPauseMenuResult() : gmPauseMenuObjChoice; }

void gmPauseMenuOpen(uint16_t priority) {
  if (gmStageIsCampaign())
    gmPauseMenu::Execute(priority);
  else
    gmPauseMenuObjOpen(gmPauseMenuObjGet());
}

void gmPauseMenuLoadStart() {
  if (gmStageIsCampaign())
    gmPauseMenu::Load();
  else if (!(gmPauseMenuObjGet()->flags & kGmPmLoading))
    gmPauseMenuObjGet()->LoadStart();
}

int gmPauseMenuLoaded() {
  // Any state other than loading or empty counts as loaded, so an open menu does too.
  if (gmStageIsCampaign()) return gmPauseMenuState() != kGmPauseMenuLoading && gmPauseMenuState() != kGmPauseMenuEmpty;
  return gmPauseMenuObjGet()->IsLoaded() ? 1 : 0;
}

void gmPauseStateClear() { gmPauseMenuWordsClear(); }

void gmPauseBackdrop(int on) {
  dmScreenCapture* c = dmScreenCaptureGet();
  // Only a capture that is up: not while it is set up or given back.
  if (!c->IsReady()) return;
  // The pause level request and the capture's active state change together; -1 withdraws the
  // request. When the check above returns early, neither is touched.
  gsPauseLevelRequest = on ? kGsPauseMenuLevel : -1;
  c->SetActive(on != 0);
}
