#include "online/gmNetPopup.h"

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmStageHooks.h"
#include "online/net/aoContext.h"
#include "special_stage/online/ssHooks.h"
#include "ui/dmLayout.h"
#include "ui/dmMsgBoxParts.h"

namespace {

// Render thread: the box's commands of its key, late in the pass.
int popupDrawTask(KY_TCB*) {
  dmLayoutSetOrtho();
  kyDrawExecute(kGmNetPopupDrawKey, 0, 0);
  kyDrawSortedFlush();
  return 0;
}

}  // namespace

void* gmNetPopup::operator new(size_t size) noexcept { return kyNew(size); }
void gmNetPopup::operator delete(void* p) { kyDelete(p); }

gmNetPopup::gmNetPopup() {
  box.drawKey = static_cast<int32_t>(kGmNetPopupDrawKey);
  SetStep(&gmNetPopup::StepBuild);
  Bind(kGmNetPopupTask, 0);
}

gmNetPopup::~gmNetPopup() {
  if (aoCtx().popup == this) aoCtx().popup = nullptr;
  Unbind();
}

int gmNetPopup::Update(int) {
  if (CurrentStep()) {
    // The box's commands are drawn every frame a step runs (the box has a
    // task only then).
    kyDrawTaskPush(popupDrawTask, kGmNetPopupDrawPriority, 0);
    return StepUpdate();
  }
  if (!built && box.IsReleased()) {
    delete this;
    return 1;
  }
  // A built box waits for the next open without a task.
  Unbind();
  return 0;
}

void gmNetPopup::StepBuild() {
  if (FramesBefore() == 0) box.Build();
  if (!box.IsBuilt()) return;
  built = 1;
  StepEnd();
}

void gmNetPopup::StepRelease() {
  if (FramesBefore() == 0) box.Release();
  if (box.IsReleased()) StepEnd();
}

void gmNetPopup::StateMessage() {
  if (FramesBefore() == 0) {
    box.OpenKind(kGmNetPopupMsgKind, kGmNetPopupSelectType, kGmNetPopupCursor, 0);
  }
  if (!box.BoxTask() || box.InReleaseState()) {
    if (box.Result() == kDmMsgResultFirst) quit = 1;
    StepEnd();
    return;
  }
  if (box.IsShowing()) return;  // the player answers
  // Still opening: the game's hold or an invitation closes it.
  if (hold || gmNetInvitePending()) box.Close();
}

gmNetPopup* gmNetPopupGet() { return aoCtx().popup; }

void gmNetPopupCreate() {
  if (aoCtx().popup) return;
  aoCtx().popup = new gmNetPopup();
}

void gmNetPopupBuild() { gmNetPopupCreate(); }

int gmNetPopupIsOpen() {
  const gmNetPopup* p = gmNetPopupGet();
  return p && p->built ? 1 : 0;
}

int gmNetPopupGone() { return gmNetPopupGet() ? 0 : 1; }

int gmNetPopupInUse() {
  const gmNetPopup* p = gmNetPopupGet();
  return p && p->InMessage() ? 1 : 0;
}

void gmNetPopupOpen() {
  gmNetPopup* p = gmNetPopupGet();
  if (!p) return;
  p->built = 0;
  p->SetStep(&gmNetPopup::StepRelease);
  p->Bind(kGmNetPopupTask, 0);
}

void gmNetPopupShow() { gmNetPopupOpen(); }

void gmNetPopupClose() {
  if (gmNetPopup* p = gmNetPopupGet()) p->hold = 1;
}

// Stand-in: the argument is kept but not shown; the message texts take no
// value.
void gmNetPopupOpenMsg(int32_t argument) {
  gmNetPopup* p = gmNetPopupGet();
  // A box that is not built (or already being released) cannot show.
  if (!p || !p->built) return;
  p->argument = argument;
  p->hold = 0;
  p->SetStep(&gmNetPopup::StateMessage);
  p->Bind(kGmNetPopupTask, 0);
}

void aoStageHooksFill(GM_STAGE_HOOKS* h) {
  h->netPopupCreate = gmNetPopupCreate;
  h->netPopupIsOpen = gmNetPopupIsOpen;
  h->netPopupInUse = gmNetPopupInUse;
  h->netPopupOpen = gmNetPopupOpen;
  h->netPopupClose = gmNetPopupClose;
  h->netPopupGone = gmNetPopupGone;
}

void aoPopupGameHooksFill(GM_GAME_HOOKS* h) {
  h->netPopupExists = [] { return gmNetPopupGet() ? 1 : 0; };
  // "Idle" to the game manager: the question is up and the game waits for
  // the answer (its pad input is neutral meanwhile).
  h->netPopupIdle = gmNetPopupInUse;
  h->netPopupAsksEnd = [] {
    const gmNetPopup* p = gmNetPopupGet();
    return p && p->quit ? 1 : 0;
  };
  h->netPopupFlagClose = gmNetPopupClose;
  h->netPopupOpenMsg = gmNetPopupOpenMsg;
}

void aoPopupSsHooksFill(SS_HOOKS* h) {
  h->popupInMessage = gmNetPopupInUse;
  h->popupCloseRequestSet = gmNetPopupClose;
  h->popupLeaveChosen = [] {
    const gmNetPopup* p = gmNetPopupGet();
    return p && p->quit ? 1 : 0;
  };
}
