// Game-main commands 0x0F0-0x127: counting placed objects, the object pause
// around a script, the stage environment's slots and area objects, the
// post effect's switch, the staff roll (through the staff-roll slots of
// ER_SCRIPT_HOOKS), the service's message box and the stage start message.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

namespace gm::script {

// The pause a script pushes: owner 0, level 3 for a negative level.
inline constexpr int32_t kScriptPauseOwner = 0;
inline constexpr int32_t kScriptPauseLevel = 3;
// The message box: message kind 25 ("STAFFROLL001"), drawn under key 6 (the
// last of the stage's keys).
inline constexpr int32_t kScriptMsgKind = 25;
inline constexpr int32_t kScriptMsgDrawKey = 6;

ER_VM_RESULT gmScriptCmdObjCount(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x0F0
ER_VM_RESULT gmScriptCmdPause(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x0F1
ER_VM_RESULT gmScriptCmdPausedGet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x0F2
ER_VM_RESULT gmScriptCmdEnvFollow(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x100
ER_VM_RESULT gmScriptCmdEnvColorGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x101
ER_VM_RESULT gmScriptCmdEnvColorSet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x102
ER_VM_RESULT gmScriptCmdEnvLevelsGet(CServiceGameMain& service, ER_VM_ARGS& args);    // 0x103
ER_VM_RESULT gmScriptCmdEnvLevelsSet(CServiceGameMain& service, ER_VM_ARGS& args);    // 0x104
ER_VM_RESULT gmScriptCmdPfxOnGet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x105
ER_VM_RESULT gmScriptCmdPfxOn(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x106
ER_VM_RESULT gmScriptCmdStaffPreload(CServiceGameMain& service, ER_VM_ARGS& args);    // 0x110
ER_VM_RESULT gmScriptCmdStaffLoaded(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x111
ER_VM_RESULT gmScriptCmdStaffStart(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x112
ER_VM_RESULT gmScriptCmdStaffEnded(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x113
ER_VM_RESULT gmScriptCmdStaffReset(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x114
ER_VM_RESULT gmScriptCmdStaffGone(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x115
ER_VM_RESULT gmScriptCmdMsgBuild(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x120
ER_VM_RESULT gmScriptCmdMsgBuilt(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x121
ER_VM_RESULT gmScriptCmdMsgOpen(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x122
ER_VM_RESULT gmScriptCmdMsgClosed(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x123
ER_VM_RESULT gmScriptCmdMsgRelease(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x124
ER_VM_RESULT gmScriptCmdMsgReleased(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x125
ER_VM_RESULT gmScriptCmdStartMsg(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x126
ER_VM_RESULT gmScriptCmdStartMsgDue(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x127

}  // namespace gm::script
