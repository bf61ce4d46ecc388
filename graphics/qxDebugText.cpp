/*
 * Collects characters in a caller-supplied buffer and turns them into one textured triangle list
 * per draw. The put functions all end in qxDebugTextPutChar, which stores position, cell size and
 * colour as they are at that moment, so later size or colour changes do not touch queued text.
 * qxDebugTextDraw expands the queue into vertices in a ring behind it, submits them and empties
 * the queue. Everything is shared through file-level globals, so qxDebugTextInit must run before
 * text is queued or drawn, and again after qxDebugTextRelease before the overlay can draw with its
 * own objects.
 */
#include "graphics/qxDebugText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/qxDebugFont.h"
#include "graphics/qxDevice.h"
#include "graphics/qxTexture.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plShaderBytecode.h"

namespace {

// Offsets 0, 16 and 20 and the 28-byte stride must agree with kElements below; change both
// together.
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(Vertex) == 28);
constexpr uint32_t kCharBytes = 6 * sizeof(Vertex);  // 168
static_assert(qxDebugTextBufferSize(1) == sizeof(QX_DEBUG_CHAR) + 1 + kCharBytes);

// These three point into the caller's buffer, which must therefore outlive the overlay's use of
// it.
QX_DEBUG_CHAR* records;
uint8_t* characters;
uint8_t* textRing;
uint32_t capacity;
uint32_t queued;
// Byte offset in textRing where the next draw writes its vertices.
uint32_t ringOffset;
float cellWidth = 16.0f, cellHeight = 16.0f;
uint32_t color = 0xFFC0C0C0;
PlBaseTexture* font;
bool ownsFont;
PlVertexDecl* decl;
PlVertexShader* vertexShader;
PlPixelShader* pixelShader;

// The layout of the primitive drawer's pre-transformed textured vertices.
constexpr PlVertexElement kElements[] = {
    {0, 0, PL_DECLTYPE_FLOAT4, PL_DECLMETHOD_DEFAULT, PL_DECLUSAGE_POSITIONT, 0},
    {0, 16, PL_DECLTYPE_COLOR, PL_DECLMETHOD_DEFAULT, PL_DECLUSAGE_COLOR, 0},
    {0, 20, PL_DECLTYPE_FLOAT2, PL_DECLMETHOD_DEFAULT, PL_DECLUSAGE_TEXCOORD, 0},
    PL_DECL_END,
};

// The vertices already carry the half-pixel offset and the shader applies it
// once more (a device that runs vertex shaders on pre-transformed vertices
// would place the overlay a whole pixel up and left; the OpenGL device, like
// the original's, skips them). Model 2 assembly: the assembler loses the
// usages of model 3 pixel-shader inputs.
constexpr char kVertexSource[] =
    "vs_2_0\n"
    "def c0, -0.5, 0, 1, 0\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord v2\n"
    "add oPos.xy, v0, c0.x\n"
    "mov oPos.zw, c0.yz\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n";
// Multiplies the texel by the vertex colour: the built-in font's white pixels take the text
// colour, and its transparent ones get alpha 0 and vanish in the blend.
constexpr char kPixelSource[] =
    "ps_2_0\n"
    "dcl v0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "mul r0, r0, v0\n"
    "mov oC0, r0\n";
constexpr PlAsmConstant kFontSampler = {"s_PrintTex", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1};


}  // namespace

PlResult qxDebugTextInit(void* buffer, uint32_t n, PlBaseTexture* givenFont) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  // A null buffer gives capacity 0, so qxDebugTextPutChar drops every character, the queue stays
  // empty and the null pointers set below are not followed.
  capacity = buffer ? n : 0;
  records = reinterpret_cast<QX_DEBUG_CHAR*>(bytes);  // the caller's buffer is 4-byte aligned
  // For n = 100 the records take bytes 0-1999, the characters 2000-2099 and the ring the 16800
  // bytes from 2100, together 18900 = 189 x 100.
  characters = bytes ? bytes + size_t{n} * sizeof(QX_DEBUG_CHAR) : nullptr;
  textRing = bytes ? characters + n : nullptr;
  cellWidth = 16.0f;
  cellHeight = 16.0f;
  color = 0xFFC0C0C0;
  queued = 0;
  ringOffset = 0;

  PlDevice* d = qxGetDevice();
  font = givenFont;
  ownsFont = false;
  if (!font) {
    // The texture loader reports success as 1, unlike the PlResult calls below.
    ownsFont = qxTextureCreateFromMemoryDefault(qxDebugFontImage(), kQxDebugFontImageBytes, &font) == 1;
    if (!ownsFont) font = nullptr;
  }
  // A declaration that cannot be made is left null and init goes on; the pixel shader alone
  // decides the result.
  if (!plSucceeded(plDeviceCreateVertexDecl(d, kElements, &decl))) decl = nullptr;
  if (PlBuffer* code = plShaderAssembleBuiltin("qxDebugText", kVertexSource, nullptr, 0)) {
    if (!plSucceeded(plDeviceCreateVertexShader(d, plBufferPointer(code), plBufferSize(code), &vertexShader)))
      vertexShader = nullptr;
    plBufferRelease(code);
  }
  PlBuffer* code = plShaderAssembleBuiltin("qxDebugText", kPixelSource, &kFontSampler, 1);
  if (!code) return kPlErrFail;
  const PlResult r = plDeviceCreatePixelShader(d, plBufferPointer(code), plBufferSize(code), &pixelShader);
  plBufferRelease(code);
  if (!plSucceeded(r)) pixelShader = nullptr;
  return r;
}

void qxDebugTextRelease() {
  plRelease(decl);
  decl = nullptr;
  plRelease(pixelShader);
  pixelShader = nullptr;
  plRelease(vertexShader);
  vertexShader = nullptr;
  // A font given by the caller is just forgotten; its reference is not given back here.
  if (ownsFont) plRelease(font);
  font = nullptr;
  ownsFont = false;
  // The declaration may have been the current one.
  qxVertexDeclInvalidate();
}

void qxDebugTextSetCharSize(float width, float height) {
  cellWidth = width;
  cellHeight = height;
}

// Rotates alpha from the low byte to the top: 0xFF8000C0 becomes 0x00FF8000 | 0xC0000000 =
// 0xC0FF8000.
void qxDebugTextSetColor(uint32_t rgba) { color = (rgba >> 8) | (rgba << 24); }

void qxDebugTextPutChar(int column, int row, uint8_t character) {
  if (queued >= capacity) return;
  // The cell is scaled by the current size, so column 2 is x = 32 at width 16 but x = 16 at width
  // 8; texts of different sizes do not share a grid.
  records[queued] = QX_DEBUG_CHAR{static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight,
                                  cellWidth, cellHeight, color};
  characters[queued] = character;
  ++queued;
}

void qxDebugTextPutString(int column, int row, const char* text) {
  if (row < 0 || !text) return;
  for (int i = 0; text[i] != '\0'; ++i) {
    // Skips but keeps counting, so "ABCD" at column -2 shows C in column 0 and D in column 1.
    // There is no wrapping or newline handling: a line break takes a cell like other characters.
    if (column + i < 0) continue;
    qxDebugTextPutChar(column + i, row, static_cast<uint8_t>(text[i]));
  }
}

void qxDebugTextPrintf(int column, int row, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  qxDebugTextPutString(column, row, text);
}

uint32_t qxDebugTextQueued() { return queued; }

void qxDebugTextDraw() {
  PlDevice* d = qxGetDevice();
  // These states are not put back afterwards; later drawing has to set what it needs.
  qxSetRenderState(PL_RS_ALPHABLENDENABLE, 1);
  qxSetRenderState(PL_RS_SRCBLEND, PL_BLEND_SRCALPHA);
  qxSetRenderState(PL_RS_DESTBLEND, PL_BLEND_INVSRCALPHA);
  qxSetRenderState(PL_RS_ALPHATESTENABLE, 0);
  qxSetRenderState(PL_RS_ALPHAREF, 8);
  qxSetRenderState(PL_RS_ALPHAFUNC, PL_CMP_GREATEREQUAL);
  qxSetRenderState(PL_RS_ZENABLE, 0);
  qxSetRenderState(PL_RS_STENCILENABLE, 0);
  qxSetRenderState(PL_RS_FILLMODE, PL_FILL_SOLID);
  qxSetRenderState(PL_RS_CULLMODE, PL_CULL_CCW);
  qxSetSamplerState(0, PL_SAMP_MINFILTER, PL_TEXF_POINT);
  qxSetSamplerState(0, PL_SAMP_MAGFILTER, PL_TEXF_POINT);
  qxSetSamplerState(0, PL_SAMP_ADDRESSU, PL_TADDRESS_CLAMP);
  qxSetSamplerState(0, PL_SAMP_ADDRESSV, PL_TADDRESS_CLAMP);
  plDeviceSetVertexShader(d, vertexShader);
  plDeviceSetPixelShader(d, pixelShader);
  qxSetVertexDecl(decl);
  plDeviceSetTexture(d, 0, font);

  const uint32_t k = queued;
  if (k == 0) return;
  const uint32_t ringSize = capacity * kCharBytes;
  // A batch is kept contiguous: with capacity 100, a second batch of 60 would end at 20160 >
  // 16800, so it starts at 0 again. It then fits, because queued never exceeds capacity.
  if (ringOffset + k * kCharBytes > ringSize) ringOffset = 0;
  // The ring follows the character bytes, so it need not be 4-byte aligned.
  uint8_t* out = textRing + ringOffset;
  constexpr float kCellUV = 1.0f / 16.0f;
  for (uint32_t i = 0; i < k; ++i, out += kCharBytes) {
    const QX_DEBUG_CHAR& r = records[i];
    const float x = r.x - 0.5f, y = r.y - 0.5f, w = r.width, h = r.height;
    const uint8_t c = characters[i];
    // Code 65 is column 1, row 4, giving u = 0.0625 and v = 0.25; the cell spans 1/16 each way.
    const float u = static_cast<float>(c % 16) / 16.0f, v = static_cast<float>(c / 16) / 16.0f;
    const float u1 = u + kCellUV, v1 = v + kCellUV;
    // Both triangles run clockwise on screen for positive cell sizes, which the counter-clockwise
    // culling set above keeps.
    const Vertex quad[6] = {
        {x, y, 0, 1, r.color, u, v},          {x + w, y + h, 0, 1, r.color, u1, v1},
        {x, y + h, 0, 1, r.color, u, v1},     {x, y, 0, 1, r.color, u, v},
        {x + w, y, 0, 1, r.color, u1, v},     {x + w, y + h, 0, 1, r.color, u1, v1},
    };
    // Copied as bytes because storing through a Vertex pointer could be misaligned here.
    std::memcpy(out, quad, sizeof quad);
  }
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLELIST, 2 * k, textRing + ringOffset, sizeof(Vertex));
  // Advanced after the draw call, which still needs the start of this batch.
  ringOffset += k * kCharBytes;
  queued = 0;
}
