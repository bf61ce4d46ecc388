/*
 * Sets up and tears down the tornado's model slot and collision profile, and answers two yes/no
 * questions about boss part 0's hit points.
 */
#include "game/gimmicks/sky/gmGmkTornado.h"

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmModelSet.h"

GM_GMK_PROFILE gmTornadoCollision{};

namespace {
// The solid's size: its height cells cover 200 x 80.
constexpr uint16_t kTornadoShapeSize[1][2] = {{200, 80}};
}  // namespace

void gmGmkTornadoBuild() {
  gmModelSetRegisterSlot(kGmGmkTornadoModelSlot, 0);
  gmGmkProfilesFromSlotAt(kGmGmkTornadoCollisionSlot, 0, &gmTornadoCollision, kTornadoShapeSize, 1, 0);
}

void gmGmkTornadoRelease() {
  gmModelSetReleaseSlot(kGmGmkTornadoModelSlot);
  gmTornadoCollision = GM_GMK_PROFILE{};
}

const GM_MODEL* gmGmkTornadoModelSet(int32_t* count) { return gmModelSetKept(kGmGmkTornadoModelSlot, count); }

int32_t gmGmkTornadoBossBeaten() {
  int32_t hp = 0;
  return gmGmkHookBossPartHitPoints(0, &hp) && hp <= 0 ? 1 : 0;
}

// Also 1 once the boss is beaten, since hp 0 passes hp <= 1. A failed read gives 0.
int32_t gmGmkTornadoBossLastHit() {
  int32_t hp = 0;
  return gmGmkHookBossPartHitPoints(0, &hp) && hp <= 1 ? 1 : 0;
}
