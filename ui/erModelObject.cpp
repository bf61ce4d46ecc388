#include "ui/erModelObject.h"

#include <cmath>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyThread.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "platform/plRegion.h"
#include "ui/dmDeferred.h"
#include "ui/erDrawMatrix.h"

namespace er::script {

namespace {

// One entry of a device record's object list. It lives in the framework
// heap (inside the data region) so that the 32-bit anchor word of node 0 can
// hold its position.
struct AnchorCell {
  CModelObject* object;
  uint32_t next;  // position of the next cell, 0 for none
};

QX_NODE* rootNode(const QX_OBJECT* record) {
  if (!record || record->nodeCount < 1 || !record->nodes) return nullptr;
  return record->nodes.get();
}

// A relocated "#KYB" archive (motion banks and material motions may come as one).
bool isArchive(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b[0] == '!' && std::memcmp(b + 1, "KYB", 3) == 0;
}

void advance(ErMotionPlay& p, bool holdEnd) {
  p.frame += p.speed;
  if (p.frame >= p.end) {
    if (holdEnd)
      p.frame = p.end;
    else
      p.frame -= p.end - p.loopStart - p.loopShift;
  }
}

// frame = f, then down by end − loop shift while past the end. A step that
// makes no progress (not positive, or lost in the float's precision) ends
// the walk instead of looping for ever.
void wrapFrame(ErMotionPlay& p, float f) {
  p.frame = f;
  const float step = p.end - p.loopShift;
  if (!(step > 0.0f)) return;
  while (p.frame > p.end) {
    const float next = p.frame - step;
    if (!(next < p.frame)) break;
    p.frame = next;
  }
}

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

CModelObject::CModelObject() { qxMatrixIdentity(&m_world); }

CModelObject::~CModelObject() = default;

bool CModelObject::OnRenderThread() const { return kyIsRenderThread(0) != 0; }

bool CModelObject::Build() {
  // A held object still owns its device record (or is waiting for it):
  // building again would lose it.
  if (m_state & kErHeld) return false;
  if (!source.image) return false;
  QX_OBJECT* object = nullptr;
  KY_TEX_NAMES* names = nullptr;
  if (kyModelParse(source.image, source.imageSize, &object, &names) < 0 || !object) return false;
  QX_OBJECT* record = nullptr;
  KY_REQUEST_TICKET ticket = kyModelCreate(&record, object, source.flagsA, source.flagsB);
  if (ticket < 0) return false;

  drawPriority = 0;
  translation = {0.0f, 0.0f, 0.0f};
  scale = {1.0f, 1.0f, 1.0f};
  rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  ComposeWorld();
  m_record = record;
  m_texList = nullptr;
  m_texBuffer = nullptr;

  if (names && source.texArchive) {
    // Requests run in order: when the textures are done, so is the record.
    const KY_REQUEST_TICKET t =
        LoadTexList(names, names->count > 0 ? names->count : 0, source.texArchive, "CModelObject");
    if (t >= 0) ticket = t;
  }
  m_ticket = ticket;
  m_step = &CModelObject::StepLoading;
  m_state = (m_state & ~kErReady) | kErHeld;
  return true;
}

void CModelObject::ComposeWorld() {
  qxMatrixScaling(&m_world, scale.x, scale.y, scale.z);
  qxMatrixRotateQuat(&m_world, &m_world, &rotation);
  qxMatrixTranslate(&m_world, &m_world, translation.x, translation.y, translation.z);
}

// --- steps -----------------------------------------------------------------------

void CModelObject::Update() {
  if (IsReleased() || !m_step) return;
  (this->*m_step)();
}

void CModelObject::StepLoading() {
  if (!kyRenderRequestDone(m_ticket)) return;
  m_ticket = -1;
  if (source.nodeMotion || source.materialMotion) m_motion = kyMotionCreateDefault(m_record, 0);
  if (m_motion && source.nodeMotion) {
    const int32_t bound = isArchive(source.nodeMotion)
                              ? kyMotionBindFiles(m_motion, 0, static_cast<const KY_ARCHIVE*>(source.nodeMotion))
                              : kyMotionBindFile(m_motion, 0, source.nodeMotion, source.nodeMotionSize);
    m_hasNodeMotion = bound > 0;
  }
  if (m_motion && source.materialMotion) {
    const int32_t set =
        isArchive(source.materialMotion)
            ? kyMatAnimSetList(m_motion, 0, static_cast<const KY_ARCHIVE*>(source.materialMotion))
            : kyMatAnimSet(m_motion, 0, source.materialMotion, source.materialMotionSize);
    m_hasMatMotion = set > 0 && kyMatAnimRecord(m_motion) != nullptr;
  }
  SetMotion(0);
  ListPush();
  m_step = &CModelObject::StepRunning;
  m_state |= kErReady;
}

void CModelObject::StepRunning() {
  if (!(m_state & kErReady) || (m_state & kErPaused)) return;
  ComposeWorld();
  if (!m_motion) return;
  const bool holdEnd = (m_state & kErModelHoldEnd) != 0;
  const bool evaluate = (m_state & kErModelRecordAtOnce) != 0;
  if (m_hasNodeMotion) {
    kyMotionSetFrame(m_motion, 0, m_nodePlay.frame);
    if (evaluate) kyMotionUpdate(m_motion, 0.0f, 1.0f);
    advance(m_nodePlay, holdEnd);
  }
  if (m_hasMatMotion) {
    kyMatAnimSetFrame(m_motion, m_matPlay.frame);
    if (evaluate) kyMatAnimEvaluate(m_motion);
    advance(m_matPlay, holdEnd);
  }
}

void CModelObject::StepReleasing() {
  if (!kyRenderRequestDone(m_ticket)) return;
  // The render thread is done with every list that drew the object: the
  // motion object and the list cell can go now, not earlier.
  kyMotionDestroy(m_motion);
  m_motion = nullptr;
  m_hasNodeMotion = m_hasMatMotion = false;
  ListRemove();
  EndRelease();
  kyHeapFree(m_record);
  m_record = nullptr;
  m_step = nullptr;
}

// --- parts -----------------------------------------------------------------------

void CModelObject::Release() {
  if (!(m_state & kErReady)) return;
  m_ticket = m_texBuffer ? kyModelRelease(m_record, m_texList) : kyModelReleaseRequest(m_record);
  m_step = &CModelObject::StepReleasing;
  m_state &= ~kErReady;
}

void CModelObject::Draw() {
  if (!(m_state & kErReady) || (m_state & kErHidden)) return;
  if (OnRenderThread()) {
    DrawNow(&m_world);
  } else if (m_state & kErModelRecordAtOnce) {
    DrawRecord();
  } else {
    DrawQueue();
  }
}

bool CModelObject::MaterialCallback(QX_DRAW_CONTEXT* context) { return qxMaterialCallbackDefault(context) != 0; }

// --- drawing ---------------------------------------------------------------------

void CModelObject::DrawNow(const QX_MATRIX* world) {
  erMatrixPushMultiply(world);
  const uint32_t a = source.flagsA, b = source.flagsB;
  if (m_hasNodeMotion) {
    kyMotionUpdate(m_motion, 0.0f, 1.0f);
    if (m_hasMatMotion)
      kyDrawMotionModelMatNow(m_motion, m_texList, a, b, MaterialDispatch);
    else
      kyDrawMotionModelNow(m_motion, m_texList, a, b, MaterialDispatch);
  } else if (m_hasMatMotion) {
    kyDrawMotionModelMatNow(m_motion, m_texList, a, b, MaterialDispatch);
  } else {
    kyDrawModelNow(m_record, m_texList, a, b, MaterialDispatch);
  }
  kyMatrixPop();
}

void CModelObject::DrawRecord() {
  erMatrixPushMultiply(&m_world);
  const uint32_t a = source.flagsA, b = source.flagsB;
  if (m_hasNodeMotion && m_hasMatMotion)
    kyDrawMotionModelMat(drawKey, m_motion, m_texList, a, b, MaterialDispatch);
  else if (m_hasNodeMotion)
    kyDrawMotionModel(drawKey, m_motion, m_texList, a, b, MaterialDispatch);
  else if (m_hasMatMotion)
    kyDrawMotionModelMat(drawKey, m_motion, m_texList, a, b, MaterialDispatch);
  else
    kyDrawPushModel(drawKey, m_record, m_texList, a, b, MaterialDispatch);
  kyMatrixPop();
}

void CModelObject::DrawQueue() {
  // The call runs on the render thread with a copy of the world matrix (and
  // of the subclass's state) made now, so the game thread may move on.
  struct DrawCall {
    RenderCopy copy;
    void operator()() const {
      copy.object->BeginRenderCopy(&copy);
      copy.object->DrawNow(&copy.world);
    }
  };
  DrawCall call{};
  call.copy.object = this;
  call.copy.world = m_world;
  FillRenderCopy(&call.copy);
  dmDeferredCallPushTask(drawPriority, call);
}

// --- the record's object list and the dispatcher ---------------------------------

void CModelObject::ListPush() {
  QX_NODE* root = rootNode(m_record);
  if (!root) return;
  auto* cell = static_cast<AnchorCell*>(kyHeapAlloc(sizeof(AnchorCell), 0));
  if (!cell) return;
  cell->object = this;
  // The record is this object's own, so the list starts with it alone; the
  // word copied from the file is not trusted as a link.
  cell->next = 0;
  root->runtimeAnchor = plRegionPos(cell);
  m_anchorCell = cell;
}

void CModelObject::ListRemove() {
  if (!m_anchorCell) return;
  if (QX_NODE* root = rootNode(m_record)) root->runtimeAnchor = 0;
  kyHeapFree(m_anchorCell);
  m_anchorCell = nullptr;
}

int32_t CModelObject::MaterialDispatch(QX_DRAW_CONTEXT* context) {
  QX_NODE* root = context ? rootNode(context->object) : nullptr;
  if (!root || root->runtimeAnchor == 0) return 1;
  const uint32_t head = root->runtimeAnchor;
  auto* cell = static_cast<AnchorCell*>(plRegionAt(head));
  root->runtimeAnchor = cell->next;
  const bool draw = cell->object->MaterialCallback(context);
  root->runtimeAnchor = head;
  return draw ? 1 : 0;
}

// --- motions ---------------------------------------------------------------------

void CModelObject::SetMotion(int32_t index) {
  if (!m_motion) return;
  if (m_hasNodeMotion && kyMotionSet(m_motion, 0, index)) {
    const float first = kyMotionFirstFrame(m_motion, index);
    m_nodePlay = {first, first, kyMotionLastFrame(m_motion, index), 0.0f, 1.0f};
  }
  if (m_hasMatMotion) {
    const float first = kyMatAnimFirstFrame(m_motion);
    m_matPlay = {first, first, kyMatAnimLastFrame(m_motion), 0.0f, 1.0f};
  }
}

void CModelObject::SetFrame(float f) {
  if (m_hasNodeMotion) wrapFrame(m_nodePlay, f);
  if (m_hasMatMotion) wrapFrame(m_matPlay, f);
}

bool CModelObject::IsMotionDone() const {
  if (!(m_state & kErReady) || !m_motion) return true;
  const bool nodeRuns = m_hasNodeMotion && m_nodePlay.end > m_nodePlay.frame;
  const bool matRuns = m_hasMatMotion && m_matPlay.end > m_matPlay.frame;
  return !nodeRuns && !matRuns;
}

// --- nodes -----------------------------------------------------------------------

ErNodeTransform CModelObject::NodeTransform(int32_t node) const {
  ErNodeTransform out{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  if (!(m_state & kErReady) || !m_record || node < 0 || node >= m_record->nodeCount) return out;
  QX_MATRIX m;
  if (m_hasNodeMotion)
    qxObjectCalcNodeMatrixTRS(&m, m_record, node, m_motion->finalPose, nullptr);
  else
    qxObjectCalcNodeMatrix(&m, m_record, node, nullptr);
  out.translation[0] = m.m[12];
  out.translation[1] = m.m[13];
  out.translation[2] = m.m[14];
  for (int i = 0; i < 3; ++i) {
    float& a = m.m[i];
    float& b = m.m[i + 4];
    float& c = m.m[i + 8];
    const float length = std::sqrt(a * a + b * b + c * c);
    out.scale[i] = length;
    // A zero scale leaves its triple as it is instead of filling it with NaN.
    if (length != 0.0f) {
      a /= length;
      b /= length;
      c /= length;
    }
  }
  qxQuatFromMatrix(&out.rotation, &m);
  return out;
}

QX_VECTOR CModelObject::NodeTranslation(int32_t node) const {
  if (!(m_state & kErReady) || !m_record || node < 0 || node >= m_record->nodeCount) return {0.0f, 0.0f, 0.0f};
  if (m_hasNodeMotion) return m_motion->finalPose[node].translation;
  const QX_NODE& n = m_record->nodes.get()[node];
  return {n.translation[0], n.translation[1], n.translation[2]};
}

QX_VECTOR CModelObject::NodeScale(int32_t node) const {
  if (!(m_state & kErReady) || !m_record || node < 0 || node >= m_record->nodeCount) return {0.0f, 0.0f, 0.0f};
  if (m_hasNodeMotion) return m_motion->finalPose[node].scale;
  const QX_NODE& n = m_record->nodes.get()[node];
  return {n.scale[0], n.scale[1], n.scale[2]};
}

QX_QUATERNION CModelObject::NodeRotation(int32_t node) const {
  QX_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
  if (!(m_state & kErReady) || !m_record || node < 0 || node >= m_record->nodeCount) return q;
  if (m_hasNodeMotion) return m_motion->finalPose[node].rotation;
  const QX_NODE& n = m_record->nodes.get()[node];
  qxQuatRotationZXY(&q, n.rotation[0], n.rotation[1], n.rotation[2]);
  return q;
}

int32_t CModelObject::FindNode(const char* name) const {
  if (!(m_state & kErReady) || !m_record) return -1;
  return erModelFindNode(source.image, source.imageSize, m_record->nodeCount, name);
}

int32_t erModelFindNode(const void* image, uint32_t size, int32_t nodeCount, const char* name) {
  if (!name || !image || size < sizeof(QZ_FILE_HEADER)) return -1;
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (std::memcmp(bytes, kQzifMagic, 4) != 0) return -1;
  // The chunk walk of the model reader: the chunk list starts at the data
  // base, a chunk's record lies at the data base plus its record word, and
  // the next chunk follows the payload. The reader checked all of it when
  // the file was parsed; the bounds are kept anyway.
  const auto& header = *reinterpret_cast<const QZ_FILE_HEADER*>(bytes);
  const uint64_t base = header.dataBase;
  uint64_t at = base;
  const uint8_t* table = nullptr;
  for (int32_t i = 0; i < header.chunkCount; ++i) {
    if (at + sizeof(QZ_CHUNK_HEAD) > size) return -1;
    const uint8_t* chunk = bytes + at;
    if (std::memcmp(chunk, kQzChunkEnd, 4) == 0) return -1;
    const uint32_t payload = load32(chunk + 4);
    if (at + sizeof(QZ_CHUNK_HEAD) + payload > size) return -1;
    if (std::memcmp(chunk, kQzChunkNodeNames, 4) == 0) {
      if (payload < kQzRecordWordBytes) return -1;
      const uint64_t record = base + load32(chunk + sizeof(QZ_CHUNK_HEAD));
      if (record + sizeof(QZ_NODE_NAMES) > size) return -1;
      table = bytes + record;
      break;
    }
    at += sizeof(QZ_CHUNK_HEAD) + uint64_t(payload);
  }
  if (!table) return -1;
  const auto* names = reinterpret_cast<const QZ_NODE_NAMES*>(table);
  if (names->count <= 0) return -1;
  const uint32_t start = plRegionPos(bytes);
  const uint64_t entriesAt = uint64_t(names->entries.pos) - start;
  if (names->entries.pos < start || entriesAt + uint64_t(names->count) * sizeof(QZ_NODE_NAME) > size) return -1;
  const QZ_NODE_NAME* entries = names->entries.get();
  for (int32_t i = 0; i < names->count; ++i) {
    const uint32_t pos = entries[i].name.pos;
    if (pos < start || pos - start >= size) continue;
    const uint32_t at2 = pos - start;
    const char* s = reinterpret_cast<const char*>(bytes + at2);
    const size_t room = size - at2;
    const size_t length = std::strlen(name);
    if (length < room && std::memcmp(s, name, length + 1) == 0) {
      const int32_t node = entries[i].node;
      return node >= 0 && node < nodeCount ? node : -1;
    }
  }
  return -1;
}

}  // namespace er::script
