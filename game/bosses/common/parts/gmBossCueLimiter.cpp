/*
 * Limits how often a sound cue plays, by total plays and by a countdown that calls move on.
 */
#include "game/bosses/common/parts/gmBossCueLimiter.h"

#include "framework/gsSnd.h"

namespace gm::boss {

bool CCueLimiter::Play(const char* name) {
  if (interval <= 0) countdown = 0;
  if (maxPlays != -1 && plays >= maxPlays) return false;
  // With interval 3, calls 1, 4 and 7 play.
  if (countdown > 0) {
    --countdown;
    if (countdown > 0) return false;
  }
  gsSndPlayCue(nullptr, name, 0);
  ++plays;
  countdown = interval > 0 ? interval : 0;
  return true;
}

}  // namespace gm::boss
