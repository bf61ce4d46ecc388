/*
 * Moves camera 0 and rewrites the scroll state to match.
 */
#include "game/bosses/common/gmCameraPlace.h"

#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"

void gmCameraPlaceAt(float x, float y, float z) {
  gmCameraSetPosition(x, y, z);
  GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  GM_SCROLL& s = gmObjSys.scroll;
  const float ox = c->eye.x - float(gmObjSys.viewW / 2);
  // Scroll y runs against camera y: an eye.y of -500 with a viewH of 240 gives 500 - 120 = 380.
  const float oy = -c->eye.y - float(gmObjSys.viewH / 2);
  s.view[0] = s.viewPrev[0] = ox;
  s.view[1] = s.viewPrev[1] = oy;
  s.base[0] = c->viewCentre.x - float(gmObjSys.screenW / 2);
  s.base[1] = -c->viewCentre.y - float(gmObjSys.screenH / 2);
  gmCameraUpdateScroll(c);
}
