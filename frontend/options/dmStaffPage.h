// How one page of the staff roll looks: its items stacked into a block
// centred on a point, each text row centred with the roll's font (one
// 32 x 32 glyph of a 16-column, 6-row sheet per character), pictures of the
// roll's texture archive, and the page's fade in and out.
//
// Pure layout: the roll's draw callback turns the quads into draws on the
// render thread, over the loaded (unchanging) file.
#pragma once
#include <cstdint>

#include "ui/dmStaffList.h"

// Item kinds.
enum : uint32_t {
  kDmStaffCyanText = 0,
  kDmStaffWhiteText = 1,
  kDmStaffGap = 2,
  kDmStaffSmallText = 3,
  kDmStaffLogo = 4,
  kDmStaffPicture6 = 5,
  kDmStaffWidePicture = 6,
  kDmStaffPicture7 = 7,
  kDmStaffWideText = 8,
  kDmStaffEnd = 9,
};
inline constexpr uint32_t kDmStaffKinds = 10;
// The height an item takes in the block (0 for a kind outside the table).
float dmStaffItemHeight(uint32_t kind);

// The page's alpha 0 to 255 after f of its d frames, with a ramp of r
// frames at each end: (f / r)^2 rising, 255, then falling the same way.
int32_t dmStaffAlpha(int32_t f, int32_t d, int32_t r);
inline constexpr int32_t kDmStaffPageRamp = 20;
inline constexpr int32_t kDmStaffWideRamp = 32;

// The font: a character's glyph (-1 none) and pen advance in pixels (-1
// for a character without a glyph, which is skipped).
int32_t dmStaffGlyph(unsigned char c);
int32_t dmStaffAdvance(unsigned char c);
// The sum of the advances of the characters that have one.
float dmStaffTextWidth(const char* text);
// Where the first glyph's centre lies for a row centred on x.
float dmStaffTextStart(const char* text, float x);

// One textured quad: picture of the texture archive, colour 0xRRGGBBAA,
// top-left corner and size in the 960 x 720 frame, texture rectangle.
struct DM_STAFF_QUAD {
  int32_t picture;
  uint32_t color;
  float x, y, w, h;
  float u, v, uw, vh;
};
// The font's picture in the texture archive.
inline constexpr int32_t kDmStaffFontPicture = 0;

// What one page draw needs, copied by value to the draw callback.
struct DM_STAFF_PAGE {
  DM_STAFF_LIST list;
  uint32_t line;
  int32_t mode;    // 1 the options page, 0 the ending
  int32_t frames;  // shown so far
  float x, y;      // centre of the block
  int32_t region;  // non-zero: the second of each wide picture pair
};

// Calls emit for every quad of the page, top to bottom. A text that does
// not end inside the file draws nothing.
void dmStaffPageLayout(const DM_STAFF_PAGE& page, void (*emit)(void* user, const DM_STAFF_QUAD& quad), void* user);
// The block centre of a line in the ending (x high 16 bits, y low 16 bits).
void dmStaffLinePosition(const DM_STAFF_LINE& line, float* x, float* y);
