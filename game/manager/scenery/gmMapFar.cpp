/*
 * Draws a stage's far scenery with a camera of its own. Setup copies one parameter row chosen by
 * zone kind into a shared record, the build step reads wrap and fog settings and registers the
 * model sets, and the start step creates two tasks and one object per part record. In each frame
 * the camera update places the far camera, the pre-draw task queues clear colour, scissor, camera
 * and fog at the key before the parts, and the post-draw task undoes them at the key after. The
 * parts' draw functions read the camera position back from the record, so the update has to run
 * before they draw. Teardown goes in steps: kill the parts and tasks, queue the models' release,
 * poll until it is done, then zero the record.
 */
#include "game/manager/scenery/gmMapFar.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyRand.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreenCopy.h"
#include "framework/kyTask.h"
#include "game/manager/scenery/gmMapFarEffect.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/base/gmProject.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMotion.h"
#include "platform/plDeviceEnums.h"

// The stage's record. The scissor rectangle is kept here even for functions that are handed
// another record: gmMapFarRequestScissor grows it, farPreDrawMain reads it and farPostDrawMain
// zeroes it.
GM_MAPFAR gmMapFarStage;

namespace {

constexpr uint16_t kFarKind = 8;
// The camera refraction uses when its callback gets no part. It has to stay equal to the index
// gmMapFarStartRecord gives the record's camera.
constexpr int32_t kFarCameraIndex = 1;
// Equal to the key of the strip's own record in kFarParts6, so that the capture callback is queued
// at the key at which the strip is drawn.
constexpr uint32_t kFarStripKey = 2;
constexpr uint32_t kFarShaftKey = 21;  // the light-shaft sources' key
constexpr uint32_t kFarCopyDrawFlags = 0x04000010;
constexpr uint32_t kFarPausedDraw = 0x1000;
constexpr float kFarNearer = 0.005f;

// Part records by zone kind; position 0 and scale 1 unless given.
#define FAR_PART(model, motion, anim, draw, node, key, set, px, py, pz, sx, sy, sz, speed) \
  GM_MAPFAR_PART { model, motion, anim, nullptr, draw, node, key, set, {px, py, pz}, {sx, sy, sz}, speed }
#define FAR_PLAIN(model, motion, anim, draw, key) FAR_PART(model, motion, anim, draw, nullptr, key, 0, 0, 0, 0, 1, 1, 1, 1)

// Rows read model, motion, texture animation, draw function and key, with -1 for none: the third
// row is model 3 without a motion, with texture animation 0. A node callback takes effect only in
// a row that also has a motion, since farCreatePart installs it along with the motion.
const GM_MAPFAR_PART kFarParts0[] = {
    FAR_PLAIN(0, 1, -1, gmMapFarPartDefault, 2),
    FAR_PART(1, -1, -1, gmMapFarPartDefault, nullptr, 2, 0, 0, 0, 0, 0.1f, 1, 1, 1),
    FAR_PLAIN(3, -1, 0, gmMapFarPartAtCameraOff, 2),
    FAR_PART(2, 0, -1, gmMapFarPartFollow, gmMapFarRefractNodeCb, 15, 0, 0, 0, 0, 1, 1, 1, 1),
    FAR_PLAIN(4, -1, -1, gmMapFarPartDefault, 2),
};
const GM_MAPFAR_PART kFarParts1[] = {
    FAR_PLAIN(1, 0, 2, gmMapFarPartLoop, 2),          FAR_PLAIN(2, -1, 0, gmMapFarPartStage7, 2),
    FAR_PLAIN(0, -1, 1, gmMapFarPartStage7, 2),       FAR_PLAIN(3, -1, -1, gmMapFarPartLoop, 2),
    FAR_PLAIN(4, -1, 3, gmMapFarPartAtCameraOff, 2),
};
const GM_MAPFAR_PART kFarParts2[] = {
    FAR_PLAIN(0, 0, 0, gmMapFarPartDefault, 2),
    FAR_PLAIN(1, 1, 1, gmMapFarPartDefault, 2),
    FAR_PLAIN(2, 2, 2, gmMapFarPartDefault, 2),
};
const GM_MAPFAR_PART kFarParts3[] = {
    FAR_PLAIN(4, -1, -1, gmMapFarPartDefault, 2),
    FAR_PLAIN(0, -1, 0, gmMapFarPartLoop, 2),
    FAR_PLAIN(1, -1, 1, gmMapFarPartLoop, 2),
    FAR_PART(2, 0, -1, gmMapFarPartFollow, gmMapFarRefractNodeCb, 15, 0, 0, 0, 0, 1, 1, 1, 1),
};
const GM_MAPFAR_PART kFarParts4[] = {
    FAR_PLAIN(1, -1, 0, gmMapFarPartLoop, 2),
    FAR_PLAIN(0, -1, 1, gmMapFarPartAtCamera, 2),
};
const GM_MAPFAR_PART kFarParts5[] = {FAR_PLAIN(0, -1, 0, gmMapFarPartDefault, 2)};
// The one list that uses both model sets: the strip's record has set 1, so its model 0 comes from
// the copy set, while model 0 of the first record comes from the main set. Records 1 to 4 and 6 to
// 8 are placed by their draw functions and ignore the record's position.
const GM_MAPFAR_PART kFarParts6[] = {
    FAR_PART(0, -1, 0, gmMapFarPartSky, nullptr, 1, 0, 0, 0, 0, 1, 2, 1, 1),
    FAR_PLAIN(1, -1, -1, gmMapFarPartCopiesA, 1),
    FAR_PLAIN(2, -1, -1, gmMapFarPartCopiesB, 1),
    FAR_PLAIN(3, -1, -1, gmMapFarPartCopiesC, 1),
    FAR_PART(0, -1, 1, gmMapFarPartStrip, nullptr, 2, 1, 0, 0, 0, 1, 1, 1, 0.2f),
    FAR_PART(4, -1, 0, gmMapFarPartSky, nullptr, 2, 0, 0, 0, 0, 1, 2, 1, 1),
    FAR_PLAIN(5, -1, -1, gmMapFarPartCopiesA, 2),
    FAR_PLAIN(6, -1, -1, gmMapFarPartCopiesB, 2),
    FAR_PLAIN(7, -1, -1, gmMapFarPartCopiesC, 2),
};
const GM_MAPFAR_PART kFarParts7[] = {
    FAR_PART(0, -1, -1, gmMapFarPartSky, nullptr, 2, 0, 0, 0, 0, 2, 2, 2, 1),
    FAR_PLAIN(1, -1, 0, gmMapFarPartDefault, 2),
    FAR_PLAIN(2, 0, 1, gmMapFarPartFront, 2),
    FAR_PLAIN(3, -1, 2, gmMapFarPartDefault, 2),
    FAR_PLAIN(4, 1, -1, gmMapFarPartFront2, 2),
};
const GM_MAPFAR_PART kFarParts8[] = {FAR_PLAIN(0, -1, 0, gmMapFarPartDefault, 2)};

#undef FAR_PLAIN
#undef FAR_PART

bool farSpecial() { return (gmGameFlags & 0x80u) != 0; }

GM_MAPFAR* farOf(GM_OBJ_WORK* obj) { return static_cast<GM_MAPFAR*>(obj->userBuf); }
// The part's record, found by the index farCreatePart left in word[0]. The bound is the record's
// own copy of the end, which setup may have shortened, and an object without a far record or with
// an index outside it gives null.
const GM_MAPFAR_PART* farPartOf(GM_OBJ_WORK* obj) {
  const GM_MAPFAR* far = farOf(obj);
  const int32_t i = obj->word[0].i;
  return far && far->params.parts && i >= 0 && i < far->params.end ? &far->params.parts[i] : nullptr;
}

// Map sizes are counted in blocks of 64 units, so a width of 80 blocks is 5120.
int32_t farMapWidth() { return int32_t(gmMapColl.width) * 64; }
int32_t farMapHeight() { return int32_t(gmMapColl.height) * 64; }

KY_ARCHIVE* farEntry(KY_ARCHIVE* archive, int32_t entry) {
  if (!archive || entry < 0) return nullptr;
  return static_cast<KY_ARCHIVE*>(kyArchiveEntry(archive, uint32_t(entry), nullptr));
}

int32_t farCount(const KY_ARCHIVE* archive) { return archive ? int32_t(archive->count) : 0; }

// Draws the part's model at a place, with the paused flag while the system
// is paused and the part is shown.
void farDrawAt(GM_OBJ_WORK* obj, float x, float y, float z, float scale, uint32_t extra = 0) {
  if (!obj->model) return;
  const GM_VEC3 pos{x, y, z};
  const GM_VEC3 sc{obj->scale.x * scale, obj->scale.y * scale, obj->scale.z * scale};
  uint32_t disp = obj->dispFlags | extra;
  if ((gmObjSys.sysFlags & kGmSysPaused) && !(obj->dispFlags & kGmDispHidden)) disp |= kFarPausedDraw;
  gmModelDraw(&pos, obj->model, obj->angle, &sc, &disp);
}

// Stand-in: only the known hide ranges are listed.
// Hide test A (stages 28 and 36) and B (29, 39 and 40): ranges of the far
// camera's height and depth inside which a part is not drawn. Only the ranges
// known are listed; other stages hide nothing.
bool farHidden(const GM_MAPFAR* far) {
  // At height 5.3 a depth of -100 hides the part through the second range, while -200 leaves it
  // shown. At a depth of -500 it is hidden whatever the height. On stages whose camera
  // gmMapFarCameraUpdate turns, the depth tested here is the negated sideways position.
  const float h = far->camera.pos[1];
  const float d = far->camera.pos[2];
  if (far->stage == 28 || far->stage == 36) {
    if (h <= 5.2f) return true;
    if (d >= -110.0f && d <= -62.0f && h <= 5.4f) return true;
    if (d >= -503.0f && d <= -495.0f) return true;
  }
  return false;
}

bool farHideTestB(const GM_MAPFAR* far) {
  return (far->stage == 29 || far->stage == 39 || far->stage == 40) && far->camera.pos[2] > -119.4f;
}

// What the queued scissor call needs, taken when the call is pushed. The callback works from this
// and not from the stage record, whose rectangle farPostDrawMain clears in the same frame.
struct FarScissorCmd {
  int32_t on;
  int32_t left, top, right, bottom;
  uint32_t clearColor;
};

void farScissorCb(void* arg, uint32_t, uint32_t) {
  const auto* c = static_cast<const FarScissorCmd*>(arg);
  // The clear colour is stored before the early return, so it is set whether or not a scissor
  // rectangle is in use.
  kyClearColor.store(c->clearColor);
  if (!c->on) return;
  qxSetScissorRect(c->left, c->top, c->right, c->bottom);
  qxSetRenderState(PL_RS_SCISSORTESTENABLE, 1);
}

struct FarPostCmd {
  int32_t scissorOn;
  int32_t special;
};

void farPostDrawCb(void* arg, uint32_t, uint32_t) {
  const auto* c = static_cast<const FarPostCmd*>(arg);
  // Clearing depth here, after the far parts' keys, keeps the depth they wrote from hiding what is
  // drawn at later keys.
  if (c->special) qxClearDepthStencil(1.0f);
  if (c->scissorOn) qxSetRenderState(PL_RS_SCISSORTESTENABLE, 0);
}

// The keys before and after the parts. Ordinary parts are drawn at 1 or 2, between 1 and 3; with
// the background effect gmMapFarStartRecord moves the parts to 41, between 40 and 42. The post key
// is the pre key plus 2 in both cases, which farPreDrawMain relies on for its fog.
uint32_t farKeyPre(const GM_MAPFAR* far) { return far->effectOn ? 40u : 1u; }
uint32_t farKeyPost(const GM_MAPFAR* far) { return far->effectOn ? 42u : 3u; }

// Copies the record's eye and target into the camera object before queuing it at the key. Without
// the copy the queued camera would still look from where it was last put.
void farQueueCamera(const GM_MAPFAR* far, uint32_t key) {
  if (GM_CAMERA* c = gmCameraGet(far->camera.index)) {
    c->eye = {far->camera.pos[0], far->camera.pos[1], far->camera.pos[2]};
    c->targetPoint = {far->camera.target[0], far->camera.target[1], far->camera.target[2]};
  }
  gmDrawSetCameraIdx(far->camera.index, far->camera.mode, key);
}

void farPreDrawMain(GS_TASK_HEAD* head) {
  GM_MAPFAR* far = *static_cast<GM_MAPFAR**>(head->extra);
  if (!far->active || far->hidden) return;
  const uint32_t key = farKeyPre(far);
  const FarScissorCmd cmd{gmMapFarStage.scissorOn, gmMapFarStage.scissorLeft, gmMapFarStage.scissorTop,
                          gmMapFarStage.scissorRight, gmMapFarStage.scissorBottom, far->params.clearColor};
  kyDrawPushCall(key, farScissorCb, &cmd, sizeof cmd);
  farQueueCamera(far, key);
  const uint32_t k = farKeyPost(far);
  const GM_MAPFAR_SETTINGS& s = far->settings;
  const bool fog = far->hasSettings && s.fogOn != 0;
  // k - 2 is the pre key, so fog starts along with the far camera. It is switched off again at the
  // post key, and at key 0 as well, so that the far fog does not spread to the keys outside this
  // stretch.
  kyDrawPushFogEnable(k - 2, fog ? 1u : 0u);
  if (fog) {
    kyDrawPushFogColor(k - 2, s.fogColor[0], s.fogColor[1], s.fogColor[2]);
    kyDrawPushFogRange(k - 2, s.fogStart, s.fogEnd);
  }
  kyDrawPushFogEnable(0, 0);
  kyDrawPushFogEnable(k, 0);
}

void farPostDrawMain(GS_TASK_HEAD* head) {
  GM_MAPFAR* far = *static_cast<GM_MAPFAR**>(head->extra);
  if (far->active && !far->hidden) {
    const uint32_t k = farKeyPost(far);
    const FarPostCmd cmd{gmMapFarStage.scissorOn, farSpecial() ? 1 : 0};
    kyDrawPushCall(k, farPostDrawCb, &cmd, sizeof cmd);
    gmDrawSetCameraIdx(0, 0, k);
    if (far->effectOn) gmMapFarEffectUpdate(far);
  }
  // A scissor request lasts one frame. The reset has to follow the building of the command above,
  // which still needs the flag, and it runs for a hidden or inactive record too.
  gmMapFarStage.scissorOn = gmMapFarStage.scissorLeft = gmMapFarStage.scissorTop = 0;
  gmMapFarStage.scissorRight = gmMapFarStage.scissorBottom = 0;
  // Priority 2 holds the visibility until the end of the frame. After that a request of priority 1
  // is accepted again, while one of priority 0 is still refused until the next start.
  if (far->visPriority == 2) far->visPriority = 1;
}

// Clears the record's pointer when a task goes, so that gmMapFarEndTasksRecord does not end a task
// that is already gone.
void farTaskDestroy(GS_TASK_HEAD* head) {
  GM_MAPFAR* far = *static_cast<GM_MAPFAR**>(head->extra);
  if (far->preTask == head) far->preTask = nullptr;
  if (far->postTask == head) far->postTask = nullptr;
}

void farPartDestroy(GS_TASK_HEAD* head) {
  auto* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (GM_MAPFAR* far = farOf(obj)) {
    // The handles are compared while the object still exists, before gmObjDestroy. Emptying the
    // matching slot is part of what lets gmMapFarPartsGone report the end.
    for (GM_OBJ_HANDLE& p : far->parts)
      if (gmObjGet(p) == obj) p = {};
  }
  obj->userBuf = nullptr;
  gmObjDestroy(head);
}

// Makes one part object from its record. The object is allocated with room for a GM_MODEL right
// behind it, which is the buffer the model is attached in, so the size passed to gmObjCreate and
// the obj + 1 below have to agree.
GM_OBJ_WORK* farCreatePart(GM_MAPFAR* far, int32_t index) {
  const GM_MAPFAR_PART& rec = far->params.parts[index];
  GM_MODEL* set = rec.set == 1 ? far->copySet : far->mainSet;
  const int32_t count = rec.set == 1 ? far->copyCount : far->mainCount;
  GM_OBJ_WORK* obj = gmObjCreate(kGmMapFarPriority, 5, 0, sizeof(GM_OBJ_WORK) + sizeof(GM_MODEL), "far scenery");
  if (!obj) return nullptr;
  obj->task->destroy = farPartDestroy;
  obj->kind = kFarKind;
  obj->flags |= 0x12;
  obj->moveFlags |= 0x300;
  obj->main2 = rec.update;
  obj->draw = rec.draw;
  obj->userBuf = far;
  obj->word[0].i = index;
  obj->pos = {rec.pos[0], rec.pos[1], rec.pos[2]};
  obj->scale = {rec.scale[0], rec.scale[1], rec.scale[2]};
  // A model index outside the set, or a set that failed to register and so has count 0, leaves the
  // object without a model. It still runs its draw function, and farDrawAt then draws nothing.
  if (set && rec.model >= 0 && rec.model < count) {
    set[rec.model].flags |= 0x800000;
    auto* buffer = reinterpret_cast<GM_MODEL*>(obj + 1);
    GM_MODEL* m = gmObjAttachModel(buffer, obj, &set[rec.model]);
    m->drawKey = uint32_t(rec.key);
    if (KY_ARCHIVE* arc = farEntry(far->archive, far->params.animEntry); arc && rec.anim >= 0) {
      gmModelLoadTexAnim(arc, m, 0, nullptr, nullptr, rec.anim, 64, 16);
      gmObjSetTexAnim(obj, 0);
      m->texAnimSpeed = rec.animSpeed;
      obj->dispFlags &= ~0xCu;
    }
    if (KY_ARCHIVE* arc = farEntry(far->archive, far->params.motionEntry); arc && rec.motion >= 0) {
      gmModelLoadMotion(arc, m, 0, 0, nullptr, nullptr, rec.motion, 8, 8);
      m->preDrawCb = rec.node;
      m->preDrawArg = obj;
    }
    if (far->zoneKind == 4) {
      m->flags |= 0x2000000;
      m->drawParam = uint32_t(index);
    }
  }
  return obj;
}

// Places the far camera straight from the stage position: scaled, wrapped to one period, then
// shifted by the camera offset. It keeps nothing between frames, so a jump of the stage camera
// needs no special care here. A manager zoom of 0 counts as 1, or the depth would collapse to 0.
void farCameraFollow(GM_MAPFAR* far, float x, float y) {
  GM_MAPFAR_CAMERA& c = far->camera;
  const GM_MAPFAR_SETTINGS& s = far->settings;
  const bool w = far->hasSettings != 0;
  const float fx = gmMapFarWrap(c.scale[0] * x, w ? s.xOffset : 0, w ? s.xPeriod : 0, w ? s.xCount : 0);
  const float fy = gmMapFarWrap(c.scale[1] * y, w ? s.yOffset : 0, w ? s.yPeriod : 0, w ? s.yCount : 0);
  const float zoom = gmCameraMgr.zoom != 0.0f ? gmCameraMgr.zoom : 1.0f;
  const float fz = c.depth * zoom;
  c.pos[0] = fx + c.offset[0];
  c.pos[1] = fy + c.offset[1];
  c.pos[2] = fz + c.offset[2];
  c.target[0] = c.pos[0];
  c.target[1] = c.pos[1];
  c.target[2] = 0.0f;
}

// Moves the camera sideways by a share of the stage camera's step since the last call, so its x
// grows without wrapping and gmMapFarPartLoop repeats the parts around it. The height is still
// taken straight from the position, as in farCameraFollow.
void farCameraFollowDelta(GM_MAPFAR* far, float x, float y) {
  GM_MAPFAR_CAMERA& c = far->camera;
  float d = x - c.prevX;
  // When the stage camera has jumped between the ends of a looping range, the step is measured
  // through the ends. With a range of 0 to 1000, going from 990 to 10 gives 10 - 0 + (1000 - 990)
  // = 20 to the right, not -980; going from 10 to 990 gives -20. The flag is cleared so that one
  // jump is corrected once.
  if (c.rangeJump) {
    c.rangeJump = 0;
    if (x > c.prevX) {
      d = x - c.rangeHigh + (c.rangeLow - c.prevX);
    } else if (x < c.prevX) {
      d = x - c.rangeLow + (c.rangeHigh - c.prevX);
    } else {
      d = 0.0f;
    }
  }
  // The running position is held in pos[0] itself. The offset is taken off before the step is
  // added and put back after, or it would be added again in every frame.
  const float base = c.pos[0] - c.offset[0];
  const GM_MAPFAR_SETTINGS& s = far->settings;
  const bool w = far->hasSettings != 0;
  const float fy = gmMapFarWrap(c.scale[1] * y, w ? s.yOffset : 0, w ? s.yPeriod : 0, w ? s.yCount : 0);
  c.prevX = x;
  c.pos[0] = base + c.factor * d + c.offset[0];
  c.pos[1] = fy + c.offset[1];
  c.pos[2] = c.depth + c.offset[2];
  c.target[0] = c.pos[0];
  c.target[1] = c.pos[1];
  c.target[2] = c.pos[2] - c.depth;
}

}  // namespace

// One row per zone kind. The last row has no entries and no parts, so that kind loads and draws
// nothing. The end of each row is written by hand and has to match the length of its part list.
const GM_MAPFAR_PARAMS gmMapFarParamTable[kGmMapFarZoneKinds] = {
    {0, -1, 1, 2, 3, -1, kFarParts0, 0, 5, 160.0f, 0xFFFF6644u},
    {0, -1, 1, 2, 3, -1, kFarParts1, 0, 5, 160.0f, 0xFF000000u},
    {0, -1, 1, 2, 3, -1, kFarParts2, 0, 3, 160.0f, 0xFF000000u},
    {0, -1, 1, 2, 3, -1, kFarParts3, 0, 4, 160.0f, 0xFF000000u},
    {0, -1, 1, -1, 3, -1, kFarParts4, 0, 2, 160.0f, 0xFF000000u},
    {0, -1, 1, -1, 2, -1, kFarParts5, 0, 1, 200.0f, 0xE0E0E0E0u},
    {0, 3, 1, -1, 2, -1, kFarParts6, 0, 9, 160.0f, 0xFFFF6644u},
    {0, -1, 3, 1, 2, -1, kFarParts7, 0, 5, 160.0f, 0xFF000000u},
    {0, -1, 1, -1, 2, -1, kFarParts8, 0, 1, 160.0f, 0xFF6D7655u},
    {-1, -1, -1, -1, -1, -1, nullptr, 0, 0, 160.0f, 0xFFFFFF44u},
};
// Repeats the end column of the table above; a record added to a list has to be counted in both
// places.
const int32_t gmMapFarPartCounts[kGmMapFarZoneKinds] = {5, 5, 3, 4, 2, 1, 9, 5, 1, 0};

// Reads thirteen big-endian words: seven integers, the fog switch and five floats. Returns 0 and
// leaves the output untouched when the data is missing or too short; the count of non-finite
// values is reset in either case.
int gmMapFarSettingsRead(const uint8_t* bytes, uint32_t size, GM_MAPFAR_SETTINGS* out, int32_t* nonFinite) {
  if (nonFinite) *nonFinite = 0;
  if (!bytes || size < kGmMapFarSettingsBytes) return 0;
  uint32_t w[13];
  for (int i = 0; i < 13; ++i) {
    const uint8_t* p = bytes + 4 * i;
    // The bytes are joined by hand so that the result does not depend on the machine's byte order:
    // 3F 80 00 00 becomes 0x3F800000, which as a float is 1.0.
    w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }
  // A float that is no finite number reads as 0 and is counted.
  auto f = [nonFinite](uint32_t v) {
    float r;
    std::memcpy(&r, &v, 4);
    if (std::isfinite(r)) return r;
    if (nonFinite) ++*nonFinite;
    return 0.0f;
  };
  GM_MAPFAR_SETTINGS s{};
  s.word0 = int32_t(w[0]);
  s.xOffset = int32_t(w[1]);
  s.xPeriod = int32_t(w[2]);
  s.xCount = int32_t(w[3]);
  s.yOffset = int32_t(w[4]);
  s.yPeriod = int32_t(w[5]);
  s.yCount = int32_t(w[6]);
  s.fogOn = int32_t(w[7]);
  s.fogColor[0] = f(w[8]);
  s.fogColor[1] = f(w[9]);
  s.fogColor[2] = f(w[10]);
  s.fogStart = f(w[11]);
  s.fogEnd = f(w[12]);
  *out = s;
  return 1;
}

int32_t gmMapFarZoneKind(int32_t stage) { return gmStageZone(stage); }

// Brings a position into one period and adds the offset. With offset 10, period 100 and count 3,
// 250 gives 50 + 10 = 60. From 300 on the result stays at 110, the end of the last period, where a
// plain remainder would jump back to 10. The remainder keeps the sign, so -30 gives -20. Without a
// wrap the offset is not added either.
float gmMapFarWrap(float v, int32_t offset, int32_t period, int32_t count) {
  // A count or period of 0 is no wrap.
  if (count == 0 || period == 0) return v;
  const float t = float(period);
  if (v >= float(count) * t) return t + float(offset);
  return (v - t * std::trunc(v / t)) + float(offset);
}

void gmMapFarInit(GM_MAPFAR* far) {
  std::memset(static_cast<void*>(far), 0, sizeof *far);
}

// Copies the row into the record, so that the stage changes below touch the record's copy and not
// the shared table. The record should have been zeroed by gmMapFarInit before, since fields not
// set here, such as the sets and handles, keep their old values.
void gmMapFarSetup(KY_ARCHIVE* archive, GM_MAPFAR* far, int32_t stage, const GM_MAPFAR_PARAMS* params) {
  far->archive = archive;
  far->stage = stage;
  far->zoneKind = gmMapFarZoneKind(stage);
  far->params = *params;
  far->effectOn = 0;
  // These stages leave out the last two records of their list: an end of 5 becomes 3, which keeps
  // records 0 to 2.
  if (stage >= 4 && stage <= 6) far->params.end = far->params.end >= 2 ? far->params.end - 2 : 0;
  if (stage == 10) far->effectOn = 1;
  // Starting at 1 leaves out record 0, while the other parts keep their own indices.
  if (stage == 12 || stage == 14 || stage == 15 || stage == 26) far->params.first = 1;
  far->active = 1;
}

// Reads all settings entries and registers the model sets. The settings archive has to be set in
// the record before this call; without one, all entries are marked absent and the stage gets
// neither wrap nor fog.
void gmMapFarBuild(GM_MAPFAR* far) {
  if (!far->active) return;
  // The settings are read into the record: the archive's bytes stay as they
  // came, so a second build of the same archive reads the same values.
  bool nonFiniteSaid = false;
  for (int32_t i = 0; i < kGmMapFarSettingsEntries; ++i) {
    far->entryPresent[i] = 0;
    KY_ARCHIVE_ENTRY* e = nullptr;
    if (!far->settingsArchive) continue;
    const void* data = kyArchiveEntry(far->settingsArchive, uint32_t(i), &e);
    if (!data || !e) continue;
    int32_t nonFinite = 0;
    far->entryPresent[i] =
        uint8_t(gmMapFarSettingsRead(static_cast<const uint8_t*>(data), e->size, &far->entries[i], &nonFinite));
    // The stage's own entry says why it is refused; the file says once that
    // it holds values that are no finite numbers.
    if (!far->entryPresent[i] && i == far->stage) {
      gmStageRefuse("gmMapFar", data, "the settings of stage %d are %u bytes, fewer than %u: no wrap and no fog",
                    int(i), unsigned(e->size), unsigned(kGmMapFarSettingsBytes));
    }
    if (nonFinite && !nonFiniteSaid) {
      nonFiniteSaid = true;
      gmStageRefuse("gmMapFar", data, "a fog value is not a finite number; 0 is used for it and every other such "
                    "value of the file");
    }
  }
  if (far->archive && far->params.modelEntry >= 0) {
    const int32_t mask = gmStageIsCampaign(far->stage) ? 0 : 48;
    KY_ARCHIVE* models = farEntry(far->archive, far->params.modelEntry);
    KY_ARCHIVE* textures = farEntry(far->archive, far->params.texEntry);
    far->mainSet = gmModelSetRegister(mask, models, textures, 0, 0, nullptr);
    // The count is tied to the set's registration: with 0, farCreatePart takes no model from a set
    // that is not there.
    far->mainCount = far->mainSet ? farCount(models) : 0;
    if (far->params.copyEntry >= 0) {
      KY_ARCHIVE* copies = farEntry(far->archive, far->params.copyEntry);
      far->copySet = gmModelSetRegister(mask, copies, textures, 0, kFarCopyDrawFlags, nullptr);
      far->copyCount = far->copySet ? farCount(copies) : 0;
    }
  }
  if (far->effectOn) gmMapFarEffectBuild(far);
}

int gmMapFarIsBuilt(const GM_MAPFAR* far) {
  // The model sets build through the registry, which the build wait steps;
  // the background effect's load is waited for here.
  return !far->active || !far->effectOn ? 1 : gmMapFarEffectBuilt();
}

// Creates the tasks and parts and resets the camera for a run of the stage. It uses the settings
// and model sets that gmMapFarBuild left in the record, so it has to come after it.
void gmMapFarStartRecord(GM_MAPFAR* far) {
  if (!far->active) return;
  for (GS_TASK_HEAD** t : {&far->preTask, &far->postTask}) {
    const char* name = t == &far->preTask ? "GM MAP FAR PRE DRAW" : "GM MAP FAR POST DRAW";
    GS_TASK_FUNC fn = t == &far->preTask ? farPreDrawMain : farPostDrawMain;
    *t = gsTaskCreate(name, 0, fn, farTaskDestroy, 0, 0, kGmMapFarPriority, sizeof(GM_MAPFAR*));
    if (*t) *static_cast<GM_MAPFAR**>((*t)->extra) = far;
  }
  const int32_t stage = gmStageNo;
  far->hasSettings = stage >= 0 && stage < kGmMapFarSettingsEntries && far->entryPresent[stage];
  far->settings = far->hasSettings ? far->entries[stage] : GM_MAPFAR_SETTINGS{};
  GM_MAPFAR_CAMERA& c = far->camera;
  c = GM_MAPFAR_CAMERA{};
  c.index = 1;
  c.depth = far->params.depth;
  // The scale makes the far camera cross all its periods over the map's full width. With 5120
  // units, period 320 and count 4 it is 1280 / 5120 = 0.25, so x 2560 gives 640, which wraps to 0,
  // and x 5120 gives 1280, which gmMapFarWrap holds at 320. In special mode the scales stay 0 and
  // the far camera does not move with the stage.
  if (!farSpecial() && far->hasSettings) {
    const GM_MAPFAR_SETTINGS& s = far->settings;
    const int32_t w = farMapWidth(), h = farMapHeight();
    // A map of size 0 gives scale 0 rather than a division by zero.
    c.scale[0] = w ? float(s.xPeriod) * float(s.xCount) / float(w) : 0.0f;
    c.scale[1] = h ? float(s.yPeriod) * float(s.yCount) / float(h) : 0.0f;
  }
  const int32_t end = far->params.parts ? far->params.end : 0;
  int32_t kept = 0;
  for (int32_t i = far->params.first; i < end && kept < kGmMapFarParts; ++i) far->parts[kept++] = gmObjHandle(farCreatePart(far, i));
  far->visPriority = 0;
  far->hidden = 0;
  far->scissorOn = 0;
  // A random start between 0 and 340 degrees for the slowly turning sky of zone kind 6.
  if (far->zoneKind == 6) {
    far->angles[0] = float(kyRand() % 341);
    far->angles[1] = float(kyRand() % 341);
  } else {
    far->angles[0] = far->angles[1] = 90.0f;
  }
  far->partFactor = 1.0f;
  // The stages whose far camera moves by steps. The period is the distance at which
  // gmMapFarPartLoop repeats a part, and the factor is the far camera's share of the stage
  // camera's step. The stage list has to match the ones in gmMapFarCameraUpdate and
  // gmMapFarPartLoop.
  if (stage == 7) {
    far->wrapPeriod = 640.0f;
    c.factor = 0.05f;
  } else if (stage == 15) {
    far->wrapPeriod = 2399.0f;
    c.factor = 0.2f;
  } else if (stage == 16) {
    far->wrapPeriod = 1238.0f;
    c.factor = 0.121f;
  }
  if (far->effectOn) {
    // Key 41 replaces the key of each part's record, so that the parts fall between the camera set
    // at key 40 and the one restored at 42.
    for (GM_OBJ_HANDLE h : far->parts)
      if (GM_OBJ_WORK* p = gmObjGet(h); p && p->model) p->model->drawKey = 41;
    gmMapFarEffectSetup(far);
  }
}

// Places the far camera for the frame from the stage camera's x and y. Zone kinds above 8 have no
// scenery and are left alone.
void gmMapFarCameraUpdate(float x, float y, GM_MAPFAR* far) {
  if (!far->active || far->zoneKind > 8) return;
  GM_MAPFAR_CAMERA& c = far->camera;
  if (far->zoneKind == 5) {
    const float w = float(gmObjSys.viewW), h = float(gmObjSys.viewH);
    c.pos[0] = w;
    c.pos[1] = h;
    c.pos[2] = 50.0f;
    c.target[0] = w;
    c.target[1] = h;
    c.target[2] = 50.0f - c.depth;
    return;
  }
  // Adding the map height turns the stage camera's y into a height above the map's bottom: 0
  // becomes the full height and minus the height becomes 0.
  const float fy = y + float(farMapHeight());
  const bool delta = (far->zoneKind == 1 && far->stage == 7) || (far->zoneKind == 3 && far->stage == 15) ||
                     (far->zoneKind == 4 && far->stage == 16);
  if (delta) {
    farCameraFollowDelta(far, x, fy);
  } else {
    farCameraFollow(far, x, fy);
  }
  if (gmStageIsCampaign(far->stage)) {
    // The campaign's scenery is turned sideways.
    const float px = c.pos[0], py = c.pos[1], pz = c.pos[2];
    // The camera's place is copied out first because the lines below overwrite it. An eye at (30,
    // 5, 160) with target depth 0 becomes (160, 5, -30) looking at (-160, 5, -30), so the view now
    // runs along x and the scroll position ends up negated in pos[2], where the hide tests and
    // copy ranges read it.
    const float depthTerm = c.target[2] - pz;
    c.pos[0] = pz;
    c.pos[1] = py;
    c.pos[2] = -px;
    c.target[0] = depthTerm;
    c.target[1] = py;
    c.target[2] = -px;
  }
}

// Shows or hides the parts and returns 0 when a higher priority already holds the state. Both the
// record's flag and the parts' own flags are set: the first stops the camera and fog from being
// queued, the second hides the objects.
int gmMapFarSetVisible(int32_t priority, GM_MAPFAR* far, int show) {
  if (priority < far->visPriority) return 0;
  far->visPriority = priority;
  far->hidden = show ? 0 : 1;
  for (GM_OBJ_HANDLE h : far->parts) {
    GM_OBJ_WORK* p = gmObjGet(h);
    if (!p) continue;
    if (show) {
      p->dispFlags &= ~kGmDispHidden;
    } else {
      p->dispFlags |= kGmDispHidden;
    }
  }
  return 1;
}

void gmMapFarSetPartFactor(GM_MAPFAR* far, float factor) {
  far->partFactor = factor;
  for (GM_OBJ_HANDLE h : far->parts) {
    GM_OBJ_WORK* p = gmObjGet(h);
    const GM_MAPFAR_PART* rec = p ? farPartOf(p) : nullptr;
    // The speed is worked out from the record and not from the model's current speed, so repeated
    // calls do not pile up: a part of speed 0.2 runs at 0.6 with factor 3 and is back at 0.2 with
    // factor 1.
    if (rec && p->model) p->model->texAnimSpeed = rec->animSpeed * factor;
  }
}

// Of several requests in a frame the largest area wins: after 640 by 480, a request for 320 by 240
// returns 0 and changes nothing, and so does one of equal area. The height comes first in the
// arguments. The products are 64-bit so that large sizes do not overflow.
int gmMapFarRequestScissor(int32_t height, int32_t width) {
  GM_MAPFAR& f = gmMapFarStage;
  const int64_t area = int64_t(f.scissorRight - f.scissorLeft) * int64_t(f.scissorBottom - f.scissorTop);
  if (area >= int64_t(width) * int64_t(height)) return 0;
  f.scissorLeft = 0;
  f.scissorTop = 0;
  f.scissorRight = width;
  f.scissorBottom = height;
  return 1;
}

// Marks the parts to be killed without waiting for them; gmMapFarPartsGone tells when the last
// handle has stopped resolving.
void gmMapFarKillParts(GM_MAPFAR* far) {
  for (GM_OBJ_HANDLE h : far->parts)
    if (GM_OBJ_WORK* p = gmObjGet(h)) p->flags |= kGmObjKill;
}

int gmMapFarPartsGone(const GM_MAPFAR* far) {
  for (GM_OBJ_HANDLE h : far->parts)
    if (gmObjGet(h)) return 0;
  return 1;
}

void gmMapFarEndTasksRecord(GM_MAPFAR* far) {
  gmMapFarKillParts(far);
  if (far->preTask) kyTaskEnd(far->preTask->task);
  if (far->postTask) kyTaskEnd(far->postTask->task);
}

void gmMapFarReleaseModels(GM_MAPFAR* far) {
  if (!far->active) return;
  if (far->mainSet) gmModelSetQueueRelease(far->mainSet, far->mainCount);
  if (far->copySet) gmModelSetQueueRelease(far->copySet, far->copyCount);
  // Emptying the pointers and counts keeps a second call from queuing the same sets for release
  // again.
  far->mainSet = far->copySet = nullptr;
  far->mainCount = far->copyCount = 0;
  if (far->effectOn) {
    gmMapFarBindTextures(far);
    gmMapFarEffectReleaseStart();
  }
}

int gmMapFarReleasePoll(GM_MAPFAR*) { return gmMapFarEffectReleasePoll(); }

void gmMapFarRelease(GM_MAPFAR* far) {
  if (!far->active) return;
  // The effect is destroyed first, because zeroing the record also wipes the flag that says there
  // is one. With active at 0 afterwards, later calls to the build, start and release steps do
  // nothing.
  if (far->effectOn) gmMapFarEffectDestroy();
  gmMapFarInit(far);
}

void gmMapFarStart() { gmMapFarStartRecord(&gmMapFarStage); }

void gmMapFarEndTasks() { gmMapFarEndTasksRecord(&gmMapFarStage); }

void gmMapFarStageClientInstall() {
  GM_STAGE_CLIENT c{};
  c.start = [] {
    GM_STAGE_ARCHIVES& a = gmStageArchives();
    // The order matters: zeroing comes first, setup fills in the stage's parameters, and the
    // settings archive is put in after the zeroing and before the build that reads it. An archive
    // that fails to relocate is treated as missing, so no models are registered from it.
    gmMapFarInit(&gmMapFarStage);
    auto* archive = static_cast<KY_ARCHIVE*>(a.mapFar.data);
    if (archive && kyArchiveRelocateAll(archive, a.mapFar.size) < 0) archive = nullptr;
    const int32_t zone = gmMapFarZoneKind(gmStageNo);
    gmMapFarSetup(archive, &gmMapFarStage, gmStageNo, &gmMapFarParamTable[zone]);
    gmMapFarStage.settingsArchive = static_cast<KY_ARCHIVE*>(a.mapFarSetting.data);
    gmMapFarBuild(&gmMapFarStage);
  };
  c.ready = [] { return gmMapFarIsBuilt(&gmMapFarStage); };
  c.release = [] { gmMapFarReleaseModels(&gmMapFarStage); };
  c.released = [] {
    // Returns 0 until the release is done, so the stage system asks again; the record is wiped
    // only after that.
    if (!gmMapFarReleasePoll(&gmMapFarStage)) return 0;
    gmMapFarRelease(&gmMapFarStage);
    return 1;
  };
  gmStageClientSet(kGmClientMapFar, c);
}

// --- part behaviours ----------------------------------------------------------

void gmMapFarPartDefault(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  switch (far->zoneKind) {
    case 0:
    case 1:
    case 2:
    case 3:
      farDrawAt(obj, obj->pos.x, obj->pos.y, obj->pos.z, 1.0f, 0x400004);
      break;
    case 4:
      if (obj->model) obj->model->flags |= 0x2000000;
      farDrawAt(obj, obj->pos.x, obj->pos.y, obj->pos.z, 1.0f, 0x400004);
      break;
    case 5:
      if (gmStageStatus & 0x4u) return;
      obj->angle[1] = 0xC000;
      farDrawAt(obj, float(gmObjSys.viewW), float(gmObjSys.viewH), -160.0f, 3.0f);
      break;
    case 7:
      if (farHideTestB(far)) return;
      if (far->stage == 41) {
        farDrawAt(obj, 50.0f, -20.0f, 0.0f, 1.0f);
      } else {
        farDrawAt(obj, 50.0f, -30.0f, -135.0f, 1.0f);
      }
      break;
    case 8:
      if (farHidden(far)) return;
      farDrawAt(obj, 50.0f, -30.0f, -160.0f, 1.0f);
      break;
    default:
      break;
  }
}

// Draws the part twice around the far camera on the stages that move by steps, so that no gap
// shows as the camera runs on. Other stages use gmMapFarPartDefault.
void gmMapFarPartLoop(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  if (far->stage != 7 && far->stage != 15 && far->stage != 16) {
    gmMapFarPartDefault(obj);
    return;
  }
  if (far->stage == 16 && obj->model) obj->model->flags |= 0x2000000;
  float x[2];
  gmMapFarLoopPlaces(obj->pos.x, far->camera.pos[0], far->wrapPeriod, x);
  farDrawAt(obj, x[0], obj->pos.y, obj->pos.z, 1.0f);
  // The second copy lies slightly off in depth, so that the two do not flicker against each other
  // where they overlap.
  if (far->wrapPeriod > 0.0f) farDrawAt(obj, x[1], obj->pos.y, obj->pos.z + kFarNearer, 1.0f);
}

void gmMapFarLoopPlaces(float partX, float camX, float period, float out[2]) {
  if (period <= 0.0f) {
    out[0] = out[1] = partX;
    return;
  }
  // The copy nearest the camera and the one a period away on the camera's
  // other side, so one lies on each side within half a period.
  float base = partX + period * std::floor((camX - partX) / period);
  if (camX - base > period * 0.5f) base += period;
  out[0] = base;
  out[1] = camX >= base ? base + period : base - period;
}

void gmMapFarPartStage7(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (far && far->stage == 7) {
    gmMapFarPartAtCamera(obj);
  } else {
    gmMapFarPartDefault(obj);
  }
}

// Keeps the part at the camera, so it seems endlessly far away. The camera's height is negated
// because the objects' y runs the other way.
void gmMapFarPartAtCamera(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (far) farDrawAt(obj, far->camera.pos[0], -far->camera.pos[1], obj->pos.z, 1.0f);
}

// Takes off the offset that the wrap added to the camera. With offset 10 and a wrapped position of
// 50 the camera is at 60 and the part at 50, so the part keeps the same shift from the camera in
// every frame.
void gmMapFarPartAtCameraOff(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  const float ox = far->hasSettings ? float(far->settings.xOffset) : 0.0f;
  const float oy = far->hasSettings ? float(far->settings.yOffset) : 0.0f;
  farDrawAt(obj, far->camera.pos[0] - ox, -(far->camera.pos[1] - oy), obj->pos.z, 1.0f);
}

void gmMapFarPartFollow(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  if (far->zoneKind <= 3 && !(obj->dispFlags & kGmDispHidden)) {
    // The far camera serves the light-shaft sources drawn at key 21 only:
    // the keys drawn after it (the players' among them) queue no camera of
    // their own, so the stage camera is queued again at the next key.
    farQueueCamera(far, kFarShaftKey);
    if (gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kFarShaftKey + 1);
  }
  gmMapFarPartAtCameraOff(obj);
}

// The sky follows the camera in x and depth but keeps a fixed height. In zone kind 6 it also
// turns.
void gmMapFarPartSky(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  if (far->zoneKind <= 4) {
    farDrawAt(obj, obj->pos.x, obj->pos.y, obj->pos.z, 1.0f);
  } else if (far->zoneKind == 6) {
    if (!gmObjIsPaused(obj)) {
      // The angles belong to the shared record, so each sky part that draws advances them. They
      // stand still while the object is paused, but go on turning while the hide test below keeps
      // the sky from being drawn.
      far->angles[0] += 0.005f * gmObjSys.timeStep;
      far->angles[1] += 0.01f * gmObjSys.timeStep;
      for (float& a : far->angles)
        if (a > 360.0f) a -= 360.0f;
    }
    if (farHidden(far)) return;
    // Degrees become 16-bit angle units: 90 gives 16384, a quarter turn. Exactly 360 passes the
    // check above and gives 65536, which the cast brings back to 0.
    obj->angle[1] = uint16_t(int32_t(far->angles[0] * 65536.0f / 360.0f));
    farDrawAt(obj, far->camera.pos[0], -10.0f, far->camera.pos[2], 1.0f);
  } else if (far->zoneKind == 7) {
    if (farHideTestB(far)) return;
    farDrawAt(obj, far->camera.pos[0], -30.0f, far->camera.pos[2], 1.4f);
  }
}

namespace {

// One place of a repeated model, with the range of camera depths, ends included, at which it is
// drawn.
struct FarCopy {
  float x, y, z, scale, depthLo, depthHi;
};

// Stand-in: the second and third sets' copy places are the first set's.
// The copies of the three sets (first set's places given; the others are
// the same places mirrored in depth order).
const FarCopy kFarCopies[3][3] = {
    {{0, -10, -135, 2, -260, -10}, {-140, -10, -290, 1, -500, -84}, {-20, -10, -330, 2, -475, -182}},
    {{60, -10, -180, 1, -320, -40}, {-80, -10, -260, 2, -480, -100}, {40, -10, -380, 1, -520, -220}},
    {{-60, -10, -150, 1, -300, -20}, {120, -10, -240, 1, -460, -90}, {-100, -10, -360, 2, -500, -200}},
};

void farCopies(GM_OBJ_WORK* obj, int set) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  const float d = far->camera.pos[2];
  // The ranges overlap, so one model may be drawn several times in a frame. In the first set a
  // camera depth of -100 lies within -260 to -10 and -500 to -84 but not within -475 to -182, so
  // two copies are drawn.
  for (const FarCopy& c : kFarCopies[set])
    if (d >= c.depthLo && d <= c.depthHi) farDrawAt(obj, c.x, c.y, c.z, c.scale);
}

}  // namespace

void gmMapFarPartCopiesA(GM_OBJ_WORK* obj) { farCopies(obj, 0); }
void gmMapFarPartCopiesB(GM_OBJ_WORK* obj) { farCopies(obj, 1); }
void gmMapFarPartCopiesC(GM_OBJ_WORK* obj) { farCopies(obj, 2); }

void gmMapFarPartStrip(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far) return;
  // Queued ahead of the hide test, so the switch to the screen copy takes place even in frames
  // where the strip itself is not drawn.
  gmDrawPushCallback(0, gmMapFarCaptureBindCb, nullptr, kFarStripKey);
  if (farHidden(far)) return;
  farDrawAt(obj, 40.0f, -10.0f, far->camera.pos[2], 1.0f);
}

void gmMapFarPartFront(GM_OBJ_WORK* obj) {
  GM_MAPFAR* far = farOf(obj);
  if (!far || farHideTestB(far)) return;
  if (far->stage == 41) {
    farDrawAt(obj, 50.0f, -20.0f, 0.0f, 1.0f);
  } else {
    farDrawAt(obj, 50.0f, -30.0f, -135.0f, 1.0f);
  }
}

void gmMapFarPartFront2(GM_OBJ_WORK* obj) { gmMapFarPartFront(obj); }

// Runs before the shaft model is drawn and passes the screen position of its node 0 to the post
// effects as the centre of the light shafts. When the camera, effect manager or object is missing
// it returns and the last centre stays.
void gmMapFarRefractNodeCb(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  const GM_MAPFAR* far = arg ? farOf(static_cast<GM_OBJ_WORK*>(arg)) : nullptr;
  const GM_CAMERA* cam = gmCameraGet(far ? far->camera.index : kFarCameraIndex);
  GM_PFX_MANAGER* pfx = gmPfxManager();
  if (!cam || !pfx || !obj) return;
  QX_MATRIX world;
  const KY_MATRIX* base = kyMatrixCurrent();
  // With a motion pose the node is taken where the animation has moved it; without one the
  // object's own node placement is used. Elements 12 to 14 of the resulting matrix are its world
  // position.
  if (motion && motion->finalPose) {
    qxObjectCalcNodeMatrixTRS(&world, obj, 0, motion->finalPose, base);
  } else {
    qxObjectCalcNodeMatrix(&world, obj, 0, base);
  }
  const QX_VECTOR at{world.m[12], world.m[13], world.m[14]};
  QX_VECTOR screen;
  gmWorldToScreen(reinterpret_cast<const QX_MATRIX*>(&cam->projection), reinterpret_cast<const QX_MATRIX*>(&cam->view),
                  &screen, &at);
  gm::CPfxParam p;
  // The current parameters are read first and written back whole, so that only the centre changes
  // and the other effect settings survive.
  gmPfxGetParams(&p, pfx);
  p.godrayCentreX = screen.x;
  p.godrayCentreY = screen.y;
  gmPfxSetParams(pfx, p);
}

void gmMapFarCaptureBindCb(void*) {
  if (!kyScreenCopy.made) return;
  // Sorted draws still waiting are flushed before the target changes, or they would land in the
  // screen copy instead of the target they were meant for.
  kyDrawSortedFlush();
  static const KY_COLOR_BYTES kOpaqueBlack{0, 0, 0, 255};
  kyRenderSetTarget(kyScreenCopyCurrent(), PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, &kOpaqueBlack, 1.0f, 0);
  gmScreenCopyBind();
}
