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

// w0 handle (0 on the first call), w1 file handle.
ER_VM_RESULT CServiceTexture::LoadTexList(ER_VM_ARGS& args) {
  if (args.U(0) != 0) return entries_.Poll(args.U(0));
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
  CEntry* e = entries_.Add(Player()->NewHandle());
  if (!e) return 0;
  e->fileHandle = fileHandle;
  e->archive = archive;
  e->texList.Release();
  e->texList.SetArchive(archive);
  e->texList.Load();
  e->references = 1;
  args.Set(0, e->handle);
  return ER_VM_RETRY;
}

// w0 handle.
ER_VM_RESULT CServiceTexture::ReleaseTexList(ER_VM_ARGS& args) {
  return entries_.Destroy(args.U(0), 0, [this](CEntry& e) { DropEntry(e); });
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
  const CEntry* e = entries_.FindReady(handle);
  return e ? e->texList.TexList() : nullptr;
}

void CServiceTexture::Drop(uint32_t handle) {
  CEntry* e = Find(handle);
  if (!e) return;
  if (!e->IsReleased() && e->references > 0) --e->references;
  if (e->IsReleased() || e->references <= 0) DropEntry(*e);
}

void CServiceTexture::DropEntry(CEntry& e) {
  if (CServiceFile* files = CServiceFile::Of(Player())) files->UnrefHandles(&e.fileHandle, 1);
  e.Release();
}

// A list dropped while it was still loading is asked again once it is ready.
void CServiceTexture::EraseReleased() {
  entries_.Run(
      [](CEntry& e) {
        if (e.references <= 0) e.Release();
        return e.IsReleased();
      },
      [](CEntry&) {});
}

void CServiceTexture::RunningStep() {
  if (!(flags_ & kServiceSuspend)) EraseReleased();
}

void CServiceTexture::ReleaseItems() { entries_.ReleaseAll(); }

bool CServiceTexture::SweepItems() {
  EraseReleased();
  ReleaseItems();
  return entries_.Empty();
}

}  // namespace er::script
