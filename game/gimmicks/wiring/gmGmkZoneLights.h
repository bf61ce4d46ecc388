// The gimmicks' lights of the built-in stage lighting: one routine for the
// stages of zone index 6 and 9 (gimmicks I): zone 6 takes the breakable
// ground's two lights (gmGmkBreakGroundSetLights), zone 9 the gears' light
// (gmGmkGearLightSet); and the spikes' light for zone 9 (gmGmkSpikeSetLight).
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;

void gmGmkZoneLights(int32_t zone);

// The gimmicks' slots of the game manager's hooks: these routines, the
// gravity angle, the environment colour, the camera limits and the card
// boards' reset.
void gmGmkGameHooksFill(GM_GAME_HOOKS* hooks);
