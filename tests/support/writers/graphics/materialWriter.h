// Writes a model material as it lies in memory once its model file is
// relocated, for tests of the shader-state derivation: the 8-byte material
// entry (flags, relocated slot of the header), the header (word 0 flags,
// word 2 colour block, word 4 kind summary, word 5 texture count, word 6
// texture entries, word 7 user profile), the 76-byte colour block and the
// 64-byte texture entries (word 0 kind, word 2 coordinate source, byte 12
// level).
// Slots hold data-region positions, so the block lives in the data region.
//
//   MaterialBlock m({.entryFlags = 0x10000000, .textures = {{.kind = 0x2, .coord = 0}}});
//   qxShaderStateFromMaterialStages(&s, m.entry(), 0, 0, 0, 0, 8);
#pragma once
#include <cstdint>
#include <vector>

struct MaterialTexture {
  uint32_t kind = 0;  // word 0: kind bit(s) and flags
  int32_t coord = 0;  // word 2: texture-coordinate source
  float level = 0;    // byte 12: the level sent to the texture's uniform
};

struct MaterialDesc {
  uint32_t entryFlags = 0x10000000;  // drawn with the shader system
  uint32_t headerFlags = 0;          // bit 1 unlit, bit 3 two-sided lighting
  float specular[3] = {0, 0, 0};     // colour block bytes 36, 40, 44
  float specularLevel = 0;           // colour block byte 72
  std::vector<MaterialTexture> textures{};
  uint32_t userProfile = 0;  // header word 7
  bool noHeader = false;     // header slot 0
  uint32_t kindSummary = 0;  // header word 4: the kind bits of all texture entries
};

class MaterialBlock {
 public:
  explicit MaterialBlock(const MaterialDesc& desc);
  ~MaterialBlock();
  MaterialBlock(const MaterialBlock&) = delete;
  MaterialBlock& operator=(const MaterialBlock&) = delete;

  // The material entry.
  const void* entry() const { return data_; }

 private:
  uint8_t* data_;
};
