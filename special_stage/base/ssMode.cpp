/*
 * Turns the chosen stage index into the game's global stage state when a run starts, and begins
 * the closing fade when it ends.
 */
#include "special_stage/base/ssMode.h"

#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "ui/dmFade.h"

int32_t ssStartParams[3] = {};

namespace {

constexpr uint32_t kModeFlagsCleared = 0x7151E;
constexpr float kRunEndFadeFrames = 60.0f;

}  // namespace

void ssModeStart() {
  gmGameFlags = (gmGameFlags & ~kModeFlagsCleared) | kGmGfSpecial;
  const int32_t index = ssStageIndex;
  // Index 6 gives stage 24; 7 or -1 falls back to 18.
  gmStageNo = static_cast<int16_t>(kSsStageFirst + (index >= 0 && index < kSsStageCount ? index : 0));
  gmMainState.status = 0;
  gmMainState.status2 = 0;
  gmMainState.actTimer = 0;
  gmMainState.playFrames = 0;
  gmRingCount = 0;
}

void ssFadeOutStart() {
  if (dmFadeTask()) dmFadeRetire();
  dmFadeStart(kDmFadeOutToBlack, 0, kRunEndFadeFrames);
}
