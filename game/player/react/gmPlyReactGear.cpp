// Walking on a turning gear: the gear's control words pick the motion, the
// turn and whether the player's own acceleration runs relative to it.
#include <cmath>

#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyGround.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlyRunMotion.h"

namespace {

// Keeps the player walking on a gear in state 126. gmPlyGearRide attaches the player, and
// gmPlyGearMain then reads the gear's flags, mode and surface speed anew each frame, so a change
// in them takes effect at once. Each frame follows one course: finish a turn, start one, run
// against the surface, run at the player's own speed, or stand. Acceleration, playback speed and
// following the holder come after that choice.
constexpr uint16_t kGearJumpButtons = 0x3000;
constexpr float kGearBlend = 0.0625f;

float gearClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A looping motion unless it runs, blended in over 16 frames.
void gearLoopBlended(GM_PLY_WORK* p, int32_t motion) {
  // Leaving early keeps the blend from starting over every frame.
  if (p->motion == motion) return;
  gmPlyReactLoop(p, motion);
  gmPlyReactBlend(p, kGearBlend);
}

// Three cases ask for a turn. Off a still gear, the pad must point behind the player and the
// ground speed must no longer carry it forward: facing right with left held, 2 does not turn but 0
// does. On an automatic gear the speed alone decides, without the pad. On a still gear in mode 7
// the surface speed takes the place of the ground speed, which is held at zero there.
bool gearTurns(const GM_PLY_WORK* p, uint32_t flags, int32_t mode, int32_t surface) {
  const bool left = gmPlyInputLeft(p) != 0;
  const bool right = gmPlyInputRight(p) != 0;
  const bool facingLeft = gmPlyFacingLeft(p);
  const float gs = p->obj.groundSpeed;
  const bool still = (flags & kGmGearStill) != 0;
  if (!still && ((left && !facingLeft && gs <= 0.0f) || (right && facingLeft && gs >= 0.0f))) return true;
  if ((flags & kGmGearAuto) && ((!facingLeft && gs <= 0.0f) || (facingLeft && gs >= 0.0f))) return true;
  return still && mode == 7 && ((left && !facingLeft && surface <= 0) || (right && facingLeft && surface >= 0));
}

// Running against the gear's surface (or pushing on a still gear): false
// when the player stepped off to state 0.
bool gearRunAgainst(GM_PLY_WORK* p, uint32_t flags, int32_t mode, int32_t surface) {
  // Without rings, modes 0 and 4 play motion 33 at half speed, whatever the surface speed.
  if (gmRingCount == 0 && (mode == 0 || mode == 4)) {
    gearLoopBlended(p, 33);
    gmPlyReactPlaySpeed(p, 0.5f);
    return true;
  }
  const bool pushed = (flags & kGmGearReverse) ? gmPlyInputLeft(p) != 0 : gmPlyInputRight(p) != 0;
  // The gear has stopped and the player pushes on, so the ride ends. The caller must return on
  // false, or the rest of its frame would go on treating the player as riding.
  if (pushed && mode == 7 && surface == 0) {
    gmPlyToStateZero(p);
    return false;
  }
  if (mode == 1 || mode == 2) {
    gearLoopBlended(p, 125);
  } else if (p->motion != 20) {
    gmPlyReactLoop(p, 20);
  }
  // A surface speed of 2 plays at 2.25; 0 is raised to 0.25 and 8, which would give 9, is held at
  // 8.
  if (p->motion != 33) gmPlyReactPlaySpeed(p, gearClamp(std::fabs(static_cast<float>(surface) * 3.0f * 0.375f), 0.25f, 8.0f));
  return true;
}

}  // namespace

void gmPlyGearRide(GM_PLY_WORK* p, GM_OBJ_WORK* gear, int32_t cameraFlag) {
  if (!gear) return;
  GM_OBJ_WORK& o = p->obj;
  // A gear that already holds the player keeps its speed on it.
  const bool same = gmObjGet(p->holder) == gear;
  const float speed = same ? o.groundSpeed : 0.0f;
  gmPlySwitchState(p, 126);
  gmPlyLand(p, 0);
  o.angle[2] = 0;
  gmPlyAttachToHolder(p, gear, 0.0f, 0.0f, 0.0f);
  o.groundSpeed = speed;
  p->status |= kGmPlyStFollowOffset | kGmPlyStStartRun;
  o.moveFlags |= kGmMoveGround | kGmMoveNoMap;
  o.word[0].u = 1;
  if (o.groundSpeed != 0.0f) {
    gmPlySetRunMotion(p);
  } else if (p->motion != 0) {
    gmPlyReactLoop(p, 0);
  }
  if (cameraFlag) {
    p->cameraShift[0] = 0;
    p->cameraShift[1] = -48;
    gmCameraSetOffset(0.0f, 0.0f, 0.0f);
  }
  p->stateFunc = gmPlyGearMain;
}

void gmPlyGearMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h) {
    gmPlyToStateZero(p);
    return;
  }
  const uint32_t flags = h->word[0].u;
  const int32_t mode = h->word[1].i;
  const int32_t surface = h->word[2].i;
  if (!(flags & kGmGearAuto) && (p->pressed & kGearJumpButtons)) {
    o.groundSpeed = 0.0f;
    o.speed.x = o.speed.y = 0.0f;
    gmPlyChangeState(p, 17);
    return;
  }
  o.moveFlags |= kGmMoveGround;
  const bool still = (flags & kGmGearStill) != 0;
  // Zeroed before the turn test and the motion choice, so both see a standing player and on a
  // still gear only the pad and the surface count.
  if (still) o.groundSpeed = o.speed.x = o.speed.y = 0.0f;
  bool speedUpdate = true;
  const bool heldFacing = gmPlyFacingLeft(p) ? gmPlyInputLeft(p) != 0 : gmPlyInputRight(p) != 0;
  // Motion 8 is the turn. While it plays nothing else is chosen, and the facing flips only at its
  // end, which is why it is started without looping.
  if (p->motion == 8) {
    if (o.dispFlags & kGmDispEnded) {
      gmPlyToggleFacing(p);  // also ends the turn's status bits and body turn
      gmPlyReactLoop(p, 0);
    }
  } else if (gearTurns(p, flags, mode, surface)) {
    gmPlySetMotion(p, 8);
    o.dispFlags &= ~kGmDispLoop;
    gmPlyTurnStart(p);
  } else if ((still && heldFacing) || surface != 0) {
    if (!gearRunAgainst(p, flags, mode, surface)) return;
    // gearRunAgainst has set the playback speed from the surface; the update below would overwrite
    // it with one taken from the ground speed.
    speedUpdate = false;
  } else if (o.groundSpeed != 0.0f) {
    gmPlyUpdateRunMotion(p);
  } else if (p->motion != 0) {
    gmPlyReactLoop(p, 0);
  }
  if (!(flags & (kGmGearAuto | kGmGearStill))) gmPlyGearRunStep(p, (flags & kGmGearGentle) != 0);
  if (speedUpdate) {
    // Motions 19 to 21 play in step with the ground speed: 4 gives 1.5, and anything under about
    // 1.3 stays at 0.5. Others play at normal speed.
    const bool run = p->motion >= 19 && p->motion <= 21;
    gmPlyReactPlaySpeed(p, run ? gearClamp(std::fabs(o.groundSpeed) * 0.375f, 0.5f, 8.0f) : 1.0f);
  }
  gmPlyFollowHolder(p);
}
