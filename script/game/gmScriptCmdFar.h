// Game-main commands 0x030-0x037: the script's own far scenery (loaded and
// built, or removed, over several frames) and the stage far scenery's
// offset, visibility and part factor.
#pragma once
#include <atomic>
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

namespace gm::script {

// Far-scenery kinds by script number; numbers from 16 on give kind 36.
inline constexpr int32_t gmScriptFarKinds[16] = {0, 4, 8, 12, 16, 18, 19, 20, 21, 22, 23, 24, 28, 29, 30, 31};
inline constexpr int32_t kScriptFarKindOther = 36;
int32_t gmScriptFarKind(uint32_t number);

// The load's fence word: set to -1 when the load starts and tested before
// the archives are taken over.
extern std::atomic<int32_t> gmMapFarSyncWord;

ER_VM_RESULT gmScriptCmdFarLoad(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x030
ER_VM_RESULT gmScriptCmdFarRemove(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x031
ER_VM_RESULT gmScriptCmdFarOffsetGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x032
ER_VM_RESULT gmScriptCmdFarOffsetSet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x033
ER_VM_RESULT gmScriptCmdFarHiddenGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x034
ER_VM_RESULT gmScriptCmdFarShow(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x035
ER_VM_RESULT gmScriptCmdFarFactorGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x036
ER_VM_RESULT gmScriptCmdFarFactorSet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x037

}  // namespace gm::script
