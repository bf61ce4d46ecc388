/*
 * Sets up the rival for the final race and supplies its drawing, hit, pace and input hooks. A hit
 * goes through gmRivalOnHitFinal, which packs the race block's numbers into a GM_RIVAL_HIT, to
 * gmRivalBodyHit, which counts it, starts the guarded blink and throws the attacker back. Speeds
 * given to the rival or to its attacker are relative to the scroll. The rival is driven like a
 * player, with gmRivalRacePad copying its pad from the race controller.
 */
#include "game/bosses/rival/gmRivalFinal.h"

#include <algorithm>

#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmMapCollide.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kRfMoveLate = 0x80000;
constexpr uint32_t kRfTurnBits = 0x80000110;
constexpr float kRfDrawDrop = -15.0f;
constexpr uint16_t kRfBurst = 8192;
constexpr float kRfBurstFrames = 30.0f;
constexpr float kRfSpeedCap = 15.0f;
constexpr int32_t kRfHomingState = 19;

float rfWord(int i) { return gmRaceParam.w[i].f; }

// Gives null for a missing box, a box without an owner or an owner that isn't a player, so callers
// need just one test.
GM_PLY_WORK* rfPlayerOf(const GM_HIT_BOX* box) {
  GM_OBJ_WORK* o = box ? box->owner : nullptr;
  return o && o->kind == kGmObjKindPlayer ? gmPlyWork(o) : nullptr;
}

void rfSparkAt(int32_t id, GM_OBJ_WORK* on, const GM_HIT_BOX* a, const GM_HIT_BOX* b) {
  GM_EFF_WORK* e = gmEffSpawnExt(id, on);
  if (!e) return;
  e->obj.pos.x = gmHitBoxOverlapMidX(a, b);
  e->obj.pos.y = gmHitBoxOverlapMidY(a, b);
}

}  // namespace

GM_PLY_WORK* gmRivalSpawnFinal() {
  GM_PLY_WORK* r = gmBossSpawnRival(gmNop, gmRivalOnHitFinal);
  if (!r) return nullptr;
  gmEnvApplyBoss(&r->obj, r->models);
  r->obj.flags &= ~kGmObjDefeated;
  r->obj.draw = gmRivalDraw;
  GM_HIT_BOX& c = r->box[kGmPlyBoxTouch];
  c.group = 2;
  c.hitGroups = 3;
  c.flags = (c.flags & ~0x100u) | kGmHitActive;
  c.resistance = 1;
  // gmRivalSetContactBox writes this same callback along with the groups, so calling it on this
  // rival would replace the shutter spark with the lane test.
  c.onAttack = gmRivalShutterSpark;
  r->obj.moveFlags &= ~kRfMoveLate;
  r->obj.flags |= kGmObjLayer1;
  return r;
}

void gmRivalDraw(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  GM_MODEL* m = obj->model;
  if (!m) return;
  if (!(m->flags & kGmModelOutline)) gmPlyDrawModel(p);
  // The local matrix is rebuilt on each draw, since the steps below multiply into it and would
  // otherwise pile up from frame to frame.
  qxMatrixIdentity(&m->localMatrix);
  // A pose matrix replaces the x rotation rather than combining with it.
  if (p->action & kGmPlyAcPose) {
    m->localMatrix = p->poseMatrix;
  } else if (obj->angle[2] != 0) {
    QX_MATRIX rx;
    qxMatrixRotationX(&rx, obj->angle[2]);
    qxMatrixMultiply(&m->localMatrix, &m->localMatrix, &rx);
  }
  // Dividing by the view scale keeps the drop the same size on screen: at scale 2 it is -7.5
  // units. A zero scale counts as 1 to avoid dividing by zero.
  const float sy = gmObjSys.viewScale[1] != 0.0f ? gmObjSys.viewScale[1] : 1.0f;
  QX_MATRIX t;
  qxMatrixTranslation(&t, 0.0f, kRfDrawDrop / sy, 0.0f);
  qxMatrixMultiply(&m->localMatrix, &m->localMatrix, &t);
  if (p->status & kRfTurnBits) {
    const uint16_t saved = obj->angle[1];
    // The body turn is added for this draw only and then restored, so it doesn't build up in the
    // object's angle. The sum wraps at 16 bits: 65000 + 1000 becomes 464.
    obj->angle[1] = uint16_t(obj->angle[1] + p->bodyTurnAngle);
    gmObjDraw(obj);
    obj->angle[1] = saved;
  } else {
    gmObjDraw(obj);
  }
}

void gmRivalBodyHit(GM_HIT_BOX* own, GM_HIT_BOX* attacker, const GM_RIVAL_HIT& hit) {
  if (!own || !own->owner) return;
  GM_PLY_WORK* r = gmPlyWork(own->owner);
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const bool countsCarried = gmStageNo < 28 && gmIsOnlinePlay();
  // Outside online play on stages below 28, a hit is dropped whole while the player in slot 0 is
  // carried, whoever the attacker is.
  if (!countsCarried && p1 && (p1->status & kGmPlyStCarried)) return;
  GM_PLY_WORK* a = rfPlayerOf(attacker);
  const bool super = a && (a->status & kGmPlyStSuper);
  // Runs even when the attacker isn't a player; super is then false.
  if (hit.count) hit.count(super);
  const GM_HIT_BOX& body = r->box[kGmPlyBoxBody];
  gmEffSpawn41On(&r->obj, float(body.xMin + body.xMax) * 0.5f, float(body.yMin + body.yMax) * 0.5f);
  gmRivalResetAttackBox(r);
  r->hurtTimer = hit.blink;
  r->obj.flags &= ~kGmObjDefeated;
  r->mode |= kGmRivalNoHoming;
  GM_HIT_BOX& b = r->box[kGmPlyBoxBody];
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  b.resistance = kGmRivalGuarded;
  // The box is guarded for the blink while the global stays open, the same split
  // gmRivalSetVulnerable keeps during a blink.
  gmRivalResistance = 1;
  if (a) gmRivalPadBurst(a->slot);
  // From here on only the attacker's bounce is left, so in the gated states the hit still counts
  // and the blink still runs.
  if (!a || (hit.gate && ((r->state >= 77 && r->state <= 97) || r->state == 154))) return;
  // Read before the rebound, so the choice of speed rests on the state the attacker hit with.
  const bool homing = a->state == kRfHomingState;
  if (super && !(a->obj.moveFlags & kGmMoveFree))
    gmPlyReboundForce(a);
  else
    gmPlyRebound(&a->obj);
  const float* v = homing ? hit.homingSpeed : hit.speed;
  // Replaces whatever speed the rebound set. With a scroll of 10 and v[0] = -3 the attacker moves
  // at 7, falling back 3 a frame on screen.
  a->obj.speed.x = gmGmkScroll.speed + v[0];
  a->obj.speed.y = v[1];
}

void gmRivalOnHitFinal(GM_HIT_BOX* own, GM_HIT_BOX* attacker) {
  // Both bounce speeds take word 429 as their vertical part and differ only in x.
  const GM_RIVAL_HIT hit{gmRaceHitRival, rfWord(408), {rfWord(426), rfWord(429)}, {rfWord(428), rfWord(429)}, true};
  gmRivalBodyHit(own, attacker, hit);
}

void gmRivalPadBurst(int32_t slot) { gmGmkRumble(slot, kRfBurst, kRfBurstFrames); }

void gmRivalHitSpark(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = rfPlayerOf(other);
  if (p) rfSparkAt(kGmRivalSparkEffect, &p->obj, own, other);
}

void gmRivalShutterSpark(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = other ? other->owner : nullptr;
  // The work size is checked before the cast, since an object of this kind may be too small to
  // hold a stage object's record.
  if (!o || o->kind != kGmObjKindOther || o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return;
  const GM_STAGE_OBJ_WORK* s = gmStageObj(o);
  if (s->rec && s->rec->type == kGmRivalShutterType) rfSparkAt(kGmRivalShutterEffect, o, own, other);
}

void gmRivalArmAttackBox(GM_PLY_WORK* r) {
  if (!r) return;
  r->obj.flags &= ~kGmObjDefeated;
  GM_HIT_BOX& b = r->box[kGmPlyBoxAttack];
  b.flags |= kGmHitActive;
  // A box marked to hit once keeps its hit marks, so arming it again doesn't grant a second hit;
  // other boxes have theirs cleared.
  if (!(b.flags & kGmHitOnce)) b.flags &= ~(kGmHitWasHit | kGmHitHasHit);
  b.strength = 2;
  b.resistance = 1;
  b.flags |= kGmHitActive;
  gmHitBoxSet(&b, -4, -15, 4, 9, -500, 500);
}

void gmRivalSetBodyFinal(GM_PLY_WORK* r, int32_t n) { gmRivalSetBody(r, n); }

void gmRivalGrowBodyFinal(GM_PLY_WORK* r) { gmRivalGrowBody(r); }

void gmRivalKeepPaceFinal(GM_PLY_WORK* r) { gmRivalPaceTo(r, rfWord(29), rfWord(31), rfWord(32)); }

// Scales from the parameter table, not from the current values, so repeated calls don't compound.
// Here a scales the speeds, b the gains and c the slowing. The capped ones stop at 15: a table
// value of 10 with a = 2 gives 15, not 20.
void gmPlyScaleParams(GM_PLY_WORK* p, float a, float b, float c) {
  if (!p) return;
  const GM_PLY_PARAM& r = gmPlyParam(p->kind, p->form);
  auto capped = [](float v) { return std::min(v, kRfSpeedCap); };
  p->runTop = capped(r.runTop * a);
  p->dashBase = r.dashBase * a;
  p->dashMax = capped(r.dashMax * a);
  p->airTop = capped(r.airTop * a);
  static constexpr float kThresholds[5] = {0.15f, 0.3f, 0.4f, 0.45f, 0.5f};
  for (int i = 0; i < 5; ++i) p->runThreshold[i] = p->runTop * kThresholds[i] * a;
  p->runAccel = r.runAccel * b;
  p->dashStep = r.dashStep * b;
  p->slopeBonus = r.slopeBonus * b;
  p->airAccel = r.airAccel * b;
  p->runDecel = r.runDecel * c;
  p->rollFriction = r.rollFriction * c;
  p->airDrag = r.airDrag * c;
}

void gmRivalRaceMain(GM_OBJ_WORK* obj) {
  GM_PLY_WORK* p = gmPlyWork(obj);
  // Input is read first, so the landing request and the rival's own step work with this frame's
  // pad.
  gmPlyReadInput(p);
  gmPlyLandingRequest(p);
  gmRivalPreMain(obj);
}

void gmRivalRacePad(GM_PLY_RAW_INPUT* dest, GM_PLY_WORK*, int32_t) {
  // Without a race controller the destination is left as it was, not cleared.
  if (dest && gmRaceCtrl) *dest = gmRaceCtrl->rivalPad;
}
