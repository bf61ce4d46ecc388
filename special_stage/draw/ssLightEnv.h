// Light environments: an ambient colour, two parallel lights and the view
// matrix they were made for, built from the stage's light sets, blended,
// copied, and recorded as the special stage's light commands on a key.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

namespace ss {

struct CLight {
  QX_RGBA colour{0.0f, 0.0f, 0.0f, 1.0f};
  QX_VECTOR direction{0.0f, -1.0f, 0.0f};
  float intensity = 1.0f;
  int32_t on = 1;
};

class CLightEnv {
 public:
  CLightEnv();
  CLightEnv(const CLightEnv&) = default;
  CLightEnv& operator=(const CLightEnv&) = default;
  virtual ~CLightEnv() = default;

  QX_RGBA ambient{0.0f, 0.0f, 0.0f, 1.0f};
  CLight light[2];
  alignas(16) QX_MATRIX matrix;
};

}  // namespace ss

void ssLightEnvCopy(ss::CLightEnv* out, const ss::CLightEnv* from);

// Light set s (0..5) of a row into a light environment: the ambient colour
// and both lights (ssLightSetFromParams), the matrix a copy of view.
void ssStageLightsInit(const QX_MATRIX* view, ss::CLightEnv* out[6], const QX_MATRIX* frame, QX_ANGLE roll);
// One light of a set from its 8 ints (colour, intensity, angles X and Y in
// degrees, world flag): direction = M (0, 0, -1), M the identity for a world
// light, else the frame turned about Z by the roll; then about Y and X.
void ssLightSetFromParams(ss::CLight* out, const int32_t* ints, const QX_MATRIX* frame, QX_ANGLE roll);

// out = t x last + (1 - t) x first for the colours and intensities; the
// directions blend normalised (first's below t = 0.5, else last's when they
// cancel); on flags and matrix come from first below 0.5, else from last.
void ssLightEnvBlend(ss::CLightEnv* out, const ss::CLightEnv* first, const ss::CLightEnv* last, float t);
void ssColourLerp(QX_RGBA* out, const QX_RGBA* first, const QX_RGBA* last, float t);
void ssLightLerp(ss::CLight* out, const ss::CLight* first, const ss::CLight* last, float t);

// Records the environment on a key: lights reset, the light view, the
// ambient colour, both lights, lights published.
void ssLightEnvPush(uint32_t key, const ss::CLightEnv* env);
// A light that is on becomes slot i's parallel light; the slot is then
// switched on or off.
void ssLightPush(const ss::CLight* light, int32_t slot, uint32_t key);
