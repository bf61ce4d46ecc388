/*
 * Turns flippers that catch and launch the player, and a kicker that knocks him sideways. Contact
 * callbacks start the action and main2 runs the current state from there: a caught player goes
 * from held to launched, or to a dip when he is near the pivot. Each flip swings out, then returns
 * to idle, which turns the part back to rest. The states share one turn routine, steered by target
 * and turnFrames, so a new target has to be set through flipperAim.
 */
#include "game/gimmicks/casino/gmGmkFlipper.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"

namespace {

constexpr int32_t kFlipperMatSlot = kGmSlotGmkFlipper + 2;
constexpr int32_t kRideState = 119;
constexpr int32_t kCatchableStates = 131;
constexpr uint16_t kJump = 0x3000;

struct FlipperKind {
  int32_t model, base, matAnim;
  uint16_t rest;
  int16_t box[4];
};
// The two flippers mirror each other: their rest angles add up to 0x10000 and their boxes swap
// sides. The box also gives a flipper's slope, so changing it moves the surface the player rides
// on.
constexpr FlipperKind kFlipperKinds[3] = {
    {0, 2, 0, 0x4F00, {-8, -12, 40, 16}},
    {0, 2, 0, 0xB100, {-40, -12, 8, 16}},
    {1, 3, 1, 0x8000, {-8, 8, 8, 32}},
};

void flipperIdle(GM_GMK_FLIPPER* w);
void flipperHeld(GM_GMK_FLIPPER* w);

bool flipperRight(const GM_GMK_FLIPPER* w) { return w->index == 1; }
const FlipperKind& flipperKind(const GM_GMK_FLIPPER* w) { return kFlipperKinds[w->index]; }
const GM_EVT_REC* flipperRec(const GM_GMK_FLIPPER* w) { return w->so.rec; }
uint16_t flipperRecFlags(const GM_GMK_FLIPPER* w) { return flipperRec(w) ? flipperRec(w)->flags : 0; }

// The frame count must restart with the target. It stays at 6 after a finished turn, and the next
// turn would otherwise jump straight to its end.
void flipperAim(GM_GMK_FLIPPER* w, uint16_t target) {
  w->target = target;
  w->turnFrames = 0;
}
// The swing is about 70 degrees. The left flipper goes from 20224 down to 7481, and the right one
// from 45312 up to 58055, its mirror image.
uint16_t flipperFlipAngle(const GM_GMK_FLIPPER* w) {
  return uint16_t(w->side ? w->rest - kGmGmkFlipperSwing : w->rest + kGmGmkFlipperSwing);
}

// The player's offset from the flipper's x, mirrored for the right flipper
// (negative on the pivot side).
float flipperOffset(const GM_GMK_FLIPPER* w, const GM_OBJ_WORK* p) {
  const float d = p->pos.x - w->so.obj.pos.x;
  return flipperRight(w) ? -d : d;
}
// The surface's height below the flipper's y at the player's x.
float flipperSurfaceY(const GM_GMK_FLIPPER* w, const GM_OBJ_WORK* p) {
  const int16_t* b = flipperKind(w).box;
  // The slope is 26 / 48 for both flippers, so a player 24 units out from the flipper's x has the
  // surface 13 units below its y.
  return float(b[3] - b[1] - 2) / float(b[2] - b[0]) * flipperOffset(w, p);
}
// Over the flipper's length.
bool flipperOnSurface(const GM_GMK_FLIPPER* w, const GM_OBJ_WORK* p) {
  const float off = flipperOffset(w, p);
  return off >= -8.0f && off <= 40.0f;
}

GM_PLY_WORK* flipperLead() { return gmPlyOfSlot(0); }

void flipperFlip(GM_GMK_FLIPPER* w);

// Waits the six frames of the swing, then aims back at rest and leaves the way back to
// flipperIdle.
void flipperFlipWait(GM_GMK_FLIPPER* w) {
  if (!gmGmkFlipperTurn(w)) return;
  flipperAim(w, w->rest);
  w->state = flipperIdle;
}

void flipperFlip(GM_GMK_FLIPPER* w) {
  gsSndPlayCue(nullptr, "Casino2", 0);
  flipperAim(w, flipperFlipAngle(w));
  w->state = flipperFlipWait;
}

void flipperRide(GM_GMK_FLIPPER* w, GM_PLY_WORK* p) {
  p->obj.speed.x = w->rideX;
  p->obj.speed.y = w->rideY;
}

// The state after a dip: while jump stays held, the player keeps the ride speed, or is stopped if
// he is on the pivot side. Letting go returns to flipperHeld, where a new press can launch him.
void flipperHoldMain(GM_GMK_FLIPPER* w) {
  gmGmkFlipperTurn(w);
  GM_PLY_WORK* p = flipperLead();
  // The player's own state tells whether he is still riding. Once anything has moved him out of
  // it, the flipper lets go and leaves his speed alone.
  if (!p || p->state != kRideState) {
    w->state = flipperIdle;
    return;
  }
  flipperRide(w, p);
  if (p->held & kJump) {
    if (flipperOffset(w, &p->obj) < 0.0f) p->obj.speed = GM_VEC3{};
    return;
  }
  w->state = flipperHeld;
}

void flipperLaunchPlayer(GM_GMK_FLIPPER* w, GM_PLY_WORK* p) {
  float bx = 0.0f, by = 0.0f;
  // Takes the plain x distance, not the mirrored offset, because the launch formula handles the
  // right flipper itself.
  gmGmkFlipperLaunch(p->obj.pos.x - w->so.obj.pos.x, flipperRight(w), &bx, &by);
  const float vx = w->factorX * bx, vy = w->factorY * by;
  const uint16_t flags = flipperRecFlags(w);
  gmGmkPly().catchBounce(p, vx, vy, 5, flags & 0x1, (flags & 0x2) ? 30.0f : 0.0f);
  gmGmkEffectAt(19, &w->so.obj, p->obj.pos.x, p->obj.pos.y, w->so.obj.pos.z,
                uint16_t(-gmGmkAtan2Angle(vy, vx) - 0x4000));
  flipperFlip(w);
}

void flipperHeld(GM_GMK_FLIPPER* w) {
  gmGmkFlipperTurn(w);
  GM_PLY_WORK* p = flipperLead();
  if (!p || p->state != kRideState) {
    w->state = flipperIdle;
    return;
  }
  if (!(p->pressed & kJump)) return;
  if (flipperOffset(w, &p->obj) < 4.0f) {
    // Near the pivot the flipper only dips under the player, who settles.
    p->obj.pos.y = w->so.obj.pos.y + flipperSurfaceY(w, &p->obj) - 9.0f;
    p->obj.speed = GM_VEC3{};
    flipperAim(w, flipperFlipAngle(w));
    w->state = flipperHoldMain;
    return;
  }
  flipperLaunchPlayer(w, p);
}

void flipperCatch(GM_GMK_FLIPPER* w, GM_HIT_BOX* own, GM_PLY_WORK* p) {
  // Players in states numbered above 131 are left alone, neither caught nor bounced.
  if (p->state > kCatchableStates) return;
  GM_OBJ_WORK* f = &w->so.obj;
  const float h = flipperSurfaceY(w, &p->obj);
  // Larger y is lower, so here the player met the flipper from below. He is sent down at speed 2
  // instead of being caught, and loses his x speed on the pivot side.
  if (p->obj.pos.y > f->pos.y + h) {
    if (flipperOffset(w, &p->obj) < 0.0f) p->obj.speed.x = 0.0f;
    gmGmkPly().catchBounce(p, p->obj.speed.x, 2.0f, 5, flipperRecFlags(w) & 0x1, 0.0f);
    return;
  }
  if (!flipperOnSurface(w, &p->obj)) {
    // Off either end there is no catch, and the flag stays off the box until a later catch puts it
    // back.
    own->flags &= ~kGmHitOnce;
    return;
  }
  flipperAim(w, w->rest);
  w->state = flipperHeld;
  own->flags |= kGmHitOnce;
  w->player = gmObjHandle(&p->obj);
  // The ride: down the flipper's slope, away from the pivot.
  const int16_t* b = flipperKind(w).box;
  const float slope = float(b[3] - b[1] - 2) / float(b[2] - b[0]);
  w->rideX = flipperRight(w) ? -1.0f : 1.0f;
  w->rideY = slope;
  gmGmkPly().catcherHold(p, f, w->rideX, w->rideY);
  // Sets the player's centre above the surface: 9 units normally, 15 in the cart.
  p->obj.pos.y = f->pos.y + h - ((p->status & kGmPlyStCart) ? 15.0f : 9.0f);
}

void flipperIdle(GM_GMK_FLIPPER* w) {
  gmGmkFlipperTurn(w);
  // Only the kicker goes on from here. Its score gate counts in thousands, so a parameter of 5
  // opens at 5000, and 0 means there is no gate.
  if (w->index != 2) return;
  const GM_EVT_REC* rec = flipperRec(w);
  const int32_t gate = rec ? rec->param[2] : 0;
  const GM_PLY_WORK* lead = flipperLead();
  if (gate == 0 || !lead || lead->score < gate * 1000) return;
  // The gate is open: the kicker lies still for good.
  w->target = 0x8000;
  w->so.obj.angle[2] = 0;
  w->state = nullptr;
  // Without the callback no later touch can call flipperFlip, which would set a state again.
  w->so.box[2].onDefence = nullptr;
}

void kickerHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* k = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!k || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_FLIPPER* w = gmGmkWork<GM_GMK_FLIPPER>(k);
  GM_PLY_WORK* p = gmPlyWork(po);
  w->player = gmObjHandle(po);
  const GM_EVT_REC* rec = flipperRec(w);
  const bool gated = rec && rec->param[2] != 0;
  // An ungated kicker throws the player toward the side he is on. A gated one always throws him
  // left, and gives the rings only when he came from the right.
  const bool fromRight = po->pos.x >= k->pos.x;
  if (gated && fromRight) gmGmkPly().addRings(999);
  w->side = !gated && fromRight ? 1 : 0;
  // With a parameter byte of 0 the factor is 1 and the speed is 21 either way. The side must be
  // set before flipperFlip, which picks the swing's direction from it.
  const float vx = w->factorX * 21.0f * (w->side ? 1.0f : -1.0f);
  flipperFlip(w);
  gmGmkPly().catcherSpin(p, vx, 0.0f, (flipperRecFlags(w) & 0x2) ? 180.0f : 12.0f);
  // The same angle rule as the flipper launch, since 0xC000 equals -0x4000 in 16 bits.
  gmGmkEffectAt(19, k, po->pos.x, po->pos.y, gmDepthEntry(4) + 8.0f, uint16_t(0xC000 - gmGmkAtan2Angle(0.0f, vx)));
}

void flipperDraw(GM_OBJ_WORK* obj) { gmGmkCasinoDraw(obj, &gmGmkWork<GM_GMK_FLIPPER>(obj)->base, 8.0f); }

}  // namespace

int gmGmkFlipperTurn(GM_GMK_FLIPPER* w) {
  uint16_t& a = w->so.obj.angle[2];
  if (++w->turnFrames >= 6) {
    a = w->target;
    // Held at 6, so later calls keep the angle on the target and go on returning 1.
    w->turnFrames = 6;
    return 1;
  }
  // The signed 16-bit difference takes the shorter way round. A swing of -12743 steps by -2123,
  // then -1770, and slows until the sixth frame sets the target exactly.
  a = uint16_t(a + int16_t(w->target - a) / 6);
  return 0;
}

float gmGmkFlipperFactor(int8_t p) { return std::max(0.0f, float(p + 100) * 0.01f); }

void gmGmkFlipperLaunch(float a, bool right, float* bx, float* by) {
  *bx = a / 4.0f + (right ? -3.0f : 3.0f);
  // The lift grows with distance from the flipper and stops at -13. On the left flipper a = 4
  // gives (4, -10.9), a = 20 gives (8, -12.5) and a = 40 gives (13, -13).
  const float b = (25.0f - std::fabs(a)) / 10.0f;
  *by = b > 0.0f ? b - 13.0f : -13.0f;
}

void gmGmkFlipperTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* f = own->owner;
  GM_OBJ_WORK* o = other->owner;
  if (!f || !o) return;
  GM_GMK_FLIPPER* w = gmGmkWork<GM_GMK_FLIPPER>(f);
  if (o->kind == kGmObjKindPlayer) {
    flipperCatch(w, own, gmPlyWork(o));
    return;
  }
  // Of the enemies only the pinball type is bounced, and only when it is not below the flipper.
  if (o->kind != kGmObjKindEnemy || gmGmkType(o) != kGmGmkPinballEnemyType || o->pos.y > f->pos.y) return;
  o->speed.y = -o->speed.y;
  // Keeps some sideways speed, so the enemy cannot bounce straight up and down on one spot. An x
  // speed of exactly 0 becomes 0.0625 to the right.
  if (std::fabs(o->speed.x) < 0.0625f) o->speed.x = o->speed.x < 0.0f ? -0.0625f : 0.0625f;
}

GM_OBJ_WORK* gmGmkFlipperCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Without a record a left flipper is made, with both launch factors at 1.
  const int32_t index = rec ? int32_t(rec->type) - int32_t(kGmGmkFlipperType) : 0;
  if (index < 0 || index > 2) return nullptr;
  const bool kicker = index == 2;
  GM_GMK_FLIPPER* w = gmGmkCreate<GM_GMK_FLIPPER>(
      rec, x, y, GM_GMK_CREATE{.priority = kicker ? kGmGmkCarrierPriority : kGmGmkPriority});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->index = index;
  const FlipperKind& k = kFlipperKinds[index];
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkFlipperSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, k.model, -1);
  // When the set has no usable base model nothing is copied, and the casino draw leaves out a base
  // that is not built.
  if (set && k.base < count && (set[k.base].flags & (kGmModelBuilt | kGmModelBuilding))) gmModelCopy(&set[k.base], &w->base);
  gmGmkBindSlotMatAnims(o->model, kFlipperMatSlot);
  // Only the kicker is solid; the flippers act through their contact box alone.
  if (kicker) {
    GM_SOLID& s = w->so.solid;
    s.owner = o;
    s.width = 16;
    s.height = 8;
    s.boxLeft = -8;
    s.boxTop = -7;
    s.flags |= kGmSolidNoOwnerAngle;
  }
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, k.box[0], k.box[1], k.box[2], k.box[3], -500, 500);
  b.resistance = 1;
  b.guardMask = 0xFFFE;
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive | kGmHitOnce;
  b.onDefence = kicker ? kickerHit : gmGmkFlipperTouch;
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  w->rest = k.rest;
  o->angle[2] = k.rest;
  // Makes the left flipper swing to smaller angles and the right to larger ones. The kicker's side
  // is decided anew on each hit.
  w->side = index == 0 ? 1 : 0;
  gmGmkSelectMatAnim(o->model, k.matAnim);
  o->dispFlags |= kGmDispNoFacing | kGmDispLoop;
  o->pos.z = -30.0f;
  o->move = nullptr;
  o->draw = flipperDraw;
  const int8_t p0 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t p1 = rec ? int8_t(rec->param[1]) : 0;
  w->factorX = gmGmkFlipperFactor(p0);
  w->factorY = gmGmkFlipperFactor(p1);
  flipperAim(w, k.rest);
  w->state = flipperIdle;
  o->main2 = gmGmkRunState<GM_GMK_FLIPPER>;
  return o;
}
