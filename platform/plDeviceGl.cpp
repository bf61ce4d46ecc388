// The OpenGL backend of the device (core profile 3.3) in an SDL window.
//
// The device core keeps every object's bytes and every state; this backend
// mirrors objects into OpenGL lazily (a buffer or texture level written by a
// lock is sent before the next draw that reads it) and applies the state at
// each draw whose state differs from the draw before. Non-indexed draws in a
// row that change nothing are held and sent as one upload and one draw call,
// in their order; anything else the device does sends them first.
//
// Conventions kept from the original device:
// - Every target is a framebuffer object drawn upside down, so row 0 is the
//   top row as the original stores it and textures rendered to are sampled
//   with the original's coordinates. The back buffer, when it has the
//   window's size, is the window's own framebuffer, drawn the right way up
//   (viewport, scissor, culling and the clip-space y turned), so a present
//   only swaps; bound with a depth surface other than the device's own, or
//   of another size, it is a framebuffer object like the rest and present
//   copies it into the window, the right way up and scaled.
// - Pixel centres sit half a pixel off OpenGL's: positions move by half a
//   pixel right and down, so a vertex at x - 0.5 lands as the original put it.
// - Clip-space depth runs 0..w; culling keeps the original's clockwise front.
// - Pre-transformed vertices (POSITIONT) skip the vertex shader, as they did
//   on the original device: a generated pass-through shader feeds the pixel
//   shader's inputs from the declaration.
// - The alpha test runs at the end of the pixel shader.
//
// The context is made current on the first thread that draws and let go when
// that thread hands the device on (plDeviceSetOwnerThread).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/plDebug.h"
#include "platform/plDeviceCore.h"
#include "platform/plDeviceGl.h"
#include "platform/plDisplayLoss.h"
#include "platform/plKeepLoaded.h"
#include "platform/plSdl.h"
#include "platform/plThread.h"
#include "platform/plWindow.h"

namespace {

void note(const std::string& s) { plDebugOutput(("device (OpenGL): " + s + "\n").c_str()); }

// ---------------------------------------------------------------------------
// Formats.

// The colour formats a back buffer may take that store no alpha.
bool formatHasAlpha(PlFormat f) {
  return !(f == PL_FMT_R8G8B8 || f == PL_FMT_X8R8G8B8 || f == PL_FMT_R5G6B5 || f == PL_FMT_X1R5G5B5 ||
           f == PL_FMT_X8B8G8R8);
}
struct TexFormat {
  GLint internal;
  GLenum format, type;  // type 0: block-compressed
  GLint swizzle[4];
};
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

bool texFormat(PlFormat f, TexFormat* out) {
  switch (f) {
    case PL_FMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}}; return true;
    case PL_FMT_X8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, ONE}}; return true;
    case PL_FMT_A8B8G8R8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}}; return true;
    case PL_FMT_X8B8G8R8: *out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}}; return true;
    case PL_FMT_R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, ONE}}; return true;
    case PL_FMT_R5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}}; return true;
    case PL_FMT_X1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}}; return true;
    case PL_FMT_A1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}}; return true;
    case PL_FMT_A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}}; return true;
    case PL_FMT_X4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}}; return true;
    case PL_FMT_A8: *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}}; return true;
    case PL_FMT_L8: *out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}}; return true;
    case PL_FMT_A8L8: *out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}}; return true;
    case PL_FMT_G16R16: *out = {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}}; return true;
    case PL_FMT_A16B16G16R16: *out = {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}}; return true;
    case PL_FMT_R16F: *out = {GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}}; return true;
    case PL_FMT_G16R16F: *out = {GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}}; return true;
    case PL_FMT_A16B16G16R16F: *out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}}; return true;
    case PL_FMT_R32F: *out = {GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}}; return true;
    case PL_FMT_G32R32F: *out = {GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}}; return true;
    case PL_FMT_A32B32G32R32F: *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}}; return true;
    case PL_FMT_DXT1: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}}; return true;
    case PL_FMT_DXT2:
    case PL_FMT_DXT3: *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}}; return true;
    case PL_FMT_DXT4:
    case PL_FMT_DXT5: *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}}; return true;
    default: return false;
  }
}

struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};
bool attribFormat(uint8_t t, AttribFormat* out) {
  switch (t) {
    case PL_DECLTYPE_FLOAT1: *out = {1, GL_FLOAT, GL_FALSE}; return true;
    case PL_DECLTYPE_FLOAT2: *out = {2, GL_FLOAT, GL_FALSE}; return true;
    case PL_DECLTYPE_FLOAT3: *out = {3, GL_FLOAT, GL_FALSE}; return true;
    case PL_DECLTYPE_FLOAT4: *out = {4, GL_FLOAT, GL_FALSE}; return true;
    case PL_DECLTYPE_COLOR: *out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case PL_DECLTYPE_UBYTE4: *out = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
    case PL_DECLTYPE_UBYTE4N: *out = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case PL_DECLTYPE_SHORT2: *out = {2, GL_SHORT, GL_FALSE}; return true;
    case PL_DECLTYPE_SHORT4: *out = {4, GL_SHORT, GL_FALSE}; return true;
    case PL_DECLTYPE_SHORT2N: *out = {2, GL_SHORT, GL_TRUE}; return true;
    case PL_DECLTYPE_SHORT4N: *out = {4, GL_SHORT, GL_TRUE}; return true;
    case PL_DECLTYPE_USHORT2N: *out = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case PL_DECLTYPE_USHORT4N: *out = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    // The packed types carry a fourth, 2-bit value where the original gives 1.
    case PL_DECLTYPE_UDEC3: *out = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}; return true;
    case PL_DECLTYPE_DEC3N: *out = {4, GL_INT_2_10_10_10_REV, GL_TRUE}; return true;
    case PL_DECLTYPE_FLOAT16_2: *out = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
    case PL_DECLTYPE_FLOAT16_4: *out = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// States in both numberings.
GLenum toCompare(uint32_t v) {
  static const GLenum t[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v <= 8 ? t[v] : GL_ALWAYS;
}
GLenum toBlendFactor(uint32_t v) {
  switch (v) {
    case PL_BLEND_ZERO: return GL_ZERO;
    case PL_BLEND_ONE: return GL_ONE;
    case PL_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case PL_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case PL_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case PL_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case PL_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case PL_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case PL_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case PL_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case PL_BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;  // blend factor
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}
GLenum toBlendOp(uint32_t v) {
  switch (v) {
    case PL_BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case PL_BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case PL_BLENDOP_MIN: return GL_MIN;
    case PL_BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}
GLenum toStencilOp(uint32_t v) {
  static const GLenum t[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v <= 8 ? t[v] : GL_KEEP;
}
GLenum toAddress(uint32_t v) {
  switch (v) {
    case PL_TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case PL_TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case PL_TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case PL_TADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}
GLenum toPrimitive(PlPrimitiveType t) {
  switch (t) {
    case PL_PT_POINTLIST: return GL_POINTS;
    case PL_PT_LINELIST: return GL_LINES;
    case PL_PT_LINESTRIP: return GL_LINE_STRIP;
    case PL_PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PL_PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

template <class T>
uint32_t reverse(GLint v, const T& table, uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; ++i)
    if (GLint(table(i)) == v) return i;
  return 0;
}

float u8f(uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// ---------------------------------------------------------------------------
// GLSL: MojoShader writes GLSL 1.20; the core profile wants 3.30.
std::string replaceWord(std::string s, const std::string& from, const std::string& to) {
  auto isId = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    bool startOk = at == 0 || !isId(s[at - 1]);
    bool endOk = at + from.size() >= s.size() || !isId(s[at + from.size()]);
    if (startOk && endOk) {
      s.replace(at, from.size(), to);
      at += to.size();
    } else {
      at += from.size();
    }
  }
  return s;
}

// The body of a MojoShader GLSL text in 3.30 terms: declarations of inputs
// and outputs between stages removed (the caller writes them), the old
// built-in variables renamed to io_<usage>_<index>, main renamed pl_main.
std::string modernise(const std::string& src, bool vertex) {
  std::string out;
  size_t pos = 0;
  while (pos < src.size()) {
    size_t eol = src.find('\n', pos);
    if (eol == std::string::npos) eol = src.size();
    std::string line = src.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.rfind("#version", 0) == 0 || line.rfind("#extension", 0) == 0 || line.rfind("varying ", 0) == 0 ||
        line.rfind("#define texture", 0) == 0)
      continue;
    if (line.rfind("attribute ", 0) == 0) line = "in " + line.substr(10);
    out += line;
    out += '\n';
  }
  static const std::regex texCoord(R"(gl_TexCoord\[(\d+)\])");
  out = std::regex_replace(out, texCoord, "io_5_$1");
  const char* const builtins[][2] = {
      {"gl_FrontColor", "io_10_0"}, {"gl_FrontSecondaryColor", "io_10_1"}, {"gl_Color", "io_10_0"},
      {"gl_SecondaryColor", "io_10_1"}, {"gl_FogFragCoord", "io_11_0"}, {"gl_FragColor", "pl_FragColor"},
      {"gl_FragData", "pl_FragData"}, {"texture2DProjLod", "textureProjLod"}, {"texture2DProj", "textureProj"},
      {"texture2DLod", "textureLod"}, {"texture2DGrad", "textureGrad"}, {"texture2D", "texture"},
      {"texture3DLod", "textureLod"}, {"texture3DProj", "textureProj"}, {"texture3D", "texture"},
      {"textureCubeLod", "textureLod"}, {"textureCube", "texture"}, {"shadow2D", "texture"},
  };
  for (const auto& b : builtins) out = replaceWord(out, b[0], b[1]);
  out = replaceWord(out, "main", "pl_main");
  (void)vertex;
  return out;
}

std::set<std::string> ioNames(const std::string& s) {
  static const std::regex io(R"(\bio_\d+_\d+\b)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), io); it != std::sregex_iterator(); ++it)
    names.insert(it->str());
  return names;
}

bool ioUsage(const std::string& name, uint8_t* usage, uint8_t* index) {
  unsigned u = 0, i = 0;
  if (std::sscanf(name.c_str(), "io_%u_%u", &u, &i) != 2 || u > 13 || i > 15) return false;
  *usage = uint8_t(u);
  *index = uint8_t(i);
  return true;
}

const char* ioType(const std::string& name) { return name == "io_11_0" ? "float" : "vec4"; }

constexpr const char* kVsTail =
    "uniform vec4 pl_posFix;\n";
// pl_posFix: y is the clip-space y sign (-1 upside down into a target, 1
// into the window), zw the half-pixel step in clip space.
constexpr const char* kVsMainEnd =
    "  gl_Position.y *= pl_posFix.y;\n"
    "  gl_Position.xy += pl_posFix.zw * gl_Position.w;\n"
    "  gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n"
    "}\n";

// The alpha test is built into each program for one comparison (the device's
// numbering, 1 never .. 7 greater-or-equal; 0 for none, which passes all): a
// comparison chosen per pixel from a uniform costs a software rasteriser a
// fifth of its time.
std::string alphaTestGlsl(uint32_t func) {
  static const char* const compare[] = {"<", "==", "<=", ">", "!=", ">="};
  if (func == 1) return "bool pl_alphaPass(float a) { return false; }\n";
  if (func < 2 || func > 7) return "";
  return std::string(
             "uniform float pl_alphaRef;\n"
             "bool pl_alphaPass(float a) {\n"
             "  float v = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);\n"
             "  return v ") +
         compare[func - 2] + " pl_alphaRef;\n}\n";
}

// The fixed-function colour of stage 0 when no pixel shader is set.
constexpr const char* kPsFixedBody =
    "uniform sampler2D pl_ffTex;\n"
    "uniform int pl_ffMode;\n"
    "void pl_main() {\n"
    "  vec4 t = texture(pl_ffTex, io_5_0.xy);\n"
    "  pl_FragColor = pl_ffMode == 1 ? t : pl_ffMode == 2 ? t * io_10_0 : io_10_0;\n"
    "}\n";

struct ProgramText {
  std::string vs, ps;
  std::vector<PlBytecodeInput> attribs;  // location i takes usage / index
};

ProgramText buildText(const PlShaderBytecode* vs, const PlShaderBytecode* ps, uint32_t alphaFunc) {
  ProgramText t;
  std::string psBody = ps ? modernise(ps->glsl, false) : std::string(kPsFixedBody);
  std::set<std::string> psIo = ps ? ioNames(psBody) : std::set<std::string>{"io_10_0", "io_5_0"};
  bool fragData = psBody.find("pl_FragData") != std::string::npos;
  t.ps = "#version 330 core\n";
  for (const auto& n : psIo) t.ps += std::string("in ") + ioType(n) + " " + n + ";\n";
  t.ps += fragData ? "out vec4 pl_FragData[4];\n" : "out vec4 pl_FragColor;\n";
  std::string test = alphaTestGlsl(alphaFunc);
  t.ps += test;
  t.ps += psBody;
  t.ps += "void main() {\n  pl_main();\n";
  if (!test.empty())
    t.ps += std::string("  if (!pl_alphaPass(") + (fragData ? "pl_FragData[0]" : "pl_FragColor") + ".a)) discard;\n";
  t.ps += "}\n";

  t.vs = "#version 330 core\n";
  std::set<std::string> outs = psIo;
  std::string vsBody;
  if (vs) {
    vsBody = modernise(vs->glsl, true);
    for (const auto& n : ioNames(vsBody)) outs.insert(n);
    t.attribs = vs->inputs;
  } else {
    // Pre-transformed: x, y in pixels of the target, z, 1/w.
    t.attribs.push_back(PlBytecodeInput{PL_DECLUSAGE_POSITIONT, 0, "pl_position"});
    vsBody = "in vec4 pl_position;\nuniform vec4 pl_rhw;\n";
    std::string copy;
    for (const auto& n : psIo) {
      uint8_t u, i;
      if (!ioUsage(n, &u, &i)) continue;
      std::string a = "pl_in_" + std::to_string(u) + "_" + std::to_string(i);
      t.attribs.push_back(PlBytecodeInput{u, i, a});
      vsBody += "in vec4 " + a + ";\n";
      copy += "  " + n + (n == "io_11_0" ? " = " + a + ".x;\n" : " = " + a + ";\n");
    }
    vsBody +=
        "void pl_main() {\n"
        "  vec4 p = pl_position;\n"
        "  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
        "  vec2 ndc = (p.xy + pl_rhw.zw) * pl_rhw.xy - 1.0;\n"
        "  gl_Position = vec4(ndc * w, p.z * w, w);\n" +
        copy + "}\n";
  }
  for (const auto& n : outs) t.vs += std::string("out ") + ioType(n) + " " + n + ";\n";
  t.vs += kVsTail;
  t.vs += vsBody;
  t.vs += "void main() {\n";
  for (const auto& n : outs) t.vs += "  " + n + (n == "io_11_0" ? " = 0.0;\n" : " = vec4(0.0);\n");
  t.vs += "  pl_main();\n";
  if (vs) {
    t.vs += kVsMainEnd;
  } else {
    // The pass-through already wrote positions upside down; only the turn
    // into the window, the depth range and the half-pixel step (folded into
    // pl_rhw) remain.
    t.vs += "  gl_Position.y *= -pl_posFix.y;\n  gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n}\n";
  }
  return t;
}

GLuint compileStage(GLenum kind, const std::string& text, std::string* log) {
  GLuint s = glCreateShader(kind);
  const char* src = text.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
    *log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// ---------------------------------------------------------------------------
struct GlTexture {
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  bool usable = false;
  std::vector<uint8_t> dirty;  // per face * levels + level
  bool anyDirty = false;
};

struct GlBuffer {
  GLuint name = 0;
  bool dirty = false, whole = false;
  uint32_t lo = 0, hi = 0;
};

struct GlProgram {
  GLuint prog = 0;
  bool ok = false;
  bool pretransformed = false;
  bool fixedPixel = false;
  std::vector<PlBytecodeInput> attribs;
  std::vector<PlBytecodeRegisters> vsRegs, psRegs;
  std::vector<PlBytecodeSampler> vsSamplers, psSamplers;
  GLint vsF = -1, vsI = -1, vsB = -1, psF = -1, psI = -1, psB = -1;
  GLint posFix = -1, rhw = -1, alphaRef = -1, ffMode = -1, vposFlip = -1;
};

// Last values sent, so draws only send what changed (-1: unknown).
struct Cache {
  GLint blend, srcRgb, dstRgb, srcA, dstA, opRgb, opA;
  GLint depthTest, depthFunc, depthMask, cull, cullFace, polygon;
  GLint depthClamp, colorMask, scissorTest, stencilTest, stencilFunc, stencilRef, stencilMask, stencilWrite, sFail, sZFail, sPass;
  GLint vp[4], sc[4];
  float depthMin, depthMax;
  uint32_t blendColor;
  GLuint program, fbo;
  GLint enabledAttribs;
  void invalidate() { std::memset(this, 0xFF, sizeof *this); }
};

struct SamplerCache {
  uint32_t state[kPlSamplerStateCount + 1];
  bool valid = false;
};

// Shader constants in the order a program's uniform arrays take them.
struct Registers {
  std::vector<float> f;
  std::vector<GLint> i, b;
  bool operator==(const Registers& o) const { return f == o.f && i == o.i && b == o.b; }
};

// Consecutive non-indexed draws that would send OpenGL nothing new between
// them are held and sent as one upload and one draw call, in their order.
// What the first draw ran with is kept to tell whether the next one matches;
// the vertices are copied out of the device's own bytes when each draw comes,
// so later writes to its buffer do not reach it.
struct DrawBatch {
  bool open = false;
  bool broken = false;  // an object changed off the drawing thread: send it before the next draw
  const GlProgram* program = nullptr;
  const HlCommon* targets[5] = {};
  const HlCommon* textures[kPlMaxSamplers] = {};
  uint32_t renderState[kPlRenderStateLimit] = {};
  uint32_t samplerState[kPlMaxSamplers][kPlSamplerStateCount + 1] = {};
  uint32_t stage0[kPlTextureStageStateLimit] = {};
  PlViewport viewport{};
  PlRect scissor{};
  std::vector<PlVertexElement> decl;
  Registers vs, ps;
  PlPrimitiveType type = PL_PT_TRIANGLELIST;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;
  std::vector<GLint> first;
  std::vector<GLsizei> count;
  std::vector<uint32_t> triangles;  // strips and fans as one list (kept between sends)
};

// The held triangle strips or fans as the indices of one triangle list, in
// their order and each triangle turned as the strip or fan turns it, so a
// software rasteriser sets up one draw instead of one a strip. Strips and
// fans of fewer than three vertices draw nothing.
void heldTriangles(PlPrimitiveType type, const std::vector<GLint>& first, const std::vector<GLsizei>& count,
                   std::vector<uint32_t>* out) {
  out->clear();
  for (size_t d = 0; d < first.size(); ++d) {
    const uint32_t f = uint32_t(first[d]);
    for (uint32_t i = 0; i + 2 < uint32_t(count[d]); ++i) {
      if (type == PL_PT_TRIANGLEFAN) {
        out->insert(out->end(), {f, f + i + 1, f + i + 2});
      } else if (i & 1) {
        out->insert(out->end(), {f + i + 1, f + i, f + i + 2});
      } else {
        out->insert(out->end(), {f + i, f + i + 1, f + i + 2});
      }
    }
  }
}

// A held draw copies at most this many vertex bytes; a larger one is drawn
// from its own buffer at once.
constexpr uint32_t kBatchDrawBytes = 32 * 1024;
// Held bytes are sent, with a flush, once they reach this: a long run of like
// draws does not grow the copy without bound, and a software rasteriser
// starts on the first pieces of a frame while the rest is still being drawn
// (on quiet cores about a sixth more frames a second than sending the whole
// frame at present, for a few per cent more CPU).
constexpr size_t kBatchSendBytes = 192 * 1024;
// After a present the rasteriser has nothing to do until the first piece
// comes, so the pieces start at this size and double up to the one above:
// the cores wait about a tenth of a millisecond instead of a millisecond
// and a half for the first piece of a full frame.
constexpr size_t kBatchFirstSendBytes = 16 * 1024;

struct GlBackend final : PlDeviceBackend {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  uint32_t glThread = 0;  // the thread the context is current on
  bool warnedThread = false;
  bool s3tc = false;
  GLuint vao = 0, upVertices = 0, upIndices = 0;
  GLuint samplers[kPlMaxSamplers] = {};
  SamplerCache samplerCache[kPlMaxSamplers];
  std::unordered_map<const HlCommon*, GlTexture> textures;
  std::unordered_map<const HlCommon*, GlBuffer> buffers;
  std::unordered_map<const HlCommon*, GLuint> renderbuffers;  // surfaces without a texture
  // By vertex shader (null: pre-transformed), pixel shader, alpha test.
  using ProgramKey = std::tuple<const HlCommon*, const HlCommon*, uint32_t>;
  std::map<ProgramKey, GlProgram> programs;
  std::map<std::array<const HlCommon*, 5>, GLuint> fbos;
  std::vector<GLuint> deadTextures, deadBuffers, deadRenderbuffers, deadFbos, deadPrograms;
  std::set<std::string> reported;
  Cache cache{};
  PlGlDrawObserver observer = nullptr;
  void* observerUser = nullptr;
  Registers vsNow, psNow;  // the constants of the draw at hand
  DrawBatch batch;
  size_t sendAt = kBatchFirstSendBytes;  // held bytes that send the next piece
  uint64_t drawCalls = 0;
  uint32_t appliedAlphaFunc = 0, appliedAlphaRef = 0;  // for readState
  // The back buffer drawn straight into the window (it has the window's
  // size); measured again at each present and reset.
  bool windowDirect = false, windowMeasured = false;
  // What the window's framebuffer stores (read when the context is made).
  GLint windowAlphaBits = 0, windowDepthBits = 0, windowStencilBits = 0;
  bool onWindow = false;       // the bound framebuffer is the window's
  GLint windowHeight = 0;      // the back buffer's height while windowDirect
  bool backBufferInWindow = false;  // its picture is in the window, not its renderbuffer
  bool windowDrawn = false;         // the window drawn to since the last present

  // Not called once the display is lost: a context on a lost display is
  // left as it is, as letting it go would speak to the dead connection.
  void release() override {
    if (context && current()) {
      flushBatch();
      flushDead();
      for (auto& t : textures) deadTextures.push_back(t.second.name);
      for (auto& b : buffers) deadBuffers.push_back(b.second.name);
      for (auto& r : renderbuffers) deadRenderbuffers.push_back(r.second);
      for (auto& f : fbos) deadFbos.push_back(f.second);
      for (auto& p : programs) deadPrograms.push_back(p.second.prog);
      flushDead();
      glDeleteSamplers(GLsizei(kPlMaxSamplers), samplers);
      glDeleteBuffers(1, &upVertices);
      glDeleteBuffers(1, &upIndices);
      glDeleteVertexArrays(1, &vao);
      letGo();
    }
    if (context) plSdl().GL_DeleteContext(context);
    context = nullptr;
  }

  // The context leaves this thread.
  void letGo() { plSdl().GL_MakeCurrent(window, nullptr); }

  void reportOnce(const std::string& s) {
    if (reported.insert(s).second) note(s);
  }

  bool current() {
    uint32_t me = plCurrentThreadId();
    if (glThread == me) return true;
    if (glThread != 0) {
      if (!warnedThread) note("drawing from a thread that does not hold the context is skipped");
      warnedThread = true;
      return false;
    }
    if (plSdl().GL_MakeCurrent(window, context) != 0) return false;
    glThread = me;
    if (!vao) setUp();
    cache.invalidate();
    for (auto& s : samplerCache) s.valid = false;
    flushDead();
    return true;
  }

  void setUp() {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &upVertices);
    glGenBuffers(1, &upIndices);
    glGenSamplers(GLsizei(kPlMaxSamplers), samplers);
    for (uint32_t i = 0; i < kPlMaxSamplers; ++i) glBindSampler(i, samplers[i]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  void flushDead() {
    if (glThread != plCurrentThreadId()) return;
    for (GLuint n : deadTextures) glDeleteTextures(1, &n);
    for (GLuint n : deadBuffers) glDeleteBuffers(1, &n);
    for (GLuint n : deadRenderbuffers) glDeleteRenderbuffers(1, &n);
    for (GLuint n : deadFbos) glDeleteFramebuffers(1, &n);
    for (GLuint n : deadPrograms) glDeleteProgram(n);
    deadTextures.clear();
    deadBuffers.clear();
    deadRenderbuffers.clear();
    deadFbos.clear();
    deadPrograms.clear();
    cache.invalidate();
  }

  // ---- objects ----
  void dropFbosWith(const HlCommon* c) {
    for (auto it = fbos.begin(); it != fbos.end();) {
      if (std::find(it->first.begin(), it->first.end(), c) != it->first.end()) {
        deadFbos.push_back(it->second);
        it = fbos.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Held draws go before anything that changes what they read. Off the
  // drawing thread they cannot be sent yet: the next draw sends them first.
  void endBatch() {
    if (!batch.open) return;
    if (glThread == plCurrentThreadId()) flushBatch();
    else batch.broken = true;
  }

  void objectGone(HlCommon* c) override {
    endBatch();
    switch (c->type) {
      case PL_RTYPE_TEXTURE:
      case PL_RTYPE_VOLUMETEXTURE:
      case PL_RTYPE_CUBETEXTURE:
        if (auto it = textures.find(c); it != textures.end()) {
          deadTextures.push_back(it->second.name);
          textures.erase(it);
        }
        break;
      case PL_RTYPE_VERTEXBUFFER:
      case PL_RTYPE_INDEXBUFFER:
        if (auto it = buffers.find(c); it != buffers.end()) {
          deadBuffers.push_back(it->second.name);
          buffers.erase(it);
        }
        break;
      case PL_RTYPE_SURFACE:
        dropFbosWith(c);
        if (auto it = renderbuffers.find(c); it != renderbuffers.end()) {
          deadRenderbuffers.push_back(it->second);
          renderbuffers.erase(it);
        }
        break;
      case PL_RTYPE_VERTEXSHADER:
      case PL_RTYPE_PIXELSHADER:
        for (auto it = programs.begin(); it != programs.end();) {
          if (std::get<0>(it->first) == c || std::get<1>(it->first) == c) {
            deadPrograms.push_back(it->second.prog);
            it = programs.erase(it);
          } else {
            ++it;
          }
        }
        break;
      default: break;
    }
    flushDead();
  }

  void bufferWritten(HlCommon* c, uint32_t offset, uint32_t size, uint32_t flags) override {
    auto it = buffers.find(c);
    if (it == buffers.end()) return;  // sent whole on first use
    GlBuffer& b = it->second;
    if (flags & PL_LOCK_DISCARD) b.whole = true;
    b.lo = b.dirty ? std::min(b.lo, offset) : offset;
    b.hi = b.dirty ? std::max(b.hi, offset + size) : offset + size;
    b.dirty = true;
  }

  void imageWritten(HlCommon* c, uint32_t face, uint32_t level) override {
    endBatch();
    auto it = textures.find(c);
    if (it == textures.end()) return;
    const HlImage* img = imageOf(c);
    size_t i = size_t(face) * img->levels + level;
    if (i < it->second.dirty.size()) it->second.dirty[i] = 1;
    it->second.anyDirty = true;
  }

  static HlImage* imageOf(HlCommon* c) {
    switch (c->type) {
      case PL_RTYPE_TEXTURE: return &reinterpret_cast<HlTexture*>(c)->img;
      case PL_RTYPE_VOLUMETEXTURE: return &reinterpret_cast<HlVolume*>(c)->img;
      case PL_RTYPE_CUBETEXTURE: return &reinterpret_cast<HlCube*>(c)->img;
      default: return nullptr;
    }
  }
  static uint32_t dim(uint32_t v, uint32_t level) { return std::max<uint32_t>(1, level < 32 ? v >> level : 0); }

  GLuint buffer(HlCommon* c) {
    const HlBufferData& data = c->type == PL_RTYPE_VERTEXBUFFER ? reinterpret_cast<HlVB*>(c)->b : reinterpret_cast<HlIB*>(c)->b;
    GlBuffer& b = buffers[c];
    GLenum usage = (c->usage & PL_USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (!b.name) {
      glGenBuffers(1, &b.name);
      glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(data.bytes.size()), data.bytes.data(), usage);
      b.dirty = false;
    } else if (b.dirty) {
      glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
      if (b.whole) {
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(data.bytes.size()), data.bytes.data(), usage);
      } else {
        uint32_t hi = std::min<uint32_t>(b.hi, uint32_t(data.bytes.size()));
        if (b.lo < hi) glBufferSubData(GL_COPY_WRITE_BUFFER, b.lo, hi - b.lo, data.bytes.data() + b.lo);
      }
      b.dirty = b.whole = false;
    }
    return b.name;
  }

  // The texture ready to sample (0 when its format or data cannot be sent).
  GlTexture* texture(HlCommon* c) {
    HlImage* img = imageOf(c);
    if (!img) return nullptr;
    auto [it, fresh] = textures.try_emplace(c);
    GlTexture& t = it->second;
    TexFormat f{};
    if (fresh) {
      if (!texFormat(img->format, &f) || (f.type == 0 && !s3tc)) {
        reportOnce("a texture of format " + std::to_string(img->format) + " cannot be drawn here");
        return &t;
      }
      t.target = c->type == PL_RTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                 : c->type == PL_RTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP
                                                   : GL_TEXTURE_2D;
      glGenTextures(1, &t.name);
      glBindTexture(t.target, t.name);
      glTexParameteri(t.target, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, GLint(img->levels) - 1);
      glTexParameteriv(t.target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
      t.dirty.assign(size_t(img->levels) * img->faces, 1);
      t.anyDirty = true;
      t.usable = true;
      // Storage for every level first, then the bytes of those written.
      for (uint32_t face = 0; face < img->faces; ++face)
        for (uint32_t l = 0; l < img->levels; ++l) sendLevel(*img, t, f, face, l, true);
    }
    if (!t.usable || !t.anyDirty) return &t;
    texFormat(img->format, &f);
    glBindTexture(t.target, t.name);
    for (uint32_t face = 0; face < img->faces; ++face)
      for (uint32_t l = 0; l < img->levels; ++l)
        if (t.dirty[size_t(face) * img->levels + l]) sendLevel(*img, t, f, face, l, false);
    std::fill(t.dirty.begin(), t.dirty.end(), 0);
    t.anyDirty = false;
    if ((c->usage & PL_USAGE_AUTOGENMIPMAP) && img->levels > 1) glGenerateMipmap(t.target);
    return &t;
  }

  // Sends one level; allocate: storage (with the bytes when there are any).
  // The byte count is checked against the level's size first.
  void sendLevel(const HlImage& img, const GlTexture& t, const TexFormat& f, uint32_t face, uint32_t level,
                 bool allocate) {
    const std::vector<uint8_t>& bytes = img.data[size_t(face) * img.levels + level];
    uint32_t w = dim(img.width, level), h = dim(img.height, level), dp = dim(img.depth, level);
    size_t expect = size_t(plFormatRowBytes(img.format, w)) * plFormatRowCount(img.format, h) * dp;
    const void* src = bytes.empty() ? nullptr : bytes.data();
    if (src && bytes.size() != expect) {
      reportOnce("a texture level whose size does not match its format was not sent");
      src = nullptr;
    }
    if (!allocate && !src) return;
    GLenum target = t.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : t.target;
    if (t.target == GL_TEXTURE_3D) {
      if (f.type == 0) {
        if (allocate) glCompressedTexImage3D(target, GLint(level), GLenum(f.internal), GLsizei(w), GLsizei(h), GLsizei(dp), 0, GLsizei(expect), src);
        else glCompressedTexSubImage3D(target, GLint(level), 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(dp), GLenum(f.internal), GLsizei(expect), src);
      } else if (allocate) {
        glTexImage3D(target, GLint(level), f.internal, GLsizei(w), GLsizei(h), GLsizei(dp), 0, f.format, f.type, src);
      } else {
        glTexSubImage3D(target, GLint(level), 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(dp), f.format, f.type, src);
      }
      return;
    }
    if (f.type == 0) {
      if (allocate) {
        // Compressed storage wants bytes; an unwritten level is sent as zeros.
        std::vector<uint8_t> zeros;
        if (!src) {
          zeros.assign(expect, 0);
          src = zeros.data();
        }
        glCompressedTexImage2D(target, GLint(level), GLenum(f.internal), GLsizei(w), GLsizei(h), 0, GLsizei(expect), src);
      } else {
        glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GLenum(f.internal), GLsizei(expect), src);
      }
    } else if (allocate) {
      glTexImage2D(target, GLint(level), f.internal, GLsizei(w), GLsizei(h), 0, f.format, f.type, src);
    } else {
      glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.format, f.type, src);
    }
  }

  // ---- targets ----
  GLuint renderbuffer(HlSurface* s) {
    auto [it, fresh] = renderbuffers.try_emplace(&s->c, 0);
    if (fresh) {
      GLenum internal = GL_RGBA8;
      if (s->c.usage & PL_USAGE_DEPTHSTENCIL) {
        internal = s->format == PL_FMT_D16 || s->format == PL_FMT_D16_LOCKABLE ? GL_DEPTH_COMPONENT16
                   : s->format == PL_FMT_D32                                  ? GL_DEPTH_COMPONENT32
                                                                              : GL_DEPTH24_STENCIL8;
      }
      glGenRenderbuffers(1, &it->second);
      glBindRenderbuffer(GL_RENDERBUFFER, it->second);
      glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(s->width), GLsizei(s->height));
    }
    return it->second;
  }

  void attach(GLenum point, HlCommon* c) {
    HlSurface* s = reinterpret_cast<HlSurface*>(c);
    if (s->parent) {
      GlTexture* t = texture(s->parent);
      if (!t || !t->name) return;
      GLenum target = t->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face : GL_TEXTURE_2D;
      glFramebufferTexture2D(GL_FRAMEBUFFER, point, target, t->name, GLint(s->level));
    } else {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, renderbuffer(s));
    }
  }

  void measureWindow(HlDevice* d) {
    int dw = 0, dh = 0;
    plSdl().GL_GetDrawableSize(window, &dw, &dh);
    const HlSurface* bb = d->backBuffer;
    // The window keeps what the back buffer keeps: alpha only when asked
    // for (a back buffer of the desktop's format has none, and reads 1).
    const bool alphaKept = bb && (!formatHasAlpha(bb->format) || windowAlphaBits >= 8);
    windowDirect = bb && alphaKept && windowDepthBits >= 24 && windowStencilBits >= 8 &&
                   int64_t(bb->width) == dw && int64_t(bb->height) == dh;
    windowHeight = windowDirect ? GLint(bb->height) : 0;
    backBufferInWindow = windowDirect;
    windowMeasured = true;
  }

  // The viewport, scissor and culling sent for one orientation are resent
  // for the other.
  void setOnWindow(bool w) {
    if (w == onWindow) return;
    onWindow = w;
    cache.vp[1] = cache.sc[1] = cache.cullFace = -1;
  }

  // A top-down rectangle's lowest row in the bound framebuffer.
  GLint rowFromTop(GLint top, GLint height) const { return onWindow ? windowHeight - top - height : top; }

  // The back buffer alone, with no depth or the device's own: drawn into the
  // window. The device's depth surface is then the window's depth buffer;
  // bound with another target it is a renderbuffer of its own.
  bool windowTargets(HlDevice* d) {
    if (!windowMeasured) measureWindow(d);
    if (!windowDirect || d->rt[0] != &d->backBuffer->c || d->rt[1] || d->rt[2] || d->rt[3]) return false;
    return !d->depth || (d->autoDepth && d->depth == &d->autoDepth->c);
  }

  // The framebuffer object of these targets, made on first use (bound then).
  GLuint fboOf(const std::array<const HlCommon*, 5>& key) {
    auto [it, fresh] = fbos.try_emplace(key, 0);
    if (!fresh) return it->second;
    glGenFramebuffers(1, &it->second);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second);
    cache.fbo = it->second;
    GLenum draw[4];
    GLsizei n = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      draw[i] = GL_NONE;
      if (key[i]) {
        attach(GL_COLOR_ATTACHMENT0 + i, const_cast<HlCommon*>(key[i]));
        draw[i] = GL_COLOR_ATTACHMENT0 + i;
        n = GLsizei(i + 1);
      }
    }
    glDrawBuffers(n, draw);
    if (key[4]) {
      const HlSurface* ds = reinterpret_cast<const HlSurface*>(key[4]);
      bool stencil = !(ds->format == PL_FMT_D16 || ds->format == PL_FMT_D16_LOCKABLE || ds->format == PL_FMT_D32 ||
                       ds->format == PL_FMT_D24X8);
      attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, const_cast<HlCommon*>(key[4]));
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      reportOnce("a combination of render targets cannot be drawn to");
    return it->second;
  }

  // While the back buffer is drawn into the window, a binding that cannot
  // be the window (the back buffer beside other targets, or with a depth
  // surface of its own) draws into its renderbuffer: the picture so far is
  // copied there first, and back into the window when the window is next
  // drawn to or shown. Only frames with such a binding pay for the copies.
  void moveBackBuffer(HlDevice* d, bool intoWindow) {
    const HlSurface* bb = d->backBuffer;
    backBufferInWindow = intoWindow;
    // After a present the back buffer holds nothing (it is discarded).
    if (!intoWindow && !windowDrawn) return;
    const GLuint own = fboOf({&bb->c, nullptr, nullptr, nullptr, nullptr});
    glBindFramebuffer(GL_READ_FRAMEBUFFER, intoWindow ? own : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, intoWindow ? 0 : own);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cache.scissorTest = cache.colorMask = -1;
    cache.fbo = GLuint(-1);
    const GLint w = GLint(bb->width), h = GLint(bb->height);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // Binds the framebuffer of the current targets; false when it cannot be drawn to.
  bool bindTargets(HlDevice* d) {
    if (windowTargets(d)) {
      if (!backBufferInWindow) moveBackBuffer(d, true);
      windowDrawn = true;
      setOnWindow(true);
      if (cache.fbo != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cache.fbo = 0;
      }
      return true;
    }
    setOnWindow(false);
    if (windowDirect && backBufferInWindow && d->backBuffer &&
        std::find(d->rt, d->rt + 4, &d->backBuffer->c) != d->rt + 4)
      moveBackBuffer(d, false);
    const GLuint f = fboOf({d->rt[0], d->rt[1], d->rt[2], d->rt[3], d->depth});
    if (cache.fbo != f) {
      glBindFramebuffer(GL_FRAMEBUFFER, f);
      cache.fbo = f;
    }
    return true;
  }

  // ---- programs ----
  // The alpha test a draw's program is built with: the function while the
  // test is on, 0 for none (off, "always", or a number outside the range).
  static uint32_t alphaVariant(const HlDevice* d) {
    const uint32_t* rs = d->rec.state.renderState;
    uint32_t f = rs[PL_RS_ALPHATESTENABLE] ? rs[PL_RS_ALPHAFUNC] : 0;
    return f <= 7 ? f : 0;
  }

  static ProgramKey programKey(HlDevice* d, bool pretransformed) {
    return {pretransformed ? nullptr : d->vs, d->ps, alphaVariant(d)};
  }

  GlProgram* program(HlDevice* d, bool pretransformed) {
    HlCommon* vs = pretransformed ? nullptr : d->vs;
    HlCommon* ps = d->ps;
    auto [it, fresh] = programs.try_emplace(programKey(d, pretransformed));
    GlProgram& p = it->second;
    if (!fresh) return p.ok ? &p : nullptr;
    const PlShaderBytecode* vb = vs ? reinterpret_cast<HlVS*>(vs)->bytecode.get() : nullptr;
    const PlShaderBytecode* pb = ps ? reinterpret_cast<HlPS*>(ps)->bytecode.get() : nullptr;
    if ((vs && !vb) || (ps && !pb)) {
      reportOnce("shaders not in bytecode (the compiler stand-in's) are not drawn");
      return nullptr;
    }
    p.pretransformed = pretransformed;
    p.fixedPixel = !pb;
    ProgramText text = buildText(vb, pb, std::get<2>(it->first));
    std::string log;
    GLuint v = compileStage(GL_VERTEX_SHADER, text.vs, &log);
    GLuint f = v ? compileStage(GL_FRAGMENT_SHADER, text.ps, &log) : 0;
    if (!v || !f) {
      if (v) glDeleteShader(v);
      reportOnce("a shader did not compile: " + log);
      return nullptr;
    }
    p.prog = glCreateProgram();
    glAttachShader(p.prog, v);
    glAttachShader(p.prog, f);
    for (size_t i = 0; i < text.attribs.size(); ++i) glBindAttribLocation(p.prog, GLuint(i), text.attribs[i].name.c_str());
    glLinkProgram(p.prog);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[1024] = {};
      glGetProgramInfoLog(p.prog, sizeof buf - 1, nullptr, buf);
      reportOnce(std::string("shaders did not link: ") + buf);
      return nullptr;
    }
    p.attribs = text.attribs;
    if (vb) {
      p.vsRegs = vb->registers;
      p.vsSamplers = vb->samplers;
    }
    if (pb) {
      p.psRegs = pb->registers;
      p.psSamplers = pb->samplers;
    }
    GLuint g = p.prog;
    p.vsF = glGetUniformLocation(g, "vs_uniforms_vec4");
    p.vsI = glGetUniformLocation(g, "vs_uniforms_ivec4");
    p.vsB = glGetUniformLocation(g, "vs_uniforms_bool");
    p.psF = glGetUniformLocation(g, "ps_uniforms_vec4");
    p.psI = glGetUniformLocation(g, "ps_uniforms_ivec4");
    p.psB = glGetUniformLocation(g, "ps_uniforms_bool");
    p.posFix = glGetUniformLocation(g, "pl_posFix");
    p.rhw = glGetUniformLocation(g, "pl_rhw");
    p.alphaRef = glGetUniformLocation(g, "pl_alphaRef");
    p.ffMode = glGetUniformLocation(g, "pl_ffMode");
    p.vposFlip = glGetUniformLocation(g, "vposFlip");
    glUseProgram(g);
    cache.program = g;
    for (const auto& s : p.psSamplers) glUniform1i(glGetUniformLocation(g, s.name.c_str()), GLint(s.index));
    for (const auto& s : p.vsSamplers) glUniform1i(glGetUniformLocation(g, s.name.c_str()), GLint(s.index));
    if (p.fixedPixel) glUniform1i(glGetUniformLocation(g, "pl_ffTex"), 0);
    p.ok = true;
    return &p;
  }

  static void gatherRegisters(const std::vector<PlBytecodeRegisters>& regs, const float (*f)[4],
                              const int32_t (*iv)[4], const int32_t* b, Registers* out) {
    out->f.clear();
    out->i.clear();
    out->b.clear();
    for (const auto& r : regs) {
      for (uint32_t k = 0; k < r.count; ++k) {
        uint32_t at = r.index + k;
        if (r.set == PL_RS_SET_FLOAT4) out->f.insert(out->f.end(), f[at], f[at] + 4);
        else if (r.set == PL_RS_SET_INT4) out->i.insert(out->i.end(), iv[at], iv[at] + 4);
        else out->b.push_back(b[at] != 0);
      }
    }
  }

  static void sendRegisters(const Registers& r, GLint fLoc, GLint iLoc, GLint bLoc) {
    if (fLoc >= 0 && !r.f.empty()) glUniform4fv(fLoc, GLsizei(r.f.size() / 4), r.f.data());
    if (iLoc >= 0 && !r.i.empty()) glUniform4iv(iLoc, GLsizei(r.i.size() / 4), r.i.data());
    if (bLoc >= 0 && !r.b.empty()) glUniform1iv(bLoc, GLsizei(r.b.size()), r.b.data());
  }

  // ---- state ----
  // Updates the cached value and says whether it changed. An int, not a bool:
  // several are combined with "|" so that every slot is updated, never
  // short-circuited.
  template <class T>
  static int changed(T& slot, T v) {
    if (slot == v) return 0;
    slot = v;
    return 1;
  }

  void applyState(HlDevice* d, const GlProgram& p) {
    const uint32_t* rs = d->rec.state.renderState;
    const PlViewport& vp = d->rec.state.viewport;
    if (changed(cache.vp[0], GLint(vp.x)) | changed(cache.vp[1], GLint(vp.y)) | changed(cache.vp[2], GLint(vp.width)) |
        changed(cache.vp[3], GLint(vp.height)))
      glViewport(GLint(vp.x), rowFromTop(GLint(vp.y), GLint(vp.height)), GLsizei(vp.width), GLsizei(vp.height));
    if (changed(cache.depthMin, vp.minZ) | changed(cache.depthMax, vp.maxZ)) glDepthRange(vp.minZ, vp.maxZ);
    const PlRect& sc = d->rec.state.scissor;
    if (changed(cache.sc[0], GLint(sc.left)) | changed(cache.sc[1], GLint(sc.top)) |
        changed(cache.sc[2], GLint(sc.right - sc.left)) | changed(cache.sc[3], GLint(sc.bottom - sc.top)))
      glScissor(sc.left, rowFromTop(sc.top, std::max(0, sc.bottom - sc.top)), std::max(0, sc.right - sc.left),
                std::max(0, sc.bottom - sc.top));
    auto toggle = [](GLint& slot, GLenum cap, bool on) {
      if (changed(slot, GLint(on))) on ? glEnable(cap) : glDisable(cap);
    };
    toggle(cache.scissorTest, GL_SCISSOR_TEST, rs[PL_RS_SCISSORTESTENABLE] != 0);
    toggle(cache.blend, GL_BLEND, rs[PL_RS_ALPHABLENDENABLE] != 0);
    if (rs[PL_RS_ALPHABLENDENABLE]) {
      uint32_t src = rs[PL_RS_SRCBLEND], dst = rs[PL_RS_DESTBLEND];
      uint32_t srcA = src, dstA = dst, op = rs[PL_RS_BLENDOP], opA = op;
      if (src == 12 || src == 13) {  // both-source-alpha forms set the destination too
        dst = dstA = src == 12 ? PL_BLEND_INVSRCALPHA : PL_BLEND_SRCALPHA;
        src = srcA = src == 12 ? PL_BLEND_SRCALPHA : PL_BLEND_INVSRCALPHA;
      }
      if (rs[PL_RS_SEPARATEALPHABLENDENABLE]) {
        srcA = rs[PL_RS_SRCBLENDALPHA];
        dstA = rs[PL_RS_DESTBLENDALPHA];
        opA = rs[PL_RS_BLENDOPALPHA];
      }
      if (changed(cache.srcRgb, GLint(toBlendFactor(src))) | changed(cache.dstRgb, GLint(toBlendFactor(dst))) |
          changed(cache.srcA, GLint(toBlendFactor(srcA))) | changed(cache.dstA, GLint(toBlendFactor(dstA))))
        glBlendFuncSeparate(toBlendFactor(src), toBlendFactor(dst), toBlendFactor(srcA), toBlendFactor(dstA));
      if (changed(cache.opRgb, GLint(toBlendOp(op))) | changed(cache.opA, GLint(toBlendOp(opA))))
        glBlendEquationSeparate(toBlendOp(op), toBlendOp(opA));
      if (changed(cache.blendColor, rs[PL_RS_BLENDFACTOR])) {
        uint32_t c = rs[PL_RS_BLENDFACTOR];
        glBlendColor(u8f(c, 16), u8f(c, 8), u8f(c, 0), u8f(c, 24));
      }
    }
    // Pre-transformed vertices skip vertex processing, clipping in depth
    // included: their depth is clamped to the range instead.
    toggle(cache.depthClamp, GL_DEPTH_CLAMP, p.pretransformed);
    bool depth = rs[PL_RS_ZENABLE] != 0 && d->depth;
    toggle(cache.depthTest, GL_DEPTH_TEST, depth);
    if (changed(cache.depthFunc, GLint(toCompare(rs[PL_RS_ZFUNC])))) glDepthFunc(toCompare(rs[PL_RS_ZFUNC]));
    if (changed(cache.depthMask, GLint(rs[PL_RS_ZWRITEENABLE] != 0))) glDepthMask(rs[PL_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    uint32_t cull = rs[PL_RS_CULLMODE];
    toggle(cache.cull, GL_CULL_FACE, cull == PL_CULL_CW || cull == PL_CULL_CCW);
    // Drawn upside down, the original's clockwise front is counter-clockwise
    // here; into the window it stays clockwise.
    if (cull == PL_CULL_CW || cull == PL_CULL_CCW) {
      const GLenum face = (cull == PL_CULL_CW) != onWindow ? GL_FRONT : GL_BACK;
      if (changed(cache.cullFace, GLint(face))) glCullFace(face);
    }
    GLint poly = rs[PL_RS_FILLMODE] == PL_FILL_POINT ? GL_POINT : rs[PL_RS_FILLMODE] == PL_FILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (changed(cache.polygon, poly)) glPolygonMode(GL_FRONT_AND_BACK, GLenum(poly));
    uint32_t mask = rs[PL_RS_COLORWRITEENABLE] & 0xF;
    if (changed(cache.colorMask, GLint(mask)))
      glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    toggle(cache.stencilTest, GL_STENCIL_TEST, rs[PL_RS_STENCILENABLE] != 0 && d->depth);
    if (rs[PL_RS_STENCILENABLE]) {
      if (changed(cache.stencilFunc, GLint(toCompare(rs[PL_RS_STENCILFUNC]))) |
          changed(cache.stencilRef, GLint(rs[PL_RS_STENCILREF])) | changed(cache.stencilMask, GLint(rs[PL_RS_STENCILMASK])))
        glStencilFunc(toCompare(rs[PL_RS_STENCILFUNC]), GLint(rs[PL_RS_STENCILREF]), rs[PL_RS_STENCILMASK]);
      if (changed(cache.sFail, GLint(rs[PL_RS_STENCILFAIL])) | changed(cache.sZFail, GLint(rs[PL_RS_STENCILZFAIL])) |
          changed(cache.sPass, GLint(rs[PL_RS_STENCILPASS])))
        glStencilOp(toStencilOp(rs[PL_RS_STENCILFAIL]), toStencilOp(rs[PL_RS_STENCILZFAIL]),
                    toStencilOp(rs[PL_RS_STENCILPASS]));
      if (changed(cache.stencilWrite, GLint(rs[PL_RS_STENCILWRITEMASK]))) glStencilMask(rs[PL_RS_STENCILWRITEMASK]);
    }
    // Uniforms of the program's own.
    if (p.posFix >= 0) {
      const float ySign = onWindow ? 1.0f : -1.0f;
      glUniform4f(p.posFix, 0.0f, ySign, 1.0f / float(std::max(1u, vp.width)), -ySign / float(std::max(1u, vp.height)));
    }
    if (p.rhw >= 0)
      glUniform4f(p.rhw, 2.0f / float(std::max(1u, vp.width)), 2.0f / float(std::max(1u, vp.height)),
                  0.5f - float(vp.x), 0.5f - float(vp.y));
    if (p.vposFlip >= 0) glUniform2f(p.vposFlip, 1.0f, 0.0f);
    if (p.alphaRef >= 0) glUniform1f(p.alphaRef, float(rs[PL_RS_ALPHAREF] & 0xFF));
    appliedAlphaFunc = rs[PL_RS_ALPHATESTENABLE] ? rs[PL_RS_ALPHAFUNC] : 0;
    appliedAlphaRef = rs[PL_RS_ALPHAREF] & 0xFF;
  }

  void applySampler(HlDevice* d, uint32_t unit) {
    const uint32_t* st = d->rec.state.samplerState[unit];
    SamplerCache& sc = samplerCache[unit];
    if (sc.valid && std::memcmp(sc.state, st, sizeof sc.state) == 0) return;
    std::memcpy(sc.state, st, sizeof sc.state);
    sc.valid = true;
    GLuint s = samplers[unit];
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(toAddress(st[PL_SAMP_ADDRESSU])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(toAddress(st[PL_SAMP_ADDRESSV])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(toAddress(st[PL_SAMP_ADDRESSW])));
    uint32_t c = st[PL_SAMP_BORDERCOLOR];
    const float border[4] = {u8f(c, 16), u8f(c, 8), u8f(c, 0), u8f(c, 24)};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    bool magLinear = st[PL_SAMP_MAGFILTER] >= PL_TEXF_LINEAR;
    bool minLinear = st[PL_SAMP_MINFILTER] >= PL_TEXF_LINEAR;
    uint32_t mip = st[PL_SAMP_MIPFILTER];
    GLint minF = mip == PL_TEXF_NONE ? (minLinear ? GL_LINEAR : GL_NEAREST)
                 : mip == PL_TEXF_POINT ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                        : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minF);
    float bias;
    std::memcpy(&bias, &st[PL_SAMP_MIPMAPLODBIAS], 4);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, bias);
    // The original's maximum mip level is the most detailed level used.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(st[PL_SAMP_MAXMIPLEVEL]));
  }

  void bindTexture(HlDevice* d, uint32_t unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    HlCommon* c = d->texture[unit];
    GlTexture* t = c ? texture(c) : nullptr;
    if (t && t->usable) {
      glBindTexture(t->target, t->name);
    } else {
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    applySampler(d, unit);
  }

  // ---- drawing ----
  const PlVertexElement* element(HlDevice* d, uint8_t usage, uint8_t index) {
    for (const auto& e : d->rec.state.declElements)
      if (e.usage == usage && e.usageIndex == index) return &e;
    // A pre-transformed pass-through takes a plain position too.
    if (usage == PL_DECLUSAGE_POSITIONT)
      for (const auto& e : d->rec.state.declElements)
        if (e.usage == PL_DECLUSAGE_POSITION && e.usageIndex == index) return &e;
    return nullptr;
  }

  // Vertices a draw may read lie inside their buffers (the data may come from
  // files; OpenGL does not check).
  bool inRange(HlDevice* d, const PlBackendDraw& dr, uint64_t lastVertex) {
    for (const auto& e : d->rec.state.declElements) {
      uint64_t end = e.offset + plDeclTypeSize(e.type);
      if (dr.up) {
        if (lastVertex * dr.upStride + end > dr.upBytes) return false;
        continue;
      }
      HlCommon* b = d->stream[e.stream];
      if (!b) return false;
      const PlStreamBinding& sb = d->rec.state.stream[e.stream];
      if (uint64_t(sb.offset) + lastVertex * sb.stride + end > reinterpret_cast<HlVB*>(b)->b.bytes.size()) return false;
    }
    return true;
  }

  PlResult draw(HlDevice* d, const PlBackendDraw& dr) override {
    if (!current()) return kPlOk;
    if (d->rec.state.declElements.empty()) return kPlOk;  // the recorder reports it
    bool pretransformed = false;
    for (const auto& e : d->rec.state.declElements) pretransformed |= e.usage == PL_DECLUSAGE_POSITIONT;
    if (!pretransformed && !d->vs) {
      reportOnce("draws without a vertex shader are skipped");
      return kPlOk;
    }
    // Range checks against the core's copy of the data.
    uint64_t last = 0;
    const uint8_t* idx = nullptr;
    size_t idxSize = 0;
    uint32_t idxBytes = 2;
    if (dr.indexed) {
      if (dr.upIndices) {
        idx = dr.upIndices;
        idxBytes = dr.upIndexBytes;
        idxSize = size_t(dr.vertexCount) * idxBytes;
      } else {
        if (!d->indices) return kPlOk;
        const HlBufferData& ib = reinterpret_cast<HlIB*>(d->indices)->b;
        idx = ib.bytes.data();
        idxSize = ib.bytes.size();
        idxBytes = ib.format == PL_FMT_INDEX32 ? 4 : 2;
      }
      if ((uint64_t(dr.startIndex) + dr.vertexCount) * idxBytes > idxSize) {
        reportOnce("a draw reading indices past its buffer was skipped");
        return kPlOk;
      }
      uint32_t maxIdx = 0;
      for (uint32_t i = 0; i < dr.vertexCount; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, idx + (size_t(dr.startIndex) + i) * idxBytes, idxBytes);
        maxIdx = std::max(maxIdx, v);
      }
      int64_t lv = int64_t(dr.baseVertex) + maxIdx;
      if (lv < 0 || int64_t(dr.baseVertex) < 0) {
        reportOnce("a draw with a negative base vertex was skipped");
        return kPlOk;
      }
      last = uint64_t(lv);
    } else {
      last = uint64_t(dr.startVertex) + dr.vertexCount - 1;
    }
    if (!inRange(d, dr, last)) {
      reportOnce("a draw reading vertices past its buffers was skipped");
      return kPlOk;
    }
    // Linking a new program changes OpenGL's current one: held draws go first.
    if (batch.open && !programs.count(programKey(d, pretransformed))) flushBatch();
    GlProgram* p = program(d, pretransformed);
    if (!p) return kPlOk;
    gatherRegisters(p->vsRegs, d->vsF, d->vsI, d->vsB, &vsNow);
    gatherRegisters(p->psRegs, d->psF, d->psI, d->psB, &psNow);
    uint32_t stream = 0;
    bool batchable = !dr.indexed && heldSource(d, dr, *p, &stream);
    uint32_t stride = dr.up ? dr.upStride : d->rec.state.stream[stream].stride;
    if (batchable && batch.open && matchesBatch(d, dr, *p, stride)) {
      hold(d, dr, stream);
      if (observer) observer(readState(d), observerUser);
      return kPlOk;
    }
    flushBatch();
    if (!bindTargets(d)) return kPlOk;
    if (changed(cache.program, p->prog)) glUseProgram(p->prog);
    applyState(d, *p);
    sendRegisters(vsNow, p->vsF, p->vsI, p->vsB);
    sendRegisters(psNow, p->psF, p->psI, p->psB);
    if (p->fixedPixel) {
      bindTexture(d, 0);
      const uint32_t* st = d->rec.state.stageState[0];
      GLint mode = 0;
      if (d->texture[0] && st[PL_TSS_COLOROP] == PL_TOP_SELECTARG1 && st[PL_TSS_COLORARG1] == PL_TA_TEXTURE) mode = 1;
      if (d->texture[0] && st[PL_TSS_COLOROP] == PL_TOP_MODULATE) mode = 2;
      glUniform1i(p->ffMode, mode);
    }
    for (const auto& s : p->psSamplers) bindTexture(d, s.index);
    for (const auto& s : p->vsSamplers) bindTexture(d, s.index);
    // Vertex inputs: a held draw reads its copy in the upload buffer, from
    // vertex 0 of the copy.
    if (dr.up && !batchable) {
      glBindBuffer(GL_ARRAY_BUFFER, upVertices);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dr.upBytes), dr.up, GL_STREAM_DRAW);
    }
    GLint enabled = 0;
    for (size_t i = 0; i < p->attribs.size(); ++i) {
      const PlVertexElement* e = element(d, p->attribs[i].usage, p->attribs[i].index);
      AttribFormat af{};
      if (!e || !attribFormat(e->type, &af)) {
        glDisableVertexAttribArray(GLuint(i));
        glVertexAttrib4f(GLuint(i), 0.0f, 0.0f, 0.0f, 1.0f);
        continue;
      }
      uint32_t elementStride = dr.up ? dr.upStride : d->rec.state.stream[e->stream].stride;
      uintptr_t offset = e->offset;
      if (batchable) {
        glBindBuffer(GL_ARRAY_BUFFER, upVertices);
      } else if (!dr.up) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer(d->stream[e->stream]));
        offset += d->rec.state.stream[e->stream].offset;
      }
      glEnableVertexAttribArray(GLuint(i));
      glVertexAttribPointer(GLuint(i), af.size, af.type, af.normalized, GLsizei(elementStride),
                            reinterpret_cast<const void*>(offset));
      enabled |= 1 << i;
    }
    for (size_t i = p->attribs.size(); i < 16; ++i)
      if (cache.enabledAttribs & (1 << i)) glDisableVertexAttribArray(GLuint(i));
    cache.enabledAttribs = enabled;
    if (observer) observer(readState(d), observerUser);
    if (batchable) {
      openBatch(d, dr, *p, stride);
      hold(d, dr, stream);
      return kPlOk;
    }
    ++drawCalls;
    GLenum mode = toPrimitive(dr.type);
    if (!dr.indexed) {
      glDrawArrays(mode, dr.up ? 0 : GLint(dr.startVertex), GLsizei(dr.vertexCount));
    } else {
      GLenum type = idxBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      if (dr.upIndices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idxSize), idx, GL_STREAM_DRAW);
        glDrawElements(mode, GLsizei(dr.vertexCount), type, nullptr);
      } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer(d->indices));
        glDrawElementsBaseVertex(mode, GLsizei(dr.vertexCount), type,
                                 reinterpret_cast<const void*>(uintptr_t(dr.startIndex) * idxBytes), dr.baseVertex);
      }
    }
    return kPlOk;
  }

  // ---- held draws ----
  // A draw can be held when every input the program reads comes from one
  // place (the caller's memory or one stream) within whole vertices, and
  // its bytes are few.
  bool heldSource(HlDevice* d, const PlBackendDraw& dr, const GlProgram& p, uint32_t* stream) {
    bool any = false;
    for (const auto& a : p.attribs) {
      const PlVertexElement* e = element(d, a.usage, a.index);
      if (!e) continue;
      if (any && e->stream != *stream && !dr.up) return false;
      *stream = e->stream;
      any = true;
    }
    if (!any) return false;
    uint32_t stride = dr.up ? dr.upStride : d->rec.state.stream[*stream].stride;
    if (stride == 0 || uint64_t(stride) * dr.vertexCount > kBatchDrawBytes) return false;
    for (const auto& a : p.attribs) {
      const PlVertexElement* e = element(d, a.usage, a.index);
      if (e && e->offset + plDeclTypeSize(e->type) > stride) return false;
    }
    return true;
  }

  bool matchesBatch(HlDevice* d, const PlBackendDraw& dr, const GlProgram& p, uint32_t stride) const {
    const PlStateMirror& st = d->rec.state;
    const HlCommon* targets[5] = {d->rt[0], d->rt[1], d->rt[2], d->rt[3], d->depth};
    return !batch.broken && batch.program == &p && batch.type == dr.type && batch.stride == stride &&
           std::memcmp(batch.targets, targets, sizeof targets) == 0 &&
           std::memcmp(batch.textures, d->texture, sizeof batch.textures) == 0 &&
           std::memcmp(batch.renderState, st.renderState, sizeof batch.renderState) == 0 &&
           std::memcmp(batch.samplerState, st.samplerState, sizeof batch.samplerState) == 0 &&
           std::memcmp(batch.stage0, st.stageState[0], sizeof batch.stage0) == 0 &&
           std::memcmp(&batch.viewport, &st.viewport, sizeof batch.viewport) == 0 &&
           std::memcmp(&batch.scissor, &st.scissor, sizeof batch.scissor) == 0 &&
           batch.decl.size() == st.declElements.size() &&
           std::memcmp(batch.decl.data(), st.declElements.data(), batch.decl.size() * sizeof(PlVertexElement)) == 0 &&
           batch.vs == vsNow && batch.ps == psNow;
  }

  void openBatch(HlDevice* d, const PlBackendDraw& dr, const GlProgram& p, uint32_t stride) {
    const PlStateMirror& st = d->rec.state;
    batch.open = true;
    batch.broken = false;
    batch.program = &p;
    batch.type = dr.type;
    batch.stride = stride;
    const HlCommon* targets[5] = {d->rt[0], d->rt[1], d->rt[2], d->rt[3], d->depth};
    std::memcpy(batch.targets, targets, sizeof targets);
    std::memcpy(batch.textures, d->texture, sizeof batch.textures);
    std::memcpy(batch.renderState, st.renderState, sizeof batch.renderState);
    std::memcpy(batch.samplerState, st.samplerState, sizeof batch.samplerState);
    std::memcpy(batch.stage0, st.stageState[0], sizeof batch.stage0);
    batch.viewport = st.viewport;
    batch.scissor = st.scissor;
    batch.decl = st.declElements;
    batch.vs = vsNow;
    batch.ps = psNow;  // nothing is held: the last flush sent it
  }

  // Copies the draw's vertices to the end of the held ones. A last vertex
  // whose unread tail lies past its buffer is filled with zeros.
  void hold(HlDevice* d, const PlBackendDraw& dr, uint32_t stream) {
    const uint8_t* src = dr.up;
    size_t avail = dr.upBytes;
    if (!src) {
      const std::vector<uint8_t>& bytes = reinterpret_cast<HlVB*>(d->stream[stream])->b.bytes;
      uint64_t from = d->rec.state.stream[stream].offset + uint64_t(dr.startVertex) * batch.stride;
      src = bytes.data() + std::min<uint64_t>(from, bytes.size());
      avail = bytes.size() - std::min<uint64_t>(from, bytes.size());
    }
    size_t want = size_t(dr.vertexCount) * batch.stride;
    size_t at = batch.bytes.size();
    batch.bytes.resize(at + want, 0);
    std::memcpy(batch.bytes.data() + at, src, std::min(want, avail));
    batch.first.push_back(GLint(at / batch.stride));
    batch.count.push_back(GLsizei(dr.vertexCount));
    if (batch.bytes.size() >= sendAt) {
      sendHeld();
      glFlush();
      sendAt = std::min(sendAt * 2, kBatchSendBytes);
    }
  }

  // Sends the held draws and closes the batch. Every caller holds the
  // context (off its thread endBatch only marks the batch broken).
  void flushBatch() {
    if (!batch.open) return;
    sendHeld();
    batch.open = false;
    batch.broken = false;
  }

  // Draws what is held; the batch stays open for more of the same.
  void sendHeld() {
    if (batch.first.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, upVertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.bytes.size()), batch.bytes.data(), GL_STREAM_DRAW);
    ++drawCalls;
    GLenum mode = toPrimitive(batch.type);
    if (batch.first.size() == 1) {
      glDrawArrays(mode, batch.first[0], batch.count[0]);
    } else if (batch.type == PL_PT_TRIANGLESTRIP || batch.type == PL_PT_TRIANGLEFAN) {
      heldTriangles(batch.type, batch.first, batch.count, &batch.triangles);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.triangles.size() * sizeof(uint32_t)),
                   batch.triangles.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, GLsizei(batch.triangles.size()), GL_UNSIGNED_INT, nullptr);
    } else {
      glMultiDrawArrays(mode, batch.first.data(), batch.count.data(), GLsizei(batch.first.size()));
    }
    batch.bytes.clear();
    batch.first.clear();
    batch.count.clear();
  }

  void clear(HlDevice* d, uint32_t rectCount, const PlRect* rects, uint32_t flags, uint32_t color, float z,
             uint32_t stencil) override {
    if (!current()) return;
    flushBatch();
    if (!bindTargets(d)) return;
    GLbitfield bits = 0;
    if (flags & PL_CLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & PL_CLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & PL_CLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(u8f(color, 16), u8f(color, 8), u8f(color, 0), u8f(color, 24));
    glClearDepth(z);
    glClearStencil(GLint(stencil));
    glEnable(GL_SCISSOR_TEST);
    // The viewport bounds a clear, and so does the scissor rectangle when on.
    const PlViewport& vp = d->rec.state.viewport;
    PlRect area{int32_t(vp.x), int32_t(vp.y), int32_t(vp.x + vp.width), int32_t(vp.y + vp.height)};
    if (d->rec.state.renderState[PL_RS_SCISSORTESTENABLE]) {
      const PlRect& s = d->rec.state.scissor;
      area = PlRect{std::max(area.left, s.left), std::max(area.top, s.top), std::min(area.right, s.right),
                    std::min(area.bottom, s.bottom)};
    }
    auto clearRect = [&](const PlRect& r) {
      PlRect c{std::max(area.left, r.left), std::max(area.top, r.top), std::min(area.right, r.right),
               std::min(area.bottom, r.bottom)};
      if (c.right <= c.left || c.bottom <= c.top) return;
      glScissor(c.left, rowFromTop(c.top, c.bottom - c.top), c.right - c.left, c.bottom - c.top);
      glClear(bits);
    };
    if (rectCount == 0) clearRect(area);
    for (uint32_t i = 0; i < rectCount; ++i) clearRect(rects[i]);
    GLuint fbo = cache.fbo;
    cache.invalidate();
    cache.fbo = fbo;
  }

  PlResult present(HlDevice* d) override {
    if (!current()) return kPlOk;
    flushBatch();
    if (!windowMeasured) measureWindow(d);
    if (windowDirect) {
      if (!backBufferInWindow) moveBackBuffer(d, true);
    } else {
      // The back buffer's own framebuffer, copied into the window the right
      // way up and scaled.
      HlSurface* bb = d->backBuffer;
      int dw = 0, dh = 0;
      plSdl().GL_GetDrawableSize(window, &dw, &dh);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fboOf({&bb->c, nullptr, nullptr, nullptr, nullptr}));
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glDisable(GL_SCISSOR_TEST);
      GLint w = GLint(bb->width), h = GLint(bb->height);
      glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, (w == dw && h == dh) ? GL_NEAREST : GL_LINEAR);
    }
    plSdl().GL_SetSwapInterval(d->params.presentationInterval == PL_PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    plSdl().GL_SwapWindow(window);
    sendAt = kBatchFirstSendBytes;
    windowDrawn = false;
    measureWindow(d);
    cache.invalidate();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    cache.fbo = 0;
    setOnWindow(true);
    return kPlOk;
  }

  void reset(HlDevice*) override {
    endBatch();
    windowMeasured = false;  // the back buffer may have another size
    cache.invalidate();
  }

  void ownerChanged(HlDevice*, uint32_t newOwner) override {
    uint32_t me = plCurrentThreadId();
    if (glThread != me || newOwner == me) return;
    flushBatch();
    flushDead();
    glFlush();
    letGo();
    glThread = 0;
  }

  // ---- inspection ----
  PlGlAppliedState readState(HlDevice* d) {
    PlGlAppliedState s{};
    auto geti = [](GLenum e) {
      GLint v = 0;
      glGetIntegerv(e, &v);
      return v;
    };
    auto factor = [](uint32_t i) { return toBlendFactor(i); };
    auto op = [](uint32_t i) { return toBlendOp(i); };
    auto cmp = [](uint32_t i) { return toCompare(i); };
    s.alphaBlendEnable = glIsEnabled(GL_BLEND);
    s.srcBlend = reverse(geti(GL_BLEND_SRC_RGB), factor, 1, 15);
    s.destBlend = reverse(geti(GL_BLEND_DST_RGB), factor, 1, 15);
    s.blendOp = reverse(geti(GL_BLEND_EQUATION_RGB), op, 1, 5);
    s.srcBlendAlpha = reverse(geti(GL_BLEND_SRC_ALPHA), factor, 1, 15);
    s.destBlendAlpha = reverse(geti(GL_BLEND_DST_ALPHA), factor, 1, 15);
    s.blendOpAlpha = reverse(geti(GL_BLEND_EQUATION_ALPHA), op, 1, 5);
    s.zEnable = glIsEnabled(GL_DEPTH_TEST);
    s.zFunc = reverse(geti(GL_DEPTH_FUNC), cmp, 1, 8);
    s.zWriteEnable = geti(GL_DEPTH_WRITEMASK) ? 1 : 0;
    s.cullMode = !glIsEnabled(GL_CULL_FACE)                              ? PL_CULL_NONE
                 : (geti(GL_CULL_FACE_MODE) == GL_FRONT) != onWindow ? PL_CULL_CW
                                                                      : PL_CULL_CCW;
    GLint poly[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, poly);
    s.fillMode = poly[0] == GL_POINT ? PL_FILL_POINT : poly[0] == GL_LINE ? PL_FILL_WIREFRAME : PL_FILL_SOLID;
    GLboolean m[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, m);
    s.colorWriteEnable = (m[0] ? 1 : 0) | (m[1] ? 2 : 0) | (m[2] ? 4 : 0) | (m[3] ? 8 : 0);
    s.scissorTestEnable = glIsEnabled(GL_SCISSOR_TEST);
    s.stencilEnable = glIsEnabled(GL_STENCIL_TEST);
    // The test is part of the program; these are what it was built and set with.
    s.alphaTestEnable = appliedAlphaFunc != 0;
    s.alphaFunc = appliedAlphaFunc;
    s.alphaRef = appliedAlphaRef;
    GLint vpv[4] = {};
    glGetIntegerv(GL_VIEWPORT, vpv);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    s.viewport = PlViewport{uint32_t(vpv[0]), uint32_t(rowFromTop(vpv[1], vpv[3])), uint32_t(vpv[2]), uint32_t(vpv[3]),
                            range[0], range[1]};
    auto sp = [&](GLenum e) {
      GLint v = 0;
      glGetSamplerParameteriv(samplers[0], e, &v);
      return v;
    };
    auto addr = [](uint32_t i) { return toAddress(i); };
    s.addressU = reverse(sp(GL_TEXTURE_WRAP_S), addr, 1, 4);
    s.addressV = reverse(sp(GL_TEXTURE_WRAP_T), addr, 1, 4);
    s.magFilter = sp(GL_TEXTURE_MAG_FILTER) == GL_LINEAR ? PL_TEXF_LINEAR : PL_TEXF_POINT;
    GLint minF = sp(GL_TEXTURE_MIN_FILTER);
    s.minFilter = (minF == GL_LINEAR || minF == GL_LINEAR_MIPMAP_NEAREST || minF == GL_LINEAR_MIPMAP_LINEAR) ? PL_TEXF_LINEAR : PL_TEXF_POINT;
    s.mipFilter = (minF == GL_LINEAR || minF == GL_NEAREST) ? PL_TEXF_NONE
                  : (minF == GL_NEAREST_MIPMAP_LINEAR || minF == GL_LINEAR_MIPMAP_LINEAR) ? PL_TEXF_LINEAR
                                                                                           : PL_TEXF_POINT;
    (void)d;
    return s;
  }

  bool readPixels(HlDevice* d, HlCommon* surface, std::vector<uint32_t>* out, uint32_t* w, uint32_t* h) {
    if (!current() || !surface || surface->type != PL_RTYPE_SURFACE || !(surface->usage & PL_USAGE_RENDERTARGET))
      return false;
    flushBatch();
    HlSurface* s = reinterpret_cast<HlSurface*>(surface);
    HlCommon* saved[5] = {d->rt[0], d->rt[1], d->rt[2], d->rt[3], d->depth};
    d->rt[0] = surface;
    d->rt[1] = d->rt[2] = d->rt[3] = nullptr;
    d->depth = nullptr;
    bindTargets(d);
    std::copy(saved, saved + 4, d->rt);
    d->depth = saved[4];
    out->assign(size_t(s->width) * s->height, 0);
    glReadBuffer(onWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, GLsizei(s->width), GLsizei(s->height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out->data());
    // The window's rows run bottom up: turn them to the targets' order.
    if (onWindow)
      for (size_t top = 0, bottom = s->height ? s->height - 1 : 0; top < bottom; ++top, --bottom)
        std::swap_ranges(out->begin() + ptrdiff_t(top * s->width), out->begin() + ptrdiff_t((top + 1) * s->width),
                         out->begin() + ptrdiff_t(bottom * s->width));
    *w = s->width;
    *h = s->height;
    return true;
  }
};

GlBackend* glOf(PlDevice* d) {
  HlDevice* h = reinterpret_cast<HlDevice*>(d);
  return h ? dynamic_cast<GlBackend*>(h->backend) : nullptr;
}

}  // namespace

PlDeviceBackend* plDeviceGlCreate(PlPresentParams* params, PlCaps* caps) {
  auto handle = static_cast<PlWindowHandle>(reinterpret_cast<uintptr_t>(params->window));
  auto* window = static_cast<SDL_Window*>(plWindowNativeSdl(handle));
  if (!window || !(plSdl().GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return nullptr;
  plSdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  plSdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  plSdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = plSdl().GL_CreateContext(window);
  if (!context) {
    note(std::string("no OpenGL 3.3 core context (") + plSdl().GetError() + "); the device stays headless");
    return nullptr;
  }
  // The driver stays loaded once it is in use (see plKeepLoaded.h).
  plKeepLoadedLibraries();
  auto b = std::make_unique<GlBackend>();
  b->window = window;
  b->context = context;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                        &b->windowAlphaBits);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                        &b->windowDepthBits);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                        &b->windowStencilBits);
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && (std::strcmp(e, "GL_EXT_texture_compression_s3tc") == 0)) b->s3tc = true;
  }
  GLint maxTex = 0, max3d = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3d);
  caps->maxTextureWidth = std::min<uint32_t>(caps->maxTextureWidth, uint32_t(maxTex));
  caps->maxTextureHeight = std::min<uint32_t>(caps->maxTextureHeight, uint32_t(maxTex));
  caps->maxVolumeExtent = std::min<uint32_t>(caps->maxVolumeExtent, uint32_t(max3d));
  if (params->windowed && (params->backBufferWidth == 0 || params->backBufferHeight == 0)) {
    int w = 0, h = 0;
    plSdl().GL_GetDrawableSize(window, &w, &h);
    if (params->backBufferWidth == 0) params->backBufferWidth = uint32_t(std::max(w, 1));
    if (params->backBufferHeight == 0) params->backBufferHeight = uint32_t(std::max(h, 1));
  }
  // Let go: the first thread that draws takes the context.
  plSdl().GL_MakeCurrent(window, nullptr);
  return b.release();
}

bool plDeviceIsOpenGl(PlDevice* d) { return glOf(d) != nullptr; }

bool plDeviceGlReadPixels(PlDevice* dev, PlSurface* s, std::vector<uint32_t>* pixels, uint32_t* width,
                          uint32_t* height) {
  GlBackend* b = glOf(dev);
  if (!b || !pixels || !width || !height) return false;
  HlDevice* d = reinterpret_cast<HlDevice*>(dev);
  PlOwnerGate::Hold g(d->gate, hlKeepsOwnerOut(d));
  bool read = false;
  plDisplayRun([&] { read = b->readPixels(d, reinterpret_cast<HlCommon*>(s), pixels, width, height); });
  return read;
}

uint64_t plDeviceGlDrawCalls(PlDevice* dev) {
  GlBackend* b = glOf(dev);
  if (!b) return 0;
  HlDevice* d = reinterpret_cast<HlDevice*>(dev);
  PlOwnerGate::Hold g(d->gate, hlKeepsOwnerOut(d));
  return b->drawCalls;
}

void plDeviceGlSetDrawObserver(PlDevice* dev, PlGlDrawObserver observer, void* user) {
  if (GlBackend* b = glOf(dev)) {
    b->observer = observer;
    b->observerUser = user;
  }
}
