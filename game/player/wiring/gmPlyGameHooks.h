// The player's slots of the game manager's hooks: the real creation, the
// partner's computer controller (gmPlyAi.h) and the player's status (bit
// 0x400: carried or defeated) and mode words.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

struct GM_GAME_HOOKS;

// Fills the player's slots of the game manager's hooks.
void gmPlyGameHooksFill(GM_GAME_HOOKS* hooks);
