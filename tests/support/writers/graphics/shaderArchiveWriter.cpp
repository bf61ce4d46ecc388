/*
 * Generates shader assembly text for each requested pair, assembles it and packs the programs into
 * an archive. The same textured flag drives both programs of a pair, so the pixel program reads a
 * texture coordinate only when the vertex program writes one.
 */
#include "tests/support/writers/graphics/shaderArchiveWriter.h"

#include "platform/plShader.h"
#include "platform/plShaderBytecode.h"
#include "tests/support/writers/common/kybWriter.h"

namespace {

// Register 0 and count 4 must match c0 to c3, which the vertex program uses for the transform.
constexpr PlAsmConstant kMatrix[1] = {
    {"u_ModelViewProjectionMatrix", PL_RS_SET_FLOAT4, 0, 4, PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4, 1},
};

// Returns an empty vector on failure. The code is copied out before the buffer is released.
std::vector<uint8_t> assembled(const std::string& source, bool vertex) {
  PlBuffer* code = nullptr;
  if (plShaderAssemble(source.data(), source.size(), vertex ? kMatrix : nullptr, vertex ? 1 : 0, &code, nullptr) !=
      kPlOk)
    return {};
  const auto* p = static_cast<const uint8_t*>(plBufferPointer(code));
  std::vector<uint8_t> out(p, p + plBufferSize(code));
  plBufferRelease(code);
  return out;
}

// Inputs keep fixed registers, so the texture coordinate is v2 even when no colour is declared at
// v1.
std::vector<uint8_t> vertexProgram(bool vertexColor, bool textured) {
  std::string s = "vs_2_0\ndef c20, 0.9, 0.75, 0.5, 1\ndcl_position v0\n";
  if (vertexColor) s += "dcl_color v1\n";
  if (textured) s += "dcl_texcoord v2\n";
  s += "dp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n";
  s += vertexColor ? "mov oD0, v1\n" : "mov oD0, c20\n";
  if (textured) s += "mov oT0, v2\n";
  return assembled(s, true);
}

std::vector<uint8_t> pixelProgram(bool textured) {
  return assembled(textured ? "ps_2_0\ndcl v0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n"
                            : "ps_2_0\ndcl v0\nmov oC0, v0\n",
                   false);
}

}  // namespace

std::vector<uint8_t> shaderArchiveWrite(const std::vector<ShaderArchivePair>& pairs) {
  KybArchive a;
  for (const ShaderArchivePair& p : pairs) {
    std::vector<uint8_t> vs = vertexProgram(p.vertexColor, p.textured), ps = pixelProgram(p.textured);
    // One failed program discards the whole archive, so a caller never gets a partial one.
    if (vs.empty() || ps.empty()) return {};
    a.members.push_back({.name = p.name + ".VSH", .data = std::move(vs)});
    a.members.push_back({.name = p.name + ".PSH", .data = std::move(ps)});
  }
  return kybWrite(a);
}
