// The depth tube and the wheel.
#include "game/player/react/gmPlyReactTube.h"

#include <algorithm>
#include <cmath>

#include "game/manager/base/gmDepth.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/moves/gmPlyGround.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "game/player/moves/gmPlyRunMotion.h"

namespace {

// Leads the player through a depth tube in three states, entry, inside and exit, and runs it
// around a wheel. The tube states switch gravity off and steer by ground speed along angle z,
// while depth and pitch follow the distance covered. The entry passes to the inside state by
// itself; the exit starts from its own call and ends in state 1. The four reaction values are
// shared, and each entry function gives them a new meaning, so they must be filled before its
// frame routine runs.
constexpr uint32_t kTubeAction = 0x20024000;
constexpr uint32_t kTubeInsideAction = 0x20020000;
constexpr uint32_t kTubeAirborne = 0x10;
constexpr uint32_t kTubeContacts = kGmMoveGround | 0x4u | 0x8u;
// The same 16-bit angle as -0x4000, at which the entry's pitch ends and the exit's begins, so the
// states join without a jump.
constexpr int32_t kTubeUpright = 0xC000;
// Both pitch limits lie 0x1800 from upright, 12 steps of 0x200.
constexpr int32_t kTubePitchUp = 0xD800;
constexpr int32_t kTubePitchDown = 0xA800;
constexpr int32_t kTubePitchStep = 0x200;
constexpr int32_t kTubeTurnStep = 0x200;
constexpr int32_t kTubeStickFull = 0x7FFF;
// A full stick while up or down is held counts as its diagonal share.
constexpr int32_t kTubeStickDiagonal = 23170;

// Serves both as the least speed that keeps the player in the tube and as the vertical speed of
// steering inside it.
float tubeT2(const GM_PLY_WORK* p) { return p->runThreshold[1]; }

bool tubeTooSlow(const GM_PLY_WORK* p) { return std::fabs(p->obj.groundSpeed) < tubeT2(p); }

// The tube takes the player off the ground and moves it by its ground speed
// along angle z alone.
void tubeTakeOver(GM_PLY_WORK* p, GM_OBJ_WORK* tube, uint32_t action) {
  p->action |= action;
  p->obj.moveFlags = (p->obj.moveFlags & ~(kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity)) | kTubeAirborne;
  p->holder = gmObjHandle(tube);
  gmPlyFlipFacing(p);
}

// Angle z along the speed with the vertical part dy (turned back when
// running to the left).
uint16_t tubeAim(const GM_PLY_WORK* p, float dy) {
  // With a ground speed of -6 and dy 0 the arctangent gives a half turn, and taking off 0x8000
  // brings the angle back to level.
  const float gs = p->obj.groundSpeed;
  QX_ANGLE a = qxRadToAngle(qxAtan2(dy, gs));
  if (gs < 0.0f) a -= 0x8000;
  return static_cast<uint16_t>(a);
}

void tubeRun(GM_PLY_WORK* p) {
  gmPlyUpdateRunMotion(p);
  gmPlyRunStep(p);
  // Grows by the size of the speed, so running left also counts as progress.
  p->reaction[2] += std::fabs(p->obj.groundSpeed);
}

float tubeBottom(const GM_PLY_WORK* p) { return static_cast<float>(p->obj.mapBox[3]); }

void tubeBackToGroundOrFall(GM_PLY_WORK* p) { gmPlyChangeState(p, gmPlyOnGround(p) ? 0 : 16); }

}  // namespace

void gmPlyTubeEnter(GM_PLY_WORK* p, GM_OBJ_WORK* tube, float length, float x0, float y0, int32_t direction,
                    int32_t keepSpeed) {
  // Repeated calls from the tube that already holds the player must not restart the measured
  // distance.
  if (tube && gmObjGet(p->holder) == tube) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 148);
  gmPlyStateExit(p);
  gmPlyCounter(p) = 0;
  tubeTakeOver(p, tube, kTubeAction);
  p->reaction[0] = length;
  p->reaction[1] = o.pos.y - y0;
  p->reaction[2] = direction ? x0 - o.pos.x : o.pos.x - x0;
  // Distance past the mouth, counted in the running direction: with direction 0, x0 at 100 and the
  // player at 90 it starts at -10.
  p->reaction[3] = o.pos.y;
  // Without keepSpeed an older cap is dropped too.
  p->keptSpeedCap = keepSpeed ? std::max(p->keptSpeedCap, std::fabs(o.groundSpeed)) : 0.0f;
  p->stateFunc = gmPlyTubeEnterMain;
}

void gmPlyTubeEnterMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (tubeTooSlow(p) && !gmPlyOnGround(p)) {
    gmPlyChangeState(p, 16);
    return;
  }
  // Past the full length the inside state takes over, with bounds 32 to each side of the player's
  // present position.
  if (p->reaction[2] > p->reaction[0]) {
    gmPlyTubeInside(p, gmObjGet(p->holder), o.pos.x - 32.0f, o.pos.x + 32.0f, o.pos.y - 32.0f, o.pos.y + 32.0f);
    return;
  }
  tubeRun(p);
  float pitch = 0.0f, rise = 0.0f;
  // Before the mouth (a negative distance) the player neither pitches nor
  // sinks.
  if (p->reaction[2] > 0.0f) {
    const float l = p->reaction[2] / p->reaction[0];
    o.pos.z = gmDepthSecondPlay() - l * (48.0f - tubeBottom(p));
    // tubeRun may just have carried the distance beyond the length, so the share can exceed 1 for
    // a frame; the pitch is held at a quarter turn.
    pitch = std::min(l * 16384.0f, 16384.0f);
    rise = l * p->reaction[1];
  }
  o.angle[0] = static_cast<uint16_t>(-qxTruncInt(pitch));
  // Aims at the wanted height, which runs from the entry height to y0 as the share goes from 0 to
  // 1.
  o.angle[2] = tubeAim(p, p->reaction[3] - rise - o.pos.y);
}

void gmPlyTubeInside(GM_PLY_WORK* p, GM_OBJ_WORK* tube, float left, float right, float top, float bottom) {
  GM_OBJ_WORK& o = p->obj;
  // The pitch and the old state are both read before the switch. Coming from state 148 the pitch
  // is set upright, from elsewhere it carries on.
  const uint16_t pitch = o.angle[0];
  const bool fromEnter = p->state == 148;
  gmPlySwitchState(p, 149);
  tubeTakeOver(p, tube, kTubeInsideAction);
  o.angle[0] = fromEnter ? static_cast<uint16_t>(kTubeUpright) : pitch;
  o.pos.z = tubeBottom(p) - 64.0f;
  p->reaction[0] = left;
  p->reaction[1] = right;
  p->reaction[2] = top;
  p->reaction[3] = bottom;
  p->stateFunc = gmPlyTubeInsideMain;
}

void gmPlyTubeInsideMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool out = o.pos.x < p->reaction[0] || o.pos.x > p->reaction[1] || o.pos.y < p->reaction[2] ||
                   o.pos.y > p->reaction[3] || (o.moveFlags & 0x4u) || tubeTooSlow(p);
  if ((p->mode & kGmPlyMdEdgeHeld) || (p->status & kGmPlyStEdgePushed) || out) {
    tubeBackToGroundOrFall(p);
    return;
  }
  if (p->pressed & 0x3000u) {
    gmPlyChangeState(p, 17);
    return;
  }
  // The reduced stick lasts only for the two run calls and is then restored, so later readers see
  // the real input. Partial sticks are not reduced.
  const int32_t stick = p->stickStrength;
  if (p->held & (kGmPlyUp | kGmPlyDown)) {
    if (stick == kTubeStickFull) p->stickStrength = kTubeStickDiagonal;
    if (stick == -kTubeStickFull) p->stickStrength = -kTubeStickDiagonal;
  }
  gmPlyUpdateRunMotion(p);
  gmPlyRunStep(p);
  p->stickStrength = stick;

  int32_t pitch = o.angle[0];
  float dy = 0.0f;
  // Up has priority when both are held. With neither, dy stays 0 and the pitch returns to upright
  // at the same rate.
  if (p->held & kGmPlyUp) {
    pitch = std::min(pitch + kTubePitchStep, kTubePitchUp);
    dy = -tubeT2(p);
  } else if (p->held & kGmPlyDown) {
    pitch = std::max(pitch - kTubePitchStep, kTubePitchDown);
    dy = tubeT2(p);
  } else if (pitch < kTubeUpright) {
    pitch = std::min(pitch + kTubePitchStep, kTubeUpright);
  } else if (pitch > kTubeUpright) {
    pitch = std::max(pitch - kTubePitchStep, kTubeUpright);
  }
  o.angle[0] = static_cast<uint16_t>(pitch);
  // The turn is limited by comparing the two angles as signed values, not by
  // their wrapped difference: a turn across the half turn jumps by design.
  const int32_t was = static_cast<int16_t>(o.angle[2]);
  const int32_t want = static_cast<int16_t>(tubeAim(p, dy));
  // At most 0x200 a frame: from 0 toward 0x1000 takes 8 frames.
  const int32_t turned = std::clamp(want, was - kTubeTurnStep, was + kTubeTurnStep);
  o.angle[2] = static_cast<uint16_t>(turned);
}

void gmPlyTubeExit(GM_PLY_WORK* p, GM_OBJ_WORK* tube, float length, float x0, float y0, float y1,
                   int32_t direction) {
  if (tube && gmObjGet(p->holder) == tube) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 150);
  tubeTakeOver(p, tube, kTubeAction);
  o.angle[0] = static_cast<uint16_t>(kTubeUpright);
  o.pos.z = tubeBottom(p) - 64.0f;
  p->reaction[0] = length;
  p->reaction[1] = y1 - y0 - tubeBottom(p);
  p->reaction[2] = direction ? o.pos.x - x0 : x0 - o.pos.x;
  p->reaction[3] = y0;
  // The starting distance to the mouth, used as a divisor on the approach. That branch needs a
  // distance still below 0, and the distance only grows, so the divisor is positive whenever it is
  // used.
  o.word[1].f = -p->reaction[2];
  p->stateFunc = gmPlyTubeExitMain;
}

void gmPlyTubeExitMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (tubeTooSlow(p) && !gmPlyOnGround(p)) {
    gmPlyChangeState(p, 16);
    return;
  }
  if (p->reaction[2] > p->reaction[0]) {
    // The steering angle would otherwise go along into the run.
    o.angle[2] = 0;
    gmPlyChangeState(p, 1);
    return;
  }
  tubeRun(p);
  float f = 0.0f;
  if (p->reaction[2] > 0.0f) {
    const float l = p->reaction[2] / p->reaction[0];
    // The box bottom cancels out at the end: depth goes from bottom - 64 to -16 for any box, while
    // the pitch below goes from a quarter turn to 0.
    o.pos.z = (tubeBottom(p) - 64.0f) + l * (48.0f - tubeBottom(p));
    o.angle[0] = static_cast<uint16_t>(-qxTruncInt(16384.0f - l * 16384.0f));
    f = l * p->reaction[1];
  } else {
    o.angle[0] = static_cast<uint16_t>(-0x4000);
    // Short of the mouth the height eases from where the player came in
    // toward y0; the step that reaches the mouth takes it there.
    if (p->reaction[2] + std::fabs(o.groundSpeed) < 0.0f)
      f = -p->reaction[2] / o.word[1].f * (o.pos.y - p->reaction[3]);
  }
  o.angle[2] = tubeAim(p, p->reaction[3] + f - o.pos.y);
}

void gmPlyWheelRun(GM_PLY_WORK* p, GM_OBJ_WORK* wheel, float x0, float y0, uint16_t flags) {
  // The wheel may call again while the run is on; restarting would reset the distance and the
  // grace frames.
  if (p->stateFunc == gmPlyWheelRunMain) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 110);
  gmPlySetRunMotion(p);
  o.dispFlags |= kGmDispLoop;
  o.moveFlags |= kTubeAirborne | kGmMoveNoMoveCb;
  p->action |= 0x24000u;
  p->holder = gmObjHandle(wheel);
  p->reaction[0] = static_cast<float>(qxTruncInt(x0));
  // Less the box bottom, so that the player's feet and not its centre stand at y0.
  p->reaction[1] = static_cast<float>(qxTruncInt(y0) - o.mapBox[3]);
  o.word[1].i = flags;
  const bool left = (flags & 0x1u) != 0;
  const bool past = left ? o.pos.x < x0 : o.pos.x > x0;
  // A player already beyond x0 in the running direction starts that far into the turn, others at
  // 0.
  o.word[2].f = past ? std::fabs(o.pos.x - x0) : 0.0f;
  p->stateFunc = gmPlyWheelRunMain;
  // For 16 frames contacts cannot end the run, as the player starts out on the ground it is
  // leaving.
  p->stateCounter = 16;
}

namespace {

void wheelLeave(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  o.angle[0] = o.angle[1] = o.angle[2] = 0;
  o.moveFlags &= ~kGmMoveNoMoveCb;
}

void wheelPlace(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const bool left = (o.word[1].i & 0x1) != 0;
  float& distance = o.word[2].f;
  distance += std::fabs(o.groundSpeed);
  const int8_t turns = static_cast<int8_t>(qxTruncInt(distance / kGmPlyWheelTurn));
  const float rest = distance - static_cast<float>(turns) * kGmPlyWheelTurn;
  const float f = rest * 4096.0f / kGmPlyWheelTurn;
  int32_t a = qxTruncInt(rest * 65536.0f / kGmPlyWheelTurn);
  if (left) a = -a;
  const uint16_t a16 = static_cast<uint16_t>(a);
  // Folds the angle to its distance from the nearest half turn. At 0x6000 that is 0x2000, so angle
  // z leans by -0x1000; at 0xA000 it leans by +0x1000. The lean peaks at 0x2000 on the quarter
  // turns.
  uint16_t folded;
  if (a16 < 0x4000)
    folded = a16;
  else if (a16 < 0x8000)
    folded = static_cast<uint16_t>(0x8000 - a16);
  else if (a16 < 0xC000)
    folded = static_cast<uint16_t>(a16 + 0x8000);
  else
    folded = static_cast<uint16_t>(-a16);
  const int32_t half = folded / 2;
  o.angle[2] = static_cast<uint16_t>(a16 < 0x8000 ? -half : half);
  o.angle[0] = static_cast<uint16_t>(-a);
  // Saved before x and y are rewritten, because the displacement below is measured from it.
  o.prevPos = o.pos;
  const float across = static_cast<float>(turns) * kGmPlyWheelStride + f * kGmPlyWheelStride;
  o.pos.x = left ? p->reaction[0] - across : p->reaction[0] + across;
  const float r = static_cast<float>(o.mapBox[3]) - 38.0f;
  // Height is the base at angle 0 and 2r from it at a half turn. With a box bottom of 14, r is -24
  // and the top lies 48 above the base.
  o.pos.y = p->reaction[1] + r - r * qxCosAngle(a16);
  o.moveDisp.x = o.pos.x - o.prevPos.x;
  o.moveDisp.y = o.pos.y - o.prevPos.y;
}

}  // namespace

void gmPlyWheelRunMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyUpdateRunMotion(p);
  // Both ways out call wheelLeave first; without it the tilt and the blocked move callback would
  // stay with the player.
  if (std::fabs(o.groundSpeed) < p->runThreshold[1] && !gmPlyOnGround(p)) {
    wheelLeave(p);
    gmPlyChangeState(p, 16);
    return;
  }
  if (p->stateCounter > 0 || !(o.moveFlags & kTubeContacts)) {
    if (p->stateCounter > 0) --p->stateCounter;
    gmPlyRunStep(p);
    wheelPlace(p);
    return;
  }
  // A contact after the grace frames ends the run: the ground speed is passed to x before the
  // landing, and state 0 follows.
  o.speed.x = o.groundSpeed;
  wheelLeave(p);
  gmPlyLand(p, 0);
  gmPlyToStateZero(p);
}
