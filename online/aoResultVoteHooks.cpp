/*
 * Fills the vote's hook slots with the selection window's own functions and three progress
 * queries.
 */
#include "online/aoResultVoteHooks.h"

#include "game/manager/base/gmGameHooks.h"
#include "online/gmNetProgress.h"
#include "online/ranking/dmSelWin.h"

void aoResultGameHooksFill(GM_GAME_HOOKS* h) {
  aoSelWinGameHooksFill(h);
  h->netProgressIsOpen = gmNetProgressIsOpen;
  h->netProgressIsCleared = gmNetProgressIsCleared;
  h->netPeerSpecialChance = gmNetStageSelectable;
}
