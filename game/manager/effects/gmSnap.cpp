/*
 * Runs a one-off capture of the picture into a render target the caller owns. gmSnapCapture arms
 * the single gSnap target and makes a task; once the post effects report captureOn, that task
 * queues the capture command each frame until the render thread sets the atomic filled, then
 * queues the follow-up and ends. gmSnapStart must come first, and the release is refused while the
 * task exists.
 */
#include "game/manager/effects/gmSnap.h"

#include <new>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderTarget.h"
#include "game/manager/effects/gmHeapObject.h"
#include "game/manager/effects/gmPfx.h"
#include "game/objects/gmDrawExec.h"

int32_t gmSnapStageNo = -1;

namespace {

GM_SNAP_TARGET* gSnap = nullptr;
GS_TASK_HEAD* gSnapTask = nullptr;

// The command carries its own copy of the destination pointer, so snapTaskDestroy can clear the
// target's while a queued command is still to be drawn. With no draw memory nothing is queued.
void snapQueue(GM_SNAP_TARGET* t, int32_t key, int32_t handler) {
  auto* cmd = static_cast<GM_SNAP_CMD*>(kyDrawAlloc(sizeof(GM_SNAP_CMD)));
  if (!cmd) return;
  cmd->done = &t->filled;
  cmd->target = t->destination;
  kyDrawPush(uint32_t(key), handler, cmd);
}

void snapTaskMain(GS_TASK_HEAD* head) {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m || !gSnap || !gmPfxCaptureRequested()) {
    kyTaskEnd(head->task);
    return;
  }
  if (!m->values.captureOn) return;  // the post effects render into their copy from the next frame
  if (gmSnapTargetCapture(gSnap)) kyTaskEnd(head->task);
}

// However the task ends, this withdraws the capture request and clears the destination, so
// gmSnapDestination returns null and a new gmSnapCapture is accepted.
void snapTaskDestroy(GS_TASK_HEAD*) {
  gSnapTask = nullptr;
  gmPfxSetCapture(0);
  if (!gSnap) return;
  gSnap->capturing = 0;
  gSnap->capturedOnce = 0;
  gSnap->followUpQueued = 0;
  gSnap->destination = nullptr;
}

}  // namespace

GM_SNAP_TARGET* gmSnapTargetInit() {
  const bool made = !gSnap;
  GM_SNAP_TARGET* t = gmHeapObjectMake(gSnap);
  if (t && made) gmSnapTargetReset(t);
  return t;
}

GM_SNAP_TARGET* gmSnapTarget() {
  return gSnap;
}

void gmSnapTaskEnd() {
  if (gSnapTask) kyTaskEnd(gSnapTask->task);
}

void gmSnapTargetDestroy() {
  gmSnapTaskEnd();
  gmHeapObjectDelete(gSnap);
}

void gmSnapTargetReset(GM_SNAP_TARGET* t) {
  if (!t || t->active) return;
  t->bufferCreated = t->capturedOnce = t->capturing = t->followUpQueued = 0;
  t->captureKey = t->captureHandler = t->followKey = t->followHandler = 0;
  t->destination = nullptr;
  t->filled.store(0);
}

int gmSnapTargetRelease(GM_SNAP_TARGET* t) {
  if (!t) return 1;
  // Cleared first, since gmSnapTargetReset leaves an active target untouched.
  t->active = 0;
  gmSnapTargetReset(t);
  return 1;
}

int gmSnapTargetIsReady(const GM_SNAP_TARGET* t) {
  if (!t || !t->active || !t->bufferCreated || !t->capturing || !t->destination) return -1;
  return t->filled.load();
}

int gmSnapTargetCapture(GM_SNAP_TARGET* t) {
  const int ready = gmSnapTargetIsReady(t);
  if (ready < 0) return 0;
  // The capture is queued again every frame until filled is seen set, so one dropped command only
  // delays it.
  if (ready == 0) {
    snapQueue(t, t->captureKey, t->captureHandler);
    t->capturedOnce = 1;
    return 0;
  }
  if (!t->followUpQueued) {
    snapQueue(t, t->followKey, t->followHandler);
    t->followUpQueued = 1;
  }
  return 1;
}

void gmSnapStart() {
  GM_SNAP_TARGET* t = gmSnapTargetInit();
  if (!t || t->active) return;
  t->captureHandler = 21;
  t->followHandler = 20;
  // The capture draws into the destination the caller owns: nothing to build.
  t->bufferCreated = 1;
  t->active = 1;
}

int gmSnapRelease() {
  if (gSnapTask) return 0;
  return gmSnapTargetRelease(gSnap);
}

int gmSnapIsIdle() {
  return gSnapTask == nullptr;
}

int gmSnapCapture(int32_t key, KY_RENDER_TARGET* destination) {
  GM_SNAP_TARGET* t = gSnap;
  if (!t || !t->active || gSnapTask || !destination) return 0;
  t->captureKey = t->followKey = key;
  t->capturing = 1;
  t->destination = destination;
  // A 1 left from an earlier capture would make the first frame skip straight to the follow-up.
  t->filled.store(0);
  t->followUpQueued = 0;
  if (gmSnapTargetIsReady(t) < 0) return 0;
  // Group 5 (mask 0x20), pause level 0, priority 0xEF00.
  gSnapTask = gsTaskCreate("GM_SNAP_CAP_UPDATE", 5, snapTaskMain, snapTaskDestroy, 0, 0, 0xEF00, 0);
  if (!gSnapTask) return 0;
  if (gmPfxManager()) gmPfxSetCapture(1);
  return 1;
}

KY_RENDER_TARGET* gmSnapDestination() {
  const GM_SNAP_TARGET* t = gSnap;
  return t && t->active ? t->destination : nullptr;
}

PlTexture* gmSnapTexture() {
  const KY_RENDER_TARGET* d = gmSnapDestination();
  return d ? d->texture[0] : nullptr;
}

// For example 35 is returned as it is, while 36 and 46 give -1.
int32_t gmSnapStageRow() {
  return gmSnapStageNo >= 0 && gmSnapStageNo < 36 ? gmSnapStageNo : -1;
}
