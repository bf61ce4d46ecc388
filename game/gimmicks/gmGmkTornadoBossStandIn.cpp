// Stand-ins for the tornado's boss-stage states until they are built: a
// dive, a course change or the boss-stage flight asked of the act's flight
// leaves the tornado as it is.
#include "game/gimmicks/gmGmkTornado.h"

void gmGmkTornadoToDive(GM_GMK_TORNADO*) {}
void gmGmkTornadoToCourse(GM_GMK_TORNADO*) {}
void gmGmkTornadoStBossFly(GM_GMK_TORNADO*) {}
