// Executor -15 on the recording device: a streak block drawn from the frame
// copy on stage 0 with the two built-in shaders.
#include <gtest/gtest.h>

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "graphics/qxStreakDraw.h"
#include "tests/graphics/qxTestDevice.h"

namespace {

// Draws a four-vertex strip and a three-vertex list through one reused command, then checks the
// primitive, shaders, blend, depth and sampler state recorded for each. The shaders outlive a
// single draw, so the fixture releases them itself, and the test ends by releasing them midway and
// drawing once more.
class QxStreak : public QxDeviceTest {
 protected:
  void TearDown() override {
    // Must come before the base teardown, which releases the device these shaders were made on.
    qxStreakShadersRelease();
    QxDeviceTest::TearDown();
  }
  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }
};

TEST_F(QxStreak, StripAndListWithTheirBlendAndDepthModes) {
  // The corners span 1280 by 720, the fixture's back buffer size, shifted by -0.5 in x and -1 in
  // y.
  KY_SCREEN_VERTEX v[4] = {{-0.5f, -1.0f, 0, 1, 0xFFFFFFFFu, 0, 0},
                           {1279.5f, -1.0f, 0, 1, 0xFFFFFFFFu, 1, 0},
                           {-0.5f, 719.0f, 0, 1, 0xFFFFFFFFu, 0, 1},
                           {1279.5f, 719.0f, 0, 1, 0xFFFFFFFFu, 1, 1}};
  KY_MATRIX m{};
  KY_STREAK_BLOCK quad{&m, 4, v, 1, 1, 1, 1, 0, 0};
  KY_DRAW_CMD cmd{};
  cmd.data = &quad;
  qxStreakDraw(&cmd, 0, 0);
  // Same vertex array, but a count of 3 takes only its first three corners.
  KY_STREAK_BLOCK list{&m, 3, v, 0, 0, 1, 0, 1, 0};
  cmd.data = &list;
  qxStreakDraw(&cmd, 0, 0);
  ASSERT_EQ(draws().size(), 2u);

  const PlDrawRecord& a = draws()[0];
  EXPECT_EQ(a.primType, PL_PT_TRIANGLESTRIP);
  // A strip of n vertices gives n - 2 triangles, so 4 give 2; the list below gives 3 / 3 = 1.
  EXPECT_EQ(a.primCount, 2u);
  EXPECT_EQ(a.state.fvf, uint32_t{PL_FVF_XYZRHW | PL_FVF_DIFFUSE | PL_FVF_TEX1});
  EXPECT_TRUE(a.state.vertexShader.vertex);
  EXPECT_EQ(a.state.vertexShader.profile, "vs_3_0");
  EXPECT_EQ(a.state.pixelShader.profile, "ps_3_0");
  // ZERO with SRCCOLOR multiplies what is already in the target by the source colour and adds
  // nothing.
  EXPECT_EQ(a.state.renderState[PL_RS_SRCBLEND], uint32_t{PL_BLEND_ZERO});
  EXPECT_EQ(a.state.renderState[PL_RS_DESTBLEND], uint32_t{PL_BLEND_SRCCOLOR});
  EXPECT_EQ(a.state.renderState[PL_RS_ZENABLE], 0u);
  EXPECT_EQ(a.state.renderState[PL_RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(a.state.samplerState[0][PL_SAMP_ADDRESSU], uint32_t{PL_TADDRESS_CLAMP});
  EXPECT_EQ(a.state.samplerState[0][PL_SAMP_MINFILTER], uint32_t{PL_TEXF_LINEAR});
  EXPECT_EQ(a.state.stageState[0][PL_TSS_COLORARG1], uint32_t{PL_TA_TEXTURE});
  ASSERT_EQ(a.vertices.size(), 4u);
  EXPECT_EQ(a.vertices[3].texCoord[0][0], 1.0f);

  const PlDrawRecord& b = draws()[1];
  EXPECT_EQ(b.primType, PL_PT_TRIANGLELIST);
  EXPECT_EQ(b.primCount, 1u);
  EXPECT_EQ(b.state.renderState[PL_RS_SRCBLEND], uint32_t{PL_BLEND_SRCALPHA});
  // The strip was drawn with depth test and writes at 0, so 1 here shows its settings do not carry
  // over.
  EXPECT_EQ(b.state.renderState[PL_RS_ZENABLE], 1u);
  EXPECT_EQ(b.state.renderState[PL_RS_ZFUNC], uint32_t{PL_CMP_LESSEQUAL});
  EXPECT_EQ(b.state.renderState[PL_RS_ZWRITEENABLE], 1u);
  // The shaders are made once and kept.
  EXPECT_EQ(a.state.pixelShader.handle, b.state.pixelShader.handle);

  // Released with the device's objects (a reset, the display's end): the
  // next draw makes them again.
  qxStreakShadersRelease();
  cmd.data = &quad;
  qxStreakDraw(&cmd, 0, 0);
  ASSERT_EQ(draws().size(), 3u);
  // Indexed afresh because the third draw may have reallocated the record's vector, leaving a and
  // b dangling.
  EXPECT_TRUE(draws()[2].state.vertexShader.vertex);
  EXPECT_EQ(draws()[2].state.vertexShader.profile, "vs_3_0");
  EXPECT_EQ(draws()[2].state.pixelShader.profile, "ps_3_0");
}

}  // namespace
