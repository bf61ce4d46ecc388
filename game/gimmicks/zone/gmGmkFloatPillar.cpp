/*
 * Builds thirteen object types from one work struct and one table. gmGmkFloatPillarCreate turns
 * the type into a variant, takes model and solid from kRows, and calls an init function that fills
 * v[] and sets the state pointer. pillarMain then runs that state each frame and lends the solid.
 * Turning, spinning, rolling and swinging states recompute their angle from gmStageFrame, while
 * the flip bar and the sliding block keep their own progress and start from a homing hit. The
 * slots of v[] change meaning with the kind, so a step function may only be paired with its own
 * init.
 */
#include "game/gimmicks/zone/gmGmkFloatPillar.h"

#include <cstdlib>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/zone/gmGmkRail.h"
#include "game/gimmicks/common/gmGmkSolidProfile.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using PILLAR = GM_GMK_FLOAT_PILLAR;

struct PillarRow {
  int32_t model;
  uint16_t w, h;
  int16_t left, top;  // w = 0: no solid
};
// Indexed by variant: types 500 to 510 use rows 0 to 10, and types 556 and 557 use rows 11 and 12.
constexpr PillarRow kRows[13] = {
    {4, 48, 32, -24, -20},  {0, 32, 128, -16, -64}, {0, 32, 128, -16, -28}, {0, 32, 128, -16, -28},
    {1, 32, 192, -16, -96}, {1, 32, 192, -16, -48}, {1, 32, 192, -16, -48}, {2, 128, 32, -64, -16},
    {3, 68, 35, -34, -17},  {5, 0, 0, 0, 0},        {6, 0, 0, 0, 0},        {0, 32, 128, -16, -64},
    {1, 32, 192, -16, -96},
};

constexpr uint32_t kFltHomingTarget = 0x2000;
constexpr uint32_t kFltNoRideCarry = 0x4000;
constexpr uint32_t kFltNoHoming = 0x8000;
constexpr uint32_t kFltOwnAngles = 0x400000;
constexpr int32_t kFltHomingState = 19;

// Converts degrees to 16-bit angle units, cutting the fraction: 1 gives 182. The step through
// int32_t lets negative degrees wrap, so -1 becomes 65354; a negative float cast straight to
// unsigned would be undefined.
uint16_t degrees(int32_t d) { return uint16_t(int32_t(float(d) * 182.04443f)); }

GM_OBJ_WORK* pObj(PILLAR* w) { return &w->so.obj; }
int8_t sparam(const PILLAR* w, int i) { return w->so.rec ? int8_t(w->so.rec->param[i]) : 0; }
uint8_t uparam(const PILLAR* w, int i) { return w->so.rec ? w->so.rec->param[i] : 0; }
uint16_t recFlags(const PILLAR* w) { return w->so.rec ? w->so.rec->flags : 0; }

void pillarRumble(GM_PLY_WORK* p) {
  gmGmkPly().rebound(p);
  if (p->slot <= 1) gmGmkRumble(p->slot, 0x2000, 30.0f);
}

// Filters contacts for the flip bar and the block: anything but a player in the homing state
// yields null, and the callers then ignore the hit.
GM_PLY_WORK* homingPlayer(GM_HIT_BOX* other) {
  if (!other || !other->owner || other->owner->kind != kGmObjKindPlayer) return nullptr;
  GM_PLY_WORK* p = reinterpret_cast<GM_PLY_WORK*>(other->owner);
  return p->state == kFltHomingState ? p : nullptr;
}

void pillarCarry(PILLAR* w, uint16_t d) { gmGmkCarryStill(pObj(w), w->carry, d, false); }

// ---- turning platform ----

void pillarEffFollow(GM_OBJ_WORK* e, bool window) {
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  if (!parent) {
    e->flags |= kGmObjKill;
    return;
  }
  PILLAR* w = gmGmkWork<PILLAR>(parent);
  GM_OBJ_HANDLE* links = window ? w->windowEff : w->afterEff;
  // The slot holding this effect's handle decides which end of the plank it follows, so
  // pillarEffects must store the handle in the matching slot.
  const int k = links[1] == e->handle ? 1 : 0;
  const bool in = (w->flags & kGmFltInWindow) != 0;
  if ((e->dispFlags & 0x8u) || (window ? !in : in)) {
    e->flags |= kGmObjKill;
    // Clears the slot only if it still names this effect, so a newer effect's link is not lost.
    if (links[k] == e->handle) links[k] = {};
    return;
  }
  const float r = k ? -112.0f : 112.0f, depth = k ? 16.0f : -16.0f;
  const uint16_t ex = parent->angle[0];
  const uint16_t a = uint16_t(-ex + (k ? 0x8000 : 0));
  if (e->dispFlags & kFltOwnAngles) {
    e->angle[0] = uint16_t(a + 0x4000);
    e->angle[1] = e->angle[2] = 0;
  } else {
    e->angle[0] = e->angle[1] = 0;
    e->angle[2] = uint16_t(a + 0x4000);
  }
  // Places the effect 112 along the plank and 16 to its side, turned with the x angle. At 0x4000
  // end 0 lies at y -16, z 112 and end 1 at y 16, z -112.
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(e), 0.0f, r * qxCosAngle(ex) + depth * qxSinAngle(ex),
                 r * qxSinAngle(ex) - depth * qxCosAngle(ex));
}
void effOnMain(GM_OBJ_WORK* e) { pillarEffFollow(e, true); }
void effOffMain(GM_OBJ_WORK* e) { pillarEffFollow(e, false); }

void pillarEffects(PILLAR* w, bool window) {
  GM_OBJ_HANDLE* links = window ? w->windowEff : w->afterEff;
  for (int k = 0; k < 2; ++k) {
    // Fills only empty slots, so an end whose effect is still alive does not get a second one.
    if (gmObjGet(links[k])) continue;
    GM_EFF_WORK* e = gmEffSpawnZone(window ? 59 : 60, pObj(w), 0);
    if (!e) continue;
    e->obj.flags |= 0x80010u;
    e->obj.main2 = window ? effOnMain : effOffMain;
    links[k] = gmObjHandle(&e->obj);
  }
}

void turnStep(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t a = uint16_t(-gmGmkFloatPillarTurnAngle(w->v[2], w->v[1], w->v[0]));
  o->angle[0] = a;
  GM_SOLID& s = w->so.solid;
  if (gmGmkFloatPillarInWindow(a)) {
    s.flags &= ~kGmSolidDisabled;
    // The solid follows the plank's y as it passes: at 0x3000 it sits about 44 below pos.y, at
    // 0x4000 level with it. The sign of r picks the end for the opposite window.
    const float r = (a >= 0xB000 && a <= 0xD000) ? -116.0f : 116.0f;
    float sx = 0.0f, sy = 0.0f;
    gmRotate2DTo(uint16_t(-a), 0.0f, r, &sx, &sy);
    s.offset[0] = o->pos.x;
    s.offset[1] = o->pos.y + sy;
    s.offset[2] = o->pos.z;
    // The flag remembers the last frame's side of the window, so effects spawn once on entering
    // and once on leaving, not every frame.
    if (!(w->flags & kGmFltInWindow)) {
      w->flags |= kGmFltInWindow;
      pillarEffects(w, true);
    }
  } else {
    s.flags |= kGmSolidDisabled;
    if (w->flags & kGmFltInWindow) {
      w->flags &= ~kGmFltInWindow;
      pillarEffects(w, false);
    }
  }
}

// ---- spinning pillars and rolling decorations ----

void spinStep(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  // v[] is unsigned, so the speed is cast back to int16_t to recover its sign before the law uses
  // it.
  const int16_t v = int16_t((w->flags & kGmFltReversed) ? -int16_t(w->v[0]) : int16_t(w->v[0]));
  const uint16_t a = gmGmkFloatPillarSpinAngle(v, w->v[1]);
  w->v[2] = a;
  w->so.solid.baseAngle = uint16_t(-a);
  if (o->model) {
    const QX_MATRIX m = gmGmkRailTurnMatrix(a, w->pivot);
    std::memcpy(&o->model->localMatrix, &m, sizeof m);
  }
}

void rollStep(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  o->angle[0] = uint16_t(-gmGmkFloatPillarSpinAngle(int16_t(w->v[1]), w->v[0]));
  if (recFlags(w) & 0x4) {
    ++o->word[2].i;
    // Bobs by up to 1 unit over 60 frames: a count of 15 gives almost a quarter turn and so nearly
    // 1. The count belongs to the object, not the stage, and the 64-bit product keeps a long count
    // from overflowing.
    o->drawOffset.y = qxSinAngle(uint16_t(int32_t(int64_t(o->word[2].i) * 0xFFFF / 60)));
  }
}

// ---- swinging pillars ----

void swingStep(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t before = o->angle[2];
  o->angle[2] = gmGmkFloatPillarSwingAngle(int16_t(w->v[1]), w->v[2], w->v[3], int16_t(w->v[0]));
  // Riders get the change in angle since the last frame, so the old angle has to be read before
  // the new one is set.
  pillarCarry(w, uint16_t(o->angle[2] - before));
}

// ---- flip pillar ----

void flipStep(PILLAR* w);
void flipHit(GM_HIT_BOX* self, GM_HIT_BOX* other);

void flipBoxes(PILLAR* w) {
  const bool standing = (w->flags & kGmFltReversed) != 0;
  const int16_t hx = standing ? 16 : 64, hy = standing ? 64 : 16;
  for (int i = 0; i < 2; ++i) {
    GM_HIT_BOX& b = w->so.box[i];
    // The boxes reach 4 beyond the 64 by 16 half extents on each side, so contact is made before
    // the solid itself is reached.
    gmHitBoxSet(&b, int16_t(-hx - 4), int16_t(-hy - 4), int16_t(hx + 4), int16_t(hy + 4), b.zMin, b.zMax);
    b.flags |= kGmHitActive;
  }
  w->so.box[0].onDefence = nullptr;
  GM_HIT_BOX& b = w->so.box[1];
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 0;
  b.resistance = 0;
  b.flags &= ~0x10300u;
  b.onDefence = flipHit;
}

void flipWait(PILLAR* w) {
  // Counts down after a flip and then makes the bar a homing target again. A timer of 0, as with a
  // bar that has not flipped yet, does nothing.
  if (w->timer > 0 && --w->timer == 0) w->so.stageFlags &= ~kFltNoHoming;
}

void flipStart(PILLAR* w) {
  w->so.stageFlags |= kFltNoHoming;
  w->v[1] = 0;
  w->v[0] = pObj(w)->angle[2];
  w->so.box[0].flags &= ~kGmHitActive;
  w->so.box[1].flags &= ~kGmHitActive;
  gsSndPlayCue(nullptr, "Plr01", 0);
  w->state = flipStep;
}

void flipHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = homingPlayer(other);
  if (!p || !self->owner) return;
  PILLAR* w = gmGmkWork<PILLAR>(self->owner);
  // Refuses a hit during a turn, which would overwrite the start angle saved in v[0].
  if (w->state != flipWait) return;
  pillarRumble(p);
  flipStart(w);
}

void flipStep(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t before = o->angle[2];
  const bool up = (w->flags & kGmFltFlipUp) != 0;
  o->angle[2] = uint16_t(o->angle[2] + (up ? 512 : -512));
  w->v[1] = uint16_t(w->v[1] + 512);
  // 512 a frame makes a quarter turn in 32 frames. The final angle is set from the saved start,
  // not from the sum, so repeated flips do not drift.
  if (w->v[1] >= 0x4000) {
    o->angle[2] = uint16_t(w->v[0] + (up ? 0x4000 : -0x4000));
    w->flags ^= kGmFltReversed;
    flipBoxes(w);
    w->timer = 20;
    w->state = flipWait;
  }
  pillarCarry(w, uint16_t(o->angle[2] - before));
}

// ---- sliding block ----

void slideOut(PILLAR* w);
void slideBack(PILLAR* w);

void slideBoxes(PILLAR* w, bool on) {
  for (int i = 0; i < 2; ++i) {
    if (on) {
      w->so.box[i].flags |= kGmHitActive;
    } else {
      w->so.box[i].flags &= ~kGmHitActive;
    }
  }
}

void slideHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = homingPlayer(other);
  if (!p || !self->owner) return;
  PILLAR* w = gmGmkWork<PILLAR>(self->owner);
  // A null state means the block rests at its start. A block that is sliding or waiting has a
  // state and ignores the hit.
  if (w->state) return;
  pillarRumble(p);
  GM_OBJ_WORK* o = pObj(w);
  slideBoxes(w, false);
  w->so.stageFlags |= kFltNoHoming;
  w->startX = o->pos.x;
  // The target is fixed from the position at the hit, and the sign of distance gives the direction
  // for speed and arrival test alike.
  w->targetX = o->pos.x + w->distance;
  o->speed.x = w->distance >= 0.0f ? 4.0f : -4.0f;
  w->state = slideOut;
}

void slideWait(PILLAR* w) {
  // Without record flag 0x1 the block stays where it slid to, with its boxes off.
  if (!(w->flags & kGmFltReversed)) return;
  // A wait of 0 or 1 ends on the first call; a wait of 30 ends on the thirtieth.
  if (--w->timer > 0) return;
  GM_OBJ_WORK* o = pObj(w);
  w->startX = o->pos.x;
  w->targetX = o->pos.x - w->distance;
  o->speed.x = w->distance >= 0.0f ? -4.0f : 4.0f;
  w->state = slideBack;
}

void slideOut(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const bool arrived = w->distance >= 0.0f ? o->pos.x >= w->targetX : o->pos.x <= w->targetX;
  if (!arrived) return;
  // At 4 a frame the block can overshoot, so it is put exactly on the target; otherwise the way
  // back would start from a shifted place.
  o->pos.x = w->targetX;
  o->speed.x = 0.0f;
  w->timer = w->wait;
  w->state = slideWait;
}

void slideBack(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const bool arrived = w->distance >= 0.0f ? o->pos.x <= w->targetX : o->pos.x >= w->targetX;
  if (!arrived) return;
  o->pos.x = w->targetX;
  o->speed.x = 0.0f;
  slideBoxes(w, true);
  w->so.stageFlags &= ~kFltNoHoming;
  w->state = nullptr;
}

// ---- set-ups ----

void tilt(GM_OBJ_WORK* o, uint16_t flags, int axis, uint16_t v20, uint16_t v10) {
  // Flag 0x20 wins when both tilt flags are set.
  o->angle[axis] = (flags & 0x20) ? v20 : (flags & 0x10) ? v10 : 0;
}

void initTurn(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  o->pos.z = -176.0f;
  o->angle[0] = 0x4000;
  tilt(o, recFlags(w), 1, 0x400, 0xFC00);
  w->v[0] = uint16_t(uparam(w, 2) * 8);
  w->v[1] = uint16_t(uparam(w, 0) * 8);
  w->v[2] = uint16_t(uparam(w, 1) * 8);
  // turnStep writes world positions into the solid's offset, hence the absolute flag. The solid
  // starts disabled until the first window.
  w->so.solid.flags |= kGmSolidAbsolute | kGmSolidDisabled;
  w->state = turnStep;
}

void initSpin(PILLAR* w, uint32_t type) {
  GM_OBJ_WORK* o = pObj(w);
  tilt(o, recFlags(w), 0, 0x400, 0xFC00);
  o->angle[1] = (recFlags(w) & 0x8) ? 0x600 : 0;
  w->v[0] = uint16_t(int16_t(sparam(w, 0) * 8));
  // Types 503 and 506 start half a turn from 502 and 505 with the same record, which lets two bars
  // form an opposite pair.
  w->v[1] = uint16_t(degrees(uparam(w, 1)) + ((type == 503 || type == 506) ? 0x8000 : 0));
  w->v[2] = 0x4000;
  o->dispFlags |= kGmDispPostMatrix;
  w->so.solid.flags |= kGmSolidTurned;
  float pivot = 0.0f, solidY = 0.0f;
  if (type == 502 || type == 503) pivot = 12.0f, solidY = -36.0f;
  if (type == 505 || type == 506) pivot = 16.0f, solidY = -48.0f;
  w->pivot = pivot;
  w->so.solid.offset[1] = solidY;
  w->state = spinStep;
}

void initFlip(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t f = recFlags(w);
  o->angle[0] = (f & 0x8) ? 0x400 : 0;
  tilt(o, f, 1, 0x600, 0xFA00);
  GM_RES_SLOT* slot = gmResSlot(kGmGmkFloatPillarMatSlot);
  if (o->model && slot && slot->data) {
    gmModelLoadTexAnimSlot(0, slot, o, nullptr);
    gmObjSetTexAnim(o, 0);
    o->dispFlags |= kGmDispLoop;
  }
  if (f & 0x1) o->angle[2] = 0x4000;
  if (f & 0x2) w->flags |= kGmFltFlipUp;
  flipBoxes(w);
  w->so.solid.flags |= kGmSolidTurned;
  w->so.stageFlags |= kFltHomingTarget;
  w->state = flipWait;
}

void initSlide(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t f = recFlags(w);
  o->angle[0] = (f & 0x8) ? 0xFC00 : 0;
  tilt(o, f, 1, 0x800, 0xF800);
  for (int i = 0; i < 2; ++i) {
    GM_HIT_BOX& b = w->so.box[i];
    gmHitBoxSet(&b, -34, -17, 34, 19, b.zMin, b.zMax);
    gmGmkTouchBox(&b, 0, int16_t(i), i == 0 ? slideHit : nullptr);
  }
  w->so.hitPoints = 1;
  // A negative first byte is the distance itself, up to 128 to the left; otherwise the third byte
  // gives 0 to 255 to the right. So -40 slides left by 40 whatever the third byte holds.
  w->distance = sparam(w, 0) < 0 ? float(sparam(w, 0)) : float(uparam(w, 2));
  w->wait = uparam(w, 3);
  o->moveFlags = (o->moveFlags & ~(kGmMoveNoMoveCb | kGmMoveGravity)) | kGmMoveNoMap;
  w->so.stageFlags = (w->so.stageFlags | kFltHomingTarget) & ~kFltNoHoming;
  w->state = nullptr;
}

void initRoll(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  const uint16_t f = recFlags(w);
  o->angle[0] = 0x4000;
  o->angle[1] = degrees(sparam(w, 1) * 2);
  // Doubling lets one byte cover more than a full turn; anything past 360 degrees wraps.
  w->v[0] = degrees(uparam(w, 2) * 2);
  const int16_t v = int16_t(sparam(w, 0) * 16);
  w->v[1] = uint16_t((f & 0x1) ? -v : v);
  // The byte sets the depth in steps of 2 and flag 0x2 its sign: 50 gives -100, or 100 with the
  // flag.
  o->pos.z = float(uparam(w, 3) * 2) * ((f & 0x2) ? 1.0f : -1.0f);
  o->flags |= kGmObjDefeated;
  w->state = rollStep;
}

void initSwing(PILLAR* w) {
  GM_OBJ_WORK* o = pObj(w);
  tilt(o, recFlags(w), 0, 0x400, 0xFC00);
  o->angle[1] = (recFlags(w) & 0x8) ? 0x600 : 0;
  uint16_t a = degrees(uparam(w, 2));
  // 0x1555 is 30 degrees, so without a byte the bar swings between 60 and 120 degrees.
  if (a == 0) a = 0x1555;
  // The base sits one amplitude below upright, so the pillar swings evenly
  // about it (also for the default amplitude).
  w->v[2] = a;
  w->v[3] = uint16_t(0x4000 - a);
  w->v[1] = uint16_t(int16_t(sparam(w, 0) * 8));
  w->v[0] = uint16_t(int16_t(degrees(sparam(w, 1))));
  w->so.solid.flags |= kGmSolidTurned;
  w->state = swingStep;
}

void pillarMain(GM_OBJ_WORK* o) {
  PILLAR* w = gmGmkWork<PILLAR>(o);
  // The state runs first, so the solid is lent with this frame's pose. A resting block has no
  // state.
  if (w->state) w->state(w);
  gmGmkSolidLend(o);
}

}  // namespace

// The two windows mirror each other about 0, so turnStep may negate the angle before testing. They
// must match the slow spans of the turning law.
bool gmGmkFloatPillarInWindow(uint16_t a) { return (a >= 0x3000 && a <= 0x5000) || (a >= 0xB000 && a <= 0xD000); }

int32_t gmGmkFloatPillarTurnPeriod(int32_t slow, int32_t fast) {
  const int32_t s = slow ? std::abs(slow) : 16, f = fast ? std::abs(fast) : 64;
  const int32_t spans[5] = {0x3000, 0x2000, 0x6000, 0x2000, 0x3000};
  const int32_t speeds[5] = {f, s, f, s, f};
  int32_t n = 0;
  // Each span rounds up to whole frames. With the defaults 16 and 64 the spans take 192, 512, 384,
  // 512 and 192 frames, 1792 in all.
  for (int k = 0; k < 5; ++k) n += (spans[k] + speeds[k] - 1) / speeds[k];
  return n;
}

// Walks the five spans to find the one holding frame t. With the default speeds frame 300 is 108
// frames into the first slow span: 12288 + 108 * 16 = 14016. The span and speed tables repeat
// those of gmGmkFloatPillarTurnPeriod and have to change with them.
uint16_t gmGmkFloatPillarTurnAngle(int32_t slow, int32_t fast, int32_t phase) {
  const int32_t s = slow ? std::abs(slow) : 16, f = fast ? std::abs(fast) : 64;
  const int32_t spans[5] = {0x3000, 0x2000, 0x6000, 0x2000, 0x3000};
  const int32_t speeds[5] = {f, s, f, s, f};
  const int32_t N = gmGmkFloatPillarTurnPeriod(slow, fast);
  int32_t t = gmStageFrame == 0 ? 0 : int32_t(uint32_t(gmStageFrame) % uint32_t(N));
  t = (t + std::abs(phase)) % N;
  if (t == 0) return 0;
  int32_t start = 0, base = 0;
  for (int k = 0; k < 5; ++k) {
    const int32_t n = (spans[k] + speeds[k] - 1) / speeds[k];
    if (t <= start + n) return uint16_t(base + (t - start) * speeds[k]);
    start += n;
    base += spans[k];
  }
  return 0;
}

uint16_t gmGmkFloatPillarSpinAngle(int16_t v, uint16_t p) {
  const int32_t n = std::abs(int32_t(v));
  // Starts over after one turn. If the speed does not divide 0x10000 the last step is uneven:
  // speed 24 runs 2730 frames to 65520 and then jumps the last 16. A speed of 0 needs some nonzero
  // period for the remainder, and the angle stays at p.
  const uint32_t period = n ? uint32_t(0x10000 / n) : 0x2000u;
  const uint32_t t = gmStageFrame == 0 ? 0 : uint32_t(gmStageFrame) % period;
  return uint16_t(p + int32_t(v) * int32_t(t));
}

// Folds a steadily growing u into a triangle wave between base and base + 2A, one cycle being 4A.
// With speed 80, A 5461 and base 10923, frame 100 gives 18923 on the way up, and frame 200 gives u
// = 26923, folded to 16767. The branches above 4A serve the extra time added by the phase.
uint16_t gmGmkFloatPillarSwingAngle(int16_t speed, uint16_t amplitude, uint16_t base, int16_t phase) {
  const int32_t v = std::abs(int32_t(speed));
  const int32_t A = amplitude, B = base;
  int32_t P = v ? 4 * A / v : A / 2;
  if (P < 1) P = 1;
  int32_t t = gmStageFrame == 0 ? 0 : int32_t(uint32_t(gmStageFrame) % uint32_t(P));
  // The phase is a time offset of p / v frames; a pillar without speed has
  // none to turn into frames.
  if (phase != 0 && v != 0) t += phase / v;
  t = int16_t(t);
  const int32_t u = B + t * v;
  int32_t r;
  if (u > B + 6 * A) {
    r = 2 * (B + 6 * A) - u;
  } else if (u > B + 4 * A) {
    r = u - 4 * A;
  } else if (u > B + 2 * A) {
    r = 2 * (B + 2 * A) - u;
  } else {
    r = u;
  }
  return uint16_t(r);
}

GM_OBJ_WORK* gmGmkFloatPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 0;
  int32_t variant = -1;
  if (type >= 500 && type <= 510) variant = int32_t(type - 500);
  if (type == 556 || type == 557) variant = int32_t(type - 545);
  // A null record counts as type 0 and ends here, so rec can be read without a test further down.
  if (variant < 0) return nullptr;
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.dispSet = kFltOwnAngles;
  PILLAR* w = gmGmkCreate<PILLAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = pObj(w);
  w->variant = variant;
  w->so.stageFlags |= kFltNoRideCarry;
  const PillarRow& row = kRows[variant];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkFloatPillarModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, row.model, -1);
  if (row.w) {
    GM_SOLID& s = w->so.solid;
    s.owner = o;
    s.width = row.w;
    s.height = row.h;
    s.boxLeft = row.left;
    s.boxTop = row.top;
  }
  const uint16_t flags = rec->flags;
  // Types 500, 509 and 510 set their own depth in their init functions.
  if (type != 500 && type != 509 && type != 510) o->pos.z = (flags & 0xC0) ? -48.0f : gmDepthEntry(4);
  if ((flags & 0x1) && type != 507) w->flags |= kGmFltReversed;
  if (type == 500) {
    initTurn(w);
  } else if (type <= 506) {
    initSpin(w, type);
  } else if (type == 507) {
    initFlip(w);
  } else if (type == 508) {
    initSlide(w);
  } else if (type <= 510) {
    initRoll(w);
  } else {
    initSwing(w);
  }
  for (int i = 0; i < 3; ++i)
    if (type != 507 && type != 508) gmGmkBoxOff(o, i);
  // The flip bar and the block keep boxes 0 and 1, which their init functions have just set up;
  // the other types use none.
  if (type == 507 || type == 508) gmGmkBoxOff(o, 2);
  o->main2 = pillarMain;
  return o;
}
