/*
 * Checks light commands from being filled in to their effect on the light slots. A command is
 * built for a parallel light, then either applied at once or queued for the render pass. The
 * queued path needs an order: apply, end the game frame, then run the DRAW tasks or execute the
 * command's key. Results are read back from the slots, which outlive a single command and so are
 * reset before each test.
 */
#include <gtest/gtest.h>

#include "graphics/qxLight.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmLightCmd.h"

namespace {

const float kColor[3] = {0.5f, 0.25f, 1.0f};
const float kDirection[3] = {0.0f, -1.0f, 0.0f};

class LightCmd : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    qxLightsReset();
  }
  // Uses EXPECT because an ASSERT cannot be used in a function that returns a value.
  static dmLightCmd parallel(int slot) {
    dmLightCmd c;
    EXPECT_EQ(dmLightCmdSetParallel(&c, slot, kColor, 2.0f, kDirection), 1);
    return c;
  }
};

TEST_F(LightCmd, SetParallelFillsTheCommandAndRefusesSlotsOutsideEight) {
  dmLightCmd c = parallel(3);
  EXPECT_EQ(c.slot, 3);
  EXPECT_EQ(c.kind, kDmLightParallel);
  EXPECT_EQ(c.flags, kDmLightCmdOn | kDmLightCmdBuilt | kDmLightCmdReady);
  EXPECT_EQ(c.intensity, 2.0f);
  EXPECT_EQ(c.direction[1], -1.0f);

  for (int bad : {8, 100, -1}) {
    dmLightCmd d = c;
    // The refused call passes intensity 9, so the 2 read back shows that nothing was written.
    EXPECT_EQ(dmLightCmdSetParallel(&d, bad, kColor, 9.0f, kDirection), 0) << bad;
    EXPECT_EQ(d.slot, 3);  // unchanged
    EXPECT_EQ(d.intensity, 2.0f);
  }
  dmLightCmdClearBits(&c);
  EXPECT_EQ(c.flags, kDmLightCmdOn);
}

TEST_F(LightCmd, ApplyNowByKind) {
  // Each row starts from slot 2 switched on.
  struct Row {
    int32_t kind;
    uint32_t flags;
    int32_t enabledAfter;
  };
  const Row rows[] = {
      {kDmLightParallel, kDmLightCmdOn, 1},
      {kDmLightOff, kDmLightCmdOn, 0},  // kind 7 switches off even with bit 4
      {12, kDmLightCmdOn, 0},
      {kDmLightParallel, 0, 0},  // bit 4 clear: off
      {4, kDmLightCmdOn, 1},     // kinds 2 to 6 leave the slot alone
  };
  for (const Row& r : rows) {
    // Without this, the kind 4 row would find the slot still off from the row before it.
    qxLightEnable(2, 1);
    dmLightCmd c = parallel(2);
    c.kind = r.kind;
    // Replaces the built and ready bits as well, so each row runs with bit 4 alone or with no
    // bits.
    c.flags = r.flags;
    dmLightCmdApplyNow(&c);
    EXPECT_EQ(qxLightSlot(2)->enabled, r.enabledAfter) << "kind " << r.kind << " flags " << r.flags;
  }

  dmLightCmd p = parallel(2);
  dmLightCmdApplyNow(&p);
  const QX_LIGHT_SLOT* s = qxLightSlot(2);
  EXPECT_EQ(s->kind, QX_LIGHT_PARALLEL);
  EXPECT_EQ(s->color.r, 0.5f);
  EXPECT_EQ(s->color.a, 1.0f);
  EXPECT_EQ(s->intensity, 2.0f);

  dmLightCmd ambient = parallel(2);
  ambient.kind = kDmLightAmbient;
  dmLightCmdApplyNow(&ambient);
  // Ambient colour lands in the one global ambient light, not in slot 2.
  EXPECT_EQ(qxGetAmbientLight()->g, 0.25f);

  dmLightCmd outside = parallel(2);
  outside.slot = 8;
  dmLightCmdApplyNow(&outside);  // refused, no crash
}

TEST_F(LightCmd, ApplyQueuesACopyAsATaskOrUnderItsKey) {
  dmLightCmd task = parallel(1);
  task.priority = 0x20;
  dmLightCmdApply(&task);
  dmLightCmd cmd = parallel(5);
  cmd.flags |= kDmLightCmdAsCommand;
  cmd.key = 0x40;
  dmLightCmdApply(&cmd);
  // Changed before the frame ends, so a queued pointer instead of a copy would light slot 6.
  task.slot = 6;  // too late: the copy was taken
  gameFrame();

  renderPass();  // DRAW tasks only
  EXPECT_EQ(qxLightSlot(1)->enabled, 1);
  EXPECT_EQ(qxLightSlot(6)->enabled, 0);
  EXPECT_EQ(qxLightSlot(5)->enabled, 0);
  // Slot 5 stays off until its own key, 0x40, is executed.
  kyDrawExecute(0x40, 0, 0);
  EXPECT_EQ(qxLightSlot(5)->enabled, 1);
}

TEST_F(LightCmd, ApplyDoesNothingWhenSkippedOrNotReady) {
  dmLightCmd skipped = parallel(1);
  skipped.flags |= kDmLightCmdSkip;
  dmLightCmd cleared = parallel(2);
  // Leaves the on bit set, so being switched on is not enough to get queued.
  dmLightCmdClearBits(&cleared);
  dmLightCmdApply(&skipped);
  dmLightCmdApply(&cleared);
  EXPECT_EQ(kyDrawRingState().commandCount, 0u);
}

}  // namespace
