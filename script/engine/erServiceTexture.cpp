#include "script/engine/erServiceTexture.h"

#include "framework/kyDebug.h"
#include "framework/kyTxb.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "shell/aoTexList.h"

namespace er::script {

namespace {

const CService::Command kTextureCommands[kServiceTextureCommands] = {
    CService::Cmd(&CServiceTexture::LoadTexList),
    CService::Cmd(&CServiceTexture::ReleaseTexList),
    CService::Cmd(&CServiceTexture::ReleaseAllTexLists),
};

// Whether the archive holds a texture bundle the list can be built from; an
// archive without one would leave the list loading for ever.
bool textureHasBundle(const KY_ARCHIVE* archive) {
  AO_TEX_LIST probe{};
  aoTexListInit(&probe, archive);
  if (!probe.bundle || probe.bundle->size < sizeof(KY_TXB)) return false;
  return kyTexBundleList(reinterpret_cast<const KY_TXB*>(probe.bundle->data.get())) != nullptr;
}

}  // namespace

CServiceTexture::CServiceTexture()
    : CService(kNativeFamilyEngine, kServiceTextureNumber, kServiceTextureName,
               Table{kTextureCommands, kServiceTextureCommands}) {}

CServiceTexture::~CServiceTexture() = default;

CServiceTexture::CEntry* CServiceTexture::Find(uint32_t handle) {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

// w0 handle (0 on the first call), w1 file handle.
ER_VM_RESULT CServiceTexture::LoadTexList(ER_VM_ARGS& args) {
  if (args.U(0) != 0) {
    const CEntry* e = Find(args.U(0));
    if (!e) return 0;
    return e->IsReady() ? ER_VM_CONTINUE : ER_VM_RETRY;
  }
  CServiceFile* files = CServiceFile::Of(Player());
  if (!files) return 0;
  const uint32_t fileHandle = args.U(1);
  const auto* archive = static_cast<const KY_ARCHIVE*>(files->AcquireData(fileHandle));
  if (!archive || !textureHasBundle(archive)) {
    // Nothing to build from: the reference AcquireData took goes back.
    if (CServiceFile::CEntry* f = files->FindByHandle(fileHandle)) files->Unref(f);
    kyDebugPrintf("CServiceTexture: file %u holds no texture bundle\n", fileHandle);
    return 0;
  }
  const uint32_t handle = Player()->NewHandle();
  auto [it, inserted] = entries_.try_emplace(handle);
  if (!inserted) return 0;
  CEntry& e = it->second;
  e.handle = handle;
  e.fileHandle = fileHandle;
  e.archive = archive;
  e.texList.Release();
  e.texList.SetArchive(archive);
  e.texList.Load();
  e.references = 1;
  args.Set(0, handle);
  return ER_VM_RETRY;
}

// w0 handle.
ER_VM_RESULT CServiceTexture::ReleaseTexList(ER_VM_ARGS& args) {
  auto it = entries_.find(args.U(0));
  if (it == entries_.end()) return 0;
  CEntry& e = it->second;
  if (!e.IsReady()) {
    if (!e.IsReleased()) return ER_VM_RETRY;
    entries_.erase(it);
    return ER_VM_CONTINUE;
  }
  if (e.references > 0) --e.references;
  if (e.references > 0) return ER_VM_CONTINUE;
  DropEntry(e);
  return ER_VM_RETRY;
}

// Every list starts giving its textures back at once; the entries go once
// they have (a list cannot be thrown away while the device holds it).
ER_VM_RESULT CServiceTexture::ReleaseAllTexLists(ER_VM_ARGS&) {
  for (auto& entry : entries_) {
    entry.second.references = 0;
    entry.second.Release();
  }
  EraseReleased();
  return ER_VM_CONTINUE;
}

QX_TEXLIST* CServiceTexture::Acquire(uint32_t handle) {
  CEntry* e = Find(handle);
  if (!e) return nullptr;
  if (!e->IsReleased()) ++e->references;
  return e->IsReady() ? e->texList.TexList() : nullptr;
}

const QX_TEXLIST* CServiceTexture::Current(uint32_t handle) const {
  const auto it = entries_.find(handle);
  return it != entries_.end() && it->second.IsReady() ? it->second.texList.TexList() : nullptr;
}

void CServiceTexture::Drop(uint32_t handle) {
  CEntry* e = Find(handle);
  if (!e) return;
  if (!e->IsReleased() && e->references > 0) --e->references;
  if (e->IsReleased() || e->references <= 0) DropEntry(*e);
}

void CServiceTexture::DropEntry(CEntry& e) {
  if (CServiceFile* files = CServiceFile::Of(Player()))
    if (CServiceFile::CEntry* f = files->FindByHandle(e.fileHandle)) files->Unref(f);
  e.Release();
}

// A list dropped while it was still loading is asked again once it is ready.
void CServiceTexture::EraseReleased() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.references <= 0) it->second.Release();
    it = it->second.IsReleased() ? entries_.erase(it) : std::next(it);
  }
}

void CServiceTexture::RunningStep() {
  if (!(flags_ & kServiceSuspend)) EraseReleased();
}

void CServiceTexture::ReleaseItems() {
  for (auto& entry : entries_) entry.second.Release();
}

bool CServiceTexture::SweepItems() {
  EraseReleased();
  ReleaseItems();
  return entries_.empty();
}

}  // namespace er::script
