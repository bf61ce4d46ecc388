#include "graphics/qxIK.h"

namespace {

// The end's translation as a point in world's own frame. A singular world
// matrix (a joint scaled to nothing) has no inverse; the point is then taken
// as it is.
QX_VECTOR targetIn(const QX_MATRIX* world, const QX_MATRIX* end) {
  QX_MATRIX inv;
  qxMatrixIdentity(&inv);
  qxMatrixInverse(&inv, world);
  QX_VECTOR p = {end->m[12], end->m[13], end->m[14]}, local;
  qxVecTransform(&local, &inv, &p);
  return local;
}

// Identity with m's 3x3 part.
QX_MATRIX rotationPart(const QX_MATRIX* m) {
  QX_MATRIX q;
  qxMatrixIdentity(&q);
  for (int gr = 0; gr < 3; ++gr)
    for (int r = 0; r < 3; ++r) q.m[4 * gr + r] = m->m[4 * gr + r];
  return q;
}

void copy3x3(QX_MATRIX* dst, const QX_MATRIX* src) {
  for (int gr = 0; gr < 3; ++gr)
    for (int r = 0; r < 3; ++r) dst->m[4 * gr + r] = src->m[4 * gr + r];
}

// Cosine clamped to [-1, 1] with its sine.
void angleOf(float cosine, float* sinOut, float* cosOut) {
  if (cosine > 1.0f) {
    *cosOut = 1.0f;
    *sinOut = 0.0f;
  } else if (cosine < -1.0f) {
    *cosOut = -1.0f;
    *sinOut = 0.0f;
  } else {
    *cosOut = cosine;
    *sinOut = qxSqrt(1.0f - cosine * cosine);
  }
}

}  // namespace

int qxIKLawOfCosines(float* sin1, float* cos1, float* sin2, float* cos2, float a, float b,
                     float c) {
  if (a == 0.0f || b == 0.0f || c == 0.0f) return 0;
  angleOf((b * b + a * a - c * c) / (2.0f * a * b), sin1, cos1);
  angleOf((a * a + c * c - b * b) / (2.0f * a * c), sin2, cos2);
  return 1;
}

namespace {
// Turns the x and z axes of m by the sine s and cosine c, in place.
void qxMatrixTurnY(QX_MATRIX* m, float s, float c) {
  for (int j = 0; j < 3; ++j) {
    float x = m->m[j], z = m->m[8 + j];
    m->m[8 + j] = x * s + z * c;
    m->m[j] = x * c - z * s;
  }
}

// Turns the x and y axes of m by the sine s and cosine c, in place.
void qxMatrixTurnZ(QX_MATRIX* m, float s, float c) {
  for (int j = 0; j < 3; ++j) {
    float x = m->m[j], y = m->m[4 + j];
    m->m[j] = y * s + x * c;
    m->m[4 + j] = y * c - x * s;
  }
}
}  // namespace

void qxMatrixAim(QX_MATRIX* m, const QX_VECTOR* v) {
  const float h = v->x * v->x + v->y * v->y;
  const float lengthSq = h + v->z * v->z;
  if (lengthSq == 0.0f) return;  // no direction to aim at
  const float e = qxSqrt(h);
  // Along the z axis the turn about z has no direction in the xy plane; with
  // sine 0 and cosine 1 it would change nothing, so it is skipped.
  if (e != 0.0f) qxMatrixTurnZ(m, v->y / e, v->x / e);
  const float g = qxInvSqrt(lengthSq);
  qxMatrixTurnY(m, -v->z * g, e * g);
}

int qxIKSolve1(QX_MATRIX* jointWorld, const QX_MATRIX* jointLocal, QX_MATRIX* end, float k) {
  const float s = jointLocal->m[0];
  if (s == 0.0f) return 0;
  QX_VECTOR target = targetIn(jointWorld, end);
  qxMatrixAim(jointWorld, &target);

  // The local rotation without its length factor, on the aimed frame.
  QX_MATRIX local;
  qxMatrixScale(&local, jointLocal, 1.0f / s, 1.0f, 1.0f);
  qxMatrixMultiply(jointWorld, jointWorld, &local);

  QX_MATRIX endRotation = rotationPart(end);
  copy3x3(end, jointWorld);
  QX_VECTOR tip = {k * s, 0.0f, 0.0f}, tipWorld;
  qxVecTransform(&tipWorld, jointWorld, &tip);
  qxMatrixSetTranslation(end, &tipWorld);
  qxMatrixMultiply(end, end, &endRotation);

  qxMatrixScale(jointWorld, jointWorld, s, 1.0f, 1.0f);
  qxMatrixScale(end, end, s, 1.0f, 1.0f);
  return 1;
}

int qxIKSolve2(QX_MATRIX* rootWorld, const QX_MATRIX* rootLocal, QX_MATRIX* middleWorld,
               const QX_MATRIX* middleLocal, QX_MATRIX* end, float a, float b, int bendSide) {
  const float s1 = rootLocal->m[0];
  const float s2 = middleLocal->m[0];
  if (s1 == 0.0f || s2 == 0.0f) return 0;
  const float upper = s1 * a;
  const float lower = s1 * s2 * b;
  QX_VECTOR target = targetIn(rootWorld, end);
  const float distance = qxVecLength(&target);
  float sinA, cosA, sinB, cosB;
  // A bone of length 0 or a target on the root joint: no triangle to bend.
  if (!qxIKLawOfCosines(&sinA, &cosA, &sinB, &cosB, upper, distance, lower)) return 0;

  qxMatrixAim(rootWorld, &target);
  QX_MATRIX local1, local2;
  qxMatrixScale(&local1, rootLocal, 1.0f / s1, 1.0f, 1.0f);
  qxMatrixScale(&local2, middleLocal, 1.0f / s2, 1.0f, 1.0f);

  qxMatrixMultiply(rootWorld, rootWorld, &local1);
  qxMatrixTurnZ(rootWorld, bendSide ? sinA : -sinA, cosA);

  qxMatrixTranslate(middleWorld, rootWorld, upper, 0.0f, 0.0f);
  qxMatrixTurnZ(middleWorld, bendSide ? -sinB : sinB, -cosB);
  local2.m[12] = local2.m[13] = local2.m[14] = 0.0f;
  qxMatrixMultiply(middleWorld, middleWorld, &local2);

  QX_MATRIX endRotation = rotationPart(end);
  copy3x3(end, middleWorld);
  if (distance > upper + lower) {
    // Out of reach: the chain lies straight and the end goes onto its line,
    // lower/upper of the upper bone beyond the middle joint. The lower
    // length includes the root's x scale; without it a scaled root away from
    // the origin would put the end off the line.
    const float* p1 = rootWorld->m + 12;
    const float* p2 = middleWorld->m + 12;
    for (int r = 0; r < 3; ++r)
      end->m[12 + r] = (p2[r] * (upper + lower) - p1[r] * lower) / upper;
  }
  qxMatrixMultiply(end, end, &endRotation);

  qxMatrixScale(rootWorld, rootWorld, s1, 1.0f, 1.0f);
  qxMatrixScale(middleWorld, middleWorld, s2, 1.0f, 1.0f);
  qxMatrixScale(end, end, s2, 1.0f, 1.0f);
  return 1;
}
