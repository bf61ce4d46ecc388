/*
 * Wraps course angles, eases values, looks up archive names, blends directions, stops the pads and
 * finds points on the tube. The signed wrap and the arc test both go through ssWrapAngle, so they
 * agree on the 65535-unit circle. The routines keep no state here; ssPadStopAll alone changes
 * shared state, that of ssVibrationInst.
 */
#include "special_stage/base/ssUtil.h"

#include <cmath>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyPad.h"
#include "special_stage/base/ssVibration.h"

float ssWrapAngle(float x) {
  float r = x - std::trunc(x / kSsAngleCircle) * kSsAngleCircle;
  if (r < 0.0f) r += kSsAngleCircle;
  return r;
}

float ssWrapAngleSigned(float x) {
  const float r = ssWrapAngle(x);
  return r >= 32767.0f ? r - kSsAngleCircle : r;
}

int32_t ssArcSide(float a, float b, float c) {
  const bool forward = b > a;
  const bool onArc = forward ? (a <= c && c <= b) : (c <= a && c >= b);
  if (onArc) return 0;
  // With a = 10000, b = 20000 and c = 5000, g is 5000 and half the remaining 55535 is 27767.5, so
  // the result is -1; c = 30000 gives g = 45535 and 1.
  const float g = ssWrapAngle(forward ? a - c : c - a);
  const float length = forward ? b - a : a - b;
  return (kSsAngleCircle - length) * 0.5f > g ? -1 : 1;
}

float ssApproach(float a, float b, float step) {
  const float s = std::fabs(step);
  if (b >= a) return a + s < b ? a + s : b;
  return a - s > b ? a - s : b;
}

int32_t ssArchiveFindName(const KY_ARCHIVE* archive, const char* name) {
  if (!archive || !name || !archive->names.get()) return -1;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  kyArchiveFind(archive, name, &entry);
  if (!entry) return -1;
  return static_cast<int32_t>(entry - archive->entries.get());
}

void ssDirLerp(const QX_VECTOR* p, QX_VECTOR* out, const QX_VECTOR* q, float t) {
  QX_VECTOR np, nq;
  qxVecNormalize(&np, p);
  qxVecNormalize(&nq, q);
  const QX_VECTOR blend{t * nq.x + (1.0f - t) * np.x, t * nq.y + (1.0f - t) * np.y, t * nq.z + (1.0f - t) * np.z};
  qxVecNormalize(out, &blend);
}

void ssPadStopAll() {
  if (ssVibrationInst) {
    for (int pad = 0; pad < kKyPadCount; ++pad) {
      ssVibrationInst->requests[pad] = SS_VIBRATION_REQUEST{};
      // Has to match the zeros sent below, or Update would take a repeated value for unchanged and
      // send nothing.
      ssVibrationInst->lastValues[pad] = 0;
    }
  }
  for (int pad = 0; pad < kKyPadCount; ++pad) kyPadVibration(pad, 0, 0);
}

void ssTubePoint(QX_VECTOR* out, float angle, float r) {
  float sn, cs;
  qxSinCosAngle(qxTruncInt(angle), &sn, &cs);
  *out = {-sn * r, cs * r, 0.0f};
}
