#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/uiDrawHarness.h"
#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"

namespace {

QX_TEXLIST* const kClipList = reinterpret_cast<QX_TEXLIST*>(0x2000);

// A quad whose pivot x runs from 100 at frame 0 to 200 at frame 10 and then
// holds; its segment is length frames long.
KyaSegment moving(uint32_t length) {
  KyaSegment s{.length = length, .left = -10, .top = -10, .right = 10, .bottom = 10};
  s.transform = KyaBlock{.flags = 0,
                         .channels = {KyaChannel{.length = 0, .keys = {}},
                                      KyaChannel{.length = 10,
                                                 .keys = {{.frame = 0, .kind = 1, .value = kyaPos(100, 100, 1)},
                                                          {.frame = 10, .kind = 0, .value = kyaPos(200, 100, 1)}}}}};
  return s;
}

// Tracks 0-18: track 0 moves for 10 frames, track 1 lasts 5 frames, the
// others 20 frames (track 18 is the group the clips hide together).
// Objects: 0 (track 18) with child 1 (track 3), whose child is 2 (track 4);
// 0's sibling 3 (track 5) is left out of object clips.
std::vector<uint8_t> clipFile() {
  KyaFile f;
  for (int i = 0; i < 19; ++i) f.tracks.push_back(moving(i == 0 ? 10 : i == 1 ? 5 : 20));
  f.objects = {{.child = 1, .sibling = 3, .track = 18}, {.child = 2, .track = 3}, {.track = 4}, {.track = 5}};
  return kyaWrite(f);
}

class Clip : public uitest::DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    dmLayoutPoolsCreate(32, 32, 32, 8);
    file = std::make_unique<RegionBytes>(clipFile());
    ASSERT_EQ(dmLayoutRelocate(file->data(), file->size()), 1);
  }
  void TearDown() override {
    dmLayoutPoolsFree();
    file.reset();
    DrawHarness::TearDown();
  }
  const DM_LAYOUT_FILE* kya() const { return file->as<DM_LAYOUT_FILE>(); }
  void start(DM_LAYOUT_CLIP* c, int32_t index, int object, int release = 0, float time = 0) {
    dmClipInit(c);
    c->file = kya();
    c->index = index;
    c->time = time;
    c->texList = kClipList;
    c->releaseWhenDone = release;
    c->object = object;
  }
  static int32_t nodesInUse() { return dmLayoutPoolsInfo().nodesInUse; }
  // Items a clip would draw now.
  static int32_t collected(const DM_LAYOUT_CLIP& c) {
    dmLayoutDrawCount = 0;
    if (c.instance) dmLayoutCollect(c.instance);
    const int32_t n = dmLayoutDrawCount;
    dmLayoutDrawCount = 0;
    return n;
  }

  std::unique_ptr<RegionBytes> file;
};

TEST_F(Clip, AFreshClipIsInactiveAndDoesNothing) {
  DM_LAYOUT_CLIP c;
  dmClipInit(&c);
  EXPECT_FALSE(dmClipActive(&c));
  EXPECT_EQ(c.index, -1);
  EXPECT_EQ(c.object, -1);
  dmClipAdvance(&c, 5);
  dmClipSetTime(&c, 3);
  dmClipShowNode(&c, 3, 1);
  dmClipHideGroup(&c, 1);
  dmClipSetNodeTime(&c, 3, 2);
  EXPECT_EQ(c.instance, nullptr);
  EXPECT_EQ(c.time, 0.0f);
  EXPECT_EQ(nodesInUse(), 0);

  DM_LAYOUT_CLIP* slots[2];
  DM_CLIP_LIST list;
  dmClipListInit(&list, slots, 2);
  EXPECT_EQ(dmClipListAdd(&list, &c), 0);
  const uint32_t commands = kyDrawRingState().commandCount;
  EXPECT_EQ(dmClipDrawList(&list), 0);  // an empty list submits nothing
  EXPECT_EQ(kyDrawRingState().commandCount, commands);
}

TEST_F(Clip, PlaysSeeksAndStops) {
  DM_LAYOUT_CLIP c;
  start(&c, 0, 0);
  dmClipAdvance(&c, 5);  // made at 0, then advanced
  ASSERT_NE(c.instance, nullptr);
  EXPECT_EQ(c.time, 5.0f);
  EXPECT_EQ(c.instance->item->texList, kClipList);
  EXPECT_FLOAT_EQ(c.instance->item->x, 150.0f);  // the pivot; anchoring comes with the draw
  // A seek marks the tree; the pose changes with the next advance, even by 0.
  dmClipSetTime(&c, 8);
  EXPECT_EQ(c.time, 8.0f);
  EXPECT_FLOAT_EQ(c.instance->item->x, 150.0f);
  dmClipAdvance(&c, 0);
  EXPECT_FLOAT_EQ(c.instance->item->x, 180.0f);
  // The clip's time follows the layout speed.
  dmLayoutSpeed = 0.5f;
  dmClipAdvance(&c, 2);
  EXPECT_EQ(c.time, 9.0f);
  dmLayoutSpeed = 1.0f;

  dmClipStop(&c);
  EXPECT_FALSE(dmClipActive(&c));
  EXPECT_EQ(c.instance, nullptr);
  EXPECT_EQ(c.texList, nullptr);
  EXPECT_EQ(nodesInUse(), 0);
}

TEST_F(Clip, AFinishedClipIsReleasedButStaysActive) {
  DM_LAYOUT_CLIP c;
  start(&c, 1, 0, 1);  // track 1: 5 frames
  dmClipAdvance(&c, 3);
  ASSERT_NE(c.instance, nullptr);
  dmClipAdvance(&c, 3);
  EXPECT_EQ(c.instance, nullptr);
  EXPECT_TRUE(dmClipActive(&c));
  EXPECT_EQ(nodesInUse(), 0);
  // The next advance makes it again past its end and releases it at once:
  // it draws nothing from then on.
  dmClipAdvance(&c, 1);
  EXPECT_EQ(c.instance, nullptr);
  EXPECT_EQ(c.time, 7.0f);
  EXPECT_EQ(nodesInUse(), 0);
  DM_LAYOUT_CLIP* slots[1];
  DM_CLIP_LIST list;
  dmClipListInit(&list, slots, 1);
  EXPECT_EQ(dmClipListAdd(&list, &c), 1);
  EXPECT_EQ(dmClipDrawList(&list), 0);

  // A seek past the end releases as well; without the flag the instance stays.
  start(&c, 1, 0, 0);
  dmClipSetTime(&c, 9);
  EXPECT_NE(c.instance, nullptr);
  dmClipStop(&c);
  start(&c, 1, 0, 1);
  dmClipSetTime(&c, 9);
  EXPECT_EQ(c.instance, nullptr);
}

TEST_F(Clip, AnObjectTreeIsDoneWhenEveryNodeIs) {
  // Object 1 (track 3, 20 frames) with its child 2 (track 4, 20 frames).
  DM_LAYOUT_CLIP c;
  start(&c, 1, 1, 1);
  dmClipAdvance(&c, 19);
  ASSERT_NE(c.instance, nullptr);
  EXPECT_EQ(dmLayoutTreeIsDone(c.instance), 0);
  c.instance->child->time = 10;  // the child alone lags behind
  c.instance->time = 25;
  EXPECT_EQ(dmLayoutTreeIsDone(c.instance), 0);
  c.instance->child->time = 25;
  EXPECT_EQ(dmLayoutTreeIsDone(c.instance), 1);
  EXPECT_EQ(dmLayoutTreeIsDone(nullptr), 1);
  dmClipSetTime(&c, 0);
  dmClipAdvance(&c, 20);
  EXPECT_EQ(c.instance, nullptr);
}

TEST_F(Clip, NodesAreHiddenAndTimedByTrackId) {
  DM_LAYOUT_CLIP c;
  start(&c, 0, 1);  // object 0 without its sibling: tracks 18, 3, 4
  dmClipEnsure(&c);
  ASSERT_NE(c.instance, nullptr);
  EXPECT_EQ(nodesInUse(), 3);
  EXPECT_EQ(collected(c), 3);

  dmClipShowNode(&c, 3, 1);  // hides only that node's own quad
  EXPECT_EQ(collected(c), 2);
  dmClipShowNode(&c, 5, 1);  // the left-out sibling's track: nothing
  EXPECT_EQ(collected(c), 2);
  dmClipHideGroup(&c, 1);
  EXPECT_EQ(collected(c), 0);
  dmClipHideGroup(&c, 0);
  EXPECT_EQ(collected(c), 3);

  // Node time: the node and its children, marked but not evaluated.
  DM_LAYOUT_NODE* node = dmLayoutFindNode(c.instance, 3);
  ASSERT_NE(node, nullptr);
  dmClipSetNodeTime(&c, 3, 7);
  EXPECT_EQ(node->time, 7.0f);
  EXPECT_NE(node->flags & kDmNodeTimeChanged, 0u);
  EXPECT_EQ(node->child->time, 7.0f);
  EXPECT_EQ(c.instance->time, 0.0f);
  dmClipStop(&c);
  EXPECT_EQ(nodesInUse(), 0);
}

TEST_F(Clip, ListsHoldEachActiveClipOnceUpToTheirCapacity) {
  DM_LAYOUT_CLIP a, b, d;
  start(&a, 0, 0);
  start(&b, 0, 0, 0, 10);
  start(&d, 2, 0);
  DM_LAYOUT_CLIP* slots[2] = {};
  DM_CLIP_LIST list;
  dmClipListInit(&list, slots, 2);
  EXPECT_EQ(dmClipListAdd(&list, &a), 1);
  EXPECT_EQ(dmClipListAdd(&list, &a), 0);  // already held
  EXPECT_EQ(dmClipListAdd(&list, &b), 1);
  EXPECT_EQ(dmClipListAdd(&list, &d), 0);  // full
  EXPECT_EQ(list.count, 2);

  // Instances made by the clips' advances are drawn together in one submit.
  dmClipAdvance(&a, 0);
  dmClipAdvance(&b, 0);
  const uint32_t commands = kyDrawRingState().commandCount;
  EXPECT_NE(dmClipDrawList(&list), 0);
  EXPECT_EQ(kyDrawRingState().commandCount, commands + 1);  // one DRAW task
  EXPECT_EQ(dmLayoutDrawCount, 0);
  dmClipStop(&a);
  dmClipStop(&b);
}

}  // namespace
