#include "game/manager/flow/gmGameClose.h"

#include "framework/gsTask.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/flow/gmLoadWait.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plCallLog.h"
#include "ui/dmAnnounce.h"
#include "ui/dmPreload.h"
#include "ui/dmScreenCapture.h"

namespace {

// The game start made the stage's object system and tasks: something of a
// stage is live. The title's backdrop makes an object system of its own,
// which is not the game's to end.
bool stageLive() {
  return gmLoadWaitTask || gmUnloadWaitTask || gmMainState.mainPost || gmEffServerTask() ||
         (gmGameFlags & kGmGfLoaded);
}

}  // namespace

int gmGameCloseStep() {
  // The front end's screens outside the preloader go first: they may draw
  // on what the preloader holds.
  const GM_GAME_HOOKS& hooks = gmGameHooks();
  if (hooks.frontCloseStep && !hooks.frontCloseStep()) return 0;
  // So does an announcement the save or next-stage scene shows: its box's
  // device objects go through its own release.
  if (!dmAnnounceCloseStep()) return 0;
  // A special stage then goes through its own release list.
  if (hooks.ssCloseStep && !hooks.ssCloseStep()) return 0;
  // What the front end's preloader holds (the title's backdrop, pictures and
  // sounds among it) is released through it first.
  if (dmPreloadIface* preloader = dmPreloaderFind()) {
    preloader->ReleaseAll();
    if (!preloader->Finish()) return 0;
  }
  if (!stageLive()) {
    // The table a retry kept was adopted for the unload below; with no
    // object system left to end it, it goes here.
    if (!gmObjSysTask()) gmResTableEnd(false);
    // A pause or result screen ended by the teardown leaves its capture
    // released but not deleted; its device objects go through the render
    // thread first.
    dmScreenCapture* capture = dmScreenCaptureGet();
    capture->Release();
    if (!capture->IsReleased()) return 0;
    dmScreenCaptureDestroy();
    return 1;
  }
  if (gmUnloadWaitTask) return 0;
  gmStageTraceEndOnClose();
  plCallLog("gmGameCloseStep");
  // A load stops where it is; the unload below frees what it brought in.
  gmLoadWaitStop();
  gmBbmTasksStop();
  gmLoadEnd();
  if (gmMainState.mainPost || gmEffServerTask()) gmGameTeardown();
  // The teardown asked an open pause menu to close: its message box and
  // parts hold device objects that only its own steps give back, over the
  // next frames, before the stage's files go.
  if (gmPauseMenuObjBusy()) return 0;
  // After a retry's object wait the files are loaded but the object system
  // is gone and its resource table kept for the restart: the unload frees
  // the table's data only through the record, so the record takes it back.
  if (!gmObjSysTask()) gmResTableCreate(0);
  gmUnloadWaitCreate();
  return 0;
}
