#include <cstring>
#include <string>

#include "qxShaderTestSupport.h"

namespace {

ShaderKey tableKeyOf(uint64_t lo, uint64_t hi = 0) { return ShaderKey{{lo, hi}}; }

// A state whose key is distinct for each n (only in-range fields are used).
QX_SHADER_STATE stateOf(int n) {
  QX_SHADER_STATE s;
  qxShaderStateInit(&s);
  s.USER_PROFILE_DRAWOBJ = n & 0xFF;
  s.USER_PROFILE = (n >> 8) & 0x3F;
  return s;
}
ShaderKey keyOfState(const QX_SHADER_STATE& s) {
  ShaderKey k;
  qxShaderKeyPack(&k, &s);
  return k;
}

void expectSortedInvariant() {
  uint32_t built = qxShaderBuiltCount();
  for (uint32_t i = 0; i < built; ++i) {
    EXPECT_EQ(*qxShaderSortedKey(i), qxShaderEntry(i)->key) << i;
    if (i > 0) {
      EXPECT_LT(qxShaderKeyCompare(*qxShaderSortedKey(i - 1), *qxShaderSortedKey(i)), 0) << i;
    }
  }
}

const QX_SHADER_PAIR kNoShaders = {0, nullptr, nullptr, nullptr, nullptr};

}  // namespace

TEST_F(QxShaderTest, InitRequestsTheStandardSetAsPendingInOrder) {
  EXPECT_EQ(qxShaderTotalCount(), 30u);
  EXPECT_EQ(qxShaderBuiltCount(), 0u);
  for (int i = 0; i < kQxShaderStandardCount; ++i) EXPECT_EQ(qxShaderEntry(i)->key, qxShaderStandardKey(i)) << i;
  QX_SHADER_STATE s, first;
  EXPECT_EQ(qxShaderNextPending(&s), 30);
  qxShaderStandardState(0, &first);
  EXPECT_EQ(std::memcmp(&s, &first, sizeof s), 0);
  EXPECT_EQ(*qxShaderFallbackKey(), tableKeyOf(0));
  // A request for a key already pending or built gives its index back.
  EXPECT_EQ(qxShaderRequest(qxShaderStandardKey(7)), 7);
  // Too small for the standard set: the last request fails.
  EXPECT_EQ(init(qxStartupShaderConfig(), 29), -1);
  EXPECT_EQ(qxShaderTotalCount(), 29u);
}

// 2048 entries fit; the next request fails and drops nothing.
TEST_F(QxShaderTest, CapacityOf2048) {
  ASSERT_EQ(init(qxStartupShaderConfig(), 2048), 29);
  int last = -1;
  for (int n = 1; qxShaderTotalCount() < 2048; ++n) last = qxShaderRequest(keyOfState(stateOf(n)));
  EXPECT_EQ(last, 2047);
  EXPECT_EQ(qxShaderRequest(keyOfState(stateOf(5000))), -1);
  EXPECT_EQ(qxShaderTotalCount(), 2048u);
  EXPECT_EQ(qxShaderRequest(qxShaderEntry(2047)->key), 2047);
  // Registering an unknown key into the full table is refused too.
  QX_SHADER_STATE s = stateOf(5000);
  EXPECT_EQ(qxShaderRegister(&kNoShaders, &s), -1);
  // Building everything keeps the sorted part whole.
  QX_SHADER_STATE p;
  while (qxShaderNextPending(&p) > 0) ASSERT_GE(qxShaderRegister(&kNoShaders, &p), 0);
  EXPECT_EQ(qxShaderBuiltCount(), 2048u);
  expectSortedInvariant();
  for (uint32_t i = 0; i < 2048; i += 97) EXPECT_EQ(qxShaderFind(*qxShaderSortedKey(i)), qxShaderEntry(i));
}

// Registering a pending entry that is not the first moves the first pending
// entry into its slot; the rest of the pending order stays. The built part
// stays sorted, and a built entry registered again keeps its place.
TEST_F(QxShaderTest, RegistrationMovesAndSorts) {
  std::vector<ShaderKey> pending;
  for (uint32_t i = 0; i < qxShaderTotalCount(); ++i) pending.push_back(qxShaderEntry(i)->key);

  QX_SHADER_STATE s;
  qxShaderStandardState(5, &s);
  EXPECT_EQ(qxShaderRegister(&kNoShaders, &s), 0);
  ASSERT_EQ(qxShaderBuiltCount(), 1u);
  EXPECT_EQ(qxShaderEntry(0)->key, pending[5]);
  // Slot 5 now holds what was first pending; the others are where they were.
  EXPECT_EQ(qxShaderEntry(5)->key, pending[0]);
  for (int i = 1; i < 30; ++i) {
    if (i != 5) {
      EXPECT_EQ(qxShaderEntry(i)->key, pending[i]) << i;
    }
  }
  // The first pending entry registered: nothing moves in the pending part.
  qxShaderStandardState(1, &s);
  qxShaderRegister(&kNoShaders, &s);
  for (int i = 2; i < 30; ++i) {
    if (i != 5) {
      EXPECT_EQ(qxShaderEntry(i)->key, pending[i]) << i;
    }
  }

  // Register the rest in reverse request order; the key array follows.
  QX_SHADER_STATE p;
  while (qxShaderNextPending(&p) > 0) qxShaderRegister(&kNoShaders, &p);
  EXPECT_EQ(qxShaderBuiltCount(), 30u);
  EXPECT_EQ(qxShaderTotalCount(), 30u);
  expectSortedInvariant();

  // An unknown key is requested and built at once.
  QX_SHADER_STATE extra = stateOf(77);
  int at = qxShaderRegister(&kNoShaders, &extra);
  ASSERT_GE(at, 0);
  EXPECT_EQ(qxShaderBuiltCount(), 31u);
  EXPECT_EQ(qxShaderEntry(at)->key, keyOfState(extra));
  expectSortedInvariant();

  // A built entry with shaders registered again gives back the old pair.
  // Everything standard is built, so resetting the pending part adds nothing.
  EXPECT_GE(qxShaderResetPending(), 0);
  EXPECT_EQ(qxShaderTotalCount(), 31u);
  std::string vs = qxShaderSource("uniform float4x4 u_ModelViewMatrix;", {"u_ModelViewMatrix"});
  std::string ps = qxShaderSource("", {});
  qxShaderRequest(keyOfState(stateOf(78)));
  ASSERT_EQ(qxShaderCompilePending(vs.c_str(), vs.size(), ps.c_str(), ps.size()), 0);
  uint32_t shaders = plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER);
  QX_SHADER_STATE again = stateOf(78);
  int place = static_cast<int>(qxShaderFind(keyOfState(again)) - qxShaderEntry(0));
  EXPECT_EQ(qxShaderRegister(&kNoShaders, &again), place);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), shaders - 1);
  EXPECT_EQ(qxShaderEntry(place)->vertexShader, nullptr);
  EXPECT_EQ(qxShaderEntry(place)->vs.modelViewMatrix, nullptr);
}

TEST_F(QxShaderTest, FindSearchesOnlyTheBuiltPart) {
  QX_SHADER_STATE s;
  qxShaderStandardState(3, &s);
  EXPECT_EQ(qxShaderFind(qxShaderStandardKey(3)), nullptr);  // pending
  qxShaderRegister(&kNoShaders, &s);
  // One built entry: only it is compared.
  EXPECT_EQ(qxShaderFind(qxShaderStandardKey(3)), qxShaderEntry(0));
  EXPECT_EQ(qxShaderFind(qxShaderStandardKey(4)), nullptr);
  // Nothing built: a pending entry 0 is never found.
  init(qxStartupShaderConfig(), 64);
  EXPECT_EQ(qxShaderFind(qxShaderStandardKey(0)), nullptr);
}

// Compiling builds every pending permutation with the library's profiles,
// the macros and entry "main"; each pair is kept with its tables.
TEST_F(QxShaderTest, CompilePendingBuildsEverything) {
  ASSERT_EQ(compileAll(), 0);
  EXPECT_EQ(qxShaderBuiltCount(), 30u);
  EXPECT_EQ(qxShaderTotalCount(), 30u);
  expectSortedInvariant();
  const auto& compiles = plHeadlessCompiles();
  ASSERT_EQ(compiles.size(), 60u);
  EXPECT_EQ(compiles[0].profile, "vs_3_0");
  EXPECT_EQ(compiles[1].profile, "ps_3_0");
  EXPECT_EQ(compiles[0].entry, "main");
  EXPECT_EQ(compiles[0].macros.rfind("QXD_PROF_NORMALIZE_VTX_NORMAL=1;QXD_PROF_RESCALE_NORMAL=0;", 0), 0u);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), 30u);
  for (uint32_t i = 0; i < 30; ++i) {
    const QX_SHADER_ENTRY* e = qxShaderEntry(i);
    EXPECT_EQ(e->built, 1);
    EXPECT_NE(e->vertexShader, nullptr);
    EXPECT_NE(e->pixelTable, nullptr);
  }
  // A device reset drops everything; the standard set is pending again.
  qxShaderReleaseAll();
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), 0u);
  EXPECT_EQ(qxShaderResetPending(), 29);
  EXPECT_EQ(qxShaderTotalCount(), 30u);
  EXPECT_EQ(qxShaderBuiltCount(), 0u);
}

// Each failure stops at its permutation, which stays pending; nothing of the
// half-built pair survives; the error text reaches the callback.
TEST_F(QxShaderTest, CompileErrorsMinusOneToMinusFour) {
  static std::vector<std::pair<int, std::string>> errors;
  errors.clear();
  qxShaderSetErrorCallback([](int stage, const char* text, size_t) { errors.emplace_back(stage, text); });
  struct Case {
    PlFailPoint point;
    uint32_t after;
    int result;
  };
  const Case cases[] = {
      {PL_FAIL_COMPILE, 2, -1},               // the second permutation's vertex compile
      {PL_FAIL_CREATE_VERTEX_SHADER, 0, -2},
      {PL_FAIL_COMPILE, 1, -3},               // the pixel compile
      {PL_FAIL_CREATE_PIXEL_SHADER, 0, -4},
  };
  for (const Case& c : cases) {
    init(qxStartupShaderConfig(), 64);
    plHeadlessSetCompileError("error: stand-in failure\n");
    plHeadlessFailNext(c.point, 1, c.after);
    EXPECT_EQ(compileAll(), c.result) << c.result;
    uint32_t built = qxShaderBuiltCount();
    EXPECT_EQ(built, c.result == -1 ? 1u : 0u) << c.result;
    EXPECT_EQ(qxShaderTotalCount(), 30u);
    EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXSHADER), built) << c.result;
    EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_PIXELSHADER), built) << c.result;
    plHeadlessClearFailures();
  }
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], std::make_pair(0, std::string("error: stand-in failure\n")));
  EXPECT_EQ(errors[1].first, 1);
  // After the failure, compiling again finishes the table.
  EXPECT_EQ(compileAll(), 0);
  EXPECT_EQ(qxShaderBuiltCount(), 30u);
}

// A pair registered without shaders is built but binds none and sends nothing.
TEST_F(QxShaderTest, PermutationWithoutShaders) {
  QX_SHADER_STATE s;
  qxShaderStandardState(0, &s);
  plDeviceSetVertexShader(device, nullptr);
  int at = qxShaderRegister(&kNoShaders, &s);
  const QX_SHADER_ENTRY* e = qxShaderEntry(at);
  EXPECT_EQ(e->built, 0);
  EXPECT_EQ(qxShaderNextPending(&s), 29);  // it is no longer pending
  QX_PRIM_MATERIAL m = {{1, 1, 1, 1}, {0, 0, 0}, 0};
  EXPECT_EQ(qxShaderSelectPrim(0, 0, 0, 0, 0, &m), e);
  EXPECT_EQ(mirror().vertexShader.handle, 0u);
  EXPECT_EQ(mirror().pixelShader.handle, 0u);
  Registers r = drawAndRead();
  EXPECT_TRUE(r.vs.empty());
  EXPECT_TRUE(r.ps.empty());
}

// Build hook: request and compile in one.
TEST_F(QxShaderTest, BuildDefaultRequestsThenCompiles) {
  std::string vs = qxShaderSource("", {}), ps = qxShaderSource("", {});
  ShaderKey k = keyOfState(stateOf(9));
  EXPECT_EQ(qxShaderBuildDefault(k, vs.c_str(), vs.size(), ps.c_str(), ps.size()), 0);
  EXPECT_EQ(qxShaderBuiltCount(), 31u);
  ASSERT_NE(qxShaderFind(k), nullptr);
  EXPECT_EQ(qxShaderFind(k)->built, 1);
}
