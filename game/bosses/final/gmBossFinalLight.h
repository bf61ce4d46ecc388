// The final boss's light in the built-in stage lighting of zone index 4: a
// white parallel light in stage light slot 1.
#pragma once

struct GM_GAME_HOOKS;

inline constexpr int kGmBossFinalLightSlot = 1;

// Direction (0, -0.2, -1) normalised, colour white, intensity 1.0; the slot
// reads as an active parallel light.
void gmBossFinalSetLight();

// The light's slot of the game manager's hooks.
void gmBossGameHooksFill(GM_GAME_HOOKS* hooks);
