/*
 * Fills the reaction hooks with the gimmicks' own functions except for the card ride, which is
 * logged and answered from a replaceable source. The ride step passes through one helper that
 * logs, checks the holder and only then asks the source.
 */
#include "game/gimmicks/gmGmkReactStandIn.h"

#include <string>

#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkJet.h"
#include "game/gimmicks/gmGmkLightRing.h"
#include "game/gimmicks/gmGmkPushRock.h"
#include "game/gimmicks/gmGmkWaterSlider.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace {

GM_GMK_ANSWER_FN gReactAnswerSource = nullptr;

int32_t reactAnswer(const char* name, int32_t fallback) {
  return gReactAnswerSource ? gReactAnswerSource(name, fallback) : fallback;
}

void reactLogSlot(const char* name, const GM_PLY_WORK* p) {
  // A null player is logged as slot -1.
  plCallLog(std::string(name).append(" ").append(std::to_string(p ? p->slot : -1)));
}

// A ride step: logged, and 0 without a holder whatever the source says.
int32_t reactRideStep(const char* name, GM_PLY_WORK* p) {
  // Logging comes first, so a step without a holder still leaves its line.
  reactLogSlot(name, p);
  if (!p || !gmObjGet(p->holder)) return 0;
  return reactAnswer(name, 0);
}

}  // namespace

// The source stays in force until the next call; null brings the fallbacks back.
void gmGmkReactStandInAnswers(GM_GMK_ANSWER_FN source) { gReactAnswerSource = source; }

int32_t gmGmkCardRideStep(GM_PLY_WORK* p) { return reactRideStep("gmGmkCardRideStep", p); }

void gmGmkReactHooksFill(GM_PLY_HOOKS* h) {
  h->gravitySet = gmGmkGravitySet;
  h->bigRockSway = gmGmkRockWobbleStart;
  h->bigRockRoll = gmGmkRockRollStart;
  h->lightRingSwing = gmGmkLightRingHoldStep;
  h->jetWallSegments = gmGmkJetSegCount;
  h->cardRideStep = gmGmkCardRideStep;
  h->waterSliderStart = [] { gmGmkWaterSliderStartFx(); };
}
