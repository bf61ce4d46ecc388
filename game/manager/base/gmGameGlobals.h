// The game's globals that the shell's system initialisation, teardown,
// services, stage start and play-input queries clear, read or write: the
// current stage number and the other stage globals, the stage's player value,
// the lead player's flags, the game flag word and the words the shell clears
// at fixed points (gmHooksFill.h hands them to the lower folders).
#pragma once
#include <cstdint>

#include "shell/gsSysHooks.h"

// The current stage number (0 to 17 zone stages, 18 to 24 special stages,
// 28 to 31 the earlier campaign's stages).
extern int16_t gmStageNo;
// Stages 28 and up are the earlier campaign's, with their own screens and rules.
inline bool gmStageIsCampaign() { return gmStageNo >= 28; }
// The other globals a stage start sets (gsApplyStageStart): the act number
// (-1 none), the play mode, a further play value, the two player values, the
// online-play flag (1 in online play) and the two campaign values: the
// character words of player slots 0 and 1 (0 lead, 1 partner; 2 and -1 in the
// earlier campaign's stages), gmCampaignValue[0] being the first player's.
extern int16_t gmActNo;
extern int32_t gmPlayMode;
extern int32_t gmPlayValue;
extern int16_t gmStartValue[2];
extern int32_t gmOnlinePlay;
extern int32_t gmCampaignValue[2];
// The co-op pair word of an online stage start (two 16-bit halves), written
// by the world map's stage window when the online character choice ends.
extern uint32_t gmCoopPairWord;
// True when the online-play flag is 1.
bool gmIsOnlinePlay();
// The stage's player value: the pad index of the player the stage counts
// events for.
extern int16_t gmStagePlayerPad;
// The lead player object's flag word (0x4000: super form).
extern uint32_t gmLeadPlayerFlags;
// The game flag word (0x80 special stage, 0x800 online co-op, ...).
extern uint32_t gmGameFlags;
// The next stage chosen at the online co-op result screen, kept beside the
// act number.
extern uint16_t gmNextStageWord;
// gmGameFlagsReset (game/manager/flow/gmGameFlow.h) resets the flag word for a
// new game.
// The words the shell clears, by GS_GAME_WORD.
extern int32_t gmShellWords[kGsGameWordCount];

// Set to 1 by the stage loader once the stage's files are loaded; the
// loading screen clears it when it starts.
extern int32_t gmLoadFinished;
