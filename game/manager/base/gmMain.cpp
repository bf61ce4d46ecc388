/*
 * Defines the manager's state at program start; empty braces zero gmMainState except bbmRow, whose
 * member initialiser gives -1.
 */
#include "game/manager/base/gmMain.h"

GM_MAIN_STATE gmMainState{};
uint8_t gmCoopPermission = 0;
int32_t gmActResultRings = 0;
uint32_t gmActResultScore = 0;
int32_t gmActResultTime = 0;
int32_t gmStartLives = 0;
int32_t gmNetQuitFlags[2] = {};
uint16_t gmCutsceneReturnStage = 0xFFFF;
int32_t gmQuitRequest = 0;
int32_t gmQuitFlag = 0;
int32_t gmCampaignFlag = 0;
const int32_t gmPlyAiOrderKeys[2] = {0, 1};
