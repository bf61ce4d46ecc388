// Compiled shader code as the shader compiler writes it and the device and
// constant tables read it. Precompiled shader files hold the same bytes, so
// the reader treats them as untrusted. All fields are little-endian.
//
//   header | types[typeCount] | members[memberCount] | constants[constantCount] | strings
//
// String fields are byte offsets into the string block; each string ends with
// a NUL inside the block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plDeviceEnums.h"

constexpr uint32_t kPlShaderCodeMagic = plFourCC('P', 'L', 'S', 'C');
constexpr uint32_t kPlShaderCodeVersion = 1;
constexpr uint32_t kPlShaderCodeMaxTypes = 4096;
constexpr uint32_t kPlShaderCodeMaxMembers = 4096;
constexpr uint32_t kPlShaderCodeMaxConstants = 4096;
constexpr uint32_t kPlShaderCodeMaxElements = 4096;  // array length

enum PlShaderKind : uint32_t { PL_SHADER_VERTEX = 0, PL_SHADER_PIXEL = 1 };

struct PlShaderCodeHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t kind;  // PlShaderKind
  uint32_t totalSize;
  uint32_t profile;  // string
  uint32_t entry;    // string
  uint32_t macros;   // string "NAME=VALUE;..."
  uint32_t typeCount;
  uint32_t memberCount;
  uint32_t constantCount;
  uint32_t stringBytes;
};
static_assert(sizeof(PlShaderCodeHeader) == 44);

struct PlShaderCodeType {
  uint8_t parameterClass;  // PlParameterClass
  uint8_t type;            // PlParameterType
  uint8_t rows, columns;
  uint16_t elements;  // 1 for a single value
  uint16_t memberCount;
  uint16_t firstMember;
  uint16_t registersPerElement;
};
static_assert(sizeof(PlShaderCodeType) == 12);

struct PlShaderCodeMember {
  uint32_t name;  // string
  uint16_t type;  // index into types
  uint16_t reserved;
};
static_assert(sizeof(PlShaderCodeMember) == 8);

struct PlShaderCodeConstant {
  uint32_t name;  // string
  uint16_t registerSet;  // PlRegisterSet
  uint16_t registerIndex;
  uint16_t registerCount;  // 0: dropped
  uint16_t type;
};
static_assert(sizeof(PlShaderCodeConstant) == 12);

// The code read back, with strings resolved.
struct PlShaderCodeView {
  PlShaderKind kind;
  std::string profile, entry, macros;
  std::vector<PlShaderCodeType> types;
  std::vector<PlShaderCodeMember> members;
  std::vector<PlShaderCodeConstant> constants;
  std::vector<std::string> memberNames;    // per member
  std::vector<std::string> constantNames;  // per constant
};

// Reads and checks code; on failure *error names the fault.
bool plShaderCodeRead(const void* data, size_t size, PlShaderCodeView* out, std::string* error);
// Writes code from a view (strings are taken from the view's names).
std::vector<uint8_t> plShaderCodeWrite(const PlShaderCodeView& v);
