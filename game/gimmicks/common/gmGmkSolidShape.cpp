/*
 * Points block solids at one constant profile shared by all of them.
 */
#include "game/gimmicks/common/gmGmkSolidShape.h"

#include <array>
#include <cstddef>

#include "game/objects/gmSolid.h"

namespace {

// 32 entries per cell; 0x20 in both bytes: full across and along.
constexpr uint16_t kSolidShapeFull = 0x2020;

const std::array<uint16_t, size_t(kGmGmkSolidBlockCells)* 32> kSolidShape = [] {
  std::array<uint16_t, size_t(kGmGmkSolidBlockCells) * 32> a{};
  a.fill(kSolidShapeFull);
  return a;
}();

}  // namespace

void gmGmkSolidBlock(GM_SOLID* s) {
  // A 64 x 64 block needs 8 * 8 = 64 cells.
  if ((s->width / 8) * (s->height / 8) > kGmGmkSolidBlockCells) return;
  // The array is const, so nothing may write through this pointer.
  s->heights = const_cast<uint16_t*>(kSolidShape.data());
  s->heightsSlot = nullptr;
  s->flags |= kGmSolidHeightsBorrowed;
}
