#include "script/engine/erServiceNative.h"

#include "framework/kyRand.h"
#include "game/objects/gmRand.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plFloatInt.h"
#include "script/engine/erEase.h"

namespace er::script {

namespace {

// 2π / 65536 and 65536 / 2π, each rounded to single precision.
constexpr float kNativeAngleToRadians = 9.58738019107841e-05f;
constexpr double kNativeRadiansToAngle = 10430.3779296875;
// rand() / 32768.
constexpr float kNativeRandScale = 3.0517578125e-05f;

float nativeRead(const ER_VM_ARGS& args, uint32_t i, bool isFloat) {
  return isFloat ? args.F(i) : static_cast<float>(args.I(i));
}

void nativeWrite(const ER_VM_ARGS& args, uint32_t i, float value, bool isFloat) {
  if (isFloat)
    args.SetF(i, value);
  else
    args.SetI(i, plTruncInt32(value));
}

QX_QUATERNION nativeQuat(const ER_VM_ARGS& args, uint32_t i) {
  return {args.F(i), args.F(i + 1), args.F(i + 2), args.F(i + 3)};
}

void nativeSetQuat(const ER_VM_ARGS& args, uint32_t i, const QX_QUATERNION& q) {
  args.SetF(i, q.x);
  args.SetF(i + 1, q.y);
  args.SetF(i + 2, q.z);
  args.SetF(i + 3, q.w);
}

// w1 a, w2 b, w3 their flag (and the result's); w4 time, w5 duration, w6
// their flag; w7 the curve parameter. A duration of 0 gives b; t is not
// clamped, so a time past the duration extrapolates.
ER_VM_RESULT nativeEase(const ER_VM_ARGS& args, bool quad) {
  const bool valuesFloat = args.U(3) != 0;
  const bool timeFloat = args.U(6) != 0;
  const float a = nativeRead(args, 1, valuesFloat);
  const float b = nativeRead(args, 2, valuesFloat);
  float time = nativeRead(args, 4, timeFloat);
  float duration = nativeRead(args, 5, timeFloat);
  const float p = args.F(7);
  if (duration == 0.0f) time = duration = 1.0f;
  ER_EASE_LIST modifiers;
  if (p != 0.0f) {
    if (quad)
      modifiers.Add(erEaseQuad(p));
    else
      modifiers.Add(erEasePower(p));
  }
  nativeWrite(args, 0, erEaseInterpolate(a, b, time / duration, modifiers), valuesFloat);
  return ER_VM_CONTINUE;
}

const CService::Command kNativeCommands[kServiceNativeCommands] = {
    CService::Cmd(&CServiceNative::EasePower),
    CService::Cmd(&CServiceNative::EaseQuad),
    CService::Cmd(&CServiceNative::EaseQuad),
    CService::Cmd(&CServiceNative::EaseQuad),
    CService::Cmd(&CServiceNative::Random),
    CService::Cmd(&CServiceNative::RandomRange),
    CService::Cmd(&CServiceNative::Sin),
    CService::Cmd(&CServiceNative::Cos),
    CService::Cmd(&CServiceNative::SinCos),
    CService::Cmd(&CServiceNative::Tan),
    CService::Cmd(&CServiceNative::Atan2),
    CService::Cmd(&CServiceNative::IntToFloat),
    CService::Cmd(&CServiceNative::FloatToInt),
    nullptr,
    nullptr,
    nullptr,
    CService::Cmd(&CServiceNative::QuatIdentity),
    CService::Cmd(&CServiceNative::QuatNormalize),
    CService::Cmd(&CServiceNative::QuatInverse),
    CService::Cmd(&CServiceNative::QuatAxisAngle),
    CService::Cmd(&CServiceNative::QuatMultiply),
    CService::Cmd(&CServiceNative::QuatLerp),
    CService::Cmd(&CServiceNative::QuatSlerp),
    CService::Cmd(&CServiceNative::QuatRotate),
};

}  // namespace

uint32_t erNativeRandom32(uint32_t& seed) {
  gmRandStep(seed);
  const uint32_t x1 = seed;
  gmRandStep(seed);
  const uint32_t x2 = seed;
  gmRandStep(seed);
  const uint32_t x3 = seed;
  return (x1 & 0xFFF00000u) | (x2 >> 22) << 10 | (x3 >> 22);
}

CServiceNative::CServiceNative()
    : CSimpleService(kNativeFamilyEngine, kServiceNativeNumber, nullptr,
                     Table{kNativeCommands, kServiceNativeCommands}) {}

ER_VM_RESULT CServiceNative::EasePower(ER_VM_ARGS& args) { return nativeEase(args, false); }

ER_VM_RESULT CServiceNative::EaseQuad(ER_VM_ARGS& args) { return nativeEase(args, true); }

// w1 float flag. The float form draws on the run-time generator and leaves
// the game seed alone.
ER_VM_RESULT CServiceNative::Random(ER_VM_ARGS& args) {
  if (args.U(1))
    args.SetF(0, static_cast<float>(kyRand()) * kNativeRandScale);
  else
    args.Set(0, erNativeRandom32(gmRandSeed));
  return ER_VM_CONTINUE;
}

// w1 low, w2 high, w3 float flag. An empty integer range gives low (the
// random is still drawn, so the seed moves the same way every time).
ER_VM_RESULT CServiceNative::RandomRange(ER_VM_ARGS& args) {
  if (args.U(3)) {
    const float low = args.F(1), high = args.F(2);
    args.SetF(0, low + (high - low) * static_cast<float>(kyRand()) / 32768.0f);
    return ER_VM_CONTINUE;
  }
  const uint32_t random = erNativeRandom32(gmRandSeed);
  const uint32_t range = args.U(2) - args.U(1);
  args.Set(0, args.U(1) + (range ? random % range : 0));
  return ER_VM_CONTINUE;
}

// w1 angle, w2 scale, w3 float flag of the scale and the result.
ER_VM_RESULT CServiceNative::Sin(ER_VM_ARGS& args) {
  const bool isFloat = args.U(3) != 0;
  nativeWrite(args, 0, qxSinAngle(args.I(1)) * nativeRead(args, 2, isFloat), isFloat);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::Cos(ER_VM_ARGS& args) {
  const bool isFloat = args.U(3) != 0;
  nativeWrite(args, 0, qxCosAngle(args.I(1)) * nativeRead(args, 2, isFloat), isFloat);
  return ER_VM_CONTINUE;
}

// w2 angle, w3 radius, w4 float flag: w0 the sine, w1 the cosine times it.
ER_VM_RESULT CServiceNative::SinCos(ER_VM_ARGS& args) {
  const bool isFloat = args.U(4) != 0;
  const float radius = nativeRead(args, 3, isFloat);
  const QX_ANGLE angle = args.I(2);
  nativeWrite(args, 0, qxSinAngle(angle) * radius, isFloat);
  nativeWrite(args, 1, qxCosAngle(angle) * radius, isFloat);
  return ER_VM_CONTINUE;
}

// The radians and the tangent are each rounded to single precision.
ER_VM_RESULT CServiceNative::Tan(ER_VM_ARGS& args) {
  const bool isFloat = args.U(3) != 0;
  const float radians =
      static_cast<float>(static_cast<double>(args.I(1)) * static_cast<double>(kNativeAngleToRadians));
  nativeWrite(args, 0, qxTan(radians) * nativeRead(args, 2, isFloat), isFloat);
  return ER_VM_CONTINUE;
}

// w1 y, w2 x, w3 their float flag; w0 the angle, truncated from the
// unrounded product, so a quarter turn is 16383.
ER_VM_RESULT CServiceNative::Atan2(ER_VM_ARGS& args) {
  const bool isFloat = args.U(3) != 0;
  const double units =
      static_cast<double>(qxAtan2(nativeRead(args, 1, isFloat), nativeRead(args, 2, isFloat))) *
      kNativeRadiansToAngle;
  args.SetI(0, units == units ? static_cast<int32_t>(units) : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::IntToFloat(ER_VM_ARGS& args) {
  args.SetF(0, static_cast<float>(args.I(1)));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::FloatToInt(ER_VM_ARGS& args) {
  args.SetI(0, plTruncInt32(args.F(1)));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::QuatIdentity(ER_VM_ARGS& args) {
  QX_QUATERNION q;
  nativeSetQuat(args, 0, *qxQuatIdentity(&q));
  return ER_VM_CONTINUE;
}

// A zero quaternion stays zero.
ER_VM_RESULT CServiceNative::QuatNormalize(ER_VM_ARGS& args) {
  QX_QUATERNION q = nativeQuat(args, 0);
  qxQuatNormalize(&q, &q);
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::QuatInverse(ER_VM_ARGS& args) {
  QX_QUATERNION q = nativeQuat(args, 0);
  qxQuatInverse(&q, &q);
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

// w4-w6 the axis (normalised first), w7 the angle in angle units.
ER_VM_RESULT CServiceNative::QuatAxisAngle(ER_VM_ARGS& args) {
  QX_QUATERNION q;
  qxQuatFromAxisAngle(&q, args.F(4), args.F(5), args.F(6), args.I(7));
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::QuatMultiply(ER_VM_ARGS& args) {
  const QX_QUATERNION a = nativeQuat(args, 0), b = nativeQuat(args, 4);
  QX_QUATERNION q;
  qxQuatMultiply(&q, &a, &b);
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

// The normalised linear blend by w8 along the shorter arc.
ER_VM_RESULT CServiceNative::QuatLerp(ER_VM_ARGS& args) {
  const QX_QUATERNION a = nativeQuat(args, 0), b = nativeQuat(args, 4);
  QX_QUATERNION q;
  qxQuatNlerp(&q, &a, &b, args.F(8));
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT CServiceNative::QuatSlerp(ER_VM_ARGS& args) {
  const QX_QUATERNION a = nativeQuat(args, 0), b = nativeQuat(args, 4);
  QX_QUATERNION q;
  qxQuatSlerp(&q, &a, &b, args.F(8));
  nativeSetQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

// w4-w6 the vector, rotated by the quaternion w0-w3 into w0-w2.
ER_VM_RESULT CServiceNative::QuatRotate(ER_VM_ARGS& args) {
  const QX_QUATERNION q = nativeQuat(args, 0);
  const QX_VECTOR v = {args.F(4), args.F(5), args.F(6)};
  QX_MATRIX m;
  qxMatrixRotationQuat(&m, &q);
  QX_VECTOR out;
  qxVecTransform(&out, &m, &v);
  args.SetF(0, out.x);
  args.SetF(1, out.y);
  args.SetF(2, out.z);
  return ER_VM_CONTINUE;
}

}  // namespace er::script
