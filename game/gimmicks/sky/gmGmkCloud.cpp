/*
 * Keeps a single cloud crossing the view. The maker holds a handle to its cloud and spawns another
 * once that handle no longer resolves, passing on its own record flags and parameter bytes. The
 * cloud reads drift, depth and model from them, moves by its drift and marks itself for removal
 * once it is far enough left of the view centre, which in turn frees the maker to spawn again.
 */
#include "game/gimmicks/sky/gmGmkCloud.h"

#include <algorithm>

#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kCloudMakerMove = 0x2120;
constexpr uint32_t kCloudActCleared = 0x10000;  // the player's status: the act is cleared
constexpr float kCloudDriftMin = -60.0f;
constexpr float kCloudDepthConstant = -48.0f;
// Indexed by the low three record flag bits; -1 selects kCloudDepthConstant instead of a depth
// table entry.
constexpr int32_t kCloudDepthEntries[8] = {25, 22, -1, 19, 16, 13, 10, 7};

float cloudDepthBase(uint16_t flags) {
  const int32_t e = kCloudDepthEntries[flags & 7];
  return e < 0 ? kCloudDepthConstant : gmDepthEntry(e);
}

void cloudMakerStep(GM_GMK_CLOUD_MAKER* w) {
  if (gmObjGet(w->cloud)) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_EVT_REC* rec = w->so.rec;
  const uint8_t none[4] = {};
  GM_OBJ_WORK* c = gmEvtSpawnObj(kGmGmkCloudType, gmCameraViewCenterX() + kGmGmkCloudReach, o->pos.y,
                                 rec ? rec->flags : 0, rec ? rec->param : none, 0);
  if (!c) return;
  w->cloud = c->handle;
  c->parent = o->handle;
}

void cloudStep(GM_GMK_CLOUD* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // Set again on each call, so a change of the script speed factor reaches a cloud already in
  // flight.
  o->speed.x = w->drift * gmScriptSpeedFactor;
  // A one-frame keep, set by whatever shifts the world under the cloud.
  if (o->word[0].i != 0) {
    o->word[0].i = 0;
    // Leaving before the range test keeps a shift of the world from releasing the cloud on that
    // frame.
    return;
  }
  if (o->pos.x < gmCameraViewCenterX() - kGmGmkCloudReach) {
    o->flags |= kGmObjKill;
    o->dispFlags |= kGmDispHidden;
    w->state = nullptr;
  }
}

void cloudDraw(GM_OBJ_WORK* o) {
  bool cleared = false;
  for (GM_OBJ_WORK* p : gmPlayerObjects)
    if (p && (gmPlyWork(p)->status & kCloudActCleared)) cleared = true;
  if (cleared) {
    o->dispFlags |= kGmDispHidden;
  } else {
    o->dispFlags &= ~kGmDispHidden;
  }
  gmObjDraw(o);
}

}  // namespace

float gmGmkCloudDrift(uint16_t flags, int8_t byte6) {
  // Flag bits 3 and 4 give a factor of 1 to 4. With flags 0x18 and byte 50 the drift is 4 x -5 =
  // -20; byte 0 gives no drift, so that cloud is left behind only as the view moves.
  const float factor = float(((flags >> 3) & 3) + 1);
  if (byte6 < 0) return factor * -2.0f;
  return std::max(factor * (-float(byte6) / 10.0f), kCloudDriftMin);
}

GM_OBJ_WORK* gmGmkCloudMakerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CLOUD_MAKER* w = gmGmkCreate<GM_GMK_CLOUD_MAKER>(rec, x, y, GM_GMK_CREATE{.moveSet = kCloudMakerMove});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  w->state = cloudMakerStep;
  o->main2 = gmGmkRunState2<GM_GMK_CLOUD_MAKER>;
  return o;
}

GM_OBJ_WORK* gmGmkCloudCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CLOUD* w = gmGmkCreate<GM_GMK_CLOUD>(
      rec, x, y,
      GM_GMK_CREATE{.objSet = kGmObjNoCull | kGmObjKeepOnParentKill, .moveSet = kGmMoveNoMap,
                    .dispSet = kGmDispLoop | kGmDispNoFacing});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The cloud has the maker as parent for ownership but moves by its own speed.
  o->flags &= ~kGmObjFollowParent;
  const uint16_t flags = rec ? rec->flags : 0;
  int32_t model = 0;
  switch (flags & 0xC0) {
    case 0x40:
      model = w->variant = 1;
      break;
    case 0x80:
      model = w->variant = 2;
      break;
    case 0xC0:
      // The random choice picks one of models 0 to 2, while variant records 3 rather than the
      // model drawn.
      model = int32_t(gmRand() % 3u);
      w->variant = 3;
      break;
    default:
      model = w->variant = 0;
      break;
  }
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkCloudModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, model, -1);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  w->drift = gmGmkCloudDrift(flags, rec ? int8_t(rec->param[0]) : 0);
  // The second parameter byte is a signed offset: -5 puts the cloud 5 below the base depth value.
  o->pos.z = float(rec ? int8_t(rec->param[1]) : 0) + cloudDepthBase(flags);
  o->draw = cloudDraw;
  w->state = cloudStep;
  o->main2 = gmGmkRunState<GM_GMK_CLOUD>;
  return o;
}
