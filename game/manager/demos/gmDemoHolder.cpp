/*
 * Keeps one pointer for the result screen and one for the start demo, and passes the stage's
 * prepare, start, release and cancel requests on to the screen behind it. The holders sit in
 * static storage and are built on first request, while the screens come from getters. Preparing
 * first releases what was held, then holds the screen picked from gmStageNo. A start prepares by
 * itself when the holder is empty, so an earlier prepare is optional.
 */
#include "game/manager/demos/gmDemoHolder.h"

#include <new>

#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmClearDemoKv1.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "platform/plCallLog.h"

using gm::CDemoHolder;
using gm::start_demo::CStartDemo;

namespace gm {

void CDemoHolder::Release() {
  if (!held_) return;
  held_->Release();
  held_ = nullptr;
}

}  // namespace gm

namespace {

// One block for both holders: the result-screen holder first.
alignas(CDemoHolder) unsigned char gHolderBlock[2][sizeof(CDemoHolder)];
CDemoHolder* gClearHolder = nullptr;
CDemoHolder* gStartHolder = nullptr;

CDemoHolder* holderAt(CDemoHolder*& global, int slot) {
  if (!global) global = new (gHolderBlock[slot]) CDemoHolder();
  return global;
}

// The downcast relies on this holder being given CStartDemo objects, as gmStartDemoPrepare does.
CStartDemo* heldDemo() { return gStartHolder ? static_cast<CStartDemo*>(gStartHolder->Held()) : nullptr; }

}  // namespace

CDemoHolder* gmClearDemoHolderGet() { return holderAt(gClearHolder, 0); }
CDemoHolder* gmStartDemoHolderGet() { return holderAt(gStartHolder, 1); }
CDemoHolder* gmClearDemoHolderFind() { return gClearHolder; }

bool gmClearDemoPrepare(CDemoHolder* holder) {
  holder->Release();
  gm::CDemoScreen* screen = gmStageNo > 27 ? gmClearDemoKv1Get() : gmClearDemoNormalGet();
  // A null screen is stored too: the holder then stays empty and the next start tries to prepare
  // again.
  holder->Hold(screen);
  if (screen) screen->Prepare();
  return screen != nullptr;
}

namespace {

void clearDemoStart(int32_t mode) {
  CDemoHolder* holder = gmClearDemoHolderGet();
  if (!holder->Held()) gmClearDemoPrepare(holder);
  if (holder->Held()) holder->Held()->StartMode(mode);
}

}  // namespace

void gmClearDemoStart() { clearDemoStart(0); }
void gmClearDemoStartMode1() { clearDemoStart(1); }

void gmClearDemoRelease() { gmClearDemoHolderGet()->Release(); }

int gmClearDemoIsReleased() {
  // An empty holder counts as released. A poll without a holder builds one, finds it empty and
  // destroys it again, so repeated polls still answer 1.
  if (!gmClearDemoHolderGet()->IsReleased()) return 0;
  gmClearDemoDestroy();
  return 1;
}

void gmClearDemoDestroy() {
  if (gClearHolder) {
    // Built by placement new in gHolderBlock, so the destructor is called by hand; clearing the
    // pointer lets holderAt build it afresh.
    gClearHolder->~CDemoHolder();
    gClearHolder = nullptr;
  }
  gmClearDemoScreensDestroy();
}

// Logged to the call log so that tests can check its order.
void gmClearDemoScreensDestroy() {
  plCallLog("gmClearDemoScreensDestroy");
  gmClearDemoKv1Destroy();
  gmClearDemoNormalDestroy();
}

void gmResultCancel() {
  CDemoHolder* holder = gmClearDemoHolderGet();
  if (holder->Held()) holder->Held()->Cancel();
  holder->Drop();
}

// --- the start-demo side -----------------------------------------------------------

bool gmStartDemoPrepare() {
  CDemoHolder* holder = gmStartDemoHolderGet();
  holder->Release();
  CStartDemo* demo = nullptr;
  switch (gmStartDemoVariantOf(gmStageNo)) {
    case GmStartDemoVariant::Kv1: demo = gmStartDemoKv1Get(); break;
    case GmStartDemoVariant::Normal: demo = gmStartDemoNormalGet(); break;
    case GmStartDemoVariant::Versatile: demo = gmStartDemoVersatileGet(); break;
  }
  holder->Hold(demo);
  // No null check is needed: the start-demo getters build their object on demand.
  demo->Prepare();
  return true;
}

void gmStartDemoStart() {
  CDemoHolder* holder = gmStartDemoHolderGet();
  if (!holder->Held()) gmStartDemoPrepare();
  holder->Held()->Start();
}

int32_t gmStartDemoLoopFrames() {
  CStartDemo* demo = heldDemo();
  return demo ? demo->LoopFrames() : -1;
}

CStartDemo* gmStartDemoHeld() {
  // Builds the holder when it is missing, unlike gmStartDemoLoopFrames, which just looks.
  gmStartDemoHolderGet();
  return heldDemo();
}

void gmStartDemoHold(int on) {
  if (CStartDemo* demo = gmStartDemoHeld()) demo->Hold(on != 0);
}

void gmStartDemoFinish() {
  if (CStartDemo* demo = gmStartDemoHeld()) demo->Finish();
}

void gmStartDemoCancel() {
  CDemoHolder* holder = gmStartDemoHolderGet();
  if (holder->Held()) holder->Held()->Cancel();
  holder->Drop();
}
