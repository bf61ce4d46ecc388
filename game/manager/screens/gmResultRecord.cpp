/*
 * Turns a finished act into bonus values and into entries of the save records. The bonus side is
 * plain arithmetic on a table read from file bytes; the storing side takes its stage, act and run
 * flags from the game globals. Both stores go through storeWalk, which writes the progress first
 * and then hands the main player's record, and the sub player's if there is one, to the store's
 * own callback for special or ordinary stages. Game hooks are optional: a null one counts as a no
 * or is skipped.
 */
#include "game/manager/screens/gmResultRecord.h"

#include <algorithm>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysRecord.h"
#include "shell/gsTimeDigits.h"
#include "shell/gsUserResult.h"

namespace {

constexpr uint32_t kStCheckpointMark = 0x40000000;  // act marked on this run
constexpr uint32_t kStEntryMark = 0x2000000;        // entry flag bit 5
constexpr uint32_t kStHalfShift = 19;               // the record half
constexpr uint32_t kGfOnlineCoop = 0x800;

// Built byte by byte, so neither alignment nor the host's byte order matters. The casts keep a top
// byte of 0x80 or more from overflowing a signed shift; F6 FF FF FF comes out as -10.
int32_t readLe32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int64_t clampBonus(int64_t v) { return std::clamp<int64_t>(v, 0, kGmBonusMax); }

bool isSpecial(int32_t stage) { return stage >= kGsStageSpecialFirst && stage <= kGsStageSpecialLast; }

bool missingForPlayer0() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  return h.netProgressMissing && h.netProgressMissing(gmStageNo);
}

bool hasSub() { return gsSubPadIndex >= 0; }

// The sub player's record, or the main one when both use the same pad.
GS_SAVE_DATA* subOrMain() {
  return gsSubPadIndex == gsMainPadIndex ? &gsSysRecord.save.player[0] : &gsSysRecord.save.player[1];
}

// The records the stores write: the main player's and the sub player's.
int playerRecords(GS_SAVE_DATA* out[2]) {
  out[0] = &gsSysRecord.save.player[0];
  if (!hasSub()) return 1;
  out[1] = &gsSysRecord.save.player[1];
  return 2;
}

int resultSet() { return gmIsOnlinePlay() ? 1 : 0; }

int recordHalf() { return (gmMainStatus >> kStHalfShift) & 1; }

uint16_t actIndex() { return static_cast<uint16_t>(gmActNo); }

// The special entry of the stage in a record's set, and the same entry of
// the other set.
GS_SAVE_RESULT* specialEntry(GS_SAVE_DATA* r, int set) {
  return &r->special[set][gsUserSpecialSlot(gmStageNo - kGsStageSpecialFirst)];
}

// The goal mark of a won special stage: bit 8 and the act value, once
// across both sets.
void markSpecialGoal(GS_SAVE_DATA* r, int set) {
  GS_SAVE_RESULT* e = specialEntry(r, set);
  const GS_SAVE_RESULT* other = specialEntry(r, 1 - set);
  // Testing both sets keeps the act of the first win: a later win in the other set changes neither
  // entry.
  if ((e->flags | other->flags) & kGsSpecialCleared) return;
  e->flags |= kGsSpecialCleared;
  const int slot = gsUserActSlotOf(actIndex());
  if (slot < 13) gsUserSetActSlot(e, static_cast<uint32_t>(slot));
}

// The stage entry of the stage in a record's set; null for a stage without
// a slot (its slot number would lie past the 22 entries).
GS_SAVE_STAGE* stageEntry(GS_SAVE_DATA* r, int set) {
  const int slot = gsUserRecordSlotFast(gmStageNo);
  if (slot < 0 || slot >= kGsStageSlots) return nullptr;
  GS_SAVE_STAGE* e = &r->stage[set][slot];
  if (gmMainStatus & kStEntryMark) e->flags |= kGsEntryMark;
  return e;
}

// The walk both stores make: the progress first; unless the stage is
// missing for player 0, the main and the sub player's record in the set of
// the run (special entries, or the stage entry when the stage has a slot);
// then the progress update and the achievement event.
template <class Special, class Stage>
void storeWalk(Special special, Stage stage) {
  // Has to run before the records are written, because its first-clear test asks whether the stage
  // was already cleared.
  gmResultStoreProgress();
  if (!missingForPlayer0()) {
    const int set = resultSet();
    const bool won = gmResultSpecialWon();
    GS_SAVE_DATA* records[2];
    const int n = playerRecords(records);
    for (int i = 0; i < n; ++i) {
      if (isSpecial(gmStageNo))
        special(records[i], set, won);
      else if (GS_SAVE_STAGE* e = stageEntry(records[i], set))
        stage(e);
    }
  }
  // Runs even when the stage is missing for player 0 and no record was written.
  gsUserUpdateProgress();
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.trophyEvent) h.trophyEvent(isSpecial(gmStageNo) ? 1 : 0);
}

}  // namespace

bool gmResultOnlineCoop() { return gmIsOnlinePlay() && (gmGameFlags & kGfOnlineCoop); }

bool gmResultSpecialStage() { return isSpecial(gmStageNo); }

bool gmResultInSpecialGame() { return (gmGameFlags & kGmGfSpecial) != 0; }

bool gmBonusTableRead(const uint8_t* entry, size_t size, GM_BONUS_TABLE* table) {
  if (!entry || size < kGmBonusOffsetAt + 4) return false;
  // Taken as unsigned and widened to 64 bits, so a negative word becomes a huge offset and the sum
  // below can't wrap. The rows take 32 x 12 = 384 bytes: offset 44 needs an entry of at least 428.
  const uint64_t offset = static_cast<uint32_t>(readLe32(entry + kGmBonusOffsetAt));
  if (offset + uint64_t{kGmBonusRows} * kGmBonusRowBytes > size) return false;
  const uint8_t* p = entry + offset;
  for (GM_BONUS_ROW& row : table->rows) {
    row = GM_BONUS_ROW{readLe32(p), readLe32(p + 4), readLe32(p + 8)};
    p += kGmBonusRowBytes;
  }
  return true;
}

int32_t gmResultTimeBonus(int32_t time, const GM_BONUS_TABLE* table, int32_t stage) {
  if (time == -1 || !table || stage < 0 || stage > kGsStageSpecialLast) return 0;
  int m = 0, s = 0, h = 0;
  gsFramesToClock(time, &m, &s, &h);
  // With reference 10000, multiplier 10 and base 500, a clock of 1:23.45 counts as 6000 + 2300 +
  // 45 = 8345 hundredths and gives (10000 - 8345) x 10 + 500 = 17050.
  const GM_BONUS_ROW& row = table->rows[stage];
  // 64-bit: the table's words come from a file and may be anything.
  const int64_t v = (int64_t{row.reference} - (int64_t{m} * 6000 + s * 100 + h)) * row.multiplier + row.base;
  return static_cast<int32_t>(clampBonus(v));
}

int32_t gmResultRingBonus(int32_t rings, const GM_BONUS_TABLE* table, int32_t stage) {
  if (!table) return 0;
  const int64_t r = std::clamp(rings, 0, 999);
  if (!isSpecial(stage)) return static_cast<int32_t>(r * 100);
  // The special-stage test above keeps the index within 25 to 31. With reference 100, multiplier
  // 50 and base 1000, 150 rings give 50 x 50 + 1000 = 3500.
  const GM_BONUS_ROW& row = table->rows[stage + 7];
  return static_cast<int32_t>(clampBonus((r - row.reference) * row.multiplier + row.base));
}

uint32_t gmResultCountStep(uint32_t timeBonus, uint32_t ringBonus) {
  // For bonuses of 50000 and 20000 the division gives 277, which the rounding below raises to 300,
  // so the larger one is covered in 167 steps.
  const uint32_t step = std::max(timeBonus, ringBonus) / 180;
  if (step <= 100) return 100;
  return (step + 99) / 100 * 100;
}

int32_t gmResultTime() {
  // Comes before the special-stage test, so an act result time above the limit gives -1 on a
  // special stage too.
  if (gmActResultTime > kGmResultTimeMax) return -1;
  if (!isSpecial(gmStageNo)) return gmActResultTime;
  return static_cast<int32_t>(std::min(static_cast<uint32_t>(gmMainState.actTimer), uint32_t{kGmResultTimeMax}));
}

bool gmResultSpecialWon() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  return isSpecial(gmStageNo) && h.specialGoalReached && h.specialGoalReached();
}

bool gmResultSpecialCleared(int32_t k) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (gmResultOnlineCoop()) return h.netSpecialClearOwn && h.netSpecialClearOwn(k);
  return h.netSpecialClearBoth && h.netSpecialClearBoth(k);
}

int32_t gmResultSpecialClearCount() {
  int32_t n = 0;
  for (int32_t k = 0; k < 7; ++k) n += gmResultSpecialCleared(k) ? 1 : 0;
  return n;
}

void gmResultStoreProgress() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  const int32_t stage = gmStageNo;
  const bool missing = missingForPlayer0();
  if (gmMainStatus & kStCheckpointMark) {
    if (!missing) {
      gsUserMarkStageSlot(0, stage);
      if (hasSub()) gsUserMarkStageSlot(1, stage);
    }
    if (h.netMarkStageAct) h.netMarkStageAct(stage);
  }
  if (gmIsOnlinePlay()) gsUserOnlineCountStep();
  // Asks about set 0 of the main pad's record, in online play as well; this function never clears
  // the flag.
  if (!gsUserIsStageCleared(gsMainPadIndex, stage, 0)) gmGameFlags |= kGmGfFirstClear;
  const bool special = isSpecial(stage);
  const bool won = gmResultSpecialWon();
  if (won && actIndex() < kGsStageNone) {
    if (h.netSetSpecialEntryAct) h.netSetSpecialEntryAct(stage, actIndex());
    if (!missing) {
      gsUserSetSpecialEntryAct(0, stage, actIndex());
      if (hasSub()) gsUserSetSpecialEntryAct(1, stage, actIndex());
    }
  }
  // A special stage that was played but not won is not reported as cleared; an ordinary stage is.
  if ((!special || won) && h.netProgressSetClear) h.netProgressSetClear(stage);
  // In online co-op the save flags 18 to 20 below stay as they are.
  if (gmResultOnlineCoop()) return;
  GS_SAVE_DATA* main = &gsSysRecord.save.player[0];
  auto flagBoth = [&](int n) {
    if (h.netFlagSetBoth) h.netFlagSetBoth(n);
  };
  if (won) {
    flagBoth(18);
    gsUserSetFlag(main, 18);
    if (gmIsOnlinePlay()) gsUserSetFlag(subOrMain(), 18);
  }
  if (stage == 12) {
    if (gmIsOnlinePlay()) {
      flagBoth(20);
      gsUserSetFlag(main, 20);
      gsUserSetFlag(subOrMain(), 20);
    } else {
      flagBoth(19);
      gsUserSetFlag(main, 19);
    }
  }
}

void gmResultStoreScore(uint32_t score, int32_t ringBonus, int32_t timeBonus) {
  const uint32_t total = score + static_cast<uint32_t>(ringBonus) + static_cast<uint32_t>(timeBonus);
  storeWalk(
      [total](GS_SAVE_DATA* r, int set, bool won) {
        // A special entry takes the score whether or not the stage was won; the win matters just
        // for the goal mark.
        if (won) markSpecialGoal(r, set);
        GS_SAVE_RESULT* e = specialEntry(r, set);
        const uint32_t t = std::min(total, kGsScoreMax);
        // The valid bit sits in the time word. Without it the first total is stored whatever its
        // size, even 0; with it a total must beat the old one, so 62000 replaces 50000 but an
        // equal score leaves the entry unchanged.
        if (!(e->time & kGsScoreValid) || e->score < t) {
          e->score = t;
          e->time |= kGsScoreValid;
          e->flags &= ~kGsResultNewScore;
        }
      },
      [total](GS_SAVE_STAGE* e) { gsUserStageStoreScore(e, total, recordHalf()); });
}

void gmResultStoreTime(int32_t time) {
  const uint32_t t = static_cast<uint32_t>(time);
  storeWalk(
      [t](GS_SAVE_DATA* r, int set, bool won) {
        if (!won) return;
        gsUserSpecialStoreTime(specialEntry(r, set), t);
        markSpecialGoal(r, set);
      },
      [t](GS_SAVE_STAGE* e) { gsUserStageStoreTime(e, t, recordHalf()); });
}

// Asks about the record as it stands, so it has to be called before gmResultStoreTime writes the
// same time there.
bool gmResultIsNewTime(int32_t time) {
  GS_SAVE_DATA* main = &gsSysRecord.save.player[0];
  const uint32_t t = static_cast<uint32_t>(time);
  if (isSpecial(gmStageNo)) {
    return gmResultSpecialWon() && gsUserSpecialIsNewTime(specialEntry(main, gmIsOnlinePlay() ? 1 : 0), t);
  }
  // Looks the slot up itself rather than through stageEntry, which could set the entry mark as a
  // side effect of a mere question.
  const int slot = gsUserRecordSlotFast(gmStageNo);
  if (slot < 0 || slot >= kGsStageSlots) return false;
  return gsUserStageIsNewTime(&main->stage[resultSet()][slot], t, recordHalf());
}
