/*
 * Sets up a caller-owned hit box as a passive target: it can be met and answers through callbacks,
 * but attacks nothing.
 */
#include "game/gimmicks/common/gmGmkTouchBox.h"

void gmGmkTouchBox(GM_HIT_BOX* box, uint32_t extraFlags, int16_t resistance, GM_HIT_FUNC onDefence,
                   GM_HIT_ACCEPT accept) {
  // Clears the three contact bits and keeps the remaining flags; extraFlags is ORed in last, so a
  // contact bit passed there would end up set.
  box->flags = (box->flags & ~(kGmHitWasHit | kGmHitHasHit | kGmHitHitNow)) | kGmHitActive | extraFlags;
  box->attackMask = 0;
  // Every bit except bit 0.
  box->guardMask = 0xFFFE;
  box->strength = 0;
  box->resistance = resistance;
  box->onAttack = nullptr;
  box->onDefence = onDefence;
  box->accept = accept;
}
