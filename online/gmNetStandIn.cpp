/*
 * Holds the pair of progress records and one lockstep object made on demand, which plays both
 * peers inside this process. netLinkEnsure makes the object, marks its link running and creates a
 * single task, whose steps copy this side's outgoing input to both input slots. netDelete ends the
 * task and then the object. aoGameHooksFill hands these functions to the game.
 */
#include "online/gmNetStandIn.h"

#include <cstring>

#include "framework/gsTask.h"
#include "online/gmResultNetStandIn.h"
#include "online/gmNetResultStandIn.h"

gm::CNetLockstep* gmNetLockstep = nullptr;

namespace {
constexpr GM_NET_PROGRESS kProgressStart = {1, 0, 0, {36, 36, 36, 36, 36, 36, 36}, 0, 0};
}

GM_NET_PROGRESS gmNetProgress[2] = {kProgressStart, kProgressStart};

void gmNetProgressReset() {
  gmNetProgress[0] = gmNetProgress[1] = kProgressStart;
}

int gmNetAllSpecialClear() {
  // The records are combined first, so a stage counts only when both players cleared it: 0x7F with
  // 0x3F leaves 0x3F and answers 0.
  return (gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared & 0x7F) == 0x7F;
}

int gmNetFlagBoth(int n) {
  if (n < 0 || n > 31) return 0;
  const uint32_t bit = 1u << n;
  return (gmNetProgress[0].flags & gmNetProgress[1].flags & bit) != 0;
}

void gmNetFlagSetBoth(int n) {
  if (n < 0 || n > 31) return;
  gmNetProgress[0].flags |= 1u << n;
  gmNetProgress[1].flags |= 1u << n;
}

gm::CNetLockstep* gmNetEnsure() {
  if (!gmNetLockstep) gmNetLockstep = new gm::CNetLockstep;
  return gmNetLockstep;
}

void gmNetLockstepDelete() {
  delete gmNetLockstep;
  gmNetLockstep = nullptr;
}

int32_t gmNetNextSpecialStage() {
  // With 0x07 and 0x05 the common bits are 0x05, so k = 1 is the first gap and stage 19 is
  // returned.
  const uint8_t both = gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared;
  for (int k = 0; k < 7; ++k) {
    if (!(both & (1u << k))) return 18 + k;
  }
  return 18;
}

void gmNetPairStep() {
  if (!gmNetLockstep) return;
  GM_NET_LINK& l = gmNetLockstep->link;
  for (int i = 0; i < 2; ++i) {
    l.inButtons[i] = l.outButtons;
    l.inStick[i][0] = l.outStick[0];
    l.inStick[i][1] = l.outStick[1];
  }
}

namespace {

// The pair's task (priority 0x900, before the stage's main pre task).
GS_TASK_HEAD* gPairTask = nullptr;

GM_NET_LINK* netLinkEnsure() {
  GM_NET_LINK& l = gmNetEnsure()->link;
  l.running = 1;
  if (!gPairTask) {
    gPairTask = gsTaskCreate(
        "gmNetLockstep", 0, [](GS_TASK_HEAD*) { gmNetPairStep(); },
        [](GS_TASK_HEAD* head) {
          // The comparison keeps one task's callback from clearing the pointer to another. Once
          // the pointer is null, netLinkEnsure can create a task again.
          if (gPairTask == head) gPairTask = nullptr;
        },
        kGsTaskNoPause, 0xFFFF, 0x900, 0);
  }
  return &l;
}

void netDelete() {
  // The task goes before the object it works on; gmNetPairStep also tests for null, so a step
  // without a lockstep does nothing.
  if (gPairTask) kyTaskEnd(gPairTask->task);
  gmNetLockstepDelete();
}

void netExchangeReset() {
  if (!gmNetLockstep) return;
  GM_NET_LINK& l = gmNetLockstep->link;
  l.pending = 0;
  l.peerStartWord = l.startWord[1];
  l.exchangedSeed = l.seed[1];
}

void netBeginValueSync(const uint8_t block[16]) {
  if (!gmNetLockstep) return;
  GM_NET_LINK& l = gmNetLockstep->link;
  // Both buffers get the same 16 bytes, so the merged values equal what this side sent.
  std::memcpy(l.sent, block, 16);
  std::memcpy(l.merged, block, 16);
  l.valuesPresent = 1;
}

int progressBothBit0() {
  return (gmNetProgress[0].openMask & gmNetProgress[1].openMask & 1u) != 0;
}

int progressBothCampaign() {
  // Bits 28 to 31 must all be set in both masks: 0xF0000000 with 0x70000000 leaves 0x70000000 and
  // answers 0.
  return (gmNetProgress[0].clearedMask & gmNetProgress[1].clearedMask & 0xF0000000u) == 0xF0000000u;
}

}  // namespace

void aoGameHooksFill(GM_GAME_HOOKS* h) {
  aoResultGameHooksFill(h);
  aoResultHooksFill(h);
  h->netEnsure = netLinkEnsure;
  h->netLink = [] { return gmNetLockstep ? &gmNetLockstep->link : nullptr; };
  h->netDelete = netDelete;
  h->netExchangeReset = netExchangeReset;
  h->netBeginValueSync = netBeginValueSync;
  h->netNextSpecialStage = gmNetNextSpecialStage;
  h->netProgressBothBit0 = progressBothBit0;
  h->netProgressBothCampaign = progressBothCampaign;
}
