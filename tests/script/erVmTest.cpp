// The cut-scene bytecode machine: image checks and set-up, the instruction
// set, threads and the scheduling pass, and the bounds every image is held
// to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/plRegion.h"
#include "script/engine/erVm.h"
#include "tests/script/erVmFixture.h"

namespace vmtest {
namespace {

using ayk::Asm;

// --- the image ---------------------------------------------------------------

TEST(ErVmImage, MagicIsAykAndAZeroByte) {
  struct Case {
    const char* bytes;
    bool image;
  };
  // The literals hold embedded zeros, so the loop copies exactly four bytes and does not treat
  // them as C strings.
  const Case cases[] = {{"AYK\0", true}, {"AYK1", false}, {"ayk\0", false}, {"YKA\0", false}, {"\0AYK", false}};
  for (const Case& c : cases) {
    // Everything behind the first four bytes stays zero, so a true result shows that this call
    // looks at the magic alone and leaves the rest to erVmCheckImage.
    uint8_t b[36] = {};
    std::memcpy(b, c.bytes, 4);
    EXPECT_EQ(erVmIsImage(b), c.image) << c.bytes;
  }
  EXPECT_FALSE(erVmIsImage(nullptr));
}

TEST(ErVmImage, HeaderMustFitTheImage) {
  // This test has no fixture behind it, so it starts the data region itself before RegionBytes
  // places anything there.
  ASSERT_TRUE(plRegionInit());
  Asm a;
  a.L("main").END();
  const std::vector<uint8_t> good = a.image({.entry = "main", .G = 36, .Z = 4060});
  // Gives a copy of the good image with one 32-bit header word replaced; word 8, for example, is
  // bytes 32 to 35. Each case therefore breaks a single field.
  auto with = [&](uint32_t word, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[4 * word], &value, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // The copied and the cleared bytes share 4096 bytes of globals: 36 + 4060 just fits and 36 +
  // 4061 does not. A zero size of 0xFFFFFFFF plus 36 wraps to 35 in 32 bits, so a check that
  // merely added the two would let it through. The bad magic is the bytes A, Y, K, 1 in
  // little-endian order.
  const Case cases[] = {
      {"assembled", good, true},
      {"globals exactly 4096 bytes", with(8, 4096 - 36), true},
      {"globals above 4096 bytes", with(8, 4096 - 35), false},
      {"global data beyond the image", with(6, static_cast<uint32_t>(good.size()) + 1), false},
      {"huge zero size", with(8, 0xFFFFFFFFu), false},
      {"event entry outside the code", with(3, 1), false},
      {"data offset beyond the image", with(5, static_cast<uint32_t>(good.size()) + 1), false},
      {"looks set up, names another source", with(5, 0xFFFFFFF0u), false},
      {"bad magic", with(0, 0x014B5941u), false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 36), false},
  };
  for (const Case& c : cases) {
    RegionBytes block(c.bytes);
    const char* why = erVmCheckImage(block.data(), block.size());
    // A null result means accepted; otherwise the result is the reason as text.
    EXPECT_EQ(why == nullptr, c.ok) << c.what << ": " << (why ? why : "accepted");
  }
  RegionBytes block(good);
  // The block itself is good and 36 bytes is the header's size, so the length passed in is the
  // sole cause of this refusal.
  EXPECT_NE(erVmCheckImage(block.data(), 35), nullptr) << "shorter than the header";
  // The bytes are the same ones accepted above, but a vector's storage lies outside the data
  // region.
  std::vector<uint8_t> outside = good;
  EXPECT_NE(erVmCheckImage(outside.data(), static_cast<uint32_t>(outside.size())), nullptr)
      << "not in the data region";
}

class ErVmSetup : public VmTest {};

TEST_F(ErVmSetup, SecondSetupRelocatesNothingAndGivesTheSameGlobals) {
  Asm a;
  a.word(0x11111111);
  a.word(0x22222222);
  a.L("main").END();
  // 44 bytes are copied: the 36-byte header and both pool words, which land in global words 9 and
  // 10. The 8 cleared bytes follow as words 11 and 12.
  ASSERT_NO_FATAL_FAILURE(Load(a, {.entry = "main", .G = 44, .Z = 8}));
  const auto* h = image->as<ER_AYK_HEADER>();
  const uint32_t pos = plRegionPos(h);
  EXPECT_EQ(h->data.pos, pos + 36) << "word 5 holds the data's position";
  EXPECT_EQ(h->globalSource.pos, pos) << "word 7 holds the image's own position";
  std::vector<uint32_t> first(vm->globals, vm->globals + kErVmGlobalWords);
  EXPECT_EQ(first[0], kErAykMagic);
  EXPECT_EQ(first[5], pos + 36) << "the globals copy the relocated header";
  EXPECT_EQ(first[9], 0x11111111u);
  EXPECT_EQ(first[10], 0x22222222u);
  // Word 5 began as the offset 36 and is now a position. Adding the base again would give twice
  // the position plus 36, so set-up has to recognise an image it has already relocated.
  erVmInit(vm.get(), image->as<ER_AYK_HEADER>(), image->size(), nullptr);
  EXPECT_EQ(h->data.pos, pos + 36);
  EXPECT_EQ(h->globalSource.pos, pos);
  EXPECT_EQ(std::vector<uint32_t>(vm->globals, vm->globals + kErVmGlobalWords), first);
  EXPECT_EQ(erVmCheckImage(image->data(), image->size()), nullptr) << "a set-up image passes again";
}

TEST_F(ErVmSetup, ResetCopiesGlobalBytesAndClearsFromTheWordBoundaryBelowTheirEnd) {
  Asm a;
  a.word(0xAABBCCDD);
  a.word(0x55667788);
  a.word(0x99999999);
  a.L("main").END();
  // 38 bytes copied: the header and two bytes of pool word 0; the 8 cleared
  // bytes start at byte 36, so they take those two bytes back.
  ASSERT_NO_FATAL_FAILURE(Load(a, {.entry = "main", .G = 38, .Z = 8}));
  // The fill makes an untouched word stand out, as global memory that happened to be zero would
  // look the same as cleared memory.
  std::memset(vm->globals, 0xEE, sizeof(vm->globals));
  Start("main");
  erVmReset(vm.get());
  EXPECT_EQ(Threads(), 0u) << "reset frees the threads";
  EXPECT_EQ(vm->nextId, 0u);
  EXPECT_EQ(G(0), kErAykMagic);
  EXPECT_EQ(G(8), 8u);
  EXPECT_EQ(G(9), 0u);
  EXPECT_EQ(G(10), 0u);
  // Word 11 starts at byte 44, which is where the clearing from byte 36 over 8 bytes stops.
  EXPECT_EQ(G(11), 0xEEEEEEEEu) << "past the cleared bytes";
  EXPECT_EQ(erVmNewThread(vm.get(), 0x80000000)->id, 1u) << "ids start again at 1";
}

// --- instructions -----------------------------------------------------------

TEST_F(VmTest, WaitSkipsItsFramesAndNothingForZeroOrLess) {
  struct Case {
    int32_t wait;
    int passRunningNext;
  };
  // WAIT 1 ends the slice in pass 1 and the MOV runs in pass 2; WAIT 3 puts it in pass 4. With 0
  // or -1 the MOV runs in the same pass.
  for (const Case c : {Case{1, 2}, Case{3, 4}, Case{0, 1}, Case{-1, 1}}) {
    Asm a;
    a.L("main").WAIT(I(c.wait)).MOV(M(100), I(1)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    Start("main");
    int pass = 0;
    // The limit of 10 passes turns a thread that never wakes into a failed check rather than a
    // hung test.
    while (G(100) == 0 && pass < 10) {
      ++pass;
      Pass();
    }
    EXPECT_EQ(pass, c.passRunningNext) << "WAIT " << c.wait;
    EXPECT_EQ(Threads(), 0u);
  }
}

// One two-operand case: a goes into r0 and b into r1, and wantA is what r0 holds afterwards.
// wantCond is compared with r13 only where checkCond is set.
struct Binary {
  const char* what;
  uint32_t op;
  uint32_t a, b;
  uint32_t wantA;
  bool checkCond;
  uint32_t wantCond;
};

TEST_F(VmTest, IntegerInstructions) {
  const uint32_t kMin = 0x80000000u;
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  // Division truncates toward zero and leaves the remainder in r13 with the dividend's sign: -7 by
  // 2 gives -3 and -1. The smallest value by -1 has no 32-bit quotient and is undefined in C++, so
  // the machine has to settle it itself. Shift counts are taken modulo 32, hence 33 acts as 1. MUL
  // keeps the low word of 0x100010000. CMP and TEST leave r0 alone and write just r13: 6 & 3 gives
  // 2.
  const Binary cases[] = {
      {"ADD wraps", ER_OP_ADD, 0x7FFFFFFF, 1, kMin, false, 0},
      {"SUB", ER_OP_SUB, 3, 5, u(-2), false, 0},
      {"MUL low bits", ER_OP_MUL, 0x10000, 0x10001, 0x10000, false, 0},
      {"DIV -7 by 2", ER_OP_DIV, u(-7), 2, u(-3), true, u(-1)},
      {"DIV 7 by -2", ER_OP_DIV, 7, u(-2), u(-3), true, 1},
      {"DIV by 0", ER_OP_DIV, 9, 0, 0, true, 0},
      {"DIV min by -1 wraps", ER_OP_DIV, kMin, u(-1), kMin, true, 0},
      {"SAR by 33 is by 1", ER_OP_SAR, u(-8), 33, u(-4), false, 0},
      {"SHL by 33 is by 1", ER_OP_SHL, 3, 33, 6, false, 0},
      {"SHR by 33 is by 1", ER_OP_SHR, kMin, 33, 0x40000000, false, 0},
      {"SHL by 32 is by 0", ER_OP_SHL, 3, 32, 3, false, 0},
      {"ROL", ER_OP_ROL, 0x80000001, 1, 3, false, 0},
      {"ROR by 33", ER_OP_ROR, 3, 33, 0x80000001, false, 0},
      {"AND", ER_OP_AND, 0xF0F0, 0xFF00, 0xF000, false, 0},
      {"OR", ER_OP_OR, 0xF0F0, 0xFF00, 0xFFF0, false, 0},
      {"XOR", ER_OP_XOR, 0xF0F0, 0xFF00, 0x0FF0, false, 0},
      {"LAND both", ER_OP_LAND, 5, 7, 1, false, 0},
      {"LAND second zero", ER_OP_LAND, 5, 0, 0, false, 0},
      {"LAND first zero", ER_OP_LAND, 0, 7, 0, false, 0},
      {"LOR first", ER_OP_LOR, 5, 0, 1, false, 0},
      {"LOR second", ER_OP_LOR, 0, u(-3), 1, false, 0},
      {"LOR neither", ER_OP_LOR, 0, 0, 0, false, 0},
      {"EQ", ER_OP_EQ, 4, 4, 1, false, 0},
      {"NE", ER_OP_NE, 4, 4, 0, false, 0},
      {"LT signed", ER_OP_LT, u(-1), 1, 1, false, 0},
      {"LE", ER_OP_LE, 1, 1, 1, false, 0},
      {"GT signed", ER_OP_GT, u(-1), 1, 0, false, 0},
      {"GE", ER_OP_GE, 0, u(-1), 1, false, 0},
      {"CMP wraps", ER_OP_CMP, kMin, 1, kMin, true, 0x7FFFFFFF},
      {"TEST", ER_OP_TEST, 6, 3, 6, true, 2},
  };
  for (const Binary& c : cases) {
    Asm a;
    // r13 starts with a value that no case expects, so an instruction that fails to write its
    // condition is caught.
    a.L("main").MOV(R(0), I(c.a)).MOV(R(1), I(c.b)).MOV(R(13), I(0x5A5A)).emit(c.op, R(0), R(1));
    a.MOV(M(10), R(0)).MOV(M(11), R(13)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    Start("main");
    Pass();
    EXPECT_EQ(G(10), c.wantA) << c.what << "\n" << Listing();
    if (c.checkCond) {
      EXPECT_EQ(G(11), c.wantCond) << c.what << " r13";
    }
  }
  // The smallest value has no positive counterpart in 32 bits, so NEG wraps back to it; INC on
  // 0xFFFFFFFF wraps to 0 in the same way.
  const struct {
    const char* what;
    uint32_t op;
    uint32_t a, want;
  } unary[] = {
      {"NEG", ER_OP_NEG, 5, u(-5)},       {"NEG min", ER_OP_NEG, kMin, kMin}, {"INC", ER_OP_INC, u(-1), 0},
      {"DEC", ER_OP_DEC, 0, u(-1)},       {"NOT", ER_OP_NOT, 0x0F, 0xFFFFFFF0}, {"LNOT 0", ER_OP_LNOT, 0, 1},
      {"LNOT 5", ER_OP_LNOT, 5, 0},
  };
  for (const auto& c : unary) {
    Asm a;
    a.L("main").MOV(R(0), I(c.a)).emit(c.op, R(0)).MOV(M(10), R(0)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    Start("main");
    Pass();
    EXPECT_EQ(G(10), c.want) << c.what;
  }
}

TEST_F(VmTest, DivisionReadsItsOperandsAgainAfterTheRemainder) {
  // DIV r0, r13: r13 = 17 % 5 = 2 first, then r0 = 17 / 2.
  Asm a;
  // Had DIV kept its first reading of r13, the quotient would be 17 / 5 = 3; the expected 8 shows
  // that the second operand is read again.
  a.L("main").MOV(R(0), I(17)).MOV(R(13), I(5)).DIV(R(0), R(13)).MOV(M(10), R(0)).MOV(M(11), R(13));
  // FDIV r1, r13: r13 = 7.5 - 2 * trunc(3.75) = 1.5, then r1 = 7.5 / 1.5.
  a.MOV(R(1), F(7.5f)).MOV(R(13), F(2.0f)).FDIV(R(1), R(13)).MOV(M(12), R(1)).MOV(M(13), R(13));
  // A remainder of 0 in r13 divides by 0: both 0.
  a.MOV(R(2), I(8)).MOV(R(13), I(4)).DIV(R(2), R(13)).MOV(M(14), R(2)).MOV(M(15), R(13));
  a.END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  Pass();
  EXPECT_EQ(Gi(10), 8);
  EXPECT_EQ(Gi(11), 2);
  // With the divisor kept at 2 this would be 3.75.
  EXPECT_EQ(asFloat(G(12)), 5.0f);
  EXPECT_EQ(asFloat(G(13)), 1.5f);
  // 8 % 4 leaves 0 in r13, the divisor read next. The quotient is then 0 by the machine's rule for
  // dividing by zero, not the 2 that 8 / 4 suggests.
  EXPECT_EQ(Gi(14), 0);
  EXPECT_EQ(Gi(15), 0);
}

TEST_F(VmTest, FloatInstructions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float one = 1.0f, zero = 0.0f;
  // A float comparison leaves 1.0 or 0.0 as a float, unlike the integer 1 or 0 from EQ and LT.
  // With a NaN operand FEQ, FLT and FGT give 0.0, and FNE gives 1.0.
  const struct {
    const char* what;
    uint32_t op;
    float a, b;
    float want;
  } cases[] = {
      {"FADD", ER_OP_FADD, 1.5f, 2.25f, 3.75f},
      {"FSUB", ER_OP_FSUB, 1.5f, 2.25f, -0.75f},
      {"FMUL", ER_OP_FMUL, 1.5f, -2.0f, -3.0f},
      {"FDIV", ER_OP_FDIV, -7.0f, 2.0f, -3.5f},
      {"FEQ NaN NaN", ER_OP_FEQ, nan, nan, zero},
      {"FNE NaN NaN", ER_OP_FNE, nan, nan, one},
      {"FEQ", ER_OP_FEQ, 2.0f, 2.0f, one},
      {"FNE", ER_OP_FNE, 2.0f, 2.0f, zero},
      {"FLT NaN", ER_OP_FLT, nan, 1.0f, zero},
      {"FLT", ER_OP_FLT, -1.0f, 1.0f, one},
      {"FLE", ER_OP_FLE, 1.0f, 1.0f, one},
      {"FGT NaN", ER_OP_FGT, 1.0f, nan, zero},
      {"FGE", ER_OP_FGE, 1.0f, 2.0f, zero},
  };
  for (const auto& c : cases) {
    Asm a;
    a.L("main").MOV(R(0), F(c.a)).MOV(R(1), F(c.b)).emit(c.op, R(0), R(1)).MOV(M(10), R(0)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    Start("main");
    Pass();
    // Bit patterns are compared so that an integer 1 cannot pass for 1.0f, nor -0.0 for 0.0.
    EXPECT_EQ(G(10), bits(c.want)) << c.what;
  }
  // FDIV's remainder has the sign of a; ITOF, FTOI truncate toward zero and
  // take NaN as 0; FNEG, FINC, FDEC.
  Asm a;
  // -7 / 2 is -3.5 and truncates to -3, so the remainder is -7 - 2 * -3 = -1.
  a.L("main").MOV(R(0), F(-7.0f)).FDIV(R(0), F(2.0f)).MOV(M(10), R(13));
  // 3e9 is above the largest int32_t, 2147483647, and is clamped to it. C++ leaves that conversion
  // and the one from NaN undefined, so the machine needs a result of its own for both.
  a.ITOF(M(11), I(-3)).FTOI(M(12), F(-2.75f)).FTOI(M(13), F(nan)).FTOI(M(14), F(3e9f));
  a.MOV(M(15), F(2.0f)).FNEG(M(15)).MOV(M(16), F(2.0f)).FINC(M(16)).MOV(M(17), F(2.0f)).FDEC(M(17)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  Pass();
  EXPECT_EQ(asFloat(G(10)), -1.0f);
  EXPECT_EQ(asFloat(G(11)), -3.0f);
  EXPECT_EQ(Gi(12), -2);
  EXPECT_EQ(Gi(13), 0);
  EXPECT_EQ(Gi(14), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(asFloat(G(15)), -2.0f);
  EXPECT_EQ(asFloat(G(16)), 3.0f);
  EXPECT_EQ(asFloat(G(17)), 1.0f);
}

TEST_F(VmTest, ConditionalJumps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The integer and the float jumps test the same word, r13, and differ in how they read it. -0.0
  // is 0x80000000, nonzero as an integer, yet JFZ takes it as zero. JFNZ is the float jump here
  // that NaN takes. JMP ignores the word.
  const struct {
    const char* what;
    uint32_t op;
    uint32_t cond;
    bool jumps;
  } cases[] = {
      {"JZ 0", ER_OP_JZ, 0, true},           {"JZ 1", ER_OP_JZ, 1, false},
      {"JNZ 1", ER_OP_JNZ, 1, true},         {"JLT -1", ER_OP_JLT, 0xFFFFFFFF, true},
      {"JLT 0", ER_OP_JLT, 0, false},        {"JLE 0", ER_OP_JLE, 0, true},
      {"JGT 1", ER_OP_JGT, 1, true},         {"JGT min", ER_OP_JGT, 0x80000000, false},
      {"JGE 0", ER_OP_JGE, 0, true},         {"JMP", ER_OP_JMP, 7, true},
      {"JFZ -0.0", ER_OP_JFZ, bits(-0.0f), true}, {"JFZ NaN", ER_OP_JFZ, bits(nan), false},
      {"JFNZ NaN", ER_OP_JFNZ, bits(nan), true},  {"JFNZ 0.0", ER_OP_JFNZ, 0, false},
      {"JFLT -1", ER_OP_JFLT, bits(-1.0f), true}, {"JFLT NaN", ER_OP_JFLT, bits(nan), false},
      {"JFLE 0", ER_OP_JFLE, 0, true},            {"JFGT NaN", ER_OP_JFGT, bits(nan), false},
      {"JFGT 2", ER_OP_JFGT, bits(2.0f), true},   {"JFGE -1", ER_OP_JFGE, bits(-1.0f), false},
  };
  for (const auto& c : cases) {
    Asm a;
    // Falling through writes 1 and the target writes 2, so a global left at 0 would mean that
    // neither path ran.
    a.L("main").MOV(R(13), I(c.cond)).emit(c.op, "taken").MOV(M(10), I(1)).END();
    a.L("taken").MOV(M(10), I(2)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    Start("main");
    Pass();
    EXPECT_EQ(G(10), c.jumps ? 2u : 1u) << c.what;
  }
}

TEST_F(VmTest, OperandModes) {
  Asm a;
  a.L("main");
  // The local word is written as a register and read back by address, which shows that both name
  // the same storage.
  a.MOV(Loc(3), I(7)).MOV(M(10), M(0x70000003));   // register 16 + k is local word k
  // Sixteen registers and 256 local words make 271 the last register number and 0x700000FF the
  // last local address.
  a.MOV(R(271), I(9)).MOV(M(11), M(0x700000FF));   // the last local word
  // Ind goes through the address held in its operand: global 50 holds 60, so the 9 lands in global
  // 60.
  a.MOV(M(50), I(60)).MOV(Ind(M(50)), I(9));       // global 60 = 9
  // Idx adds a register to its operand's value: r2 is 5 and global 51 holds 70, which gives
  // address 75.
  a.MOV(R(2), I(5)).MOV(M(51), I(70)).MOV(Idx(2, M(51)), I(4));  // global 75 = 4
  a.MOV(Idx(2, I(100)), I(1));                     // global 105 = 1
  a.MOV(R(3), I(200)).MOV(Ind(R(3)), I(6));        // global 200 = 6
  a.MOV(M(12), Ind(I(60)));                        // reads global 60
  // The operand word sits directly after the instruction word, so the sum 42 is written at self +
  // 1. The pool must stay writable, and running this instruction twice would add twice.
  a.L("self").ADD(I(40), I(2));                    // rewrites its own operand word
  // Address 0 is valid as an instruction operand, although a command argument of 0 names nothing.
  a.MOV(M(13), Ind(I(0)));
  a.END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  Pass();
  EXPECT_EQ(G(10), 7u);
  EXPECT_EQ(G(11), 9u);
  EXPECT_EQ(G(60), 9u);
  EXPECT_EQ(G(75), 4u);
  EXPECT_EQ(G(105), 1u);
  EXPECT_EQ(G(200), 6u);
  EXPECT_EQ(G(12), 9u);
  EXPECT_EQ(PoolWord("self", 1), 42u) << "an immediate destination rewrites the code word";
  EXPECT_EQ(G(13), kErAykMagic) << "global word 0 is the header's copy";
}

// --- threads and passes -----------------------------------------------------

TEST_F(VmTest, CallAndReturn) {
  Asm a;
  // The same RET ends f and then main: from f it comes back behind the CALL, from main it has no
  // caller left and the thread ends. The MOV behind main's RET must therefore not run.
  a.L("main").CALL("f").MOV(M(11), I(1)).RET(I(0)).MOV(M(12), I(1)).END();
  a.L("f").MOV(M(10), I(1)).RET(I(0));
  // With arguments the stack base sits on the zero word: the entry function
  // frees its one local and returns, which ends the thread.
  a.L("args").MOV(M(20), Idx(14, I(1))).MOV(M(21), Idx(14, I(2))).PUSH(I(99)).RET(I(1));
  a.MOV(M(22), I(1)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  const uint32_t args[2] = {5, 6};
  ER_VM_THREAD* t = erVmNewThreadArgs(vm.get(), a.addr("args"), 2, args);
  ASSERT_NE(t, nullptr);
  // The stack grows down from 0x70000100, one past the last local word. Two arguments and the zero
  // word take three words.
  EXPECT_EQ(t->reg[kErVmSp], 0x70000100u - 3);
  EXPECT_EQ(t->stackBase, t->reg[kErVmSp]);
  // A pass returns 1 when it leaves no thread and 0 while one remains.
  EXPECT_EQ(Pass(), 1) << Listing();
  EXPECT_EQ(G(10), 1u);
  EXPECT_EQ(G(11), 1u);
  EXPECT_EQ(G(12), 0u) << "RET 0 from a thread without arguments ends it";
  EXPECT_EQ(G(20), 5u);
  EXPECT_EQ(G(21), 6u);
  EXPECT_EQ(G(22), 0u) << "RET from the entry function ends a thread with arguments";
}

TEST_F(VmTest, ThreadGivesIdPlusOneAndKillEndsIt) {
  Asm a;
  // KILL takes the same id plus one that THREAD leaves in r13. The offset keeps 0 free to mean
  // that no thread was made.
  a.L("main").THREAD("child", I(0)).MOV(M(10), R(13)).KILL(R(13)).END();
  a.L("child").MOV(M(11), I(1)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  ER_VM_THREAD* first = Start("main");
  ASSERT_EQ(first->id, 1u);
  Pass();
  EXPECT_EQ(G(10), 3u) << "thread 2 made by thread 1";
  // The child stands behind its maker in the list, so KILL just marks it; the next pass frees it
  // on reaching it.
  EXPECT_EQ(Threads(), 1u) << "marked, not yet reached";
  EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(G(11), 0u) << "a killed thread runs no instruction more";
}

TEST_F(VmTest, ThreadPassesArgumentsAndKeepsThemOnTheCallersStack) {
  Asm a;
  // 7 is pushed last, lies on top and becomes the child's first argument. THREAD copies the two
  // words without popping them, so the caller has to take them off itself, as the two POPs do.
  a.L("main").PUSH(I(8)).PUSH(I(7)).THREAD("child", I(2)).POP(M(12)).POP(M(13)).END();
  a.L("child").MOV(M(10), Idx(14, I(1))).MOV(M(11), Idx(14, I(2))).RET(I(0));
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  Pass();
  // The maker was the last thread in the list, so the child gets its first slice in this second
  // pass.
  Pass();
  EXPECT_EQ(G(10), 7u);
  EXPECT_EQ(G(11), 8u);
  EXPECT_EQ(G(12), 7u);
  EXPECT_EQ(G(13), 8u);
  EXPECT_EQ(Threads(), 0u);
}

TEST_F(VmTest, KillFreesAnEarlierThreadAtOnceAndMarksALaterOne) {
  Asm a;
  a.L("loop").INC(M(10)).WAIT(I(1)).JMP("loop");
  // The operands are ids plus one: 2 names thread 1, which this pass has already run, and 4 names
  // thread 3, which it has yet to reach.
  a.L("killer").KILL(I(2)).KILL(I(4)).MOV(M(11), I(1)).END();
  a.L("late").MOV(M(12), I(1)).END();
  // The default entry label is main, which this image does not have, so the name has to change
  // before Load.
  firstLabel = "loop";
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("loop");    // 1
  Start("killer");  // 2
  Start("late");    // 3
  Pass();
  EXPECT_EQ(G(10), 1u) << "thread 1 ran before it was killed";
  EXPECT_EQ(G(11), 1u);
  EXPECT_EQ(G(12), 0u) << "thread 3 was marked and ended unrun";
  // One pass clears the list: thread 1 is freed by the KILL, thread 2 by its END and thread 3 when
  // the pass meets its mark.
  EXPECT_EQ(Threads(), 0u);
}

TEST_F(VmTest, SoloKeepsOnlyTheThreadsThatRanIt) {
  Asm a;
  a.L("solo").SOLO().INC(M(10)).WAIT(I(1)).END();
  a.L("other").INC(M(11)).WAIT(I(1)).END();
  // The last thread makes a child (not reached this pass), kills it and
  // runs SOLO: the killed child is not kept.
  a.L("maker").THREAD("other", I(0)).KILL(R(13)).SOLO().END();
  firstLabel = "solo";
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("solo");
  Start("other");
  Start("solo");
  Start("maker");
  Pass();
  EXPECT_EQ(G(11), 1u) << "the other thread ran its slice";
  // The two solo threads and the maker remain. The thread at other is gone although it was still
  // waiting, and so is the maker's killed child.
  EXPECT_EQ(Threads(), 3u);
  // The keep marks share the field that marks a thread for killing, so one left behind would still
  // be there when the next pass looks.
  for (ER_VM_THREAD* t = erVmFirstThread(vm.get()); t; t = erVmNextThread(vm.get(), t))
    EXPECT_EQ(t->kill, 0u) << "keep marks are cleared";
  Pass();
  EXPECT_EQ(G(10), 2u);
  // The killed child also starts at other, so a 2 here would mean that it had run.
  EXPECT_EQ(G(11), 1u);
}

TEST_F(VmTest, ThreadsMadeDuringAPassRunInItUnlessTheirMakerWasLast) {
  Asm a;
  a.L("maker").THREAD("made", I(0)).END();
  a.L("idle").NOP().END();
  a.L("made").MOV(M(10), I(1)).END();
  firstLabel = "maker";
  ASSERT_NO_FATAL_FAILURE(Load(a));
  // New threads go to the end of the list. With idle still behind the maker, the pass has not come
  // to its end yet and walks on to the new thread.
  Start("maker");
  Start("idle");
  EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(G(10), 1u) << "made by an earlier thread: same pass";
  // Loading again gives a fresh machine with cleared globals, so the 1 from the first half cannot
  // carry over.
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("idle");
  Start("maker");
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(10), 0u) << "made by the last thread: next pass";
  EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(G(10), 1u);
}

// The hooks below capture nothing, so what they see goes into these file-wide variables. They
// outlive a test, which is why each user resets its call counter first.
int gEndCalls = 0;
void* gEndValue = nullptr;
int gNativeCalls = 0;
uint32_t gFirstArgs[3] = {};

TEST_F(VmTest, EndHookRunsWhenThePassLeavesNoThread) {
  Asm a;
  a.L("main").WAIT(I(1)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  gEndCalls = 0;
  // Just the address of token matters: getting it back shows that the hook receives the machine's
  // own endHookValue.
  int token = 0;
  vm->endHook = [](ER_VM_CONTEXT*, void* value) {
    ++gEndCalls;
    gEndValue = value;
  };
  vm->endHookValue = &token;
  Start("main");
  // The thread is waiting, not gone, so the hook must stay silent in this pass.
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(gEndCalls, 0);
  EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(gEndCalls, 1);
  EXPECT_EQ(gEndValue, &token);
}

TEST_F(VmTest, NativeRetryStaysOnItsInstructionWhileOthersRun) {
  Asm a;
  a.L("main").PUSH2(I(0), I(3)).NATIVE(I(0xFF080004)).MOV(M(10), I(1)).END();
  a.L("ticker").INC(M(11)).WAIT(I(1)).JMP("ticker");
  ASSERT_NO_FATAL_FAILURE(Load(a));
  gNativeCalls = 0;
  vm->nativeHook = [](uint32_t id, ER_VM_ARGS& args) -> ER_VM_RESULT {
    EXPECT_EQ(id, 0xFF080004u);
    // Only the first call's words are recorded, because the hook changes word 0 on each call and
    // later calls would see its own writes.
    if (gNativeCalls == 0) {
      gFirstArgs[0] = args.count;
      gFirstArgs[1] = args.U(0);
      gFirstArgs[2] = args.U(1);
    }
    // The command keeps its progress in word 0.
    args.Set(0, args.U(0) + 1);
    // Calls 1 and 2 ask for a retry and call 3 continues. With one call per pass, the MOV behind
    // the NATIVE runs in pass 3.
    return ++gNativeCalls < 3 ? ER_VM_RETRY : ER_VM_CONTINUE;
  };
  Start("main");
  Start("ticker");
  Pass();
  Pass();
  EXPECT_EQ(G(10), 0u);
  EXPECT_EQ(G(11), 2u) << "the other thread keeps running";
  Pass();
  EXPECT_EQ(G(10), 1u);
  EXPECT_EQ(gNativeCalls, 3);
  EXPECT_EQ(gFirstArgs[0], 2u) << "the words from the stack top to the end of the local area";
  EXPECT_EQ(gFirstArgs[1], 3u) << "PUSH2 x, y makes y word 0";
  EXPECT_EQ(gFirstArgs[2], 0u);
}

TEST_F(VmTest, NativeArgumentsStayInsideTheLocalArea) {
  Asm a;
  // The first NATIVE runs with the stack pointer just past the last local word, the second with a
  // single pushed word below that end.
  a.L("main").NATIVE(I(1)).PUSH(I(5)).NATIVE(I(2)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  gNativeCalls = 0;
  vm->nativeHook = [](uint32_t id, ER_VM_ARGS& args) -> ER_VM_RESULT {
    ++gNativeCalls;
    if (id == 1) {
      EXPECT_EQ(args.count, 0u) << "an empty stack gives no words";
    } else {
      EXPECT_EQ(args.count, 1u);
      EXPECT_EQ(args.U(0), 5u);
      EXPECT_EQ(args.U(8), 0u) << "past the local area reads 0";
    }
    // Neither index lies within the words given. The writes are ignored without ending the thread,
    // or the second NATIVE would not be reached.
    args.Set(8, 0xDEAD);  // dropped
    args.SetF(4, 1.0f);   // dropped
    return ER_VM_CONTINUE;
  };
  Start("main");
  Pass();
  EXPECT_EQ(gNativeCalls, 2);
  EXPECT_EQ(Threads(), 0u);
}

TEST_F(VmTest, ServiceAddressesAndStrings) {
  Asm a;
  const uint32_t text = a.str("SCENE");
  a.L("main").END();
  a.L("tail").raw(0x41414141);  // the pool's last word: no terminator before the end
  ASSERT_NO_FATAL_FAILURE(Load(a));
  // The bytes lie in memory as A, B, C and a zero, so the word is a complete string by itself.
  vm->globals[20] = 0x00434241;  // "ABC"
  // One word of each kind: a pool string, a global, a local address, 0, a pool string with no end,
  // and an address past the 1024 globals.
  uint32_t words[6] = {text, 20, 0x70000001, 0, a.addr("tail"), 5000};
  ER_VM_ARGS args{words, 6, vm.get()};
  EXPECT_STREQ(args.String(0), "SCENE");
  EXPECT_STREQ(args.String(1), "ABC");
  EXPECT_EQ(args.String(2), nullptr) << "local addresses name nothing here";
  EXPECT_EQ(args.String(3), nullptr) << "0 names nothing";
  EXPECT_EQ(args.String(4), nullptr) << "no terminator before the end of the pool";
  EXPECT_EQ(args.String(5), nullptr);
  EXPECT_EQ(args.Address(1), &vm->globals[20]);
  EXPECT_EQ(args.Address(2), nullptr);
  EXPECT_EQ(args.Address(3), nullptr);
  // The last global word holds four nonzero bytes, so the search for a terminator has to stop at
  // the end of the array instead of reading on.
  vm->globals[kErVmGlobalWords - 1] = 0x41414141;
  words[1] = kErVmGlobalWords - 1;
  EXPECT_EQ(args.String(1), nullptr) << "no terminator before the end of the globals";
}

// --- faults end only the faulty thread --------------------------------------

TEST_F(VmTest, WhatNamesNothingEndsTheThreadWithOneLine) {
  // The body adds the faulty instructions between the main label and the MOV that would show the
  // thread went on.
  struct Case {
    const char* what;
    std::function<void(Asm&)> body;
  };
  // Several cases sit one step past a limit: global 1024 follows 1023, register 272 follows 271,
  // and r4 = 1000 plus 24 gives 1024. A write to r15 is a jump. The endless loop names nothing bad
  // and is ended by its slice budget, which must leave enough of the pass for the other thread.
  const Case cases[] = {
      {"undefined opcode 0x03", [](Asm& a) { a.raw(0x03); }},
      {"undefined opcode 0x20", [](Asm& a) { a.raw(0x20); }},
      {"undefined opcode 0xFF", [](Asm& a) { a.raw(0xFF); }},
      {"global address 1024", [](Asm& a) { a.MOV(M(1024), I(1)); }},
      {"global address 0x6FFFFFFF", [](Asm& a) { a.MOV(M(0x6FFFFFFF), I(1)); }},
      {"local address 256", [](Asm& a) { a.MOV(M(0x70000100), I(1)); }},
      {"register 272", [](Asm& a) { a.MOV(R(272), I(1)); }},
      {"pool address past the image", [](Asm& a) { a.MOV(M(0x80100000), I(1)); }},
      {"mode 0 where an operand is used", [](Asm& a) { a.raw(ER_OP_MOV); }},
      {"second operand missing", [](Asm& a) { a.MOV(M(1)); }},
      {"indirect through a bad address", [](Asm& a) { a.MOV(M(30), I(5000)).MOV(Ind(M(30)), I(1)); }},
      {"indexed past the globals", [](Asm& a) { a.MOV(R(4), I(1000)).MOV(Idx(4, I(24)), I(1)); }},
      {"jump out of the pool", [](Asm& a) { a.JMP(I(0x100000)); }},
      {"jump into the globals past 1024", [](Asm& a) { a.MOV(R(15), I(2000)); }},
      {"stack underflow", [](Asm& a) { a.POP(R(0)); }},
      {"stack overflow", [](Asm& a) { a.L("push").PUSH(I(1)).JMP("push"); }},
      {"return to nowhere", [](Asm& a) { a.PUSH(I(0)).PUSH(I(0x6FFFFFF0)).RET(I(0)).NOP(); }},
      {"too many thread arguments", [](Asm& a) { a.THREAD(I(0), I(300)); }},
      {"stack pointer outside memory", [](Asm& a) { a.MOV(R(14), I(0x6FFFFFFF)).NATIVE(I(1)); }},
      {"endless loop", [](Asm& a) { a.L("spin").JMP("spin"); }},
  };
  for (const Case& c : cases) {
    Asm a;
    a.L("main");
    c.body(a);
    a.MOV(M(10), I(1)).END();
    a.L("other").INC(M(11)).END();
    ASSERT_NO_FATAL_FAILURE(Load(a));
    // Debug() empties the capture into debug, and the clear then drops it, so that just the lines
    // of this pass are counted.
    Debug();
    debug.clear();
    Start("main");
    Start("other");
    // The result 1 means that both threads are gone: the faulty one was freed and not left in the
    // list to fault again.
    EXPECT_EQ(Pass(), 1) << c.what << "\n" << Listing();
    EXPECT_EQ(G(10), 0u) << c.what << ": the thread ended there";
    EXPECT_EQ(G(11), 1u) << c.what << ": the other thread ran";
    const std::string lines = Debug();
    // One newline means one report, so a fault must not be reported a second time on the way out.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << c.what << ": " << lines;
    EXPECT_NE(lines.find("erVm: thread 1"), std::string::npos) << c.what << ": " << lines;
  }
}

TEST_F(VmTest, AnInstructionRunningPastThePoolEndsTheThread) {
  Asm a;
  a.L("main").NOP();
  // The word asks for two operand words, but it is itself the last word of the pool. The length
  // has to be checked before the operands are fetched.
  a.raw(ER_OP_MOV | 2u << 8 | 3u << 16);  // a three-word MOV with one word left
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Debug();
  debug.clear();
  Start("main");
  EXPECT_EQ(Pass(), 1);
  EXPECT_NE(Debug().find("runs past its area"), std::string::npos);
}

TEST_F(VmTest, LogicalOperatorsDoNotResolveTheSecondOperandWhenDecided) {
  Asm a;
  // Address 5000 lies past the globals and would end the thread if resolved. LAND is decided by
  // the 0 in r0 and LOR by the 1 in r1 before that happens.
  a.L("main").MOV(R(0), I(0)).LAND(R(0), M(5000)).MOV(R(1), I(1)).LOR(R(1), M(5000));
  a.MOV(M(10), R(0)).MOV(M(11), R(1)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Start("main");
  Pass();
  EXPECT_EQ(G(10), 0u);
  EXPECT_EQ(G(11), 1u) << "reached the end: the bad operand was never resolved";
}

}  // namespace
}  // namespace vmtest

namespace vmtest {
namespace {

TEST_F(VmTest, AMachineHoldsItsLimitOfThreads) {
  Asm a;
  a.L("main").THREAD("idle", I(0)).MOV(M(10), R(13)).THREAD("idle", I(0)).MOV(M(11), R(13)).END();
  a.L("idle").WAIT(I(5)).END();
  ASSERT_NO_FATAL_FAILURE(Load(a));
  // The limit is set after Load because erVmInit puts the default back, as the end of this test
  // shows. It counts the maker too, so there is room for one idle thread.
  vm->threadLimit = 2;
  Debug();
  debug.clear();
  Start("main");
  Pass();
  // The first idle thread has id 2, so r13 holds 3.
  EXPECT_EQ(G(10), 3u);
  EXPECT_EQ(Threads(), 2u) << "the refusal ended the maker's slice";
  EXPECT_NE(Debug().find("no thread more than 2"), std::string::npos);
  Pass();
  EXPECT_EQ(G(11), 0u) << "no thread more: r13 names none, and the maker goes on";
  // Global 11 would be 0 even if the second MOV had not run. The count settles it: the maker went
  // on to its END and just the idle thread is left.
  EXPECT_EQ(Threads(), 1u);
  EXPECT_EQ(vm->threadLimit, 2u);
  // A second set-up restores the limit and both budgets, so a value changed for one machine does
  // not outlast it.
  erVmInit(vm.get(), image->as<ER_AYK_HEADER>(), image->size(), nullptr);
  EXPECT_EQ(vm->threadLimit, kErVmThreadLimit);
  EXPECT_EQ(vm->passBudget, kErVmPassBudget);
  EXPECT_EQ(vm->sliceBudget, kErVmSliceBudget);
  EXPECT_LE(vm->sliceBudget, vm->passBudget) << "a slice the pass stops must still end at its budget";
}

// A thread that spawns in a loop (the commonest runaway script) at the
// limit: each refusal ends its slice, so it loops once a pass, and the
// refusal is said once however often it comes.
TEST_F(VmTest, ARefusedSpawnEndsTheSliceAndIsSaidOnce) {
  Asm a;
  a.L("main").THREAD("main", I(0)).INC(M(10)).JMP("main");
  ASSERT_NO_FATAL_FAILURE(Load(a));
  vm->threadLimit = 3;
  Debug();
  debug.clear();
  Start("main");
  for (int i = 0; i < 4; ++i) Pass();
  EXPECT_EQ(Threads(), 3u);
  // Pass 1: thread 1 makes 2 and 3 (reached next pass) and is refused.
  // Pass 2: 1 loops once, 2 and 3 are refused at once. Then each pass: one
  // loop per thread.
  EXPECT_EQ(G(10), 2u + 1u + 3u + 3u);
  // Just thread 1 runs in pass 1 and is refused once. After that all three threads meet one
  // refusal per pass, which makes ten in four passes.
  EXPECT_EQ(vm->refusedThreads, 1u + 3u + 3u + 3u);
  const std::string lines = Debug();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_NE(lines.find("no thread more than 3"), std::string::npos) << lines;
}

// A thread that spawns faulting threads each pass: each fault ends only its
// thread; a cause is said once, however many threads it ends, and a second
// cause gets its own line; the rest is counted.
TEST_F(VmTest, FaultsOfSpawnedThreadsAreSaidOncePerCauseAndCounted) {
  Asm a;
  // The three THREADs stand before the INC, so global 10 counts finished rounds of three spawned
  // threads each.
  a.L("main").THREAD("bad", I(0)).THREAD("bad", I(0)).THREAD("bad", I(0)).INC(M(10)).WAIT(I(1)).JMP("main");
  a.L("bad").raw(0x0F);
  a.L("under").POP(R(0));
  ASSERT_NO_FATAL_FAILURE(Load(a));
  Debug();
  debug.clear();
  Start("main");
  for (int i = 0; i < 10; ++i) Pass();
  // The two new threads stand behind the spawner in the last pass, so the threads it makes then
  // are reached in that pass too. This lets the fault count below be exact.
  Start("under");
  Start("under");
  Pass();
  EXPECT_GE(G(10), 5u) << "the spawner went on";
  // Each round adds three undefined opcodes, and the two threads at under add two stack
  // underflows. The counter includes faults that print no line.
  EXPECT_EQ(vm->faultedThreads, 3u * G(10) + 2u);
  const std::string lines = Debug();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_NE(lines.find("undefined opcode (said once; later faults of this kind are counted)"), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("stack underflow (said once; later faults of this kind are counted)"), std::string::npos)
      << lines;
}

// A pass the budget stops: the running thread goes on at its next
// instruction, and the next pass begins with the thread after it, then
// comes round to the head, so threads in front never starve those behind.
TEST_F(VmTest, APassStopsAtItsBudgetAndTheNextBeginsWithTheThreadAfterTheOneThatSpentIt) {
  Asm a;
  // Six INCs, then END: seven instructions.
  a.L("main").INC(M(10)).INC(M(10)).INC(M(10)).INC(M(10)).INC(M(10)).INC(M(10)).END();
  a.L("later").MOV(M(11), I(1)).END();
  a.L("spin").INC(M(12)).JMP("spin");
  a.L("spin2").INC(M(13)).JMP("spin2");
  ASSERT_NO_FATAL_FAILURE(Load(a));
  // A budget of 4 is less than the seven instructions of main, so the pass must stop in the middle
  // of a slice.
  vm->passBudget = 4;
  Debug();
  debug.clear();
  Start("main");
  Start("later");
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(10), 4u) << "stopped before its fifth instruction";
  EXPECT_EQ(G(11), 0u) << "the next thread waits for the next pass";
  // This reads the text of the first stop; the second stop below adds to the counter but prints
  // nothing.
  EXPECT_NE(Debug().find("pass stopped after 4 instructions"), std::string::npos);
  // The later thread first (MOV, END), then round to the head: two INCs.
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(11), 1u);
  EXPECT_EQ(G(10), 6u) << "resumed where it stopped, not ended";
  EXPECT_EQ(Threads(), 1u);
  // Only main's END is left, so this pass finishes below its budget and is not counted as stopped.
  EXPECT_EQ(Pass(), 1);
  // Two loops that spend every pass's budget take turns; the stops are
  // said once, then counted.
  Start("spin");
  // An INC and a JMP make two instructions a round, so each spinner gets two rounds out of a
  // budget of 4.
  Start("spin2");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(12), 4u) << "two loops of two instructions in passes 1 and 3";
  EXPECT_EQ(G(13), 2u) << "the second spinner has pass 2";
  // Two stops come from main's first two passes and three from the spinners.
  EXPECT_EQ(vm->stoppedPasses, 5u);
  const std::string lines = Debug();
  // Debug() returns all the text since the last clear, the first stop included. The inner find
  // gives that first line and the outer one looks for another behind it.
  EXPECT_EQ(lines.find("pass stopped", lines.find("pass stopped") + 1), std::string::npos) << "said once: " << lines;
}

// The thread a pass would begin with is gone before it (a stop event's
// SOLO, a KILL): the pass begins with the one after it.
TEST_F(VmTest, APassWhoseFirstThreadWasFreedBeginsWithTheNext) {
  Asm a;
  a.L("main").INC(M(10)).JMP("main");
  a.L("s1").INC(M(11)).JMP("s1");
  a.L("s2").INC(M(12)).JMP("s2");
  ASSERT_NO_FATAL_FAILURE(Load(a));
  // Each of the three loops alone can spend the whole budget of 4, so the counter that moves tells
  // which thread the pass began with.
  vm->passBudget = 4;
  Start("main");
  ER_VM_THREAD* second = Start("s1");
  Start("s2");
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(10), 2u);
  // The first pass stopped in main, which makes this thread the next to begin. Freeing it has to
  // move the starting point on to s2, or the pass would begin from a thread that no longer exists.
  erVmFreeThread(vm.get(), second);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(G(12), 2u);
  // Going back to the head instead would have raised this to 4 and left global 12 at 0.
  EXPECT_EQ(G(10), 2u) << "the pass began with the third thread and spent its budget there";
}

}  // namespace
}  // namespace vmtest
