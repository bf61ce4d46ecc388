// The object system's record and task: creation, the frame, the shutdown.
#include "game/objects/gmObjSys.h"

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjTrace.h"
#include "game/objects/gmResTable.h"
#include "ui/dmLayout.h"

namespace {
void gmObjSysShutdownMain(GS_TASK_HEAD* head);
void gmObjSysMain(GS_TASK_HEAD* head);
void gmObjSysDestroy(GS_TASK_HEAD* head);
}  // namespace

GM_OBJ_SYS gmObjSys;

namespace {

// Kept beside the record, not cleared with it.
GS_TASK_HEAD* gObjSysTask;

void objSysClear() {
  // A zeroed record is not ready for use: timeStep and the scales are 0 until gmObjSysCreate sets
  // them.
  kyMemZero(&gmObjSys, sizeof(gmObjSys));
}

void objSysKillEvery() {
  // Only marks the objects. They stay linked, so the list can be walked here and empties later.
  for (GM_OBJ_WORK* o = gmObjSys.objHead; o; o = o->next) o->flags |= kGmObjKill;
}

void objSysDrawOne(GM_OBJ_WORK* obj) {
  if (obj->flags & kGmObjKill) return;
  const bool paused = gmObjIsPaused(obj);
  const bool held = (obj->freezeTimer != 0.0f && !(obj->flags & kGmObjNoFreeze)) || paused ||
                    (gmObjSys.sysFlags & kGmSysStop);
  // The held bit is lent to the draw callbacks and then put back as it was, so a bit the object
  // had set for itself survives.
  const uint32_t heldBefore = obj->dispFlags & kGmDispHeld;
  if (held) obj->dispFlags |= kGmDispHeld;
  if (obj->draw) obj->draw(obj);
  if (obj->draw2) obj->draw2(obj);
  if (held) obj->dispFlags = (obj->dispFlags & ~kGmDispHeld) | heldBefore;
  // The draw offset lasts one frame. A paused object keeps it, so it goes on being drawn in the
  // same place.
  if (!paused) {
    obj->drawOffsetPrev = obj->drawOffset;
    obj->drawOffset = {};
  }
}

void objSysDrawPass() {
  // The drawHead chain is walked only with an order hook, and after that hook has run. Both loops
  // read the next link after the draw callbacks, so a callback must not free its object.
  if (gmObjSys.hookDrawOrder) {
    gmObjSys.hookDrawOrder();
    for (GM_OBJ_WORK* o = gmObjSys.drawHead; o; o = o->drawNext) objSysDrawOne(o);
  } else {
    for (GM_OBJ_WORK* o = gmObjSys.objHead; o; o = o->next) objSysDrawOne(o);
  }
}

}  // namespace

GS_TASK_HEAD* gmObjSysTask() {
  return gObjSysTask;
}

void gmObjSysCreate(int16_t viewW, int16_t viewH, uint8_t group, uint16_t priority, float, float orthoHeight) {
  if (gObjSysTask) gmObjSysKillAll();
  objSysClear();
  for (int i = 0; i < 3; ++i) gmObjSys.viewScale[i] = gmObjSys.axisScale[i] = 1.0f;
  gmObjSys.timeStep = 1.0f;
  gmObjSys.screenW = gmObjSys.viewW = viewW;
  gmObjSys.screenH = gmObjSys.viewH = viewH;
  // No camera yet: the frame queues a camera command only for an index of 0 or more.
  gmObjSys.camIndex = -1;
  gmObjSys.orthoHeight = orthoHeight;
  gmObjSys.footLift = 6;
  gmHitListsReset();
  const GM_OBJ_SERVICES& s = gmObjServices();
  if (s.solidListsReset) {
    s.solidListsReset();
    s.solidListsReset();
  }
  gmModelDefaultsReset();
  if (s.drawStateReset) s.drawStateReset();
  if (!gObjSysTask) {
    gObjSysTask = gsTaskCreate("object", group > 14 ? 14 : group, gmObjSysMain, gmObjSysDestroy, 0, 0, priority, 0);
  }
}

// Starts the shutdown without finishing it. Swapping the task's main stops the normal frame work,
// and the new main waits across frames for the object list to empty.
void gmObjSysKillAll() {
  if (!gObjSysTask) return;
  objSysKillEvery();
  gObjSysTask->main = gmObjSysShutdownMain;
  gmObjSys.sysFlags |= kGmSysShutdown;
}

namespace {
void gmObjSysShutdownMain(GS_TASK_HEAD*) {
  if (gmObjSys.objHead) {
    // Marked again on each run, so an object created after the shutdown began is also caught.
    objSysKillEvery();
    return;
  }
  // The destroy callback decides about the resource table before the record
  // is cleared.
  kyTaskEnd(gObjSysTask->task);
  objSysClear();
}

// One frame: hits are resolved and the camera queued before the objects draw, and the layout list
// is submitted after them, so what their callbacks add goes out in the same frame. Pause changes
// are taken over near the end, which keeps a requested pause from splitting a frame.
void gmObjSysMain(GS_TASK_HEAD*) {
  if (gmObjSys.hookPre) gmObjSys.hookPre();
  if (gmObjSys.sysFlags & kGmSysHitPass) gmHitPass();
  const GM_OBJ_SERVICES& s = gmObjServices();
  if (gmObjSys.camIndex >= 0 && s.cameraQueue) s.cameraQueue(gmObjSys.camIndex, gmObjSys.camMode);
  objSysDrawPass();
  // On a stage the frame's 2D (HUD, captions, the objects' layouts) is
  // recorded under the 2D frame's key, which the stage's key order runs
  // after the 3D and the post effects; elsewhere it is a DRAW task of its own.
  const bool onTop = s.frame2DCommand && s.frame2DCommand() != 0;
  dmLayoutSortDrawList();
  if (onTop) {
    // The mode and key are globals shared by layout submits, so they are changed for this one call
    // and then restored.
    const int32_t mode = dmLayoutCommandMode;
    const uint32_t key = dmLayoutCommandKey;
    dmLayoutCommandMode = 1;
    dmLayoutCommandKey = kGmFrame2DKey;
    dmLayoutSubmit();
    dmLayoutCommandMode = mode;
    dmLayoutCommandKey = key;
  } else {
    dmLayoutSubmit();
  }
  // Emptied after the submit, so the next frame does not draw these items again.
  dmLayoutDrawCount = 0;
  if (s.modelDrawTaskPush) s.modelDrawTaskPush();
  // With the stop flag set, neither the solid lists nor the pause state move on; a pause request
  // waits until the flag is gone.
  if (!(gmObjSys.sysFlags & kGmSysStop)) {
    // Tests the pause state this frame ran under, so it must come before the update below.
    if (gmObjSys.sysFlags & kGmSysPaused) {
      if (s.solidListMergePaused) s.solidListMergePaused();
    } else if (s.solidListSwap) {
      s.solidListSwap();
    }
    gmObjSys.sysFlags = (gmObjSys.sysFlags & ~kGmSysPaused) |
                        ((gmObjSys.sysFlags & kGmSysPauseRequested) ? kGmSysPaused : 0);
    gmObjSys.pauseCur = gmObjSys.pauseReq;
  }
  if (gmObjSys.hookPost) gmObjSys.hookPost();
  gmObjTraceCount();
}

void gmObjSysDestroy(GS_TASK_HEAD*) {
  // Cleared so that gmObjSysCreate can make a new task.
  gObjSysTask = nullptr;
  if (gmObjServices().mapCollisionForget) gmObjServices().mapCollisionForget();
  gmResTableEnd((gmObjSys.sysFlags & kGmSysKeepResTable) != 0);
}
}  // namespace

// --- kill test and view ---

int gmObjOutOfView(GM_OBJ_WORK* obj) {
  return gmViewIsOutside(obj->pos.x, obj->pos.y, obj->viewMargin, obj->viewLeftIn, obj->viewTopIn,
                         obj->viewRightOut, obj->viewBottomOut);
}

GM_VIEW_RECT gmViewRect() {
  int32_t width = gmObjSys.viewW;
  int32_t height = gmObjSys.viewH;
  // The view grows as the scale shrinks: a width of 400 becomes 600 at scale 0.5 and 200 at 1.5.
  // The scale must stay below 2, or the size is no longer positive.
  if (!gmNearOne(gmObjSys.viewScale[0])) width = int32_t((2.0f - gmObjSys.viewScale[0]) * float(width));
  if (!gmNearOne(gmObjSys.viewScale[1])) height = int32_t((2.0f - gmObjSys.viewScale[1]) * float(height));
  const int32_t vx = int32_t(gmScrollOriginX());
  const int32_t vy = int32_t(gmScrollOriginY());
  return GM_VIEW_RECT{vx, vy, vx + width, vy + height};
}

int gmViewIsOutside(float x, float y, int16_t margin, int16_t leftIn, int16_t topIn, int16_t rightOut,
                    int16_t bottomOut) {
  // Without the culling flag no position counts as outside.
  if (!(gmObjSys.sysFlags & kGmSysCulling)) return 0;
  const GM_VIEW_RECT v = gmViewRect();
  const int32_t px = int32_t(x);
  const int32_t py = int32_t(y);
  // The margin widens the view, while a positive leftIn or topIn draws the edge back in: left 100,
  // margin 64 and leftIn 16 give 52. A position on the edge is still inside.
  const int32_t left = v.left - margin + leftIn;
  const int32_t right = v.right + margin + rightOut;
  const int32_t top = v.top - margin + topIn;
  const int32_t bottom = v.bottom + margin + bottomOut;
  return (px < left || px > right || py < top || py > bottom) ? 1 : 0;
}

// --- pause ---

void gmObjPausePush(int32_t level, int32_t owner) {
  // A push onto a full stack is dropped without a report. An accepted one is only a request, which
  // gmObjSysMain makes current at the end of a frame; the newest level counts, even when it is
  // lower than those beneath.
  if (gmObjSys.pauseDepth >= kGmPauseStackMax) return;
  gmObjSys.pauseLevels[gmObjSys.pauseDepth] = level;
  gmObjSys.pauseOwners[gmObjSys.pauseDepth] = owner;
  ++gmObjSys.pauseDepth;
  gmObjSys.sysFlags |= kGmSysPauseRequested;
  gmObjSys.pauseReq = level;
}

void gmObjPausePush7() {
  // Tested here as well because gmObjPausePush gives no result; otherwise a full stack would leave
  // the game paused with no entry to pop.
  if (gmObjSys.pauseDepth >= kGmPauseStackMax) return;
  gmObjPausePush(7, 1);
  gmObjSys.sysFlags |= kGmSysPaused;
  gmObjSys.pauseCur = 7;
}

namespace {
// Pops the top entry when it is the owner's; the new requested level.
int pausePopOwned(int32_t owner, bool now) {
  // An empty stack counts as success, while an entry of another owner gives 0 and changes nothing,
  // so owners must pop in the reverse order of their pushes.
  if (gmObjSys.pauseDepth <= 0) return 1;
  const int32_t top = gmObjSys.pauseDepth - 1;
  if (gmObjSys.pauseOwners[top] != owner) return 0;
  gmObjSys.pauseLevels[top] = 0;
  gmObjSys.pauseOwners[top] = 0;
  gmObjSys.pauseDepth = top;
  if (top > 0) {
    // The level beneath takes over: with levels 3 and 7, popping 7 requests 3 and the pause goes
    // on. Only the last pop withdraws the request.
    gmObjSys.pauseReq = gmObjSys.pauseLevels[top - 1];
  } else {
    gmObjSys.sysFlags &= ~(now ? (kGmSysPauseRequested | kGmSysPaused) : kGmSysPauseRequested);
    gmObjSys.pauseReq = -1;
  }
  if (now) gmObjSys.pauseCur = gmObjSys.pauseReq;
  return 1;
}
}  // namespace

int gmObjPausePop(int32_t owner) {
  return pausePopOwned(owner, false);
}

int gmObjPausePop7() {
  return pausePopOwned(1, true);
}

int gmObjPauseActive(uint32_t flags) {
  return (gmObjSys.sysFlags & kGmSysPaused) && !(flags & kGmObjNoPause) ? 1 : 0;
}

int gmObjIsPaused(const GM_OBJ_WORK* obj) {
  // Objects up to the current level stand still: at level 5 an object of level 3 is paused and one
  // of level 7 keeps running.
  return gmObjPauseActive(obj->flags) && obj->pauseLevel <= gmObjSys.pauseCur ? 1 : 0;
}

// --- time ---

float gmTimerDec(float v) {
  const float r = v - gmObjSys.timeStep;
  // Ends at exactly 0, so a test against 0.0f works: 0.5 with a timeStep of 1 gives 0, not -0.5.
  return r < 0.0f ? 0.0f : r;
}

float gmTimerInc(float v) {
  const float r = v + gmObjSys.timeStep;
  return r < 0.0f ? 0.0f : r;
}
