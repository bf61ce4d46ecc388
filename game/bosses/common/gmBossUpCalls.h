// What the bosses call in the folders above them. Only online play is
// reached so far: the achievement event every boss raises with its last hit
// point, through the slot of the game manager's hooks that already carries
// it (GM_GAME_HOOKS::trophyEvent). game/bosses gets a hook table of its own
// (GM_BOSS_HOOKS, here) only for a call that no lower table carries.
#pragma once
#include <cstdint>

inline constexpr int32_t kGmBossTrophyBeaten = 2;

// The achievement event (kGmBossTrophyBeaten when a boss is beaten);
// nothing while no hook is installed.
void gmBossTrophyEvent(int32_t event);
