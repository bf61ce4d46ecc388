// Row 4's body states: the enter and leave of each of the 12 states. A
// state's enter installs its first step; a state without an enter leaves the
// body without a step. State 0 is the idle state the body is created in.
#include "game/bosses/row4/gmBossRow4.h"

namespace gm::row4 {

// State: role.
//   0 idle           1 intro (rise, roar)     2 stride          3 walk forwards
//   4 walk backwards 5 jump                   6 jump, phase two 7 last stand
//   8 throw          9 throw, phase two      10 change into phase two
//  11 defeat
GM_BOSS_FINAL_STATE gmBossFinalStateTable[kStates] = {
    {nullptr, 0}, {gmBossFinalIntroEnter, 0}, {gmBossFinalStrideEnter, 1}, {gmBossFinalWalkEnter, 1},
    {gmBossFinalWalkEnter, 1}, {gmBossFinalJumpEnter, 1},   {gmBossFinalJumpEnter, 1},   {gmBossFinalStandEnter, 1},
    {gmBossFinalThrowEnter, 1}, {gmBossFinalThrowEnter, 1}, {gmBossFinalPhase2Enter, 1}, {gmBossFinalDefeatEnter, 1},
};

GM_OBJ_FUNC gmBossFinalLeaveTable[kStates] = {
    nullptr, gmBossFinalIntroLeave, gmBossFinalStrideLeave, gmBossFinalWalkLeave, gmBossFinalWalkLeave,
    gmBossFinalJumpLeave, gmBossFinalJumpLeave, gmBossFinalStandLeave, gmBossFinalThrowLeave, gmBossFinalThrowLeave,
    gmBossFinalPhase2Leave, gmBossFinalDefeatLeave,
};

}  // namespace gm::row4
