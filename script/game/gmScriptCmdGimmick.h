// Game-main commands 0x040-0x04F: the HUD and stage map switches, the boss
// control bit, the shared switches, the dash-panel factor, and whole classes
// of gimmicks (steam jets, breaking ground, pistons, cogs) found by walking
// the object list, so objects placed after an earlier command are met too.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

namespace gm::script {

ER_VM_RESULT gmScriptCmdHudShow(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x040
ER_VM_RESULT gmScriptCmdMapShow(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x041
ER_VM_RESULT gmScriptCmdBossRelease(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x042
ER_VM_RESULT gmScriptCmdZero0(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x043
ER_VM_RESULT gmScriptCmdMapAnimStop(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x044
ER_VM_RESULT gmScriptCmdSteamRun(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x045
ER_VM_RESULT gmScriptCmdBreakGroundHold(CServiceGameMain& service, ER_VM_ARGS& args); // 0x046
ER_VM_RESULT gmScriptCmdPistonStop(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x047
ER_VM_RESULT gmScriptCmdCogStop(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x048
ER_VM_RESULT gmScriptCmdOne1(CServiceGameMain& service, ER_VM_ARGS& args);            // 0x049
ER_VM_RESULT gmScriptCmdSwitchSet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x04A
ER_VM_RESULT gmScriptCmdPistonSpeed(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x04B
ER_VM_RESULT gmScriptCmdCogSpeed(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x04C
ER_VM_RESULT gmScriptCmdDashFactorGet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x04D
ER_VM_RESULT gmScriptCmdDashFactorSet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x04E
ER_VM_RESULT gmScriptCmdSteamStop(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x04F

}  // namespace gm::script
