// Light slots and the per-pass light selection the shaders read.
//
// Game code fills up to eight slots each render pass (qxLightsReset runs at
// the start of every pass); qxLightsUpdate then picks at most four lights of
// each group in slot order (directional, point, spot) and turns them into
// view-space parameter records.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

constexpr int kQxLightSlots = 8;
constexpr int kQxLightsPerGroup = 4;

// Light kinds (the kind argument of qxLightSet).
enum : int32_t {
  QX_LIGHT_PARALLEL = 1,          // direction only
  QX_LIGHT_POINT = 2,             // position and fall-off range
  QX_LIGHT_SPOT_TARGET = 4,       // spot aimed at a target
  QX_LIGHT_SPOT_ANGLES = 8,       // spot aimed by rotation angles
  QX_LIGHT_DIR_TARGET = 16,       // directional aimed at a target
  QX_LIGHT_DIR_ANGLES = 32,       // directional aimed by rotation angles
};

// Rotation orders of the angle-aimed kinds.
enum : int32_t { QX_ROT_XYZ = 0, QX_ROT_XZY = 1, QX_ROT_ZXY = 4 };

// The argument record of qxLightSet. The part after vec depends on the kind.
struct QX_LIGHT {
  uint32_t user;  // not used by the library
  QX_RGBA color;
  float intensity;
  QX_VECTOR vec;  // direction for kind 1, position for every other kind
  union {
    struct {
      float start, end;
    } point;  // kind 2
    struct {
      QX_VECTOR target;
      QX_ANGLE inner, outer;
      float start, end;
    } spot;  // kind 4
    struct {
      int32_t order;
      QX_ANGLE angles[3];
      QX_ANGLE inner, outer;
      float start, end;
    } spotAngles;  // kind 8
    struct {
      QX_VECTOR target;
      uint32_t unused[2];
      float start, end;
    } dirTarget;  // kind 16
    struct {
      int32_t order;
      QX_ANGLE angles[3];
      uint32_t unused[2];
      float start, end;
    } dirAngles;  // kind 32
  };
};

// One light slot; qxLightsReset gives the values in the comments.
struct QX_LIGHT_SLOT {
  int32_t enabled;            // 0
  int32_t kind;               // 1
  QX_VECTOR position;         // 0
  QX_VECTOR direction;        // 0
  QX_RGBA color;              // 1, 1, 1, 1
  QX_VECTOR target;           // 0
  QX_ANGLE angles[3];         // 0
  int32_t order;              // 0
  float intensity;            // 1
  float start, end;           // 0, 0 (fall-off)
  QX_RGBA diffuse;            // 1, 1, 1, 1
  QX_RGBA specular;           // 0
  QX_RGBA ambient;            // 0
  QX_VECTOR viewPosition;     // computed by qxLightsUpdate
  QX_VECTOR viewDirection;    // computed by qxLightsUpdate
  float endCopy;              // 0
  float spotExponent;         // 1
  float attenuation[3];       // constant 1, linear 0, quadratic 0
  float innerRadians;         // 0
  float outerRadians;         // 0
};

// One selected light as the shader constants take it.
struct QX_LIGHT_PARAMS {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];
  float halfVector[4];  // never written by the selection
  float spotDirection[4];
  float spotExponent;
  float spotCutoff;     // outer angle in degrees
  float spotCosCutoff;
  float constantAttenuation;
  float linearAttenuation;
  float quadraticAttenuation;
};
static_assert(sizeof(QX_LIGHT_PARAMS) == 120);

// Results of qxLightsUpdate. params holds the directional lights first, then
// the point lights, then the spot lights; the point and spot arrays follow
// their own selection order.
struct QX_LIGHT_SELECTION {
  int32_t directionalCount;
  int32_t pointCount;
  int32_t spotCount;
  QX_LIGHT_PARAMS params[kQxLightSlots];
  float pointEnd[kQxLightsPerGroup];
  float pointScale[kQxLightsPerGroup];
  float spotEnd[kQxLightsPerGroup];
  float spotScale[kQxLightsPerGroup];
  float spotConeScale[kQxLightsPerGroup];
};

// Every slot and the global ambient colour to their reset values.
void qxLightsReset();
// Slot numbers from 8 up are ignored by every slot function below.
void qxLightEnable(int slot, int on);
// Loads a slot from a light record of the given kind; a kind outside
// 1, 2, 4, 8, 16, 32 changes only the slot's kind.
void qxLightSet(int slot, const QX_LIGHT* light, int kind);
void qxLightSetColor(int slot, float r, float g, float b);
// Fall-off range; also sets the attenuation to (1, 0, 1/start^2), or
// (1, 0, 1e12) for a start at or below 1e-12.
void qxLightSetRange(int slot, float start, float end);
void qxLightSetDiffuseColor(int slot, float r, float g, float b, float a);
// Global ambient light (red, green, blue).
void qxSetAmbientLight(float r, float g, float b);
// The matrix that brings light positions and directions into view space.
void qxSetLightViewMatrix(const QX_MATRIX* m);
// Selects the lights of the pass and computes their view-space records.
void qxLightsUpdate();

// Read access for the shader system and the tests.
const QX_LIGHT_SLOT* qxLightSlot(int slot);  // null from 8 up
const QX_RGBA* qxGetAmbientLight();
const QX_LIGHT_SELECTION* qxLightSelection();

// Light record builders.
void qxLightParallelInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                         const QX_VECTOR* direction);
void qxLightPointInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                      const QX_VECTOR* position, float start, float end);
void qxLightSpotInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                     const QX_VECTOR* position, const QX_VECTOR* target, QX_ANGLE inner,
                     QX_ANGLE outer, float start, float end);
// Kind 8. Note the argument order: a is stored as the outer angle and b as
// the inner one; callers rely on it.
void qxLightSpotAnglesInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                           const QX_VECTOR* position, int order, const QX_ANGLE* angles,
                           QX_ANGLE a, QX_ANGLE b, float start, float end);
