/*
 * Lays out one page of a staff list as textured quads handed to a callback; it draws nothing
 * itself. dmStaffPageLayout adds up the item heights, centres the stack on the page position and
 * emits each item with an alpha taken from the page's frame count. Text items go through emitText,
 * which spaces glyphs by the advance tables and looks up their cells in the font picture. Glyph
 * numbers and advances must cover the same characters, since one decides what is drawn and the
 * other where.
 */
#include "frontend/options/dmStaffPage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kItemHeights[kDmStaffKinds] = {26, 32, 8, 24, 64, 128, 272, 128, 32, 0};

// Punctuation with glyphs of its own, glyphs 62 onwards.
constexpr char kPunctuation[] = ".,'\"-:;!?&()/+*#%@";

constexpr int8_t kUpperAdvance[26] = {21, 18, 21, 21, 17, 16, 22, 21, 8,  14, 19, 16, 25,
                                      21, 23, 18, 23, 19, 18, 18, 21, 20, 25, 20, 19, 18};
constexpr int8_t kLowerAdvance[26] = {16, 17, 15, 17, 16, 10, 17, 16, 5,  7,  15, 5,  24,
                                      16, 17, 17, 17, 10, 14, 10, 16, 15, 22, 15, 15, 14};
constexpr int32_t kDigitAdvance = 19;
constexpr int32_t kSpaceAdvance = 16;
constexpr int32_t kPunctuationAdvance = 9;
constexpr int32_t kControlAdvance = 32;
// The 18 punctuation glyphs fill 62 to 79, so the control glyphs start right after them.
constexpr int32_t kControlGlyph0 = 80;  // control codes 1 to 6

constexpr float kGlyphSize = 32.0f;
constexpr float kGlyphU = 0.0625f;
// Slightly more than the sixth of the picture by which the rows are spaced.
constexpr float kGlyphVHeight = 0.17f;

// The colour holds red, green, blue and alpha from the high byte down, so alpha must lie in 0 to
// 255; dmStaffAlpha clamps it.
uint32_t textColor(uint32_t kind, int32_t alpha) {
  const uint32_t rgb = kind == kDmStaffCyanText ? 0x00FFFF00u : 0xFFFFFF00u;
  return rgb | static_cast<uint32_t>(alpha);
}

bool isTextKind(uint32_t kind) {
  return kind == kDmStaffCyanText || kind == kDmStaffWhiteText || kind == kDmStaffSmallText ||
         kind == kDmStaffWideText;
}

void emitText(const char* text, float x, float y, uint32_t color, void (*emit)(void*, const DM_STAFF_QUAD&),
              void* user) {
  float pen = dmStaffTextStart(text, x);
  int32_t last = -1;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const int32_t advance = dmStaffAdvance(c);
    if (advance < 0) continue;
    if (last >= 0) pen += static_cast<float>(last + advance) * 0.5f;
    // Kept before the glyph test so that a space, which has an advance but no glyph, still moves
    // the pen.
    last = advance;
    const int32_t g = dmStaffGlyph(c);
    if (g < 0) continue;
    const float u = static_cast<float>(g % 16) * kGlyphU;
    const float v = static_cast<float>(g / 16) / 6.0f;
    emit(user, DM_STAFF_QUAD{kDmStaffFontPicture, color, pen - kGlyphSize * 0.5f, y - kGlyphSize * 0.5f, kGlyphSize,
                             kGlyphSize, u, v, kGlyphU, kGlyphVHeight});
  }
}

}  // namespace

float dmStaffItemHeight(uint32_t kind) {
  return kind < kDmStaffKinds ? kItemHeights[kind] : 0.0f;
}

// Squared fade in over r frames, full in between, squared fade out over the last r. With d = 100
// and r = 20, frame 10 gives 63, frame 50 gives 255, frame 90 gives 191, and from 100 on it is 0.
// If d is below 2r the fade in still runs to r, and alpha then jumps into the fade out.
int32_t dmStaffAlpha(int32_t f, int32_t d, int32_t r) {
  if (r <= 0) return 255;
  float a;
  if (f < r) {
    const float t = static_cast<float>(f) / static_cast<float>(r);
    a = t * t * 255.0f;
  } else if (f < d - r) {
    a = 255.0f;
  } else {
    const float t = static_cast<float>(f - d + r) / static_cast<float>(r);
    a = 255.0f - t * t * 255.0f;
  }
  return static_cast<int32_t>(std::clamp(a, 0.0f, 255.0f));
}

int32_t dmStaffGlyph(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
  if (c >= '0' && c <= '9') return 52 + (c - '0');
  if (c >= 1 && c <= 6) return kControlGlyph0 + (c - 1);
  // Zero must be caught here: strchr would match the terminator and return glyph 80, the first
  // control glyph.
  if (c == 0 || c == ' ') return -1;
  const char* p = std::strchr(kPunctuation, c);
  return p ? 62 + static_cast<int32_t>(p - kPunctuation) : -1;
}

int32_t dmStaffAdvance(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return kUpperAdvance[c - 'A'];
  if (c >= 'a' && c <= 'z') return kLowerAdvance[c - 'a'];
  if (c >= '0' && c <= '9') return kDigitAdvance;
  if (c == ' ') return kSpaceAdvance;
  if (c >= 1 && c <= 6) return kControlAdvance;
  // Characters without a glyph give -1, which callers skip, unlike a space.
  return dmStaffGlyph(c) >= 0 ? kPunctuationAdvance : -1;
}

float dmStaffTextWidth(const char* text) {
  int32_t width = 0;
  // The max keeps an unknown character's -1 from narrowing the text.
  for (const char* p = text; *p; ++p) width += std::max(0, dmStaffAdvance(static_cast<unsigned char>(*p)));
  return static_cast<float>(width);
}

// Gives the centre of the first character that has an advance, not its left edge, as emitText
// needs; with no such character it is x itself.
float dmStaffTextStart(const char* text, float x) {
  int32_t first = 0;
  for (const char* p = text; *p; ++p) {
    const int32_t a = dmStaffAdvance(static_cast<unsigned char>(*p));
    if (a >= 0) {
      first = a;
      break;
    }
  }
  return x - dmStaffTextWidth(text) * 0.5f + static_cast<float>(first) * 0.5f;
}

// Both halves are signed: 0xFFF00020 gives x = -16 and y = 32.
void dmStaffLinePosition(const DM_STAFF_LINE& line, float* x, float* y) {
  *x = static_cast<float>(static_cast<int16_t>(line.position >> 16));
  *y = static_cast<float>(static_cast<int16_t>(line.position & 0xFFFFu));
}

void dmStaffPageLayout(const DM_STAFF_PAGE& page, void (*emit)(void*, const DM_STAFF_QUAD&), void* user) {
  DM_STAFF_LINE line;
  if (!dmStaffListLine(&page.list, page.line, &line)) return;
  float total = 0;
  DM_STAFF_ITEM item;
  for (uint32_t i = 0; dmStaffListItem(&page.list, &line, i, &item); ++i) total += dmStaffItemHeight(item.kind);
  // A time above INT32_MAX would turn negative in the cast and end the page at once.
  const int32_t d = static_cast<int32_t>(std::min<uint32_t>(line.time, INT32_MAX));
  const int32_t alpha = dmStaffAlpha(page.frames, d, kDmStaffPageRamp);
  const uint32_t white = 0xFFFFFF00u | static_cast<uint32_t>(alpha);
  // The total must be known before the first item is placed. Heights 32 and 128 at y = 240 give
  // top = 160 and middles at 176 and 256.
  float top = page.y - total * 0.5f;
  for (uint32_t i = 0; dmStaffListItem(&page.list, &line, i, &item); ++i) {
    const float h = dmStaffItemHeight(item.kind);
    const float mid = top + h * 0.5f;
    // Advanced before the item is handled, so one with no text or no drawing still takes up its
    // height.
    top += h;
    if (isTextKind(item.kind)) {
      if (const char* text = dmStaffListText(&page.list, item.textOffset))
        emitText(text, page.x, mid, textColor(item.kind, alpha), emit, user);
      continue;
    }
    switch (item.kind) {
      case kDmStaffLogo:
        emit(user, DM_STAFF_QUAD{1, white, page.x - 128, mid - 32, 256, 64, 0, 0, 1, 0.5f});
        break;
      case kDmStaffPicture6:
        emit(user, DM_STAFF_QUAD{6, white, page.x - 128, mid - 64, 256, 128, 0, 0, 1, 1});
        break;
      case kDmStaffPicture7:
        emit(user, DM_STAFF_QUAD{7, white, page.x - 128, mid - 64, 256, 128, 0, 0, 1, 1});
        break;
      case kDmStaffWidePicture: {
        // Mode 1 uses pictures 4 and 5, other modes 2 and 3; a nonzero region picks the second of
        // the pair.
        const int32_t picture = (page.mode == 1 ? 4 : 2) + (page.region != 0 ? 1 : 0);
        // This picture fades with its own ramp instead of the page's.
        const uint32_t color = 0xFFFFFF00u | static_cast<uint32_t>(dmStaffAlpha(page.frames, d, kDmStaffWideRamp));
        emit(user, DM_STAFF_QUAD{picture, color, page.x - 256, mid - 136, 512, 272, 0, 0, 1, 1});
        break;
      }
      default:
        break;
    }
  }
}
