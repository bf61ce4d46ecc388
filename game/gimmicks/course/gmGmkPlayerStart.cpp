#include "game/gimmicks/course/gmGmkPlayerStart.h"

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/wiring/gmPlyCreate.h"

namespace {

constexpr uint8_t kRecSpawned = 255;

// The screen origins (both sizes) and the base-zoom origin from camera 0 as
// the start placed it, so that what reads them before the camera's first
// follow sees the start's view and not the last stage's.
void startOrigins(const GM_CAMERA& c) {
  const float w = float(gmObjSys.screenW / 2);
  const float h = float(gmObjSys.screenH / 2);
  GM_SCROLL& s = gmObjSys.scroll;
  s.normal[0] = s.wide[0] = c.eye.x - w;
  s.normal[1] = s.wide[1] = -c.eye.y - h;
  float halfW = w, halfH = h;
  if (!gmStageIsCampaign()) {
    halfW = float(kGmCameraBaseW) * gmCameraMgr.zoom * 0.5f;
    halfH = float(kGmCameraBaseH) * gmCameraMgr.zoom * 0.5f;
  }
  s.base[0] = c.viewCentre.x - halfW;
  s.base[1] = -c.viewCentre.y - halfH;
}

}  // namespace

float gmGmkPlayerStartLift(int32_t stage) {
  return (stage == 12 || stage == 14 || stage == 15 || stage > 27) ? 1.0f : 13.0f;
}

GM_OBJ_WORK* gmGmkPlayerStartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec) return nullptr;
  if (!(rec->flags & kGmEvtPlayerStartActive)) {
    rec->x = kRecSpawned;
    return nullptr;
  }
  // A restart keeps the checkpoint's position.
  if (!(gmGameFlags & kGmGfContinue)) {
    gmPlyStartPosition.x = x;
    gmPlyStartPosition.y = y - gmGmkPlayerStartLift(gmStageNo);
  }
  rec->x = kRecSpawned;
  gmCameraSetPosition(gmPlyStartPosition.x, gmPlyStartPosition.y, 0.0f);
  if (GM_CAMERA* cam = gmCameraGet(0)) {
    startOrigins(*cam);
    gmCameraUpdateScroll(cam);
  }
  return nullptr;
}
