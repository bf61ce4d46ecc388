// Model instances: the build, copies, animation binds (queued while the model
// builds) and the release.
#include "game/objects/gmModel.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyTxb.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

GM_MODEL_DEFAULTS gmModelDefaults;

namespace {

constexpr KY_MATRIX kModelIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// Table sizes of the motion controller a queued bind makes.
constexpr int32_t kModelQueuedMotionTable = 64;
constexpr int32_t kModelQueuedMatTable = 16;
constexpr uint32_t kModelBindArchiveBits = 0xFu * kGmModelTexAnimInArchive | 0xFu * kGmModelMotionInArchive;

// Bits 16-17 and 18-19 of flags A are the shader permutation's parallel and
// point light counts, numbers rather than switches: merged, a count the
// caller gives stands, else the system's does. Or-ed together, a caller
// that passes the stage's build flags (two parallel lights) would be drawn
// with three, which no build has shaders for.
constexpr uint32_t kModelLightCounts[] = {0x30000, 0xC0000};

uint32_t modelMergeA(uint32_t caller, uint32_t system) {
  for (uint32_t field : kModelLightCounts)
    if (caller & field) system &= ~field;
  return caller | system;
}

void modelFill(float* v, int n, float value) {
  for (int i = 0; i < n; ++i) v[i] = value;
}

// What every model record starts with, built or copied.
void modelCommonDefaults(GM_MODEL* m) {
  m->blend = 0.0f;
  m->poseWeight = 1.0f;
  modelFill(m->colorMul, 4, 1.0f);
  modelFill(m->colorMulPrev, 4, 1.0f);
  modelFill(m->motionSpeed, 2, 1.0f);
  m->localMatrix = kModelIdentity;
  m->postMatrix = kModelIdentity;
  m->blendStep = 0.25f;
  m->renderState = gmObjSys.renderStateDefault;
  m->buildHandle = -1;
  m->motionMissing = 0;
  m->motionMissingSlot = nullptr;
}

// gmModelInit's defaults before the file is taken; the caller's draw flags
// merged with the system's (modelMergeA) unless noDefaults.
void modelInitDefaults(GM_MODEL* m, uint32_t flagsA, uint32_t flagsB, int noDefaults) {
  modelCommonDefaults(m);
  m->drawKey = 0;
  m->drawMask = 0;
  m->drawFlagsA = noDefaults ? flagsA : modelMergeA(flagsA, gmModelDefaults.drawFlagsA);
  m->drawFlagsB = flagsB | (noDefaults ? 0 : gmModelDefaults.drawFlagsB);
  m->lightMask = 1;
  modelFill(m->baseColor, 4, 1.0f);
  modelFill(&m->matMul[0][0], 8, 1.0f);
  modelFill(&m->matMulPrev[0][0], 8, 1.0f);
  modelFill(&m->matAdd[0][0], 8, 0.0f);
  modelFill(&m->matAddPrev[0][0], 8, 0.0f);
  modelFill(&m->specAdd[0][0], 8, 0.0f);
  modelFill(&m->specAddPrev[0][0], 8, 0.0f);
  m->rampParam[0] = m->rampParamPrev[0] = 0.0f;
  m->rampParam[1] = m->rampParamPrev[1] = 1.0f;
  m->rampParam[2] = m->rampParamPrev[2] = 0.0f;
  modelFill(m->shadeColorA, 3, 1.0f);
  m->shadeValueA = 0.0f;
  gmModelFlashDefaults(m);
  m->setting[0] = gmModelDefaults.setting0;
  // Until a build is queued below, none will come.
  m->neverBuilt = 1;
}

// Queues the build of the held file; a file the loader refuses is given
// back at once, so the model simply stays unbuilt.
void modelBuild(GM_MODEL* m, const KY_TEX_NAMES* bundleNames, bool withBundle, KY_ARCHIVE* texArchive,
                uint32_t flagsA, uint32_t flagsB, int noDefaults) {
  const uint32_t a = noDefaults ? flagsA : modelMergeA(flagsA, gmModelDefaults.buildFlagsA);
  const uint32_t b = flagsB | (noDefaults ? 0 : gmModelDefaults.buildFlagsB);
  const KY_REQUEST_TICKET t =
      withBundle ? kyModelLoadEx(&m->modelObj, bundleNames, &m->texList, &m->texBuf, m->fileData, m->fileSize, a, b,
                                 nullptr, texArchive)
                 : kyModelLoad(&m->modelObj, &m->texList, &m->texBuf, m->fileData, m->fileSize, a, b, nullptr,
                               texArchive);
  if (t < 0) {
    gmResGiveBack(m->fileSlot, m->fileData, (m->flags & kGmModelFileInArchive) != 0);
    m->fileData = nullptr;
    m->fileSlot = nullptr;
    m->fileSize = 0;
    m->flags &= ~kGmModelFileInArchive;
    m->neverBuilt = 1;
    return;
  }
  m->neverBuilt = 0;
  m->buildHandle = t;
  // The model's draws ask for the shader permutations of its draw flags,
  // which differ from the build's once the stage's lights have changed the
  // build defaults: those are requested too, or the draws would find no
  // shader and show nothing. Requests run in order, so the last one done
  // means the build is done.
  if (m->modelObj && (m->drawFlagsA != a || m->drawFlagsB != b)) {
    const KY_REQUEST_TICKET s = kyModelRequest(m->modelObj, m->drawFlagsA, m->drawFlagsB);
    if (s >= 0) m->buildHandle = s;
  }
  m->flags = (m->flags | kGmModelBuilding) & ~kGmModelBuilt;
}

void modelGiveBackFile(GM_MODEL* m) {
  if (m->fileData) gmResGiveBack(m->fileSlot, m->fileData, (m->flags & kGmModelFileInArchive) != 0);
  m->fileData = nullptr;
  m->fileSlot = nullptr;
  m->fileSize = 0;
  m->flags &= ~kGmModelFileInArchive;
}

// Where a bind of one kind (motion bank or texture-animation slot) lands.
struct ModelBindTarget {
  void** data;
  uint32_t* size;
  GM_RES_SLOT** slot;
  GM_MODEL_BIND* queue;
};

ModelBindTarget modelBindTarget(GM_MODEL* m, bool motion, int32_t k) {
  if (motion) return {&m->motionData[k], &m->motionSize[k], &m->motionSlot[k], &m->motionQueue[k]};
  return {&m->texAnimData[k], &m->texAnimSize[k], &m->texAnimSlot[k], &m->texAnimQueue[k]};
}

void modelBind(bool motion, KY_ARCHIVE* archive, GM_MODEL* m, int32_t k, int32_t secondPose, GM_RES_SLOT* slot,
               const char* name, int32_t i, int32_t motionTable, int32_t matTable, bool keepTables = false) {
  if (!m || k < 0 || k >= kGmModelBanks) return;
  const ModelBindTarget t = modelBindTarget(m, motion, k);
  const uint32_t archiveBit = (motion ? kGmModelMotionInArchive : kGmModelTexAnimInArchive) << k;
  if (!(m->flags & kGmModelBuilt)) {
    // Applied by the poll that sees the build finish; a second bind to the
    // same bank replaces this one.
    m->flags |= motion ? kGmModelMotionQueued : kGmModelTexAnimQueued;
    GM_MODEL_BIND& q = *t.queue;
    q.pending = 1;
    q.secondPose = secondPose;
    q.slot = slot;
    std::memset(q.name, 0, sizeof(q.name));
    if (name) std::memcpy(q.name, name, strnlen(name, kGmModelBindNameMax));  // the memset ends it
    q.index = i;
    q.archive = archive;
    q.motionTable = keepTables ? motionTable : 0;
    q.matTable = keepTables ? matTable : 0;
    return;
  }
  if (archive && !gmKybUse(archive)) return;
  if (archive) m->flags |= archiveBit;
  void* data = nullptr;
  uint32_t size = 0;
  if (name && name[0]) {
    if (archive) data = gmResFile(slot, archive, name, &size);
    if (!data) {
      m->flags &= ~archiveBit;
      data = gmResFile(slot, nullptr, name, &size);
    }
  } else if (archive) {
    data = gmResArchiveEntry(slot, archive, i, &size);
    if (!data) m->flags &= ~archiveBit;
  } else if (slot && slot->data) {
    data = gmResFile(slot, nullptr, "", &size);
  }
  if (!data) {
    if (motion) m->motionMissingSlot = slot;
    return;
  }
  // An archive is relocated once, bounded by the size its slot or entry
  // keeps; one that is refused binds nothing and is given back.
  if (gmIsKyb(data, size) && kyArchiveRelocateAll(data, size) < 0) {
    gmResGiveBack(slot, data, (m->flags & archiveBit) != 0);
    m->flags &= ~archiveBit;
    return;
  }
  *t.data = data;
  *t.size = size;
  if (slot) *t.slot = slot;
  if (!m->motion) {
    m->motion = kyMotionCreate(m->modelObj, motionTable, matTable,
                               motion && secondPose ? kKyMotionTwoSlots : 0);
    if (!m->motion) return;
  }
  if (gmIsKyb(data, size)) {
    auto* files = static_cast<KY_ARCHIVE*>(data);
    if (motion) {
      kyMotionBindFiles(m->motion, k, files);
    } else {
      kyMatAnimSetList(m->motion, k, files);
    }
  } else if (motion) {
    kyMotionBindFile(m->motion, k, data, size);
  } else {
    kyMatAnimSet(m->motion, k, data, size);
  }
}

void modelApplyQueue(GM_MODEL* m, bool motion) {
  for (int32_t k = 0; k < kGmModelBanks; ++k) {
    GM_MODEL_BIND& queued = motion ? m->motionQueue[k] : m->texAnimQueue[k];
    if (!queued.pending) continue;
    queued.pending = 0;
    const GM_MODEL_BIND q = queued;  // the bind reads its own copy
    modelBind(motion, q.archive, m, k, q.secondPose, q.slot, q.name, q.index,
              q.motionTable > 0 ? q.motionTable : kModelQueuedMotionTable,
              q.matTable > 0 ? q.matTable : kModelQueuedMatTable);
  }
  m->flags &= ~(motion ? kGmModelMotionQueued : kGmModelTexAnimQueued);
}

void modelGiveBackBinds(GM_MODEL* m, bool motion) {
  for (int32_t k = 0; k < kGmModelBanks; ++k) {
    const ModelBindTarget t = modelBindTarget(m, motion, k);
    const uint32_t archiveBit = (motion ? kGmModelMotionInArchive : kGmModelTexAnimInArchive) << k;
    if (*t.data) gmResGiveBack(*t.slot, *t.data, (m->flags & archiveBit) != 0);
    *t.data = nullptr;
    *t.size = 0;
    *t.slot = nullptr;
    m->flags &= ~archiveBit;
  }
}

}  // namespace

void gmModelDefaultsReset() {
  gmModelDefaults = GM_MODEL_DEFAULTS{};
}

void gmModelInit(GM_MODEL* model, GM_RES_SLOT* slot, int32_t i, KY_ARCHIVE* archive, KY_ARCHIVE* texArchive,
                 uint32_t flagsA, uint32_t flagsB, int noDefaults) {
  modelInitDefaults(model, flagsA, flagsB, noDefaults);
  model->texAnimSpeed = 1.0f;
  model->poseStep = 0.25f;
  uint32_t size = 0;
  void* file = nullptr;
  if (archive) {
    file = gmResArchiveEntry(slot, archive, i, &size);
    if (file) model->flags |= kGmModelFileInArchive;
  } else if (slot && slot->data) {
    file = gmResFile(slot, nullptr, "", &size);
  }
  if (!file) return;
  model->fileData = file;
  model->fileSize = size;
  model->fileSlot = slot;
  if (texArchive && !gmKybUse(texArchive)) return;
  modelBuild(model, nullptr, false, texArchive, flagsA, flagsB, noDefaults);
}

void gmModelInitTxb(GM_MODEL* model, int32_t i, KY_ARCHIVE* archive, KY_ARCHIVE* texArchive, uint32_t flagsA,
                    uint32_t flagsB, void* txb, int noDefaults) {
  modelInitDefaults(model, flagsA, flagsB, noDefaults);
  uint32_t size = 0;
  void* file = gmResArchiveEntry(nullptr, archive, i, &size);
  if (!file) return;
  model->flags |= kGmModelFileInArchive;
  model->fileData = file;
  model->fileSize = size;
  if (texArchive && !gmKybUse(texArchive)) return;
  // The bundle is relocated once with the size its slot keeps (one that came
  // relocated inside its archive needs none); one that is neither gives no
  // texture names and no build.
  if (const uint32_t txbSize = gmResSizeOf(txb)) kyTexBundleRelocate(txb, txbSize);
  const KY_TEX_NAMES* names = kyTexBundleList(static_cast<const KY_TXB*>(txb));
  if (!names) {
    modelGiveBackFile(model);
    return;
  }
  modelBuild(model, names, true, texArchive, flagsA, flagsB, noDefaults);
}

void gmModelCopy(const GM_MODEL* src, GM_MODEL* dst) {
  *dst = *src;
  // The copy shares the built data and the draw values; it has no motion
  // controller, binds or callbacks of its own.
  dst->flags = src->flags & ~(kModelBindArchiveBits | kGmModelMotionQueued | kGmModelTexAnimQueued);
  dst->motion = nullptr;
  for (int k = 0; k < kGmModelBanks; ++k) {
    dst->motionData[k] = dst->texAnimData[k] = nullptr;
    dst->motionSize[k] = dst->texAnimSize[k] = 0;
    dst->motionSlot[k] = dst->texAnimSlot[k] = nullptr;
    dst->motionQueue[k] = GM_MODEL_BIND{};
    dst->texAnimQueue[k] = GM_MODEL_BIND{};
  }
  dst->motionId[0] = dst->motionId[1] = 0;
  dst->motionFrame[0] = dst->motionFrame[1] = 0.0f;
  dst->motionMissing = 0;
  dst->motionMissingSlot = nullptr;
  dst->texAnimIndex = 0;
  dst->texAnimFrame = 0.0f;
  dst->texAnimSpeed = 1.0f;
  dst->poseStep = 0.0f;
  dst->drawCb = nullptr;
  dst->drawCbArg = nullptr;
  dst->nodeCb = nullptr;
  dst->nodeCbArg = nullptr;
  dst->preDrawCb = nullptr;
  dst->preDrawArg = nullptr;
  dst->matCb = nullptr;
  dst->matCbArg = nullptr;
  dst->staticCb = nullptr;
  dst->staticCbArg = nullptr;
  modelCommonDefaults(dst);
  dst->buildSource = nullptr;
  if (!(src->flags & kGmModelBuilding)) return;
  // The source still builds: the device record and texture list are written
  // into the source's record when the render thread is done, so the copy
  // keeps the build's ticket and its source and takes them at its own poll.
  // The model file stays the source's to give back.
  dst->buildSource = src->buildSource ? src->buildSource : src;
  dst->buildHandle = src->buildHandle;
  dst->fileData = nullptr;
  dst->fileSlot = nullptr;
  dst->fileSize = 0;
  dst->flags &= ~kGmModelFileInArchive;
}

GM_MODEL* gmObjAttachModel(GM_MODEL* buffer, GM_OBJ_WORK* obj, const GM_MODEL* src) {
  GM_MODEL* rec = buffer;
  if (!rec) {
    if (obj->model && (obj->flags & kGmObjOwnsModel)) {
      rec = obj->model;
    } else {
      rec = static_cast<GM_MODEL*>(kyHeapAlloc(sizeof(GM_MODEL), 0));
      if (!rec) return nullptr;
      obj->flags |= kGmObjOwnsModel;
    }
    std::memset(static_cast<void*>(rec), 0, sizeof(GM_MODEL));
  }
  obj->flags |= kGmObjModelCopy;
  gmModelCopy(src, rec);
  obj->model = rec;
  return rec;
}

void gmObjDetachModel(GM_OBJ_WORK* obj) {
  if (obj->flags & kGmObjOwnsModel) kyHeapFree(obj->model);
  obj->flags &= ~(kGmObjOwnsModel | kGmObjModelCopy);
  obj->model = nullptr;
}

void gmModelLoadMotion(KY_ARCHIVE* archive, GM_MODEL* model, int32_t bank, int32_t secondPose, GM_RES_SLOT* slot,
                       const char* name, int32_t i, int32_t motionTable, int32_t matTable) {
  modelBind(true, archive, model, bank, secondPose, slot, name, i, motionTable, matTable);
}

void gmModelLoadMotionSized(KY_ARCHIVE* archive, GM_MODEL* model, int32_t bank, int32_t secondPose,
                            GM_RES_SLOT* slot, const char* name, int32_t i, int32_t motionTable, int32_t matTable) {
  modelBind(true, archive, model, bank, secondPose, slot, name, i, motionTable, matTable, true);
}

void gmModelLoadTexAnim(KY_ARCHIVE* archive, GM_MODEL* model, int32_t k, GM_RES_SLOT* slot, const char* name,
                        int32_t i, int32_t motionTable, int32_t matTable) {
  modelBind(false, archive, model, k, 0, slot, name, i, motionTable, matTable);
}

void gmModelLoadTexAnimSlot(int32_t i, GM_RES_SLOT* slot, GM_OBJ_WORK* obj, KY_ARCHIVE* archive) {
  gmModelLoadTexAnim(archive, obj->model, 0, slot, nullptr, i, kModelQueuedMotionTable, kModelQueuedMatTable);
}

int gmModelReady(GM_MODEL* model) {
  return gmModelPoll(model) || model->neverBuilt;
}

int gmModelPoll(GM_MODEL* model) {
  if (!(model->flags & kGmModelBuilding)) return (model->flags & kGmModelBuilt) ? 1 : 0;
  if (!kyRenderRequestDone(model->buildHandle)) return 0;
  if (const GM_MODEL* src = model->buildSource) {
    model->modelObj = src->modelObj;
    model->texList = src->texList;
    model->texBuf = src->texBuf;
    model->buildSource = nullptr;
  }
  model->flags = (model->flags | kGmModelBuilt) & ~kGmModelBuilding;
  model->buildHandle = -1;
  modelGiveBackFile(model);
  modelApplyQueue(model, true);
  modelApplyQueue(model, false);
  return 1;
}

void gmModelReleaseStart(GM_MODEL* model) {
  if (!model->modelObj) return;  // nothing was ever built
  model->buildHandle = model->texList ? kyModelRelease(model->modelObj, model->texList)
                                      : kyModelReleaseRequest(model->modelObj);
  model->flags |= kGmModelReleasing;
}

int gmModelReleaseData(GM_MODEL* model) {
  if (!(model->flags & (kGmModelBuilt | kGmModelReleasing))) return 1;
  if (!kyRenderRequestDone(model->buildHandle)) return 0;
  kyHeapFree(model->modelObj);
  kyHeapFree(model->texBuf);
  model->modelObj = nullptr;
  model->texBuf = nullptr;
  model->texList = nullptr;
  model->flags &= ~(kGmModelBuilt | kGmModelReleasing | kGmModelBuilding);
  model->buildHandle = -1;
  modelGiveBackFile(model);
  return 1;
}

void gmModelReleaseAnims(GM_MODEL* model) {
  kyMotionDestroy(model->motion);
  model->motion = nullptr;
  model->motionMissingSlot = nullptr;
  modelGiveBackBinds(model, true);
  modelGiveBackBinds(model, false);
}

void gmModelFlashDefaults(GM_MODEL* model) {
  model->flashOn = 0;
  modelFill(model->flashColor, 3, 1.0f);
  model->flashNear = 0.0f;
  model->flashFar = 0.0f;
}
