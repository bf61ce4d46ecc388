/*
 * Writes a shader token stream: version, an optional constant table inside a comment token, the
 * instructions and an optional end token. The table is built in its own buffer because its offsets
 * count from its header, and it is copied into the stream once complete. Positions in the returned
 * layout count from the start of the stream instead.
 */
#include "tests/support/writers/graphics/shaderBytecodeWriter.h"

#include "tests/support/writers/common/byteWriter.h"

namespace {

// The table body, offsets from its header.
struct TableWriter {
  ByteWriter w;

  uint32_t string(const std::string& s) {
    const auto at = static_cast<uint32_t>(w.size());
    w.raw(s.c_str(), s.size() + 1);
    // Padding keeps the records that follow on 4-byte boundaries and the table a whole number of
    // words long.
    w.alignTo(4);
    return at;
  }
  uint32_t type(const BytecodeTypeDesc& t) {
    const auto at = static_cast<uint32_t>(w.size());
    w.u16(t.parameterClass);
    w.u16(t.type);
    w.u16(t.rows);
    w.u16(t.columns);
    w.u16(t.elements);
    w.u16(static_cast<uint16_t>(t.members.size()));
    w.u32(0);  // member records, filled below
    if (t.members.empty()) return at;
    const auto members = static_cast<uint32_t>(w.size());
    w.put32(at + 12, members);
    // Member records are reserved as one block first, because the names and nested types written
    // by the loop are appended behind them. Patching goes by offset, since the buffer may grow
    // during the recursion.
    w.zeros(8 * t.members.size());
    for (size_t m = 0; m < t.members.size(); ++m) {
      const uint32_t name = string(t.members[m].name);
      const uint32_t memberType = type(t.members[m].type);
      w.put32(members + 8 * m, name);
      w.put32(members + 8 * m + 4, memberType);
    }
    return at;
  }
};

}  // namespace

std::vector<uint8_t> shaderBytecodeWrite(const ShaderBytecodeDesc& d, ShaderBytecodeLayout* layout) {
  ShaderBytecodeLayout l;
  ByteWriter out;
  out.u32(d.version);
  if (d.constants) {
    const std::vector<BytecodeConstantDesc>& cs = *d.constants;
    TableWriter t;
    // The header's 28 bytes are reserved now and filled in last, when the string offsets are
    // known.
    t.w.zeros(28);
    const auto info = static_cast<uint32_t>(t.w.size());
    t.w.zeros(20 * cs.size());
    const uint32_t creator = t.string(d.creator);
    const uint32_t target = t.string(d.target);
    uint32_t firstType = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
      const BytecodeConstantDesc& c = cs[i];
      const uint32_t name = t.string(c.name);
      const uint32_t type = t.type(c.type);
      if (i == 0) firstType = type;
      const size_t rec = info + 20 * i;
      t.w.put32(rec, name);
      t.w.put16(rec + 4, c.registerSet);
      t.w.put16(rec + 6, c.registerIndex);
      // The two bytes at rec + 10 keep their reserved zero.
      t.w.put16(rec + 8, c.registerCount);
      t.w.put32(rec + 12, type);
      t.w.put32(rec + 16, 0);  // no default value
    }
    t.w.put32(0, 28);
    t.w.put32(4, creator);
    t.w.put32(8, d.version);
    t.w.put32(12, static_cast<uint32_t>(cs.size()));
    t.w.put32(16, info);
    t.w.put32(20, 0);  // flags
    t.w.put32(24, target);
    l.comment = out.size();
    // The length is in words and includes the CTAB tag, hence the + 1: a 64-byte table gives 17,
    // so the token is 0x0011FFFE.
    out.u32(static_cast<uint32_t>((t.w.size() / 4 + 1) << 16 | 0xFFFE));
    out.raw("CTAB", 4);
    l.table = out.size();
    l.constantInfo = l.table + info;
    l.firstType = cs.empty() ? 0 : l.table + firstType;
    out.raw(t.w.bytes.data(), t.w.size());
  }
  l.instructions = out.size();
  for (uint32_t token : d.instructions) out.u32(token);
  if (d.end) out.u32(0x0000FFFF);
  if (layout) *layout = l;
  return out.bytes;
}
