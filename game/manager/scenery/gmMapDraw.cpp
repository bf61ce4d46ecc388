/*
 * Steps the animations of the map's piece models, then draws the map around the camera. gmMapMain
 * is the frame's entry: it draws parallax layer 0, the main grid, the back grid and then the
 * remaining layers, and gmMapDrawLayer turns a camera position into a range of cells for drawRun,
 * which finds the pieces there and hands them to drawPiece. The draw key, the playfield flag and
 * the capture word are passed through globals, so they must be set before a layer is drawn. Grids
 * are views into the archive bytes, parsed again for each frame.
 */
#include "game/manager/scenery/gmMapDraw.h"

#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreenCopy.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/manager/effects/gmScreenBind.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxMath.h"
#include "graphics/qxShaderSelect.h"
#include "platform/plDeviceEnums.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"

// Stamped on the models and on the screen-copy bind callback by drawPiece, so it has to be set
// before gmMapDrawLayer is called.
int32_t gmMapDrawKey;
// Nonzero while a playfield grid is drawn in stages below 28; gmMapWaterPieceVisible refuses the
// water pass when it is 0.
int32_t gmMapPlayfieldLayer;
// gmMapMain clamps this value itself, not a copy, to the frame range of the piece it is applied
// to.
float gmMapSharedFrame;
// Optional; called before a piece is drawn, with its final matrix and flags, even when its model
// is not built.
GM_MAP_DRAW_OBSERVER gmMapDrawObserver;

namespace {

// An anchor lies -8 to 7 cells from a cell that refers to it, so a run of up to 21 cells along an
// axis (offsets 0..20, plus 7) stays inside the table. Pieces anchored outside it are not checked
// for repeats.
constexpr int32_t kDrawOnce = 36;       // the drawn-once table covers offsets -8..27
constexpr int32_t kDrawOnceLow = 8;
constexpr uint32_t kDrawDisp = 0x00D13100;
constexpr uint32_t kDrawDispFogged = 0x08D13100;
constexpr uint32_t kDrawMirrorA = 0x20;
constexpr uint32_t kDrawWaterB = 0x0C000028;
constexpr uint32_t kDrawSharedFrameKey = 7;
// The status bit a gimmick sets while it moves the back grid to the
// playfield's movable group.
constexpr uint32_t kDrawBackGridMoved = 0x20000000;
// Camera index by parallax layer, then the extra columns and rows of the layer's window.
constexpr int32_t kLayerCamera[5] = {2, 0, 3, 4, 5};
constexpr int32_t kLayerExtra[5][2] = {{0, 0}, {0, 0}, {2, 2}, {2, 2}, {7, 4}};

// Indexed by row, then column, of the anchor cell relative to the run's first cell; 0xFFFF marks
// an anchor not drawn yet. Valid for one drawRun call.
uint16_t drawOnce[kDrawOnce][kDrawOnce];
// This frame's screen-copy drawn word, in the frame's draw data: the pieces
// set it while the frame is recorded and the render thread reads it when it
// draws that frame, so no frame reads a word another frame is writing.
int32_t* drawCaptureWord;

// A reference holds the piece number in bits 0..11, the turn in bits 12..13 and the x and y
// mirrors in bits 14 and 15. It is put together from bytes, low byte first, so the data needs no
// alignment. The caller must have checked the cell.
uint16_t drawRef(const GM_MAP_GRID& g, int32_t col, int32_t row) {
  const uint8_t* p = g.refs + 2 * (size_t(row) * size_t(g.w) + size_t(col));
  return uint16_t(p[0] | (p[1] << 8));
}

// Sign-extends a four-bit offset: 7 stays 7, 8 becomes -8 and 15 becomes -1.
int32_t drawNibble(uint32_t v) {
  return (v & 8) ? int32_t(v & 15) - 16 : int32_t(v & 15);
}

bool drawInside(const GM_MAP_GRID& g, int32_t col, int32_t row) {
  return col >= 0 && row >= 0 && col < g.w && row < g.h;
}

// The piece of a cell and its anchor position; 0 for none.
uint16_t drawPieceAt(const GM_MAP_GRID& g, int32_t col, int32_t row, int32_t* pc, int32_t* pr) {
  *pc = col;
  *pr = row;
  // A cell with a piece number is its own anchor. Otherwise its anchor byte gives the way to the
  // anchor cell, column in the low nibble and row in the high one: 0x1F means one column left and
  // one row down.
  uint16_t ref = drawRef(g, col, row);
  if (ref & 0xFFF) return ref;
  const uint8_t a = gmMapAnchorAt(g, col, row);
  if (!a) return 0;
  *pc = col + drawNibble(a);
  *pr = row + drawNibble(a >> 4);
  // The offset can lead off the grid, and drawRef does no check of its own.
  if (!drawInside(g, *pc, *pr)) return 0;
  ref = drawRef(g, *pc, *pr);
  return (ref & 0xFFF) ? ref : 0;
}

// Whether the main grid hides piece p anchored at (ac, ar) of a grid of
// width w at cell (col, row).
bool drawHidden(const GM_MAP_GRID& main, int32_t w, int32_t col, int32_t row, int32_t p, int32_t ac, int32_t ar,
                int32_t mode) {
  // 64-bit, since row times width can pass the 32-bit range with 16-bit grid sizes.
  const int64_t k = int64_t(row) * w + col;
  if (k < 0 || k >= int64_t(main.w) * main.h) return false;
  const uint8_t* rp = main.refs + 2 * k;
  int32_t q = (rp[0] | (rp[1] << 8)) & 0xFFF;
  int32_t bc = col;
  int32_t br = row;
  // The main cell is empty, so look for a larger piece covering it, as drawPieceAt does.
  if (!q) {
    const uint8_t a = k < int64_t(main.aw) * main.ah && main.anchors ? main.anchors[k] : 0;
    if (!a) return false;
    bc = col + drawNibble(a);
    br = row + drawNibble(a >> 4);
    const int64_t kb = int64_t(br) * w + bc;
    if (kb < 0 || kb >= int64_t(main.w) * main.h) return false;
    q = (main.refs[2 * kb] | (main.refs[2 * kb + 1] << 8)) & 0xFFF;
  }
  // Pieces must share an anchor cell for one to hide the other; a mere overlap hides nothing.
  // drawRun asks again for the piece's other cells, so it is still drawn whole if one of them is
  // not hidden.
  if (ac != bc || ar != br) return false;
  switch (mode) {
    case kGmMapOccludeSame: return q == p;
    case kGmMapOccludeAny: return gmMapPieceIn(kGmSetOccluder, q) || gmMapPieceIn(kGmSetBackOccluder, q);
    default: return gmMapPieceIn(kGmSetOccluder, q);
  }
}

// Binds the screen copy to global texture slot 0 (clamped, linear, no mips)
// and hands the projection's four rows, as stored, to user uniforms 0 to 3.
void drawCaptureBindRt(void*) { gmScreenCopyBind(); }

// The payload carries a pointer to the word, not its value, because this callback is queued before
// the pieces that may set the word. Without such a piece the copy is skipped.
void drawCaptureRt(void* payload) {
  int32_t* word = payload ? *static_cast<int32_t**>(payload) : nullptr;
  if (!word || !*word || !kyScreenCopy.made) return;
  const KY_RENDER_TARGET* copy = kyScreenCopyOther();
  if (copy->texture[0]) kyDrawSprite2D(copy, nullptr);
}

void drawPiece(uint16_t ref, int32_t col, int32_t row, float xOffset, float yOffset, float depth) {
  const int32_t p = ref & 0xFFF;
  // The model is shared by all cells showing this piece, so the matrix, key and flags are set
  // again for each drawing and the changed flags are put back at the end.
  GM_MODEL* m = &gmMapPieces.models[p];
  // Turn and mirrored scale of the 16 references, made once with the
  // library's own matrices; each piece then only adds its place.
  static KY_MATRIX turnScale[16];
  static bool turnScaleMade = false;
  if (!turnScaleMade) {
    for (int32_t k = 0; k < 16; ++k) {
      KY_MATRIX r, sc;
      qxMatrixRotationZ(&r, QX_ANGLE((k & 3) * 0x4000));
      // 3.2 makes 20 model units one 64-unit cell.
      qxMatrixScaling(&sc, (k & 4) ? -3.2f : 3.2f, (k & 8) ? -3.2f : 3.2f, 3.2f);
      qxMatrixMultiply(&turnScale[k], &r, &sc);
    }
    turnScaleMade = true;
  }
  const bool mx = (ref & 0x4000) != 0;
  const bool my = (ref & 0x8000) != 0;
  float root[3] = {0, 0, 0};
  // The root node's own translation is taken out below, so it does not shift the piece within its
  // cell.
  if (m->modelObj && m->modelObj->nodeCount > 0 && m->modelObj->nodes) {
    const QX_NODE* n = m->modelObj->nodes.get();
    root[0] = n->translation[0];
    root[1] = n->translation[1];
    root[2] = n->translation[2];
  }
  // translate(cell) x turn x scale x translate(-root - (10, 10, 0))
  const KY_MATRIX& rs = turnScale[((ref >> 12) & 3) | (mx ? 4 : 0) | (my ? 8 : 0)];
  // Moves the middle of the 20-unit cell to the origin, so turns and mirrors happen about the
  // cell's centre.
  const float v[3] = {-root[0] - 10.0f, -root[1] - 10.0f, -root[2]};
  // The cell's centre, with rows running towards negative y: column 3, row 2 gives x 224 and y
  // -160 without offsets. Pieces of the nearer set come 32 units forward.
  const float t[3] = {(float(col) + 0.5f) * 64.0f + xOffset, (-float(row) - 0.5f) * 64.0f - yOffset,
                      gmMapPieceIn(kGmSetNearer, p) ? depth - 32.0f : depth};
  KY_MATRIX mat = rs;
  // Only the translation row differs from the prepared matrix: the cell's place plus the centring
  // offset taken through turn and scale.
  for (int32_t r = 0; r < 3; ++r) mat.m[12 + r] = t[r] + (rs.m[r] * v[0] + rs.m[4 + r] * v[1] + rs.m[8 + r] * v[2]);
  m->localMatrix = mat;
  m->drawKey = uint32_t(gmMapDrawKey);
  const uint32_t keptB = m->drawFlagsB;
  if (mx || my) m->drawFlagsA |= kDrawMirrorA;
  // The bind goes under the same draw key, ahead of the model that samples the copy, and the word
  // tells drawCaptureRt that the copy is needed this frame.
  if ((m->drawFlagsB & 0x04000010u) && gmMapPieces.screenCopy) {
    gmDrawPushCallback(0, drawCaptureBindRt, nullptr, uint32_t(gmMapDrawKey));
    if (drawCaptureWord) *drawCaptureWord = 1;
  }
  if ((m->drawFlagsB & kDrawWaterB) == kDrawWaterB) {
    if (gmMapWaterPieceVisible(m, &mat)) {
      m->nodeCb = gmMapWaterNodeCb;
      m->nodeCbArg = gmRippleViewDrawData();
    } else {
      // Without its water pass: no ripple target, not on the playfield, or
      // above the water and dry.
      m->drawFlagsB &= ~0x0C000000u;
      m->nodeCb = nullptr;
      m->nodeCbArg = nullptr;
    }
  }
  if (gmMapDrawObserver) gmMapDrawObserver(p, &mat, m->drawKey, m->drawFlagsA, m->drawFlagsB);
  const GM_VEC3 zero{0, 0, 0};
  const GM_VEC3 one{1, 1, 1};
  const uint16_t angles[3] = {0, 0, 0};
  uint32_t disp = gmMapPieceIn(kGmSetFogged, p) ? kDrawDispFogged : kDrawDisp;
  if (m->modelObj && (m->flags & kGmModelBuilt)) gmModelDraw(&zero, m, angles, &one, &disp);
  // Undoes the cleared water bits; otherwise the piece would lose its water pass in later cells
  // and frames too.
  m->drawFlagsB = keptB;
  m->drawFlagsA &= ~kDrawMirrorA;
}

// Draws the pieces touching cells c0..c1 by r0..r1, both ends included. With `main` given, cells
// it hides are passed over.
void drawRun(const GM_MAP_GRID& g, const GM_MAP_GRID* main, int32_t mode, float xOffset, float yOffset,
             float depth, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  for (auto& row : drawOnce) std::memset(row, 0xFF, sizeof(row));
  for (int32_t i = c0; i <= c1; ++i) {
    for (int32_t j = r0; j <= r1; ++j) {
      // The range may reach outside the grid when the window is larger than the map.
      if (!drawInside(g, i, j)) continue;
      int32_t pc = 0;
      int32_t pr = 0;
      const uint16_t ref = drawPieceAt(g, i, j, &pc, &pr);
      const int32_t p = ref & 0xFFF;
      if (!p || p >= gmMapPieces.built || !gmMapPieces.models) continue;
      // Tested before the anchor is marked, so a hidden cell does not stop a visible one from
      // drawing the piece.
      if (main && drawHidden(*main, g.w, i, j, p, pc, pr, mode)) continue;
      // A piece of several cells is met once per cell; the first one marks its anchor and the
      // others stop here. An anchor three columns left of c0 uses column 5 of the table.
      const int32_t oc = pc - c0 + kDrawOnceLow;
      const int32_t orow = pr - r0 + kDrawOnceLow;
      if (oc >= 0 && orow >= 0 && oc < kDrawOnce && orow < kDrawOnce) {
        if (drawOnce[orow][oc] != 0xFFFF) continue;
        drawOnce[orow][oc] = uint16_t(p);
      }
      drawPiece(ref, pc, pr, xOffset, yOffset, depth);
    }
  }
}

// Archive 0 holds the layout: members 0 and 1 are the main and back grids, 2 and 3 their anchors,
// and parallax layer i uses 11 + 2i and 12 + 2i.
GM_MAP_BYTES drawMember(uint32_t entry) {
  return gmMapArchiveMember(0, entry);
}

}  // namespace

// Decides by the model's bounding sphere whether the piece gets its water pass. Without a model
// object the sphere is a point at the matrix's origin.
bool gmMapWaterPieceVisible(const GM_MODEL* model, const KY_MATRIX* matrix) {
  if (!gmMapPlayfieldLayer || !gmRippleViewExists()) return false;
  KY_MATRIX m;
  qxMatrixScale(&m, matrix, gmObjSys.axisScale[0], gmObjSys.axisScale[1], gmObjSys.axisScale[2]);
  QX_VECTOR centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  if (const QX_OBJECT* o = model ? model->modelObj : nullptr) {
    centre = {o->sphereCentre[0], o->sphereCentre[1], o->sphereCentre[2]};
    radius = o->sphereRadius;
  }
  QX_VECTOR c;
  qxVecTransform(&c, &m, &centre);
  // Length of the matrix's y row, which stretches the radius as the piece is scaled.
  const float yScale = std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6]);
  // Heights here grow downwards, so this is the sphere's lower edge: centre y -100 and radius 20
  // give 120. A value below the water level means the whole sphere is above the water, and then
  // the ripple column's mark decides.
  const int32_t top = int16_t(uint16_t(qxTruncInt(-(c.y - radius * yScale))));
  if (top < gmStageWaterLevel) return gmRippleViewColumnMarked(top) != 0;
  return true;
}

void gmMapWaterNodeCb(KY_MATRIX* palette, const QX_OBJECT*, void* arg) {
  const auto* d = static_cast<const GM_RIPPLE_DRAW_DATA*>(arg);
  if (!d || !palette) return;
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  // State numbers start at 1 and the array at 0, hence the - 1.
  s.value[PL_SAMP_MAGFILTER - 1] = PL_TEXF_LINEAR;
  s.value[PL_SAMP_MINFILTER - 1] = PL_TEXF_LINEAR;
  for (uint32_t a : {PL_SAMP_ADDRESSU, PL_SAMP_ADDRESSV, PL_SAMP_ADDRESSW}) s.value[a - 1] = PL_TADDRESS_CLAMP;
  KY_MATRIX inverseView = kyViewMatrix;
  qxMatrixInverse(&inverseView, &kyViewMatrix);
  qxSetGlobalTexture(0, d->strip ? d->strip->texture[0] : nullptr, &inverseView, &s);
  // The same states are reused for the pattern, which repeats; the clamped strip has to be bound
  // before this change.
  for (uint32_t a : {PL_SAMP_ADDRESSU, PL_SAMP_ADDRESSV, PL_SAMP_ADDRESSW}) s.value[a - 1] = PL_TADDRESS_WRAP;
  KY_MATRIX light;
  qxMatrixMultiply(&light, &d->lightMatrix, &palette[0]);
  qxSetGlobalTexture(1, d->pattern ? d->pattern->texture[0] : nullptr, &light, &s);
  const float size = float(d->size);
  // A size of 0 gives a factor of 0 instead of a division by zero.
  qxSetUserUniform(0, size - float(d->bottom), size != 0.0f ? -1.0f / size : 0.0f, 0.0f, 0.0f);
}

// Reads a header of two 16-bit numbers, low byte first, then two bytes per cell. `out` points into
// the given bytes, which must outlive it.
bool gmMapGridOf(const GM_MAP_BYTES& grid, const GM_MAP_BYTES& anchor, GM_MAP_GRID* out) {
  *out = {};
  if (!grid.data || grid.size < 4) return false;
  const int32_t w = grid.data[0] | (grid.data[1] << 8);
  const int32_t h = grid.data[2] | (grid.data[3] << 8);
  // Worked in 64 bits so large sizes cannot wrap: 10 by 5 cells need 4 + 100 bytes.
  if (4 + uint64_t(w) * uint64_t(h) * 2 > grid.size) return false;
  *out = {grid.data + 4, nullptr, w, h, 0, 0};
  // Anchors are optional and carry their own size, one byte per cell. A short or missing table
  // leaves the grid usable, with just the cells that hold a piece number themselves.
  if (anchor.data && anchor.size >= 4) {
    const int32_t aw = anchor.data[0] | (anchor.data[1] << 8);
    const int32_t ah = anchor.data[2] | (anchor.data[3] << 8);
    if (4 + uint64_t(aw) * uint64_t(ah) <= anchor.size) {
      out->anchors = anchor.data + 4;
      out->aw = aw;
      out->ah = ah;
    }
  }
  return w > 0 && h > 0;
}

// 0 stands both for a cell outside the table and for one without an anchor.
uint8_t gmMapAnchorAt(const GM_MAP_GRID& g, int32_t col, int32_t row) {
  if (!g.anchors || col < 0 || row < 0 || col >= g.aw || row >= g.ah) return 0;
  return g.anchors[size_t(row) * size_t(g.aw) + size_t(col)];
}

// Takes the camera position with y negated, so that it grows with the rows, and a window of w by h
// cells centred on it. Wrapping applies to columns; rows are cut at the grid's edges.
void gmMapDrawLayer(const GM_MAP_GRID& g, float camX, float camNegY, float xOffset, float yOffset, float depth,
                    int32_t w, int32_t h, bool wrap, const GM_MAP_GRID* main, int32_t mode) {
  if (!g.refs || g.w <= 0 || g.h <= 0) return;
  const int32_t cx = int32_t(camX) >> 6;
  const int32_t cy = int32_t(camNegY) >> 6;
  const float width = 64.0f * float(g.w);
  float shift0 = 0.0f;
  float shift1 = 0.0f;
  // Half the window on either side, so 14 columns at cell 10 run from 3 to 17, both included.
  int32_t c0 = cx - (w >> 1);
  if (c0 < 0) {
    if (wrap) {
      // The range wraps by one grid width and the shift puts the pieces back where the camera
      // looks. With 20 columns, the camera at cell 2 and w 14, c0 goes from -5 to 15 with shift
      // -1280, so column 15 is drawn at x -320 plus half a cell.
      c0 += g.w;
      shift0 = -width;
    } else {
      c0 = 0;
    }
  } else if (c0 >= g.w) {
    if (wrap) {
      c0 -= g.w;
      shift0 = width;
    } else {
      c0 = g.w - w;
    }
  }
  int32_t c1 = cx + (w >> 1);
  if (c1 >= g.w) {
    if (wrap) {
      c1 -= g.w;
      shift1 = width;
    } else {
      c1 = g.w - 1;
    }
  } else if (c1 < 0) {
    if (wrap) {
      c1 += g.w;
      shift1 = -width;
    } else {
      c1 = w;
    }
  }
  const int32_t r0 = cy - (h >> 1) < 0 ? 0 : cy - (h >> 1);
  const int32_t r1 = cy + (h >> 1) > g.h - 1 ? g.h - 1 : cy + (h >> 1);
  // When the window crosses the seam, c0 ends up past c1 and it is drawn in two runs, each with
  // its own shift: 15..19 and 0..9 in the example above.
  if (c0 < c1) {
    drawRun(g, main, mode, (wrap ? shift0 : 0.0f) + xOffset, yOffset, depth, c0, c1, r0, r1);
  } else {
    drawRun(g, main, mode, shift0 + xOffset, yOffset, depth, c0, g.w - 1, r0, r1);
    drawRun(g, main, mode, shift1 + xOffset, yOffset, depth, 0, c1, r0, r1);
  }
}

namespace {

void drawParallax(GM_MAP_WORK* w, int32_t i) {
  if (!(w->flags & (1u << i))) return;
  GM_MAP_GRID g{};
  if (!gmMapGridOf(drawMember(uint32_t(11 + 2 * i)), drawMember(uint32_t(12 + 2 * i)), &g)) return;
  // Layer 1 does not wrap; the others do in scale mode.
  const bool wrap = i != 1 && (w->flags & kGmMapScaleMode);
  const int32_t stage = gmStageNo;
  gmMapPlayfieldLayer = (i == 1 && stage < 28) ? 1 : 0;
  const GM_MAP_LAYER& l = w->layer[i];
  const int32_t mode = (stage == 39 && i == 0) ? 0 : 1;
  gmDrawSetCameraIdx(kLayerCamera[i], mode, uint32_t(l.key));
  const GM_CAMERA* cam = gmCameraGet(kLayerCamera[i]);
  if (!cam) return;
  const int32_t cells = (stage == 39 && i == 0) ? 13 : 11;
  // With no extra view cells, layer 4 gets 11 + 2 + 7 = 20 columns, so 21 are walked, the full
  // reach of the drawn-once table.
  const int32_t ww = cells + 2 * gmMapViewExtra + 2 + kLayerExtra[i][0];
  const int32_t hh = cells + 2 * gmMapViewExtra + 2 + kLayerExtra[i][1];
  gmMapDrawKey = l.key;
  if (stage < 28 && i == 1) {
    GM_MAP_GRID main{};
    // A grid that fails the check is cleared, so the layer is then drawn with nothing hidden.
    if (!gmMapGridOf(drawMember(0), drawMember(2), &main)) main = {};
    gmMapDrawLayer(g, cam->eye.x, -cam->eye.y, 0, 0, l.depth, ww, hh, false, main.refs ? &main : nullptr,
                   kGmMapOccludeFront);
  } else {
    gmMapDrawLayer(g, cam->eye.x, -cam->eye.y, 0, 0, l.depth, ww, hh, wrap, nullptr, 0);
  }
}

}  // namespace

void gmMapMain(GS_TASK_HEAD* head) {
  auto* w = static_cast<GM_MAP_WORK*>(head ? head->extra : nullptr);
  if (!w || (w->flags & kGmMapHidden)) return;
  // Pausing or stopping the animation skips the steps but not the drawing.
  if (!(gmObjSys.sysFlags & kGmSysPaused) && !(w->flags & kGmMapAnimStopped) && gmMapPieces.models) {
    const bool sharedFrame = gmStageNo == 34 || gmStageNo == 42;
    // Number 0 means no piece. Models are shared, so one step moves all cells of a piece together.
    for (int32_t i = 1; i < gmMapPieces.built; ++i) {
      GM_MODEL* m = &gmMapPieces.models[i];
      if (!m->motion) continue;
      gmModelStepTexAnim(m, kGmDispLoop);
      // drawPiece stamps this key, so for a piece already drawn it is the key of its last drawing.
      // The frame is set after the step, which would otherwise move it on.
      if (sharedFrame && m->drawKey == kDrawSharedFrameKey) {
        // The pieces of that key show the frame a gimmick steers, kept
        // within their material animation.
        const float first = kyMatAnimFirstFrame(m->motion);
        const float last = kyMatAnimLastFrame(m->motion);
        if (gmMapSharedFrame < first) gmMapSharedFrame = first;
        if (gmMapSharedFrame > last) gmMapSharedFrame = last;
        kyMatAnimSetFrame(m->motion, gmMapSharedFrame);
      }
      if (m->motionData[0]) gmModelStepMotion(m, kGmDispLoop);
    }
  }
  // With no camera to draw through nothing is drawn.
  const GM_CAMERA* cam = gmObjSys.camIndex >= 0 ? gmCameraGet(gmObjSys.camIndex) : nullptr;
  if (!cam) return;
  gmDrawSetCamera(gmObjSys.camMode, cam, uint32_t(cam->cameraDrawKey));
  // Drops last frame's word, so pieces cannot write to it when no copy is wanted or the allocation
  // fails.
  drawCaptureWord = nullptr;
  if (gmMapPieces.screenCopy) {
    drawCaptureWord = static_cast<int32_t*>(kyDrawAlloc(sizeof(int32_t)));
    if (drawCaptureWord) {
      *drawCaptureWord = 0;
      gmDrawPushCallback(uint32_t(sizeof(drawCaptureWord)), drawCaptureRt, &drawCaptureWord, uint32_t(gmMapCaptureKey));
    }
  }
  const int32_t stage = gmStageNo;
  const int32_t cells = gmMapViewCells[0] + 2 * gmMapViewExtra + 2;
  const int32_t rows = gmMapViewCells[1] + 2 * gmMapViewExtra + 2;
  if (w->flags & 1u) {
    drawParallax(w, 0);
    // drawParallax has switched to the layer's camera, so the map's own is set again.
    gmDrawSetCamera(gmObjSys.camMode, cam, 0);
  }
  gmMapPlayfieldLayer = stage < 28 ? 1 : 0;
  gmDrawSetCamera(gmObjSys.camMode, cam, 0);
  gmMapDrawKey = 0;
  GM_MAP_GRID main{};
  GM_MAP_GRID back{};
  const bool haveMain = gmMapGridOf(drawMember(0), drawMember(2), &main);
  const bool haveBack = gmMapGridOf(drawMember(1), drawMember(3), &back);
  if (haveMain) gmMapDrawLayer(main, cam->eye.x, -cam->eye.y, 0, 0, w->mainDepth, cells, rows, false, nullptr, 0);
  if (haveBack && !(w->flags & kGmMapNoBackGrid)) {
    // Without a readable main grid there is nothing to hide the back grid, and all its pieces are
    // drawn.
    const GM_MAP_GRID* against = haveMain ? &main : nullptr;
    // Zone 8 drops a back piece just where the main grid has the same piece at the same anchor;
    // the other cases below stage 28 go by the occluder sets. From stage 28 on, nothing is hidden
    // unless the back grid is being moved.
    if (gmStageZone(stage) == 8) {
      gmMapDrawLayer(back, cam->eye.x, -cam->eye.y, 0, 0, w->backDepth, cells, rows, false, against,
                     kGmMapOccludeSame);
    } else if (gmMainStatus & kDrawBackGridMoved) {
      gmMapDrawLayer(back, cam->eye.x, -cam->eye.y, 0, 0, gmDepthPlayfieldBack() + 16.0f, cells, rows, false,
                     against, kGmMapOccludeAny);
    } else if (stage < 28) {
      gmMapDrawLayer(back, cam->eye.x, -cam->eye.y, 0, 0, w->backDepth, cells, rows, false, against,
                     kGmMapOccludeAny);
    } else {
      gmMapDrawLayer(back, cam->eye.x, -cam->eye.y, 0, 0, w->backDepth, cells, rows, false, nullptr, 0);
    }
  }
  for (int32_t i = 1; i < 5; ++i) drawParallax(w, i);
  // The layers have changed the camera, key and playfield flag; later drawing gets the main camera
  // and neutral values back.
  gmDrawSetCamera(gmObjSys.camMode, cam, uint32_t(cam->cameraDrawKey));
  gmMapDrawKey = 0;
  gmMapPlayfieldLayer = 0;
}
