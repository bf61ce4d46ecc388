/*
 * Holds light slots filled through setters and turns the enabled ones into view-space records.
 * qxLightSet copies a QX_LIGHT into a slot by kind, using the narrower setters for range,
 * attenuation, angles and cone. qxLightsUpdate sorts enabled slots into three groups and has
 * buildRecord compute a record for each chosen one. The selection is a snapshot: changes to slots
 * or the view matrix show only after the next qxLightsUpdate. qxLightsReset restores slots and
 * ambient colour but leaves the view matrix and the selection alone.
 */
#include "graphics/qxLight.h"

#include <cstring>

namespace {
// Declared ahead because qxLightSet calls these helpers before their definitions.
void qxLightSetAngles(int slot, int order, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az);
void qxLightSetAttenuation(int slot, float constant, float linear, float quadratic);
// Cone angles (stored in radians) and spot exponent.
void qxLightSetSpotAngles(int slot, QX_ANGLE inner, QX_ANGLE outer, float exponent);

// Render thread only: the slots live for the whole run, a light for one pass.
QX_LIGHT_SLOT slots[kQxLightSlots];
QX_RGBA ambientLight;
QX_MATRIX lightView = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
QX_LIGHT_SELECTION selection;

constexpr float kDegreesPerRadian = 57.29578f;
// Ranges at or below this count as empty, and kHuge then replaces their reciprocal, so nothing
// divides by zero.
constexpr float kTiny = 1.0e-12f;
constexpr float kHuge = 1.0e12f;

// Negative and too large numbers both give null, on which the setters return without a change.
QX_LIGHT_SLOT* slotAt(int slot) {
  return slot >= 0 && slot < kQxLightSlots ? &slots[slot] : nullptr;
}

float angleToRadians(QX_ANGLE a) { return static_cast<float>(a * kQxAngleToRadians); }
QX_ANGLE radiansToAngle(float r) { return static_cast<QX_ANGLE>(r * kQxRadiansToAngle); }

// Must list the same kinds as groupOf: qxLightSet loads only these, and qxLightsUpdate passes over
// a kind without a group.
bool isListedKind(int kind) {
  switch (kind) {
    case QX_LIGHT_PARALLEL:
    case QX_LIGHT_POINT:
    case QX_LIGHT_SPOT_TARGET:
    case QX_LIGHT_SPOT_ANGLES:
    case QX_LIGHT_DIR_TARGET:
    case QX_LIGHT_DIR_ANGLES:
      return true;
    default:
      return false;
  }
}

// The values index taken and count in qxLightsUpdate and fix the order of the records, so they
// must run from 0 without gaps.
enum Group { kNone = -1, kDirectional = 0, kPoint = 1, kSpot = 2 };

Group groupOf(int kind) {
  switch (kind) {
    case QX_LIGHT_PARALLEL:
    case QX_LIGHT_DIR_TARGET:
    case QX_LIGHT_DIR_ANGLES:
      return kDirectional;
    case QX_LIGHT_POINT:
      return kPoint;
    case QX_LIGHT_SPOT_TARGET:
    case QX_LIGHT_SPOT_ANGLES:
      return kSpot;
    default:
      return kNone;
  }
}

// An order outside the three known ones is taken as XYZ, so such a light
// still has a defined direction.
void rotationOf(QX_MATRIX* m, int order, const QX_ANGLE* a) {
  switch (order) {
    case QX_ROT_XZY:
      qxMatrixRotationXZY(m, a[0], a[1], a[2]);
      break;
    case QX_ROT_ZXY:
      qxMatrixRotationZXY(m, a[0], a[1], a[2]);
      break;
    default:
      qxMatrixRotationXYZ(m, a[0], a[1], a[2]);
      break;
  }
}

void setColor4(float* dst, const QX_RGBA& c) {
  dst[0] = c.r;
  dst[1] = c.g;
  dst[2] = c.b;
  dst[3] = c.a;
}

// Scaled by the intensity in red, green and blue unless it is exactly 1.
void setScaledColor(float* dst, const QX_RGBA& c, float intensity) {
  setColor4(dst, c);
  // Nothing is clamped: (0.5, 1, 0.2, 1) at intensity 2 becomes (1, 2, 0.4, 1).
  if (intensity != 1.0f) {
    dst[0] *= intensity;
    dst[1] *= intensity;
    dst[2] *= intensity;
  }
}

// Brings one selected slot into view space and fills its record.
void buildRecord(QX_LIGHT_SLOT& s, QX_LIGHT_PARAMS& p) {
  switch (s.kind) {
    case QX_LIGHT_PARALLEL:
      // This direction comes from the caller at any length, so it is normalised after the
      // transform.
      qxVecTransformNormal(&s.viewDirection, &lightView, &s.direction);
      qxVecNormalize(&s.viewDirection, &s.viewDirection);
      break;
    case QX_LIGHT_SPOT_TARGET:
    case QX_LIGHT_DIR_TARGET: {
      QX_VECTOR d;
      // Points from the light to its target. Normalising comes before the view transform, so
      // viewDirection has unit length only while lightView does not scale.
      qxVecSub(&d, &s.target, &s.position);
      qxVecNormalize(&s.direction, &d);
      qxVecTransformNormal(&s.viewDirection, &lightView, &s.direction);
      break;
    }
    case QX_LIGHT_SPOT_ANGLES:
    case QX_LIGHT_DIR_ANGLES: {
      QX_MATRIX r;
      rotationOf(&r, s.order, s.angles);
      // Zero angles aim the light along -z; the rotation turns that axis. The slot's direction is
      // rewritten from the angles at each update.
      const QX_VECTOR down = {0.0f, 0.0f, -1.0f};
      qxVecTransformNormal(&s.direction, &r, &down);
      qxVecTransformNormal(&s.viewDirection, &lightView, &s.direction);
      break;
    }
    default:
      break;
  }
  const Group group = groupOf(s.kind);
  if (group != kDirectional) qxVecTransform(&s.viewPosition, &lightView, &s.position);

  setScaledColor(p.ambient, s.ambient, s.intensity);
  setScaledColor(p.diffuse, s.diffuse, s.intensity);
  setScaledColor(p.specular, s.specular, s.intensity);
  // A directional record stores the reversed direction, pointing towards the light: light
  // travelling along (0, 0, -1) in view space gives (0, 0, 1).
  if (group == kDirectional) {
    p.position[0] = -s.viewDirection.x;
    p.position[1] = -s.viewDirection.y;
    p.position[2] = -s.viewDirection.z;
  } else {
    p.position[0] = s.viewPosition.x;
    p.position[1] = s.viewPosition.y;
    p.position[2] = s.viewPosition.z;
  }
  p.position[3] = 0.0f;
  p.spotDirection[0] = s.viewDirection.x;
  p.spotDirection[1] = s.viewDirection.y;
  p.spotDirection[2] = s.viewDirection.z;
  // The spare fourth component carries the end of the fall-off range.
  p.spotDirection[3] = s.endCopy;
  p.spotExponent = s.spotExponent;
  p.spotCutoff = s.outerRadians * kDegreesPerRadian;
  p.spotCosCutoff = qxCosAngle(radiansToAngle(s.outerRadians));
  p.constantAttenuation = s.attenuation[0];
  p.linearAttenuation = s.attenuation[1];
  p.quadraticAttenuation = s.attenuation[2];
}

float falloffScale(const QX_LIGHT_SLOT& s) {
  // Start 10 and end 30 give 0.05; an empty or reversed range gives 1e12.
  const float range = s.end - s.start;
  return range > kTiny ? 1.0f / range : kHuge;
}

// 1 / (cos outer - cos inner). A wider outer cone makes the difference
// negative; equal (or crossed) cones would divide by zero or flip the sign,
// so they get the same -1e12 limit as a nearly closed cone.
float coneScale(const QX_LIGHT_SLOT& s) {
  // Inner 30 and outer 60 degrees give 0.5 - 0.866 = -0.366, so the scale is about -2.73.
  const float diff = qxCosAngle(radiansToAngle(s.outerRadians)) -
                     qxCosAngle(radiansToAngle(s.innerRadians));
  return diff < -kTiny ? 1.0f / diff : -kHuge;
}

}  // namespace

void qxLightsReset() {
  const QX_RGBA white = {1.0f, 1.0f, 1.0f, 1.0f};
  for (QX_LIGHT_SLOT& s : slots) {
    // Clears everything first, including enabled, so a light must be enabled again after a reset.
    // The lines below set only the values that are not zero.
    s = QX_LIGHT_SLOT{};
    s.kind = QX_LIGHT_PARALLEL;
    s.color = white;
    s.intensity = 1.0f;
    s.diffuse = white;
    s.spotExponent = 1.0f;
    s.attenuation[0] = 1.0f;
  }
  ambientLight = QX_RGBA{};
}

void qxLightEnable(int slot, int on) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) s->enabled = on;
}

// Leaves the enabled flag alone, so loading a slot does not switch it on. Fields the kind does not
// use keep their earlier values; a parallel light, for instance, keeps the slot's old range and
// attenuation.
void qxLightSet(int slot, const QX_LIGHT* light, int kind) {
  QX_LIGHT_SLOT* s = slotAt(slot);
  if (!s) return;
  // Stored even for an unlisted kind, which takes the slot out of the selection while it stays
  // enabled. The light record is not read in that case.
  s->kind = kind;
  if (!isListedKind(kind)) return;
  const QX_LIGHT& l = *light;
  if (kind == QX_LIGHT_PARALLEL)
    s->direction = l.vec;
  else
    s->position = l.vec;
  // Each case must read the union member of its own kind, since the members lay out their fields
  // differently.
  switch (kind) {
    case QX_LIGHT_SPOT_TARGET:
      s->target = l.spot.target;
      break;
    case QX_LIGHT_DIR_TARGET:
      s->target = l.dirTarget.target;
      break;
    case QX_LIGHT_SPOT_ANGLES:
      qxLightSetAngles(slot, l.spotAngles.order, l.spotAngles.angles[0], l.spotAngles.angles[1],
                       l.spotAngles.angles[2]);
      break;
    case QX_LIGHT_DIR_ANGLES:
      qxLightSetAngles(slot, l.dirAngles.order, l.dirAngles.angles[0], l.dirAngles.angles[1],
                       l.dirAngles.angles[2]);
      break;
    default:
      break;
  }
  s->color = l.color;
  s->intensity = l.intensity;
  switch (kind) {
    case QX_LIGHT_POINT:
      // The range setter also writes the attenuation, so it must run first; in the other order
      // these constants would be lost. The spot cases depend on the same order.
      qxLightSetRange(slot, l.point.start, l.point.end);
      qxLightSetAttenuation(slot, 1.0f, 0.020833f, 0.000868f);
      break;
    case QX_LIGHT_SPOT_TARGET:
      qxLightSetRange(slot, l.spot.start, l.spot.end);
      qxLightSetAttenuation(slot, 1.0f, 0.1137f, 0.001f);
      qxLightSetSpotAngles(slot, l.spot.inner, l.spot.outer, 1.0f);
      break;
    case QX_LIGHT_SPOT_ANGLES:
      qxLightSetRange(slot, l.spotAngles.start, l.spotAngles.end);
      qxLightSetAttenuation(slot, 1.0f, 0.1137f, 0.001f);
      qxLightSetSpotAngles(slot, l.spotAngles.inner, l.spotAngles.outer, 1.0f);
      break;
    // No attenuation call follows for the two aimed directional kinds, so they keep what
    // qxLightSetRange derives from start.
    case QX_LIGHT_DIR_TARGET:
      qxLightSetRange(slot, l.dirTarget.start, l.dirTarget.end);
      break;
    case QX_LIGHT_DIR_ANGLES:
      qxLightSetRange(slot, l.dirAngles.start, l.dirAngles.end);
      break;
    default:
      break;
  }
  // Overwrites the diffuse colour, so qxLightSetDiffuseColor has an effect only when called after
  // qxLightSet.
  s->diffuse = l.color;
  s->specular = l.color;
  s->ambient = QX_RGBA{};
}

void qxLightSetColor(int slot, float r, float g, float b) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) {
    s->color.r = r;
    s->color.g = g;
    s->color.b = b;
  }
}

namespace {
void qxLightSetAngles(int slot, int order, QX_ANGLE ax, QX_ANGLE ay, QX_ANGLE az) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) {
    s->order = order;
    s->angles[0] = ax;
    s->angles[1] = ay;
    s->angles[2] = az;
  }
}
}  // namespace

void qxLightSetRange(int slot, float start, float end) {
  QX_LIGHT_SLOT* s = slotAt(slot);
  if (!s) return;
  s->start = start;
  s->end = end;
  s->endCopy = end;
  s->attenuation[0] = 1.0f;
  s->attenuation[1] = 0.0f;
  // A start of 2 gives 0.25. Negative starts take the same branch as zero.
  s->attenuation[2] = start <= kTiny ? kHuge : 1.0f / (start * start);
}

namespace {
void qxLightSetAttenuation(int slot, float constant, float linear, float quadratic) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) {
    s->attenuation[0] = constant;
    s->attenuation[1] = linear;
    s->attenuation[2] = quadratic;
  }
}

void qxLightSetSpotAngles(int slot, QX_ANGLE inner, QX_ANGLE outer, float exponent) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) {
    s->innerRadians = angleToRadians(inner);
    s->outerRadians = angleToRadians(outer);
    s->spotExponent = exponent;
  }
}
}  // namespace

void qxLightSetDiffuseColor(int slot, float r, float g, float b, float a) {
  if (QX_LIGHT_SLOT* s = slotAt(slot)) s->diffuse = {r, g, b, a};
}

void qxSetAmbientLight(float r, float g, float b) {
  ambientLight.r = r;
  ambientLight.g = g;
  ambientLight.b = b;
}

// Copies the matrix, so the caller may change its own afterwards.
void qxSetLightViewMatrix(const QX_MATRIX* m) { lightView = *m; }

void qxLightsUpdate() {
  int taken[3][kQxLightsPerGroup];
  int count[3] = {0, 0, 0};
  for (int i = 0; i < kQxLightSlots; ++i) {
    if (!slots[i].enabled) continue;
    const Group g = groupOf(slots[i].kind);
    // Slots are scanned upwards, so the lowest numbers win and a group's fifth enabled light is
    // dropped.
    if (g == kNone || count[g] >= kQxLightsPerGroup) continue;
    taken[g][count[g]++] = i;
  }
  selection.directionalCount = count[kDirectional];
  selection.pointCount = count[kPoint];
  selection.spotCount = count[kSpot];

  // Runs on across the groups while k restarts in each. With slots 0 point, 1 parallel, 2 spot and
  // 3 point enabled, params comes from slots 1, 0, 3, 2, and slot 3 uses pointEnd[1]. Each slot is
  // taken at most once, so out stays below kQxLightSlots.
  int out = 0;
  for (int g = kDirectional; g <= kSpot; ++g) {
    for (int k = 0; k < count[g]; ++k, ++out) {
      QX_LIGHT_SLOT& s = slots[taken[g][k]];
      buildRecord(s, selection.params[out]);
      if (g == kPoint) {
        selection.pointEnd[k] = s.end;
        selection.pointScale[k] = falloffScale(s);
      } else if (g == kSpot) {
        selection.spotEnd[k] = s.end;
        selection.spotScale[k] = falloffScale(s);
        selection.spotConeScale[k] = coneScale(s);
      }
    }
  }
}

const QX_LIGHT_SLOT* qxLightSlot(int slot) { return slotAt(slot); }
const QX_RGBA* qxGetAmbientLight() { return &ambientLight; }
// Points at the one shared selection, whose contents change with the next qxLightsUpdate.
const QX_LIGHT_SELECTION* qxLightSelection() { return &selection; }

// The builders copy values into the caller's record and do not note the kind there, so the caller
// must pass the matching kind to qxLightSet.
void qxLightParallelInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                         const QX_VECTOR* direction) {
  light->color = *color;
  light->intensity = intensity;
  light->vec = *direction;
}

void qxLightPointInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                      const QX_VECTOR* position, float start, float end) {
  light->color = *color;
  light->intensity = intensity;
  light->vec = *position;
  light->point.start = start;
  light->point.end = end;
}

void qxLightSpotInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                     const QX_VECTOR* position, const QX_VECTOR* target, QX_ANGLE inner,
                     QX_ANGLE outer, float start, float end) {
  light->color = *color;
  light->intensity = intensity;
  light->vec = *position;
  light->spot.target = *target;
  light->spot.inner = inner;
  light->spot.outer = outer;
  light->spot.start = start;
  light->spot.end = end;
}

void qxLightSpotAnglesInit(QX_LIGHT* light, const QX_RGBA* color, float intensity,
                           const QX_VECTOR* position, int order, const QX_ANGLE* angles,
                           QX_ANGLE a, QX_ANGLE b, float start, float end) {
  light->color = *color;
  light->intensity = intensity;
  light->vec = *position;
  // Fills the spotAngles member, so the record fits only QX_LIGHT_SPOT_ANGLES.
  light->spotAngles.order = order;
  light->spotAngles.angles[0] = angles[0];
  light->spotAngles.angles[1] = angles[1];
  light->spotAngles.angles[2] = angles[2];
  light->spotAngles.outer = a;
  light->spotAngles.inner = b;
  light->spotAngles.start = start;
  light->spotAngles.end = end;
}
