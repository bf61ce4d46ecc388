/*
 * Does the arithmetic of the tiled campaign water on plain values, without touching the device.
 * gmWaterMeshStep advances the record each frame, and gmWaterSnapshot copies it for the render
 * thread. The tile and corner functions then turn camera, scale and water line into positions.
 */
#include "game/manager/scenery/gmWaterMesh.h"

#include <cmath>

#include "graphics/qxMath.h"

void gmWaterMeshInit(GM_WATER_MESH* m) {
  *m = GM_WATER_MESH{};
  m->scale = 1.0f;
  m->factor[0] = m->factor[1] = 1.0f;
  // The casts cut fractions: 165.75 becomes 165 and 191.25 becomes 191, giving 0xFFA5FFBF.
  const uint32_t r = uint32_t(0.65f * 255.0f), g = 255u, b = uint32_t(0.75f * 255.0f);
  m->color = 0xFF000000u | r << 16 | g << 8 | b;
}

float gmWaterFrac(float x) {
  if (x < 0.0f) {
    const float y = -x;
    return 1.0f - (y - std::floor(y));
  }
  return x - std::floor(x);
}

int gmWaterMeshStep(GM_WATER_MESH* m, float step, float camX, float camY, int16_t screenH, uint16_t level) {
  float f = -float(level) - camY;
  const float h = float(screenH);
  m->visible = 0;
  m->covered = 0;
  // For a screen height of 720, f below -392 draws nothing and f above 576 is held at 576 as
  // covered.
  if (f < float(-(screenH / 2) - 32)) return 0;
  if (f > 0.8f * h) {
    f = 0.8f * h;
    m->covered = 1;
  }
  m->camX = camX;
  m->camY = camY;
  m->f = f;
  m->scroll[0] = gmWaterFrac(m->scroll[0] + 0.001f * step);
  m->scroll[1] = gmWaterFrac(m->scroll[1] - 0.001f * step);
  m->quadU = gmWaterFrac(camX * m->factor[0] * 0.006666667f / 1.15f + m->scroll[0]);
  m->quadV = m->scroll[1];
  m->frame[0] += step;
  m->frame[1] += step;
  m->visible = 1;
  return 1;
}

void gmWaterTiles(float camX, float scale, float out[2]) {
  const float t = kGmWaterTileWidth * scale;
  // At camX 1000 and scale 1, floor(3.07) x 280 puts the tiles at 840 and 1120.
  const float x0 = t != 0.0f ? std::floor(camX / t - 0.5f) * t : 0.0f;
  out[0] = x0;
  out[1] = x0 + t;
}

void gmWaterSnapshot(const GM_WATER_MESH* m, GM_WATER_SNAPSHOT* out) {
  *out = GM_WATER_SNAPSHOT{{m->frame[0], m->frame[1]}, m->quadU, m->quadV, m->scale, m->camX, m->camY, m->f,
                           {m->factor[0], m->factor[1]}, m->roll, m->color};
}

void gmWaterSurfaceCorners(float out[4][2], float w, float h, float c, uint16_t roll) {
  const float line = c * h * 0.5f;
  // Offsets are from the screen centre with y up. At width 1280 each side reaches 96 pixels past
  // the edge, leaving a margin for roll.
  const float rel[4][2] = {{-0.575f * w, line}, {0.575f * w, line}, {-0.575f * w, line - 1.15f * w},
                           {0.575f * w, line - 1.15f * w}};
  float s, co;
  qxSinCosAngle(QX_ANGLE(roll), &s, &co);
  for (int i = 0; i < 4; ++i) {
    const float x = rel[i][0] * co - rel[i][1] * s;
    const float y = rel[i][0] * s + rel[i][1] * co;
    out[i][0] = w * 0.5f + x;
    out[i][1] = h * 0.5f - y;
  }
}
