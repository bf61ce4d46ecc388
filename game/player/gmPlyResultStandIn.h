// The player's part in the result screens: the result staging's flags and
// stand-in entries of states 27 (result pose: the player stands still) and
// 28 (retry exit: the player walks off to the right until it leaves the
// view). The player's own states built later replace the two entries.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;
struct GM_GAME_HOOKS;

// Third flag word bit 0x8000 cleared, first word bit 0x10000 set, the
// camera look offset and the two look-shift words cleared.
void gmPlyResultPose(GM_PLY_WORK* ply);
inline constexpr float kGmPlyRetryExitStep = 8.0f;  // world units a frame
// Puts the two entries into every state table that has none for them.
void gmPlyResultStatesFill();
// Fills the result staging's slot of the game manager's hooks (and the
// two state entries).
void gmPlyResultGameHooksFill(GM_GAME_HOOKS* hooks);
