// A ring of the final boss: a circle of platform segments around a centre
// that orbits its parent (ring 4 the body, ring 5 ring 4, ring 6 ring 5).
// It spins, tilts and tumbles its segments, gathers onto its parent and
// spreads out again, lets the segments fly in and runs their patterns.
#include <cmath>

#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::boss {

namespace {

using namespace final_fx;

constexpr uint32_t kRingMoveFlags = 0x2100;
constexpr uint32_t kRingDispFlags = 0x410100;
constexpr uint32_t kRingStageFlags = 0xC000;
constexpr float kDepthSpread = 32.0f;
constexpr float kRimDepthAway = -500.0f, kRimDistanceTumble = 144.0f;
constexpr int32_t kRimFrames = 60, kRimFramesSpread = 30;
constexpr int32_t kFlyInGap = 500, kFlyInLead = 800;
constexpr QX_ANGLE kFlyInTilt = -10240;
constexpr int32_t kUntiltFrames = 60;
constexpr int32_t kTumbleLead = 60;
constexpr float kSpreadNudge = 2.0f;
// A one-row pattern has no next row to switch to, so its segments get a very long count; what
// normally ends them is the ring's pattern request being dropped.
constexpr int32_t kOneRowActive = 65535;
constexpr int32_t kRimOffsets[3] = {0, 0x5555, 0xAAAA};
constexpr int32_t kRimEffects[3] = {217, 219, 218};

enum : int32_t { kRingInactive = 0, kRingNormal, kRingFlyIn, kRingUntilt, kRingGather, kRingSpread, kRingTumble, kRingPattern };

// Events 0 to 10: the bits each sets (the others of kRingEventBits cleared);
// event 9 only reverses the orbit.
constexpr uint32_t kRingEventBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200;
constexpr uint32_t kEventSets[11] = {0x1 | 0x2, 0x2 | 0x100, 0x2 | 0x200, 0x2, 0x1, 0x4, 0x8, 0x10, 0x2 | 0x20, 0,
                                     0x1 | 0x2 | 0x40};
constexpr int32_t kEventReverse = 9;

void rotZ(QX_QUATERNION* q, int32_t a) { qxQuatRotationXYZ(q, 0, 0, QX_ANGLE(a)); }

// Keeps a tumble effect on one of the two rim records: word[0] holds the record's number, and the
// place comes from what PlaceRims last wrote. The effect ends itself once the ring drops its
// Tumbling request.
void rimStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  const CFinalRing* r = dynamic_cast<const CFinalRing*>(parentPart(e));
  if (!r) return;
  const GM_BOSS_MODEL_DRAW& rec = r->rims[e->word[0].i & 1];
  e->pos = rec.pos;
  if (e->effect) qxQuatFromMatrix(&e->effect->quat, &rec.model.postMatrix);
  if (!(r->Requests() & kGmBossFinalRingTumbling)) {
    e->flags |= kGmObjKill;
    e->main2 = gmObjKillAfterMotion;
  }
}

}  // namespace

CFinalRing::~CFinalRing() {
  for (GM_BOSS_MODEL_DRAW& r : rims) gmBossModelDrawRelease(&r);
}

// Ring 5 lies in the front lane, rings 4 and 6 in the back one: a rider
// takes the ring's lane.
void CFinalRing::Init() {
  GM_OBJ_WORK* o = object;
  const int32_t k = id - kFinalKeyRing4;
  o->flags = id == kFinalKeyRing5 ? (o->flags | kGmObjLayer1) : (o->flags & ~kGmObjLayer1);
  o->flags |= kGmObjNoCull;
  o->moveFlags |= kRingMoveFlags;
  o->dispFlags |= kRingDispFlags;
  gmStageObj(o)->stageFlags |= kRingStageFlags;
  o->prevPos = o->pos;
  o->word[0].u = 0;
  eventsOn = true;
  for (GM_BOSS_MODEL_DRAW& r : rims) {
    recordSetUp(&r, k >= 0 && k < 3 ? tableModel(29 + k) : nullptr, kMatRims, 0);
    recordShow(&r, false);
  }
}

// Makes the segments and enters the normal state. A segment is as long as the chord between
// neighbours plus 24, cut to a whole number: radius 100 with 6 segments gives a half-angle of 5461
// (about 30 degrees), a chord of about 99.99 and a size of 123. A count of 0 is kept away from the
// division.
void CFinalRing::Build(float r, int32_t count, int32_t layer) {
  SetRadius(r);
  if (count < 0) count = 0;
  if (count > kGmBossFinalMaxSegments) count = kGmBossFinalMaxSegments;
  const int32_t k = id - kFinalKeyRing4;
  if (k == 0) SetRequests(kGmBossFinalRingBounce, true);
  rotZ(&rimOffset, k >= 0 && k < 3 ? kRimOffsets[k] : 0);
  const float size =
      count > 0 ? std::trunc(2.0f * radius * qxSinAngle(QX_ANGLE((65535 / count) / 2)) + 24.0f) : 0.0f;
  segmentCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A segment that can't be made still takes its index, so the others keep their places on the
    // circle; readers of the list must expect null.
    CFinalSegment* s = gmBossFinalSegmentCreate(size, this, i, layer);
    segments[i] = gmObjHandle(s ? s->object : nullptr);
    segmentCount = i + 1;
  }
  depthOffset = kDepthSpread;
  Enter(kRingNormal);
}

GM_OBJ_WORK* CFinalRing::SegmentObject(int32_t i) const {
  return i >= 0 && i < segmentCount ? gmObjGet(segments[i]) : nullptr;
}

CFinalSegment* CFinalRing::Segment(int32_t i) const {
  return dynamic_cast<CFinalSegment*>(gmBossClassEffectOf(SegmentObject(i)));
}

// A ring killed on its own takes its segments along.
void CFinalRing::Release() {
  for (int32_t i = 0; i < segmentCount; ++i) {
    if (GM_OBJ_WORK* s = SegmentObject(i)) s->flags |= kGmObjKill;
    segments[i] = GM_OBJ_HANDLE{};
  }
  segmentCount = 0;
  CFinalPart::Release();
}

// An event from 0 to 10 other than 9 replaces the whole event group, so a new order cancels the
// one before: event 7 leaves 0x10 as the group's sole bit. Bits outside the group are kept.
void CFinalRing::OnEvent(int32_t e) {
  CFinalPart::OnEvent(e);
  if (e == kEventReverse) {
    orbitStep = -orbitStep;
    return;
  }
  if (e < 0 || e > 10) return;
  SetRequests(kRingEventBits, false);
  SetRequests(kEventSets[e], true);
}

void CFinalRing::PlayerAngles() {
  for (int32_t s = 0; s < 2; ++s) {
    const GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!p) continue;
    const float dx = p->obj.pos.x - object->pos.x, dy = p->obj.pos.y - object->pos.y;
    // The angle is about 0 straight below the ring and 0xC000 straight to its right, with y
    // pointing down. A slot with no player keeps its last angle and distance.
    playerAngle[s] = uint16_t(0xC000 - int32_t(std::atan2(dy, dx) * -kRadToAngle));
    playerDist[s] = std::hypot(dx, dy);
  }
}

// Carries the ring along with its parent, turns it by orbitStep and sets it at distance d. The old
// offset is taken from the parent's previous position and added to its present one, so the parent
// must have moved first.
void CFinalRing::Move(float d) {
  GM_OBJ_WORK* o = object;
  o->prevPos = o->pos;
  if (const GM_OBJ_WORK* parent = gmObjGet(o->parent)) {
    QX_VECTOR off{o->pos.x - parent->prevPos.x, o->pos.y - parent->prevPos.y, o->pos.z - parent->prevPos.z};
    gmRotate2D(&off.x, &off.y, uint16_t(orbitStep));
    // The length counts depth too, so for a d above the depth gap repeated calls settle on a
    // distance of d in three dimensions. With no x or y offset there is no direction to scale, and
    // the ring stays centred on its parent whatever d is.
    if (off.x != 0.0f || off.y != 0.0f) {
      const float len = std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
      off.x = off.x / len * d;
      off.y = off.y / len * d;
    }
    o->pos = GM_VEC3{parent->pos.x + off.x, parent->pos.y + off.y, parent->pos.z + depthOffset};
  }
  QX_QUATERNION turn;
  rotZ(&turn, orbitStep / 2);
  // spin accumulates half the orbit step each call, while tilt is applied afresh to a separate
  // result, so a state may change tilt without disturbing the spin. The copy keeps input and
  // output apart.
  QX_QUATERNION s = spin;
  qxQuatMultiply(&spin, &turn, &s);
  qxQuatMultiply(&orientation, &tilt, &spin);
}

// Sets a state's starting values; Update does the rest. The rims are first aimed at the centre and
// depth -500, which kRingTumble replaces. rimFramesLeft is how long they take to get there, 0
// meaning at once.
void CFinalRing::Enter(int32_t s) {
  state = s;
  stage = 0;
  rimDistance = 0.0f;
  rimDepth = kRimDepthAway;
  switch (s) {
    case kRingInactive:
    case kRingNormal:
      depthOffset = kDepthSpread;
      rimFramesLeft = kRimFrames;
      break;
    case kRingFlyIn: {
      depthOffset = kDepthSpread;
      rimFramesLeft = 0;
      if (flyInSpeed < 0) flyInSpeed = 1;
      const bool bounce = Requests() & kGmBossFinalRingBounce;
      for (int32_t i = 0; i < segmentCount; ++i) {
        CFinalSegment* g = Segment(i);
        if (!g) continue;
        g->SetRequests(kGmBossFinalSegFlyIn, true);
        g->flyInSpeed = flyInSpeed;
        // The highest index starts nearest and each lower one 500 further out, so they land one
        // after another. With 8 segments and radius 200, segment 7 starts at 1000 and segment 0 at
        // 4500.
        g->distance = float((segmentCount - i - 1) * kFlyInGap) + radius + float(kFlyInLead);
        g->SetRequests(kGmBossFinalSegBounce, bounce);
      }
      qxQuatRotationXYZ(&tilt, kFlyInTilt, 0, 0);
      break;
    }
    case kRingUntilt:
      depthOffset = kDepthSpread;
      counter = kUntiltFrames;
      rimFramesLeft = 0;
      break;
    case kRingGather:
      counter = gatherTime;
      depthOffset = kDepthSpread;
      rimFramesLeft = 0;
      break;
    case kRingSpread: {
      depthOffset = 0.0f;
      QX_VECTOR dir{};
      // After a gather the ring can lie exactly on its parent, where Move finds no direction. The
      // small push along spread gives it one.
      if (qxVecNormalize(&dir, &spread)) {
        object->pos.x += dir.x * kSpreadNudge;
        object->pos.y += dir.y * kSpreadNudge;
        object->pos.z += dir.z * kSpreadNudge;
      }
      // One less than gatherTime makes the first fraction 1/gatherTime rather than 0; a 0 would
      // scale the push away and leave the ring stuck in the centre.
      counter = gatherTime - 1;
      rimFramesLeft = kRimFramesSpread;
      break;
    }
    case kRingTumble:
      depthOffset = 0.0f;
      rimFramesLeft = kRimFramesSpread;
      rimDistance = kRimDistanceTumble;
      rimDepth = 0.0f;
      counter = kTumbleLead;
      for (GM_BOSS_MODEL_DRAW& r : rims) recordShow(&r, true);
      break;
    case kRingPattern:
      depthOffset = kDepthSpread;
      pattern.rowCounter = 0;
      counter = 0;
      // Row 0 is applied now, so rowCounter is advanced here; Update then moves on one row each
      // period. Breaking segments are marked once per pattern, not once per row.
      ApplyPattern();
      ++pattern.rowCounter;
      MarkBreaking();
      break;
    default: break;
  }
}

void CFinalRing::Update() {
  const uint32_t r = Requests();
  switch (state) {
    case kRingInactive:
      PlayerAngles();
      Move(orbitDistance);
      if (!(r & kGmBossFinalRingInactive)) Enter(kRingNormal);
      break;
    case kRingNormal:
      PlayerAngles();
      Move(orbitDistance);
      if (r & kGmBossFinalRingInactive) {
        Enter(kRingInactive);
      } else if (r & kGmBossFinalRingFlyIn) {
        Enter(kRingFlyIn);
      } else if (r & kGmBossFinalRingGather) {
        Enter(kRingGather);
      } else if (r & kGmBossFinalRingSpread) {
        Enter(kRingSpread);
      } else if (r & kGmBossFinalRingPattern) {
        Enter(kRingPattern);
      }
      break;
    case kRingFlyIn:
      Move(0.0f);
      if (!(r & kGmBossFinalRingFlyIn)) Enter(kRingUntilt);
      break;
    case kRingUntilt:
      if (counter > 0) --counter;
      // Counter 30 of 60 gives half the lean, -5120. At 0 the ring waits level until a spread is
      // asked for or the Stay request goes.
      qxQuatRotationXYZ(&tilt, QX_ANGLE(kFlyInTilt * counter / kUntiltFrames), 0, 0);
      PlayerAngles();
      Move(0.0f);
      if (counter == 0) {
        if (r & kGmBossFinalRingSpread) {
          Enter(kRingSpread);
        } else if (!(r & kGmBossFinalRingStay)) {
          Enter(kRingNormal);
        }
      }
      break;
    case kRingGather:
      if (stage == 0) {
        // Draws orbit and depth in together: with 30 frames the fraction runs 1, 29/30 and so on
        // down to 1/30, and stage 1 then holds the ring at 0.
        const float f = gatherTime > 0 ? float(counter) / float(gatherTime) : 0.0f;
        depthOffset = kDepthSpread * f;
        PlayerAngles();
        Move(orbitDistance * f);
        if (--counter <= 0) stage = 1;
        break;
      }
      depthOffset = 0.0f;
      PlayerAngles();
      Move(0.0f);
      if (r & kGmBossFinalRingFlyIn) {
        // Fly-in wins over tumble and tumble over spread. This is the one way into kRingTumble, so
        // a ring must finish gathering before it can tumble.
        Enter(kRingFlyIn);
      } else if (r & kGmBossFinalRingTumble) {
        Enter(kRingTumble);
      } else if (r & kGmBossFinalRingSpread) {
        Enter(kRingSpread);
      }
      break;
    case kRingSpread: {
      const float f = gatherTime > 0 ? 1.0f - float(counter) / float(gatherTime) : 1.0f;
      depthOffset = kDepthSpread * f;
      PlayerAngles();
      Move(orbitDistance * f);
      if (counter <= 0) {
        Enter(kRingNormal);
      } else {
        --counter;
      }
      break;
    }
    case kRingTumble:
      if (stage == 0) {
        // The ring doesn't move in stages 0 and 1. The Tumbling request has to be raised before
        // the effects are made, because rimStep ends an effect that finds it clear.
        if (--counter > 0) break;
        SetRequests(kGmBossFinalRingTumbling, true);
        const int32_t k = id - kFinalKeyRing4;
        for (int32_t w = 0; w < 2; ++w) {
          GM_EFF_WORK* e = effect(k >= 0 && k < 3 ? kRimEffects[k] : kRimEffects[0], object, rimStep);
          if (!e) continue;
          e->obj.word[0].i = w;
          e->inst.flags |= kGmEffQuat;
          e->obj.angle[2] = 0x8000;
        }
        counter = tumbleDelay - kTumbleLead;
        stage = 1;
        break;
      }
      if (stage == 1) {
        if (--counter > 0) break;
        counter = tumbleTime;
        rimDistance = kRimDistanceTumble;
        rimDepth = 0.0f;
        rimFramesLeft = 0;
        stage = 2;
        break;
      }
      if (stage == 2) {
        PlayerAngles();
        const float t = tumbleTime > 0 ? 1.0f - float(counter) / float(tumbleTime) : 1.0f;
        // Eases from 0 to 1 along half a sine wave, slow at both ends; t = 0.5 gives 0.5. Times
        // 720 degrees this makes two full turns about tumbleAxis, so the tilt ends practically
        // where it began, at none.
        const float s = (qxSinAngle(QX_ANGLE(gmDegToAngle(t * 180.0f - 90.0f))) + 1.0f) * 0.5f;
        qxQuatFromAxisAngle(&tilt, tumbleAxis.x, tumbleAxis.y, tumbleAxis.z, QX_ANGLE(gmDegToAngle(s * 720.0f)));
        Move(orbitDistance);
        if (--counter > 0) break;
        SetRequests(kGmBossFinalRingTumbling, false);
        rimDistance = 0.0f;
        rimFramesLeft = kRimFrames;
        rimDepth = kRimDepthAway;
        for (GM_BOSS_MODEL_DRAW& rec : rims) recordShow(&rec, false);
        stage = 3;
        break;
      }
      if (r & kGmBossFinalRingSpread) Enter(kRingSpread);
      break;
    case kRingPattern:
      PlayerAngles();
      Move(orbitDistance);
      if (!(r & kGmBossFinalRingPattern)) {
        Enter(kRingNormal);
      } else if (++counter >= warningTime + activeTime) {
        counter = 0;
        ApplyPattern();
        ++pattern.rowCounter;
      }
      break;
    default: break;
  }
  PlaceRims();
}

// Runs on every update, whatever the state. While frames remain, a step covers the gap divided by
// the frames left, so the rims arrive on time even if the target moves: with 30 set, the first
// step is 1/29 of the gap and the last all of it.
void CFinalRing::PlaceRims() {
  if (rimFramesLeft > 0) --rimFramesLeft;
  for (int32_t k = 0; k < 2; ++k) {
    GM_BOSS_MODEL_DRAW& rec = rims[k];
    // Stage 2 hides the records when it ends; without the stage test this line would show them
    // again in the same frame.
    if (state == kRingTumble && stage < 3) recordShow(&rec, true);
    const GM_VEC3 target{rimBase.x, rimBase.y, object->pos.z + rimDepth};
    QX_QUATERNION half, a, rot;
    rotZ(&half, k * 0x7FFF);
    qxQuatMultiply(&a, &half, &tilt);
    qxQuatMultiply(&rot, &a, &rimOffset);
    QX_MATRIX m;
    qxMatrixRotationQuat(&m, &rot);
    const QX_VECTOR arm{0.0f, -rimDistance, 0.0f};
    QX_VECTOR w{};
    qxVecTransformNormal(&w, &m, &arm);
    const GM_VEC3 point{target.x + w.x, target.y - w.y, target.z + w.z};
    const GM_VEC3 d{point.x - rec.pos.x, point.y - rec.pos.y, point.z - rec.pos.z};
    if ((d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) && rimFramesLeft > 0) {
      const float n = float(rimFramesLeft);
      rec.pos = GM_VEC3{rec.pos.x + d.x / n, rec.pos.y + d.y / n, rec.pos.z + d.z / n};
    } else {
      rec.pos = point;
    }
    rec.model.postMatrix = m;
    rec.drawFlags |= kGmBossDrawOwnMatrix;
  }
}

void CFinalRing::PostDraw() {
  if (!object || (object->dispFlags & kGmDispHidden)) return;
  for (GM_BOSS_MODEL_DRAW& r : rims) gmBossModelDrawRun(&r);
}

void CFinalRing::ApplyPattern() {
  const int32_t rows = pattern.rowCount;
  // The counter wraps, so the rows repeat. With no rows, or an index beyond the table, the flag
  // counts as 0 and the segment's pattern bit is cleared.
  const int32_t row = rows > 0 ? pattern.rowCounter % rows : 0;
  for (int32_t i = 0; i < segmentCount; ++i) {
    CFinalSegment* g = Segment(i);
    if (!g) continue;
    const int32_t flag = rows > 0 && row < kGmBossFinalPatternRows && i < kGmBossFinalPatternFlags
                             ? pattern.rows[row][i]
                             : 0;
    g->SetRequests(kGmBossFinalSegPattern, flag != 0);
    g->warningTime = warningTime;
    g->activeTime = rows == 1 ? kOneRowActive : activeTime;
  }
}

void CFinalRing::MarkBreaking() {
  for (int32_t i = 0; i < segmentCount && i < kGmBossFinalPatternFlags; ++i)
    if (breakList[i] == 1)
      if (CFinalSegment* g = Segment(i)) g->SetRequests(kGmBossFinalSegBreak, true);
}

}  // namespace gm::boss
