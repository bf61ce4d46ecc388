#include "ui/dmText.h"

#include <algorithm>

#include "framework/kyMalloc.h"

DM_TEXT_DECODED dmTextDecodeByte(const char* p) {
  const int32_t c = static_cast<signed char>(*p);
  if (c == 0) return {kDmTextEnd, p + 1};
  if (c == '\n' || c == '\r') return {kDmTextNewLine, p + 1};
  return {c, p + 1};
}

DM_GLYPH_SIZE dmTextLineSize(const int32_t* codes, const int32_t* end, dmFont* font,
                             const DM_TEXT_SPACING& spacing) {
  DM_GLYPH_SIZE size{0.0f, 0.0f};
  for (const int32_t* c = codes; c < end && *c != kDmTextNewLine && *c != kDmTextEnd; ++c) {
    const DM_GLYPH_SIZE g = font->GlyphSize(*c);
    size.width += g.width + spacing.x;
    size.height = std::max(size.height, g.height + spacing.y);
  }
  return size;
}

namespace {

// The start of the line behind the one starting at c (end when none).
const int32_t* nextLine(const int32_t* c, const int32_t* end) {
  while (c < end && *c != kDmTextNewLine && *c != kDmTextEnd) ++c;
  return c < end && *c == kDmTextNewLine ? c + 1 : end;
}

// Draws codes [codes, end) centred on position. A kDmTextEnd ends the list
// early (the codes behind it are neither measured nor drawn).
void dmTextLayoutDraw(dmFont* font, const DM_TEXT_POS& position, const DM_TEXT_SPACING& spacing,
                      const int32_t* codes, const int32_t* end) {
  if (!font || !codes) return;
  // A kDmTextEnd ends the block for measuring as for drawing.
  end = std::find(codes, end, kDmTextEnd);
  float blockHeight = 0.0f;
  for (const int32_t* line = codes; line < end; line = nextLine(line, end))
    blockHeight += dmTextLineSize(line, end, font, spacing).height;
  DM_TEXT_POS pen{0.0f, position.y - 0.5f * blockHeight, position.z};
  pen.x = position.x - 0.5f * dmTextLineSize(codes, end, font, spacing).width;
  for (const int32_t* c = codes; c < end; ++c) {
    if (*c == kDmTextNewLine) {
      const DM_GLYPH_SIZE line = dmTextLineSize(c + 1, end, font, spacing);
      pen.x = position.x - 0.5f * line.width;
      pen.y += line.height;
      continue;
    }
    const DM_GLYPH_SIZE g = font->GlyphSize(*c);
    font->DrawGlyph(*c, pen);
    pen.x += g.width + spacing.x;
  }
}
}  // namespace

void dmTextDraw(dmFont* font, const DM_TEXT_POS& position, const DM_TEXT_SPACING& spacing, int32_t length,
                const char* text) {
  if (!font || !text || length <= 0) return;
  // Room for one code per byte and the end marker: a decoder never gives more
  // codes than bytes, since each one moves on by at least a byte.
  const uint64_t bytes = (4ull * (uint64_t(length) + 1) + 63) & ~uint64_t{63};
  if (bytes > UINT32_MAX) return;
  auto* codes = static_cast<int32_t*>(kyHeapAlloc(uint32_t(bytes), 1));
  if (!codes) return;
  const char* const stop = text + length;
  int32_t n = 0;
  for (const char* p = text; p < stop && n < length;) {
    const DM_TEXT_DECODED d = font->Decode(p);
    codes[n++] = d.code;
    // A decoder that does not move forward would never reach the end.
    if (d.next <= p) break;
    p = d.next;
  }
  codes[n] = kDmTextEnd;
  dmTextLayoutDraw(font, position, spacing, codes, codes + n);
  kyHeapFree(codes);
}
