// The block map's readers of the stage archives' members: the collision
// record's set-up from the two collision layers and the attribute, height
// and angle files (gmMapCollSetup), then the probes, attribute and angle
// reads over the whole map and past its edges as objects make them (every
// distance a finite number); and a
// block grid with its anchor grid (gmMapGridOf), then drawn as windows
// around a few cameras, wrapping and not, against itself as the main grid
// in each occlusion mode.
//
// Input: one byte of stage number, then seven parts (layer 0, layer 1,
// attributes, heights, angles, grid, anchor grid), each a little-endian
// 32-bit length and that many bytes; a length past the end takes what is
// left, and missing parts are empty.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzzSupport.h"
#include "game/manager/scenery/gmMapDraw.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"

namespace {

constexpr int kMapFuzzParts = 7;

void mapFuzzProbe(float x, float y) {
  static const uint16_t flagSets[] = {0, kGmProbeBoundsWall, kGmProbeSkipPass | kGmProbeLayer1,
                                      kGmProbeBoundsWall | kGmProbeSkipPass};
  volatile float sink = 0.0f;
  // No distance the map gives objects is anything but a finite number.
  auto finite = [](float v) {
    if (!std::isfinite(v)) std::abort();
    return v;
  };
  for (const uint16_t flags : flagSets) {
    for (uint16_t dir = 0; dir < 4; ++dir) {
      uint16_t angle = 0;
      uint32_t attr = 0;
      GM_MAP_PROBE p{x, y, &angle, &attr, flags, dir};
      sink = sink + finite(gmMapProbeDir(&p)) + finite(gmMapProbeCell(&p)) + float(angle) + float(attr);
    }
    sink = sink + finite(gmMapCellExtentX(x, y, flags, nullptr, nullptr)) +
           finite(gmMapCellExtentY(x, y, flags, nullptr, nullptr));
  }
  sink = sink + float(gmMapGetAttr(y, x, 0)) + float(gmMapGetAttrSafe(y, x, 1)) + float(gmMapGetAngle(y, x, 0));
}

void mapFuzzCollision(const std::unique_ptr<FuzzRegionCopy>* parts, uint16_t stage) {
  GM_MAP_COLL_SOURCE src{};
  GM_MAP_BYTES* slots[5] = {&src.layer[0], &src.layer[1], &src.attrs, &src.heights, &src.angles};
  for (int i = 0; i < 5; ++i) *slots[i] = {parts[i]->data(), uint32_t(parts[i]->size())};
  gmMapCollSetup(&gmMapColl, src, stage);
  gmMapCollAttach();
  // About 20 x 20 points over the map and beyond each edge.
  const int32_t w = gmMapColl.pixelWidth;
  const int32_t h = gmMapColl.pixelHeight;
  const int32_t stepX = std::max(8, w / 20);
  const int32_t stepY = std::max(8, h / 20);
  for (int32_t y = -16; y < h + 16; y += stepY) {
    for (int32_t x = -16; x < w + 16; x += stepX) mapFuzzProbe(float(x) + 0.25f, float(y) + 7.75f);
  }
  gmMapCollForget();
  std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
}

void mapFuzzGrid(const FuzzRegionCopy& grid, const FuzzRegionCopy& anchor) {
  GM_MAP_GRID g{};
  if (!gmMapGridOf({grid.data(), uint32_t(grid.size())}, {anchor.data(), uint32_t(anchor.size())}, &g)) return;
  gmMapPieces.built = kGmMapPieceMax;
  const float width = 64.0f * float(g.w);
  const float height = 64.0f * float(g.h);
  const float cams[][2] = {{-100.0f, -100.0f}, {width * 0.5f, height * 0.5f}, {width + 100.0f, height + 100.0f},
                           {32.0f, height - 32.0f}};
  for (const auto& c : cams) {
    for (const bool wrap : {false, true}) {
      gmMapDrawLayer(g, c[0], c[1], 0, 0, 0, 13, 13, wrap, nullptr, 0);
      for (const int32_t mode : {kGmMapOccludeSame, kGmMapOccludeAny, kGmMapOccludeFront}) {
        gmMapDrawLayer(g, c[0], c[1], 0, 0, 0, 24, 15, wrap, &g, mode);
      }
    }
  }
  gmMapPieces.built = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size == 0) return 0;
  FuzzInput input;
  fuzzDrawStart();
  static bool piecesMade = false;
  if (!piecesMade) {
    gmMapAlloc();
    piecesMade = true;
  }
  const uint16_t stage = data[0];
  size_t at = 1;
  std::unique_ptr<FuzzRegionCopy> parts[kMapFuzzParts];
  for (auto& part : parts) {
    size_t length = 0;
    if (at + 4 <= size) {
      length = std::min<size_t>(fuzzU32(data + at), size - at - 4);
      at += 4;
    }
    part = std::make_unique<FuzzRegionCopy>(data + at, length);
    at += length;
  }
  mapFuzzCollision(parts, stage);
  mapFuzzGrid(*parts[5], *parts[6]);
  return 0;
}
