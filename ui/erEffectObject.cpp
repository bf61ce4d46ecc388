#include "ui/erEffectObject.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyTexList.h"
#include "framework/kyThread.h"
#include "framework/kyTxb.h"
#include "ui/dmDeferred.h"
#include "ui/erDrawMatrix.h"

namespace er::script {

namespace {

bool hasTag(const void* p, const char* tag) {
  return std::memcmp(static_cast<const uint8_t*>(p) + 1, tag, 3) == 0;
}

// The effect data: the first "KYE" member of a relocated archive, or the
// block itself when it is "KYE" data.
const KY_EFFECT_DATA* effectData(const void* source) {
  if (!source) return nullptr;
  if (hasTag(source, "KYE")) return static_cast<const KY_EFFECT_DATA*>(source);
  const auto* archive = static_cast<const KY_ARCHIVE*>(source);
  if (archive->mark != '!' || !hasTag(source, "KYB")) return nullptr;
  for (uint32_t i = 0; i < archive->count; ++i) {
    KY_ARCHIVE_ENTRY* entry = nullptr;
    const void* data = kyArchiveEntry(archive, i, &entry);
    if (data && entry && entry->size >= sizeof(KY_EFFECT_DATA) && hasTag(data, "KYE"))
      return static_cast<const KY_EFFECT_DATA*>(data);
  }
  return nullptr;
}

// a / b, or a itself for a zero b.
float divideOrKeep(float a, float b) { return b != 0.0f ? a / b : a; }

// The eye of the calling thread brought into the effect's space: minus the
// position with the full transform, otherwise divided by the matrix's scale.
void eyeInEffectSpace(float out[4], const float eye[4], bool full, const QX_VECTOR& position,
                      const QX_MATRIX& transform) {
  if (full) {
    out[0] = eye[0] - position.x;
    out[1] = eye[1] - position.y;
    out[2] = eye[2] - position.z;
  } else {
    out[0] = divideOrKeep(eye[0], transform.m[0]);
    out[1] = divideOrKeep(eye[1], transform.m[5]);
    out[2] = divideOrKeep(eye[2], transform.m[10]);
  }
  out[3] = eye[3];
}

// The DRAW task of a game-thread Draw: a capture of the instance and
// everything the render thread draws it with. It reads only its own copy, as
// the object may be gone by the time the list is drawn.
struct EffectDrawCall {
  KY_EFFECT_CAPTURE* capture;
  QX_TEXLIST* texList;
  uint32_t drawA, drawB;
  uint32_t full;  // kErEffectFullTransform was set
  QX_VECTOR position;
  QX_MATRIX transform;

  void operator()() const {
    float saved[4], local[4];
    std::memcpy(saved, kyEffectView()->eye, sizeof saved);
    eyeInEffectSpace(local, saved, full != 0, position, transform);
    kyEffectSetEye(local);
    erMatrixPushMultiply(&transform);
    kyEffectDrawNow(capture, texList, drawA, drawB);
    kyMatrixPop();
    kyEffectSetEye(saved);
    kyDrawSortedFlush();
  }
};

}  // namespace

CEffectObject::CEffectObject() { qxMatrixIdentity(&m_transform); }

CEffectObject::~CEffectObject() = default;

bool CEffectObject::Build() {
  // A held object still owns its instance and textures.
  if (m_state & kErHeld) return false;
  const KY_EFFECT_DATA* data = effectData(source.effect);
  if (!data) return false;
  KY_EFFECT* instance = kyEffectCreate(data, source.user, source.order);
  if (!instance) return false;

  drawPriority = 0;
  m_drawA = source.drawA;
  m_drawB = source.drawB;
  position = {0.0f, 0.0f, 0.0f};
  scale = {1.0f, 1.0f, 1.0f};
  rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  m_lastRotation = rotation;
  m_data = data;
  m_instance = instance;
  m_fade = instance->fade;
  m_state &= ~(kErReady | kErEffectStop);
  ApplyTransform();

  m_texList = nullptr;
  m_texBuffer = nullptr;
  m_ticket = -1;
  if (source.texArchive) {
    const KY_TXB* bundle =
        source.bundle ? source.bundle : static_cast<const KY_TXB*>(kyArchiveEntry(source.texArchive, 0, nullptr));
    m_ticket = LoadTexList(kyTexBundleList(bundle), kyTexBundleCount(bundle), source.texArchive, "CEffectObject");
  } else {
    m_texList = source.texList;
  }
  if (m_ticket >= 0) {
    m_step = &CEffectObject::StepTextures;
    m_state |= kErHeld;
  } else {
    m_step = &CEffectObject::StepRunning;
    m_state |= kErHeld | kErReady;
  }
  return true;
}

void CEffectObject::ApplyTransform() {
  const bool full = (m_state & kErEffectFullTransform) != 0;
  if (m_instance) {
    m_instance->scale = 1.0f;
    // The instance carries the rotation itself unless the matrix does.
    const QX_QUATERNION want = full ? QX_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f} : rotation;
    if (std::memcmp(&want, &m_lastRotation, sizeof want) != 0) {
      QX_QUATERNION inverse;
      if (qxQuatInverse(&inverse, &m_lastRotation)) {
        QX_QUATERNION turn;
        qxQuatMultiply(&turn, &want, &inverse);
        kyEffectRotate(m_instance, &turn.x);
        m_lastRotation = want;
      }
    }
    if (full)
      kyEffectSetPosition(m_instance, 0.0f, 0.0f, 0.0f, 1.0f);
    else
      kyEffectSetPosition(m_instance, divideOrKeep(position.x, scale.x), divideOrKeep(position.y, scale.y),
                          divideOrKeep(position.z, scale.z), 1.0f);
  }
  if (full) {
    qxMatrixTranslation(&m_transform, position.x, position.y, position.z);
    qxMatrixRotateQuat(&m_transform, &m_transform, &rotation);
    qxMatrixScale(&m_transform, &m_transform, scale.x, scale.y, scale.z);
  } else {
    qxMatrixScaling(&m_transform, scale.x, scale.y, scale.z);
  }
}

// --- steps -----------------------------------------------------------------------

void CEffectObject::Update() { RunStep(); }

void CEffectObject::RunStep() {
  if (!(m_state & kErHeld) || !m_step) return;
  (this->*m_step)();
}

void CEffectObject::NoteReleased() {
  // The effect system frees a released instance when it collects and may
  // give the record to another effect: keep what the next instance needs
  // and never touch this one again.
  m_fade = m_instance->fade;
  m_instance = nullptr;
}

void CEffectObject::StepTextures() {
  if (!kyRenderRequestDone(m_ticket)) return;
  m_ticket = -1;
  m_step = &CEffectObject::StepRunning;
  m_state |= kErReady;
}

void CEffectObject::StepRunning() {
  if (!(m_state & kErReady)) return;
  if (m_state & kErEffectStop) {
    kyEffectStop(m_instance);
    m_step = &CEffectObject::StepStopped;
  }
  ApplyTransform();
  if (m_instance && !(m_state & kErPaused)) kyEffectUpdate(m_instance);
  if (m_instance && m_instance->recordCount < 0) {
    NoteReleased();
    m_state |= kErEffectStop;
    m_step = &CEffectObject::StepFinished;
  }
}

void CEffectObject::StepFinished() {
  if (m_instance && m_instance->recordCount >= 0) {
    m_state &= ~kErEffectStop;
    m_step = &CEffectObject::StepRunning;
  }
  StoppedWork();
}

void CEffectObject::StepStopped() { StoppedWork(); }

void CEffectObject::StoppedWork() {
  if (!(m_state & kErEffectStop) && (!m_instance || m_instance->recordCount < 0)) {
    if (m_instance) NoteReleased();
    if (KY_EFFECT* fresh = kyEffectCreate(m_data, source.user, source.order)) {
      fresh->fade = m_fade;
      m_instance = fresh;
      m_lastRotation = {0.0f, 0.0f, 0.0f, 1.0f};
      m_step = &CEffectObject::StepRunning;
    }
  }
  ApplyTransform();
  if (m_instance && !(m_state & kErPaused)) kyEffectUpdate(m_instance);
  if (m_instance && m_instance->recordCount < 0) NoteReleased();
}

void CEffectObject::StepReleasing() {
  if (!kyRenderRequestDone(m_ticket)) return;
  m_step = nullptr;
  EndRelease();
}

// --- parts -----------------------------------------------------------------------

void CEffectObject::Release() {
  if (!(m_state & kErReady)) return;
  m_state &= ~kErReady;
  if (m_instance) {
    kyEffectRelease(m_instance);
    m_instance = nullptr;
  }
  if (m_texBuffer) {
    m_ticket = kyTexListRelease(m_texList);
    m_step = &CEffectObject::StepReleasing;
  } else {
    m_texList = nullptr;
    m_step = nullptr;
    m_state &= ~kErHeld;
  }
}

void CEffectObject::Draw() {
  if (!(m_state & kErReady) || (m_state & kErHidden)) return;
  // The live instance belongs to the game thread: the render thread draws
  // only the captures that the object's DRAW tasks carry.
  if (kyIsRenderThread(0) || !m_instance) return;
  const bool full = (m_state & kErEffectFullTransform) != 0;
  if (m_state & kErEffectRecordAtOnce) {
    const float* eye = kyEffectView()->eye;
    float saved[4], local[4];
    std::memcpy(saved, eye, sizeof saved);
    eyeInEffectSpace(local, saved, full, position, m_transform);
    kyEffectSetEye(local);
    erDrawMatrixPush(drawKey, &m_transform);
    kyEffectDraw(m_instance, m_texList, drawKey);
    erDrawMatrixPop(drawKey);
    kyEffectSetEye(saved);
    return;
  }
  KY_EFFECT_CAPTURE* capture = kyEffectCapture(m_instance);
  if (!capture) return;  // nothing live, or no draw memory left
  dmDeferredCallPushTask(drawPriority,
                         EffectDrawCall{capture, m_texList, m_drawA, m_drawB, full ? 1u : 0u, position, m_transform});
}

// --- the effect with a model -----------------------------------------------------

CEffectModelObject::CEffectModelObject() = default;
CEffectModelObject::~CEffectModelObject() = default;

bool CEffectModelObject::Build(const void* effect, QX_TEXLIST* texList, void* modelImage, uint32_t modelSize) {
  if (!IsReleased()) return false;
  source = ErEffectSource{};
  source.effect = effect;
  source.texList = texList;
  const bool effectBuilt = CEffectObject::Build();
  m_model.source = ErModelSource{};
  m_model.source.image = modelImage;
  m_model.source.imageSize = modelSize;
  m_model.source.flagsA = 0x10300000;
  m_model.source.flagsB = 0;
  const bool modelBuilt = m_model.Build();
  givenModel = nullptr;
  m_bound = nullptr;
  m_binding = true;
  m_releaseModel = false;
  return effectBuilt && modelBuilt;
}

void CEffectModelObject::StepBind() {
  if (!CEffectObject::IsReady()) return;
  QX_OBJECT* model = givenModel ? givenModel : (m_model.IsReady() ? m_model.DeviceRecord() : nullptr);
  if (!model) return;
  m_bound = model;
  m_binding = false;
}

void CEffectModelObject::Update() {
  if ((State() & kErHeld) && m_binding) StepBind();
  RunStep();
  // A restarted effect is a new instance: it draws the bound model too.
  if (m_bound && Instance() && Instance()->model != m_bound) kyEffectSetDraw(Instance(), m_bound, drawKey);
  m_model.Update();
  // A model still loading when the release was asked is released once it is
  // ready: the object reports released only with its model released.
  if (m_releaseModel && m_model.IsReady()) m_model.Release();
  if (m_model.IsReleased()) m_releaseModel = false;
}

void CEffectModelObject::Release() {
  m_releaseModel = !m_model.IsReleased();
  m_model.Release();
  CEffectObject::Release();
  m_bound = nullptr;
}

bool CEffectModelObject::IsReleased() const { return CEffectObject::IsReleased() && m_model.IsReleased(); }

}  // namespace er::script
