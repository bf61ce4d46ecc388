// Game-main commands 0x0D0-0x0E5: the stage's tornado placed, posed,
// animated and shown by a cut-scene, and players carried by it. Every
// command does nothing (queries answer 0) without a tornado, except the
// scroll stop (0x0DA, 0x0DB), which belongs to the stage.
//
// Node arguments: a node name address (mapped with gmScriptArgAddress) that
// is not null selects node 0, else the node index; index -1 is the tornado
// itself. Its rotation is its model's extra matrix (display bit
// kGmDispPostMatrix); its model the tornado's body model; its motion number
// the model's play slot 0 id; its float parameter the model's blend step.
// The scroll stop's stage bit 0x8000 is the camera limit's bounds-moving
// bit: 0x0DA answers 1 once the spawned limit has finished.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

namespace gm::script {

// Motion codes -1, -2, -3.
inline constexpr int32_t gmScriptTornadoMotions[3] = {13, 15, 14};
// Where 0x0E5 puts player 1 from the object player 2 holds.
inline constexpr float kScriptTornadoRiderOffset[2] = {42.0f, -32.0f};
// The camera-limit object the scroll stop spawns.
inline constexpr uint32_t kScriptTornadoCameraLimit = 5;

ER_VM_RESULT gmScriptCmdTorNodePos(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x0D0
ER_VM_RESULT gmScriptCmdTorPosSet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x0D1
ER_VM_RESULT gmScriptCmdTorSpeedGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0D2
ER_VM_RESULT gmScriptCmdTorSpeedSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0D3
ER_VM_RESULT gmScriptCmdTorShownGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0D4
ER_VM_RESULT gmScriptCmdTorShow(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x0D5
ER_VM_RESULT gmScriptCmdTorScaleGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0D6
ER_VM_RESULT gmScriptCmdTorScaleSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0D7
ER_VM_RESULT gmScriptCmdTorNodeRotation(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x0D8
ER_VM_RESULT gmScriptCmdTorRotationSet(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x0D9
ER_VM_RESULT gmScriptCmdScrollOnGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0DA
ER_VM_RESULT gmScriptCmdScrollOn(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x0DB
ER_VM_RESULT gmScriptCmdTorMotionGet(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x0DC
ER_VM_RESULT gmScriptCmdTorMotion(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x0DD
ER_VM_RESULT gmScriptCmdTorHeldGet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x0DE
ER_VM_RESULT gmScriptCmdTorHeld(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x0DF
ER_VM_RESULT gmScriptCmdTorLoopGet(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x0E0
ER_VM_RESULT gmScriptCmdTorLoop(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x0E1
ER_VM_RESULT gmScriptCmdTorCarry(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x0E2
ER_VM_RESULT gmScriptCmdTorFloatGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0E3
ER_VM_RESULT gmScriptCmdTorFloatSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0E4
ER_VM_RESULT gmScriptCmdTorCarryPair(CServiceGameMain& service, ER_VM_ARGS& args);     // 0x0E5

}  // namespace gm::script
