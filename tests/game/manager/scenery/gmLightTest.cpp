/*
 * Drives the stage light code through its global state and checks the live slots in gmDrawState,
 * the raw words of gmLightTable, the copy area and the default record after each call. Lights
 * arrive either from an archive entry picked by gmStageNo or from a built-in set-up that depends
 * on stage and zone. The fixture puts the shared globals into a known state before each test, so a
 * test sets its stage, archive or flags first and calls the init afterwards. The last test adds a
 * second thread to show that writers wait for the lighting section.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyArchive.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plCallLog.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

// Three different values, so a swapped or repeated channel would show up in the checks.
constexpr float kAmbient[3] = {0.25f, 0.5f, 0.75f};

// Copies the bit pattern instead of converting the number, because the table keeps floats as raw
// 32-bit words: 0x3E800000 comes back as 0.25.
float fromBits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Owns the archive and environment bytes for the length of one test. The global stage archives
// hold pointers into these buffers, so the buffers have to outlive every load or init the test
// makes.
class LightTest : public uitest::TaskPoolTest {
 protected:
  // The base set-up runs first and its tear-down last, so everything in between has the task pool
  // available.
  void SetUp() override {
    TaskPoolTest::SetUp();
    gmDrawStateReset();
    gmModelDefaultsReset();  // a title backdrop or stage before may have set them
    std::fill(std::begin(gmLightTable), std::end(gmLightTable), 0u);
    gmGameFlags = 0;
    // Stage 2 is the default for the tests, which is why their archives carry the interesting
    // entry at index 2 behind two empty ones.
    gmStageNo = 2;
    gmResStage = 2;
    // Hooks not named here stay null. The three that are set do nothing but write to the call log,
    // so a test can compare which of them ran and in what order.
    GM_GAME_HOOKS h{};
    h.gmkZoneLights = [](int32_t zone) { plCallLog("zoneLights " + std::to_string(zone)); };
    h.gmkZoneLights9 = [] { plCallLog("zoneLights9"); };
    h.bossFinalSetLight = [] { plCallLog("bossFinalLight"); };
    gmGameHooksSet(h);
  }
  void TearDown() override {
    // The global views are emptied before the buffers they point into are freed; the other way
    // round they would dangle for a moment.
    gmStageArchives().lightSetting = {};
    gmStageArchives().stageEnv = {};
    archive_.reset();
    env_.reset();
    gmGameHooksSet({});
    gmModelDefaultsReset();
    gmStageNo = 0;
    gmResStage = 0;
    TaskPoolTest::TearDown();
  }
  // Builds an archive with one entry per stage, in stage order, and makes it the current light
  // setting. A failed relocation returns before the setting is changed, but it ends this helper
  // and not the calling test.
  void useLights(const std::vector<std::vector<uint32_t>>& entries) {
    archive_ = std::make_unique<RegionBytes>(stageLightArchive(entries));
    ASSERT_EQ(kyArchiveRelocate(archive_->as<KY_ARCHIVE>(), archive_->size()), 1);
    gmStageArchives().lightSetting = {archive_->data(), archive_->size()};
  }
  // An entry for stage 2 with one light of each kind in slots 0 to 3 and
  // slot 4 of kind 0.
  static std::vector<uint32_t> fullEntry() {
    std::vector<uint32_t> e = stageLightEntry(kAmbient);
    for (int s = 0; s < 4; ++s) {
      // Words 2 to 5 are the colour. The sum of slot and channel makes neighbours differ: alpha of
      // slot 0 is 0.1 x (0 + 3 + 1) = 0.4.
      for (int c = 0; c < 4; ++c) stageLightSetSlotFloat(e, s, 2 + c, 0.1f * float(s + c + 1));
      stageLightSetSlotFloat(e, s, 6, 0.5f + float(s));
      // Words 7 to 9 are (3, 0, 4), of length 5, so a normalised direction is exactly (0.6, 0,
      // 0.8) and easy to tell from an untouched position.
      stageLightSetSlotFloat(e, s, 7, 3.0f);
      stageLightSetSlotFloat(e, s, 8, 0.0f);
      stageLightSetSlotFloat(e, s, 9, 4.0f);
    }
    // From word 10 on, the meaning of a slot's words depends on the kind in word 0, so each kind
    // gets its own layout below.
    stageLightSetSlot(e, 0, 0, QX_LIGHT_PARALLEL);
    stageLightSetSlot(e, 1, 0, QX_LIGHT_POINT);
    stageLightSetSlotFloat(e, 1, 10, 10.0f);
    stageLightSetSlotFloat(e, 1, 11, 20.0f);
    stageLightSetSlot(e, 2, 0, QX_LIGHT_SPOT_TARGET);
    for (int k = 0; k < 3; ++k) stageLightSetSlotFloat(e, 2, 10 + k, float(k + 7));
    stageLightSetSlot(e, 2, 13, 0x1000);
    stageLightSetSlot(e, 2, 14, 0x2000);
    stageLightSetSlotFloat(e, 2, 15, 5.0f);
    stageLightSetSlotFloat(e, 2, 16, 50.0f);
    stageLightSetSlot(e, 3, 0, QX_LIGHT_SPOT_ANGLES);
    // The rotation order takes word 10 here, which moves the three angles to words 11 to 13 and
    // the cone angles to 14 and 15, one further than for the target kind.
    stageLightSetSlot(e, 3, 10, 4);
    for (int k = 0; k < 3; ++k) stageLightSetSlot(e, 3, 11 + k, uint32_t(0x100 * (k + 1)));
    stageLightSetSlot(e, 3, 14, 0x800);
    stageLightSetSlot(e, 3, 15, 0x900);
    stageLightSetSlotFloat(e, 3, 16, 6.0f);
    stageLightSetSlotFloat(e, 3, 17, 60.0f);
    return e;
  }
  std::unique_ptr<RegionBytes> archive_, env_;
};

TEST_F(LightTest, TableFillsEachKindInItsOrderAndKindZeroLeavesTheSlot) {
  const std::vector<uint32_t> entry = fullEntry();
  useLights({{}, {}, entry});
  const QX_RGBA green{0.0f, 1.0f, 0.0f, 1.0f};
  const QX_VECTOR up{0.0f, 1.0f, 0.0f};
  // Slot 4 is lit before the table is read. Its entry has kind 0, so this light must still be
  // there afterwards, with its intensity of 0.3.
  gmLightSetParallel(4, &green, 0.3f, &up);
  gmLightInitFromTable();
  for (int i = 0; i < kGmLightTableWords; ++i) EXPECT_EQ(gmLightTable[i], entry[size_t(i)]) << i;
  EXPECT_FLOAT_EQ(gmDrawState.ambient[0], 0.25f);
  EXPECT_FLOAT_EQ(gmDrawState.ambient[2], 0.75f);

  const GM_STAGE_LIGHT* l = gmDrawState.lights;
  EXPECT_EQ(l[0].kind, QX_LIGHT_PARALLEL);
  EXPECT_FLOAT_EQ(l[0].light.vec.x, 0.6f);  // (3, 0, 4) normalised
  EXPECT_FLOAT_EQ(l[0].light.vec.z, 0.8f);
  EXPECT_FLOAT_EQ(l[0].light.intensity, 0.5f);
  EXPECT_FLOAT_EQ(l[0].light.color.a, 0.4f);
  EXPECT_EQ(l[1].kind, QX_LIGHT_POINT);
  EXPECT_FLOAT_EQ(l[1].light.vec.x, 3.0f);  // a position is not normalised
  EXPECT_FLOAT_EQ(l[1].light.point.start, 10.0f);
  EXPECT_FLOAT_EQ(l[1].light.point.end, 20.0f);
  EXPECT_EQ(l[2].kind, QX_LIGHT_SPOT_TARGET);
  EXPECT_FLOAT_EQ(l[2].light.spot.target.y, 8.0f);
  EXPECT_EQ(l[2].light.spot.inner, 0x1000);
  EXPECT_EQ(l[2].light.spot.outer, 0x2000);
  EXPECT_FLOAT_EQ(l[2].light.spot.end, 50.0f);
  EXPECT_EQ(l[3].kind, QX_LIGHT_SPOT_ANGLES);
  EXPECT_EQ(l[3].light.spotAngles.order, 4);
  EXPECT_EQ(l[3].light.spotAngles.angles[2], 0x300);
  EXPECT_EQ(l[3].light.spotAngles.outer, 0x800);  // the library stores its first angle as the outer one
  EXPECT_EQ(l[3].light.spotAngles.inner, 0x900);
  EXPECT_FLOAT_EQ(l[3].light.spotAngles.start, 6.0f);
  EXPECT_FLOAT_EQ(l[4].light.intensity, 0.3f);  // kind 0 in the table
  EXPECT_EQ(l[4].kind, QX_LIGHT_PARALLEL);

  // The copy area holds slots 0, 1, 6 and 3 in that order.
  const int slots[4] = {0, 1, 6, 3};
  for (int i = 0; i < kGmLightCopyEntries; ++i) {
    EXPECT_FLOAT_EQ(gmLightCopy[i].direction.x, l[slots[i]].light.vec.x) << i;
    EXPECT_FLOAT_EQ(gmLightCopy[i].color.g, l[slots[i]].light.color.g) << i;
  }
}

TEST_F(LightTest, DefaultRecordComesFromTheStageEnvironment) {
  useLights({{}, {}, fullEntry()});
  StageEnvDesc d;
  // Two colours of three floats lie back to back: 124 + 3 x 4 = 136. The second uses a step of 0.2
  // instead of 0.1, so mixing them up is noticed. No alpha is written, yet both records are
  // expected to have 1.
  for (int k = 0; k < 3; ++k) {
    stageEnvSetFloat(d, 2, 124 + 4 * uint32_t(k), 0.1f * float(k + 1));
    stageEnvSetFloat(d, 2, 136 + 4 * uint32_t(k), 0.2f * float(k + 1));
  }
  env_ = std::make_unique<RegionBytes>(stageEnvWrite(d));
  gmStageArchives().stageEnv = {env_->data(), env_->size()};
  gmLightInitFromTable();
  GM_LIGHT_RECORD r{};
  gmLightRecordDefault(&r);
  EXPECT_FLOAT_EQ(r.color[0].b, 0.3f);
  EXPECT_FLOAT_EQ(r.color[1].r, 0.2f);
  EXPECT_FLOAT_EQ(r.color[0].a, 1.0f);
  EXPECT_FLOAT_EQ(r.color[1].a, 1.0f);
}

// A scene with lights of its own starts from nothing: no table, no record,
// no live slot switched on, nothing in the copy area.
TEST_F(LightTest, StageLightsResetLeavesNoLightBehind) {
  // Everything is filled first, so that the zeros checked below can only come from the reset.
  gmLightInitDefault();
  gmLightTable[5] = 7u;
  GM_LIGHT_RECORD r{};
  r.color[0] = {0.5f, 0.5f, 0.5f, 1.0f};
  gmLightSetDefaultRecord(&r);
  gmStageLightsReset();
  EXPECT_EQ(gmDrawState.lightMask, 0u);
  for (const GM_STAGE_LIGHT& l : gmDrawState.lights) EXPECT_EQ(l.kind, 0);
  EXPECT_EQ(gmLightTable[5], 0u);
  EXPECT_FLOAT_EQ(gmLightCopy[0].color.r, 0.0f);
  // The record still holds 0.5 from above, so a zero here has to be written by this call.
  gmLightRecordDefault(&r);
  EXPECT_FLOAT_EQ(r.color[0].r, 0.0f);
}

TEST_F(LightTest, NoArchiveAShortEntryOrAStagePastTheEntriesKeepTheOldTable) {
  // A marker word that must survive each failed load, showing that a load writes nothing before it
  // knows the entry is usable.
  gmLightTable[5] = 0x12345678u;
  EXPECT_EQ(gmLightTableLoad(), 0);  // no archive
  std::vector<uint32_t> shortEntry = fullEntry();
  // One word short of a full table is enough to refuse the entry for stage 2.
  shortEntry.resize(kGmLightTableWords - 1);
  useLights({fullEntry(), {}, shortEntry});
  EXPECT_EQ(gmLightTableLoad(), 0);
  // The archive has entries 0 to 2, so stage 3 is the first one past the end.
  gmStageNo = 3;
  EXPECT_EQ(gmLightTableLoad(), 0);
  EXPECT_EQ(gmLightTable[5], 0x12345678u);
  // Stage 0 has a full entry in the same archive, which shows that the refusals came from the
  // entry and not from the archive. Word 1 is the red of the ambient colour.
  gmStageNo = 0;
  EXPECT_EQ(gmLightTableLoad(), 1);
  EXPECT_EQ(fromBits(gmLightTable[1]), 0.25f);
}

TEST_F(LightTest, BuiltInSetUpByStageAndZone) {
  // Each row gives a stage with its expected ambient colour, slot 0 intensity and hook calls in
  // order. Stage 16 appears twice because the special flag alone decides whether the final boss
  // light is set.
  const struct {
    int32_t stage;
    bool special;
    float ambient[3];
    float intensity0;
    bool zone9Dir;
    std::vector<std::string> calls;
  } cases[] = {
      {28, false, {0.8f, 0.8f, 0.8f}, 1.0f, false, {"zoneLights 6"}},
      {29, false, {0.8f, 0.8f, 0.8f}, 1.0f, false, {}},
      {31, false, {0.8f, 0.8f, 0.8f}, 1.0f, true, {"zoneLights 9", "zoneLights9"}},
      {16, false, {0.8f, 0.8f, 0.8f}, 1.0f, false, {"bossFinalLight"}},
      {16, true, {0.8f, 0.8f, 0.8f}, 1.0f, false, {}},
      {37, false, {1.0f, 0.0f, 0.0f}, 1.0f, false, {}},
      {38, false, {1.0f, 0.0f, 0.0f}, 1.0f, false, {}},
      {46, false, {0.1f, 0.1f, 0.1f}, 0.8f, false, {}},
  };
  for (const auto& c : cases) {
    gmStageNo = int16_t(c.stage);
    gmGameFlags = c.special ? kGmGfSpecial : 0;
    // Cleared before each round, so a light left by the previous stage cannot pass for one set by
    // this call.
    gmDrawState.lights[5].kind = 0;
    plCallLogBegin();
    gmLightInitDefault();
    EXPECT_EQ(plCallLogEnd(), c.calls) << c.stage;
    // Slot 5 holds the block map's light; the final zone outside special
    // stages then puts the decoration light there.
    const GM_STAGE_LIGHT& slot5 = gmDrawState.lights[kGmMapLightSlot];
    EXPECT_EQ(slot5.kind, QX_LIGHT_PARALLEL) << c.stage;
    if (c.stage == 16 && !c.special) {
      EXPECT_FLOAT_EQ(slot5.light.intensity, 0.8f);
      EXPECT_NEAR(slot5.light.vec.y, -0.6f, 1e-6f);
      EXPECT_NEAR(slot5.light.vec.z, -0.8f, 1e-6f);
    } else {
      EXPECT_FLOAT_EQ(slot5.light.intensity, c.stage == 46 ? 0.4f : 1.0f) << c.stage;
    }
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(gmDrawState.ambient[k], c.ambient[k]) << c.stage;
    // The expected directions are given unnormalised and divided by their length below: (-1, -1,
    // -1) gives -0.577 for each axis, while the stage 31 direction has length 1.402 and so a y of
    // 0.178.
    QX_VECTOR dir = c.zone9Dir ? QX_VECTOR{-0.95f, 0.25f, -1.0f} : QX_VECTOR{-1.0f, -1.0f, -1.0f};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    for (int s : {0, 6}) {
      const GM_STAGE_LIGHT& l = gmDrawState.lights[s];
      EXPECT_EQ(l.kind, QX_LIGHT_PARALLEL);
      EXPECT_NEAR(l.light.vec.y, dir.y / len, 1e-6f) << c.stage;
      EXPECT_FLOAT_EQ(l.light.color.g, 1.0f);
      EXPECT_FLOAT_EQ(l.light.intensity, s == 0 ? c.intensity0 : 1.0f) << c.stage;
    }
    EXPECT_NEAR(gmLightCopy[2].direction.x, dir.x / len, 1e-6f);
    // The block map's light is set up too (its own slot).
    EXPECT_EQ(gmDrawState.lights[kGmMapLightSlot].kind, QX_LIGHT_PARALLEL) << c.stage;
    gmDrawState.lights[kGmMapLightSlot].kind = 0;
  }
}

TEST_F(LightTest, ScaleWeighsTheBaseOfTheTableOrTheLiveSlot) {
  std::vector<uint32_t> e = fullEntry();
  useLights({{}, {}, e});
  gmLightInitFromTable();
  // The live value is set far from the table's, so the next check can tell which of the two served
  // as the base.
  gmLightSetIntensity(0, 9.0f);  // parallel: the base is the table's 0.5
  gmLightSetIntensity(1, 3.0f);  // point: the base is the live 3.0
  // The last argument weighs the scaled base against the plain base: base x scale x weight + base
  // x (1 - weight). With weight 0 the factor 4 drops out and 0.5 is left, not the live 9.
  gmLightScale(0, 4.0f, 0.0f);
  EXPECT_FLOAT_EQ(gmDrawState.lights[0].light.intensity, 0.5f);
  gmLightScale(0, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(gmDrawState.lights[0].light.intensity, 2.0f);
  // A point light is scaled from its own last result, so calls build on each other: 3 x 4 = 12
  // here, and the next call starts from 12.
  gmLightScale(1, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(gmDrawState.lights[1].light.intensity, 12.0f);
  gmLightScale(1, 0.5f, 0.5f);  // 12 x 0.5 x 0.5 + 12 x 0.5
  EXPECT_FLOAT_EQ(gmDrawState.lights[1].light.intensity, 9.0f);
}

TEST_F(LightTest, IntensityOnlyForTheFourKinds) {
  // Kind 0 and the values above 8 must leave the intensity at 1.
  for (int32_t kind : {0, 1, 2, 4, 8, 16, 32}) {
    gmDrawState.lights[5].kind = kind;
    gmDrawState.lights[5].light.intensity = 1.0f;
    gmLightSetIntensity(5, 7.0f);
    const bool known = kind == 1 || kind == 2 || kind == 4 || kind == 8;
    EXPECT_FLOAT_EQ(gmDrawState.lights[5].light.intensity, known ? 7.0f : 1.0f) << kind;
  }
  gmLightSetIntensity(8, 1.0f);  // outside the slots: nothing
  gmLightSetIntensity(-1, 1.0f);
}

TEST_F(LightTest, ModelFlagsBelowTheCampaignStages) {
  gmStageNo = 28;
  gmLightModelFlags();
  EXPECT_EQ(gmModelDefaults.buildFlagsA, 0x10000u);
  EXPECT_EQ(gmModelDefaults.setting0, 0.0f);
  // Run straight after stage 28 without a reset, so the exact compare also shows that the flags
  // are replaced and not added to the earlier 0x10000.
  gmStageNo = 27;
  gmLightModelFlags();
  EXPECT_EQ(gmModelDefaults.buildFlagsA, 0x20000u);
  EXPECT_EQ(gmModelDefaults.buildFlagsB, 0x20002u);
  EXPECT_EQ(gmModelDefaults.setting0, 3.0f);
}

TEST_F(LightTest, GameThreadWritesWaitForTheLightingSection) {
  // The intensity setter and the ambient colour take the section on the
  // game thread too, so the render thread never reads half a write.
  gmDrawState.lights[2].kind = QX_LIGHT_PARALLEL;
  std::atomic<bool> started{false}, done{false};
  // Taken before the thread starts, so the writer's first setter is certain to find the section
  // held.
  kyCsEnter(gmLightCs());
  std::thread writer([&] {
    started = true;
    gmLightSetIntensity(2, 0.25f);
    gmStageNo = 46;
    gmLightInitDefault();
    done = true;
  });
  while (!started) std::this_thread::yield();
  // The started flag only says that the thread runs, so it is given many chances to get through a
  // setter that does not wait. The check after this loop is not fatal, because returning early
  // would leave the section held and the thread unjoined.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(done.load());
  kyCsLeave(gmLightCs());
  // Joining comes after the section is left, or both threads would wait for each other. It also
  // makes the writer's results visible to the checks below.
  writer.join();
  EXPECT_FLOAT_EQ(gmDrawState.lights[2].light.intensity, 0.25f);
  EXPECT_FLOAT_EQ(gmDrawState.ambient[0], 0.1f);
}

}  // namespace
