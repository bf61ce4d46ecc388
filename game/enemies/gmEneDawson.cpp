/*
 * Runs three related objects: a Dawson that can be ridden and shoots at players ahead, a smaller
 * satellite that circles its parent and can be thrown, and a part fixed to a node of either.
 * dawsonMain calls the current state function, then moves the solid surface and does the work
 * shared by a range of state numbers: 1 to 5 stop at a target, 6 and up advance the orbit. Other
 * code steers them through gmEneDawsonSetSlide, gmEneDawsonThrow and gmEneSetState9. Creating a
 * satellite sets neither its parent, its orbit values nor its start timer, so these are left to
 * the caller.
 */
#include "game/enemies/gmEneDawson.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr uint32_t kDawsonHoldStill = kGmMoveNoMoveCb;
constexpr uint32_t kDawsonNoLockOn = 0x8000;
// Marks the satellite; partMain copies it to the part, which then flashes too.
constexpr uint32_t kDawsonRenderState = 0x8000000;
constexpr float kDawsonFlashRgb[3] = {0.8f, 0.9f, 1.0f};
constexpr float kDawsonSatScale = 0.575f;
// Node-list entries by variant.
constexpr int32_t kDawsonNodes[2][5] = {{0, 8, 17, 16, 22}, {0, 4, 9, 16, 15}};

// Left comes first, as in gmEneSetMotionByFacing.
struct DawsonPair {
  int32_t left, right;
};
// Motion pairs by variant; -1 none.
constexpr DawsonPair kDawsonPairs[2][8] = {
    {{1, 0}, {8, 7}, {10, 9}, {12, 11}, {14, 13}, {-1, -1}, {-1, -1}, {-1, -1}},
    {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {20, 20}, {22, 21}, {24, 23}}};

GM_ENE_DAWSON* daw(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_DAWSON*>(o); }
// Frames a new satellite waits before rejoinEnter.
float& startTimer(GM_OBJ_WORK* o) { return o->word[2].f; }

GM_VEC3 dawsonNode(GM_OBJ_WORK* o, int32_t entry) {
  // The entry is a place in the variant's list, not a node number: entry 1 is node 8 for variant 0
  // and node 4 for variant 1.
  return gmEneNodePos(o, kDawsonNodes[daw(o)->variant ? 1 : 0][entry]);
}

// A pair with a fade step blends from the current motion; without one it
// starts by the facing. A pair of none leaves the motion.
void dawsonPair(GM_OBJ_WORK* o, int32_t pair, float fade, bool loop) {
  const DawsonPair& p = kDawsonPairs[daw(o)->variant ? 1 : 0][pair];
  // Variant 0 has pairs 0 to 4 and variant 1 pairs 5 to 7, so a state entered by the wrong variant
  // keeps its old motion.
  if (p.left < 0) return;
  if (fade > 0.0f) {
    gmEneBlendMotion(o, uint32_t(gmEneFacesLeft(o) ? p.left : p.right), loop);
    if (o->model) o->model->blendStep = fade;
  } else {
    gmEneSetMotionByFacing(uint32_t(p.left), uint32_t(p.right), o);
    if (loop) o->dispFlags |= kGmDispLoop;
  }
}

void dawsonGo(GM_OBJ_WORK* o, int32_t no, GM_OBJ_FUNC fn) {
  // Number and function must change together, because dawsonMain, dawsonSearch and
  // gmEneDawsonThrow decide by the number alone.
  daw(o)->stateNo = no;
  daw(o)->state = fn;
}

void dawsonFlash(GM_OBJ_WORK* o) {
  gmObjSetFlashColor(kDawsonFlashRgb, o, 0.3f, 0.0f, 10000.0f);
}

void waitState(GM_OBJ_WORK* o);
void armedState(GM_OBJ_WORK* o);
void riddenState(GM_OBJ_WORK* o);
void riddenHoldState(GM_OBJ_WORK* o);
void aimState(GM_OBJ_WORK* o);
void fireState(GM_OBJ_WORK* o);
void satStartState(GM_OBJ_WORK* o);
void rejoinState(GM_OBJ_WORK* o);
void orbitState(GM_OBJ_WORK* o);
void thrownState(GM_OBJ_WORK* o);
void releaseState(GM_OBJ_WORK* o);

bool riderIsPlayer(GM_OBJ_WORK* o) {
  const GM_OBJ_WORK* r = gmObjGet(daw(o)->e.so.solid.rider);
  return r && r->kind == kGmObjKindPlayer;
}

void waitEnter(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  dawsonPair(o, 0, 0.0f, false);
  GM_SOLID& s = d->e.so.solid;
  // The surface's offset is a world position, written by dawsonMain. The box spans -32 to 36
  // across and -21 to 13 down from it.
  s.flags |= kGmSolidAbsolute;
  s.boxLeft = -32;
  s.boxTop = -21;
  s.width = 68;
  s.height = 34;
  s.owner = o;
  // Clears whatever slide was set, so gmEneDawsonSetSlide has to come after creation. Without a
  // slide the first step already arms the Dawson.
  d->slideTimer = d->slideStep = 0.0f;
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  d->timer = 0.0f;
  d->targetX = o->pos.x;
  d->targetY = o->pos.y;
  dawsonGo(o, 0, waitState);
}

void armedEnter(GM_OBJ_WORK* o) {
  dawsonPair(o, 0, 0.125f, true);
  // From here on it can be hit, and its speed takes effect.
  o->flags &= ~kGmObjDefeated;
  o->moveFlags &= ~kDawsonHoldStill;
  // Also switches the search box back on after dawsonSearch turned it off for a shot.
  gmEneBoxOn(o, kGmEneBoxSearch, 46, -32, 142, 32);
  dawsonGo(o, 1, armedState);
}

void waitState(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  // The move comes before the test, so a timer of 3 gives 4 moves, the last in the step that arms.
  o->pos.x += d->slideStep;
  d->slideTimer -= 1.0f;
  if (d->slideTimer < 0.0f) armedEnter(o);
}

void armedState(GM_OBJ_WORK* o) {
  // The pause between shots runs down in this state alone; a rider or an aim holds it.
  daw(o)->timer -= 1.0f;
  if (!riderIsPlayer(o)) return;
  dawsonPair(o, 3, 0.125f, false);
  dawsonGo(o, 2, riddenState);
}

void riddenState(GM_OBJ_WORK* o) {
  // The rider is looked at again only once the motion has ended, so a short hop on and off still
  // plays it through.
  if (!gmEneMotionEnded(o)) return;
  if (riderIsPlayer(o)) {
    dawsonPair(o, 4, 0.0f, true);
    dawsonGo(o, 3, riddenHoldState);
  } else {
    armedEnter(o);
  }
}

void riddenHoldState(GM_OBJ_WORK* o) {
  if (!riderIsPlayer(o)) armedEnter(o);
}

void dawsonSearch(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* p = other->owner;
  if (!o || !p || p->kind != kGmObjKindPlayer) return;
  GM_ENE_DAWSON* d = daw(o);
  // Number 1 is the armed state, so a ridden or already aiming Dawson does not shoot.
  if (d->stateNo != 1 || d->timer > 0.0f) return;
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  dawsonPair(o, 1, 0.125f, false);
  dawsonGo(o, 4, aimState);
}

void dawsonFire(GM_OBJ_WORK* o) {
  // The muzzle as last posed; a model never posed fires from its position.
  GM_VEC3 muzzle = dawsonNode(o, 1);
  if (muzzle.x == 0.0f && muzzle.y == 0.0f && muzzle.z == 0.0f) muzzle = o->pos;
  if (GM_EFF_WORK* shot = gmEffSpawnExt(48, o)) {
    GM_OBJ_WORK* s = &shot->obj;
    s->pos = muzzle;
    // The shot must be able to hit and may be removed once out of view.
    s->flags &= ~(kGmObjDefeated | kGmObjNoCull);
    // Cut loose from the Dawson, the shot no longer depends on it.
    s->parent = GM_OBJ_HANDLE{};
    gmEneSetFacesLeft(s, gmEneFacesLeft(o));
    s->viewMargin = 16;
    gmEneShotBoxes(s, 6, 3, -4, -4, 4, 4);
    // The Dawson's own speed is added: moving at -1 and facing left, it fires at -3.
    s->speed.x = o->speed.x + (gmEneFacesLeft(o) ? -2.0f : 2.0f);
  }
  if (GM_EFF_WORK* flash = gmEffSpawnExt(47, o)) flash->obj.pos = muzzle;
  gsSndPlayCue(o->cue, "Dawson01", 0);
}

void aimState(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  dawsonPair(o, 2, 0.0f, false);
  dawsonGo(o, 5, fireState);
  dawsonFire(o);
}

void fireState(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  armedEnter(o);
  // Set after armedEnter, this lets 90 armed steps pass before a player in the box draws the next
  // shot.
  daw(o)->timer = 90.0f;
}

// --- satellite ---

void rejoinEnter(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  dawsonPair(o, 6, 0.0f, true);
  if (GM_OBJ_WORK* p = gmObjGet(o->parent)) {
    o->pos = GM_VEC3{p->pos.x + d->orbitOffset[0] - d->rejoinShift, p->pos.y + d->orbitOffset[1],
                     p->pos.z + d->orbitOffset[2]};
  }
  // Counts the frames until the orbit angle, growing by 256 a frame, comes to a quarter turn,
  // where the orbit is at its far right. From angle 0 that is 64 frames, and being under 120 it
  // gets a whole turn more, 320.
  int32_t t = (0x4000 - int32_t(d->orbitAngle)) / 256;
  if (t < 120) t += 256;
  d->timer = float(t);
  dawsonGo(o, 8, rejoinState);
}

void satStartState(GM_OBJ_WORK* o) {
  startTimer(o) -= 1.0f;
  if (startTimer(o) < 0.0f) rejoinEnter(o);
}

void rejoinState(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  GM_OBJ_WORK* p = gmObjGet(o->parent);
  d->timer -= 1.0f;
  // The height follows the parent throughout, while x stays put until the last 90 frames.
  if (p) o->pos.y = p->pos.y + d->orbitOffset[1];
  if (d->timer < 0.0f) {
    dawsonGo(o, 6, orbitState);
    return;
  }
  if (d->timer < 90.0f && p) {
    // Eased in by the cube of the frames left.
    const float f = d->timer / 90.0f;
    const float r = -d->orbitRadius;
    // Runs from the shift to minus the radius, so the end meets the orbit at its right edge. With
    // radius 40 and shift 200, timer 45 gives 240 / 8 - 40 = -10, which is 10 right of the centre,
    // and timer 0 gives 40 right.
    const float e = r + (d->rejoinShift - r) * f * f * f;
    o->pos.x = p->pos.x + d->orbitOffset[0] - e;
  }
}

void orbitState(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  GM_OBJ_WORK* p = gmObjGet(o->parent);
  if (!p) return;
  // The doubled angle in y makes a flat figure of eight: radius 40 swings 40 to each side and 5 up
  // and down. One round takes 256 frames.
  o->pos.x = p->pos.x + d->orbitOffset[0] + qxSinAngle(d->orbitAngle) * d->orbitRadius;
  o->pos.y = p->pos.y + d->orbitOffset[1] + qxSinAngle(2 * int32_t(d->orbitAngle)) * d->orbitRadius * 0.125f;
}

void thrownState(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  d->timer += 1.0f;
  // The timer starts at minus the delay, so the slide is added until it passes 0.
  if (d->timer <= 0.0f) o->pos.x += d->slideStep;
  o->speed.x += o->accel.x;
  o->pos.x += o->speed.x;
  o->speed.y += o->accel.y;
  o->pos.y += o->speed.y;
  // The angle covers three quarters of a turn. A third of the way in, z is as far from z0 on the
  // side away from the standard depth as it can get; at the end the sine is -1 and z is the
  // standard depth.
  o->pos.z = d->z0 - qxSinAngle(QX_ANGLE(d->timer * 49152.0f / d->flightT)) * (gmDepthStandard() - d->z0);
  if (d->timer > d->flightT) rejoinEnter(o);
}

void releaseState(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  dawsonPair(o, 6, 0.0f, true);
  // The number stays 9, so dawsonMain goes on with the flash and the surface.
  daw(o)->state = nullptr;
}

void dawsonMain(GM_OBJ_WORK* o) {
  GM_ENE_DAWSON* d = daw(o);
  // The state goes first, as it may move the object or change the number tested below.
  if (d->state) d->state(o);
  // The surface rides on node 0 (at the Dawson until the model was posed).
  GM_VEC3 n0 = dawsonNode(o, 0);
  if (n0.x == 0.0f && n0.y == 0.0f && n0.z == 0.0f) n0 = o->pos;
  d->e.so.solid.offset[0] = n0.x;
  d->e.so.solid.offset[1] = n0.y;
  d->e.so.solid.offset[2] = n0.z;
  if (d->stateNo >= 6) {
    // Advances in the thrown and rejoining states too, which is what the frame count in
    // rejoinEnter relies on.
    d->orbitAngle = uint16_t(d->orbitAngle + 256);
    dawsonFlash(o);
    if (GM_OBJ_WORK* p = gmObjGet(o->parent)) {
      o->dispFlags = (o->dispFlags & ~kGmDispHidden) | (p->dispFlags & kGmDispHidden);
    }
  } else if (d->stateNo >= 1) {
    // Each axis is tested only in its direction of travel: at speed -2 a step from 101 to 99 with
    // target 100 is set back to 100 and stopped. State 0 is left out, so the opening slide may run
    // past the target.
    if ((o->speed.x > 0.0f && o->pos.x > d->targetX) || (o->speed.x < 0.0f && o->pos.x < d->targetX)) {
      o->pos.x = d->targetX;
      o->speed.x = 0.0f;
    }
    if ((o->speed.y > 0.0f && o->pos.y > d->targetY) || (o->speed.y < 0.0f && o->pos.y < d->targetY)) {
      o->pos.y = d->targetY;
      o->speed.y = 0.0f;
    }
  }
}

// --- the part ---

void partMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* p = gmObjGet(o->parent);
  // Until the parent is set, or after it has gone, the part keeps its last place.
  if (!p) return;
  const uint32_t copied = kDawsonRenderState | kGmDispHidden;
  o->dispFlags = (o->dispFlags & ~copied) | (p->dispFlags & copied);
  if (o->dispFlags & kDawsonRenderState) dawsonFlash(o);
  // Node-list entry 2 of the Dawson: its rotation and its place.
  const GM_VEC3 n = dawsonNode(p, 2);
  o->pos = n;
  if (o->model) {
    // The variant is the parent's, so the parent has to be a Dawson. Just the rotation is taken,
    // since the place is already in pos.
    const KY_MATRIX* m = gmSnmNode(&daw(p)->snm, kDawsonNodes[daw(p)->variant ? 1 : 0][2]);
    gmMatRotationOnly(m, &o->model->postMatrix);
  }
}

const GM_ENE_STATE_NAME kDawsonStates[] = {
    {waitState, "DawsonWait"},         {armedState, "DawsonArmed"},   {riddenState, "DawsonRidden"},
    {riddenHoldState, "DawsonRiddenHold"}, {aimState, "DawsonAim"},   {fireState, "DawsonFire"},
    {satStartState, "DawsonSatStart"}, {rejoinState, "DawsonRejoin"}, {orbitState, "DawsonOrbit"},
    {thrownState, "DawsonThrown"},     {releaseState, "DawsonRelease"}};

}  // namespace

void gmEneDawsonSetSlide(GM_OBJ_WORK* o, float slideTimer, float slideStep, float speedX, float speedY, float targetX,
                         float targetY) {
  if (!o) return;
  GM_ENE_DAWSON* d = daw(o);
  d->slideTimer = slideTimer;
  d->slideStep = slideStep;
  o->speed.x = speedX;
  o->speed.y = speedY;
  // The speed has to point towards the target, or the stop in dawsonMain does not happen.
  d->targetX = targetX;
  d->targetY = targetY;
}

void gmEneDawsonThrow(GM_OBJ_WORK* o, float a, float b, float c, float delay) {
  if (!o) return;
  GM_ENE_DAWSON* d = daw(o);
  // Number 8 covers the start wait as well as the rejoin, so a throw is taken in both.
  if (d->stateNo != 6 && d->stateNo != 8) return;
  dawsonPair(o, 5, 0.125f, false);
  d->z0 = o->pos.z;
  d->timer = -delay;
  // The path's length divides: a path of less than a frame takes one.
  d->flightT = a - delay < 1.0f ? 1.0f : a - delay;
  // Gives a speed of 2b after flightT steps: b 2 over 60 frames adds about 0.067 a step and
  // reaches 4, or 2 on average.
  o->accel.x = 2.0f * b / d->flightT;
  o->accel.y = 2.0f * c / d->flightT;
  o->speed.x = o->speed.y = 0.0f;
  d->slideTimer = delay;
  dawsonGo(o, 7, thrownState);
}

void gmEneSetState9(GM_OBJ_WORK* o) {
  if (!o) return;
  // Without a parent it no longer copies the parent's hidden flag.
  o->parent = GM_OBJ_HANDLE{};
  dawsonPair(o, 7, 0.0f, false);
  o->moveFlags &= ~kDawsonHoldStill;
  o->accel.x = -0.1f;
  dawsonGo(o, 9, releaseState);
}

GM_OBJ_WORK* gmEneDawsonCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kDawsonStates, 11);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  // Flag 0x02 set makes the Dawson itself, clear the satellite.
  const int32_t variant = (p.flags & 0x02) ? 0 : 1;
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_DAWSON), {kGmEneDawsonMotionSlot, variant ? 2 : 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_DAWSON* d = daw(o);
  d->variant = variant;
  o->flags |= kGmObjDefeated;  // no hits until it is armed
  e->so.stageFlags |= kDawsonNoLockOn;
  o->viewMargin = 384;
  o->moveFlags = (o->moveFlags & ~0x80000u) | kDawsonHoldStill | kGmMoveNoMap;
  gmEneSetFacesLeft(o, !(p.flags & 0x01));
  gmEneSnmInit(o, &d->snm, 5);
  // Asks for all five listed nodes up front, matching the count given to gmEneSnmInit.
  for (int32_t n : kDawsonNodes[variant]) gmEneNodePos(o, n);
  e->so.box[kGmEneBoxSearch].onDefence = dawsonSearch;
  o->main2 = dawsonMain;
  gmObjSoundRenew(o);
  if (variant) {
    dawsonPair(o, 6, 0.0f, true);
    o->flags |= kGmObjNoCull;
    o->dispFlags |= kDawsonRenderState;
    o->scale = GM_VEC3{kDawsonSatScale, kDawsonSatScale, kDawsonSatScale};
    o->pos.y = gmScrollOriginY() - 64.0f;
    dawsonGo(o, 8, satStartState);
  } else {
    waitEnter(o);
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (GM_EFF_WORK* eff = gmEffSpawnExt(49, o)) {
      // The two angles are opposite: they add up to 0x10000, a full turn.
      const uint16_t a = i == 0 ? 0xC001 : 0x3FFF;
      eff->inst.angle[0] = a;
      eff->inst.angle[1] = 0;
      eff->inst.angle[2] = a;
      eff->obj.scale = o->scale;
      eff->obj.flags &= ~kGmObjFollowParent;
    }
  }
  // The part gets the same flags and parameters, so it takes the matching variant and facing.
  const uint8_t param[4] = {uint8_t(p.p0), uint8_t(p.p1), p.p2, p.p3};
  if (GM_OBJ_WORK* part = gmEvtSpawnObj(kGmEneDawsonPartType, x, y, p.flags, param, 0)) {
    // The spawn call takes no parent, and partMain does nothing until it is set here.
    part->parent = gmObjHandle(o);
    part->pos.z = o->pos.z;
  }
  return o;
}

GM_OBJ_WORK* gmEneDawsonPartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const GM_ENE_PARAMS p = gmEneParams(rec);
  const bool alone = (p.flags & 0x02) != 0;
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_WORK), {kGmEneDawsonMotionSlot, alone ? 1 : 3});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  o->dispFlags |= 0x1400100;
  gmEneSetFacesLeft(o, !(p.flags & 0x01));
  o->moveFlags |= kDawsonHoldStill | kGmMoveNoMap;
  o->viewMargin = 384;
  // The Dawson's part can hurt and be hit; the satellite's part takes no hits and gets the
  // satellite's scale.
  if (alone) {
    gmEneBoxOn(o, kGmEneBoxAttack, -18, -16, 8, 15);
    gmEneBoxOn(o, kGmEneBoxBody, -20, -17, 10, 15);
    gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -8, -8, 8, 8);
    gmEneSetMotionByFacing(16, 15, o);
  } else {
    o->flags |= kGmObjDefeated | kGmObjNoCull;
    e->so.stageFlags |= kDawsonNoLockOn;
    o->scale = GM_VEC3{kDawsonSatScale, kDawsonSatScale, kDawsonSatScale};
    gmEneSetMotionByFacing(26, 25, o);
  }
  o->dispFlags |= kGmDispLoop;
  o->main2 = partMain;
  return o;
}
