#include "game/player/draw/gmPlyDraw.h"

#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmShadow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

enum class PlyDrawKind { kStd, kLate, kPartner };

// The player sits 15 units lower than its object in every draw but these.
void plyDrawOffset(const GM_PLY_WORK* p, PlyDrawKind kind, float* d, float* e) {
  *d = -15.0f;
  *e = 0.0f;
  const bool ridingA = (p->status & kGmPlyStRidingA) && !(p->motion >= 26 && p->motion <= 30);
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const bool specialDrive = (gmGameFlags & kGmGfSpecial) && !(lead && (lead->status & kGmPlyStSpecialOff));
  if (ridingA || specialDrive) {
    *d = -21.0f;
    return;
  }
  if (p->state == 146 && p->motion == 44) {
    *e = 8.0f;
    return;
  }
  switch (kind) {
    case PlyDrawKind::kStd:
      if (p->motion == 67) {
        if (p->state == 48) *e = 8.0f;
        else *d = p->coopValue[2] - 15.0f;
      }
      break;
    case PlyDrawKind::kLate:
      if ((p->status & kGmPlyStCart) && !(p->extra & 0x40u)) *d = 0.0f;
      break;
    case PlyDrawKind::kPartner:
      if (p->motion == 27 && !(p->state >= 76 && p->state <= 98)) {
        const float s = qxSinAngle(gmGravityAngle), c = qxCosAngle(gmGravityAngle);
        *e = (p->obj.dispFlags & kGmDispMirrorX) ? 4.0f * s : -4.0f * s;
        *d = -15.0f - (4.0f * c - 3.0f);
      }
      break;
  }
}

// The current model's matrix: the pose matrix when asked, then the draw
// offset in view units.
void plyDrawMatrix(GM_PLY_WORK* p, GM_MODEL* m, PlyDrawKind kind) {
  float d, e;
  plyDrawOffset(p, kind, &d, &e);
  qxMatrixIdentity(&m->localMatrix);
  if (p->action & kGmPlyAcPose) m->localMatrix = p->poseMatrix;
  const float sy = gmObjSys.viewScale[1] != 0.0f ? gmObjSys.viewScale[1] : 1.0f;
  const float sx = gmObjSys.viewScale[0] != 0.0f ? gmObjSys.viewScale[0] : 1.0f;
  QX_MATRIX t;
  qxMatrixTranslation(&t, 0.0f, d / sy, e / sx);
  qxMatrixMultiply(&m->localMatrix, &m->localMatrix, &t);
}

// The player as a caster of the stage's shadow pass, while a cut-scene has
// its shadow on: the current model once more at the pass's caster key, with
// the pose of this frame (the motion is not stepped again).
void plyDrawShadow(GM_PLY_WORK* p) {
  GM_MODEL* m = p->obj.model;
  const GM_SHADOW_TARGET* t = gmShadowTarget();
  if (!m || !p->shadowOn || (p->shadowDraw & kGmPlyShadowDrawOff) || !gmShadowTargetCasting(t)) return;
  GM_OBJ_WORK& o = p->obj;
  if (o.dispFlags & kGmDispHidden) return;
  const uint32_t key = m->drawKey;
  m->drawKey = gmShadowCasterKey(t);
  const GM_VEC3 pos = {o.pos.x + o.drawOffset.x, o.pos.y + o.drawOffset.y, o.pos.z + o.drawOffset.z};
  const uint16_t angles[3] = {o.angle[0], o.angle[1], uint16_t(o.angle[2] + o.moveAngle)};
  uint32_t flags = o.dispFlags | kGmDispHeld;
  gmModelDraw(&pos, m, angles, &o.scale, &flags);
  m->drawKey = key;
}

void plyBodyTurn(GM_PLY_WORK* p) {
  if (p->status & (kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning))
    p->obj.angle[1] = static_cast<uint16_t>(p->obj.angle[1] + p->bodyTurnAngle);
}

// The standard and the late-set draw differ in the offsets and in the pose
// smoothing around the draw (the late set has none).
void plyDrawCommon(GM_OBJ_WORK* obj, PlyDrawKind kind) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  GM_MODEL* m = obj->model;
  if (!m) return;
  const uint16_t savedY = obj->angle[1];
  const uint32_t savedKey = m->drawKey;
  if (p->status & kGmPlyStFixedCamera) {
    gmPlyDrawModelFixed(p);
  } else {
    if (!(m->flags & kGmModelOutline)) gmPlyDrawModel(p);
    plyDrawMatrix(p, m, kind);
  }
  plyBodyTurn(p);
  if (kind == PlyDrawKind::kStd) {
    uint16_t saved[3];
    gmPlyPoseBeforeDraw(p, saved);
    gmObjDraw(obj);
    gmPlyPoseAfterDraw(saved, p);
  } else {
    gmObjDraw(obj);
  }
  plyDrawShadow(p);
  m->drawKey = savedKey;
  obj->angle[1] = savedY;
}

}  // namespace

void gmPlyDrawModel(GM_PLY_WORK* p) {
  const GM_MODEL* m = p->obj.model;
  if (m && gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, m->drawKey);
}

void gmPlyDrawModelFixed(GM_PLY_WORK* p) {
  GM_MODEL* m = p->obj.model;
  if (!m) return;
  m->drawKey = kGmPlyFixedLayer;
  gmDrawSetCameraIdx(kGmPlyFixedCamera, gmObjSys.camMode, kGmPlyFixedLayer);
}

void gmPlyDrawStd(GM_OBJ_WORK* obj) { plyDrawCommon(obj, PlyDrawKind::kStd); }

void gmPlyDrawLate(GM_OBJ_WORK* obj) { plyDrawCommon(obj, PlyDrawKind::kLate); }

void gmPlyDrawPartner(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  GM_MODEL* m = obj->model;
  if (!m) return;
  const uint16_t savedY = obj->angle[1];
  if (!(m->flags & kGmModelOutline)) gmPlyDrawModel(p);
  plyDrawMatrix(p, m, PlyDrawKind::kPartner);
  plyBodyTurn(p);
  uint16_t saved[3];
  gmPlyPoseBeforeDraw(p, saved);
  GM_MODEL* prop = p->group[2];
  if (p->propellerOn && prop && prop != m) {
    // The current model is animated but not shown; the propeller model is
    // drawn in its place on the same pose.
    const uint32_t shown = obj->dispFlags;
    obj->dispFlags |= kGmDispHidden;
    gmObjDraw(obj);
    obj->dispFlags = (obj->dispFlags & ~kGmDispHidden) | (shown & kGmDispHidden);
    prop->localMatrix = m->localMatrix;
    prop->postMatrix = m->postMatrix;
    prop->blendStep = m->blendStep;
    prop->flags = m->flags;
    prop->drawMask = m->drawMask;
    prop->blend = m->blend;
    for (int i = 0; i < 2; ++i) {
      prop->motionId[i] = m->motionId[i];
      prop->motionFrame[i] = m->motionFrame[i];
      prop->motionSpeed[i] = m->motionSpeed[i];
    }
    const uint16_t angles[3] = {obj->angle[0], obj->angle[1], obj->angle[2]};
    gmModelDraw(&obj->pos, prop, angles, &obj->scale, &obj->dispFlags);
  } else {
    gmObjDraw(obj);
  }
  plyDrawShadow(p);
  GM_MODEL* tail = p->group[3];
  // A tail bind queued while the model built applies once it is built.
  if (tail && (tail->flags & kGmModelMotionQueued)) gmModelPoll(tail);
  if (p->tailOn && tail) {
    if (gmObjSys.sysFlags & kGmSysPaused) p->tailDispFlags |= kGmDispFrozen;
    else p->tailDispFlags &= ~kGmDispFrozen;
    const GM_VEC3 at{obj->pos.x + p->tailOffset[0], obj->pos.y + p->tailOffset[1], obj->pos.z};
    const uint16_t angles[3] = {obj->angle[0], obj->angle[1], static_cast<uint16_t>(p->tailAngle + gmGravityAngle)};
    gmModelDraw(&at, tail, angles, &obj->scale, &p->tailDispFlags);
  }
  gmPlyPoseAfterDraw(saved, p);
  obj->angle[1] = savedY;
}

GM_OBJ_FUNC gmPlyDrawFor(int32_t kind) {
  if (gmStageIsCampaign(gmStageNo)) return gmPlyDrawLate;
  return kind == 1 ? gmPlyDrawPartner : gmPlyDrawStd;
}
