// The model controller's frame wrap and cross-fades, and the pad queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyMotion.h"
#include "framework/kyPad.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "graphics/qxMotion.h"
#include "graphics/qxMotionKey.h"
#include "graphics/qxRenderBackend.h"
#include "shell/aoModelCtrl.h"
#include "shell/aoPad.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

TEST(MotionWrapFrame, ClampsBelowTheLengthOrWraps) {
  // The delta is added first: 59.5 + 1 = 60.5 is past 60, so it stops at 60 - 0.01 without the
  // loop and becomes 0.5 with it. Whole lengths are dropped in one go, 130 - 2 * 60 = 10, and a
  // length of 0 gives frame 0.
  struct Case {
    float frame, length, delta;
    int32_t loop;
    float result;
  } cases[] = {
      {59.5f, 60, 1, 0, 59.99f},
      {59.5f, 60, 1, 1, 0.5f},
      {10, 0, 1, 1, 0},  // no length
      {130, 60, 0, 1, 10},
      {-0.5f, 60, 0, 1, -0.5f},  // truncation toward zero keeps a negative frame
  };
  for (const Case& c : cases) EXPECT_EQ(aoMotionWrapFrame(c.frame, c.length, c.delta, c.loop), c.result) << c.frame;
}

// Motion k holds node 1 at x = 10·k over frames 0 to 10.
std::vector<uint8_t> motionsArchive(int count) {
  KybArchive a;
  for (int k = 0; k < count; ++k) {
    MotionDesc d{.flags = QX_MOTION_NODE | QX_PLAY_CLAMP, .start = 0, .end = 10};
    // One key at frame 0 makes x the same at every frame, so a pose read later depends only on
    // which motions are mixed and by how much: 0, 10 or 20 unmixed.
    d.tracks = {{.target = QX_TARGET_TX,
                 .kind = QX_PLAY_CLAMP | kQxKeyLinear,
                 .index = 1,
                 .play = {0, 100},
                 .keys = writeKeys<FloatKey>({{0, 10.0f * k}})}};
    a.members.push_back({.name = "M" + std::to_string(k), .data = modelWrite({.chunks = {motionChunk(d)}})});
  }
  return kybWrite(a);
}

class ModelCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(0x400000), 1);
    qxRenderBackendInstall();
    ASSERT_EQ(kyArchiveRelocate(archive.as<KY_ARCHIVE>(), archive.size()), 1);
    // Init gets no model here, so the record must be set by hand before the motions are attached;
    // the player is expected to exist right after that.
    aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
    // Stands in for a loaded model: the motions need only its nodes.
    c.record = model.object();
    aoModelCtrlSetMotion(&c, archive.as<KY_ARCHIVE>());
    ASSERT_NE(c.player, nullptr);
  }
  void TearDown() override {
    // The player is destroyed while the heap still exists. The hooks are global and are cleared
    // for later tests, except the shader archive lookup, which is passed back unchanged.
    kyMotionDestroy(c.player);
    kyMotionHooksSet(KY_MOTION_HOOKS{});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
    kyHeapTerm();
  }
  // Node 1 is the one the motions move; the value is fresh only after a step.
  float x() const { return reinterpret_cast<const QX_NODE_TRS*>(c.player->finalPose)[1].translation.x; }

  ModelRecordBlock model{RecordObjectDesc{.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0}}}};
  RegionBytes archive{motionsArchive(3)};
  AO_MODEL_CTRL c{};
};

TEST_F(ModelCtrl, ACrossFadeMovesFromThePreviousMotionToTheNewOne) {
  EXPECT_EQ(c.current.index, 0);
  EXPECT_EQ(c.current.length, 10.0f);
  // A fade of 0 switches at once: the next step already shows motion 1 alone.
  aoModelCtrlPlay(0, &c, 1);
  aoModelCtrlStep(&c);
  EXPECT_EQ(x(), 10.0f);

  aoModelCtrlPlay(10, &c, 2);
  EXPECT_EQ(c.previous.index, 1);
  // Ten steps take x from 10 to 20. Step 1 gives 20 - 10 * 0.9 = 11, step 5 gives 15, and step 10
  // reaches 20 and also ends the fade, clearing the previous motion and the fade length.
  for (int step = 1; step <= 10; ++step) {
    SCOPED_TRACE(step);
    aoModelCtrlStep(&c);
    EXPECT_FLOAT_EQ(aoModelCtrlBlendWeight(&c), 0.1f * step);
    // The step's own weight leans the other way: 0.9 towards the previous motion first.
    EXPECT_FLOAT_EQ(x(), 20.0f - 10.0f * (1.0f - 0.1f * step));
  }
  EXPECT_EQ(c.previous.index, -1);
  EXPECT_EQ(c.fadeLength, 0u);

  // Playing the current motion again changes nothing.
  aoModelCtrlPlay(5, &c, 2);
  EXPECT_EQ(c.fadeLength, 0u);
  EXPECT_EQ(c.previous.index, -1);
}

TEST_F(ModelCtrl, TheFrameWrapsByTheMotionsLength) {
  // The motion is 10 long and loops at first, so 12 becomes 2; with the loop off the same frame is
  // held just under the end, at 9.99.
  aoModelCtrlSetFrame(&c, 12);
  EXPECT_EQ(c.current.frame, 2.0f);
  c.current.loop = 0;
  aoModelCtrlSetFrame(&c, 12);
  EXPECT_EQ(c.current.frame, 9.99f);
}

// ---- pad queries -------------------------------------------------------------

class PadQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pad indexes are globals shared with other tests, so they are kept here and put back in
    // TearDown.
    saved = {gsMainPadIndex, gsSubPadIndex};
    for (KY_PAD& p : kyPads) p = KY_PAD{};
    KY_PAD& p = kyPads[2];
    // Each field gets a different button or direction, so a query that reads the wrong field
    // returns a wrong bit instead of passing by chance.
    p.flags = kKyPadConnected;
    p.held = kKyPadStart;
    p.pressed = kKyPadA;
    p.released = kKyPadB;
    p.repeat = kKyPadX;
    p.dirHeld = kKyDirLeftUp;
    p.dirPressed = kKyDirLeftDown;
    p.dirReleased = kKyDirLeftLeft;
    p.dirRepeat = kKyDirLeftRight;
  }
  void TearDown() override {
    gsMainPadIndex = saved.first;
    gsSubPadIndex = saved.second;
    for (KY_PAD& p : kyPads) p = KY_PAD{};
  }
  std::pair<int32_t, int32_t> saved;
};

TEST_F(PadQueries, PlayersReadTheirRecordAndAPlayerWithoutOneReadsZero) {
  // Plain pressed leaves the stick directions out, while held, repeat, released and the "any" form
  // of pressed merge them in. Indexes -1 and 4 lie on either side of the valid records and must
  // read 0 throughout.
  struct Case {
    int32_t index;
    uint32_t pressed, held, pressedAny, repeat, released, connected;
  } cases[] = {
      {2, kKyPadA, uint32_t(kKyPadStart) | kKyDirLeftUp, uint32_t(kKyPadA) | kKyDirLeftDown,
       uint32_t(kKyPadX) | kKyDirLeftRight, uint32_t(kKyPadB) | kKyDirLeftLeft, 1},
      {-1, 0, 0, 0, 0, 0, 0},
      {4, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    // Both players are pointed at the same record, so one row of expected values serves the main
    // and the sub queries.
    gsMainPadIndex = k.index;
    gsSubPadIndex = k.index;
    EXPECT_EQ(aoPadMainPressed(), k.pressed);
    EXPECT_EQ(aoPadSubPressed(), k.pressed);
    EXPECT_EQ(aoPadMainHeld(), k.held);
    EXPECT_EQ(aoPadMainPressedAny(), k.pressedAny);
    EXPECT_EQ(aoPadSubPressedAny(), k.pressedAny);
    EXPECT_EQ(aoPadMainRepeat(), k.repeat);
    EXPECT_EQ(aoPadSubRepeat(), k.repeat);
    EXPECT_EQ(aoPadMainReleased(), k.released);
    EXPECT_EQ(aoPadMainConnected(), k.connected);
    EXPECT_EQ(aoPadSubConnected(), k.connected);
  }
}

TEST_F(PadQueries, FindsTheFirstRecordWithTheButtons) {
  // Record 3 now matches as well, so the answer 2 shows that the lowest index wins.
  kyPads[3].pressed = kKyPadA;
  kyPads[3].held = kKyPadStart;
  // One button of the mask is enough: record 2 has A pressed, while B is only in its released
  // field.
  EXPECT_EQ(aoPadFindPressed(kKyPadA | kKyPadB), 2);
  EXPECT_EQ(aoPadFindPressed(kKyPadY), -1);
  EXPECT_EQ(aoPadFindPressedAny(kKyDirLeftDown), 2);
  EXPECT_EQ(aoPadFindPressed(kKyDirLeftDown), -1);  // buttons only
  EXPECT_EQ(aoPadFindStartHeld(), 2);
  // With Start no longer held on record 2, the search moves on to record 3.
  kyPads[2].held = 0;
  EXPECT_EQ(aoPadFindStartHeld(), 3);
}

}  // namespace
