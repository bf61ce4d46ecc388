// The stage statistics online play keeps of the players: whether a player
// was hit during the stage.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;
struct GM_PLY_HOOKS;

// 1 once a player was hit since the stage's play input restarted.
extern int32_t aoStageWasHit;

// The player's hit note: sets the flag unless the player has a barrier, is
// the partner played by the computer or is in the super form.
void aoNoteHit(GM_PLY_WORK* player);
void aoPlyHooksFill(GM_PLY_HOOKS* hooks);
