// A small assembler for cut-scene script images ("AYK"), header-only, so the
// tests, benchmarks and fuzz seeds can write the scripts they run:
//
//   ayk::Asm a;
//   a.L("main");
//   a.CMP(M(0), I(0x10000002));
//   a.JZ("stop");                 // a label assembles as I(label - next instruction)
//   ...
//   std::vector<uint8_t> bytes = a.image({.entry = "main", .G = 36, .Z = 4060});
//
// Operands: R(n) register n, Loc(k) local word k (register operand 16 + k),
// M(address) a VM address, I(value) and F(float) immediates, Ind(op) the
// word at op is the address, Idx(r, op) register r plus the word at op is.
// word(v) and str(s) put data into the pool and return its VM address
// (0x80000000 + k); the data lies at the start of the pool, before the code,
// so a global size past the header also copies it into the globals.
//
// The image: nine header words (magic; words 1 and 2 written 0, since the
// globals start as a copy of the image and words 1 and 2 are the script's
// side of the handshake; the event entry; word 4; the data offset; G; word 7
// 0, set-up writes it; Z), then the pool. disassemble() prints a pool back.
#pragma once
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "script/engine/erVmOpcodes.h"

namespace ayk {

struct Op {
  uint32_t mode = 0;  // 0: no operand
  uint32_t word = 0;
  std::string label;  // set: the word becomes label - next instruction

  Op() = default;
  Op(uint32_t m, uint32_t w) : mode(m), word(w) {}
  // A label: an immediate relative to the next instruction.
  Op(const char* name) : mode(3), label(name) {}  // NOLINT: labels read as plain names
};

inline Op R(uint32_t n) { return {1, n}; }
inline Op Loc(uint32_t k) { return {1, 16 + k}; }
inline Op M(uint32_t address) { return {2, address}; }
inline Op I(int64_t value) { return {3, static_cast<uint32_t>(value)}; }
inline Op F(float value) { return {3, std::bit_cast<uint32_t>(value)}; }
inline Op Ind(Op op) {
  op.mode |= 1u << 2;
  return op;
}
inline Op Idx(uint32_t reg, Op op) {
  op.mode |= 2u << 2 | (reg & 15) << 4;
  return op;
}

inline constexpr uint32_t kPool = 0x80000000u;
inline constexpr uint32_t kLocal = 0x70000000u;

struct ImageOptions {
  const char* entry = "main";  // the event entry label
  uint32_t G = 36;             // bytes copied into the globals
  uint32_t Z = 4060;           // bytes cleared after them
  uint32_t dataOffset = 36;    // word 5
  uint32_t word4 = 0;
};

class Asm {
 public:
  // A label at the next code word.
  Asm& L(const std::string& name) {
    if (labels_.count(name)) fail("label defined twice", name);
    labels_[name] = static_cast<uint32_t>(code_.size());
    return *this;
  }
  // Data words in the pool; returns the VM address of the first.
  uint32_t word(uint32_t value) {
    data_.push_back(value);
    return kPool + static_cast<uint32_t>(data_.size() - 1);
  }
  uint32_t fword(float value) { return word(std::bit_cast<uint32_t>(value)); }
  // A zero-terminated string in the pool, padded to whole words.
  uint32_t str(const std::string& s) {
    const uint32_t at = kPool + static_cast<uint32_t>(data_.size());
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.resize((bytes.size() / 4 + 1) * 4, 0);
    for (size_t i = 0; i < bytes.size(); i += 4) {
      uint32_t w;
      std::memcpy(&w, &bytes[i], 4);
      data_.push_back(w);
    }
    return at;
  }
  // Words put into the code as they are (undefined opcodes, bad modes).
  Asm& raw(uint32_t w) {
    code_.push_back(w);
    return *this;
  }
  // One instruction; the length follows the modes.
  Asm& emit(uint32_t opcode, const Op& a = {}, const Op& b = {}) {
    const uint32_t at = static_cast<uint32_t>(code_.size());
    code_.push_back((opcode & 0xFF) | (a.mode & 0xFF) << 8 | (b.mode & 0xFF) << 16);
    const uint32_t length = erVmInstructionLength(code_[at]);
    if (length >= 2) put(a, at + length);
    if (length >= 3) put(b, at + length);
    return *this;
  }

  // One method per instruction. GoogleTest owns the name TEST: tests write
  // that instruction as emit(ER_OP_TEST, a, b).
#pragma push_macro("TEST")
#undef TEST
#define AYK_ASM_METHOD(name, code, operands) \
  Asm& name(const Op& a = {}, const Op& b = {}) { return emit(code, a, b); }
  ER_VM_OPCODES(AYK_ASM_METHOD)
#undef AYK_ASM_METHOD
#pragma pop_macro("TEST")

  // The pool index of a label (valid once the data is complete).
  uint32_t index(const std::string& name) const { return dataWords() + at(name); }
  // The VM address of a label.
  uint32_t addr(const std::string& name) const { return kPool + index(name); }

  std::vector<uint32_t> pool() const {
    std::vector<uint32_t> words = data_;
    std::vector<uint32_t> code = code_;
    for (const Fixup& f : fixups_) code[f.word] = at(f.label) - f.next;
    words.insert(words.end(), code.begin(), code.end());
    return words;
  }

  std::vector<uint8_t> image(const ImageOptions& o = {}) const {
    const std::vector<uint32_t> words = pool();
    const uint32_t header[9] = {0x004B5941u, 0, 0, index(o.entry), o.word4, o.dataOffset, o.G, 0, o.Z};
    std::vector<uint8_t> bytes(4 * (9 + words.size()));
    std::memcpy(bytes.data(), header, sizeof(header));
    if (!words.empty()) std::memcpy(bytes.data() + sizeof(header), words.data(), 4 * words.size());
    return bytes;
  }

  uint32_t dataWords() const { return static_cast<uint32_t>(data_.size()); }

 private:
  struct Fixup {
    uint32_t word;  // code index of the operand word
    uint32_t next;  // code index of the next instruction
    std::string label;
  };

  void put(const Op& op, uint32_t next) {
    if (!op.label.empty()) fixups_.push_back({static_cast<uint32_t>(code_.size()), next, op.label});
    code_.push_back(op.word);
  }
  uint32_t at(const std::string& name) const {
    auto it = labels_.find(name);
    if (it == labels_.end()) fail("no such label", name);
    return it->second;
  }
  [[noreturn]] static void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "ayk::Asm: %s: %s\n", what, name.c_str());
    std::abort();
  }

  std::vector<uint32_t> data_;
  std::vector<uint32_t> code_;
  std::map<std::string, uint32_t> labels_;
  std::vector<Fixup> fixups_;
};

// One operand as the assembler writes it.
inline std::string operandText(uint32_t mode, uint32_t word) {
  char buf[48];
  switch (mode & 3) {
    case 1:
      if (word >= 16)
        std::snprintf(buf, sizeof buf, "Loc(%u)", word - 16);
      else
        std::snprintf(buf, sizeof buf, "R(%u)", word);
      break;
    case 2: std::snprintf(buf, sizeof buf, "M(0x%X)", word); break;
    case 3: std::snprintf(buf, sizeof buf, "I(%d)", static_cast<int32_t>(word)); break;
    default: std::snprintf(buf, sizeof buf, "none"); break;
  }
  std::string text = buf;
  if (((mode >> 2) & 3) == 1) text = "Ind(" + text + ")";
  if (((mode >> 2) & 3) == 2) text = "Idx(" + std::to_string((mode >> 4) & 15) + ", " + text + ")";
  return text;
}

// The pool of an image, one instruction a line from pool word `from` on.
inline std::string disassemble(const std::vector<uint8_t>& image, uint32_t from = 0) {
  std::string out;
  const size_t words = image.size() >= 36 ? (image.size() - 36) / 4 : 0;
  auto at = [&](size_t k) {
    uint32_t w;
    std::memcpy(&w, image.data() + 36 + 4 * k, 4);
    return w;
  };
  for (size_t k = from; k < words;) {
    const uint32_t w0 = at(k);
    const uint32_t length = erVmInstructionLength(w0);
    const ER_VM_OPCODE_INFO info = erVmOpcodeInfo(w0);
    char head[32];
    std::snprintf(head, sizeof head, "%5zu: ", k);
    std::string line = head;
    line += info.name ? info.name : "?" + std::to_string(w0 & 0xFF);
    for (uint32_t i = 1; i < length && k + i < words; ++i)
      line += (i == 1 ? " " : ", ") + operandText((w0 >> (8 * i)) & 0xFF, at(k + i));
    out += line + "\n";
    k += length;
  }
  return out;
}

}  // namespace ayk
