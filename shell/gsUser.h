// The rules of the save records: their reset values, event flags and the
// event counter, best scores and times, stage marks, act bits, which stages
// are open and cleared, the special stages' entry acts, and the options read
// from and stored into the main record.
//
// Both players' records live in the system record (gsSysRecord.save). The
// queries that take a pad index use the main player's record when it equals
// gsMainPadIndex, the sub player's when it equals gsSubPadIndex, and answer 0
// (or do nothing) for any other pad.
#pragma once
#include <cstdint>

#include "shell/gsSaveData.h"

// Stage numbers.
constexpr int kGsStageSpecialFirst = 18;
constexpr int kGsStageSpecialLast = 24;
constexpr int kGsStageCampaignFirst = 28;  // the earlier campaign's stages
constexpr int kGsStageCampaignLast = 31;
constexpr int kGsStageNone = 36;  // "no stage" of the return and entry rules

// The stage marks of the six marked stages (3, 7, 11, 15, 16 and 17, bit i
// for the i-th), kept at run time: [0] the main player's, which the options
// load from and store into the main record; [1] the sub player's.
extern uint16_t gsStageMarks[2];

// The record of a pad (see above); null for any other pad.
GS_SAVE_DATA* gsUserRecordOfPad(int pad);

// --- one record ----------------------------------------------------------------

// The reset values; the kept bits stay.
void gsUserReset(GS_SAVE_DATA* record);
// Sets event flag n for n = 1 to 27; any other n sets flag 0.
void gsUserSetFlag(GS_SAVE_DATA* record, int n);
// Event flag n for n = 0 to 27, else 0.
int gsUserTestFlag(const GS_SAVE_DATA* record, int n);

// --- results -------------------------------------------------------------------

// Stores min(score, 1000000000) into result `variant` (0 or 1) of the entry
// when that result has no valid score or a smaller one; then the entry's
// best-score bit names the result holding the best score: this one when the
// other has no valid score or a smaller one, else the other.
void gsUserRecordScore(uint32_t score, int variant, GS_SAVE_STAGE* entry);
// The same for min(time, 36000) frames, where smaller is better.
void gsUserRecordTime(uint32_t time, int variant, GS_SAVE_STAGE* entry);
// Whether min(time, 36000) beats the result's valid time (true without one).
int gsUserIsNewBestTime(uint32_t time, int variant, const GS_SAVE_STAGE* entry);
int gsUserIsNewBestTime0(const GS_SAVE_STAGE* entry, uint32_t time);
// The time rule on a special entry.
void gsUserSetSpecialTime(uint32_t time, GS_SAVE_RESULT* special);
// The special entry's act value: min(act, 13).
void gsUserSetSpecialAct(uint32_t act, GS_SAVE_RESULT* special);
// Player 0's or 1's offline (online 0) or online special entries (7); null
// for any other player.
GS_SAVE_RESULT* gsUserSpecialSet(int player, int online);

// --- queries by pad --------------------------------------------------------------

// The event counter (state word bits 11-16); the setter stores min(n, 50).
int gsUserCounter(int pad);
void gsUserSetCounter(int pad, int n);

// The stage's mark in both result sets; the test reads either set. A stage
// without a slot has no mark: marking does nothing, the test answers 0.
void gsUserMarkStage(int pad, int stage);
int gsUserIsStageMarked(int pad, int stage);

// Special stage 18 to 24 cleared (bit 8) in either set; all seven.
int gsUserIsSpecialCleared(int pad, int stage);
int gsUserAllSpecialsCleared(int pad);

// The progress word's bit of the stage's act index. Stages that are not acts
// have no bit: setting does nothing, the test answers 0. The all-test needs
// all 13.
void gsUserSetActBit(int pad, int stage);
int gsUserIsActBit(int pad, int stage);
int gsUserAllActBits(int pad);

// Whether the stage is open by the record's story, unlock, special and
// campaign levels.
int gsUserIsStageOpen(int stage, int pad);
// Whether the chosen set (online 0 or 1) holds a valid score or time for the
// stage (special stages: in the special entry; a stage without a slot: no).
int gsUserIsStageCleared(int pad, int stage, int online);
int gsUserIsStageClearedAny(int stage, int pad);

// Raises the story, unlock and special levels from the event flags and the
// cleared stages: the main player's record, then the sub player's when its
// pad index is 0 to 3.
void gsUserUpdateProgress();

// Records the act through which special stage 18 to 24 is entered, once.
void gsUserSpecialEntryAct(int pad, int specialStage, int actStage);
// The stage to return to after special stage 18 to 24; 36 when none.
int gsUserSpecialReturnStage(int pad, int stage);

// --- stage tables ---------------------------------------------------------------

// Stages 0-17 → slots 0-17, 28-31 → 18-21, any other → 23 (no slot).
int gsUserRecordSlot(int stage);
// The same answers by table (stages 0 to 31; any other → 23).
int gsUserRecordSlotFast(int stage);
// Stages 18-24 → 0-6, any other → 8.
int gsUserSpecialIndex(int stage);
// The index for 1 to 6, else 0.
int gsUserSpecialSlot(int index);
// The act value of a stage (1-12 the acts, 0 the boss stages 3, 7, 11, 15,
// 14 any other) and the stage an act value returns to (36 for 0 and 13 up).
int gsUserActValue(int stage);
int gsUserActStage(int actValue);
// The act index of a stage (the progress word's act bits): 0 to 12, 13 none.
int gsUserActIndex(int stage);

// --- options ---------------------------------------------------------------------

// After the main record has been read: gsStageMarks[0] from its marks, and
// the volumes in force from its levels (0 while the sound is muted).
void gsUserLoadOptions();
// Before saving: every mark in gsStageMarks[0] marks its stage in the main record.
void gsUserStoreOptions();
// A volume level 0 to 10 as a volume (level × 10 / 100).
float gsUserLevelVolume(uint32_t level);
