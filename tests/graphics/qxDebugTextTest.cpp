// The debug-text overlay, checked in the recording device's draw log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/qxDebugFont.h"
#include "graphics/qxDebugText.h"
#include "graphics/qxVertexFormat.h"
#include "tests/graphics/qxTestDevice.h"

namespace {

class QxDebugText : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    init(10);
  }
  void TearDown() override {
    plDeviceSetTexture(device, 0, nullptr);
    plDeviceSetVertexDecl(device, nullptr);
    qxDebugTextRelease();
    QxDeviceTest::TearDown();
  }
  void init(uint32_t capacity, PlBaseTexture* font = nullptr) {
    buffer.assign((qxDebugTextBufferSize(capacity) + 3) / 4, 0);
    ASSERT_EQ(qxDebugTextInit(buffer.data(), capacity, font), kPlOk);
  }
  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }

  std::vector<uint32_t> buffer;
};

// Cell (column, row) of character code c in texture coordinates.
void expectCell(const PlDecodedVertex& v, uint8_t c, bool right, bool bottom) {
  EXPECT_FLOAT_EQ(v.texCoord[0][0], (c % 16 + (right ? 1 : 0)) / 16.0f);
  EXPECT_FLOAT_EQ(v.texCoord[0][1], (c / 16 + (bottom ? 1 : 0)) / 16.0f);
}

}  // namespace

TEST(QxDebugTextLayout, BufferSize) {
  static_assert(qxDebugTextBufferSize(1) == 189);
  static_assert(qxDebugTextBufferSize(3600) == 189 * 3600);
}

// "ABCD" at column -2 queues "CD" at columns 0 and 1; each character is two
// triangles over its cell with the colour and cell size it was queued with.
TEST_F(QxDebugText, CellsCornersAndColour) {
  qxDebugTextSetCharSize(8.0f, 12.0f);
  qxDebugTextPutString(-2, 3, "ABCD");
  qxDebugTextPutString(0, -1, "skipped: negative row");
  EXPECT_EQ(qxDebugTextQueued(), 2u);
  qxDebugTextDraw();
  ASSERT_EQ(draws().size(), 1u);
  const PlDrawRecord& d = draws()[0];
  EXPECT_EQ(d.kind, PL_DRAW_PRIMITIVE_UP);
  EXPECT_EQ(d.primType, PL_PT_TRIANGLELIST);
  EXPECT_EQ(d.primCount, 4u);
  ASSERT_EQ(d.vertices.size(), 12u);
  // Corners in order: top-left, bottom-right, bottom-left, top-left,
  // top-right, bottom-right; positions are the cell minus half a pixel.
  const bool right[6] = {false, true, false, false, true, true};
  const bool bottom[6] = {false, true, true, false, false, true};
  for (int ch = 0; ch < 2; ++ch) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "character " << ch << " corner " << k);
      const PlDecodedVertex& v = d.vertices[static_cast<size_t>(ch * 6 + k)];
      EXPECT_FLOAT_EQ(v.position[0], ch * 8.0f - 0.5f + (right[k] ? 8.0f : 0.0f));
      EXPECT_FLOAT_EQ(v.position[1], 36.0f - 0.5f + (bottom[k] ? 12.0f : 0.0f));
      EXPECT_EQ(v.position[2], 0.0f);
      EXPECT_EQ(v.color, 0xFFC0C0C0u);
      expectCell(v, static_cast<uint8_t>('C' + ch), right[k], bottom[k]);
    }
  }
  // The queue is empty afterwards and the next frame draws nothing.
  EXPECT_EQ(qxDebugTextQueued(), 0u);
  qxDebugTextDraw();
  EXPECT_EQ(draws().size(), 1u);
}

// Character bytes are unsigned: codes 128-255 use rows 8-15 of the font.
TEST_F(QxDebugText, HighCodesUseTheLowerHalfOfTheFont) {
  qxDebugTextSetColor(0x11223344);
  qxDebugTextPutString(0, 0, "\xC1\xFF\x80");
  qxDebugTextDraw();
  ASSERT_EQ(draws().size(), 1u);
  const auto& v = draws()[0].vertices;
  ASSERT_EQ(v.size(), 18u);
  expectCell(v[0], 0xC1, false, false);   // column 1, row 12
  expectCell(v[7], 0xFF, true, true);     // column 15, row 15
  expectCell(v[12], 0x80, false, false);  // column 0, row 8
  EXPECT_EQ(v[0].color, 0x44112233u);
}

// The built-in font: 'A' in column 1, row 4; 0xC1 the same glyph inverted.
TEST_F(QxDebugText, BuiltInFontImage) {
  const uint8_t* image = qxDebugFontImage();
  EXPECT_EQ(image[2], 2);     // uncompressed true colour
  EXPECT_EQ(image[12], 128);  // width
  EXPECT_EQ(image[14], 128);  // height
  EXPECT_EQ(image[16], 32);
  int setA = 0;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      setA += qxDebugFontPixel('A', x, y);
      EXPECT_NE(qxDebugFontPixel('A', x, y), qxDebugFontPixel(0xC1, x, y));
      EXPECT_FALSE(qxDebugFontPixel(' ', x, y));
    }
  }
  EXPECT_GT(setA, 10);

  // The texture the overlay binds holds the same pixels: opaque white where set.
  qxDebugTextDraw();
  PlResource* font = plResourceFromHandle(mirror().texture[0]);
  ASSERT_NE(font, nullptr);
  size_t size = 0;
  const uint8_t* texels = plResourceBytes(font, 0, 0, &size);
  ASSERT_EQ(size, 128u * 128u * 4u);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const size_t at = ((4 * 8 + y) * 128 + (1 * 8 + x)) * 4;  // cell of 'A'
      EXPECT_EQ(texels[at + 3], qxDebugFontPixel('A', x, y) ? 0xFF : 0x00) << x << "," << y;
      const size_t inv = ((12 * 8 + y) * 128 + (1 * 8 + x)) * 4;  // cell of 0xC1
      EXPECT_EQ(texels[inv + 3], qxDebugFontPixel(0xC1, x, y) ? 0xFF : 0x00) << x << "," << y;
    }
  }
}

// Every frame sets the overlay's states, shaders and font, also with nothing queued.
TEST_F(QxDebugText, EmptyFrameStillSetsTheState) {
  qxDebugTextDraw();
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(rs(PL_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(rs(PL_RS_SRCBLEND), PL_BLEND_SRCALPHA);
  EXPECT_EQ(rs(PL_RS_DESTBLEND), PL_BLEND_INVSRCALPHA);
  EXPECT_EQ(rs(PL_RS_ALPHATESTENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_ALPHAREF), 8u);
  EXPECT_EQ(rs(PL_RS_ALPHAFUNC), PL_CMP_GREATEREQUAL);
  EXPECT_EQ(rs(PL_RS_ZENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_STENCILENABLE), 0u);
  EXPECT_EQ(rs(PL_RS_CULLMODE), PL_CULL_CCW);
  EXPECT_EQ(samp(0, PL_SAMP_MINFILTER), PL_TEXF_POINT);
  EXPECT_EQ(samp(0, PL_SAMP_ADDRESSV), PL_TADDRESS_CLAMP);
  EXPECT_NE(mirror().texture[0], 0u);
  EXPECT_EQ(mirror().pixelShader.uniforms, std::vector<std::string>{"s_PrintTex"});
  EXPECT_EQ(mirror().declElements.size(), 3u);
}

TEST_F(QxDebugText, CapacityAndPrintfLimits) {
  qxDebugTextPutString(0, 0, "0123456789X");  // the eleventh is dropped
  EXPECT_EQ(qxDebugTextQueued(), 10u);
  qxDebugTextDraw();
  EXPECT_EQ(draws().back().primCount, 20u);
  qxDebugTextPutChar(0, 0, 'a');
  EXPECT_EQ(qxDebugTextQueued(), 1u);  // the next frame starts empty
  qxDebugTextDraw();

  qxDebugTextRelease();
  init(300);
  const std::string longText(200, 'x');
  qxDebugTextPrintf(0, 0, "%s", longText.c_str());
  EXPECT_EQ(qxDebugTextQueued(), 127u);
  qxDebugTextDraw();
}

// A font the caller gives stays the caller's.
TEST_F(QxDebugText, GivenFontIsNotReleased) {
  qxDebugTextRelease();
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  PlTexture* font = makeTexture(128, 128);
  init(4, font);
  qxDebugTextDraw();
  EXPECT_EQ(mirror().texture[0], plResourceHandle(font));
  plDeviceSetTexture(device, 0, nullptr);
  qxDebugTextRelease();
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 1);
  plRelease(font);
  init(4);
}
