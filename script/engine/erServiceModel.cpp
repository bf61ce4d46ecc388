/*
 * Makes models from files of the file service, steps and draws them, and lets scripts place them,
 * play their motions and read their nodes. CreateModel starts the build and is repeated until the
 * model is ready or failed; commands that place or animate a model skip one that is not ready.
 * Destroying gives the file references back at once, but the entry stays in the table until its
 * model is released. One selected model can also drive the script camera through two of its nodes.
 */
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
#include "script/engine/erArgFloat.h"

namespace er::script {

namespace {

using Em = CServiceModel;

// The place in the table is the command number; Nothing fills places 16 and 22 so that the
// commands after them keep theirs.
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

}  // namespace

CServiceModel::CServiceModel()
    : CService(kNativeFamilyEngine, kServiceModelNumber, kServiceModelName,
               Table{kModelCommands, kServiceModelCommands}) {}

CServiceModel::~CServiceModel() = default;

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
  // The two cross over: w6 of the command ends in flagsA and w5 in flagsB.
  src.flagsA = e.buildFlags;
  src.flagsB = e.buildValue;
  // A model that cannot be built would keep its script waiting for ever.
  e.failed = !e.model.Build();
  if (e.failed) kyDebugPrintf("CServiceModel: model %u could not be built\n", e.handle);
  e.freeze.flags = 0;
  e.references = 1;
}

// May run twice on one entry, by DestroyModel and then DestroyAllModels; UnrefHandles zeroes the
// handles, so the second run gives no reference back again.
void CServiceModel::DropEntry(CEntry& e) {
  if (CServiceFile* files = CServiceFile::Of(Player())) files->UnrefHandles(e.files, 4);
  e.Release();
}

// w0 handle (in and out), w1-w4 file handles, w5 build value, w6 build flags.
ER_VM_RESULT CServiceModel::CreateModel(ER_VM_ARGS& args) {
  // The lambda runs on the first call only; with a handle in w0 the command just polls, so w5 and
  // w6 are not read again.
  return entries_.CreateFromFiles(Player(), args, 4, [&](CEntry& e) {
    e.buildValue = args.U(5);
    // Bit 1 is set whatever the script passes: 0 becomes 2, 5 becomes 7.
    e.buildFlags = args.U(6) | 2;
    Start(e);
  });
}

// w0 handle.
ER_VM_RESULT CServiceModel::DestroyModel(ER_VM_ARGS& args) {
  // Taking the last reference answers retry, and the repeated call waits for the release. If the
  // running step erases the entry first, the handle names nothing and the answer is 0, which also
  // ends the wait.
  return entries_.Destroy(args.U(0), 0, [this](CEntry& e) { DropEntry(e); });
}

// Every model goes; an entry is erased once its model has given its device
// objects back (none is left to the render thread).
ER_VM_RESULT CServiceModel::DestroyAllModels(ER_VM_ARGS&) {
  entries_.DropAll([this](CEntry& e) { DropEntry(e); });
  return ER_VM_CONTINUE;
}

// w0 handle; 0 (or a handle naming nothing) ends the camera.
ER_VM_RESULT CServiceModel::SetCameraModel(ER_VM_ARGS& args) {
  entries_.Select(args.U(0), camera_);
  return ER_VM_CONTINUE;
}

// The paused and hidden bits are negative, so a set bit answers 0 and a clear one 1. With
// needReady a missing or unready model leaves w1 untouched; without it a missing one answers 0.
ER_VM_RESULT CServiceModel::TestState(ER_VM_ARGS& args, uint32_t bit, bool needReady) {
  const CEntry* e = needReady ? entries_.FindReady(args.U(0)) : entries_.Find(args.U(0));
  if (!e) {
    if (!needReady) args.Set(1, 0);
    return ER_VM_CONTINUE;
  }
  args.Set(1, (e->model.State() & bit) ? 0 : 1);
  return ER_VM_CONTINUE;
}

// Mirrors TestState: a w1 other than 0 clears the bit. Without needReady a model can be paused or
// hidden while it is still being built.
ER_VM_RESULT CServiceModel::SetState(ER_VM_ARGS& args, uint32_t bit, bool needReady) {
  CEntry* e = needReady ? entries_.FindReady(args.U(0)) : entries_.Find(args.U(0));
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

ER_VM_RESULT CServiceModel::IsModelFrozen(ER_VM_ARGS& args) { return entries_.IsFrozen(args); }
ER_VM_RESULT CServiceModel::FreezeModel(ER_VM_ARGS& args) { return entries_.Freeze(args); }

// kind is 0 for position, 1 for scale, 2 for rotation. The results fill w1 to w3, or w1 to w4 for
// a rotation, so the node word follows them in w4 or w5; node -1 means the model's own value.
// Unlike the setters, this answers 0 when no ready model has the handle.
ER_VM_RESULT CServiceModel::NodeQuery(ER_VM_ARGS& args, int kind) {
  const CEntry* e = entries_.FindReady(args.U(0));
  if (!e) return 0;
  const CModelObject& m = e->model;
  const int32_t node = erNodeOf(m, args, kind == 2 ? 5 : 4);
  if (kind == 2) {
    const QX_QUATERNION q = node == -1 ? m.rotation : m.NodeRotation(node);
    args.SetFloats(1, &q.x, 4);
  } else {
    const QX_VECTOR v = node == -1   ? (kind == 0 ? m.translation : m.scale)
                        : kind == 0 ? m.NodeTranslation(node)
                                    : m.NodeScale(node);
    args.SetFloats(1, &v.x, 3);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetNodePos(ER_VM_ARGS& args) { return NodeQuery(args, 0); }
ER_VM_RESULT CServiceModel::GetNodeScale(ER_VM_ARGS& args) { return NodeQuery(args, 1); }
ER_VM_RESULT CServiceModel::GetNodeRotation(ER_VM_ARGS& args) { return NodeQuery(args, 2); }

// The && reads the floats only for a ready model, and a refused set leaves the old position whole.
ER_VM_RESULT CServiceModel::SetModelPos(ER_VM_ARGS& args) {
  float v[3];
  if (CEntry* e = entries_.FindReady(args.U(0)); e && erArgFloats(args, 1, 3, kErFloatWorld, "model position", v))
    e->model.translation = QX_VECTOR{v[0], v[1], v[2]};
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetModelScale(ER_VM_ARGS& args) {
  float v[3];
  if (CEntry* e = entries_.FindReady(args.U(0)); e && erArgFloats(args, 1, 3, kErFloatScale, "model scale", v))
    e->model.scale = QX_VECTOR{v[0], v[1], v[2]};
  return ER_VM_CONTINUE;
}

// w1 to w4 are taken in the order GetNodeRotation writes them, so a rotation read there can be set
// here.
ER_VM_RESULT CServiceModel::SetModelRotation(ER_VM_ARGS& args) {
  float q[4];
  if (CEntry* e = entries_.FindReady(args.U(0)); e && erArgFloats(args, 1, 4, kErFloatUnit, "model rotation", q))
    e->model.rotation = QX_QUATERNION{q[0], q[1], q[2], q[3]};
  return ER_VM_CONTINUE;
}

// w0 handle; w1 out: 1 when both motion slots have passed their end.
ER_VM_RESULT CServiceModel::IsMotionDone(ER_VM_ARGS& args) {
  if (const CEntry* e = entries_.FindReady(args.U(0))) args.Set(1, e->model.IsMotionDone() ? 1 : 0);
  return ER_VM_CONTINUE;
}

// w0 handle, w1 the draw key, or -1 to draw through the queue again.
ER_VM_RESULT CServiceModel::SetModelOverride(ER_VM_ARGS& args) {
  CEntry* e = entries_.FindReady(args.U(0));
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
  if (CEntry* e = entries_.FindReady(args.U(0))) e->model.SetMotion(args.I(1));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetMotionTime(ER_VM_ARGS& args) {
  float frame;
  // frame has no value until erArgFloat succeeds; the && keeps it from being used before.
  if (CEntry* e = entries_.FindReady(args.U(0)); e && erArgFloat(args, 1, kErFloatFrame, "model motion time", &frame))
    e->model.SetFrame(frame);
  return ER_VM_CONTINUE;
}

void CServiceModel::UpdateCamera() {
  // FindAny also finds a dropped entry, so DestroyAllModels does not leave camera_ naming a model
  // that is gone.
  CEntry* found = entries_.FindAny(camera_);
  if (!found) return;
  CEntry& e = *found;
  if (entries_.IsDone(e)) {
    entries_.Erase(camera_);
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
  // 1280 by 720 gives about 1.78; a height of 0 falls back to 1 instead of dividing.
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
  // Comes before Run, which would erase a finished camera model and leave its handle in camera_.
  // The camera thus follows the nodes as they stood before this step's updates.
  UpdateCamera();
  entries_.Run([](CEntry& e) { e.Update(); });
}

void CServiceModel::Draw() {
  if (!IsReady() || (flags_ & kServiceHide)) return;
  for (auto& entry : entries_) entry.second.model.Draw();
}

void CServiceModel::ReleaseItems() { entries_.ReleaseAll(); }

// A releasing model waits for its requests in its own step.
bool CServiceModel::SweepItems() {
  // Each model steps before the released test, so one finishing now is erased in the same pass.
  // Failed models go as well, since Sweep tests only the release, not IsDone.
  return entries_.Sweep([](CEntry& e) { e.model.Update(); });
}

}  // namespace er::script
