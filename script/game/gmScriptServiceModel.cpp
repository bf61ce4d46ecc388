/*
 * Builds characters from script-loaded files and lets a cut-scene script drive them by handle.
 * Create fills an entry from four file handles and Start hands their data to the character; later
 * commands look the entry up again by handle and read or write its object, model or work record
 * directly. Commands on a handle that is not ready change no character, but they differ in what
 * they leave in the output words. RunningStep updates the entries each frame, and dropping an
 * entry also gives back its file references.
 */
#include "script/game/gmScriptServiceModel.h"

#include "game/objects/gmDraw.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptObjWords.h"

namespace gm::script {

namespace {

using er::script::CService;
using Gm = CServiceModel;

// The byte of drawParam that SetSelect clears before it puts the new value in.
constexpr uint32_t kModelSelectLow = 0xFF;

// A command's place in this table is its number, so the Nothing entries hold places 15, 16 and 31
// and keep the later commands from moving up. New commands must not be inserted in between.
const CService::Command kModelCommands[kGameServiceModelCommands] = {
    CService::Cmd(&Gm::Create),       CService::Cmd(&Gm::Destroy),      CService::Cmd(&Gm::DestroyAll),
    CService::Cmd(&Gm::Select),       CService::Cmd(&Gm::IsRunning),    CService::Cmd(&Gm::SetRunning),
    CService::Cmd(&Gm::IsVisible),    CService::Cmd(&Gm::SetVisible),   CService::Cmd(&Gm::IsFrozen),
    CService::Cmd(&Gm::Freeze),       CService::Cmd(&Gm::GetNodePos),   CService::Cmd(&Gm::SetPos),
    CService::Cmd(&Gm::IsHeld),       CService::Cmd(&Gm::SetHeld),      CService::Cmd(&Gm::IsEnded),
    CService::Cmd(&Gm::Nothing),      CService::Cmd(&Gm::Nothing),      CService::Cmd(&Gm::PlayMotion),
    CService::Cmd(&Gm::IsMode80),     CService::Cmd(&Gm::SetMode80),    CService::Cmd(&Gm::GetNodeScale),
    CService::Cmd(&Gm::SetScale),     CService::Cmd(&Gm::GetNodeRotation), CService::Cmd(&Gm::SetRotation),
    CService::Cmd(&Gm::GetValue),     CService::Cmd(&Gm::SetValue),     CService::Cmd(&Gm::GetSpeed),
    CService::Cmd(&Gm::SetSpeed),     CService::Cmd(&Gm::GetAccel),     CService::Cmd(&Gm::SetAccel),
    CService::Cmd(&Gm::TestEnvBit),   CService::Cmd(&Gm::Nothing),      CService::Cmd(&Gm::SetWord3),
    CService::Cmd(&Gm::GetSelect),    CService::Cmd(&Gm::SetSelect),    CService::Cmd(&Gm::GetFrames),
    CService::Cmd(&Gm::SetFrames),    CService::Cmd(&Gm::GetWord2),     CService::Cmd(&Gm::SetWord2),
    CService::Cmd(&Gm::GetVec0),      CService::Cmd(&Gm::SetVec0),      CService::Cmd(&Gm::GetWord0),
    CService::Cmd(&Gm::SetWord0),     CService::Cmd(&Gm::GetVec1),      CService::Cmd(&Gm::SetVec1),
    CService::Cmd(&Gm::GetWord1),     CService::Cmd(&Gm::SetWord1),     CService::Cmd(&Gm::GetOutline),
    CService::Cmd(&Gm::SetOutline),   CService::Cmd(&Gm::GetShorts),    CService::Cmd(&Gm::SetShorts),
};

}  // namespace

CServiceModel::CServiceModel()
    : CService(er::script::kNativeFamilyGame, kGameServiceModelNumber, er::script::kGameServiceModelName,
               Table{kModelCommands, kGameServiceModelCommands}) {
  idleBits_ = kGameServiceReleasing;
}

CServiceModel::~CServiceModel() = default;

er::script::CCharacterObject* CServiceModel::FindObject(uint32_t handle) {
  CEntry* e = entries_.FindReady(handle);
  return e ? &e->character : nullptr;
}

// Commands fetch the work record through here on each call and keep no pointer to it, since the
// character may be gone by the next one.
ER_CHARACTER_WORK* CServiceModel::WorkOf(uint32_t handle) {
  CEntry* e = entries_.FindReady(handle);
  return e ? e->character.Work() : nullptr;
}

// Expects the entry's data, sizes and build words to be filled in already. The four file slots
// are, in order, model, textures, motion and texture animation.
void CServiceModel::Start(CEntry& e) {
  if (!e.IsReady()) e.Release();
  er::script::CCharacterObject::Source s;
  s.model = e.data[0];
  s.modelSize = e.sizes[0];
  // Only a relocated archive may be read as a KY_ARCHIVE; other data leaves the textures null
  // instead of being cast.
  s.textures = er::script::erIsRelocatedArchive(e.data[1]) ? static_cast<KY_ARCHIVE*>(e.data[1]) : nullptr;
  s.motion = e.data[2];
  s.motionSize = e.sizes[2];
  s.texAnim = e.data[3];
  s.texAnimSize = e.sizes[3];
  s.flagsA = e.buildValue;
  s.flagsB = e.buildFlags;
  e.character.Setup(s, e.option ? uint32_t{er::script::kCharOutline} : 0u);
  e.freeze.flags = 0;
  e.references = 1;
}

// Gives back the four file references taken for the entry, then releases the character. Without a
// file service there is nothing to give them back to, and only the character is released.
void CServiceModel::DropEntry(CEntry& e) {
  if (auto* files = er::script::CServiceFile::Of(Player())) files->UnrefHandles(e.files, 4);
  e.Release();
}

// w0 handle (in and out), w1-w4 file handles, w5 build value, w6 build
// flags, w7 option (bit 0).
ER_VM_RESULT CServiceModel::Create(ER_VM_ARGS& args) {
  return entries_.CreateFromFiles(Player(), args, 4, [&](CEntry& e) {
    e.buildValue = args.U(5);
    // Bit 1 is set whatever the script passes: a w6 of 5 is stored as 7.
    e.buildFlags = args.U(6) | 2;
    e.option = (args.U(7) & 1) != 0;
    // Start reads the three values stored above, so it has to come last.
    Start(e);
  });
}

// w0 handle. An entry whose character could not be built goes at once.
ER_VM_RESULT CServiceModel::Destroy(ER_VM_ARGS& args) {
  return entries_.Destroy(args.U(0), 0, [this](CEntry& e) { DropEntry(e); });
}

// Every entry goes: its character is released and the entry erased once it
// has been (its object and model are never left behind).
ER_VM_RESULT CServiceModel::DestroyAll(ER_VM_ARGS&) {
  entries_.DropAll([this](CEntry& e) { DropEntry(e); });
  // No handle of a dropped entry may stay selected.
  selected_ = 0;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::Select(ER_VM_ARGS& args) {
  entries_.Select(args.U(0), selected_);
  return ER_VM_CONTINUE;
}

// Writes 1 to w1 when the bit's state equals wantSet, else 0. For a hidden character IsVisible
// passes false, the bit is set, the two differ and w1 becomes 0. Without a character w1 keeps its
// old content.
ER_VM_RESULT CServiceModel::TestDisp(ER_VM_ARGS& args, uint32_t bit, bool wantSet) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0)))
    args.Set(1, ((w->stage.obj.dispFlags & bit) != 0) == wantSet ? 1 : 0);
  return ER_VM_CONTINUE;
}

// The flags for held and hidden mean the opposite of the questions asked here, so these two
// queries want the bit clear.
ER_VM_RESULT CServiceModel::IsRunning(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHeld, false); }
ER_VM_RESULT CServiceModel::IsVisible(ER_VM_ARGS& args) { return TestDisp(args, kGmDispHidden, false); }
// Reads the loop flag, not kGmDispHeld, which is the one IsRunning tests.
ER_VM_RESULT CServiceModel::IsHeld(ER_VM_ARGS& args) { return TestDisp(args, kGmDispLoop, true); }
ER_VM_RESULT CServiceModel::IsEnded(ER_VM_ARGS& args) { return TestDisp(args, kGmDispEnded, true); }

ER_VM_RESULT CServiceModel::SetRunning(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    const bool run = args.U(1) != 0;
    e->character.SetRunning(run);
    // The pause is recorded in the entry as well as in the character, and the two must change
    // together. Only the paused bit is touched, so a hidden mark set by SetVisible survives.
    e->freeze.flags = run ? e->freeze.flags & ~kGameModelPaused : e->freeze.flags | kGameModelPaused;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetVisible(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    const bool show = args.U(1) != 0;
    e->character.SetShown(show);
    // The bit has the opposite sense of the argument: showing clears it, hiding sets it.
    e->freeze.flags = show ? e->freeze.flags & ~kGameModelHidden : e->freeze.flags | kGameModelHidden;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetHeld(ER_VM_ARGS& args) {
  // Unlike SetRunning and SetVisible, this leaves no mark in the freeze record.
  if (CEntry* e = entries_.FindReady(args.U(0))) e->character.SetHold(args.U(1) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::IsFrozen(ER_VM_ARGS& args) { return entries_.IsFrozen(args); }
ER_VM_RESULT CServiceModel::Freeze(ER_VM_ARGS& args) { return entries_.Freeze(args); }

// kind 0 position, 1 scale (name in w4, index w5), 2 rotation (name in w5,
// index w6).
ER_VM_RESULT CServiceModel::NodeQuery(ER_VM_ARGS& args, int kind) {
  CEntry* e = entries_.FindReady(args.U(0));
  // A missing entry answers 0 rather than ER_VM_CONTINUE, and no output word is written.
  if (!e) return 0;
  const int32_t node = er::script::erNodeOf(e->character, args, kind == 2 ? 5 : 4);
  GM_OBJ_WORK* obj = e->character.Object();
  if (kind == 2) {
    // Node -1 stands for the character as a whole, here and below: its own rotation, or its
    // object's position or scale.
    const QX_QUATERNION q = node == -1 ? e->character.Rotation() : e->character.NodeRotation(node);
    args.SetFloats(1, &q.x, 4);
    return ER_VM_CONTINUE;
  }
  if (node == -1) {
    gmScriptPutVec(args, 1, obj ? (kind == 0 ? &obj->pos : &obj->scale) : nullptr);
  } else {
    const QX_VECTOR v = kind == 0 ? e->character.NodePos(node) : e->character.NodeScale(node);
    // Copied because gmScriptPutVec takes a GM_VEC3, not a QX_VECTOR.
    const GM_VEC3 g{v.x, v.y, v.z};
    gmScriptPutVec(args, 1, &g);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetNodePos(ER_VM_ARGS& args) { return NodeQuery(args, 0); }
ER_VM_RESULT CServiceModel::GetNodeScale(ER_VM_ARGS& args) { return NodeQuery(args, 1); }
ER_VM_RESULT CServiceModel::GetNodeRotation(ER_VM_ARGS& args) { return NodeQuery(args, 2); }

// There is no node form of this or of SetScale: both write the character's object, even though
// their getters can read a single node.
ER_VM_RESULT CServiceModel::SetPos(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0)))
    gmScriptTakeVec(args, 1, kErFloatWorld, "character position", &w->stage.obj.pos);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetScale(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0)))
    gmScriptTakeVec(args, 1, kErFloatScale, "character scale", &w->stage.obj.scale);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetRotation(ER_VM_ARGS& args) {
  QX_QUATERNION q;
  // q has no initial value, so it may be used only after gmScriptTakeQuat has accepted the words;
  // the order of the conditions ensures that.
  if (CEntry* e = entries_.FindReady(args.U(0)); e && gmScriptTakeQuat(args, 1, "character rotation", &q))
    e->character.SetRotation(q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::Nothing(ER_VM_ARGS&) { return ER_VM_CONTINUE; }

ER_VM_RESULT CServiceModel::PlayMotion(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) e->character.PlayMotion(args.I(1));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::IsMode80(ER_VM_ARGS& args) {
  // w1 receives the masked bit in its own place, not reduced to 0 or 1.
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) args.Set(1, w->stage.obj.envFlags & kGmScriptEnv80);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetMode80(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) gmScriptSetEnv80(&w->stage.obj, args.U(1) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetValue(ER_VM_ARGS& args) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  // A missing character reads as 0 here, where the flag queries leave w1 alone.
  args.Set(1, w ? w->value.u : 0);
  return ER_VM_CONTINUE;
}

// The word is stored as it is, not converted.
ER_VM_RESULT CServiceModel::SetValue(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) w->value.u = args.U(1);
  return ER_VM_CONTINUE;
}

// vec selects the source: -1 speed, -2 acceleration, 0 or 1 an entry of the work record's vec
// array. No other value may be passed, as it would index outside what the callers use. A missing
// character answers 0, whereas SetVec answers ER_VM_CONTINUE.
ER_VM_RESULT CServiceModel::GetVec(ER_VM_ARGS& args, int vec) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  if (!w) return 0;
  GM_OBJ_WORK& o = w->stage.obj;
  const GM_VEC3* v = vec == -1 ? &o.speed : vec == -2 ? &o.accel : &w->vec[vec];
  gmScriptPutVec(args, 1, v);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetVec(ER_VM_ARGS& args, int vec) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  if (!w) return ER_VM_CONTINUE;
  GM_OBJ_WORK& o = w->stage.obj;
  // Indexed by vec + 2, so acceleration (-2) is name 0, speed (-1) name 1, and vectors 0 and 1 are
  // names 2 and 3. The order must follow the selectors.
  static const char* const kNames[4] = {"character acceleration", "character speed", "character vector 0",
                                        "character vector 1"};
  const ER_FLOAT_RANGE range = vec < 0 ? kErFloatSpeed : kErFloatWorld;
  gmScriptTakeVec(args, 1, range, kNames[vec + 2], vec == -1 ? &o.speed : vec == -2 ? &o.accel : &w->vec[vec]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetSpeed(ER_VM_ARGS& args) { return GetVec(args, -1); }
ER_VM_RESULT CServiceModel::SetSpeed(ER_VM_ARGS& args) { return SetVec(args, -1); }
ER_VM_RESULT CServiceModel::GetAccel(ER_VM_ARGS& args) { return GetVec(args, -2); }
ER_VM_RESULT CServiceModel::SetAccel(ER_VM_ARGS& args) { return SetVec(args, -2); }
ER_VM_RESULT CServiceModel::GetVec0(ER_VM_ARGS& args) { return GetVec(args, 0); }
ER_VM_RESULT CServiceModel::SetVec0(ER_VM_ARGS& args) { return SetVec(args, 0); }
ER_VM_RESULT CServiceModel::GetVec1(ER_VM_ARGS& args) { return GetVec(args, 1); }
ER_VM_RESULT CServiceModel::SetVec1(ER_VM_ARGS& args) { return SetVec(args, 1); }

// w1 bit number 0-3; w2 out.
ER_VM_RESULT CServiceModel::TestEnvBit(ER_VM_ARGS& args) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  const uint32_t n = args.U(1);
  // The range test comes first, which keeps the shift within the word's width; numbers from 4 up
  // read as 0. Bit number 2 tests mask 4.
  if (w) args.Set(2, n < 4 && (w->stage.obj.envFlags & (1u << n)) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetWord3(ER_VM_ARGS& args) {
  CEntry* e = entries_.FindReady(args.U(0));
  // Needs a pose as well as a ready entry, which the other word setters do not ask for. The table
  // has no command that reads this word back.
  if (e && e->character.HasPose()) e->character.Work()->words[3] = args.I(1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetWord(ER_VM_ARGS& args, int word) {
  // Without a character w1 is left as it was, so a script cannot tell a stale word from a fresh
  // one.
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) args.SetI(1, w->words[word]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetWord(ER_VM_ARGS& args, int word) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) w->words[word] = args.I(1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetWord0(ER_VM_ARGS& args) { return GetWord(args, 0); }
ER_VM_RESULT CServiceModel::SetWord0(ER_VM_ARGS& args) { return SetWord(args, 0); }
ER_VM_RESULT CServiceModel::GetWord1(ER_VM_ARGS& args) { return GetWord(args, 1); }
ER_VM_RESULT CServiceModel::SetWord1(ER_VM_ARGS& args) { return SetWord(args, 1); }
ER_VM_RESULT CServiceModel::GetWord2(ER_VM_ARGS& args) { return GetWord(args, 2); }
ER_VM_RESULT CServiceModel::SetWord2(ER_VM_ARGS& args) { return SetWord(args, 2); }

ER_VM_RESULT CServiceModel::GetSelect(ER_VM_ARGS& args) {
  CEntry* e = entries_.FindReady(args.U(0));
  args.Set(1, e ? e->character.Model()->drawParam : 0);
  return ER_VM_CONTINUE;
}

// The low byte becomes the value's; the value's upper bits are added.
ER_VM_RESULT CServiceModel::SetSelect(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    uint32_t& word = e->character.Model()->drawParam;
    // With a word of 0x1234 and w1 of 0x0105, the low byte is cleared to give 0x1200 and the
    // result is 0x1305. Upper bits can be set this way but not cleared.
    word = (word & ~kModelSelectLow) | args.U(1);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetFrames(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0))) {
    const float step = w->stage.obj.scriptRate;
    // Turns the per-frame step back into a frame count, cut toward zero: 0.25 gives 4, 0.3 gives
    // 3, and a step above 1 gives 0. The test avoids dividing by zero.
    args.SetI(1, step > 0.0f ? static_cast<int32_t>(1.0f / step) : 0);
  }
  return ER_VM_CONTINUE;
}

// w1 frames; 0 leaves the step.
ER_VM_RESULT CServiceModel::SetFrames(ER_VM_ARGS& args) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  // The count is read as unsigned: 20 frames store a step of 0.05, while -1 becomes a huge count
  // and a step close to zero.
  if (w && args.U(1) != 0) w->stage.obj.scriptRate = 1.0f / static_cast<float>(args.U(1));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetOutline(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) args.Set(1, e->character.Model()->flags & kGmModelOutline);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetOutline(ER_VM_ARGS& args) {
  if (CEntry* e = entries_.FindReady(args.U(0))) {
    uint32_t& f = e->character.Model()->flags;
    // Changes the live model only; the option stored by Create keeps its value.
    f = args.U(1) ? f | kGmModelOutline : f & ~kGmModelOutline;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::GetShorts(ER_VM_ARGS& args) {
  ER_CHARACTER_WORK* w = WorkOf(args.U(0));
  // All four words are written even without a character, as zeros.
  for (uint32_t i = 0; i < 4; ++i) args.SetI(1 + i, w ? w->shorts[i] : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceModel::SetShorts(ER_VM_ARGS& args) {
  if (ER_CHARACTER_WORK* w = WorkOf(args.U(0)))
    for (uint32_t i = 0; i < 4; ++i) w->shorts[i] = static_cast<int16_t>(args.U(1 + i));
  return ER_VM_CONTINUE;
}

void CServiceModel::RunningStep() {
  // While suspended the entries neither advance nor get released from here.
  if (flags_ & er::script::kServiceSuspend) return;
  entries_.Run([this](CEntry& e) {
    // A dropped entry is only waiting to go, so its character is no longer advanced.
    if (!e.dropped) e.Update();
    // During release this asks each visited entry to let go again on every step, after its update.
    if (flags_ & kGameServiceReleasing) e.Release();
  });
}

void CServiceModel::ReleaseItems() { entries_.ReleaseAll(); }

// The entry table decides when the release is complete, and its answer is passed on unchanged.
bool CServiceModel::SweepItems() { return entries_.Sweep(); }

}  // namespace gm::script
