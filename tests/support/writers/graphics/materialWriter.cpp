/*
 * Lays one material out in a single zeroed data-region block: entry at 0, header at 8, colour
 * block at 40, texture entries from 116. The constructor fills in the described fields and links
 * the parts by region position; the destructor frees them together.
 */
#include "tests/support/writers/graphics/materialWriter.h"

#include <cstdlib>
#include <cstring>

#include "platform/plRegion.h"

namespace {

constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kMaterialHeaderBytes = 32;
constexpr uint32_t kColorBytes = 76;
constexpr uint32_t kTextureBytes = 64;

void put32(uint8_t* p, uint32_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }
void putF(uint8_t* p, uint32_t at, float v) { std::memcpy(p + at, &v, 4); }

}  // namespace

MaterialBlock::MaterialBlock(const MaterialDesc& d) {
  plRegionInit();
  const uint32_t header = kEntryBytes;
  const uint32_t colors = header + kMaterialHeaderBytes;
  const uint32_t textures = colors + kColorBytes;
  const uint32_t size = textures + kTextureBytes * static_cast<uint32_t>(d.textures.size());
  data_ = static_cast<uint8_t*>(plRegionAlloc(size, 64));
  if (!data_) std::abort();  // the region is gone: no test can run
  std::memset(data_, 0, size);

  put32(data_, 0, d.entryFlags);
  // With noHeader only this link is zero; the header is still written behind it.
  put32(data_, 4, d.noHeader ? 0 : plRegionPos(data_ + header));
  put32(data_, header + 0, d.headerFlags);
  put32(data_, header + 8, plRegionPos(data_ + colors));
  // Taken from the description as given, not gathered from the textures' kinds, so a test sets
  // both.
  put32(data_, header + 16, d.kindSummary);
  put32(data_, header + 20, static_cast<uint32_t>(d.textures.size()));
  // Without textures this offset is the end of the block, so the slot stays zero.
  put32(data_, header + 24, d.textures.empty() ? 0 : plRegionPos(data_ + textures));
  put32(data_, header + 28, d.userProfile);
  for (int i = 0; i < 3; ++i) putF(data_, colors + 36 + 4 * i, d.specular[i]);
  putF(data_, colors + 72, d.specularLevel);
  for (size_t i = 0; i < d.textures.size(); ++i) {
    uint32_t at = textures + kTextureBytes * static_cast<uint32_t>(i);
    put32(data_, at, d.textures[i].kind);
    put32(data_, at + 8, static_cast<uint32_t>(d.textures[i].coord));
    putF(data_, at + 12, d.textures[i].level);
  }
}

MaterialBlock::~MaterialBlock() { plRegionFree(data_); }
