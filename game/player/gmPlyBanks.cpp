/*
 * Fills a player's eight models from its kind's two banks, look 0 into models 0 to 3 and look 1
 * into 4 to 7, then shares model 0's motion controller with the rest.
 */
#include "game/player/gmPlyBanks.h"

#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyCreate.h"

GM_RES_SLOT* gmPlyRes[kGmPlyKinds][kGmPlyResSlots];
GM_PLY_BANK gmPlyBanks[kGmPlyKinds][2];

void gmPlyModelsSetup(GM_PLY_WORK* p) {
  const uint32_t layer = gmStageIsCampaign(gmStageNo) ? 64u : 12u;
  for (int look = 0; look < 2; ++look) {
    const GM_PLY_BANK& bank = gmPlyBanks[p->kind][look];
    for (int m = 0; m < 4; ++m) {
      GM_MODEL& dst = p->models[look * 4 + m];
      // A bank of fewer than four models leaves the remaining entries uncopied; they still get the
      // blend step and layer.
      if (bank.models && m < bank.count) gmModelCopy(&bank.models[m], &dst);
      dst.blendStep = 0.25f;
      dst.drawParam = layer;
    }
  }
  p->obj.flags |= kGmObjModelCopy;
  // Without a bank the models never build: the player runs without waiting
  // for them (and is not drawn).
  if (!gmPlyBanks[p->kind][0].models) p->obj.flags |= kGmObjNoWait;
  p->obj.model = &p->models[0];
  p->obj.dispFlags |= 0x1000200;
  for (int i = 1; i < 8; ++i) p->models[i].motion = p->models[0].motion;
  gmPlySetLook(p, 0);
}
