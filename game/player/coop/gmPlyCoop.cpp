#include "game/player/coop/gmPlyCoop.h"

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kPlyCoopNoMarker = 0x400000;
constexpr int32_t kPlyCoopOtherBusy = 157;

// Stand-in: the co-op call value reads 0.
// Which player field holds the co-op call value, and what sets it, is not
// given: it reads 0, so no player is ready and the HUD's co-op prompt never
// shows.
float plyCoopCall(GM_OBJ_WORK*) { return 0.0f; }

}  // namespace

bool gmPlyCoopReady(GM_OBJ_WORK* player) {
  if (!player) return false;
  const GM_PLY_WORK* p = gmPlyWork(player);
  if (!(plyCoopCall(player) > 0.0f) || (p->status & kPlyCoopNoMarker)) return false;
  GM_OBJ_WORK* other = gmMainState.players[0] == player ? gmMainState.players[1] : gmMainState.players[0];
  return !other || gmPlyWork(other)->state != kPlyCoopOtherBusy;
}

void gmPlyCoopGameHooksFill(GM_GAME_HOOKS* hooks) {
  hooks->plyCoopCall = plyCoopCall;
  hooks->plyCoopReady = [](GM_OBJ_WORK* player) { return gmPlyCoopReady(player) ? 1 : 0; };
}
