#include "frontend/dmFrontClose.h"

#include "frontend/boot/dmMainMenu.h"
#include "frontend/worldmap/dmWorldMap.h"
#include "game/manager/base/gmGameHooks.h"

int dmFrontCloseStep() {
  // Both run every frame until both are done: neither waits on the other.
  const int menu = dmMainMenuCloseStep();
  const int map = dmWorldMapCloseStep();
  return menu && map ? 1 : 0;
}

void dmFrontCloseHooksFill(GM_GAME_HOOKS* hooks) {
  hooks->frontCloseStep = dmFrontCloseStep;
}
