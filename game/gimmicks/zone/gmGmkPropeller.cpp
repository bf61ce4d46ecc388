#include "game/gimmicks/zone/gmGmkPropeller.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kPropellerDepth = -57.6f;
constexpr float kPropellerEarAbove = 50.0f;
constexpr float kPropellerEffectRise = 36.0f;
constexpr int32_t kPropellerEffectRow = 3;
constexpr int32_t kPropellerRideState = 144;
// Second player flag words: taken along by the partner; co-op linked; the
// mark a linked touch leaves on the other player.
constexpr uint32_t kPropellerTakeAlong = 0x4;
constexpr uint32_t kPropellerLinked = 0x400;
constexpr uint32_t kPropellerLinkedTouch = 0x40000;
constexpr int kPropellerPartnerStages = 28;

uint16_t propellerFlags(const GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(const_cast<GM_OBJ_WORK*>(o))->rec;
  return rec ? rec->flags : 0;
}

const GM_HIT_BOX& propellerColumn(GM_OBJ_WORK* o) { return gmStageObj(o)->box[2]; }
float propellerTop(GM_OBJ_WORK* o) { return o->pos.y + float(propellerColumn(o).yMin); }

void propellerVolume(GM_OBJ_WORK* o) {
  GS_SND_CUE* cue = o->cue;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!cue || !lead) return;
  cue->fade.volume = gmGmkPropellerVolumeAt(o, lead->obj.pos);
  gsSndApplyVolume(cue);
}

void propellerRide(GM_OBJ_WORK* o, GM_PLY_WORK* p) {
  const GM_HIT_BOX& b = propellerColumn(o);
  gmGmkPly().propellerRide(p, o, propellerTop(o), o->pos.x + float(b.xMin), o->pos.x + float(b.xMax), o->word[1].f,
                           o->word[2].i, (propellerFlags(o) & kGmGmkPropellerCentre) ? 1 : 0);
}

}  // namespace

int32_t gmGmkPropellerStrength(uint16_t flags) {
  static constexpr int32_t kStrength[4] = {25, 30, 40, 50};
  return kStrength[(flags >> 3) & 3];
}

float gmGmkPropellerVolumeAt(const GM_OBJ_WORK* o, const GM_VEC3& lead) {
  const float dx = o->pos.x - lead.x;
  const float dy = (o->pos.y - kPropellerEarAbove) - lead.y;
  const float dz = o->pos.z - lead.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return std::clamp(1.0f - d / kGmGmkPropellerHearing, 0.0f, 1.0f);
}

GM_OBJ_WORK* gmGmkPropellerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400004;
  GM_GMK_PROPELLER* w = gmGmkCreate<GM_GMK_PROPELLER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const uint16_t flags = rec ? rec->flags : 0;
  const int8_t p6 = rec ? int8_t(rec->param[0]) : 0, p7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p8 = rec ? rec->param[2] : 0, p9 = rec ? rec->param[3] : 0;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPropellerModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkPropellerMotionSlot);
    gmGmkSetMotion(o, 0, true);
    m->motionSpeed[0] = std::max(float(p9) / 64.0f, 1.0f);
    gmGmkBindSlotMatAnims(m, kGmGmkPropellerMatSlot);
    gmGmkSelectMatAnim(m, 0);
  }
  o->pos.z = kPropellerDepth;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, int16_t(2 * p6), int16_t(2 * p7), int16_t(2 * (p6 + p8)), int16_t(2 * (p7 + p9)), -500, 500);
  gmGmkTouchBox(&b, 0, 0, gmGmkPropellerLift, gmGmkPropellerAccept);
  o->word[1].f = (flags & kGmGmkPropellerReverse) ? -1.0f : 1.0f;
  o->word[2].i = gmGmkPropellerStrength(flags);
  o->main2 = propellerVolume;
  for (int32_t column : {30, 31}) {
    if (GM_EFF_WORK* e = gmEffSpawnZone(column, o, kPropellerEffectRow)) gmEffAddOffset(e, 0.0f, -kPropellerEffectRise, 0.0f);
  }
  gmObjSoundRenew(o);
  if (o->cue) gsSndPlayCue(o->cue, "Propeller01", 0);
  propellerVolume(o);
  return o;
}

int gmGmkPropellerAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return 0;
  if (po->moveFlags & kGmMoveGround) return 0;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (gmObjGet(p->holder) == o) return 0;
  // A rider of a higher column stays on it unless this one takes anyone.
  return (propellerFlags(o) & kGmGmkPropellerAnyHeight) || p->state != kPropellerRideState ||
         !(propellerTop(o) > p->reaction[0]);
}

void gmGmkPropellerLift(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* q = gmPlyWork(po);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_PLY_WORK* r = nullptr;
  if (q != lead) {
    r = lead;
  } else if (gmStageNo < kPropellerPartnerStages) {
    r = gmPlyOfSlot(1);
  }
  if (q->mode & kPropellerLinked) {
    if (r) r->mode |= kPropellerLinkedTouch;
    return;
  }
  if ((q->mode & kPropellerTakeAlong) && r && (r->mode & kPropellerTakeAlong) && !(r->mode & kPropellerLinked)) {
    r->obj.pos.x = q->obj.pos.x;
    propellerRide(o, r);
  }
  propellerRide(o, q);
}
