/*
 * The bumper has one active hit box, and its handler gmGmkBobbinHit does the whole bounce. The
 * handler narrows the square box to a circle by a distance check, then sends the toucher off along
 * the line from the centre, each axis scaled by its own record byte. A hit also starts motion 1
 * and puts bobbinMotionWait into main2, which returns to motion 0 once that has ended. In special
 * stages the bumper also carries a small solid, sits at another depth and gives no score.
 */
#include "game/gimmicks/casino/gmGmkBobbin.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kBobbinMotionSlot = kGmSlotGmkBobbin + 2;
constexpr int32_t kBobbinMatSlot = kGmSlotGmkBobbin + 3;
constexpr float kBobbinReach2 = 784.0f;  // 28 units
constexpr float kBobbinBounce = 6.0f;
constexpr float kBobbinMinSpeed = 0.0625f;
constexpr uint16_t kBobbinEnemyType = 338;
constexpr int32_t kBobbinEffect = 19;
constexpr int32_t kBobbinScore = 10;

struct GM_GMK_BOBBIN {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

bool bobbinSpecial() { return (gmGameFlags & kGmGfSpecial) != 0; }

// Without a model or motion there is no end to wait for, so the bumper returns to rest on the
// first call.
void bobbinMotionWait(GM_OBJ_WORK* o) {
  if (!(o->dispFlags & kGmDispEnded) && o->model && o->model->motion) return;
  gmGmkSetMotion(o, 0, false);
  o->main2 = gmObjNop;
}

// The byte is a signed percentage added to 100: 0 gives 1.0, 50 gives 1.5 and 0x9C (-100) gives 0.
// Lower values stop at 0, so the bounce cannot turn inwards.
float bobbinScale(uint8_t b) { return std::max((int8_t(b) + 100) * 0.01f, 0.0f); }

}  // namespace

GM_OBJ_WORK* gmGmkBobbinCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000u | kGmDispLoop;
  GM_GMK_BOBBIN* w = gmGmkCreate<GM_GMK_BOBBIN>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_STAGE_OBJ_WORK* so = &w->so;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBobbinModelSlot, &count);
  if (gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kBobbinMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
    if (GM_RES_SLOT* slot = gmResSlot(kBobbinMatSlot)) {
      gmModelLoadTexAnim(nullptr, o->model, 0, slot, nullptr, 0, 64, 16);
    }
    gmGmkSetMotion(o, 0, false);
  }
  GM_HIT_BOX& b = so->box[2];
  gmHitBoxSet(&b, -24, -24, 24, 24, -500, 500);
  b.flags |= kGmHitActive | kGmHitOnce;
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.group = 2;
  b.hitGroups = 0x2;
  b.onAttack = nullptr;
  b.onDefence = gmGmkBobbinHit;
  if (bobbinSpecial()) {
    GM_SOLID& s = so->solid;
    s.owner = o;
    s.flags |= kGmSolidNoOwnerAngle;
    s.width = 16;
    s.height = 16;
    s.boxLeft = -8;
    s.boxTop = -8;
    s.attribute = 2;
    gmGmkSolidBlock(&s);
  }
  o->pos.z = bobbinSpecial() ? (gmDepthEntry(2) + gmDepthEntry(28)) / 2.0f : gmDepthEntry(2);
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->move = nullptr;
  o->draw = gmGmkDefaultDraw;
  o->main2 = gmObjNop;
  return o;
}

void gmGmkBobbinHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !own->owner || !other || !other->owner) return;
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* t = other->owner;
  const float dx = t->prevPos.x - o->pos.x;
  const float dy = t->prevPos.y - 3.0f - o->pos.y;
  const float d2 = dx * dx + dy * dy;
  // The corners of the 48 by 48 box lie about 34 from its centre, beyond the reach of 28. A
  // toucher out there gets no bounce, and the once flag stays off until a hit that counts sets it
  // again.
  if (d2 > kBobbinReach2) {
    own->flags &= ~kGmHitOnce;
    return;
  }
  own->flags |= kGmHitOnce;
  // A toucher exactly at the centre has no direction, so it is sent to the right; this also avoids
  // a division by zero.
  float nx = 1.0f, ny = 0.0f;
  if (d2 > 0.0f) {
    const float len = std::sqrt(d2);
    nx = dx / len;
    ny = dy / len;
  }
  t->angle[2] = 0;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  float vx = nx * kBobbinBounce * bobbinScale(rec ? rec->param[0] : 0);
  float vy = ny * kBobbinBounce * bobbinScale(rec ? rec->param[1] : 0);
  if (t->kind == kGmObjKindPlayer) {
    GM_PLY_WORK* p = gmPlyWork(t);
    gmGmkPly().catchBounce(p, vx, vy, 5, rec ? (rec->flags & 0x1) : 0, 0.0f);
    if (!bobbinSpecial()) gmGmkPly().addScore(kBobbinScore, p, o->pos.x, o->pos.y);
  } else if (t->kind == kGmObjKindEnemy && gmGmkType(t) == kBobbinEnemyType) {
    if (std::fabs(vx) < kBobbinMinSpeed) {
      vx = kBobbinMinSpeed;
    } else if (std::fabs(vy) < kBobbinMinSpeed) {
      vy = kBobbinMinSpeed;
    }
    t->speed.x = vx;
    t->speed.y = vy;
    t->accel.x = t->accel.y = 0.0f;
  }
  gmObjSetTexAnim(o, 0);
  // bobbinMotionWait takes the ended flag as the end of motion 1, so the flag is cleared before
  // that motion starts.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSetMotion(o, 1, false);
  o->main2 = bobbinMotionWait;
  gsSndPlayCue(nullptr, "Casino1", 0);
  if (GM_EFF_WORK* e = gmEffSpawn(kBobbinEffect, o)) {
    e->obj.pos = GM_VEC3{t->pos.x, t->pos.y, gmDepthEntry(3)};
    // 10430.378 is 65536 / (2 pi), which turns radians into angle units. A bounce straight up has
    // the arctangent -pi / 2, which becomes 0x4000, and the subtraction brings it to about 0:
    // angle 0 is upwards.
    e->obj.angle[2] = uint16_t(-int32_t(qxAtan2(vy, vx) * -10430.378f) - 0x4000);
  }
  gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
}
