/*
 * Runs a marker post from creation to its lit state and moves the restart point once a player, or
 * the tornado on stage 12, has got past it. markerInit arms the hit boxes when the marker's number
 * is above gmRestartPoint. The hit callbacks note the toucher's offset and, on a pass, store the
 * restart data and request spins. The state steps then go from idle through spin and end to lit.
 * Callbacks and steps talk through number, spins and contact, so a change to one side must be
 * matched on the other.
 */
#include "game/gimmicks/course/gmGmkCheckpoint.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kMarkerTornadoStage = 12;
constexpr int32_t kMarkerSpins = 2;
constexpr int32_t kMarkerLitEffect = 52;
constexpr uint32_t kMarkerStageDepthPlane = 0x20000000;
// Hit marks of this frame that a withdrawn contact takes back.
constexpr uint32_t kMarkerHitMarks = kGmHitWasHit | kGmHitTouched | kGmHitContact;

// Per stage set: row 0 the earlier campaign's stages (28 and up), row 1 the
// others.
struct MarkerRow {
  int32_t model;
  // The end motion is number 0 in both rows, the same as idle, so a marker plays the idle motion
  // through once between its last spin and lighting up.
  uint32_t idle, spin, end;
  int32_t material;
  float effectDepth;
};
constexpr MarkerRow kMarkerRows[2] = {
    {0, 0, 1, 0, 0, 16.0f},
    {0, 0, 1, 0, 0, 0.0f},
};

const MarkerRow& markerRow() { return kMarkerRows[gmStageIsCampaign(gmStageNo) ? 0 : 1]; }

GM_GMK_MARKER* markerOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_MARKER>(obj); }

// Unsigned, so that 65535 (a record byte of -1) counts as above any ordinary stored number, while
// a negative restart point would leave no marker above it.
uint32_t markerStored() { return static_cast<uint32_t>(gmRestartPoint); }

void markerEnterIdle(GM_GMK_MARKER* m) {
  gmGmkSetMotion(gmGmkObj(m), markerRow().idle, false);
  m->spins = 0;
  m->contact = 0.0f;
  m->state = gmGmkMarkerIdleMain;
}

void markerEnterSpin(GM_GMK_MARKER* m) {
  gmGmkSetMotion(gmGmkObj(m), markerRow().spin, false);
  m->state = gmGmkMarkerSpinMain;
}

void markerEnterLit(GM_GMK_MARKER* m) {
  GM_OBJ_WORK* obj = gmGmkObj(m);
  const MarkerRow& row = markerRow();
  if (GM_EFF_WORK* e = gmEffSpawn(kMarkerLitEffect, obj)) {
    gmEffAddOffset(e, 0.0f, -34.0f, 0.0f);
    // Set after the offset, so the effect's depth comes from the marker's own z: 16 more on
    // campaign stages, equal on the others.
    e->obj.pos.z = obj->pos.z + row.effectDepth;
  }
  if (obj->model) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkMarkerMatSlot)) {
      gmModelLoadTexAnim(nullptr, obj->model, 0, slot, nullptr, row.material, 64, 16);
    }
    gmObjSetTexAnim(obj, row.material);
    obj->model->texAnimFrame = 0.0f;
    obj->model->texAnimSpeed = 1.0f;
  }
  obj->dispFlags |= kGmDispLoop;
  // A null state ends the chain; nothing here starts it again.
  m->state = nullptr;
}

bool markerBothPlanes(const GM_OBJ_WORK* a, const GM_OBJ_WORK* b) {
  // The planes matter just when the stage flag is set: then the exclusive or leaves the layer bit
  // at 1 for objects on different planes, and the contact is refused.
  return !(gmStageFlags & kMarkerStageDepthPlane) || !((a->flags ^ b->flags) & kGmObjLayer1);
}

int markerAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  const GM_OBJ_WORK* own = self->owner;
  const GM_OBJ_WORK* toucher = other->owner;
  if (!own || !toucher || toucher->kind != kGmObjKindPlayer) return 0;
  return markerBothPlanes(own, toucher) ? 1 : 0;
}

// A pass: within the band this frame, or across it since the last frame.
bool markerPassed(float d, float prev, float band) {
  // With a band of 4, a runner going from an offset of 10 to -6 in one frame never stood inside
  // the band, but the second test catches the crossing. A previous offset of 0 means untouched and
  // cannot count as a crossing.
  return (d >= -band && d <= band) || (d < -band && prev >= band) || (d > band && prev <= -band);
}

// The common contact: footY is the bottom of the map box whose feet stand
// at the marker's foot on a restart.
void markerContact(GM_HIT_BOX* self, GM_HIT_BOX* other, float band, const GM_OBJ_WORK* footOf) {
  GM_OBJ_WORK* obj = self->owner;
  const GM_OBJ_WORK* toucher = other->owner;
  if (!obj || !toucher) return;
  GM_GMK_MARKER* m = markerOf(obj);
  const float d = obj->pos.x - toucher->pos.x;
  // Kept even when the pass test fails, because the next frame needs to know on which side the
  // toucher was.
  m->contact = d;
  if (!markerPassed(d, m->prevContact, band)) {
    self->flags &= ~kMarkerHitMarks;
    return;
  }
  // A marker at or below the stored number never moves the restart point back.
  if (uint32_t(m->number) > markerStored()) {
    gmMainState.keptActTimer = gmActTime;
    gmMainState.keptPlayFrames = gmStageFrame;
    gmPlyStartPosition.x = obj->pos.x;
    // The start position is the player's origin, so the box bottom is taken off: a marker at y 500
    // and a bottom of 12 give 488, which puts the feet at 500. Without a foot object the origin
    // itself goes to 500.
    gmPlyStartPosition.y = obj->pos.y - (footOf ? float(footOf->mapBox[3]) : 0.0f);
    gmRestartPoint = int32_t(m->number);
    // Cleared after the restart point has taken it. Zero is never above the stored number, so
    // later contacts store nothing.
    m->number = 0;
    m->spins = kMarkerSpins;
  }
  obj->flags |= kGmObjDefeated;
}

void markerHit(GM_HIT_BOX* self, GM_HIT_BOX* other) { markerContact(self, other, 4.0f, other->owner); }

// The tornado carries the players through the marker: their feet are the
// partner's (the pilot's), or the lead's when the stage has no partner.
void markerTornadoHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* feet = gmPlyOfSlot(1);
  if (!feet) feet = gmPlyOfSlot(0);
  markerContact(self, other, 16.0f, feet ? &feet->obj : nullptr);
}

void markerBox(GM_HIT_BOX* b) {
  // 32 wide and 64 high, standing on the marker's foot. It is wider than the 4-unit band, so a
  // runner normally touches it before the band and leaves a previous offset to compare with.
  gmHitBoxSet(b, -16, -64, 16, 0, -16, 16);
  b->strength = 0;
  b->resistance = 0;
  b->attackMask = 0;
  b->onAttack = nullptr;
  b->flags |= kGmHitActive;
}

float markerDepth(GM_STAGE_OBJ_WORK* so) {
  GM_OBJ_WORK* o = &so->obj;
  // Campaign stages return before the layer switch, so their markers keep the layer bit they were
  // created with; layers other than 0 and 1 also leave it alone.
  if (gmStageIsCampaign(gmStageNo)) return gmDepthEntry(4) - 16.0f;
  switch (gmEvtRecLayer(so->rec)) {
    case 0:
      o->flags &= ~kGmObjLayer1;
      return gmDepthEntry(23);
    case 1:
      o->flags |= kGmObjLayer1;
      return gmDepthEntry(2);
    case 2:
      return -56.0f;
    default:
      return gmDepthEntry(23);
  }
}

void markerInit(GM_GMK_MARKER* m) {
  GM_STAGE_OBJ_WORK* so = &m->so;
  GM_OBJ_WORK* o = &so->obj;
  const MarkerRow& row = markerRow();
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkMarkerModelSlot, &count);
  gmGmkAttachModel(o, &m->model, set, count, row.model, -1);
  if (o->model) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkMarkerMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 0, slot, nullptr, 0, 64, 16);
    }
  }
  gmGmkSetMotion(o, row.idle, false);
  // A marker already passed gets no boxes set up here; its number goes to 0 and the first idle
  // step lights it without cue or spins.
  if (uint32_t(m->number) > markerStored()) {
    gmGmkBoxOff(o, 0);
    gmGmkBoxOff(o, 1);
    GM_HIT_BOX& contact = so->box[2];
    markerBox(&contact);
    contact.guardMask = 0xFFFE;
    contact.onDefence = markerHit;
    contact.accept = markerAccept;
    if (gmStageNo == kMarkerTornadoStage) {
      // Box 0 was switched off above and is armed again here, so on this stage the marker answers
      // to players and to the tornado separately.
      GM_HIT_BOX& tornado = so->box[0];
      markerBox(&tornado);
      tornado.guardMask = 0;
      tornado.onDefence = markerTornadoHit;
      tornado.accept = gmGmkAcceptTornado;
    }
  } else {
    m->number = 0;
  }
  markerEnterIdle(m);
}

}  // namespace

int gmGmkAcceptTornado(GM_HIT_BOX*, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = other ? other->owner : nullptr;
  // The kind is checked before the object is read as a placed one, since the record is reached
  // through that cast.
  if (!o || o->kind != kGmObjKindOther) return 0;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  return rec && rec->type == kGmGmkTornadoType ? 1 : 0;
}

void gmGmkMarkerIdleMain(GM_GMK_MARKER* m) {
  // Last frame's offset moves over before the clear. In the other order each previous offset would
  // be 0 and fast crossings would be missed.
  m->prevContact = m->contact;
  m->contact = 0.0f;
  // Tested before the number, because a pass sets spins and zeroes the number together; the other
  // way round the marker would light without spinning.
  if (m->spins > 0) {
    gsSndPlayCue(nullptr, "Marker", 0);
    markerEnterSpin(m);
  } else if (!(uint32_t(m->number) > markerStored())) {
    // Also lights a marker at once when a higher one was passed elsewhere.
    m->number = 0;
    markerEnterLit(m);
  }
}

void gmGmkMarkerSpinMain(GM_GMK_MARKER* m) {
  GM_OBJ_WORK* obj = gmGmkObj(m);
  if (!(obj->dispFlags & kGmDispEnded)) return;
  // Spins starts at 2: the first ended motion leaves 1 and spins again, the second leaves 0 and
  // goes on to the end motion.
  if (--m->spins > 0) {
    markerEnterSpin(m);
    return;
  }
  gmObjSetMotion(obj, markerRow().end);
  m->state = gmGmkMarkerEndMain;
}

void gmGmkMarkerEndMain(GM_GMK_MARKER* m) {
  if (gmGmkObj(m)->dispFlags & kGmDispEnded) markerEnterLit(m);
}

GM_OBJ_WORK* gmGmkMarkerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (gmPlayMode == 1) {
    // No restarts in this mode: the record counts as spawned for good.
    if (rec) rec->x = 255;
    return nullptr;
  }
  GM_GMK_MARKER* m = gmGmkCreate<GM_GMK_MARKER>(rec, x, y, GM_GMK_CREATE{.moveClear = 0, .dispSet = kGmDispNoFacing});
  if (!m) return nullptr;
  GM_STAGE_OBJ_WORK* so = &m->so;
  GM_OBJ_WORK* o = &so->obj;
  o->pos.y += 1.0f;
  // Depth and number must be in place before markerInit, which compares the number with the stored
  // one.
  o->pos.z = markerDepth(so);
  // The byte is a signed number read back unsigned: -1 is 65535.
  m->number = rec ? uint16_t(int16_t(int8_t(rec->param[0]))) : 0;
  markerInit(m);
  o->main2 = gmGmkRunState<GM_GMK_MARKER>;
  return o;
}
