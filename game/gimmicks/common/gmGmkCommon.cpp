/*
 * Helpers that gimmicks share: making a stage object and giving it a model, testing hit boxes and
 * object types, rumble, sound cues, finding the player, and turning screen points into world
 * points. They keep no state of their own; what has to last, such as a cue, a handle or an inverse
 * matrix, lies in storage the caller passes in.
 */
#include "game/gimmicks/common/gmGmkCommon.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmProject.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"

GM_STAGE_OBJ_WORK* gmGmkCreateObj(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_GMK_CREATE& c) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size, c.priority);
  if (!so) return nullptr;
  GM_OBJ_WORK& o = so->obj;
  o.flags |= c.objSet;
  // Clearing comes first, so a bit named in both masks ends up set.
  o.moveFlags = (o.moveFlags & ~c.moveClear) | c.moveSet;
  o.dispFlags |= c.dispSet;
  return so;
}

void gmGmkSandBranchDestroy(GS_TASK_HEAD* head, GM_MODEL& second, GM_MODEL& third) {
  gmModelReleaseAnims(&second);
  gmModelReleaseAnims(&third);
  gmStageObjRelease(head);
}

GM_MODEL* gmGmkAttachModel(GM_OBJ_WORK* obj, GM_MODEL* own, const GM_MODEL* set, int32_t count, int32_t n,
                           int32_t depthEntry) {
  // The depth is set even when no model gets attached; a negative entry leaves z alone, as the
  // slot reels need.
  if (depthEntry >= 0) obj->pos.z = gmDepthEntry(depthEntry);
  if (!set || n < 0 || n >= count) return nullptr;
  // A model that never started building has no data behind it: attaching
  // it would hold the object back forever, waiting for a build.
  if (!(set[n].flags & (kGmModelBuilt | kGmModelBuilding))) return nullptr;
  return gmObjAttachModel(own, obj, &set[n]);
}

void gmGmkSetMotion(GM_OBJ_WORK* obj, int32_t motion, bool loop) {
  gmObjSetMotion(obj, uint32_t(motion));
  if (loop) obj->dispFlags |= kGmDispLoop;
}

void gmGmkBoxOff(GM_OBJ_WORK* obj, int i) {
  if (i < 0 || i > 2) return;
  gmStageObj(obj)->box[i].flags &= ~kGmHitActive;
}

int gmGmkAcceptPlayer(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  return self && other && self->owner && other->owner && other->owner->kind == kGmObjKindPlayer ? 1 : 0;
}

int32_t gmGmkType(const GM_OBJ_WORK* obj) {
  // The kind is tested before the cast below, as only these two kinds are treated as stage objects
  // with a record.
  if (!obj || (obj->kind != kGmObjKindOther && obj->kind != kGmObjKindEnemy)) return -1;
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(obj)->rec;
  return rec ? int32_t(rec->type) : -1;
}

GM_OBJ_WORK* gmGmkFind(uint16_t kind, uint32_t type, GM_OBJ_WORK* after) {
  // The search starts behind the given object, so passing the last result back in walks through
  // the matches one by one. That object must still be in the list.
  for (GM_OBJ_WORK* o = after ? after->next : gmObjList(); o; o = o->next) {
    if (o->kind == kind && gmGmkType(o) == int32_t(type)) return o;
  }
  return nullptr;
}

void gmGmkRumble(int32_t slot, uint16_t strength, float frames) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, frames, 0.0f, 0.0f, 0.0f, strength, strength, 0};
  gmPadVibStart(slot, q);
}

void gmGmkRumblePulse(int32_t slot, uint16_t strength, float on, float off, float frames) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibPulse, frames, 0.0f, on, off, strength, strength, 0};
  gmPadVibStart(slot, q);
}

void gmGmkRumbleStop(int32_t slot) { gmPadVibStop(slot); }

void gmGmkCuePlay(GS_SND_CUE** cue, const char* name) {
  // The cue is allocated on first use and kept for later calls; its owner has to end it with
  // gmGmkCueRelease.
  if (!*cue) *cue = gsSndCueAlloc();
  gsSndPlayCue(*cue, name, 0);
}

int gmGmkCueBusy(const GS_SND_CUE* cue) {
  if (!cue) return 0;
  const int32_t s = plPlayerStatus(cue->player);
  // Preparing counts as busy, or a sound just started would look finished.
  return s == kPlPlayerPreparing || s == kPlPlayerPlaying;
}

void gmGmkCueSetControl(GS_SND_CUE* cue, const char* name, float value) { gsSndSetControl(cue, name, value); }

void gmGmkCueRelease(GS_SND_CUE** cue) {
  if (!*cue) return;
  // Stopped before it is freed; the pointer is then cleared, so a second release does nothing.
  gsSndStopCue(*cue, 0);
  gsSndCueFree(*cue);
  *cue = nullptr;
}

void gmGmkUnprojectInit(GM_GMK_UNPROJECT* u, const QX_MATRIX* view, const QX_MATRIX* projection) {
  QX_MATRIX vp;
  qxMatrixMultiply(&vp, projection, view);
  qxMatrixIdentity(&u->inverse);
  qxMatrixInverse(&u->inverse, &vp);
}

GM_VEC3 gmGmkUnprojectToPlane(const GM_GMK_UNPROJECT* u, float sx, float sy, float z) {
  // Screen coordinates run from 0 to 1 from the top left, clip space from -1 to 1 with y up: (0,
  // 0) becomes (-1, 1).
  const QX_VECTOR nearClip{2.0f * sx - 1.0f, -(2.0f * sy - 1.0f), 0.0f};
  const QX_VECTOR farClip{nearClip.x, nearClip.y, 1.0f};
  QX_VECTOR near{}, far{};
  gmTransformPoint(&u->inverse, &nearClip, &near);
  gmTransformPoint(&u->inverse, &farClip, &far);
  // t places the plane on the line from near to far: near.z 10, far.z -90 and z 0 give 0.1. A line
  // parallel to the plane takes the far point instead of dividing by 0. t is not clamped, so a
  // plane outside the two ends is extrapolated.
  const float t = near.z == far.z ? 1.0f : (z - near.z) / (far.z - near.z);
  if (t == 1.0f) return GM_VEC3{far.x, far.y, far.z};
  return GM_VEC3{near.x + t * (far.x - near.x), near.y + t * (far.y - near.y), near.z + t * (far.z - near.z)};
}

GM_VEC3 gmGmkScreenToPlane(const QX_MATRIX* view, const QX_MATRIX* projection, float sx, float sy, float z) {
  GM_GMK_UNPROJECT u;
  gmGmkUnprojectInit(&u, view, projection);
  return gmGmkUnprojectToPlane(&u, sx, sy, z);
}

// out receives least x, greatest x, least y and greatest y. The four corners are all compared
// because a turned camera can put any of them outermost.
void gmGmkScreenCornersToWorld(const QX_MATRIX* view, const QX_MATRIX* projection, float depth, float out[4]) {
  constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  GM_GMK_UNPROJECT u;
  gmGmkUnprojectInit(&u, view, projection);
  for (int k = 0; k < 4; ++k) {
    const GM_VEC3 p = gmGmkUnprojectToPlane(&u, kCorners[k][0], kCorners[k][1], depth);
    if (k == 0 || p.x < out[0]) out[0] = p.x;
    if (k == 0 || p.x > out[1]) out[1] = p.x;
    if (k == 0 || p.y < out[2]) out[2] = p.y;
    if (k == 0 || p.y > out[3]) out[3] = p.y;
  }
}

// Removes scale and translation by bringing each axis to length 1: (0, 3, 4) becomes (0, 0.6,
// 0.8). An axis of length 0 stays zero instead of dividing by 0.
QX_MATRIX gmGmkMatrixRotation(const QX_MATRIX& m) {
  QX_MATRIX r = m;
  for (int a = 0; a < 3; ++a) {
    float* v = &r.m[a * 4];
    const float len = qxSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] = len > 0.0f ? v[i] / len : 0.0f;
    v[3] = 0.0f;
  }
  r.m[12] = r.m[13] = r.m[14] = 0.0f;
  r.m[15] = 1.0f;
  return r;
}

float gmGmkViewWidthAt(float depth) {
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  if (!cam) return float(gmObjSys.viewW);
  // The camera sees drawing units: world units times the view scale.
  const float sx = gmObjSys.viewScale[0] != 0.0f ? gmObjSys.viewScale[0] : 1.0f;
  float view[4];
  gmGmkScreenCornersToWorld(&cam->view, &cam->projection, depth * gmObjSys.viewScale[2], view);
  // Back from drawing units to world units: a width of 640 at a scale of 2 is 320.
  return (view[1] - view[0]) / sx;
}

// A target once taken is kept while its handle still leads to an object, even if the lead changes;
// otherwise the player in slot 0 takes its place. With no such player the result is null.
GM_OBJ_WORK* gmGmkKeptLead(GM_OBJ_HANDLE* target) {
  GM_OBJ_WORK* lead = gmObjGet(*target);
  if (!lead) {
    GM_PLY_WORK* p = gmPlyOfSlot(0);
    lead = p ? &p->obj : nullptr;
    *target = gmObjHandle(lead);
  }
  return lead;
}

GM_PLY_WORK* gmGmkPlayerOf(GM_OBJ_HANDLE h) {
  GM_OBJ_WORK* o = gmObjGet(h);
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

void gmGmkWaterBind(PlBaseTexture* texture, const GM_WATER_CONSTS& consts) {
  // The reset has to come before the binding below, which it would otherwise undo.
  qxGlobalTexturesReset();
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  // The sampler state numbers start at 1 and the array at 0, hence the - 1.
  s.value[PL_SAMP_ADDRESSU - 1] = PL_TADDRESS_CLAMP;
  s.value[PL_SAMP_ADDRESSV - 1] = PL_TADDRESS_CLAMP;
  s.value[PL_SAMP_ADDRESSW - 1] = PL_TADDRESS_CLAMP;
  s.value[PL_SAMP_MAGFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MINFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MIPFILTER - 1] = PL_TEXF_NONE;
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  qxSetGlobalTexture(1, texture, &identity, &s);
  for (uint32_t r = 0; r < 4; ++r) qxSetUserUniform(r, consts.c[r][0], consts.c[r][1], consts.c[r][2], consts.c[r][3]);
}
