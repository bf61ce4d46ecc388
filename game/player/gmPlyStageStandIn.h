// Stand-ins for what the resource sequence still uses of the player beyond
// its model banks: the model-set registration and its release rows. Each
// writes to the call log. The character files, the model banks and their
// release are gmPlyBanks.h's.
#pragma once

struct GM_STAGE_HOOKS;

void gmPlyStageHooksFill(GM_STAGE_HOOKS* hooks);
