/*
 * Runs the shader include handler against a file in a temporary data folder: with no callback set,
 * with the loading callback set, then with a missing file and malformed requests. The handler goes
 * through whichever callback was set last, so the set calls decide what each open does.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/kyShaderInclude.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"

namespace fs = std::filesystem;

namespace {

TEST(ShaderInclude, OpenLoadsTheFileWholeAndCloseFreesIt) {
  ASSERT_TRUE(plRegionInit());
  char tmpl[] = "/tmp/kyIncludeTestXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path root = tmpl;
  plDataRootSet(root.c_str());
  std::ofstream(root / "common.h", std::ios::binary) << "float4 tint;\n";

  CKyDxInclude* inc = kyShaderIncludeHandler();
  const void* data = reinterpret_cast<const void*>(0x1);
  uint32_t bytes = 7;
  // Without a callback both calls succeed and give nothing.
  kyShaderIncludeCallbackSet(nullptr);
  EXPECT_EQ(inc->open(PL_INCLUDE_LOCAL, "common.h", nullptr, &data, &bytes), kPlOk);
  // Still the starting value: an open without a callback succeeds but leaves the byte count alone.
  EXPECT_EQ(bytes, 7u);

  kyShaderIncludeCallbackSet(kyShaderIncludeOpen);
  ASSERT_EQ(inc->open(PL_INCLUDE_LOCAL, "common.h", nullptr, &data, &bytes), kPlOk);
  // Twelve characters and the newline; no terminator is counted.
  ASSERT_EQ(bytes, 13u);
  EXPECT_EQ(std::memcmp(data, "float4 tint;\n", 13), 0);
  EXPECT_EQ(inc->close(data), kPlOk);

  plDebugCaptureBegin();
  EXPECT_EQ(inc->open(PL_INCLUDE_SYSTEM, "missing.h", nullptr, &data, &bytes), kPlErrFail);
  plDebugCaptureEnd();
  KY_SHADER_INCLUDE_ARGS args{};
  EXPECT_EQ(kyShaderIncludeOpen(2, 5, &args), kPlErrFail);  // unknown request
  EXPECT_EQ(kyShaderIncludeOpen(0, 1, &args), kPlErrFail);  // open with the wrong argument count

  // The callback and data root are global, so both are cleared for later tests.
  kyShaderIncludeCallbackSet(nullptr);
  plDataRootSet(nullptr);
  fs::remove_all(root);
}

}  // namespace
