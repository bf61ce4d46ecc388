/*
 * Walks between two limits and snaps when the player is near on its left. Control passes from
 * kaniWalk to kaniTurn, or through kaniSnap and kaniSnapBack, and both ways return by
 * kaniWalkEnter, which restores the speed, the attack box and the pace.
 */
#include "game/enemies/gmEneKani.h"

#include "framework/gsSnd.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"

namespace {

constexpr int32_t kKaniSnapDistSq = 8464;  // 92 x 92
constexpr float kKaniWalk = 0.5f;
constexpr int32_t kKaniClawNode = 16;

GM_ENE_KANI* kani(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_KANI*>(o); }

void kaniWalk(GM_OBJ_WORK* o);
void kaniTurn(GM_OBJ_WORK* o);
void kaniSnap(GM_OBJ_WORK* o);
void kaniSnapBack(GM_OBJ_WORK* o);

int32_t kaniPaceFrames(GM_ENE_KANI* k) { return k->fixedPace ? 15 : 10 + int32_t(gmRand() % 20); }
float kaniSpeed(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -kKaniWalk : kKaniWalk; }

void kaniMotionSpeed(GM_OBJ_WORK* o, float s) {
  if (o->model) o->model->motionSpeed[0] = s;
}

void kaniWalkEnter(GM_OBJ_WORK* o) {
  GM_ENE_KANI* k = kani(o);
  gmEneSetMotionLoop(o, 2);
  // Left set, this flag would make kaniWalk turn again at once.
  o->moveFlags &= ~0x4u;
  o->speed.x = kaniSpeed(o);
  // Puts the attack box back after kaniClawBox has moved it.
  gmHitBoxInit(&k->e.so.box[kGmEneBoxAttack], -11, -24, 11, 0);
  k->pace = kaniPaceFrames(k);
  o->main2 = kaniWalk;
}

void kaniWalk(GM_OBJ_WORK* o) {
  GM_ENE_KANI* k = kani(o);
  // With the player level or to the right, or with no player, it shuffles: each time pace runs out
  // it flips and walks the other way. The early return means the player's side is looked at again
  // only then.
  if (k->playerRight) {
    if (k->pace > 0) {
      --k->pace;
      return;
    }
    kaniMotionSpeed(o, 2.0f);
    gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
    o->speed.x = kaniSpeed(o);
    k->pace = kaniPaceFrames(k);
  } else {
    kaniMotionSpeed(o, 1.0f);
    if ((o->moveFlags & 0x4u) || !gmEneInsideLimits(o, gmEneLimitLow(o), gmEneLimitHigh(o))) {
      o->speed.x = 0.0f;
      k->pace = 0;
      o->main2 = kaniTurn;
    }
  }
  const GM_OBJ_WORK* p = gmEnePlayer();
  // Also reached after a turn was chosen above, so a snap takes precedence over it.
  if (p && o->pos.x > p->pos.x) {
    k->playerRight = 0;
    if (gmEneDistSqToPlayer(o) < kKaniSnapDistSq) {
      gmObjSetMotion(o, 0);
      o->moveFlags &= ~0x4u;
      o->speed.x = 0.0f;
      gsSndPlayCue(o->cue, "Kani", 0);
      o->main2 = kaniSnap;
    }
  } else {
    k->playerRight = 1;
  }
}

void kaniTurn(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  kaniWalkEnter(o);
}

// The attack box rides on the claw while it snaps.
void kaniClawBox(GM_OBJ_WORK* o) {
  const GM_VEC3 n = gmEneNodePos(o, kKaniClawNode);
  const float rx = n.x - o->pos.x;
  // Box x is measured along the facing: a claw 20 to the left of a Kani that faces left gives 20,
  // and so a box from 9 to 31.
  const int16_t cx = int16_t(gmEneFacesLeft(o) ? -rx : rx);
  const int16_t cy = int16_t(n.y - o->pos.y);
  gmHitBoxInit(&kani(o)->e.so.box[kGmEneBoxAttack], int16_t(cx - 11), int16_t(cy - 24), int16_t(cx + 11), cy);
}

void kaniSnap(GM_OBJ_WORK* o) {
  kaniClawBox(o);
  if (!gmEneMotionEnded(o)) return;
  gmObjSetMotion(o, 1);
  o->main2 = kaniSnapBack;
}

void kaniSnapBack(GM_OBJ_WORK* o) {
  kaniClawBox(o);
  if (gmEneMotionEnded(o)) kaniWalkEnter(o);
}

const GM_ENE_STATE_NAME kKaniStates[] = {
    {kaniWalk, "KaniWalk"}, {kaniTurn, "KaniTurn"}, {kaniSnap, "KaniSnap"}, {kaniSnapBack, "KaniSnapBack"}};

}  // namespace

GM_OBJ_WORK* gmEneKaniCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kKaniStates, 4);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_KANI), {kGmEneKaniMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_KANI* k = kani(o);
  k->accel = 0.025f;
  k->brake = 5.0f;
  o->dispFlags |= kGmDispNoFacing;
  gmEneBoxesStd(o, 11, -24, 0, 19, -32, 0);
  gmEneWalker(o, -4, -8, 4, -2);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  k->fixedPace = (p.flags & 0x1) ? 1 : 0;
  // With x 1000, p0 -50 and p2 100 the walk runs from 950 to 1050.
  gmEneSetLimits(o, x + float(p.p0), x + float(p.p0) + float(p.p2));
  gmEneSnmInit(o, &k->snm, 3);
  gmEneNodePos(o, kKaniClawNode);
  gmObjSoundRenew(o);
  kaniWalkEnter(o);
  return o;
}
