/*
 * Moves a flyer through a chain of step functions kept in main2: hover or patrol, an eased turn at
 * a limit, the flight to a target x, then the breath. A trigger area finds its Azara through the
 * slot table and hands over the target x by calling gmEneAzaraFlight, which picks the next step
 * from where the target lies and what the Azara is doing. The aura and the breath are effect
 * objects that watch a stop bit in their parent's kind flags, so the Azara ends them without
 * keeping a pointer to them.
 */
#include "game/enemies/gmEneAzara.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

GM_ENE_AZARA_SLOT gmEneAzaraSlots[kGmEneAzaraSlots];

namespace {

constexpr int32_t kAzaraBreathNode = 26;
constexpr int32_t kAzaraAuraNode = 4;
// Set while the Azara keeps its place and cleared when it flies; speed.x may hold a value
// meanwhile.
constexpr uint32_t kAzaraHoldStill = kGmMoveNoMoveCb;
constexpr float kAzaraFadeTurn = 0.0625f;
constexpr float kAzaraFadeFly = 0.03125f;
constexpr float kAzaraFadeBreath = 0.125f;
constexpr int32_t kAzaraBreathFrames = 30;

// The cast holds just for objects created with the size of GM_ENE_AZARA, whose first member is the
// common enemy work.
GM_ENE_AZARA* azara(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_AZARA*>(o); }
uint32_t& azaraFlags(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].u; }
float dirOf(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -1.0f : 1.0f; }

void azaraPatrol(GM_OBJ_WORK* o);
void azaraPatrolTurn(GM_OBJ_WORK* o);
void azaraTurnBack(GM_OBJ_WORK* o);
void azaraFlyOn(GM_OBJ_WORK* o);
void azaraBreathStart(GM_OBJ_WORK* o);
void azaraBreathing(GM_OBJ_WORK* o);

// Pairs are {facing right, facing left}.
void azaraBlend(GM_OBJ_WORK* o, uint32_t right, uint32_t left, float fade, bool loop) {
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? left : right, loop);
  if (o->model) o->model->blendStep = fade;
}

// An effect of the Azara sits on its node and stops once the Azara sets the
// effect's bit; the breath then arms its attack box. The end is looked at
// from the frame after the stop on, so the armed breath meets at least one
// hit pass even when its effect has nothing to play and so ends as it stops.
void azaraEffStep(GM_OBJ_WORK* eff) {
  // An effect whose Azara is gone has no node to sit on and is killed. Word 0 holds the stop bit
  // it watches, word 1 turns 1 once it is stopping.
  GM_OBJ_WORK* o = gmObjGet(eff->parent);
  if (!o) {
    eff->flags |= kGmObjKill;
    return;
  }
  const uint32_t bit = eff->word[0].u;
  const GM_VEC3 n = gmEneNodePos(o, bit == kGmEneAzaraStopBreath ? kAzaraBreathNode : kAzaraAuraNode);
  eff->pos = n;
  if (eff->word[1].i) {
    if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
    return;
  }
  if (azaraFlags(o) & bit) {
    eff->word[1].i = 1;
    gmObjEffectStop(eff);
    if (bit == kGmEneAzaraStopBreath && eff->boxes && eff->boxCount >= 2) {
      eff->boxes[1].attackMask = 6;
      eff->boxes[1].strength = 2;
    }
    return;
  }
  if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
}

// Refuses players and boxes without an owner, so the breath meets other kinds of object.
int azaraBreathAccept(GM_HIT_BOX*, GM_HIT_BOX* other) {
  return other->owner && other->owner->kind != kGmObjKindPlayer;
}

GM_EFF_WORK* azaraEffect(GM_OBJ_WORK* o, uint32_t bit, int32_t right, int32_t left) {
  // The bit must be down before the effect's first step, or the effect would stop at once. An
  // older effect on the same bit has to have stepped while it was up, or it plays on.
  azaraFlags(o) &= ~bit;
  GM_EFF_WORK* eff = gmEffSpawnExt(gmEneFacesLeft(o) ? left : right, o);
  if (!eff) return nullptr;
  eff->obj.word[0].u = bit;
  eff->obj.word[1].i = 0;
  // azaraEffStep puts the effect on its node itself, so the usual following is switched off.
  eff->obj.flags &= ~kGmObjFollowParent;
  eff->obj.main2 = azaraEffStep;
  return eff;
}

void azaraAura(GM_OBJ_WORK* o) { azaraEffect(o, kGmEneAzaraStopAura, 55, 54); }

void azaraBreath(GM_OBJ_WORK* o) {
  GM_EFF_WORK* eff = azaraEffect(o, kGmEneAzaraStopBreath, 57, 56);
  if (!eff) return;
  GM_OBJ_WORK* b = &eff->obj;
  eff->inst.angle[0] = 0x4000;
  eff->inst.angle[1] = 0;
  eff->inst.angle[2] = 0xC000;
  // With this flag set an object takes no hits, and the breath has to meet the water.
  b->flags &= ~kGmObjDefeated;
  gmEneSetFacesLeft(b, gmEneFacesLeft(o));
  gmEneShotBoxes(b, 2, 3, -24, 0, 64, 64);
  if (b->boxes && b->boxCount >= 2) b->boxes[1].accept = azaraBreathAccept;
}

void azaraHoverEnter(GM_OBJ_WORK* o) {
  azara(o)->state = kGmEneAzaraHover;
  azaraBlend(o, 0, 1, kAzaraFadeTurn, true);
  o->moveFlags |= kAzaraHoldStill;
  o->speed.x = 0.0f;
  // No step runs in the hover; it lasts until gmEneAzaraFlight sets one.
  o->main2 = nullptr;
  azaraAura(o);
}

void azaraPatrolEnter(GM_OBJ_WORK* o) {
  azara(o)->state = kGmEneAzaraPatrol;
  // Here the left motion comes first, the reverse of azaraBlend's order.
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  o->speed.x = dirOf(o);
  o->moveFlags &= ~kAzaraHoldStill;
  azaraAura(o);
  o->main2 = azaraPatrol;
}

void azaraPatrol(GM_OBJ_WORK* o) {
  GM_ENE_AZARA* a = azara(o);
  // Just the limit ahead is tested, so an Azara that has turned beyond one limit flies back in
  // without turning again.
  if (gmEneFacesLeft(o) ? o->pos.x > a->low : o->pos.x < a->high) return;
  a->state = kGmEneAzaraPatrolTurn;
  azaraBlend(o, 2, 3, kAzaraFadeTurn, false);
  azaraFlags(o) |= kGmEneAzaraStopAura;
  a->timer = 0;
  o->main2 = azaraPatrolTurn;
}

// Maps frame t of T onto a quarter turn: t 8 of T 32 gives 0x1000.
QX_ANGLE turnAngle(float t, float T) { return QX_ANGLE(float(0x4000) * t / T); }

// The turn coasts A beyond the shrunk limit: quick at first, slowing to 0.
void azaraPatrolTurn(GM_OBJ_WORK* o) {
  GM_ENE_AZARA* a = azara(o);
  const float t = float(a->timer);
  // The step is the difference of two neighbouring sines, so over turnT frames the steps add up to
  // turnA. The first one is 0.5 because turnA is 0.5 divided by that same sine. Past turnT the
  // sine falls and the step would change sign, so turnT has to match the length of the turn motion
  // that ends this state.
  const float v = (qxSinAngle(turnAngle(t + 1.0f, a->turnT)) - qxSinAngle(turnAngle(t, a->turnT))) * a->turnA;
  o->speed.x = gmEneFacesLeft(o) ? -v : v;
  ++a->timer;
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  azaraPatrolEnter(o);
}

void azaraTurnBack(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  // gmEneAzaraFlight set the speed by the old facing, so it is turned along with it.
  o->speed.x = -o->speed.x;
  // A flight ordered during a patrol turn left the state at the patrol turn until here.
  azara(o)->state = kGmEneAzaraFlight;
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~kAzaraHoldStill;
  o->main2 = azaraFlyOn;
}

void azaraFlyOn(GM_OBJ_WORK* o) {
  GM_ENE_AZARA* a = azara(o);
  // The timer is the distance left, as the speed is 1 a frame: a timer of 36 lets 36 steps pass
  // and the next one begins the breath.
  if (--a->timer >= 0) return;
  a->state = kGmEneAzaraBreath;
  azaraBlend(o, 4, 5, kAzaraFadeBreath, false);
  o->moveFlags |= kAzaraHoldStill;
  azaraFlags(o) |= kGmEneAzaraStopAura;
  o->main2 = azaraBreathStart;
}

void azaraBreathStart(GM_OBJ_WORK* o) {
  if (!gmEneMotionEnded(o)) return;
  gmEneSetMotionByFacing(7, 6, o);
  azaraBreath(o);
  gsSndPlayCue(o->cue, "Azara01", 0);
  azara(o)->timer = kAzaraBreathFrames;
  o->main2 = azaraBreathing;
}

void azaraBreathing(GM_OBJ_WORK* o) {
  GM_ENE_AZARA* a = azara(o);
  // The 31st step raises the stop bit, which arms the breath's box. The breathing motion must last
  // at least that long, since the hover that follows it no longer counts.
  if (--a->timer < 0) {
    azaraFlags(o) |= kGmEneAzaraStopBreath;
    a->e.so.stageFlags |= kGmStageObjGone;
  }
  if (gmEneMotionEnded(o)) azaraHoverEnter(o);
}

// The attack box touching the frozen water freezes the Azara for good.
void azaraFreeze(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* w = other->owner;
  // The kind is checked before the owner is read as a stage object and its record type compared.
  if (!o || !w || w->kind != kGmObjKindOther) return;
  const GM_EVT_REC* rec = gmStageObj(w)->rec;
  if (!rec || rec->type != kGmEneFrozenWaterType) return;
  o->dispFlags |= kGmDispHeld;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  gmStageObj(o)->stageFlags |= 0x18000;
  o->flags |= kGmObjDefeated;
  azaraFlags(o) |= kGmEneAzaraStopAura;
  // Without a step function the frozen Azara starts no further motion, turn or breath by itself.
  o->main2 = nullptr;
}

void azaraRelease(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_ENE_AZARA_SLOT& s = gmEneAzaraSlots[azara(o)->slot];
    // The slot is emptied only if it still names this Azara, so a newer entry survives.
    if (gmObjGet(s.azara) == o) s.azara = GM_OBJ_HANDLE{};
    if (GM_SNM_SYS* rec = azara(o)->e.snm) gmSnmRelease(rec);
  }
  gmStageObjRelease(head);
}

void azaraTrigger(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* t = self->owner;
  GM_OBJ_WORK* p = other->owner;
  if (!t || !p || p->kind != kGmObjKindPlayer) return;
  const bool partner = gmPlyWork(p)->kind == 1;
  // The partner sets the trigger off just in online play on stages below 28.
  if (partner && !(gmStageNo < 28 && gmOnlinePlay)) return;
  const GM_EVT_REC* rec = gmStageObj(t)->rec;
  const GM_ENE_AZARA_SLOT& s = gmEneAzaraSlots[gmEneAzaraSlotOf(rec ? rec->flags : 0)];
  GM_OBJ_WORK* a = gmObjGet(s.azara);
  // Without an Azara or a target the trigger stays and can be touched again later.
  if (!a || s.targetX == 0.0f) return;
  gmEneAzaraFlight(a, s.targetX);
  // One touch uses the trigger up, even if the Azara was already flying and ignored the call.
  t->flags |= kGmObjKillNext;
}

const GM_ENE_STATE_NAME kAzaraStates[] = {
    {azaraPatrol, "AzaraPatrol"},   {azaraPatrolTurn, "AzaraPatrolTurn"},   {azaraTurnBack, "AzaraTurnBack"},
    {azaraFlyOn, "AzaraFlyOn"},     {azaraBreathStart, "AzaraBreathStart"}, {azaraBreathing, "AzaraBreathing"}};

}  // namespace

void gmEneAzaraSlotsReset() {
  for (GM_ENE_AZARA_SLOT& s : gmEneAzaraSlots) s = GM_ENE_AZARA_SLOT{};
}

float gmEneAzaraTurnAmplitude(float t) {
  // For 32 frames the angle is 512, its sine about 0.049 and the amplitude about 10.2; for 1 frame
  // the sine is 1 and the amplitude 0.5.
  const float clamped = std::clamp(t, 1.0f, float(0x4000));
  return 0.5f / qxSinAngle(QX_ANGLE(float(0x4000) / clamped));
}

void gmEneAzaraFlight(GM_OBJ_WORK* o, float targetX) {
  GM_ENE_AZARA* a = azara(o);
  if (a->state == kGmEneAzaraFlight || a->state == kGmEneAzaraBreath) return;
  o->speed.x = dirOf(o);
  const float d = targetX - o->pos.x;
  float c = 0.0f;
  // From more than 88 away it stops 64 short: a distance of 100 gives 36 frames. Nearer than that
  // it flies a single frame, and at distance 0 none. The sign of c tells on which side the target
  // lies.
  if (d > 88.0f) {
    c = d - 64.0f;
  } else if (d > 0.0f) {
    c = 1.0f;
  } else if (d < -88.0f) {
    c = d + 64.0f;
  } else if (d < 0.0f) {
    c = -1.0f;
  }
  a->timer = int32_t(std::fabs(c));
  const bool left = gmEneFacesLeft(o);
  const bool behind = (c > 0.0f && left) || (c < 0.0f && !left);
  const bool turning = a->state == kGmEneAzaraPatrolTurn;
  if (behind) {
    // A patrol turn already under way is left to play on and serves as the turn back.
    if (!turning) {
      azaraBlend(o, 2, 3, kAzaraFadeTurn, false);
      a->state = kGmEneAzaraFlight;
    }
    o->moveFlags |= kAzaraHoldStill;
    o->main2 = azaraTurnBack;
    return;
  }
  // The facing flips only when a turn ends, so the target is still ahead and the turn can be
  // dropped for the flying motion.
  if (turning) {
    azaraBlend(o, 0, 1, kAzaraFadeFly, true);
    a->state = kGmEneAzaraFlight;
    o->moveFlags &= ~kAzaraHoldStill;
  }
  // From the hover or the patrol it flies on as it is: a hovering Azara
  // keeps holding still and breathes where it is.
  o->main2 = azaraFlyOn;
}

GM_OBJ_WORK* gmEneAzaraCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kAzaraStates, 6);
  const GM_ENE_PARAMS p = gmEneParams(rec);
  const int32_t slot = gmEneAzaraSlotOf(p.flags);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_AZARA), {kGmEneAzaraMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  // A slot holds one living Azara; a second one is killed before it can touch the entry.
  if (gmObjGet(gmEneAzaraSlots[slot].azara)) {
    o->flags |= kGmObjKill;
    return nullptr;
  }
  GM_ENE_AZARA* a = azara(o);
  a->slot = slot;
  gmEneAzaraSlots[slot].azara = gmObjHandle(o);
  gmEneSnmInit(o, &a->snm, 2);
  o->task->destroy = azaraRelease;
  gmEneNodePos(o, kAzaraBreathNode);
  gmEneNodePos(o, kAzaraAuraNode);
  if (p.p2 == 0) {
    a->mode = 1;
    a->low = x - 1.0f;
    a->high = x + 1.0f;
  } else {
    a->mode = 0;
    a->low = x + float(p.p0);
    a->high = a->low + float(p.p2);
    // The length of motion 2 stands for both turns. The limits then move in by the amplitude, as
    // the turn coasts that far: 400 to 600 with an amplitude of 10 turns at 410 and 590.
    a->turnT = std::clamp(gmEneMotionLength(o, 2), 1.0f, float(0x4000));
    a->turnA = gmEneAzaraTurnAmplitude(a->turnT);
    a->low += a->turnA;
    a->high -= a->turnA;
  }
  // Facing and limits have to be set before the enter functions below, which choose motion, speed
  // and effect by them.
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  gmEneBoxOn(o, kGmEneBoxAttack, -48, -24, 20, 16);
  e->so.box[kGmEneBoxAttack].onAttack = azaraFreeze;
  gmEneBoxOn(o, kGmEneBoxBody, -52, -28, 24, 18);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -8, -8, 8, 8);
  gmObjSoundRenew(o);
  if (a->mode == 1) {
    azaraHoverEnter(o);
  } else {
    azaraPatrolEnter(o);
  }
  return o;
}

GM_OBJ_WORK* gmEneAzaraTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), kGmEnePriority);
  if (!so) return nullptr;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  GM_HIT_BOX* b = &so->box[kGmEneBoxSearch];
  // The record gives a corner and a size: p0 -32 with p2 64 spans -32 to 32 around the trigger.
  gmHitBoxInit(b, int16_t(p.p0), int16_t(p.p1), int16_t(p.p0 + p.p2), int16_t(p.p1 + p.p3));
  b->guardMask = 0xFFFE;
  b->resistance = 0;
  b->flags |= kGmHitActive;
  b->onDefence = azaraTrigger;
  return &so->obj;
}
