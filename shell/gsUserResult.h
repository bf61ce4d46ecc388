// The result screens' names for the save-record rules of gsUser.h: stores
// into one stage entry or one special entry, and the per-player calls by
// player index (0 the main player's record, 1 the sub player's).
#pragma once
#include <cstdint>

#include "framework/kyPad.h"
#include "shell/gsSysInit.h"
#include "shell/gsUser.h"

// Best score / best time into result `half` of a stage entry (the entry's
// best-score / best-time bit follows).
inline void gsUserStageStoreScore(GS_SAVE_STAGE* entry, uint32_t total, int half) {
  gsUserRecordScore(total, half, entry);
}
inline void gsUserStageStoreTime(GS_SAVE_STAGE* entry, uint32_t time, int half) {
  gsUserRecordTime(time, half, entry);
}
inline int gsUserStageIsNewTime(const GS_SAVE_STAGE* entry, uint32_t time, int half) {
  return gsUserIsNewBestTime(time, half, entry);
}
// A special entry's time: stored when none or a larger one is held.
inline void gsUserSpecialStoreTime(GS_SAVE_RESULT* entry, uint32_t time) { gsUserSetSpecialTime(time, entry); }
// Whether min(time, 36000) would be stored.
inline int gsUserSpecialIsNewTime(const GS_SAVE_RESULT* entry, uint32_t time) {
  const uint32_t t = time < kGsTimeMax ? time : kGsTimeMax;
  return !(entry->time & kGsTimeValid) || t < (entry->time & kGsTimeMask);
}
// A special entry's act value (min(n, 13)) and a stage's act value.
inline void gsUserSetActSlot(GS_SAVE_RESULT* entry, uint32_t n) { gsUserSetSpecialAct(n, entry); }
inline int gsUserActSlotOf(int stage) { return gsUserActValue(stage); }

// The pad of player 0 (main) or 1 (sub); -1 for any other.
inline int gsUserPadOfPlayer(int player) {
  return player == 0 ? gsMainPadIndex : player == 1 ? gsSubPadIndex : -1;
}
// The stage's act bit in the player's progress word.
inline void gsUserMarkStageSlot(int player, int stage) { gsUserSetActBit(gsUserPadOfPlayer(player), stage); }
// The act stage through which the special stage was entered, once.
inline void gsUserSetSpecialEntryAct(int player, int specialStage, int actStage) {
  gsUserSpecialEntryAct(gsUserPadOfPlayer(player), specialStage, actStage);
}
// The local player's pending online mark counted into its record (at most 50).
inline void gsUserOnlineCountStep() { gsCountPlayerEvent(); }
