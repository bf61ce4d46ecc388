/*
 * Connects the shell's system hooks, the layout kit's hooks and the stage hooks to the game's
 * globals, so that the lower folders reach them through function pointers. Each fill function
 * stores accessors into a table the caller owns, and the accessors read or write the globals at
 * the time of the call, so nothing is cached when the table is filled. Stage values cross as one
 * block: stageStartStore copies it into the globals and stageGlobalsGet copies the same set back,
 * so a field added to one is needed in the other.
 */
#include "game/manager/flow/gmHooksFill.h"

#include <string>

#include "framework/kyScreen.h"
#include "game/manager/flow/gmGameClose.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"
#include "shell/gsStageStart.h"
#include "ui/dmKitHooks.h"

namespace {

void clearWord(GS_GAME_WORD word) {
  // A word outside 0 to kGsGameWordCount - 1 is dropped before the log line and the store, so a
  // bad index can't write past gmShellWords.
  if (word < 0 || word >= kGsGameWordCount) return;
  plCallLog("gmClearWord(" + std::to_string(static_cast<int>(word)) + ")");
  gmShellWords[word] = 0;
}

int playerEventMark(int player) {
  if (player == 0) return gmShellWords[kGsWordPlayerMark0];
  if (player == 1) return gmShellWords[kGsWordPlayerMark1];
  // Any other player reads as having no mark.
  return 0;
}

void stageStartStore(const GS_STAGE_GLOBALS& g) {
  gmStageNo = g.stageNo;
  gmCameraStageNo = g.stageNo;  // the object cameras' planes depend on it
  gmActNo = g.actNo;
  gmPlayMode = g.playMode;
  gmPlayValue = g.playValue;
  gmStartValue[0] = g.value1;
  gmStartValue[1] = g.value2;
  gmOnlinePlay = g.onlinePlay;
  gmGameFlags = g.gameFlags;
  gmCampaignValue[0] = g.campaign[0];
  gmCampaignValue[1] = g.campaign[1];
}

void stageGlobalsGet(GS_STAGE_GLOBALS* g) {
  g->stageNo = gmStageNo;
  g->actNo = gmActNo;
  g->playMode = gmPlayMode;
  g->playValue = gmPlayValue;
  g->value1 = gmStartValue[0];
  g->value2 = gmStartValue[1];
  g->onlinePlay = gmOnlinePlay;
  g->gameFlags = gmGameFlags;
  g->campaign[0] = gmCampaignValue[0];
  g->campaign[1] = gmCampaignValue[1];
}

}  // namespace

void gmSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->clearWord = clearWord;
  hooks->playerEventMark = playerEventMark;
  hooks->stageNo = [] { return static_cast<int>(gmStageNo); };
  hooks->stagePlayerPad = [] { return static_cast<int>(gmStagePlayerPad); };
  hooks->leadPlayerFlags = [] { return gmLeadPlayerFlags; };
  hooks->gameFlags = [] { return gmGameFlags; };
  hooks->stageStartStore = stageStartStore;
  hooks->startLivesStore = [](int32_t lives) { gmStartLives = lives; };
  hooks->stageStartCount = [] { return gmStageStartCount; };
  hooks->closeStep = gmGameCloseStep;
}

void gmKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->stageGlobalsGet = stageGlobalsGet;
  hooks->stageNoSet = [](int stage) { gmStageNo = static_cast<int16_t>(stage); };
  hooks->gameFlagsSet = [](uint32_t flags) { gmGameFlags = flags; };
  hooks->gameFlagsReset = gmGameFlagsReset;
  hooks->nextStageWord = [] { return gmNextStageWord; };
  hooks->loadFinished = [] { return static_cast<int>(gmLoadFinished); };
  hooks->loadFinishedSet = [](int value) { gmLoadFinished = value; };
}

namespace {
int32_t playModeGet() { return gmPlayMode; }
int onlineGet() { return gmIsOnlinePlay() ? 1 : 0; }
}  // namespace

void gmStageHooksFill(GM_STAGE_HOOKS* h) {
  h->playMode = playModeGet;
  h->isOnline = onlineGet;
  gmRingStageHooksFill(h);
  // A slot other than 0 or 1 gives null, so callers have to test the result.
  h->player = [](int32_t slot) { return slot == 0 || slot == 1 ? gmPlayerObjects[slot] : nullptr; };
  // The mask keeps the index inside the two entries instead of rejecting the slot: 2 reads player
  // 0's chain, and 3 or -1 reads player 1's.
  h->plyDefeatChain = [](int32_t slot) { return gmMainState.defeatChain[slot & 1]; };
  h->defeatVibration = [](int32_t slot) {
    const GM_PAD_VIB_REQUEST defeat{kGmPadVibConstant, 30.0f, 0.0f, 0.0f, 0.0f, 0x2000, 0x2000, 0};
    gmPadVibStart(slot, defeat);
  };
}
