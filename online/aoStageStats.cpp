#include "online/aoStageStats.h"

#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyWork.h"

int32_t aoStageWasHit = 0;

namespace {

// The partner is played by the computer on the earlier campaign's stages
// and outside online play.
bool statsOfflinePartner(const GM_PLY_WORK* p) {
  return p->kind == 1 && (gmStageNo >= 28 || !gmIsOnlinePlay());
}

}  // namespace

void aoNoteHit(GM_PLY_WORK* player) {
  if (!player || (player->status & (kGmPlyStBarrier | kGmPlyStSuper)) || statsOfflinePartner(player)) return;
  aoStageWasHit = 1;
}

void aoPlyHooksFill(GM_PLY_HOOKS* h) { h->noteHit = aoNoteHit; }
