// Motion keys: the key layouts of motion tracks and their evaluation at a
// frame. A track names a key kind and holds its keys sorted by time; each
// evaluator below takes the kind, the key array, the key count and the
// track's local frame, and writes one value type.
//
// Every evaluator returns 1 when it wrote the output and 0 when it left it
// unchanged: a kind the value type does not support, or a track without keys
// (such a track is inert). The node step counts a 16-bit single-angle track
// as applied whatever its kind; that rule belongs to the caller.
//
// All arithmetic is single-precision float in a fixed order, with the
// library's own trigonometry, so every machine produces the same bits:
// motion results feed gameplay (grip points, arm positions) in lockstep play.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

// ---- Key kinds: the track's kind word masked with kQxKeyKindMask ----------
constexpr uint32_t kQxKeyKindMask = 0xE77;
constexpr uint32_t kQxKeyLinear = 2;     // straight blend of the two keys around the frame
constexpr uint32_t kQxKeyStep = 4;       // the last key at or before the frame
constexpr uint32_t kQxKeyBezier = 16;    // cubic Bezier in time and value, solved for the frame
constexpr uint32_t kQxKeyHermite = 32;   // cubic Hermite with per-frame slopes
constexpr uint32_t kQxKeyNlerp = 512;    // rotations: normalised blend along the shorter arc
constexpr uint32_t kQxKeySlerp = 1024;   // rotations: qxQuatSlerp
constexpr uint32_t kQxKeySquad = 2048;   // rotations: squad on inner segments, else slerp

// ---- Key layouts (little-endian, packed, as they lie in a motion file) -----
// Bezier handles are offsets from their own key: the segment from key k to
// key k+1 has the time control points t_k, t_k + outTime_k,
// t_k+1 + inTime_k+1, t_k+1, and the value control points likewise.
// Hermite slopes are per frame.

// Float scalars, kinds 2 and 4.
struct QX_KEY_FLOAT {
  float time;
  float value;
};
// Float scalars, kind 16.
struct QX_KEY_FLOAT_BEZIER {
  float time;
  float value;
  float inTime, inValue;
  float outTime, outValue;
};
// Float scalars, kind 32.
struct QX_KEY_FLOAT_HERMITE {
  float time;
  float value;
  float inSlope, outSlope;
};
// Float vectors (x, y, z), kinds 2 and 4.
struct QX_KEY_VECTOR {
  float time;
  float x, y, z;
};
// Float pairs (u, v), kinds 2 and 4.
struct QX_KEY_PAIR {
  float time;
  float u, v;
};
// 32-bit integers (angles), kinds 2 and 4; also the integer step keys on
// whole frames (texture index, node visibility), kind 4.
struct QX_KEY_INT {
  float time;
  int32_t value;
};
// 32-bit integers, kind 16: the handles are floats.
struct QX_KEY_INT_BEZIER {
  float time;
  int32_t value;
  float inTime, inValue;
  float outTime, outValue;
};
// 32-bit integers, kind 32.
struct QX_KEY_INT_HERMITE {
  float time;
  int32_t value;
  float inSlope, outSlope;
};
// 32-bit integer triples (x, y, z), kinds 2 and 4; and 32-bit Euler angle
// triples, kinds 512, 1024 and 2048.
struct QX_KEY_INT3 {
  float time;
  int32_t x, y, z;
};
// 16-bit integers (angles) with 16-bit times, kinds 2 and 4.
struct QX_KEY_SHORT {
  int16_t time;
  int16_t value;
};
// 16-bit integers with 16-bit times, kind 32.
struct QX_KEY_SHORT_HERMITE {
  int16_t time;
  int16_t value;
  float inSlope, outSlope;
};
// 16-bit integer triples with 16-bit times, kinds 2 and 4; and 16-bit Euler
// angle triples, kinds 512, 1024 and 2048.
struct QX_KEY_SHORT3 {
  int16_t time;
  int16_t x, y, z;
};
// Quaternions (x, y, z, w), kinds 4, 512, 1024 and 2048.
struct QX_KEY_QUAT {
  float time;
  float x, y, z, w;
};
static_assert(sizeof(QX_KEY_FLOAT) == 8);
static_assert(sizeof(QX_KEY_FLOAT_BEZIER) == 24);
static_assert(sizeof(QX_KEY_FLOAT_HERMITE) == 16);
static_assert(sizeof(QX_KEY_VECTOR) == 16);
static_assert(sizeof(QX_KEY_PAIR) == 12);
static_assert(sizeof(QX_KEY_INT) == 8);
static_assert(sizeof(QX_KEY_INT_BEZIER) == 24);
static_assert(sizeof(QX_KEY_INT_HERMITE) == 16);
static_assert(sizeof(QX_KEY_INT3) == 16);
static_assert(sizeof(QX_KEY_SHORT) == 4);
static_assert(sizeof(QX_KEY_SHORT_HERMITE) == 12);
static_assert(sizeof(QX_KEY_SHORT3) == 8);
static_assert(sizeof(QX_KEY_QUAT) == 20);

// ---- Evaluators -------------------------------------------------------------
// kind: the track's kind word & kQxKeyKindMask. keys: the track's key array,
// whose layout follows from the value type and the kind (above). count: the
// track's key count. frame: the local frame from the track's play range.
//
// Keys with 16-bit times, and the integer step keys on whole frames, are
// searched with the frame truncated toward zero to 16 bits; their weights
// still use the frame as given. A frame past the last key gives the last
// key's value; before the first key, interpolating kinds extrapolate from the
// first two keys and step kinds give the first key. Two keys at one time are
// a jump: the later one holds from that time on, and a span of zero length
// gives its first key's value.

// Float scalars: kinds 2, 4, 16, 32.
int qxKeyFloat(uint32_t kind, const void* keys, uint32_t count, float frame, float* out);
// Float vectors into out[0..2]: kinds 2, 4.
int qxKeyVector(uint32_t kind, const void* keys, uint32_t count, float frame, float* out);
// Float pairs into out[0..1]: kinds 2, 4.
int qxKeyPair(uint32_t kind, const void* keys, uint32_t count, float frame, float* out);
// 32-bit integers: kinds 2, 4, 16, 32; blends truncate toward zero.
int qxKeyInt(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out);
// 32-bit integer triples into out[0..2]: kinds 2, 4.
int qxKeyInt3(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out);
// 16-bit angles, sign-extended into the 32-bit angle: kinds 2, 4, 32. The
// blends run along the shorter arc (0x7000 to 0x9000 passes 0x8000).
int qxKeyShort(uint32_t kind, const void* keys, uint32_t count, float frame, QX_ANGLE* out);
// 16-bit angle triples into out[0..2], sign-extended: kinds 2, 4.
int qxKeyShort3(uint32_t kind, const void* keys, uint32_t count, float frame, QX_ANGLE* out);
// Euler angle triples (16-bit or 32-bit keys) turned into quaternions in the
// node's rotation order (order & 0xF00: 0x100 XZY, 0x400 ZXY, anything else
// XYZ): kinds 512, 1024, 2048.
int qxKeyEuler16(uint32_t kind, const void* keys, uint32_t count, float frame, uint32_t order,
                 QX_QUATERNION* out);
int qxKeyEuler32(uint32_t kind, const void* keys, uint32_t count, float frame, uint32_t order,
                 QX_QUATERNION* out);
// Quaternions: kinds 4, 512, 1024, 2048.
int qxKeyQuat(uint32_t kind, const void* keys, uint32_t count, float frame, QX_QUATERNION* out);
// Integer step keys on whole frames (texture index, node visibility): kind 4.
int qxKeyIntFrames(uint32_t kind, const void* keys, uint32_t count, float frame, int32_t* out);

// The curve parameter in [0, 1] at which the time curve of a Bezier segment
// reaches frame: t0 and t1 the key times, outTime the first key's out-handle
// and inTime the second key's in-handle (offsets). A guess from the straight
// line, up to eight Newton steps, and sixteen bisections when Newton fails.
// t1 must differ from t0.
float qxBezierSolve(float t0, float outTime, float inTime, float t1, float frame);
