// Centred multi-line text drawn through a font, for screens that print names
// and numbers outside layout files (ranking boards, lobby lists, the world
// map).
//
// The text is decoded into a list of 32-bit codes (kDmTextNewLine between
// lines, kDmTextEnd at the end), then laid out as a block centred on the
// given position: vertically as a whole, horizontally line by line.
//
// Runs on the caller's thread and touches nothing but the font.
#pragma once
#include <cstdint>

// Codes with a meaning of their own in a code list.
constexpr int32_t kDmTextEnd = -1;
constexpr int32_t kDmTextNewLine = -2;

struct DM_TEXT_POS {
  float x, y, z;
};
// Added to every glyph's width and height.
struct DM_TEXT_SPACING {
  float x, y;
};
struct DM_GLYPH_SIZE {
  float width, height;
};
// One decoded character and where the next one starts.
struct DM_TEXT_DECODED {
  int32_t code;
  const char* next;
};

// The font a screen draws with. Its glyph positions are the pen at the
// glyph's top left corner.
class dmFont {
 public:
  virtual ~dmFont() = default;
  virtual void DrawGlyph(int32_t code, const DM_TEXT_POS& pen) = 0;
  virtual DM_GLYPH_SIZE GlyphSize(int32_t code) = 0;
  // Decodes the character at p. Must move forward by at least one byte.
  virtual DM_TEXT_DECODED Decode(const char* p) = 0;
};

// The plain single-byte decoder: kDmTextEnd for NUL, kDmTextNewLine for "\n"
// and "\r", the byte itself (sign-extended) otherwise; always one byte on.
DM_TEXT_DECODED dmTextDecodeByte(const char* p);

// Decodes length bytes of text with the font into a code list from the
// framework heap's high end, draws it with dmTextLayoutDraw and frees the
// list. Nothing for a null text, a length of 0 or less, or no heap room.
// Decoding stops at the first character that reaches or passes the end, so
// a decoder that reads several bytes cannot run the list over its end.
void dmTextDraw(dmFont* font, const DM_TEXT_POS& position, const DM_TEXT_SPACING& spacing, int32_t length,
                const char* text);

// Size of the line starting at codes: up to end, a kDmTextNewLine or a
// kDmTextEnd. Width is the sum of glyph width + spacing x, height the largest
// glyph height + spacing y (0 x 0 for an empty line).
DM_GLYPH_SIZE dmTextLineSize(const int32_t* codes, const int32_t* end, dmFont* font,
                             const DM_TEXT_SPACING& spacing);
