/*
 * Answers whether a stage or map node is open, cleared, marked or selectable, and picks the stage
 * the map opens on. The record hooks supply one mask per player, and each pair is ANDed so that a
 * stage counts only when both players have it. Stage numbers go through dmStageMirror before a bit
 * is tested. Node selection adds the pending notices to the open test, and dmWorldMapStartStage
 * normalises its stage before it searches for an uncleared one.
 */
#include "frontend/worldmap/dmWorldMapRules.h"

#include "frontend/dmFrontHooks.h"
#include "frontend/worldmap/dmWorldMapNotice.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysHooks.h"
#include "ui/dmKitHooks.h"
#include "ui/dmNextStage.h"

// Except in rows 25 to 27, which have no stage to play, the stage equals the row index.
const DM_WORLDMAP_STAGE dmWorldMapStageTable[kDmWorldMapStageRows] = {
    // stage, kind,              unused       row
    { 0, kDmMapKindCourse,  {0, 0}},  //  0 zone 1
    { 1, kDmMapKindCourse,  {0, 0}},  //  1
    { 2, kDmMapKindCourse,  {0, 0}},  //  2
    { 3, kDmMapKindCourse,  {0, 0}},  //  3
    { 4, kDmMapKindCourse,  {0, 0}},  //  4 zone 2
    { 5, kDmMapKindCourse,  {0, 0}},  //  5
    { 6, kDmMapKindCourse,  {0, 0}},  //  6
    { 7, kDmMapKindCourse,  {0, 0}},  //  7
    { 8, kDmMapKindCourse,  {0, 0}},  //  8 zone 3
    { 9, kDmMapKindCourse,  {0, 0}},  //  9
    {10, kDmMapKindCourse,  {0, 0}},  // 10
    {11, kDmMapKindCourse,  {0, 0}},  // 11
    {12, kDmMapKindCourse,  {0, 0}},  // 12 zone 4
    {13, kDmMapKindCourse,  {0, 0}},  // 13
    {14, kDmMapKindCourse,  {0, 0}},  // 14
    {15, kDmMapKindCourse,  {0, 0}},  // 15
    {16, kDmMapKindCourse,  {0, 0}},  // 16 final zone
    {17, kDmMapKindCourse,  {0, 0}},  // 17
    {18, kDmMapKindSpecial, {0, 0}},  // 18 special stages
    {19, kDmMapKindSpecial, {0, 0}},  // 19
    {20, kDmMapKindSpecial, {0, 0}},  // 20
    {21, kDmMapKindSpecial, {0, 0}},  // 21
    {22, kDmMapKindSpecial, {0, 0}},  // 22
    {23, kDmMapKindSpecial, {0, 0}},  // 23
    {24, kDmMapKindSpecial, {0, 0}},  // 24
    {36, kDmMapKindNone,    {0, 0}},  // 25
    {36, kDmMapKindNone,    {0, 0}},  // 26
    {36, kDmMapKindNone,    {0, 0}},  // 27
    {28, kDmMapKindCourse,  {0, 0}},  // 28 earlier campaign
    {29, kDmMapKindCourse,  {0, 0}},  // 29
    {30, kDmMapKindCourse,  {0, 0}},  // 30
    {31, kDmMapKindCourse,  {0, 0}},  // 31
};

// Nodes 6 to 8 each name the silent notice of their own stage. Node 9 is stage 31, which is open
// without a mask and has no notice, so it is always selectable.
const DM_MAP_NODE dmMapNodeTable[kDmMapNodeCount] = {
    // stage, notice          node
    { 0, kDmNoticeNone},  //  0 zone 1
    { 4, 10},             //  1 zone 2
    { 8, 10},             //  2 zone 3
    {12, 14},             //  3 zone 4
    {16, 17},             //  4 final zone
    {18, 20},             //  5 special stages
    {28,  5},             //  6 earlier campaign
    {29,  3},             //  7
    {30,  1},             //  8
    {31, kDmNoticeNone},  //  9
};

namespace {

constexpr int kDmMapMirrorFirst = 28;
constexpr int kDmMapMirrorLast = 31;

uint32_t dmMapOpenBoth() {
  const GS_SYS_HOOKS& h = gsSysHooks();
  // Without online play's records only stage 0 is open.
  if (!h.netOpenMask) return 1u;
  // For example, masks 0x1F and 0x0F give 0x0F, so stage 4 stays closed until the second player
  // has it too.
  return h.netOpenMask(0) & h.netOpenMask(1);
}

uint32_t dmMapClearedBoth() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.netClearedMask ? h.netClearedMask(0) & h.netClearedMask(1) : 0;
}

uint32_t dmMapMarkedBoth() {
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  return h.netMarkedMask ? h.netMarkedMask(0) & h.netMarkedMask(1) : 0;
}

// The range test comes first because shifting a 32-bit value by a negative count or by 32 or more
// is undefined.
bool dmMapBit(uint32_t mask, int bit) { return bit >= 0 && bit < 32 && ((mask >> bit) & 1u); }

}  // namespace

// The mapping is its own inverse: 31 gives 28 and 28 gives 31, while other numbers pass through
// unchanged.
int dmStageMirror(int n) { return n >= kDmMapMirrorFirst && n <= kDmMapMirrorLast ? 59 - n : n; }

bool dmStageOpenBoth(int n) {
  const int m = dmStageMirror(n);
  // Tested before the mask, so stage 31 is open even when the hook is absent and the mask is just
  // 1.
  if (m == kDmMapMirrorFirst) return true;
  return dmMapBit(dmMapOpenBoth(), m);
}

bool dmStageClearedBoth(int n) { return dmMapBit(dmMapClearedBoth(), dmStageMirror(n)); }

bool dmStageMarkedBoth(int n) {
  const int m = dmStageMirror(n);
  // Must precede dmMapBit, which would answer false for these numbers.
  if (m >= 32) return true;
  return dmMapBit(dmMapMarkedBoth(), m);
}

bool dmStageHasBoard(int n) {
  const int m = dmStageMirror(n);
  return m >= 0 && m <= 16 && m != 3 && m != 7 && m != 11 && m != 15;
}

int dmStageSpecialIndex(int player, int n) {
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (!h.netEntryStage || (player != 0 && player != 1)) return -1;
  // Both sides are cut to their low byte, and the lowest matching index wins. Stage 28 looks for
  // 31.
  const int low = dmStageMirror(n) & 0xFF;
  for (int k = 0; k < 7; ++k)
    if ((h.netEntryStage(player, k) & 0xFF) == low) return k;
  return -1;
}

bool dmMapNodeSelectable(int node) {
  if (node < 0 || node >= kDmMapNodeCount) return false;
  const DM_MAP_NODE& row = dmMapNodeTable[node];
  const bool open = dmStageOpenBoth(row.stage);
  if (row.notice == kDmNoticeNone) return open;
  // With stage 4 open but flag 21 not yet set in both records, notice 10 is pending and node 1
  // cannot be chosen; marking the notice releases it.
  return open && !dmWorldMapNoticePending(row.notice);
}

int dmWorldMapStartStage(int n) {
  // Runs before the search below, so a closed special stage continues as stage 0 and can still
  // move on to an uncleared one.
  if (n >= 18 && n <= 24 && !dmStageOpenBoth(18)) n = 0;
  switch (n) {
    case 26: n = 15; break;
    case 27: n = 17; break;
    case 32: case 33: n = 31; break;
    case 34: n = 29; break;
    case 35: n = 28; break;
    default: break;
  }
  if (gmPlayMode != 0 || !(gmGameFlags & kDmMapStartFlagA) || !(gmGameFlags & kDmMapStartFlagB)) return n;
  // The switch has already turned 32 to 35 into 28 to 31.
  if (n >= 28 && n <= 35) {
    if (gmIsOnlinePlay()) return 0;
    // Counts down because that is the play order: with 31 cleared in both records and 30 open but
    // not cleared, the answer is 30.
    for (int s = kDmMapMirrorLast; s >= kDmMapMirrorFirst; --s)
      if (dmStageOpenBoth(s) && !dmStageClearedBoth(s)) return s;
    return n;
  }
  if (n >= 0 && n <= 17) {
    // Every stage cleared leaves no next stage: the map stays where it was.
    const int next = dmStageFirstUncleared(n);
    return next >= 0 ? next : n;
  }
  return n;
}
