/*
 * Points the player's reaction slots at the gimmick functions that carry them out. It only stores
 * functions in the caller's table and calls none of them; gmGmkPlyHooksFill runs it as part of
 * filling the whole table.
 */
#include "game/gimmicks/wiring/gmGmkReactHooks.h"

#include "game/gimmicks/casino/gmGmkCardCarrier.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/gimmicks/zone/gmGmkJet.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/machinery/gmGmkPushRock.h"
#include "game/gimmicks/zone/gmGmkWaterSlider.h"
#include "game/player/base/gmPlyHooks.h"

void gmGmkReactHooksFill(GM_PLY_HOOKS* h) {
  h->gravitySet = gmGmkGravitySet;
  // Both big rock slots lead to the pushable rock of gmGmkPushRock.h, not to the boulders or
  // dropped rocks, which have types of their own.
  h->bigRockSway = gmGmkRockWobbleStart;
  h->bigRockRoll = gmGmkRockRollStart;
  h->lightRingSwing = gmGmkLightRingHoldStep;
  h->jetWallSegments = gmGmkJetSegCount;
  h->cardRideStep = gmGmkCardCarrierHold;
  // The lambda gives the slot a call with no arguments and no result, whatever the start function
  // itself returns.
  h->waterSliderStart = [] { gmGmkWaterSliderStartFx(); };
}
