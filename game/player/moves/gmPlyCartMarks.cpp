/*
 * Ends the frame's marker handshake, accepting an offer only when no marker applied, and latches
 * signals before it clears them.
 */
#include "game/player/moves/gmPlyCartMarks.h"

#include "game/player/base/gmPlyWork.h"

void gmPlyCartMarkStep(GM_PLY_WORK* p) {
  if (!p) return;
  if (p->cartMarkApplied == 0) p->cartMarkAccepted = p->cartMarkOffered;
  p->cartMarkApplied = 0;
  p->cartMarkOffered = 0;
  uint32_t& bits = p->cartMarkBits;
  if (bits & 0x4) bits |= kGmPlyCartSignalLatch4;
  if (bits & 0x8) bits |= kGmPlyCartSignalLatch8;
  bits &= ~kGmPlyCartSignalMask;
}
