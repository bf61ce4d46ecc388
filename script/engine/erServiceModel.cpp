#include "script/engine/erServiceModel.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyScreen.h"
#include "graphics/qxCamera.h"
#include "script/engine/erScriptCamera.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"

namespace er::script {

namespace {

using Em = CServiceModel;

const CService::Command kModelCommands[kServiceModelCommands] = {
    CService::Cmd(&Em::CreateModel),      CService::Cmd(&Em::DestroyModel),    CService::Cmd(&Em::DestroyAllModels),
    CService::Cmd(&Em::SetCameraModel),   CService::Cmd(&Em::IsModelRunning),  CService::Cmd(&Em::SetModelRunning),
    CService::Cmd(&Em::IsModelVisible),   CService::Cmd(&Em::SetModelVisible), CService::Cmd(&Em::IsModelFrozen),
    CService::Cmd(&Em::FreezeModel),      CService::Cmd(&Em::GetNodePos),      CService::Cmd(&Em::SetModelPos),
    CService::Cmd(&Em::IsModelOptionOff), CService::Cmd(&Em::SetModelOptionOff), CService::Cmd(&Em::IsMotionDone),
    CService::Cmd(&Em::SetModelOverride), CService::Cmd(&Em::Nothing),         CService::Cmd(&Em::PlayMotion),
    CService::Cmd(&Em::GetNodeScale),     CService::Cmd(&Em::SetModelScale),   CService::Cmd(&Em::GetNodeRotation),
    CService::Cmd(&Em::SetModelRotation), CService::Cmd(&Em::Nothing),         CService::Cmd(&Em::SetMotionTime),
};

void putVector(const ER_VM_ARGS& args, uint32_t i, const float* v, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) args.SetF(i + k, v[k]);
}

}  // namespace

void ER_FREEZE::Settle() {
  if (flags & kModelFreezeRequest)
    flags = (flags | kModelFrozen) & ~kModelFreezeRequest;
  else if (flags & kModelUnfreezeRequest)
    flags &= ~(kModelFrozen | kModelUnfreezeRequest);
}

void ER_FREEZE::Request(bool freeze) {
  if (freeze)
    flags = (flags & ~kModelUnfreezeRequest) | kModelFreezeRequest;
  else
    flags = (flags | kModelUnfreezeRequest) & ~kModelFreezeRequest;
}

void CServiceModel::CEntry::Update() {
  if (!IsReleased() && !freeze.Frozen()) model.Update();
  freeze.Settle();
}

void CServiceModel::CEntry::Release() {
  if (!model.IsReleased()) model.Release();
  freeze.flags &= ~(kModelFrozen | kModelUnfreezeRequest | kModelFreezeRequest);
}

CServiceModel::CServiceModel()
    : CService(kNativeFamilyEngine, kServiceModelNumber, kServiceModelName,
               Table{kModelCommands, kServiceModelCommands}) {}

CServiceModel::~CServiceModel() = default;

CServiceModel::CEntry* CServiceModel::Find(uint32_t handle) {
  auto it = entries_.find(handle);
  return it == entries_.end() || it->second.dropped ? nullptr : &it->second;
}

CServiceModel::CEntry* CServiceModel::FindReady(uint32_t handle) {
  CEntry* e = Find(handle);
  return e && e->IsReady() ? e : nullptr;
}

// The model file is the data itself or, for an archive, its first member.
void CServiceModel::Start(CEntry& e) {
  if (!e.model.IsReleased()) e.Release();
  ErModelSource& src = e.model.source;
  src = ErModelSource{};
  src.image = e.data[0];
  src.imageSize = e.sizes[0];
  if (erIsRelocatedArchive(e.data[0])) {
    KY_ARCHIVE_ENTRY* member = nullptr;
    src.image = kyArchiveEntry(static_cast<const KY_ARCHIVE*>(e.data[0]), 0, &member);
    src.imageSize = member ? member->size : 0;
  }
  src.texArchive = erIsRelocatedArchive(e.data[1]) ? static_cast<const KY_ARCHIVE*>(e.data[1]) : nullptr;
  src.nodeMotion = e.data[2];
  src.nodeMotionSize = e.sizes[2];
  src.materialMotion = e.data[3];
  src.materialMotionSize = e.sizes[3];
  src.flagsA = e.buildFlags;
  src.flagsB = e.buildValue;
  // A model that cannot be built would keep its script waiting for ever.
  e.failed = !e.model.Build();
  if (e.failed) kyDebugPrintf("CServiceModel: model %u could not be built\n", e.handle);
  e.freeze.flags = 0;
  e.references = 1;
}

void CServiceModel::DropEntry(CEntry& e) {
  CScriptPlayer* player = Player();
  if (auto* files = player ? static_cast<CServiceFile*>(player->FindService(kServiceFileName)) : nullptr)
    for (uint32_t h : e.files)
      if (CServiceFile::CEntry* f = files->FindByHandle(h)) files->Unref(f);
  e.Release();
}

// w0 handle (in and out), w1-w4 file handles, w5 build value, w6 build flags.
ER_VM_RESULT CServiceModel::CreateModel(ER_VM_ARGS& args) {
  if (args.U(0) != 0) {
    const CEntry* e = Find(args.U(0));
    if (!e || e->failed) return 0;
    return e->IsReady() ? ER_VM_CONTINUE : ER_VM_RETRY;
  }
  CScriptPlayer* player = Player();
  auto* files = static_cast<CServiceFile*>(player->FindService(kServiceFileName));
  if (!files) return 0;
  const uint32_t handle = player->NewHandle();
  auto [it, inserted] = entries_.try_emplace(handle);
  if (!inserted) return 0;
  CEntry& e = it->second;
  e.handle = handle;
  for (uint32_t i = 0; i < 4; ++i) {
    e.files[i] = args.U(1 + i);
    e.data[i] = files->AcquireData(e.files[i]);
    e.sizes[i] = files->DataSize(e.files[i]);
  }
  e.buildValue = args.U(5);
  e.buildFlags = args.U(6) | 2;
  Start(e);
  args.Set(0, handle);
  return ER_VM_RETRY;
}

// w0 handle.
ER_VM_RESULT CServiceModel::DestroyModel(ER_VM_ARGS& args) {
  auto it = entries_.find(args.U(0));
  if (it == entries_.end() || it->second.dropped) return 0;
  CEntry& e = it->second;
  if (!e.IsReady()) {
    if (!e.IsReleased()) return ER_VM_RETRY;
    if (e.failed) DropEntry(e);
    entries_.erase(it);
    return ER_VM_CONTINUE;
  }
  if (e.references > 0) --e.references;
  if (e.references > 0) return ER_VM_CONTINUE;
  DropEntry(e);
  return ER_VM_RETRY;
}

// Every model goes; an entry is erased once its model has given its device
// objects back (none is left to the render thread).
ER_VM_RESULT CServiceModel::DestroyAllModels(ER_VM_ARGS&) {
  for (auto& entry : entries_) {
    DropEntry(entry.second);
    entry.second.dropped = true;
  }
  return ER_VM_CONTINUE;
}

// w0 handle; 0 (or a handle naming nothing) ends the camera.
ER_VM_RESULT CServiceModel::SetCameraModel(ER_VM_ARGS& args) {
  if (CEntry* e = Find(args.U(0))) {
    camera_ = e->handle;
    if (e->IsReady() && !e->freeze.Frozen()) e->freeze.Request(true);
  } else {
    if (CEntry* old = Find(camera_); old && old->IsReady() && old->freeze.Frozen()) old->freeze.Request(false);
    camera_ = 0;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::TestState(ER_VM_ARGS& args, uint32_t bit, bool needReady) {
  const CEntry* e = needReady ? FindReady(args.U(0)) : Find(args.U(0));
  if (!e) {
    if (!needReady) args.Set(1, 0);
    return ER_VM_CONTINUE;
  }
  args.Set(1, (e->model.State() & bit) ? 0 : 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetState(ER_VM_ARGS& args, uint32_t bit, bool needReady) {
  CEntry* e = needReady ? FindReady(args.U(0)) : Find(args.U(0));
  if (!e) return ER_VM_CONTINUE;
  if (args.U(1))
    e->model.ClearStateBits(bit);
  else
    e->model.SetStateBits(bit);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::IsModelRunning(ER_VM_ARGS& args) { return TestState(args, kErPaused, false); }
ER_VM_RESULT CServiceModel::SetModelRunning(ER_VM_ARGS& args) { return SetState(args, kErPaused, false); }
ER_VM_RESULT CServiceModel::IsModelVisible(ER_VM_ARGS& args) { return TestState(args, kErHidden, false); }
ER_VM_RESULT CServiceModel::SetModelVisible(ER_VM_ARGS& args) { return SetState(args, kErHidden, false); }
ER_VM_RESULT CServiceModel::IsModelOptionOff(ER_VM_ARGS& args) { return TestState(args, kModelOption, true); }
ER_VM_RESULT CServiceModel::SetModelOptionOff(ER_VM_ARGS& args) { return SetState(args, kModelOption, true); }

ER_VM_RESULT CServiceModel::IsModelFrozen(ER_VM_ARGS& args) {
  const CEntry* e = Find(args.U(0));
  args.Set(1, e && e->IsReady() && e->freeze.ReadsFrozen() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::FreezeModel(ER_VM_ARGS& args) {
  CEntry* e = FindReady(args.U(0));
  if (!e) return ER_VM_CONTINUE;
  const bool freeze = args.U(1) != 0;
  if (freeze != e->freeze.Frozen()) e->freeze.Request(freeze);
  return ER_VM_CONTINUE;
}

int32_t CServiceModel::NodeOf(const CEntry& e, ER_VM_ARGS& args, uint32_t nameWord) const {
  if (const char* name = args.String(nameWord)) return e.model.FindNode(name);
  return args.I(nameWord + 1);
}

// w0 handle; w1-w3 out; w4 node name, w5 node index.
ER_VM_RESULT CServiceModel::GetNodePos(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  const int32_t node = NodeOf(*e, args, 4);
  if (node == -1) {
    const QX_VECTOR& t = e->model.translation;
    putVector(args, 1, &t.x, 3);
  } else {
    const QX_VECTOR t = e->model.NodeTranslation(node);
    putVector(args, 1, &t.x, 3);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetNodeScale(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  const int32_t node = NodeOf(*e, args, 4);
  if (node == -1) {
    const QX_VECTOR& s = e->model.scale;
    putVector(args, 1, &s.x, 3);
  } else {
    const QX_VECTOR v = e->model.NodeScale(node);
    putVector(args, 1, &v.x, 3);
  }
  return ER_VM_CONTINUE;
}

// w0 handle; w1-w4 out; w5 node name, w6 node index.
ER_VM_RESULT CServiceModel::GetNodeRotation(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  const int32_t node = NodeOf(*e, args, 5);
  const QX_QUATERNION q = node == -1 ? e->model.rotation : e->model.NodeRotation(node);
  putVector(args, 1, &q.x, 4);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetModelPos(ER_VM_ARGS& args) {
  if (CEntry* e = FindReady(args.U(0))) e->model.translation = QX_VECTOR{args.F(1), args.F(2), args.F(3)};
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetModelScale(ER_VM_ARGS& args) {
  if (CEntry* e = FindReady(args.U(0))) e->model.scale = QX_VECTOR{args.F(1), args.F(2), args.F(3)};
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetModelRotation(ER_VM_ARGS& args) {
  if (CEntry* e = FindReady(args.U(0)))
    e->model.rotation = QX_QUATERNION{args.F(1), args.F(2), args.F(3), args.F(4)};
  return ER_VM_CONTINUE;
}

// w0 handle; w1 out: 1 when both motion slots have passed their end.
ER_VM_RESULT CServiceModel::IsMotionDone(ER_VM_ARGS& args) {
  if (const CEntry* e = FindReady(args.U(0))) args.Set(1, e->model.IsMotionDone() ? 1 : 0);
  return ER_VM_CONTINUE;
}

// w0 handle, w1 the draw key, or -1 to draw through the queue again.
ER_VM_RESULT CServiceModel::SetModelOverride(ER_VM_ARGS& args) {
  CEntry* e = FindReady(args.U(0));
  if (!e) return ER_VM_CONTINUE;
  if (args.I(1) == -1) {
    e->model.ClearStateBits(kModelOverride);
  } else {
    e->model.drawKey = args.U(1);
    e->model.SetStateBits(kModelOverride);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::Nothing(ER_VM_ARGS&) { return ER_VM_CONTINUE; }

ER_VM_RESULT CServiceModel::PlayMotion(ER_VM_ARGS& args) {
  if (CEntry* e = FindReady(args.U(0))) e->model.SetMotion(args.I(1));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetMotionTime(ER_VM_ARGS& args) {
  if (CEntry* e = FindReady(args.U(0))) e->model.SetFrame(args.F(1));
  return ER_VM_CONTINUE;
}

void CServiceModel::UpdateCamera() {
  auto it = entries_.find(camera_);
  if (it == entries_.end()) return;
  CEntry& e = it->second;
  if (e.IsReleased() && (!e.failed || e.dropped)) {
    entries_.erase(it);
    camera_ = 0;
    return;
  }
  if (!e.IsReady()) return;
  const int32_t from = e.model.FindNode("camera_pos");
  const int32_t to = e.model.FindNode("target_pos");
  if (from < 0 || to < 0) return;
  const QX_VECTOR a = e.model.NodeTranslation(from);
  const QX_VECTOR b = e.model.NodeTranslation(to);
  QX_CAMERA cam{};
  cam.fov = static_cast<QX_ANGLE>(kScriptCameraFov);
  cam.aspect = kyScreen.renderHeight > 0.0f ? kyScreen.renderWidth / kyScreen.renderHeight : 1.0f;
  cam.nearZ = kScriptCameraNear;
  cam.farZ = kScriptCameraFar;
  cam.position = a;
  cam.target = b;
  cam.up = QX_VECTOR{0.0f, 1.0f, 0.0f};
  QX_MATRIX view;
  QX_MATRIX projection;
  qxCameraViewUp(&view, &cam);
  qxMatrixPerspective(&projection, cam.fov, cam.aspect, cam.nearZ, cam.farZ);
  erScriptSetCamera(&view, &projection);
}

void CServiceModel::RunningStep() {
  if (flags_ & kServiceSuspend) return;
  UpdateCamera();
  for (auto it = entries_.begin(); it != entries_.end();) {
    CEntry& e = it->second;
    if (e.IsReleased() && (!e.failed || e.dropped)) {
      it = entries_.erase(it);
    } else {
      e.Update();
      ++it;
    }
  }
}

void CServiceModel::Draw() {
  if (!IsReady() || (flags_ & kServiceHide)) return;
  for (auto& entry : entries_) entry.second.model.Draw();
}

void CServiceModel::ReleaseItems() {
  for (auto& entry : entries_) entry.second.Release();
}

bool CServiceModel::SweepItems() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it->second.model.Update();  // a releasing model waits for its requests here
    it = it->second.IsReleased() ? entries_.erase(it) : std::next(it);
  }
  ReleaseItems();
  return entries_.empty();
}

}  // namespace er::script
