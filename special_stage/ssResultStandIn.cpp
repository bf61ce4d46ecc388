#include "special_stage/ssResultStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "platform/plCallLog.h"

int32_t gmSpecialGoalReached = 0;
int32_t ssPlayFlag = 0;

void ssSnapCapStart(const KY_RENDER_TARGET* target) {
  plCallLog(target ? "ssSnapCapStart target" : "ssSnapCapStart none");
}
void ssSoundPlayClear() { plCallLog("ssSoundPlayClear"); }
void ssSoundPlay1Up() { plCallLog("ssSoundPlay1Up"); }
void ssSoundPlayNewRecord() { plCallLog("ssSoundPlayNewRecord"); }
void ssSoundStopMusic(int32_t frames) { plCallLog("ssSoundStopMusic " + std::to_string(frames)); }

void ssResultHooksFill(GM_GAME_HOOKS* h) {
  h->specialGoalReached = [] { return gmSpecialGoalReached != 0 ? 1 : 0; };
  h->ssSnapCapStart = ssSnapCapStart;
  h->ssSoundPlayClear = ssSoundPlayClear;
  h->ssSoundPlay1Up = ssSoundPlay1Up;
  h->ssSoundPlayNewRecord = ssSoundPlayNewRecord;
  h->ssSoundStopMusic = ssSoundStopMusic;
  h->ssPlayFlagClear = [] { ssPlayFlag = 0; };
}
