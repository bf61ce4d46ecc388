/*
 * Builds a character model from data the caller keeps and puts it in the stage as a game object
 * that points at this actor's model_. One task drives the slow parts by calling whatever step
 * wait_ names: WaitBuilt, then WaitShown, or WaitGone after a release. In flags_, kCharBuilt lasts
 * from the start of a build until the model is given back, and kCharReady from the making of the
 * object until Release. Because the object borrows model_, Release waits for the object to go
 * before it releases the model.
 */
#include "script/game/erCharacterObject.h"

#include <cmath>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "script/engine/erServiceFile.h"
#include "script/game/gmScriptObjWords.h"
#include "ui/erModelObject.h"

namespace er::script {

namespace {

constexpr uint32_t kCharDispShowBits = kGmDispHeld | kGmDispHidden;
// Model flag bits the character's model carries once bound.
constexpr uint32_t kCharModelOff = 0x2000;
constexpr uint32_t kCharModelOn = 0x8000;
constexpr int32_t kCharMotionTable = 64;
constexpr int32_t kCharMatTable = 16;

// A borrowed slot over data the caller keeps: the model layer never frees it.
GM_RES_SLOT borrowed(const void* data, uint32_t size) {
  return GM_RES_SLOT{const_cast<void*>(data), size, static_cast<uint16_t>(kGmResInArchive | 1)};
}

}  // namespace

CCharacterObject::CCharacterObject() = default;

CCharacterObject::~CCharacterObject() {
  // The task's steps run on this actor, so it has to stop before anything they use is taken apart.
  EndTask();
  // The object must not keep drawing a model that goes with this actor.
  if (GM_OBJ_WORK* obj = Object()) {
    obj->model = nullptr;
    obj->flags |= kGmObjKill;
  }
  // An owner that did not wait for the release: the device objects are
  // given back when no request is pending (the render thread may still write
  // a record it is building, which is then left to it).
  if (model_.flags & (kGmModelBuilt | kGmModelBuilding)) {
    gmModelReleaseAnims(&model_);
    if (model_.buildHandle < 0 || kyRenderRequestDone(model_.buildHandle)) {
      if (model_.modelObj && !(model_.flags & kGmModelReleasing)) kyModelReleaseRequest(model_.modelObj);
    }
  }
}

void CCharacterObject::Setup(const Source& source, uint32_t bits) {
  source_ = source;
  // Replaces just the two build options; Build reads them from flags_ and sets the remaining state
  // bits itself.
  flags_ = (flags_ & ~(kCharOption | kCharOutline)) | (bits & (kCharOption | kCharOutline));
  Build();
}

void CCharacterObject::Build() {
  if (!source_.model) return;
  const void* file = source_.model;
  uint32_t size = source_.modelSize;
  if (erIsRelocatedArchive(file)) {
    KY_ARCHIVE_ENTRY* member = nullptr;
    file = kyArchiveEntry(static_cast<const KY_ARCHIVE*>(file), 0, &member);
    // An archive's model takes its size from entry 0, so source_.modelSize counts only for a plain
    // model file.
    size = member ? member->size : 0;
  }
  modelSlot_ = borrowed(file, size);
  motionSlot_ = borrowed(source_.motion, source_.motionSize);
  texAnimSlot_ = borrowed(source_.texAnim, source_.texAnimSize);
  // Clears the flags of an earlier build, so that the test after gmModelInit sees only what this
  // build set.
  std::memset(static_cast<void*>(&model_), 0, sizeof model_);
  failed_ = false;
  if (file) {
    gmModelInit(&model_, &modelSlot_, 0, nullptr, source_.textures, source_.flagsA, source_.flagsB,
                (flags_ & kCharOption) ? 1 : 0);
  }
  // Catches both a missing file, where gmModelInit was not called, and an init that started
  // nothing. kCharBuilt stays clear, so the actor reads as released as well as failed.
  if (!(model_.flags & (kGmModelBuilding | kGmModelBuilt))) {
    kyDebugPrintf("CCharacterObject: the model could not be built\n");
    failed_ = true;
    flags_ &= kCharOption | kCharOutline;
    return;
  }
  if ((flags_ & kCharOutline) && model_.modelObj) {
    kyModelRequest(model_.modelObj, kCharOutlineA, kCharOutlineB);
    model_.flags |= kGmModelOutline;
  }
  if (source_.motion)
    gmModelLoadMotion(nullptr, &model_, 0, 0, &motionSlot_, nullptr, 0, kCharMotionTable, kCharMatTable);
  if (source_.texAnim)
    gmModelLoadTexAnim(nullptr, &model_, 0, &texAnimSlot_, nullptr, 0, kCharMotionTable, kCharMatTable);
  rotation_ = QX_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f};
  // Drops the ready, hold and keep bits of an earlier use: 0x4E, for example, becomes 0x41, which
  // is the option bit plus kCharBuilt.
  flags_ = kCharBuilt | (flags_ & (kCharOption | kCharOutline));
  StartTask(&CCharacterObject::WaitBuilt);
}

// --- waiting task ----------------------------------------------------------------

void CCharacterObject::StartTask(Wait wait) {
  wait_ = wait;
  // The task gets one fixed step that calls through wait_. A wait method can therefore move on to
  // the next by changing wait_ alone, and starting again while the task runs merely redirects it.
  task_.Start(this, [](void* actor) { static_cast<CCharacterObject*>(actor)->RunWait(); }, kCharPriority);
}

void CCharacterObject::RunWait() {
  if (Wait w = wait_) (this->*w)();
}

void CCharacterObject::EndTask() {
  task_.End();
  wait_ = nullptr;
}

void CCharacterObject::WaitBuilt() {
  // Polled once a frame until the model is complete; the object is not made before that, so it
  // never draws a half-built model.
  if (!gmModelPoll(&model_)) return;
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, 0.0f, 0.0f, sizeof(ER_CHARACTER_WORK), kCharPriority);
  if (!so) return;  // asked again next frame
  GM_OBJ_WORK* obj = &so->obj;
  object_ = gmObjHandle(obj);
  obj->owner = GM_OBJ_HANDLE{};
  obj->flags |= kGmObjNoCull | kGmObjModelCopy;
  // The object starts both held and hidden, and WaitShown lifts these bits on the next pass, after
  // motion 0 and texture animation 0 have been set.
  obj->dispFlags |= kGmDispRenderState | kCharDispShowBits;
  model_.flags = (model_.flags & ~kCharModelOff) | kCharModelOn;
  obj->model = &model_;
  if (source_.motion) gmObjSetMotion(obj, 0);
  if (source_.texAnim) gmObjSetTexAnim(obj, 0);
  flags_ |= kCharReady;
  wait_ = &CCharacterObject::WaitShown;
}

void CCharacterObject::WaitShown() {
  if (GM_OBJ_WORK* obj = Object()) {
    uint32_t clear = kCharDispShowBits;
    // Wishes made through SetShown or SetRunning before this pass are honoured here. With only
    // kCharKeepHidden set, clear goes from 0x30 to 0x10, so the object runs but stays hidden.
    if (flags_ & kCharKeepHeld) clear &= ~kGmDispHeld;
    if (flags_ & kCharKeepHidden) clear &= ~kGmDispHidden;
    obj->dispFlags &= ~clear;
  }
  EndTask();
}

// The object gives nothing back (the model is this actor's): once it is
// gone, the model is released here.
void CCharacterObject::WaitGone() {
  // The object still points at model_ while its handle resolves, so nothing is released until it
  // is gone.
  if (Object()) return;
  if (model_.flags & (kGmModelBuilt | kGmModelBuilding)) {
    if (!(model_.flags & kGmModelReleasing)) {
      // A model still being built is polled to completion first; its release starts only after
      // that. kGmModelReleasing keeps later passes from starting the release again.
      if (!(model_.flags & kGmModelBuilt) && !gmModelPoll(&model_)) return;
      gmModelReleaseAnims(&model_);
      gmModelReleaseStart(&model_);
    }
    // Repeated each frame until the data is given back; only then does kCharBuilt drop and
    // IsReleased turn true.
    if (!gmModelReleaseData(&model_)) return;
  }
  flags_ &= ~kCharBuilt;
  EndTask();
}

void CCharacterObject::Release() {
  if (!(flags_ & kCharBuilt)) return;
  if (GM_OBJ_WORK* obj = Object()) obj->flags |= kGmObjKillNext;
  flags_ &= ~kCharReady;
  // Takes over from a pending WaitBuilt, so a release during the build makes no object. If the
  // object is already gone, WaitGone goes straight on to the model.
  StartTask(&CCharacterObject::WaitGone);
}

// --- the result screen's character ------------------------------------------------

void CCharacterObject::Build(const void* model, const void* textures) {
  auto* archive = static_cast<KY_ARCHIVE*>(const_cast<void*>(textures));
  if (!model || !archive) return;
  uint32_t size = 0;
  KY_ARCHIVE_ENTRY* member = nullptr;
  // The archive is searched by data address, up to the first index without an entry, to learn the
  // size of the model.
  for (uint32_t i = 0; kyArchiveEntry(archive, i, &member); ++i)
    if (member->data.get() == model) size = member->size;
  // A size of zero is accepted for an archive, since the other Build takes the size from its entry
  // 0.
  if (!size && !erIsRelocatedArchive(model)) {
    kyDebugPrintf("CCharacterObject: the model is not a member of its texture archive\n");
    return;
  }
  Source s;
  s.model = model;
  s.modelSize = size;
  s.textures = archive;
  Setup(s, 0);
}

void CCharacterObject::Place(float x, float y, float z, float scale) {
  if (GM_OBJ_WORK* obj = Object()) {
    obj->pos = GM_VEC3{x, y, z};
    obj->scale = GM_VEC3{scale, scale, scale};
  }
}

void CCharacterObject::ApplyRotation(uint16_t angle, float ax, float ay, float az) {
  const float len = std::sqrt(ax * ax + ay * ay + az * az);
  // A full turn is 65536 units, and a quaternion needs half the angle. For angle 16384 about the y
  // axis, half is pi/4 and the result is about (0, 0.707, 0, 0.707).
  const float half = static_cast<float>(angle) * 3.14159265f / 65536.0f;
  // Dividing by the length lets callers pass an axis that is not normalized; a zero axis skips the
  // division.
  const float s = len > 0.0f ? std::sin(half) / len : 0.0f;
  SetRotation(QX_QUATERNION{ax * s, ay * s, az * s, std::cos(half)});
}

void CCharacterObject::SetShown(bool shown) {
  if (GM_OBJ_WORK* obj = Object()) obj->dispFlags = shown ? obj->dispFlags & ~kGmDispHidden : obj->dispFlags | kGmDispHidden;
  // The flag is kept even without an object, so that a call made during the build takes effect in
  // WaitShown.
  SetFlags(kCharKeepHidden, !shown);
}

void CCharacterObject::SetRunning(bool running) {
  if (GM_OBJ_WORK* obj = Object()) obj->dispFlags = running ? obj->dispFlags & ~kGmDispHeld : obj->dispFlags | kGmDispHeld;
  SetFlags(kCharKeepHeld, !running);
}

bool CCharacterObject::Shown() const {
  // A character whose object is not yet made, or already gone, counts as not shown.
  const GM_OBJ_WORK* obj = Object();
  return obj && !(obj->dispFlags & kGmDispHidden);
}

bool CCharacterObject::Running() const {
  const GM_OBJ_WORK* obj = Object();
  return obj && !(obj->dispFlags & kGmDispHeld);
}

// --- nodes -------------------------------------------------------------------------

int32_t CCharacterObject::FindNode(const char* name) const {
  if (!IsReady() || !model_.modelObj) return -1;
  // Names are looked up in the model file itself, which is why the caller's data must outlive the
  // build.
  return erModelFindNode(modelSlot_.data, modelSlot_.size, model_.modelObj->nodeCount, name);
}

bool CCharacterObject::HasPose() const { return IsReady() && model_.motion && model_.motion->finalPose; }

QX_VECTOR CCharacterObject::NodePos(int32_t node) const {
  const QX_OBJECT* rec = model_.modelObj;
  if (!IsReady() || !rec || node < 0 || node >= rec->nodeCount) return {0.0f, 0.0f, 0.0f};
  // The animated pose takes precedence; without one, the values stored in the model's node are
  // used.
  if (HasPose()) return model_.motion->finalPose[node].translation;
  const QX_NODE& n = rec->nodes.get()[node];
  return {n.translation[0], n.translation[1], n.translation[2]};
}

QX_VECTOR CCharacterObject::NodeScale(int32_t node) const {
  const QX_OBJECT* rec = model_.modelObj;
  if (!IsReady() || !rec || node < 0 || node >= rec->nodeCount) return {0.0f, 0.0f, 0.0f};
  if (HasPose()) return model_.motion->finalPose[node].scale;
  const QX_NODE& n = rec->nodes.get()[node];
  return {n.scale[0], n.scale[1], n.scale[2]};
}

QX_QUATERNION CCharacterObject::NodeRotation(int32_t node) const {
  QX_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
  const QX_OBJECT* rec = model_.modelObj;
  if (!IsReady() || !rec || node < 0 || node >= rec->nodeCount) return q;
  if (HasPose()) return model_.motion->finalPose[node].rotation;
  const QX_NODE& n = rec->nodes.get()[node];
  // The model stores a node's rotation as three angles, whereas a pose already holds a quaternion,
  // so only this path converts.
  qxQuatRotationZXY(&q, n.rotation[0], n.rotation[1], n.rotation[2]);
  return q;
}

void CCharacterObject::PlayMotion(int32_t n) {
  GM_OBJ_WORK* obj = Object();
  // Without a pose neither animation is changed, not even the texture animation.
  if (!obj || !HasPose()) return;
  if (source_.motion) {
    if (model_.flags & kGmModelBlending) {
      // On the blending path the loop and ended bits are cleared here, before the new motion is
      // blended in.
      obj->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
      gmModelBlendMotion(&model_, static_cast<uint32_t>(n));
    } else {
      gmObjSetMotion(obj, static_cast<uint32_t>(n));
    }
  }
  if (source_.texAnim) gmObjSetTexAnim(obj, n);
}

void CCharacterObject::SetHold(bool on) {
  if (GM_OBJ_WORK* obj = Object()) obj->dispFlags = on ? obj->dispFlags | kGmDispLoop : obj->dispFlags & ~kGmDispLoop;
  // The flag is the inverse of the argument: switching the hold off sets kCharHidden.
  SetFlags(kCharHidden, !on);
}

void CCharacterObject::SetRotation(const QX_QUATERNION& q) {
  rotation_ = q;
  ApplyRotationNow();
}

void CCharacterObject::ApplyRotationNow() {
  GM_OBJ_WORK* obj = Object();
  if (!obj) return;
  // Clearing the display bit is enough for the identity; the old matrix stays in model_ unused.
  if (gm::script::gmScriptIsIdentity(rotation_)) {
    obj->dispFlags &= ~kGmDispPostMatrix;
    return;
  }
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixRotateQuat(&m, &m, &rotation_);
  // The matrix is copied as raw bytes between two types, so their sizes have to agree.
  static_assert(sizeof(m) == sizeof(model_.postMatrix));
  std::memcpy(&model_.postMatrix, &m, sizeof m);
  obj->dispFlags |= kGmDispPostMatrix;
}

GM_OBJ_WORK* CCharacterObject::Object() const { return gmObjGet(object_); }

ER_CHARACTER_WORK* CCharacterObject::Work() const {
  // The cast relies on WaitBuilt having asked for sizeof(ER_CHARACTER_WORK) bytes, with the stage
  // object as the first member.
  return reinterpret_cast<ER_CHARACTER_WORK*>(Object());
}

}  // namespace er::script

void erCharacterGameHooksFill(GM_GAME_HOOKS* h) {
  h->characterNew = []() -> gm::CResultCharacter* { return new er::script::CCharacterObject(); };
}
