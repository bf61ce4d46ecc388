// The particle kinds inside the effect system: a top-level billboard that
// follows the instance and the death follow-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRand.h"
#include "framework/kyRenderState.h"
#include "platform/plRegion.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

std::vector<KY_PRIM_BATCH> gSystemBatches;

// Installs the real particle kinds, an identity view and an eye at z 10, so billboards face along
// the axes and expected corners can be worked out by hand. Draw memory is set up before the ring
// is reset.
class EffectParticleSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x4000, 0x40000, 0x10000), 1);
    kyDrawRingReset();
    kyEffectParticleKindsInstall();
    kyEffectInit();
    kySrand(1);
    gSystemBatches.clear();
    // The copy is shallow: vertices stays the batch's own pointer, so a test must read it before
    // TearDown ends draw memory.
    kyDrawExecutorSet(KY_EXEC_PRIM_3D, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) {
      gSystemBatches.push_back(*static_cast<const KY_PRIM_BATCH*>(c->data));
    });
    KY_MATRIX view{};
    view.m[0] = view.m[5] = view.m[10] = view.m[15] = 1.0f;
    kyEffectSetView(&view);
    const float eye[4] = {0.0f, 0.0f, 10.0f, 1.0f};
    kyEffectSetEye(eye);
  }
  void TearDown() override {
    kyDrawExecutorSet(KY_EXEC_PRIM_3D, nullptr);
    kyDrawMemTerm();
    kyMatrixStacksTerm();
  }
  // Builds the block, relocates it in place and returns a view into it. The blocks member keeps
  // ownership, so the pointer holds until the fixture is destroyed.
  const KY_EFFECT_DATA* load(const std::vector<KyeNode>& roots) {
    blocks.push_back(std::make_unique<RegionBytes>(kyeWrite(roots)));
    EXPECT_EQ(kyDataRelocate(blocks.back()->data(), blocks.back()->size()), 1);
    return blocks.back()->as<KY_EFFECT_DATA>();
  }
  std::vector<std::unique_ptr<RegionBytes>> blocks;
};

TEST_F(EffectParticleSystem, ATopLevelBillboardFollowsTheInstance) {
  KY_EFFECT* e = kyEffectCreate(load({kyeBillboardGroup(-1.0f)}), 0, 0);
  ASSERT_NE(e, nullptr);
  kyEffectSetPosition(e, 5.0f, 6.0f, 7.0f, 1.0f);
  kyEffectUpdate(e);
  kyEffectDraw(e, nullptr, 0x1000000);
  // The list has to be swapped and acquired before execution; only then does the capturing
  // executor see the batch.
  kyDrawListSwap();
  ASSERT_GE(kyDrawListAcquire(), 0);
  kyDrawExecute(0x1000000, 0, 0);
  ASSERT_EQ(gSystemBatches.size(), 1u);
  EXPECT_EQ(gSystemBatches[0].count, 6);
  EXPECT_EQ(gSystemBatches[0].kind, 2);
  EXPECT_EQ(gSystemBatches[0].texIndex, -1);
  const auto* v = static_cast<const float*>(gSystemBatches[0].vertices);
  EXPECT_FLOAT_EQ(v[0], 3.0f);  // TL = c − X + Y
  EXPECT_FLOAT_EQ(v[1], 9.0f);
  EXPECT_FLOAT_EQ(v[2], 7.0f);
  // Plain quads sort by the distance from the centre to the eye.
  EXPECT_FLOAT_EQ(gSystemBatches[0].depth, std::sqrt(25.0f + 36.0f + 9.0f));
}

TEST_F(EffectParticleSystem, ADyingParticleFeedsItsFollowUpGroup) {
  // The root lives two frames; its child has a negative life, so the follow-up particle is still
  // there to inspect.
  KyeNode root = kyeBillboardGroup(2.0f);
  root.child(kyeBillboardGroup(-1.0f));
  KY_EFFECT* e = kyEffectCreate(load({root}), 0, 0);
  ASSERT_NE(e, nullptr);
  kyEffectSetPosition(e, 1.0f, 0.0f, 0.0f, 1.0f);
  kyEffectUpdate(e);
  kyEffectUpdate(e);  // the root particle dies in its second step
  KY_EFFECT_EMITTER* followUp = e->firstLink->record;  // linked before its feeder
  ASSERT_EQ(followUp->liveCount + followUp->pendingCount, 1);
  EXPECT_TRUE(followUp->flags & KY_EMITTER_TOP);
  // A newborn particle may sit in either list, so the pending one is used when nothing is live
  // yet.
  KY_EFFECT_PARTICLE* p = followUp->live.headNext;
  if (followUp->liveCount == 0) p = followUp->pending.headNext;
  // The follow-up is born where the root died, at the instance's x of 1.
  EXPECT_FLOAT_EQ(p->pos[0], 1.0f);
}

}  // namespace
