// The final boss's parts as they stand until their own behaviour lands: each
// keeps the fields the controller writes and reads, writes every event it is
// posted to the call log ("gmBossFinal <key> event <e>"), and otherwise does
// nothing. A ring's segments are plain effect objects that follow the ring
// and carry their segment code; the shield and the streak log their calls.
#include <cstdio>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmStageObj.h"
#include "platform/plCallLog.h"

namespace {

constexpr uint32_t kFinalPartObjFlags = kGmObjNoCull;
constexpr uint32_t kFinalPartMoveFlags = 0x2100;  // no map, no move callback

void finalPartBase(GM_OBJ_WORK* o) {
  if (!o) return;
  o->flags |= kFinalPartObjFlags;
  o->moveFlags |= kFinalPartMoveFlags;
  o->word[0].u = 0;
}

template <typename T>
GM_OBJ_WORK* finalPartNew(T* part, GM_EVT_REC* rec, float x, float y, int32_t extra, bool early) {
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(extra));
  if (!obj) {
    delete part;
    return nullptr;
  }
  if (early && obj->task && obj->task->task) kyTaskSetPriority(obj->task->task, kGmBossFinalPriority);
  return obj;
}

}  // namespace

namespace gm::boss {

void CFinalPart::Release() {
  if (controller) controller->parts.Erase(id);
  controller = nullptr;
}

void CFinalPart::OnEvent(int32_t e) {
  char b[48];
  std::snprintf(b, sizeof b, "gmBossFinal %d event %d", int(id), int(e));
  plCallLog(b);
}

void CFinalFigure::Init() {
  finalPartBase(object);
  eventsOn = true;
}

void CFinalCore::Init() {
  finalPartBase(object);
  eventsOn = true;
}

void CFinalBody::Init() {
  finalPartBase(object);
  eventsOn = true;
  if (object) object->cue = gsSndCueAlloc();
}

void CFinalBody::Release() {
  if (object && object->cue) {
    gsSndCueFree(object->cue);
    object->cue = nullptr;
  }
  CFinalPart::Release();
}

// Ring 5 lies in the front lane, rings 4 and 6 in the back one: a rider
// takes the ring's lane.
void CFinalRing::Init() {
  finalPartBase(object);
  eventsOn = true;
  if (!object) return;
  object->prevPos = object->pos;
  object->flags = id == kFinalKeyRing5 ? (object->flags | kGmObjLayer1) : (object->flags & ~kGmObjLayer1);
}

void CFinalRing::Release() {
  for (int32_t i = 0; i < segmentCount; ++i) {
    if (GM_OBJ_WORK* s = SegmentObject(i)) s->flags |= kGmObjKill;
    segments[i] = GM_OBJ_HANDLE{};
  }
  segmentCount = 0;
  CFinalPart::Release();
}

void CFinalRing::Build(float r, int32_t count, int32_t layer) {
  radius = r;
  if (count < 0) count = 0;
  if (count > kGmBossFinalMaxSegments) count = kGmBossFinalMaxSegments;
  const uint32_t handle = controller && controller->handle >= 0 ? uint32_t(controller->handle) : 0u;
  const uint32_t ring = uint32_t(id - kFinalKeyRing4) & 0xFF;
  segmentCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), object);
    GM_OBJ_WORK* s = e ? &e->obj : nullptr;
    if (s) {
      s->flags |= kGmObjNoCull;
      s->flags = layer ? (s->flags | kGmObjLayer1) : (s->flags & ~kGmObjLayer1);
      s->dispFlags |= kGmDispHidden;
      s->owner.id = (handle << 16) + (ring << 8) + uint32_t(i);
    }
    segments[i] = gmObjHandle(s);
    segmentCount = i + 1;
  }
}

GM_OBJ_WORK* CFinalRing::SegmentObject(int32_t i) const {
  return i >= 0 && i < segmentCount ? gmObjGet(segments[i]) : nullptr;
}

}  // namespace gm::boss

GM_OBJ_WORK* gmBossFinalFigureCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalFigure(), rec, x, y, extra, false);
}
GM_OBJ_WORK* gmBossFinalCoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalCore(), rec, x, y, extra, false);
}
GM_OBJ_WORK* gmBossFinalBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalBody(), rec, x, y, extra, true);
}
GM_OBJ_WORK* gmBossFinalRingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalRing(extra), rec, x, y, extra, true);
}

void gmBossFinalShieldOn(gm::boss::CFinalCore* core) {
  if (core) plCallLog("gmBossFinalShieldOn");
}

void gmBossFinalStreak(const GM_VEC3& point) {
  char b[80];
  std::snprintf(b, sizeof b, "gmBossFinalStreak %g %g %g", double(point.x), double(point.y), double(point.z));
  plCallLog(b);
}
