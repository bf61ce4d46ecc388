// Boarding the cart and riding a card.
#include <cmath>

#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"

namespace {

// Two rides that do not share frames: boarding a cart (state 142) and riding a card (state 139).
// Each begins with one call that stores the object's handle in holder and leaves the frames to the
// routine in stateFunc. Boarding draws the player over the cart, waits until it has come down to
// seat height, plays the seating motion there and hands over to the cart ride. On a card a hook
// moves the player, and the step before the hook declines sets the leaving speed.
constexpr float kLorrySeat = 15.0f;
constexpr float kLorryReach = 8192.0f;
constexpr float kLorryStep = 2.0f;
constexpr float kCardDrop = 15.0f;
constexpr float kCardMotionSpeed = 2.5f;
constexpr uint32_t kCardStatus = kGmPlyStStartRun | kGmPlyStFixedCamera;
constexpr uint32_t kCardDispCarried = 0x400000;

void lorrySeated(GM_PLY_WORK* p) {
  GM_OBJ_WORK* cart = gmObjGet(p->holder);
  if (!cart) {
    gmPlyToStateZero(p);
    return;
  }
  if (!(p->obj.dispFlags & kGmDispEnded)) return;
  // Gravity was off while the seating motion held the player in place; it comes back before the
  // cart ride takes over.
  p->obj.moveFlags |= kGmMoveGravity;
  gmPlyCartRideStart(cart, p, cart->mapBox[0], cart->mapBox[1], cart->mapBox[2], cart->mapBox[3]);
}

}  // namespace

void gmPlyLorryBoard(GM_PLY_WORK* p, GM_OBJ_WORK* cart) {
  if (!cart) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 142);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(cart);
  gmPlyReactLoop(p, 40);
  o.groundSpeed = 0.0f;
  o.speed.x = std::fmax(-kLorryReach, std::fmin(kLorryReach, cart->pos.x - o.pos.x));
  p->stateFunc = gmPlyLorryBoardMain;
}

void gmPlyLorryBoardMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* cart = gmObjGet(p->holder);
  if (!cart) {
    gmPlyToStateZero(p);
    return;
  }
  if (gmPlyFacingLeft(p)) gmPlySkidTurn(p);
  const float dx = cart->pos.x - o.pos.x;
  // Up to 8192 away the speed is the whole remaining distance, so a dx of 100 gives 100; farther
  // out it is a flat 2 towards the cart.
  o.speed.x = std::fabs(dx) > kLorryReach ? (dx > 0.0f ? kLorryStep : -kLorryStep) : dx;
  const float seat = cart->pos.y - kLorrySeat;
  // Tests where the coming step would end, as y grows downward. With the cart at 200 the seat is
  // 185: a player at 180 falling by 6 would reach 186 and is seated now instead of sinking past
  // it.
  if (o.pos.y + o.speed.y < seat) return;
  // A turn still running is cut off whole, status bits, table and body angle, so none of it
  // carries into the seating motion.
  if (p->status & kGmPlyStMotionAfterTurn) {
    p->status &= ~(kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning);
    p->turnTable = nullptr;
    p->bodyTurnAngle = p->bodyTurnStep = 0;
  }
  gmPlySetMotion(p, 143);
  // lorrySeated waits for the motion's end flag, so this motion has to play once.
  o.dispFlags &= ~kGmDispLoop;
  o.speed.x = o.speed.y = 0.0f;
  o.moveFlags &= ~kGmMoveGravity;
  o.pos.x = cart->pos.x;
  o.pos.y = seat;
  p->stateFunc = lorrySeated;
}

void gmPlyCardRide(GM_PLY_WORK* p, GM_OBJ_WORK* card) {
  if (!card) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 139);
  gmPlySetMotion(p, 21);
  if (p->status & kGmPlyStSuper)
    o.angle[2] = 0xF400;
  else
    gmPlyReactPlaySpeed(p, kCardMotionSpeed);
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  o.flags |= kGmObjDefeated;
  p->status |= kCardStatus;
  o.dispFlags = (o.dispFlags & ~kGmDispMirrorX) | kGmDispLoop;
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  p->box[kGmPlyBoxBody].resistance = 255;
  p->stateFunc = gmPlyCardRideMain;
  p->holder = gmObjHandle(card);
  // Seeded with the present position, so a ride whose very first step is declined still has a
  // start to measure the leaving speed from.
  p->rememberedPos[0] = o.pos.x;
  p->rememberedPos[1] = o.pos.y;
  p->rememberedPos[2] = o.pos.z;
}

void gmPlyCardRideMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!(p->status & kGmPlyStSuper)) {
    o.angle[2] = 0;
    gmPlyReactPlaySpeed(p, kCardMotionSpeed);
  }
  const GM_VEC3 before = o.pos;
  if (gmPlyHookCardRideStep(p)) {
    // The start of the step just taken: its x movement is the speed the
    // player leaves the card with.
    p->rememberedPos[0] = before.x;
    p->rememberedPos[1] = before.y;
    p->rememberedPos[2] = before.z;
    return;
  }
  gmPlyToStateZero(p);
  p->status &= ~kCardStatus;
  o.dispFlags &= ~kCardDispCarried;
  o.flags &= ~kGmObjDefeated;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveNoMap)) | kGmMoveGravity;
  o.angle[2] = 0;
  gmPlySetBodyResistance(p);
  // If the last accepted step went from x 100 to 106 and the declining one moves nothing, the
  // player leaves with a ground speed of 6.
  o.groundSpeed = o.pos.x - p->rememberedPos[0];
  o.speed.x = o.speed.y = 0.0f;
  o.pos.y -= kCardDrop;
}
