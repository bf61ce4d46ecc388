#include "shell/gsBuiltinArchive.h"

#include <cstring>

#include "framework/kyArchiveFormat.h"
#include "platform/plDdsFormat.h"

const char* const kGsBuiltinMemberNames[kGsBuiltinMemberCount] = {
    "WIN_B.TXB", "WIN_A_00.DDS", "WIN_A_00_SIDE.DDS", "WIN_A_00_UPDWN.DDS", "WIN_A_00_MID.DDS",
};

namespace {

constexpr uint32_t kImageSide = 4;
constexpr uint32_t kMemberAlign = 16;
constexpr uint32_t kTxbListOffset = 8;   // behind the mark, the tag and the list offset
constexpr uint32_t kTxbEntryOffset = 16;  // behind the list's count and entry offset
constexpr uint32_t kTxbEntrySize = 20;

void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Texture bundles are big-endian.
void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The bundle: its texture-name list names the four textures, with filter
// and mag kind 0 and no creation values.
std::vector<uint8_t> textureBundle() {
  constexpr int kTextures = kGsBuiltinMemberCount - 1;
  uint32_t namesAt = kTxbEntryOffset + kTextures * kTxbEntrySize;
  uint32_t size = namesAt;
  for (int i = 1; i <= kTextures; ++i) size += static_cast<uint32_t>(std::strlen(kGsBuiltinMemberNames[i])) + 1;
  std::vector<uint8_t> b(size, 0);
  std::memcpy(b.data(), "#TXB", 4);
  putBe32(b, 4, kTxbListOffset);
  putBe32(b, kTxbListOffset, kTextures);
  putBe32(b, kTxbListOffset + 4, kTxbEntryOffset);
  uint32_t nameAt = namesAt;
  for (int i = 0; i < kTextures; ++i) {
    const char* name = kGsBuiltinMemberNames[i + 1];
    putBe32(b, kTxbEntryOffset + i * kTxbEntrySize + 4, nameAt);
    size_t len = std::strlen(name);
    std::memcpy(&b[nameAt], name, len);
    nameAt += static_cast<uint32_t>(len) + 1;
  }
  return b;
}

// A 4 x 4 DXT5 image, one block: alpha 255 and colour white everywhere.
std::vector<uint8_t> whiteImage() {
  std::vector<uint8_t> b(kPlDdsDataOffset + 16, 0);
  PlDdsHeader h{};
  h.size = kPlDdsHeaderSize;
  h.flags = PL_DDSD_CAPS | PL_DDSD_HEIGHT | PL_DDSD_WIDTH | PL_DDSD_PIXELFORMAT | PL_DDSD_LINEARSIZE;
  h.height = kImageSide;
  h.width = kImageSide;
  h.pitchOrLinearSize = 16;
  h.pixelFormat.size = kPlDdsPixelFormatSize;
  h.pixelFormat.flags = PL_DDPF_FOURCC;
  h.pixelFormat.fourCC = plFourCC('D', 'X', 'T', '5');
  h.caps = PL_DDSCAPS_TEXTURE;
  putLe32(b, 0, kPlDdsMagic);
  std::memcpy(&b[4], &h, sizeof h);  // little-endian host: the file's byte order
  uint8_t* block = &b[kPlDdsDataOffset];
  block[0] = 255;  // both alpha end points 255, all indices 0
  block[1] = 255;
  block[8] = block[9] = block[10] = block[11] = 0xFF;  // both colour end points white
  return b;
}

std::vector<uint8_t> build() {
  std::vector<std::vector<uint8_t>> members;
  members.push_back(textureBundle());
  for (int i = 1; i < kGsBuiltinMemberCount; ++i) members.push_back(whiteImage());

  uint32_t namesAt = kKybHeaderSize + kGsBuiltinMemberCount * kKybEntrySize;
  uint32_t at = namesAt + kGsBuiltinMemberCount * kKybNameSize;
  std::vector<uint32_t> offsets;
  for (const auto& m : members) {
    at = (at + kMemberAlign - 1) & ~(kMemberAlign - 1);
    offsets.push_back(at);
    at += static_cast<uint32_t>(m.size());
  }
  std::vector<uint8_t> b(at, 0);
  std::memcpy(b.data(), kKybMagic, 4);
  putLe32(b, 4, kKybHeaderSize);
  putLe32(b, 16, kGsBuiltinMemberCount);
  putLe32(b, 20, kKybHeaderSize);
  putLe32(b, 28, namesAt);
  for (int i = 0; i < kGsBuiltinMemberCount; ++i) {
    size_t e = kKybHeaderSize + i * kKybEntrySize;
    putLe32(b, e, offsets[i]);
    putLe32(b, e + 4, static_cast<uint32_t>(members[i].size()));
    if (i > 0) {  // images carry their size in the entry
      b[e + 12] = kImageSide;
      b[e + 14] = kImageSide;
    }
    std::memcpy(&b[namesAt + i * kKybNameSize], kGsBuiltinMemberNames[i], std::strlen(kGsBuiltinMemberNames[i]));
    std::memcpy(&b[offsets[i]], members[i].data(), members[i].size());
  }
  return b;
}

}  // namespace

const std::vector<uint8_t>& gsBuiltinArchiveBytes() {
  static const std::vector<uint8_t> bytes = build();
  return bytes;
}
