/*
 * Credits defeats and rings to the player and the shared game state, and hands these functions to
 * the stage and game hook tables.
 */
#include "game/player/gmPlyScore.h"

#include <algorithm>

#include "game/manager/gmGameHooks.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmRing.h"
#include "game/manager/gmScorePopup.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyAirStates.h"
#include "game/player/gmPlyStandIn.h"
#include "platform/plCallLog.h"

namespace {

constexpr float kScorePopupScale[5] = {1.0f, 1.0f, 1.2f, 1.5f, 2.0f};
constexpr int32_t kScorePopupKind[5] = {0, 0, 1, 2, 3};

int32_t plyScoreStateNo(GM_OBJ_WORK* p) { return p ? gmPlyWork(p)->state : -1; }

// A bit mask of pads: slot 0 gives 1, slot 1 gives 2, a co-op hold gives 3 for both, and other
// slots or no player give 0.
uint32_t plyScoreVibSlots(GM_OBJ_WORK* p) {
  if (!p) return 0;
  const GM_PLY_WORK* w = gmPlyWork(p);
  if (w->mode & kGmPlyMdCoopHold) return 3;
  return w->slot <= 1 ? 1u << w->slot : 0;
}

}  // namespace

void gmPlyAddDefeatScore(GM_OBJ_WORK* player, float x, float y) {
  if (!player) return;
  GM_PLY_WORK* w = gmPlyWork(player);
  int32_t& chain = gmMainState.defeatChain[w->slot & 1];
  chain = (player->moveFlags & 0x1) ? 0 : std::min(chain + 1, 9999);
  // The first defeat in the air scores like one on the ground: chain 1 is step 0 for 100 points,
  // chain 2 is step 1 for 200, and chain 5 or more stays at step 4 for 1600.
  const int32_t step = chain == 0 ? 0 : std::clamp(chain - 1, 0, 4);
  const int32_t points = 100 << step;
  w->score += points;
  gmScorePopupCreate(points, x, y, kScorePopupScale[step], kScorePopupKind[step]);
}

void gmPlyAddRings(int32_t n) {
  GM_MAIN_STATE& m = gmMainState;
  m.rings = int16_t(std::clamp(m.rings + n, 0, 999));
  m.ringTotal = uint16_t(std::clamp(int32_t(m.ringTotal) + n, 0, 9999));
  gmRingCollectCue();
  // With 98 rings and the mark at 100, adding 5 gives 103, a life and a new mark of 200. The life
  // at 900 moves the mark to 1000, which ends the awards.
  if (m.nextLifeRings <= 900 && m.rings >= m.nextLifeRings) {
    ++m.lives;
    m.nextLifeRings = uint16_t(m.nextLifeRings + 100);
  }
}

void gmPlyScoreStageHooksFill(GM_STAGE_HOOKS* h) {
  h->plyStateNo = plyScoreStateNo;
  h->plyVibSlots = plyScoreVibSlots;
  h->plyAddDefeatScore = gmPlyAddDefeatScore;
  h->plyRebound = gmPlyRebound;
}

void gmPlyScoreGameHooksFill(GM_GAME_HOOKS* h) {
  h->plyAddRings = gmPlyAddRings;
  h->plyStateNo = plyScoreStateNo;
}
