// The enemies' model flash (their damage and warning tints) is the damage
// flash the bosses use: the bosses fill the enemies' flash slots with it.
#pragma once

struct GM_ENE_HOOKS;

void gmBossEneHooksFill(GM_ENE_HOOKS* hooks);
