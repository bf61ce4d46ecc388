// The act-clear result's numbers and what it writes into the save records:
// the bonus table and the two bonuses, the tally's counting step, the stage
// time the result uses, and the stores of score, time and progress.
#pragma once
#include <cstddef>
#include <cstdint>

// The bonus table: entry 2 of the result archive. Bytes 40-43 of the entry
// hold the offset of 32 rows of three little-endian signed words; rows 0-24
// are the time-bonus rows by stage, rows 25-31 the ring-bonus rows of the
// special stages (row = stage + 7).
inline constexpr int32_t kGmBonusRows = 32;
inline constexpr uint32_t kGmBonusOffsetAt = 40;
inline constexpr uint32_t kGmBonusRowBytes = 12;
struct GM_BONUS_ROW {
  int32_t multiplier;
  int32_t reference;
  int32_t base;
};
struct GM_BONUS_TABLE {
  GM_BONUS_ROW rows[kGmBonusRows];
};
// Reads the table from an entry's bytes. False (table untouched) unless the
// offset word and all 32 rows lie inside the entry.
bool gmBonusTableRead(const uint8_t* entry, size_t size, GM_BONUS_TABLE* table);

inline constexpr int32_t kGmBonusMax = 1000000;
inline constexpr int32_t kGmResultTimeMax = 35999;  // frames; above: no time (-1)

// The time bonus of a time in frames (-1: none) on a stage: 0 for -1, no
// table or a stage above 24; else (reference - time in hundredths) x
// multiplier + base of the stage's row, within 0..1000000.
int32_t gmResultTimeBonus(int32_t time, const GM_BONUS_TABLE* table, int32_t stage);
// The ring bonus of a ring count (at most 999 is counted): 0 without a
// table; special stages (rings - reference) x multiplier + base of row stage
// + 7 within 0..1000000; other stages rings x 100.
int32_t gmResultRingBonus(int32_t rings, const GM_BONUS_TABLE* table, int32_t stage);
// The tally's counting step: the larger bonus / 180, at least 100 and
// raised to a multiple of 100.
uint32_t gmResultCountStep(uint32_t timeBonus, uint32_t ringBonus);

// The time the result uses: the act results' time, -1 above 35999 frames;
// on special stages the act timer instead, at most 35999.
int32_t gmResultTime();
// A special stage (18 to 24) whose goal was reached.
bool gmResultSpecialWon();
// The special stages counted as cleared: in online co-op the own exchanged
// record's bits, otherwise the bits both records hold.
int32_t gmResultSpecialClearCount();
// Whether special stage k (0 to 6) counts as cleared (as above).
bool gmResultSpecialCleared(int32_t k);

// The progress both stores write first: act marks, the online count, the
// first-clear flag, a special stage's entry act, the exchanged clear and the
// special-stage and stage-12 save flags.
void gmResultStoreProgress();
// The tally's store: score + ring bonus + time bonus as the best score of
// the stage (or of the special stage, with its goal mark), for the main and
// the sub player; then the progress update and the achievement event.
void gmResultStoreScore(uint32_t score, int32_t ringBonus, int32_t timeBonus);
// The time-attack store: the time as the best time (special stages only
// when won), then the progress update and the achievement event.
void gmResultStoreTime(int32_t time);
// Online co-op: the online flag and game flag 0x800 together.
bool gmResultOnlineCoop();
// A special stage (18 to 24).
bool gmResultSpecialStage();
// The special-stage game runs (game flag 0x80): the special stage's own
// controller and sounds take over from the stage's.
bool gmResultInSpecialGame();
// Whether the time would be a new best time of the main player.
bool gmResultIsNewTime(int32_t time);
