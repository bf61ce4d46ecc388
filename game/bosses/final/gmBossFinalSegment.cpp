// A segment of a final-boss ring: one effect object placed on the ring's
// circle every frame, a platform whose flat solid carries the players while
// its ring asks for it. It can fly in from far away, light up as a warning
// and then become dangerous, or crack, break off and fall.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyMalloc.h"
#include "framework/kyMotion.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::boss {

namespace {

using namespace final_fx;

constexpr int32_t kSegmentModels[3] = {1, 2, 3};
// Overlays by ring kind: model and material animation of the lit, active
// and cracked looks.
struct Overlay {
  int32_t model;
  int32_t anim;
};
constexpr Overlay kOverlays[3][3] = {
    {{7, 0}, {10, 3}, {13, 6}},
    {{8, 1}, {11, 4}, {14, 7}},
    {{9, 2}, {12, 5}, {15, 8}},
};
constexpr int32_t kLit = 0, kActive = 1, kCracked = 2;

constexpr float kGravity = 0.01f;
constexpr uint32_t kSegMoveFlags = 0x2100;
constexpr uint32_t kSegDispFlags = 0x1410100;
constexpr uint32_t kSolidFlags = 0x204;
constexpr int16_t kSolidLeft = -64, kSolidWidth = 128, kSolidHeight = 24;
constexpr int16_t kContactStrength = 3;
constexpr uint16_t kAttackMasks[2] = {0x0000, 0x0006};
constexpr uint16_t kGuardMasks[2] = {0xFFFB, 0xFFFB};
constexpr uint8_t kHitGroups = 3;
constexpr int32_t kBounceSpeed = 5;
constexpr float kBounceBack = 20.0f;
constexpr int32_t kCrackFrames = 60;
constexpr QX_ANGLE kFallTurn = 182;
constexpr float kStandLift = 24.0f, kStandReach = 48.0f;
constexpr int32_t kEffShock = 204, kEffBreak = 216;

enum : int32_t { kSegIdle = 0, kSegFlyIn, kSegWarning, kSegBreak };

CFinalSegment* segmentOf(GM_OBJ_WORK* o) { return dynamic_cast<CFinalSegment*>(gmBossClassEffectOf(o)); }

GM_HIT_BOX* contactBox(GM_OBJ_WORK* o) { return o && o->boxCount > 1 ? &o->boxes[1] : nullptr; }
void boxOn(GM_OBJ_WORK* o, bool on) {
  if (GM_HIT_BOX* b = contactBox(o)) b->flags = on ? (b->flags | kGmHitActive) : (b->flags & ~kGmHitActive);
}

// The animation of a look has ended; a look without an animation (a model
// missing from the data) ends after `frames` frames of its state.
bool lookEnded(const GM_BOSS_MODEL_DRAW& rec, int32_t counter, int32_t frames) {
  if (rec.model.motion && kyMatAnimRecord(rec.model.motion)) return rec.drawFlags & kGmBossDrawAnimEnded;
  return counter >= frames;
}

// The segments share one cue through the ring's controller. The first to start a warning finds it
// null and allocates it; the others find it set and start no second sound.
GS_SND_CUE** warningCue(const CFinalSegment* s) {
  const CFinalRing* r = s->Ring();
  return r && r->controller ? &r->controller->warningCue : nullptr;
}
// Clearing the shared pointer lets a later warning start its sound again and makes a second call
// do nothing, so several segments may call this in turn.
void warningStopFree(const CFinalSegment* s) {
  GS_SND_CUE** cue = warningCue(s);
  if (!cue || !*cue) return;
  cueStop(*cue);
  gsSndCueFree(*cue);
  *cue = nullptr;
}

// The effect lasts while its parent is a player in state 22, or in 23 and not hidden. Otherwise it
// is stopped and main2 is handed to gmObjKillAfterMotion, so this test isn't repeated.
void shockStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  GM_OBJ_WORK* on = gmObjGet(e->parent);
  const GM_PLY_WORK* p = on && on->kind == kGmObjKindPlayer ? gmPlyWork(on) : nullptr;
  const bool keep = p && (p->state == 22 || (p->state == 23 && !(on->dispFlags & kGmDispHidden)));
  if (!keep) {
    effectStop(e);
    e->main2 = gmObjKillAfterMotion;
  }
}

// Holds a piece of debris at one end of the segment: word[0] is the signed half width, turned by
// the segment's angle. If the segment is gone, the piece stays where it was and ends with its
// motion.
void breakDebrisStep(GM_OBJ_WORK* e) {
  const CFinalSegment* s = segmentOf(gmObjGet(e->parent));
  if (s && s->object) {
    float x = e->word[0].f, y = 4.0f;
    const uint16_t a = s->object->angle[2];
    gmRotate2D(&x, &y, a);
    e->pos = GM_VEC3{s->object->pos.x + x, s->object->pos.y + y, s->object->pos.z + 16.0f};
    if (e->effect) {
      e->effect->flags |= kGmEffQuat;
      qxQuatRotationXYZ(&e->effect->quat, 0, 0, QX_ANGLE(uint16_t(-int32_t(a))));
    }
    e->dispFlags &= ~0x100u;
  }
  if (motionEnded(e)) e->flags |= kGmObjKill;
}

}  // namespace

// kind is 0 to 2 for rings 4 to 6 and 255 otherwise, which makes Init skip the models. The ring is
// kept as a handle, so later code goes through Ring() and must allow for null.
CFinalSegment::CFinalSegment(CFinalRing* r, int32_t i) : index(i) {
  const int32_t k = r ? r->id - kFinalKeyRing4 : -1;
  kind = k >= 0 && k < 3 ? uint8_t(k) : uint8_t(255);
  ring = gmObjHandle(r ? r->object : nullptr);
  qxMatrixIdentity(&matrix);
  for (GM_BOSS_MODEL_DRAW& o : overlay) gmBossModelDrawInit(&o);
}

CFinalSegment::~CFinalSegment() {
  for (GM_BOSS_MODEL_DRAW& o : overlay) gmBossModelDrawRelease(&o);
}

CFinalRing* CFinalSegment::Ring() const { return dynamic_cast<CFinalRing*>(gmBossClassPartOf(gmObjGet(ring))); }

void CFinalSegment::Init() {
  GM_OBJ_WORK* o = object;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_EFF_WORK*>(o);
  if (kind < 3) {
    if (const GM_MODEL* src = tableModel(kSegmentModels[kind] + 2)) gmObjAttachModel(&w->modelBuf, o, src);
    for (int32_t k = 0; k < 3; ++k) {
      recordSetUp(&overlay[k], model(kOverlays[kind][k].model), kMatSegments, kOverlays[kind][k].anim);
      if (k == kActive) overlay[k].enable |= kGmBossDrawVariant2;
    }
  }
  o->viewMargin = 256;
  o->viewLeftIn = 0;
  o->viewTopIn = 0;
  o->viewRightOut = 256;
  o->viewBottomOut = 0;
  gmObjSetHitMasks(o, kAttackMasks, kGuardMasks, kHitGroups);
  if (GM_HIT_BOX* b = contactBox(o)) {
    b->flags &= ~kGmHitActive;
    b->onAttack = gmBossFinalSegmentContact;
    b->accept = gmBossFinalSegmentAccept;
    b->strength = kContactStrength;
  }
  o->gravity = kGravity;
  o->flags = (o->flags & ~kGmObjDefeated) | kGmObjNoCull;
  o->moveFlags |= kSegMoveFlags;
  o->dispFlags |= kSegDispFlags;
  o->move = gmObjMove;
  // The memory comes raw from the heap, so it is set to defaults before use. kGmObjOwnsSolid
  // passes ownership to the object. If the allocation fails the segment goes on without a solid,
  // so each use tests the pointer.
  solid = static_cast<GM_SOLID*>(kyHeapAlloc(sizeof(GM_SOLID), 0));
  if (solid) {
    *solid = GM_SOLID{};
    solid->owner = o;
    solid->flags |= kSolidFlags;
    solid->boxLeft = kSolidLeft;
    solid->boxTop = 0;
    solid->width = kSolidWidth;
    solid->height = kSolidHeight;
    o->mapColl = solid;
    o->flags |= kGmObjOwnsSolid;
  }
}

void CFinalSegment::Release() {
  warningStopFree(this);
  solid = nullptr;  // the object frees it
}

// A change of state resets stage and counter and turns the contact box off; Update turns it on
// again where the state wants it.
void CFinalSegment::Enter(int32_t s) {
  GM_OBJ_WORK* o = object;
  state = s;
  stage = 0;
  counter = 0;
  boxOn(o, false);
  switch (s) {
    case kSegIdle:
      for (int32_t k : {kLit, kActive}) {
        recordShow(&overlay[k], false);
        recordFrame(&overlay[k], 0.0f);
      }
      break;
    case kSegWarning: {
      GM_BOSS_MODEL_DRAW& lit = overlay[kLit];
      recordFrame(&lit, 0.0f);
      recordShow(&lit, true);
      // Sets the speed so that the warning look plays through once in warningTime frames: an
      // animation from frame 0 to 60 over 120 frames runs at 0.5. Its end is what makes the
      // segment active.
      if (KY_MOTION* mo = lit.model.motion; mo && warningTime > 0)
        lit.model.texAnimSpeed = (kyMatAnimLastFrame(mo) - kyMatAnimFirstFrame(mo)) / float(warningTime);
      if (GS_SND_CUE** cue = warningCue(this); cue && !*cue) {
        *cue = gsSndCueAlloc();
        gsSndPlayCue(*cue, "k2_BossF_02", 0);
      }
      break;
    }
    case kSegBreak:
      recordFrame(&overlay[kCracked], 0.0f);
      recordShow(&overlay[kCracked], true);
      randomValue = int32_t(gmRand());
      break;
    default: break;
  }
}

// The index times a whole-number step gives the angle on the circle: with 8 segments the step is
// 8191, so segment 2 lies at 16382, about a quarter turn. The ring's orientation is applied on
// top. Without a ring the segment stays where it is.
void CFinalSegment::Place() {
  const CFinalRing* r = Ring();
  GM_OBJ_WORK* o = object;
  if (!r || !o) return;
  const int32_t n = r->segmentCount > 0 ? r->segmentCount : 1;
  QX_QUATERNION q0, q;
  qxQuatRotationXYZ(&q0, 0, 0, QX_ANGLE(uint16_t((65535 / n) * index)));
  qxQuatMultiply(&q, &r->orientation, &q0);
  qxMatrixRotationQuat(&matrix, &q);
  const QX_VECTOR x1{1.0f, 0.0f, 0.0f};
  QX_VECTOR v{};
  qxVecTransformNormal(&v, &matrix, &x1);
  // The flat angle of the turned x axis, later used by debris, contacts and overlays. y is negated
  // because the matrix has y up and positions have y down, as in the sum for pos below.
  o->angle[2] = uint16_t(int32_t(std::atan2(-v.y, v.x) * kRadToAngle));
  if (o->model) o->model->postMatrix = matrix;
  const QX_VECTOR arm{0.0f, -distance, 0.0f};
  QX_VECTOR w{};
  qxVecTransformNormal(&w, &matrix, &arm);
  o->prevPos = o->pos;
  const GM_VEC3 c = r->object->pos;
  o->pos = GM_VEC3{c.x + w.x, c.y - w.y, c.z + w.z};
}

// Follows the ring's Solid request. Both the flag and the owner are switched, and Update registers
// a solid only when it has an owner and isn't disabled.
void CFinalSegment::SolidSwitch() {
  if (!solid) return;
  const CFinalRing* r = Ring();
  if (r && (r->Requests() & kGmBossFinalRingSolid)) {
    solid->flags &= ~kGmSolidDisabled;
    solid->owner = object;
  } else {
    solid->flags |= kGmSolidDisabled;
    solid->owner = nullptr;
  }
}

// Moves the segment inward and returns true once it is on the circle. Overshoot is cut to the
// radius: going from 1000 to 200 at 30 a frame, the 27th step would give 190 and gives 200.
// Dropping the fly-in request puts it on the circle at once.
bool CFinalSegment::Approach() {
  SolidSwitch();
  const CFinalRing* r = Ring();
  const float radius = r ? r->radius : 0.0f;
  float d = distance - float(flyInSpeed);
  if (d < radius || !(Requests() & kGmBossFinalSegFlyIn)) d = radius;
  distance = d;
  Place();
  return distance <= radius;
}

void CFinalSegment::Update() {
  GM_OBJ_WORK* o = object;
  CFinalRing* r = Ring();
  if (r && r->object) {
    o->dispFlags = (o->dispFlags & ~kGmDispHidden) | (r->object->dispFlags & kGmDispHidden);
  }
  const uint32_t req = Requests();
  const uint32_t ringReq = r ? r->Requests() : 0u;
  switch (state) {
    case kSegIdle:
      Place();
      SolidSwitch();
      boxOn(o, ringReq & kGmBossFinalRingContacts);
      // Fly-in wins over pattern and pattern over break, so a segment marked to break finishes its
      // lighting first.
      if (req & kGmBossFinalSegFlyIn) {
        Enter(kSegFlyIn);
      } else if (req & kGmBossFinalSegPattern) {
        Enter(kSegWarning);
      } else if (req & kGmBossFinalSegBreak) {
        Enter(kSegBreak);
      }
      break;
    case kSegFlyIn:
      if (!Approach()) break;
      if (stage == 0) {
        // On first arrival a bouncing segment is set back by 20 and returns at 5 a frame, landing
        // again on the fourth update after. Stage 1 then ends the fly-in; without a bounce that
        // happens on the next update.
        if (req & kGmBossFinalSegBounce) {
          flyInSpeed = kBounceSpeed;
          distance += kBounceBack;
          gmCameraShake(0.0f, 16.0f, 0.0f, 8);
          gsSndPlayCue(nullptr, "k2_BossF_15", 0);
          hitRumble(0);
          hitRumble(1);
        }
        stage = 1;
      } else {
        SetRequests(kGmBossFinalSegFlyIn, false);
        Enter(kSegIdle);
      }
      break;
    case kSegWarning: {
      Place();
      SolidSwitch();
      ++counter;
      // The segment's own bit and the ring's request must both hold, so the ring can end all its
      // lit segments by dropping its request.
      const bool lit = (req & kGmBossFinalSegPattern) && (ringReq & kGmBossFinalRingPattern);
      GM_BOSS_MODEL_DRAW& look = overlay[stage == 0 ? kLit : kActive];
      if (stage == 0) {
        // Cancelled before it became active. The segment's request is cleared as well, or kSegIdle
        // could start the warning again on the next update.
        if (!lit) {
          recordShow(&look, false);
          recordFrame(&look, 0.0f);
          warningStopFree(this);
          SetRequests(kGmBossFinalSegPattern, false);
          Enter(kSegIdle);
        } else if (lookEnded(look, counter, warningTime)) {
          recordShow(&look, false);
          recordFrame(&look, 0.0f);
          recordFrame(&overlay[kActive], 1.0f);
          recordShow(&overlay[kActive], true);
          if (GS_SND_CUE** cue = warningCue(this); cue && *cue) {
            cueStop(*cue);
            gsSndPlayCue(*cue, "k2_BossF_03", 0);
          }
          // The contact box stays off through the warning and goes on only here, so players have
          // warningTime to get away. word[1] holds the active frames left.
          boxOn(o, true);
          o->word[1].i = activeTime;
          stage = 1;
        }
        break;
      }
      if (lit && o->word[1].i > 0) {
        --o->word[1].i;
        break;
      }
      o->word[1].i = 0;
      recordFrame(&look, 0.0f);
      recordShow(&look, false);
      look.drawFlags &= ~kGmBossDrawShown2;
      warningStopFree(this);
      Enter(kSegIdle);
      break;
    }
    case kSegBreak:
      // Stage 0 plays the cracked look. When it is over, debris starts at both ends, and stage 1
      // keeps the segment on the ring for another 60 updates before it falls.
      if (stage == 0) {
        Place();
        SolidSwitch();
        ++counter;
        if (!lookEnded(overlay[kCracked], counter, 1)) break;
        recordShow(&overlay[kCracked], false);
        recordFrame(&overlay[kCracked], 0.0f);
        gsSndPlayCue(nullptr, "k2_BossF_04", 0);
        counter = kCrackFrames;
        for (int32_t k = 0; k < 2; ++k) {
          GM_EFF_WORK* e = effect(kEffBreak, o, breakDebrisStep);
          if (!e) continue;
          e->obj.word[0].f = (k == 0 ? -size : size) * 0.5f;
          e->obj.angle[2] = k == 0 ? 0x800 : 0xF800;
        }
        stage = 1;
      } else if (stage == 1) {
        Place();
        if (--counter > 0) break;
        // From here Place is no longer called, as it would pull the segment back onto the circle;
        // movement and gravity take over. SolidSwitch isn't called either, so the solid stays
        // disabled. Update has no way out of this state.
        o->moveFlags = (o->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveGravity;
        if (solid) solid->flags |= kGmSolidDisabled;
        stage = 2;
      } else if (o->model) {
        const float rv = float(randomValue);
        QX_VECTOR axis{1.0f, 0.0f, 0.0f};
        // All three parts are multiples of one number, so only its sign affects the normalised
        // axis, turning the segment one way or the other. Zero has no direction and keeps the x
        // axis.
        const QX_VECTOR raw{rv, 2.0f * rv, -3.0f * rv};
        if (randomValue != 0) qxVecNormalize(&axis, &raw);
        qxMatrixRotateAxis(&o->model->postMatrix, &o->model->postMatrix, axis.x, axis.y, axis.z, kFallTurn);
      }
      break;
    default: break;
  }
  if (solid && solid->owner && !(solid->flags & kGmSolidDisabled)) gmSolidRegister(solid);
}

void CFinalSegment::PostDraw() {
  GM_OBJ_WORK* o = object;
  if (!o || (o->dispFlags & kGmDispHidden)) return;
  for (GM_BOSS_MODEL_DRAW& rec : overlay) {
    rec.pos = o->pos;
    rec.angles[0] = rec.angles[1] = 0;
    rec.angles[2] = o->angle[2];
    gmBossModelDrawRun(&rec);
  }
}

}  // namespace gm::boss

using namespace gm::boss;
using namespace gm::boss::final_fx;

// Returns null without a ring object or when the segment's object can't be created. The solid and
// contact box from Init are fitted to size here: 123 gives a solid 123 wide starting at -61.
CFinalSegment* gmBossFinalSegmentCreate(float size, CFinalRing* ring, int32_t index, int32_t layer) {
  if (!ring || !ring->object) return nullptr;
  auto* s = new CFinalSegment(ring, index);
  GM_OBJ_WORK* o = s->Create(ring->object);
  if (!o) {
    delete s;
    return nullptr;
  }
  s->size = size;
  if (s->solid) {
    s->solid->width = uint16_t(int32_t(size));
    s->solid->boxLeft = int16_t(-(int32_t(size) / 2));
  }
  o->flags = layer ? (o->flags | kGmObjLayer1) : (o->flags & ~kGmObjLayer1);
  o->pos.z = ring->object->pos.z;
  // The id packs the boss handle, the ring kind and the index: handle 2, kind 1 and index 5 give
  // 0x20105. No controller or a negative handle counts as 0.
  const uint32_t handle = ring->controller && ring->controller->handle >= 0 ? uint32_t(ring->controller->handle) : 0u;
  o->owner.id = (handle << 16) + (uint32_t(s->kind) << 8) + uint32_t(index);
  if (GM_HIT_BOX* b = contactBox(o)) {
    // The box reaches a full size to each side, more than the platform itself;
    // gmBossFinalSegmentAccept then does the narrower test.
    const int16_t e = int16_t(int32_t(size));
    gmHitBoxSet(b, int16_t(-e), int16_t(-e), e, e, int16_t(-e), e);
  }
  s->Enter(0);
  return s;
}

int gmBossFinalSegmentAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  const CFinalSegment* s = segmentOf(self ? self->owner : nullptr);
  const GM_PLY_WORK* p = contactPlayer(other);
  if (!s || !p) return 0;
  // A player that a boss scene holds cannot act, so a lit segment spares it
  // (the intro lights the whole inner ring while the players hang there).
  if ((s->Requests() & kGmBossFinalSegPattern) && (p->status & kGmPlyStInputLocked)) return 0;
  float x = p->obj.pos.x - s->object->pos.x, y = p->obj.pos.y - s->object->pos.y;
  gmRotate2D(&x, &y, uint16_t(-int32_t(s->object->angle[2])));
  // The segment's top faces its ring's centre, which is up (-y) in its own
  // frame: the reach runs from a little below that face to a jump's height
  // above it, so a player on the next ring out, passing beneath, is not
  // touched.
  const float above = -y - kStandLift;
  // The player may be up to half the size to either side, and from 24 below to 72 above the
  // segment's position; a size of 123 allows 61.5 sideways.
  return std::fabs(x) <= s->size / 2.0f && std::fabs(above) <= kStandReach ? 1 : 0;
}

void gmBossFinalSegmentContact(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  const CFinalSegment* s = segmentOf(self ? self->owner : nullptr);
  GM_PLY_WORK* p = contactPlayer(other);
  if (!s || !p) return;
  gmGmkGravitySet(p, s->object->angle[2]);
  // With the pattern bit set the function returns before gmHitCancel, so the hit is not called
  // off. The player's gravity has been turned to the platform in both cases.
  if (s->Requests() & kGmBossFinalSegPattern) {
    effect(kEffShock, &p->obj, shockStep);
    return;
  }
  // A landing (ring 6 catching the players the time-out throws back) stops
  // the player; it is no attack, so the player's defence never sees it.
  gmHitCancel(self, other);
  if (gmRingWork) gmRingWork->flags &= ~kGmRingFrozen;
  gmCameraShake(0.0f, 32.0f, 0.0f, 16);
  p->obj.accel.y = 0.0f;
  p->obj.speed = GM_VEC3{};
}
