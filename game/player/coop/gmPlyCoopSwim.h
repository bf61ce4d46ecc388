// The carried swim: under water the partner drives the pair with its
// propeller as a screw and the lead hangs from it (states 62 swim, 63 turn,
// 64 breathe of both tables). Steering comes from the same player as the
// carried flight; jump presses are strokes. The partner pitches toward its
// travel and the lead's pose follows the partner's pitch plus its own; the
// lead's hanging motion is mixed with its tilted one by its pitch.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The largest hanging pitch, the full weight of the tilted motion.
inline constexpr int32_t kGmPlyHangPitchMax = 0x3F00;
// The hanging lead's 30-step body turn, by the facing it turns from.
extern const uint16_t kGmPlyHangTurnLeft[30];
extern const uint16_t kGmPlyHangTurnRight[30];

void gmPlyCarrySwimStep(GM_PLY_WORK* steer);  // moves the slot-1 player
void gmPlySwimPitchStep(GM_PLY_WORK* partner);
void gmPlyHangPitchStep(GM_PLY_WORK* lead);
// The weight of the lead's tilted motion: min(|pitch|, 0x3F00) / 0x3F00.
float gmPlyHangLayerWeight(const GM_PLY_WORK* lead);

// The partner's side (T3, T4).
void gmPlyEnterCarrySwim(GM_PLY_WORK* ply);      // 62
void gmPlyEnterCarrySwimTurn(GM_PLY_WORK* ply);  // 63
void gmPlyEnterCoopBreathe(GM_PLY_WORK* ply);    // 64
// The lead's side (T0, T5).
void gmPlyEnterHangSwim(GM_PLY_WORK* ply);       // 62
void gmPlyEnterHangSwimTurn(GM_PLY_WORK* ply);   // 63
void gmPlyEnterHangBreathe(GM_PLY_WORK* ply);    // 64
