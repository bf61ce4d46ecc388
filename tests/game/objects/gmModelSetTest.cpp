/*
 * Drives the model set table through its whole cycle: register a row for an archive, call
 * gmModelSetBuild until it returns 1, queue each model for release, then call gmModelSetRelease
 * until that returns 1. Building and releasing are spread over calls and frames, because the work
 * goes through render requests, so the tests poll both with until. The cases cover the flags a
 * model takes from its archive entry, stage and tag, the request budget, archives that cannot
 * build and growth of the table. A last test checks how loaded stage archives enter the resource
 * table.
 */
#include "framework/kyHeap_local.h"
#include "framework/kyRenderRequest.h"
#include "game/objects/gmStageRes.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"

namespace gmtest {
namespace {

constexpr int32_t kModelSlot = 1770;

class ModelSetTest : public StageDeviceTest {
 protected:
  // Fills two neighbouring slots, an empty archive in the second and the model archive in the
  // first, and returns the first. Another call places new data in the same slots, so a test that
  // needs two rows at once shares one archive between them.
  KY_ARCHIVE* archive(const std::vector<uint16_t>& flags, uint32_t tag = 0) {
    place(kModelSlot + 1, kybWrite({}));
    return static_cast<KY_ARCHIVE*>(place(kModelSlot, stageModelArchive(flags, tag)));
  }
  // Fills the pending requests up to n with requests of a kind nobody handles.
  static void pendingTo(uint32_t n) {
    while (kyRenderRequestsPending() < n) kyRenderRequest(17, nullptr, 0);
  }
};

// The two flag words are masked with the expected bits, so a case demands those bits but tolerates
// others. Bit 0x40000000 is the exception: it is compared both ways and may appear only for entry
// 0 with tag 15.
TEST_F(ModelSetTest, EntryFlagsGiveModelAndDrawFlags) {
  struct Case {
    int32_t stage;
    uint16_t entry;
    uint32_t tag;
    uint32_t modelFlags;  // expected in drawFlagsA (the build's model flags)
    uint32_t drawFlags;   // expected in drawFlagsB
  };
  const Case cases[] = {
      {4, 0x1, 0, 0, 0x8000024},          {28, 0x1, 0, 0, 0x4000010},
      {4, 0x4, 15, 0x20000000, 0},        {4, 0x0, 15, 0x40000000, 0},
      {4, 0x18, 0, 0, 0x4000024},         {4, 0x20, 0, 0x480, 0x8000024},
  };
  for (const Case& c : cases) {
    gmResStage = c.stage;
    GM_MODEL* m = gmModelSetRegister(0, archive({c.entry}, c.tag), nullptr, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    gmModelSetBuild();
    EXPECT_EQ(m->drawFlagsA & c.modelFlags, c.modelFlags) << c.entry;
    EXPECT_EQ(m->drawFlagsB & c.drawFlags, c.drawFlags) << c.entry;
    EXPECT_EQ(m->drawFlagsA & 0x40000000u, c.entry == 0 && c.tag == 15 ? 0x40000000u : 0u) << c.entry;
    // A first argument of 0 at registration leaves the low byte to the stage: 1 for stage 28, 3
    // for stage 4. The outline test passes 12 and reads 12 back.
    EXPECT_EQ(m->lightMask & 0xFFu, c.stage >= 28 ? 1u : 3u);
    ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
    // The model must be gone before the next case, whose archive call reuses the slots it was
    // built from.
    gmModelSetQueueRelease(m, 1);
    ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
  }
}

TEST_F(ModelSetTest, OutlineEntryAsksForTheSecondPass) {
  GM_MODEL* m = gmModelSetRegister(12, archive({0x2}), nullptr, 0, 0, nullptr);
  gmModelSetBuild();
  EXPECT_EQ(m->flags & kGmModelOutlinePass, kGmModelOutlinePass);
  EXPECT_EQ(m->lightMask & 0xFFu, 12u);
  ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
  EXPECT_NE(m->flags & kGmModelBuilt, 0u);
  gmModelSetQueueRelease(m, 1);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

TEST_F(ModelSetTest, RowsBuildLastToFirstWithinTheBudget) {
  renderThreadStop();  // counts the frames of the one-thread frame's requests
  GM_MODEL* first = gmModelSetRegister(0, archive({0, 0}), nullptr, 0, 0, nullptr);
  // Takes the archive from row 0, so both rows read the same data.
  GM_MODEL* second = gmModelSetRegister(0, gmModelSetRow(0)->modelArchive, nullptr, 0, 0, nullptr);
  // One request above the budget makes the build call return without starting either row, which is
  // why both next counters stay 0.
  pendingTo(kGmSetRequestBudget + 1);
  EXPECT_EQ(gmModelSetBuild(), 0);
  EXPECT_EQ(gmModelSetRow(0)->next, 0);
  EXPECT_EQ(gmModelSetRow(1)->next, 0);
  fullFrame();  // the queued requests run
  EXPECT_EQ(gmModelSetBuild(), 0);
  EXPECT_EQ(gmModelSetRow(1)->state, kGmSetBuilt);
  EXPECT_EQ(gmModelSetRow(0)->state, kGmSetBuilt);
  fullFrame();
  // Both rows are built: they pop in one call, and the next call finds none.
  EXPECT_EQ(gmModelSetBuild(), 0);
  EXPECT_EQ(gmModelSetRows(), 0);
  EXPECT_EQ(gmModelSetBuild(), 1);
  // The count passed here matches the two entries of the archive; the tests with one entry pass 1.
  gmModelSetQueueRelease(first, 2);
  gmModelSetQueueRelease(second, 2);
  EXPECT_EQ(gmModelSetRelease(), 0);
  EXPECT_EQ(gmModelSetRow(1)->state, kGmSetReleasing);
  EXPECT_EQ(gmModelSetRow(0)->state, kGmSetReleasing);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

// A failed build must not hold up whoever polls for completion. The row takes the same path as a
// good one, 0, then 0 while it pops, then 1, and only the clear kGmModelBuilt bit tells the
// difference.
TEST_F(ModelSetTest, AModelThatCannotBuildCountsAsFinished) {
  KybArchive a{.members = {{.name = "BAD.QZ", .data = {1, 2, 3, 4, 5, 6, 7, 8}}}};
  place(kModelSlot + 1, kybWrite({}));
  auto* bad = static_cast<KY_ARCHIVE*>(place(kModelSlot, kybWrite(a)));
  GM_MODEL* m = gmModelSetRegister(0, bad, nullptr, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(gmModelSetBuild(), 0);
  EXPECT_EQ(gmModelSetBuild(), 0);  // pops
  EXPECT_EQ(gmModelSetBuild(), 1);
  EXPECT_EQ(m->flags & kGmModelBuilt, 0u);
  gmModelSetQueueRelease(m, 1);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
  // A missing archive registers a row that builds nothing.
  EXPECT_EQ(gmModelSetRegister(0, nullptr, nullptr, 0, 0, nullptr), nullptr);
  // The null result above still left a row behind, so the build has to be polled once more to
  // empty the table.
  EXPECT_EQ(gmModelSetRows(), 1);
  EXPECT_TRUE(until([] { return gmModelSetBuild() == 1; }, 3));
}

// The pointers collected from the first registrations are used again after the 70th, so growing
// the table must not move the models already handed out.
TEST_F(ModelSetTest, MoreThan64RowsGetRoom) {
  KY_ARCHIVE* a = archive({0});
  std::vector<GM_MODEL*> sets;
  for (int i = 0; i < 70; ++i) sets.push_back(gmModelSetRegister(0, a, nullptr, 0, 0, nullptr));
  EXPECT_EQ(gmModelSetRows(), 70);
  ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
  for (GM_MODEL* m : sets) gmModelSetQueueRelease(m, 1);
  ASSERT_TRUE(until([] { return gmModelSetRelease() == 1; }));
}

TEST_F(ModelSetTest, LoadedArchivesAreBorrowedIntoTheTable) {
  GM_STAGE_ARCHIVES& st = gmStageArchives();
  // The table stores the pointers without copying the bytes. Both blocks are locals here, so the
  // loader's slots and the table's entries are cleared before the test returns.
  RegionBytes ring(kybWrite({})), enemy(kybWrite({}));
  st.slot[kGmResSlotRing] = {ring.data(), ring.size()};
  st.slot[1726] = {enemy.data(), enemy.size()};
  gmResRegisterLoaded();
  EXPECT_EQ(gmResSlot(kGmResSlotRing)->data, ring.data());
  EXPECT_EQ(gmResSlot(kGmResSlotRing)->refs, kGmResInArchive | 1);
  EXPECT_EQ(gmResSlot(1726)->size, enemy.size());
  EXPECT_EQ(gmResSlot(1727)->data, nullptr);
  // The table forgets a block the loader frees.
  st.slot[kGmResSlotRing] = {};
  st.slot[1726] = {};
  *gmResSlot(kGmResSlotRing) = GM_RES_SLOT{};
  *gmResSlot(1726) = GM_RES_SLOT{};
}

}  // namespace
}  // namespace gmtest
