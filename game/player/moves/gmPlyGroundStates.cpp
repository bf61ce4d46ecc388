/*
 * Runs the ground states of a player from standing to pushing. An entry function picks the motion
 * and installs a frame function in stateFunc, which then watches the motion's end flag, the pad or
 * the ground speed and calls gmPlyChangeState when the state is over. Standing is the hub: a
 * finished turn, a ledge balance and the ends of looking up and crouching lead back to it, and
 * outside the special stage it passes on to walking when there is ground speed. Standing and
 * walking reset the counter or timer they use on entry, because their frame functions count from
 * zero.
 */
#include "game/player/moves/gmPlyGroundStates.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlyRunMotion.h"

namespace {

// Cleared together both when a turn finishes and when a second request cuts it short, so no turn
// flag outlives state 2 on either path.
constexpr uint32_t kGroundTurnBits = kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning;

bool groundMotionEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }

void groundSetLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void groundSetMotion(GM_PLY_WORK* p, int32_t motion, bool loop, GM_PLY_STATE_FUNC frame) {
  if (loop) groundSetLoop(p, motion);
  else gmPlySetMotion(p, motion);
  p->obj.moveFlags &= ~kGmMoveFree;
  p->stateFunc = frame;
}

// The idle cycle of state 0.
void groundStandFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Tested in the frame function, so after state 24 the velocity is zeroed on each frame of the
  // stand and not just once.
  if (p->prevState == 24) o.speed.x = o.speed.y = 0.0f;
  if (p->form == 7 || p->form == 8) gmPlySmoothPose(p, 0);
  // Motion 59 follows the pushing flag both ways. Leaving it restarts the cycle with an empty
  // count, or completions from before the push would bring the next idle too early.
  const bool pushing = (p->mode & kGmPlyMdPushing) != 0;
  if (pushing && p->motion != 59) {
    gmPlyStartPushMotion(p);
  } else if (!pushing && p->motion == 59) {
    groundSetLoop(p, 0);
    gmPlyCounter(p) = 0;
    gmPlySmoothPose(p, 1);
  }
  if (!groundMotionEnded(p)) return;
  int32_t& counter = gmPlyCounter(p);
  const bool super = (p->status & kGmPlyStSuper) != 0;
  // The end flag also shows at each completion of a looped motion, and that is what the counter
  // counts. For kind 0 the eighth completion of motion 0 starts motion 2, the tenth of motion 3
  // starts 4 and the third of motion 5 starts 6; a super player goes from 0 straight to 4.
  switch (p->motion) {
    case 0:
      if (uint32_t(++counter) == kGmPlyStandLoops[p->kind]) {
        gmPlySetMotion(p, super ? 4 : 2);
        // The idle plays facing right.
        if (gmPlyFacingLeft(p)) gmPlyTurnAround(p, 0x1000);
        counter = 0;
      }
      break;
    case 2:
    case 4:
    case 6:
      // Each of these plays once and leads into the loop after it: 2 to 3, 4 to 5, 6 to 7. Motion
      // 7 has no case, so the cycle rests there.
      groundSetLoop(p, p->motion + 1);
      counter = 0;
      break;
    case 3:
      if (uint32_t(++counter) == kGmPlyIdleALoops[p->kind]) gmPlySetMotion(p, 4);
      break;
    case 5:
      // The count is raised before super is tested, so a super player runs past the threshold and
      // stays in motion 5, even if super ends later in the same loop.
      if (uint32_t(++counter) == kGmPlyIdleBLoops[p->kind] && !super) {
        gmPlySetMotion(p, 6);
        gmPlySmoothPose(p, 0);
      }
      break;
    default:
      break;
  }
}

void groundWalkFrame(GM_PLY_WORK* p) {
  const float gs = p->obj.groundSpeed;
  const bool left = gmPlyFacingLeft(p);
  // Turns only when speed and stick agree and the facing is the odd one out.
  if ((gs > 0.0f && gmPlyInputRight(p) && left) || (gs < 0.0f && gmPlyInputLeft(p) && !left)) {
    gmPlyTurnAround(p, 0x1000);
  }
  gmPlyUpdateRunMotion(p);
  int32_t& timer = gmPlyTimer(p).i;
  // The timer starts at 0 and is tested before it is raised, so dust comes on counts 1, 65, 129
  // and so on, but not while riding on an object.
  if ((timer & 0x3f) == 1 && !gmObjGet(p->obj.rideOn)) gmPlyEffLandDust(p);
  ++timer;
}

void groundTurnFrame(GM_PLY_WORK* p) {
  if (!groundMotionEnded(p)) return;
  p->status &= ~kGroundTurnBits;
  p->bodyTurnAngle = p->bodyTurnStep = 0;
  p->obj.dispFlags ^= kGmDispMirrorX;  // the facing only: the motion stays as it is
  gmPlyChangeState(p, 0);
}

void groundLookUpFrame(GM_PLY_WORK* p) {
  // Shared by states 3 and 4. The hold plays motion 12, so it can leave here only through ground
  // speed.
  if (p->obj.groundSpeed != 0.0f) {
    gmPlyChangeState(p, 1);
  } else if (p->motion == 11 && groundMotionEnded(p)) {
    gmPlyChangeState(p, 4);
  }
}

void groundToStandAtEnd(GM_PLY_WORK* p) {
  if (groundMotionEnded(p)) gmPlyChangeState(p, 0);
}

void groundCrouchFrame(GM_PLY_WORK* p) {
  if (p->motion == 14 && groundMotionEnded(p)) {
    gmPlyChangeState(p, 7);
    return;
  }
  // The rest is for the hold alone. Its entry has already zeroed the ground speed, so speed seen
  // here was gained while crouching.
  if (p->state != 7) return;
  // With this bit set a direction leads to walking, and ground speed does not turn the crouch into
  // a roll.
  if (p->extra & 0x200000) {
    if (gmPlyInputLeft(p) || gmPlyInputRight(p)) gmPlyChangeState(p, 1);
  } else if (p->obj.groundSpeed != 0.0f) {
    p->obj.moveFlags |= kGmMoveKeepSpeed;
    gmPlyChangeState(p, 10);
  }
}

void groundBrakeFrame(GM_PLY_WORK* p) {
  const bool left = gmPlyFacingLeft(p);
  // While braking, the direction opposite to the facing is held; letting go of it starts motion 25
  // from either 23 or 24.
  if (p->motion != 25 && ((left && !(p->held & kGmPlyRight)) || (!left && !(p->held & kGmPlyLeft)))) {
    gmPlySetMotion(p, 25);
  }
  const float gs = p->obj.groundSpeed;
  if (p->motion == 23 && groundMotionEnded(p)) {
    groundSetLoop(p, 24);
  } else if (p->motion == 24) {
    // Facing right with left held, a speed of 3 keeps motion 24 going; once it is 0 or negative
    // the turn starts.
    if (!((gs > 0.0f && (p->held & kGmPlyLeft)) || (gs < 0.0f && (p->held & kGmPlyRight)))) gmPlyChangeState(p, 2);
  } else if (p->motion == 25 && groundMotionEnded(p)) {
    gmPlyChangeState(p, gs != 0.0f ? 1 : 0);
  }
}

void groundLedgeFrame(GM_PLY_WORK* p) {
  if (!(p->mode & kGmPlyMdPushing)) return;
  gmPlyChangeState(p, 0);
  // Starts the push motion in the same frame; groundStandFrame would do it only on its next run.
  if (p->motion != 59) gmPlyStartPushMotion(p);
}

void groundPushFrame(GM_PLY_WORK* p) {
  if (p->motion == 17 && groundMotionEnded(p)) groundSetLoop(p, 18);
}

}  // namespace

void gmPlyPlayCue(GM_PLY_WORK* p, const char* name, const char* rivalName) {
  gsSndPlayCue(p->obj.cue, p->kind == 2 ? rivalName : name, 0);
}

void gmPlyRumble(GM_PLY_WORK* p) {
  // Slots above 1 get no rumble, nor does anyone while the vibration game flag is off.
  if (p->slot > 1 || !(gmGameFlags & kGmGfVibration)) return;
  const GM_PAD_VIB_REQUEST rumble{kGmPadVibConstant, 30.0f, 0.0f, 0.0f, 0.0f, 0x2000, 0x2000, 0};
  gmPadVibStart(p->slot, rumble);
}

// For states such as the roll that need no work per frame: installing it replaces the previous
// state's frame function.
void gmPlyNoFrame(GM_PLY_WORK*) {}

bool gmPlyInputAgainstFacing(const GM_PLY_WORK* p) {
  return gmPlyFacingLeft(p) ? gmPlyInputRight(p) != 0 : gmPlyInputLeft(p) != 0;
}

bool gmPlyInputTowardFacing(const GM_PLY_WORK* p) {
  return gmPlyFacingLeft(p) ? gmPlyInputLeft(p) != 0 : gmPlyInputRight(p) != 0;
}

void gmPlyStartPushMotion(GM_PLY_WORK* p) {
  const float dx = p->obj.moveDisp.x;
  // Faces the way the player was really displaced; a displacement of 0 leaves the facing alone.
  if ((dx < 0.0f && !gmPlyFacingLeft(p)) || (dx > 0.0f && gmPlyFacingLeft(p))) gmPlyFlipFacing(p);
  groundSetLoop(p, 59);
  gmPlyEffStepOffset(p);
  gmPlySmoothPose(p, 0);
}

void gmPlyEnterStand(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // Here the ground speed is not looked at, so a moving player can stay in state 0.
  if (gmGameFlags & kGmGfSpecial) {
    gmPlyAttachJumpBall(p);
  } else {
    if (o.groundSpeed != 0.0f) {
      if (p->prevState == 2) gmPlySetMotion(p, 0);
      gmPlyChangeState(p, 1);
      // Returning keeps the stand setup below from being applied on top of the walk.
      return;
    }
    if (p->status & kGmPlyStRidingA) gmPlyAttachJumpBall(p);
    else gmPlySetMotion(p, 0);
  }
  o.dispFlags |= kGmDispLoop;
  o.moveFlags &= ~kGmMoveFree;
  gmPlyCounter(p) = 0;
  gmPlyTimer(p).i = 0;
  if (gmStageNo != 12 && gmStageNo != 15 && p->form != 7 && p->form != 8) gmPlySmoothPose(p, 1);
  p->stateFunc = groundStandFrame;
}

void gmPlyEnterWalk(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStRidingA) gmPlyAttachJumpBall(p);
  else gmPlySetRunMotion(p);
  p->obj.moveFlags &= ~kGmMoveFree;
  gmPlyTimer(p).i = 0;
  p->stateFunc = groundWalkFrame;
}

void gmPlyEnterTurn(GM_PLY_WORK* p) {
  if (p->prevState == 2) {
    // A second turn request during a turn ends both.
    p->status &= ~kGroundTurnBits;
    gmPlyFlipFacing(p);
    gmPlyChangeState(p, 0);
    return;
  }
  // The motion still playing selects the turn motion, so it has to be read before it is replaced.
  // A turn out of the brake motions 23 to 25 uses 10.
  if (p->motion >= 23 && p->motion <= 25) {
    gmPlySetMotion(p, 10);
  } else if (p->motion >= 20 && p->motion <= 22) {
    gmPlySetMotion(p, 9);
  } else {
    gmPlySetMotion(p, 8);
    gmPlyTurnStart(p);
  }
  p->obj.moveFlags &= ~kGmMoveFree;
  p->stateFunc = groundTurnFrame;
}

void gmPlyEnterLookUp(GM_PLY_WORK* p) { groundSetMotion(p, 11, false, groundLookUpFrame); }
void gmPlyEnterLookUpHold(GM_PLY_WORK* p) { groundSetMotion(p, 12, true, groundLookUpFrame); }
void gmPlyEnterLookUpEnd(GM_PLY_WORK* p) { groundSetMotion(p, 13, false, groundToStandAtEnd); }
void gmPlyEnterCrouch(GM_PLY_WORK* p) { groundSetMotion(p, 14, false, groundCrouchFrame); }

void gmPlyEnterCrouchHold(GM_PLY_WORK* p) {
  groundSetMotion(p, 15, true, groundCrouchFrame);
  // The limit is far above every normal speed: entering always stops.
  if (std::fabs(p->obj.groundSpeed) < 4096.0f) p->obj.groundSpeed = 0.0f;
}

void gmPlyEnterCrouchEnd(GM_PLY_WORK* p) { groundSetMotion(p, 16, false, groundToStandAtEnd); }

void gmPlyEnterBrake(GM_PLY_WORK* p) {
  groundSetMotion(p, 23, false, groundBrakeFrame);
  gmPlyPlayCue(p, "Brake", "RV_Brake");
  gmPlyEffBrakeDust(p);
  gmPlyEffBrakeSpray(p);
}

void gmPlyEnterBalance(GM_PLY_WORK* p) {
  const int32_t s = p->state;
  groundSetMotion(p, s == 13 ? 33 : (s == 14 ? 34 : 35), true, groundLedgeFrame);
  gmPlyEffBalance(p);
  if (p->kind != 2 || s == 13) return;
  if (s == 14) gmPlyAttachBurner(p, 0, 0, 0);
  else gmPlyAttachBurner(p, 1, 0, 1);  // with "RV_Burner2"
}

void gmPlyEnterPush(GM_PLY_WORK* p) {
  // Kind 1 keeps its current motion below stage 28, and groundPushFrame then has no motion 17 to
  // wait for.
  if (p->kind != 1 || gmStageNo >= 28) gmPlySetMotion(p, 17);
  p->obj.moveFlags &= ~kGmMoveFree;
  p->stateFunc = groundPushFrame;
}
