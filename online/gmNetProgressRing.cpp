/*
 * Decides from both progress records whether a stage may show the ring; 7 % 4 == 3 fails stage 7.
 */
#include "online/gmNetProgressRing.h"

#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"

int32_t gmNetProgressRingAllowed(int32_t stage) {
  if (stage < 0 || stage > 14 || stage % 4 == 3) return 0;
  if (gmNetAllSpecialClear()) return 0;
  for (const GM_NET_PROGRESS& p : gmNetProgress)
    for (uint8_t entry : p.entryStage)
      if (entry == stage) return 0;
  return 1;
}
