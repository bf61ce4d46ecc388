/*
 * Keeps one global fog record with two value sets. qxFogSetRange writes the stored set; qxFogApply
 * copies it, or an off set, into the current one that the range getters read. The enabled switch
 * is only stored and returned, so the argument of qxFogApply decides.
 */
#include "graphics/qxFog.h"

#include "graphics/qxDevice.h"

namespace {

struct FogValues {
  float density;
  float start;
  float end;
  float scale;
};

struct FogState {
  int enabled;
  float color[4];
  FogValues set;      // what qxFogSetRange stored
  FogValues current;  // what the shaders get
};

constexpr FogState kInitialFog = {0, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},
                                  {1.0f, 0.0f, 1.0f, 1.0f}};

// Render thread only (the setters run inside draw executors).
FogState fog = kInitialFog;

}  // namespace

void qxFogEnable(int on) { fog.enabled = on; }
int qxFogIsEnabled() { return fog.enabled; }

void qxFogSetColor(float r, float g, float b) {
  fog.color[0] = r;
  fog.color[1] = g;
  fog.color[2] = b;
}
const float* qxFogGetColor() { return fog.color; }

void qxFogSetRange(float start, float end) {
  fog.set.start = start;
  fog.set.end = end;
  // Start 10 and end 60 give 0.02. The stored density stays at its initial 1.
  fog.set.scale = 1.0f / (end - start);
}

void qxFogApply(int on) {
  if (on) {
    fog.current = fog.set;
    return;
  }
  const float farZ = qxGetScreen().farZ;
  // The stored set is untouched, so a later qxFogApply(1) brings the range back.
  fog.current = {0.0f, farZ, farZ + 1.0f, 1.0f};
}

float qxFogGetStart() { return fog.current.start; }
float qxFogGetEnd() { return fog.current.end; }
float qxFogGetDensity() { return fog.current.density; }
float qxFogGetScale() { return fog.current.scale; }

void qxFogReset() { fog = kInitialFog; }
