/*
 * Supplies the per-camera callbacks that tie the scenery cameras to camera 0. The far callback
 * advances the stage's far-scenery camera and copies its result, while the layer callback copies
 * camera 0 and then shifts eye and target for its layer. Both read camera 0, so it should be
 * updated before them.
 */
#include "game/manager/scenery/gmSceneryCameras.h"

#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmCamera.h"

void gmCameraFollowFar(GM_CAMERA* c) {
  const GM_CAMERA* c0 = gmCameraGet(0);
  if (c0) {
    GM_MAPFAR* far = &gmMapFarStage;
    // Must run before the copies below, which read the position and target it leaves in the
    // record.
    gmMapFarCameraUpdate(c0->eye.x, c0->eye.y, far);
    c->base = {far->camera.pos[0], far->camera.pos[1], far->camera.pos[2]};
    c->targetPoint = {far->camera.target[0], far->camera.target[1], far->camera.target[2]};
  }
  // Without camera 0 the eye still settles on the last base.
  c->eye = c->base;
  if (c0 && !(gmGameFlags & kGmGfSpecial)) c->roll = c0->roll;
}

void gmCameraFollowLayer(GM_CAMERA* c) {
  const GM_CAMERA* c0 = gmCameraGet(0);
  if (!c0) return;
  c->eye = c0->eye;
  c->base = c0->base;
  c->targetPoint = c0->targetPoint;
  c->prevEye = c0->prevEye;
  c->prevBase = c0->prevBase;
  c->offset = c0->offset;
  c->goalOffset = c0->goalOffset;
  c->deadZone = c0->deadZone;
  c->deadZoneRest = c0->deadZoneRest;
  c->followSpeed = c0->followSpeed;
  c->roll = c0->roll;
  c->maxLag = c0->maxLag;
  c->fov = c0->fov;
  c->nearZ = c0->nearZ;
  c->farZ = c0->farZ;
  c->orthoScale = c0->orthoScale;
  float eye[3] = {c0->eye.x, c0->eye.y, c0->eye.z};
  float target[3] = {c0->targetPoint.x, c0->targetPoint.y, c0->targetPoint.z};
  // Adjusts both arrays in place; the camera's own index, not copied above, picks the layer. base
  // keeps camera 0's value.
  gmMapLayerCameraPos(eye, target, c->index);
  c->eye = GM_VEC3{eye[0], eye[1], eye[2]};
  c->targetPoint = GM_VEC3{target[0], target[1], target[2]};
}

GM_CAMERA_SCENERY gmSceneryCameras() {
  const GM_MAP_WORK* map = gmMapWork();
  return GM_CAMERA_SCENERY{gmCameraFollowFar, gmCameraFollowLayer, map ? map->flags : 0u};
}
