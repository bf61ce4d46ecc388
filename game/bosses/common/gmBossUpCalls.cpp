#include "game/bosses/common/gmBossUpCalls.h"

#include "game/manager/flow/gmGameHooks.h"

void gmBossTrophyEvent(int32_t event) {
  if (const auto raise = gmGameHooks().trophyEvent) raise(event);
}
