/*
 * Draws immediate-mode 2D and 3D triangles, lines and points through one shared dynamic vertex
 * buffer used as a ring. Setters only store values in file-level state; a Begin call saves the
 * device state and applies those values, and the draw calls that follow convert the caller's
 * vertices and send them in batches that fit the ring. The vertex layout chosen at Begin must
 * match the stride the draw call uses, which is why the kind is remembered between the two. Device
 * objects and the ring must be in place before a draw, and a value set after Begin waits for the
 * next Begin.
 */
#include "graphics/qxPrim.h"

#include <cstring>

#include "graphics/qxCamera.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plShaderBytecode.h"

namespace {

// ---- state -------------------------------------------------------------------------

// Alpha test, depth and blend values of one side (2D or 3D), OpenGL numbering.
struct SideState {
  uint32_t alphaTest, alphaCompare, alphaRef;
  uint32_t depthTest, depthCompare, depthWrite;
  uint32_t src, dst, equation;
  bool customBlend;
};
// In OpenGL numbering: alpha test on and passing alpha greater than 0, depth test on with
// less-or-equal, depth writes on, and source alpha against one minus source alpha, added.
constexpr SideState kSideStart = {1, 516, 0, 1, 515, 1, 770, 771, 32774, false};
constexpr QX_PRIM_MATERIAL kMaterialStart = {{0.8f, 0.8f, 0.8f, 1.0f}, {0.2f, 0.2f, 0.2f}, 0.0f};

SideState side2D = kSideStart;
SideState side3D = kSideStart;
// Points into the caller's texture list or at kDefaultTexture, so that list must outlive its use
// here. Null makes 3D draws take the untextured path, while a textured 2D Begin still passes the
// pointer on to the bind.
const QX_TEXINFO* texture;
// An entry without an image: binding it empties the stage.
const QX_TEXINFO kDefaultTexture = {{}, {-1, 0, 0}, 0, 0, 0, 0, 0, 0};
// Used by textured 2D draws: 0 multiplies the texture by the vertex colour, 1 takes the texture
// alone, and another value leaves the current pixel shader in place.
int pixelShaderChoice;
int texBlendMode;
// The value 1 clamps that axis; everything else wraps.
uint32_t clampU, clampV;
QX_MATRIX world = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
QX_PRIM_MATERIAL material = kMaterialStart;
// Holds the material's diffuse colour between qxPrim3DLinesBegin and qxPrim3DLinesEnd. There is
// one slot, so the pair must not nest: a second Begin would store the first one's line colour
// here.
float keptDiffuse[4];
int kind2D;
int kind3D;
// Nothing changes these two: 2D lines and points come out transparent black.
uint32_t lineColor2D;
uint32_t pointColor2D;

// ---- device objects --------------------------------------------------------------

PlVertexDecl* decls[QX_DECL_BUILTIN_COUNT];
PlVertexShader* vertexShaders[3];
// Index 0 passes the vertex colour through, 1 multiplies texture by colour, 2 outputs the texture
// alone.
PlPixelShader* pixelShaders[3];

PlVertexBuffer* ring;
uint32_t ringSize;
// Byte offset where the next lock starts, while ringLastLock is where the latest successful one
// started. The draw needs the second, because the first has already moved past the data.
uint32_t ringWrite;
uint32_t ringLastLock;

constexpr PlVertexElement el(uint16_t offset, uint8_t type, uint8_t usage, uint8_t index = 0) {
  return PlVertexElement{0, offset, type, PL_DECLMETHOD_DEFAULT, usage, index};
}
constexpr PlVertexElement kPos3 = el(0, PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_POSITION);
// Four floats take 16 bytes, so the elements after a pre-transformed position start at 16, against
// 12 after kPos3.
constexpr PlVertexElement kPosT = el(0, PL_DECLTYPE_FLOAT4, PL_DECLUSAGE_POSITIONT);
constexpr uint8_t kF2 = PL_DECLTYPE_FLOAT2, kF3 = PL_DECLTYPE_FLOAT3, kCol = PL_DECLTYPE_COLOR;
constexpr uint8_t kUsN = PL_DECLUSAGE_NORMAL, kUsC = PL_DECLUSAGE_COLOR, kUsT = PL_DECLUSAGE_TEXCOORD;

// The eleven declarations, each up to five elements and the end marker.
constexpr PlVertexElement kDeclElements[QX_DECL_BUILTIN_COUNT][6] = {
    {kPosT, el(16, kCol, kUsC), PL_DECL_END},
    {kPosT, el(16, kCol, kUsC), el(20, kF2, kUsT), PL_DECL_END},
    {kPos3, PL_DECL_END},
    {kPos3, el(12, kCol, kUsC), PL_DECL_END},
    {kPos3, el(12, kCol, kUsC), el(16, kF2, kUsT), PL_DECL_END},
    {kPos3, el(12, kF3, kUsN), PL_DECL_END},
    {kPos3, el(12, kF3, kUsN), el(24, kF2, kUsT), PL_DECL_END},
    {kPos3, el(12, kF2, kUsT), PL_DECL_END},
    {kPos3, el(12, kF2, kUsT), el(20, kF2, kUsT, 1), PL_DECL_END},
    {kPos3, el(12, kCol, kUsC), el(16, kF2, kUsT), el(24, kF2, kUsT, 1), PL_DECL_END},
    {kPos3, el(12, kF3, kUsN), el(24, kF2, kUsT), el(32, kF2, kUsT, 1), PL_DECL_END},
};

// The built-in shaders, in shader assembly. The vertex shaders move a
// pre-transformed position by c_value, which nothing sets, so they pass it
// through; the first one's c_color output is read by no draw. (Devices skip
// vertex shaders for pre-transformed vertices anyway.) They are model 2
// shaders: the assembler loses the usages of model 3 pixel-shader inputs.
struct BuiltinShader {
  const char* source;
  const PlAsmConstant* constants;
  uint32_t constantCount;
};
constexpr PlAsmConstant kColor0 = {"c_color", PL_RS_SET_FLOAT4, 0, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1};
// The register numbers must agree with the assembly text. The first vertex shader keeps its colour
// in c0 and c_value in c1, so its literal sits in c2; the other two have c_value in c0 and their
// literal in c1.
constexpr PlAsmConstant kValue1[] = {kColor0, {"c_value", PL_RS_SET_FLOAT4, 1, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1}};
constexpr PlAsmConstant kValue0 = {"c_value", PL_RS_SET_FLOAT4, 0, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1};
constexpr PlAsmConstant kTex = {"s_Tex", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1};
constexpr BuiltinShader kVertexShaders[3] = {
    {"vs_2_0\n"
     "def c2, 1, 0, 0, 0\n"
     "dcl_position v0\n"
     "add oPos.xy, v0, c1\n"
     "mov oPos.z, c1.z\n"
     "mov oPos.w, c2.x\n"
     "mov oD0, c0\n",
     kValue1, 2},
    {"vs_2_0\n"
     "def c1, 1, 0, 0, 0\n"
     "dcl_position v0\n"
     "dcl_color v1\n"
     "add oPos.xy, v0, c0\n"
     "mov oPos.z, c0.z\n"
     "mov oPos.w, c1.x\n"
     "mov oD0, v1\n",
     &kValue0, 1},
    {"vs_2_0\n"
     "def c1, 1, 0, 0, 0\n"
     "dcl_position v0\n"
     "dcl_color v1\n"
     "dcl_texcoord v2\n"
     "add oPos.xy, v0, c0\n"
     "mov oPos.z, c0.z\n"
     "mov oPos.w, c1.x\n"
     "mov oD0, v1\n"
     "mov oT0, v2\n",
     &kValue0, 1},
};
constexpr BuiltinShader kPixelShaders[3] = {
    {"ps_2_0\n"
     "dcl v0\n"
     "mov oC0, v0\n",
     nullptr, 0},
    {"ps_2_0\n"
     "dcl v0\n"
     "dcl t0.xy\n"
     "dcl_2d s0\n"
     "texld r0, t0, s0\n"
     "mul r0, r0, v0\n"
     "mov oC0, r0\n",
     &kTex, 1},
    {"ps_2_0\n"
     "dcl t0.xy\n"
     "dcl_2d s0\n"
     "texld r0, t0, s0\n"
     "mov oC0, r0\n",
     &kTex, 1},
};

PlDevice* dev() { return qxGetDevice(); }

// Assembles one built-in shader; null on failure.
PlBuffer* assemble(const BuiltinShader& s) {
  // The caller owns the returned buffer and releases it once the shader object has been made.
  return plShaderAssembleBuiltin("qxPrim", s.source, s.constants, s.constantCount);
}

// ---- vertex conversion -------------------------------------------------------------

// 0xRRGGBBAA to 0xAARRGGBB.
inline uint32_t rotateColor(uint32_t c) { return (c >> 8) | (c << 24); }

inline float readF(const uint8_t* p) {
  // Copying the bytes lets the source sit at any alignment, which a direct float read would not
  // allow.
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline uint32_t readU(const uint8_t* p) {
  uint32_t u;
  std::memcpy(&u, p, 4);
  return u;
}

// How one draw call turns source vertices into device vertices.
struct Conversion {
  // The draw splitter counts batch sizes in dstStride, since that is what the ring holds, and
  // steps through the caller's data in srcStride. The 2D converters enlarge vertices, for example
  // from 12 to 20 bytes.
  uint32_t srcStride, dstStride;
  void (*convert)(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c);
  float z;         // 2D: the projected depth
  uint32_t color;  // 2D lines and points: their colour word (already ARGB)
};

struct TVertex {
  float x, y, z, rhw;
  uint32_t color;
};
struct TTexVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
// The structs are written straight into the buffer, so their sizes must equal the strides given in
// Conversion and their fields must lie at the offsets of the T_C and T_C_UV declarations.
static_assert(sizeof(TVertex) == 20 && sizeof(TTexVertex) == 28);

// The half-pixel offset puts texel centres on pixel centres.
void convert2D(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c) {
  auto* out = reinterpret_cast<TVertex*>(dst);
  // A source vertex is x, y and a colour word, 12 bytes in all. Colour 0x112233FF becomes
  // 0xFF112233, and rhw of 1 leaves the position unscaled by perspective.
  for (uint32_t i = 0; i < count; ++i, src += 12)
    out[i] = TVertex{readF(src) - 0.5f, readF(src + 4) - 0.5f, c.z, 1.0f, rotateColor(readU(src + 8))};
}
void convert2DTex(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c) {
  auto* out = reinterpret_cast<TTexVertex*>(dst);
  for (uint32_t i = 0; i < count; ++i, src += 20)
    out[i] = TTexVertex{readF(src) - 0.5f, readF(src + 4) - 0.5f, c.z, 1.0f, rotateColor(readU(src + 8)),
                        readF(src + 12), readF(src + 16)};
}
void convert2DPoint(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c) {
  auto* out = reinterpret_cast<TVertex*>(dst);
  for (uint32_t i = 0; i < count; ++i, src += 8)
    out[i] = TVertex{readF(src) - 0.5f, readF(src + 4) - 0.5f, c.z, 1.0f, c.color};
}
void copyVertices(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c) {
  // Sizes the copy by the source stride, so this converter suits only layouts whose two strides
  // are equal.
  std::memcpy(dst, src, size_t{count} * c.srcStride);
}
// 3D layouts whose colour word sits at byte 12.
void copyRotateColor(uint8_t* dst, const uint8_t* src, uint32_t count, const Conversion& c) {
  // The whole block is copied first and each colour word is then rewritten in place, so source and
  // device strides must be equal here too.
  std::memcpy(dst, src, size_t{count} * c.srcStride);
  for (uint32_t i = 0; i < count; ++i, dst += c.srcStride) {
    const uint32_t argb = rotateColor(readU(dst + 12));
    std::memcpy(dst + 12, &argb, 4);
  }
}

// ---- batches -----------------------------------------------------------------------

uint32_t primitiveCount(PlPrimitiveType type, uint32_t v) {
  // Incomplete primitives are dropped: 8 vertices give 2 list triangles but 6 strip triangles. The
  // guards on the strips keep the unsigned subtraction from wrapping for 0 or 1 vertices.
  switch (type) {
    case PL_PT_TRIANGLELIST: return v / 3;
    case PL_PT_TRIANGLESTRIP: return v >= 2 ? v - 2 : 0;
    case PL_PT_LINELIST: return v / 2;
    case PL_PT_LINESTRIP: return v >= 1 ? v - 1 : 0;
    default: return v;
  }
}

// Locks, converts, draws and unbinds one batch of v vertices from `first`.
void drawBatch(PlPrimitiveType type, const uint8_t* src, uint32_t first, uint32_t v, const Conversion& c) {
  // Checked before the lock, so a batch too short for one primitive uses no ring space.
  const uint32_t prims = primitiveCount(type, v);
  if (prims == 0) return;
  void* data = nullptr;
  qxVertexRingLock(&data, v * c.dstStride);
  // A failed lock drops this batch silently; the caller carries on with the next one.
  if (!data) return;
  c.convert(static_cast<uint8_t*>(data), src + size_t{first} * c.srcStride, v, c);
  qxVertexRingUnlock();
  // The lock's byte offset goes into the stream binding, so the draw itself starts at vertex 0.
  // The ring must be unlocked before this point.
  plDeviceSetStreamSource(dev(), 0, ring, ringLastLock, c.dstStride);
  plDeviceDrawPrimitive(dev(), type, 0, prims);
  plDeviceSetStreamSource(dev(), 0, nullptr, 0, 0);
}

// Full batches of m vertices from `from`, then the rest.
void drawRuns(PlPrimitiveType type, const uint8_t* src, uint32_t from, uint32_t count, uint32_t m,
              const Conversion& c) {
  while (from < count) {
    // m must be above zero or the loop would not end, and a multiple of the primitive's vertex
    // count or a primitive would be cut between batches.
    const uint32_t v = count - from < m ? count - from : m;
    drawBatch(type, src, from, v, c);
    from += v;
  }
}

// Splits a draw into batches that fit the ring. Strip batches overlap by the
// vertices the next primitive needs; triangle-strip batches start on even
// vertices so each keeps the strip's winding.
void drawSplit(PlPrimitiveType type, const void* vertices, int countIn, const Conversion& c) {
  if (!vertices || countIn <= 0 || !ring) return;
  const auto* src = static_cast<const uint8_t*>(vertices);
  uint32_t count = static_cast<uint32_t>(countIn);
  // The number of converted vertices the whole ring holds, and so the upper limit for one batch.
  uint32_t m = ringSize / c.dstStride;
  switch (type) {
    case PL_PT_TRIANGLELIST:
      // Rounding both the batch size and the count down to multiples of 3 keeps triangles whole:
      // with room for 10 vertices, 20 vertices go out as 9 and 9, and the last 2 are dropped.
      m -= m % 3;
      if (m < 3) return;
      count -= count % 3;
      drawRuns(type, src, 0, count, m, c);
      return;
    case PL_PT_TRIANGLESTRIP: {
      if (m < 3) return;
      if (count <= m) {
        drawBatch(type, src, 0, count, c);
        return;
      }
      const uint32_t e = m & ~1u;
      // An even size of 2 would make the step zero, and the divisions below would divide by it.
      if (e == 2) return;
      // Each later batch repeats two vertices, so it advances by two fewer than it holds. With m =
      // 10 and 20 vertices, step is 8: the batches cover vertices 0-7, 6-15 and 14-19, giving 6 +
      // 8 + 4 = 18 triangles, as the unsplit strip would. Because step is even, every batch starts
      // on an even vertex.
      const uint32_t step = e - 2;
      // A step of 2 has no triangle of its own to draw; the next batch starts at vertex 0 and
      // covers those two vertices.
      if (step >= 3) drawBatch(type, src, 0, step, c);
      uint32_t pos = step;
      for (uint32_t k = 1; k < count / step; ++k, pos += step) drawBatch(type, src, pos - 2, step + 2, c);
      // What is left after the whole steps still needs the two vertices before it. When the count
      // divides evenly nothing remains, and a batch of only the two repeated vertices is avoided.
      const uint32_t rest = count - (count / step) * step;
      if (rest > 0) drawBatch(type, src, pos - 2, rest + 2, c);
      return;
    }
    case PL_PT_LINELIST:
      if (m < 2) return;
      m &= ~1u;
      count &= ~1u;
      drawRuns(type, src, 0, count, m, c);
      return;
    case PL_PT_LINESTRIP: {
      if (m <= 1) return;
      if (m >= count) {
        drawBatch(type, src, 0, count, c);
        return;
      }
      // Line strips share one vertex between batches. With m = 5 and 11 vertices, step is 4: the
      // batches cover vertices 0-3, 3-7 and 7-10, giving 3 + 4 + 3 = 10 lines. No even start is
      // needed, as lines have no winding.
      const uint32_t step = m - 1;
      if (step >= 2) drawBatch(type, src, 0, step, c);
      uint32_t pos = step;
      for (uint32_t k = 1; k < count / step; ++k, pos += step) drawBatch(type, src, pos - 1, m, c);
      const uint32_t rest = count % step;
      if (rest > 0) drawBatch(type, src, pos - 1, rest + 1, c);
      return;
    }
    default:
      if (m == 0) return;
      drawRuns(type, src, 0, count, m, c);
      return;
  }
}

// Anything that is not the list mode counts as a strip, so callers check validMode first.
PlPrimitiveType triangleType(int mode) { return mode == QX_PRIM_MODE_LIST ? PL_PT_TRIANGLELIST : PL_PT_TRIANGLESTRIP; }
PlPrimitiveType lineType(int mode) { return mode == QX_PRIM_MODE_LIST ? PL_PT_LINELIST : PL_PT_LINESTRIP; }
bool validMode(int mode) { return mode == QX_PRIM_MODE_LIST || mode == QX_PRIM_MODE_STRIP; }

// ---- applying the state ---------------------------------------------------------------

void applySide(const SideState& s, int blend) {
  qxSetAlphaTestState(s.alphaTest, s.alphaCompare, s.alphaRef);
  qxSetDepthState(s.depthTest, s.depthCompare, s.depthWrite);
  if (s.customBlend)
    qxSetBlendState(blend == 1 ? 1u : 0u, s.src, s.dst, s.equation);
  else
    qxSetBlendState(blend == 1 ? 1u : 0u, kSideStart.src, kSideStart.dst, kSideStart.equation);
}

uint32_t stageCount() {
  const PlCaps* caps = qxGetCaps();
  // Without device caps the count is zero, and unbindStages then does nothing.
  return caps ? caps->maxSimultaneousTextures : 0;
}

void unbindStages(uint32_t first) {
  for (uint32_t stage = first; stage < stageCount(); ++stage) plDeviceSetTexture(dev(), stage, nullptr);
}

// Stage 0 gets the addressing and the texture with the filters it already has.
void bindTexture() {
  unbindStages(1);
  qxSetTexAddress(0, clampU == 1 ? PL_TADDRESS_CLAMP : PL_TADDRESS_WRAP,
                  clampV == 1 ? PL_TADDRESS_CLAMP : PL_TADDRESS_WRAP);
  // The flag is raised around this single bind and lowered straight after, so later binds are not
  // affected by it.
  qxSetKeepSamplerFilter(1);
  qxTextureBind(0, texture);
  qxSetKeepSamplerFilter(0);
}

void apply2D(int blend, bool textured) {
  qxSetRenderState(PL_RS_CULLMODE, PL_CULL_NONE);
  applySide(side2D, blend);
  if (textured) {
    bindTexture();
    qxPrimSelectDecl(QX_DECL_T_C_UV);
    plDeviceSetVertexShader(dev(), vertexShaders[2]);
    if (pixelShaderChoice == 0) plDeviceSetPixelShader(dev(), pixelShaders[1]);
    else if (pixelShaderChoice == 1) plDeviceSetPixelShader(dev(), pixelShaders[2]);
  } else {
    // Starts at stage 0, unlike bindTexture, which clears from stage 1 because stage 0 is about to
    // be filled.
    unbindStages(0);
    qxPrimSelectDecl(QX_DECL_T_C);
    plDeviceSetVertexShader(dev(), vertexShaders[1]);
    plDeviceSetPixelShader(dev(), pixelShaders[0]);
  }
}

// Declarations of the 3D kinds 0-4.
constexpr int kDecl3D[5] = {QX_DECL_P, QX_DECL_P_N, QX_DECL_P_C, QX_DECL_P_N_UV, QX_DECL_P_C_UV};

void apply3D(int kind, int blend, int cull, bool textured, int shading) {
  qxSetRenderState(PL_RS_CULLMODE, cull == 1 ? PL_CULL_CW : cull == 2 ? PL_CULL_CCW : PL_CULL_NONE);
  applySide(side3D, blend);
  // An untextured draw passes mode 0 whatever texBlendMode holds, so a mode left from an earlier
  // textured draw has no effect.
  int mode = 0;
  if (textured) {
    bindTexture();
    mode = texBlendMode;
  } else {
    unbindStages(0);
  }
  qxShaderSetBaseMatrix(nullptr);
  qxShaderSetLocalMatrix(&world, 0);
  qxPrimSelectDecl(kDecl3D[kind]);
  const int hasNormal = (kind == QX_PRIM3D_NORMAL || kind == QX_PRIM3D_NORMAL_TEX) ? 1 : 0;
  const int hasColor = (kind == QX_PRIM3D_COLOR || kind == QX_PRIM3D_COLOR_TEX) ? 1 : 0;
  qxShaderSelectPrim(shading != 0 ? 1 : 0, hasNormal, hasColor, textured ? 1 : 0, mode, &material);
}

void setBlend(SideState& s, uint32_t src, uint32_t dst, uint32_t equation) {
  s.src = src;
  s.dst = dst;
  s.equation = equation;
  s.customBlend = true;
}

}  // namespace

// ---- device objects ----------------------------------------------------------------------

void qxPrimSelectDecl(int n) {
  if (n < 0 || n >= QX_DECL_BUILTIN_COUNT) return;
  qxSetVertexDecl(decls[n]);
}

// Returns 0 on success, -1 when a declaration fails and -3 when a pixel shader fails. Objects made
// before a failure are kept, and qxPrimResourcesRelease can clear such a partial set because it
// skips null entries. Release before creating again, since the pointers are overwritten here.
int qxPrimResourcesCreate() {
  for (int i = 0; i < QX_DECL_BUILTIN_COUNT; ++i) {
    if (!plSucceeded(plDeviceCreateVertexDecl(dev(), kDeclElements[i], &decls[i]))) {
      decls[i] = nullptr;
      return -1;
    }
  }
  // Failed vertex shaders are not reported: their draws simply have none.
  for (int i = 0; i < 3; ++i) {
    if (PlBuffer* code = assemble(kVertexShaders[i])) {
      if (!plSucceeded(plDeviceCreateVertexShader(dev(), plBufferPointer(code), plBufferSize(code),
                                                  &vertexShaders[i])))
        vertexShaders[i] = nullptr;
      plBufferRelease(code);
    }
  }
  for (int i = 0; i < 3; ++i) {
    PlBuffer* code = assemble(kPixelShaders[i]);
    if (!code) return -3;
    const PlResult r =
        plDeviceCreatePixelShader(dev(), plBufferPointer(code), plBufferSize(code), &pixelShaders[i]);
    plBufferRelease(code);
    if (!plSucceeded(r)) {
      pixelShaders[i] = nullptr;
      return -3;
    }
  }
  return 0;
}

void qxPrimResourcesRelease() {
  for (int i = 2; i >= 0; --i) {
    if (pixelShaders[i]) plRelease(pixelShaders[i]);
    pixelShaders[i] = nullptr;
  }
  for (int i = 2; i >= 0; --i) {
    if (vertexShaders[i]) plRelease(vertexShaders[i]);
    vertexShaders[i] = nullptr;
  }
  for (int i = QX_DECL_BUILTIN_COUNT - 1; i >= 0; --i) {
    if (decls[i]) plRelease(decls[i]);
    decls[i] = nullptr;
  }
  // A released declaration may be gone with the device reset that follows.
  qxVertexDeclInvalidate();
}

// ---- vertex ring -----------------------------------------------------------------------

void qxVertexRingSet(PlVertexBuffer* buffer, uint32_t size) {
  // Only the pointer is exchanged; the previous buffer is not released here. A null buffer forces
  // the size to zero, so drawSplit returns early and each lock yields null.
  ring = buffer;
  ringSize = buffer ? size : 0;
  ringWrite = 0;
  ringLastLock = 0;
}

// Returns the lock flags, not a status, so success shows only in *data being non-null. Space is
// handed out front to back; a request that no longer fits restarts at offset 0 with the discard
// flag, which gives fresh memory while earlier draws finish with the old.
uint32_t qxVertexRingLock(void** data, uint32_t n) {
  *data = nullptr;
  uint32_t flags = PL_LOCK_NOOVERWRITE;
  // The 64-bit sum cannot wrap. In a ring of 1000 bytes with 900 used, a request for 100 still
  // fits exactly, while one for 200 goes back to the start.
  if (ringWrite + uint64_t{n} > ringSize) {
    ringWrite = 0;
    flags = PL_LOCK_DISCARD;
  }
  // A request larger than the whole ring cannot be met at all.
  if (!ring || n == 0 || n > ringSize) return flags;
  if (!plSucceeded(plVertexBufferLock(ring, ringWrite, n, data, flags))) {
    *data = nullptr;
    return flags;
  }
  ringLastLock = ringWrite;
  ringWrite += n;
  return flags;
}

void qxVertexRingUnlock() {
  if (ring) plVertexBufferUnlock(ring);
}

uint32_t qxVertexRingLastOffset() { return ringLastLock; }
PlVertexBuffer* qxVertexRingBuffer() { return ring; }
uint32_t qxVertexRingSize() { return ringSize; }

// ---- setters ---------------------------------------------------------------------------

void qxPrimSetTexture(QX_TEXLIST* list, int index) {
  // Layout files carry the index: one past the list would bind memory that is
  // no texture entry.
  if (!list || !list->entries || index < 0 || index >= list->count) {
    texture = nullptr;
    return;
  }
  // Keeps the address of the entry, not a copy, so later changes to the entry are seen by the next
  // Begin.
  texture = &list->entries[index];
}
void qxPrimSetDefaultTexture() { texture = &kDefaultTexture; }
const QX_TEXINFO* qxPrimGetTexture() { return texture; }

void qxPrimSetTextureMode(int pixelShader, int blendMode, uint32_t u, uint32_t v) {
  pixelShaderChoice = pixelShader;
  texBlendMode = blendMode;
  clampU = u;
  clampV = v;
}

void qxPrimSetMatrix(const QX_MATRIX* m) {
  if (m) world = *m;
}
const QX_MATRIX* qxPrimGetMatrix() { return &world; }

void qxPrimSetMaterial(const float* diffuse4, const float* ambient3, float specular) {
  // A null pointer leaves that part of the material as it was; specular has no such option and is
  // replaced on each call.
  if (diffuse4) std::memcpy(material.diffuse, diffuse4, sizeof material.diffuse);
  if (ambient3) std::memcpy(material.ambient, ambient3, sizeof material.ambient);
  material.specular = specular;
}
const QX_PRIM_MATERIAL* qxPrimGetMaterial() { return &material; }

void qxPrim2DAlphaTestEnable(int on) { side2D.alphaTest = static_cast<uint32_t>(on); }
void qxPrim3DAlphaTestEnable(int on) { side3D.alphaTest = static_cast<uint32_t>(on); }
void qxPrim2DSetAlphaFunc(uint32_t compare, uint32_t reference) {
  side2D.alphaCompare = compare;
  side2D.alphaRef = reference;
}
void qxPrim3DSetAlphaFunc(uint32_t compare, uint32_t reference) {
  side3D.alphaCompare = compare;
  side3D.alphaRef = reference;
}
void qxPrim2DDepthTestEnable(int on) { side2D.depthTest = static_cast<uint32_t>(on); }
void qxPrim3DDepthTestEnable(int on) { side3D.depthTest = static_cast<uint32_t>(on); }
void qxPrim2DSetDepthFunc(uint32_t compare) { side2D.depthCompare = compare; }
void qxPrim3DSetDepthFunc(uint32_t compare) { side3D.depthCompare = compare; }
void qxPrim2DDepthMask(int on) { side2D.depthWrite = static_cast<uint32_t>(on); }
void qxPrim3DDepthMask(int on) { side3D.depthWrite = static_cast<uint32_t>(on); }
// The custom-blend flag is never cleared: once set, these values stay in
// force for every later blended draw of that side.
void qxPrim2DSetBlendFunc(uint32_t src, uint32_t dst, uint32_t equation) { setBlend(side2D, src, dst, equation); }
void qxPrim3DSetBlendFunc(uint32_t src, uint32_t dst, uint32_t equation) { setBlend(side3D, src, dst, equation); }

void qxPrimStateReset() {
  // Copying the start values also clears customBlend. The ring, the device objects and keptDiffuse
  // are left alone.
  side2D = kSideStart;
  side3D = kSideStart;
  texture = nullptr;
  pixelShaderChoice = 0;
  texBlendMode = 0;
  clampU = clampV = 0;
  qxMatrixIdentity(&world);
  material = kMaterialStart;
  kind2D = 0;
  kind3D = 0;
}

// ---- drawing -----------------------------------------------------------------------------

float qxProjectDepth(float d) {
  const float* p = qxGetProjection()->m;
  // The w of a perspective projection, taken from the depth alone. An orthographic matrix has 0
  // here, so the division is skipped and 1.0, the far end, is returned. With p[10] = -1, p[11] =
  // -1 and p[14] = -1, a depth of -10 gives (10 - 1) / 10 = 0.9.
  const float w = d * p[11];
  if (w == 0.0f) return 1.0f;
  return (d * p[10] + p[14]) / w;
}

void qxPrim2DBegin(int kind, int blend) {
  // The state saved here is not restored by the draw calls, so the caller has to pair this Begin
  // with a qxDeviceStateRestore.
  qxDeviceStateSave();
  qxSetRenderState(PL_RS_FILLMODE, PL_FILL_SOLID);
  apply2D(blend, kind != QX_PRIM2D_COLOR);
  kind2D = kind;
}

void qxPrim2DDraw(int mode, const void* vertices, int count, float depth) {
  if (!validMode(mode)) return;
  Conversion c{};
  if (kind2D == QX_PRIM2D_COLOR)
    c = Conversion{12, 20, convert2D, 0.0f, 0};
  else if (kind2D == QX_PRIM2D_TEXTURED)
    c = Conversion{20, 28, convert2DTex, 0.0f, 0};
  else
    return;
  // One depth serves every vertex of the call; the 2D source vertices carry only x and y.
  c.z = qxProjectDepth(depth);
  drawSplit(triangleType(mode), vertices, count, c);
}

void qxPrim2DDrawLines(int mode, const QX_PRIM2D_POINT* points, int count, float depth) {
  if (!validMode(mode)) return;
  // The 20-byte vertices written here fit the T_C declaration, so lines and points need a Begin
  // with QX_PRIM2D_COLOR; after a textured Begin the layout would not match.
  drawSplit(lineType(mode), points, count, Conversion{8, 20, convert2DPoint, qxProjectDepth(depth), lineColor2D});
}

void qxPrim2DDrawPoints(const QX_PRIM2D_POINT* points, int count, float depth) {
  drawSplit(PL_PT_POINTLIST, points, count, Conversion{8, 20, convert2DPoint, qxProjectDepth(depth), pointColor2D});
}

void qxPrim3DBegin(int kind, int blend, int shading, int cull) {
  qxDeviceStateSave();
  // The state is saved before this check, so a caller's restore stays balanced even for a bad
  // kind. Nothing else is set then, and kind3D keeps its earlier value.
  if (kind < 0 || kind > QX_PRIM3D_COLOR_TEX) return;
  qxSetRenderState(PL_RS_FILLMODE, PL_FILL_SOLID);
  bool textured = false;
  if (texture) {
    // This layout has no texture coordinates, so a texture counts only in blend mode 1; the two
    // kinds with coordinates use it in any mode.
    if (kind == QX_PRIM3D_NORMAL) textured = texBlendMode == 1;
    else if (kind == QX_PRIM3D_NORMAL_TEX || kind == QX_PRIM3D_COLOR_TEX) textured = true;
  }
  apply3D(kind, blend, cull, textured, shading);
  kind3D = kind;
}

void qxPrim3DDraw(int mode, const void* vertices, int count) {
  if (!validMode(mode)) return;
  Conversion c{};
  // The strides are sums of the declared elements: 12 for position, 12 for a normal, 4 for a
  // colour and 8 for a coordinate pair, so normal plus texture is 32. A position-only kind draws
  // no triangles.
  switch (kind3D) {
    case QX_PRIM3D_NORMAL: c = Conversion{24, 24, copyVertices, 0.0f, 0}; break;
    case QX_PRIM3D_COLOR: c = Conversion{16, 16, copyRotateColor, 0.0f, 0}; break;
    case QX_PRIM3D_NORMAL_TEX: c = Conversion{32, 32, copyVertices, 0.0f, 0}; break;
    case QX_PRIM3D_COLOR_TEX: c = Conversion{24, 24, copyRotateColor, 0.0f, 0}; break;
    default: return;
  }
  drawSplit(triangleType(mode), vertices, count, c);
}

void qxPrim3DLinesBegin(const QX_RGBA* color, int blend) {
  qxDeviceStateSave();
  // Position-only vertices carry no colour, so the line colour is lent to the material's diffuse,
  // which must be saved first and replaced before apply3D hands the material to the shader set-up.
  // A null colour gives transparent black.
  std::memcpy(keptDiffuse, material.diffuse, sizeof keptDiffuse);
  const float none[4] = {0, 0, 0, 0};
  std::memcpy(material.diffuse, color ? &color->r : none, sizeof material.diffuse);
  apply3D(QX_PRIM3D_POSITION, blend, 0, false, 0);
}

void qxPrim3DDrawLines(int mode, const QX_VECTOR* positions, int count) {
  if (!validMode(mode)) return;
  // Expects the position-only declaration that qxPrim3DLinesBegin selects; the mode is checked
  // because lineType would take an unknown one for a strip.
  drawSplit(lineType(mode), positions, count, Conversion{12, 12, copyVertices, 0.0f, 0});
}

void qxPrim3DDrawPoints(const QX_VECTOR* positions, int count) {
  drawSplit(PL_PT_POINTLIST, positions, count, Conversion{12, 12, copyVertices, 0.0f, 0});
}

void qxPrim3DLinesEnd() {
  qxDeviceStateRestore();
  // Puts back only the diffuse colour, the one part Begin replaced. A diffuse set between Begin
  // and End is therefore lost.
  std::memcpy(material.diffuse, keptDiffuse, sizeof material.diffuse);
}
