// Game-main commands 0x050-0x06F: players taken out of normal play or made
// by the script (the three held records), and the placement, pose, motion,
// state and flag words of a held or stage player.
//
// Most commands name their player by a slot s and a held flag h: with h, a
// held record 0-2 that has a player; otherwise stage player s (0 or 1).
// Without such a player a command does nothing (queries that say so write 0).
// Every command taking a held slot does nothing for one outside 0-2.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

struct GM_PLY_WORK;
struct KY_MOTION;

namespace gm::script {

// Script motion codes -1..-10 and state codes -1..-9.
inline constexpr int32_t gmScriptMotionMap[10] = {0, 2, 19, 20, 21, 22, 26, 29, 30, 164};
inline constexpr int32_t gmScriptStateMap[9] = {0, 1, 10, 11, 12, 16, 17, 154, 9};
// The bank the script binds a held player's motions into.
inline constexpr int32_t kScriptMotionBank = 3;

GM_PLY_WORK* gmScriptPlayer(CServiceGameMain& service, uint32_t slot, uint32_t held);
// Binds the file of a handle into the motion's script bank: every motion
// file of a "#KYB" archive, else the one motion file. No file service, no
// such file or no motion leaves the motions as they are.
void gmScriptBindMotionFile(CServiceGameMain& service, KY_MOTION* motion, uint32_t handle);
// Drops the motions the script bound into the script's bank.
void gmScriptMotionUnbind(KY_MOTION* motion);

ER_VM_RESULT gmScriptCmdPlyNodePos(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x050
ER_VM_RESULT gmScriptCmdPlyPosSet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x051
ER_VM_RESULT gmScriptCmdPlySpeedGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x052
ER_VM_RESULT gmScriptCmdPlySpeedSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x053
ER_VM_RESULT gmScriptCmdPlyGroundGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x054
ER_VM_RESULT gmScriptCmdPlyGroundSet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x055
ER_VM_RESULT gmScriptCmdPlyHeldGet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x056, 0x06A
ER_VM_RESULT gmScriptCmdPlyCreate(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x057
ER_VM_RESULT gmScriptCmdPlyMotion(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x058
ER_VM_RESULT gmScriptCmdOne(CServiceGameMain& service, ER_VM_ARGS& args);              // 0x059
ER_VM_RESULT gmScriptCmdPlyCallbacks(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x05A
ER_VM_RESULT gmScriptCmdPlyShownGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x05B
ER_VM_RESULT gmScriptCmdPlyShow(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x05C
ER_VM_RESULT gmScriptCmdPlyGravityGet(CServiceGameMain& service, ER_VM_ARGS& args);    // 0x05D
ER_VM_RESULT gmScriptCmdPlyGravity(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x05E
ER_VM_RESULT gmScriptCmdPlyNodeScale(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x05F
ER_VM_RESULT gmScriptCmdPlyScaleSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x060
ER_VM_RESULT gmScriptCmdPlyNodeRotation(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x061
ER_VM_RESULT gmScriptCmdPlyRotationSet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x062
ER_VM_RESULT gmScriptCmdPlyState(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x063
ER_VM_RESULT gmScriptCmdPlyDown15(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x064
ER_VM_RESULT gmScriptCmdPlyJump(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x065
ER_VM_RESULT gmScriptCmdPlyTurn(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x066
ER_VM_RESULT gmScriptCmdPlyFacingGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x067
ER_VM_RESULT gmScriptCmdPlyLockedGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x068
ER_VM_RESULT gmScriptCmdPlyLock(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x069
ER_VM_RESULT gmScriptCmdPlyTake(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x06B
ER_VM_RESULT gmScriptCmdPlyRunGet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x06C
ER_VM_RESULT gmScriptCmdPlyRun(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x06D
ER_VM_RESULT gmScriptCmdPlyAttachClear(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x06E
ER_VM_RESULT gmScriptCmdPlyAttachedGet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x06F

}  // namespace gm::script
