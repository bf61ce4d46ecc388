// Bytecode read and assembled through MojoShader.
#include "platform/plShaderBytecode.h"

#include <mojoshader.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plDebug.h"
#include "platform/plDevice_local.h"

namespace {

// Parse and assemble results both come from MojoShader, so its own function must free them. Held
// in ParsePtr, they are released on each early return below.
struct ParseFree {
  void operator()(const MOJOSHADER_parseData* p) const { MOJOSHADER_freeParseData(p); }
};
using ParsePtr = std::unique_ptr<const MOJOSHADER_parseData, ParseFree>;

// Flattens MojoShader's nested type tree into the view's flat type and member arrays, where a
// struct refers to its members by first index and count. Once ok turns false it stays false and
// add returns a meaningless 0, so callers must check ok before using the index.
struct TypeBuilder {
  PlShaderCodeView& v;
  bool ok = true;

  // Index of a new type for info; members first, so nesting cannot loop.
  uint16_t add(const MOJOSHADER_symbolTypeInfo& info, int depth) {
    // A structure's rows and columns count its members' components (a
    // compiler writes Light as 1 x 30, say); its registers come from the
    // members, so only the other classes are held to 4 x 4.
    const bool isStruct = info.parameter_class == MOJOSHADER_SYMCLASS_STRUCT;
    // The depth bound limits the recursion on nested structs, and the other bounds keep the values
    // within the narrow fields filled below.
    if (!ok || depth > kPlShaderBytecodeMaxNesting || v.types.size() >= kPlShaderCodeMaxTypes ||
        (!isStruct && (info.rows > 4 || info.columns > 4)) || info.elements > kPlShaderCodeMaxElements ||
        info.parameter_class > MOJOSHADER_SYMCLASS_STRUCT) {
      ok = false;
      return 0;
    }
    PlShaderCodeType t{};
    t.parameterClass = static_cast<uint8_t>(info.parameter_class);
    t.type = static_cast<uint8_t>(info.parameter_type);
    t.rows = static_cast<uint8_t>(std::min(info.rows, 255u));
    t.columns = static_cast<uint8_t>(std::min(info.columns, 255u));
    // An element count of 0 is stored as 1, so that multiplying by elements gives the right
    // register total for a single value.
    t.elements = static_cast<uint16_t>(info.elements ? info.elements : 1);
    // Registers taken by one array element: 1 for a scalar or vector, one for each row or column
    // of a matrix. A row-major matrix of 4 rows and 3 columns takes 4, a column-major one 3.
    uint32_t perElement = 1;
    if (info.parameter_class == MOJOSHADER_SYMCLASS_MATRIX_ROWS) perElement = info.rows;
    if (info.parameter_class == MOJOSHADER_SYMCLASS_MATRIX_COLUMNS) perElement = info.columns;
    if (info.parameter_class == MOJOSHADER_SYMCLASS_STRUCT) {
      if (info.member_count == 0 || info.member_count > kPlShaderCodeMaxMembers || !info.members) {
        ok = false;
        return 0;
      }
      // Collected locally because add appends the members of nested structs to the view while this
      // loop runs. Written straight to the view, this struct's members would not lie side by side,
      // as firstMember and memberCount require.
      std::vector<PlShaderCodeMember> members;
      std::vector<std::string> names;
      perElement = 0;
      for (unsigned k = 0; k < info.member_count && ok; ++k) {
        const MOJOSHADER_symbolStructMember& m = info.members[k];
        uint16_t mt = add(m.info, depth + 1);
        if (!ok) return 0;
        members.push_back(PlShaderCodeMember{0, mt, 0});
        names.emplace_back(m.name ? m.name : "");
        // A struct's size is the sum over its members: one vector and an array of two vectors give
        // 1 + 2 = 3 registers.
        perElement += uint32_t(v.types[mt].registersPerElement) * v.types[mt].elements;
      }
      // Checked again here because the limit covers the members of the whole table, not just those
      // of this struct.
      if (v.members.size() + members.size() > kPlShaderCodeMaxMembers) ok = false;
      if (!ok) return 0;
      t.memberCount = static_cast<uint16_t>(members.size());
      t.firstMember = static_cast<uint16_t>(v.members.size());
      v.members.insert(v.members.end(), members.begin(), members.end());
      // Names are appended in step with the members, so the same index finds both.
      v.memberNames.insert(v.memberNames.end(), names.begin(), names.end());
    }
    // The sum is kept in 32 bits and must fit the 16-bit field before it is narrowed.
    if (perElement > 0xFFFF) {
      ok = false;
      return 0;
    }
    t.registersPerElement = static_cast<uint16_t>(perElement);
    v.types.push_back(t);
    return static_cast<uint16_t>(v.types.size() - 1);
  }
};

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = "shader bytecode: " + why;
  return false;
}


// The input declarations of a ps_3_0 source ("dcl_texcoord1 v0.xy"): the
// usage and usage index of each input register named. Usages by name, in
// their numbering.
std::map<uint32_t, uint32_t> psInputUsages(std::string_view source) {
  // The position in this list is the usage number written to the token: texcoord is 5, color is
  // 10.
  static constexpr const char* kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize",
                                            "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                            "color",    "fog",         "depth",        "sample"};
  std::map<uint32_t, uint32_t> out;  // register -> usage token bits
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string line;
    // Lower case lets the comparisons below match a declaration written in capitals.
    for (char c : source.substr(at, end - at)) line += char(std::tolower(static_cast<unsigned char>(c)));
    at = end + 1;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 4, "dcl_") != 0) continue;
    size_t p = start + 4;
    size_t nameEnd = p;
    while (nameEnd < line.size() && std::isalpha(static_cast<unsigned char>(line[nameEnd]))) ++nameEnd;
    const std::string name = line.substr(p, nameEnd - p);
    uint32_t index = 0;
    p = nameEnd;
    while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) index = index * 10 + uint32_t(line[p++] - '0');
    p = line.find_first_not_of(" \t", p);
    // Only v registers matter here. A sampler line such as "dcl_2d s0" has no v at this point and
    // is skipped.
    if (p == std::string::npos || line[p] != 'v' || p + 1 >= line.size() ||
        !std::isdigit(static_cast<unsigned char>(line[p + 1])))
      continue;
    uint32_t reg = 0;
    for (++p; p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])); ++p) reg = reg * 10 + uint32_t(line[p] - '0');
    // For "dcl_texcoord1 v0.xy" the name is at position 5 and the index is 1, so out[0] becomes
    // 0x80010005. An unknown name or an index above 15 adds nothing.
    for (uint32_t u = 0; u < std::size(kUsages); ++u)
      if (name == kUsages[u] && index < 16) out[reg] = 0x80000000u | (index << 16) | u;
  }
  return out;
}

// MojoShader's assembler writes usage 0 (position), index 0 into the
// declaration of every ps_3_0 input register whatever the source says, so
// a pixel shader could not be linked to its vertex shader's outputs: the
// usages the source declares are put back into the tokens.
void psInputUsagesRestore(std::string_view source, std::vector<uint32_t>& tokens) {
  // 0xFFFF0300 is the version word of ps_3_0; the tokens of other shaders are left as they are.
  if (tokens.empty() || tokens[0] != 0xFFFF0300u) return;
  const std::map<uint32_t, uint32_t> usages = psInputUsages(source);
  size_t i = 1;
  // Starts after the version word and walks instruction by instruction up to the end token
  // 0x0000FFFF.
  while (i < tokens.size() && tokens[i] != 0x0000FFFFu) {
    const uint32_t t = tokens[i];
    if ((t & 0xFFFFu) == 0xFFFEu) {  // a comment: its length in its high word
      i += 1 + ((t >> 16) & 0x7FFFu);
      continue;
    }
    // Bits 24 to 27 count the tokens that follow the instruction word, so the step to the next
    // instruction is 1 + length.
    const uint32_t length = (t >> 24) & 0x0Fu;
    // 0x1F is the declaration opcode. Its usage token comes next and its register token after
    // that, hence the test that i + 2 exists.
    if ((t & 0xFFFFu) == 0x1Fu && length >= 2 && i + 2 < tokens.size()) {
      const uint32_t reg = tokens[i + 2];
      // The register type is split within the token: bits 28 to 30 hold its low three bits, bits
      // 11 and 12 its upper two. Type 1 is an input register, and the low 11 bits are the register
      // number.
      const uint32_t type = ((reg >> 28) & 7u) | ((reg >> 8) & 0x18u);
      const auto found = usages.find(reg & 0x7FFu);
      // The usage token is replaced whole and the stream keeps its length. A register the source
      // did not declare keeps the assembler's token.
      if (type == 1 && found != usages.end()) tokens[i + 1] = found->second;
    }
    i += 1 + length;
  }
}

}  // namespace

// Judges by the first word alone: 0xFFFE0300 splits into kind 0xFFFE (vertex) and major version 3.
// Major version 1 passes here too, but plShaderBytecodeRead refuses it later.
bool plShaderIsBytecode(const void* code, size_t size) {
  if (!code || size < 8) return false;
  uint32_t version;
  // Copied rather than read through a cast pointer, since code need not be aligned for a 32-bit
  // read.
  std::memcpy(&version, code, 4);
  const uint32_t kind = version >> 16;
  const uint32_t major = (version >> 8) & 0xFF;
  return (kind == 0xFFFE || kind == 0xFFFF) && major >= 1 && major <= 3;
}

// Checks the code first, then has MojoShader translate it to GLSL and copies the registers,
// samplers, inputs and constants out of the result. Everything is gathered in a local value that
// reaches *out only at the end, so a failure leaves *out unchanged.
bool plShaderBytecodeRead(const void* code, size_t size, PlShaderBytecode* out, std::string* error) {
  if (!plShaderIsBytecode(code, size)) return fail(error, "no shader version word");
  if (size > 0x7FFFFFFF) return fail(error, "too large");
  if (std::string why; !plShaderBytecodeCheck(code, size, &why)) return fail(error, why);
  ParsePtr p(MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", static_cast<const unsigned char*>(code),
                              static_cast<unsigned>(size), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr));
  // MojoShader can hand back a result that carries errors, so a non-null pointer alone does not
  // mean success.
  if (!p || p->error_count > 0 || !p->output) {
    std::string why = "MojoShader refused it";
    if (p && p->error_count > 0 && p->errors && p->errors[0].error) why += std::string(": ") + p->errors[0].error;
    return fail(error, why);
  }
  PlShaderBytecode b;
  // Anything that is not a vertex shader counts as a pixel shader for a moment; the next check
  // turns the other types away.
  b.kind = p->shader_type == MOJOSHADER_TYPE_VERTEX ? PL_SHADER_VERTEX : PL_SHADER_PIXEL;
  if (p->shader_type != MOJOSHADER_TYPE_VERTEX && p->shader_type != MOJOSHADER_TYPE_PIXEL)
    return fail(error, "neither a vertex nor a pixel shader");
  b.major = static_cast<uint32_t>(p->major_ver);
  b.minor = static_cast<uint32_t>(p->minor_ver);
  if (b.major < 2 || b.major > 3) return fail(error, "only shader models 2 and 3 are drawn");
  // Minor version 1 is spelled x: a pixel shader of version 2.1 becomes ps_2_x, and a vertex
  // shader of 3.0 becomes vs_3_0.
  b.profile = std::string(b.kind == PL_SHADER_VERTEX ? "vs_" : "ps_") + std::to_string(b.major) + "_" +
              (b.minor == 1 ? std::string("x") : std::to_string(b.minor));
  b.glsl.assign(p->output, static_cast<size_t>(p->output_len));

  const uint32_t floatLimit = b.kind == PL_SHADER_VERTEX ? kPlMaxVertexFloatConstants : kPlMaxPixelFloatConstants;
  for (int i = 0; i < p->uniform_count; ++i) {
    const MOJOSHADER_uniform& u = p->uniforms[i];
    if (u.constant) continue;  // a table of the shader's own values, not registers
    // An array count of 0 marks a single value, which still takes one register.
    const uint32_t count = u.array_count > 0 ? static_cast<uint32_t>(u.array_count) : 1;
    PlRegisterSet set = u.type == MOJOSHADER_UNIFORM_FLOAT ? PL_RS_SET_FLOAT4
                        : u.type == MOJOSHADER_UNIFORM_INT ? PL_RS_SET_INT4
                                                           : PL_RS_SET_BOOL;
    const uint32_t limit = set == PL_RS_SET_FLOAT4 ? floatLimit
                           : set == PL_RS_SET_INT4 ? kPlMaxIntConstants
                                                   : kPlMaxBoolConstants;
    // The sum is taken in 64 bits so it cannot wrap. Index 250 with count 10 needs 260 registers
    // and would fail a limit of 256.
    if (u.index < 0 || uint64_t(u.index) + count > limit) return fail(error, "uses more constant registers than supported");
    b.registers.push_back(PlBytecodeRegisters{set, static_cast<uint32_t>(u.index), count});
  }
  if (p->sampler_count < 0 || uint32_t(p->sampler_count) > kPlMaxShaderSamplers)
    return fail(error, "uses more samplers than supported");
  for (int i = 0; i < p->sampler_count; ++i) {
    const MOJOSHADER_sampler& s = p->samplers[i];
    if (s.index < 0 || uint32_t(s.index) >= kPlMaxShaderSamplers || s.type < 0 || s.type > MOJOSHADER_SAMPLER_VOLUME)
      return fail(error, "uses a sampler the device does not have");
    // The name is copied because the parse result that owns the string is freed on return.
    b.samplers.push_back(
        PlBytecodeSampler{uint32_t(s.index), static_cast<PlBytecodeSamplerType>(s.type), s.name ? s.name : ""});
  }
  if (p->attribute_count < 0 || uint32_t(p->attribute_count) > kPlMaxShaderInputs)
    return fail(error, "declares more inputs than supported");
  for (int i = 0; i < p->attribute_count; ++i) {
    const MOJOSHADER_attribute& a = p->attributes[i];
    if (a.usage < 0 || a.usage >= MOJOSHADER_USAGE_TOTAL || a.index < 0 || a.index > 15)
      return fail(error, "declares an input of unknown usage");
    b.inputs.push_back(PlBytecodeInput{uint8_t(a.usage), uint8_t(a.index), a.name ? a.name : ""});
  }

  PlShaderCodeView& v = b.constants;
  v.kind = b.kind;
  v.profile = b.profile;
  // The builder holds a reference into b, so b may be moved to *out only once the loop below is
  // done.
  TypeBuilder types{v};
  for (int i = 0; i < p->symbol_count && types.ok; ++i) {
    const MOJOSHADER_symbol& s = p->symbols[i];
    // Index and count are narrowed to 16 bits below, so larger values are refused rather than cut.
    if (v.constants.size() >= kPlShaderCodeMaxConstants || s.register_set >= MOJOSHADER_SYMREGSET_TOTAL ||
        s.register_index > 0xFFFF || s.register_count > 0xFFFF)
      return fail(error, "bad constant table");
    uint16_t t = types.add(s.info, 0);
    if (!types.ok) break;
    PlShaderCodeConstant c{};
    c.registerSet = static_cast<uint16_t>(s.register_set);  // same numbering
    c.registerIndex = static_cast<uint16_t>(s.register_index);
    c.registerCount = static_cast<uint16_t>(s.register_count);
    c.type = t;
    v.constants.push_back(c);
    // constantNames grows in step with constants, one name for each entry, empty when the symbol
    // has none.
    v.constantNames.emplace_back(s.name ? s.name : "");
  }
  if (!types.ok) return fail(error, "bad constant table");
  *out = std::move(b);
  return true;
}

// Turns the caller's constant descriptions into MojoShader symbols, assembles the source with
// them, corrects the pixel input usages and returns the tokens in a new buffer. On failure
// *errors, when asked for, may hold a text buffer that the caller must release.
PlResult plShaderAssemble(const char* source, size_t length, const PlAsmConstant* constants, uint32_t constantCount,
                          PlBuffer** code, PlBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!code || !source || (constantCount && !constants)) return kPlErrInvalidCall;
  *code = nullptr;
  // Member lists live in one store that never reallocates while pointers
  // into it are handed out (its size is counted first).
  size_t memberTotal = 0;
  std::vector<const PlAsmConstant*> pending;
  for (uint32_t i = 0; i < constantCount; ++i) pending.push_back(&constants[i]);
  // The list grows while it is walked, which visits members of members as well. It is walked by
  // index because push_back may move the storage.
  for (size_t k = 0; k < pending.size(); ++k)
    for (uint32_t m = 0; m < pending[k]->memberCount; ++m) {
      if (!pending[k]->members) return kPlErrInvalidCall;
      pending.push_back(&pending[k]->members[m]);
      ++memberTotal;
    }
  std::vector<MOJOSHADER_symbolStructMember> memberStore;
  memberStore.reserve(memberTotal);
  // A lambda cannot name itself, so it is passed to itself as self in order to recurse into struct
  // members.
  auto typeInfo = [&](auto&& self, const PlAsmConstant& c) -> MOJOSHADER_symbolTypeInfo {
    MOJOSHADER_symbolTypeInfo info{};
    info.parameter_class = static_cast<MOJOSHADER_symbolClass>(c.parameterClass);
    info.parameter_type = static_cast<MOJOSHADER_symbolType>(c.type);
    info.rows = c.rows;
    info.columns = c.columns;
    info.elements = c.elements;
    if (c.memberCount) {
      // All slots of this struct are taken before any member is visited, so they stay adjacent.
      // With two members, the first having three of its own, the outer pair takes slots 0 and 1
      // and the inner three take 2 to 4.
      const size_t first = memberStore.size();
      memberStore.resize(first + c.memberCount);
      for (uint32_t m = 0; m < c.memberCount; ++m) {
        MOJOSHADER_symbolTypeInfo mi = self(self, c.members[m]);
        memberStore[first + m].name = c.members[m].name;
        memberStore[first + m].info = mi;
      }
      info.member_count = c.memberCount;
      info.members = &memberStore[first];
    }
    return info;
  };
  std::vector<MOJOSHADER_symbol> symbols(constantCount);
  for (uint32_t i = 0; i < constantCount; ++i) {
    const PlAsmConstant& c = constants[i];
    MOJOSHADER_symbol& s = symbols[i];
    s = MOJOSHADER_symbol{};
    s.name = c.name;
    s.register_set = static_cast<MOJOSHADER_symbolRegisterSet>(c.set);
    s.register_index = c.registerIndex;
    s.register_count = c.registerCount;
    s.info = typeInfo(typeInfo, c);
  }
  // The symbols point into memberStore and at the caller's names, so all of these must stay alive
  // until this call returns.
  ParsePtr p(MOJOSHADER_assemble(nullptr, source, static_cast<unsigned>(length), nullptr, 0,
                                 symbols.empty() ? nullptr : symbols.data(), constantCount, nullptr, 0, nullptr,
                                 nullptr, nullptr, nullptr, nullptr));
  if (!p || p->error_count > 0 || !p->output || p->output_len <= 0) {
    if (errors) {
      std::string text = "error: ";
      if (p && p->error_count > 0 && p->errors[0].error) {
        text += p->errors[0].error;
        text += " (line " + std::to_string(p->errors[0].error_position) + ")";
      } else {
        text += "the assembler failed";
      }
      // The buffer made next is one byte longer than the text, to take in the closing zero.
      // plShaderAssembleBuiltin reads it as a C string and depends on that.
      text += "\n";
      *errors = plBufferCreate(text.c_str(), text.size() + 1);
    }
    return kPlErrFail;
  }
  // Copied into words because the parse result is const and the usages are still to be changed.
  std::vector<uint32_t> tokens(static_cast<size_t>(p->output_len) / 4);
  std::memcpy(tokens.data(), p->output, tokens.size() * 4);
  psInputUsagesRestore(std::string_view(source, length), tokens);
  *code = plBufferCreate(tokens.data(), tokens.size() * 4);
  return kPlOk;
}

// Assembles a shader held as a C string and returns its code, which the caller releases, or null
// after writing a debug line that starts with who.
PlBuffer* plShaderAssembleBuiltin(const char* who, const char* source, const PlAsmConstant* constants,
                                  uint32_t constantCount) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  // A null source is passed on with length 0; plShaderAssemble refuses it without an error text,
  // so the debug line then gives no reason.
  const PlResult r =
      plShaderAssemble(source, source ? std::strlen(source) : 0, constants, constantCount, &code, &errors);
  if (r != kPlOk) {
    std::string line = std::string(who) + ": shader not assembled";
    if (errors && plBufferPointer(errors)) line += std::string(": ") + static_cast<const char*>(plBufferPointer(errors));
    plDebugOutput((line + "\n").c_str());
    code = nullptr;
  }
  if (errors) plBufferRelease(errors);
  return code;
}
