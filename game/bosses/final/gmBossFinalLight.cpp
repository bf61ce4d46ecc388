/*
 * Sets up the final boss's parallel light and publishes that function through a hook pointer, so
 * callers need not name it directly.
 */
#include "game/bosses/final/gmBossFinalLight.h"

#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmDrawExec.h"

void gmBossFinalSetLight() {
  const QX_VECTOR raw{0.0f, -0.2f, -1.0f};
  QX_VECTOR dir;
  qxVecNormalize(&dir, &raw);
  const QX_RGBA white{1.0f, 1.0f, 1.0f, 1.0f};
  gmLightSetParallel(kGmBossFinalLightSlot, &white, 1.0f, &dir);
}

void gmBossGameHooksFill(GM_GAME_HOOKS* hooks) {
  hooks->bossFinalSetLight = gmBossFinalSetLight;
}
