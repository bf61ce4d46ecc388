// The co-op spin ball: after a ground lift the lead rolls as a fast ball with
// the partner hidden inside it. The lead's side is launch (52), roll (53),
// jump (54), drop (55), skim over water (56) and the end (57); the partner
// rides inside in 52..56 and pops out in 57. The ball holds a minimum roll
// speed (the spin hold, 15 at the start) that three wall hits use up; the
// co-op button, an outside event or the act's end stops it earlier.
//
// The lead's state counter: bit 0x1 a wall bump happened (the spin dust
// comes again when it is over), bit 0x4 the barrier was borrowed from the
// partner at the launch. The four co-op move values are the wobble:
// amplitude, velocity, offset (drawn) and peak.
#pragma once
#include "game/player/base/gmPlyWork.h"

void gmPlyEnterCoopSpinLaunch(GM_PLY_WORK* ply);  // 52
void gmPlyEnterCoopSpinRoll(GM_PLY_WORK* ply);    // 53
void gmPlyEnterCoopSpinJump(GM_PLY_WORK* ply);    // 54
void gmPlyEnterCoopSpinDrop(GM_PLY_WORK* ply);    // 55
void gmPlyEnterCoopSpinSkim(GM_PLY_WORK* ply);    // 56
void gmPlyEnterCoopSpinEnd(GM_PLY_WORK* ply);     // 57
// The partner: 52..56 and 57.
void gmPlyEnterCoopRideInside(GM_PLY_WORK* ply);
// The partner's common entry when it rides inside the lead (here and in the
// double blast): state reset, standing still, held, marked defeated,
// hidden and off the map's contact. The caller sets its move flags.
void gmPlyCoopHideAndHold(GM_PLY_WORK* ply);
void gmPlyEnterCoopPopOut(GM_PLY_WORK* ply);
// The ball's frame function in the air (54, 55) is gmPlyFallMainCoop
// (gmPlyAirStates.h).
