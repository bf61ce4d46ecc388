// Stand-in: no source shader is translated; only the game's bytecode draws.
// The shader compiler stand-in: reads uniform declarations from the source
// text (and its includes) and writes code that declares them. It checks what
// a real compiler would refuse outright (unknown profile, missing entry
// function, includes that cannot be opened, array sizes that are not
// constants) so callers' error paths run; it does not translate the program.
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/plDevice_local.h"
#include "platform/plShader.h"
#include "platform/plShaderCodeFormat.h"

// The count starts at 1, which is the creator's reference. The bytes, and a pointer got from
// plBufferPointer, last until plBufferRelease brings it to 0.
struct PlBuffer {
  std::atomic<uint32_t> refs{1};
  std::vector<uint8_t> bytes;
};

const void* plBufferPointer(const PlBuffer* b) { return b ? b->bytes.data() : nullptr; }
size_t plBufferSize(const PlBuffer* b) { return b ? b->bytes.size() : 0; }
uint32_t plBufferRelease(PlBuffer* b) {
  if (!b) return 0;
  // The new count is taken once from the atomic decrement, so when two threads release together
  // just one of them sees 0 and deletes.
  uint32_t left = --b->refs;
  if (left == 0) delete b;
  return left;
}

PlBuffer* plBufferCreate(const void* data, size_t size) {
  auto* b = new PlBuffer();
  b->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return b;
}

namespace {

PlBuffer* makeBuffer(const void* data, size_t size) { return plBufferCreate(data, size); }

// The size includes the terminator, so callers can use the bytes as a C string: "abc" makes a
// buffer of 4 bytes.
PlBuffer* makeText(const std::string& s) { return makeBuffer(s.c_str(), s.size() + 1); }

// Ends the recursion when a file includes itself. The main source is at depth 0, so 16 nested
// levels are read and a 17th is refused.
constexpr int kMaxIncludeDepth = 16;

// A line comment leaves its newline in place, and a block comment that is never closed runs to the
// end of the text.
std::string stripComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      // Line breaks inside a block comment are kept, so a directive that follows it on a new line
      // still starts a line for expand.
      for (size_t k = i; k < (end == std::string::npos ? s.size() : end); ++k)
        if (s[k] == '\n') out.push_back('\n');
      i = end == std::string::npos ? s.size() : end + 2;
      out.push_back(' ');
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// Turns the source and its includes into one text for tokenize. The defines found on the way are
// kept only for array sizes; they are not substituted into the text.
struct Compiler {
  PlShaderInclude* include = nullptr;
  std::map<std::string, std::string> defines;
  std::vector<std::string> includes;
  std::string text;  // all program text, preprocessor lines removed
  std::string error;

  // Handles the text line by line, calling itself for an include at the point where it stands, so
  // declarations land in text in the order a compiler would meet them. That order matters because
  // Builder accepts a struct name only after its definition.
  bool expand(const std::string& src, int depth) {
    std::string s = stripComments(src);
    size_t pos = 0;
    while (pos <= s.size()) {
      size_t eol = s.find('\n', pos);
      if (eol == std::string::npos) eol = s.size();
      std::string line = s.substr(pos, eol - pos);
      pos = eol + 1;
      size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] != '#') {
        text += line;
        text += '\n';
        if (eol == s.size()) break;
        continue;
      }
      std::string dir = line.substr(first + 1);
      dir.erase(0, dir.find_first_not_of(" \t"));
      if (dir.compare(0, 7, "include") == 0) {
        size_t open = dir.find_first_of("\"<");
        char close = open != std::string::npos && dir[open] == '<' ? '>' : '"';
        size_t end = open == std::string::npos ? std::string::npos : dir.find(close, open + 1);
        if (end == std::string::npos) return fail("malformed #include");
        std::string name = dir.substr(open + 1, end - open - 1);
        // Noted before the file is opened, so the compile record also lists an include that
        // failed.
        includes.push_back(name);
        if (!include) return fail("#include \"" + name + "\" without an include handler");
        if (depth >= kMaxIncludeDepth) return fail("includes nested too deeply");
        const void* data = nullptr;
        uint32_t bytes = 0;
        PlIncludeType type = close == '>' ? PL_INCLUDE_SYSTEM : PL_INCLUDE_LOCAL;
        if (plFailed(include->open(type, name.c_str(), src.c_str(), &data, &bytes)) || (!data && bytes))
          return fail("cannot open include file \"" + name + "\"");
        // The text is copied before close, because the handler's data need not outlive that call.
        std::string sub(static_cast<const char*>(data), bytes);
        include->close(data);
        if (!expand(sub, depth + 1)) return false;
      } else if (dir.compare(0, 6, "define") == 0) {
        std::string rest = dir.substr(6);
        size_t a = rest.find_first_not_of(" \t");
        if (a != std::string::npos) {
          // The name ends at a blank or at '('. A macro with parameters is stored with an empty
          // value, which arraySize then refuses as a length.
          size_t b = rest.find_first_of(" \t(", a);
          std::string name = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
          std::string value;
          if (b != std::string::npos && rest[b] != '(') {
            size_t v = rest.find_first_not_of(" \t", b);
            if (v != std::string::npos) value = rest.substr(v);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
          }
          // emplace does not replace an existing entry, so the first definition of a name stays.
          defines.emplace(name, value);
        }
      }
      if (eol == s.size()) break;
    }
    return true;
  }

  bool fail(const std::string& why) {
    // Keeps the first message, the one closest to the cause, while the callers pass false upwards.
    if (error.empty()) error = "error: " + why + "\n";
    return false;
  }
};

struct Tokens {
  std::vector<std::string> t;
  size_t i = 0;
  // Past the end this yields an empty string, which tokenize never produces, so the parser can
  // look ahead without checking bounds.
  const std::string& peek(size_t k = 0) const {
    static const std::string kEnd;
    return i + k < t.size() ? t[i + k] : kEnd;
  }
  bool end() const { return i >= t.size(); }
};

std::vector<std::string> tokenize(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalpha(c) || c == '_') {
      size_t b = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      out.push_back(s.substr(b, i - b));
    } else if (std::isdigit(c)) {
      // Letters and dots are taken along, so "0x10" and "1.5f" are one token each, and arraySize
      // gets a hex length whole.
      size_t b = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      out.push_back(s.substr(b, i - b));
    } else {
      out.push_back(std::string(1, s[i++]));
    }
  }
  return out;
}

struct BaseType {
  const char* name;
  uint8_t cls, type, rows, cols;
};
const BaseType kBaseTypes[] = {
    {"float", PL_PC_SCALAR, PL_PT_FLOAT, 1, 1},         {"float2", PL_PC_VECTOR, PL_PT_FLOAT, 1, 2},
    {"float3", PL_PC_VECTOR, PL_PT_FLOAT, 1, 3},        {"float4", PL_PC_VECTOR, PL_PT_FLOAT, 1, 4},
    {"half", PL_PC_SCALAR, PL_PT_FLOAT, 1, 1},          {"half2", PL_PC_VECTOR, PL_PT_FLOAT, 1, 2},
    {"half3", PL_PC_VECTOR, PL_PT_FLOAT, 1, 3},         {"half4", PL_PC_VECTOR, PL_PT_FLOAT, 1, 4},
    {"float2x2", PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 2, 2}, {"float3x3", PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 3, 3},
    {"float3x4", PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 3, 4}, {"float4x3", PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 3},
    {"float4x4", PL_PC_MATRIX_COLUMNS, PL_PT_FLOAT, 4, 4}, {"int", PL_PC_SCALAR, PL_PT_INT, 1, 1},
    {"int2", PL_PC_VECTOR, PL_PT_INT, 1, 2},            {"int3", PL_PC_VECTOR, PL_PT_INT, 1, 3},
    {"int4", PL_PC_VECTOR, PL_PT_INT, 1, 4},            {"bool", PL_PC_SCALAR, PL_PT_BOOL, 1, 1},
    {"sampler", PL_PC_OBJECT, PL_PT_SAMPLER, 1, 1},     {"sampler2D", PL_PC_OBJECT, PL_PT_SAMPLER2D, 1, 1},
    {"sampler3D", PL_PC_OBJECT, PL_PT_SAMPLER3D, 1, 1}, {"samplerCUBE", PL_PC_OBJECT, PL_PT_SAMPLERCUBE, 1, 1},
};

const BaseType* findBase(const std::string& n) {
  for (const auto& b : kBaseTypes)
    if (n == b.name) return &b;
  return nullptr;
}

// A matrix here takes one register per column: float4x3 takes 3 and float3x4 takes 4. Scalars,
// vectors and samplers take 1.
uint16_t baseRegisters(const BaseType& b) { return b.cls == PL_PC_MATRIX_COLUMNS ? b.cols : 1; }

const char* const kProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};

// Reads the global declarations from the tokens into a view. Types and members are complete after
// parse, but uniforms are only collected; plShaderCompile gives them registers once it knows which
// are used. Errors go to comp, which must outlive the builder.
struct Builder {
  Compiler& comp;
  const PlShaderMacro* macros;
  PlShaderCodeView view;
  std::map<std::string, uint16_t> structs;  // name -> type index (elements 1)
  struct Uniform {
    std::string name;
    uint16_t type;
    uint16_t set;
  };
  std::vector<Uniform> uniforms;

  // Follows a name through the macros until it becomes a number: with N defined as M and M as 4,
  // "[N]" gives 4. The caller's macros are searched before the source's defines, so they win when
  // both have the name.
  bool arraySize(const std::string& tok, uint32_t* n) {
    std::string v = tok;
    // Eight substitutions at most, so names that refer to each other cannot loop forever. A name
    // left over fails the number check below.
    for (int guard = 0; guard < 8 && !v.empty() && !std::isdigit(static_cast<unsigned char>(v[0])); ++guard) {
      bool found = false;
      for (const PlShaderMacro* m = macros; m && m->name; ++m)
        if (v == m->name) { v = m->definition ? m->definition : ""; found = true; break; }
      if (!found) {
        auto it = comp.defines.find(v);
        if (it == comp.defines.end()) break;
        v = it->second;
      }
    }
    char* end = nullptr;
    // Base 0 accepts decimal, hex and octal, so "010" is 8. The whole token must be used up: "4*2"
    // from a define is refused.
    unsigned long x = std::strtoul(v.c_str(), &end, 0);
    if (v.empty() || *end || x == 0 || x > kPlShaderCodeMaxElements)
      return comp.fail("array size \"" + tok + "\" is not a constant from 1 to 4096");
    *n = static_cast<uint32_t>(x);
    return true;
  }

  // A type for `name` with `elements`: a copy of the element type with the count.
  bool typeFor(const std::string& name, uint32_t elements, uint16_t* out) {
    if (view.types.size() >= kPlShaderCodeMaxTypes) return comp.fail("too many types");
    PlShaderCodeType t{};
    if (const BaseType* b = findBase(name)) {
      t = PlShaderCodeType{b->cls, b->type, b->rows, b->cols, 1, 0, 0, baseRegisters(*b)};
    } else {
      auto it = structs.find(name);
      if (it == structs.end()) return comp.fail("unknown type \"" + name + "\"");
      t = view.types[it->second];
    }
    // Only the copy gets the count, so the struct's own entry stays a single value that later
    // declarations can copy again. registersPerElement is unaffected by the length.
    t.elements = static_cast<uint16_t>(elements);
    view.types.push_back(t);
    *out = static_cast<uint16_t>(view.types.size() - 1);
    return true;
  }

  // [N] after a name, when present.
  bool optArray(Tokens& tk, uint32_t* n) {
    *n = 1;
    // No bracket means a single value, for which *n is already 1.
    if (tk.peek() != "[") return true;
    // The length must be one token between the brackets, so "[2+2]" and "[]" are both refused.
    if (tk.peek(2) != "]") return comp.fail("malformed array size");
    if (!arraySize(tk.peek(1), n)) return false;
    tk.i += 3;
    return true;
  }

  void skipTo(Tokens& tk, const char* stop) {
    while (!tk.end() && tk.peek() != stop) ++tk.i;
    // Steps over the stop token as well, so the caller goes on with what follows it.
    if (!tk.end()) ++tk.i;
  }

  // Must start on the opening brace, which raises the depth to 1; the matching closing brace
  // brings it back to 0 and ends the skip. An unclosed block ends with the tokens.
  void skipBlock(Tokens& tk) {  // at '{'
    int depth = 0;
    while (!tk.end()) {
      const std::string& s = tk.peek();
      ++tk.i;
      if (s == "{") ++depth;
      else if (s == "}" && --depth == 0) return;
    }
  }

  bool parseStruct(Tokens& tk) {  // after "struct"
    std::string name = tk.peek();
    ++tk.i;
    // Without a body this is no definition, and nothing is recorded.
    if (tk.peek() != "{") {
      skipTo(tk, ";");
      return true;
    }
    ++tk.i;
    // Members are gathered here and appended in one piece at the end, since the type describes
    // them as one run from firstMember.
    std::vector<PlShaderCodeMember> members;
    std::vector<std::string> names;
    uint32_t regs = 0;
    while (!tk.end() && tk.peek() != "}") {
      std::string type = tk.peek();
      std::string member = tk.peek(1);
      tk.i += 2;
      uint32_t n;
      if (!optArray(tk, &n)) return false;
      uint16_t ti;
      if (!typeFor(type, n, &ti)) return false;
      // The name offset stays 0, as plShaderCodeWrite takes it from memberNames.
      members.push_back(PlShaderCodeMember{0, ti, 0});
      names.push_back(member);
      // A float4x4 followed by a float3[2] makes 4 + 2 = 6 registers; each array element starts a
      // new register.
      regs += uint32_t(view.types[ti].registersPerElement) * n;
      skipTo(tk, ";");
    }
    ++tk.i;  // '}'
    skipTo(tk, ";");
    // The register sum is kept in 32 bits and tested here because the type stores it in 16.
    if (members.empty() || view.members.size() + members.size() > kPlShaderCodeMaxMembers || regs > 0xFFFF)
      return comp.fail("struct \"" + name + "\" is empty or too large");
    PlShaderCodeType t{PL_PC_STRUCT, PL_PT_VOID, 1, 0, 1, static_cast<uint16_t>(members.size()),
                       static_cast<uint16_t>(view.members.size()), static_cast<uint16_t>(regs)};
    view.members.insert(view.members.end(), members.begin(), members.end());
    view.memberNames.insert(view.memberNames.end(), names.begin(), names.end());
    // Added after its members' types, so its index is higher than theirs, as plShaderCodeRead
    // demands.
    view.types.push_back(t);
    structs[name] = static_cast<uint16_t>(view.types.size() - 1);
    return true;
  }

  // Walks the top level only: function bodies and other blocks are skipped, so locals never become
  // uniforms. Each turn moves past at least one token, which is what ends the loop on text it does
  // not understand.
  bool parse(Tokens& tk) {
    while (!tk.end()) {
      const std::string s = tk.peek();
      if (s == "{") { skipBlock(tk); continue; }
      if (s == "struct") { ++tk.i; if (!parseStruct(tk)) return false; continue; }
      if (s == "typedef") { skipTo(tk, ";"); continue; }
      bool isStatic = false;
      while (tk.peek() == "uniform" || tk.peek() == "static" || tk.peek() == "const" || tk.peek() == "extern" ||
             tk.peek() == "row_major" || tk.peek() == "column_major") {
        if (tk.peek() == "static") isStatic = true;
        ++tk.i;
      }
      std::string type = tk.peek();
      std::string name = tk.peek(1);
      bool known = findBase(type) || structs.count(type);
      // A declaration needs a known type followed by an identifier. Otherwise one token is dropped
      // and the next is tried, so "void main(" gets past "void" and then "main".
      if (!known || name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        ++tk.i;  // something else (a function's return type we do not know, a stray token)
        continue;
      }
      tk.i += 2;
      if (tk.peek() == "(") {  // a function
        // After the parameters, the return semantic is passed over until a body or, for a
        // prototype, a semicolon.
        skipTo(tk, ")");
        while (!tk.end() && tk.peek() != "{" && tk.peek() != ";") ++tk.i;
        if (tk.peek() == "{") skipBlock(tk);
        else ++tk.i;
        continue;
      }
      uint32_t n;
      if (!optArray(tk, &n)) return false;
      uint16_t ti;
      if (!typeFor(type, n, &ti)) return false;
      // Passes over a semantic or initial value. The array length and type have been checked by
      // now, for a static variable too, though it is not set from outside and so is no uniform.
      skipTo(tk, ";");
      if (isStatic) continue;
      const PlShaderCodeType& t = view.types[ti];
      // The default also covers int uniforms and structs, which share the float4 registers here;
      // only samplers and scalar bools have sets of their own.
      uint16_t set = PL_RS_SET_FLOAT4;
      if (t.parameterClass == PL_PC_OBJECT) set = PL_RS_SET_SAMPLER;
      else if (t.type == PL_PT_BOOL && t.parameterClass == PL_PC_SCALAR) set = PL_RS_SET_BOOL;
      uniforms.push_back({name, ti, set});
    }
    return true;
  }
};

}  // namespace

// Runs expand, tokenize and Builder::parse in turn, then assigns registers and writes the code. A
// call with a missing required argument is turned away before a compile record exists; from there
// on, every exit goes through finish, so failures are recorded as well.
PlResult plShaderCompile(const char* source, size_t length, const PlShaderMacro* macros, PlShaderInclude* include,
                         const char* entry, const char* profile, uint32_t flags, PlBuffer** code, PlBuffer** errors,
                         PlConstantTable** table) {
  (void)flags;
  // Cleared before anything can fail, so the caller never finds an old pointer in an output.
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  if (table) *table = nullptr;
  if (!source || !entry || !profile || !code) return kPlErrInvalidCall;
  PlCompileRecord rec;
  rec.profile = profile;
  rec.entry = entry;
  rec.sourceLength = length;
  // Gives "A=1;B=;" for A defined as 1 and B without a definition. The same string is stored in
  // the code.
  for (const PlShaderMacro* m = macros; m && m->name; ++m) {
    rec.macros += m->name;
    rec.macros += '=';
    rec.macros += m->definition ? m->definition : "";
    rec.macros += ';';
  }
  Compiler comp;
  comp.include = include;
  auto finish = [&](PlResult r) {
    rec.result = r;
    rec.includes = comp.includes;
    plHeadlessRecordCompile(rec);
    return r;
  };
  auto refuse = [&](const std::string& text) {
    if (errors) *errors = makeText(text);
    return finish(kPlErrFail);
  };
  if (plHeadlessFailHit(PL_FAIL_COMPILE)) return refuse(plHeadlessCompileErrorText());
  bool profileKnown = false;
  for (const char* p : kProfiles) profileKnown |= std::strcmp(p, profile) == 0;
  if (!profileKnown) return refuse(std::string("error: invalid profile \"") + profile + "\"\n");
  if (!comp.expand(std::string(source, length), 0)) return refuse(comp.error);
  Tokens tk{tokenize(comp.text)};
  bool hasEntry = false;
  // Counted over the whole text, function bodies included, since parse skips those and could not
  // tell which uniforms they read.
  std::map<std::string, uint32_t> uses;
  for (size_t i = 0; i < tk.t.size(); ++i) {
    ++uses[tk.t[i]];
    if (tk.t[i] == entry && i + 1 < tk.t.size() && tk.t[i + 1] == "(") hasEntry = true;
  }
  if (!hasEntry) return refuse(std::string("error: entry point \"") + entry + "\" not found\n");
  Builder b{comp, macros, {}, {}, {}};
  if (!b.parse(tk)) return refuse(comp.error);
  PlShaderCodeView& v = b.view;
  v.kind = profile[0] == 'v' ? PL_SHADER_VERTEX : PL_SHADER_PIXEL;
  v.profile = profile;
  v.entry = entry;
  v.macros = rec.macros;
  // The next free register of each set, indexed by the set. A used float4x4 takes float registers
  // 0 to 3 and the float4 after it gets 4, while the first sampler still starts at 0.
  uint32_t next[4] = {};
  for (const auto& u : b.uniforms) {
    if (v.constants.size() >= kPlShaderCodeMaxConstants) return refuse("error: too many uniforms\n");
    const PlShaderCodeType& t = v.types[u.type];
    uint32_t count = uint32_t(t.registersPerElement) * t.elements;
    // The real compiler drops uniforms the program never reads; a name that
    // appears only in its declaration stands for that here.
    bool used = uses[u.name] >= 2;
    // An unused uniform stays in the table with a count of 0 and takes no register, so those after
    // it move up.
    PlShaderCodeConstant c{0, u.set, 0, 0, u.type};
    if (used) {
      // Index and count are stored in 16 bits, so the sum is checked before the casts.
      if (next[u.set] + count > 0xFFFF) return refuse("error: out of constant registers\n");
      c.registerIndex = static_cast<uint16_t>(next[u.set]);
      c.registerCount = static_cast<uint16_t>(count);
      next[u.set] += count;
    }
    v.constants.push_back(c);
    v.constantNames.push_back(u.name);
  }
  std::vector<uint8_t> bytes = plShaderCodeWrite(v);
  // Built from the written bytes, before *code is set, so a failure here leaves the caller with no
  // code buffer to release.
  if (table) {
    PlResult r = plShaderGetConstantTable(bytes.data(), bytes.size(), table);
    if (plFailed(r)) return refuse("error: constant table could not be built\n");
  }
  *code = makeBuffer(bytes.data(), bytes.size());
  return finish(kPlOk);
}
