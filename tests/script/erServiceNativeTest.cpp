// The native-function service: eased interpolation, the two kinds of random
// numbers, angle trigonometry, conversions and quaternions, each called by
// its native-call id through the player's dispatch.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "framework/kyRand.h"
#include "game/objects/gmRand.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNative.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

using namespace er::script;

// Checks the native service's commands by packing arguments into 32-bit words, dispatching them
// and reading the results from the first words. Floats travel as their bit patterns, so they are
// converted here on the way in and out, and most results are compared exactly. Expected values are
// either worked out by hand or computed with the same math and random functions. The integer
// random commands advance a global seed, which the fixture saves and restores around each test.
uint32_t fw(float f) { return std::bit_cast<uint32_t>(f); }
float wf(uint32_t w) { return std::bit_cast<float>(w); }
// Negative arguments keep their two's complement bits, so -10 travels as 0xFFFFFFF6.
uint32_t iw(int32_t i) { return static_cast<uint32_t>(i); }

class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
    image = std::make_unique<RegionBytes>(ayk::handshakeScript());
    player = std::make_unique<CScriptPlayer>();
    player->SetImage(image->as<ER_AYK_HEADER>(), image->size());
    ASSERT_TRUE(player->Setup());
    ASSERT_TRUE(native.Register(player.get()));
    savedSeed = gmRandSeed;
  }
  void TearDown() override {
    // The seed is a global shared with the game's own generator, so it goes back to its old value
    // before the next test.
    gmRandSeed = savedSeed;
    // The service is registered on the player, so it is released while the player still exists.
    native.Release();
    player.reset();
    image.reset();
    uitest::heapAndTasksStop();
  }
  // Calls command `command` on a copy of the words (padded to 12) and
  // returns them as the command left them.
  std::vector<uint32_t> Call(uint32_t command, std::vector<uint32_t> words, ER_VM_RESULT want = ER_VM_CONTINUE) {
    // The padding gives a command zeros for the arguments a test leaves out and room to write its
    // results.
    words.resize(12, 0);
    ER_VM_ARGS args{words.data(), static_cast<uint32_t>(words.size()), &player->Machine()};
    EXPECT_EQ(player->Dispatch(erNativeId(0xFF, 0x08, command), args), want) << "command " << command;
    return words;
  }
  // Command `command`'s integer result for the interpolation words.
  int32_t Ease(uint32_t command, int32_t a, int32_t b, int32_t time, int32_t duration, float p) {
    // Words 1 and 2 are the end values, 4 and 5 time and duration, 7 the easing parameter. The
    // float flags in words 3 and 6 stay 0, so the result is an integer.
    return static_cast<int32_t>(Call(command, {0, iw(a), iw(b), 0, iw(time), iw(duration), 0, fw(p)})[0]);
  }

  std::unique_ptr<RegionBytes> image;
  std::unique_ptr<CScriptPlayer> player;
  CServiceNative native;
  uint32_t savedSeed = 0;
};

TEST_F(NativeTest, EasedInterpolation) {
  // At time 5 of 10 the ratio is 0.5: p 0 gives 50, p -1 squares it to 25, and p -2 squares again
  // to 6.25, cut to 6. Positive p mirrors this from the far end, so 1 gives 75. Fractions blend
  // the neighbouring whole steps: -1.5 lies midway between 25 and 6.25, at 15.625, cut to 15.
  // Duration 0 gives the end value, time past the duration is not clamped (20 of 10 gives 200),
  // and a huge p settles on an end.
  const struct {
    uint32_t command;
    int32_t time, duration;
    float p;
    int32_t want;
  } cases[] = {
      {0, 5, 10, 0.0f, 50},   {0, 5, 10, -1.0f, 25}, {0, 5, 10, 1.0f, 75},  {0, 5, 10, -2.0f, 6},
      {0, 5, 10, -3.0f, 0},   {0, 5, 10, 2.0f, 93},  {0, 5, 10, -1.5f, 15}, {1, 5, 10, -1.0f, 25},
      {1, 5, 10, 0.5f, 62},   {1, 5, 10, 1.0f, 75},  {0, 7, 0, -1.0f, 100}, {1, 3, 0, 0.5f, 100},
      {0, 20, 10, 0.0f, 200}, {0, 0, 10, 1.0f, 0},   {0, 10, 10, -2.0f, 100},
      {0, 5, 10, 1e30f, 100}, {0, 5, 10, -1e30f, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ease(c.command, 0, 100, c.time, c.duration, c.p), c.want)
        << "command " << c.command << " time " << c.time << "/" << c.duration << " p " << c.p;
  for (float p : {-2.0f, -1.0f, -0.25f, 0.0f, 0.5f, 1.0f, 3.0f})
    for (uint32_t command : {2u, 3u}) EXPECT_EQ(Ease(command, -40, 260, 3, 7, p), Ease(1, -40, 260, 3, 7, p)) << p;
  // Float flags: values, time and result as floats.
  const std::vector<uint32_t> f = Call(0, {0, fw(1.0f), fw(3.0f), 1, fw(0.5f), fw(2.0f), 1, fw(-1.0f)});
  // Time 0.5 of 2 is 0.25, squared 0.0625, so the value is 1 + 2 * 0.0625.
  EXPECT_EQ(wf(f[0]), 1.125f);
  EXPECT_EQ(wf(Call(0, {0, fw(1.0f), fw(3.0f), 1, fw(0.5f), fw(0.0f), 1, 0})[0]), 3.0f);
}

TEST_F(NativeTest, IntegerRandomStepsTheGameSeedThreeTimes) {
  gmRandSeed = 0x12345678;
  uint32_t x1 = 0x12345678u * 1663525u + 1013904223u;
  uint32_t x2 = x1 * 1663525u + 1013904223u;
  uint32_t x3 = x2 * 1663525u + 1013904223u;
  // The 32 bits are the top 12 of the first state, then the top 10 of the second and the top 10 of
  // the third.
  const uint32_t want = (x1 & 0xFFF00000u) | (x2 >> 22) << 10 | x3 >> 22;
  EXPECT_EQ(Call(4, {0, 0})[0], want);
  EXPECT_EQ(gmRandSeed, x3);
  EXPECT_EQ(gmRand(), (x3 * 1663525u + 1013904223u) >> 16) << "the next draw sees the third state";

  // Range: low + random modulo (high - low), unsigned; an empty range gives
  // low and still draws.
  gmRandSeed = 77;
  uint32_t seed = 77;
  // The helper advances the local seed just as the command advances the global one, so both the
  // value and the state left behind can be compared.
  const uint32_t r = erNativeRandom32(seed);
  // The width is 20 - -10 = 30, so results run from -10 to 19 and the upper bound is never
  // returned.
  EXPECT_EQ(Call(5, {0, iw(-10), 20, 0})[0], iw(-10 + static_cast<int32_t>(r % 30)));
  EXPECT_EQ(gmRandSeed, seed);
  EXPECT_EQ(Call(5, {0, 42, 42, 0})[0], 42u);
  // This steps the local seed for the empty range's draw, so the comparison below fails if that
  // command skips drawing.
  erNativeRandom32(seed);
  EXPECT_EQ(gmRandSeed, seed);
}

TEST_F(NativeTest, FloatRandomTakesTheRuntimeGeneratorAndLeavesTheSeed) {
  gmRandSeed = 5;
  kySrand(99);
  const int first = kyRand(), second = kyRand();
  // Seeding again replays the two draws just recorded: command 4 must use the first and command 5
  // the second, so their order matters.
  kySrand(99);
  EXPECT_EQ(wf(Call(4, {0, 1})[0]), static_cast<float>(first) * 3.0517578125e-05f);
  // A draw of 16384 would be half the range, 2 + 4 * 0.5 = 4.
  EXPECT_EQ(wf(Call(5, {0, fw(2.0f), fw(6.0f), 1})[0]), 2.0f + 4.0f * static_cast<float>(second) / 32768.0f);
  EXPECT_EQ(gmRandSeed, 5u);
}

TEST_F(NativeTest, AngleTrigonometry) {
  // Word 1 is y and word 2 is x, and a full turn is 0x10000 units.
  EXPECT_EQ(Call(10, {0, 1, 0, 0})[0], 16383u) << "a quarter turn, 16383.99 truncated";
  EXPECT_EQ(Call(10, {0, 0, iw(-1), 0})[0], 32767u);
  EXPECT_EQ(Call(10, {0, fw(-1.0f), fw(0.0f), 1})[0], iw(-16383));
  EXPECT_EQ(Call(10, {0, 0, 0, 0})[0], 0u);
  EXPECT_EQ(Call(6, {0, 0x4000, 100, 0})[0], 100u);
  EXPECT_EQ(wf(Call(7, {0, 0x8000, fw(2.0f), 1})[0]), -2.0f);
  // Two results come back, sine in word 0 and cosine in word 1, so the angle sits in word 2 here
  // instead of word 1.
  const std::vector<uint32_t> sc = Call(8, {0, 0, 0x2000, fw(2.0f), 1});
  EXPECT_EQ(wf(sc[0]), qxSinAngle(0x2000) * 2.0f);
  EXPECT_EQ(wf(sc[1]), qxCosAngle(0x2000) * 2.0f);
  // The tangent: radians and tangent each rounded to single precision.
  for (int32_t angle : {0x1000, 0x2000, -0x3000, 0x3FFF, 12345}) {
    // The comparison is exact, so the product is formed in double and rounded once, before the
    // tangent is taken.
    const float radians = static_cast<float>(static_cast<double>(angle) * 9.58738019107841e-05);
    EXPECT_EQ(wf(Call(9, {0, iw(angle), fw(3.0f), 1})[0]), qxTan(radians) * 3.0f) << angle;
  }
  EXPECT_EQ(Call(9, {0, 0x2000, 100, 0})[0], 100u);
}

TEST_F(NativeTest, Conversions) {
  EXPECT_EQ(wf(Call(11, {0, iw(-7)})[0]), -7.0f);
  // The conversion cuts toward zero; rounding down would give -8.
  EXPECT_EQ(Call(12, {0, fw(-7.9f)})[0], iw(-7));
  // C++ leaves converting a NaN to an integer undefined, so the answer 0 has to be chosen
  // explicitly.
  EXPECT_EQ(Call(12, {0, fw(std::numeric_limits<float>::quiet_NaN())})[0], 0u);
}

TEST_F(NativeTest, Quaternions) {
  auto quat = [](const std::vector<uint32_t>& w) { return QX_QUATERNION{wf(w[0]), wf(w[1]), wf(w[2]), wf(w[3])}; };
  auto expectQuat = [](const QX_QUATERNION& got, const QX_QUATERNION& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
    EXPECT_EQ(got.w, want.w) << what;
  };
  expectQuat(quat(Call(16, {5, 5, 5, 5})), {0, 0, 0, 1}, "identity");
  // A zero quaternion has no length to divide by; the result must stay zero instead of turning
  // into NaN.
  expectQuat(quat(Call(17, {0, 0, 0, 0})), {0, 0, 0, 0}, "zero stays zero");
  expectQuat(quat(Call(17, {0, 0, fw(3), fw(4)})), {0, 0, 0.6f, 0.8f}, "normalised");
  expectQuat(quat(Call(18, {0, 0, 0, 0})), {0, 0, 0, 0}, "zero inverse");
  const QX_QUATERNION a{0.1f, 0.2f, 0.3f, 0.9f}, b{-0.5f, 0.5f, 0.1f, 0.7f};
  // The first operand fills words 0 to 3, the second 4 to 7, and word 8 is the blend factor.
  // Results overwrite words 0 to 3, but Call works on a copy, so this list serves several
  // commands.
  const std::vector<uint32_t> ab = {fw(a.x), fw(a.y), fw(a.z), fw(a.w), fw(b.x), fw(b.y), fw(b.z), fw(b.w), fw(0.25f)};
  QX_QUATERNION want;
  qxQuatInverse(&want, &a);
  expectQuat(quat(Call(18, ab)), want, "inverse");
  // Quaternion products depend on order, so this also pins the first operand to words 0 to 3.
  qxQuatMultiply(&want, &a, &b);
  expectQuat(quat(Call(20, ab)), want, "product");
  qxQuatNlerp(&want, &a, &b, 0.25f);
  expectQuat(quat(Call(21, ab)), want, "linear blend");
  qxQuatSlerp(&want, &a, &b, 0.25f);
  expectQuat(quat(Call(22, ab)), want, "spherical blend");
  qxQuatFromAxisAngle(&want, 0.0f, 2.0f, 0.0f, 0x4000);
  // The axis starts at word 4, after the four result words, and the angle is word 7.
  expectQuat(quat(Call(19, {0, 0, 0, 0, 0, fw(2.0f), 0, 0x4000})), want, "axis and angle");
  // A half turn about z takes x to -x.
  const std::vector<uint32_t> v = Call(23, {0, 0, fw(1.0f), 0, fw(1.0f), fw(2.0f), fw(3.0f)});
  // The vector (1, 2, 3) becomes (-1, -2, 3); a tolerance allows for rounding in the rotation.
  EXPECT_NEAR(wf(v[0]), -1.0f, 1e-6f);
  EXPECT_NEAR(wf(v[1]), -2.0f, 1e-6f);
  EXPECT_NEAR(wf(v[2]), 3.0f, 1e-6f);
}

TEST_F(NativeTest, EmptySlotsAnswerNothing) {
  for (uint32_t command : {13u, 14u, 15u, 24u, 25u, 31u, 32u, 0xFFFFu}) {
    const std::vector<uint32_t> words = Call(command, {9, 9, 9}, 0);
    // The 9s show that an unknown command leaves the words untouched.
    EXPECT_EQ(words[0], 9u) << command;
  }
  uint32_t words[2] = {0, 0};
  ER_VM_ARGS args{words, 2, &player->Machine()};
  // Command 4 exists under family 0xFF, so only the family byte can cause this refusal. Asked
  // directly, the service says the call is not its own, where the dispatch above answers 0.
  EXPECT_EQ(native.Call(erNativeId(0xEF, 0x08, 4), args), ER_VM_NOT_MINE) << "a game id";
  EXPECT_EQ(native.Call(erNativeId(0xFF, 0x08, 13), args), ER_VM_NOT_MINE);
}

}  // namespace
