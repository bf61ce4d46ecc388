/*
 * Runs one floating object as a small state machine held in function pointers. balFloat steers its
 * height by the water level, while balMain runs the current modeStep, the spring motion and the
 * model's local matrix. From gmGmkBalanceTilt a tip leads back to tilting, but a homing hit starts
 * a flip that ends for good as a spring pad. balSetPlatform and balSetSpring rewire the solid and
 * hit boxes 0 and 2 for their pose. gmGmkBalanceBuild has to fill the shared profile before a flip
 * ends, since the pad takes its height and angle tables from there.
 */
#include "game/gimmicks/zone/gmGmkBalance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_PROFILE gmGmkBalanceProfile;

namespace {

using BAL = GM_GMK_BALANCE;

constexpr uint32_t kBalHomingTarget = 0x2000;
constexpr uint32_t kBalNoRideCarry = 0x4000;
constexpr uint32_t kBalNoHoming = 0x8000;
constexpr uint16_t kBalPairSize[1][2] = {{72, 32}};

GM_OBJ_WORK* bObj(BAL* w) { return &w->so.obj; }

void balSplashStart(BAL* w, float dy) {
  // A handle that still resolves means the splash is running, so the tilt step can call this each
  // frame and keep a single effect.
  if (gmObjGet(w->splash)) return;
  GM_EFF_WORK* e = gmEffSpawnZone(38, bObj(w), 0);
  if (!e) return;
  gmEffSetOffset(e, 0.0f, dy, 0.0f);
  w->splash = gmObjHandle(&e->obj);
}

void balSplashStop(BAL* w) {
  if (GM_OBJ_WORK* e = gmObjGet(w->splash)) gmObjEffectStop(e);
  w->splash = {};
}

void balIdle(BAL* w) {
  gmGmkSetMotion(bObj(w), 0, false);
  w->motionStep = nullptr;
}

void balSpringMotionStep(BAL* w) {
  if (bObj(w)->dispFlags & 0x8u) balIdle(w);
}

// Makes a box that only receives: no attack mask, no attack callback, strength 0. The z range
// stays as it was, and setting the active flag brings back a box that a tip or flip had switched
// off.
void balBox(GM_HIT_BOX& b, uint16_t guard, int16_t resistance, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
            GM_HIT_FUNC onDefence) {
  gmHitBoxSet(&b, x1, y1, x2, y2, b.zMin, b.zMax);
  b.attackMask = 0;
  b.guardMask = guard;
  b.strength = 0;
  b.resistance = resistance;
  b.onDefence = onDefence;
  b.onAttack = nullptr;
  b.flags |= kGmHitActive;
}

void balSpring(GM_HIT_BOX* self, GM_HIT_BOX* other);
void balHomingHit(GM_HIT_BOX* self, GM_HIT_BOX* other);

// Sets the level pose, at creation and again after a tip. Y grows downward, so box 2 takes homing
// hits on the body from 0 to 24 and box 0 is a spring on the underside from 25 to 36.
void balSetPlatform(BAL* w) {
  GM_OBJ_WORK* o = bObj(w);
  o->moveFlags &= ~kGmMoveNoMap;
  GM_SOLID& s = w->so.solid;
  s.flags |= kGmSolidTurned;
  s.owner = o;
  s.width = 68;
  s.height = 25;
  s.boxLeft = -34;
  s.boxTop = -10;
  // balMain also reads null heights as its sign to lend the solid each frame.
  s.heights = nullptr;
  s.angles = nullptr;
  o->mapBox[0] = -8;
  o->mapBox[1] = -4;
  o->mapBox[2] = 8;
  o->mapBox[3] = 4;
  balBox(w->so.box[2], 0xFFFD, 1, -32, 0, 32, 24, balHomingHit);
  balBox(w->so.box[0], 0xFFFE, 0, -26, 25, 26, 36, balSpring);
  w->so.stageFlags &= ~kBalNoHoming;
  w->modeStep = gmGmkBalanceTilt;
}

void balSetSpring(BAL* w) {
  GM_OBJ_WORK* o = bObj(w);
  o->moveFlags &= ~kGmMoveNoMap;
  o->mapBox[0] = -26;
  o->mapBox[1] = 5;
  o->mapBox[2] = 26;
  o->mapBox[3] = 16;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 72;
  s.height = 32;
  s.boxLeft = -36;
  s.boxTop = -22;
  s.heights = gmGmkBalanceProfile.heights;
  s.angles = gmGmkBalanceProfile.angles;
  s.flags = (s.flags | kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed) & ~kGmSolidTurned;
  GM_HIT_BOX& b = w->so.box[2];
  balBox(b, 0xFFFE, 0, -26, -16, 26, -5, balSpring);
  b.accept = gmGmkAcceptPlayer;
  gmGmkBoxOff(o, 0);
  w->so.stageFlags &= ~kBalNoHoming;
  // With no mode step and box 2 now calling balSpring, nothing leads back to tilting.
  w->modeStep = nullptr;
  balSplashStop(w);
  if (GM_EFF_WORK* e = gmEffSpawnZone(39, o, 0)) {
    gmEffSetOffset(e, 0.0f, -10.0f, 0.0f);
    e->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  }
  gsSndPlayCue(nullptr, "Bl_land02", 0);
}

void balTip(BAL* w) {
  w->so.stageFlags |= kBalNoHoming;
  gmGmkBoxOff(bObj(w), 2);
  gmGmkBoxOff(bObj(w), 0);
  // balMain stops lending a solid without an owner, so it is gone during the tip; balSetPlatform
  // puts the owner back.
  w->so.solid.owner = nullptr;
  w->modeStep = gmGmkBalanceTipStep;
  w->tipSpeed = -2048;
  w->tipAccel = 128;
}

void balFlip(BAL* w, bool mirrored) {
  w->so.stageFlags |= kBalNoHoming;
  gmGmkBoxOff(bObj(w), 2);
  gmGmkBoxOff(bObj(w), 0);
  w->modeStep = gmGmkBalanceFlipStep;
  // Speed and acceleration start with opposite signs, so the turn slows at first. The player's
  // mirror flag picks the direction.
  w->flipSpeed = mirrored ? 2048 : -2048;
  w->flipAccel = mirrored ? -112 : 112;
  balSplashStart(w, 10.0f);
}

void balHomingHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!self->owner || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = reinterpret_cast<GM_PLY_WORK*>(other->owner);
  if (p->state != 19) return;
  gmGmkPly().rebound(p);
  if (p->slot <= 1) gmGmkRumble(p->slot, kGmGmkRumbleStrength, 30.0f);
  balFlip(gmGmkWork<BAL>(self->owner), (p->obj.dispFlags & kGmDispMirrorX) != 0);
}

// Serves both the underside of the level platform and the face of the finished pad; angle[2] at
// the moment of contact decides the direction. Without a record the power, lock and flag are all
// 0.
void balSpring(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!self->owner || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  BAL* w = gmGmkWork<BAL>(self->owner);
  GM_OBJ_WORK* o = bObj(w);
  GM_PLY_WORK* p = reinterpret_cast<GM_PLY_WORK*>(other->owner);
  gmGmkSetMotion(o, 1, false);
  w->motionStep = balSpringMotionStep;
  const GM_EVT_REC* rec = w->so.rec;
  float vx = 0.0f, vy = 0.0f;
  gmGmkBalanceSpringSpeed(rec ? int8_t(rec->param[0]) : 0, o->angle[2], &vx, &vy);
  const int8_t lock = rec ? int8_t(rec->param[1]) : 0;
  gmGmkPly().springLaunch(p, vx, vy, (rec && (rec->flags & 0x1)) ? 1 : 0, float(lock < 0 ? 0 : lock), -1, 0);
  gmEffSpawnOn80(o, float(self->xMin + self->xMax) / 2.0f, float(self->yMin + self->yMax) / 2.0f, 0.0f);
}

// The main callback: the placed object's own, then the float on the water.
void balFloat(GM_OBJ_WORK* o) {
  gmStageObjMain(o);
  // Without water there is nothing to float on: the platform stays.
  if (gmWaterLevel == 0xFFFF) {
    o->speed.y = 0.0f;
    return;
  }
  const float w = float(gmWaterLevel) - 10.0f;
  // The whole gap becomes the speed: with the water at 500 the goal is 490, so a platform at 480
  // gets 10.
  o->speed.y = std::fabs(o->pos.y - w) <= 1.1920929e-7f ? 0.0f : w - o->pos.y;
}

void balMain(GM_OBJ_WORK* o) {
  BAL* w = gmGmkWork<BAL>(o);
  if (w->modeStep) w->modeStep(w);
  if (w->motionStep) w->motionStep(w);
  if (w->so.solid.owner && !w->so.solid.heights) gmGmkSolidLend(o);
  if (!o->model) return;
  const float s = gmObjSys.axisScale[1] != 0.0f ? gmObjSys.axisScale[1] : 1.0f;
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  // The two opposite shifts put the turning centre 10 units off the model's origin. Dividing by
  // the y scale allows for a scaled axis, and a scale of 0 counts as 1 to keep the division valid.
  qxMatrixTranslate(&m, &m, 0.0f, -10.0f / s, 0.0f);
  qxMatrixRotateZXY(&m, &m, QX_ANGLE(-o->angle[0]), 0, QX_ANGLE(-o->angle[2]));
  qxMatrixTranslate(&m, &m, 0.0f, 10.0f / s, 0.0f);
  std::memcpy(&o->model->localMatrix, &m, sizeof m);
}

}  // namespace

// The byte counts half steps and is clamped to a power of 0 to 7, giving strengths from 7.5 to 18.
// A byte of 4 means power 2 and strength 10.5. At angle 0 the launch points straight down, at
// 0x8000 straight up.
void gmGmkBalanceSpringSpeed(int8_t p6, uint16_t a, float* vx, float* vy) {
  float power = float(p6) * 0.5f;
  power = power < 0.0f ? 0.0f : power > 7.0f ? 7.0f : power;
  const float strength = power * 1.5f + 7.5f;
  const uint16_t d = uint16_t(a + 0x8000);
  *vx = qxSinAngle(d) * strength;
  *vy = -qxCosAngle(d) * strength;
}

void gmGmkBalanceTilt(GM_GMK_BALANCE* w) {
  GM_OBJ_WORK* o = bObj(w);
  GM_OBJ_WORK* r = gmObjGet(w->so.solid.rider);
  if (r && r->kind == kGmObjKindPlayer && r->rideOn == o->handle) {
    if (r->moveFlags & 0x2u) {
      balTip(w);
      return;
    }
    GM_PLY_WORK* p = reinterpret_cast<GM_PLY_WORK*>(r);
    GM_PLY_WORK* other = gmPlyOtherPlayer(p);
    if (other && other->obj.rideOn == o->handle) {
      // Two riders tip the platform unless record flag 0x2 is set; then it only levels out.
      if (!(w->so.rec && (w->so.rec->flags & 0x2))) {
        balTip(w);
        return;
      }
      w->target = 0;
    } else {
      o->drawOffset.y = 1.0f;
      const float dx = r->pos.x - o->pos.x, dy = r->pos.y - (o->pos.y + 10.0f);
      const uint16_t na = uint16_t(-o->angle[2]);
      // Turns the rider's offset into the platform's own axes, so u is the distance along the
      // tilted surface.
      const float u = dx * qxCosAngle(na) - dy * qxSinAngle(na);
      // The lever comes in whole steps of about 10 degrees. With mapBox[2] at 6 the span is 10, so
      // a rider 25 from the centre gives t = 2 and a target of 3640.
      const int32_t span = (int32_t(r->mapBox[2]) + 34) / 4;
      // A rider whose collision box reaches no width gives no lever.
      const int32_t t = span ? int32_t(int16_t(int32_t(u / float(span)))) : 0;
      w->target = t * 1820;
      const float k = float(std::abs(t));
      // Pushes the rider along the current slope, harder the further out he stands; at t = 0 there
      // is no push.
      r->rideDisp.x = qxSinAngle(uint16_t(w->tilt)) * k;
      r->rideDisp.y = qxCosAngle(uint16_t(w->tilt)) * k;
    }
  } else {
    o->drawOffset.y = 0.0f;
    w->target = 0;
  }
  if (w->tilt != w->target) {
    const int32_t d = w->tilt - w->target;
    int32_t step = d / 4;
    // Closes a quarter of the gap per frame but at least 182, about one degree, since a quarter of
    // a small gap would shrink to nothing. The clamp below stops it from passing the target.
    if (std::abs(step) < 182) step = d < 0 ? -182 : 182;
    const int32_t next = w->tilt - step;
    w->tilt = (d > 0 ? next < w->target : next > w->target) ? w->target : next;
    o->angle[2] = uint16_t(w->tilt);
    balSplashStart(w, 10.0f);
  } else {
    balSplashStop(w);
  }
}

void gmGmkBalanceTipStep(GM_GMK_BALANCE* w) {
  GM_OBJ_WORK* o = bObj(w);
  const int32_t a = std::abs(w->tipAccel);
  // From angle 0 the first step is -2176, then the speed gains 128 a frame. The angle falls to
  // 45952 and swings back by equal steps, landing on exactly 0 after 35 frames. The end test needs
  // that exact 0, so starting speed and acceleration must be changed together.
  w->tipSpeed += o->angle[0] < 32769 ? -a : a;
  o->angle[0] = uint16_t(o->angle[0] + w->tipSpeed);
  if (o->angle[0] != 0) return;
  balSetPlatform(w);
  balSplashStop(w);
}

void gmGmkBalanceFlipStep(GM_GMK_BALANCE* w) {
  GM_OBJ_WORK* o = bObj(w);
  const int32_t b = std::abs(int32_t(int16_t(uint16_t(o->angle[2] - 0x8000))));
  // b is the distance to upside down. Within a quarter turn of it the acceleration changes sign to
  // follow the speed, so the flip cannot fall back. From angle 0 the speed drops to 592 in 13
  // frames, then rises to 2048, which exceeds the remaining 496 and snaps the angle to 0x8000.
  if ((w->flipAccel < 0) != (w->flipSpeed < 0) && b < 0x4000) w->flipAccel = -w->flipAccel;
  w->flipSpeed += w->flipAccel;
  o->angle[2] = uint16_t(o->angle[2] + w->flipSpeed);
  if (std::abs(w->flipSpeed) > b) {
    o->angle[2] = 0x8000;
    balSetSpring(w);
  }
}

void gmGmkBalanceBuild() {
  gmModelSetRegisterSlot(kGmGmkBalanceModelSlot, 3);
  gmGmkProfilesFromSlot(kGmGmkBalanceColSlot, &gmGmkBalanceProfile, kBalPairSize, 1);
}

void gmGmkBalanceRelease() {
  gmModelSetReleaseSlot(kGmGmkBalanceModelSlot);
  gmGmkBalanceProfile = GM_GMK_PROFILE{};
}

GM_OBJ_WORK* gmGmkBalanceCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.objSet = kGmObjNoCull;
  c.moveSet = 0;
  c.dispSet = 0x1400100;
  BAL* w = gmGmkCreate<BAL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = bObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBalanceModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, 4);
  GM_RES_SLOT* motions = gmResSlot(kGmGmkBalanceMotionSlot);
  if (m && motions && motions->data) gmModelLoadMotion(nullptr, m, 0, 1, motions, nullptr, 0, 64, 16);
  o->pos.z = gmDepthEntry(4);
  w->so.stageFlags |= kBalNoRideCarry | kBalHomingTarget;
  if (m) {
    QX_MATRIX id;
    qxMatrixIdentity(&id);
    std::memcpy(&m->localMatrix, &id, sizeof id);
  }
  o->main = balFloat;
  o->main2 = balMain;
  // Pose and idle motion come last, because balIdle sets a motion on the model attached and loaded
  // above.
  balSetPlatform(w);
  balIdle(w);
  return o;
}
