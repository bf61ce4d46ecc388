// A small lit model for the OpenGL picture test and the model benchmark: two
// flat quads side by side (one mesh, one material), a permutation pair
// in shader assembly that lights them by one parallel light per vertex, and
// the colour each quad must come out in, computed here on the CPU.
//
// The shaders declare the uniforms the permutation system sets by name:
//   vertex  c0-c3  u_ModelViewProjectionMatrix (columns)
//           c4-c7  u_NormalMatrix (columns)
//           c8     u_FrontLightModelProduct
//           c9-c10 u_FrontMaterial {ambient, diffuse}
//           c11-12 u_LightSource[1] {diffuse, position}
// colour = product + max(0, N·L) · light diffuse · material diffuse, alpha
// from the material diffuse; the pixel shader passes it through.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/qxModelFormat.h"
#include "graphics/qxVertexFormat.h"
#include "platform/plShaderBytecode.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace litModel {

inline constexpr char kVertexAsm[] =
    "vs_2_0\n"
    "def c20, 0, 0, 0, 1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\n"
    "dp4 oPos.w, v0, c3\n"
    "dp3 r0.x, v1, c4\n"
    "dp3 r0.y, v1, c5\n"
    "dp3 r0.z, v1, c6\n"
    "nrm r1.xyz, r0\n"
    "dp3 r2.x, r1, c12\n"
    "max r2.x, r2.x, c20.x\n"
    "mul r3.xyz, c11, c10\n"
    "mad r3.xyz, r3, r2.x, c8\n"
    "mov r3.w, c10.w\n"
    "mov oD0, r3\n";
inline constexpr char kPixelAsm[] =
    "ps_2_0\n"
    "dcl v0\n"
    "mov oC0, v0\n";

inline constexpr PlAsmConstant kFloat4Members[2] = {
    {"ambient", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
    {"diffuse", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
};
inline constexpr PlAsmConstant kLightMembers[2] = {
    {"diffuse", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
    {"position", PL_RS_SET_FLOAT4, 0, 0, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
};
inline constexpr PlAsmConstant kVertexConstants[5] = {
    {"u_ModelViewProjectionMatrix", PL_RS_SET_FLOAT4, 0, 4, PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4, 1},
    {"u_NormalMatrix", PL_RS_SET_FLOAT4, 4, 4, PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4, 1},
    {"u_FrontLightModelProduct", PL_RS_SET_FLOAT4, 8, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
    {"u_FrontMaterial", PL_RS_SET_FLOAT4, 9, 2, PL_PC_STRUCT, PL_PT_VOID, 1, 8, 1, kFloat4Members, 2},
    {"u_LightSource", PL_RS_SET_FLOAT4, 11, 2, PL_PC_STRUCT, PL_PT_VOID, 1, 8, 1, kLightMembers, 2},
};

// The scene's values.
inline constexpr float kAmbientLight[3] = {0.25f, 0.25f, 0.25f};
inline constexpr float kMaterialAmbient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
inline constexpr float kMaterialDiffuse[3] = {0.8f, 0.6f, 0.4f};
inline constexpr float kLightDirection[3] = {-1.0f, 0.0f, -1.0f};  // view space
// Quad k covers x in [kQuadX[k], kQuadX[k] + 2], y in [-1.5, 1.5], z = 0,
// with the (unnormalised) normal kNormal[k].
inline constexpr float kQuadX[2] = {-2.0f, 0.0f};
inline constexpr float kNormal[2][3] = {{-0.6f, 0.0f, 0.8f}, {0.6f, 0.0f, 0.8f}};

inline constexpr uint32_t kFormat = QX_VF_POSITION | QX_VF_NORMAL;
inline constexpr uint32_t kStride = 24;

// One node, one material, one vertex list of the two quads' eight vertices,
// one primitive list of two strips, one subobject with one mesh placed by
// palette slot 0 (the model-view matrix).
inline RecordObjectDesc objectDesc() {
  RecordObjectDesc d;
  d.radius = 4;
  d.nodes = {{.matrix = 0}};
  RecordMaterialDesc m;
  m.colors = QX_COLOR_BLOCK{0,
                            {kMaterialAmbient[0], kMaterialAmbient[1], kMaterialAmbient[2], kMaterialAmbient[3]},
                            {kMaterialDiffuse[0], kMaterialDiffuse[1], kMaterialDiffuse[2]},
                            1,
                            {0, 0, 0},
                            1,
                            {0, 0, 0},
                            1,
                            1,
                            0};
  d.materials = {m};
  std::vector<float> v;
  for (int k = 0; k < 2; ++k) {
    const float x0 = kQuadX[k], x1 = kQuadX[k] + 2;
    const float corners[4][2] = {{x0, -1.5f}, {x1, -1.5f}, {x0, 1.5f}, {x1, 1.5f}};
    for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0, kNormal[k][0], kNormal[k][1], kNormal[k][2]});
  }
  std::vector<uint8_t> bytes(v.size() * 4);
  std::memcpy(bytes.data(), v.data(), bytes.size());
  d.vertexLists = {{.format = kFormat, .stride = kStride, .count = 8, .data = bytes}};
  d.primLists = {{.strips = {4, 4}, .indices = {0, 1, 2, 3, 4, 5, 6, 7}}};
  d.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .slot = 0, .material = 0}}}};
  return d;
}

// The colour of quad k (red, green, blue in 0..1).
inline void quadColor(int k, float out[3]) {
  const float* n = kNormal[k];
  const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const float* d = kLightDirection;
  const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float dot = -(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / (nl * dl);
  if (dot < 0) dot = 0;
  for (int c = 0; c < 3; ++c) {
    float v = kAmbientLight[c] * kMaterialAmbient[c] + dot * kMaterialDiffuse[c];
    out[c] = v < 0 ? 0 : v > 1 ? 1 : v;
  }
}

// Assembles both shaders; false when either fails.
inline bool assemble(PlBuffer** vs, PlBuffer** ps) {
  *vs = *ps = nullptr;
  if (plShaderAssemble(kVertexAsm, sizeof kVertexAsm - 1, kVertexConstants, 5, vs, nullptr) != kPlOk) return false;
  if (plShaderAssemble(kPixelAsm, sizeof kPixelAsm - 1, nullptr, 0, ps, nullptr) != kPlOk) {
    plBufferRelease(*vs);
    *vs = nullptr;
    return false;
  }
  return true;
}

}  // namespace litModel
