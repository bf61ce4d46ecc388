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

// The textures come from the first member (a "TXB" bundle) of the archive.
void CServiceEffect::Start(CEntry& e) {
  e.Release();
  e.effect.source = ErEffectSource{};
  e.effect.source.effect = e.data[0];
  e.effect.source.texArchive = erIsRelocatedArchive(e.data[1]) ? static_cast<const KY_ARCHIVE*>(e.data[1]) : nullptr;
  e.effect.source.user = e.user;
  e.effect.source.order = e.order;
  // An effect that cannot be built would keep its script waiting for ever.
  e.failed = !e.effect.Build();
  if (e.failed) kyDebugPrintf("CServiceEffect: effect %u could not be built\n", e.handle);
  e.references = 1;
}

void CServiceEffect::DropEntry(CEntry& e) {
  if (CServiceFile* files = CServiceFile::Of(Player())) files->UnrefHandles(e.files, 2);
  e.Release();
}

// w0 handle (in and out), w1 effect file, w2 texture file, w3 user value,
// w4 order key.
ER_VM_RESULT CServiceEffect::CreateEffect(ER_VM_ARGS& args) {
  return entries_.CreateFromFiles(Player(), args, 2, [&](CEntry& e) {
    e.user = args.U(3);
    e.order = args.I(4);
    Start(e);
  });
}

// w0 handle.
ER_VM_RESULT CServiceEffect::DestroyEffect(ER_VM_ARGS& args) {
  return entries_.Destroy(args.U(0), 0, [this](CEntry& e) { DropEntry(e); });
}

// Every effect goes; an entry is erased once its effect has given its
// textures back.
ER_VM_RESULT CServiceEffect::DestroyAllEffects(ER_VM_ARGS&) {
  entries_.DropAll([this](CEntry& e) { DropEntry(e); });
  return ER_VM_CONTINUE;
}

void CServiceEffect::RunningStep() {
  if (flags_ & kServiceSuspend) return;
  entries_.Run([](CEntry& e) { e.effect.Update(); });
}

void CServiceEffect::Draw() {
  if (!IsReady() || (flags_ & kServiceHide)) return;
  for (auto& entry : entries_) entry.second.effect.Draw();
}

void CServiceEffect::ReleaseItems() { entries_.ReleaseAll(); }

// A releasing effect waits for its requests in its own step.
bool CServiceEffect::SweepItems() {
  return entries_.Sweep([](CEntry& e) { e.effect.Update(); });
}

}  // namespace er::script
