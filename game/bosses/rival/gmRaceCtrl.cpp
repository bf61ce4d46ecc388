/*
 * Takes hits on the rival off the controller's hit points, with a latch that blocks further hits
 * until the controller's step clears it.
 */
#include "game/bosses/rival/gmRaceCtrl.h"

GM_RACE_CTRL_WORK* gmRaceCtrl = nullptr;

uint32_t& gmRaceCtrlFlags(GM_RACE_CTRL_WORK* c) { return c->group.so.obj.word[0].u; }

void gmRaceHitRival(int strong) {
  GM_RACE_CTRL_WORK* c = gmRaceCtrl;
  if (!c || (gmRaceCtrlFlags(c) & kGmRaceCtrlHitLatch)) return;
  const int32_t loss = strong ? 2 : 1;
  c->hitPoints = c->hitPoints > loss ? c->hitPoints - loss : 0;
  gmRaceCtrlFlags(c) |= kGmRaceCtrlHitLatch;
}
