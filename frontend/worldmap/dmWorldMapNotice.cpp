/*
 * Tracks which newly opened stages still need announcing, opens their messages and records them as
 * announced. The row number in the table is the notice number, and a row is pending while its
 * stage is open in both records and its flag is not set in both. Opening a message does not mark
 * its notice, so the notice stays pending until dmWorldMapMarkNotice runs. Map nodes wait on some
 * of these notices, so marking one can also make a node selectable.
 */
#include "frontend/worldmap/dmWorldMapNotice.h"

#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/base/gmGameGlobals.h"
#include "framework/kyPad.h"
#include "shell/gsUser.h"
#include "ui/dmKitHooks.h"
#include "ui/dmMsgBox.h"

// Row order is announcing order. Where a stage has two rows, the silent one comes first: with
// stage 4 newly open, notice 10 (flag 21) is found before notice 11 (flag 3).
const DM_WORLDMAP_NOTICE dmWorldMapNoticeTable[kDmWorldMapNoticeLast + 1] = {
    // offline, stage, flag, kind      notice
    {0,  0,  0, -1},  //  0 unused
    {1, 30, 25, -1},  //  1
    {1, 30, 11, 18},  //  2 "WORLDMAP014"
    {1, 29, 26, -1},  //  3
    {1, 29, 12, 19},  //  4 "WORLDMAP015"
    {1, 28, 27, -1},  //  5
    {1, 28, 13, 20},  //  6 "WORLDMAP016"
    {0,  1,  0, 11},  //  7 "WORLDMAP007"
    {0,  2,  1, 12},  //  8 "WORLDMAP008"
    {0,  3,  2, 13},  //  9 "WORLDMAP009"
    {0,  4, 21, -1},  // 10
    {0,  4,  3,  7},  // 11 "WORLDMAP003"
    {0,  7,  4, 14},  // 12 "WORLDMAP010"
    {0, 11,  5, 15},  // 13 "WORLDMAP011"
    {0, 12, 22, -1},  // 14
    {0, 12,  6,  8},  // 15 "WORLDMAP004"
    {0, 15,  7, 16},  // 16 "WORLDMAP012"
    {0, 16, 23, -1},  // 17
    {0, 16,  8,  9},  // 18 "WORLDMAP005"
    {0, 17,  9, 17},  // 19 "WORLDMAP013"
    {0, 18, 24, -1},  // 20
    {0, 18, 10, 10},  // 21 "WORLDMAP006"
};

namespace {

// These are the rows with kind -1, and the same numbers that dmMapNodeTable refers to.
constexpr int kDmZoneNotices[] = {10, 14, 17, 20, 1, 3, 5};
constexpr int32_t kDmNoticeStyle = 1;
constexpr int32_t kDmHintStyle = 2;

bool dmNoticeInRange(int n) { return n >= kDmWorldMapNoticeFirst && n <= kDmWorldMapNoticeLast; }

// Without the hook a flag reads as unset, so the notice of an open stage stays pending.
bool dmNoticeFlagBoth(int k) {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.netFlagBoth && h.netFlagBoth(k) != 0;
}

// The box's task runs: it shows, opens or closes something.
bool dmNoticeBoxBusy(const dmMsgBox* box) { return box->BoxTask() != nullptr; }

}  // namespace

bool dmWorldMapNoticePending(int n) {
  if (!dmNoticeInRange(n)) return false;
  const DM_WORLDMAP_NOTICE& row = dmWorldMapNoticeTable[n];
  if (row.offlineOnly && gmIsOnlinePlay()) return false;
  return dmStageOpenBoth(row.stage) && !dmNoticeFlagBoth(row.flag);
}

int dmWorldMapFirstNotice() {
  for (int n = kDmWorldMapNoticeFirst; n <= kDmWorldMapNoticeLast; ++n)
    if (dmWorldMapNoticePending(n)) return n;
  return kDmNoticeNone;
}

void dmWorldMapMarkNotice(int n) {
  if (!dmNoticeInRange(n)) return;
  const int k = dmWorldMapNoticeTable[n].flag;
  if (dmKitHooks().netFlagSet) dmKitHooks().netFlagSet(k);
  // Pending is read back through netFlagBoth, not from these records, so both places are written.
  if (GS_SAVE_DATA* main = gsUserRecordOfPad(gsMainPadIndex)) gsUserSetFlag(main, k);
  if (gsSubPadIndex >= 0)
    if (GS_SAVE_DATA* sub = gsUserRecordOfPad(gsSubPadIndex)) gsUserSetFlag(sub, k);
}

bool dmWorldMapOpenNotice(dmMsgBox* box, int n) {
  if (!box || !dmNoticeInRange(n) || dmNoticeBoxBusy(box)) return false;
  const int32_t kind = dmWorldMapNoticeTable[n].kind;
  // A silent notice returns false just as a busy box does; it has to be marked without waiting for
  // a message.
  if (kind < 0) return false;
  return box->OpenKind(kind, kDmNoticeStyle, 0, -1);
}

bool dmWorldMapZoneNoticePending() {
  for (int n : kDmZoneNotices)
    if (dmWorldMapNoticePending(n)) return true;
  return false;
}

bool dmWorldMapOpenHint(dmMsgBox* box, int k) {
  if (!box || k < 0 || k > 2 || dmNoticeBoxBusy(box)) return false;
  return box->OpenKind(kDmHintKinds[k], kDmHintStyle, 0, -1);
}
