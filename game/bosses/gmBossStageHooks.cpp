/*
 * Gives the stage code its way into the bosses through three hooks: load and release functions
 * called by number, the part list fetch and Boss4's loop mode.
 */
#include "game/bosses/gmBossStageHooks.h"

#include "game/bosses/gmBoss1.h"
#include "game/bosses/gmBoss2.h"
#include "game/bosses/gmBoss3.h"
#include "game/bosses/gmBoss4.h"
#include "game/bosses/gmBossPartList.h"
#include "game/bosses/gmBossRes.h"
#include "game/bosses/gmBossRow4.h"
#include "game/bosses/gmBossZone1.h"
#include "game/bosses/gmBossZone4.h"
#include "game/objects/gmStageHooks.h"

namespace {

void bossStageResLoad() { gmBossLoadStageResources(gmResStage); }

using BossFn = void (*)();
// The position in this list is the GM_BOSS_FN value, so a row may not move alone. A list shorter
// than kGmBossFnCount would end in null pointers that pass the range check below.
constexpr BossFn kBossFns[kGmBossFnCount] = {
    gmBoss1Load,        gmBoss2Load,        gmBoss3Load,     gmBoss4Load,        gm::row4::gmBossFinalLoad,
    gmBoss1Release,     gmBoss2Release,     gmBoss3Release,  gmBoss4Release,     gm::row4::gmBossFinalRelease,
    gmBossZone1Load,    gmBossZone4Load,    gmBossZone1Release, gmBossZone4Release, bossStageResLoad,
    gmBossReleaseResources,
};

void bossCallByNumber(GM_BOSS_FN fn) {
  if (fn >= 0 && fn < kGmBossFnCount) kBossFns[fn]();
}
void bossPartListFetch() { gm::boss::CPartList::Get(); }

}  // namespace

void gmBossStageHooksFill(GM_STAGE_HOOKS* h) {
  h->boss = bossCallByNumber;
  h->bossPartListGet = bossPartListFetch;
  h->bossLoopMode = gmBoss4LoopMode;
}
