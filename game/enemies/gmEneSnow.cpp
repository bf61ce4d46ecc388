/*
 * Drives a walking enemy, its trigger areas and its debris as objects whose main2 holds the
 * current step. Patrol alternates with stomp; an accepted trigger starts a run, after a turn if
 * needed, then wind-up, arm, swing, recover and patrol again. The steps share count, loaded for
 * whichever step comes next, and phase, which decides whether a trigger is accepted. Hit box
 * callbacks break into this chain by changing main2 themselves. An accepted trigger switches its
 * own box off until the recovering Snow sets its re-arm bit.
 */
#include "game/enemies/gmEneSnow.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kSnowNoLockOn = 0x8000;
constexpr float kSnowWalk = 0.875f;
constexpr float kSnowRun = 2.0f;
constexpr int32_t kSnowStompFrames = 55;
constexpr int32_t kSnowStunFrames = 16;
constexpr int32_t kSnowHits = 3;
constexpr int32_t kSnowNodeHandLeft = 7;
constexpr int32_t kSnowNodeHandRight = 34;
constexpr uint32_t kSnowHeld = 0x10;  // display flag while stunned

GM_ENE_SNOW* snow(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SNOW*>(o); }
int32_t& snowFlags(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].i; }
float snowAhead(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -1.0f : 1.0f; }

void snowPatrol(GM_OBJ_WORK* o);
void snowStomp(GM_OBJ_WORK* o);
void snowTurnToRun(GM_OBJ_WORK* o);
void snowRun(GM_OBJ_WORK* o);
void snowWindUp(GM_OBJ_WORK* o);
void snowArm(GM_OBJ_WORK* o);
void snowSwing(GM_OBJ_WORK* o);
void snowRecover(GM_OBJ_WORK* o);
void snowStunned(GM_OBJ_WORK* o);

// A stun leaves phase as it was, so the step pointer is what tells it apart.
bool snowIsStunned(GM_OBJ_WORK* o) { return o->main2 == snowStunned; }

// Motions come in pairs, facing right first and facing left one higher: with right at 4, a Snow
// facing left gets 5. The facing must be settled before the call.
void snowBlend(GM_OBJ_WORK* o, uint32_t right, float step, bool loop) {
  if (o->model) o->model->blendStep = step;
  gmEneBlendMotion(o, right + (gmEneFacesLeft(o) ? 1 : 0), loop);
}

void snowMoveStep(GM_OBJ_WORK* o, bool on) {
  if (on) {
    o->moveFlags &= ~kGmMoveNoMoveCb;
  } else {
    o->moveFlags |= kGmMoveNoMoveCb;
  }
}

void snowSearchBoxes(GM_OBJ_WORK* o, bool on) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  for (GM_HIT_BOX* b : {&so->box[kGmEneBoxSearch], &so->box2[kGmEneBoxSearch]}) {
    if (on) {
      b->flags |= kGmHitActive;
    } else {
      b->flags &= ~kGmHitActive;
    }
  }
}

// The swing box follows the hand of the facing (node 7 facing left, 34
// facing right); before the model was posed it stays on the Snow.
void snowHandFollow(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  const int32_t node = gmEneFacesLeft(o) ? kSnowNodeHandLeft : kSnowNodeHandRight;
  GM_VEC3 h = gmEneNodePos(o, node);
  if (h.x == 0.0f && h.y == 0.0f && h.z == 0.0f) h = o->pos;
  s->handPos[0] = h.x;
  s->handPos[1] = h.y;
  s->handPos[2] = h.z;
  s->swingBox.offset[0] = h.x - o->pos.x;
  s->swingBox.offset[1] = h.y - o->pos.y;
  s->swingBox.offset[2] = h.z - o->pos.z;
}

// Motion and walking direction are both read from the facing, so callers turn the Snow first.
// Stomp and recovery arrive here with movement switched off, hence the switch back on.
void snowPatrolEnter(GM_OBJ_WORK* o) {
  snow(o)->phase = 0;
  gmEneSetMotionLoop(o, gmEneFacesLeft(o) ? 1 : 0);
  o->speed.x = kSnowWalk * snowAhead(o);
  snowMoveStep(o, true);
  o->main2 = snowPatrol;
}

void snowPatrol(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  // Tests just the bound ahead. A Snow that a run carried past its left bound walks back in if it
  // faces right, and stomps and turns at once if it faces left.
  const bool atBound = gmEneFacesLeft(o) ? s->leftBound >= o->pos.x : o->pos.x >= s->rightBound;
  if (!atBound) return;
  s->phase = 1;
  snowBlend(o, 2, 0.0625f, false);
  snowMoveStep(o, false);
  s->count = kSnowStompFrames;
  o->speed.x = -o->speed.x;
  o->main2 = snowStomp;
}

void snowStomp(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  // The guard stops the count at zero, so shake and cue come once, on the 55th call, however long
  // the motion lasts.
  if (s->count > 0 && --s->count == 0) {
    gmCameraShake(0.0f, 4.0f, 0.0f, 10);
    gsSndPlayCue(o->cue, "Snow01", 0);
  }
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  snowPatrolEnter(o);
}

// Reached from the end of a run, from a run with no distance to cover and from snowSearch. The
// search boxes go off so that a player still inside cannot restart the wind-up.
void snowWindUpEnter(GM_OBJ_WORK* o) {
  snowBlend(o, 6, 0.0625f, false);
  snowMoveStep(o, false);
  snowSearchBoxes(o, false);
  o->main2 = snowWindUp;
}

void snowRunEnter(GM_OBJ_WORK* o, bool newMotion) {
  snow(o)->phase = 2;
  // A trigger edge already within reach gives a count of zero or less, and the arm goes up without
  // a run. Phase is 2 by then, so other triggers are refused meanwhile.
  if (snow(o)->count <= 0) {
    snowWindUpEnter(o);
    return;
  }
  if (newMotion) snowBlend(o, 4, 0.0625f, true);
  snowSearchBoxes(o, true);
  snowMoveStep(o, true);
  o->main2 = snowRun;
}

// Needs the old facing: a Snow still facing left takes motion 4, the run to the right, and
// snowSendTo changes the facing afterwards. The yaw starts half a turn off and is unwound by 2048
// a call; 0xF800 acts as -2048 in 16 bits.
void snowTurnToRunEnter(GM_OBJ_WORK* o) {
  const bool left = gmEneFacesLeft(o);
  snow(o)->phase = 2;
  if (o->model) o->model->blendStep = 0.0625f;
  gmEneBlendMotion(o, left ? 4 : 5, true);
  snowMoveStep(o, false);
  o->angle[1] = 0x8000;
  o->word[kGmEneSecondTimer].i = left ? 2048 : 0xF800;
  o->main2 = snowTurnToRun;
}

void snowTurnToRun(GM_OBJ_WORK* o) {
  // The wrap to 16 bits ends the turn: 0x8000 plus 16 steps of 2048 is 0x10000, stored as 0. A
  // step that does not divide 0x8000 would jump over the zero tested below.
  o->angle[1] = uint16_t(o->angle[1] + o->word[kGmEneSecondTimer].i);
  if (o->angle[1] != 0) return;
  snow(o)->phase = 2;
  if (snow(o)->count > 0) {
    snowMoveStep(o, true);
    snowSearchBoxes(o, true);
    o->main2 = snowRun;
  } else {
    snowWindUpEnter(o);
  }
}

void snowRun(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  // A count of 84 gives 84 running calls, and the next one winds up. A stun reuses count and
  // leaves it at -1, so a run that was hit goes to the wind-up once the stun ends.
  if (--s->count < 0) {
    snowWindUpEnter(o);
    return;
  }
  const float f = gmEneMotionFrame(o);
  for (float at : {6.0f, 17.0f}) {
    // The window is one time step wide, so each footfall sounds once per pass: with a step of 1,
    // frame 6.5 plays the cue and 7.5 does not.
    if (f >= at && f < at + gmObjSys.timeStep) gsSndPlayCue(o->cue, "Snow01", 0);
  }
}

void snowWindUp(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  snowBlend(o, 8, 0.125f, true);
  snow(o)->count = snow(o)->holdTime;
  o->main2 = snowArm;
}

void snowArm(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  if (--s->count >= 0) return;
  s->phase = 3;
  snowBlend(o, 10, 0.125f, false);
  // Places the box before it is switched on, so the blow does not begin where the last swing left
  // it.
  snowHandFollow(o);
  gsSndPlayCue(o->cue, "Snow02", 0);
  s->swingBox.flags |= kGmHitActive;
  o->main2 = snowSwing;
}

void snowSwing(GM_OBJ_WORK* o) {
  snowHandFollow(o);
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(13, 12, o);
  snow(o)->swingBox.flags &= ~kGmHitActive;
  o->main2 = snowRecover;
}

void snowRecover(GM_OBJ_WORK* o) {
  snowHandFollow(o);
  if (!gmEneMotionEnded(o)) return;
  // The trigger may be gone by now, hence the lookup. If it lives, the bit lets triggerWait switch
  // its box on again.
  if (GM_OBJ_WORK* t = gmObjGet(o->parent)) {
    t->word[kGmEneKindFlags].i |= kGmEneSnowTriggerRearm;
    o->parent = GM_OBJ_HANDLE{};
  }
  snowPatrolEnter(o);
}

void snowStunned(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  if (--s->count >= 0) return;
  o->dispFlags &= ~kSnowHeld;
  o->speed.x = s->savedSpeedX;
  o->main2 = s->savedStep;
}

// --- damage effects 1 to 3: each ends once the Snow's kind flags have its
// bit again ---

void snowDamageStep(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* o = gmObjGet(eff->parent);
  if (o && !(snowFlags(o) & eff->word[kGmEneKindFlags].i)) return;
  gmObjEffectStop(eff);
  eff->main2 = nullptr;
}

// Clearing the bit first keeps the effect alive, and setting it later is the signal to stop.
// Effect 2, for example, is number 62 and watches bit 0x4.
void snowDamageStart(GM_OBJ_WORK* o, int32_t n) {
  const int32_t bit = 1 << n;
  snowFlags(o) &= ~bit;
  GM_EFF_WORK* eff = gmEffSpawnExt(60 + n, o);
  if (!eff) return;
  eff->obj.flags &= ~0x400u;
  eff->obj.word[kGmEneSecondTimer].i = 0;
  eff->obj.word[kGmEneKindFlags].i = bit;
  eff->obj.main2 = snowDamageStep;
}

void snowHitReaction(GM_OBJ_WORK* o) {
  GM_ENE_SNOW* s = snow(o);
  o->dispFlags |= kSnowHeld;
  s->count = kSnowStunFrames;
  // A hit during a stun must not save again: it would store speed 0 and snowStunned itself, and
  // the Snow would never get back to its earlier step.
  if (!snowIsStunned(o)) {
    s->savedSpeedX = o->speed.x;
    s->savedStep = o->main2;
  }
  o->speed.x = 0.0f;
  // The hit that leaves 2 starts effects 1 and 3. The one that leaves 1 sets bit 0x2, which ends
  // effect 1, and starts effect 2 while 3 runs on. A double hit from 3 goes straight to the second
  // case.
  if (s->hitsLeft == 2) {
    snowDamageStart(o, 1);
    snowDamageStart(o, 3);
  } else {
    snowFlags(o) |= 0x2;
    snowDamageStart(o, 2);
  }
  gsSndPlayCue(o->cue, "Snow03", 0);
  o->main2 = snowStunned;
}

// The effect is spawned without an owner, so it needs the Snow's position copied in. The debris
// takes its place and parent from the effect: if that fails to spawn, no debris appears.
void snowDefeat(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  gmStageObjHit(own, other);
  GM_EFF_WORK* eff = gmEffSpawnExt(60, nullptr);
  if (!eff) return;
  eff->obj.pos = o->pos;
  gmEffSetOffset(eff, 12.0f, -50.0f, 0.0f);  // the centre of the body box
  const uint8_t none[4] = {0, 0, 0, 0};
  const float dx = eff->inst.offset.x, dy = eff->inst.offset.y;
  if (GM_OBJ_WORK* d = gmEvtSpawnObj(kGmEneSnowDebrisType, o->pos.x + dx, o->pos.y - dy, 0, none, 0)) {
    d->parent = gmObjHandle(&eff->obj);
  }
}

void snowHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* p = other->owner;
  if (!o || !p || p->kind != kGmObjKindPlayer) return;
  GM_ENE_SNOW* s = snow(o);
  GM_PLY_WORK* ply = gmPlyWork(p);
  const bool super = (ply->status & 0x4000) != 0;
  // A plain hit costs one, a hit with status bit 0x4000 two, and mode bit 0x400 takes whatever is
  // left. Two double hits go 3, 1, -1, so defeat is tested as zero or less.
  --s->hitsLeft;
  if (super) --s->hitsLeft;
  if (ply->mode & 0x400) s->hitsLeft = 0;
  if (s->hitsLeft <= 0) {
    snowDefeat(own, other);
    return;
  }
  snowHitReaction(o);
  float speed = ply->motion == 31 ? 4.0f : 6.0f;
  if (p->pos.x < o->pos.x) speed = -speed;
  const int32_t m = ply->motion;
  if (m == 30 || m == 29 || m == 26 || m == 27) p->moveFlags |= 0x10;
  if (super) {
    p->moveFlags |= 0x10;
    // Uses the ground speed before it is cleared below: a player on the left with ground speed 5
    // gets -6 - 5 = -11.
    speed -= p->groundSpeed;
  }
  gmPlyRebound(p);
  p->speed.x = speed;
  if (p->moveFlags & 0x10) p->groundSpeed = 0.0f;
}

// The search boxes are active during a run, so a player met on the way cuts it short. A stunned
// Snow is passed over, as leaving that step early would skip restoring its speed and clearing the
// held flag.
void snowSearch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  if (!o || !other->owner || other->owner->kind != kGmObjKindPlayer || snowIsStunned(o)) return;
  snowWindUpEnter(o);
}

// The second box set every frame; the swing box only while the hit pass
// runs and the Snow lives.
void snowCollide(GM_OBJ_WORK* o) {
  gmStageObjRegSecondBoxes(o);
  if ((o->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass)) return;
  GM_HIT_BOX& b = snow(o)->swingBox;
  if (!(b.flags & kGmHitActive)) return;
  b.flags &= ~(kGmHitMirrorX | kGmHitMirrorY);
  b.owner = o;
  gmHitBoxRegister(&b);
}

// Sends the Snow at a trigger area; refused while it runs, swings or is
// stunned.
bool snowSendTo(GM_OBJ_WORK* o, GM_OBJ_WORK* trigger) {
  GM_ENE_SNOW* s = snow(o);
  if (s->phase == 2 || s->phase == 3 || snowIsStunned(o)) return false;
  o->parent = gmObjHandle(trigger);
  const GM_HIT_BOX& tb = gmStageObj(trigger)->box[kGmEneBoxSearch];
  const float reach = float(gmStageObj(o)->box[kGmEneBoxAttack].xMax);
  const bool left = gmEneFacesLeft(o);
  if (trigger->pos.x > o->pos.x) {
    o->speed.x = kSnowRun;
    // Steps until the front of the attack box meets the near edge of the trigger, at 2 units a
    // step. With the Snow at 300, its reach 32 and the edge at 500, that is 168 * 0.5 = 84.
    s->count = int32_t(((trigger->pos.x + float(tb.xMin)) - (o->pos.x + reach)) * 0.5f);
    if (left) {
      snowTurnToRunEnter(o);
    } else {
      snowRunEnter(o, true);
    }
    gmEneSetFacesLeft(o, false);
  } else {
    o->speed.x = -kSnowRun;
    s->count = int32_t(((trigger->pos.x + float(tb.xMax)) - (o->pos.x - reach)) * -0.5f);
    if (left) {
      snowRunEnter(o, true);
    } else {
      snowTurnToRunEnter(o);
    }
    gmEneSetFacesLeft(o, true);
  }
  return true;
}

void triggerWait(GM_OBJ_WORK* t) {
  if (!(t->word[kGmEneKindFlags].i & kGmEneSnowTriggerRearm)) return;
  gmStageObj(t)->box[kGmEneBoxSearch].flags |= kGmHitActive;
  t->main2 = nullptr;
}

// Only the first Snow in the object list answers, wherever it is.
void snowTrigger(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* t = own->owner;
  if (!t || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != 2 || (o->flags & (kGmObjKill | kGmObjKillNext))) continue;
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    if (!rec || rec->type != kGmEneSnowType) continue;
    // A refusal changes nothing on the trigger, so a later contact can try again.
    if (!snowSendTo(o, t)) return;
    // Drops the bit of the previous round, which would switch the box back on at the next step.
    t->word[kGmEneKindFlags].i = 0;
    own->flags &= ~kGmHitActive;
    t->main2 = triggerWait;
    return;
  }
}

const GM_ENE_STATE_NAME kSnowStates[] = {
    {snowPatrol, "SnowPatrol"}, {snowStomp, "SnowStomp"},     {snowTurnToRun, "SnowTurnToRun"},
    {snowRun, "SnowRun"},       {snowWindUp, "SnowWindUp"},   {snowArm, "SnowArm"},
    {snowSwing, "SnowSwing"},   {snowRecover, "SnowRecover"}, {snowStunned, "SnowStunned"},
    {triggerWait, "SnowTriggerWait"}};

void snowNames() { gmEneStateNamesAdd(kSnowStates, int32_t(sizeof(kSnowStates) / sizeof(kSnowStates[0]))); }

void snowBoxGroups(GM_STAGE_OBJ_WORK* so) {
  for (GM_HIT_BOX& b : so->box) {
    b.group = 6;
    b.hitGroups = 1;
  }
}

}  // namespace

GM_OBJ_WORK* gmEneSnowCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  snowNames();
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SNOW), {kGmEneSnowMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_SNOW* s = snow(o);
  gmEneSnmInit(o, &s->snm, 64);
  gmEneNodePos(o, kSnowNodeHandLeft);
  o->pos.z = gmDepthEntry(1);
  o->dispFlags |= kGmDispRenderState;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  s->leftBound = x + float(p.p0);
  s->rightBound = s->leftBound + float(p.p2);
  if (p.p2 == 0) o->prevPos = o->pos;
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  // A Snow placed on the bound it faces is turned round, or it would open with a stomp. With x
  // 1000, p0 0 and p2 100 the range is 1000 to 1100, so one set to face left starts facing right.
  if (gmEneFacesLeft(o) ? s->leftBound >= x : x >= s->rightBound) gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  s->holdTime = p.p3 ? p.p3 : 30;
  GM_STAGE_OBJ_WORK* so = &e->so;
  gmHitBoxSet(&so->box[kGmEneBoxAttack], -8, -92, 32, 8, -16, 16);
  gmHitBoxSet(&so->box[kGmEneBoxBody], -24, -100, 48, 0, -16, 16);
  gmHitBoxSet(&so->box[kGmEneBoxSearch], -64, -192, 64, 72, -16, 16);
  so->box[kGmEneBoxAttack].flags |= kGmHitActive;
  so->box[kGmEneBoxBody].flags |= kGmHitActive | kGmHitOnce;
  so->box[kGmEneBoxBody].onDefence = snowHit;
  so->box[kGmEneBoxSearch].onDefence = snowSearch;
  GM_HIT_BOX& w = s->swingBox;
  gmHitBoxSet(&w, -64, -16, 16, 16, -16, 16);
  w.owner = o;
  w.onAttack = nullptr;
  w.strength = 2;
  w.resistance = 1;
  w.attackMask = 2;
  w.guardMask = 0xFFFF;
  w.group = 2;
  w.hitGroups = 3;
  // The copy comes after the boxes are complete, so the second set gets the same sizes, flags and
  // callbacks; just the groups differ.
  for (int i = 0; i < 3; ++i) so->box2[i] = so->box[i];
  snowBoxGroups(so);
  for (GM_HIT_BOX& b : so->box2) {
    b.group = 7;
    b.hitGroups = 2;
  }
  o->collide = snowCollide;
  s->hitsLeft = kSnowHits;
  gmObjSoundRenew(o);
  snowPatrolEnter(o);
  return o;
}

GM_OBJ_WORK* gmEneTriggerAreaCreate(GM_EVT_REC* rec, float x, float y, GM_HIT_FUNC onTouch) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), kGmEnePriority);
  if (!so) return nullptr;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  GM_HIT_BOX& b = so->box[kGmEneBoxSearch];
  gmHitBoxInit(&b, p.p0, p.p1, int16_t(p.p0 + p.p2), int16_t(p.p1 + p.p3));
  b.guardMask = 0xFFFE;
  b.resistance = 0;
  b.onAttack = nullptr;
  b.onDefence = onTouch;
  b.flags |= kGmHitActive;
  const auto online = gmStageHooks().isOnline;
  // A hook that is not set counts as offline. The second set is then switched off, leaving the
  // first to answer.
  if (gmStageNo > 27 || !online || !online()) {
    snowBoxGroups(so);
    for (GM_HIT_BOX& b2 : so->box2) b2.flags &= ~kGmHitActive;
  }
  return &so->obj;
}

GM_OBJ_WORK* gmEneSnowTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  snowNames();
  return gmEneTriggerAreaCreate(rec, x, y, snowTrigger);
}

GM_OBJ_WORK* gmEneSnowDebrisCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_WORK), {kGmEneSnowMotionSlot, 1});
  // Returning here comes before the random draw, so a failed creation does not advance the shared
  // sequence.
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  o->pos.z = gmDepthEntry(1);
  o->flags |= 0x2u;
  o->moveFlags |= 0x2100u;
  e->so.stageFlags |= kSnowNoLockOn;
  // The debris' yaw steps the shared random sequence, in lockstep online.
  o->angle[1] = uint16_t(gmRand());
  o->main2 = nullptr;
  return o;
}
