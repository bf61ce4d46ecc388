// Stand-ins for the tornado's flight states that the boss-stage states hand
// over to: normal flight, the fast section's dash and the speed post effect.
// The flight states' own module replaces this file.
#include "game/gimmicks/gmGmkTornado.h"
#include "platform/plCallLog.h"

// The tornado flies on where it is.
void gmGmkTornadoStFly(GM_GMK_TORNADO*) {}

// The dash is noted and its request taken.
void gmGmkTornadoToDash2(GM_GMK_TORNADO* w) {
  plCallLog("tornado toDash2");
  w->status &= ~kGmTornadoDashRequest;
}

// The post effect reaches its goal at once.
void gmGmkTornadoPfxInit(GM_GMK_TORNADO*) {}
void gmGmkTornadoPfxRise(GM_GMK_TORNADO* w) { w->status |= kGmTornadoPfxAtGoal; }
void gmGmkTornadoPfxFall(GM_GMK_TORNADO* w) { w->status |= kGmTornadoPfxAtGoal; }
void gmGmkTornadoPfxApply(GM_GMK_TORNADO*) {}
