/*
 * Carries out script commands that switch the HUD, the stage map, the boss hold bit and the
 * numbered switches, and that stop or retune gimmicks. The stop, hold and speed commands work
 * through forEach: it walks the object list, a test such as isPiston picks the matching objects,
 * and a lambda changes flags or fields in each. Nothing is remembered between calls, so an object
 * that appears after a command stays untouched until the command runs again. The handlers let the
 * script continue even when their target is missing or an argument is refused.
 */
#include "script/game/gmScriptCmdGimmick.h"

#include <algorithm>

#include "game/bosses/common/gmBossCtrlFlags.h"
#include "game/gimmicks/breakable/gmGmkBreakGround.h"
#include "game/gimmicks/course/gmGmkDashFactor.h"
#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/machinery/gmGmkPiston.h"
#include "game/gimmicks/machinery/gmGmkSteam.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/scenery/gmMap.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

constexpr uint16_t kPistonUpType = 142;
constexpr uint16_t kPistonDownType = 143;
// Bits the gimmick commands set and clear.
constexpr uint32_t kStopped = kGmObjNoMain2;   // object flag: the gimmick's own step is not run
constexpr uint32_t kPistonHeld = 0x2000;       // piston's movement flag
constexpr uint32_t kGroundHeld = kGmDispHeld;  // motion held
// The effect parts of a held ground are hidden as well as frozen, while the ground itself stays
// visible.
constexpr uint32_t kGroundPartsHeld = kGmDispHeld | kGmDispHidden;
constexpr uint16_t kSwitchStep = 16;
constexpr float kDashFactorMax = 5.0f;

// The placed type of an object made from a placement record whose work is
// at least `size` bytes; -1 for any other object.
int32_t placedType(const GM_OBJ_WORK* o, uint32_t size) {
  if (o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) return -1;
  // The size must be checked before the cast below: a smaller work has no rec field to read, and
  // callers go on to use the object as the struct whose size they passed.
  if (o->workSize < size || o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return -1;
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(o)->rec;
  return rec ? rec->type : -1;
}

bool isPiston(const GM_OBJ_WORK* o) {
  // Both piston types share one work struct, so one size serves. The -1 for a foreign object
  // matches neither 142 nor 143.
  const int32_t type = placedType(o, sizeof(GM_GMK_PISTON));
  return type == kPistonUpType || type == kPistonDownType;
}

bool isCog(const GM_OBJ_WORK* o) { return placedType(o, sizeof(GM_GMK_GEAR)) == kGmGmkCogType; }

// Jets are known by their draw callback; the base of a jet draws with it
// too but is an effect object.
bool isSteamJet(const GM_OBJ_WORK* o) { return o->draw == gmGmkSteamDraw && o->kind == kGmObjKindOther; }

template <class Test, class Apply>
void forEach(Test test, Apply apply) {
  // The next link is read after apply has run, so apply must not free or unlink the object it is
  // given.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (test(o)) apply(o);
}

}  // namespace

ER_VM_RESULT gmScriptCmdHudShow(CServiceGameMain&, ER_VM_ARGS& args) {
  // The argument means "show" and the flag means "hidden", so 0 sets the bit. Without a HUD work
  // the request is dropped, not kept for later.
  if (gmFixWork) gmScriptSetBits(gmFixWork->flags, kGmFixHidden, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMapShow(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_MAP_WORK* map = gmMapWork()) gmScriptSetBits(map->flags, kGmMapHidden, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdBossRelease(CServiceGameMain&, ER_VM_ARGS& args) {
  // Nonzero clears the hold bit and 0 sets it, the reverse of the stop commands, where nonzero
  // sets their bits.
  gmScriptSetBits(gmBossCtrlFlags, kGmBossCtrlScriptHold, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdZero0(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(0, 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdMapAnimStop(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_MAP_WORK* map = gmMapWork()) gmScriptSetBits(map->flags, kGmMapAnimStopped, args.U(0) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSteamRun(CServiceGameMain&, ER_VM_ARGS& args) {
  // Hands the number to the steam code without walking the list; gmScriptCmdSteamStop is the one
  // that touches the jets' flags.
  gmGmkSteamScript(args.I(0));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdBreakGroundHold(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  forEach([](const GM_OBJ_WORK* o) { return placedType(o, sizeof(GM_GMK_BREAK_GROUND)) == kGmGmkBreakGroundMirrorType; },
          [on](GM_OBJ_WORK* ground) {
            gmScriptSetBits(ground->dispFlags, kGroundHeld, on);
            // A second full walk for each matching ground finds its effects by comparing their
            // parent handle with the ground's handle. Releasing clears the hidden bit too, whoever
            // set it.
            forEach([ground](const GM_OBJ_WORK* o) { return o->kind == kGmEffKind && o->parent == ground->handle; },
                    [on](GM_OBJ_WORK* part) { gmScriptSetBits(part->dispFlags, kGroundPartsHeld, on); });
          });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPistonStop(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  forEach(isPiston, [on](GM_OBJ_WORK* o) {
    // Two separate flags are needed: one keeps the piston's step from running, the other holds its
    // movement. Both must be released together.
    gmScriptSetBits(o->flags, kStopped, on);
    gmScriptSetBits(o->moveFlags, kPistonHeld, on);
  });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCogStop(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  forEach(isCog, [on](GM_OBJ_WORK* o) { gmScriptSetBits(o->flags, kStopped, on); });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOne1(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(1, 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSwitchSet(CServiceGameMain&, ER_VM_ARGS& args) {
  const uint32_t n = args.U(0);
  // The number is read unsigned, so -1 arrives as 4294967295 and is turned away here with the
  // other numbers past the table.
  if (n >= uint32_t(kGmGmkSwitchCount)) return ER_VM_CONTINUE;
  if (args.U(1)) {
    gmGmkSwitchAdd(int32_t(n), kSwitchStep, kSwitchStep);
  } else {
    gmGmkSwitchSub(int32_t(n), kSwitchStep, kSwitchStep);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPistonSpeed(CServiceGameMain&, ER_VM_ARGS& args) {
  float speed;
  // A refused speed ends the command before the list is walked, so the two waits stay unchanged as
  // well.
  if (!erArgFloat(args, 0, kErFloatSpeed, "0x04B piston speed", &speed)) return ER_VM_CONTINUE;
  const int32_t out = args.I(1), in = args.I(2);
  forEach(isPiston, [=](GM_OBJ_WORK* o) {
    auto* w = reinterpret_cast<GM_GMK_PISTON*>(o);
    // The distance left keeps its time; a piston that stood still has no
    // time to keep and keeps its distance.
    if (w->speed != 0.0f) w->counter = w->counter * speed / w->speed;
    // Must follow the rescaling, which needs the old speed. A counter of 60 at speed 2 is 30
    // steps; at speed 3 it becomes 90, again 30 steps.
    w->speed = speed;
    w->outWait = out;
    w->inWait = in;
  });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdCogSpeed(CServiceGameMain&, ER_VM_ARGS& args) {
  float speed;
  if (!erArgFloat(args, 0, kErFloatSpeed, "0x04C cog speed", &speed)) return ER_VM_CONTINUE;
  forEach(isCog, [speed](GM_OBJ_WORK* o) {
    auto* w = reinterpret_cast<GM_GMK_GEAR*>(o);
    // The script gives a size and the cog keeps its direction: with 3 asked for, a cog at -2 goes
    // to -3 and one at 2 goes to 3. A cog at 0 takes the value as given.
    w->speed = w->speed < 0.0f ? -speed : speed;
  });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDashFactorGet(CServiceGameMain&, ER_VM_ARGS& args) {
  args.SetF(0, gmGmkDashFactor);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdDashFactorSet(CServiceGameMain&, ER_VM_ARGS& args) {
  float factor;
  if (!erArgFloat(args, 0, kErFloatFactor, "0x04E dash factor", &factor)) return ER_VM_CONTINUE;
  // Caps the factor from above: 8 becomes 5, while 0.5 passes unchanged.
  gmGmkDashFactor = factor == 1.0f ? 1.0f : std::min(factor, kDashFactorMax);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdSteamStop(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  // Sets the same flag as the piston and cog stops, but finds its objects by draw callback and not
  // by placed type.
  forEach(isSteamJet, [on](GM_OBJ_WORK* o) { gmScriptSetBits(o->flags, kStopped, on); });
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
