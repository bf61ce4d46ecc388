// Linear fog of the permutation shaders: one library-wide fog state and the
// current values the next draws send (u_Fog). No fixed-function fog is set.
#pragma once

// Fog switch; the material set-up and the primitive drawer decide per draw
// whether it applies (qxFogApply).
void qxFogEnable(int on);
int qxFogIsEnabled();

// Red, green and blue of the fog colour (0..1); alpha stays as it is (1).
void qxFogSetColor(float r, float g, float b);
// The four colour floats r, g, b, a.
const float* qxFogGetColor();

// Linear fog from start to end; scale = 1 / (end - start). end must differ
// from start (the callers' limit). The current values change only at the
// next qxFogApply.
void qxFogSetRange(float start, float end);

// on != 0: the current values become the fog state's. Off: density 0 and a
// start at the screen's far distance, so the fog never reaches a drawn point.
void qxFogApply(int on);

// The current values sent to the shaders.
float qxFogGetStart();
float qxFogGetEnd();
float qxFogGetDensity();
float qxFogGetScale();

// Back to the values at start-up (tests and a fresh library).
void qxFogReset();
