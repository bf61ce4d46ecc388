// Effect and layout-animation instances: loading, readiness, drawing and the
// release at kill.
#include "game/objects/gmEffInst.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyEffect.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxTexture.h"
#include "ui/dmLayout.h"

namespace {
int gmEffInstTexReleaseDone(GM_EFF_INST* inst);
void gmKyaInstStart(GM_KYA_INST* inst);

// Only bytes 1 to 3 are compared, so the first byte may hold anything. The size is not looked at:
// the data must be at least four bytes long. Null data answers false.
bool effIsKye(const void* data) {
  const auto* b = static_cast<const uint8_t*>(data);
  return b && b[1] == 'K' && b[2] == 'Y' && b[3] == 'E';
}

// One reference of a shared slot less; true when it was the last (the
// caller releases the data then). Without a slot the caller owns the data.
bool effSlotLast(GM_RES_SLOT* slot) {
  // Example: with a count of 3 the slot goes to 2 and the caller must leave the data alone; with a
  // count of 1 the slot is emptied and the answer is true.
  if (!slot) return true;
  if ((slot->refs & kGmResCountMask) > 1) {
    slot->refs = uint16_t(slot->refs - 1);
    return false;
  }
  // The slot is emptied before the caller's release has finished, so a new load through it builds
  // afresh instead of sharing data that is going away. The caller must have kept its own pointer,
  // as the slot no longer has one.
  slot->data = nullptr;
  slot->size = 0;
  slot->refs = 0;
  return true;
}

// Sets the turn that makes an effect face along the object's direction. With 65536 units to a full
// turn, 0x3FFF is just under 90 degrees and the mirrored 0xBFFF just under 270. The axis is Y
// unless the instance asks for Z; kGmDispNoFacing leaves the identity.
void effQuatFacing(QX_QUATERNION* q, uint32_t f, uint32_t instFlags) {
  qxQuatIdentity(q);
  if (f & kGmDispNoFacing) return;
  const QX_ANGLE turn = (f & kGmDispMirrorX) ? 0xBFFF : 0x3FFF;
  if (instFlags & kGmEffFacingZ) {
    qxQuatFromAxisAngle(q, 0.0f, 0.0f, 1.0f, turn);
  } else {
    qxQuatFromAxisAngle(q, 0.0f, 1.0f, 0.0f, turn);
  }
}

// The effect's own time step for this frame, restored afterwards.
void effStep(GM_EFF_INST* inst, uint32_t* f) {
  // The time step is global to the effect library, so the old scale is kept and put back for the
  // effects stepped after this one. A held effect is still updated, but with a step of 0.
  const float before = kyEffectTimeScale();
  const float scale = (*f & kGmDispHeld) ? 0.0f : inst->timeScale * gmObjSys.timeStep;
  kyEffectSetTimeStep(scale, 60);
  kyEffectUpdate(inst->effect);
  // An effect whose records have all ended marks itself released; the
  // effect server collects it.
  if (inst->effect->recordCount < 0) {
    // The pointer is dropped here, in the middle of gmEffInstDraw, which therefore has to test it
    // again before it draws.
    inst->effect = nullptr;
    *f |= kGmDispEnded;
  }
  kyEffectSetTimeStep(before, 60);
}

// --- the object core's services ---

int effSvcKyaPoll(GM_OBJ_WORK* obj) {
  return gmKyaInstPoll(obj->kya);
}

// Answers 1 when at least one render request has to be waited for, 0 when there is none. The
// effect goes first because it draws with the texture list and the model released after it. A
// shared list or model only loses a reference and gives no ticket.
int effSvcReleaseStart(GM_OBJ_WORK* obj) {
  GM_EFF_INST* inst = obj->effect;
  if (inst->effect) {
    kyEffectRelease(inst->effect);
    inst->effect = nullptr;
  }
  bool wait = false;
  if (inst->texList && gmEffInstTexRelease(inst) >= 0) wait = true;
  if (inst->effModelFile && gmEffInstModelRelease(inst) >= 0) wait = true;
  return wait ? 1 : 0;
}

int effSvcReleaseDone(GM_OBJ_WORK* obj) {
  GM_EFF_INST* inst = obj->effect;
  if (inst->effect) {
    kyEffectRelease(inst->effect);
    inst->effect = nullptr;
  }
  // Both are asked before the results are combined, so a texture release still in progress does
  // not keep the finished model from being freed in the same poll.
  const int tex = gmEffInstTexReleaseDone(inst);
  const int model = gmEffInstModelReleaseDone(inst);
  return tex && model ? 1 : 0;
}

// Gives back the files the instance was built from. The flags recorded at load tell gmResGiveBack
// whether each one lies inside an archive, so they must stay unchanged until here. The effect is
// released before the data it was created from, and the cleared pointers keep a second call from
// giving anything back twice.
void effSvcDestroy(GM_OBJ_WORK* obj) {
  GM_EFF_INST* inst = obj->effect;
  if (inst->effect) kyEffectRelease(inst->effect);
  inst->effect = nullptr;
  if (inst->effData) gmResGiveBack(inst->effDataSlot, inst->effData, (inst->flags & kGmEffDataInArchive) != 0);
  if (inst->texArchive) {
    gmResGiveBack(inst->texArchiveSlot, inst->texArchive, (inst->flags & kGmEffTexArchiveInArchive) != 0);
  }
  if (inst->effModelFile) {
    gmResGiveBack(inst->effModelFileSlot, inst->effModelFile, (inst->flags & kGmEffModelFileInArchive) != 0);
  }
  inst->effData = inst->texArchive = inst->effModelFile = nullptr;
}

// Only a list loaded by the instance's own loader is released. One passed in through gmKyaInstInit
// is kept in inst->texList alone and stays with whoever supplied it.
int effSvcKyaReleaseStart(GM_OBJ_WORK* obj) {
  AO_TEX_LIST* l = &obj->kya->texLoader;
  if (!l->texList) return 0;  // nothing loaded or loading
  aoTexListRelease(l);
  return 1;
}

int effSvcKyaReleaseDone(GM_OBJ_WORK* obj) {
  return aoTexListIsReleased(&obj->kya->texLoader);
}

void effSvcKyaDestroy(GM_OBJ_WORK* obj) {
  if (obj->kya->layout) dmLayoutDestroy(obj->kya->layout);
  obj->kya->layout = nullptr;
}

}  // namespace

// --- effect instances ---

void gmObjAttachEffect(GM_EFF_INST* inst, GM_OBJ_WORK* obj, GM_RES_SLOT* slot, int32_t i, KY_ARCHIVE* archive) {
  // An instance passed in is used as it stands, so its fields must already be initialised. Without
  // one, the object's present instance is cleared and reused, or a new one is allocated and marked
  // as owned by the object. Clearing gives nothing back, so a reused instance must have been
  // released before.
  if (!inst) {
    if (obj->effect) {
      inst = obj->effect;
    } else {
      inst = static_cast<GM_EFF_INST*>(kyHeapAlloc(sizeof(GM_EFF_INST), 0));
      if (!inst) return;
      obj->flags |= kGmObjOwnsEffect;
    }
    std::memset(static_cast<void*>(inst), 0, sizeof(*inst));
    // Tickets count from 0, so the zero left by the memset would look like a real request; -1
    // stands for none.
    inst->texHandle = inst->modelHandle = -1;
  }
  obj->effect = inst;
  gmEffInstLoad(i, archive, inst, slot);
}

// Takes the effect data from an archive entry or, without an archive, from a filled slot, which
// then gains a reference. If neither yields data, inst->effect is not set here. timeScale, drawKey
// and quat are reset in any case, so callers set their own values afterwards.
void gmEffInstLoad(int32_t i, KY_ARCHIVE* archive, GM_EFF_INST* inst, GM_RES_SLOT* slot) {
  inst->timeScale = 1.0f;
  inst->drawKey = 0;
  inst->quat = {};
  void* data = nullptr;
  uint32_t size = 0;
  if (archive) {
    data = gmResArchiveEntry(slot, archive, i, &size);
    // Remembers the origin of the data, because gmResGiveBack is told it when the data is
    // returned.
    if (data) inst->flags |= kGmEffDataInArchive;
  } else if (slot && slot->data) {
    data = slot->data;
    size = slot->size;
    slot->refs = uint16_t(slot->refs + 1);
  }
  if (!data) return;
  if (!effIsKye(data)) {
    // Not effect data: the reference goes back and nothing is drawn.
    gmResGiveBack(slot, data, (inst->flags & kGmEffDataInArchive) != 0);
    inst->flags &= ~kGmEffDataInArchive;
    return;
  }
  kyDataRelocate(data, size);
  inst->effData = data;
  inst->effDataSlot = slot;
  inst->effect = kyEffectCreate(static_cast<const KY_EFFECT_DATA*>(data), 0, 0);
}

// Returns the ticket of the load, or -1 when there is nothing new to wait for. That covers both a
// failure and a slot already filled, which just gains a reference; slot->data tells the two apart.
// Without a slot, out is the only way to reach the new list, so the caller must pass it.
int32_t gmResLoadTexList(GM_RES_SLOT* slot, KY_ARCHIVE* archive, void** out) {
  if (out) *out = nullptr;
  if (slot && slot->data) {
    slot->refs = uint16_t(slot->refs + 1);
    return -1;
  }
  if (!archive || !gmKybUse(archive)) return -1;
  // Entry 0 of the archive holds the texture names; the textures themselves are then loaded from
  // the same archive.
  KY_ARCHIVE_ENTRY* entry = nullptr;
  auto* bundle = static_cast<KY_TXB*>(kyArchiveEntry(archive, 0, &entry));
  // A member is relocated on first use; one that refuses has no list.
  if (!bundle || entry->size < sizeof(KY_TXB) || kyDataRelocate(bundle, entry->size) < 0) return -1;
  const KY_TEX_NAMES* names = kyTexBundleList(bundle);
  if (!names) return -1;
  const int32_t n = kyTexBundleCount(bundle);
  void* buffer = kyHeapAlloc(uint32_t(qxTexListSize(n)), 0);
  if (!buffer) return -1;
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, n, buffer);
  const int32_t ticket = kyTexListLoad(list, names, nullptr, archive);
  // The slot is filled while the load is still running. A later caller may thus share a list whose
  // textures are not ready yet, and only the first caller has the ticket to wait on.
  if (slot) {
    slot->data = list;
    slot->size = uint32_t(qxTexListSize(n));
    slot->refs = 1;
  }
  if (out) *out = buffer;
  return ticket;
}

// Shares or builds a model under the same rules as gmResLoadTexList, but a slot is required
// because the built object is returned through it alone. A size of 0 means unknown and is looked
// up from the data.
int32_t gmResLoadEffModel(GM_RES_SLOT* slot, void* data, uint32_t size) {
  if (slot && slot->data) {
    slot->refs = uint16_t(slot->refs + 1);
    return -1;
  }
  if (!slot || !data) return -1;
  if (!size) size = gmResSizeOf(data);
  if (!size) {
    kyDebugPrintf("gmResLoadEffModel: a model file of unknown size is not read\n");
    return -1;
  }
  // The effect draws the model with its own texture list, so the model gets
  // none of its own.
  QX_OBJECT* record = nullptr;
  const int32_t ticket = kyModelLoad(&record, nullptr, nullptr, data, size, gmModelDefaults.buildFlagsA,
                                     gmModelDefaults.buildFlagsB, nullptr, nullptr);
  if (ticket < 0 || !record) return -1;
  slot->data = record;
  // The slot now refers to the built object and not to a file, so no file size is recorded.
  slot->size = 0;
  slot->refs = 1;
  return ticket;
}

void gmEffInstSetModel(GM_OBJ_WORK* obj, GM_RES_SLOT* slot, uint32_t size) {
  GM_EFF_INST* inst = obj->effect;
  if (!inst || !slot) return;
  // The return value is not used, since -1 can mean a shared model as well as a failure. Whether
  // the slot holds data afterwards decides.
  gmResLoadEffModel(slot, inst->effModelFile, size);
  if (!slot->data) return;
  inst->effModel = static_cast<QX_OBJECT*>(slot->data);
  inst->effModelSlot = slot;
  // The effect receives the draw key as it is now. gmEffInstLoad resets the key to 0, so a
  // different key has to be set after that call and before this one.
  if (inst->effect) kyEffectSetDraw(inst->effect, inst->effModel, inst->drawKey);
}

// Reports on releases, not on loading: 1 means no texture or model release is outstanding, which
// is also the answer when none was started.
int gmEffInstPoll(GM_EFF_INST* inst) {
  const int tex = gmEffInstTexReleaseDone(inst);
  const int model = gmEffInstModelReleaseDone(inst);
  return tex && model ? 1 : 0;
}

// Returns a ticket only when this was the last reference. A shared list is just forgotten, with -1
// for nothing to wait for. Otherwise texList and texBuf stay set until gmEffInstTexReleaseDone
// sees the request finished and frees the storage.
int32_t gmEffInstTexRelease(GM_EFF_INST* inst) {
  QX_TEXLIST* list = inst->texList;
  if (!list) return -1;
  if (!effSlotLast(inst->texSlot)) {
    inst->texList = nullptr;
    inst->texBuf = nullptr;
    inst->texSlot = nullptr;
    return -1;
  }
  // The list lies at the start of its storage.
  if (!inst->texBuf) inst->texBuf = list;
  inst->texSlot = nullptr;
  inst->texHandle = kyTexListRelease(list);
  inst->flags |= kGmEffTexReleasing;
  return inst->texHandle;
}

// Works like gmEffInstTexRelease, except that the model object is its own storage, so effModel
// itself is kept until gmEffInstModelReleaseDone frees it. The model file is not touched;
// effSvcDestroy gives it back.
int32_t gmEffInstModelRelease(GM_EFF_INST* inst) {
  QX_OBJECT* model = inst->effModel;
  if (!model) return -1;
  if (!effSlotLast(inst->effModelSlot)) {
    inst->effModel = nullptr;
    inst->effModelSlot = nullptr;
    return -1;
  }
  inst->effModelSlot = nullptr;
  inst->modelHandle = kyModelReleaseRequest(model);
  inst->flags |= kGmEffModelReleasing;
  return inst->modelHandle;
}

namespace {
int gmEffInstTexReleaseDone(GM_EFF_INST* inst) {
  if (!(inst->flags & kGmEffTexReleasing)) return 1;
  if (!kyRenderRequestDone(inst->texHandle)) return 0;
  // The storage may only go once the request is done, because the release still works on the list
  // until then. Clearing the flag afterwards makes further polls answer 1 without freeing again.
  kyHeapFree(inst->texBuf);
  inst->texBuf = nullptr;
  inst->texList = nullptr;
  inst->flags &= ~kGmEffTexReleasing;
  inst->texHandle = -1;
  return 1;
}
}  // namespace

int gmEffInstModelReleaseDone(GM_EFF_INST* inst) {
  if (!(inst->flags & kGmEffModelReleasing)) return 1;
  if (!kyRenderRequestDone(inst->modelHandle)) return 0;
  kyHeapFree(inst->effModel);
  inst->effModel = nullptr;
  inst->flags &= ~kGmEffModelReleasing;
  inst->modelHandle = -1;
  return 1;
}

void gmObjDrawEffect(GM_OBJ_WORK* obj, GM_EFF_INST* inst) {
  const GM_VEC3 pos = {obj->pos.x + obj->drawOffset.x, obj->pos.y + obj->drawOffset.y,
                       obj->pos.z + obj->drawOffset.z};
  // The sum wraps at 16 bits, which is a full turn: 0xF000 + 0x2000 gives 0x1000.
  const uint16_t angles[3] = {obj->angle[0], obj->angle[1], uint16_t(obj->angle[2] + obj->moveAngle)};
  gmEffInstDraw(angles, inst, &pos, &obj->scale, &obj->dispFlags);
}

void gmEffInstDraw(const uint16_t* angles, GM_EFF_INST* inst, const GM_VEC3* pos, const GM_VEC3* scale,
                   uint32_t* dispFlags) {
  // The flags are worked on in a copy and written back at the end. The return for a missing effect
  // skips that, so an end mark set by an earlier draw stays visible to the object.
  uint32_t f = dispFlags ? *dispFlags : 0;
  if (!inst->effect) return;
  // An effect without a record never plays: its end is the one its stop or
  // its idle time-out gave it, and it is kept.
  if (!(f & kGmDispHeld) && inst->effect->recordCount != 0) f &= ~kGmDispEnded;
  const bool raw = (f & kGmDispRawY) != 0;

  QX_QUATERNION qi, qf, qo, qfo;
  qxQuatRotationXYZ(&qi, inst->angle[0], inst->angle[1], inst->angle[2]);
  effQuatFacing(&qf, f, inst->flags);
  qxQuatIdentity(&qo);
  // Unless kGmDispRawY is set, Y is flipped for drawing. A flipped Y axis reverses turns about X
  // and Z but not about Y, so only those two angles are negated, along with the Y position below.
  if (angles && !(f & kGmDispNoRotate)) {
    const uint16_t ax = raw ? angles[0] : uint16_t(-angles[0]);
    const uint16_t az = raw ? angles[2] : uint16_t(-angles[2]);
    qxQuatRotationXYZ(&qo, ax, angles[1], az);
  }
  if (inst->flags & kGmEffQuat) qxQuatMultiply(&qo, &qo, &inst->quat);
  qxQuatMultiply(&qfo, &qf, &qo);

  QX_VECTOR p = {0.0f, 0.0f, 0.0f};
  if (pos) p = {pos->x, raw ? pos->y : -pos->y, pos->z};
  QX_VECTOR s = {1.0f, 1.0f, 1.0f};
  if (scale && !(f & kGmDispNoScale)) s = {scale->x, scale->y, scale->z};
  // Without kGmEffScaleAll the effect takes the X scale alone and the matrix stays unscaled: (2,
  // 3, 4) gives an effect scale of 2. With the flag the effect scale is 1 and the matrix takes 2,
  // 3 and 4.
  if (!(inst->flags & kGmEffScaleAll)) {
    inst->effect->scale = s.x;
    s = {1.0f, 1.0f, 1.0f};
  } else {
    inst->effect->scale = 1.0f;
  }

  KY_MATRIX m;
  qxMatrixIdentity(&m);
  // Here rotation and offset go to the effect itself and the matrix does not turn. The offset is
  // first rotated by the object's turn so that it follows the object. The position goes into the
  // matrix with kGmEffWorldTranslate, otherwise into the effect's own position; it must not go
  // into both.
  if (inst->flags & kGmEffWorld) {
    QX_QUATERNION q;
    qxQuatMultiply(&q, &qfo, &qi);
    kyEffectSetRotation(inst->effect, &q.x, (inst->flags & kGmEffRotCombine) ? 1 : 0);
    KY_MATRIX r;
    qxMatrixRotationQuat(&r, &qfo);
    QX_VECTOR o = {inst->offset.x, inst->offset.y, inst->offset.z};
    QX_VECTOR ro;
    qxVecTransformNormal(&ro, &r, &o);
    if (inst->flags & kGmEffWorldTranslate) {
      qxMatrixTranslate(&m, &m, p.x, p.y, p.z);
    } else {
      qxVecAdd(&ro, &ro, &p);
    }
    kyEffectSetPosition(inst->effect, ro.x, ro.y, ro.z, 1.0f);
    qxMatrixScale(&m, &m, s.x, s.y, s.z);
  } else {
    // The order matters, since translations, rotations and scales do not commute in general: the
    // object's placement comes first, then the instance's own offset and angles.
    qxMatrixTranslate(&m, &m, p.x, p.y, p.z);
    qxMatrixRotateQuat(&m, &m, &qfo);
    qxMatrixScale(&m, &m, s.x, s.y, s.z);
    qxMatrixTranslate(&m, &m, inst->offset.x, inst->offset.y, inst->offset.z);
    qxMatrixRotateQuat(&m, &m, &qi);
  }

  gmDrawSetCameraIdx(inst->camIndex, inst->camMode, inst->drawKey);
  const GM_CAMERA* cam = gmCameraGet(inst->camIndex);
  // The eye is given relative to the matrix's translation: a camera at z 50 and an effect at z 10
  // give 40. Without a camera the eye is taken to be at (0, 0, 50).
  const float eye[4] = {(cam ? cam->eye.x : 0.0f) - m.m[12], (cam ? cam->eye.y : 0.0f) - m.m[13],
                        (cam ? cam->eye.z : 50.0f) - m.m[14], 1.0f};
  kyEffectSetEye(eye);
  gmDrawPushMatrix(&m, inst->drawKey);
  // A frozen effect is not updated at all, while a hidden one still plays on and can end.
  if (!(f & kGmDispFrozen)) effStep(inst, &f);
  if (!(f & kGmDispHidden) && inst->effect) {
    // The effect's batches copy the game thread's current matrix.
    kyMatrixPush(&m);
    kyEffectDraw(inst->effect, inst->texList, inst->drawKey);
    if (inst->flags & kGmEffSecondDraw) {
      // The second copy is placed from m, so offset2 is applied in the effect's own space. The
      // draw matrix is replaced by a pop and a push, which leaves one level for the final pop.
      KY_MATRIX* m2 = kyMatrixCurrent();
      qxMatrixTranslate(m2, &m, inst->offset2.x, inst->offset2.y, inst->offset2.z);
      gmDrawPopMatrix(inst->drawKey);
      gmDrawPushMatrix(m2, inst->drawKey);
      kyEffectDraw(inst->effect, inst->texList, inst->drawKey);
    }
    kyMatrixPop();
  }
  gmDrawPopMatrix(inst->drawKey);
  if (dispFlags) *dispFlags = f;
}

// An effect that is still playing is not marked as ended here. Its end comes from effStep in a
// later gmEffInstDraw, so the object has to go on being drawn, and not frozen, until then.
void gmObjEffectStop(GM_OBJ_WORK* obj) {
  GM_EFF_INST* inst = obj->effect;
  if (!inst) return;
  if (inst->effect) kyEffectStop(inst->effect);
  // An instance with nothing to play (no effect, or one without a record)
  // and nothing else drawn on the object has ended once it is stopped: no
  // particle of it could fade out and report the end.
  if (gmEffNothingToPlay(obj)) obj->dispFlags |= kGmDispEnded;
}

// --- layout instances ---

void gmKyaInstInit(KY_ARCHIVE* archive, GM_KYA_INST* inst, int32_t i, QX_TEXLIST* texList, int32_t track,
                   int32_t createEx) {
  std::memset(static_cast<void*>(inst), 0, sizeof(*inst));
  inst->texLoader.job = -1;
  inst->speed = 1.0f;
  // 255 in every colour byte is the neutral multiplier; the added tint in colorB is neutral at the
  // 0 left by the memset.
  std::memset(inst->colorA, 255, sizeof(inst->colorA));
  if (!archive) return;
  inst->flags |= kGmKyaHasData;
  uint32_t size = 0;
  void* entry = gmResArchiveEntry(nullptr, archive, i, &size);
  // The layout file is relocated (and checked whole) on first use.
  if (!entry || kyDataRelocate(entry, size) < 0) {
    // The instance is left neither started nor loading, so gmKyaInstPoll goes on answering 0 for
    // it.
    inst->flags &= ~kGmKyaHasData;
    return;
  }
  inst->kyaData = static_cast<const DM_LAYOUT_FILE*>(entry);
  inst->flags |= kGmKyaStarted;
  inst->texList = texList;
  inst->track = track;
  inst->createEx = createEx;
  gmKyaInstStart(inst);
}

namespace {
// The texture list is handed to the layout library through a global, set just for the creation and
// cleared after it. inst->texList must therefore be in place before this call.
void gmKyaInstStart(GM_KYA_INST* inst) {
  dmLayoutTexList = inst->texList;
  inst->layout = inst->createEx ? dmLayoutCreateObjEx(inst->kyaData, inst->track, 0.0f, 0)
                                : dmLayoutCreate(inst->kyaData, inst->track, 0.0f);
  dmLayoutTexList = nullptr;
}
}  // namespace

// Answers 1 once the layout has been started. While textures load it waits for the loader, then
// takes over its list and creates the layout. Swapping the loading flag for the started flag makes
// sure this happens once.
int gmKyaInstPoll(GM_KYA_INST* inst) {
  if (!(inst->flags & kGmKyaTexLoading)) return (inst->flags & kGmKyaStarted) ? 1 : 0;
  if (!inst->texLoader.texList || !aoTexListIsLoaded(&inst->texLoader)) return 0;
  inst->texList = inst->texLoader.texList;
  inst->flags = (inst->flags & ~kGmKyaTexLoading) | kGmKyaStarted;
  gmKyaInstStart(inst);
  return 1;
}

void gmObjDrawKya(GM_OBJ_WORK* obj, GM_KYA_INST* inst) {
  const GM_VEC3 pos = {obj->pos.x + obj->drawOffset.x, obj->pos.y + obj->drawOffset.y,
                       obj->pos.z + obj->drawOffset.z};
  gmKyaInstDraw(obj->angle, &pos, inst, &obj->scale, &obj->dispFlags);
}

void gmKyaInstDraw(const uint16_t* angles, const GM_VEC3* pos, GM_KYA_INST* inst, const GM_VEC3* scale,
                   uint32_t* dispFlags) {
  uint32_t f = dispFlags ? *dispFlags : 0;
  // kGmDispHeld only preserves the end mark here; what stops a layout's time is kGmDispFrozen.
  if (!(f & kGmDispHeld)) f &= ~kGmDispEnded;
  dmLayoutTexList = inst->texList;
  // The stack may be full: only a level that was pushed is popped again.
  const int32_t depth = dmLayoutPoolsInfo().levelDepth;
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  const bool pushed = dmLayoutPoolsInfo().levelDepth > depth;
  if (pushed) {
    const bool at = pos && !(f & kGmDispNoTranslate);
    level->x = at ? pos->x : 0.0f;
    level->y = at ? pos->y : 0.0f;
    level->z = at ? pos->z : 0.0f;
    std::memcpy(&level->colourMul, inst->colorA, 4);
    std::memcpy(&level->tintAdd, inst->colorB, 4);
    level->posScaleX = level->posScaleY = 1.0f;
    const bool scaled = scale && !(f & kGmDispNoScale);
    level->sizeScaleX = scaled ? scale->x : 1.0f;
    level->sizeScaleY = scaled ? scale->y : 1.0f;
    // The factor is 360 / 65536, from angle units to degrees: 0x4000 becomes 90. Only the Z angle
    // is used, as the level has a single rotation.
    level->rotation = angles && !(f & kGmDispNoRotate) ? float(angles[2]) * 0.0054931640625f : 0.0f;
  }
  if (inst->layout && !(f & kGmDispFrozen)) {
    // After an advance both times are equal, so a difference means inst->time was set from outside
    // or by the loop below. The layout then jumps to that time and is evaluated there, without
    // advancing in this draw.
    if (inst->time != inst->layout->time) {
      dmLayoutSetTime(inst->layout, inst->time);
      dmLayoutEval(inst->layout);
    } else {
      dmLayoutAdvance(inst->layout, inst->speed * gmObjSys.timeStep);
      inst->time = inst->layout->time;
    }
    if (dmLayoutIsDone(inst->layout)) {
      // Only inst->time is rewound. The next draw that is not frozen sees the difference and jumps
      // to the start, so the last frame is still shown now. A looping layout also reports its end
      // on each pass.
      if (f & kGmDispLoop) inst->time = 0.0f;
      f |= kGmDispEnded;
    }
  }
  // Collecting has to happen before the pop, while the level with this instance's position,
  // colours and scale is still on the stack.
  if (inst->layout && !(f & kGmDispHidden)) dmLayoutCollect(inst->layout);
  if (pushed) dmLayoutPopMatrix();
  if (dispFlags) *dispFlags = f;
}

// Fills in the effect and layout entries and leaves the rest of the table alone. The release
// functions are built to run in the order start, done until it answers 1, then destroy.
void gmEffInstServicesFill(GM_OBJ_SERVICES* s) {
  s->kyaPoll = effSvcKyaPoll;
  s->effectReleaseStart = effSvcReleaseStart;
  s->effectReleaseDone = effSvcReleaseDone;
  s->kyaReleaseStart = effSvcKyaReleaseStart;
  s->kyaReleaseDone = effSvcKyaReleaseDone;
  s->effectDestroy = effSvcDestroy;
  s->kyaDestroy = effSvcKyaDestroy;
}
