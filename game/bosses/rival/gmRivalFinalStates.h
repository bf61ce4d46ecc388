// The rival's fight states of the final-zone encounter (188-194 of its
// state table): fly in and land at its place, stand, charge, halt, throw
// the energy ball, recover, and the hurt reaction. The controller enters
// them with gmPlyChangeState; 191 and 193 hand over to 192 and 189 on the
// next frame. States 195-199 (the escape and the race) come with the race.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

inline constexpr int32_t kGmRivalFinalFirst = 188;
inline constexpr int32_t kGmRivalFinalLast = 194;

// Puts the entries into the rival's state table (table 5).
void gmRivalFinalStatesInstall();

void gmRivalStFlyIn(GM_PLY_WORK* rival);   // 188
void gmRivalStStand(GM_PLY_WORK* rival);   // 189
void gmRivalStCharge(GM_PLY_WORK* rival);  // 190
void gmRivalStHalt(GM_PLY_WORK* rival);    // 191
void gmRivalStThrow(GM_PLY_WORK* rival);   // 192
void gmRivalStRecover(GM_PLY_WORK* rival); // 193
void gmRivalStHurt(GM_PLY_WORK* rival);    // 194
