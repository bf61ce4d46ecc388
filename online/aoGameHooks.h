// Online play's slots of the game manager's and the gimmicks' hooks: the
// stage lockstep, the co-op progress pair and the achievement events.
#pragma once

struct GM_GAME_HOOKS;
struct GM_GMK_HOOKS;

// Every online slot of the game manager's hooks (the lockstep, its net
// query, the progress pair and aoResultHooksFill's).
void aoGameHooksFill(GM_GAME_HOOKS* hooks);
// The result screen's slots: achievements, going offline, the progress pair.
void aoResultHooksFill(GM_GAME_HOOKS* hooks);
// The gimmicks' slots: achievement events and the giant ring's rule.
void aoGmkHooksFill(GM_GMK_HOOKS* hooks);
