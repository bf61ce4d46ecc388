// What the achievement tests read of the game: the stage's collection mask
// (six low bits, one per item), the ranking mode word (0 or 2), the
// special-stage flag and word, the table of 17 stage words, the game-mode
// word; the demo-play flag (set while a demo, a scripted scene or a
// cut-scene stage plays; online handling skips while it is set). All 0
// until the game sets them.
#pragma once
#include <cstdint>

extern uint16_t gmCollectMask;
extern int32_t gmRankModeWord;
extern int32_t gmSpecialFlag;
extern int32_t gmSpecialWord;
inline constexpr int kGmClearTableSize = 17;
extern int32_t gmClearTable[kGmClearTableSize];
extern int32_t gmGameModeWord;
extern int32_t gmDemoPlay;

// A lobby invitation waits (the kit's slot) and no demo plays.
bool gmNetInvitePending();
