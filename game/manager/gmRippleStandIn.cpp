/*
 * Answers ripple queries through an optional target, giving false, 0 or null when the target or
 * its function is not set.
 */
#include "game/manager/gmRippleStandIn.h"

const GM_RIPPLE_TARGET* gmRippleTarget = nullptr;

bool gmRippleExists() {
  return gmRippleTarget != nullptr;
}

int gmRippleColumnMarked(int32_t y) {
  return gmRippleTarget && gmRippleTarget->columnMarked ? gmRippleTarget->columnMarked(y) : 0;
}

GM_RIPPLE_DRAW_DATA* gmRippleDrawData() {
  return gmRippleTarget && gmRippleTarget->drawData ? gmRippleTarget->drawData() : nullptr;
}
