/*
 * Lets scripts spawn stage objects by type and then move, scale, turn, show or remove them. An
 * entry keeps an object handle, not a pointer, and looks the object up on every use, so an object
 * that has gone shows up as null. Creation and removal take more than one pass: they answer
 * ER_VM_RETRY, and the repeated command finds the entry through word 0 and checks how far it has
 * come. RunningStep erases entries whose objects have gone. At the end, ReleaseItems marks the
 * objects and SweepItems is called until no entry is left.
 */
#include "script/game/gmScriptServiceEvent.h"

#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjWork.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptObjWords.h"

namespace gm::script {

namespace {

using er::script::CService;
using Ev = CServiceEvent;

// Rows stand in command order. CreateBareObject is the last row although it belongs with the
// first, so moving it would renumber the commands after it.
const CService::Command kEventCommands[kGameServiceEventCommands] = {
    CService::Cmd(&Ev::CreateObject), CService::Cmd(&Ev::DestroyObject), CService::Cmd(&Ev::DestroyAllObjects),
    CService::Cmd(&Ev::IsRunning),    CService::Cmd(&Ev::SetRunning),    CService::Cmd(&Ev::IsVisible),
    CService::Cmd(&Ev::SetVisible),   CService::Cmd(&Ev::GetPos),        CService::Cmd(&Ev::SetPos),
    CService::Cmd(&Ev::IsMode80),     CService::Cmd(&Ev::SetMode80),     CService::Cmd(&Ev::GetScale),
    CService::Cmd(&Ev::SetScale),     CService::Cmd(&Ev::GetAngles),     CService::Cmd(&Ev::SetAngles),
    CService::Cmd(&Ev::GetSpeed),     CService::Cmd(&Ev::SetSpeed),      CService::Cmd(&Ev::GetAccel),
    CService::Cmd(&Ev::SetAccel),     CService::Cmd(&Ev::IsLooping),     CService::Cmd(&Ev::SetLooping),
    CService::Cmd(&Ev::CreateBareObject),
};

}  // namespace

GM_OBJ_WORK* CServiceEvent::CEntry::Object() const { return gmObjGet(object); }

// Only marks the object; the entry stays in the map until a later step finds it released. Marking
// twice changes nothing, so callers may repeat it.
void CServiceEvent::CEntry::Release() {
  if (GM_OBJ_WORK* obj = Object()) obj->flags |= kGmObjKillNext;
}

CServiceEvent::CServiceEvent()
    : CService(er::script::kNativeFamilyGame, kGameServiceEventNumber, er::script::kGameServiceEventName,
               Table{kEventCommands, kGameServiceEventCommands}) {
  // Commands stop running once this bit is set, so no object is spawned while the service is
  // emptied.
  idleBits_ = kGameServiceReleasing;
}

CServiceEvent::~CServiceEvent() = default;

CServiceEvent::CEntry* CServiceEvent::FindEntry(uint32_t handle) {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : &it->second;
}

// Null for an unknown handle and for an object that has gone. Commands that use it cannot tell the
// two apart and simply continue.
GM_OBJ_WORK* CServiceEvent::FindObject(uint32_t handle) {
  const CEntry* e = FindEntry(handle);
  return e ? e->Object() : nullptr;
}

void CServiceEvent::Spawn(CEntry& e) {
  // Marks an object left from an earlier spawn, since its handle is overwritten below and could
  // not be reached afterwards.
  e.Release();
  // The object starts at 0, 0; a script that wants it elsewhere moves it with SetPos.
  GM_OBJ_WORK* obj = gmEvtSpawnObj(e.type, 0.0f, 0.0f, e.placement, e.param, e.extra);
  e.object = gmObjHandle(obj);
  // Tells a spawn that made nothing from an object that went away later. DestroyObject and
  // SweepItems need it to erase such an entry.
  e.failed = obj == nullptr;
  if (obj) obj->flags |= kGmObjNoCull;
  e.count = 1;
}

// Full form: w0 handle (in and out), w1 type, w2 placement value, w3-w6 the
// parameter bytes, w7 the extra value. Bare form: w1 type, w2 extra value.
ER_VM_RESULT CServiceEvent::Create(ER_VM_ARGS& args, bool bare) {
  // A handle in word 0 means this is a later pass: nothing is spawned, and the script waits until
  // the entry is ready. A handle that is no longer in the map answers 0.
  if (args.U(0) != 0) {
    const CEntry* e = FindEntry(args.U(0));
    if (!e) return 0;
    return e->IsReady() ? ER_VM_CONTINUE : ER_VM_RETRY;
  }
  const uint32_t handle = Player()->NewHandle();
  auto [it, inserted] = entries_.try_emplace(handle);
  if (!inserted) return 0;
  CEntry& e = it->second;
  e.handle = handle;
  // Only the low 16 bits count, so 0x10005 spawns type 5.
  e.type = static_cast<uint16_t>(args.U(1));
  e.bare = bare;
  // The bare form leaves the placement and the parameter bytes at the new entry's defaults and
  // reads its extra value as a signed word. The full form cuts the extra value to one byte, so
  // 0x1FF becomes 0xFF.
  if (bare) {
    e.extra = args.I(2);
  } else {
    e.placement = static_cast<uint16_t>(args.U(2));
    for (uint32_t i = 0; i < 4; ++i) e.param[i] = static_cast<uint8_t>(args.U(3 + i));
    e.extra = static_cast<uint8_t>(args.U(7));
  }
  Spawn(e);
  // The handle has to be stored before the retry: the next pass sees it and waits, while a 0 left
  // in word 0 would spawn another object on every pass.
  args.Set(0, handle);
  return ER_VM_RETRY;
}

ER_VM_RESULT CServiceEvent::CreateObject(ER_VM_ARGS& args) { return Create(args, false); }
ER_VM_RESULT CServiceEvent::CreateBareObject(ER_VM_ARGS& args) { return Create(args, true); }

// w0 handle. An entry whose spawn made nothing goes at once.
ER_VM_RESULT CServiceEvent::DestroyObject(ER_VM_ARGS& args) {
  auto it = entries_.find(args.U(0));
  if (it == entries_.end()) return 0;
  CEntry& e = it->second;
  if (!e.IsReady()) {
    // Neither ready nor gone means the object is still on its way, so the removal waits. A
    // released or failed entry has nothing left to wait for and is erased.
    if (!e.IsReleased() && !e.failed) return ER_VM_RETRY;
    entries_.erase(it);
    return ER_VM_CONTINUE;
  }
  // The test keeps the count from falling below 0 when the retry comes back while the object still
  // lives. With a count of 1, the first pass brings it to 0 and marks the object; a pass that
  // finds the object gone erases the entry and lets the script go on.
  if (e.count > 0) --e.count;
  if (e.count > 0) return ER_VM_CONTINUE;
  e.Release();
  return ER_VM_RETRY;
}

ER_VM_RESULT CServiceEvent::DestroyAllObjects(ER_VM_ARGS&) {
  entries_.clear();
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::TestDisp(ER_VM_ARGS& args, uint32_t bit, bool wantSet) {
  // Answers 1 when the bit's state matches wantSet: with wantSet false, a set hidden bit gives 0
  // and a clear one 1. Without an object, word 1 is left alone.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) args.Set(1, ((obj->dispFlags & bit) != 0) == wantSet ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetDisp(ER_VM_ARGS& args, uint32_t bit, bool setWhenOn) {
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) {
    // The comparison turns the script's on/off into the bit's own sense. For a bit that means off,
    // setWhenOn is false, so word 1 = 1 clears the bit and 0 sets it.
    const bool set = (args.U(1) != 0) == setWhenOn;
    obj->dispFlags = set ? obj->dispFlags | bit : obj->dispFlags & ~bit;
  }
  return ER_VM_CONTINUE;
}

// Held and hidden are stated the other way round for scripts, as running and visible, and pass
// false; looping has the same sense as its bit and passes true.
ER_VM_RESULT CServiceEvent::IsRunning(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHeld, false); }
ER_VM_RESULT CServiceEvent::SetRunning(ER_VM_ARGS& args) { return SetDisp(args, kGmDispHeld, false); }
ER_VM_RESULT CServiceEvent::IsVisible(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHidden, false); }
ER_VM_RESULT CServiceEvent::SetVisible(ER_VM_ARGS& args) { return SetDisp(args, kGmDispHidden, false); }
ER_VM_RESULT CServiceEvent::IsLooping(ER_VM_ARGS& args) { return TestDisp(args, kGmDispLoop, true); }
ER_VM_RESULT CServiceEvent::SetLooping(ER_VM_ARGS& args) { return SetDisp(args, kGmDispLoop, true); }

ER_VM_RESULT CServiceEvent::GetPos(ER_VM_ARGS& args) {
  const CEntry* e = FindEntry(args.U(0));
  // An unknown handle answers 0, while a known entry whose object has gone continues with a zero
  // vector. The scale, speed and acceleration getters do the same.
  if (!e) return 0;
  gmScriptPutVec(args, 1, e->Object() ? &e->Object()->pos : nullptr);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetPos(ER_VM_ARGS& args) {
  // The whole vector is checked before it is stored, so one bad word leaves the old position as it
  // was.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) gmScriptTakeVec(args, 1, kErFloatWorld, "event position", &obj->pos);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::IsMode80(ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) args.Set(1, (obj->envFlags & kGmScriptEnv80) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetMode80(ER_VM_ARGS& args) {
  // Turning the mode off sets the 0x100 and 0x200 pair and clears 0x80, so one of the two settings
  // is always in force after this call.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) gmScriptSetEnv80(obj, args.U(1) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::GetScale(ER_VM_ARGS& args) {
  const CEntry* e = FindEntry(args.U(0));
  if (!e) return 0;
  gmScriptPutVec(args, 1, e->Object() ? &e->Object()->scale : nullptr);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetScale(ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) gmScriptTakeVec(args, 1, kErFloatScale, "event scale", &obj->scale);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::GetAngles(ER_VM_ARGS& args) {
  // Angles travel as whole numbers, not as floats like the other vectors, so a script must not
  // read these words as floats.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0)))
    for (uint32_t i = 0; i < 3; ++i) args.Set(1 + i, obj->angle[i]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetAngles(ER_VM_ARGS& args) {
  // Each angle is cut to 16 bits without a range check: 0x18000 is stored as 0x8000, and -1 as
  // 0xFFFF.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0)))
    for (uint32_t i = 0; i < 3; ++i) obj->angle[i] = static_cast<uint16_t>(args.U(1 + i));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::GetSpeed(ER_VM_ARGS& args) {
  const CEntry* e = FindEntry(args.U(0));
  if (!e) return 0;
  gmScriptPutVec(args, 1, e->Object() ? &e->Object()->speed : nullptr);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetSpeed(ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* obj = FindObject(args.U(0))) gmScriptTakeVec(args, 1, kErFloatSpeed, "event speed", &obj->speed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::GetAccel(ER_VM_ARGS& args) {
  const CEntry* e = FindEntry(args.U(0));
  if (!e) return 0;
  gmScriptPutVec(args, 1, e->Object() ? &e->Object()->accel : nullptr);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceEvent::SetAccel(ER_VM_ARGS& args) {
  // Acceleration is clamped to the same range as speed; it has none of its own.
  if (GM_OBJ_WORK* obj = FindObject(args.U(0)))
    gmScriptTakeVec(args, 1, kErFloatSpeed, "event acceleration", &obj->accel);
  return ER_VM_CONTINUE;
}

void CServiceEvent::RunningStep() {
  // While suspended, entries of objects that have gone stay in the map, so their handles can still
  // be looked up.
  if (flags_ & er::script::kServiceSuspend) return;
  // erase hands back the next position, so the loop steps forward itself only when it keeps an
  // entry. The failed flag is not looked at here.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.IsReleased() ? entries_.erase(it) : std::next(it);
}

void CServiceEvent::ReleaseItems() {
  for (auto& entry : entries_) entry.second.Release();
}

// Erases entries that are released or failed, then marks the objects of those that remain, which
// also catches one that was not marked before. Answers true only when the map is empty; until then
// it has to be called again.
bool CServiceEvent::SweepItems() {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.IsReleased() || it->second.failed ? entries_.erase(it) : std::next(it);
  ReleaseItems();
  return entries_.empty();
}

}  // namespace gm::script
