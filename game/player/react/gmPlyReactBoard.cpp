// The snow ball, the avalanche board, the oil slider and the sand branch.
#include "game/player/react/gmPlyReactBoard.h"

#include <algorithm>
#include <cmath>

#include "game/objects/gmEff.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMath.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr uint32_t kBoardAirborne = 0x10;
constexpr uint16_t kBoardJump = 0x3000;
constexpr float kBallPushMotionSpeed = 1.5f;
constexpr float kBallRideBlend = 0.0625f;
constexpr uint16_t kBoardSlope = 0x12E0;
constexpr uint16_t kCrashSlope = 0x1300;
constexpr float kBoardSpeed = 4.0f;
constexpr float kBoardSpeedStep = 0.1f;
constexpr float kBoardTopSpeed = 10.0f;
constexpr float kBoardLeanStep = 0.24f;
constexpr float kBoardLeanCrashRight = 40.0f;
constexpr float kBoardLeanCrashLeft = -20.0f;
constexpr float kBoardLeanSettle = 0.48f;
constexpr float kBoardRumbleFrames = 60.0f;
constexpr float kBranchDropGravity = 0.1640625f;

void boardLoopUnlessRunning(GM_PLY_WORK* p, int32_t motion) {
  if (p->motion != motion) gmPlyReactLoop(p, motion);
}

void boardFaceBySign(GM_PLY_WORK* p, float v) {
  if (v != 0.0f) gmPlyReactFace(p, v < 0.0f);
}

// The board's lean as the body's roll (degrees to angle units).
void boardPose(GM_PLY_WORK* p) {
  p->action |= kGmPlyAcPose;
  qxMatrixIdentity(&p->poseMatrix);
  // 182.04443 is 65536 / 360, so a lean of 10 degrees becomes 1820 angle units.
  qxMatrixRotateX(&p->poseMatrix, &p->poseMatrix, qxTruncInt(gmPlyBoardLean(p) * 182.04443f));
}

// Off the board: pose off, level, back on the map and under gravity.
void boardLeave(GM_PLY_WORK* p, int32_t state) {
  // The state change comes last, so the new state starts with the pose, angle and move flags
  // already restored.
  GM_OBJ_WORK& o = p->obj;
  p->action &= ~kGmPlyAcPose;
  qxMatrixIdentity(&p->poseMatrix);
  o.angle[2] = 0;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  o.word[2].i = 0;
  gmPlyChangeState(p, state);
}

// Down the slope at `angle`, off the map, facing right.
void boardSlide(GM_PLY_WORK* p, uint16_t angle) {
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = kBoardSpeed;
  o.moveFlags &= ~(kGmMoveGround | kBoardAirborne | kGmMoveGravity | kGmMoveNoMap);
  o.moveFlags |= kGmMoveNoMap;
  // At 0x12E0, about 26.5 degrees, a speed of 4 splits into roughly 3.58 across and 1.79 down.
  o.speed.x = qxCosAngle(angle) * kBoardSpeed;
  o.speed.y = qxSinAngle(angle) * kBoardSpeed;
  o.angle[2] = angle;
}

void boardSpeedUp(GM_PLY_WORK* p) {
  // From 4 the cap of 10 is reached after 60 calls.
  p->obj.groundSpeed = std::min(p->obj.groundSpeed + kBoardSpeedStep, kBoardTopSpeed);
}

// The standard rumble every 61 frames, counted in value 4.
void boardRumble(GM_PLY_WORK* p) {
  float& left = p->reaction[3];
  if (left <= 0.0f) {
    gmPlyReactRumble(p->slot);
    left = kBoardRumbleFrames;
  } else {
    left -= 1.0f;
  }
}

}  // namespace

void gmPlySnowBallPush(GM_PLY_WORK* p, GM_OBJ_WORK* ball, float accel, float top) {
  // A repeated call for the same ball changes nothing, so the accel and top of the first call stay
  // in force.
  if (p->state == 155 && ball && gmObjGet(p->holder) == ball) return;
  gmPlySwitchState(p, 155);
  p->obj.moveFlags |= 0x4000u;
  p->holder = gmObjHandle(ball);
  gmPlyReactLoop(p, 18);
  if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = kBallPushMotionSpeed;
  p->reaction[0] = accel;
  p->reaction[1] = top;
  p->stateFunc = gmPlySnowBallPushMain;
}

void gmPlySnowBallPushMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* ball = gmObjGet(p->holder);
  if (!gmPlyInputTowardFacing(p) || !ball) {
    gmPlyToStateZero(p);
    return;
  }
  const float bv = ball->speed.x, gs = o.groundSpeed;
  // The push ends once the ball runs away in the same direction: a ball at 3 leaves a player at 2
  // behind, while equal speeds go on pushing.
  if ((bv > 0.0f && gs >= 0.0f && bv > gs) || (bv < 0.0f && gs <= 0.0f && bv < gs)) {
    gmPlyToStateZero(p);
    return;
  }
  if (!gmPlyOnGround(p)) {
    gmPlyChangeState(p, 16);
    return;
  }
  // The stored acceleration has no direction of its own; it takes its sign from the facing, and
  // the limit comes from value 1.
  const float a = gmPlyFacingLeft(p) ? -p->reaction[0] : p->reaction[0];
  o.groundSpeed = gmAccelLimit(o.groundSpeed, a, p->reaction[1]);
}

void gmPlySnowBallRide(GM_PLY_WORK* p, GM_OBJ_WORK* ball, float radius, float exitSpeed) {
  if (!ball) return;
  GM_OBJ_WORK& o = p->obj;
  // The centre is refreshed before the same-ball test, so a call on each frame of contact lets the
  // circle follow a moving ball.
  p->reaction[0] = ball->pos.x;
  p->reaction[1] = ball->pos.y;
  if (p->state == 156 && gmObjGet(p->holder) == ball) {
    // Later calls use a circle 3 units smaller than the one set on entry, and leave the exit speed
    // as it was.
    p->reaction[2] = radius + 13.0f;
    return;
  }
  gmPlySwitchState(p, 156);
  p->holder = gmObjHandle(ball);
  gmPlyReactLoop(p, 40);
  if (GM_MODEL* m = o.model) m->blendStep = kBallRideBlend;
  p->status |= kGmPlyStSpring;
  o.speed.x = 0.0f;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | kBoardAirborne | kGmMoveGravity;
  p->reaction[2] = radius + 16.0f;
  p->reaction[3] = exitSpeed;
  p->stateFunc = gmPlySnowBallRideMain;
}

void gmPlySnowBallRideMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (gmPlyOnGround(p)) {
    o.groundSpeed = p->reaction[3];
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
    return;
  }
  if (!gmObjGet(p->holder)) {
    gmPlyChangeState(p, 16);
    return;
  }
  const float cx = p->reaction[0], cy = p->reaction[1], r = p->reaction[2];
  // y grows downward, so only a player above the ball's centre is pushed aside.
  if (!(o.pos.y < cy)) return;
  // Above the circle t passes 1: the clamped arc cosine gives a half-width
  // of 0 there, so a player above the ball is never pushed.
  const float t = (cy - (o.pos.y + o.speed.y)) / r;
  const float s = r * qxSin(qxAcos(t));
  if (o.pos.x >= cx) {
    // The player is moved out to the circle's edge on its own side, so at 25 right of the centre
    // with s = 40 it shifts by 15. One already outside the circle is not drawn back in.
    const float d = (cx + s) - o.pos.x;
    if (d >= 0.0f) o.disp.x = d;
  } else {
    const float d = (cx - s) - o.pos.x;
    if (d <= 0.0f) o.disp.x = d;
  }
}

void gmPlyAvalancheBoard(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 158);
  boardLoopUnlessRunning(p, 56);
  o.speed.x = o.speed.y = 0.0f;
  o.accel.x = o.accel.y = 0.0f;
  o.groundSpeed = 0.0f;
  gmPlyStateExit(p);
  boardSlide(p, kBoardSlope);
  // boardSlide clears this bit, so it has to be set again afterwards.
  o.moveFlags |= kBoardAirborne;
  o.word[1].f = 0.0f;
  o.word[2].i = 0;
  o.word[0].i = 0;
  // Zero makes the first boardRumble call fire at once. Value 0 below marks the opening dip as not
  // yet finished.
  p->reaction[3] = 0.0f;
  p->reaction[0] = 0.0f;
  gmPlyReactFace(p, false);
  gmPlyEffReaction2(p);
  p->stateFunc = gmPlyAvalancheBoardMain;
}

void gmPlyAvalancheBoardMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const float below[2] = {0.0f, -2.0f};
  // More than 8 units to the surface below means the slope has ended, so the player falls off the
  // board in state 16.
  if (gmPlyProbeDistance(2, p, 16.0f, below) > 8.0f) {
    o.moveFlags &= ~kGmMoveNoGroundXY;
    boardLeave(p, 16);
    return;
  }
  int32_t& timer = o.word[2].i;
  if (p->reaction[0] == 0.0f) {
    // The opening dip cancels out: 10 frames of 2.5 down and 20 frames of 1.25 up are 25 units
    // each way. Steering and leaning start once value 0 is set.
    if (timer < 10)
      o.disp.y += 2.5f;
    else if (timer < 30)
      o.disp.y -= 1.25f;
    else
      p->reaction[0] = 1.0f;
    ++timer;
  } else {
    float& lean = gmPlyBoardLean(p);
    // Tests the lean left by the previous frame, and the left limit is half the right one.
    if (lean > kBoardLeanCrashRight || lean < kBoardLeanCrashLeft) {
      gmPlyAvalancheCrash(p);
      return;
    }
    // Without input the lean grows by itself, away from 0 and to the right from exactly 0, so the
    // player has to keep countering it: from 0 it passes 40 after 167 frames. Right wins if both
    // directions are held.
    if (p->held & kGmPlyRight)
      lean += kBoardLeanStep;
    else if (p->held & kGmPlyLeft)
      lean -= kBoardLeanStep;
    else
      lean += lean >= 0.0f ? kBoardLeanStep : -kBoardLeanStep;
    boardPose(p);
    const int32_t motion = lean > 12.0f ? 33 : (lean < -8.0f ? 34 : 56);
    // Changing only on a new motion keeps the loop from restarting and spawns the balance effect
    // once per tilt.
    if (p->motion != motion) {
      gmPlyReactLoop(p, motion);
      if (motion != 56) gmPlyEffBalance(p);
    }
  }
  // The jump is also open during the opening dip.
  if (p->pressed & kBoardJump) {
    boardLeave(p, 17);
    return;
  }
  boardSpeedUp(p);
  boardRumble(p);
}

void gmPlyAvalancheCrash(GM_PLY_WORK* p) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 159);
  boardLoopUnlessRunning(p, 144);
  gmPlyStateExit(p);
  boardSlide(p, kCrashSlope);
  o.disp.y = 2.0f;
  o.word[2].i = 0;
  o.word[0].i = 0;
  // The values serve the main callback: 0 is the release mark, 1 and 2 the downward push and its
  // count, 3 the rumble wait. The lean is not zeroed here because it is eased back from where it
  // was.
  for (float& v : p->reaction) v = 0.0f;
  gmPlyReactFace(p, false);
  p->stateFunc = gmPlyAvalancheCrashMain;
}

void gmPlyAvalancheCrashMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // The avalanche sets value 1 once it lets go of the player.
  if (p->reaction[0] != 0.0f) {
    int32_t& timer = o.word[2].i;
    ++timer;
    // After release the map comes back on the 13th frame and the player falls on the 31st.
    if (timer > 12) o.moveFlags &= ~kGmMoveNoMap;
    if (timer > 30) {
      // The fall speed is saved across the state change and put back, so the drop goes on at the
      // same pace.
      const float vy = o.speed.y;
      gmPlyChangeState(p, 16);
      o.speed.y = vy;
      o.moveFlags &= ~kGmMoveNoMap;
      o.groundSpeed = 0.0f;
      o.speed.x = 0.0f;
      return;
    }
  }
  gmPlyBoardLean(p) = gmDecelZero(gmPlyBoardLean(p), kBoardLeanSettle);
  boardPose(p);
  boardSpeedUp(p);
  // Pushes the player down 2 units a frame for five frames, 10 in all, then sets value 1 to stop.
  if (p->reaction[1] == 0.0f) {
    o.disp.y += 2.0f;
    p->reaction[2] += 1.0f;
    if (p->reaction[2] >= 5.0f) p->reaction[1] = 1.0f;
  }
  boardRumble(p);
}

void gmPlyOilSlide(GM_PLY_WORK* p, GM_OBJ_WORK* slider, float speed) {
  if (slider && gmObjGet(p->holder) == slider) return;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, 160);
  gmPlyStateExit(p);
  p->holder = gmObjHandle(slider);
  p->stateFunc = gmPlyOilSlideMain;
  boardFaceBySign(p, speed);
  p->obj.groundSpeed = speed;
  gmPlyReactLoop(p, 153);
  gmEffSpawnZone(2, &p->obj, 4);
  gmPlyEffReaction3(p);
  // This rumble runs until it is stopped, so each exit in gmPlyOilSlideMain stops it; a new exit
  // must do the same.
  gmPlyReactRumblePulse(p->slot);
}

void gmPlyOilSlideMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (!gmPlyOnGround(p)) {
    // Off the ground the speed along the surface is turned into air speed before the state change,
    // and the ground speed is dropped after it.
    o.speed.x = qxCosAngle(o.angle[2]) * o.groundSpeed;
    o.speed.y = qxSinAngle(o.angle[2]) * o.groundSpeed;
    gmPlyChangeState(p, 16);
    o.groundSpeed = 0.0f;
    gmPlyReactRumbleStop(p->slot);
    return;
  }
  if (p->pressed & kBoardJump) {
    // The jump takes half the slide speed with it, so 8 becomes 4; it is halved before state 17
    // starts from it.
    o.groundSpeed *= 0.5f;
    gmPlyChangeState(p, 17);
    gmPlyReactRumbleStop(p->slot);
  }
}

void gmPlySandBranchThrow(GM_PLY_WORK* p, GM_OBJ_WORK* branch, float speed, int16_t angle, float height,
                          float left, float right) {
  GM_OBJ_WORK& o = p->obj;
  // Repeated calls refresh the speed and limits below, but the state entry and the rumble happen
  // once.
  if (p->state != 161) {
    gmPlySwitchState(p, 161);
    gmPlyStateExit(p);
    gmPlyReactRumble(p->slot);
  }
  const GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  p->reaction[0] = height;
  p->holder = gmObjHandle(branch);
  // Widens the span by the touch box and one unit: with left 100 and xMax 8 the limit is 91, and
  // with right 200 and xMin -8 it is 209, so the box is clear of the span when the player passes
  // either limit.
  p->reaction[1] = left - static_cast<float>(touch.xMax) - 1.0f;
  p->reaction[2] = right - static_cast<float>(touch.xMin) + 1.0f;
  // -0x8000 is a marker, not a direction: the player drops straight down, gaining fall speed on
  // each call. Otherwise angle 0 points straight up and positive angles lean to the right.
  const bool dropped = angle == -0x8000;
  if (!dropped) {
    o.speed.x = qxSinAngle(static_cast<uint16_t>(angle)) * speed;
    o.speed.y = -qxCosAngle(static_cast<uint16_t>(angle)) * speed;
  } else {
    o.speed.x = 0.0f;
    o.speed.y += kBranchDropGravity;
  }
  o.groundSpeed = 0.0f;
  boardFaceBySign(p, o.speed.x);
  int32_t motion = 153;
  if (dropped) {
    o.angle[2] = 0;
    motion = 40;
  }
  if (p->motion != motion) gmPlyReactLoop(p, motion);
  p->stateFunc = gmPlySandBranchThrowMain;
}

void gmPlySandBranchThrowMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_OBJ_WORK* branch = gmObjGet(p->holder);
  // Standing on the branch itself does not count as landing; if the branch is gone, any ground
  // does.
  if (gmPlyOnGround(p) && !(branch && gmObjGet(o.rideOn) == branch)) {
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
    return;
  }
  // The throw goes on while the player is at or above the stored height and inside the widened
  // span. Once it is lower or outside, it changes to state 16 with its vertical speed kept.
  if (o.pos.y <= p->reaction[0] && o.pos.x >= p->reaction[1] && o.pos.x <= p->reaction[2]) return;
  const float vy = o.speed.y;
  gmPlyChangeState(p, 16);
  o.speed.y = vy;
}
