// The switch pass on the recording device: nothing drawn and the target
// untouched at a blend of 0.5 or below; above it the target switch, the two
// strips of 52-byte vertices with their states, and depth back on.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyRenderImmediate.h"
#include "frontend/worldmap/dmMapSwitch.h"
#include "platform/plDeviceRecord.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmDeferred.h"

namespace {

class SwitchPass : public uitest::ResourceHarness {
 protected:
  void TearDown() override {
    pass.Release();
    framesUntil([&] { return pass.IsReleased(); });
    ResourceHarness::TearDown();
  }
  // One frame whose render pass runs the pass around an empty map draw; the
  // target current between Begin and End.
  KY_RENDER_TARGET* frameWithPass() {
    static KY_RENDER_TARGET* between;
    between = reinterpret_cast<KY_RENDER_TARGET*>(-1);
    struct Run {
      dmMapSwitchPass* pass;
      void operator()() {
        pass->Begin();
        between = kyRenderGetTarget();
        pass->End();
      }
    };
    plDeviceRecordClear(device);
    dmDeferredCallPushTask(0, Run{&pass});
    fullFrame();
    return between;
  }
  std::vector<const PlDrawRecord*> passDraws() {
    std::vector<const PlDrawRecord*> out;
    for (const PlDrawRecord& d : rec().draws)
      if (d.state.fvf == kDmBlurFvf) out.push_back(&d);
    return out;
  }
  dmMapSwitchPass pass;
};

TEST_F(SwitchPass, DrawsOnlyAboveHalfBlend) {
  ASSERT_EQ(pass.Create(), 1);
  ASSERT_GT(framesUntil([&] { return pass.IsReady(); }), 0);
  EXPECT_EQ(pass.Create(), 0);
  for (float blend : {0.0f, 0.5f}) {
    pass.blend = blend;
    EXPECT_EQ(frameWithPass(), nullptr) << blend;
    EXPECT_TRUE(passDraws().empty()) << blend;
  }
  pass.blend = 1.0f;
  EXPECT_EQ(frameWithPass(), pass.textures[0].Target());
  const std::vector<const PlDrawRecord*> draws = passDraws();
  ASSERT_EQ(draws.size(), 2u);
  for (const PlDrawRecord* d : draws) {
    EXPECT_EQ(d->primType, PL_PT_TRIANGLESTRIP);
    EXPECT_EQ(d->primCount, 2u);
    EXPECT_EQ(d->state.renderState[PL_RS_ALPHABLENDENABLE], 0u);
    EXPECT_EQ(d->state.renderState[PL_RS_ALPHATESTENABLE], 0u);
    EXPECT_EQ(d->state.renderState[PL_RS_ZENABLE], 0u);
    EXPECT_EQ(d->state.renderState[PL_RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d->state.renderState[PL_RS_CULLMODE], PL_CULL_NONE);
    EXPECT_EQ(d->state.samplerState[0][PL_SAMP_MINFILTER], PL_TEXF_LINEAR);
    EXPECT_EQ(d->state.samplerState[0][PL_SAMP_ADDRESSU], PL_TADDRESS_CLAMP);
    EXPECT_EQ(d->state.stageState[0][PL_TSS_COLOROP], PL_TOP_SELECTARG1);
    EXPECT_EQ(d->state.stageState[1][PL_TSS_COLOROP], PL_TOP_DISABLE);
  }
  // Depth on again after the pass, and the screen the target again.
  EXPECT_EQ(rec().state.renderState[PL_RS_ZENABLE], 1u);
  EXPECT_EQ(rec().state.renderState[PL_RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(kyRenderGetTarget(), nullptr);
}

TEST(SwitchPassVertices, HalfTexelsAndFilterOffsets) {
  DM_BLUR_VERTEX sets[2][4];
  dmMapSwitchVerticesFill(sets, 1280, 720);
  const float hu = 0.5f / 1280.0f, hv = 0.5f / 720.0f;
  EXPECT_FLOAT_EQ(sets[0][3].x, 1280.0f);
  EXPECT_FLOAT_EQ(sets[0][3].y, 720.0f);
  EXPECT_FLOAT_EQ(sets[0][0].tex[0][0], hu);
  EXPECT_FLOAT_EQ(sets[0][0].tex[0][1], hv);
  EXPECT_FLOAT_EQ(sets[0][0].tex[1][0] - hu, 1.5f / 640.0f);
  EXPECT_FLOAT_EQ(sets[0][0].tex[2][0] - hu, 3.5f / 640.0f);
  EXPECT_FLOAT_EQ(sets[0][0].tex[3][0] - hu, -5.0f / 640.0f);
  EXPECT_FLOAT_EQ(sets[1][0].tex[1][0] - hu, 1.5f / 320.0f);
  EXPECT_FLOAT_EQ(sets[1][0].tex[3][0] - hu, -5.0f / 320.0f);
  EXPECT_EQ(sizeof(sets[0][0]), 52u);
}

}  // namespace
