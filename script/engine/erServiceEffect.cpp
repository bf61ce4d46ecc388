#include "script/engine/erServiceEffect.h"

#include "framework/kyDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"

namespace er::script {

namespace {

const CService::Command kEffectCommands[kServiceEffectCommands] = {
    CService::Cmd(&CServiceEffect::CreateEffect),
    CService::Cmd(&CServiceEffect::DestroyEffect),
    CService::Cmd(&CServiceEffect::DestroyAllEffects),
};

}  // namespace

CServiceEffect::CServiceEffect()
    : CService(kNativeFamilyEngine, kServiceEffectNumber, kServiceEffectName,
               Table{kEffectCommands, kServiceEffectCommands}) {}

CServiceEffect::~CServiceEffect() = default;

CServiceEffect::CEntry* CServiceEffect::Find(uint32_t handle) {
  auto it = entries_.find(handle);
  return it == entries_.end() || it->second.dropped ? nullptr : &it->second;
}

// The textures come from the first member (a "TXB" bundle) of the archive.
void CServiceEffect::Start(CEntry& e) {
  if (!e.effect.IsReleased()) e.effect.Release();
  e.effect.source = ErEffectSource{};
  e.effect.source.effect = e.effectData;
  e.effect.source.texArchive =
      erIsRelocatedArchive(e.textureData) ? static_cast<const KY_ARCHIVE*>(e.textureData) : nullptr;
  e.effect.source.user = e.user;
  e.effect.source.order = e.order;
  // An effect that cannot be built would keep its script waiting for ever.
  e.failed = !e.effect.Build();
  if (e.failed) kyDebugPrintf("CServiceEffect: effect %u could not be built\n", e.handle);
  e.references = 1;
}

void CServiceEffect::DropEntry(CEntry& e) {
  CScriptPlayer* player = Player();
  if (auto* files = player ? static_cast<CServiceFile*>(player->FindService(kServiceFileName)) : nullptr) {
    for (uint32_t* h : {&e.effectFile, &e.textureFile}) {
      if (CServiceFile::CEntry* f = files->FindByHandle(*h)) files->Unref(f);
      *h = 0;
    }
  }
  if (!e.effect.IsReleased()) e.effect.Release();
}

// w0 handle (in and out), w1 effect file, w2 texture file, w3 user value,
// w4 order key.
ER_VM_RESULT CServiceEffect::CreateEffect(ER_VM_ARGS& args) {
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
  e.effectFile = args.U(1);
  e.effectData = files->AcquireData(e.effectFile);
  e.textureFile = args.U(2);
  e.textureData = files->AcquireData(e.textureFile);
  e.user = args.U(3);
  e.order = args.I(4);
  Start(e);
  args.Set(0, handle);
  return ER_VM_RETRY;
}

// w0 handle.
ER_VM_RESULT CServiceEffect::DestroyEffect(ER_VM_ARGS& args) {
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

// Every effect goes; an entry is erased once its effect has given its
// textures back.
ER_VM_RESULT CServiceEffect::DestroyAllEffects(ER_VM_ARGS&) {
  for (auto& entry : entries_) {
    DropEntry(entry.second);
    entry.second.dropped = true;
  }
  return ER_VM_CONTINUE;
}

void CServiceEffect::RunningStep() {
  if (flags_ & kServiceSuspend) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    CEntry& e = it->second;
    if (e.IsReleased() && (!e.failed || e.dropped)) {
      it = entries_.erase(it);
    } else {
      e.effect.Update();
      ++it;
    }
  }
}

void CServiceEffect::Draw() {
  if (!IsReady() || (flags_ & kServiceHide)) return;
  for (auto& entry : entries_) entry.second.effect.Draw();
}

void CServiceEffect::ReleaseItems() {
  for (auto& entry : entries_)
    if (!entry.second.effect.IsReleased()) entry.second.effect.Release();
}

bool CServiceEffect::SweepItems() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it->second.effect.Update();  // a releasing effect waits for its requests here
    it = it->second.IsReleased() ? entries_.erase(it) : std::next(it);
  }
  ReleaseItems();
  return entries_.empty();
}

}  // namespace er::script
