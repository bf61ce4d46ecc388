// The gimmicks' lights of the built-in stage lighting: one routine for the
// stages of zone index 6 and 9 (gimmicks I) and one more for zone 9
// (gimmicks II). They add no light yet; the gimmicks that light those stages
// come with their own code, and each call writes to the call log.
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;

void gmGmkZoneLights(int32_t zone);
void gmGmkZoneLights9();

// The two routines' slots of the game manager's hooks.
void gmGmkGameHooksFill(GM_GAME_HOOKS* hooks);
