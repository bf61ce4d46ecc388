/*
 * Works out the time bonus for stages 28 to 31 and writes score, time and progress into the save.
 * Each stage is saved under a mirrored record stage, and the stores go to the first player's
 * record and, with a second pad, to the second player's. Both stores note the progress before they
 * touch the records. The confirm and cancel masks are read once and kept until they are reset.
 */
#include "game/manager/demos/gmClearDemoKv1.h"

#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"
#include "shell/gsUser.h"

namespace {

constexpr int32_t kKv1First = 28;
constexpr int32_t kKv1Last = 31;
constexpr int32_t kMaxActFrames = 35999;

// Per stage 28 to 31: the times (hundredths) under which each bonus is given.
constexpr int32_t kKv1Bonus[9] = {80000, 50000, 10000, 5000, 4000, 3000, 2000, 1000, 500};
// Each row must rise from left to right, because the lookup stops at the first limit above the
// time and takes the bonus in the same column.
constexpr int32_t kKv1Limits[4][9] = {
    {6000, 7000, 8000, 10000, 12000, 15000, 18000, 22000, 26000},
    {8000, 9000, 10000, 12000, 14000, 17000, 20000, 24000, 28000},
    {10000, 11000, 12000, 14000, 16000, 19000, 22000, 26000, 30000},
    {10000, 11000, 12000, 14000, 16000, 19000, 22000, 26000, 30000},
};

// The stage entry of the record stage in a record, null when the record
// stage has no slot.
GS_SAVE_STAGE* kv1Entry(GS_SAVE_DATA& record, int set) {
  const int slot = gsUserRecordSlotFast(gmClearDemoKv1RecordStage(gmStageNo));
  return slot >= 0 && slot < kGsStageSlots ? &record.stage[set][slot] : nullptr;
}

int kv1Half() { return (gmMainStatus & kGmStKv1Half) ? 1 : 0; }

template <class F>
void kv1ForRecords(F store) {
  // Online and offline play keep separate sets of stage entries. A record without a slot for the
  // stage is skipped.
  const int set = gmIsOnlinePlay() ? 1 : 0;
  GS_SAVE_DATA* records[2] = {&gsSysRecord.save.player[0], gsSubPadIndex >= 0 ? &gsSysRecord.save.player[1] : nullptr};
  for (GS_SAVE_DATA* r : records) {
    if (!r) continue;
    GS_SAVE_STAGE* e = kv1Entry(*r, set);
    if (!e) continue;
    store(e);
  }
}

bool gKv1MasksTaken = false;
uint16_t gKv1Confirm = 0;
uint16_t gKv1Cancel = 0;

// Both masks are taken at the first request for either, so they stay a matching pair even if the
// button settings change later.
void kv1TakeMasks() {
  if (gKv1MasksTaken) return;
  gKv1MasksTaken = true;
  gKv1Confirm = gsButtonDecide;
  gKv1Cancel = gsButtonCancel;
}

}  // namespace

// Mirrors the range onto itself: 28 becomes 31, 29 becomes 30, and applying it twice gives the
// stage back.
int32_t gmClearDemoKv1RecordStage(int32_t stage) { return 59 - stage; }

// The clock is turned into hundredths and compared strictly. On stage 28, 2:59.99 is 17999, below
// 18000, and earns 2000; exactly 3:00.00 earns 1000, and from 4:20.00 on there is no bonus.
int32_t gmClearDemoKv1TimeBonus(int32_t frames, int32_t stage) {
  if (frames == -1 || stage < kKv1First || stage > kKv1Last) return 0;
  int m = 0, s = 0, h = 0;
  gsFramesToClock(frames, &m, &s, &h);
  const int32_t t = m * 6000 + s * 100 + h;
  const int32_t* limits = kKv1Limits[stage - kKv1First];
  for (int i = 0; i < 9; ++i) {
    if (t < limits[i]) return kKv1Bonus[i];
  }
  return 0;
}

int32_t gmClearDemoKv1StageTime() {
  // Tested before the cap, so a time over gives 0 and not -1.
  if ((gmGameFlags & kGmGfTimeOver) || (gmMainStatus & (0x20000u | 0x40000u))) return 0;
  return gmActResultTime > kMaxActFrames ? -1 : gmActResultTime;
}

bool gmClearDemoPromptShown() {
  return gmStageNo != 28 && gmPlayMode == 0 && !(gmMainStatus & kGmStSpecialRing);
}

void gmClearDemoKv1StoreProgress() {
  const int32_t recordStage = gmClearDemoKv1RecordStage(gmStageNo);
  // Asked before the callers write their records, so it sees the save as it was before this
  // result.
  if (!gsUserIsStageCleared(gsMainPadIndex, recordStage, 0)) gmGameFlags |= kGmGfFirstClear;
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.netProgressSetClear) h.netProgressSetClear(recordStage);
}

void gmClearDemoKv1StoreScore(uint32_t total) {
  gmClearDemoKv1StoreProgress();
  const int half = kv1Half();
  kv1ForRecords([&](GS_SAVE_STAGE* e) {
    if (gmMainStatus & kGmStKv1Mark) e->flags |= 0x20u;
    gsUserRecordScore(total, half, e);
  });
  gsUserUpdateProgress();
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (h.trophyEvent) h.trophyEvent(0);
}

void gmClearDemoKv1StoreTime(int32_t frames) {
  gmClearDemoKv1StoreProgress();
  const int half = kv1Half();
  kv1ForRecords([&](GS_SAVE_STAGE* e) { gsUserRecordTime(static_cast<uint32_t>(frames), half, e); });
}

bool gmClearDemoKv1IsNewTime(int32_t frames) {
  GS_SAVE_STAGE* e = kv1Entry(gsSysRecord.save.player[0], 0);
  return e && gsUserIsNewBestTime(static_cast<uint32_t>(frames), kv1Half(), e) != 0;
}

uint16_t gmClearDemoKv1ConfirmMask() {
  kv1TakeMasks();
  return gKv1Confirm;
}

uint16_t gmClearDemoKv1CancelMask() {
  kv1TakeMasks();
  return gKv1Cancel;
}

void gmClearDemoKv1MasksReset() { gKv1MasksTaken = false; }
