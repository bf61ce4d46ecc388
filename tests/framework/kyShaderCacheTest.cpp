/*
 * Checks how 16-byte shader keys become archive member names, and how a cache pass turns pending
 * keys into shaders. The fixture installs two fake hooks over shared globals: tests put keys in
 * gPending, the pass asks for the next one, looks up its ".VSH" and ".PSH" members in the archive,
 * and hands a result back into gRegistered. Passes are started directly or through the render
 * request queue. Heap, display and draw memory have to be up before that, and teardown releases
 * the registered shaders before the display so that leftover device references show up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderCache.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plRegion.h"
#include "platform/plShader.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

using Key = std::vector<uint8_t>;  // 16 bytes, memory order

// The low word fills bytes 0 to 7 and the high word bytes 8 to 15, each in the host's byte order.
// On a little-endian machine the key is thus one 128-bit number with its least significant byte
// first.
Key keyFromWords(uint64_t lo, uint64_t hi) {
  Key k(16);
  std::memcpy(k.data(), &lo, 8);
  std::memcpy(k.data() + 8, &hi, 8);
  return k;
}

// The buffer has one char more than the digits, for the terminator that the conversion to
// std::string relies on.
std::string nameOf(const Key& k) {
  char name[kKyShaderKeyNameDigits + 1];
  EXPECT_EQ(kyShaderKeyName(k.data(), name), 26);
  return name;
}

TEST(ShaderKeyName, Base32DigitsMostSignificantFirst) {
  struct Case {
    uint64_t lo, hi;
    const char* name;
  };
  // 26 digits of 5 bits make 130, two more than the key has, so the leading digit never exceeds 7.
  // Bit 127 is bit 2 of that digit, hence the 4; bit 64 is 12 * 5 + 4, hence 16, written G.
  const Case cases[] = {
      {0, 0, "00000000000000000000000000"},
      {0, 1ull << 63, "40000000000000000000000000"},  // the first digit holds the top 3 bits
      {~0ull, ~0ull, "7VVVVVVVVVVVVVVVVVVVVVVVVV"},
      {31, 0, "0000000000000000000000000V"},
      {32, 0, "00000000000000000000000010"},
      {0, 1, "0000000000000G000000000000"},  // bit 64: digit 12 from the end, value 16
  };
  for (const Case& c : cases) EXPECT_EQ(nameOf(keyFromWords(c.lo, c.hi)), c.name);
}

// ---- The shader system's side, faked: a pending list and what was registered.

struct Registered {
  // When `result.ready` is set, the entry owns two shaders and two constant tables until TearDown
  // releases them.
  Key key;
  KY_SHADER_CACHE_RESULT result;
};
std::vector<Key> gPending;
std::vector<Registered> gRegistered;
// Makes fakeRegister leave the key in gPending, to imitate a shader system that never gets past
// it.
bool gKeepPending = false;

// Copies the front key without removing it and answers how many are waiting, 0 for none. Removal
// is left to fakeRegister, so a key that is not registered is offered again.
int fakeNextPending(uint8_t key[16]) {
  if (gPending.empty()) return 0;
  std::memcpy(key, gPending.front().data(), 16);
  return static_cast<int>(gPending.size());
}

// Drops the front entry whatever key was passed, so it counts on the pass registering the key it
// was last offered. The answer is 100 plus the number registered so far, which lets a test tell
// which call's value came back.
int fakeRegister(const uint8_t key[16], const KY_SHADER_CACHE_RESULT* result) {
  gRegistered.push_back({Key(key, key + 16), *result});
  if (!gKeepPending) gPending.erase(gPending.begin());
  return static_cast<int>(gRegistered.size()) + 100;
}

// The bytecode is copied out before its buffer is released, so the caller can put it in an archive
// as plain bytes.
std::vector<uint8_t> compile(const char* source, const char* profile) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  PlResult r = plShaderCompile(source, std::strlen(source), nullptr, nullptr, "main", profile, 0, &code, &errors,
                               nullptr);
  if (errors) plBufferRelease(errors);
  EXPECT_EQ(r, kPlOk);
  auto* p = static_cast<const uint8_t*>(plBufferPointer(code));
  std::vector<uint8_t> bytes(p, p + plBufferSize(code));
  plBufferRelease(code);
  return bytes;
}

class ShaderCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(1 << 24), 1);
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    gPending.clear();
    gRegistered.clear();
    gKeepPending = false;
    kyShaderCacheHooksSet({fakeNextPending, fakeRegister});
    kyShaderCacheInstall();
  }
  void TearDown() override {
    // What the fake shader system was given belongs to it: release it here.
    for (Registered& r : gRegistered) {
      // Results that are not ready are skipped: the pass must already have released whatever it
      // made for them.
      if (!r.result.ready) continue;
      plRelease(r.result.vertexShader);
      plRelease(r.result.pixelShader);
      plConstantTableRelease(r.result.vertexTable);
      plConstantTableRelease(r.result.pixelTable);
    }
    gRegistered.clear();
    kyShaderCacheHooksSet({});
    kyRenderRequestHandlerSet(7, nullptr);
    kyRenderRequestHandlerSet(3, nullptr);
    kyRenderRequestHooksSet({});
    kyShaderArchiveSet(nullptr);
    kyDrawMemTerm();
    // Capturing the debug output around the display's shutdown turns a leaked device object into a
    // test failure, through the "still referenced" message.
    plDebugCaptureBegin();
    kyDisplayTerm();
    std::string out = plDebugCaptureEnd();
    EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
    kyRenderTargetRegistryClear();
    kyHeapTerm();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }
  // One game frame (publishing the queued requests) and one render pass.
  static void frameAndPass() {
    // The order matters: the swap publishes what was queued, the acquire takes that list for
    // rendering, and only then can its requests run. A failed acquire returns from this helper
    // alone, not from the calling test.
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyRenderRequestsRun();
  }
  // A relocated archive with the given members.
  KY_ARCHIVE* archive(const std::vector<KybMember>& members) {
    // The archive is relocated in place and the returned pointer points into `block_`, so it is
    // valid only until the next call or the fixture's end.
    block_ = std::make_unique<RegionBytes>(kybWrite({.members = members}));
    auto* a = block_->as<KY_ARCHIVE>();
    EXPECT_EQ(kyArchiveRelocate(a, block_->size()), 1);
    return a;
  }

  std::unique_ptr<RegionBytes> block_;
};

constexpr char kVs[] = "uniform float4x4 u_ModelViewProjectionMatrix;\n"
                       "float4 main(float4 p : POSITION) : POSITION { return mul(u_ModelViewProjectionMatrix, p); }\n";
constexpr char kPs[] = "uniform float4 u_Color;\nfloat4 main() : COLOR { return u_Color; }\n";

TEST_F(ShaderCache, Request7LoadsEveryPendingPermutation) {
  // Bits in both words, so that the lookup depends on the whole key and not just on its low half.
  const Key both = keyFromWords(0x0000123400000003ull, 0x2);
  const Key vertexOnly = keyFromWords(5, 0);
  const Key pixelOnly = keyFromWords(6, 0);
  const Key none = keyFromWords(0, 1ull << 63);
  // Its vertex member exists but holds four bytes that are no shader, beside a good pixel member:
  // being found is not enough to be ready.
  const Key notCode = keyFromWords(7, 0);
  const std::vector<uint8_t> vs = compile(kVs, "vs_3_0"), ps = compile(kPs, "ps_3_0");
  KY_ARCHIVE* a = archive({
      {.name = nameOf(both) + ".VSH", .data = vs},
      {.name = nameOf(vertexOnly) + ".VSH", .data = vs},
      {.name = nameOf(both) + ".PSH", .data = ps},
      {.name = nameOf(pixelOnly) + ".PSH", .data = ps},
      {.name = nameOf(notCode) + ".VSH", .data = {1, 2, 3, 4}},
      {.name = nameOf(notCode) + ".PSH", .data = ps},
  });
  gPending = {both, vertexOnly, pixelOnly, none, notCode};

  plDebugCaptureBegin();
  KY_REQUEST_TICKET t = kyShaderArchiveRequest(a);
  frameAndPass();
  std::string out = plDebugCaptureEnd();
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  EXPECT_EQ(kyShaderArchive(), a);
  EXPECT_TRUE(gPending.empty());

  ASSERT_EQ(gRegistered.size(), 5u);
  const Key order[] = {both, vertexOnly, pixelOnly, none, notCode};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(gRegistered[i].key, order[i]) << i;
  const KY_SHADER_CACHE_RESULT& ready = gRegistered[0].result;
  EXPECT_EQ(ready.ready, 1);
  ASSERT_NE(ready.vertexShader, nullptr);
  ASSERT_NE(ready.pixelShader, nullptr);
  // Finding each uniform in its own table shows that the tables were built from the matching
  // bytecode and not swapped.
  EXPECT_NE(plConstantTableGetByName(ready.vertexTable, nullptr, "u_ModelViewProjectionMatrix"), nullptr);
  EXPECT_NE(plConstantTableGetByName(ready.pixelTable, nullptr, "u_Color"), nullptr);
  // A vertex program without its pixel program (and the other way round) is
  // not ready; what was made for it is gone again (the teardown checks).
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(gRegistered[i].result.ready, 0) << i;

  // Missing vertex programs are named; a missing pixel program is not.
  EXPECT_NE(out.find(nameOf(pixelOnly) + ".VSH"), std::string::npos) << out;
  EXPECT_NE(out.find(nameOf(none) + ".VSH"), std::string::npos) << out;
  // vertexOnly and none both lack a pixel member, so any message about one would appear here.
  EXPECT_EQ(out.find(".PSH"), std::string::npos) << out;

  // Later requests that change the shaders look the new permutations up.
  gPending = {vertexOnly};
  // Stands in for a request that changes shaders: it only raises the flag and completes. The
  // archive is not passed again, so the lookup that follows has to use the one set by the first
  // request.
  kyRenderRequestHandlerSet(3, [](KY_RENDER_REQUEST* r) {
    kyRenderRequestShadersChanged();
    kyRenderRequestComplete(r);
  });
  kyRenderRequest(3, nullptr, 0);
  frameAndPass();
  EXPECT_TRUE(gPending.empty());
  ASSERT_EQ(gRegistered.size(), 6u);
  EXPECT_EQ(kyShaderCachePass(), 0);  // nothing pending
}

TEST_F(ShaderCache, PassAnswersAndGuards) {
  const std::vector<uint8_t> vs = compile(kVs, "vs_3_0"), ps = compile(kPs, "ps_3_0");
  const Key k = keyFromWords(9, 0);
  KY_ARCHIVE* a = archive({{.name = nameOf(k) + ".VSH", .data = vs}, {.name = nameOf(k) + ".PSH", .data = ps}});
  EXPECT_EQ(kyShaderCachePass(), 0);  // no archive set yet
  EXPECT_EQ(kyShaderCacheRun(nullptr), -1);
  gPending = {k, keyFromWords(10, 0)};
  plDebugCaptureBegin();
  // Two keys are registered, answering 101 and then 102. Key 10 has no members in the archive but
  // is registered all the same, which removes it from the pending list.
  EXPECT_EQ(kyShaderCacheRun(a), 102);  // the shader system's last answer
  plDebugCaptureEnd();
  // A shader system that keeps a registered key pending stops the pass.
  gPending = {keyFromWords(11, 0)};
  gKeepPending = true;
  plDebugCaptureBegin();
  // The same key comes up again after being registered, and the pass gives up with -1 instead of
  // looping for ever. The count of 3 is the two earlier keys plus this one, registered once.
  EXPECT_EQ(kyShaderCacheRun(a), -1);
  plDebugCaptureEnd();
  EXPECT_EQ(gRegistered.size(), 3u);
  // With the hooks cleared there is nobody to ask for keys, so even a valid archive gives -1.
  kyShaderCacheHooksSet({});
  EXPECT_EQ(kyShaderCacheRun(a), -1);
}

}  // namespace
