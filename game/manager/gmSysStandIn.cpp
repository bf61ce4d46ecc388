/*
 * Keeps the stage, player and game state as plain globals and fills the system hooks with
 * functions that read them at call time, so a changed global shows in the next query.
 */
#include "game/manager/gmSysStandIn.h"

#include <string>

#include "platform/plCallLog.h"

int16_t gmStageNo = 0;
int16_t gmStagePlayerPad = 0;
uint32_t gmLeadPlayerFlags = 0;
uint32_t gmGameFlags = 0;
int32_t gmShellWords[kGsGameWordCount] = {};

namespace {

void clearWord(GS_GAME_WORD word) {
  // An index outside gmShellWords is ignored and leaves no log line.
  if (word < 0 || word >= kGsGameWordCount) return;
  plCallLog("gmClearWord(" + std::to_string(static_cast<int>(word)) + ")");
  gmShellWords[word] = 0;
}

int playerEventMark(int player) {
  if (player == 0) return gmShellWords[kGsWordPlayerMark0];
  if (player == 1) return gmShellWords[kGsWordPlayerMark1];
  // Players other than 0 and 1 have no mark.
  return 0;
}

}  // namespace

void gmSysHooksFill(GS_SYS_HOOKS* hooks) {
  hooks->clearWord = clearWord;
  hooks->playerEventMark = playerEventMark;
  hooks->stageNo = [] { return static_cast<int>(gmStageNo); };
  hooks->stagePlayerPad = [] { return static_cast<int>(gmStagePlayerPad); };
  hooks->leadPlayerFlags = [] { return gmLeadPlayerFlags; };
  hooks->gameFlags = [] { return gmGameFlags; };
}
