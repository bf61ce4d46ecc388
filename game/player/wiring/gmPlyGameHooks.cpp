#include "game/player/wiring/gmPlyGameHooks.h"

#include <algorithm>
#include <string>

#include "framework/kyStreak.h"

#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmObjSys.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/wiring/gmPlyScoreHooks.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"

void gmPlyGameHooksFill(GM_GAME_HOOKS* h) {
  gmPlyScoreGameHooksFill(h);
  gmPlyResultGameHooksFill(h);
  h->plyCreate = gmPlyCreate;
  h->plyParticleBurst = gmPlyParticleBurst;
  h->plyEffectTasksCreate = [] {
    gmPlyEfTrailStart();
    gmPlyPostEfStart();
  };
  h->plyEffectTasksEnd = gmPlyEffTasksEnd;
  h->plyState = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->status; };
  // The camera's look up and down: the held pad bits, and the look offset's
  // bounds measured from the player's own camera offset height.
  h->plyPad = [](GM_OBJ_WORK* p) { return uint32_t(gmPlyWork(p)->held); };
  h->plyLookHeight = [](GM_OBJ_WORK* p) { return gmPlyWork(p)->cameraOffset[1]; };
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
  // The partner's computer controller: the game start resets a busy system
  // and opens it, the stage start makes the task before the players and a
  // controller for slot 1, the teardown and the unload shut it down.
  h->partnerCtrlIsIdle = [] { return gmPlyAiSysIsIdle(gmPlyAiSysGet()) ? 1 : 0; };
  h->partnerCtrlReset = [] { gmPlyAiSysReset(gmPlyAiSysGet()); };
  h->partnerCtrlActivate = [] { gmPlyAiSysOpen(gmPlyAiSysGet()); };
  h->partnerCtrlCreate = [] { gmPlyAiTaskCreate(gmPlyAiSysGet()); };
  h->partnerCtrlEnd = [] { gmPlyAiSysShutdown(gmPlyAiSysGet()); };
  h->partnerAiRelease = [] { gmPlyAiSysShutdown(gmPlyAiSysGet()); };
  h->plyAiWanted = [] { return gmPlyAiSysGet()->active ? 1 : 0; };
  h->plyAiCreate = [](GM_OBJ_WORK* p) {
    if (p) gmPlyAiCreate(0, gmPlyWork(p), gmPlyAiSysGet());
  };
}
