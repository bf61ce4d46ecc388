// The tornado's holds: caught, released, riding around and carried. The
// tornado (or a cut-scene script) moves the player itself; these states set
// the motion and the flags and play the motion sequence the tornado asks for
// through three words of the player record: the kind flags (1: the next
// motion step), reaction value 1 (let go) and reaction value 2 (play 160).
#pragma once
#include "game/player/base/gmPlyWork.h"

// Extra flag set while a tornado holds the player.
inline constexpr uint32_t kGmPlyExTornado = 0x800;

// State 151: motion 154, then 155 looping.
void gmPlyTornadoHold(GM_PLY_WORK* ply, GM_OBJ_WORK* tornado);
void gmPlyTornadoHoldMain(GM_PLY_WORK* ply);
// State 152: motion 156; state 0 when it ends.
void gmPlyTornadoRelease(GM_PLY_WORK* ply, GM_OBJ_WORK* tornado);
void gmPlyTornadoReleaseMain(GM_PLY_WORK* ply);
// State 153: riding around; state 0 once reaction value 1 is set.
void gmPlyTornadoRide(GM_PLY_WORK* ply, GM_OBJ_WORK* tornado);
void gmPlyTornadoRideMain(GM_PLY_WORK* ply);
// State 154: carried at the carrier's position, body and touch boxes off;
// the tornado's platform follows the lead while its status byte allows it.
void gmPlyTornadoCarry(GM_PLY_WORK* ply, GM_OBJ_WORK* carrier);
void gmPlyTornadoCarryMain(GM_PLY_WORK* ply);
