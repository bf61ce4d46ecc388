// Stand-ins for what the act-clear result screen reads and writes of the two
// exchanged co-op progress records (gmNetProgress, online/gmNetStandIn.h)
// until online play is built.
#pragma once
#include <cstdint>

struct GM_GAME_HOOKS;

// Special stage k (0 to 6) cleared in the own record / in both; 0 for any
// other k.
int gmNetSpecialClearOwn(int32_t k);
int gmNetSpecialClearBoth(int32_t k);
// Stage n (0 to 31) is open in the peer's record but not in the own one:
// player 0 has not reached it, so its save records are left alone. 0 for
// any other n.
int gmNetProgressMissing(int32_t stage);
// For acts: the stage's bit in the marked mask of each record that has the
// stage open.
void gmNetMarkStageAct(int32_t stage);
// The act stage through which special stage 18 to 24 was entered, in both
// records, once (while the entry reads 36).
void gmNetSetSpecialEntryAct(int32_t special, int32_t act);
// The stage's cleared bit in both records (special stages also their bit of
// the special byte).
void gmNetProgressSetClear(int32_t stage);

// Fills the gimmicks' slot of the achievement events.
struct GM_GMK_HOOKS;
void aoGmkHooksFill(GM_GMK_HOOKS* h);
// Fills the slots of the game manager's hooks.
void aoResultHooksFill(GM_GAME_HOOKS* h);
