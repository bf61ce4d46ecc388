/*
 * Builds DDS and TGA images in memory with the test writers, then passes them to the header query
 * and to the texture creators of a fresh headless device. For good files, the stored bytes of each
 * checked level or face are compared with the file's own texels or the source pixels. For damaged
 * files, one field or the length is changed, and both the error code and the wording of the reason
 * are checked. The query hands its reason back through a string, while a creator's reason is read
 * from captured debug output, so a capture has to be open around the create call. Textures must be
 * released before a test ends, because teardown counts what is still alive on the device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/plDebug.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plImage.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/media/tgaWriter.h"

namespace {

class ImageTest : public ::testing::Test {
 protected:
  PlDevice* dev = nullptr;
  void SetUp() override {
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    PlPresentParams pp{};
    pp.windowed = true;
    ASSERT_EQ(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &pp, &dev), kPlOk);
  }
  void TearDown() override {
    // Counted while the device still exists: a test that leaves out a plRelease fails here, even
    // if its own checks passed.
    EXPECT_EQ(plDeviceLiveCount(dev), 0u);
    plDeviceRelease(dev);
  }
};

// Every format the library-format conversion produces, with and without mips.
struct DdsCase {
  // The level count may stop short of the full chain: 64x64 with 5 levels ends at 4x4, not 1x1.
  PlFormat format;
  uint32_t width, height, levels;
};

TEST_F(ImageTest, DdsTexturesCarryTheFileTexelsLevelByLevel) {
  const DdsCase cases[] = {
      {PL_FMT_A8R8G8B8, 8, 4, 4}, {PL_FMT_X8R8G8B8, 3, 5, 1}, {PL_FMT_A8B8G8R8, 4, 4, 3},
      {PL_FMT_R5G6B5, 4, 4, 1},   {PL_FMT_A1R5G5B5, 2, 2, 2}, {PL_FMT_X1R5G5B5, 2, 2, 1},
      {PL_FMT_A4R4G4B4, 4, 2, 1}, {PL_FMT_DXT1, 64, 64, 5},   {PL_FMT_DXT2, 8, 8, 1},
      {PL_FMT_DXT3, 4, 4, 1},     {PL_FMT_DXT4, 8, 4, 1},     {PL_FMT_DXT5, 16, 8, 3},
  };
  for (const DdsCase& c : cases) {
    SCOPED_TRACE(c.format);
    DdsFixture f{.width = c.width, .height = c.height, .levels = c.levels, .format = c.format, .seed = 7};
    std::vector<uint8_t> file = ddsWrite(f);
    PlImageInfo info;
    ASSERT_EQ(plImageGetInfo(file.data(), file.size(), &info), kPlOk);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.mipLevels, c.levels);
    EXPECT_EQ(info.resourceType, PL_RTYPE_TEXTURE);
    EXPECT_EQ(info.fileFormat, PL_IFF_DDS);
    PlTexture* t = nullptr;
    ASSERT_EQ(plTextureCreateFromFile(dev, file.data(), file.size(), 0, PL_POOL_MANAGED, &t), kPlOk);
    ASSERT_EQ(plTextureGetLevelCount(t), c.levels);
    // Texels start after the 4-byte magic and the 124-byte header. The levels then follow without
    // gaps, so an 8x4 A8R8G8B8 file with 4 levels holds (32 + 8 + 2 + 1) * 4 = 172 bytes of texels
    // and ends at 300.
    size_t at = 128;
    for (uint32_t l = 0; l < c.levels; ++l) {
      size_t size = 0;
      const uint8_t* bytes = plResourceBytes(t, l, 0, &size);
      // Must be fatal: the memcmp below would otherwise read past the end of the file buffer when
      // a level is larger than expected.
      ASSERT_LE(at + size, file.size());
      EXPECT_EQ(std::memcmp(bytes, file.data() + at, size), 0) << "level " << l;
      at += size;
    }
    // Equality shows that the levels together account for the whole file, with no texels left
    // over.
    EXPECT_EQ(at, file.size());
    plRelease(t);
  }
}

TEST_F(ImageTest, VolumeAndCubeFilesMakeTheirKindOnly) {
  std::vector<uint8_t> vol = ddsWrite({.width = 4, .height = 4, .depth = 2, .levels = 2, .volume = true});
  std::vector<uint8_t> cube = ddsWrite({.width = 4, .height = 4, .levels = 3, .cube = true, .format = PL_FMT_DXT1});
  PlImageInfo info;
  ASSERT_EQ(plImageGetInfo(vol.data(), vol.size(), &info), kPlOk);
  EXPECT_EQ(info.resourceType, PL_RTYPE_VOLUMETEXTURE);
  EXPECT_EQ(info.depth, 2u);
  PlVolumeTexture* v = nullptr;
  ASSERT_EQ(plVolumeTextureCreateFromFile(dev, vol.data(), vol.size(), 0, PL_POOL_MANAGED, &v), kPlOk);
  size_t size = 0;
  const uint8_t* l1 = plResourceBytes(v, 1, 0, &size);
  // Depth halves along with width and height, so level 1 is 2x2x1 texels of 4 bytes, 16 in all.
  EXPECT_EQ(size, 2u * 2 * 1 * 4);
  EXPECT_EQ(l1[0], uint8_t(128));  // level 1 starts after 4*4*2*4 bytes of level 0
  plRelease(v);

  PlCubeTexture* c = nullptr;
  ASSERT_EQ(plCubeTextureCreateFromFile(dev, cube.data(), cube.size(), 0, PL_POOL_MANAGED, &c), kPlOk);
  // Face 1, level 0 follows face 0's three levels (8 bytes each, DXT1 blocks).
  const uint8_t* f1 = plResourceBytes(c, 0, 1, &size);
  EXPECT_EQ(size, 8u);
  // Faces are stored one after another, each with its whole mip chain. 4x4, 2x2 and 1x1 each take
  // one 8-byte block, which puts face 1 at offset 24 of the texel data; the expected value equals
  // that offset.
  EXPECT_EQ(f1[0], uint8_t(24));
  plRelease(c);

  PlTexture* t = nullptr;
  // The refusal still fills in the info, so a caller can learn which kind of texture the file
  // holds, and the output pointer stays null.
  EXPECT_EQ(plTextureCreateFromFile(dev, cube.data(), cube.size(), 0, PL_POOL_MANAGED, &t, &info), kPlErrInvalidData);
  EXPECT_EQ(info.resourceType, PL_RTYPE_CUBETEXTURE);
  EXPECT_EQ(t, nullptr);
}

TEST_F(ImageTest, BadDdsFilesAreRefusedWithAReason) {
  auto file = [](DdsFixture f) { return ddsWrite(f); };
  struct Bad {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  // Each entry starts as a file from the writer and then has one thing spoiled through bad.back(),
  // so a patch must directly follow its own push_back. The text is a fragment the reported reason
  // has to contain.
  std::vector<Bad> bad;
  bad.push_back({"header size", file({})});
  bad.back().bytes[4] = 123;
  bad.push_back({"width or height out of range", file({})});
  // Zeroes all four bytes of the width field.
  std::memset(&bad.back().bytes[16], 0, 4);
  // A 4x4 image has only three levels (4, 2, 1), so the declared fourth cannot exist.
  bad.push_back({"more mip levels", file({.width = 4, .height = 4, .levels = 4})});
  bad.push_back({"unsupported pixel format", file({})});
  bad.back().bytes[92] = 0x0F;  // red mask no longer matches a format
  bad.push_back({"six faces", file({.cube = true})});
  bad.back().bytes[113] = 0xFA;  // drop the +X face
  bad.push_back({"volume depth", file({.depth = 2, .volume = true})});
  // Zeroes the depth field while the file still says it is a volume.
  std::memset(&bad.back().bytes[24], 0, 4);
  bad.push_back({"cut short", file({.width = 8, .height = 8, .levels = 2})});
  bad.back().bytes.pop_back();
  for (const Bad& b : bad) {
    std::string err;
    PlImageInfo info;
    EXPECT_EQ(plImageGetInfo(b.bytes.data(), b.bytes.size(), &info, &err), kPlErrInvalidData) << b.why;
    EXPECT_NE(err.find(b.why), std::string::npos) << err;
  }
  // Every cut of a valid mip-mapped cube map is refused.
  std::vector<uint8_t> whole = file({.width = 4, .height = 4, .levels = 2, .cube = true});
  plDebugCaptureBegin();
  for (size_t n = 0; n < whole.size(); ++n) {
    PlCubeTexture* c = nullptr;
    ASSERT_EQ(plCubeTextureCreateFromFile(dev, whole.data(), n, 0, PL_POOL_MANAGED, &c), kPlErrInvalidData) << n;
  }
  // The capture spans all the cuts, so this asks only that at least one was refused for missing
  // texels; cuts inside the header may give other reasons.
  EXPECT_NE(plDebugCaptureEnd().find("image: refused: DDS: texel data cut short"), std::string::npos);
}

TEST_F(ImageTest, TgaFilesLoadTopRowFirstInEitherStorageOrder) {
  // The repeated value sits at indexes 2 to 4, on both sides of the row boundary, so equal texels
  // meet across two rows of the 3x2 image.
  std::vector<uint32_t> px = {0xFF000001, 0x80000002, 0x7F000003, 0x7F000003, 0x7F000003, 0x01020304};
  for (bool rle : {false, true})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(rle * 2 + topDown);
      // The 3-byte ID field moves the pixel data away from the end of the 18-byte header, so a
      // reader that ignored its length would be out of step.
      std::vector<uint8_t> file = tgaWrite({.width = 3, .height = 2, .pixels = px, .topDown = topDown, .rle = rle,
                                            .idLength = 3});
      PlImageInfo info;
      ASSERT_EQ(plImageGetInfo(file.data(), file.size(), &info), kPlOk);
      EXPECT_EQ(info.fileFormat, PL_IFF_TGA);
      EXPECT_EQ(info.format, PL_FMT_A8R8G8B8);
      PlTexture* t = nullptr;
      ASSERT_EQ(plTextureCreateFromFile(dev, file.data(), file.size(), 0, PL_POOL_MANAGED, &t), kPlOk);
      size_t size = 0;
      const uint8_t* bytes = plResourceBytes(t, 0, 0, &size);
      ASSERT_EQ(size, px.size() * 4);
      // The source pixels are the expected result in all four combinations: a bottom-up file must
      // come out with its rows turned over, and runs must come out expanded.
      EXPECT_EQ(std::memcmp(bytes, px.data(), size), 0);
      plRelease(t);
    }
  std::vector<uint8_t> noAlpha = tgaWrite({.width = 1, .height = 1, .pixels = {1}, .alphaBits = 0});
  PlImageInfo info;
  ASSERT_EQ(plImageGetInfo(noAlpha.data(), noAlpha.size(), &info), kPlOk);
  EXPECT_EQ(info.format, PL_FMT_X8R8G8B8);
}

// The texture reader's refusal, from its debug line ("" when it was made).
std::string textureRefusal(PlDevice* dev, const std::vector<uint8_t>& file) {
  PlTexture* t = nullptr;
  plDebugCaptureBegin();
  const PlResult r = plTextureCreateFromFile(dev, file.data(), file.size(), 0, PL_POOL_MANAGED, &t);
  // Ended before the release below, so the text covers the create call alone.
  const std::string text = plDebugCaptureEnd();
  if (t) plRelease(t);
  // A refusal that printed nothing would also return "", so callers testing for a non-empty text
  // require both the failure and its debug line.
  return plSucceeded(r) ? std::string() : text;
}

TEST_F(ImageTest, BadTgaFilesAreRefused) {
  std::vector<uint32_t> px(16, 0x11223344);
  px[5] = 0;
  std::vector<uint8_t> rle = tgaWrite({.width = 4, .height = 4, .pixels = px, .rle = true});
  // The info query reads the header alone; the texture reads every run.
  for (size_t n = 0; n < rle.size(); ++n) {
    PlImageInfo info;
    // 18 bytes are the complete TGA header: with 17 the query fails, with 18 it succeeds although
    // no texel data follows.
    ASSERT_EQ(plImageGetInfo(rle.data(), n, &info), n < 18 ? kPlErrInvalidData : kPlOk) << n;
    ASSERT_NE(textureRefusal(dev, std::vector<uint8_t>(rle.begin(), rle.begin() + long(n))), "") << n;
  }
  std::string err;
  PlImageInfo info;
  std::vector<uint8_t> overrun = rle;
  // Offset 18 is the first packet, as this file has no ID field. The top bit marks a run and the
  // low seven bits hold its length less one.
  overrun[18] = 0x80 | 20;  // a run of 21 texels in a 16-texel image
  EXPECT_NE(textureRefusal(dev, overrun).find("past the image"), std::string::npos);
  std::vector<uint8_t> rgb24 = tgaWrite({.width = 1, .height = 1, .pixels = {0}});
  // Byte 16 is the bits-per-pixel field of the header.
  rgb24[16] = 24;
  EXPECT_EQ(plImageGetInfo(rgb24.data(), rgb24.size(), &info, &err), kPlErrInvalidData);
  EXPECT_NE(err.find("32-bit"), std::string::npos);
  // Longer than a header, so it is the content that gets refused here and not the length.
  const uint8_t junk[20] = {1, 2, 3};
  EXPECT_EQ(plImageGetInfo(junk, sizeof junk, &info, &err), kPlErrInvalidData);
  EXPECT_EQ(plImageGetInfo(nullptr, 0, &info, &err), kPlErrInvalidData);
}

// A 38-byte file may claim 65535 × 65535 texels (16 GiB). The info query
// answers from the header; a texture is refused before anything is allocated
// for the claim: beyond the device's largest texture (8192 on the headless
// device), plain texels not in the file, or runs that end before the image.
TEST_F(ImageTest, TgaClaimsBeyondTheFileOrTheDeviceAreRefusedBeforeAllocating) {
  // The long row is one texel wider than the device's limit of 8192 and is fully present in its
  // file, which leaves the size limit as the only ground for refusal.
  const std::vector<uint32_t> px(4, 0x11223344), row(8193, 0x11223344);
  struct Case {
    const char* name;
    TgaFixture f;
    // The expected reasons also fix the order of the checks. A plain file claiming 65535 x 65535
    // breaks both rules yet must report missing texels, while a run-coded one with the same claim
    // must report the device limit.
    const char* why;
  } cases[] = {
      {"plain, 16 GiB claimed", {.pixels = px, .declaredWidth = 65535, .declaredHeight = 65535},
       "texel data cut short"},
      {"plain, texels missing", {.pixels = px, .declaredWidth = 8192, .declaredHeight = 8192}, "texel data cut short"},
      {"plain, every texel present, beyond the device", {.width = 8193, .height = 1, .pixels = row},
       "larger than the device's largest texture"},
      {"runs, 16 GiB claimed", {.pixels = px, .rle = true, .declaredWidth = 65535, .declaredHeight = 65535},
       "larger than the device's largest texture"},
      {"runs end early", {.pixels = px, .rle = true, .declaredWidth = 8192, .declaredHeight = 8192},
       "run data cut short"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = tgaWrite(c.f);
    PlImageInfo info{};
    const PlResult r = plImageGetInfo(file.data(), file.size(), &info);
    // Only the run-coded cases require the query to succeed and return the claimed width. Each of
    // them sets declaredWidth, which the dereference relies on.
    if (c.f.rle) {
      ASSERT_EQ(r, kPlOk) << c.name;
      EXPECT_EQ(info.width, *c.f.declaredWidth) << c.name;
    }
    EXPECT_NE(textureRefusal(dev, file).find(c.why), std::string::npos) << c.name;
  }
}

}  // namespace
