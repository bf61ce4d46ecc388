/*
 * Lets stage code reach the bosses through three hook slots. Load and release calls arrive as a
 * number and are looked up in one table; the part list and loop mode have slots of their own.
 */
#include "game/bosses/wiring/gmBossStageHooks.h"

#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/objects/gmStageHooks.h"

namespace {

void bossStageResLoad() { gmBossLoadStageResources(gmResStage); }

using BossFn = void (*)();
// Indexed by GM_BOSS_FN, so the order must match that numbering: entry 0 is gmBoss1Load, entry 5
// gmBoss1Release.
constexpr BossFn kBossFns[kGmBossFnCount] = {
    gmBoss1Load,        gmBoss2Load,        gmBoss3Load,     gmBoss4Load,        gm::row4::gmBossFinalLoad,
    gmBoss1Release,     gmBoss2Release,     gmBoss3Release,  gmBoss4Release,     gm::row4::gmBossFinalRelease,
    gmBossZone1Load,    gmBossZone4Load,    gmBossZone1Release, gmBossZone4Release, bossStageResLoad,
    gmBossReleaseResources,
};

void bossCallByNumber(GM_BOSS_FN fn) {
  // A number outside the table is ignored, so no call is made through a bad index.
  if (fn >= 0 && fn < kGmBossFnCount) kBossFns[fn]();
}
void bossPartListFetch() { gm::boss::CPartList::Get(); }

}  // namespace

void gmBossStageHooksFill(GM_STAGE_HOOKS* h) {
  h->boss = bossCallByNumber;
  h->bossPartListGet = bossPartListFetch;
  h->bossLoopMode = gmBoss4LoopMode;
}
