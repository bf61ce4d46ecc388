/*
 * Forwards an achievement event through a hook looked up at each call.
 */
#include "game/bosses/common/gmBossUpCalls.h"

#include "game/manager/base/gmGameHooks.h"

void gmBossTrophyEvent(int32_t event) {
  if (const auto raise = gmGameHooks().trophyEvent) raise(event);
}
