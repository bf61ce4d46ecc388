// The pairing states: one player calls (46, or 50 when the online partner
// calls) and hops while the other leaps to it, both wait until each has seen
// the other arrive (47, 51), then the partner lifts the lead (48) in one of
// four lift modes (0, 1 on a level floor by facing; 2 in the air; 3 under
// water) and the pair goes on into the spin ball, the carried flight or the
// carried swim. 49 undoes a pairing; 99 and 100 send the lead back onto the
// tornado. The world freeze runs from the call to the lift.
//
// The hop of a waiting player uses the reaction values: [0] bob base y,
// [1] bob total, [2] bob remaining, [3] bob base x.
#pragma once
#include "game/player/base/gmPlyWork.h"

// The lead's and the rival's side (tables T0 and T5).
void gmPlyEnterCoopCall(GM_PLY_WORK* ply);       // 46
void gmPlyEnterCoopWaitLead(GM_PLY_WORK* ply);   // 47
void gmPlyEnterCoopLiftLead(GM_PLY_WORK* ply);   // 48
void gmPlyEnterCoopLeapLead(GM_PLY_WORK* ply);   // 50: leap to the calling partner
void gmPlyEnterCoopCallWaitLead(GM_PLY_WORK* ply);  // 51
// The partner's side (T3, T4; 50 and 51 in T4 only).
void gmPlyEnterCoopLeap(GM_PLY_WORK* ply);          // 46
void gmPlyEnterCoopWaitPartner(GM_PLY_WORK* ply);   // 47
void gmPlyEnterCoopLiftPartner(GM_PLY_WORK* ply);   // 48
void gmPlyEnterCoopPartnerCall(GM_PLY_WORK* ply);   // 50
void gmPlyEnterCoopCallWaitPartner(GM_PLY_WORK* ply);  // 51
// Every table.
void gmPlyEnterCoopCancel(GM_PLY_WORK* ply);  // 49
// The lead only (T0): 99 and 100.
void gmPlyEnterTornadoRejoin(GM_PLY_WORK* ply);
