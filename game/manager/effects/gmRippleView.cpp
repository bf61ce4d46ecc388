/*
 * Forwards the water pieces' calls to the installed view, answering 0 or null when the view or its
 * callback is missing.
 */
#include "game/manager/effects/gmRippleView.h"

const GM_RIPPLE_VIEW* gmRippleView = nullptr;

bool gmRippleViewExists() {
  return gmRippleView != nullptr;
}

int gmRippleViewColumnMarked(int32_t y) {
  return gmRippleView && gmRippleView->columnMarked ? gmRippleView->columnMarked(y) : 0;
}

GM_RIPPLE_DRAW_DATA* gmRippleViewDrawData() {
  return gmRippleView && gmRippleView->drawData ? gmRippleView->drawData() : nullptr;
}
