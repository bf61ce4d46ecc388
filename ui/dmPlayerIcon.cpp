/*
 * Keeps the icon's slot number; loading a bad slot drops the earlier one.
 */
#include "ui/dmPlayerIcon.h"

bool dmPlayerIcon::Load(int32_t player) {
  player_ = player >= 0 && player <= 3 ? player : -1;
  return player_ >= 0;
}

void dmPlayerIcon::Release() { player_ = -1; }
