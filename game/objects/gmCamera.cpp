// Object cameras: the table task "objCamera", creation, set-up, the follow
// step, the scroll clamp and the view builders.
#include "game/objects/gmCamera.h"

#include <cstring>

#include "framework/kyTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyScreen.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxCamera.h"
#include "graphics/qxMath.h"

namespace {
void gmCameraFollowStep(GM_CAMERA* c);
void gmCameraBuildView(GM_CAMERA* c);
}  // namespace

int32_t gmCameraStageNo;

namespace {

struct CamTable {
  GM_CAMERA* cams[kGmCameraMax];
  int32_t count;
};

// Both are set by the first gmCameraCreate and cleared by the task's end step, after which a new
// create starts over.
KY_TCB* gCamTask;
CamTable* gCamTable;

float* camAxis(GM_VEC3& v, int i) {
  return i == 0 ? &v.x : i == 1 ? &v.y : &v.z;
}

// The perspective projection, the orthographic bounds and projection from
// the camera's fov, aspect and planes.
void camProjections(GM_CAMERA* c) {
  // The half height comes from the shared orthoHeight: 720 gives h = 28.125, and an aspect of 16/9
  // then makes w = 50.
  qxMatrixPerspective(&c->projection, c->fov, c->aspect, c->nearZ, c->farZ);
  const float h = gmObjSys.orthoHeight * 0.078125f * 0.5f;
  const float w = c->aspect * h;
  c->orthoLeft = -w;
  c->orthoRight = w;
  c->orthoBottom = -h;
  c->orthoTop = h;
  qxMatrixOrtho(&c->ortho, -w, w, -h, h, c->nearZ, c->farZ);
}

float camAbs(float v) {
  return v < 0.0f ? -v : v;
}

// The task's per-frame step and its end step (frees every camera).
int gmCameraMain(KY_TCB*) {
  // A stopped system leaves even prevEye and the pending shake untouched; an object pause does the
  // same for each camera without kGmCamRunsPaused.
  if (!gCamTable || (gmObjSys.sysFlags & kGmSysStop)) return 0;
  for (GM_CAMERA* c : gCamTable->cams) {
    if (!c) continue;
    if (gmObjPauseActive(0) && !(c->flags & kGmCamRunsPaused)) continue;
    c->prevEye = c->eye;
    if (c->callback) {
      c->callback(c);
    } else {
      if (!(c->flags & kGmCamNoFollow)) gmCameraFollowStep(c);
      GM_VEC3 b = c->base;
      if (c->flags & kGmCamMirrorBase) {
        // Mirrors a copy of the base through the goal, leaving the base itself for the next follow
        // step: goal 100 and base 90 put the eye at 110 before the offset.
        b = {2.0f * c->goal.x - b.x, 2.0f * c->goal.y - b.y, 2.0f * c->goal.z - b.z};
      }
      c->eye = {b.x + c->offset.x, b.y + c->offset.y, b.z + c->offset.z};
    }
    if (c->flags & kGmCamClamp) gmCameraClampEye(&c->eye, c);
    // Added after the clamp, so a shake may carry the eye past the scroll limits. It is then
    // zeroed and has to be set again for each frame it should last.
    c->eye = {c->eye.x + c->shake.x, c->eye.y + c->shake.y, c->eye.z + c->shake.z};
    c->shake = {};
    if (c->flags & kGmCamProjections) {
      camProjections(c);
      gmCameraBuildView(c);
    }
  }
  return 0;
}

int gmCameraRelease(KY_TCB*) {
  // The globals are cleared before anything is freed, so gmCameraGet returns null from here on.
  // Each ownedBuf goes back to the framework heap, so it must have come from there or be null.
  CamTable* t = gCamTable;
  gCamTask = nullptr;
  gCamTable = nullptr;
  if (!t) return 0;
  for (GM_CAMERA* c : t->cams) {
    if (!c) continue;
    kyHeapFree(c->ownedBuf);
    kyHeapFree(c);
  }
  kyHeapFree(t);
  return 0;
}
}  // namespace

void gmCameraTaskEnd() {
  if (gCamTask) kyTaskEnd(gCamTask);
}

namespace {
QX_VECTOR camVec(const GM_VEC3& v) {
  return {v.x, v.y, v.z};
}
}  // namespace

// A negative index takes the first free slot. The group and priority matter only in the call that
// creates the task; later cameras share that task and their values are ignored.
int32_t gmCameraCreate(uint8_t group, const GM_VEC3* start, int32_t index, uint16_t priority) {
  if (!gCamTable) {
    auto* t = static_cast<CamTable*>(kyHeapAlloc(sizeof(CamTable), 0));
    if (!t) return -1;
    std::memset(static_cast<void*>(t), 0, sizeof(*t));
    // A framework task, not a pausable one: cameras also move during a shell
    // pause (the object pause is their own test).
    gCamTask = kyTaskCreate(kyDefaultTaskManager, gmCameraMain, gmCameraRelease, priority,
                            1u << (group > 14 ? 14 : group), 2, "objCamera");
    // gCamTable is still null here, so the table is freed by hand and a later call can try again
    // from the start.
    if (!gCamTask) {
      kyHeapFree(t);
      return -1;
    }
    gCamTable = t;
  }
  if (gCamTable->count >= kGmCameraMax || index >= kGmCameraMax) return -1;
  if (index < 0) {
    for (int i = 0; i < kGmCameraMax && index < 0; ++i) {
      if (!gCamTable->cams[i]) index = i;
    }
    if (index < 0) return -1;
  } else if (gCamTable->cams[index]) {
    return -1;
  }
  auto* c = static_cast<GM_CAMERA*>(kyHeapAlloc(sizeof(GM_CAMERA), 0));
  if (!c) return -1;
  std::memset(static_cast<void*>(c), 0, sizeof(*c));
  c->index = index;
  const GM_VEC3 s = start ? *start : GM_VEC3{};
  c->eye = c->prevEye = c->base = c->prevBase = s;
  // The memory is zeroed, so maxLag starts at 0 and the follow step puts the base right on the
  // goal until a lag is set; these speeds show only after that.
  c->accel = {3.0f, 3.0f, 0.5f};
  c->maxSpeed = {16.0f, 16.0f, 4.0f};
  c->springShift = 1;
  // With these limits an unzoomed eye is pinned: the lower bound is 8, and the upper one is
  // screenW + 8 - screenW, also 8. A stage that scrolls has to widen them.
  c->limitLeft = 8;
  c->limitTop = 8;
  c->limitRight = gmObjSys.screenW + 8;
  c->limitBottom = gmObjSys.screenH + 8;
  c->zMin = -4096;
  c->zMax = 4096;
  gCamTable->cams[index] = c;
  ++gCamTable->count;
  return index;
}

// May be called again for a live camera: it is kept and just its lens, eye and target point are
// reset. Setting kGmCamProjections makes the task rebuild the matrices each frame, and they are
// built once here so that they are valid before its first run.
void gmCameraSetup(int32_t index) {
  if (index < 0 || index >= kGmCameraMax) return;
  GM_CAMERA* c = gmCameraGet(index);
  if (!c) {
    const GM_VEC3 origin{};
    if (gmCameraCreate(0, &origin, index, 0xEFFE) < 0) return;
    c = gmCameraGet(index);
  }
  c->flags |= kGmCamProjections;
  c->nearZ = gmCameraStageNo == 39 ? 224.0f : 1.0f;
  c->farZ = gmCameraStageNo == 39 ? 1600.0f : 60000.0f;
  c->aspect = kyScreen.virtualAspect;
  // The same field of view as drawCameraDefault's 0x1FFF.
  c->fov = 8191;
  c->orthoScale = 0.078125f;
  camProjections(c);
  c->eye.y = 0.0f;
  c->eye.x = 50.0f;
  c->targetPoint.x = c->targetPoint.y = 0.0f;
  gmCameraBuildView(c);
}

GM_CAMERA* gmCameraGet(int32_t index) {
  if (!gCamTable || index < 0 || index >= kGmCameraMax) return nullptr;
  return gCamTable->cams[index];
}

namespace {
// Works out the goal, then moves the base towards it one axis at a time. When gmObjGet finds no
// target the goal falls back to targetPoint, centred by half a screen.
void gmCameraFollowStep(GM_CAMERA* c) {
  const GM_OBJ_WORK* t = gmObjGet(c->target);
  if (t) {
    // With a screenH of 720 the goal lies 1640 below the target's y value: a target at y 2000
    // gives 360.
    c->goal = {t->pos.x + c->goalOffset.x, t->pos.y - float(2 * gmObjSys.screenH + 200) + c->goalOffset.y,
               t->pos.z + c->goalOffset.z};
  } else {
    c->goal = {c->targetPoint.x - float(gmObjSys.screenW / 2) + c->goalOffset.x,
               c->targetPoint.y - float(gmObjSys.screenH / 2) + c->goalOffset.y, c->targetPoint.z + c->goalOffset.z};
  }
  c->prevBase = c->base;
  for (int i = 0; i < 3; ++i) {
    float& base = *camAxis(c->base, i);
    const float goal = *camAxis(c->goal, i);
    // Snapping needs a live target; without one the spring or the speed ramp moves the base
    // instead.
    if ((c->flags & kGmCamSnap) && t) {
      base = goal;
    } else if (c->flags & kGmCamSpring) {
      // An accel of 0 still moves at least 1 per step.
      base = gmApproachDiv(c->springShift, base, goal, *camAxis(c->maxSpeed, i), *camAxis(c->accel, i));
    } else {
      float& speed = *camAxis(c->followSpeed, i);
      if (base == goal) {
        speed = gmDecelZero(speed, *camAxis(c->accel, i));
      } else {
        speed = gmAccelLimit(speed, *camAxis(c->accel, i), *camAxis(c->maxSpeed, i));
        const float d = goal - base;
        // The last step lands on the goal instead of passing it: base 96, goal 100 and speed 6
        // give 100, not 102.
        base = camAbs(d) <= speed ? goal : base + (d < 0.0f ? -speed : speed);
      }
    }
    // Runs after every kind of move, so the base never trails by more than the lag: goal 100, base
    // 50 and lag 20 give 80.
    const float lag = *camAxis(c->maxLag, i);
    if (goal - base > lag) base = goal - lag;
    if (base - goal > lag) base = goal + lag;
  }
  c->base.z += c->offset.z;
}
}  // namespace

// Holds the eye inside the scroll rectangle, taking the zoom from the camera limitRef names. That
// index is 0 after creation, so camera 0 sets the zoom unless another is chosen; with no camera
// there the eye's own z is used.
void gmCameraClampEye(GM_VEC3* e, const GM_CAMERA* c) {
  const GM_CAMERA* ref = gmCameraGet(c->limitRef);
  const float zRef = ref ? ref->eye.z : e->z;
  // k is the visible share of the screen size: a z of 1 gives denom 0.5 and k 2, a z of -1 gives
  // denom 2 and k 0.5. A z of 2 would make denom 0.
  const float denom = 1.0f - (zRef >= 0.0f ? zRef * 0.5f : zRef);
  const float spanW = float(c->limitRight - c->limitLeft);
  const float spanH = float(c->limitBottom - c->limitTop);
  // A zoom or a rectangle that would divide by 0 leaves the eye as it is.
  if (denom == 0.0f || spanW == 0.0f || spanH == 0.0f) return;
  const float k = 1.0f / denom;
  const float sw = float(gmObjSys.screenW);
  const float sh = float(gmObjSys.screenH);
  if (e->z != 0.0f) {
    if (e->z < float(c->zMin)) e->z = float(c->zMin);
    if (e->z > float(c->zMax)) e->z = float(c->zMax);
    if (spanW < sw * k) {
      // For a negative z, -f is the zoom at which the view just fits: a span of 640 on a 1280
      // screen gives f = 1 and z = -1, where k is 0.5.
      const float f = sw / spanW - 1.0f;
      e->z = e->z >= 0.0f ? -2.0f * f : -f;
    }
    if (spanH < sh * k) {
      const float f = sh / spanH - 1.0f;
      e->z = e->z >= 0.0f ? -2.0f * f : -f;
    }
  }
  // Zoomed out, the view reaches past the screen on both sides, so the limits move in by half the
  // surplus: sw 1280 and k 2 give 640.
  float m = e->z > 0.0f ? (sw * k - sw) * 0.5f : 0.0f;
  const float lo = float(c->limitLeft) + m, hi = float(c->limitRight) - sw - m;
  if (e->x < lo) e->x = lo;
  // Tested last, so when the rectangle is too narrow and lo lies above hi, the right limit wins;
  // the bottom limit wins likewise below.
  if (e->x > hi) e->x = hi;
  m = e->z > 0.0f ? (sh * k - sh) * 0.5f : 0.0f;
  const float top = float(c->limitTop) + m, bottom = float(c->limitBottom) - sh - m;
  if (e->y < top) e->y = top;
  if (e->y > bottom) e->y = bottom;
}

namespace {
// The view matrix of the camera's view mode.
void gmCameraBuildView(GM_CAMERA* c) {
  QX_CAMERA q{};
  q.kind = 0;
  q.fov = c->fov;
  q.aspect = c->aspect;
  q.nearZ = c->nearZ;
  q.farZ = c->farZ;
  q.position = camVec(c->eye);
  // The targets are looked up anew each time, and a missing object falls back to its stored point.
  // Mode 1 ignores the roll, and any mode other than 1 or 2 is treated as mode 0.
  const GM_OBJ_WORK* t = gmObjGet(c->target);
  if (c->viewMode == 1) {
    const GM_OBJ_WORK* t2 = gmObjGet(c->target2);
    q.target = t2 ? camVec(t2->pos) : camVec(c->target2Point);
    q.roll = 0;
    qxCameraViewRoll(&c->view, &q);
  } else if (c->viewMode == 2) {
    q.target = t ? camVec(t->pos) : camVec(c->targetPoint);
    q.up = camVec(c->up);
    qxCameraViewUp(&c->view, &q);
  } else {
    q.target = t ? camVec(t->pos) : camVec(c->targetPoint);
    q.roll = (c->flags & kGmCamNoRoll) ? 0 : c->roll;
    qxCameraViewRoll(&c->view, &q);
  }
}
}  // namespace
