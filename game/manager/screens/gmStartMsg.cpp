/*
 * Runs one message box at the start of a stage as a small state machine that keeps the stage
 * frozen while the box is up. The loader's client polls ready, which creates the object and waits
 * until the box is built; gmStartDemoDone then enables it, and Update steps through showing,
 * releasing and freeing it. The pointer gStartMsg, the main status bits and the pause entry are
 * shared state: gmStartMsgFreeze stops the timers and pushes the pause, and the destructor undoes
 * both.
 */
#include "game/manager/screens/gmStartMsg.h"

#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsSeq.h"
#include "shell/gsUser.h"
#include "ui/dmDeferred.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"

namespace {

gmStartMsgObject* gStartMsg = nullptr;

constexpr int32_t kStartMsgStage = 12;
constexpr int32_t kCutsceneEntry = 13;

bool invitePending() { return gmNetInvitePending(); }

void startMsgDrawKey() {
  dmLayoutSetOrtho();
  kyDrawExecute(kGmStartMsgDrawKey, 0, 0);
  kyDrawSortedFlush();
}

}  // namespace

gmStartMsgObject::gmStartMsgObject() {
  step.object = this;
  step.Set(&gmStartMsgObject::StBuild);
  Bind("gmStartMsgVi2", 0);
  gmMainStatus = (gmMainStatus & ~(kGmStActTimer | kGmStPlayFrames)) | kGmStStartMsg;
}

gmStartMsgObject::~gmStartMsgObject() {
  gmMainStatus &= ~kGmStStartMsg;
  // Pops the pause just when it was pushed for this object, so pushes and pops stay paired.
  if (frozen) gmObjPausePop(kGmStartMsgPauseOwner);
  gmMainStatus |= kGmStActTimer | kGmStPlayFrames;
  Unbind();
  if (gStartMsg == this) gStartMsg = nullptr;
}

// Returning 1 means the object has destroyed and freed itself, so nothing may touch it afterwards.
// The pushed draw call captures nothing from the object and so doesn't depend on it still being
// there.
int gmStartMsgObject::Update(int) {
  // The box's commands of its key are drawn every frame the object lives.
  dmDeferredCallPushTask(0xE000, [] { startMsgDrawKey(); });
  if (step.fn) {
    dmStateDispatch(&step);
    return 0;
  }
  this->~gmStartMsgObject();
  kyHeapFree(this);
  return 1;
}

void gmStartMsgObject::FreezeTest() {
  if (!frozen && !(gmMainStatus & kGmStStartDemo) && enabled) gmStartMsgFreeze();
}

void gmStartMsgObject::StBuild() {
  box.drawKey = kGmStartMsgDrawKey;
  box.Build();
  FreezeTest();
  step.Set(&gmStartMsgObject::StWaitBuilt);
}

void gmStartMsgObject::StWaitBuilt() {
  FreezeTest();
  if (!box.IsBuilt()) return;
  built = 1;
  step.Set(&gmStartMsgObject::StWaitEnable);
}

void gmStartMsgObject::StWaitEnable() {
  if (frozen || (gmMainStatus & kGmStStartDemo) || !enabled) {
    if (!gmStartMsgApplies()) gmMainStatus &= ~kGmStStartMsg;
  } else {
    gmStartMsgFreeze();
  }
  // Tested before enabled, so a finish asked for while waiting releases the box without showing
  // it.
  if (quit) {
    step.Set(&gmStartMsgObject::StRelease);
  } else if (enabled) {
    kind = gmStartMsgChooseKind();
    box.OpenKind(kind, 1, 0, 2);
    step.Set(&gmStartMsgObject::StShown);
  }
}

void gmStartMsgObject::StShown() {
  if (invitePending() && !(box.IsShowing() && box.BoxTask())) box.Close();
  if (!box.BoxTask() || box.IsClosed()) step.Set(&gmStartMsgObject::StRelease);
}

void gmStartMsgObject::StRelease() {
  box.Release();
  step.Set(&gmStartMsgObject::StWaitReleased);
}

void gmStartMsgObject::StWaitReleased() {
  if (box.IsReleased()) step.Set(nullptr);
}

gmStartMsgObject* gmStartMsgGet() {
  if (gStartMsg) return gStartMsg;
  void* block = kyHeapAlloc(sizeof(gmStartMsgObject), 0);
  if (!block) return nullptr;
  gStartMsg = new (block) gmStartMsgObject();
  return gStartMsg;
}

gmStartMsgObject* gmStartMsgFind() { return gStartMsg; }

bool gmStartMsgApplies() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.rivalPlayer && h.rivalPlayer()) return false;
  if (gmGameFlags & kGmGfOnline) return false;
  if (gmStageNo != kStartMsgStage) return false;
  // Online play looks at the clears of set 1, so a stage cleared offline can still get the message
  // online.
  const int set = gmIsOnlinePlay() && gmStageNo < 28 ? 1 : 0;
  return gsUserIsStageCleared(gmStagePlayerPad, gmStageNo, set) == 0;
}

int32_t gmStartMsgChooseKind() {
  if (gmStageNo != kStartMsgStage) return 0;
  return gmIsOnlinePlay() ? 30 : 29;
}

// Pushes a pause on each call without a test of its own; callers check frozen first, as the
// destructor pops once.
void gmStartMsgFreeze() {
  gmObjPausePush(kGmStartMsgPauseLevel, kGmStartMsgPauseOwner);
  gmMainStatus = (gmMainStatus & ~(kGmStActTimer | kGmStPlayFrames)) | kGmStStartMsg;
  if (gStartMsg) gStartMsg->frozen = 1;
}

void gmStartMsgFinish() {
  if (gStartMsg) gStartMsg->quit = 1;
}

GM_STAGE_CLIENT gmStartMsgStageClient() {
  GM_STAGE_CLIENT c{};
  // The loader waits for the box to be built; with no object (the heap
  // refused it) there is nothing to wait for.
  c.ready = [] {
    gmStartMsgObject* msg = gmStartMsgGet();
    return !msg || msg->built ? 1 : 0;
  };
  c.release = gmStartMsgFinish;
  c.released = [] { return gStartMsg ? 0 : 1; };
  return c;
}

void gmStartDemoDone() {
  // Cleared first, because the message's states do not freeze the stage while this bit is set.
  gmMainStatus &= ~kGmStStartDemo;
  if (gmStartMsgApplies() && gsSeqState.previousNo != kCutsceneEntry) {
    if (gmStartMsgObject* msg = gmStartMsgGet()) msg->enabled = 1;
    return;
  }
  // Reached when no message is due: player 1 gets the landing and state 0 hooks at once.
  GM_OBJ_WORK* p1 = gmMainState.players[0];
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (!p1) return;
  if (h.plyLand) h.plyLand(p1);
  if (h.plySwitchState) h.plySwitchState(p1, 0);
}
