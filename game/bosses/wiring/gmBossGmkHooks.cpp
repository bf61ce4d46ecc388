/*
 * Fills six slots of the gimmicks' hook table with boss functions. Five are entered directly; the
 * hit point query goes through a local adapter that looks up the zone 4 arena.
 */
#include "game/bosses/wiring/gmBossGmkHooks.h"

#include <cstdint>

#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/rival/gmBossRivalFight.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/gimmicks/common/gmGmkHooks.h"

namespace {

// The zone 4 boss's part 0 is its arena, whose life the tornado reads.
int32_t bossZone4HitPoints(int32_t id, int32_t* hitPoints) {
  // Any id but 0, or a missing arena, answers 0 and leaves *hitPoints unwritten, so callers must
  // test the result first.
  gm::boss::CZone4Arena* arena = id == 0 ? gmBossZone4Arena() : nullptr;
  if (!arena) return 0;
  *hitPoints = arena->life;
  return 1;
}

}  // namespace

void gmBossGmkHooksFill(GM_GMK_HOOKS* hooks) {
  hooks->bossPartHitPoints = bossZone4HitPoints;
  hooks->rivalFightObj = gmBossRivalFightObj;
  hooks->rivalFightRival = gmBossRivalFightRival;
  hooks->nodeHookInstall = gmBossNodeHookInstall;
  hooks->nodeTableToModel = gmBossNodeTableFromGmk;
  hooks->bossFinalSetFlags = gm::row4::gmBossFinalStageSetFlags;
}
