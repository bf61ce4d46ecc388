/*
 * Each handler here serves one numbered script command: it takes its inputs from the argument
 * slots, writes its results back into the same slots and returns ER_VM_CONTINUE, so none of them
 * blocks the script. Long operations are therefore split into a command that starts them and one
 * that a script polls until it reads nonzero. The staff-roll commands share the service's flags
 * and gmDemoPlay, which goes 1, 0, 1, 0 over preload, start, ended and gone. The message commands
 * share the one box the service holds, which must be made by the build command first.
 */
#include "script/game/gmScriptCmdSystem.h"

#include "framework/kyDebug.h"
#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmTrophyInputs.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"
#include "script/erScriptHooks.h"
#include "script/game/gmScriptServiceEvent.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/gmScriptManager.h"
#include "ui/dmMsgBox.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

// Layout of an environment slot as used here: words 0 to 2 are the colour, words 4 and 5 the two
// levels.
constexpr int32_t kEnvColorWords = 3;
constexpr int32_t kEnvLevel1 = 4;
constexpr int32_t kEnvSlotWords = 6;

// The placed type of an object made from a placement record (enemies and
// other placed objects only); -1 for any other object.
int32_t layoutType(const GM_OBJ_WORK* o) {
  if (o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) return -1;
  // The size test must come before the cast, since an object with a smaller work area has no rec
  // field to read.
  if (o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return -1;
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(o)->rec;
  return rec ? rec->type : -1;
}

bool managerRuns() { return gmScriptManager && (gmScriptManager->flags & kManagerRunning); }

// A staff-roll slot the front end has not filled says so once and answers
// done, so a script waiting on it goes on.
int staffAnswer(int (*slot)(), const char* name) {
  if (slot) return slot();
  kyDebugPrintf("script: no staff roll for %s; answered done\n", name);
  return 1;
}

void staffCall(void (*slot)(), const char* name) {
  if (slot) {
    slot();
  } else {
    kyDebugPrintf("script: no staff roll for %s\n", name);
  }
}

}  // namespace

// Counts objects of one kind whose type lies in the half-open range from first to first + count;
// first 10 and count 5 match types 10 to 14. The 64-bit operands keep the sum from overflowing.
// Other kinds, and a count of zero or less, give 0.
ER_VM_RESULT gmScriptCmdObjCount(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t kind = args.U(1);
  const int64_t first = args.I(2), count = args.I(3);
  uint32_t n = 0;
  if (kind == kGmObjKindEnemy || kind == kGmObjKindOther) {
    for (const GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (o->kind != kind) continue;
      const int32_t type = layoutType(o);
      // The test against 0 keeps out layoutType's -1, which a range with a negative first could
      // otherwise match.
      if (type >= 0 && type >= first && type < first + count) ++n;
    }
  }
  args.Set(0, n);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPause(CServiceGameMain&, ER_VM_ARGS& args) {
  if (args.U(0)) {
    // A full pause stack skips the push, but the manager bit below is still updated.
    if (gmObjSys.pauseDepth < kGmPauseStackMax) {
      const int32_t level = args.I(1) < 0 ? kScriptPauseLevel : args.I(1);
      gmObjPausePush(level, kScriptPauseOwner);
    }
    // The script runs on through its own pause unless it asks to pause too.
    if (managerRuns()) gmScriptSetBits(gmScriptManager->flags, kManagerRunsPaused, args.U(2) == 0);
  } else {
    // Ending the pause clears the manager's run-while-paused bit whatever argument 2 holds.
    gmObjPausePop(kScriptPauseOwner);
    if (managerRuns()) gmScriptManager->flags &= ~kManagerRunsPaused;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPausedGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Stores the masked bit itself, not 0 or 1, so a script should test for nonzero.
  args.Set(0, gmObjSys.sysFlags & kGmSysPaused);
  return ER_VM_CONTINUE;
}

// Reaches the event service through the player by name; the cast relies on that name belonging to
// a CServiceEvent. A missing player, service or object, or one that is not an environment area,
// leaves everything as it was.
ER_VM_RESULT gmScriptCmdEnvFollow(CServiceGameMain& service, ER_VM_ARGS& args) {
  er::script::CScriptPlayer* player = service.Player();
  auto* events = player ? static_cast<CServiceEvent*>(player->FindService(er::script::kGameServiceEventName)) : nullptr;
  GM_OBJ_WORK* o = events ? events->FindObject(args.U(0)) : nullptr;
  if (o && gmGmkEnvIsArea(o)) gmGmkEnvAreaFollowOn(o);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEnvColorGet(CServiceGameMain&, ER_VM_ARGS& args) {
  float slot[kEnvSlotWords];
  // slot starts uninitialised and is read only after a successful lookup; on failure the script's
  // arguments 1 to 3 keep their old values.
  if (gmGmkEnvGetSlot(slot, args.I(0))) {
    for (int32_t i = 0; i < kEnvColorWords; ++i) args.SetF(1 + i, slot[i]);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEnvColorSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float c[3];
  // The slot changes only if erArgFloats accepts the three values from argument 1 on; otherwise
  // the whole colour is dropped.
  if (erArgFloats(args, 1, 3, kErFloatColour, "0x102 environment colour", c)) gmGmkEnvSetSlotColor(args.I(0), c[0], c[1], c[2]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEnvLevelsGet(CServiceGameMain&, ER_VM_ARGS& args) {
  float slot[kEnvSlotWords];
  if (gmGmkEnvGetSlot(slot, args.I(0))) {
    args.SetF(1, slot[kEnvLevel1]);
    args.SetF(2, slot[kEnvLevel1 + 1]);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEnvLevelsSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float level[2];
  if (erArgFloats(args, 1, 2, kErFloatColour, "0x104 environment levels", level))
    gmGmkEnvSetSlotLevels(args.I(0), level[0], level[1]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPfxOnGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_PFX_MANAGER* m = gmPfxManager();
  int on = 0;
  if (m) {
    gm::CPfxParam p;
    gmPfxGetParams(&p, m);
    on = p.toneOn != 0;
  }
  args.Set(0, on);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPfxOn(CServiceGameMain&, ER_VM_ARGS& args) {
  GM_PFX_MANAGER* m = gmPfxManager();
  if (!m) return ER_VM_CONTINUE;
  gm::CPfxParam p;
  // Reads the full parameter set first, so that writing it back changes toneOn alone.
  gmPfxGetParams(&p, m);
  p.toneOn = args.U(0) ? 1 : 0;
  gmPfxSetParams(m, p);
  return ER_VM_CONTINUE;
}

// The flag and gmDemoPlay are set even when the hook is empty, so the later staff commands find
// the same state either way.
ER_VM_RESULT gmScriptCmdStaffPreload(CServiceGameMain& service, ER_VM_ARGS&) {
  staffCall(erScriptHooks().staffRollPreload, "the menu's preload");
  service.SetFlags(kGameMainStaffRoll, true);
  gmDemoPlay = 1;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStaffLoaded(CServiceGameMain& service, ER_VM_ARGS& args) {
  const int ready = staffAnswer(erScriptHooks().staffRollIsLoaded, "the menu's preload") ? 1 : 0;
  if (ready) service.SetFlags(kGameMainMenuReady, true);
  args.Set(0, ready);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStaffStart(CServiceGameMain& service, ER_VM_ARGS&) {
  staffCall(erScriptHooks().staffRollCreate, "the roll's start");
  service.SetFlags(kGameMainStaffProgram, true);
  gmDemoPlay = 0;
  return ER_VM_CONTINUE;
}

// Polls the same hook as gmScriptCmdStaffGone but undoes only the program flag and sets gmDemoPlay
// back to 1; the staff-roll flag stays up until the gone command.
ER_VM_RESULT gmScriptCmdStaffEnded(CServiceGameMain& service, ER_VM_ARGS& args) {
  const int gone = staffAnswer(erScriptHooks().staffRollMenuGone, "the roll's end") ? 1 : 0;
  if (gone) {
    service.SetFlags(kGameMainStaffProgram, false);
    gmDemoPlay = 1;
  }
  args.Set(0, gone);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStaffReset(CServiceGameMain& service, ER_VM_ARGS&) {
  // The front end's reset does nothing without a roll.
  staffCall(erScriptHooks().staffRollResetStage, "the roll's reset");
  // Clears both flags together but leaves kGameMainStaffRoll and gmDemoPlay to
  // gmScriptCmdStaffGone.
  service.SetFlags(kGameMainMenuReady | kGameMainStaffProgram, false);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStaffGone(CServiceGameMain& service, ER_VM_ARGS& args) {
  const int gone = staffAnswer(erScriptHooks().staffRollMenuGone, "the roll's end") ? 1 : 0;
  if (gone) {
    service.SetFlags(kGameMainStaffRoll, false);
    gmDemoPlay = 0;
  }
  args.Set(0, gone);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgBuild(CServiceGameMain& service, ER_VM_ARGS&) {
  if (dmMsgBox* box = service.MakeBox()) box->Build();
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgBuilt(CServiceGameMain& service, ER_VM_ARGS& args) {
  const dmMsgBox* box = service.Box();
  // No box reads as not built, whereas the closed and released queries answer 1 without a box, so
  // waits on those two end.
  args.Set(0, box && box->IsBuilt() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgOpen(CServiceGameMain& service, ER_VM_ARGS&) {
  if (dmMsgBox* box = service.Box()) {
    box->drawKey = kScriptMsgDrawKey;
    box->OpenKind(kScriptMsgKind, 1, 0, 2);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgClosed(CServiceGameMain& service, ER_VM_ARGS& args) {
  const dmMsgBox* box = service.Box();
  args.Set(0, !box || box->IsClosed() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgRelease(CServiceGameMain& service, ER_VM_ARGS&) {
  if (dmMsgBox* box = service.Box()) box->Release();
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMsgReleased(CServiceGameMain& service, ER_VM_ARGS& args) {
  const dmMsgBox* box = service.Box();
  args.Set(0, !box || box->IsReleased() ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStartMsg(CServiceGameMain&, ER_VM_ARGS&) {
  gmStartMsgObject* msg = gmStartMsgGet();
  // The tornado cue is raised even when there is no start message object to enable.
  gmGmkTornadoFlags |= kGmTornadoFlagCutsceneCue;
  if (msg) msg->enabled = 1;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdStartMsgDue(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(0, gmStartMsgApplies() ? 1 : 0);
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
