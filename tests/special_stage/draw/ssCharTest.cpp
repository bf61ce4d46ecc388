// The two characters: their motions found by name and their models loaded
// through the build list, the motion actions, the facing, and the passes
// submitted as model draws of the special stage's executors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxModelLink.h"
#include "graphics/qxShaderSelect.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssStageParam.h"
#include "ui/dmScreenCapture.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/special_stage/ssCharKitWriter.h"

namespace {

constexpr QX_VECTOR kOrigin{0, 0, 0};
// The request hook is a plain function pointer and its lambda cannot capture, so the log and the
// hooks it forwards to have to be globals.
std::vector<std::pair<uint32_t, uint32_t>> gShaderRequests;
KY_MODEL_HOOKS gLinkedHooks{};

// Through the build list (no device: the models' records stay empty).
class SsCharsBuilt : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    qxModelLinkInstall();
  }
  // The hooks are process-wide, so they are emptied for the next test, but after the base
  // teardown, which may still release models and motions through them.
  void TearDown() override {
    SsFrame::TearDown();
    kyModelHooksSet({});
    kyMotionHooksSet({});
  }
  // Writes the kit's archives into the test's working directory, then runs the build that loads
  // them from there. The result is false if the build did not finish.
  bool buildWith(const SsCharKitDesc& desc = {}) {
    SsKitOptions options;
    ssCharKitMembers(&options, desc);
    ssKitWrite(cwd.path(), 0, gsLanguage, options);
    return build();
  }
};

// On the recording device, with the file slots filled from the writer's
// archives, loaded and made ready as the build list does it.
class SsChars : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    gLinkedHooks = kyModelHooks();
    // The installed hooks are copied and only the shader request is replaced. The replacement logs
    // the two flag words and then calls the saved hook, so the real requests still happen.
    KY_MODEL_HOOKS h = gLinkedHooks;
    h.objectRequestShaders = [](const QX_OBJECT* record, uint32_t a, uint32_t b) {
      gShaderRequests.emplace_back(a, b);
      if (gLinkedHooks.objectRequestShaders) gLinkedHooks.objectRequestShaders(record, a, b);
    };
    kyModelHooksSet(h);
    gShaderRequests.clear();
    kyDrawRingReset();
    ssStageIndex = 0;
  }
  // Release takes several frames, so up to 10 are run before the characters are destroyed. A test
  // that failed before ssCharCreate has no characters, and then this part is skipped.
  void TearDown() override {
    if (ssChars) {
      ssCharReleaseAll();
      for (int i = 0; i < 10 && !ssCharReleasedAll(); ++i) frame();
      ssCharDestroy();
    }
    // The slots point into the memory held by blocks, so they are cleared before it is freed.
    for (void*& slot : ssFileSlot) slot = nullptr;
    blocks.clear();
    kyModelHooksSet({});
    kyMotionHooksSet({});
    ResourceHarness::TearDown();
  }
  // Puts each archive of the kit in its own memory block, relocates it in place and hands its
  // address to the matching file slot. Then the characters are created, loaded and given up to 10
  // frames to become ready. A fatal assertion in here returns only from this helper, which is why
  // the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
  void load(const SsCharKitDesc& desc = {}) {
    SsKitOptions options;
    ssCharKitMembers(&options, desc);
    for (const auto& [slot, members] : options.members) {
      // Relocation writes addresses into the archive itself, so the block must stay where it is.
      // Holding it by unique_ptr keeps it in place while the vector grows.
      blocks.push_back(std::make_unique<RegionBytes>(kybWrite({.members = members})));
      RegionBytes& r = *blocks.back();
      ASSERT_EQ(kyArchiveRelocateAll(r.data(), uint32_t(r.size())), 1);
      ssFileSlot[slot] = r.data();
    }
    ssCharCreate();
    ASSERT_NE(ssChars, nullptr);
    ssCharLoadAll();
    for (int i = 0; i < 10 && !ssCharReadyAll(); ++i) frame();
    ASSERT_EQ(ssCharReadyAll(), 1);
  }
  static ss::CChar& lead() { return *ssChars[0]; }
  static ss::CChar& partner() { return *ssChars[1]; }
  // Runs one character action for one frame's worth of motion. The direction pair matters to the
  // roll and is 0 elsewhere.
  static void act(ss::CChar& c, int32_t action, float speed = 1.0f, float dx = 0.0f, float dy = 0.0f) {
    const float d[2] = {dx, dy};
    ssCharAction(&c, action, speed, d);
  }
  // The part that plays the first motion of the current slot. It is looked up anew on each call
  // because an action may have changed the slot.
  static const AO_MODEL_CTRL& body(ss::CChar& c) { return c.parts[c.slotPart[c.current][0]]; }
  std::vector<std::unique_ptr<RegionBytes>> blocks;
};

// Gives the index of a motion in the writer's name list, or -1 if the name is absent, a value no
// found motion can match.
int32_t entryOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return int32_t(i);
  }
  return -1;
}

TEST_F(SsCharsBuilt, TheBuildFindsTheMotionsByNameAndStartsSlotZero) {
  SsCharKitDesc desc;
  // Leaving one motion out shows that a failed lookup does not stop the build and leaves that
  // slot's preset entry alone.
  desc.missingMotions = {"ZEP_SS_SPARK.XQM"};
  ASSERT_TRUE(buildWith(desc));
  ASSERT_NE(ssChars, nullptr);
  ss::CChar& lead = *ssChars[0];
  ss::CChar& partner = *ssChars[1];
  const auto leadNames = ssCharKitMotionNames(0, desc);
  const auto partnerNames = ssCharKitMotionNames(1, desc);
  EXPECT_EQ(lead.slotMotion[0][0], entryOf(leadNames, "ZEP_DASH1.XQM"));
  // Slots 0 and 9 resolve to the same motion. That is what lets running carry on from slot 9 as if
  // it were slot 0.
  EXPECT_EQ(lead.slotMotion[9][0], entryOf(leadNames, "ZEP_DASH1.XQM"));
  EXPECT_EQ(lead.slotMotion[22][0], entryOf(leadNames, "ZEP_SS_START.XQM"));
  EXPECT_EQ(lead.slotMotion[10][0], 10);  // missing: the default entry stays
  EXPECT_EQ(partner.slotMotion[21][0], entryOf(partnerNames, "VNTBODY_SPIN_G.XQM"));
  EXPECT_EQ(partner.slotMotion[21][1], entryOf(partnerNames, "VNTTAIL_SPIN_G.XQM"));
  // A slot of the partner can drive two parts at once: slot 21 moves the tail, part 2, alongside
  // the body. Slot 5 has -1 there, meaning no second part.
  EXPECT_EQ(partner.slotPart[21][1], 2);
  EXPECT_EQ(partner.slotPart[5][1], -1);
  for (ss::CChar* c : {ssChars[0], ssChars[1]}) {
    EXPECT_EQ(c->loaded, 1);
    EXPECT_EQ(c->current, 0);
    for (int32_t i = 0; i < c->partCount; ++i) EXPECT_NE(c->parts[i].player, nullptr);
  }
  // The release runs over several frames, and its object disappearing marks the end. Only then is
  // ssChars expected to be null.
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  EXPECT_EQ(ssChars, nullptr);
}

TEST_F(SsChars, EachPartRequestsItsBaseThenItsFourPasses) {
  ASSERT_NO_FATAL_FAILURE(load());
  // Each part: the base request (with its creation and once more), then the
  // four passes'; the reflection model its own. The lead's part and
  // reflection model, then the partner's three parts and reflection model.
  const std::vector<std::pair<uint32_t, uint32_t>> part = {
      {0x20000, 14}, {0x20000, 14}, {2208, 22}, {0x820000, 14}, {128, 2}, {0x20000, 46}};
  // Index 0 is the lead's part and 1 to 3 are the partner's. A reflection model follows the last
  // part of each character, hence the extra pair after 0 and 3, which makes 4 × 6 + 2 × 2 = 28
  // requests in a fixed order.
  std::vector<std::pair<uint32_t, uint32_t>> want;
  for (int32_t i = 0; i < 4; ++i) {
    want.insert(want.end(), part.begin(), part.end());
    if (i == 0 || i == 3) want.insert(want.end(), {{0x20000, 46}, {0x20000, 46}});
  }
  EXPECT_EQ(gShaderRequests, want);
  for (ss::CChar* c : {ssChars[0], ssChars[1]}) {
    for (int32_t i = 0; i < c->partCount; ++i) {
      ASSERT_NE(c->parts[i].record, nullptr);
      EXPECT_NE(c->parts[i].player, nullptr);
    }
    EXPECT_EQ(c->current, 0);
    EXPECT_EQ(c->parts[0].current.index, c->slotMotion[0][0]);
  }
}

TEST_F(SsChars, RunningPicksTheSlotAndRateFromTheSpeed) {
  ASSERT_NO_FATAL_FAILURE(load());
  ss::CChar& c = lead();
  // The rate is twice the speed: 1.4 gives 2.8 and stays in slot 0, while 1.5 gives 3 and moves to
  // slot 1.
  act(c, kSsActRun, 1.4f);  // rate 2.8, slot 0
  EXPECT_EQ(c.current, 0);
  EXPECT_FLOAT_EQ(body(c).current.frame, 2.8f);
  act(c, kSsActRun, 1.5f);  // rate 3: slot 1 at 1, faded from slot 0 at the same phase
  EXPECT_EQ(c.current, 1);
  EXPECT_EQ(body(c).fadeLength, 8u);
  // The new slot starts at the old slot's frame, 2.8, and then advances by its own rate of 1,
  // giving 3.8. Starting it from 0 would make the legs jump.
  EXPECT_FLOAT_EQ(body(c).current.frame, 2.8f + 1.0f);
  // The facing blends from slot 0's toward slot 1's by the fade weight.
  const float w = aoModelCtrlBlendWeight(&body(c));
  // The facing goes linearly from 0x7FFF (32767) to 36955 with the fade weight. Half way it would
  // be 32767 + 4188 × 0.5 = 34861.
  EXPECT_EQ(ssCharFacing(&c), QX_ANGLE(0x7FFF + (36955 - 0x7FFF) * w));
  EXPECT_LT(w, 1.0f);
}

TEST_F(SsChars, TheStartPlaysItsThreeSlotsAndTheTailAlwaysLoops) {
  SsCharKitDesc desc;
  // Short motions let 12 calls pass through the whole start sequence.
  for (const char* n : {"ZEP_SPIN_G.XQM", "VNTBODY_SPIN_G.XQM", "VNTTAIL_SPIN_G.XQM"}) desc.lengths[n] = 3;
  desc.lengths["ZEP_SS_START.XQM"] = 2;
  ASSERT_NO_FATAL_FAILURE(load(desc));
  std::vector<int32_t> seen;
  for (int i = 0; i < 12; ++i) {
    act(lead(), kSsActStart);
    // Only changes of slot are kept, so the list shows the order of the slots whatever number of
    // frames each one lasts.
    if (seen.empty() || seen.back() != lead().current) seen.push_back(lead().current);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{21, 22, 23}));
  EXPECT_EQ(lead().parts[0].current.loop, 1);

  act(partner(), kSsActStart);
  EXPECT_EQ(partner().current, 21);
  EXPECT_EQ(partner().parts[1].current.loop, 0);  // the body once
  EXPECT_EQ(partner().parts[2].current.loop, 1);  // the tail loops
}

TEST_F(SsChars, ImpactThenLoopsItsSecondSlotAndRunningGoesOnWithoutAFade) {
  SsCharKitDesc desc;
  desc.lengths["ZEP_SS_IMPACT.XQM"] = 2;
  ASSERT_NO_FATAL_FAILURE(load(desc));
  ss::CChar& c = lead();
  act(c, kSsActImpact);
  EXPECT_EQ(c.current, 8);
  EXPECT_EQ(body(c).fadeLength, 8u);
  // Six more calls are more than enough to finish the impact motion, cut to a length of 2 above,
  // and to pass on to slot 9.
  for (int i = 0; i < 6; ++i) act(c, kSsActImpact);
  EXPECT_EQ(c.current, 9);
  act(c, kSsActImpact);
  EXPECT_EQ(c.current, 9);
  EXPECT_EQ(body(c).current.loop, 1);
  // Slot 9 counts as slot 0: running at a low speed keeps it, unfaded.
  const float before = body(c).current.frame;
  // Speed 0.5 still asks for slot 0. Since slot 9 stands for it, the motion just advances by one
  // frame instead of restarting.
  act(c, kSsActRun, 0.5f);
  EXPECT_EQ(c.current, 9);
  EXPECT_EQ(body(c).fadeLength, 0u);
  EXPECT_FLOAT_EQ(body(c).current.frame, before + 1.0f);
}

TEST_F(SsChars, ARollTiltsOnlyThePartnersTail) {
  ASSERT_NO_FATAL_FAILURE(load());
  ss::CChar& c = partner();
  // Draws the main pass and returns the first node matrix of each model on its key. The matrices
  // are copied out, so the flat set can still be compared after the second submission.
  auto submitted = [&c] {
    ssCharPassMain(&c, 0.0f, &kOrigin, 1.0f, nullptr);
    ssCharSubmit(&c);
    std::vector<QX_MATRIX> firstNodes;
    for (const SS_DRAW_MODEL* r : sstest::recordsOf<SS_DRAW_MODEL>(sstest::recordedOn(kSsCharKeyMain), kSsDrawModel))
      firstNodes.push_back(r->nodeMatrices[0]);
    return firstNodes;
  };
  act(c, kSsActRoll, 1.0f, 0.0f, 0.0f);
  const auto flat = submitted();
  act(c, kSsActRoll, 1.0f, 2.0f, -3.0f);
  EXPECT_EQ(c.current, 2);
  // Inputs of 2 and -3 end at the same magnitude, so the tilt does not grow with the size of the
  // input here. 10922 is 65536 / 6, truncated.
  EXPECT_EQ(c.tiltY, -10922);
  EXPECT_EQ(c.tiltX, 10922);
  const auto tilted = submitted();
  // Two models are expected although the partner has three parts: the current slot draws its body
  // and one tail.
  ASSERT_EQ(flat.size(), 2u);
  ASSERT_EQ(tilted.size(), 2u);
  EXPECT_EQ(std::memcmp(&flat[0], &tilted[0], sizeof(QX_MATRIX)), 0);  // the body
  EXPECT_NE(std::memcmp(&flat[1], &tilted[1], sizeof(QX_MATRIX)), 0);  // the tail
  // The lead has no tilting part.
  act(lead(), kSsActRoll, 1.0f, 2.0f, -3.0f);
  // The tilt is stored for the lead too, even though no part of it uses the value, and the next
  // running action clears it.
  EXPECT_EQ(lead().tiltX, 10922);
  act(lead(), kSsActRun, 1.0f);
  EXPECT_EQ(lead().tiltX, 0);
}

TEST_F(SsChars, ThePassesAreSubmittedWithTheirKeysFlagsAndShading) {
  ASSERT_NO_FATAL_FAILURE(load());
  ss::CChar& c = lead();
  act(c, kSsActRun, 1.0f);
  const QX_VECTOR at{1, 2, 3};
  // The four calls only prepare their passes, and ssCharSubmit then sends them out together.
  // Afterwards the pass keys are back at -1, so no pass is left over for the next frame.
  ssCharPassMain(&c, 20.0f, &at, 0.5f, nullptr);
  ssCharPassSecond(&c, 20.0f, &at, 0.5f, 0.25f, nullptr);
  ssCharPassShadow(&c);
  ssCharPassReflect(&c, &at, &at, nullptr);
  ssCharSubmit(&c);
  for (int32_t k : c.passKey) EXPECT_EQ(k, -1);

  struct Want {
    uint32_t key;
    uint32_t a, b;
    bool lights;
    size_t models;
  };
  // The groups come back in the order of the keys asked for, so k steps through them in parallel
  // with the expected rows. Both lists must keep the same order.
  const auto byKey = sstest::recordedOnKeys({7, 8, 17, 20});
  size_t k = 0;
  for (const Want& w : {Want{7, 0x20000, 14, true, 1}, Want{8, 0x820000, 14, true, 1}, Want{17, 2208, 22, false, 1},
                        Want{20, 192, 2, true, 2}}) {
    SCOPED_TRACE(w.key);
    const auto& records = byKey[k++];
    ASSERT_FALSE(records.empty());
    // A lit pass must reset the lights before its models. The pass on key 17 takes no lights, so
    // its first record is already the model.
    EXPECT_EQ(records.front().handler, w.lights ? kSsDrawLightsReset : kSsDrawModel);
    const auto models = sstest::recordsOf<SS_DRAW_MODEL>(records, kSsDrawModel);
    ASSERT_EQ(models.size(), w.models);
    ASSERT_NE(models[0]->passes, nullptr);
    EXPECT_EQ(models[0]->passes->flags[0][0], w.a);
    EXPECT_EQ(models[0]->passes->flags[0][1], w.b);
    // The pass on key 20 draws the lead's part and then its reflection model, which has flag words
    // of its own.
    if (w.key == 20) {
      EXPECT_EQ(models[1]->passes->flags[0][0], 0x20020u);
      EXPECT_EQ(models[1]->passes->flags[0][1], 46u);
    }
    if (w.key == 7) {
      // v' = 0.5 + 0.5 x 0.5; g = 1 - 20 / 40.
      const auto* shade = static_cast<const float*>(models[0]->passes->preData[0]);
      // With v' = 0.75 the first value is 70 / 255 × 0.75, about 0.206. The second is also scaled
      // by g = 0.5, about 0.103.
      EXPECT_FLOAT_EQ(shade[1], 70.0f / 255.0f * 0.75f);
      EXPECT_FLOAT_EQ(shade[8], 70.0f / 255.0f * 0.5f * 0.75f);
      EXPECT_FLOAT_EQ(shade[13], 2.0f);
      // The block is loaded into the uniforms by hand. Four floats go to each uniform, so shade[1]
      // lands in uniform 0 at [1], and the z of the position, 3, in uniform 3 at [2].
      ssCharShadeUniforms(shade);
      EXPECT_FLOAT_EQ(qxGetUserUniform(0)[1], shade[1]);
      EXPECT_FLOAT_EQ(qxGetUserUniform(3)[2], 3.0f);
      EXPECT_FLOAT_EQ(qxGetUserUniform(6)[1], 1.0f);
      EXPECT_FLOAT_EQ(qxGetUserUniform(5)[3], 1.0f);
    }
  }
}

TEST_F(SsChars, APartWhoseModelDidNotLoadIsNotDrawn) {
  SsCharKitDesc desc;
  // The character still becomes ready without its model, so the actions and the pass below have to
  // cope with a null record and simply draw nothing.
  desc.leadModel = false;
  ASSERT_NO_FATAL_FAILURE(load(desc));
  ss::CChar& c = lead();
  EXPECT_EQ(c.parts[0].record, nullptr);
  act(c, kSsActRun, 1.0f);
  act(c, kSsActStart);
  ssCharPassMain(&c, 0.0f, &kOrigin, 1.0f, nullptr);
  ssCharSubmit(&c);
  const auto records = sstest::recordedOn(kSsCharKeyMain);
  EXPECT_TRUE(sstest::recordsOf<SS_DRAW_MODEL>(records, kSsDrawModel).empty());
}

}  // namespace

namespace {

// The pause screen's capture: sized to the back buffer, its texture given
// only once both its parts are ready.
class SsCapture : public uitest::ResourceHarness {
 protected:
  // The capture is shared and outlives a test unless destroyed, and it has to go while the
  // harness's device still exists.
  void TearDown() override {
    dmScreenCaptureDestroy();
    ResourceHarness::TearDown();
  }
};

TEST_F(SsCapture, TheTextureIsNullWhileAPartStillLoads) {
  dmScreenCapture* c = dmScreenCaptureGet();
  ASSERT_NE(c, nullptr);
  // Before the set-up nothing has been requested, so there is no texture yet either.
  EXPECT_EQ(ssCaptureTexture(c), nullptr);
  kyScreen.displayWidth = 640.0f;
  kyScreen.displayHeight = 360.0f;
  ssCaptureSetup(c);
  EXPECT_EQ(c->captureWidth, 640);
  EXPECT_EQ(c->captureHeight, 360);
  EXPECT_EQ(ssCaptureTexture(c), nullptr);
  ASSERT_GT(framesUntil([&] { return c->capture.IsReady(); }), 0);
  // The blur may become ready in the same frame as the capture. The middle state, one part ready
  // and the other not, is checked only if it occurs.
  if (!c->blur.IsReady()) {
    EXPECT_EQ(ssCaptureTexture(c), nullptr);
  }
  ASSERT_GT(framesUntil([&] { return c->blur.IsReady(); }), 0);
  EXPECT_EQ(ssCaptureTexture(c), c->capture.texture.Target());
  c->Release();
  // Releasing takes frames as well, so they are run here, before TearDown destroys the object.
  framesUntil([&] { return c->IsReleased(); });
}

}  // namespace
