// Writes shader bytecode of the original device in memory: the version token,
// a constant table comment ("CTAB") when constants are given, instruction
// tokens and the end token. The table lays out its header, the constant
// records, then per constant its name and type records (a structure's member
// records and member types after its own), every string padded to 4 bytes.
//
//   std::vector<uint8_t> code = shaderBytecodeWrite({.constants = {{{.name = "u_Color"}}}});
//   plShaderBytecodeRead(code.data(), code.size(), &out, &error);
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BytecodeMemberDesc;

struct BytecodeTypeDesc {
  uint16_t parameterClass = 1;  // vector
  uint16_t type = 3;            // float
  uint16_t rows = 1, columns = 4, elements = 1;
  // A structure (class 5). No default member initialiser: the member type
  // is still incomplete here, and clang would need it complete for one.
  std::vector<BytecodeMemberDesc> members;
};

struct BytecodeMemberDesc {
  std::string name{};
  BytecodeTypeDesc type{};
};

struct BytecodeConstantDesc {
  std::string name{};
  uint16_t registerSet = 2;  // float4
  uint16_t registerIndex = 0, registerCount = 1;
  BytecodeTypeDesc type{};
};

// "mov oPos, c0": a vertex shader that reads float register 0.
inline const std::vector<uint32_t> kBytecodeMovPosC0 = {0x02000001, 0xC00F0000, 0xA0E40000};

struct ShaderBytecodeDesc {
  uint32_t version = 0xFFFE0200;  // vs_2_0
  std::optional<std::vector<BytecodeConstantDesc>> constants{};
  std::string creator = "test writer";
  std::string target = "vs_2_0";
  std::vector<uint32_t> instructions = kBytecodeMovPosC0;
  bool end = true;  // write the end token
};

// Byte offsets from the start of the code (0 when absent).
struct ShaderBytecodeLayout {
  size_t comment = 0;        // the table comment's head token
  size_t table = 0;          // the table header, after the "CTAB" word; table offsets count from here
  size_t constantInfo = 0;   // the first constant record
  size_t firstType = 0;      // the first constant's type record
  size_t instructions = 0;   // the first instruction token
};

std::vector<uint8_t> shaderBytecodeWrite(const ShaderBytecodeDesc& desc, ShaderBytecodeLayout* layout = nullptr);
