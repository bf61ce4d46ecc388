/*
 * Checks the keyframe evaluators by building small key arrays with known times and values,
 * sampling them at chosen frames and comparing the results with hand-worked numbers or with the
 * quaternion functions the evaluators are expected to match. The evaluators take an interpolation
 * kind, the key data, a key count and a frame; they return 1 after writing a result, or 0 with the
 * output untouched, and both halves of that contract are tested. Small helpers wrap the scalar
 * calls so that a test can compare the value directly, while vector and quaternion calls assert
 * the return value before the output is read. The tests share no mutable state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/qxMotionKey.h"
#include "tests/support/writers/graphics/motionKeyWriter.h"

namespace {

// Outputs start as NaN because NaN compares unequal to everything, so an evaluator that returns 1
// without writing still fails the value check.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Uses EXPECT rather than ASSERT because a fatal gtest assertion needs a function returning void;
// on failure the start value is returned and the caller's comparison fails as well.
float evalFloat(uint32_t kind, const KeyArray& keys, float frame) {
  float out = kNan;
  EXPECT_EQ(qxKeyFloat(kind, keys.data(), keys.count(), frame, &out), 1);
  return out;
}

int32_t evalInt(uint32_t kind, const KeyArray& keys, float frame) {
  // An integer has no NaN, so the start value is one that no test here expects as a result.
  int32_t out = 0x7EEEEEEE;
  EXPECT_EQ(qxKeyInt(kind, keys.data(), keys.count(), frame, &out), 1);
  return out;
}

QX_ANGLE evalShort(uint32_t kind, const KeyArray& keys, float frame) {
  // The start value lies outside the signed 16-bit range, so it cannot be mistaken for an angle
  // result, which comes back sign-extended from 16 bits.
  QX_ANGLE out = 0x7EEEEEEE;
  EXPECT_EQ(qxKeyShort(kind, keys.data(), keys.count(), frame, &out), 1);
  return out;
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A tolerance of 0 demands equal components, since EXPECT_NEAR accepts a difference no
// larger than the tolerance.
void expectQuatNear(const QX_QUATERNION& a, const QX_QUATERNION& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
  EXPECT_NEAR(a.w, b.w, tol) << what;
}

QX_QUATERNION quatXYZ(QX_ANGLE x, QX_ANGLE y, QX_ANGLE z) {
  QX_QUATERNION q;
  qxQuatRotationXYZ(&q, x, y, z);
  return q;
}

// Bernstein form of a cubic Bezier, the textbook reference.
float bernstein(float p0, float p1, float p2, float p3, float s) {
  // The four points are absolute, while Bezier keys store handles relative to their own key, so
  // callers add the key first: a value 6 with an in-handle of -1 is passed as 5.
  float r = 1.0f - s;
  return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

}  // namespace

// ---- Float scalars: every kind --------------------------------------------

TEST(QxMotionKeyFloat, LinearAndStepInsideBeforeAndAfterTheKeys) {
  // Each entry is time, then value. Frame 15 is halfway from 3 to -1 and gives 1; frame -5 has
  // weight -0.5 on the rise from 1 to 3 and gives 0, while the step kind holds 1 there.
  KeyArray keys = writeKeys<FloatKey>({{0, 1}, {10, 3}, {20, -1}});
  struct Case {
    uint32_t kind;
    float frame, expected;
  } cases[] = {
      {kQxKeyLinear, 5, 2},   {kQxKeyLinear, 10, 3},
      {kQxKeyLinear, 15, 1},  {kQxKeyLinear, 25, -1},  // after the last key: the last value
      {kQxKeyLinear, -5, 0},  // before the first: extrapolated from keys 0 and 1
      {kQxKeyStep, 9.99f, 1}, {kQxKeyStep, 10, 3},
      {kQxKeyStep, -5, 1},    {kQxKeyStep, 100, -1},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(evalFloat(c.kind, keys, c.frame), c.expected)
        << "kind " << c.kind << " frame " << c.frame;
}

TEST(QxMotionKeyFloat, HermiteSlopesArePerFrame) {
  // Slope 1 per frame at both ends of a rise of 10 over 10 frames: a line.
  KeyArray line = writeKeys<FloatHermiteKey>(
      {{.time = 0, .value = 0, .outSlope = 1}, {.time = 10, .value = 10, .inSlope = 1}});
  // The slopes have to be scaled by the span of 10. At s = 0.25 the value term gives 1.5625 and
  // the two slope terms 1.40625 and -0.46875, in sum 2.5; unscaled slopes would give about 1.66.
  EXPECT_FLOAT_EQ(evalFloat(kQxKeyHermite, line, 2.5f), 2.5f);
  // Flat ends: the smoothstep curve, 3s² - 2s³ of the rise.
  KeyArray flat = writeKeys<FloatHermiteKey>({{.time = 0, .value = 0}, {.time = 10, .value = 8}});
  // With both slopes left at 0 only the value term remains: 8 * 0.15625 = 1.25 at a quarter of the
  // span.
  EXPECT_FLOAT_EQ(evalFloat(kQxKeyHermite, flat, 2.5f), 8 * (3 * 0.0625f - 2 * 0.015625f));
  EXPECT_FLOAT_EQ(evalFloat(kQxKeyHermite, flat, 10), 8);
}

TEST(QxMotionKeyFloat, BezierWithThirdSpanTimeHandlesEvaluatesTheValueCurveAtTheLinearParameter) {
  // The control times are 0, 10/3, 20/3 and 10, evenly spaced, so time is linear in the parameter
  // and s is simply frame / 10. The value points are 0, 2, 5 and 6; frame 5 gives (0 + 6 + 15 + 6)
  // / 8 = 3.375.
  KeyArray keys =
      writeKeys<FloatBezierKey>({{.time = 0, .value = 0, .outTime = 10.0f / 3, .outValue = 2},
                                 {.time = 10, .value = 6, .inTime = -10.0f / 3, .inValue = -1}});
  for (float f : {0.0f, 2.5f, 5.0f, 7.5f})
    EXPECT_NEAR(evalFloat(kQxKeyBezier, keys, f), bernstein(0, 2, 5, 6, f / 10), 1e-5f) << f;
  EXPECT_FLOAT_EQ(evalFloat(kQxKeyBezier, keys, 10), 6);
}

// ---- The Bezier time solve ---------------------------------------------------

TEST(QxMotionKeyBezierSolve, FirstGuessNewtonAndBisection) {
  // Handles at a third of the span: the time curve is the line, the first
  // guess is returned as it is.
  EXPECT_EQ(qxBezierSolve(4, 2, -2, 10, 7), (7.0f - 4) / 6);

  // Eased time handles: Newton lands on the parameter whose time is the frame.
  const float t0 = 0, a = 5, b = -1, t1 = 10;
  // The control times are 0, 5, 9 and 10, so time runs ahead of the parameter and frame / 10 is
  // not the answer.
  for (float f : {1.0f, 3.3f, 6.0f, 9.5f}) {
    float s = qxBezierSolve(t0, a, b, t1, f);
    // Checks the solve by its effect: s is put back through the time curve and must return the
    // frame, within two parts in 65536 of the ten-frame span.
    EXPECT_NEAR(bernstein(t0, t0 + a, t1 + b, t1, s), f, 10.0f / 65536 * 2) << f;
  }

  // Both time handles at the start (time = 10·s³): the guess 0.001 sits where
  // the slope is below the tolerance, so the solve restarts from s = 1 and
  // seven Newton steps do not converge; sixteen bisections give a multiple
  // of 2^-16 plus half a step.
  float s = qxBezierSolve(0, 0, -10, 10, 0.01f);
  // Takes off the half step and scales by 2^16, which must leave a whole number. The exact root is
  // 0.1, or 6553.6 steps, so the bisection ends in the interval from 6553 to 6554 and returns its
  // middle, 6553.5 / 65536.
  float steps = (s - 1.0f / 131072) * 65536;
  EXPECT_EQ(steps, std::floor(steps)) << s;
  EXPECT_NEAR(s, 0.1f, 1.0f / 65536);
}

// ---- Vectors, pairs, integers ------------------------------------------------

TEST(QxMotionKeyLayouts, VectorPairAndIntegerKinds) {
  float v[3] = {kNan, kNan, kNan};
  // Frame 1 of a four-frame span has weight 0.25: 0 + 1, 10 + 2.5 and -4 + 2.
  KeyArray vec = writeKeys<VectorKey>({{0, 0, 10, -4}, {4, 4, 20, 4}});
  ASSERT_EQ(qxKeyVector(kQxKeyLinear, vec.data(), vec.count(), 1, v), 1);
  EXPECT_FLOAT_EQ(v[0], 1);
  EXPECT_FLOAT_EQ(v[1], 12.5f);
  EXPECT_FLOAT_EQ(v[2], -2);
  ASSERT_EQ(qxKeyVector(kQxKeyStep, vec.data(), vec.count(), 3.9f, v), 1);
  EXPECT_FLOAT_EQ(v[1], 10);

  float uv[2] = {kNan, kNan};
  KeyArray pair = writeKeys<PairKey>({{0, 0, 1}, {2, 1, 0}});
  ASSERT_EQ(qxKeyPair(kQxKeyLinear, pair.data(), pair.count(), 0.5f, uv), 1);
  EXPECT_FLOAT_EQ(uv[0], 0.25f);
  EXPECT_FLOAT_EQ(uv[1], 0.75f);

  // 32-bit integers blend in float and truncate toward zero.
  KeyArray ints = writeKeys<IntKey>({{0, 0}, {10, -7}});
  // The blend is -3.5; rounding down would give -4 instead of -3.
  EXPECT_EQ(evalInt(kQxKeyLinear, ints, 5), -3);
  EXPECT_EQ(evalInt(kQxKeyStep, ints, 5), 0);
  // A slope of 100 per frame matches the rise of 1000 over 10 frames, so the curve is a line and
  // frame 2.5 gives 250.
  KeyArray herm = writeKeys<IntHermiteKey>(
      {{.time = 0, .value = 0, .outSlope = 100}, {.time = 10, .value = 1000, .inSlope = 100}});
  EXPECT_EQ(evalInt(kQxKeyHermite, herm, 2.5f), 250);
  // The control times are 0, 1, 2, 3 and the values 0, 300, 600, 900. Both are evenly spaced, so
  // the middle frame gives exactly half of 900.
  KeyArray bez =
      writeKeys<IntBezierKey>({{.time = 0, .value = 0, .outTime = 1, .outValue = 300},
                               {.time = 3, .value = 900, .inTime = -1, .inValue = -300}});
  EXPECT_EQ(evalInt(kQxKeyBezier, bez, 1.5f), 450);

  int32_t tri[3] = {};
  KeyArray int3 = writeKeys<Int3Key>({{0, 0, 100, -100}, {10, 10, 200, 100}});
  ASSERT_EQ(qxKeyInt3(kQxKeyLinear, int3.data(), int3.count(), 2.5f, tri), 1);
  EXPECT_EQ(tri[0], 2);  // 2.5 truncated
  EXPECT_EQ(tri[1], 125);
  EXPECT_EQ(tri[2], -50);
}

// A return of 0 together with an untouched output lets a caller keep the value it already had. The
// same float keys go to all the evaluators, so the refusal must come from the kind and not from
// the key contents. Which kinds exist depends on the evaluator: step is refused for Euler keys
// here, yet quaternion keys accept it in the rotation tests.
TEST(QxMotionKeyLayouts, KindsAValueTypeDoesNotHaveLeaveTheOutputAlone) {
  KeyArray floats = writeKeys<FloatKey>({{0, 1}, {10, 3}});
  float v[3] = {7, 7, 7};
  EXPECT_EQ(qxKeyVector(kQxKeyBezier, floats.data(), floats.count(), 5, v), 0);
  EXPECT_EQ(qxKeyFloat(kQxKeySlerp, floats.data(), floats.count(), 5, v), 0);
  QX_ANGLE a[3] = {7, 7, 7};
  EXPECT_EQ(qxKeyShort(kQxKeyBezier, floats.data(), floats.count(), 5, a), 0);
  EXPECT_EQ(qxKeyShort3(kQxKeyHermite, floats.data(), floats.count(), 5, a), 0);
  int32_t i = 7;
  EXPECT_EQ(qxKeyIntFrames(kQxKeyLinear, floats.data(), floats.count(), 5, &i), 0);
  QX_QUATERNION q = {7, 7, 7, 7};
  EXPECT_EQ(qxKeyEuler16(kQxKeyStep, floats.data(), floats.count(), 5, 0, &q), 0);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(q.x, 7);
}

// ---- 16-bit angles -------------------------------------------------------------

TEST(QxMotionKeyShort, AnglesBlendTheShortWayAcrossTheHalfTurn) {
  // As 16-bit values the keys are 0x7000 and 0x9000, which is 0x2000 apart across the half turn.
  // Halfway is 0x7000 + 0x1000 = 0x8000, read as -32768, and a quarter is 0x7800. Blending the
  // signed numbers directly would pass through 0.
  KeyArray keys = writeKeys<ShortKey>({{0, 0x7000}, {10, -0x7000}});
  EXPECT_EQ(evalShort(kQxKeyLinear, keys, 5), -32768);  // 0x8000, not 0
  EXPECT_EQ(evalShort(kQxKeyLinear, keys, 2.5f), 0x7800);
  EXPECT_EQ(evalShort(kQxKeyLinear, keys, 10), -0x7000);  // sign-extended

  // Hermite with flat ends over the same keys also crosses the half turn.
  KeyArray herm =
      writeKeys<ShortHermiteKey>({{.time = 0, .value = 0x7000}, {.time = 10, .value = -0x7000}});
  EXPECT_EQ(evalShort(kQxKeyHermite, herm, 5), static_cast<int16_t>(0x8000));

  QX_ANGLE tri[3] = {};
  // Only the first component wraps. The others blend plainly: half of 0x100 is 0x80, and -0x100 to
  // 0x100 meets at 0.
  KeyArray triple = writeKeys<Short3Key>({{0, 0x7000, 0, -0x100}, {10, -0x7000, 0x100, 0x100}});
  ASSERT_EQ(qxKeyShort3(kQxKeyLinear, triple.data(), triple.count(), 5, tri), 1);
  EXPECT_EQ(tri[0], -32768);
  EXPECT_EQ(tri[1], 0x80);
  EXPECT_EQ(tri[2], 0);
}

TEST(QxMotionKeyShort, SixteenBitTimesTruncateTheFrameForTheSearchOnly) {
  // 4.9: the search sees 4 and picks the segment from key 1, the weight still
  // uses 4.9.
  KeyArray keys = writeKeys<ShortKey>({{0, 0}, {4, 400}, {8, 800}});
  // The weight is 0.9 / 4 = 0.225, giving 400 + 90 = 490. A weight taken from the truncated frame
  // would give 400.
  EXPECT_EQ(evalShort(kQxKeyLinear, keys, 4.9f), 490);
  // -0.5 truncates toward zero: the search sees 0 (segment 0 to 10, not -1
  // to 0), and the weight extrapolates that segment back to -0.5.
  KeyArray back = writeKeys<ShortKey>({{-1, 0}, {0, 100}, {10, 200}});
  // From the segment 0 to 10 the weight is -0.05, giving 100 - 5 = 95; the segment -1 to 0 would
  // have given 50.
  EXPECT_EQ(evalShort(kQxKeyLinear, back, -0.5f), 95);
  // The search frame is cut to 16 bits: 65540 is searched as 4.
  EXPECT_EQ(evalShort(kQxKeyStep, keys, 65540.0f), 400);

  // Integer step keys on whole frames compare float times with the
  // truncated frame: 4.9 is 4, before a key at 4.5.
  KeyArray frames = writeKeys<IntKey>({{0, 1}, {4.5f, 2}});
  int32_t out = 0;
  ASSERT_EQ(qxKeyIntFrames(kQxKeyStep, frames.data(), frames.count(), 4.9f, &out), 1);
  EXPECT_EQ(out, 1);
  // Frame 5 stays 5 after truncation and lies past 4.5, so the second key now applies.
  ASSERT_EQ(qxKeyIntFrames(kQxKeyStep, frames.data(), frames.count(), 5.0f, &out), 1);
  EXPECT_EQ(out, 2);
}

// ---- Rotations -----------------------------------------------------------------

TEST(QxMotionKeyRotation, EulerKeysBecomeQuaternionsInTheNodeOrder) {
  // The same angles in both key widths, so one set of expected quaternions serves the 16-bit and
  // the 32-bit evaluator.
  KeyArray e16 = writeKeys<Short3Key>({{0, 0x1000, 0x2000, 0x3000}, {10, 0x2000, 0, 0}});
  KeyArray e32 = writeKeys<Int3Key>({{0, 0x1000, 0x2000, 0x3000}, {10, 0x2000, 0, 0}});
  QX_QUATERNION q0, q1, expected, out;
  // Pairs order bits with the function that must build the key quaternions. 0x500 sets the bits of
  // both 0x100 and 0x400 and is expected to give the XYZ order, not either of the two single-bit
  // orders.
  struct Order {
    uint32_t bits;
    void (*make)(QX_QUATERNION*, QX_ANGLE, QX_ANGLE, QX_ANGLE);
  } orders[] = {{0x000, qxQuatRotationXYZ},
                {0x100, qxQuatRotationXZY},
                {0x400, qxQuatRotationZXY},
                {0x500, qxQuatRotationXYZ}};
  for (const Order& o : orders) {
    o.make(&q0, 0x1000, 0x2000, 0x3000);
    o.make(&q1, 0x2000, 0, 0);
    // With only two keys, squad must also work without neighbours on either side. Frame 20 lies
    // past the last key, whose rotation is returned exactly.
    for (uint32_t kind : {kQxKeyNlerp, kQxKeySlerp, kQxKeySquad}) {
      ASSERT_EQ(qxKeyEuler16(kind, e16.data(), e16.count(), 0, o.bits, &out), 1);
      expectQuatNear(out, q0, 1e-6f, "at the first key");
      ASSERT_EQ(qxKeyEuler32(kind, e32.data(), e32.count(), 20, o.bits, &out), 1);
      expectQuatNear(out, q1, 0, "after the last key");
    }
    // The angles become quaternions first and are blended afterwards, with weight 3.5 / 10 = 0.35.
    // The tolerance is 0, so the evaluator must agree with the library blend exactly.
    qxQuatSlerp(&expected, &q0, &q1, 0.35f);
    ASSERT_EQ(qxKeyEuler16(kQxKeySlerp, e16.data(), e16.count(), 3.5f, o.bits, &out), 1);
    expectQuatNear(out, expected, 0, "slerp");
    qxQuatNlerp(&expected, &q0, &q1, 0.35f);
    ASSERT_EQ(qxKeyEuler32(kQxKeyNlerp, e32.data(), e32.count(), 3.5f, o.bits, &out), 1);
    expectQuatNear(out, expected, 0, "nlerp");
  }
}

TEST(QxMotionKeyRotation, NormalisedBlendTakesTheShorterArc) {
  // The second key is the same rotation with the opposite sign.
  QX_QUATERNION q = quatXYZ(0x2000, 0, 0);
  // Adding halves of q and -q without a sign flip would cancel to zero and leave nothing to
  // normalise.
  KeyArray keys = writeKeys<QuatKey>({{0, q.x, q.y, q.z, q.w}, {10, -q.x, -q.y, -q.z, -q.w}});
  QX_QUATERNION out;
  ASSERT_EQ(qxKeyQuat(kQxKeyNlerp, keys.data(), keys.count(), 5, &out), 1);
  expectQuatNear(out, q, 1e-6f, "same rotation all the way");
  // A step copies the key before the frame, so the sign of the first key is kept.
  ASSERT_EQ(qxKeyQuat(kQxKeyStep, keys.data(), keys.count(), 9.9f, &out), 1);
  expectQuatNear(out, q, 0, "step");
}

TEST(QxMotionKeyRotation, SquadOnInnerSegmentsSlerpOnTheFirstAndLast) {
  QX_QUATERNION q[4] = {quatXYZ(0, 0, 0), quatXYZ(0x2000, 0x800, 0), quatXYZ(0x3000, 0x2000, 0x800),
                        quatXYZ(0x3800, 0x1000, 0x2000)};
  std::vector<QuatKey> list;
  // The keys stand at frames 0, 10, 20 and 30, so frame 15 is the middle of the only segment with
  // a neighbour on both sides.
  for (int i = 0; i < 4; ++i) list.push_back({float(10 * i), q[i].x, q[i].y, q[i].z, q[i].w});
  KeyArray keys = writeKeys<QuatKey>(list);

  QX_QUATERNION out, expected, a, b;
  ASSERT_EQ(qxKeyQuat(kQxKeySquad, keys.data(), keys.count(), 15, &out), 1);
  // Each control point comes from a key and its two neighbours: a around q[1], b around q[2]. An
  // outer segment lacks one of those neighbours, which is why it falls back to slerp.
  qxQuatSquadControlPoint(&a, &q[0], &q[1], &q[2]);
  qxQuatSquadControlPoint(&b, &q[1], &q[2], &q[3]);
  qxQuatSquad(&expected, &q[1], &a, &b, &q[2], 0.5f);
  expectQuatNear(out, expected, 0, "inner segment: squad");
  QX_QUATERNION plain;
  qxQuatSlerp(&plain, &q[1], &q[2], 0.5f);
  // Without this check the squad comparison could also pass on keys where squad and slerp happen
  // to agree.
  EXPECT_GT(std::fabs(out.x - plain.x) + std::fabs(out.y - plain.y) + std::fabs(out.z - plain.z),
            1e-4f)
      << "the control points must bend the inner segment";

  for (float f : {4.0f, 27.0f}) {
    // Picks the segment's first key: frame 4 uses keys 0 and 1 with weight 0.4, frame 27 keys 2
    // and 3 with weight 0.7.
    int k = f < 10 ? 0 : 2;
    ASSERT_EQ(qxKeyQuat(kQxKeySquad, keys.data(), keys.count(), f, &out), 1);
    qxQuatSlerp(&expected, &q[k], &q[k + 1], (f - 10 * k) / 10);
    expectQuatNear(out, expected, 0, "outer segment: slerp");
  }
}

// ---- Edge rules and the mends --------------------------------------------------

TEST(QxMotionKeyEdges, OneKeyGivesItsValueAtEveryFrameForEveryKind) {
  KeyArray f1 = writeKeys<FloatKey>({{5, 2.5f}});
  // The handle time here and the slope in the next array are not zero on purpose: with no second
  // key there is no span, and they must not affect the result.
  KeyArray fb = writeKeys<FloatBezierKey>({{.time = 5, .value = 2.5f, .outTime = 1}});
  KeyArray fh = writeKeys<FloatHermiteKey>({{.time = 5, .value = 2.5f, .outSlope = 3}});
  KeyArray s1 = writeKeys<ShortKey>({{5, -300}});
  KeyArray q1 = writeKeys<QuatKey>({{5, 0, 0.6f, 0, 0.8f}});
  for (float f : {-100.0f, 0.0f, 5.0f, 5.5f, 1e6f}) {
    EXPECT_EQ(evalFloat(kQxKeyLinear, f1, f), 2.5f);
    EXPECT_EQ(evalFloat(kQxKeyStep, f1, f), 2.5f);
    EXPECT_EQ(evalFloat(kQxKeyBezier, fb, f), 2.5f);
    EXPECT_EQ(evalFloat(kQxKeyHermite, fh, f), 2.5f);
    EXPECT_EQ(evalShort(kQxKeyLinear, s1, f), -300);
    for (uint32_t kind : {kQxKeyStep, kQxKeyNlerp, kQxKeySlerp, kQxKeySquad}) {
      QX_QUATERNION out;
      ASSERT_EQ(qxKeyQuat(kind, q1.data(), q1.count(), f, &out), 1);
      expectQuatNear(out, {0, 0.6f, 0, 0.8f}, 0, "one quaternion key");
    }
  }
}

// Two keys at one time are a jump. Before them, the zero-length span between
// the first two keys gives the first key's value rather than 0/0.
TEST(QxMotionKeyEdges, KeysSharingATimeJumpAndNeverDivideByZero) {
  // Frame 0 falls before both keys at 5 and gives the first value, 1. At frame 5 the later of the
  // two wins, giving 3, and frame 7.5 is halfway from 3 to 5.
  KeyArray f = writeKeys<FloatKey>({{5, 1}, {5, 3}, {10, 5}});
  EXPECT_EQ(evalFloat(kQxKeyLinear, f, 0), 1);
  EXPECT_EQ(evalFloat(kQxKeyLinear, f, 5), 3);
  EXPECT_EQ(evalFloat(kQxKeyLinear, f, 7.5f), 4);

  // One pair of coinciding keys for each of the other evaluators. The two values differ, so the
  // result shows which key was used.
  KeyArray fb = writeKeys<FloatBezierKey>({{.time = 5, .value = 1}, {.time = 5, .value = 3}});
  KeyArray fh = writeKeys<FloatHermiteKey>({{.time = 5, .value = 1}, {.time = 5, .value = 3}});
  KeyArray ib = writeKeys<IntBezierKey>({{.time = 5, .value = 1}, {.time = 5, .value = 3}});
  KeyArray s = writeKeys<ShortKey>({{5, 100}, {5, 300}});
  KeyArray sh = writeKeys<ShortHermiteKey>({{.time = 5, .value = 100}, {.time = 5, .value = 300}});
  KeyArray s3 = writeKeys<Short3Key>({{5, 100, 100, 100}, {5, 300, 300, 300}});
  KeyArray e32 = writeKeys<Int3Key>({{5, 0x1000, 0, 0}, {5, 0x3000, 0, 0}});
  EXPECT_EQ(evalFloat(kQxKeyBezier, fb, 0), 1);
  EXPECT_EQ(evalFloat(kQxKeyHermite, fh, 0), 1);
  EXPECT_EQ(evalInt(kQxKeyBezier, ib, 0), 1);
  EXPECT_EQ(evalShort(kQxKeyLinear, s, 0), 100);
  EXPECT_EQ(evalShort(kQxKeyHermite, sh, 0), 100);
  QX_ANGLE tri[3];
  ASSERT_EQ(qxKeyShort3(kQxKeyLinear, s3.data(), s3.count(), 0, tri), 1);
  EXPECT_EQ(tri[2], 100);
  for (uint32_t kind : {kQxKeyNlerp, kQxKeySlerp, kQxKeySquad}) {
    QX_QUATERNION out;
    // Euler keys must come back as the first key's quaternion, unblended, for each of the three
    // blending kinds.
    ASSERT_EQ(qxKeyEuler32(kind, e32.data(), e32.count(), 0, 0, &out), 1);
    expectQuatNear(out, quatXYZ(0x1000, 0, 0), 0, "first key");
  }
}

// A count of 0 with a null key pointer must return 0 before any key is read. The outputs start at
// 7 and are checked afterwards, so a write of zeros or of an identity rotation would show.
TEST(QxMotionKeyEdges, ATrackWithoutKeysIsInert) {
  const void* none = nullptr;
  float f[3] = {7, 7, 7};
  int32_t i[3] = {7, 7, 7};
  QX_ANGLE a[3] = {7, 7, 7};
  QX_QUATERNION q = {7, 7, 7, 7};
  for (uint32_t kind : {kQxKeyLinear, kQxKeyStep, kQxKeyBezier, kQxKeyHermite}) {
    EXPECT_EQ(qxKeyFloat(kind, none, 0, 1, f), 0);
    EXPECT_EQ(qxKeyVector(kind, none, 0, 1, f), 0);
    EXPECT_EQ(qxKeyPair(kind, none, 0, 1, f), 0);
    EXPECT_EQ(qxKeyInt(kind, none, 0, 1, i), 0);
    EXPECT_EQ(qxKeyInt3(kind, none, 0, 1, i), 0);
    EXPECT_EQ(qxKeyShort(kind, none, 0, 1, a), 0);
    EXPECT_EQ(qxKeyShort3(kind, none, 0, 1, a), 0);
    EXPECT_EQ(qxKeyIntFrames(kind, none, 0, 1, i), 0);
  }
  for (uint32_t kind : {kQxKeyStep, kQxKeyNlerp, kQxKeySlerp, kQxKeySquad}) {
    EXPECT_EQ(qxKeyEuler16(kind, none, 0, 1, 0, &q), 0);
    EXPECT_EQ(qxKeyEuler32(kind, none, 0, 1, 0, &q), 0);
    EXPECT_EQ(qxKeyQuat(kind, none, 0, 1, &q), 0);
  }
  EXPECT_EQ(f[0], 7);
  EXPECT_EQ(i[0], 7);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(q.w, 7);
}

// Motion results feed gameplay in lockstep: two runs over the same frames
// must give the same bits.
TEST(QxMotionKeyDeterminism, TwoRunsGiveBitIdenticalResults) {
  // The handle times are uneven, for example 0, 7, 18 and 20 in the first segment, so the time
  // solve has to iterate instead of returning its first guess.
  KeyArray fb = writeKeys<FloatBezierKey>(
      {{.time = 0, .value = 0, .outTime = 7, .outValue = 3},
       {.time = 20, .value = 5, .inTime = -2, .inValue = 4, .outTime = 1, .outValue = -2},
       {.time = 45, .value = -1, .inTime = -10, .inValue = 1}});
  KeyArray fh = writeKeys<FloatHermiteKey>(
      {{.time = 0, .value = 0, .outSlope = 0.3f}, {.time = 30, .value = 2, .inSlope = -0.1f}});
  KeyArray sh =
      writeKeys<Short3Key>({{0, 0x7000, 100, -200}, {17, -0x7000, 0x4000, 0}, {40, 0, 0, 0x2000}});
  KeyArray eq = writeKeys<Short3Key>(
      {{0, 0, 0, 0}, {10, 0x2000, 0x800, 0}, {20, 0x3000, 0x2000, 0x800}, {30, 0x3800, 0, 0x2000}});
  auto run = [&] {
    std::vector<float> out;
    // Samples frames from about -1.5 to 43.8: before the first key, across the inner keys, and
    // past the end of the tracks that stop at 30 and 40.
    for (int i = -20; i < 600; ++i) {
      const float frame = i * 0.0731f;
      // The outputs are reset for each frame, so a refused call records zeros rather than
      // uninitialised memory that could differ between runs.
      float v = 0;
      QX_ANGLE a[3] = {};
      QX_QUATERNION q = {};
      qxKeyFloat(kQxKeyBezier, fb.data(), fb.count(), frame, &v);
      out.push_back(v);
      qxKeyFloat(kQxKeyHermite, fh.data(), fh.count(), frame, &v);
      out.push_back(v);
      qxKeyShort3(kQxKeyLinear, sh.data(), sh.count(), frame, a);
      // Three 16-bit angles add up to well under 2^24, so the conversion to float is exact and
      // hides no difference.
      out.push_back(static_cast<float>(a[0] + a[1] + a[2]));
      qxKeyEuler16(kQxKeySquad, eq.data(), eq.count(), frame, 0x400, &q);
      out.insert(out.end(), {q.x, q.y, q.z, q.w});
    }
    return out;
  };
  std::vector<float> first = run(), second = run();
  // Must be fatal: the memcmp below reads the first run's length from both buffers.
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes rather than values, so 0 and -0 count as different. Identical NaN patterns
  // would pass, which is why the loop after it rejects NaN separately.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  for (float v : first) ASSERT_FALSE(std::isnan(v));
}
