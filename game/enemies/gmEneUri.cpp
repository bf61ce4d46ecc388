/*
 * Drives a ground enemy that paces between two bounds and, in its charging variants, dashes past
 * them and walks back. The main2 steps form two loops: patrol and turn alternate, while a charge
 * runs wind-up, dash, brake, recover and walk back before it rejoins patrol. A charge starts from
 * outside the steps, either through the Uri's own lurk box or through a separate trigger area, and
 * both call uriWindUpEnter. Attached effects watch flag bits on the Uri to learn when to end. The
 * model sets are shared by the Uris and must be loaded before creation, or the stage's set is used
 * instead.
 */
#include "game/enemies/gmEneUri.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyArchive.h"
#include "game/enemies/gmEneSnow.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"

namespace {

constexpr uint32_t kUriTwoLayers = 0x20000000;
constexpr uint32_t kUriWall = 0x4;
constexpr float kUriDashOver = 48.0f;
constexpr int32_t kUriDashEffectFrames = 80;
constexpr float kUriCueFrame = 92.0f;
// Extended effects of the slots, facing left / facing right.
constexpr int32_t kUriSlotEffect[7][2] = {{26, 27}, {28, 29}, {38, 39}, {30, 31}, {34, 35}, {36, 37}, {32, 33}};

struct UriSets {
  GM_MODEL* a = nullptr;  // type 387
  GM_MODEL* b = nullptr;  // type 388
  int32_t count = 0;
};
UriSets gUriSets;

KY_ARCHIVE* uriArchive(int32_t slot) {
  GM_RES_SLOT* s = gmResSlot(slot);
  return s ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
}

GM_ENE_URI* uri(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_URI*>(o); }
// The same word serves both sides: on a Uri a set bit means that effect slot has ended, on an
// effect it holds the one bit to watch.
int32_t& uriFlags(GM_OBJ_WORK* o) { return o->word[kGmEneKindFlags].i; }
float uriAhead(GM_OBJ_WORK* o) { return gmEneFacesLeft(o) ? -1.0f : 1.0f; }
bool uriZone1() { return gmStageZone(gmStageNo) == 1; }

void uriPatrol(GM_OBJ_WORK* o);
void uriTurn(GM_OBJ_WORK* o);
void uriWindUp(GM_OBJ_WORK* o);
void uriDash(GM_OBJ_WORK* o);
void uriBrake(GM_OBJ_WORK* o);
void uriRecover(GM_OBJ_WORK* o);
void uriWalkBack(GM_OBJ_WORK* o);

// --- effects: slot n ends once the Uri's kind flags have bit n again ---

void uriEffectStep(GM_OBJ_WORK* eff) {
  // An owner that no longer exists counts as ended, so the effect stops itself. Clearing main2
  // keeps the stop from being repeated.
  GM_OBJ_WORK* owner = gmObjGet(eff->parent);
  if (owner && !(uriFlags(owner) & eff->word[kGmEneKindFlags].i)) return;
  gmObjEffectStop(eff);
  eff->main2 = nullptr;
}

void uriEffectStart(GM_OBJ_WORK* o, int32_t slot) {
  GM_EFF_WORK* eff = gmEffSpawnExt(kUriSlotEffect[slot][gmEneFacesLeft(o) ? 0 : 1], o);
  const int32_t bit = 1 << slot;
  // The bit must be clear before the effect first steps, or it would stop at once. Slot 3, for
  // example, watches bit 8.
  uriFlags(o) &= ~bit;
  if (!eff) return;
  eff->obj.word[kGmEneKindFlags].i = bit;
  eff->obj.flags &= ~0x400u;
  eff->obj.main2 = uriEffectStep;
}

void uriEffectEnd(GM_OBJ_WORK* o, int32_t slot) { uriFlags(o) |= 1 << slot; }

// The turn's cues play only while the Uri and the bound it walks towards
// are in view.
bool uriOffScreen(GM_OBJ_WORK* o) {
  const float left = gmScrollOriginX(), top = gmScrollOriginY();
  // The view has 32 units of slack below and to the sides, but none above. Only the bound's x is
  // tested, together with the Uri's own y.
  if (o->pos.y < top || o->pos.y > top + gmCameraViewHeight() + 32.0f) return true;
  const float bound = gmEneFacesLeft(o) ? uri(o)->leftBound : uri(o)->rightBound;
  return bound < left - 32.0f || bound > left + gmCameraViewWidth() + 32.0f;
}

void uriCue(GM_OBJ_WORK* o, const char* name, bool onScreenOnly) {
  if (onScreenOnly && uriOffScreen(o)) return;
  gsSndPlayCue(o->cue, name, 0);
}

bool uriAtFrame(GM_OBJ_WORK* o, float frame) {
  const float f = gmEneMotionFrame(o);
  // The window is one time step wide because the motion may never land exactly on the frame. With
  // a step of 1, frame 92.5 matches 92, while 91.5 and 93.5 do not.
  return f >= frame && f < frame + gmObjSys.timeStep;
}

// The walk of Patrol and Turn; 1 when the Uri must turn.
int uriWalk(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  // During a turn the Uri stands still once the motion has reached frame 40, whatever braking is
  // left.
  if (u->uriPhase == 1 && gmEneMotionFrame(o) >= u->paceLength) {
    o->speed.x = 0.0f;
    return 0;
  }
  const bool left = gmEneFacesLeft(o);
  // With a pace length of 40, acceleration is 1/40 and the margin 20. Stopping from speed 1 takes
  // 1 / (2 x 0.025) = 20 units, so braking begins just far enough from the bound.
  const bool braking = left ? o->pos.x <= u->leftBound + u->brakeMargin : o->pos.x >= u->rightBound - u->brakeMargin;
  if (braking) {
    o->speed.x = gmDecelZero(o->speed.x, u->accel);
    if (o->speed.x == 0.0f) {
      // If it stopped short, it creeps on by at most one acceleration step, and the last step is
      // cut to land on the bound.
      if (left && o->pos.x > u->leftBound) o->speed.x = std::max(u->leftBound - o->pos.x, -u->accel);
      if (!left && o->pos.x < u->rightBound) o->speed.x = std::min(u->rightBound - o->pos.x, u->accel);
    }
    // Reported as soon as braking begins, so Patrol passes to Turn early and Turn finishes the
    // braking.
    return 1;
  }
  if (std::fabs(o->speed.x) < u->speedLimit || o->speed.x * uriAhead(o) < 0.0f) {
    o->speed.x = gmAccelLimit(o->speed.x, u->accel * uriAhead(o), u->speedLimit);
  }
  return 0;
}

// Callers give the right-facing motion first, while gmEneSetMotionByFacing takes the left one
// first.
void uriMotion(GM_OBJ_WORK* o, uint32_t right, uint32_t left, bool loop) {
  gmEneSetMotionByFacing(left, right, o);
  if (loop) o->dispFlags |= kGmDispLoop;
}

void uriMotionSpeed(GM_OBJ_WORK* o, float s) {
  if (o->model) o->model->motionSpeed[0] = s;
}

// Restores the walking limit and acceleration that a charge overwrote. Facing must be settled
// before the call, because it picks the motion.
void uriPatrolEnter(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  u->uriPhase = 0;
  if (u->variant == 0) {
    uriMotion(o, 12, 13, true);
  } else {
    uriMotion(o, 6, 7, true);
  }
  u->speedLimit = 1.0f;
  u->accel = 1.0f / u->paceLength;
  u->brakeMargin = u->paceLength / 2.0f;
  o->main2 = uriPatrol;
}

void uriTurnEnter(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  u->uriPhase = 1;
  if (u->variant == 0) {
    uriMotion(o, 10, 11, false);
  } else {
    uriMotion(o, 4, 5, false);
  }
  uriEffectEnd(o, 6);
  uriCue(o, "Uri01", true);
  o->main2 = uriTurn;
}

void uriPatrol(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  // uriWalk comes first so that it moves the Uri even on a step that touches a wall. A wall turns
  // it before it reaches the bound.
  if (uriWalk(o) || (o->moveFlags & kUriWall)) {
    uriTurnEnter(o);
    return;
  }
  if (u->variant != 0 || !uriZone1()) return;
  // The count starts at 0, so the first effect comes at once. Later counts are 40 to 79 for a
  // non-negative random number.
  if (--u->count >= 0) return;
  uriEffectStart(o, 6);
  u->count = int32_t((gmRand() % 80 + 80) / 2);
}

void uriTurn(GM_OBJ_WORK* o) {
  uriWalk(o);
  if (uriAtFrame(o, kUriCueFrame)) uriCue(o, "Uri02", true);
  if (!gmEneMotionEnded(o)) return;
  // Facing flips only when the motion ends, since uriWalk brakes by the old facing until then, and
  // before uriPatrolEnter, which picks its motion by the new one.
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  uriPatrolEnter(o);
}

// Can interrupt whichever step the Uri is in, so it stops the walk and resets the motion speed
// itself. The count now measures wind-up steps.
void uriWindUpEnter(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  u->uriPhase = 2;
  uriMotionSpeed(o, 1.0f);
  if (o->model) o->model->blendStep = 0.0625f;
  gmEneBlendMotion(o, gmEneFacesLeft(o) ? 3 : 2, false);
  o->speed.x = 0.0f;
  u->count = 0;
  uriEffectStart(o, 0);
  o->main2 = uriWindUp;
}

void uriWindUp(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  ++u->count;
  if (u->count == 12) uriEffectStart(o, 2);
  if (u->count == 53) uriEffectStart(o, 3);
  if (u->count == 60) uriEffectEnd(o, 2);
  if (u->count == 63) uriEffectStart(o, 1);
  if (!gmEneMotionEnded(o)) return;
  // The limit is multiplied from what it is now: only Patrol and Walk back
  // set it back to 1.0, so a charge cut short by a second trigger builds on
  // the dash limit it still has.
  u->uriPhase = 3;
  uriMotion(o, 8, 9, true);
  const uint16_t flags = gmEneParams(gmStageObj(o)->rec).flags;
  // Flag 0x2 wins if both are set. From a limit of 1.0 the dash speeds are 2, 4 or, with neither
  // flag, 3.
  if (flags & 0x2) {
    u->speedLimit *= 2.0f;
    uriMotionSpeed(o, 0.5f);
  } else if (flags & 0x4) {
    u->speedLimit *= 4.0f;
    uriMotionSpeed(o, 1.5f);
  } else {
    u->speedLimit *= 3.0f;
    uriMotionSpeed(o, 1.0f);
  }
  uriEffectEnd(o, 0);
  uriEffectEnd(o, 1);
  u->count = kUriDashEffectFrames;
  // This is limit squared over 32, which reaches any limit within about 16 units. For a limit of 3
  // it gives 9/32, or about 0.28.
  u->accel = u->speedLimit * u->speedLimit * 0.5f * 0.0625f;
  uriEffectStart(o, 4);
  uriEffectStart(o, 5);
  gsSndPlayCue(o->cue, "Uri03", 0);
  o->main2 = uriDash;
}

void uriDash(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  o->speed.x = gmAccelLimit(o->speed.x, u->accel * uriAhead(o), u->speedLimit);
  // The count is reused here to start the slot 5 effect anew every 80 steps of the dash.
  if (u->count > 0 && --u->count == 0) {
    u->count = kUriDashEffectFrames;
    uriEffectStart(o, 5);
  }
  // Positive once the Uri is past the bound it faces. With a left bound of 100 the dash ends at x
  // 52, or earlier at a wall.
  const float over = gmEneFacesLeft(o) ? u->leftBound - o->pos.x : o->pos.x - u->rightBound;
  if (over < kUriDashOver && !(o->moveFlags & kUriWall)) return;
  u->uriPhase = 4;
  uriMotion(o, 0, 1, false);
  uriMotionSpeed(o, 1.0f);
  uriEffectEnd(o, 3);
  uriEffectEnd(o, 4);
  uriEffectEnd(o, 5);
  const float l = u->speedLimit;
  // For a limit of 3 this is 9 / 17.5, about 0.51, which brings the Uri to rest in about six
  // steps.
  u->accel = std::fabs(l * l / (l * 0.5f + 16.0f));
  gmEffSpawn(14, o);
  gsSndPlayCue(o->cue, "Uri01", 0);
  o->main2 = uriBrake;
}

void uriBrake(GM_OBJ_WORK* o) {
  o->speed.x = gmDecelZero(o->speed.x, uri(o)->accel);
  // The motion, not the speed, ends this state, so any speed left over is cleared below.
  if (!gmEneMotionEnded(o)) return;
  uri(o)->uriPhase = 5;
  uriMotion(o, 4, 5, false);
  o->speed.x = 0.0f;
  o->main2 = uriRecover;
}

void uriRecover(GM_OBJ_WORK* o) {
  if (uriAtFrame(o, kUriCueFrame)) gsSndPlayCue(o->cue, "Uri02", 0);
  if (!gmEneMotionEnded(o)) return;
  GM_ENE_URI* u = uri(o);
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  u->uriPhase = 6;
  uriMotion(o, 6, 7, true);
  uriMotionSpeed(o, 1.0f);
  u->speedLimit = 1.0f;
  u->accel = 1.0f / u->paceLength;
  o->main2 = uriWalkBack;
}

void uriWalkBack(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  o->speed.x = gmAccelLimit(o->speed.x, u->accel * uriAhead(o), u->speedLimit);
  // The dash usually ends outside the bounds, and patrol resumes only once the Uri is back between
  // them. Stopped by a wall inside them, it resumes on the first step.
  if (o->pos.x < u->leftBound || o->pos.x > u->rightBound) return;
  // uriLurk switched the box off when it set off the charge; this lets it work again.
  u->lurkBox.flags |= kGmHitActive;
  uriPatrolEnter(o);
}

// A player in the lurk area sets a variant-1 Uri off.
void uriLurk(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  if (!o || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  // Switched off first so that a player staying in the area cannot restart the wind-up during the
  // charge.
  self->flags &= ~kGmHitActive;
  uriWindUpEnter(o);
}

// The lurk box takes part only while the hit pass runs and the Uri lives.
void uriCollide(GM_OBJ_WORK* o) {
  GM_ENE_URI* u = uri(o);
  if ((o->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass)) return;
  if (!(u->lurkBox.flags & kGmHitActive)) return;
  u->lurkBox.flags &= ~(kGmHitMirrorX | kGmHitMirrorY);
  // The box is registered anew on each call that passes the tests above, so a switched-off box or
  // a defeated Uri drops out of the hit pass.
  u->lurkBox.owner = o;
  gmHitBoxRegister(&u->lurkBox);
}

// On two-layer stages a hit needs both owners on the same layer.
int uriLayerAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  if (!(gmStageStatus & kUriTwoLayers) || !self->owner || !other->owner) return 1;
  // The exclusive-or leaves the layer bit set only when the two owners differ, which refuses the
  // hit.
  return ((self->owner->flags ^ other->owner->flags) & kGmObjLayer1) ? 0 : 1;
}

// --- trigger area ---

void uriTrigger(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  const GM_OBJ_WORK* p = other->owner;
  if (!p || p->kind != kGmObjKindPlayer) return;
  // Sets off each living charge-type Uri in the object list whose record has flag 0x8, however far
  // away it is.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != 2 || (o->flags & (kGmObjKill | kGmObjKillNext))) continue;
    const GM_EVT_REC* rec = gmStageObj(o)->rec;
    if (!rec || rec->type != kGmEneUriChargeType || !(rec->flags & 0x8)) continue;
    // Facing must be set before the wind-up, which picks its motion and effects by it. A player at
    // the same x counts as left.
    gmEneSetFacesLeft(o, p->pos.x <= o->pos.x);
    uriWindUpEnter(o);
  }
  // The area works once, even if it found no Uri to set off.
  self->flags &= ~kGmHitActive;
}

const GM_ENE_STATE_NAME kUriStates[] = {{uriPatrol, "UriPatrol"}, {uriTurn, "UriTurn"},
                                        {uriWindUp, "UriWindUp"}, {uriDash, "UriDash"},
                                        {uriBrake, "UriBrake"},   {uriRecover, "UriRecover"},
                                        {uriWalkBack, "UriWalkBack"}};

}  // namespace

void gmEneUriLoad() {
  KY_ARCHIVE* models = uriArchive(kGmEneUriMotionSlot - 2);
  KY_ARCHIVE* textures = uriArchive(kGmEneUriMotionSlot - 1);
  if (!models || !gmKybUse(models)) return;
  void* extra = nullptr;
  if (textures && gmKybUse(textures)) {
    // The extra texture is the last entry in zone 1 and the second last elsewhere: of five
    // entries, index 4 or 3. An archive that is too short leaves it null, and only set a receives
    // it.
    const uint32_t back = gmStageZone(gmResStage) == 1 ? 1 : 2;
    if (textures->count >= back) extra = kyArchiveEntry(textures, textures->count - back, nullptr);
  }
  gUriSets.a = gmModelSetRegister(12, models, textures, 24, 0, extra);
  gUriSets.b = gmModelSetRegister(12, models, textures, 24, 0, nullptr);
  gUriSets.count = int32_t(models->count);
}

void gmEneUriRelease() {
  if (gUriSets.b) gmModelSetQueueRelease(gUriSets.b, gUriSets.count);
  if (gUriSets.a) gmModelSetQueueRelease(gUriSets.a, gUriSets.count);
  // Clearing the record makes a second release do nothing and sends later creations to the stage's
  // set.
  gUriSets = UriSets{};
}

GM_MODEL* gmEneUriSet(bool charging, int32_t* count) {
  if (count) *count = gUriSets.count;
  return charging ? gUriSets.b : gUriSets.a;
}

GM_OBJ_WORK* gmEneUriCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kUriStates, int32_t(sizeof(kUriStates) / sizeof(kUriStates[0])));
  const GM_ENE_PARAMS p = gmEneParams(rec);
  const uint16_t type = rec ? rec->type : kGmEneUriType;
  // Variant 0 only patrols, 1 watches its own lurk box, and 2 waits for a trigger area. A missing
  // record gives variant 0.
  const int32_t variant = type == kGmEneUriType ? 0 : (p.flags & 0x8) ? 2 : 1;
  // Its own sets once loaded, else the stage's set of the slot.
  int32_t count = 0;
  const GM_MODEL* set = gmEneUriSet(variant != 0, &count);
  GM_ENE_WORK* e = set && count > 0
                       ? gmEneCreate(rec, x, y, sizeof(GM_ENE_URI), set, kGmEneUriMotionSlot)
                       : gmEneCreateKind(rec, x, y, sizeof(GM_ENE_URI), {kGmEneUriMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_URI* u = uri(o);
  u->variant = variant;
  uriMotionSpeed(o, 1.0f);
  o->scale = GM_VEC3{1.4f, 1.4f, 1.4f};
  if ((gmStageStatus & kUriTwoLayers) || gmStageNo == 5) {
    // The layer picks the draw depth. Any layer other than 1 or 2 also clears the layer bit that
    // uriLayerAccept compares.
    const int32_t layer = rec ? gmEvtRecLayer(rec) : 0;
    if (layer == 1) {
      o->pos.z = gmDepthEntry(22);
    } else if (layer == 2) {
      o->pos.z = -48.0f;
    } else {
      o->pos.z = gmDepthEntry(25);
      o->flags &= ~kGmObjLayer1;
    }
  } else {
    o->pos.z = gmDepthEntry(1);
  }
  gmEneBoxOn(o, kGmEneBoxAttack, -8, -16, 12, 0);
  gmEneBoxOn(o, kGmEneBoxBody, -16, -24, 20, 0);
  e->so.box[kGmEneBoxAttack].accept = uriLayerAccept;
  e->so.box[kGmEneBoxBody].accept = uriLayerAccept;
  gmEneBoxOn(o, kGmEneBoxSearch, -8, -16, 8, 0);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  gmEneWalker(o, -6, -2, 2, 0);
  o->moveFlags |= 0x80C0u;
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  // The first parameter offsets the left bound from the placement and the third is the width: at x
  // 500, values 16 and 128 give 516 to 644.
  u->leftBound = x + float(p.p0);
  u->rightBound = u->leftBound + float(p.p2);
  // uriPatrolEnter divides by this, so it must be set before that call at the end.
  u->paceLength = 40.0f / 1.0f;
  u->count = 0;
  // Only this variant gets the box and the collide function that registers it.
  if (variant == 1) {
    GM_HIT_BOX& b = u->lurkBox;
    gmHitBoxInit(&b, 0, -64, 160, 0);
    b.strength = 0;
    b.resistance = 1;
    b.attackMask = 0;
    b.guardMask = 0xFFFE;
    b.group = 2;
    b.hitGroups = 1;
    b.owner = o;
    b.onDefence = uriLurk;
    b.flags |= kGmHitActive;
    o->collide = uriCollide;
  }
  gmObjSoundRenew(o);
  uriPatrolEnter(o);
  return o;
}

GM_OBJ_WORK* gmEneUriTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return gmEneTriggerAreaCreate(rec, x, y, uriTrigger);
}
