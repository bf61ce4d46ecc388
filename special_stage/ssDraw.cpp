/*
 * Records a camera as a draw command, copying its values so that later changes to the camera leave
 * the recorded command as it was.
 */
#include "special_stage/ssDraw.h"

#include "framework/kyDraw.h"

void ssDrawPushCamera(const QX_CAMERA* camera, uint32_t key) {
  auto* record = static_cast<SS_DRAW_CAMERA*>(kyDrawAlloc(sizeof(SS_DRAW_CAMERA)));
  if (!record) return;
  qxCameraViewUp(&record->view, camera);
  record->fov = camera->fov;
  record->aspect = camera->aspect;
  record->nearZ = camera->nearZ;
  record->farZ = camera->farZ;
  kyDrawPush(key, kSsDrawCamera, record);
}
