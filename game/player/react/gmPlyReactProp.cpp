// The propeller bar, the water slider and the air bubble.
#include <cmath>

#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMath.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactPath.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"

namespace {

// Carries the player on a propeller bar, down a water slider and through a breath of air. Each
// entry function switches the state, runs gmPlyStateExit, then fills what its Main function reads
// and sets stateFunc. The bar passes its height, limits and drift through p->reaction, and its
// braking through the timer and obj.word[1]. The bar and slider entries return early when the
// object is already the holder, so repeated contact does not restart them.
constexpr float kPropBlend = 0.0625f;
constexpr float kPropRise = 0.1640625f;
constexpr float kPropNear = 12.0f;
constexpr uint16_t kPropJumpButtons = 0x3000;

float propClamp(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// The braking rate that stops velocity x within the room left: a quarter of
// the bar, or less near its middle or its far end.
float propBrakeRate(float x, float vx, float left, float right) {
  // Stopping over a distance m takes a constant rate of vx * vx / (2 * m). With limits 0 and 80
  // and vx 4, x = 30 leaves 10 to the middle and gives 0.8, while x = 50 keeps the quarter, 20,
  // and gives 0.4.
  const float mid = (left + right) / 2.0f;
  float m = (right - left) / 4.0f;
  if (vx > 0.0f) {
    if (x < mid)
      m = mid - x;
    else if (x > right - m)
      m = right - x;
  } else if (x > mid) {
    m = x - mid;
  } else if (x < left + m) {
    m = x - left;
  }
  // With no distance left the division would be by zero, so the rate is 0 instead.
  return m == 0.0f ? 0.0f : vx * vx / m / 2.0f;
}

void slidePoseOff(GM_PLY_WORK* p) {
  qxMatrixIdentity(&p->poseMatrix);
  p->action &= ~kGmPlyAcPose;
}

bool bubbleEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }

}  // namespace

void gmPlyPropellerHang(GM_PLY_WORK* p, GM_OBJ_WORK* bar, float height, float left, float right, float drift,
                        int32_t brakeFrames, int32_t brakeFlag) {
  if (!bar || gmObjGet(p->holder) == bar) return;
  GM_OBJ_WORK& o = p->obj;
  // Read before the switch overwrites it: a player coming from another bar does not get the
  // motion, timer and brake rate set up again.
  const int32_t before = p->state;
  gmPlySwitchState(p, 144);
  gmPlyStateExit(p);
  p->reaction[0] = height;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity)) | 0x10u;
  p->holder = gmObjHandle(bar);
  const GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  // The limits are widened by the touch box, so the player drops off only when the whole box is
  // past an end. A bar from 100 to 200 with a box from -8 to 8 gives 92 and 209.
  p->reaction[1] = left - static_cast<float>(touch.xMax);
  p->reaction[2] = right - static_cast<float>(touch.xMin) + 1.0f;
  p->reaction[3] = drift;
  p->stateFunc = gmPlyPropellerHangMain;
  if (before != 144) {
    gmPlyReactLoop(p, 152);
    gmPlyReactBlend(p, kPropBlend);
    o.angle[2] = 0;
    gmPlyTimer(p).i = brakeFrames;
    gmPlyCounter(p) = 0;
    // Without brakeFlag the timer still holds back steering, but this extra rate is 0.
    o.word[1].f = brakeFlag ? propBrakeRate(o.pos.x, o.speed.x, p->reaction[1], p->reaction[2]) : 0.0f;
  }
  o.groundSpeed = 0.0f;
}

void gmPlyPropellerHangMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  if (gmPlyOnGround(p)) {
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
    return;
  }
  const float left = p->reaction[1], right = p->reaction[2], drift = p->reaction[3];
  if (o.pos.x < left || o.pos.x > right) {
    const bool offLeft = o.pos.x < left;
    gmPlyChangeState(p, 16);
    gmPlyReactBlend(p, kPropBlend);
    // Set after the state change, so the fall starts outward from the end that was passed, at
    // twice the size of the drift whatever the drift's sign.
    o.speed.x = offLeft ? -2.0f * std::fabs(drift) : 2.0f * std::fabs(drift);
    return;
  }
  int32_t& timer = gmPlyTimer(p).i;
  if (--timer < 0) timer = 0;
  float acc = p->airAccel;
  const float top = p->airTop;
  const float fullDrag = p->airDrag;
  float drag = fullDrag;
  p->keptSpeedCap = 0.0f;
  const uint16_t z = o.angle[2];
  // Full drag needs an angle strictly between 0xE000 and 0x2000 through 0, less than 45 degrees
  // either way. At exactly 0x2000 or 0xE000 the drag is already a quarter.
  if (!((static_cast<uint16_t>(z + 0x2000) & 0xC000) == 0 && z != 0xE000)) drag /= 4.0f;
  if (p->controlLock > 0.0f) {
    acc /= 4.0f;
    drag = 0.0f;
  } else {
    const float t2 = p->runThreshold[1];
    const float speed = std::fabs(o.speed.x);
    if (speed > t2) {
      // Above the threshold the acceleration fades linearly to 1/32 of itself at top speed. With
      // threshold 4, top 6 and speed 5, k is 0.5 and 0.515625 of it remains. Equal values would
      // divide by zero, so k is then 1.
      const float k = top == t2 ? 1.0f : std::fmin(1.0f, (speed - t2) / (top - t2));
      acc = acc - acc * 0.96875f * k;
    }
  }
  float& vx = o.speed.x;
  if (gmPlyInputRight(p) && timer == 0) {
    if (vx < 0.0f) vx = gmDecelZero(vx, 2.0f * drag);
    vx = gmAccelLimit(vx, acc, top);
  } else if (gmPlyInputLeft(p) && timer == 0) {
    if (vx > 0.0f) vx = gmDecelZero(vx, 2.0f * drag);
    vx = gmAccelLimit(vx, -acc, top);
  } else {
    vx = gmDecelZero(vx, drag);
    p->idleInput = 0;
  }
  // While the timer runs both steering branches are closed, so this rate comes on top of the plain
  // drag.
  if (timer > 0) vx = gmDecelZero(vx, o.word[1].f);
  vx = propClamp(vx, top);
  o.groundSpeed = gmDecelZero(propClamp(o.groundSpeed, top), fullDrag);
  // The drift moves the position directly, so it never builds up in the speed and is not held by
  // the speed limit.
  if (timer == 0) o.pos.x += drift;
  // The rise and fall around the height, kept within S = sqrt(3.9375).
  float s = qxSqrt(3.9375f);
  // y grows downward, so a positive diff means the player is below the height.
  const float diff = o.pos.y - p->reaction[0];
  float& vy = o.speed.y;
  if (diff > 0.0f) {
    // Far below the height the limit grows with the distance: 24 below doubles it, which lets the
    // player climb back faster.
    if (diff > kPropNear && vy < 0.0f) s = s * diff / kPropNear;
    vy -= kPropRise;
  } else {
    // The player was below the height on the previous frame and has come up through it, so the bob
    // restarts at full speed. Since s squared is 2 * 12 * 0.1640625, the bob rises about 12 before
    // it turns.
    if (p->reaction[0] < o.prevPos.y) vy = -s;
    vy += kPropRise;
  }
  vy = propClamp(vy, s);
}

void gmPlyWaterSlide(GM_PLY_WORK* p, GM_OBJ_WORK* slider) {
  if (!slider || gmObjGet(p->holder) == slider) return;
  gmPlyLand(p, 0);
  gmPlySwitchState(p, 108);
  gmPlyStateExit(p);
  p->obj.moveFlags &= ~0x10u;
  p->holder = gmObjHandle(slider);
  p->stateFunc = gmPlyWaterSlideMain;
  gmPlyReactLoop(p, 131);
  gmPlyHookWaterSliderStart();
}

void gmPlyWaterSlideMain(GM_PLY_WORK* p) {
  if (!gmPlyOnGround(p)) {
    slidePoseOff(p);
    gmPlyToStateZero(p);
  } else if (p->pressed & kPropJumpButtons) {
    slidePoseOff(p);
    // Halved before the state change, so state 17 already starts from the reduced speed.
    p->obj.groundSpeed *= 0.5f;
    gmPlyChangeState(p, 17);
  }
}

void gmPlyBubbleBreathe(GM_PLY_WORK* p) {
  if (p->state >= 62 && p->state <= 64) {
    gmPlyChangeState(p, 64);
    return;
  }
  // The motion and the flags are both read here because the calls below may replace them.
  GM_OBJ_WORK& o = p->obj;
  // Taken while swimming (motions 105, 106) the movement flags stay as they were.
  const bool swimming = p->motion == 105 || p->motion == 106;
  const uint32_t moveFlags = o.moveFlags;
  gmPlySwitchState(p, 105);
  gmPlyStateExit(p);
  if (swimming) o.moveFlags = moveFlags;
  o.groundSpeed = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  o.accel.x = o.accel.y = 0.0f;
  p->stateFunc = gmPlyBubbleBreatheMain;
  gmPlySetMotion(p, swimming ? 162 : (gmPlyOnGround(p) ? 128 : 134));
  // The breath must play once and end, since its Main function waits for the ended flag.
  o.dispFlags &= ~kGmDispLoop;
  gmPlyPlayCue(p, "Breathe", "Breathe");
}

void gmPlyBubbleBreatheMain(GM_PLY_WORK* p) {
  gmPlyLand(p, 0);
  if (!bubbleEnded(p)) return;
  // Motion 162 is the only record that the breath began while swimming. It leads back to state 36
  // with ground and gravity off, where the others go to 0 or 16.
  if (p->motion == 162) {
    p->obj.moveFlags &= ~(kGmMoveGround | kGmMoveGravity);
    gmPlyChangeState(p, 36);
    return;
  }
  gmPlyChangeState(p, gmPlyOnGround(p) ? 0 : 16);
}

void gmPlyGulpEffect(GM_PLY_WORK* p) {
  if (GM_EFF_WORK* e = gmEffSpawn(16, &p->obj)) gmEffAddOffset(e, 0.0f, 0.0f, 10.0f);
}
