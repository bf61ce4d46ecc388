/*
 * Builds the title screen's moving scenery over many frames, freezes it behind a captured picture
 * and takes it apart again. Prepare runs from the top on each call and returns at the first step
 * still waiting; the step states keep finished work from being done twice. Until Start, Update
 * drives a position along the scenery and copies the resulting view to the camera; after it,
 * Update waits for the snapshot and then rests. Release climbs through releaseStage and also
 * returns wherever something is busy, so it is called until IsReleased gives 1. Results reach
 * other code through globals such as gmStageArchives, gmMapColl and gmObjSys, so the order of both
 * walks matters.
 */
#include "game/manager/demos/gmTitleBackdrop.h"

#include <cstdlib>
#include <new>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmScreenCapture.h"

namespace {

constexpr int32_t kTitleResSlots = 10;
constexpr float kTitleViewScale = 0.29972595f;
constexpr int32_t kTitleCamera = 1;

// Begins the step's read of its file and polls it: true once the file is
// in (relocated unless plain).
// 1 read, 0 still reading, -1 missing or refused (the poll said why).
int titleRead(GM_TITLE_STEP& s, const char* path, bool plain) {
  // The holder is made on the first call only. If that fails the state stays at none, so the next
  // call tries again, and the 0 returned reads as still waiting.
  if (s.state == kGmTitleStepNone) {
    s.holder = dmTexArchiveNew();
    if (!s.holder) return 0;
    s.state = kGmTitleStepBusy;
  }
  return plain ? dmArchiveHolderPollPlain(s.holder, path) : dmArchiveHolderPoll(s.holder, path);
}

void titleHolderFree(GM_TITLE_STEP& s) {
  dmTexArchiveDelete(s.holder);  // frees the buffer, releases a pending read
  s.holder = nullptr;
}

// A step never begun needs no release.
bool titleUnbegun(GM_TITLE_STEP& s) {
  // True means the step was never begun and has just been marked, so the caller skips its release
  // code.
  if (s.state != kGmTitleStepNone) return false;
  s.state = kGmTitleStepReleased;
  return true;
}

}  // namespace

// The turn is tested before the move, so x passes a bound by one step: at speed 1, 9000 becomes
// 9001, and the next call sets the speed to -1 and returns to 9000. Taking the absolute value
// first makes the sign depend on the side alone, so it cannot flip back while x is still outside.
void gmTitleCameraDriveStep(float* x, int32_t* speed) {
  if (*x > 9000.0f) {
    *speed = -std::abs(*speed);
  } else if (*x < 4000.0f) {
    *speed = std::abs(*speed);
  }
  *x += float(*speed);
}

void gmTitleFarKeys() {
  for (int32_t k = 1; k <= 3; ++k) gmDrawKeyOrderSet(kGmTitleFarKeyEntry + k - 1, k, k == 1 ? 0 : 1);
}

void gmTitleFarKeysClear() {
  // Key -1 empties an entry. Only the three scenery entries are touched; those of the post effects
  // and the snapshot stay.
  for (int32_t i = 0; i < 3; ++i) gmDrawKeyOrderSet(kGmTitleFarKeyEntry + i, -1, 0);
}

void gmTitleCameraLens(GM_CAMERA* c) {
  // The drive places the camera each frame; the follow step must not move it
  // afterwards.
  c->callback = [](GM_CAMERA*) {};
  c->offset = GM_VEC3{0.0f, 49.58f, 551.78f};
  c->fov = 3599;
  c->goalOffset.y = -4.0f;
  c->nearZ = 1.0f;
  c->farZ = 60000.0f;
}

void gmTitlePfxPasses() {
  for (int32_t i = 0; i < 5; ++i) gmDrawKeyOrderSet(kGmTitlePfxKeyEntry + i, 19 + i, 1);
  // The snapshot's key last: without it the capture of the exit animation
  // would never be drawn, and the exit never end.
  gmDrawKeyOrderSet(kGmTitleSnapKeyEntry, kGmTitleSnapStage, 1);
}

gmTitleBackdrop* gmTitleBackdropCreate() {
  void* mem = kyHeapAlloc(sizeof(gmTitleBackdrop), 0);
  return mem ? new (mem) gmTitleBackdrop() : nullptr;
}

// The object was placed in a kyHeapAlloc block, so its destructor is called by hand and the block
// goes back through kyHeapFree; a plain delete would not match. The destructor makes a single
// Release call, so step Release to its end first.
void gmTitleBackdropDelete(gmTitleBackdrop* b) {
  if (!b) return;
  b->~gmTitleBackdrop();
  kyHeapFree(b);
}

// Construction already changes shared state: the special flag is cleared and the stage number
// becomes 0.
gmTitleBackdrop::gmTitleBackdrop() {
  gmMapFarInit(&far);
  driveSpeed = 1;
  gmGameFlags &= ~kGmGfSpecial;
  gmStageNo = 0;
}

gmTitleBackdrop::~gmTitleBackdrop() {
  // Whatever is left goes in the release's order, as far as it can at once.
  Release();
  // The single Release call may have stopped at a wait, so the three holders are freed whatever
  // stage it reached. Those it had already freed are null by now.
  for (GM_TITLE_STEP* s : {&farStep, &settingsStep, &envStep}) titleHolderFree(*s);
}

// ---------------------------------------------------------------------------
// Preparation.

bool gmTitleBackdrop::envStep_() {
  // pfxStarted splits this step in two. The first part waits for the file, hands its data over and
  // starts the post effects; once that is through, later calls only poll gmPfxStageIsReady.
  if (envStep.state == kGmTitleStepDone) return true;
  if (!pfxStarted) {
    if (!readStep_(titleRead(envStep, kGmTitleEnvPath, true))) return false;
    // The stage environment's data, read by the accessors of the object
    // layer; the backdrop frees it at its release.
    envData = envStep.holder->buffer;
    gmStageArchives().stageEnv = {envData, envStep.holder->size};
    // Clearing the holder's pointer moves ownership to envData. Otherwise both the holder's
    // deletion and Release would free the same bytes.
    envStep.holder->buffer = nullptr;
    gmResStage = 0;
    gmLightModelFlags();
    gmLightStageInit();
    if (!gmPfxManager() && !gmPfxManagerCreate()) return false;
    gmTitlePfxPasses();
    gmPfxStageStart();
    pfxStarted = 1;
  }
  if (!gmPfxStageIsReady()) return false;
  // This task is short-lived: Prepare ends it as soon as the step succeeds, and Start makes it
  // again.
  gmPfxUpdateTaskCreate();
  envStep.state = kGmTitleStepDone;
  return true;
}

bool gmTitleBackdrop::farArchiveStep_() {
  if (farStep.state == kGmTitleStepDone) return true;
  if (!readStep_(titleRead(farStep, kGmTitleFarPath, false))) return false;
  gmMapFarSetup(static_cast<KY_ARCHIVE*>(farStep.holder->buffer), &far, 0, &gmMapFarParamTable[0]);
  far.effectOn = 0;
  // The grid size has to stand before cameraStart_ makes its camera update, because the far
  // camera's scale factors read it.
  gmMapColl.width = kGmTitleGridW;
  gmMapColl.height = kGmTitleGridH;
  farStep.state = kGmTitleStepDone;
  return true;
}

bool gmTitleBackdrop::settingsStep_() {
  if (settingsStep.state == kGmTitleStepDone) return true;
  if (!readStep_(titleRead(settingsStep, kGmTitleSettingsPath, false))) return false;
  // far only borrows this buffer; settingsStep.holder still owns it and must outlive far's use of
  // it.
  far.settingsArchive = static_cast<KY_ARCHIVE*>(settingsStep.holder->buffer);
  gmModelSetReset();
  // The build is only begun here. Prepare polls gmModelSetBuild and gmMapFarIsBuilt before it
  // starts the camera.
  gmMapFarBuild(&far);
  settingsStep.state = kGmTitleStepDone;
  return true;
}

void gmTitleBackdrop::cameraStart_() {
  gmObjSys.camIndex = kTitleCamera;
  gmObjSys.camMode = 0;
  const GM_VEC3 start{-170.0f, 8.0f, 160.0f};
  // The step is marked done even when no camera could be made, which is why Update looks the
  // camera up on each call and skips the copy when there is none.
  if (gmCameraCreate(0, &start, kTitleCamera, 0) >= 0) {
    gmCameraSetup(kTitleCamera);
    if (GM_CAMERA* c = gmCameraGet(kTitleCamera)) {
      c->targetPoint = GM_VEC3{-170.0f, 8.0f, 0.0f};
      gmTitleCameraLens(c);
    }
  }
  gmTitleFarKeys();
  driveX = 4000.0f;
  driveY = -2400.0f;
  driveDepth = 600.0f;
  cameraStep.state = kGmTitleStepDone;
  // With driveSpeed at 1 and no start pending, this moves driveX from 4000 to 4001 and gives the
  // camera its first view from the scenery.
  Update();  // one drive step
}

// Turns the three poll results into go on or wait: only 1 is true. A negative result also sets
// failed, which makes Prepare return at once from then on.
bool gmTitleBackdrop::readStep_(int result) {
  if (result < 0) failed = 1;
  return result == 1;
}

void gmTitleBackdrop::Prepare() {
  // A file that is missing or refused is not asked for again.
  if (failed) return;
  if (!objSysCreated) {
    const GM_CAMERA_PIXELS& v = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
    gmObjSysCreate(int16_t(float(v.w) * kTitleViewScale), int16_t(float(v.h) * kTitleViewScale), 4, 0xEFFB, 0.0f,
                   float(v.h));
    gmResTableCreate(kTitleResSlots);
    objSysCreated = 1;
  }
  // Screen capture and snapshot, side by side.
  dmScreenCapture* capture = dmScreenCaptureGet();
  // An Init that returns false leaves the state at none, so it is tried again on the next call.
  if (captureStep.state == kGmTitleStepNone && capture->Init()) captureStep.state = kGmTitleStepBusy;
  if (captureStep.state == kGmTitleStepBusy && capture->IsReady()) captureStep.state = kGmTitleStepDone;
  if (snapStep.state == kGmTitleStepNone) {
    if (!gmSnapTarget()) gmSnapTargetInit();
    gmSnapStageNo = kGmTitleSnapStage;
    gmSnapStart();
    snapStep.state = kGmTitleStepBusy;
  }
  if (snapStep.state == kGmTitleStepBusy && gmSnapTarget() && gmSnapTarget()->active) snapStep.state = kGmTitleStepDone;
  // No file is asked for until both the capture and the snapshot are ready.
  if (captureStep.state != kGmTitleStepDone || snapStep.state != kGmTitleStepDone) return;
  if (!envStep_()) return;
  // The post effects run only once the backdrop is started.
  if (!pfxTaskEnded) {
    gmPfxUpdateTaskEnd();
    pfxTaskEnded = 1;
  }
  // The order is needed: the settings step builds the scenery that the archive step has set up.
  // The short circuit keeps it from starting early.
  if (!farArchiveStep_() || !settingsStep_()) return;
  // The state test comes first, so neither build is polled again once the camera has started.
  if (cameraStep.state == kGmTitleStepNone && gmModelSetBuild() && gmMapFarIsBuilt(&far)) {
    gmMapFarStartRecord(&far);
    cameraStart_();
  }
  prepared = IsPrepared();
}

int gmTitleBackdrop::IsPrepared() const {
  // This reads the live state and not the prepared field, so it falls back to 0 as soon as Release
  // marks a step or clears envData.
  return objSysCreated && gmObjSysTask() && cameraStep.state == kGmTitleStepDone && gmPfxManager() &&
         envData && farStep.state == kGmTitleStepDone &&
         settingsStep.state == kGmTitleStepDone && envStep.state == kGmTitleStepDone &&
         captureStep.state == kGmTitleStepDone && snapStep.state == kGmTitleStepDone;
}

// ---------------------------------------------------------------------------
// Running.

void gmTitleBackdrop::captureRequest_() {
  const GM_SNAP_TARGET* t = gmSnapTarget();
  // A snapshot is asked for once per start, and only while the target is active and idle. If
  // gmSnapCapture refuses, snapState stays 0 and Update asks again.
  if (snapState || !t || !t->active || !gmSnapIsIdle()) return;
  if (gmSnapCapture(kGmTitleSnapStage, dmScreenCaptureGet()->capture.texture.Target())) snapState = 1;
}

void gmTitleBackdrop::Update() {
  if (startPending) {
    // A start made before the target could take a snapshot asks again.
    captureRequest_();
    // Being idle was the condition for asking and is now the sign that the capture has ended;
    // snapState 1 tells the two apart.
    if (snapState == 1 && gmSnapIsIdle()) snapState = 2;
    if (snapState == 2) {
      // The pause is requested only after the picture is taken. Stop sets the level back to -1.
      gsPauseLevelRequest = kGsPauseMenuLevel;
      if (captureStep.state == kGmTitleStepDone && snapStep.state == kGmTitleStepDone) {
        dmScreenCaptureGet()->SetActive(true);  // the screen captured every frame
        startPending = 0;
      }
    }
    return;
  }
  if (started) {
    // Start revived the post-effect task for the picture. It is ended once here, and from then on
    // a started backdrop does nothing and the camera stands still.
    if (!pfxTaskEnded) {
      gmPfxUpdateTaskEnd();
      pfxTaskEnded = 1;
    }
    return;
  }
  gmTitleCameraDriveStep(&driveX, &driveSpeed);
  gmMapFarCameraUpdate(driveX, driveY, &far);
  if (GM_CAMERA* c = gmCameraGet(kTitleCamera)) {
    // The scenery works out its own view from the drive position. Copying it each frame keeps
    // camera 1 on the same view.
    c->eye = GM_VEC3{far.camera.pos[0], far.camera.pos[1], far.camera.pos[2]};
    c->targetPoint = GM_VEC3{far.camera.target[0], far.camera.target[1], far.camera.target[2]};
  }
}

// Only begins the start. IsStarted stays 0 until Update has seen the picture taken and cleared
// startPending, so Update must go on being called.
void gmTitleBackdrop::Start() {
  if (started) return;
  started = 1;
  startPending = 1;
  if (!gmPfxUpdateTaskRunning()) gmPfxUpdateTaskCreate();
  pfxTaskEnded = 0;
  captureRequest_();
}

int gmTitleBackdrop::IsFailed() const {
  return failed;
}

int gmTitleBackdrop::IsStarted() const {
  return started && !startPending;
}

void gmTitleBackdrop::Stop() {
  if (!gmPfxUpdateTaskRunning()) gmPfxUpdateTaskCreate();
  if (!started) return;
  dmScreenCaptureGet()->SetActive(false);
  gsPauseLevelRequest = -1;
  started = 0;
  startPending = 0;
  // Back to 0, so that the next Start takes a new picture.
  snapState = 0;
}

void gmTitleBackdrop::Show() {
  gmMapFarSetVisible(0, &far, 1);
}

void gmTitleBackdrop::Hide() {
  gmMapFarSetVisible(0, &far, 0);
}

// ---------------------------------------------------------------------------
// Release: each step in turn, waiting where it must; steps never begun are
// only marked.

void gmTitleBackdrop::Release() {
  if (started) Stop();
  started = 0;
  // Stop may just have made the update task again, so it is ended after that call.
  gmPfxUpdateTaskEnd();
  if (releaseStage == 0) {
    gmMapFarKillParts(&far);
    releaseStage = 1;
  }
  if (releaseStage == 1) {
    // The killed parts may take several calls to go; nothing they could still use is released
    // before then.
    if (!gmMapFarPartsGone(&far)) return;
    releaseStage = 2;
  }
  if (releaseStage == 2) {
    // Environment and post effects.
    if (!titleUnbegun(envStep)) {
      GM_LOADED_BLOCK& env = gmStageArchives().stageEnv;
      // The shared record is cleared only while it still points at this backdrop's bytes, so a
      // block put there since by another owner is left alone. It happens before the free so that
      // the record never points at freed memory.
      if (envData && env.data == envData) env = GM_LOADED_BLOCK{};
      kyHeapFree(envData);
      envData = nullptr;
      if (GM_PFX_MANAGER* m = gmPfxManager()) {
        gmPfxDisableAll(m);
        // A wait here leaves releaseStage at 2, and the next call comes through this block again.
        // envData is null by then, so the bytes are not freed twice.
        if (!gmPfxRelease(m)) return;
        gmPfxManagerDestroy();
      }
      titleHolderFree(envStep);
      envStep.state = kGmTitleStepReleased;
    }
    releaseStage = 3;
  }
  if (releaseStage == 3) {
    if (!titleUnbegun(captureStep)) {
      dmScreenCapture* capture = dmScreenCaptureGet();
      capture->Release();
      if (!capture->IsReleased()) return;
      dmScreenCaptureDestroy();
      captureStep.state = kGmTitleStepReleased;
    }
    if (!titleUnbegun(snapStep)) {
      if (!gmSnapRelease()) return;
      gmSnapTargetRelease(gmSnapTarget());
      gmSnapTargetDestroy();
      gmSnapStageNo = -1;
      snapStep.state = kGmTitleStepReleased;
    }
    releaseStage = 4;
  }
  if (releaseStage == 4) {
    // The model release is only begun here; the next stage polls it to its end.
    if (far.active) {
      gmMapFarEndTasksRecord(&far);
      gmMapFarReleaseModels(&far);
    }
    releaseStage = 5;
  }
  if (releaseStage == 5) {
    if (!gmModelSetRelease() || !gmMapFarReleasePoll(&far)) return;
    // far lets go before the holders are freed below, because it borrows their buffers.
    gmMapFarRelease(&far);
    if (!titleUnbegun(farStep)) {
      titleHolderFree(farStep);
      gmMapColl.width = gmMapColl.height = 0;
      farStep.state = kGmTitleStepReleased;
    }
    if (!titleUnbegun(settingsStep)) {
      titleHolderFree(settingsStep);
      settingsStep.state = kGmTitleStepReleased;
    }
    if (!titleUnbegun(cameraStep)) {
      gmCameraTaskEnd();
      gmObjSys.camIndex = -1;
      gmTitleFarKeysClear();
      cameraStep.state = kGmTitleStepReleased;
    }
    releaseStage = 6;
  }
  if (releaseStage == 6) {
    // The object system was made first in Prepare, so it goes last.
    if (objSysCreated) gmObjSysKillAll();
    objSysCreated = 0;
    released = 1;
    releaseStage = 7;
  }
}

int gmTitleBackdrop::IsReleased() const {
  // Steps that were never begun count too, since Release marks them, so a backdrop whose files
  // failed can also reach 1.
  for (const GM_TITLE_STEP* s : {&farStep, &settingsStep, &envStep, &cameraStep, &captureStep, &snapStep})
    if (s->state != kGmTitleStepReleased) return 0;
  return !started && !objSysCreated && !envData && releaseStage == 7;
}
