/*
 * Drives a turret that waits, plays an aiming clip, fires when the clip ends and sits out a recoil
 * clip before it starts over; main2 holds the current step. The wait and its reload value live in
 * two object words, not in KOKEKKO_WORK. The holder's create spawns the turret and stores its own
 * handle as the turret's parent. kokeHit goes back through that handle to mark the holder's
 * record, and the holder's create reads the mark to decide whether to spawn again.
 */
#include "game/enemies/gmEneKokekko.h"

#include "framework/gsSnd.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSnm.h"

namespace {

// Object words: the fire interval in the kind flags, the countdown in the
// second timer (the object timer counts down by itself).
int32_t& kokeInterval(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].i; }
int32_t& kokeCount(GM_OBJ_WORK* o) { return o->word[kGmEneSecondTimer].i; }

constexpr float kKokeShotSpeed = 2.0f;
constexpr int32_t kKokeMuzzleNode = 4;

// e must stay first: the object pointer is cast to this struct, whose size create passes on.
struct KOKEKKO_WORK {
  GM_ENE_WORK e;
  GM_SNM_SYS snm;  // the muzzle, node 4
};
constexpr uint32_t kKokeHolderNoLockOn = 0x8000;

void kokeIdle(GM_OBJ_WORK* o);
void kokeAim(GM_OBJ_WORK* o);
void kokeRecoil(GM_OBJ_WORK* o);

void kokeIdleEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  o->main2 = kokeIdle;
}

void kokeIdle(GM_OBJ_WORK* o) {
  // The test follows the decrement, so a count of 8 holds it for eight calls and lets the ninth
  // through; 0 passes at once.
  if (--kokeCount(o) >= 0) return;
  // Reloaded before the aim but counted down only while idle, so the time between shots is the
  // interval plus the aim and recoil clips.
  kokeCount(o) = kokeInterval(o);
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 3 : 2, false);
  if (o->model) o->model->blendStep = 0.125f;
  o->main2 = kokeAim;
}

void kokeShoot(GM_OBJ_WORK* o) {
  const bool left = gmEneFacesLeft(o);
  // The muzzle as last posed; a model never posed fires from its position.
  GM_VEC3 at = gmEneNodePos(o, kKokeMuzzleNode);
  if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) at = o->pos;
  if (GM_EFF_WORK* shot = gmEffSpawnExt(left ? 50 : 51, o)) {
    GM_OBJ_WORK* s = &shot->obj;
    s->dispFlags &= ~kGmDispNoRotate;
    s->flags &= ~(kGmObjDefeated | kGmObjNoCull);
    s->parent = GM_OBJ_HANDLE{};
    s->viewMargin = 16;
    s->pos = at;
    gmEneShotBoxes(s, 6, 3, -4, -4, 4, 4);
    s->speed.x = left ? -kKokeShotSpeed : kKokeShotSpeed;
  }
  if (GM_EFF_WORK* flash = gmEffSpawnExt(left ? 52 : 53, o)) {
    flash->obj.dispFlags &= ~kGmDispNoRotate;
    flash->obj.pos = at;
  }
  gsSndPlayCue(o->cue, "Kokekko01", 0);
}

void kokeAim(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(5, 4, o);
  kokeShoot(o);
  o->main2 = kokeRecoil;
}

void kokeRecoil(GM_OBJ_WORK* o) {
  if (gmEneMotionEnded(o)) kokeIdleEnter(o);
}

// The body's hit: once the Kokekko is gone for good its holder is marked, so
// a holder placed again comes back empty.
void kokeHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  // Runs first, so that a hit that finishes the turret is seen by the flag test below in the same
  // call.
  gmStageObjHit(own, other);
  GM_OBJ_WORK* o = own->owner;
  if (!(gmStageObj(o)->stageFlags & kGmStageObjGone)) return;
  GM_OBJ_WORK* holder = gmObjGet(o->parent);
  if (holder && gmStageObj(holder)->rec) reinterpret_cast<uint8_t*>(gmStageObj(holder)->rec)[11] = 1;
}

const GM_ENE_STATE_NAME kKokeStates[] = {
    {kokeIdle, "KokekkoIdle"}, {kokeAim, "KokekkoAim"}, {kokeRecoil, "KokekkoRecoil"}};

}  // namespace

GM_OBJ_WORK* gmEneKokekkoCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kKokeStates, 3);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(KOKEKKO_WORK), {kGmEneKokekkoMotionSlot, 1});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  o->dispFlags &= ~kGmDispLocalMatrix;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  const uint16_t flags = rec ? rec->flags : 0;
  gmEneSetFacesLeft(o, !(flags & 0x1));
  gmEneBoxOn(o, kGmEneBoxAttack, -8, -48, 8, -12);
  gmEneBoxOn(o, kGmEneBoxBody, -10, -48, 10, -12);
  e->so.box[kGmEneBoxBody].onDefence = kokeHit;
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -8, -32, 8, -16);
  const int8_t p0 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t p1 = rec ? int8_t(rec->param[1]) : 0;
  // Signed bytes in steps of four frames: 30 gives 120, while 0 or a byte such as 200, read as
  // -56, gives 0.
  kokeInterval(o) = p0 > 0 ? p0 * 4 : 0;
  kokeCount(o) = p1 > 0 ? p1 * 4 : 0;
  gmEneSnmInit(o, &reinterpret_cast<KOKEKKO_WORK*>(o)->snm, 1);
  gmEneNodePos(o, kKokeMuzzleNode);
  gmObjSoundRenew(o);
  kokeIdleEnter(o);
  return o;
}

GM_OBJ_WORK* gmEneKokekkoHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_WORK), {kGmEneKokekkoMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  // The holder is a perch, not a target: no hits, never locked on to.
  o->flags |= kGmObjDefeated;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  e->so.stageFlags |= kKokeHolderNoLockOn;
  const uint16_t flags = rec ? rec->flags : 0;
  gmEneSetFacesLeft(o, !(flags & 0x1));
  GM_SOLID& s = e->so.solid;
  s.owner = o;
  // 40 wide from -20 and 15 high from -15: the solid is centred on the holder and its bottom lies
  // at the holder's position.
  s.width = 40;
  s.height = 15;
  s.boxLeft = -20;
  s.boxTop = -15;
  const uint8_t hits = rec ? reinterpret_cast<const uint8_t*>(rec)[11] : 0;
  // Any value but 1 counts as not destroyed. The turret gets the holder's flags and first two
  // parameters, so facing, interval and first wait are set on the holder's record.
  if (hits != 1) {
    const uint8_t param[4] = {rec ? rec->param[0] : uint8_t(0), rec ? rec->param[1] : uint8_t(0), 0, 0};
    if (GM_OBJ_WORK* k = gmEvtSpawnObj(kGmEneKokekkoType, x, y, flags, param, 0)) k->parent = gmObjHandle(o);
  }
  return o;
}
