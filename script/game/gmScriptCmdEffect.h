// Game-main commands 0x070-0x080: the player's effects during a cut-scene
// (the rival's burner and extra effects, trails, dust, the trail spark, the
// attached effects) and the drawing settings of its model slots.
//
// The player is chosen as in gmScriptCmdPlayer.h with s at word 0 and h at
// word 1; a command without such a player does nothing (queries that say so
// write 0). The model slots are the player's four group models of its look
// (GM_PLY_WORK::group); the burner slot is its effect slot kGmPlyEffBurner
// and the attached-effect slot the rival's attached effect (gmRivalAttached).
#pragma once
#include <cstdint>

#include "script/game/gmScriptCmdTable.h"

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

namespace gm::script {

// Burner codes 0..6: forget, burner modes for 1, 2, 5, 6, extra effect ids
// for 3 and 4.
inline constexpr int32_t gmScriptBurnerMap[7] = {-1, 0, 1, 265, 266, 0, 1};
inline constexpr int32_t gmScriptTrailMap[5] = {0, 1, 2, 3, 4};
// The burner slot's effects take a quarter turn about -y on the attach
// matrix, and its basis lengths over this give their scale.
inline constexpr float kScriptEffScaleDivisor = 3.2f;

// The rival's extra effect by extended effect id (below 296) in the burner
// slot; the same id already live keeps the first.
void gmScriptEffAttach(GM_PLY_WORK* p, int32_t id, int32_t value);
// The burner slot's effect: counts its value down and follows the attach
// matrix; parks once the count runs out or the slot or model changes.
void gmScriptEffFollow(GM_OBJ_WORK* obj);
// A parked effect: stays on the attach matrix until its motion ends.
void gmScriptEffParked(GM_OBJ_WORK* obj);
// The trail spark and its step.
GM_OBJ_WORK* gmScriptSparkSpawn(GM_PLY_WORK* p);
void gmScriptSparkMain(GM_OBJ_WORK* obj);
// The attached effect's step: it follows its player and ends by the zone's
// rules (or once it is no longer the attached effect).
void gmScriptAttachedMain(GM_OBJ_WORK* obj);

ER_VM_RESULT gmScriptCmdEffBurner(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x070
ER_VM_RESULT gmScriptCmdEffTrail(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x071
ER_VM_RESULT gmScriptCmdEffBrakeDust(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x072
ER_VM_RESULT gmScriptCmdEffSpark(CServiceGameMain& service, ER_VM_ARGS& args);           // 0x073
ER_VM_RESULT gmScriptCmdEffAttached(CServiceGameMain& service, ER_VM_ARGS& args);        // 0x074
ER_VM_RESULT gmScriptCmdEffAttached4(CServiceGameMain& service, ER_VM_ARGS& args);       // 0x075
ER_VM_RESULT gmScriptCmdEffTakeoff(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x076
ER_VM_RESULT gmScriptCmdModelFloatGet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x077
ER_VM_RESULT gmScriptCmdModelFloatSet(CServiceGameMain& service, ER_VM_ARGS& args);      // 0x078
ER_VM_RESULT gmScriptCmdModelOverrideAGet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x079
ER_VM_RESULT gmScriptCmdModelOverrideASet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x07A
ER_VM_RESULT gmScriptCmdModelOverrideBGet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x07B
ER_VM_RESULT gmScriptCmdModelOverrideBSet(CServiceGameMain& service, ER_VM_ARGS& args);  // 0x07C
ER_VM_RESULT gmScriptCmdShadowGet(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x07D
ER_VM_RESULT gmScriptCmdShadowSet(CServiceGameMain& service, ER_VM_ARGS& args);          // 0x07E
ER_VM_RESULT gmScriptCmdOutlineGet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x07F
ER_VM_RESULT gmScriptCmdOutlineSet(CServiceGameMain& service, ER_VM_ARGS& args);         // 0x080

}  // namespace gm::script
