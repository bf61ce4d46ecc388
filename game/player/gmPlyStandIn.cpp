/*
 * Connects the player to the game manager by filling its hook table, and keeps the partner-control
 * record that the idle, reset and activate hooks share.
 */
#include "game/player/gmPlyStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "game/objects/gmObjSys.h"
#include "game/player/gmPlyAir.h"
#include "game/player/gmPlyCreate.h"
#include "game/player/gmPlyLaterStandIn.h"
#include "game/player/gmPlyResultStandIn.h"
#include "game/player/gmPlyScore.h"
#include "game/player/gmPlyState.h"
#include "platform/plCallLog.h"

GM_PARTNER_CTRL gmPartnerCtrl{};

namespace {

// Idle means nothing pending, no messages, both queue banks empty and the queue marked idle. The
// zeroed record at program start therefore does not count as idle until partnerReset has run.
int partnerIdle() {
  const GM_PARTNER_CTRL& p = gmPartnerCtrl;
  return !p.pendingRequest && !p.pendingState && !p.aiPending && !p.messageBits && p.queueIdle &&
                 !p.queueBanks[0] && !p.queueBanks[1]
             ? 1
             : 0;
}

void partnerReset() {
  const int32_t initialised = 1;
  // Clears the whole record, the active mark included, so activation has to come after a reset.
  gmPartnerCtrl = GM_PARTNER_CTRL{};
  gmPartnerCtrl.initialised = initialised;
  gmPartnerCtrl.queueIdle = 1;
}

}  // namespace

void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength) {
  // Coordinates are cut to whole numbers in the log: 12.9 is written as 12.
  plCallLog("gmPlyParticleBurst " + std::to_string(kind) + " " + std::to_string(int(pos[0])) + " " +
            std::to_string(int(pos[1])) + " " + std::to_string(int(pos[2])) + " " + std::to_string(size) + " " +
            std::to_string(strength));
}

void gmPlyGameHooksFill(GM_GAME_HOOKS* h) {
  gmPlyScoreGameHooksFill(h);
  gmPlyResultGameHooksFill(h);
  h->plyCreate = gmPlyCreate;
  h->plyParticleBurst = gmPlyParticleBurst;
  // The status, mode and score hooks need a valid player, while the landing and state-switch hooks
  // accept null and then do nothing.
  h->plyState = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->status; };
  h->plyState2 = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->mode; };
  h->plyStateSet = [](GM_OBJ_WORK* p, uint32_t bits) { gmPlyWork(p)->status |= bits; };
  h->plyScore = [](GM_OBJ_WORK* p) { return static_cast<uint32_t>(gmPlyWork(p)->score); };
  h->plyStateClear = [](GM_OBJ_WORK* p, uint32_t bits) { gmPlyWork(p)->status &= ~bits; };
  h->plyLand = [](GM_OBJ_WORK* p) {
    if (p) gmPlyLand(gmPlyWork(p), 0);
  };
  // The switch, then the state's entry function when the player's table has one.
  h->plySwitchState = [](GM_OBJ_WORK* p, int32_t state) {
    if (p) gmPlyChangeState(gmPlyWork(p), state);
  };
  h->rivalPlayer = gmRivalPlayer;
  h->partnerCtrlIsIdle = partnerIdle;
  h->partnerCtrlReset = partnerReset;
  h->partnerCtrlActivate = [] { gmPartnerCtrl.active = 1; };
}
