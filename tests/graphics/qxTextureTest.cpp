#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/qxTexConvert.h"
#include "graphics/qxTexture.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/writers/media/gbixWriter.h"

namespace {

// A list buffer with the alignment the heap gives.
struct ListBuffer {
  explicit ListBuffer(int n) : words((qxTexListSize(n) + 7) / 8) {}
  void* data() { return words.data(); }
  std::vector<uint64_t> words;
};

void setFormatWord(QX_TEXINFO& e, uint32_t word) { std::memcpy(e.header + kQxTexHeaderFormat, &word, 4); }

// Copies an image's first 64 bytes into the entry as the loader does.
void copyHeader(QX_TEXINFO& e, const std::vector<uint8_t>& image) {
  std::memcpy(e.header, image.data(), kQxTexHeaderSize);
}

uint16_t headerWord(const QX_TEXINFO& e, size_t at) {
  uint16_t v;
  std::memcpy(&v, e.header + at, 2);
  return v;
}

class QxTexture : public QxDeviceTest {
 protected:
  void TearDown() override {
    qxSetTexList(nullptr);
    qxSetKeepSamplerFilter(0);
    QxDeviceTest::TearDown();
  }
};

}  // namespace

TEST(QxTexList, LayoutOfThreeEntries) {
  static_assert(qxTexListSize(3) == 16 + 3 * 96);
  ListBuffer buf(3);
  std::memset(buf.data(), 0xAB, qxTexListSize(3));
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, 3, buf.data());
  ASSERT_EQ(static_cast<void*>(list), buf.data());
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(list->entries), static_cast<uint8_t*>(buf.data()) + sizeof(QX_TEXLIST));
  EXPECT_EQ(list->entries[0].create[0], -1);
  EXPECT_EQ(list->entries[1].create[0], 0);
  EXPECT_EQ(list->entries[2].create[0], 0);
  EXPECT_EQ(list->entries[2].header[63], 0);
  EXPECT_EQ(list->entries[2].maxAnisotropy, 0u);
  EXPECT_EQ(qxTexInfoTexture(&list->entries[1]), nullptr);
}

TEST(QxTexList, FilterAndMagKinds) {
  struct Case {
    int kind;
    uint32_t min, mip, aniso;
  };
  const Case cases[] = {
      {0, 1, 0, 4}, {1, 2, 0, 1}, {2, 1, 1, 1}, {3, 1, 2, 1}, {4, 2, 1, 1}, {5, 2, 2, 1}, {6, 3, 0, 2},
      {7, 3, 1, 2}, {8, 3, 2, 2}, {9, 3, 0, 4}, {10, 3, 1, 4}, {11, 3, 2, 4}, {12, 1, 0, 4}, {0xFFFF, 1, 0, 4},
  };
  QX_TEXINFO e{};
  for (const Case& c : cases) {
    qxTexInfoSetFilter(&e, c.kind, 1);
    EXPECT_EQ(e.minFilter, c.min) << "kind " << c.kind;
    EXPECT_EQ(e.mipFilter, c.mip) << "kind " << c.kind;
    EXPECT_EQ(e.maxAnisotropy, c.aniso) << "kind " << c.kind;
    EXPECT_EQ(e.filterKind, c.kind);
  }
  const uint32_t mag[] = {PL_TEXF_POINT, PL_TEXF_LINEAR, PL_TEXF_ANISOTROPIC};
  for (int k = 0; k < 3; ++k) {
    qxTexInfoSetFilter(&e, 8, k);
    EXPECT_EQ(e.magFilter, mag[k]) << "mag kind " << k;
  }
  qxTexInfoSetFilter(&e, 8, 3);  // unknown mag kind: the mag filter stays
  EXPECT_EQ(e.magFilter, PL_TEXF_ANISOTROPIC);
  EXPECT_EQ(e.magKind, 3);
}

// Only the layout byte 'r' asks for clamp addressing, whatever the other
// bytes of the format word hold; the keep-filter flag leaves filters alone.
TEST_F(QxTexture, BindAppliesFiltersAndTheClampCase) {
  PlTexture* t = makeTexture();
  QX_TEXINFO e{};
  qxTexInfoReadSize(&e, t);
  qxTexInfoSetFilter(&e, 8, 1);
  setFormatWord(e, 0xFFFF7205u);
  EXPECT_EQ(qxTextureBind(2, &e), 1);
  EXPECT_EQ(mirror().texture[2], plResourceHandle(t));
  EXPECT_EQ(samp(2, PL_SAMP_MINFILTER), PL_TEXF_ANISOTROPIC);
  EXPECT_EQ(samp(2, PL_SAMP_MIPFILTER), PL_TEXF_LINEAR);
  EXPECT_EQ(samp(2, PL_SAMP_MAXANISOTROPY), 2u);
  EXPECT_EQ(samp(2, PL_SAMP_MAGFILTER), PL_TEXF_LINEAR);
  EXPECT_EQ(samp(2, PL_SAMP_ADDRESSU), PL_TADDRESS_CLAMP);
  EXPECT_EQ(samp(2, PL_SAMP_ADDRESSV), PL_TADDRESS_CLAMP);

  setFormatWord(e, 0x00720005u << 8);  // 'r' in the wrong byte
  qxSetKeepSamplerFilter(1);
  qxTexInfoSetFilter(&e, 1, 0);
  EXPECT_EQ(qxTextureBind(3, &e), 1);
  EXPECT_EQ(samp(3, PL_SAMP_ADDRESSU), PL_TADDRESS_WRAP);
  EXPECT_EQ(samp(3, PL_SAMP_MINFILTER), PL_TEXF_POINT);  // device default, kept
  EXPECT_EQ(mirror().texture[3], plResourceHandle(t));

  // Stage 16 is refused without touching the device.
  const uint32_t bound15 = mirror().texture[15];
  EXPECT_EQ(qxTextureBind(16, &e), -1);
  EXPECT_EQ(mirror().texture[15], bound15);
  EXPECT_EQ(qxTextureBind(2, nullptr), 1);
  EXPECT_EQ(mirror().texture[2], 0u);
  plDeviceSetTexture(device, 3, nullptr);
  plRelease(t);
}

// Index -1, the count and beyond, no list and a list without entries all
// unbind the stage; an index inside the list binds its entry.
TEST_F(QxTexture, ListBindUnbindsForIndicesOutsideTheList) {
  PlTexture* t = makeTexture();
  ListBuffer buf(2);
  QX_TEXLIST* list = nullptr;
  qxTexListInit(&list, 2, buf.data());
  qxTexInfoReadSize(&list->entries[1], t);
  EXPECT_EQ(qxSetTexList(list), 1);

  auto bindAfterFill = [&](int index) {
    plDeviceSetTexture(device, 0, t);
    qxTexListBind(0, index);
    return mirror().texture[0];
  };
  EXPECT_EQ(bindAfterFill(1), plResourceHandle(t));
  EXPECT_EQ(bindAfterFill(0), 0u);  // an entry without a texture
  for (int index : {-1, 2, 3, 1 << 30}) EXPECT_EQ(bindAfterFill(index), 0u) << index;
  list->entries = nullptr;
  EXPECT_EQ(bindAfterFill(1), 0u);
  EXPECT_EQ(qxSetTexList(nullptr), -1);
  EXPECT_EQ(bindAfterFill(1), 0u);
  EXPECT_EQ(qxGetTexList(), nullptr);
  plRelease(t);
}

TEST_F(QxTexture, CreateFromLibraryImageAndRelease) {
  const std::vector<uint8_t> image =
      gbixWrite({.pixelFormat = 5, .layout = 0x72, .width = 8, .height = 4}, gbixCountingRows(8, 4, 2, 1));
  QX_TEXINFO e{};
  copyHeader(e, image);
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  ASSERT_EQ(qxTexInfoCreateManaged(&e, image.data() + 64, 5, 1, 7, 8, 9, image.size() - 64), 1);
  PlBaseTexture* t = qxTexInfoTexture(&e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 1);
  EXPECT_EQ(headerWord(e, kQxTexHeaderWidth), 8);
  EXPECT_EQ(headerWord(e, kQxTexHeaderHeight), 4);
  EXPECT_EQ(e.create[0], 7);
  EXPECT_EQ(e.create[2], 9);
  EXPECT_EQ(e.minFilter, PL_TEXF_LINEAR);
  EXPECT_EQ(e.mipFilter, PL_TEXF_LINEAR);

  EXPECT_EQ(qxTexInfoRelease(&e), 1);
  EXPECT_EQ(qxTexInfoTexture(&e), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  EXPECT_EQ(e.create[0], -1);
  EXPECT_EQ(e.create[1], 0);
  EXPECT_EQ(e.minFilter, 0u);
  EXPECT_EQ(e.magFilter, 0u);
  // Releasing an empty entry only resets its values.
  EXPECT_EQ(qxTexInfoRelease(&e), 1);
}

// An image file the device reads itself (format word 0): here the DDS file
// the conversion makes of a library image.
TEST_F(QxTexture, CreateFromImageFileWithoutHeader) {
  const std::vector<uint8_t> image =
      gbixWrite({.pixelFormat = 6, .layout = 0x72, .width = 4, .height = 2}, gbixCountingRows(4, 2, 4, 1));
  std::vector<uint8_t> dds(qxTextureDdsSize(image.data(), image.size() - 64));
  ASSERT_FALSE(dds.empty());
  ASSERT_EQ(qxTextureToDds(dds.data(), dds.size(), image.data() + 64, image.size() - 64, image.data()), dds.size());
  QX_TEXINFO e{};
  ASSERT_EQ(qxTexInfoCreate(&e, dds.data(), 0, 0, -1, 0, 0, dds.size(), 0, PL_POOL_MANAGED), 1);
  EXPECT_NE(qxTexInfoTexture(&e), nullptr);
  EXPECT_EQ(headerWord(e, kQxTexHeaderWidth), 4);
  EXPECT_EQ(headerWord(e, kQxTexHeaderHeight), 2);
  qxTexInfoRelease(&e);
}

// Headers come from files: an unsupported pixel format, texels shorter than
// the header claims, or bytes that are no image make no texture, and a
// texture word copied from the file is never taken for one of ours.
TEST_F(QxTexture, CreateRefusesLyingHeaders) {
  PlTexture* live = makeTexture();
  struct Case {
    const char* what;
    GbixHeader header;
    size_t texelBytes;
  };
  const Case cases[] = {
      {"pixel format 22", {.pixelFormat = 22, .layout = 0x72, .width = 4, .height = 4}, 4096},
      {"pixel format 200", {.pixelFormat = 200, .layout = 0x72, .width = 4, .height = 4}, 4096},
      {"claims 256x256", {.pixelFormat = 6, .layout = 0x72, .width = 256, .height = 256}, 64},
      {"claims more mip levels", {.pixelFormat = 6, .layout = 0x71, .width = 64, .height = 64, .levelWord = 15}, 64 * 64 * 4},
  };
  const uint32_t created = plDeviceRecord(device).created[PL_RTYPE_TEXTURE];
  for (const Case& c : cases) {
    std::vector<uint8_t> image = gbixWrite(c.header, std::vector<uint8_t>(c.texelBytes, 0x5A));
    const uint32_t handle = plResourceHandle(live);
    std::memcpy(image.data() + kQxTexHeaderTexture, &handle, 4);
    QX_TEXINFO e{};
    copyHeader(e, image);
    EXPECT_EQ(qxTexInfoCreateManaged(&e, image.data() + 64, 0, 0, 0, 0, 0, c.texelBytes), -1) << c.what;
    EXPECT_EQ(qxTexInfoTexture(&e), nullptr) << c.what;
  }
  QX_TEXINFO e{};
  const uint8_t junk[32] = {1, 2, 3};
  EXPECT_EQ(qxTexInfoCreateManaged(&e, junk, 0, 0, 0, 0, 0, sizeof junk), -1);
  EXPECT_EQ(plDeviceRecord(device).created[PL_RTYPE_TEXTURE], created);
  plRelease(live);
}
