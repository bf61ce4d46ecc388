/*
 * Runs the start and path switch curves, and creates, replaces and deletes the instances behind
 * their global pointers. Each update advances the frame count first and then derives that frame's
 * outputs from it, so the first update computes frame 1. In the start curve the players come
 * before the camera and the ring, which read player 1's height. An update can delete its own
 * object, so a caller must test the global pointer again afterwards.
 */
#include "special_stage/loop/ssCurves.h"

#include <new>

#include "special_stage/course/ssMapSeams.h"
#include "special_stage/loop/ssSeqCurves.h"

ss::CStartCurve* ssStartCurve = nullptr;
ss::CPathSwitchCurve* ssPathSwitchCurve = nullptr;

namespace {

// The frame the start curve deletes itself in, and the ones of its events.
constexpr uint32_t kStartLast = 445;
constexpr uint32_t kStartEffects = 30;
constexpr uint32_t kStartCue = 55;
constexpr uint32_t kStartMessage4 = 230;
constexpr uint32_t kStartRingGoal = 345;
constexpr uint32_t kStartEffectEnd = 210;

constexpr uint32_t kSwitchTouchDone = 120;
constexpr uint32_t kSwitchOtherDone = 126;
// About -60 degrees, at 182 units to the degree.
constexpr float kSwitchYaw = -10922.0f;

// Fills slot i of the player outputs for frame n, with c the same count as a float. The character
// offset must already be zero, because the spread at the end adds to it.
void startPlayer(ss::CStartCurve& s, int32_t i, float c, uint32_t n) {
  // Animation kind, speed and (player 2's) steering target.
  int32_t kind;
  float speed, target;
  if (n < 30) {
    kind = 13, speed = 0.0f, target = 32767.0f;
  } else if (n < 60) {
    kind = 14, speed = 0.0f, target = 32767.0f;
  } else if (n < 170) {
    kind = 14, speed = 3.0f, target = 36408.0f;
  } else if (n < 210) {
    kind = (i == 0 && n >= 200) ? 0 : 14;
    // Speeds up from 3 to 7 over 40 frames: frame 190 gives 5, and frame 210 joins the constant 7
    // below.
    speed = 3.0f + 4.0f * (c - 170.0f) / 40.0f;
    target = 34588.0f;
  } else {
    kind = 0, speed = 7.0f, target = 34588.0f;
  }
  s.animKind[i] = kind;
  s.speed[i] = speed;
  s.steeringTarget[i] = i == 0 ? 32767.0f : target;

  // The character's offset: it rises out of the ring and falls into the tube.
  QX_VECTOR& o = s.charOffset[i];
  if (n < 60) {
    o.y = 50.0f;
  } else if (n < 210) {
    const float r = (c - 60.0f) / (i == 0 ? 140.0f : 150.0f);
    // The first player lands at frame 200 and the second at 210. Without the r test the parabola
    // would carry the first below zero in frames 201 to 209. Halfway, at frame 130, the first is
    // at 37.5.
    o.y = (i == 0 && r >= 1.0f) ? 0.0f : 50.0f * (1.0f - ss::Square(r));
  } else {
    o.y = 0.0f;
  }
  if (n < 30) {
    o.z = 90.0f;
  } else if (n < 60) {
    o.z = 90.0f * (1.0f - (c - 30.0f) / 30.0f);
  } else {
    o.z = 0.0f;
  }
  if (n < (i == 0 ? 47u : 54u)) {
    s.visible[i] = 0;
    return;
  }
  s.visible[i] = 1;
  if (n < 210) {
    // The sideways spread fades from frame 30 to nothing at 210. At frame 120 the weight is 0.5,
    // which puts the second player 4 to the side, 1 lower and 5 back in z.
    const float w = 1.0f - (c - 30.0f) / 180.0f;
    if (i == 0) {
      o.x += w * -2.0f;
    } else {
      o.x += w * 8.0f;
      o.y += w * -2.0f;
      o.z += w * -10.0f;
    }
  }
}

// The pieces meet at their borders: -2 at frame 80, -4 at 100, back to -2 at 145 and 0 at 160. The
// test against 146 keeps frame 145 in the piece that ends there.
float startSweep(float c, uint32_t n) {
  if (n < 60) return 0.0f;
  if (n < 80) {
    const float m = (c - 60.0f) / 20.0f;
    return -2.0f * (0.5f * m * m + 0.5f * m);
  }
  if (n < 100) {
    const float m = (c - 80.0f) / 20.0f;
    return -2.0f * (1.5f * m - 0.5f * m * m) - 2.0f;
  }
  if (n < 130) return -4.0f;
  if (n < 146) return -2.0f * ss::EaseOut((145.0f - c) / 15.0f) - 2.0f;
  if (n < 160) return -2.0f * ss::Square((160.0f - c) / 15.0f);
  return 0.0f;
}

}  // namespace

namespace ss {

CStartCurve::~CStartCurve() {
  // The test fails when deleteCurve has already cleared the pointer, and holds when the object is
  // deleted through the global or by its own update.
  if (ssStartCurve == this) ssStartCurve = nullptr;
}

void CStartCurve::Update() {
  const uint32_t n = ++frame;
  const float c = static_cast<float>(n);
  animRate[0] = animRate[1] = 1.0f;
  steering[0] = steering[1] = 1;
  charOffset[0] = charOffset[1] = {0.0f, 0.0f, 0.0f};
  targetOffset.x = eyeOffset.x = ringPoint.x = 0.0f;

  startPlayer(*this, 0, c, n);
  startPlayer(*this, 1, c, n);

  // Pull back and the depth of both camera offsets.
  float z;
  if (n < 80) {
    // At frame 40 the ease leaves e = 0.25, so the pull back is -30 and the depth -10.
    const float e = 1.0f - ss::EaseOut(c / 80.0f);
    pullBack = 80.0f * e - 50.0f;
    z = -40.0f * e;
  } else if (n < 100) {
    pullBack = -50.0f, z = 0.0f;
  } else if (n < 220) {
    pullBack = -50.0f * (1.0f - ss::Square((c - 100.0f) / 120.0f)), z = 0.0f;
  } else {
    pullBack = 0.0f, z = 0.0f;
  }
  targetOffset.z = eyeOffset.z = z;

  if (n < 80) {
    // About 20 degrees of pitch; the yaw below starts at about 140 degrees.
    pitch = 3640.0f;
  } else if (n < 140) {
    pitch = 3640.0f * (1.0f - ss::Square((c - 80.0f) / 60.0f));
  } else {
    pitch = 0.0f;
  }
  if (n < 95) {
    yaw = 25486.0f;
  } else if (n < 205) {
    yaw = 25486.0f * (1.0f - ss::EaseOut((c - 95.0f) / 110.0f));
  } else {
    yaw = 0.0f;
  }

  // The target sits 17.5 below the eye until frame 95 and closes the gap by 210, while both ride
  // on the first player's height.
  float ty;
  if (n < 95) {
    ty = -17.5f;
  } else if (n < 210) {
    const float l = (c - 95.0f) / 115.0f;
    ty = -17.5f * (1.0f - (0.5f * l * l + 0.5f * l));
  } else {
    ty = 0.0f;
  }
  targetOffset.y = ty + charOffset[0].y;
  eyeOffset.y = charOffset[0].y;

  // The side sweep along the turned camera's x axis.
  const float s = startSweep(c, n);
  QX_MATRIX turn;
  qxMatrixRotationY(&turn, qxTruncInt(yaw));
  const QX_VECTOR unit = {1.0f, 0.0f, 0.0f};
  QX_VECTOR side;
  qxVecTransformNormal(&side, &turn, &unit);
  qxVecScale(&side, &side, s);
  // Target and eye get the same shift, so the sweep moves the camera without turning it.
  qxVecAdd(&targetOffset, &targetOffset, &side);
  qxVecAdd(&eyeOffset, &eyeOffset, &side);

  // The ring the players come out of, flying off once it is no longer shown.
  if (n < 60) {
    ringModelShown = 1;
    ringPoint.y = charOffset[0].y;
    ringPoint.z = 0.0f;
  } else if (n < 170) {
    ringModelShown = 1;
    ringPoint.y = charOffset[0].y;
    ringPoint.z = 3.0f * (c - 60.0f);
  } else {
    ringModelShown = 0;
  }
  ringPoint.y += 5.0f;
  ringPoint.z += 20.0f;

  lightFactor = n < 120 ? 1.0f - c / 120.0f : 0.0f;

  eventStartEffects = eventCourseEffect = n == kStartEffects ? 1 : 0;
  eventStartCue = n == kStartCue ? 1 : 0;
  eventMessage4 = n == kStartMessage4 ? 1 : 0;
  eventRingGoal = n == kStartRingGoal ? 1 : 0;
  if (n >= kStartEffectEnd) effectEnd = 1;

  // Must stay the last statement, since no member may be touched after it. The outputs of frame
  // 445 are never read, because the destructor has cleared the global pointer.
  if (n >= kStartLast) delete this;
}

CPathSwitchCurve::~CPathSwitchCurve() {
  if (ssPathSwitchCurve == this) ssPathSwitchCurve = nullptr;
}

void CPathSwitchCurve::Update() {
  const uint32_t n = ++frame;
  const float c = static_cast<float>(n);
  animTouching = animOther = 0;
  offsetTouching = offsetOther = targetOffset = eyeOffset = {0.0f, 0.0f, 0.0f};
  yaw = 0;
  fastTouching = fastOther = 0;
  courseHidden = 0;

  // The touching player's part: thrown up, onto the new path, and down.
  if (n < kSwitchTouchDone) {
    float x, ty, tgt, eye, turn;
    if (n < 30) {
      // t runs over 60 frames but is used for only 30, so the throw ends at half its curve with
      // the player at 75, the target at 56.25 and the eye at 11.25.
      const float t = c / 60.0f, u = c / 30.0f;
      x = 0.0f;
      ty = 100.0f * ss::EaseOut(t);
      tgt = 90.0f * (1.5f * t - 0.5f * t * t);
      eye = 30.0f * (0.5f * t + 0.5f * t * t);
      turn = kSwitchYaw * (0.5f * u * u + 0.5f * u);
    } else if (n < 60) {
      const float a = (c - 30.0f) / 30.0f;
      x = 10.0f - 90.0f * ss::EaseOut(a);
      // At frame 30, when switched is set, player, target and eye all drop by 215 (the player from
      // 75 to -140). Their distances to each other stay the same, so changing one constant alone
      // would make the view jump against the player.
      ty = 100.0f * a - 140.0f;
      tgt = 100.0f * a - 158.75f;
      eye = 100.0f * a - 203.75f;
      turn = kSwitchYaw;
    } else if (n < 90) {
      const float a = (c - 60.0f) / 30.0f, h = ss::EaseOut(a);
      x = 40.0f * a * a - 80.0f;
      ty = 80.0f * h - 40.0f;
      tgt = 93.75f * h - 58.75f;
      eye = 153.75f * h - 103.75f;
      // The turn unwinds over 60 frames, across this phase and the next: half is left at frame 90
      // and none at 120.
      turn = kSwitchYaw * (1.0f - (c - 60.0f) / 60.0f);
    } else {
      const float g = (c - 90.0f) / 30.0f;
      x = 40.0f * ss::EaseOut(g) - 40.0f;
      ty = 40.0f - 40.0f * g * g;
      tgt = 35.0f - 35.0f * g * g;
      eye = 50.0f - 50.0f * g * g;
      turn = kSwitchYaw * (1.0f - (c - 60.0f) / 60.0f);
    }
    offsetTouching = {x, ty, 0.0f};
    targetOffset = {x, tgt, 0.0f};
    eyeOffset = {x, eye, 0.0f};
    yaw = qxTruncInt(turn);
    animTouching = 1;
    fastTouching = n >= 75 ? 1 : 0;
  }
  if (n >= 30) switched = 1;

  // The other player follows a little later.
  if (n < kSwitchOtherDone) {
    if (n < 30) {
      // The animation starts at frame 20, ten frames before the offset does.
      animOther = n >= 20 ? 1 : 0;
    } else {
      float x, y;
      if (n < 60) {
        const float a = (c - 30.0f) / 30.0f;
        x = 10.0f - 95.0f * ss::EaseOut(a);
        y = 130.0f * a - 180.0f;
      } else if (n < 90) {
        const float a = (c - 60.0f) / 30.0f;
        x = 40.0f * a * a - 85.0f;
        y = 95.0f * ss::EaseOut(a) - 50.0f;
      } else {
        // The last phase takes 36 frames, from 90 to the curve's end at 126, so the two constants
        // must change together.
        const float a = (c - 90.0f) / 36.0f;
        x = 45.0f * ss::EaseOut(a) - 45.0f;
        y = 45.0f - 45.0f * a * a;
      }
      animOther = 1;
      offsetOther = {x, y, 0.0f};
      fastOther = n >= 90 ? 1 : 0;
    }
  }

  if (n >= kSwitchOtherDone) {
    delete this;
    // Without this return the mirroring below would write to the deleted object.
    return;
  }
  // The values are rebuilt from scratch each frame, so negating them once here does not flip them
  // back on the next.
  if (variant) {
    offsetTouching.x = -offsetTouching.x;
    offsetOther.x = -offsetOther.x;
    targetOffset.x = -targetOffset.x;
    eyeOffset.x = -eyeOffset.x;
    yaw = -yaw;
  }
}

}  // namespace ss

ss::CStartCurve* ssStartCurveCreate() {
  // The old curve goes first and its destructor clears the pointer; deleting null does nothing.
  delete ssStartCurve;
  ssStartCurve = new (std::nothrow) ss::CStartCurve();
  return ssStartCurve;
}

ss::CPathSwitchCurve* ssPathSwitchCurveCreate(int32_t touching, int32_t variant) {
  delete ssPathSwitchCurve;
  ssPathSwitchCurve = new (std::nothrow) ss::CPathSwitchCurve(touching, variant);
  return ssPathSwitchCurve;
}

void ssStartCurveUpdate() {
  if (ssStartCurve) ssStartCurve->Update();
}

void ssPathSwitchCurveUpdate() {
  if (ssPathSwitchCurve) ssPathSwitchCurve->Update();
}

namespace {

template <class T>
void deleteCurve(T*& curve) {
  if (!curve) return;
  T* c = curve;
  // The pointer is cleared before the delete, so the global never refers to an object being
  // destroyed.
  curve = nullptr;
  delete c;
}

}  // namespace

void ssCurvesDeleteAll() {
  deleteCurve(ssStartCurve);
  deleteCurve(ssPathSwitchCurve);
  deleteCurve(ssCheckpointPassCurve);
  deleteCurve(ssCheckpointFailCurve);
  deleteCurve(ssEmeraldClearCurve);
  deleteCurve(ssEmeraldFailCurve);
}

int ssCurvesAnyAlive() {
  return ssStartCurve || ssPathSwitchCurve || ssCheckpointPassCurve || ssCheckpointFailCurve ||
                 ssEmeraldClearCurve || ssEmeraldFailCurve
             ? 1
             : 0;
}

// Both queries look at the global pointers when called, so one fill also serves curves made later.
void ssCurvesSeamsFill() {
  ssMapSeams.sequenceCurveAlive = ssCurvesAnyAlive;
  ssMapSeams.pathSwitchCurveAlive = [] { return ssPathSwitchCurve ? 1 : 0; };
}
