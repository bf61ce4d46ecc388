/*
 * Makes one stage effect and follows it by handle, either at once through a stage spawner or from
 * script archives after their textures have loaded. Both ways end in Bind, which stores the handle
 * and sets the ready bit. For archives, task_ runs the wait steps, ticket_ names the render
 * request being waited for, and the texture list belongs to this actor until the effect object
 * takes it. Release works at once on a ready effect, but has to go through the wait steps while
 * textures are loading.
 */
#include "script/game/erGameEffectObject.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxTexture.h"
#include "script/engine/erServiceFile.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "script/game/gmScriptObjWords.h"

namespace er::script {

namespace {

constexpr uint16_t kEffActorPriority = 0x1500;
// The effect object of script archives: blend mode 2, options 0x11.
constexpr int32_t kEffFileMode = 2;
constexpr int32_t kEffFileOptions = 17;

// Null when the object list holds no player; the effect is then spawned without a host.
GM_OBJ_WORK* firstPlayerObject() {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmObjKindPlayer) return o;
  return nullptr;
}

}  // namespace

CGameEffectObject::~CGameEffectObject() {
  // Ended first, because the wait steps use this actor.
  task_.End();
  if (GM_OBJ_WORK* obj = Object()) obj->flags |= kGmObjKillNext;
  // A list still loading is left to the render thread rather than freed under it.
  if (ticket_ < 0 || kyRenderRequestDone(ticket_)) DropTextures();
}

bool CGameEffectObject::Spawn(int32_t kind, int32_t value, GM_OBJ_WORK* parent) {
  if (!IsReleased()) Release();
  kind_ = kind;
  value_ = value;
  // The gently bit is the caller's setting and outlasts each spawn and release; the other bits are
  // rebuilt here.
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
  // Tests the caller's parent, not host: the player only gave the starting place. The effect stops
  // following it and copying its display state, and outlives its removal.
  if (!parent) {
    e->obj.flags = (e->obj.flags & ~(kGmObjFollowParent | kGmObjCopyParentDisp)) | kGmObjKeepOnParentKill;
    e->obj.parent = GM_OBJ_HANDLE{};
  }
  Bind(&e->obj);
  return true;
}

bool CGameEffectObject::BuildFromArchives(const void* model, const void* textures, int32_t motion, int32_t further) {
  if (!model) return false;
  if (!IsReleased()) Release();
  if (!erIsRelocatedArchive(model)) {
    kyDebugPrintf("CGameEffectObject: the effect file is no archive\n");
    return false;
  }
  kind_ = kEffActorFiles;
  model_ = static_cast<KY_ARCHIVE*>(const_cast<void*>(model));
  motion_ = motion;
  further_ = further;
  flags_ = (flags_ & kEffActorGently) | kEffActorStarted;
  const auto* archive = static_cast<const KY_ARCHIVE*>(textures);
  // Without a texture archive there is nothing to wait for, so the effect is made within this
  // call.
  if (!archive || !erIsRelocatedArchive(archive)) return CreateFromArchives();
  KY_ARCHIVE_ENTRY* entry = nullptr;
  auto* bundle = static_cast<KY_TXB*>(kyArchiveEntry(archive, 0, &entry));
  // The entry is read only when the bundle exists, and its size is checked before the header is
  // relocated. Failing either test leaves names null and n at 0.
  const KY_TEX_NAMES* names =
      bundle && entry->size >= sizeof(KY_TXB) && kyDataRelocate(bundle, entry->size) >= 0 ? kyTexBundleList(bundle)
                                                                                          : nullptr;
  const int32_t n = names ? kyTexBundleCount(bundle) : 0;
  texBuffer_ = n > 0 ? kyHeapAlloc(static_cast<uint32_t>(qxTexListSize(n)), 0) : nullptr;
  if (texBuffer_) {
    qxTexListInit(&texList_, n, texBuffer_);
    ticket_ = kyTexListLoad(texList_, names, nullptr, archive);
  }
  // A bundle without textures also lands here, because n of 0 allocates no buffer. The actor then
  // reads as released again.
  if (!texBuffer_ || ticket_ < 0) {
    kyDebugPrintf("CGameEffectObject: the effect's textures could not be loaded\n");
    DropTextures();
    flags_ &= kEffActorGently;
    return false;
  }
  task_.Start(this, [](void* self) { static_cast<CGameEffectObject*>(self)->WaitTextures(); }, kEffActorPriority);
  return true;
}

void CGameEffectObject::WaitTextures() {
  if (!kyRenderRequestDone(ticket_)) return;
  // The request is finished, so the ticket is cleared; a negative ticket means that nothing is
  // pending.
  ticket_ = -1;
  task_.End();
  if (!CreateFromArchives()) {
    // The textures are in but nothing uses them.
    flags_ |= kEffActorStarted;
    task_.Start(this, [](void* self) { static_cast<CGameEffectObject*>(self)->WaitTexturesGone(); },
                kEffActorPriority);
    ticket_ = kyTexListRelease(texList_);
  }
}

void CGameEffectObject::WaitLoadThenDrop() {
  // A load in progress cannot be called off here, so it is waited out before the list is released.
  if (ticket_ >= 0 && !kyRenderRequestDone(ticket_)) return;
  ticket_ = texList_ ? kyTexListRelease(texList_) : -1;
  // Called from within the running task, this only swaps the step; the next pass waits on the
  // release ticket.
  task_.Start(this, [](void* self) { static_cast<CGameEffectObject*>(self)->WaitTexturesGone(); }, kEffActorPriority);
}

void CGameEffectObject::WaitTexturesGone() {
  if (ticket_ >= 0 && !kyRenderRequestDone(ticket_)) return;
  ticket_ = -1;
  // The buffer is freed only after the render request is done with the list.
  DropTextures();
  flags_ &= kEffActorGently;
  task_.End();
}

void CGameEffectObject::DropTextures() {
  // The list was set up inside this buffer, so one free covers both and both pointers are cleared.
  kyHeapFree(texBuffer_);
  texBuffer_ = nullptr;
  texList_ = nullptr;
}

// The effect data's slot lies in the effect object's own work, behind the
// effect record, so that it lasts as long as the object that gives it back.
bool CGameEffectObject::CreateFromArchives() {
  // Rounds the end of the effect record up to the slot's alignment. With an end at 1004 and an
  // alignment of 8, (1004 + 7) & ~7 gives 1008.
  constexpr uint32_t slotAt = (sizeof(GM_EFF_WORK) + alignof(GM_RES_SLOT) - 1) & ~(alignof(GM_RES_SLOT) - 1);
  // Takes the larger of the usual spawn size and the space needed for the record plus the slot.
  constexpr uint32_t size = slotAt + sizeof(GM_RES_SLOT) > uint32_t(kGmEffSpawnSize) ? slotAt + sizeof(GM_RES_SLOT)
                                                                                     : uint32_t(kGmEffSpawnSize);
  GM_EFF_WORK* e = gmEffCreate(size, nullptr);
  if (e) {
    auto* slot = new (reinterpret_cast<uint8_t*>(e) + slotAt) GM_RES_SLOT{};
    gmObjAttachEffect(&e->inst, &e->obj, slot, 0, model_);
    // Missing effect data is the sign that attaching failed; the object already exists by then, so
    // it is marked for removal.
    if (!e->inst.effData) {
      e->obj.flags |= kGmObjKill;
      e = nullptr;
    }
  }
  if (!e) {
    kyDebugPrintf("CGameEffectObject: the effect archive holds no effect\n");
    flags_ &= kEffActorGently;
    return false;
  }
  // The effect takes the texture list over and gives it back at its end.
  e->inst.texList = texList_;
  e->inst.texBuf = texBuffer_;
  // Both pointers are cleared at the handover, so that DropTextures in the destructor does not
  // free what the effect now owns.
  texList_ = nullptr;
  texBuffer_ = nullptr;
  gmEffSetMode(e, kEffFileMode, kEffFileOptions);
  e->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  Bind(&e->obj);
  return true;
}

void CGameEffectObject::Bind(GM_OBJ_WORK* obj) {
  object_ = gmObjHandle(obj);
  kind_ = 0;
  value_ = 0;
  obj->flags |= kGmObjNoCull;
  // Rebuilding the flags also clears kEffActorStopped, which a previous effect may have left.
  flags_ = (flags_ & kEffActorGently) | kEffActorStarted | kEffActorReady;
}

void CGameEffectObject::Release() {
  if (!(flags_ & kEffActorReady)) {
    // Separates a spawn that made nothing, which is released on the spot, from a texture load,
    // whose running task has to finish the job.
    if (!(flags_ & kEffActorStarted) || !task_.Running()) {
      // Started but never ready (nothing was made): nothing to wait for.
      flags_ &= kEffActorGently;
      return;
    }
    // Textures still loading: they are given back once they are in.
    task_.Start(this, [](void* self) { static_cast<CGameEffectObject*>(self)->WaitLoadThenDrop(); },
                kEffActorPriority);
    return;
  }
  GM_OBJ_WORK* obj = Object();
  if (obj && !(flags_ & kEffActorStopped)) {
    if (flags_ & kEffActorGently) {
      // A gentle release only asks the effect to stop, while the other branch marks the object for
      // removal.
      gmObjEffectStop(obj);
      flags_ |= kEffActorStopped;
    } else {
      obj->flags |= kGmObjKillNext;
    }
  }
  // IsReleased turns true here, although the object itself may still be in the stage.
  flags_ &= ~(kEffActorReady | kEffActorStarted | kEffActorStopped);
  if (!(flags_ & kEffActorGently)) return;
  // Forgetting the handle keeps later calls and the destructor from removing the effect while it
  // plays out.
  object_ = GM_OBJ_HANDLE{};  // a stopped effect finishes on its own
}

void CGameEffectObject::Update() {
  if (IsReleased() || IsReady()) return;
  // Reached when the actor is started but not ready. After a failed respawn, object_ can still
  // name the previous effect, which is marked for removal here unless the actor is gentle.
  if (GM_OBJ_WORK* obj = Object(); obj && !(flags_ & kEffActorGently)) obj->flags |= kGmObjKillNext;
}

GM_OBJ_WORK* CGameEffectObject::Object() const { return gmObjGet(object_); }

GM_EFF_WORK* CGameEffectObject::Effect() const {
  // The cast holds because Bind is only ever given the object inside a GM_EFF_WORK.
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
  // Without an effect this is all zeros rather than the identity, so a caller can tell the two
  // apart.
  return e ? e->inst.quat : QX_QUATERNION{0.0f, 0.0f, 0.0f, 0.0f};
}

void CGameEffectObject::SetPosition(const GM_VEC3& v) {
  // Ignored when there is no live effect; the value is not kept for a later one.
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
  // The identity needs no override, so only the flag is cleared.
  if (gm::script::gmScriptIsIdentity(q)) {
    e->inst.flags &= ~kGmEffQuat;
    return;
  }
  e->inst.quat = q;
  e->inst.flags |= kGmEffQuat;
}

}  // namespace er::script
