// The walk over shader bytecode that runs before MojoShader sees it.
//
// MojoShader trusts the lengths and offsets it reads: a comment or an
// instruction whose length runs past the buffer, or a constant table whose
// offsets point outside its comment, makes it read memory that is not the
// shader's. So every length and offset it will follow is checked here first,
// with reads that cannot leave the buffer.
#include <cstring>

#include "platform/plShaderBytecode.h"

namespace {

constexpr uint32_t kEndToken = 0x0000FFFF;
constexpr uint32_t kCommentOpcode = 0xFFFE;
constexpr uint32_t kFourCcCtab = 0x42415443;  // "CTAB"
constexpr uint32_t kFourCcPres = 0x53455250;  // "PRES"

// The constant table's records (offsets count from the table's header, just
// after the "CTAB" word).
constexpr uint32_t kTableHeaderBytes = 28;   // size, creator, version, count, info, flags, target
constexpr uint32_t kConstantInfoBytes = 20;  // name, set, index, count, reserved, type, default value
constexpr uint32_t kTypeInfoBytes = 16;      // class, type, rows, columns, elements, members, member info
constexpr uint32_t kMemberInfoBytes = 8;     // name, type

struct Table {
  const uint8_t* p;
  uint32_t size;
  uint32_t typesLeft = kPlShaderCodeMaxTypes;  // type records a table may make the reader visit

  uint32_t u32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  }
  uint16_t u16(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
  }
  bool holds(uint32_t at, uint64_t bytes) const { return at <= size && bytes <= size - at; }
  // A zero-terminated string inside the table.
  bool string(uint32_t at) const { return at < size && std::memchr(p + at, 0, size - at) != nullptr; }

  // A type record and, for a structure, its members' names and types. The
  // member records are read with the low 16 bits of their offset only, so a
  // larger offset is refused too. Each visit counts against the table's
  // budget (a structure may name the same member type many times over).
  bool type(uint32_t at, int depth) {
    if (depth > kPlShaderBytecodeMaxNesting || typesLeft == 0 || !holds(at, kTypeInfoBytes)) return false;
    --typesLeft;
    const uint32_t members = u16(at + 10);
    if (members == 0) return true;
    const uint32_t memberInfo = u32(at + 12);
    if (memberInfo > 0xFFFF || !holds(memberInfo, uint64_t(members) * kMemberInfoBytes)) return false;
    for (uint32_t m = 0; m < members; ++m) {
      const uint32_t rec = memberInfo + m * kMemberInfoBytes;
      if (!string(u32(rec)) || !type(u32(rec + 4), depth + 1)) return false;
    }
    return true;
  }

  bool check() {
    if (!holds(0, kTableHeaderBytes) || u32(0) != kTableHeaderBytes) return false;
    if (!string(u32(4)) || !string(u32(24))) return false;  // creator, target
    const uint32_t count = u32(12), info = u32(16);
    if (!holds(info, uint64_t(count) * kConstantInfoBytes)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t rec = info + i * kConstantInfoBytes;
      const uint32_t defaults = u32(rec + 16);
      if (!string(u32(rec)) || !type(u32(rec + 12), 0) || (defaults != 0 && defaults >= size)) return false;
    }
    return true;
  }
};

bool refuseBytecode(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool plShaderBytecodeCheck(const void* code, size_t size, std::string* why) {
  if (!code) return refuseBytecode(why, "no code");
  const auto* p = static_cast<const uint8_t*>(code);
  const size_t tokens = size / 4;
  auto token = [p](size_t i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  };
  if (tokens < 2) return refuseBytecode(why, "shorter than a version and an end token");
  const uint32_t version = token(0);
  const uint32_t kind = version >> 16, major = (version >> 8) & 0xFF, minor = version & 0xFF;
  const bool model = (major == 2 && minor <= 1) || (major == 3 && minor == 0);  // 2_0, 2_x, 3_0
  if ((kind != 0xFFFE && kind != 0xFFFF) || !model) return refuseBytecode(why, "no version token of shader model 2 or 3");
  for (size_t i = 1; i < tokens;) {
    const uint32_t t = token(i);
    if (t == kEndToken) return true;
    if (t & 0x80000000u) return refuseBytecode(why, "an instruction token with its top bit set");
    size_t length;
    if ((t & 0xFFFF) == kCommentOpcode) {
      length = (t >> 16) & 0x7FFF;
      if (length > tokens - i - 1) return refuseBytecode(why, "a comment runs past the end");
      const uint32_t id = length > 0 ? token(i + 1) : 0;
      if (id == kFourCcPres) return refuseBytecode(why, "a preshader, which only effects carry");
      if (id == kFourCcCtab) {
        Table table{p + 4 * (i + 2), static_cast<uint32_t>(4 * (length - 1))};
        if (!table.check()) return refuseBytecode(why, "a constant table whose records leave its comment");
      }
    } else {
      length = (t >> 24) & 0xF;
      if (length > tokens - i - 1) return refuseBytecode(why, "an instruction runs past the end");
    }
    i += 1 + length;
  }
  return refuseBytecode(why, "no end token");
}
