#include "ui/dmFrame.h"

#include <cmath>

#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "ui/dmLayout.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xffffffffu;

DM_FRAME_VERTEX vertex(float x, float y, float u, float v) {
  return DM_FRAME_VERTEX{x, y, kDmFrameDepth, kOpaqueWhite, u, v};
}

// One piece of the tiled frame: (left, top), (left, bottom), (right, top),
// (right, bottom), u and v running from their first to their second value.
struct Piece {
  float x0, x1, y0, y1, u0, u1, v0, v1;
};

void drawGroup(QX_TEXLIST* texList, int index, uint32_t clampU, uint32_t clampV, const Piece* pieces, int count) {
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  if (be.primSetTexture) be.primSetTexture(texList, index);
  if (be.primSetTextureMode) be.primSetTextureMode(0, 0, clampU, clampV);
  if (be.prim3DBegin) be.prim3DBegin(4, 1, 0, 0);
  for (int i = 0; i < count; ++i) {
    const Piece& p = pieces[i];
    DM_FRAME_VERTEX v[4] = {vertex(p.x0, p.y0, p.u0, p.v0), vertex(p.x0, p.y1, p.u0, p.v1),
                            vertex(p.x1, p.y0, p.u1, p.v0), vertex(p.x1, p.y1, p.u1, p.v1)};
    dmLayoutPillarbox(4, kDmPillarCentre, v);
    if (be.prim3DDraw) be.prim3DDraw(1, v, 4);
  }
  if (be.primEnd) be.primEnd();
}

}  // namespace

void dmFrameDrawMirrored(uint32_t key, QX_TEXLIST* texList, float x, float y, float w, float h, float depth) {
  const float l = x - w / 2, r = x + w / 2, t = y - h / 2, b = y + h / 2;
  const float border = kDmFrameBorder;

  KY_PRIM_BATCH batch;
  dmLayoutQuadBatch(&batch, texList, 0, 8, depth);

  // Rows of the three strips (top, middle, bottom): upper y, lower y and
  // their v. The texture's last row stretches down the sides and over the
  // centre; the bottom strip mirrors it back.
  struct Strip {
    float upperY, lowerY, upperV, lowerV;
  };
  const Strip strips[3] = {{t - border, t, 0, 1}, {t, b, 1, 1}, {b, b + border, 1, 0}};
  const float columnX[4] = {l - border, l, r, r + border};
  const float columnU[4] = {0, 1, 1, 0};
  for (const Strip& s : strips) {
    auto* v = static_cast<DM_FRAME_VERTEX*>(kyDrawAlloc(8 * sizeof(DM_FRAME_VERTEX)));
    if (!v) return;
    for (int c = 0; c < 4; ++c) {
      v[2 * c] = vertex(columnX[c], s.upperY, columnU[c], s.upperV);
      v[2 * c + 1] = vertex(columnX[c], s.lowerY, columnU[c], s.lowerV);
    }
    dmLayoutPillarbox(8, kDmPillarCentre, v);
    batch.vertices = v;
    kyDrawPushMatrixBlock(key, &batch);
  }
}

void dmFrameRoundSize(float* w, float* h) {
  for (float* s : {w, h}) {
    const float whole = std::ceil(*s);
    *s = std::ceil(whole / 8.0f) * 8.0f;
  }
}

void dmFrameDrawTiled(QX_TEXLIST* texList, int first, float x, float y, float w, float h) {
  dmFrameRoundSize(&w, &h);
  const float l = x - w / 2, r = x + w / 2, t = y - h / 2, b = y + h / 2;
  const float border = kDmFrameBorder;
  // The edges and the centre repeat every 8 pixels, centred on the frame's
  // centre (u and v 0 there).
  const float uw = w / 16, vh = h / 16;

  dmLayout2DStateBegin(false);
  dmLayout2DAlphaBlend();

  const Piece corners[4] = {
      {l - border, l, t - border, t, 0, 1, 0, 1},  // top left
      {r, r + border, t - border, t, 1, 0, 0, 1},  // top right
      {l - border, l, b, b + border, 0, 1, 1, 0},  // bottom left
      {r, r + border, b, b + border, 1, 0, 1, 0},  // bottom right
  };
  const Piece horizontal[2] = {
      {l, r, t - border, t, -uw, uw, 0, 1},  // top
      {l, r, b, b + border, -uw, uw, 1, 0},  // bottom
  };
  const Piece vertical[2] = {
      {l - border, l, t, b, 0, 1, -vh, vh},  // left
      {r, r + border, t, b, 1, 0, -vh, vh},  // right
  };
  const Piece centre = {l, r, t, b, -uw, uw, -vh, vh};
  drawGroup(texList, first, 1, 1, corners, 4);
  drawGroup(texList, first + 1, 0, 1, horizontal, 2);
  drawGroup(texList, first + 2, 1, 0, vertical, 2);
  drawGroup(texList, first + 3, 0, 0, &centre, 1);

  kyRenderStatePop();
}
