#include "game/player/gmPlyStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "game/objects/gmObjSys.h"
#include "game/player/gmPlyScore.h"
#include "platform/plCallLog.h"

GM_PARTNER_CTRL gmPartnerCtrl{};
GM_PLY_STATE_ENTRY gmPlyStateEntries[kGmPlyStateCount] = {};

void gmPlyLand(GM_OBJ_WORK* player) {
  if (player) plCallLog("gmPlyLand " + std::to_string(gmPlyWork(player)->slot));
}

void gmPlySwitchState(GM_OBJ_WORK* player, int32_t state) {
  if (!player) return;
  plCallLog("gmPlySwitchState " + std::to_string(gmPlyWork(player)->slot) + " " + std::to_string(state));
  gmPlyWork(player)->stateNo = state;
  if (state >= 0 && state < kGmPlyStateCount && gmPlyStateEntries[state]) gmPlyStateEntries[state](player);
}

GM_OBJ_WORK* gmRivalPlayer() { return nullptr; }

GM_OBJ_WORK* gmPlyCreate(int32_t kind, int32_t, int32_t slot) {
  GM_OBJ_WORK* obj = gmObjCreate(static_cast<uint16_t>(0x1100 + slot), 4, 0, sizeof(GM_PLY_WORK));
  if (!obj) return nullptr;
  obj->flags |= kGmObjNoCull;
  GM_PLY_WORK* ply = gmPlyWork(obj);
  ply->slot = static_cast<uint8_t>(slot);
  ply->kind = kind;
  plCallLog("gmPlyCreate " + std::to_string(kind) + " " + std::to_string(slot));
  return obj;
}

namespace {

int partnerIdle() {
  const GM_PARTNER_CTRL& p = gmPartnerCtrl;
  return !p.pendingRequest && !p.pendingState && !p.aiPending && !p.messageBits && p.queueIdle &&
                 !p.queueBanks[0] && !p.queueBanks[1]
             ? 1
             : 0;
}

void partnerReset() {
  const int32_t initialised = 1;
  gmPartnerCtrl = GM_PARTNER_CTRL{};
  gmPartnerCtrl.initialised = initialised;
  gmPartnerCtrl.queueIdle = 1;
}

}  // namespace

void gmPlyParticleBurst(int32_t kind, const float pos[3], float size, float strength) {
  plCallLog("gmPlyParticleBurst " + std::to_string(kind) + " " + std::to_string(int(pos[0])) + " " +
            std::to_string(int(pos[1])) + " " + std::to_string(int(pos[2])) + " " + std::to_string(size) + " " +
            std::to_string(strength));
}

void gmPlyGameHooksFill(GM_GAME_HOOKS* h) {
  gmPlyScoreGameHooksFill(h);
  h->plyCreate = gmPlyCreate;
  h->plyParticleBurst = gmPlyParticleBurst;
  h->plyState = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->state; };
  h->plyState2 = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->state2; };
  h->plyStateSet = [](GM_OBJ_WORK* p, uint32_t bits) { gmPlyWork(p)->state |= bits; };
  h->plyScore = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->score; };
  h->plyStateClear = [](GM_OBJ_WORK* p, uint32_t bits) { gmPlyWork(p)->state &= ~bits; };
  h->plyLand = gmPlyLand;
  h->plySwitchState = gmPlySwitchState;
  h->rivalPlayer = gmRivalPlayer;
  h->partnerCtrlIsIdle = partnerIdle;
  h->partnerCtrlReset = partnerReset;
  h->partnerCtrlActivate = [] { gmPartnerCtrl.active = 1; };
}
