// The shared all-solid shape of block-like solids: a height profile whose
// every cell is full, lent to a solid (never freed with it) so that the
// object layer measures the solid as a plain block.
#pragma once
#include <cstdint>

struct GM_SOLID;

// Cells the shape holds: enough for a block of 64 x 64 units or a
// stretched platform of 1024 x 32.
inline constexpr int32_t kGmGmkSolidBlockCells = 512;

// Lends the shape to a solid of at most kGmGmkSolidBlockCells cells of 8 x 8
// units; a larger solid keeps no profile (and so takes no part).
void gmGmkSolidBlock(GM_SOLID* solid);
