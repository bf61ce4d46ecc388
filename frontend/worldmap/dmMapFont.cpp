/*
 * Turns text bytes into textured quads in two steps: recording into a fixed batch, then a flush
 * that hands a copy to the render thread. Measuring and recording read the same glyph table, so
 * the room a byte takes matches its cell. A recorded quad holds its own colour and cell, so a
 * later SetColour or SetGlyph leaves it as it was. The next text can be recorded while the last
 * one waits to be drawn.
 */
#include "frontend/worldmap/dmMapFont.h"

#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "ui/dmDeferred.h"
#include "ui/dmLayout.h"

namespace {

constexpr int kDmFontFirst = 0x20;
constexpr int kDmFontLast = 0x7E;
constexpr int kDmFontColumns = 16;
constexpr int kDmFontRows = 8;
constexpr float kDmFontDepth = -2.0f;

struct DmFontVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(DmFontVertex) == 24, "the primitive drawer's textured 3D vertex");

// The copy the render thread draws.
struct DmFontBatchCall {
  // Only the pointer is copied, so the list must outlive the queued task.
  QX_TEXLIST* texList;
  int32_t count;
  DM_MAP_GLYPH_QUAD quads[kDmMapFontBatchMax];

  void operator()() const {
    const KY_DRAW_BACKEND& be = kyDrawBackend();
    dmLayout2DStateBegin(true);
    dmLayout2DAlphaBlend();
    for (int i = 0; i < count; ++i) {
      const DM_MAP_GLYPH_QUAD& q = quads[i];
      if (be.primSetTexture) be.primSetTexture(texList, q.texture);
      if (be.primSetTextureMode) be.primSetTextureMode(0, 0, 1, 1);
      if (be.prim3DBegin) be.prim3DBegin(4, 1, 0, 0);
      const uint32_t c = __builtin_bswap32(q.colour);
      DmFontVertex corners[4] = {
          {q.x, q.y, kDmFontDepth, c, q.u, q.v},
          {q.x, q.y + q.height, kDmFontDepth, c, q.u, q.v + q.vExtent},
          {q.x + q.width, q.y, kDmFontDepth, c, q.u + q.uExtent, q.v},
          {q.x + q.width, q.y + q.height, kDmFontDepth, c, q.u + q.uExtent, q.v + q.vExtent},
      };
      // The corners pass through this step before they are copied into the list, so both triangles
      // share the same edge between corners 1 and 2.
      dmLayoutPillarbox(4, kDmPillarCentre, corners);
      const DmFontVertex list[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
      if (be.prim3DDraw) be.prim3DDraw(0, list, 6);
      if (be.primEnd) be.primEnd();
    }
    kyRenderStatePop();
  }
};

}  // namespace

dmMapFont::dmMapFont() {
  for (int b = kDmFontFirst; b <= kDmFontLast; ++b) {
    // Byte 0x41 is cell 33, column 1 of row 2, which gives u = 1/16 and v = 2/8.
    const int cell = b - kDmFontFirst;
    DM_MAP_GLYPH& g = glyphs_[b];
    g.present = 1;
    g.texture = 0;
    g.u = static_cast<float>(cell % kDmFontColumns) / kDmFontColumns;
    g.v = static_cast<float>(cell / kDmFontColumns) / kDmFontRows;
    g.uExtent = 1.0f / kDmFontColumns;
    g.vExtent = 1.0f / kDmFontRows;
    g.width = kDmMapFontCellWidth;
    g.height = kDmMapFontCellHeight;
  }
}

const DM_MAP_GLYPH* dmMapFont::Find(int32_t code) const {
  if (code < 0 || code > 255) return nullptr;
  const DM_MAP_GLYPH& g = glyphs_[code];
  return g.present ? &g : nullptr;
}

void dmMapFont::DrawGlyph(int32_t code, const DM_TEXT_POS& pen) {
  const DM_MAP_GLYPH* g = Find(code);
  // A space has a size but no quad, so it uses up no batch room. Once 64 glyphs are recorded,
  // further ones are dropped until the next Flush.
  if (!g || code == ' ' || count_ >= kDmMapFontBatchMax) return;
  batch_[count_++] = DM_MAP_GLYPH_QUAD{pen.x, pen.y, g->width, g->height, g->u, g->v, g->uExtent, g->vExtent,
                                       colour_, g->texture};
}

DM_GLYPH_SIZE dmMapFont::GlyphSize(int32_t code) {
  const DM_MAP_GLYPH* g = Find(code);
  return g ? DM_GLYPH_SIZE{g->width, g->height} : DM_GLYPH_SIZE{0.0f, 0.0f};
}

DM_TEXT_DECODED dmMapFont::Decode(const char* p) {
  // Read as signed, a byte from 0x80 up would become a negative code, which Find rejects.
  const auto b = static_cast<uint8_t>(*p);
  if (b == 0) return {kDmTextEnd, p + 1};
  if (b == '\n' || b == '\r') return {kDmTextNewLine, p + 1};
  return {static_cast<int32_t>(b), p + 1};
}

int dmMapFont::Flush(uint16_t priority) {
  lastCount_ = count_;
  for (int i = 0; i < count_; ++i) last_[i] = batch_[i];
  // The record is emptied before the checks below, so glyphs flushed without a texture list are
  // not kept for a later try; they remain readable through LastQuad.
  count_ = 0;
  if (lastCount_ == 0) return 1;
  if (!texList_) return 0;
  DmFontBatchCall call{texList_, lastCount_, {}};
  for (int i = 0; i < lastCount_; ++i) call.quads[i] = last_[i];
  return dmDeferredCallPushTask(priority, call);
}
