/*
 * Runs a ride in two stages, a target that the player strikes three times and the carrier it then
 * spawns. The target's hit callback only raises a flag, and its step turns that into a rebound, a
 * new motion and shifted boxes, or on the last hit into the carrier. The carrier takes the lead on
 * creation, plays a motion chosen by the record, then a closing one, and removes itself. Meanwhile
 * gmGmkCardCarrierHold places the player on one of the carrier's nodes. Both objects take their
 * models from one set, which has to be handed in before they are created.
 */
#include "game/gimmicks/casino/gmGmkCardCarrier.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

const GM_MODEL* gCardSet = nullptr;
int32_t gCardSetCount = 0;

constexpr int32_t kCardTargetHits = 3;
constexpr int32_t kCardHomingState = 19;
constexpr int32_t kCardDepth = 21;
constexpr int16_t kCardBoxShift = 16;
constexpr uint32_t kCardDrawKey = 15;
constexpr int32_t kCardCamera = 7;
constexpr uint32_t kCardHeld = 0x400000u | 0x1000000u;

// Having no model counts as ended, so an undrawn carrier holds nobody and finishes on its first
// step instead of waiting for a motion.
bool carrierEnded(const GM_OBJ_WORK* o) { return !o->model || (o->dispFlags & kGmDispEnded); }

// The node list and the cue belong to the carrier's work, so they are let go before the object
// itself.
void carrierDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_CARD_CARRIER* w = gmGmkWork<GM_GMK_CARD_CARRIER>(o);
    gmSnmRelease(&w->snm);
    gmGmkCueRelease(&w->cue);
  }
  gmStageObjRelease(head);
}

void carrierDraw(GM_OBJ_WORK* o) {
  if (!o->model) return;
  o->model->drawKey = kCardDrawKey;
  gmDrawSetCameraIdx(kCardCamera, 0, kCardDrawKey);
  gmObjDraw(o);
}

// Without a model there is no closing motion whose end could remove the carrier, so it is flagged
// for removal directly.
void carrierEnd(GM_OBJ_WORK* o) {
  if (!o->model) o->flags |= kGmObjKill;
}

}  // namespace

void gmGmkCardSetModels(const GM_MODEL* set, int32_t count) {
  gCardSet = set;
  gCardSetCount = set ? count : 0;
}

// Each choice has a pair of motions: 0 to 3 give 2, 4, 6 and 8, and the odd number after it is the
// closing motion. A value of 7 is held to 3 and gives 8.
int32_t gmGmkCardCarrierMotion(int8_t byte6) { return 2 + 2 * std::clamp<int32_t>(byte6, 0, 3); }

GM_OBJ_WORK* gmGmkCardTargetCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000u;
  GM_GMK_CARD_TARGET* w = gmGmkCreate<GM_GMK_CARD_TARGET>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkAttachModel(o, &w->model, gCardSet, gCardSetCount, 1, kCardDepth);
  o->angle[1] = 0x4000;
  w->hits = kCardTargetHits;
  GM_HIT_BOX& body = w->so.box[0];
  gmHitBoxInit(&body, -16, -32, 16, -8);
  // With no attack mask or strength the box does no harm itself; it is there to be struck.
  body.attackMask = 0;
  body.strength = 0;
  body.guardMask = 0xFFFD;
  body.resistance = 1;
  body.flags |= kGmHitOnce | kGmHitActive;
  body.onDefence = gmGmkCardTargetHit;
  GM_HIT_BOX& third = w->so.box[2];
  third.xMin = 0;
  third.xMax = 0;
  third.yMin = -24;
  third.yMax = -8;
  o->main2 = gmGmkCardTargetStep;
  return o;
}

void gmGmkCardTargetHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  // Contact is only noted here, so several in one hit pass count as a single hit when the step
  // runs. A player in a state other than 19 does not count.
  if (gmPlyWork(po)->state == kCardHomingState) gmGmkWork<GM_GMK_CARD_TARGET>(o)->hit = 1;
}

// Takes one hit off per noted contact. The first two throw the lead back and change the motion;
// the third spawns the carrier and retires the target.
void gmGmkCardTargetStep(GM_OBJ_WORK* o) {
  GM_GMK_CARD_TARGET* w = gmGmkWork<GM_GMK_CARD_TARGET>(o);
  if (!w->hit) return;
  w->hit = 0;
  --w->hits;
  if (w->hits != 0) {
    if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) gmGmkPly().rebound(lead);
    if (w->hits == kCardTargetHits - 1) {
      // The motions are bound at the first hit, before motion 0 is chosen from them.
      gmGmkBindSlotMotions(o->model, kGmGmkCardMotionSlot);
      if (o->model) gmObjSetMotion(o, 0);
    } else if (o->model) {
      gmObjSetMotion(o, 1);
    }
    // Boxes 0 and 2 move 16 units along x with each of the first two hits: the body goes from
    // -16..16 to 0..32 and then 16..48.
    for (int i : {0, 2}) {
      w->so.box[i].xMin = int16_t(w->so.box[i].xMin + kCardBoxShift);
      w->so.box[i].xMax = int16_t(w->so.box[i].xMax + kCardBoxShift);
    }
    return;
  }
  const uint8_t* p = w->so.rec ? w->so.rec->param : nullptr;
  // Only the first parameter byte is passed on; the carrier picks its motion from it.
  const uint8_t param[4] = {p ? p[0] : uint8_t(0), 0, 0, 0};
  if (GM_OBJ_WORK* carrier = gmEvtSpawnObj(kGmGmkCardCarrierType, o->pos.x, o->pos.y, 0, param, 0)) {
    carrier->parent = gmObjHandle(o);
  }
  gmGmkBoxOff(o, 0);
  gsSndPlayCue(gsSndDefaultCue(), "Cards3", 0);
  // The target stays in place but has no more steps, so a second carrier cannot be spawned.
  o->main2 = nullptr;
}

GM_OBJ_WORK* gmGmkCardCarrierCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000u;
  c.objSet = kGmObjNoCull | kGmObjKeepOnParentKill;
  GM_GMK_CARD_CARRIER* w = gmGmkCreate<GM_GMK_CARD_CARRIER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, gCardSet, gCardSetCount, 0, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkCardMotionSlot);
  }
  o->angle[1] = 0x4000;
  gmSnmInit(&w->snm, o, 12);
  gmSnmNode(&w->snm, kGmGmkCardHoldNode);
  o->task->destroy = carrierDestroy;
  int8_t byte6 = rec ? int8_t(rec->param[0]) : 0;
  byte6 = int8_t(std::clamp<int32_t>(byte6, 0, 3));
  // The clamped choice goes back into the record, so a byte of 0xFF, read as -1, is kept as 0.
  if (rec) rec->param[0] = uint8_t(byte6);
  w->motion = gmGmkCardCarrierMotion(byte6);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) gmGmkPly().cardRide(lead, o);
  // carrierEnded reads the ended flag, so it is cleared before the first motion starts.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (o->model) gmObjSetMotion(o, uint32_t(w->motion));
  gmGmkCuePlay(&w->cue, "Cards4");
  w->state = gmGmkCardCarrierStep;
  o->main2 = gmGmkRunState<GM_GMK_CARD_CARRIER>;
  o->draw = carrierDraw;
  return o;
}

void gmGmkCardCarrierStep(GM_GMK_CARD_CARRIER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (!carrierEnded(o)) return;
  gmGmkCueRelease(&w->cue);
  // The flag of the finished motion must go before the next one starts; with it cleared,
  // gmGmkCardCarrierHold goes on holding the player through the closing motion.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (o->model) gmModelBlendMotion(o->model, uint32_t(w->motion + 1));
  w->state = nullptr;
  o->main2 = gmObjKillAfterMotion;
  carrierEnd(o);
}

// Returns 1 while the player is carried, and 0 for a null player, a missing holder, a holder of
// another type or a carrier whose motion has ended.
int32_t gmGmkCardCarrierHold(GM_PLY_WORK* p) {
  GM_OBJ_WORK* c = p ? gmObjGet(p->holder) : nullptr;
  if (!c || gmGmkType(c) != kGmGmkCardCarrierType || carrierEnded(c)) return 0;
  GM_GMK_CARD_CARRIER* w = gmGmkWork<GM_GMK_CARD_CARRIER>(c);
  p->obj.dispFlags |= kCardHeld;
  const KY_MATRIX* m = gmSnmNode(&w->snm, kGmGmkCardHoldNode);
  // A node not posed yet (no draw since the carrier was made) reads as a
  // zero matrix: the player stays where he is that frame.
  if (m->m[15] == 0.0f) return 1;
  // The node's matrix has its y axis the other way round from object positions, hence the minus
  // sign.
  p->obj.pos = GM_VEC3{m->m[12], -m->m[13], m->m[14]};
  if (GM_MODEL* pm = p->obj.model) {
    pm->postMatrix = *m;
    // The position already carries the node's translation, so the post matrix keeps only the rest;
    // otherwise the offset would be applied twice.
    pm->postMatrix.m[12] = pm->postMatrix.m[13] = pm->postMatrix.m[14] = 0.0f;
  }
  return 1;
}
