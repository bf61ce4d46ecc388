// Game-main commands 0x000-0x020: the script's play-flag bits, the start
// demo, fixed lookup tables, co-op progress, camera 0 and its sway, the zoom,
// the lead's camera offset pairs and the cameras' clip planes.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

namespace gm::script {

// The play-flag bits commands 0x000 and 0x001 address by index 0 and 1.
inline constexpr uint32_t gmScriptFlagBits[2] = {0x1000, 0x400};
// Script object numbers to object type ids (0x00B and 0x00C): -1 for none.
inline constexpr int32_t kScriptObjTypes = 102;
extern const int32_t gmScriptObjTypes[kScriptObjTypes];
extern const int32_t gmScriptObjTypes2[3];

ER_VM_RESULT gmScriptCmdFlagGet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x000
ER_VM_RESULT gmScriptCmdFlagSet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x001
ER_VM_RESULT gmScriptCmdDemoFinishing(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x002
ER_VM_RESULT gmScriptCmdDemoHold(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x003
ER_VM_RESULT gmScriptCmdScale32(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x004
ER_VM_RESULT gmScriptCmdPlayFlagsReset(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x005
ER_VM_RESULT gmScriptCmdDemoSignal(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x006
ER_VM_RESULT gmScriptCmdDemoRelease(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x007
ER_VM_RESULT gmScriptCmdZero(CServiceGameMain& service, ER_VM_ARGS& args);            // 0x008, 0x00A
ER_VM_RESULT gmScriptCmdSix(CServiceGameMain& service, ER_VM_ARGS& args);             // 0x009
ER_VM_RESULT gmScriptCmdObjType(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x00B
ER_VM_RESULT gmScriptCmdObjType2(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x00C
ER_VM_RESULT gmScriptCmdMapBottom(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x00D
ER_VM_RESULT gmScriptCmdSpecialBoth(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x00E
ER_VM_RESULT gmScriptCmdCameraBase(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x010
ER_VM_RESULT gmScriptCmdCameraPlace(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x011
ER_VM_RESULT gmScriptCmdOffsetGet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x012
ER_VM_RESULT gmScriptCmdOffsetSet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x013
ER_VM_RESULT gmScriptCmdCameraPos(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x014
ER_VM_RESULT gmScriptCmdCameraClamp(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x015
ER_VM_RESULT gmScriptCmdCameraClampGet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x016
ER_VM_RESULT gmScriptCmdCameraGame(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x017
ER_VM_RESULT gmScriptCmdCameraGameGet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x018
ER_VM_RESULT gmScriptCmdCameraSnap(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x019
ER_VM_RESULT gmScriptCmdCameraSnapGet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x01A
ER_VM_RESULT gmScriptCmdSwayGet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x01B
ER_VM_RESULT gmScriptCmdSwaySet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x01C
ER_VM_RESULT gmScriptCmdZoomGet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x01D
ER_VM_RESULT gmScriptCmdZoomTo(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x01E
ER_VM_RESULT gmScriptCmdClipGet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x01F
ER_VM_RESULT gmScriptCmdClipSet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x020

}  // namespace gm::script
