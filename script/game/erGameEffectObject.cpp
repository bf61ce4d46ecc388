#include "script/game/erGameEffectObject.h"

#include "framework/kyDebug.h"
#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "script/game/gmScriptObjWords.h"

namespace er::script {

namespace {

GM_OBJ_WORK* firstPlayerObject() {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmObjKindPlayer) return o;
  return nullptr;
}

}  // namespace

CGameEffectObject::~CGameEffectObject() {
  if (GM_OBJ_WORK* obj = Object()) obj->flags |= kGmObjKillNext;
}

bool CGameEffectObject::Spawn(int32_t kind, int32_t value, GM_OBJ_WORK* parent) {
  if (!IsReleased()) Release();
  kind_ = kind;
  value_ = value;
  flags_ = (flags_ & kEffActorGently) | kEffActorStarted;
  GM_OBJ_WORK* host = parent ? parent : firstPlayerObject();
  GM_EFF_WORK* e = nullptr;
  switch (kind) {
    case kEffActorZone:
      // The zone comes from the stage table; a stage outside it spawns nothing.
      if (gmStageNo >= 0 && gmStageNo < kGmStageCount) e = gmEffSpawnZone(value, host, gmStageZone(gmStageNo));
      break;
    case kEffActorExt:
      e = gmEffSpawnExt(value, host);
      break;
    case kEffActorBoss:
      e = gmEffSpawnBoss(value, host);
      break;
    default:
      e = gmEffSpawn(value, host);
      break;
  }
  if (!e) {
    kyDebugPrintf("CGameEffectObject: effect %d of kind %d could not be spawned\n", value, kind);
    return false;
  }
  if (!parent) {
    e->obj.flags = (e->obj.flags & ~(kGmObjFollowParent | kGmObjCopyParentDisp)) | kGmObjKeepOnParentKill;
    e->obj.parent = GM_OBJ_HANDLE{};
  }
  Bind(&e->obj);
  return true;
}

bool CGameEffectObject::BuildFromArchives(const void* model, const void*, int32_t, int32_t) {
  if (!model) return false;
  if (!IsReleased()) Release();
  kind_ = kEffActorFiles;
  kyDebugPrintf("CGameEffectObject: effects from script archives are not built\n");
  return false;
}

void CGameEffectObject::Bind(GM_OBJ_WORK* obj) {
  object_ = gmObjHandle(obj);
  kind_ = 0;
  value_ = 0;
  obj->flags |= kGmObjNoCull;
  flags_ = (flags_ & kEffActorGently) | kEffActorStarted | kEffActorReady;
}

void CGameEffectObject::Release() {
  if (!(flags_ & kEffActorReady)) {
    // Started but never ready (nothing was spawned): nothing to wait for.
    flags_ &= kEffActorGently;
    return;
  }
  GM_OBJ_WORK* obj = Object();
  if (obj && !(flags_ & kEffActorStopped)) {
    if (flags_ & kEffActorGently) {
      gmObjEffectStop(obj);
      flags_ |= kEffActorStopped;
    } else {
      obj->flags |= kGmObjKillNext;
    }
  }
  flags_ &= ~(kEffActorReady | kEffActorStarted | kEffActorStopped);
  if (!(flags_ & kEffActorGently)) return;
  object_ = GM_OBJ_HANDLE{};  // a stopped effect finishes on its own
}

void CGameEffectObject::Update() {
  if (IsReleased() || IsReady()) return;
  if (GM_OBJ_WORK* obj = Object(); obj && !(flags_ & kEffActorGently)) obj->flags |= kGmObjKillNext;
}

GM_OBJ_WORK* CGameEffectObject::Object() const { return gmObjGet(object_); }

GM_EFF_WORK* CGameEffectObject::Effect() const {
  return IsReady() ? reinterpret_cast<GM_EFF_WORK*>(Object()) : nullptr;
}

GM_VEC3 CGameEffectObject::Position() const {
  const GM_EFF_WORK* e = Effect();
  return e ? e->obj.pos : GM_VEC3{};
}
GM_VEC3 CGameEffectObject::Scale() const {
  const GM_EFF_WORK* e = Effect();
  return e ? e->obj.scale : GM_VEC3{};
}
GM_VEC3 CGameEffectObject::Speed() const {
  const GM_EFF_WORK* e = Effect();
  return e ? e->obj.speed : GM_VEC3{};
}
GM_VEC3 CGameEffectObject::Accel() const {
  const GM_EFF_WORK* e = Effect();
  return e ? e->obj.accel : GM_VEC3{};
}
QX_QUATERNION CGameEffectObject::Rotation() const {
  const GM_EFF_WORK* e = Effect();
  return e ? e->inst.quat : QX_QUATERNION{0.0f, 0.0f, 0.0f, 0.0f};
}

void CGameEffectObject::SetPosition(const GM_VEC3& v) {
  if (GM_EFF_WORK* e = Effect()) e->obj.pos = v;
}
void CGameEffectObject::SetScale(const GM_VEC3& v) {
  if (GM_EFF_WORK* e = Effect()) e->obj.scale = v;
}
void CGameEffectObject::SetSpeed(const GM_VEC3& v) {
  if (GM_EFF_WORK* e = Effect()) e->obj.speed = v;
}

void CGameEffectObject::SetRotation(const QX_QUATERNION& q) {
  GM_EFF_WORK* e = Effect();
  if (!e) return;
  if (gm::script::gmScriptIsIdentity(q)) {
    e->inst.flags &= ~kGmEffQuat;
    return;
  }
  e->inst.quat = q;
  e->inst.flags |= kGmEffQuat;
}

}  // namespace er::script
