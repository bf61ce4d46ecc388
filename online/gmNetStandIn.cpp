#include "online/gmNetStandIn.h"

gm::CNetLockstep* gmNetLockstep = nullptr;

namespace {
constexpr GM_NET_PROGRESS kProgressStart = {1, 0, 0, {36, 36, 36, 36, 36, 36, 36}, 0, 0};
}

GM_NET_PROGRESS gmNetProgress[2] = {kProgressStart, kProgressStart};

void gmNetProgressReset() {
  gmNetProgress[0] = gmNetProgress[1] = kProgressStart;
}

int gmNetAllSpecialClear() {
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
