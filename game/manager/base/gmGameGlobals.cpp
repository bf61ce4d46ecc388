/*
 * Sets the starting values: the act number is -1, the next stage 0xFFFF and the rest zero, so
 * gmStageNo names stage 0 until set.
 */
#include "game/manager/base/gmGameGlobals.h"

int16_t gmStageNo = 0;
int16_t gmActNo = -1;
int32_t gmPlayMode = 0;
int32_t gmPlayValue = 0;
int16_t gmStartValue[2] = {};
int32_t gmOnlinePlay = 0;
int32_t gmCampaignValue[2] = {};
uint32_t gmCoopPairWord = 0;
int16_t gmStagePlayerPad = 0;
uint32_t gmLeadPlayerFlags = 0;
uint32_t gmGameFlags = 0;
uint16_t gmNextStageWord = 0xFFFF;
int32_t gmShellWords[kGsGameWordCount] = {};
int32_t gmLoadFinished = 0;

bool gmIsOnlinePlay() {
  return gmOnlinePlay == 1;
}
