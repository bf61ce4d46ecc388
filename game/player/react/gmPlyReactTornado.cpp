// The tornado's four holds.
#include "game/player/react/gmPlyReactTornado.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"

namespace {

// Keeps the player in four states while a tornado or a carrier has hold of it: caught, released,
// riding and carried. Each entry goes through tornadoTake, which stops the player, clears the step
// and wait words and stores the holder, and then picks a motion and a frame routine. The routines
// advance the motions by asking which one plays and whether it has ended. Release and ride finish
// through tornadoLetGo, while the hold and the carry last until something else changes the state.
constexpr uint32_t kTornadoMoveHeld = kGmMoveClearRide | kGmMoveNoMap;
constexpr uint8_t kTornadoFollowBit = 0x80;
constexpr int32_t kTornadoCarryWait = 180;

bool tornadoPlays(const GM_PLY_WORK* p, int32_t motion) { return p->motion == motion; }
bool tornadoEnded(const GM_PLY_WORK* p, int32_t motion) {
  // The motion is checked with the flag, so the end of a different motion does not count.
  return p->motion == motion && (p->obj.dispFlags & kGmDispEnded);
}

void tornadoOnce(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags &= ~kGmDispLoop;
}

// What the four holds share; the carry leaves the player in the hit pass
// and switches its boxes off itself.
void tornadoTake(GM_PLY_WORK* p, int32_t state, GM_OBJ_WORK* holder, bool outOfHits) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, state);
  // tornadoLetGo clears this bit again.
  if (outOfHits) o.flags |= kGmObjDefeated;
  o.moveFlags |= kTornadoMoveHeld;
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  o.word[2].i = 0;
  // A step request left from before would otherwise be acted on in the first frames of the ride or
  // the carry.
  o.word[0].i = 0;
  if (gmPlyFacingLeft(p)) gmPlyFlipFacing(p);
  p->holder = gmObjHandle(holder);
}

// Back to the player's own states, in the hit pass again.
void tornadoLetGo(GM_PLY_WORK* p, uint32_t moveClear) {
  gmPlyToStateZero(p);
  p->obj.flags &= ~kGmObjDefeated;
  // The caller names the bits, since the release also lifts the move callback block and the ride
  // lifts the ride-clearing bit.
  p->obj.moveFlags &= ~moveClear;
  p->holder = GM_OBJ_HANDLE{};
}

}  // namespace

void gmPlyTornadoHold(GM_PLY_WORK* p, GM_OBJ_WORK* tornado) {
  tornadoTake(p, 151, tornado, true);
  tornadoOnce(p, 154);
  p->extra |= kGmPlyExTornado;
  p->stateFunc = gmPlyTornadoHoldMain;
}

void gmPlyTornadoHoldMain(GM_PLY_WORK* p) {
  if (tornadoEnded(p, 154)) gmPlyReactLoop(p, 155);
}

void gmPlyTornadoRelease(GM_PLY_WORK* p, GM_OBJ_WORK* tornado) {
  tornadoTake(p, 152, tornado, true);
  tornadoOnce(p, 156);
  p->extra &= ~kGmPlyExTornado;
  p->stateFunc = gmPlyTornadoReleaseMain;
}

void gmPlyTornadoReleaseMain(GM_PLY_WORK* p) {
  // A release whose motion never ends keeps the player held.
  if (!(p->obj.dispFlags & kGmDispEnded)) return;
  tornadoLetGo(p, kGmMoveNoMoveCb | kGmMoveNoMap);
  p->obj.dispFlags &= ~0x400000u;
  p->obj.moveFlags |= kGmMoveGravity;
  p->action &= ~kGmPlyAcPose;
}

void gmPlyTornadoRide(GM_PLY_WORK* p, GM_OBJ_WORK* tornado) {
  // Read before tornadoTake switches the state. A player still looping 155 comes from the hold and
  // plays 156 once before motion 0.
  const bool fromHold = tornadoPlays(p, 155);
  tornadoTake(p, 153, tornado, true);
  if (fromHold)
    tornadoOnce(p, 156);
  else
    gmPlyReactLoop(p, 0);
  p->obj.accel.x = p->obj.accel.y = 0.0f;
  // Old values would let the player go, or start motion 160, on the first frame.
  p->reaction[0] = p->reaction[1] = 0.0f;
  p->stateFunc = gmPlyTornadoRideMain;
}

void gmPlyTornadoRideMain(GM_PLY_WORK* p) {
  int32_t& step = p->obj.word[0].i;
  if (tornadoEnded(p, 156) || tornadoEnded(p, 159)) gmPlyReactLoop(p, 0);
  // A step is used up only while 158 loops; asked for earlier, it stays pending until then.
  if (tornadoPlays(p, 158) && step != 0) {
    tornadoOnce(p, 159);
    step = 0;
  }
  if (tornadoEnded(p, 157)) gmPlyReactLoop(p, 158);
  if (tornadoEnded(p, 160)) gmPlyReactLoop(p, 161);
  // A request made while 160 plays waits for it to end.
  if (!tornadoPlays(p, 160) && p->reaction[1] != 0.0f) {
    tornadoOnce(p, 160);
    p->reaction[1] = 0.0f;
  }
  // Tested last, so letting go overrides any motion started in this frame.
  if (p->reaction[0] != 0.0f) tornadoLetGo(p, kGmMoveClearRide | kGmMoveNoMap);
}

void gmPlyTornadoCarry(GM_PLY_WORK* p, GM_OBJ_WORK* carrier) {
  GM_OBJ_WORK& o = p->obj;
  tornadoTake(p, 154, carrier, false);
  gmPlyReactLoop(p, 164);
  o.moveFlags &= ~(kGmMoveGround | kGmMoveGravity);
  p->box[kGmPlyBoxBody].flags &= ~kGmHitActive;
  p->box[kGmPlyBoxTouch].flags &= ~kGmHitActive;
  // Without a carrier the player stays where it is.
  if (carrier) o.pos = carrier->pos;
  p->extra |= kGmPlyExTornado;
  p->stateFunc = gmPlyTornadoCarryMain;
}

void gmPlyTornadoCarryMain(GM_PLY_WORK* p) {
  int32_t& wait = p->obj.word[2].i;
  int32_t& step = p->obj.word[0].i;
  // After a step, 165 plays for 180 frames of waiting and the next frame returns to 164. A step
  // already pending then starts 165 again in that same frame.
  if (wait > 0)
    --wait;
  else if (!tornadoPlays(p, 164))
    gmPlyReactLoop(p, 164);
  // A step asked for while 165 plays waits until 164 is back.
  if (!tornadoPlays(p, 165) && step != 0) {
    gmPlyReactLoop(p, 165);
    gmPlyEffReaction1(p);
    wait = kTornadoCarryWait;
    step = 0;
  }
  if (gmPlyHookTornadoStatus() & kTornadoFollowBit) gmPlyHookTornadoFollowPlayer();
  gmPlyHookTornadoKeepPlayer();
}
