/*
 * Holds the one service table, its slots null until gmObjServicesSet copies one in.
 */
#include "game/objects/gmObjServices.h"

namespace {
GM_OBJ_SERVICES gObjServices{};
}

void gmObjServicesSet(const GM_OBJ_SERVICES& services) {
  gObjServices = services;
}

const GM_OBJ_SERVICES& gmObjServices() {
  return gObjServices;
}
