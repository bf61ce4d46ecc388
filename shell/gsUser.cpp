/*
 * Reads and changes the packed words of the two players' save records in gsSysRecord. Callers
 * mostly name a player by pad; gsUserRecordOfPad turns that into a record, and for a pad of
 * neither player the queries answer 0 or no stage and the setters do nothing. Recorded results and
 * event flags do not open stages by themselves: gsUserUpdateProgress derives the levels in the
 * progress word from them, and gsUserIsStageOpen reads only that word. The options of the main
 * player pass between the record and the globals through gsUserLoadOptions and gsUserStoreOptions.
 */
#include "shell/gsUser.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "shell/gsSysRecord.h"

// Bit i stands for kMarkedStages[i], so stage 16 is bit 4. The load and store of the options here
// use element 0 only.
uint16_t gsStageMarks[2] = {};

namespace {

// The marked stages, in the order of their gsStageMarks bits.
constexpr int kMarkedStages[6] = {3, 7, 11, 15, 16, 17};

// Act value by stage 0 to 17; every other stage is 14.
constexpr uint8_t kActValue[18] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 14, 14};
// The stage each act value returns to (0 → none).
constexpr uint8_t kActStage[13] = {36, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
// Act index by stage 0 to 16; 13 = none.
constexpr uint8_t kActIndex[17] = {0, 1, 2, 13, 3, 4, 5, 13, 6, 7, 8, 13, 9, 10, 11, 13, 12};
// Story level each stage 0 to 17 needs.
constexpr uint8_t kStoryLevel[18] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 6, 7, 8};

// Slot by stage 0 to 31.
constexpr uint8_t kSlotTable[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 18, 19, 20, 21};

bool isSpecialStage(int stage) {
  return stage >= kGsStageSpecialFirst && stage <= kGsStageSpecialLast;
}

uint32_t storyLevel(const GS_SAVE_DATA* r) {
  return r->progress & kGsStoryMask;
}
uint32_t specialLevel(const GS_SAVE_DATA* r) {
  return (r->progress & kGsSpecialLevelMask) >> kGsSpecialLevelShift;
}
uint32_t campaignLevel(const GS_SAVE_DATA* r) {
  return (r->progress & kGsCampaignMask) >> kGsCampaignShift;
}

uint32_t resultTime(const GS_SAVE_RESULT& r) {
  return r.time & kGsTimeMask;
}
// The valid bits of both score and time sit in the time word, so code that writes one value there
// must keep the other's bit.
bool hasScore(const GS_SAVE_RESULT& r) {
  return (r.time & kGsScoreValid) != 0;
}
bool hasTime(const GS_SAVE_RESULT& r) {
  return (r.time & kGsTimeValid) != 0;
}
uint32_t specialAct(const GS_SAVE_RESULT& r) {
  return (r.flags & kGsSpecialActMask) >> kGsSpecialActShift;
}

// Stores the time when it beats the result's; true when it did.
bool storeTime(uint32_t time, GS_SAVE_RESULT* r, uint32_t newBit) {
  // Limited before the comparison, so an overlong time is judged by the value that would be
  // stored. An equal time does not replace the old one.
  uint32_t t = std::min(time, kGsTimeMax);
  if (hasTime(*r) && resultTime(*r) <= t) return false;
  r->time = (r->time & ~kGsTimeMask) | t | kGsTimeValid;
  r->flags &= ~newBit;
  return true;
}

// A mark in either set counts, although mark() writes both.
bool isMarked(const GS_SAVE_DATA* r, int stage) {
  int slot = gsUserRecordSlot(stage);
  if (slot == kGsNoSlot) return false;
  return ((r->stage[0][slot].flags | r->stage[1][slot].flags) & kGsEntryMark) != 0;
}

void mark(GS_SAVE_DATA* r, int stage) {
  // A stage without a slot would write past the 22 entries: it has no mark.
  int slot = gsUserRecordSlot(stage);
  if (slot == kGsNoSlot) return;
  r->stage[0][slot].flags |= kGsEntryMark;
  r->stage[1][slot].flags |= kGsEntryMark;
}

// Goes by the cleared flag, while stageCleared goes by whether a score or time was recorded; the
// two can differ for the same special stage.
bool specialCleared(const GS_SAVE_DATA* r, int stage) {
  int i = gsUserSpecialIndex(stage);
  if (i == kGsNoSpecial) return false;
  return ((r->special[0][i].flags | r->special[1][i].flags) & kGsSpecialCleared) != 0;
}

bool stageCleared(const GS_SAVE_DATA* r, int stage, int online) {
  int set = online ? 1 : 0;
  if (isSpecialStage(stage)) {
    const GS_SAVE_RESULT& s = r->special[set][stage - kGsStageSpecialFirst];
    return hasScore(s) || hasTime(s);
  }
  int slot = gsUserRecordSlot(stage);
  if (slot == kGsNoSlot) return false;
  // One valid score or time in either variant is enough.
  for (const GS_SAVE_RESULT& res : r->stage[set][slot].result) {
    if (hasScore(res) || hasTime(res)) return true;
  }
  return false;
}

bool stageClearedAny(const GS_SAVE_DATA* r, int stage) {
  return stageCleared(r, stage, 0) || stageCleared(r, stage, 1);
}

// The progress word's bit of an act stage; 0 for a stage that is not an act
// (act index 13 would be bit 22, inside the campaign level).
uint32_t actBit(int stage) {
  int i = gsUserActIndex(stage);
  return i < kGsActCount ? 1u << (kGsActBitShift + i) : 0;
}

// The act counts only in a set whose special stage is cleared; the first set is asked before the
// second.
int returnStage(const GS_SAVE_DATA* r, int stage) {
  int i = gsUserSpecialIndex(stage);
  if (i == kGsNoSpecial) return kGsStageNone;
  for (const auto& set : r->special) {
    const GS_SAVE_RESULT& s = set[i];
    if ((s.flags & kGsSpecialCleared) && specialAct(s) < kGsActNone) return gsUserActStage(specialAct(s));
  }
  return kGsStageNone;
}

// Derives the levels from flags and results and only ever raises what the record holds, so running
// it again is harmless and a lower outcome never closes a stage.
void updateProgress(GS_SAVE_DATA* r) {
  auto flag = [r](int n) { return gsUserTestFlag(r, n) != 0; };
  uint32_t b = 0;
  // Tested from the top down, so the highest condition met wins even when lower ones are not: flag
  // 16 alone gives level 8.
  if (flag(16)) {
    b = 8;
  } else if (flag(15)) {
    b = 7;
  } else if (flag(12) && flag(13) && flag(14)) {
    b = 6;
  } else if (flag(7) && flag(11)) {
    b = 5;
  } else if (flag(3)) {
    b = 4;
  } else if (flag(2)) {
    b = 3;
  } else if (stageClearedAny(r, 1)) {
    b = 2;
  } else if (stageClearedAny(r, 0)) {
    b = 1;
  }
  // Bit 0 of d is for stage 7 and bit 1 for stage 11, the two stages that need an unlock bit
  // besides their story level.
  uint32_t d = (flag(4) && flag(5) && flag(6)) ? 1 : 0;
  if (stageClearedAny(r, 8) && flag(9) && flag(10)) d += 2;

  if (storyLevel(r) < b) r->progress = (r->progress & ~kGsStoryMask) | b;
  // From level 5 on both unlock bits are given whatever d says: b = 5 with d = 0 still yields 3.
  // This uses the level just derived, not the stored one.
  uint32_t unlockSource = b < 5 ? d : d | 3;
  for (uint32_t j = 0; j < 2; ++j) {
    // The shift reaches the second unlock bit, so the two must stay neighbours in the progress
    // word.
    uint32_t bit = kGsUnlockBit0 << j;
    if (!(r->progress & bit) && (unlockSource & (1u << j))) r->progress |= bit;
  }

  uint32_t special = 0;
  // The highest cleared special stage sets the level and gaps below it do not matter: clearing
  // only the third gives 3.
  for (int stage = kGsStageSpecialLast; stage >= kGsStageSpecialFirst; --stage) {
    if (specialCleared(r, stage)) {
      special = static_cast<uint32_t>(stage - kGsStageSpecialFirst + 1);
      break;
    }
  }
  if (specialLevel(r) < special) {
    r->progress = (r->progress & ~kGsSpecialLevelMask) | (special << kGsSpecialLevelShift);
  }
}

}  // namespace

// The main pad is compared first, so it wins if both indices are equal. Callers must expect null.
GS_SAVE_DATA* gsUserRecordOfPad(int pad) {
  if (pad == gsMainPadIndex) return &gsSysRecord.save.player[0];
  if (pad == gsSubPadIndex) return &gsSysRecord.save.player[1];
  return nullptr;
}

// --- one record ----------------------------------------------------------------

void gsUserReset(GS_SAVE_DATA* r) {
  // The masks keep the bits outside the fields being reset; the record is not simply zeroed.
  r->state = (r->state & kGsStateKept) | kGsStateResetBit;
  r->spare &= ~kGsSpareCleared;
  r->eventFlags = 0;
  r->progress = 0;
  r->settings = (r->settings & ~(kGsMusicLevelMask | kGsEffectsLevelMask)) | kGsSettingsReset;
  auto resetResult = [](GS_SAVE_RESULT& res, uint32_t clearedFlags) {
    // The maximum is only a filler: with the valid bits cleared below, the result counts as empty
    // and the first recorded value replaces it.
    res.score = kGsScoreMax;
    res.time = (res.time & ~(kGsTimeMask | kGsScoreValid | kGsTimeValid)) | kGsTimeMax;
    res.flags &= ~clearedFlags;
  };
  for (auto& set : r->stage) {
    for (GS_SAVE_STAGE& entry : set) {
      for (GS_SAVE_RESULT& res : entry.result) resetResult(res, kGsResultNewScore | kGsResultNewTime);
      entry.flags = (entry.flags & ~kGsEntryCleared) | kGsEntryResetBit;
    }
  }
  for (auto& set : r->special) {
    for (GS_SAVE_RESULT& res : set) resetResult(res, 0x1FF);
  }
}

void gsUserSetFlag(GS_SAVE_DATA* r, int n) {
  // A number outside 1 to kGsEventFlagMax sets bit 0, so -1 acts like 0. gsUserTestFlag, in
  // contrast, answers 0 for numbers out of range.
  r->eventFlags |= (n >= 1 && n <= kGsEventFlagMax) ? 1u << n : 1u;
}

int gsUserTestFlag(const GS_SAVE_DATA* r, int n) {
  if (n < 0 || n > kGsEventFlagMax) return 0;
  return (r->eventFlags >> n) & 1;
}

// --- results -------------------------------------------------------------------

void gsUserRecordScore(uint32_t score, int variant, GS_SAVE_STAGE* entry) {
  int v = variant ? 1 : 0;
  GS_SAVE_RESULT& mine = entry->result[v];
  const GS_SAVE_RESULT& other = entry->result[1 - v];
  uint32_t s = std::min(score, kGsScoreMax);
  // The valid bit must be asked first, since an empty result holds the maximum score, which
  // nothing could beat.
  if (!hasScore(mine) || mine.score < s) {
    mine.score = s;
    mine.time |= kGsScoreValid;
    mine.flags &= ~kGsResultNewScore;
  }
  // Worked out even when the score was not improved. A tie goes to the other variant: 5000
  // recorded for variant 1 against 5000 in variant 0 gives best 0, while 6000 gives 1 and sets the
  // bit.
  int best = !hasScore(other) || other.score < mine.score ? v : 1 - v;
  entry->flags = (entry->flags & ~kGsEntryBestScore) | (best ? kGsEntryBestScore : 0);
}

void gsUserRecordTime(uint32_t time, int variant, GS_SAVE_STAGE* entry) {
  int v = variant ? 1 : 0;
  GS_SAVE_RESULT& mine = entry->result[v];
  const GS_SAVE_RESULT& other = entry->result[1 - v];
  storeTime(time, &mine, kGsResultNewTime);
  // As with scores, but the lower time wins; a tie again goes to the other variant.
  int best = !hasTime(other) || resultTime(other) > resultTime(mine) ? v : 1 - v;
  entry->flags = (entry->flags & ~kGsEntryBestTime) | (best ? kGsEntryBestTime : 0);
}

// Uses the same limit and strict comparison as storeTime. Ask before gsUserRecordTime: afterwards
// the stored time is at least as good and the answer is 0.
int gsUserIsNewBestTime(uint32_t time, int variant, const GS_SAVE_STAGE* entry) {
  const GS_SAVE_RESULT& r = entry->result[variant ? 1 : 0];
  return !hasTime(r) || std::min(time, kGsTimeMax) < resultTime(r);
}

int gsUserIsNewBestTime0(const GS_SAVE_STAGE* entry, uint32_t time) {
  return gsUserIsNewBestTime(time, 0, entry);
}

void gsUserSetSpecialTime(uint32_t time, GS_SAVE_RESULT* special) {
  storeTime(time, special, kGsResultNewTime);
}

void gsUserSetSpecialAct(uint32_t act, GS_SAVE_RESULT* special) {
  // The limit keeps a large act from spilling into neighbouring flag bits and makes it read as no
  // act.
  uint32_t a = std::min(act, kGsActNone);
  special->flags = (special->flags & ~kGsSpecialActMask) | (a << kGsSpecialActShift);
}

// Takes a player number, not a pad, and returns the first entry of the set; gsUserSpecialIndex
// gives the offset.
GS_SAVE_RESULT* gsUserSpecialSet(int player, int online) {
  if (player != 0 && player != 1) return nullptr;
  return gsSysRecord.save.player[player].special[online ? 1 : 0];
}

// --- queries by pad --------------------------------------------------------------

int gsUserCounter(int pad) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r ? static_cast<int>((r->state & kGsCounterMask) >> kGsCounterShift) : 0;
}

void gsUserSetCounter(int pad, int n) {
  GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  if (!r) return;
  // Limited so that a negative or large count cannot reach the other bits of the state word.
  uint32_t v = static_cast<uint32_t>(std::clamp(n, 0, kGsCounterMax));
  r->state = (r->state & ~kGsCounterMask) | (v << kGsCounterShift);
}

void gsUserMarkStage(int pad, int stage) {
  if (GS_SAVE_DATA* r = gsUserRecordOfPad(pad)) mark(r, stage);
}

int gsUserIsStageMarked(int pad, int stage) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && isMarked(r, stage);
}

int gsUserIsSpecialCleared(int pad, int stage) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && specialCleared(r, stage);
}

int gsUserAllSpecialsCleared(int pad) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  if (!r) return 0;
  for (int s = kGsStageSpecialFirst; s <= kGsStageSpecialLast; ++s) {
    if (!specialCleared(r, s)) return 0;
  }
  return 1;
}

void gsUserSetActBit(int pad, int stage) {
  // For a stage that is not an act actBit is 0, so nothing changes here and gsUserIsActBit answers
  // 0.
  if (GS_SAVE_DATA* r = gsUserRecordOfPad(pad)) r->progress |= actBit(stage);
}

int gsUserIsActBit(int pad, int stage) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && (r->progress & actBit(stage)) != 0;
}

int gsUserAllActBits(int pad) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && (r->progress & kGsActBitsMask) == kGsActBitsMask;
}

int gsUserIsStageOpen(int stage, int pad) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  if (!r) return 0;
  if (stage >= 0 && stage <= 17) {
    // Level 4 opens stages 4 to 10 except 7, which like 11 also waits for its unlock bit; stage 12
    // needs level 5.
    if (storyLevel(r) < kStoryLevel[stage]) return 0;
    if (stage == 7) return (r->progress & kGsUnlockBit0) != 0;
    if (stage == 11) return (r->progress & kGsUnlockBit1) != 0;
    return 1;
  }
  if (isSpecialStage(stage)) return specialLevel(r) >= static_cast<uint32_t>(stage - 17);
  if (stage >= kGsStageCampaignFirst && stage <= kGsStageCampaignLast) {
    // Each further campaign stage needs one level more: stage 30 needs level 3.
    return campaignLevel(r) >= static_cast<uint32_t>(stage - 27);
  }
  return 0;
}

int gsUserIsStageCleared(int pad, int stage, int online) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && stageCleared(r, stage, online);
}

int gsUserIsStageClearedAny(int stage, int pad) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r && stageClearedAny(r, stage);
}

void gsUserUpdateProgress() {
  updateProgress(&gsSysRecord.save.player[0]);
  // The sub player's record is updated only while its pad index is a real one, 0 to 3.
  if (gsSubPadIndex >= 0 && gsSubPadIndex < 4) updateProgress(&gsSysRecord.save.player[1]);
}

// Remembers the act from which a special stage was entered, so that gsUserSpecialReturnStage can
// lead back to it. An act already given to a cleared special stage is not given again.
void gsUserSpecialEntryAct(int pad, int specialStage, int actStage) {
  GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  int i = gsUserSpecialIndex(specialStage);
  if (!r || i == kGsNoSpecial) return;
  int act = gsUserActValue(actStage);
  // Refuses stages without a return entry, such as 16 and 17 with value 14.
  if (act > 12) return;
  for (int s = kGsStageSpecialFirst; s <= kGsStageSpecialLast; ++s) {
    if (returnStage(r, s) == actStage) return;
  }
  GS_SAVE_RESULT& offline = r->special[0][i];
  GS_SAVE_RESULT& online = r->special[1][i];
  // The first act stays. Both sets get the same value, so it is found whichever set is cleared
  // later: stage 8 is stored as 7, and kActStage[7] is 8 again.
  if (specialAct(offline) < kGsActNone || specialAct(online) < kGsActNone) return;
  gsUserSetSpecialAct(static_cast<uint32_t>(act), &offline);
  gsUserSetSpecialAct(static_cast<uint32_t>(act), &online);
}

int gsUserSpecialReturnStage(int pad, int stage) {
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  return r ? returnStage(r, stage) : kGsStageNone;
}

// --- stage tables ---------------------------------------------------------------

int gsUserRecordSlot(int stage) {
  if (stage >= 0 && stage <= 17) return stage;
  // Campaign stages follow directly behind the 18 story slots: stage 28 gets slot 18.
  if (stage >= kGsStageCampaignFirst && stage <= kGsStageCampaignLast) return stage - 10;
  return kGsNoSlot;
}

int gsUserRecordSlotFast(int stage) {
  // Stages 18 to 27 read 23 here, past the 22 entries, so check the result before using it as an
  // index.
  return stage >= 0 && stage < 32 ? kSlotTable[stage] : kGsNoSlot;
}

int gsUserSpecialIndex(int stage) {
  return isSpecialStage(stage) ? stage - kGsStageSpecialFirst : kGsNoSpecial;
}

int gsUserSpecialSlot(int index) {
  // Index 0 and anything outside 1 to 6 share slot 0.
  return index >= 1 && index <= 6 ? index : 0;
}

int gsUserActValue(int stage) {
  return stage >= 0 && stage < 18 ? kActValue[stage] : 14;
}

int gsUserActStage(int actValue) {
  return actValue >= 0 && actValue < 13 ? kActStage[actValue] : kGsStageNone;
}

// Not the act value: this counts from 0 and numbers the progress bits. Stage 4 has index 3 but
// value 4, and stage 16 has index 12 but value 14.
int gsUserActIndex(int stage) {
  return stage >= 0 && stage < 17 ? kActIndex[stage] : kGsActCount;
}

// --- options ---------------------------------------------------------------------

// A save's level nibble runs 0-10; 11-15 (a damaged or foreign save) read as
// 10, as the settings screen reads them, so no volume goes beyond full.
float gsUserLevelVolume(uint32_t level) {
  if (level > 10) level = 10;
  // Level 7 gives 70 / 100 = 0.7.
  return static_cast<float>(level * 10) / 100.0f;
}

void gsUserLoadOptions() {
  const GS_SAVE_DATA* r = &gsSysRecord.save.player[0];
  uint16_t marks = 0;
  for (int i = 0; i < 6; ++i) {
    if (isMarked(r, kMarkedStages[i])) marks |= static_cast<uint16_t>(1u << i);
  }
  // Replaces the old marks completely, including bits set since the last store.
  gsStageMarks[0] = marks;
  // Muting zeroes only the volumes in use; the levels in the record stay.
  gsSndMusicVolume = gsSndMute ? 0.0f : gsUserLevelVolume(r->settings & kGsMusicLevelMask);
  gsSndEffectsVolume =
      gsSndMute ? 0.0f : gsUserLevelVolume((r->settings & kGsEffectsLevelMask) >> kGsEffectsLevelShift);
}

void gsUserStoreOptions() {
  GS_SAVE_DATA* r = &gsSysRecord.save.player[0];
  for (int i = 0; i < 6; ++i) {
    // Only adds marks: a bit that is 0 in gsStageMarks[0] does not remove one from the record. The
    // volumes are not written back here.
    if (gsStageMarks[0] & (1u << i)) mark(r, kMarkedStages[i]);
  }
}
