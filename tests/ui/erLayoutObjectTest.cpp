// The layout object playing clips of a fixture layout: restart and clip
// switches (also to a clip that cannot be made), the level Update and
// Evaluate work under, read-backs of positions, sizes and colours, and the
// draw settings changed and restored around Draw.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/kyThread.h"
#include "platform/plThread.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "ui/dmTexHolder.h"
#include "ui/erLayoutObject.h"

namespace {

using er::script::CLayoutObject;

class LayoutObjectTest : public ::testing::Test, public LayoutFixture {
 protected:
  void SetUp() override {
    layoutSetUp();
    // Tracks 0-2 are quads of 20 x 20 (track 1 of 40 x 40 with a colour
    // whose bytes are 1, 2, 3, 4 in memory); track 0 moves from x 100 to 160
    // over 60 frames, the others stand still. Objects: 0 shows track 0 with
    // child 1 (track 1), whose sibling 2 shows track 2.
    KyaSegment moving = quadAt(100, 50, 5);
    moving.transform->channels[1] = chan(60, {{0, 1, kyaPos(100, 50, 5)}, {60, 1, kyaPos(160, 50, 5)}});
    KyaSegment coloured = quadAt(300, 200, 2, 20.0f);
    coloured.appearance = KyaBlock{0, {chan(0, {}), chan(60, {{0, 0, kyaColour(0x04030201u, 0x0D0C0B0Au)}})}};
    file = load({.objects = {{.child = 1, .track = 0}, {.sibling = 2, .track = 1}, {.track = 2}},
                 .tracks = {moving, coloured, quadAt(500, 400, 1)}});
    nodesBefore = dmLayoutPoolsInfo().nodesInUse;
  }
  void TearDown() override { layoutTearDown(); }

  static bool levelsEqual(const DM_LAYOUT_LEVEL& a, const DM_LAYOUT_LEVEL& b) { return !std::memcmp(&a, &b, sizeof a); }

  const DM_LAYOUT_FILE* file = nullptr;
  int32_t nodesBefore = 0;
};

TEST_F(LayoutObjectTest, PlaysAClipAndReleasesAtOnce) {
  CLayoutObject o;
  EXPECT_TRUE(o.IsReleased());
  EXPECT_FALSE(o.Restart());  // no file yet
  o.file = file;
  o.clip = 0;
  ASSERT_TRUE(o.Restart());
  EXPECT_TRUE(o.IsReady());
  EXPECT_FALSE(o.IsReleased());
  EXPECT_EQ(o.ClipInfo().clip, 0);
  EXPECT_EQ(o.ClipInfo().objectTrack, 0);
  EXPECT_EQ(o.RootSize().width, 20.0f);
  EXPECT_EQ(o.RootSize().height, 20.0f);
  for (int i = 0; i < 30; ++i) o.Update();
  EXPECT_FLOAT_EQ(o.RootPosition().x, 130.0f);
  EXPECT_EQ(o.RootPosition().y, 50.0f);
  EXPECT_FALSE(o.IsDone());
  for (int i = 0; i < 30; ++i) o.Update();
  EXPECT_TRUE(o.IsDone());
  o.Release();
  EXPECT_TRUE(o.IsReleased());
  EXPECT_EQ(dmLayoutPoolsInfo().nodesInUse, nodesBefore);
  // Not playing: the empty answers.
  EXPECT_TRUE(o.IsDone());
  EXPECT_EQ(o.ClipInfo().clip, 0);
  EXPECT_EQ(o.RootPosition().x, 0.0f);
  EXPECT_EQ(o.NodeColor(1), 0xFFFFFFFFu);
  EXPECT_EQ(o.RootColor2(), 0u);
}

TEST_F(LayoutObjectTest, ObjectTrackClipFindsNodesByTrackAndObjectId) {
  CLayoutObject o;
  o.file = file;
  o.clip = 0;
  o.flags = er::script::kLayoutObjectTrack;
  ASSERT_TRUE(o.Restart());
  EXPECT_EQ(o.ClipInfo().objectTrack, 1);
  o.Update();
  EXPECT_EQ(o.NodePosition(2, false).x, 500.0f);  // track 2
  EXPECT_EQ(o.NodePosition(1, true).x, 300.0f);   // object 1
  EXPECT_EQ(o.NodePosition(9, false).x, 0.0f);
  // Bytes 1, 2, 3, 4 in memory read with the first one highest.
  EXPECT_EQ(o.NodeColor(1), 0x01020304u);
  EXPECT_EQ(o.NodeColor2(1), 0x0A0B0C0Du);
  EXPECT_EQ(o.NodeColor(9), 0xFFFFFFFFu);
  EXPECT_EQ(o.NodeColor2(9), 0u);
  EXPECT_EQ(o.RootColor2(), 0u);
}  // the destructor gives the tree back (checked by the next test's pools)

TEST_F(LayoutObjectTest, RestartOnAPausedHiddenObjectPlaysWithDefaults) {
  CLayoutObject o;
  o.file = file;
  ASSERT_TRUE(o.Restart());
  o.flags |= er::script::kLayoutPaused | er::script::kLayoutHidden | er::script::kLayoutOwnBatch;
  o.offsetX = 5, o.scaleY = 2, o.mulColour = 0x80808080u, o.addColour = 0x10101010u;
  for (int i = 0; i < 10; ++i) o.Update();
  EXPECT_EQ(o.RootPosition().x, 100.0f + 5.0f);  // paused: no advance
  ASSERT_TRUE(o.Restart());
  EXPECT_EQ(o.flags, er::script::kLayoutPlaying);
  EXPECT_EQ(o.offsetX, 0.0f);
  EXPECT_EQ(o.scaleY, 1.0f);
  EXPECT_EQ(o.mulColour, 0xFFFFFFFFu);
  EXPECT_EQ(o.addColour, 0u);
  o.Update();
  EXPECT_FLOAT_EQ(o.RootPosition().x, 101.0f);
  const int32_t drawn = dmLayoutDrawCount;
  o.Draw();
  EXPECT_EQ(dmLayoutDrawCount, drawn + 1);  // visible again, added to the list
}

TEST_F(LayoutObjectTest, SetClipSwitchesOnlyWhilePlaying) {
  CLayoutObject o;
  o.file = file;
  o.clip = 2;
  o.SetClip(1, false);  // not playing: nothing changes
  EXPECT_EQ(o.clip, 2);
  EXPECT_TRUE(o.IsReleased());
  ASSERT_TRUE(o.Restart());
  o.flags |= er::script::kLayoutPaused;
  o.offsetY = 7;
  o.SetClip(1, false);
  EXPECT_EQ(o.clip, 1);
  EXPECT_EQ(o.flags, er::script::kLayoutPlaying | er::script::kLayoutPaused);
  EXPECT_EQ(o.offsetY, 7.0f);
  o.Update();
  EXPECT_EQ(o.RootPosition().y, 207.0f);
  EXPECT_EQ(o.RootSize().width, 40.0f);
}

TEST_F(LayoutObjectTest, SetClipThatCannotBeMadeStopsPlaying) {
  CLayoutObject o;
  o.file = file;
  ASSERT_TRUE(o.Restart());
  o.SetClip(7, false);  // no such track
  EXPECT_TRUE(o.IsReleased());
  EXPECT_EQ(o.Tree(), nullptr);
  EXPECT_EQ(dmLayoutPoolsInfo().nodesInUse, nodesBefore);
  o.Update();  // nothing to advance
  o.Draw();
  EXPECT_TRUE(o.IsDone());
  EXPECT_EQ(o.RootPosition().x, 0.0f);
  EXPECT_EQ(o.ClipInfo().clip, 0);
  // As after a failed Restart; Restart on the stored clip fails as well.
  EXPECT_FALSE(o.Restart());
  o.clip = 0;
  EXPECT_TRUE(o.Restart());
}

TEST_F(LayoutObjectTest, UpdateAndEvaluateWorkOnAPushedLevel) {
  CLayoutObject o;
  o.file = file;
  ASSERT_TRUE(o.Restart());
  const int32_t depth = dmLayoutPoolsInfo().levelDepth;
  const DM_LAYOUT_LEVEL before = *dmLayoutCurrentLevel();
  // Defaults: the level is pushed and popped unchanged.
  o.Update();
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, depth);
  EXPECT_TRUE(levelsEqual(*dmLayoutCurrentLevel(), before));
  EXPECT_FLOAT_EQ(o.RootPosition().x, 101.0f);
  // Offset, scale and colours apply to this object only.
  o.offsetX = 10, o.offsetY = -20, o.offsetZ = 3, o.scaleX = 2, o.scaleY = 0.5f;
  o.mulColour = 0xFF00FFFFu;
  o.Update();
  EXPECT_TRUE(levelsEqual(*dmLayoutCurrentLevel(), before));
  EXPECT_FLOAT_EQ(o.RootPosition().x, 112.0f);
  EXPECT_EQ(o.RootPosition().y, 30.0f);
  EXPECT_FLOAT_EQ(o.RootPosition().z, 8.0f);
  EXPECT_EQ(o.RootSize().width, 40.0f);
  EXPECT_EQ(o.RootSize().height, 10.0f);
  EXPECT_EQ(o.Tree()->item->colour & 0x00FF0000u, 0u);
  // Evaluate places the tree at its time without advancing it.
  o.SetTime(30);
  o.Evaluate();
  EXPECT_FLOAT_EQ(o.RootPosition().x, 140.0f);
  o.Evaluate();
  EXPECT_FLOAT_EQ(o.RootPosition().x, 140.0f);
  EXPECT_TRUE(levelsEqual(*dmLayoutCurrentLevel(), before));
  // With the level stack full nothing is pushed, and nothing is popped either.
  while (dmLayoutPoolsInfo().levelDepth < dmLayoutPoolsInfo().levels) dmLayoutPushMatrix();
  const int32_t full = dmLayoutPoolsInfo().levelDepth;
  o.Update();
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, full);
}

TEST_F(LayoutObjectTest, HolderTexturesAreUsedOnceNoRequestIsPending) {
  DM_TEX_HOLDER holder{};
  auto* list = reinterpret_cast<QX_TEXLIST*>(uintptr_t{0x1000});  // only compared
  holder.list.texList = list;
  holder.list.job = 3;
  CLayoutObject o;
  o.file = file;
  o.holder = &holder;
  ASSERT_TRUE(o.Restart());
  o.Update();
  EXPECT_EQ(o.Tree()->item->texList, nullptr);
  holder.list.job = -1;
  o.Update();
  EXPECT_EQ(o.Tree()->item->texList, list);
  o.holder = nullptr;
  o.Update();
  EXPECT_EQ(o.Tree()->item->texList, nullptr);
}

TEST_F(LayoutObjectTest, DrawChangesTheDrawSettingsOnlyForItsOwnCall) {
  CLayoutObject o;
  o.file = file;
  o.clip = 0;
  o.flags = er::script::kLayoutObjectTrack;
  ASSERT_TRUE(o.Restart());
  o.Update();
  dmLayoutDrawPriority = 0x1234;
  dmLayoutCommandMode = 0;
  dmLayoutCommandKey = 5;
  // Its own batch recorded as commands under its key.
  o.flags |= er::script::kLayoutOwnBatch | er::script::kLayoutSetCommand | er::script::kLayoutCommandOn |
             er::script::kLayoutOwnPriority;
  o.commandKey = 77;
  o.drawPriority = 0x0042;
  const int32_t drawn = dmLayoutDrawCount;
  o.Draw();
  EXPECT_EQ(dmLayoutDrawCount, drawn);  // not added to the list
  EXPECT_EQ(dmLayoutDrawPriority, 0x1234);
  EXPECT_EQ(dmLayoutCommandMode, 0);
  EXPECT_EQ(dmLayoutCommandKey, 5u);
  kyDrawListSwap();
  kyDrawListAcquire();
  EXPECT_EQ(kyDrawHasKey(77), 1);
  // Hidden: nothing at all.
  o.flags |= er::script::kLayoutHidden;
  o.Draw();
  EXPECT_EQ(kyDrawRingState().commandCount, 0u);
  // On the render thread the settings are not touched: collected into the list.
  o.flags = er::script::kLayoutPlaying | er::script::kLayoutObjectTrack | er::script::kLayoutSetCommand;
  kyRenderThreadIdSet(plCurrentThreadId());
  o.Draw();
  kyRenderThreadIdSet(0);
  EXPECT_EQ(dmLayoutDrawCount, drawn + 3);
  EXPECT_EQ(dmLayoutCommandMode, 0);
}

}  // namespace
