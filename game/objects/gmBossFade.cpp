/*
 * Sets a cue player's base volume, holding 1.5 to 1.
 */
#include "game/objects/gmBossFade.h"

#include <cmath>

#include "framework/gsSnd.h"

void gmBossSetFade(GS_SND_CUE* cue, float v) {
  if (!cue) return;
  cue->fade.baseVolume = std::fmin(std::fmax(v, 0.0f), 1.0f);
}
