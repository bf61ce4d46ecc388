/*
 * Checks the link between the framework's shader cache and the graphics library's permutation
 * table, using an archive built in memory. The fixture brings up heap, display device, graphics
 * library and table in that order, then installs the hooks through which a cache pass reaches the
 * table. The test runs the cache over the archive once directly and once as a pass during play,
 * and reads the results back by key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyShaderCache.h"
#include "graphics/qxShaderCacheLink.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxShaderTable.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plRegion.h"
#include "qxShaderTestSupport.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// The bytes are copied out because the compiler's buffer is released before returning.
std::vector<uint8_t> compile(const std::string& source, const char* profile) {
  PlBuffer* code = nullptr;
  PlBuffer* errors = nullptr;
  PlResult r = plShaderCompile(source.c_str(), source.size(), nullptr, nullptr, "main", profile, 0, &code, &errors,
                               nullptr);
  if (errors) plBufferRelease(errors);
  EXPECT_EQ(r, kPlOk);
  auto* p = static_cast<const uint8_t*>(plBufferPointer(code));
  std::vector<uint8_t> bytes(p, p + plBufferSize(code));
  plBufferRelease(code);
  return bytes;
}

// The name is made from the key's bytes as they lie in memory; the extra array element holds the
// terminator.
std::string memberName(const ShaderKey& k) {
  char name[kKyShaderKeyNameDigits + 1];
  kyShaderKeyName(reinterpret_cast<const uint8_t*>(&k), name);
  return name;
}

// The framework's display device with the graphics library and a permutation
// table on it, as start-up leaves them.
class ShaderCacheLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(1 << 24), 1);
    plHeadlessConfigReset();
    kyRenderTargetRegistryClear();
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    ASSERT_EQ(qxInit(kyDevice(), &kyPresentParams(), 4, 4), 0);
    QX_SHADER_CONFIG config = qxStartupShaderConfig();
    // The size is in bytes, so dividing by 8 and adding 1 rounds up to whole 64-bit words.
    buffer_.assign(qxShaderCacheSize(64) / 8 + 1, 0);
    ASSERT_EQ(qxShaderInit(&config, buffer_.data(), 64), 29);
    qxShaderCacheLinkInstall();
  }
  // The hooks go first, so no cache pass can reach the table while it is being taken down.
  void TearDown() override {
    kyShaderCacheHooksSet({});
    qxShaderReleaseAll();
    // Detach the table from this fixture's buffer, which dies with it.
    const QX_SHADER_CONFIG config = qxStartupShaderConfig();
    qxShaderInit(&config, nullptr, 0);
    qxReleaseDeviceObjects();
    // The display's shutdown output is captured because a leaked device object shows up there only
    // as text.
    plDebugCaptureBegin();
    kyDisplayTerm();
    std::string out = plDebugCaptureEnd();
    EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
    kyRenderTargetRegistryClear();
    kyHeapTerm();
    plHeadlessConfigReset();
    plClockSetManual(false);
  }

  std::vector<uint64_t> buffer_;
};

TEST_F(ShaderCacheLink, PrecompiledPairsEnterThePermutationTable) {
  const std::vector<uint8_t> vs = compile(qxShaderSource(kQxVertexUniforms, kQxVertexUsed), "vs_3_0");
  const std::vector<uint8_t> ps = compile(qxShaderSource(kQxPixelUniforms, kQxPixelUsed), "ps_3_0");
  // The first standard permutation has both programs, the second only its
  // vertex program; a permutation requested later has both.
  const ShaderKey first = qxShaderStandardKey(0), second = qxShaderStandardKey(1);
  QX_SHADER_STATE later;
  qxShaderStandardState(24, &later);
  // Standard states leave this field at 0, so 9 gives a key that none of the 30 has.
  later.USER_PROFILE_DRAWOBJ = 9;
  const ShaderKey laterKey = qxShaderKeyPack(nullptr, &later);
  RegionBytes block(kybWrite({.members = {
                                  {.name = memberName(first) + ".VSH", .data = vs},
                                  {.name = memberName(first) + ".PSH", .data = ps},
                                  {.name = memberName(second) + ".VSH", .data = vs},
                                  {.name = memberName(laterKey) + ".VSH", .data = vs},
                                  {.name = memberName(laterKey) + ".PSH", .data = ps},
                              }}));
  auto* archive = block.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(archive, block.size()), 1);

  plDebugCaptureBegin();
  int answer = kyShaderCacheRun(archive);
  plDebugCaptureEnd();
  EXPECT_GE(answer, 0);  // the index the last permutation was sorted to
  // The second permutation is counted here although its built flag is 0, and the pair for laterKey
  // adds no entry because nothing has requested that key yet.
  EXPECT_EQ(qxShaderBuiltCount(), 30u);
  EXPECT_EQ(qxShaderTotalCount(), 30u);
  QX_SHADER_ENTRY* e = qxShaderFind(first);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->built, 1);
  EXPECT_NE(e->vertexShader, nullptr);
  EXPECT_NE(e->pixelShader, nullptr);
  EXPECT_NE(e->vs.modelViewMatrix, nullptr);  // handles looked up for the rigid state
  e = qxShaderFind(second);
  ASSERT_NE(e, nullptr);
  // With the pixel program missing, the vertex program that was found is not kept either.
  EXPECT_EQ(e->built, 0);
  EXPECT_EQ(e->vertexShader, nullptr);
  EXPECT_EQ(e->vs.modelViewMatrix, nullptr);

  // A permutation requested during play is loaded by the next pass.
  EXPECT_EQ(qxShaderRequestState(&later), 30);
  kyShaderArchiveSet(archive);
  kyShaderCachePass();
  // The archive lives in this test's block, which is gone before TearDown runs, so the framework
  // must not keep the pointer.
  kyShaderArchiveSet(nullptr);
  // Looked up afresh because sorting can move entries.
  e = qxShaderFind(laterKey);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->built, 1);
  EXPECT_EQ(qxShaderBuiltCount(), 31u);
}

}  // namespace
