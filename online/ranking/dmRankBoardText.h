// The texts of a ranking board row, as the glyph codes the row drawing
// prints (one glyph per byte, cut from the font sheet): the rank, the
// player's name, the time or the score, each of a fixed width.
#pragma once
#include <cstdint>

inline constexpr int kDmRankRankChars = 7;
inline constexpr int kDmRankNameChars = 16;
inline constexpr int kDmRankTimeChars = 7;
inline constexpr int kDmRankScoreChars = 9;
inline constexpr int32_t kDmRankRankShownMax = 9999999;
inline constexpr int32_t kDmRankScoreShownMax = 999999999;
// 9'59"99: the time text has one minute character.
inline constexpr int32_t kDmRankTimeShownMax = 35999;

// The sheet the glyphs are cut from, and one glyph's cell.
inline constexpr float kDmRankSheetWidth = 296;
inline constexpr float kDmRankSheetHeight = 352;
inline constexpr float kDmRankGlyphWidth = 18;
inline constexpr float kDmRankGlyphHeight = 24;
inline constexpr float kDmRankGlyphAdvance = 15;

// Each writes its characters and a terminating zero.
// The 1-based rank of a row given its rank - 1, right-aligned, clamped to
// 0 … 9999999, leading zeros as spaces.
void dmRankBoardRankText(int32_t rankMinusOne, char out[kDmRankRankChars + 1]);
// Cut or padded with spaces to 16; a character the sheet has no glyph for
// prints as '?'.
void dmRankBoardNameText(const char* name, char out[kDmRankNameChars + 1]);
// m'ss"hh of a frame count held to 0 … 35999 frames.
void dmRankBoardTimeText(int32_t frames, char out[kDmRankTimeChars + 1]);
// Nine digits with leading zeros, held to 0 … 999999999.
void dmRankBoardScoreText(int32_t score, char out[kDmRankScoreChars + 1]);

struct DM_RANK_GLYPH_UV {
  float u0, v0, u1, v1;
};
// The sheet cell of character code c.
DM_RANK_GLYPH_UV dmRankBoardGlyphUv(uint8_t c);
// Whether the cell of c lies on the sheet.
bool dmRankBoardGlyphOnSheet(uint8_t c);
