/*
 * Gives the player's hooks the course status word, converted to a signed value, and the function
 * that clears its bits.
 */
#include "special_stage/ssPlyStandIn.h"

#include "game/player/gmPlyHooks.h"
#include "special_stage/ssCourseCtrl.h"

int32_t ssMgrState() { return int32_t(ssCourseStatus()); }

void ssPlyHooksFill(GM_PLY_HOOKS* h) {
  h->ssMgrState = ssMgrState;
  h->ssMgrClearBits = ssCourseClearBits;
}
