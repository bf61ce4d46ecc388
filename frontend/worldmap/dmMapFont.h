// The world map's font for the texts it prints outside its layouts (the
// names on the choice window's plates): a dmFont (ui/dmText.h) whose glyphs
// are cells of one texture of the user-font texture list.
//
// Bytes map to glyphs through a table of all 256 byte values; a byte with no
// glyph (and any code outside 0..255) draws nothing and takes no room, so a
// name from another player can hold any bytes. DrawGlyph only records the
// glyph on the game thread; Flush queues the recorded glyphs, copied into
// draw memory, as one DRAW task that draws them on the render thread.
#pragma once
#include <cstdint>

#include "ui/dmText.h"

struct QX_TEXLIST;

struct DM_MAP_GLYPH {
  uint8_t present;  // 0: no glyph
  uint8_t texture;  // index in the texture list
  float u, v, uExtent, vExtent;
  float width, height;  // pixels
};

// One recorded glyph.
struct DM_MAP_GLYPH_QUAD {
  float x, y, width, height;
  float u, v, uExtent, vExtent;
  uint32_t colour;  // packed RGBA, first byte red
  int32_t texture;
};

inline constexpr int kDmMapFontBatchMax = 64;

// The default cell grid: the printable ASCII bytes 0x20 to 0x7E in rows of
// 16 cells of texture 0, each 1/16 wide and 1/8 high, drawn 24 x 32 pixels.
inline constexpr float kDmMapFontCellWidth = 24.0f;
inline constexpr float kDmMapFontCellHeight = 32.0f;

class dmMapFont final : public dmFont {
 public:
  // The default grid.
  dmMapFont();

  // Replaces the glyph of byte b.
  void SetGlyph(uint8_t b, const DM_MAP_GLYPH& glyph) { glyphs_[b] = glyph; }
  const DM_MAP_GLYPH& Glyph(uint8_t b) const { return glyphs_[b]; }
  // The list drawn with (not owned; null: Flush queues nothing).
  void SetTexList(QX_TEXLIST* list) { texList_ = list; }
  // The colour of the glyphs recorded from now on (packed RGBA).
  void SetColour(uint32_t rgba) { colour_ = rgba; }

  void DrawGlyph(int32_t code, const DM_TEXT_POS& pen) override;
  DM_GLYPH_SIZE GlyphSize(int32_t code) override;
  // One byte, read unsigned: NUL ends, "\n" and "\r" break the line.
  DM_TEXT_DECODED Decode(const char* p) override;

  // Queues the recorded glyphs at the DRAW priority; they become the last
  // batch and the record starts empty. 1 when queued (or nothing was
  // recorded), 0 without a texture list or draw room.
  int Flush(uint16_t priority);

  // The glyphs recorded since the last Flush.
  int Count() const { return count_; }
  const DM_MAP_GLYPH_QUAD& Quad(int i) const { return batch_[i]; }
  // The glyphs of the last Flush.
  int LastCount() const { return lastCount_; }
  const DM_MAP_GLYPH_QUAD& LastQuad(int i) const { return last_[i]; }

 private:
  const DM_MAP_GLYPH* Find(int32_t code) const;

  DM_MAP_GLYPH glyphs_[256] = {};
  DM_MAP_GLYPH_QUAD batch_[kDmMapFontBatchMax] = {};
  int count_ = 0;
  DM_MAP_GLYPH_QUAD last_[kDmMapFontBatchMax] = {};
  int lastCount_ = 0;
  QX_TEXLIST* texList_ = nullptr;
  uint32_t colour_ = 0xFFFFFFFFu;
};
