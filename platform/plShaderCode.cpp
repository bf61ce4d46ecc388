// Reader and writer of the compiled shader code form.
#include "platform/plByteReader.h"
#include <cstring>

#include "platform/plShader.h"
#include "platform/plShaderCodeFormat.h"

namespace {

using Reader = PlByteReader;

// Appends values back to back with no padding, each integer as its bytes lie in memory, which on a
// little-endian host is the format's byte order.
struct Writer {
  std::vector<uint8_t> b;
  void u32(uint32_t v) { raw(&v, 4); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u8(uint8_t v) { b.push_back(v); }
  void raw(const void* s, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(s), static_cast<const uint8_t*>(s) + n); }
};

}  // namespace

// Checks run in order of dependence: header and counts, the sum of the block sizes, types and
// members, and last the constants that refer to them. Everything is gathered in a local view, so
// *out keeps its old contents on failure.
bool plShaderCodeRead(const void* data, size_t size, PlShaderCodeView* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = std::string("shader code: ") + why;
    return false;
  };
  if (!data || size < sizeof(PlShaderCodeHeader)) return fail("too short for its header");
  Reader r{static_cast<const uint8_t*>(data), size};
  PlShaderCodeHeader h{};
  h.magic = r.u32(); h.version = r.u32(); h.kind = r.u32(); h.totalSize = r.u32();
  h.profile = r.u32(); h.entry = r.u32(); h.macros = r.u32();
  h.typeCount = r.u32(); h.memberCount = r.u32(); h.constantCount = r.u32(); h.stringBytes = r.u32();
  if (h.magic != kPlShaderCodeMagic) return fail("not compiled shader code");
  if (h.version != kPlShaderCodeVersion) return fail("unknown version");
  if (h.kind > PL_SHADER_PIXEL) return fail("unknown shader kind");
  // The limits come before the resizes below, so a damaged count cannot ask for a huge allocation.
  if (h.typeCount > kPlShaderCodeMaxTypes || h.memberCount > kPlShaderCodeMaxMembers ||
      h.constantCount > kPlShaderCodeMaxConstants)
    return fail("too many types, members or constants");
  // Summed in 64 bits so that a large stringBytes cannot wrap the total. One type, one constant
  // and 10 string bytes need 44 + 12 + 12 + 10 = 78.
  uint64_t need = sizeof(PlShaderCodeHeader) + uint64_t(h.typeCount) * sizeof(PlShaderCodeType) +
                  uint64_t(h.memberCount) * sizeof(PlShaderCodeMember) +
                  uint64_t(h.constantCount) * sizeof(PlShaderCodeConstant) + h.stringBytes;
  // totalSize has to match exactly, while the buffer may be longer; bytes after the code are
  // ignored.
  if (h.totalSize != need || size < need) return fail("sizes do not match the data");
  PlShaderCodeView v;
  v.kind = static_cast<PlShaderKind>(h.kind);
  v.types.resize(h.typeCount);
  for (auto& t : v.types) {
    t.parameterClass = r.u8(); t.type = r.u8(); t.rows = r.u8(); t.columns = r.u8();
    t.elements = r.u16(); t.memberCount = r.u16(); t.firstMember = r.u16(); t.registersPerElement = r.u16();
  }
  v.members.resize(h.memberCount);
  for (auto& m : v.members) { m.name = r.u32(); m.type = r.u16(); m.reserved = r.u16(); }
  v.constants.resize(h.constantCount);
  for (auto& c : v.constants) {
    c.name = r.u32(); c.registerSet = r.u16(); c.registerIndex = r.u16(); c.registerCount = r.u16(); c.type = r.u16();
  }
  if (!r.ok) return fail("cut short");
  const char* strings = reinterpret_cast<const char*>(r.p + r.at);
  // Resolves a string offset. The NUL must be found inside the string block before assign looks
  // for it, or the copy would run past the data. Even an empty string needs its own NUL byte, so a
  // block of zero bytes resolves no offset.
  auto str = [&](uint32_t off, std::string* s) {
    if (off >= h.stringBytes) return false;
    const void* nul = std::memchr(strings + off, 0, h.stringBytes - off);
    if (!nul) return false;
    s->assign(strings + off);
    return true;
  };
  if (!str(h.profile, &v.profile) || !str(h.entry, &v.entry) || !str(h.macros, &v.macros))
    return fail("bad string offset");
  for (const auto& t : v.types) {
    if (t.parameterClass > PL_PC_STRUCT) return fail("bad parameter class");
    if (t.elements == 0 || t.elements > kPlShaderCodeMaxElements) return fail("bad array length");
    if (t.rows > 4 || t.columns > 4) return fail("bad rows or columns");
    // The loop below indexes members with firstMember + k and no further check, so the whole range
    // must lie in the array.
    if (uint32_t(t.firstMember) + t.memberCount > h.memberCount) return fail("bad member range");
    if ((t.parameterClass == PL_PC_STRUCT) != (t.memberCount > 0)) return fail("struct without members");
  }
  // Members must refer to types defined earlier than the struct that holds
  // them, so nesting cannot loop.
  for (uint32_t ti = 0; ti < h.typeCount; ++ti) {
    // The comparison is strict: a struct at index 3 may hold types 0 to 2, and type 0 can have no
    // members.
    const auto& t = v.types[ti];
    for (uint32_t k = 0; k < t.memberCount; ++k)
      if (v.members[t.firstMember + k].type >= ti) return fail("member type out of order");
  }
  v.memberNames.resize(h.memberCount);
  for (uint32_t i = 0; i < h.memberCount; ++i)
    if (!str(v.members[i].name, &v.memberNames[i])) return fail("bad member name");
  v.constantNames.resize(h.constantCount);
  for (uint32_t i = 0; i < h.constantCount; ++i) {
    const auto& c = v.constants[i];
    if (!str(c.name, &v.constantNames[i])) return fail("bad constant name");
    if (c.type >= h.typeCount) return fail("bad constant type");
    if (c.registerSet > PL_RS_SET_SAMPLER) return fail("bad register set");
    const auto& t = v.types[c.type];
    // Apart from 0, the count must cover the whole array: 4 registers per element and 3 elements
    // give 12.
    if (c.registerCount != 0 && c.registerCount != uint32_t(t.registersPerElement) * t.elements)
      return fail("register count does not match the type");
  }
  *out = std::move(v);
  return true;
}

// The string block is built first because the records written ahead of it need its offsets.
// memberNames and constantNames must run parallel to members and constants; the name fields inside
// the view's records are not used.
std::vector<uint8_t> plShaderCodeWrite(const PlShaderCodeView& v) {
  std::string strings;
  // Gives each string its own copy, even a repeated one. With profile "vs_2_0" at 0, entry "main"
  // starts at 7 and the macros at 12.
  auto addStr = [&](const std::string& s) {
    uint32_t off = static_cast<uint32_t>(strings.size());
    strings += s;
    strings.push_back('\0');
    return off;
  };
  uint32_t profile = addStr(v.profile), entry = addStr(v.entry), macros = addStr(v.macros);
  std::vector<uint32_t> memberNames, constantNames;
  for (const auto& n : v.memberNames) memberNames.push_back(addStr(n));
  for (const auto& n : v.constantNames) constantNames.push_back(addStr(n));
  Writer w;
  uint32_t total = static_cast<uint32_t>(sizeof(PlShaderCodeHeader) + v.types.size() * sizeof(PlShaderCodeType) +
                                         v.members.size() * sizeof(PlShaderCodeMember) +
                                         v.constants.size() * sizeof(PlShaderCodeConstant) + strings.size());
  // Fields go out in the order plShaderCodeRead takes them in, so the two must change together.
  w.u32(kPlShaderCodeMagic); w.u32(kPlShaderCodeVersion); w.u32(v.kind); w.u32(total);
  w.u32(profile); w.u32(entry); w.u32(macros);
  w.u32(static_cast<uint32_t>(v.types.size())); w.u32(static_cast<uint32_t>(v.members.size()));
  w.u32(static_cast<uint32_t>(v.constants.size())); w.u32(static_cast<uint32_t>(strings.size()));
  for (const auto& t : v.types) {
    w.u8(t.parameterClass); w.u8(t.type); w.u8(t.rows); w.u8(t.columns);
    w.u16(t.elements); w.u16(t.memberCount); w.u16(t.firstMember); w.u16(t.registersPerElement);
  }
  for (size_t i = 0; i < v.members.size(); ++i) { w.u32(memberNames[i]); w.u16(v.members[i].type); w.u16(0); }
  for (size_t i = 0; i < v.constants.size(); ++i) {
    const auto& c = v.constants[i];
    w.u32(constantNames[i]); w.u16(c.registerSet); w.u16(c.registerIndex); w.u16(c.registerCount); w.u16(c.type);
  }
  w.raw(strings.data(), strings.size());
  return w.b;
}
