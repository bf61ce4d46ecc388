// The instruction set of the cut-scene bytecode machine: one list gives each
// opcode its name and the number of operands it uses. The machine's dispatch
// and the test assembler both expand it.
//
// Encoding: word 0 holds the opcode (byte 0) and the modes of operands 1 and
// 2 (bytes 1 and 2); operand words follow. The length is 3 words when mode 2
// is nonzero, else 2 when mode 1 is nonzero, else 1.
#pragma once
#include <cstdint>

// X(name, opcode, operands)
#define ER_VM_OPCODES(X) \
  X(SOLO, 0x00, 0)       \
  X(NOP, 0x01, 0)        \
  X(WAIT, 0x02, 1)       \
  X(MOV, 0x10, 2)        \
  X(ADD, 0x11, 2)        \
  X(SUB, 0x12, 2)        \
  X(MUL, 0x13, 2)        \
  X(DIV, 0x14, 2)        \
  X(NEG, 0x15, 1)        \
  X(INC, 0x16, 1)        \
  X(DEC, 0x17, 1)        \
  X(SAR, 0x18, 2)        \
  X(AND, 0x21, 2)        \
  X(LAND, 0x22, 2)       \
  X(OR, 0x23, 2)         \
  X(LOR, 0x24, 2)        \
  X(XOR, 0x25, 2)        \
  X(NOT, 0x26, 1)        \
  X(LNOT, 0x27, 1)       \
  X(SHL, 0x28, 2)        \
  X(SHR, 0x29, 2)        \
  X(ROL, 0x2A, 2)        \
  X(ROR, 0x2B, 2)        \
  X(EQ, 0x31, 2)         \
  X(NE, 0x32, 2)         \
  X(LT, 0x33, 2)         \
  X(LE, 0x34, 2)         \
  X(GT, 0x35, 2)         \
  X(GE, 0x36, 2)         \
  X(CMP, 0x41, 2)        \
  X(TEST, 0x42, 2)       \
  X(JMP, 0x50, 1)        \
  X(JZ, 0x51, 1)         \
  X(JNZ, 0x52, 1)        \
  X(JLT, 0x53, 1)        \
  X(JLE, 0x54, 1)        \
  X(JGT, 0x55, 1)        \
  X(JGE, 0x56, 1)        \
  X(CALL, 0x61, 1)       \
  X(RET, 0x62, 1)        \
  X(THREAD, 0x63, 2)     \
  X(KILL, 0x64, 1)       \
  X(END, 0x65, 0)        \
  X(NATIVE, 0x71, 1)     \
  X(PUSH, 0x81, 1)       \
  X(POP, 0x82, 1)        \
  X(PUSH2, 0x83, 2)      \
  X(POP2, 0x84, 2)       \
  X(ITOF, 0xA1, 2)       \
  X(FTOI, 0xA2, 2)       \
  X(FADD, 0xB1, 2)       \
  X(FSUB, 0xB2, 2)       \
  X(FMUL, 0xB3, 2)       \
  X(FDIV, 0xB4, 2)       \
  X(FNEG, 0xB5, 1)       \
  X(FINC, 0xB6, 1)       \
  X(FDEC, 0xB7, 1)       \
  X(FEQ, 0xC1, 2)        \
  X(FNE, 0xC2, 2)        \
  X(FLT, 0xC3, 2)        \
  X(FLE, 0xC4, 2)        \
  X(FGT, 0xC5, 2)        \
  X(FGE, 0xC6, 2)        \
  X(JFZ, 0xD1, 1)        \
  X(JFNZ, 0xD2, 1)       \
  X(JFLT, 0xD3, 1)       \
  X(JFLE, 0xD4, 1)       \
  X(JFGT, 0xD5, 1)       \
  X(JFGE, 0xD6, 1)

enum ER_VM_OPCODE : uint8_t {
#define ER_VM_OPCODE_ENUM(name, code, operands) ER_OP_##name = code,
  ER_VM_OPCODES(ER_VM_OPCODE_ENUM)
#undef ER_VM_OPCODE_ENUM
};

// Operand mode byte: bits 0-1 the base, bits 2-3 what follows, bits 4-7 the
// index register.
enum : uint32_t {
  kErVmModeNone = 0,       // no operand
  kErVmModeRegister = 1,   // the operand word is a register number (16 + k: local word k)
  kErVmModeMemory = 2,     // the operand word is a VM address
  kErVmModeImmediate = 3,  // the operand word itself
  kErVmModeIndirect = 1u << 2,  // the word at the base is a VM address
  kErVmModeIndexed = 2u << 2,   // index register + the word at the base is a VM address
};

struct ER_VM_OPCODE_INFO {
  const char* name;  // null: not an instruction
  uint8_t operands;
};

// Name and operand count of every byte value.
constexpr ER_VM_OPCODE_INFO erVmOpcodeInfo(uint32_t opcode) {
  switch (opcode & 0xFF) {
#define ER_VM_OPCODE_INFO_CASE(name, code, operands) \
  case code:                                         \
    return {#name, operands};
    ER_VM_OPCODES(ER_VM_OPCODE_INFO_CASE)
#undef ER_VM_OPCODE_INFO_CASE
    default:
      return {nullptr, 0};
  }
}

// Words of the instruction whose first word is word0.
constexpr uint32_t erVmInstructionLength(uint32_t word0) {
  return (word0 & 0xFF0000u) ? 3 : (word0 & 0xFF00u) ? 2 : 1;
}
