// Shader bytecode of the original device (shader models 2 and 3): reading it
// with MojoShader, and assembling shader assembly into it.
//
// Two code forms reach the device and the constant tables: this bytecode
// (the game's precompiled shaders and the program's own built-in shaders,
// which are written in shader assembly) and the shader compiler stand-in's
// own form (platform/plShaderCodeFormat.h). The first word tells them apart.
//
// Bytecode is data from files: its token stream is walked and checked before
// MojoShader reads it (MojoShader trusts its lengths and offsets), MojoShader
// checks the rest, and a shader that asks for more constant registers,
// samplers or inputs than the device has is refused here, whichever backend
// draws it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plShader.h"
#include "platform/plShaderCodeFormat.h"

// What a device accepts at most (the caps report the same numbers).
constexpr uint32_t kPlMaxVertexFloatConstants = 256;
constexpr uint32_t kPlMaxPixelFloatConstants = 224;
constexpr uint32_t kPlMaxIntConstants = 16;
constexpr uint32_t kPlMaxBoolConstants = 16;
constexpr uint32_t kPlMaxShaderInputs = 16;
constexpr uint32_t kPlMaxShaderSamplers = 16;

// Structure types nested deeper than this in a constant table are refused.
constexpr int kPlShaderBytecodeMaxNesting = 8;

// True when the code starts with a vertex or pixel shader version word.
bool plShaderIsBytecode(const void* code, size_t size);

// Walks the token stream with reads that stay inside the buffer: a version
// token of vertex or pixel shader model 2_0, 2_x or 3_0; every comment and
// instruction inside the buffer; an end token; no preshader comment; and in a
// constant table ("CTAB" comment) every offset, count, name (with its
// terminator) and type record inside the comment, structures nested at most
// kPlShaderBytecodeMaxNesting deep and at most kPlShaderCodeMaxTypes type
// records in all. False with *why (may be null) naming the first fault.
bool plShaderBytecodeCheck(const void* code, size_t size, std::string* why);

enum PlBytecodeSamplerType : uint8_t { PL_SAMPLER_2D = 0, PL_SAMPLER_CUBE = 1, PL_SAMPLER_VOLUME = 2 };

struct PlBytecodeRegisters {
  PlRegisterSet set;  // float4, int4 or bool
  uint32_t index;     // first register
  uint32_t count;     // 1, or the array's length for relative addressing
};
struct PlBytecodeSampler {
  uint32_t index;
  PlBytecodeSamplerType type;
  std::string name;  // the uniform's name in the GLSL text
};
struct PlBytecodeInput {
  uint8_t usage;  // PlDeclUsage
  uint8_t index;
  std::string name;  // vertex shaders: the attribute's name in the GLSL text
};

// One shader read from bytecode.
struct PlShaderBytecode {
  PlShaderKind kind = PL_SHADER_VERTEX;
  uint32_t major = 0, minor = 0;
  std::string profile;  // "vs_3_0", "ps_2_0", ...
  // GLSL 1.20 as MojoShader writes it (the GL backend rewrites it for the
  // core profile). Its float, int and bool registers live in the arrays
  // <vs|ps>_uniforms_vec4 / _ivec4 / _bool, filled in the order of `registers`.
  std::string glsl;
  std::vector<PlBytecodeRegisters> registers;
  std::vector<PlBytecodeSampler> samplers;
  std::vector<PlBytecodeInput> inputs;
  // The bytecode's own constant table in the code form's terms. Each
  // constant's registerCount is the count the table gives (it may be below
  // what the type would take: the tail was unused).
  PlShaderCodeView constants;
};

// Reads and translates bytecode; false with *error naming the fault when
// MojoShader rejects it or it exceeds the limits above.
bool plShaderBytecodeRead(const void* code, size_t size, PlShaderBytecode* out, std::string* error);

// Assembles shader assembly text ("vs_2_0", "ps_2_0", ... up to model 3) into
// bytecode whose constant table lists `constants`. code receives a new buffer
// on success; errors (may be null) receives the assembler's message on failure.
// A structure (class PL_PC_STRUCT) lists its members in order, each with its
// own type; their register fields are not read (members follow one another
// from the structure's first register, as in a compiler's table).
struct PlAsmConstant {
  const char* name;
  PlRegisterSet set;
  uint32_t registerIndex, registerCount;
  PlParameterClass parameterClass;
  PlParameterType type;
  uint32_t rows, columns, elements;
  const PlAsmConstant* members = nullptr;
  uint32_t memberCount = 0;
};
PlResult plShaderAssemble(const char* source, size_t length, const PlAsmConstant* constants, uint32_t constantCount,
                          PlBuffer** code, PlBuffer** errors);
// Assembles one of the program's own zero-terminated sources: the code, or
// null after one debug line naming `who` and the assembler's message.
PlBuffer* plShaderAssembleBuiltin(const char* who, const char* source, const PlAsmConstant* constants,
                                  uint32_t constantCount);
