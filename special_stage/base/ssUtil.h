// Small routines the special stage's course motion, players, loop and course
// objects share. Course angles are QX_ANGLE values held in floats on a
// circle of 65535 units (not 65536).
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct KY_ARCHIVE;

inline constexpr float kSsAngleCircle = 65535.0f;

// x - trunc(x / 65535) * 65535, plus 65535 when that is negative: [0, 65535).
float ssWrapAngle(float x);
// ssWrapAngle(x), less 65535 when that is 32767 or more: [-32768, 32767).
float ssWrapAngleSigned(float x);
// Where c lies against the arc from a to b (all in [0, 65535)): 0 on the arc
// (b > a: a <= c <= b; b <= a: b <= c <= a); else, with g the wrapped
// distance from c back to the arc's start (b > a: a - c; b <= a: c - a), -1
// when half of the rest of the circle is greater than g, else 1.
int32_t ssArcSide(float a, float b, float c);
// a moved toward b by at most |step|.
float ssApproach(float a, float b, float step);
// Index of the first entry whose name after its last "\\" equals name
// exactly (case-sensitive); -1 when none does, for a null archive or name,
// and for an archive without a name table.
int32_t ssArchiveFindName(const KY_ARCHIVE* archive, const char* name);
// p and q normalised, blended t * q + (1 - t) * p, normalised again (a zero
// vector stays zero).
void ssDirLerp(const QX_VECTOR* p, QX_VECTOR* out, const QX_VECTOR* q, float t);
// The vibration requests cleared and both motors of all four pads to 0.
void ssPadStopAll();
// Rz(angle)·(0, r, 0) = r·(-sin, cos, 0): the point of the tube's cross-section
// at a course angle (truncated to a whole unit) and radius r.
void ssTubePoint(QX_VECTOR* out, float angle, float r);
