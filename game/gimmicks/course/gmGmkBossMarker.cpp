/*
 * Steers, stops or signals a boss from placed objects whose own draw and move callbacks are
 * cleared. A path marker looks for the boss body on each run of its callback, acts once the body
 * is in reach and then retires. The trigger line compares its x with the lead player's and retires
 * once a boss has taken the bit. The position marker has no callback and just holds values for
 * gmGmkBossMarkerRead. Bosses are looked up anew each time, so a marker may exist before its boss.
 */
#include "game/gimmicks/course/gmGmkBossMarker.h"

#include <cmath>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kMarkerHoldOutOfView = 0x1, kMarkerStop = 0x2;
constexpr float kMarkerReach = 64.0f;
constexpr int16_t kMarkerViewMargin = 96;

GM_OBJ_WORK* markerMake(GM_EVT_REC* rec, float x, float y) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->draw = nullptr;
  o->move = nullptr;
  return o;
}

// The marker's work is done: released and never placed again.
void markerDone(GM_OBJ_WORK* o) {
  o->flags |= kGmObjKill;
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
  o->main2 = nullptr;
}

// Steers the body toward the marker's target; false while the body is held
// out of view.
bool markerSteer(GM_OBJ_WORK* o, GM_OBJ_WORK* body, const GM_EVT_REC* rec) {
  // Byte 8 is the speed in tenths: 25 gives 2.5.
  const float s = float(rec ? rec->param[2] : 0) / 10.0f;
  if (rec && (rec->flags & kMarkerHoldOutOfView)) {
    GM_PLY_WORK* lead = gmPlyOfSlot(0);
    // y grows downward, so this holds for a body level with or above the lead, or when there is no
    // lead. Returning false keeps the marker alive, and it tries again on its next run.
    const bool notBelow = !lead || body->pos.y <= lead->obj.pos.y;
    if (notBelow && gmViewIsOutside(body->pos.x, body->pos.y, kMarkerViewMargin, 0, 0, 0, 0)) {
      body->speed.x = 0.0f;
      body->speed.y = 0.0f;
      return false;
    }
  }
  // Bytes 6 and 7 are signed steps of 64 from the marker: 0xFE is -2, a target 128 to the left.
  const float tx = o->pos.x + 64.0f * float(int8_t(rec ? rec->param[0] : 0));
  const float ty = o->pos.y + 64.0f * float(int8_t(rec ? rec->param[1] : 0));
  const float dx = tx - body->pos.x, dy = ty - body->pos.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Scales the direction to length s: dx 30, dy 40 and s 2.5 give (1.5, 2.0). A body already on
  // the target gets zero instead of a division by zero.
  body->speed.x = len > 0.0f ? dx / len * s : 0.0f;
  body->speed.y = len > 0.0f ? dy / len * s : 0.0f;
  body->speed.z = 0.0f;
  return true;
}

}  // namespace

bool gmGmkBossPathMarkerNear(float dx, float dy) {
  // The distance cuts the square's corners: (48, 48) passes both axis tests, but 4608 exceeds
  // 4096.
  return std::fabs(dx) <= kMarkerReach && std::fabs(dy) <= kMarkerReach && dx * dx + dy * dy <= 4096.0f;
}

void gmGmkBossPathMarkerMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmGmkFind(kGmObjKindEnemy, kGmGmkBossBodyType);
  if (!body || !gmGmkBossPathMarkerNear(body->pos.x - o->pos.x, body->pos.y - o->pos.y)) return;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  if (rec && (rec->flags & kMarkerStop)) {
    body->word[0].i = 1;
    body->speed.x = 0.0f;
    body->speed.y = 0.0f;
  } else if (!markerSteer(o, body, rec)) {
    return;
  }
  markerDone(o);
}

GM_OBJ_WORK* gmGmkBossPathMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = markerMake(rec, x, y);
  if (!o) return nullptr;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  o->main2 = gmGmkBossPathMarkerMain;
  return o;
}

GM_OBJ_WORK* gmGmkBossMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = markerMake(rec, x, y);
  if (o) o->dispFlags &= ~kGmDispHidden;
  return o;
}

GM_OBJ_WORK* gmGmkBossTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_OBJ_WORK* o = gmGmkBossMarkerCreate(rec, x, y, extra);
  if (o) o->main2 = gmGmkBossTriggerMain;
  return o;
}

int32_t gmGmkBossTriggerSignal() {
  GM_OBJ_WORK* boss = gmGmkFind(kGmObjKindEnemy, kGmGmkBossFinalType);
  if (!boss) return 0;
  gmGmkHookBossFinalSetFlags(boss, kGmGmkBossTriggerBit);
  return 1;
}

void gmGmkBossTriggerMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead || o->pos.x > lead->obj.pos.x) return;
  // Without a boss the line stays and signals again on its next run.
  if (gmGmkBossTriggerSignal()) o->flags |= kGmObjKill;
}

bool gmGmkBossMarkerRead(GM_GMK_BOSS_MARKER_INFO* out) {
  GM_OBJ_WORK* m = gmGmkFind(kGmObjKindOther, kGmGmkBossMarkerType);
  const GM_EVT_REC* rec = m ? gmStageObj(m)->rec : nullptr;
  if (!rec || !out) return false;
  out->x = m->pos.x;
  out->y = m->pos.y;
  // Multiplies before dividing, and the division truncates: bytes 20 and -4 give 16 * 8 / 64 = 2.
  out->count = (int32_t(rec->param[2]) + int32_t(int8_t(rec->param[0]))) * 8 / 64;
  return true;
}
