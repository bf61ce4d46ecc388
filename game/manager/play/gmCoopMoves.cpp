/*
 * Rebuilds the unlocked move mask from three game flags, dropping bits added since.
 */
#include "game/manager/play/gmCoopMoves.h"

#include "game/manager/base/gmGameGlobals.h"

uint32_t gmCoopMoveFlags = 0;

void gmCoopMoveFlagsStart() {
  uint32_t f = 0;
  if (gmGameFlags & 0x2000) f |= 1;
  if (gmGameFlags & 0x4000) f |= 2;
  if (gmGameFlags & 0x8000) f |= 4;
  gmCoopMoveFlags = f;
}
