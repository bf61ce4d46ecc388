#include "game/player/moves/gmPlySwim.h"

#include <cmath>

#include "game/objects/gmObjMath.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr float kSwimCap = 3.0f;

// One axis of the swim: its velocity and the drift added to it.
struct SwimAxis {
  float& v;
  float& drift;
  float driftCap;
};

void swimDecay(SwimAxis a, float by) {
  a.drift = gmDecelZero(a.drift, by);
  a.v = gmDecelZero(a.v, by);
}

// dir +1 strokes toward + (right or down), -1 toward -; 0 lets the axis decay.
void swimStroke(SwimAxis a, int dir, float brake) {
  if (dir == 0) {
    swimDecay(a, 1.0f);
    return;
  }
  const float s = float(dir);
  if (a.v * s < 0.0f) swimDecay(a, brake);
  if (a.v * s > -0.2f) {
    a.drift = gmAccelLimit(a.drift, 0.004f * s, a.driftCap);
    a.v = gmAccelLimit(a.v, 1.0f * s, kSwimCap);
  }
}

// Between strokes: held toward dir, the axis gains only while its velocity
// lies in 0..0.8 that way; otherwise both fall by 0.02.
void swimDriftHeld(SwimAxis a, int dir, float speedStep, float speedCap) {
  const float s = float(dir);
  const float along = a.v * s;
  if (along >= 0.0f && along <= 0.8f) {
    a.drift = gmAccelLimit(a.drift, 0.002f * s, a.driftCap);
    a.v = gmAccelLimit(a.v, speedStep * s, speedCap);
  } else {
    swimDecay(a, 0.02f);
  }
}

// The stroke without a direction held follows the pitch and the facing.
void swimByPitch(const GM_PLY_WORK* p, int* x, int* y) {
  const int32_t pitch = p->swimPitch;
  if (!gmPlyFacingLeft(p)) {
    *x = (pitch >= 0x3000 || pitch == -0x4000) ? 0 : 1;
    // Head down past 0x3000 strokes down as the left-facing rule does.
    *y = pitch > 0x1000 ? 1 : (pitch < -0x1000 ? -1 : 0);
  } else {
    *x = (pitch >= 0x3800 || pitch <= -0x3800) ? 0 : -1;
    *y = pitch > 0x800 ? 1 : (pitch < -0x800 ? -1 : 0);
  }
}

void swimPose(GM_PLY_WORK* p) { qxMatrixRotationZ(&p->poseMatrix, p->swimPitch); }

}  // namespace

void gmPlySwimControl(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const SwimAxis ax{o.speed.x, p->swimDrift[0], 0.1f};
  const SwimAxis ay{o.speed.y, p->swimDrift[1], 0.2f};
  const uint16_t held = p->held;
  const bool right = held & kGmPlyRight, left = held & kGmPlyLeft;
  const bool up = held & kGmPlyUp, down = held & kGmPlyDown;
  if (p->pressed & kGmPlySwimStroke) {
    int x = 0, y = 0;
    if ((right || left) && (up || down)) {
      x = right ? 1 : -1;
      // Right beats left; with right, up beats down; with left, down beats up.
      y = right ? (up ? -1 : 1) : (down ? 1 : -1);
    } else if (right || left) {
      x = right ? 1 : -1;
    } else if (up || down) {
      y = down ? 1 : -1;
    } else {
      swimByPitch(p, &x, &y);
    }
    const bool diagonal = (right || left) && (up || down);
    swimStroke(ax, x, 0.5f);
    swimStroke(ay, y, diagonal ? 1.0f : 0.5f);
    return;
  }
  if (right) swimDriftHeld(ax, 1, 0.01f, 0.8f);
  else if (left) swimDriftHeld(ax, -1, 0.01f, 0.8f);
  else swimDecay(ax, 0.01f);
  if (down) {
    swimDriftHeld(ay, 1, 0.01f, kSwimCap);
  } else if (up) {
    swimDriftHeld(ay, -1, 0.01f, kSwimCap);
  } else if (std::fabs(o.speed.y) <= 0.5f) {
    p->swimDrift[1] = gmAccelLimit(p->swimDrift[1], 0.002f, 0.2f);
    o.speed.y = gmAccelLimit(o.speed.y, 0.005f, 0.5f);  // sinks gently
  } else {
    swimDecay(ay, 0.02f);
  }
  o.speed.x = gmAccelLimit(o.speed.x, p->swimDrift[0], kSwimCap);
  o.speed.y = gmAccelLimit(o.speed.y, p->swimDrift[1], kSwimCap);
}

void gmPlySwimPitch(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  int32_t t = qxRadToAngle(qxAtan2(o.speed.y, o.speed.x));
  // Leftward motion is mirrored into the right half.
  if (t > 0x4000 || t < -0x4000) t = int16_t(-0x8000 - t);
  const bool slow = std::fabs(o.speed.x) <= 1.0f && std::fabs(o.speed.y) <= 1.0f;
  const int32_t target = slow ? 0 : t;
  const int32_t step = slow ? 0x80 : 0x100;
  int32_t& pitch = p->swimPitch;
  if (pitch < target) pitch += step;
  else if (pitch > target) pitch -= step;
  if (pitch > kGmPlySwimPitchMax) pitch = kGmPlySwimPitchMax;
  if (pitch < -kGmPlySwimPitchMax) pitch = -kGmPlySwimPitchMax;
  swimPose(p);
}

void gmPlySwimPitchReset(GM_PLY_WORK* p) {
  int32_t& pitch = p->swimPitch;
  if (pitch > 0) pitch = pitch > 0x400 ? pitch - 0x400 : 0;
  else if (pitch < 0) pitch = pitch < -0x400 ? pitch + 0x400 : 0;
  swimPose(p);
}
