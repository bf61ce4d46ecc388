/*
 * Lets a script create layouts and control them by handle. CreateLayout takes file data and a
 * texture list from sibling services found through the player, and Start binds them to a layout
 * held in an entry. Each frame the running step advances the layouts, and Draw collects, sorts and
 * submits them as one list; both first check that an entry's texture list is still current. On
 * release the layouts are asked to let go, and later sweeps erase the entries that report
 * released.
 */
#include "script/engine/erServiceAction.h"

#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/engine/erServiceTexture.h"
#include "ui/dmLayout.h"
#include "script/engine/erArgFloat.h"

namespace er::script {

namespace {

// A slot's position is the command number in a call id: CreateLayout is 0 and IsLayoutDone is 13.
// Compiled scripts carry these numbers, so reordering the slots would send their calls to other
// commands.
const CService::Command kActionCommands[kServiceActionCommands] = {
    CService::Cmd(&CServiceAction::CreateLayout),    CService::Cmd(&CServiceAction::DestroyLayout),
    CService::Cmd(&CServiceAction::DestroyAllLayouts), CService::Cmd(&CServiceAction::GetLayoutPos),
    CService::Cmd(&CServiceAction::SetLayoutPos),    CService::Cmd(&CServiceAction::GetLayoutScale),
    CService::Cmd(&CServiceAction::SetLayoutScale),  CService::Cmd(&CServiceAction::GetLayoutColour),
    CService::Cmd(&CServiceAction::SetLayoutColour), CService::Cmd(&CServiceAction::IsLayoutRunning),
    CService::Cmd(&CServiceAction::SetLayoutRunning), CService::Cmd(&CServiceAction::IsLayoutVisible),
    CService::Cmd(&CServiceAction::SetLayoutVisible), CService::Cmd(&CServiceAction::IsLayoutDone),
};

}  // namespace

CServiceAction::CServiceAction()
    : CService(kNativeFamilyEngine, kServiceActionNumber, kServiceActionName,
               Table{kActionCommands, kServiceActionCommands}) {}

CServiceAction::~CServiceAction() = default;

CServiceAction::CEntry* CServiceAction::Find(uint32_t handle) {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

// An entry can exist without being ready; commands that use this lookup then treat its handle like
// an unknown one.
CServiceAction::CEntry* CServiceAction::FindReady(uint32_t handle) {
  CEntry* e = Find(handle);
  return e && e->IsReady() ? e : nullptr;
}

// Fills the layout from its entry and only then restarts it, after releasing whatever it still
// held. The one reference set at the end is the one DestroyLayout takes away.
void CServiceAction::Start(CEntry& e) {
  if (!e.layout.IsReleased()) e.layout.Release();
  e.layout.file = e.layoutData;
  e.layout.clip = e.clip;
  e.layout.flags = e.objectTrack ? uint32_t{kLayoutObjectTrack} : 0u;
  e.holder = DM_TEX_HOLDER{};
  e.holder.list.texList = e.texList;
  e.holder.list.job = -1;
  // The layout points at the holder inside its own entry, so a started entry must not be copied or
  // moved. Without a texture list there is no holder.
  e.layout.holder = e.texList ? &e.holder : nullptr;
  e.layout.startTime = 0.0f;
  e.layout.Restart();
  e.references = 1;
}

// Gives back the file and texture that CreateLayout acquired, looking each up again by handle
// because its service may no longer be there. The entry stays in the map; the caller erases it.
void CServiceAction::DropEntry(CEntry& e) {
  CScriptPlayer* player = Player();
  if (CServiceFile* files = CServiceFile::Of(player))
    if (CServiceFile::CEntry* f = files->FindByHandle(e.fileHandle)) files->Unref(f);
  if (auto* textures = player ? static_cast<CServiceTexture*>(player->FindService(kServiceTextureName)) : nullptr)
    textures->Drop(e.textureHandle);
  if (!e.layout.IsReleased()) e.layout.Release();
}

// w0 handle (out, must be 0), w1 file handle, w2 texture handle, w3 clip,
// w4 object-track flag.
ER_VM_RESULT CServiceAction::CreateLayout(ER_VM_ARGS& args) {
  // A word that already holds a handle is refused, so a script cannot overwrite the handle of a
  // layout it still has.
  if (args.U(0) != 0) return 0;
  CScriptPlayer* player = Player();
  CServiceFile* files = CServiceFile::Of(player);
  if (!files) return 0;
  const uint32_t handle = player->NewHandle();
  auto [it, inserted] = entries_.try_emplace(handle);
  if (!inserted) return 0;
  CEntry& e = it->second;
  e.handle = handle;
  e.fileHandle = args.U(1);
  e.layoutData = static_cast<const DM_LAYOUT_FILE*>(files->AcquireData(e.fileHandle));
  e.textureHandle = args.U(2);
  auto* textures = static_cast<CServiceTexture*>(player->FindService(kServiceTextureName));
  // Without a texture service the list is null, yet the layout is still made and the script gets
  // its handle.
  e.texList = textures ? textures->Acquire(e.textureHandle) : nullptr;
  e.clip = args.I(3);
  e.objectTrack = args.U(4) != 0;
  Start(e);
  args.Set(0, handle);
  return ER_VM_CONTINUE;
}

// w0 handle. A layout that could not be played is destroyed as well.
ER_VM_RESULT CServiceAction::DestroyLayout(ER_VM_ARGS& args) {
  auto it = entries_.find(args.U(0));
  if (it == entries_.end()) return 0;
  CEntry& e = it->second;
  // A count of 1 drops to 0 and the entry goes at once; a higher count would only be lowered. A
  // released entry goes whatever its count.
  if (!e.IsReleased() && e.references > 0) --e.references;
  if (e.IsReleased() || e.references <= 0) {
    DropEntry(e);
    entries_.erase(it);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceAction::DestroyAllLayouts(ER_VM_ARGS&) {
  entries_.clear();
  return ER_VM_CONTINUE;
}

// w0 handle; w1-w3 out.
ER_VM_RESULT CServiceAction::GetLayoutPos(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  args.SetF(1, e->layout.offsetX);
  args.SetF(2, e->layout.offsetY);
  args.SetF(3, e->layout.offsetZ);
  return ER_VM_CONTINUE;
}

// w0 handle, w1-w3 offset.
ER_VM_RESULT CServiceAction::SetLayoutPos(ER_VM_ARGS& args) {
  CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  float offset[3];
  // Read into a local array first, so refused arguments leave the old offset whole while the
  // script goes on.
  if (!erArgFloats(args, 1, 3, kErFloatWorld, "layout position", offset)) return ER_VM_CONTINUE;
  e->layout.offsetX = offset[0];
  e->layout.offsetY = offset[1];
  e->layout.offsetZ = offset[2];
  return ER_VM_CONTINUE;
}

// w0 handle; w1, w2 out.
ER_VM_RESULT CServiceAction::GetLayoutScale(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  args.SetF(1, e->layout.scaleX);
  args.SetF(2, e->layout.scaleY);
  return ER_VM_CONTINUE;
}

// w0 handle, w1, w2 scale.
ER_VM_RESULT CServiceAction::SetLayoutScale(ER_VM_ARGS& args) {
  CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  float scale[2];
  if (!erArgFloats(args, 1, 2, kErFloatScale, "layout scale", scale)) return ER_VM_CONTINUE;
  e->layout.scaleX = scale[0];
  e->layout.scaleY = scale[1];
  return ER_VM_CONTINUE;
}

// w0 handle; w1-w4 out: the colour multiplier's bytes, highest first.
ER_VM_RESULT CServiceAction::GetLayoutColour(ER_VM_ARGS& args) {
  const CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  const uint32_t c = e->layout.mulColour;
  // For 0x80FF4020 the shifts 24, 16, 8 and 0 give 0x80, 0xFF, 0x40 and 0x20 in w1 to w4.
  for (uint32_t i = 0; i < 4; ++i) args.Set(1 + i, c >> (24 - 8 * i) & 0xFF);
  return ER_VM_CONTINUE;
}

// w0 handle, w1-w4 the four bytes, highest first.
ER_VM_RESULT CServiceAction::SetLayoutColour(ER_VM_ARGS& args) {
  CEntry* e = FindReady(args.U(0));
  if (!e) return 0;
  // The first byte needs no mask, as the shift by 24 pushes out its higher bits: 0x1FF gives
  // 0xFF000000. The others would spill into their neighbours without one.
  e->layout.mulColour = args.U(1) << 24 | (args.U(2) & 0xFF) << 16 | (args.U(3) & 0xFF) << 8 | (args.U(4) & 0xFF);
  return ER_VM_CONTINUE;
}

// The bits say paused or hidden while the script asks for running or visible, so a clear bit
// answers 1. An unknown or unready handle answers 0 and the command still succeeds.
ER_VM_RESULT CServiceAction::TestFlag(ER_VM_ARGS& args, uint32_t bit) {
  const CEntry* e = FindReady(args.U(0));
  args.Set(1, e && !(e->layout.flags & bit) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceAction::SetFlag(ER_VM_ARGS& args, uint32_t bit) {
  // Inverted like TestFlag: a nonzero w1 clears the bit, zero sets it.
  if (CEntry* e = FindReady(args.U(0))) e->layout.flags = args.U(1) ? e->layout.flags & ~bit : e->layout.flags | bit;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceAction::IsLayoutRunning(ER_VM_ARGS& args) { return TestFlag(args, kLayoutPaused); }
ER_VM_RESULT CServiceAction::SetLayoutRunning(ER_VM_ARGS& args) { return SetFlag(args, kLayoutPaused); }
ER_VM_RESULT CServiceAction::IsLayoutVisible(ER_VM_ARGS& args) { return TestFlag(args, kLayoutHidden); }
ER_VM_RESULT CServiceAction::SetLayoutVisible(ER_VM_ARGS& args) { return SetFlag(args, kLayoutHidden); }

// w0 handle; w1 out. A layout that could not be played counts as done, so a
// script waiting for its end goes on.
ER_VM_RESULT CServiceAction::IsLayoutDone(ER_VM_ARGS& args) {
  // Uses Find, not FindReady, because a layout that never became ready must still answer here. An
  // unknown handle gives 0.
  const CEntry* e = Find(args.U(0));
  args.Set(1, e && e->layout.IsDone() ? 1 : 0);
  return ER_VM_CONTINUE;
}

// A layout that could not be played stays (done, drawing nothing) until the
// script destroys it, so a wait for its end does not wait for ever.
void CServiceAction::RunningStep() {
  if (flags_ & kServiceSuspend) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.IsReleased() && it->second.references <= 0) {
      it = entries_.erase(it);
    } else {
      // Comes before Update, so a list given back since the last frame is detached before the
      // layout runs again.
      ListGone(it->second);
      it->second.layout.Update();
      ++it;
    }
  }
}

// A layout whose texture list was given back under it (all lists released
// at once) forgets the list and draws no more.
bool CServiceAction::ListGone(CEntry& e) {
  // No list means either that there never was one, and the layout may draw, or that it was lost
  // earlier; listGone tells the two apart.
  if (!e.texList) return e.listGone;
  CScriptPlayer* player = Player();
  const auto* textures = player ? static_cast<CServiceTexture*>(player->FindService(kServiceTextureName)) : nullptr;
  // Compares the list itself, since the handle may by now lead to no list or to a different one.
  if (textures && textures->Current(e.textureHandle) == e.texList) return false;
  e.texList = nullptr;
  e.holder = DM_TEX_HOLDER{};
  e.layout.holder = nullptr;
  e.listGone = true;
  return true;
}

void CServiceAction::Draw() {
  if (!IsReady() || (flags_ & kServiceHide)) return;
  // The draw count is global: cleared first so the list holds only this service's layouts, and
  // again at the end so they are not submitted twice.
  dmLayoutDrawCount = 0;
  for (auto& entry : entries_)
    if (!ListGone(entry.second)) entry.second.layout.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
}

// Only asks the layouts to release; the entries stay until a sweep finds them released.
void CServiceAction::ReleaseItems() {
  for (auto& entry : entries_)
    if (!entry.second.IsReleased()) entry.second.layout.Release();
}

// With three entries of which two are released, two are erased, the third is asked again and the
// result is false, so the next Update sweeps once more. An entry released by that last request is
// erased in the following sweep.
bool CServiceAction::SweepItems() {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.IsReleased() ? entries_.erase(it) : std::next(it);
  ReleaseItems();
  return entries_.empty();
}

}  // namespace er::script
