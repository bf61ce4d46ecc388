// The bowl, the pull-in, the roll zone and the fluids.
#include "game/player/react/gmPlyReactRoll.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"

namespace {

// Rolls the player through bowls and roll zones, draws him into an object and holds or floats him
// in fluids. The bowl alternates between a roll and a flight: leaving the ground starts the
// flight, and touching it enters the roll again. Bit 0 of obj.word[0] records whether the roll is
// the slowed one, and must survive the flight so that the same kind resumes. The other reactions
// are an entry function that sets the flags and a stateFunc that watches for the way out.
constexpr uint32_t kRollAirborne = 0x10;
constexpr uint32_t kRollGroundMove = kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity;
constexpr float kBowlMinSpeed = 2.0f;
constexpr float kBowlSlowing = 0.5f;
constexpr float kPullSnap = 0.25f;
constexpr float kPullStepY = 8.0f;
constexpr float kRollZonePush = 10.0f;

void rollCue(GM_PLY_WORK* p) { gmPlyPlayCue(p, "Spin", "RV_Spin"); }

void bowlEnter(GM_PLY_WORK* p, int32_t state, uint32_t slowed) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, state);
  gmPlyStateExit(p);
  // Re-entering from the bowl's flight usually finds the rolling motion still on, so the cue is
  // not played again at each landing.
  if (p->motion != 26 && p->motion != 27) rollCue(p);
  if (p->motion != 26) {
    gmPlyReactLoop(p, 26);
    gmPlyAttachSpinBall(p, 0);
  }
  o.word[2].f = o.groundSpeed;
  o.word[0].u = slowed;
  p->stateFunc = slowed ? gmPlyBowlRollSlowMain : gmPlyBowlRollMain;
  gmPlySetAttackBox(p);
  o.moveFlags |= kRollGroundMove;
  p->holder = GM_OBJ_HANDLE{};
}

// A stop in the bowl restarts the roll at 2 the way the player faces.
void bowlKeepRolling(GM_PLY_WORK* p) {
  float& gs = p->obj.groundSpeed;
  if (gs != 0.0f) return;
  gs = gmPlyFacingLeft(p) ? -kBowlMinSpeed : kBowlMinSpeed;
  rollCue(p);
}

void bowlFlight(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 125);
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | kRollAirborne | kGmMoveGravity | kGmMoveNoGroundXY;
  p->stateFunc = gmPlyBowlFlightMain;
  float vx = qxCosAngle(o.angle[2]) * o.groundSpeed;
  float vy = qxSinAngle(o.angle[2]) * o.groundSpeed;
  // A slowed roll that leaves mostly sideways is bent downward: (10, 2) becomes (5, 5). vy is
  // taken first because the next line halves vx.
  if ((o.word[0].u & 0x1u) && std::fabs(vx) > std::fabs(vy)) {
    vy = std::fabs(vx / 2.0f);
    vx = vx / 2.0f;
  }
  o.speed.x = vx;
  o.speed.y = vy;
}

}  // namespace

void gmPlyBowlRoll(GM_PLY_WORK* p) { bowlEnter(p, 123, 0); }

void gmPlyBowlRollSlow(GM_PLY_WORK* p) { bowlEnter(p, 124, 1); }

void gmPlyBowlRollMain(GM_PLY_WORK* p) {
  bowlKeepRolling(p);
  if (!(p->obj.moveFlags & kGmMoveGround)) bowlFlight(p);
}

void gmPlyBowlRollSlowMain(GM_PLY_WORK* p) {
  bowlKeepRolling(p);
  float& gs = p->obj.groundSpeed;
  // Only the part beyond 2 in the facing direction is slowed, never past 2.
  const float ahead = gmPlyFacingLeft(p) ? -kBowlMinSpeed : kBowlMinSpeed;
  // Facing right at 6, the part beyond 2 is 4 and shrinks by 0.5, which leaves 5.5. After 8 such
  // frames the speed is 2.
  if ((ahead > 0.0f && gs > ahead) || (ahead < 0.0f && gs < ahead)) gs = ahead + gmDecelZero(gs - ahead, kBowlSlowing);
  if (!(p->obj.moveFlags & kGmMoveGround)) {
    bowlFlight(p);
    // Cleared only after bowlFlight, which turns this speed into the flight's velocity.
    gs = 0.0f;
  }
}

void gmPlyBowlFlightMain(GM_PLY_WORK* p) {
  if (!(p->obj.moveFlags & kGmMoveGround)) return;
  if (p->obj.word[0].u & 0x1u)
    gmPlyBowlRollSlow(p);
  else
    gmPlyBowlRoll(p);
}

void gmPlyRollLeave(GM_PLY_WORK* p) { gmPlyChangeState(p, p->obj.groundSpeed != 0.0f ? 1 : 0); }

void gmPlyBowlLaunch(GM_PLY_WORK* p, float vx, float vy) {
  p->holder = GM_OBJ_HANDLE{};
  gmPlySwitchState(p, 138);
  gmPlyFallStart(p);
  gmPlyLaunch(p, vx, vy, 0);
  // Comes after gmPlyLaunch, so no control lock is left over from the launch.
  p->controlLock = 0.0f;
  if (p->motion != 26) gmPlyReactLoop(p, 26);
  gmPlySetAttackBox(p);
  gmPlyAttachJumpBall(p);
}

void gmPlyPullIn(GM_PLY_WORK* p, GM_OBJ_WORK* object) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 112);
  if (p->motion != 26) gmPlyReactLoop(p, 26);
  o.groundSpeed = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  o.flags |= kGmObjDefeated;
  // Without gravity the steps in the Main function alone decide where the player goes.
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kRollAirborne;
  p->holder = gmObjHandle(object);
  p->stateFunc = gmPlyPullInMain;
}

void gmPlyPullInMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  // With no holder to approach, gravity returns and the release function, which also accepts a
  // missing holder, finishes the reaction.
  if (!h) {
    o.moveFlags |= kGmMoveGravity | kRollAirborne;
    p->stateFunc = gmPlyPullInRelease;
    return;
  }
  const float dx = h->pos.x - o.pos.x;
  // Halving alone would never arrive, so the last 0.25 is snapped. A distance of 16 is closed on
  // the seventh frame, while y moves in steps of 8 and closes 20 on the third.
  o.pos.x = std::fabs(dx) <= kPullSnap ? h->pos.x : o.pos.x + dx * 0.5f;
  const float dy = h->pos.y - o.pos.y;
  if (std::fabs(dy) <= kPullStepY)
    o.pos.y = h->pos.y;
  else
    o.pos.y += dy > 0.0f ? kPullStepY : -kPullStepY;
  // Exact comparison works because both snaps copy the holder's own values. From then on the
  // player no longer follows the holder.
  if (o.pos.x == h->pos.x && o.pos.y == h->pos.y) p->stateFunc = gmPlyNoFrame;
}

void gmPlyPullInRelease(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  // The player is let go once he is above the height in the holder's word[2], y growing downward.
  // A missing holder lets go at once.
  if (h && !(o.pos.y < static_cast<float>(h->word[2].i))) return;
  // Kept across the state change so that the launch carries on with the same vertical speed, while
  // the sideways speed becomes 0.
  const float vy = o.speed.y;
  gmPlyChangeState(p, 16);
  gmPlyLaunch(p, 0.0f, vy, 0);
  p->holder = GM_OBJ_HANDLE{};
  if (p->motion != 26) gmPlyReactLoop(p, 26);
  o.flags &= ~kGmObjDefeated;
}

void gmPlyForceRoll(GM_PLY_WORK* p) {
  // Called on every frame of contact: the roll is set up once.
  if (p->state == 109) return;
  gmPlySwitchState(p, 109);
  if (p->motion != 26 && p->motion != 27) rollCue(p);
  if (p->motion != 27) gmPlyReactLoop(p, 27);
  p->obj.moveFlags &= ~kRollAirborne;
  p->stateFunc = gmPlyForceRollMain;
  gmPlyAttachSpinBall(p, 1);
  gmPlyAttachSpinTrail(p);
}

void gmPlyForceRollMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool touched = (p->action & kGmPlyAcRollZone) != 0;
  // The mark is used up each frame, so contact has to set it again before the next one. A frame
  // without it ends the roll in state 10.
  p->action &= ~kGmPlyAcRollZone;
  if (!touched) {
    gmPlyChangeState(p, 10);
    return;
  }
  if (!(o.moveFlags & kGmMoveGround)) {
    // Back against the surface it left.
    const uint16_t away = static_cast<uint16_t>(o.angle[2] - 0x4000);
    // On flat ground the angle is 0 and away is 0xC000, which points straight up, so the player is
    // moved 10 down.
    o.pos.x -= kRollZonePush * qxCosAngle(away);
    o.pos.y -= kRollZonePush * qxSinAngle(away);
    o.speed.x = o.speed.y = 0.0f;
  }
  o.moveFlags &= ~(kRollAirborne | kGmMoveNoGroundXY);
  if (o.groundSpeed == 0.0f) {
    // Restarts to the right whichever way the player faces, unlike the bowl.
    o.groundSpeed = kBowlMinSpeed;
    rollCue(p);
  }
}

void gmPlyFluidHold(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 127);
  gmPlyStateExit(p);
  gmPlyReactLoop(p, 26);
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | kRollAirborne | kGmMoveNoGroundXY;
  // No function runs per frame: the player hangs motionless, without gravity, until other code
  // changes the state.
  p->stateFunc = nullptr;
}

void gmPlyFluidFloat(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 128);
  gmPlyStateExit(p);
  gmPlyReactLoop(p, 26);
  // Only the acceleration is cleared. The speed the player came in with carries on into the float,
  // unlike in the hold.
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | kRollAirborne | kGmMoveGravity | kGmMoveNoGroundXY;
  p->stateFunc = gmPlyFluidFloatMain;
}

void gmPlyFluidFloatMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (o.moveFlags & kGmMoveGround) {
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
    return;
  }
  // A sideways acceleration may only brake. With speed -1 and acceleration 0.25 it works until the
  // speed reaches 0 or turns, and then both are cleared so that it cannot push the player the
  // other way.
  if ((o.accel.x > 0.0f && o.speed.x >= 0.0f) || (o.accel.x < 0.0f && o.speed.x <= 0.0f)) {
    o.accel.x = 0.0f;
    o.speed.x = 0.0f;
  }
}
