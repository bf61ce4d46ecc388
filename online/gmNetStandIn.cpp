#include "online/gmNetStandIn.h"

gm::CNetLockstep* gmNetLockstep = nullptr;

gm::CNetLockstep* gmNetEnsure() {
  if (!gmNetLockstep) gmNetLockstep = new gm::CNetLockstep;
  return gmNetLockstep;
}

void gmNetLockstepDelete() {
  delete gmNetLockstep;
  gmNetLockstep = nullptr;
}
