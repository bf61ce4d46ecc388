// Game objects: creation, the per-frame order of an object's callbacks, the
// deferred kill and release, and destruction.
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmSolid.h"

namespace {
// Carries a game object from creation to destruction as a task whose work block is the object
// itself. gmObjCreate links it into the global list, and gmObjMain then steps it, calling its
// callbacks in a fixed order. Killing only sets a flag: a later step starts the release and hands
// the task to gmObjReleaseWait, which ends it when nothing is left to wait for. gmObjDestroy,
// given to the task at creation, frees what the ownership flags say the object owns. Parents are
// held by handle, so a destroyed one is noticed, not read.
void gmObjMain(GS_TASK_HEAD* head);
void gmObjFreeHitBoxes(GM_OBJ_WORK* obj);

constexpr uint8_t kObjProbeDefaults[kGmObjMapProbes] = {2, 4, 2, 4, 2, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 2};

// The shake offsets, indexed by the shake timer.
constexpr float kObjShakeTable[16] = {1.0f, 1.0f, -1.0f, -1.0f, 0.5f, 0.5f,  0.5f,  -0.5f,
                                      1.0f, -1.0f, -1.0f, 1.0f, 0.5f, -0.5f, -0.5f, 0.5f};

GM_OBJ_WORK* objOf(GS_TASK_HEAD* head) {
  return static_cast<GM_OBJ_WORK*>(head->extra);
}

// Parent follow; true when it killed the object (its frame ends).
bool objFollowParent(GM_OBJ_WORK* obj, bool paused) {
  if (!obj->parent) return false;
  // A destroyed parent reads as none and counts as killed.
  GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  // A kill flag on a paused parent does not count until the pause ends.
  if (!parent || (!gmObjIsPaused(parent) && (parent->flags & kGmObjKill))) {
    obj->parent = {};
    if (obj->flags & kGmObjKeepOnParentKill) return false;
    // A paused child gets the delayed flag: its next unpaused step turns that into a kill, and the
    // step after begins the release.
    obj->flags |= paused ? kGmObjKillNext : kGmObjKill;
    return true;
  }
  if (paused) return false;
  if (obj->flags & kGmObjFollowParent) {
    // The mirror bits are copied before the position because they choose the sign of the offset.
    // With the parent at x 100 and an offset of 8, the child stands at 108, or at 92 when
    // mirrored.
    if (!(obj->flags & kGmObjNoParentMirror)) {
      obj->dispFlags = (obj->dispFlags & ~(kGmDispMirrorX | kGmDispMirrorY)) |
                       (parent->dispFlags & (kGmDispMirrorX | kGmDispMirrorY));
    }
    if (!(obj->flags & kGmObjNoParentHide)) {
      obj->dispFlags = (obj->dispFlags & ~kGmDispHidden) | (parent->dispFlags & kGmDispHidden);
    }
    obj->pos.x = (obj->dispFlags & kGmDispMirrorX) ? parent->pos.x - obj->parentOffset.x
                                                   : parent->pos.x + obj->parentOffset.x;
    obj->pos.y = (obj->dispFlags & kGmDispMirrorY) ? parent->pos.y - obj->parentOffset.y
                                                   : parent->pos.y + obj->parentOffset.y;
    obj->pos.z = parent->pos.z + obj->parentOffset.z;
    obj->drawOffset = parent->drawOffsetPrev;
    // The added time step allows for gmObjMain, which counts the child's timer down later in this
    // same step. A parent timer of 0 leaves the child's own freeze running.
    if (parent->freezeTimer != 0.0f) obj->freezeTimer = parent->freezeTimer + gmObjSys.timeStep;
  }
  if (obj->flags & kGmObjCopyParentDisp) {
    obj->dispFlags = (obj->dispFlags & ~0x3Cu) | (parent->dispFlags & 0x3Cu);
  }
  return false;
}

// Starts the release; the task ends at once when nothing must be waited for.
void objReleaseBegin(GS_TASK_HEAD* head, GM_OBJ_WORK* obj) {
  // Each release is started even when an earlier one already has to be waited for.
  bool wait = obj->releaseStart && obj->releaseStart(obj);
  // The data of a model marked as a copy is left alone here, in gmObjReleaseWait and in
  // gmObjDestroy; the three tests must agree.
  if (obj->model && !(obj->flags & kGmObjModelCopy)) {
    gmModelReleaseStart(obj->model);
    wait = true;
  }
  const GM_OBJ_SERVICES& s = gmObjServices();
  if (obj->effect && s.effectReleaseStart && s.effectReleaseStart(obj)) wait = true;
  if (obj->kya && s.kyaReleaseStart && s.kyaReleaseStart(obj)) wait = true;
  if (wait) {
    // From the next run the task no longer enters gmObjMain, so the object's frame callbacks stop
    // while its data is released.
    head->main = gmObjReleaseWait;
  } else {
    kyTaskEnd(head->task);
  }
}

void objShake(GM_OBJ_WORK* obj) {
  float x = 0.0f, y = 0.0f;
  gmObjShakePattern(obj->shakeTimer, &x, &y);
  obj->drawOffset.x += x;
  obj->drawOffset.y += y;
}

// The head and tail change only when they are this object. One that was never linked, as when
// gmObjCreate finds no handle, leaves the list as it is.
void objUnlink(GM_OBJ_WORK* obj) {
  if (obj->prev) {
    obj->prev->next = obj->next;
  } else if (gmObjSys.objHead == obj) {
    gmObjSys.objHead = obj->next;
  }
  if (obj->next) {
    obj->next->prev = obj->prev;
  } else if (gmObjSys.objTail == obj) {
    gmObjSys.objTail = obj->prev;
  }
  obj->prev = obj->next = nullptr;
}

}  // namespace

// y takes the table entry after x's: a timer of 6 gives indices 3 and 4, so x is -1.0 and y is
// 0.5. The mask wraps at the end, where a timer of 30 pairs entry 15 with entry 0.
void gmObjShakePattern(float timer, float* x, float* y) {
  const int32_t ix = int32_t(timer * 0.5f);
  const int32_t iy = 1 - int32_t(timer * -0.5f);
  *x = kObjShakeTable[ix & 15];
  *y = kObjShakeTable[iy & 15];
}

GM_OBJ_WORK* gmObjCreate(uint16_t priority, uint8_t group, uint8_t pauseLevel, uint32_t size, const char* kindName) {
  // A larger size gives the caller room for its own fields behind GM_OBJ_WORK, cleared along with
  // the rest.
  if (size < sizeof(GM_OBJ_WORK)) size = sizeof(GM_OBJ_WORK);
  GS_TASK_HEAD* head = gsTaskCreate("", group, gmObjMain, gmObjDestroy, 0, 0, priority, size);
  if (!head) return nullptr;
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  std::memset(static_cast<void*>(obj), 0, size);
  obj->handle = gmObjHandleTake(obj);
  if (!obj->handle) {
    // No handle slot: the object could not be referred to safely.
    kyTaskEnd(head->task);
    return nullptr;
  }
  obj->workSize = size;
  obj->kindName = kindName ? kindName : gmObjTypeMaking();
  obj->scale = {1.0f, 1.0f, 1.0f};
  obj->task = head;
  obj->pauseLevel = pauseLevel;
  // Every object starts with the out-of-view kill test. One that must live off screen needs
  // another test, a null one or kGmObjNoCull.
  obj->killTest = gmObjOutOfView;
  if (gmObjSys.sysFlags & kGmSysNoCull) obj->flags |= kGmObjNoCull;
  std::memcpy(obj->mapProbe, kObjProbeDefaults, sizeof(kObjProbeDefaults));
  // Added at the tail, so the list runs in order of creation.
  obj->prev = gmObjSys.objTail;
  if (gmObjSys.objTail) {
    gmObjSys.objTail->next = obj;
  } else {
    gmObjSys.objHead = obj;
  }
  gmObjSys.objTail = obj;
  return obj;
}

namespace {
void gmObjMain(GS_TASK_HEAD* head) {
  if (gmObjSys.sysFlags & kGmSysStop) return;
  GM_OBJ_WORK* obj = objOf(head);
  bool paused = gmObjIsPaused(obj);
  // A paused object is neither killed nor culled unless the system flag allows it. These tests
  // come before the wait for the model, so an object can die while still loading.
  if (!paused || (gmObjSys.sysFlags & kGmSysKillPaused)) {
    if (obj->flags & kGmObjKill) {
      objReleaseBegin(head, obj);
      return;
    }
    if (obj->flags & kGmObjKillNext) {
      obj->flags = (obj->flags & ~kGmObjKillNext) | kGmObjKill;
      return;
    }
    if (!(obj->flags & kGmObjNoCull) && obj->killTest && obj->killTest(obj)) {
      obj->flags |= kGmObjKill;
      return;
    }
  }
  if (objFollowParent(obj, paused)) return;
  int ready = 1;
  if (obj->model) {
    ready = gmModelReady(obj->model);
  } else if (obj->kya) {
    ready = gmObjServices().kyaPoll ? gmObjServices().kyaPoll(obj) : 1;
  }
  // Until its data is ready the object follows its parent but runs no hooks, callbacks or timers.
  if (!ready && !(obj->flags & kGmObjNoWait)) return;
  if (gmObjSys.hookObjPre) gmObjSys.hookObjPre(obj);
  gmObjRide(obj);
  // Takes off the displacement added last step, so the callbacks work on the plain position. With
  // pos.x 103 and a last displacement of 3 they see 100; a new one of 5 then leaves 105.
  obj->pos.x -= obj->dispLast.x;
  obj->pos.y -= obj->dispLast.y;
  obj->pos.z -= obj->dispLast.z;
  // Callbacks run from here on may pause or kill; the object's own state is
  // read anew where the order asks for it.
  paused = gmObjIsPaused(obj);
  if (obj->main && (!paused || (obj->flags & kGmObjMainPaused))) obj->main(obj);
  paused = gmObjIsPaused(obj);
  if (!paused) {
    // Timers count down after main and before main2 and move, so those two see the new values.
    if (obj->shakeTimer != 0.0f) obj->shakeTimer = gmTimerDec(obj->shakeTimer);
    if (obj->freezeTimer != 0.0f) {
      obj->freezeTimer = gmTimerDec(obj->freezeTimer);
      if (obj->flags & kGmObjNoFreeze) obj->freezeTimer = 0.0f;
    }
    if (obj->timer != 0.0f) obj->timer = gmTimerDec(obj->timer);
    if (obj->main2 && !(obj->flags & kGmObjNoMain2)) obj->main2(obj);
    if (obj->move && !(obj->moveFlags & kGmMoveNoMoveCb)) obj->move(obj);
    if ((gmObjSys.sysFlags & kGmSysMapCollide) && !(obj->moveFlags & kGmMoveNoMap)) {
      // The object's own map collision replaces the system hook; in the hit pass further down both
      // run.
      if (obj->mapCollide) {
        obj->mapCollide(obj);
      } else if (gmObjSys.hookMapCollide) {
        gmObjSys.hookMapCollide(obj);
      }
    }
  }
  // Done while paused too, because the subtraction above was.
  obj->pos.x += obj->disp.x;
  obj->pos.y += obj->disp.y;
  obj->pos.z += obj->disp.z;
  // Remembers what was really added, as disp may change before the next step takes it off.
  obj->dispLast = obj->disp;
  if (!paused && !(obj->flags & kGmObjNoShake) && obj->shakeTimer != 0.0f) objShake(obj);
  // Still uses the pause state read before main2, so a pause raised since then does not stop this
  // step's collide and post.
  if ((gmObjSys.sysFlags & kGmSysHitPass) && (!paused || (obj->flags & kGmObjCollidePaused))) {
    if (obj->collide) obj->collide(obj);
    if (gmObjSys.hookCollide) gmObjSys.hookCollide(obj);
  }
  if (obj->post && (!paused || (obj->flags & kGmObjPostPaused))) obj->post(obj);
  if (gmObjSys.hookObjPost) gmObjSys.hookObjPost(obj);
}
}  // namespace

// Runs again from the top until all is released, so the done calls must bear being repeated. A
// service without a done function is not waited for.
void gmObjReleaseWait(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* obj = objOf(head);
  if (obj->releaseBusy && obj->releaseBusy(obj)) return;
  if (obj->model && !(obj->flags & kGmObjModelCopy) && !gmModelReleaseData(obj->model)) return;
  const GM_OBJ_SERVICES& s = gmObjServices();
  if (obj->effect && s.effectReleaseDone && !s.effectReleaseDone(obj)) return;
  if (obj->kya && s.kyaReleaseDone && !s.kyaReleaseDone(obj)) return;
  kyTaskEnd(head->task);
}

void gmObjDestroy(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* obj = objOf(head);
  if (!obj) return;
  gmObjSoundFree(obj);
  if (GM_MODEL* m = obj->model) {
    gmModelReleaseAnims(m);
    if (!(obj->flags & kGmObjModelCopy)) {
      // These buffers are reached through the model record, so they go before the record itself is
      // freed below. The two are separate: a copy may own its record but not these buffers.
      kyHeapFree(m->modelObj);
      kyHeapFree(m->texBuf);
      m->modelObj = nullptr;
      m->texBuf = nullptr;
    }
  }
  const GM_OBJ_SERVICES& s = gmObjServices();
  if (obj->effect && s.effectDestroy) s.effectDestroy(obj);
  if (obj->kya && s.kyaDestroy) s.kyaDestroy(obj);
  // No solid list may keep a solid of this object either.
  gmSolidListsForget(obj);
  if (obj->mapColl) gmSolidProfilesRelease(obj->mapColl);
  if (obj->flags & kGmObjOwnsModel) kyHeapFree(obj->model);
  if ((obj->flags & kGmObjOwnsEffect) && obj->effect) {
    // The service's own free function comes first; the plain heap is used only when there is none.
    if (s.effectFree) {
      s.effectFree(obj);
    } else {
      kyHeapFree(obj->effect);
    }
  }
  if ((obj->flags & kGmObjOwnsKya) && obj->kya) {
    if (s.kyaFree) {
      s.kyaFree(obj);
    } else {
      kyHeapFree(obj->kya);
    }
  }
  if (obj->flags & kGmObjOwnsSolid) kyHeapFree(obj->mapColl);
  // No hit list may keep a box of this object: its boxes and its work block
  // are freed now.
  gmHitListsForget(obj, obj->boxes, obj->boxCount);
  if (obj->flags & kGmObjOwnsBoxes) kyHeapFree(obj->boxes);
  if (obj->flags & kGmObjOwnsUserBuf) kyHeapFree(obj->userBuf);
  obj->model = nullptr;
  obj->effect = nullptr;
  obj->kya = nullptr;
  obj->mapColl = nullptr;
  obj->boxes = nullptr;
  obj->userBuf = nullptr;
  objUnlink(obj);
  // The handle goes last, after the calls above that still take the object.
  gmObjHandleDrop(obj->handle);
}

void gmObjSoundRenew(GM_OBJ_WORK* obj) {
  gmObjSoundFree(obj);
  obj->cue = gsSndCueAlloc();
}

int gmObjSoundFree(GM_OBJ_WORK* obj) {
  if (!obj->cue) return 0;
  // Stopped before it is freed, so the cue is not given back while playing.
  gsSndStopCue(obj->cue, 0);
  gsSndCueFree(obj->cue);
  obj->cue = nullptr;
  return 1;
}

// Counts outside 1 to 32 are ignored, and so is the call when the object already uses boxes it
// does not own. Boxes passed in stay the caller's and must outlive their use here; with null, a
// cleared array is made and owned.
void gmObjSetHitBoxes(GM_OBJ_WORK* obj, GM_HIT_BOX* boxes, uint32_t count) {
  if (count < 1 || count > 32) return;
  if (obj->boxes) {
    if (!(obj->flags & kGmObjOwnsBoxes)) return;
    gmObjFreeHitBoxes(obj);
  }
  if (!boxes) {
    boxes = static_cast<GM_HIT_BOX*>(kyHeapAlloc(uint32_t(sizeof(GM_HIT_BOX)) * count, 0));
    if (!boxes) return;
    std::memset(static_cast<void*>(boxes), 0, sizeof(GM_HIT_BOX) * count);
    obj->flags |= kGmObjOwnsBoxes;
  }
  obj->boxCount = count;
  obj->boxes = boxes;
}

namespace {
void gmObjFreeHitBoxes(GM_OBJ_WORK* obj) {
  if (!(obj->flags & kGmObjOwnsBoxes)) return;
  // The hit lists must let go of the boxes before their memory is freed.
  gmHitListsForget(nullptr, obj->boxes, obj->boxCount);
  kyHeapFree(obj->boxes);
  obj->boxes = nullptr;
  // Without this, boxes lent by a caller afterwards would be freed as the object's own.
  obj->flags &= ~kGmObjOwnsBoxes;
}
}  // namespace

// Setting the box also turns map collision on for the object, as far as the system flag allows it.
void gmObjSetMapBox(GM_OBJ_WORK* obj, int16_t a, int16_t b, int16_t c, int16_t d) {
  obj->mapBox[0] = a;
  obj->mapBox[1] = b;
  obj->mapBox[2] = c;
  obj->mapBox[3] = d;
  obj->moveFlags &= ~kGmMoveNoMap;
}
