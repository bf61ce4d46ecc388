/*
 * Turns a player start record into the start position and the camera's place; it creates no
 * object, so the creator returns null on every path.
 */
#include "game/gimmicks/gmGmkPlayerStart.h"

#include "game/manager/gmGameCamera.h"
#include "game/manager/gmMain.h"
#include "game/manager/gmSysStandIn.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/gmPlyCreate.h"

namespace {

constexpr uint16_t kStartActive = 0x8000;
constexpr uint8_t kRecSpawned = 255;

}  // namespace

// Distance taken off y: placed at y 200, stage 12 starts at 199 and stage 5 at 187.
float gmGmkPlayerStartLift(int32_t stage) {
  return (stage == 12 || stage == 14 || stage == 15 || stage > 27) ? 1.0f : 13.0f;
}

GM_OBJ_WORK* gmGmkPlayerStartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec) return nullptr;
  if (!(rec->flags & kStartActive)) {
    // An inactive start is marked as spawned too, but moves neither player nor camera.
    rec->x = kRecSpawned;
    return nullptr;
  }
  // A restart keeps the checkpoint's position.
  if (!(gmGameFlags & kGmGfContinue)) {
    gmPlyStartPosition.x = x;
    gmPlyStartPosition.y = y - gmGmkPlayerStartLift(gmStageNo);
  }
  rec->x = kRecSpawned;
  // Uses the stored position, not x and y, so on a restart the camera goes to the checkpoint.
  gmCameraSetPosition(gmPlyStartPosition.x, gmPlyStartPosition.y, 0.0f);
  if (GM_CAMERA* cam = gmCameraGet(0)) gmCameraUpdateScroll(cam);
  return nullptr;
}
