/*
 * Formats a row's rank, name, time and score into fixed-width strings, and maps a character code
 * to its cell on the font sheet. Numbers are clamped before printing so that none outgrows its
 * field.
 */
#include "online/ranking/dmRankBoardText.h"

#include <algorithm>
#include <cstdio>

#include "shell/gsTimeDigits.h"

void dmRankBoardRankText(int32_t rankMinusOne, char out[kDmRankRankChars + 1]) {
  // Widened to 64 bits so that 2147483647 + 1 cannot overflow before the clamp.
  const int64_t rank = std::clamp<int64_t>(int64_t(rankMinusOne) + 1, 0, kDmRankRankShownMax);
  snprintf(out, kDmRankRankChars + 1, "%7d", int(rank));
}

void dmRankBoardNameText(const char* name, char out[kDmRankNameChars + 1]) {
  int i = 0;
  // A null name falls straight through to the padding and gives 16 spaces.
  for (; name && name[i] && i < kDmRankNameChars; ++i) {
    const uint8_t c = uint8_t(name[i]);
    out[i] = dmRankBoardGlyphOnSheet(c) ? char(c) : '?';
  }
  for (; i < kDmRankNameChars; ++i) out[i] = ' ';
  out[kDmRankNameChars] = 0;
}

void dmRankBoardTimeText(int32_t frames, char out[kDmRankTimeChars + 1]) {
  // Other users upload what the boards hold: a time outside the one minute
  // character's range would print codes the sheet has no glyphs for.
  int m = 0, s = 0, h = 0;
  gsFramesToClock(std::clamp(frames, 0, kDmRankTimeShownMax), &m, &s, &h);
  snprintf(out, kDmRankTimeChars + 1, "%c'%02d\"%02d", '0' + m, s, h);
}

void dmRankBoardScoreText(int32_t score, char out[kDmRankScoreChars + 1]) {
  snprintf(out, kDmRankScoreChars + 1, "%09d", std::clamp(score, 0, kDmRankScoreShownMax));
}

DM_RANK_GLYPH_UV dmRankBoardGlyphUv(uint8_t c) {
  // Ten cells to a row: '0' is code 48, so column 8, row 4, with its corner at (232, 120).
  const float u0 = (24.0f * float(c % 10) + 40.0f) / kDmRankSheetWidth;
  const float v0 = (24.0f * float(c / 10) + 24.0f) / kDmRankSheetHeight;
  return {u0, v0, u0 + kDmRankGlyphWidth / kDmRankSheetWidth, v0 + kDmRankGlyphHeight / kDmRankSheetHeight};
}

// Row 12 ends at 336 of 352 and row 13 would end at 360, so codes up to 129 pass.
bool dmRankBoardGlyphOnSheet(uint8_t c) { return 24 * (c / 10) + 24 + 24 <= int(kDmRankSheetHeight); }
