// Game-main commands 0x090-0x0C5: objects the event service placed (their
// rotation, their model's motion and its script bank), the stage's map
// archive handed to the file service, model objects of the model service
// laid out in a grid, particle bursts, and the stage lights.
//
// Event objects are found through the event service by their event id; a
// command does nothing without the service or the object. The event
// object's model is its own (GM_OBJ_WORK::model); its rotation is the
// model's extra matrix with display bit kGmDispPostMatrix.
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

struct GM_MODEL;
struct GM_OBJ_WORK;

namespace gm::script {

// An object's script rotation (its model's extra matrix) as a quaternion in
// words first..first+3; the identity while it has none.
void gmScriptRotationGet(const GM_OBJ_WORK* obj, const GM_MODEL* model, const ER_VM_ARGS& args, uint32_t first);
// Words first..first+3 as the object's script rotation; the identity gives
// the object its own rotation back.
void gmScriptRotationSet(GM_OBJ_WORK* obj, GM_MODEL* model, const ER_VM_ARGS& args, uint32_t first,
                         const char* command);

// Burst codes 0..5.
inline constexpr int32_t gmScriptBurstMap[6] = {0, 1, 2, 3, 4, 5};
// Code 6: a streak that follows player 1.
inline constexpr uint32_t kScriptBurstStreak = 6;

ER_VM_RESULT gmScriptCmdEvtRotationGet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x090
ER_VM_RESULT gmScriptCmdEvtRotationSet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x091
ER_VM_RESULT gmScriptCmdEvtFind(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x092, 0x093
ER_VM_RESULT gmScriptCmdEvtMotionGet(CServiceGameMain& service, ER_VM_ARGS& args);    // 0x094
ER_VM_RESULT gmScriptCmdEvtMotionBlend(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x095
ER_VM_RESULT gmScriptCmdEvtMotionBind(CServiceGameMain& service, ER_VM_ARGS& args);   // 0x096
ER_VM_RESULT gmScriptCmdMapArchive(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0A0
ER_VM_RESULT gmScriptCmdModelGrid(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x0A1
ER_VM_RESULT gmScriptCmdBurst(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x0B0
ER_VM_RESULT gmScriptCmdAmbientGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0C0
ER_VM_RESULT gmScriptCmdAmbientSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x0C1
ER_VM_RESULT gmScriptCmdLightGet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x0C2
ER_VM_RESULT gmScriptCmdLightSet(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x0C3
ER_VM_RESULT gmScriptCmdLightRecordGet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x0C4
ER_VM_RESULT gmScriptCmdLightRecordSet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x0C5

}  // namespace gm::script
