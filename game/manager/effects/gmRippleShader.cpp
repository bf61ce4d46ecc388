/*
 * Holds the ripple passes' pixel shaders as assembly text, assembles all of them on the first
 * request and hands out their bytecode with the shared vertex shader. The normal shader packs its
 * result into 0 to 1: on a flat height field the four unit normals sum to (0, 4, 0), stored as
 * (0.5, 1, 0.5). Parameters arrive in c0 and the texture in s0, as the constant table declares.
 */
#include "game/manager/effects/gmRippleShader.h"

#include <array>

#include "game/manager/effects/gmPfx.h"
#include "platform/plShaderBytecode.h"

namespace {

// Heights are the red channels of the pixel and its neighbours one texel
// (1/256) right, down, left and up, texels c0.x apart (c0.y its negative):
// the four triangle normals between the pixel and each pair of adjacent
// neighbours, normalised and summed, x 0.125 + 0.5.
constexpr char kRippleNormalSource[] =
    "ps_2_x\n"
    "def c16, 0.00390625, 0, 0, 0\n"
    "def c17, 0.125, 0.5, 0, 1\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "add r1.xy, t0, c16.xy\n"
    "texld r1, r1, s0\n"
    "add r2.xy, t0, c16.yx\n"
    "texld r2, r2, s0\n"
    "add r3.xy, t0, -c16.xy\n"
    "texld r3, r3, s0\n"
    "add r4.xy, t0, -c16.yx\n"
    "texld r4, r4, s0\n"
    "mov r5, c16.y\n"
    "add r5.y, r1.x, -r0.x\n"
    "mov r5.x, c0.x\n"
    "mov r6, c16.y\n"
    "add r6.y, r2.x, -r0.x\n"
    "mov r6.z, c0.x\n"
    "mov r7, c16.y\n"
    "add r7.y, r3.x, -r0.x\n"
    "mov r7.x, c0.y\n"
    "mov r8, c16.y\n"
    "add r8.y, r4.x, -r0.x\n"
    "mov r8.z, c0.y\n"
    "crs r9.xyz, r6, r5\n"
    "nrm r10.xyz, r9\n"
    "crs r9.xyz, r7, r6\n"
    "nrm r11.xyz, r9\n"
    "add r10.xyz, r10, r11\n"
    "crs r9.xyz, r8, r7\n"
    "nrm r11.xyz, r9\n"
    "add r10.xyz, r10, r11\n"
    "crs r9.xyz, r5, r8\n"
    "nrm r11.xyz, r9\n"
    "add r10.xyz, r10, r11\n"
    "mad r10.xyz, r10, c17.x, c17.y\n"
    "mov r10.w, c17.w\n"
    "mov oC0, r10\n";

constexpr char kRippleColourSource[] =
    "ps_2_x\n"
    "mov oC0, c0\n";

// Green passes through unchanged, so only red fades. Saturation stops red at 0: 0.5 becomes
// 0.49609375, while 0.002 becomes 0 and not a negative value.
constexpr char kRippleDecaySource[] =
    "ps_2_x\n"
    "def c16, 0.00390625, 0, 0, 1\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "add_sat r0.x, r0.x, -c16.x\n"
    "mov r0.w, c16.w\n"
    "mov oC0, r0\n";

constexpr char kRippleCopySource[] =
    "ps_2_x\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "mov oC0, r0\n";

// u_Param stands first in the table, so a source without a texture passes a count of 1 and leaves
// s_TexColor0 out.
PlBuffer* rippleAssemble(const char* source, bool sampler) {
  const PlAsmConstant table[2] = {
      {"u_Param", PL_RS_SET_FLOAT4, 0, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
      {"s_TexColor0", PL_RS_SET_SAMPLER, 0, 1, PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1, 1},
  };
  return plShaderAssembleBuiltin("gmRipple", source, table, sampler ? 2 : 1);
}

}  // namespace

// An index out of range or a null buffer gives the vertex code with a null pixelCode and size 0.
GM_PFX_SHADER_CODE gmRippleShaderCode(int32_t which) {
  // Entries must keep the order of GmRippleShader, which indexes them. The buffers stay held here
  // because the returned pixelCode points into them.
  static const std::array<PlBuffer*, kGmRippleShaderCount> codes = {
      rippleAssemble(kRippleNormalSource, true), rippleAssemble(kRippleColourSource, false),
      rippleAssemble(kRippleDecaySource, true), rippleAssemble(kRippleCopySource, true)};
  GM_PFX_SHADER_CODE out = gmPfxShaderCode(kGmPfxShFlat);  // the shared vertex shader
  out.pixelCode = nullptr;
  out.pixelSize = 0;
  if (which < 0 || which >= kGmRippleShaderCount || !codes[size_t(which)]) return out;
  out.pixelCode = plBufferPointer(codes[size_t(which)]);
  out.pixelSize = uint32_t(plBufferSize(codes[size_t(which)]));
  return out;
}
