// The player's slots of the stage hooks: the score slots, the character
// files and the model banks built from them (gmPlyBanks.h).
#pragma once

struct GM_STAGE_HOOKS;

void gmPlyStageHooksFill(GM_STAGE_HOOKS* hooks);
