/*
 * Points the player's reaction hooks at the gimmicks that carry or move the player;
 * gmGmkPlyHooksFill calls it on the table it is filling.
 */
#include "game/gimmicks/gmGmkReactHooks.h"

#include "game/gimmicks/gmGmkCardCarrier.h"
#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkJet.h"
#include "game/gimmicks/gmGmkLightRing.h"
#include "game/gimmicks/gmGmkPushRock.h"
#include "game/gimmicks/gmGmkWaterSlider.h"
#include "game/player/gmPlyHooks.h"

void gmGmkReactHooksFill(GM_PLY_HOOKS* h) {
  h->gravitySet = gmGmkGravitySet;
  h->bigRockSway = gmGmkRockWobbleStart;
  h->bigRockRoll = gmGmkRockRollStart;
  h->lightRingSwing = gmGmkLightRingHoldStep;
  h->jetWallSegments = gmGmkJetSegCount;
  h->cardRideStep = gmGmkCardCarrierHold;
  // The lambda gives the hook a call without arguments or result.
  h->waterSliderStart = [] { gmGmkWaterSliderStartFx(); };
}
