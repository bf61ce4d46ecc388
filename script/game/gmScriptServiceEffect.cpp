/*
 * Answers the script commands that create, change, query and remove effects. A command finds its
 * entry through the handle in word 0, and the entry owns the actor whose fields are read or
 * written. Creation goes through Start, for effects spawned by kind as well as those built from
 * files, and removal through DropEntry, which also gives the files back. RunningStep clears out
 * effects that have ended and steps the others' freeze state. When the service ends, ReleaseItems
 * lets the entries go and SweepItems carries on with the clean-up.
 */
#include "script/game/gmScriptServiceEffect.h"

#include "game/objects/gmEff.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptObjWords.h"

namespace gm::script {

namespace {

using er::script::CService;
using Ge = CServiceEffect;
using Actor = er::script::CGameEffectObject;

// A row's place is its command number as listed in the header, so rows must not be reordered. The
// 29 rows fill 0-28, and the rest of the 32 are left default-initialised.
const CService::Command kGameEffectCommands[kGameServiceEffectCommands] = {
    CService::Cmd(&Ge::CreateFileEffect), CService::Cmd(&Ge::SpawnEffect),     CService::Cmd(&Ge::DestroyEffect),
    CService::Cmd(&Ge::DestroyAllEffects), CService::Cmd(&Ge::IsDraw10Clear),  CService::Cmd(&Ge::SetDraw10Clear),
    CService::Cmd(&Ge::IsDraw20Clear),    CService::Cmd(&Ge::SetDraw20Clear),  CService::Cmd(&Ge::IsFrozen),
    CService::Cmd(&Ge::Freeze),           CService::Cmd(&Ge::GetPos),          CService::Cmd(&Ge::SetPos),
    CService::Cmd(&Ge::IsMode80),         CService::Cmd(&Ge::SetMode),         CService::Cmd(&Ge::GetScale),
    CService::Cmd(&Ge::SetScale),         CService::Cmd(&Ge::GetRotation),     CService::Cmd(&Ge::SetRotation),
    CService::Cmd(&Ge::ClearResult),      CService::Cmd(&Ge::AskReady),        CService::Cmd(&Ge::GetSpeed),
    CService::Cmd(&Ge::SetSpeed),         CService::Cmd(&Ge::GetAccel),        CService::Cmd(&Ge::GetAccel),
    CService::Cmd(&Ge::IsAlive),          CService::Cmd(&Ge::IsKilledOnRelease), CService::Cmd(&Ge::SetKilledOnRelease),
    CService::Cmd(&Ge::SetAllDraw20Clear), CService::Cmd(&Ge::ReleaseAllEffects),
};

}  // namespace

CServiceEffect::CServiceEffect()
    : CService(er::script::kNativeFamilyGame, kGameServiceEffectNumber, er::script::kGameServiceEffectName,
               Table{kGameEffectCommands, kGameServiceEffectCommands}) {
  // Names the releasing bit as the one that stops commands from running, so a script that is
  // ending cannot add or change effects.
  idleBits_ = kGameServiceReleasing;
}

CServiceEffect::~CServiceEffect() = default;

GM_OBJ_WORK* CServiceEffect::ObjectOf(uint32_t handle) {
  CEntry* e = entries_.FindReady(handle);
  return e ? e->actor.Object() : nullptr;
}

// A started actor that is not released afterwards stops gently at release.
bool CServiceEffect::Start(CEntry& e) {
  // Lets go of an actor the entry may still hold before a new one is made in its place.
  if (!e.actor.IsReleased()) e.Release();
  // Only the file kind uses the data pointers, which must be filled by then; the other kinds need
  // just the kind and the value.
  const bool made = e.kind == er::script::kEffActorFiles
                        ? e.actor.BuildFromArchives(e.data[0], e.data[1], e.motion, e.further)
                        : e.actor.Spawn(e.kind, e.value);
  if (!e.actor.IsReleased()) e.actor.SetGently(true);
  // A new actor starts unfrozen, with one reference.
  e.freeze.flags = 0;
  e.references = 1;
  return made;
}

// The file service may be missing, and then only the actor is released. Spawned effects come
// through here too, with both file handles still 0.
void CServiceEffect::DropEntry(CEntry& e) {
  if (auto* files = er::script::CServiceFile::Of(Player())) files->UnrefHandles(e.files, 2);
  e.Release();
}

uint32_t CServiceEffect::CreateByKind(int32_t kind, int32_t value) {
  if (!IsReady()) return 0;
  CEntry* e = entries_.Add(Player()->NewHandle());
  if (!e) return 0;
  // Kinds outside 1-3 fall back to 0, so 7 is spawned as kind 0 with the same value.
  e->kind = kind >= 1 && kind <= 3 ? kind : 0;
  e->value = value;
  // The handle is copied first because a failed start erases the entry, after which e must not be
  // used. Erasing it also keeps an entry from staying behind that no caller has a handle to.
  const uint32_t handle = e->handle;
  if (Start(*e)) return handle;
  entries_.Erase(handle);
  return 0;
}

// w0 handle (in and out), w1 model file, w2 texture file, w3 motion value,
// w4 further value.
ER_VM_RESULT CServiceEffect::CreateFileEffect(ER_VM_ARGS& args) {
  // The callback fills in the remaining words before it calls Start, because Start reads them
  // along with the file data. Start's answer is not used here; the entry tells of failure through
  // its actor's released state.
  return entries_.CreateFromFiles(Player(), args, 2, [&](CEntry& e) {
    e.kind = er::script::kEffActorFiles;
    e.motion = args.I(3);
    e.further = args.I(4);
    Start(e);
  });
}

// w0 handle (out, must be 0), w1 kind 0-3, w2 effect id.
ER_VM_RESULT CServiceEffect::SpawnEffect(ER_VM_ARGS& args) {
  // The kind is compared as unsigned, so -1 is refused here and does not fall back to kind 0. A
  // handle that is not 0 is refused as well: a spawn is done in one call and has no second pass
  // that would bring its handle back.
  if (args.U(1) > 3 || args.U(0) != 0) return 0;
  const uint32_t handle = CreateByKind(args.I(1), args.I(2));
  if (!handle) return 0;
  args.Set(0, handle);
  return ER_VM_CONTINUE;
}

// w0 handle; a handle naming nothing continues.
ER_VM_RESULT CServiceEffect::DestroyEffect(ER_VM_ARGS& args) {
  return entries_.Destroy(args.U(0), ER_VM_CONTINUE, [this](CEntry& e) { DropEntry(e); });
}

ER_VM_RESULT CServiceEffect::DestroyAllEffects(ER_VM_ARGS&) {
  // The files are given back before the entries are cleared, since the entries hold the file
  // handles. The script goes on at once, unlike with command 28.
  entries_.DropAll([this](CEntry& e) { DropEntry(e); });
  entries_.Clear();
  return ER_VM_CONTINUE;
}

// w1 = 1 when the display bit is clear.
ER_VM_RESULT CServiceEffect::TestDisp(ER_VM_ARGS& args, uint32_t bit) {
  const GM_OBJ_WORK* obj = ObjectOf(args.U(0));
  // Word 1 is written in any case, so a handle without a live object answers 0, the same as a set
  // bit.
  args.Set(1, obj && !(obj->dispFlags & bit) ? 1 : 0);
  return ER_VM_CONTINUE;
}

// w1 not 0 clears the display bit, 0 sets it.
ER_VM_RESULT CServiceEffect::SetDisp(ER_VM_ARGS& args, uint32_t bit) {
  if (GM_OBJ_WORK* obj = ObjectOf(args.U(0))) obj->dispFlags = args.U(1) ? obj->dispFlags & ~bit : obj->dispFlags | bit;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::IsDraw10Clear(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHeld); }
ER_VM_RESULT CServiceEffect::SetDraw10Clear(ER_VM_ARGS& args) { return SetDisp(args, kGmDispHeld); }
ER_VM_RESULT CServiceEffect::IsDraw20Clear(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHidden); }
ER_VM_RESULT CServiceEffect::SetDraw20Clear(ER_VM_ARGS& args) { return SetDisp(args, kGmDispHidden); }

ER_VM_RESULT CServiceEffect::IsFrozen(ER_VM_ARGS& args) { return entries_.IsFrozen(args); }
ER_VM_RESULT CServiceEffect::Freeze(ER_VM_ARGS& args) { return entries_.Freeze(args); }

// The getter is passed as a member pointer, so position, scale, speed and acceleration share this
// one path. When the entry is not ready, words 1-3 keep what the script put there.
ER_VM_RESULT CServiceEffect::GetVec(ER_VM_ARGS& args, VecGet get) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    const GM_VEC3 v = (e->actor.*get)();
    gmScriptPutVec(args, 1, &v);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::SetVec(ER_VM_ARGS& args, VecSet set, ER_FLOAT_RANGE range, const char* command) {
  GM_VEC3 v;
  // The vector has no value until gmScriptTakeVec succeeds; the chained test keeps the setter from
  // running with it before that.
  if (CEntry* e = entries_.FindReady(args.U(0)); e && gmScriptTakeVec(args, 1, range, command, &v)) (e->actor.*set)(v);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::GetPos(ER_VM_ARGS& args) { return GetVec(args, &Actor::Position); }

ER_VM_RESULT CServiceEffect::SetPos(ER_VM_ARGS& args) {
  return SetVec(args, &Actor::SetPosition, kErFloatWorld, "effect position");
}

ER_VM_RESULT CServiceEffect::IsMode80(ER_VM_ARGS& args) {
  const GM_OBJ_WORK* obj = ObjectOf(args.U(0));
  // Word 1 is written for a ready entry even when it has no object, then as 0. Without a ready
  // entry it stays as it was, unlike in TestDisp.
  if (entries_.FindReady(args.U(0))) args.Set(1, obj && (obj->envFlags & kGmScriptEnv80) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::SetMode(ER_VM_ARGS& args) {
  // Off is not just a cleared bit: it puts 0x100 and 0x200 in place of 0x80, so flags 0x81 become
  // 0x301, and on turns them back.
  if (GM_OBJ_WORK* obj = ObjectOf(args.U(0))) gmScriptSetEnv80(obj, args.U(1) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::GetScale(ER_VM_ARGS& args) { return GetVec(args, &Actor::Scale); }

ER_VM_RESULT CServiceEffect::SetScale(ER_VM_ARGS& args) {
  return SetVec(args, &Actor::SetScale, kErFloatScale, "effect scale");
}

ER_VM_RESULT CServiceEffect::GetRotation(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    const QX_QUATERNION q = e->actor.Rotation();
    // Writes four floats starting at q.x, which relies on x, y, z and w lying one after another in
    // the quaternion.
    args.SetFloats(1, &q.x, 4);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::SetRotation(ER_VM_ARGS& args) {
  QX_QUATERNION q;
  if (CEntry* e = entries_.FindReady(args.U(0)); e && gmScriptTakeQuat(args, 1, "effect rotation", &q))
    e->actor.SetRotation(q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::ClearResult(ER_VM_ARGS& args) {
  if (entries_.FindReady(args.U(0))) args.Set(1, 0);
  return ER_VM_CONTINUE;
}

// Changes no argument word, as the result of the lookup is dropped. A script that needs the answer
// asks IsAlive.
ER_VM_RESULT CServiceEffect::AskReady(ER_VM_ARGS& args) {
  (void)entries_.FindReady(args.U(0));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::GetSpeed(ER_VM_ARGS& args) { return GetVec(args, &Actor::Speed); }

ER_VM_RESULT CServiceEffect::SetSpeed(ER_VM_ARGS& args) {
  return SetVec(args, &Actor::SetSpeed, kErFloatSpeed, "effect speed");
}

// Commands 22 and 23 both read the acceleration; none writes it.
ER_VM_RESULT CServiceEffect::GetAccel(ER_VM_ARGS& args) { return GetVec(args, &Actor::Accel); }

ER_VM_RESULT CServiceEffect::IsAlive(ER_VM_ARGS& args) {
  // Uses the plain lookup, so an entry that is still being built is found but answers 0, just like
  // an unknown handle.
  const CEntry* e = FindEntry(args.U(0));
  args.Set(1, e && e->IsReady() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::IsKilledOnRelease(ER_VM_ARGS& args) {
  const CEntry* e = FindEntry(args.U(0));
  // A gentle stop is the opposite of being killed, hence the swapped answer. Unknown and released
  // effects answer 1, while a freshly started one answers 0 because Start turns the gentle stop
  // on.
  const bool gently = e && !e->IsReleased() && (e->actor.Flags() & er::script::kEffActorGently);
  args.Set(1, gently ? 0 : 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEffect::SetKilledOnRelease(ER_VM_ARGS& args) {
  if (CEntry* e = FindEntry(args.U(0)); e && !e->IsReleased()) e->actor.SetGently(args.U(1) == 0);
  return ER_VM_CONTINUE;
}

// w0 not 0 clears display bit 0x20 of every effect, 0 sets it.
ER_VM_RESULT CServiceEffect::SetAllDraw20Clear(ER_VM_ARGS& args) {
  // Touches only effects that are ready now; one that becomes ready later keeps its own bit.
  for (auto& entry : entries_) {
    if (!entry.second.IsReady()) continue;
    if (GM_OBJ_WORK* obj = entry.second.actor.Object())
      obj->dispFlags = args.U(0) ? obj->dispFlags & ~kGmDispHidden : obj->dispFlags | kGmDispHidden;
  }
  return ER_VM_CONTINUE;
}

// Every effect is removed at once (none stops gently); the calling thread
// stays on the command until every entry is gone.
ER_VM_RESULT CServiceEffect::ReleaseAllEffects(ER_VM_ARGS&) {
  ER_VM_RESULT result = ER_VM_CONTINUE;
  for (auto& entry : entries_) {
    CEntry& e = entry.second;
    if (e.IsReady()) {
      // Must come before DropEntry, because the release inside it would otherwise still follow the
      // gentle setting.
      e.actor.SetGently(false);
      if (e.references > 0) --e.references;
      DropEntry(e);
      // Dropping an effect asks for another pass, so the script goes on only after a pass that
      // found every entry released.
      result = ER_VM_RETRY;
    } else if (!e.IsReleased()) {
      // An entry still being built is left alone and waited for; a later pass drops it once it is
      // ready.
      result = ER_VM_RETRY;
    }
  }
  if (result == ER_VM_CONTINUE) entries_.EraseReleased();
  return result;
}

void CServiceEffect::RunningStep() {
  // While suspended, effects are neither stepped nor cleared out, so their handles stay valid for
  // the script.
  if (flags_ & er::script::kServiceSuspend) return;
  // An effect that has ended gives its files back and goes at once.
  entries_.Run(
      [this](CEntry& e) {
        if (!e.IsReleased()) return false;
        // The actor is already released at this point, so what matters in this call is the return
        // of the file handles.
        DropEntry(e);
        return true;
      },
      [](CEntry& e) { e.Update(); });
}

void CServiceEffect::ReleaseItems() { entries_.ReleaseAll(); }

bool CServiceEffect::SweepItems() { return entries_.Sweep(); }

}  // namespace gm::script
