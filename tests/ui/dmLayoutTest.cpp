// The layout player: relocation and refused files, pools, instance trees and
// channel evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>

#include "platform/plDebug.h"
#include "tests/ui/dmLayoutTestSupport.h"

namespace {

class Layout : public ::testing::Test, public LayoutFixture {
 protected:
  void SetUp() override { layoutSetUp(); }
  void TearDown() override { layoutTearDown(); }

  // One position channel (x only matters), with the given keys and length.
  const DM_LAYOUT_FILE* xTrack(uint32_t length, bool loops, std::vector<KyaKey> keys) {
    KyaSegment s;
    s.length = 1000;
    s.transform = KyaBlock{loops ? 2u : 0u, {chan(0, {}), chan(length, std::move(keys))}};
    return load({.tracks = {s}});
  }
};

// --- relocation ---------------------------------------------------------------------

KyaFile fullFile() {
  KyaFile f;
  f.optionalTables = true;
  KyaSegment s = quadAt(1, 2, 3);
  s.appearance = KyaBlock{0, {chan(60, {{0, 0, kyaTex(0, 0, 0, 0, 1, 1)}}), chan(60, {{0, 0, kyaColour(0xFF)}})}};
  s.childTransform = KyaBlock{0, {chan(60, {{0, 0, kyaChildScale(1, 1, 1, 1, 0)}}), chan(60, {{0, 0, kyaPos(0, 0, 0)}}),
                                  chan(60, {{0, 0, kyaColour(0xFFFFFFFF)}})}};
  s.extraA = KyaBlock{0, {chan(60, {{0, 0, kyaExtra(0, 0)}})}};
  s.extraB = KyaBlock{0, {chan(60, {{0, 0, kyaExtra(0, 0)}})}};
  s.next = 1;
  f.tracks = {s, quadAt(4, 5, 6)};
  f.objects = {{.child = 1, .sibling = -1, .track = 0}, {.child = -1, .sibling = 2, .track = 1}, {}};
  return f;
}

TEST_F(Layout, RelocationMarksOnceAndLinksResolve) {
  RegionBytes b(kyaWrite(fullFile()));
  auto* f = b.as<DM_LAYOUT_FILE>();
  // Not relocated yet: not usable.
  EXPECT_EQ(dmLayoutCreate(f, 0, 0), nullptr);
  EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 1);
  EXPECT_EQ(b.data()[0], '!');
  std::vector<uint8_t> once(b.data(), b.data() + b.size());
  EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 0);
  EXPECT_EQ(std::memcmp(once.data(), b.data(), b.size()), 0);

  const DM_LAYOUT_OBJECT* o0 = f->objects.get()[0].get();
  EXPECT_EQ(o0->child.get(), f->objects.get()[1].get());
  EXPECT_EQ(o0->track.get(), f->tracks.get()[0].get());
  const DM_LAYOUT_SEGMENT* s0 = f->tracks.get()[0].get();
  EXPECT_EQ(s0->next.get(), f->tracks.get()[1].get());
  const DM_LAYOUT_CHANNEL& pos = s0->transform->channel[1];
  EXPECT_EQ(reinterpret_cast<const DM_LAYOUT_VAL_POS*>(pos.values.get())->z, 3.0f);
  EXPECT_EQ(s0->childTransform->channel[2].keys->frame, 0u);
  EXPECT_EQ(f->trackExtra.get()[1].get(), reinterpret_cast<const uint8_t*>(f->tracks.get()[1].get()));

  // Another tag is not a layout.
  std::vector<uint8_t> other = {'#', 'K', 'Y', 'B', 0, 0, 0, 0};
  EXPECT_EQ(dmLayoutRelocate(other.data(), 8), 0);
  // A file stored with "!" already is never taken for a relocated one.
  RegionBytes marked(kyaWrite(fullFile()));
  marked.data()[0] = '!';
  EXPECT_EQ(dmLayoutRelocate(marked.data(), marked.size()), 0);
  EXPECT_EQ(dmLayoutCreate(marked.as<DM_LAYOUT_FILE>(), 0, 0), nullptr);
  // Not even with its foreseeable load position as the seal.
  marked.as<DM_LAYOUT_FILE>()->seal = plRegionPos(marked.data());
  EXPECT_EQ(dmLayoutCreate(marked.as<DM_LAYOUT_FILE>(), 0, 0), nullptr);
}

TEST_F(Layout, CorruptFilesAreRefusedUntouched) {
  KyaOffsets o;
  const std::vector<uint8_t> good = kyaWrite(fullFile(), &o);
  auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto get = [](const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  const uint32_t seg0 = o.segments[0], seg1 = o.segments[1];
  const uint32_t transform0 = o.blocks[0][0];
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint32_t cut = 0;  // bytes taken off the end
  };
  const Case cases[] = {
      {"cut short", [](std::vector<uint8_t>&) {}, 4},
      {"header only half there", [](std::vector<uint8_t>& b) { b.resize(20); }},
      {"object count beyond the file", [&](std::vector<uint8_t>& b) { put(b, 8, 0x40000000); }},
      {"object table outside", [&](std::vector<uint8_t>& b) { put(b, 16, 0xFFFFFFF0); }},
      {"misaligned record", [&](std::vector<uint8_t>& b) { put(b, o.trackTable, seg0 + 2); }},
      {"object id not its index", [&](std::vector<uint8_t>& b) { put(b, o.objects[1] + 4, 0); }},
      {"track id beyond the table", [&](std::vector<uint8_t>& b) { put(b, seg1 + 4, 7); }},
      {"child is no listed record", [&](std::vector<uint8_t>& b) { put(b, o.objects[0] + 8, seg0); }},
      {"block shared by two segments", [&](std::vector<uint8_t>& b) { put(b, seg1 + 32, transform0); }},
      {"block overlapping a record", [&](std::vector<uint8_t>& b) { put(b, seg1 + 36, seg0 + 8); }},
      {"key count beyond the tables",
       [&](std::vector<uint8_t>& b) { put(b, transform0 + 20, 0x10000000); }},
      {"key table overlapping a block",
       [&](std::vector<uint8_t>& b) { put(b, transform0 + 28, o.blocks[0][1]); }},
      {"first key not at frame 0", [&](std::vector<uint8_t>& b) { put(b, get(b, transform0 + 28), 5); }},
      {"segments in a loop", [&](std::vector<uint8_t>& b) { put(b, seg1 + 52, seg0); }},
      {"objects in a loop", [&](std::vector<uint8_t>& b) { put(b, o.objects[2] + 12, o.objects[0]); }},
      {"object reached twice", [&](std::vector<uint8_t>& b) { put(b, o.objects[0] + 12, o.objects[2]); }},
  };
  plDebugCaptureBegin();
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    RegionBytes b(bytes);
    const uint32_t size = b.size() - c.cut;
    EXPECT_EQ(dmLayoutRelocate(b.data(), size), -1) << c.what;
    EXPECT_EQ(std::memcmp(b.data(), bytes.data(), bytes.size()), 0) << c.what;
    EXPECT_EQ(dmLayoutCreate(b.as<DM_LAYOUT_FILE>(), 0, 0), nullptr) << c.what;
  }
  EXPECT_NE(plDebugCaptureEnd().find("dmLayoutRelocate: refused"), std::string::npos);
  // Stored at an odd address (an archive member can be): refused, and
  // creation does not read the header there.
  std::vector<uint8_t> shifted(good.size() + 1, 0);
  std::memcpy(shifted.data() + 1, good.data(), good.size());
  RegionBytes odd(shifted);
  EXPECT_EQ(dmLayoutRelocate(odd.data() + 1, odd.size() - 1), -1);
  EXPECT_EQ(dmLayoutCreate(reinterpret_cast<const DM_LAYOUT_FILE*>(odd.data() + 1), 0, 0), nullptr);
  // The undamaged file is fine.
  RegionBytes b(good);
  EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 1);
}

// --- pools ---------------------------------------------------------------------------

// A reset forgets the texture list with the instances: a tree evaluated
// before its owner sets a new list does not stamp the old one into items.
TEST_F(Layout, ResetForgetsTheTextureList) {
  const DM_LAYOUT_FILE* f = load({.tracks = {quadAt(0, 0, 0)}});
  alignas(16) unsigned char released[16];  // only its address is kept
  QX_TEXLIST* gone = reinterpret_cast<QX_TEXLIST*>(released);
  dmLayoutTexList = gone;
  DM_LAYOUT_NODE* n = dmLayoutCreate(f, 0, 0);
  dmLayoutAdvance(n, 1.0f);
  EXPECT_EQ(n->item->texList, gone);
  dmLayoutPoolsReset();
  EXPECT_EQ(dmLayoutTexList, nullptr);
  n = dmLayoutCreate(f, 0, 0);
  dmLayoutAdvance(n, 1.0f);
  EXPECT_EQ(n->item->texList, nullptr);
}


TEST_F(Layout, PoolsHaveTheirStartUpSizesAndRunOutCleanly) {
  DM_LAYOUT_POOL_INFO info = dmLayoutPoolsInfo();
  EXPECT_EQ(info.items, 512);
  EXPECT_EQ(info.nodes, 768);
  EXPECT_EQ(info.pairs, 256);
  EXPECT_EQ(info.levels, 32);
  EXPECT_EQ(info.levelDepth, 1);
  dmLayoutPoolsCreate(1, 1, 1, 1);  // pools exist: nothing
  EXPECT_EQ(dmLayoutPoolsInfo().items, 512);

  const DM_LAYOUT_FILE* f = load({.objects = {{.track = -1}}, .tracks = {quadAt(0, 0, 0)}});
  std::vector<DM_LAYOUT_NODE*> nodes;
  for (int i = 0; i < 512; ++i) nodes.push_back(dmLayoutCreate(f, 0, 0));
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), nullptr), 0);
  // No item left: the node goes back and creation gives null.
  EXPECT_EQ(dmLayoutCreate(f, 0, 0), nullptr);
  EXPECT_EQ(dmLayoutPoolsInfo().nodesInUse, 512);
  // Objects without a track need no item.
  for (int i = 0; i < 256; ++i) ASSERT_NE(dmLayoutCreateObj(f, 0, 0), nullptr);
  EXPECT_EQ(dmLayoutCreateObj(f, 0, 0), nullptr);
  EXPECT_EQ(dmLayoutCreate(f, 1, 0), nullptr);  // track outside the table

  // The draw list holds 256 pairs; more are dropped.
  for (DM_LAYOUT_NODE* n : nodes) dmLayoutCollect(n);
  EXPECT_EQ(dmLayoutDrawCount, 256);
  // Destroying removes the item from the list; a second return is ignored.
  dmLayoutDestroy(nodes[0]);
  EXPECT_EQ(dmLayoutDrawCount, 255);
  EXPECT_EQ(dmLayoutDrawListItem(0), nodes[1]->item);
  EXPECT_EQ(dmLayoutPoolsInfo().itemsInUse, 511);
  ASSERT_NE(dmLayoutCreate(f, 0, 0), nullptr);

  // 31 levels above the bottom one; then the top comes back unpushed.
  DM_LAYOUT_LEVEL* top = nullptr;
  for (int i = 0; i < 31; ++i) top = dmLayoutPushMatrix();
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, 32);
  EXPECT_EQ(dmLayoutPushMatrix(), top);
  for (int i = 0; i < 40; ++i) dmLayoutPopMatrix();
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, 1);

  dmLayoutSpeed = 2.0f;
  dmLayoutPoolsReset();
  info = dmLayoutPoolsInfo();
  EXPECT_EQ(info.itemsInUse + info.nodesInUse + dmLayoutDrawCount, 0);
  EXPECT_EQ(dmLayoutSpeed, 1.0f);
  dmLayoutPoolsFree();
  EXPECT_EQ(dmLayoutPoolsInfo().items, 0);
  EXPECT_EQ(dmLayoutCreate(f, 0, 0), nullptr);
}

TEST_F(Layout, ObjectWhoseChildGetsNoNodeKeepsItsSelf) {
  dmLayoutPoolsFree();
  dmLayoutPoolsCreate(8, 1, 8, 4);
  const DM_LAYOUT_FILE* f =
      load({.objects = {{.child = 1, .track = 0}, {.track = 0}}, .tracks = {quadAt(0, 0, 0)}});
  DM_LAYOUT_NODE* n = dmLayoutCreateObj(f, 0, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->child, nullptr);
  EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, 1);
}

// --- evaluation ----------------------------------------------------------------------

TEST_F(Layout, ChannelTimeKeysAndEase) {
  auto x = [](DM_LAYOUT_NODE* n) { return n->item->x; };
  // Two linear keys 0 -> 100 over 10 frames with ease 0.5 in the first key.
  const DM_LAYOUT_FILE* f =
      xTrack(20, false, {{0, 1, kyaPos(0, 0, 0, 0.5f)}, {10, 1, kyaPos(100, 0, 0)}, {20, 0, kyaPos(7, 0, 0)}});
  DM_LAYOUT_NODE* n = dmLayoutCreate(f, 0, 0.75f);
  EXPECT_EQ(x(n), 0.0f);  // below frame 1: the first key exactly
  dmLayoutSetTime(n, 5.0f);
  dmLayoutEval(n);
  const float u = 0.5f, e = 0.5f, ue = u * u * (1.0f - e) + u * e;
  EXPECT_EQ(x(n), ue * 100.0f + (1.0f - ue) * 0.0f);
  // A holding key keeps its value; past the length the channel stops.
  dmLayoutSetTime(n, 500.0f);
  dmLayoutEval(n);
  EXPECT_EQ(x(n), 7.0f);
  // A negative advance stops at 0.
  dmLayoutAdvance(n, -1000.0f);
  EXPECT_EQ(n->time, 0.0f);

  // Looping: length 60 at 130.5 plays 10.5; the last key blends into key 0.
  const DM_LAYOUT_FILE* g = xTrack(60, true, {{0, 1, kyaPos(0, 0, 0)}, {40, 1, kyaPos(40, 0, 0)}});
  DM_LAYOUT_NODE* m = dmLayoutCreate(g, 0, 130.5f);
  EXPECT_FLOAT_EQ(x(m), 10.5f);
  dmLayoutSetTime(m, 50.0f);
  dmLayoutEval(m);
  EXPECT_FLOAT_EQ(x(m), 20.0f);  // halfway from key 1 (40) back to key 0 (0)

  // Not looping: at the length a last key before it has blended fully into
  // key 0; a last key at the length holds (no division by a zero span).
  const DM_LAYOUT_FILE* h = xTrack(60, false, {{0, 1, kyaPos(5, 0, 0)}, {40, 1, kyaPos(40, 0, 0)}});
  EXPECT_EQ(x(dmLayoutCreate(h, 0, 90.0f)), 5.0f);
  const DM_LAYOUT_FILE* k = xTrack(40, false, {{0, 1, kyaPos(5, 0, 0)}, {40, 2, kyaPos(40, 0, 0)}});
  EXPECT_EQ(x(dmLayoutCreate(k, 0, 90.0f)), 40.0f);

  // A channel without keys is absent: position 0 and full scale.
  KyaSegment s;
  s.length = 10;
  s.right = 3;
  s.transform = KyaBlock{0, {chan(10, {}), chan(10, {})}};
  DM_LAYOUT_NODE* empty = dmLayoutCreate(load({.tracks = {s}}), 0, 5.0f);
  EXPECT_EQ(empty->item->x, 0.0f);
  EXPECT_EQ(empty->item->right, 3.0f);
  EXPECT_EQ(dmLayoutEval(empty) & (kDmDonePosition | kDmDoneScale), kDmDonePosition | kDmDoneScale);
}

TEST_F(Layout, CachedKeySearchMatchesAFreshSearchEverywhere) {
  std::vector<KyaKey> keys;
  for (uint32_t i = 0; i < 13; ++i) keys.push_back({i * i, i % 3 == 2 ? 0u : 1u, kyaPos(float(i * 7 % 5), 0, 0)});
  const DM_LAYOUT_FILE* f = xTrack(170, true, keys);
  DM_LAYOUT_NODE* walker = dmLayoutCreate(f, 0, 0);
  // Forward by odd steps, then backward, across the loop point.
  std::vector<float> times;
  for (float t = 0; t < 400; t += 3.25f) times.push_back(t);
  for (float t = 400; t > 0; t -= 11.5f) times.push_back(t);
  for (float t : times) {
    dmLayoutSetTime(walker, t);
    dmLayoutEval(walker);
    DM_LAYOUT_NODE* fresh = dmLayoutCreate(f, 0, t);
    ASSERT_EQ(walker->item->x, fresh->item->x) << t;
    dmLayoutDestroy(fresh);
  }
}

TEST_F(Layout, ColourBytesAndCatmullRom) {
  KyaSegment s;
  s.length = 100;
  s.appearance = KyaBlock{0, {chan(0, {}), chan(10, {{0, 1, kyaColour(0x00FF8040, 0x10203040, 2)},
                                                         {10, 0, kyaColour(0xFF00FFFF, 0xFFFFFFFF, 0)}})}};
  std::vector<KyaKey> spline;
  const float px[5] = {0, 10, 40, 20, -5};
  for (uint32_t i = 0; i < 5; ++i) spline.push_back({i * 10, 2, kyaPos(px[i], 2 * px[i], 1)});
  s.transform = KyaBlock{0, {chan(0, {}), chan(50, spline)}};
  const DM_LAYOUT_FILE* f = load({.tracks = {s}});
  DM_LAYOUT_NODE* n = dmLayoutCreate(f, 0, 5.0f);
  // u = 0.5: c = trunc(127.5) = 127, each byte (next * 127 + current * 128) / 255.
  auto mix = [](uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= ((((b >> sh) & 255) * 127 + ((a >> sh) & 255) * 128) / 255) << sh;
    return out;
  };
  EXPECT_EQ(n->item->colour, mix(0x00FF8040, 0xFF00FFFF));
  EXPECT_EQ(n->item->tint, mix(0x10203040, 0xFFFFFFFF));
  EXPECT_EQ(n->item->blend, 2);

  // Spline between keys 1 and 2 at u = 0.25, in single precision.
  dmLayoutSetTime(n, 12.5f);
  dmLayoutEval(n);
  const float t = 0.25f, t2 = t * t, t3 = t2 * t;
  const float w0 = -0.5f * t + t2 - 0.5f * t3, w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
  const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t, w3 = 0.5f * (t3 - t2);
  EXPECT_EQ(n->item->x, w0 * px[0] + w1 * px[1] + w2 * px[2] + w3 * px[3]);
  // From the last key but one, the curve's fourth point wraps to key 0.
  dmLayoutSetTime(n, 35.0f);
  dmLayoutEval(n);
  const float s5 = 0.5f, s52 = s5 * s5, s53 = s52 * s5;
  EXPECT_EQ(n->item->x, (-0.5f * s5 + s52 - 0.5f * s53) * px[2] + (1.5f * s53 - 2.5f * s52 + 1.0f) * px[3] +
                            (-1.5f * s53 + 2.0f * s52 + 0.5f * s5) * px[4] + 0.5f * (s53 - s52) * px[0]);
}

// A parent whose child-transform block hands its own values down, and a
// child quad at (10, 0).
TEST_F(Layout, ChildTransformFlagsRotationAndColours) {
  KyaSegment parent = quadAt(100, 50, 5);
  parent.transform->channels[0] = chan(10, {{0, 0, kyaScale(2, 3, 90)}});
  parent.appearance = KyaBlock{0, {chan(0, {}), chan(10, {{0, 0, kyaColour(0x80FF40FF, 0x00000010)}})}};
  parent.childTransform = KyaBlock{kDmChildOwnScale | kDmChildOwnPos | kDmChildOwnColour, {}};
  KyaSegment child = quadAt(10, 0, 1);
  child.appearance = KyaBlock{0, {chan(0, {}), chan(10, {{0, 0, kyaColour(0xFFFFFF80, 0x10101010)}})}};
  const DM_LAYOUT_FILE* f =
      load({.objects = {{.child = 1, .track = 0}, {.track = 1}}, .tracks = {parent, child}});
  DM_LAYOUT_NODE* root = dmLayoutCreateObj(f, 0, 0);
  ASSERT_NE(root, nullptr);
  dmLayoutAdvance(root, 1.0f);
  const DM_LAYOUT_ITEM* c = root->child->item;
  // Rotated by 90 degrees (16383 angle units), sizes scaled by (2, 3),
  // position scales 1, then moved to the parent's pivot.
  EXPECT_NEAR(c->x, 100.0f, 2e-3);
  EXPECT_NEAR(c->y, 60.0f, 1e-3);
  EXPECT_EQ(c->z, 6.0f);
  EXPECT_EQ(c->right, 20.0f);
  EXPECT_EQ(c->bottom, 30.0f);
  EXPECT_EQ(c->rotation, 90.0f);
  EXPECT_EQ(c->colour, 0x80FF4080u);
  EXPECT_EQ(c->tint, 0x10101020u);
  // The parent itself is drawn with the level it was given.
  EXPECT_EQ(root->item->x, 100.0f);
  EXPECT_EQ(root->item->right, 20.0f);

  // A level pushed by the caller moves, scales and colours the whole tree.
  DM_LAYOUT_LEVEL* l = dmLayoutPushMatrix();
  l->x += 7;
  dmLayoutMulColour(0x80808080);
  dmLayoutAddColour(0xF0000000);
  dmLayoutAdvance(root, 0.0f);
  dmLayoutPopMatrix();
  EXPECT_EQ(root->item->x, 107.0f);
  EXPECT_EQ(root->item->colour, 0x40802080u);
  EXPECT_EQ(root->item->tint, 0xF0000010u);
  EXPECT_NEAR(root->child->item->x, 107.0f, 2e-3);
}

TEST_F(Layout, FinishedMasksSegmentsAndIsDone) {
  KyaSegment a = quadAt(0, 0, 0, 10, 30);  // position holds for 30 frames
  a.transform->channels[0] = chan(20, {{0, 1, kyaScale(1, 1, 0)}});
  a.transform->flags = 1;  // the scale channel loops: never ends
  a.appearance = KyaBlock{0, {chan(10, {{0, 0, kyaTex(1, 0, 0, 0, 1, 1)}}), chan(50, {{0, 0, kyaColour(~0u)}})}};
  a.childTransform = KyaBlock{kDmChildOwnColour, {chan(5, {{0, 0, kyaChildScale(1, 1, 1, 1, 0)}})}};
  a.extraA = KyaBlock{0, {chan(12, {{0, 0, kyaExtra(0, 0)}})}};
  a.extraB = KyaBlock{1, {chan(12, {{0, 0, kyaExtra(0, 0)}})}};
  a.next = 1;
  KyaSegment b = quadAt(500, 0, 0, 10, 40);
  const DM_LAYOUT_FILE* f = load({.tracks = {a, b}});
  DM_LAYOUT_NODE* n = dmLayoutCreate(f, 0, 0);
  // At 15: texture (10), child scale (5), child translation (absent) and the
  // block at 44 (12) have ended; the colour-owned child colours follow colour.
  EXPECT_EQ(dmLayoutAdvance(n, 15.0f), kDmDoneTexture | kDmDoneChildScale | kDmDoneChildPos | kDmDoneExtraA);
  EXPECT_EQ(dmLayoutIsDone(n), 0);
  // At 35 the second segment plays: its own blocks decide, the first
  // segment's length makes the instance done.
  EXPECT_EQ(dmLayoutAdvance(n, 20.0f),
            kDmDoneScale | kDmDoneTexture | kDmDoneColour | kDmDoneExtraA | kDmDoneExtraB);
  EXPECT_EQ(n->item->x, 500.0f);
  EXPECT_EQ(dmLayoutIsDone(n), 1);
  EXPECT_EQ(dmLayoutAdvance(n, 40.0f) & kDmDoneSegment, kDmDoneSegment);
  EXPECT_EQ(dmLayoutIsDone(nullptr), 1);
  EXPECT_EQ(dmLayoutDoneMask(nullptr, 3.0f), 0u);
}

TEST_F(Layout, FindHideSkipAndSort) {
  // 0 -> (1 -> 3), 2 ; every object shows its own track at depth 10 * id.
  KyaFile file;
  for (int i = 0; i < 4; ++i) file.tracks.push_back(quadAt(float(i), 0, float(i == 3 ? 10 : 10 * i)));
  file.objects = {{.child = 1, .track = 0}, {.child = 3, .sibling = 2, .track = 1}, {.track = 2}, {.track = 3}};
  const DM_LAYOUT_FILE* f = load(file);
  DM_LAYOUT_NODE* root = dmLayoutCreateObj(f, 0, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(dmLayoutFindNode(root, 2)->item->x, 2.0f);
  EXPECT_EQ(dmLayoutFindObjNode(root, 3), root->child->child);
  EXPECT_EQ(dmLayoutFindNode(root, 9), nullptr);

  dmLayoutCollect(root);
  std::vector<float> order;
  auto collected = [&] {
    order.clear();
    for (int i = 0; i < dmLayoutDrawCount; ++i) order.push_back(dmLayoutDrawListItem(i)->x);
    return order;
  };
  EXPECT_EQ(collected(), (std::vector<float>{0, 1, 3, 2}));
  // Depths 0, 10, 10, 20: largest first, equal depths in collection order.
  dmLayoutSortDrawList();
  EXPECT_EQ(collected(), (std::vector<float>{2, 1, 3, 0}));
  dmLayoutDrawCount = 0;

  // Hidden hides only its own quad; skipped drops the subtree.
  root->child->flags |= kDmNodeHidden;
  dmLayoutCollect(root);
  EXPECT_EQ(collected(), (std::vector<float>{0, 3, 2}));
  dmLayoutDrawCount = 0;
  root->child->flags = kDmNodeSkipped;
  dmLayoutCollect(root);
  EXPECT_EQ(collected(), (std::vector<float>{0, 2}));
  dmLayoutUncollect(root);
  EXPECT_EQ(dmLayoutDrawCount, 0);
}

// Longer lists than one insertion run: the same order as a stable sort.
TEST_F(Layout, SortIsStableForLongListsInAnyOrder) {
  std::vector<DM_LAYOUT_ITEM> items(200);
  for (int i = 0; i < 200; ++i) {
    items[i].z = float((i * 37) % 7);
    dmLayoutDrawListAdd(&items[i]);
  }
  dmLayoutSortDrawList();
  std::vector<DM_LAYOUT_ITEM*> want;
  for (DM_LAYOUT_ITEM& it : items) want.push_back(&it);
  std::stable_sort(want.begin(), want.end(), [](auto* a, auto* b) { return a->z > b->z; });
  ASSERT_EQ(dmLayoutDrawCount, 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(dmLayoutDrawListItem(i), want[i]) << i;
}

// A track of two segments with different channels, played forwards into
// the second, back into the first and on again: every time gives what a
// fresh instance gives.
TEST_F(Layout, SegmentChangesBackAndForthMatchFreshInstances) {
  KyaSegment a;
  a.length = 20;
  a.transform = KyaBlock{2, {chan(0, {}), chan(7, {{0, 1, kyaPos(0, 1, 0)}, {3, 2, kyaPos(30, 2, 0)}})}};
  a.appearance = KyaBlock{0, {chan(0, {}), chan(20, {{0, 1, kyaColour(0xFF0000FF)}, {10, 0, kyaColour(0x00FF00FF)}})}};
  a.next = 1;
  KyaSegment b;
  b.length = 50;
  std::vector<KyaKey> path;
  for (uint32_t i = 0; i < 6; ++i) path.push_back({i * 4, 2, kyaPos(float(i * i), -float(i), 0)});
  b.transform = KyaBlock{0, {chan(30, {{0, 1, kyaScale(1, 1, 0)}, {15, 1, kyaScale(2, 3, 45)}}), chan(30, path)}};
  const DM_LAYOUT_FILE* f = load({.tracks = {a, b}});
  DM_LAYOUT_NODE* walker = dmLayoutCreate(f, 0, 0);
  for (float t : {5.5f, 19.0f, 26.25f, 41.0f, 12.5f, 2.0f, 33.5f, 70.0f, 0.5f, 21.0f}) {
    dmLayoutSetTime(walker, t);
    dmLayoutEval(walker);
    DM_LAYOUT_NODE* fresh = dmLayoutCreate(f, 0, t);
    // Without an appearance block the blend kind stays as it was.
    DM_LAYOUT_ITEM want = *fresh->item;
    want.blend = walker->item->blend;
    ASSERT_EQ(std::memcmp(walker->item, &want, sizeof want), 0) << t;
    dmLayoutDestroy(fresh);
  }
}

// A looping channel seen after jumps of less than a round, exactly one or
// two rounds, many rounds and backwards gives what a fresh instance gives.
TEST_F(Layout, LoopingChannelAfterJumpsMatchesFreshInstances) {
  const DM_LAYOUT_FILE* f = xTrack(10, true, {{0, 1, kyaPos(0, 0, 0)}, {4, 1, kyaPos(40, 0, 0)}, {9, 1, kyaPos(90, 0, 0)}});
  DM_LAYOUT_NODE* walker = dmLayoutCreate(f, 0, 0);
  for (float t : {5.5f, 15.5f, 30.5f, 36.0f, 59.25f, 60.0f, 80.0f, 1234.5f, 3.0f, 13.0f, 12.0f}) {
    dmLayoutSetTime(walker, t);
    dmLayoutEval(walker);
    DM_LAYOUT_NODE* fresh = dmLayoutCreate(f, 0, t);
    ASSERT_EQ(walker->item->x, fresh->item->x) << t;
    dmLayoutDestroy(fresh);
  }
}

// At any stack depth, also where a push finds the stack full: the stack
// ends balanced, a node's children see its child transform, and its later
// siblings see only their parent's.
TEST_F(Layout, AtFullDepthLaterSiblingsSeeOnlyTheirParentsTransform) {
  KyaSegment parent = quadAt(0, 0, 0);
  parent.childTransform = KyaBlock{0, {chan(0, {}), chan(10, {{0, 0, kyaPos(0, 50, 0)}})}};
  KyaSegment mover = quadAt(5, 0, 0);
  mover.childTransform = KyaBlock{0, {chan(0, {}), chan(10, {{0, 0, kyaPos(100, 0, 0)}})}};
  // 0 parent { 1 mover { 3 }, 2 }, and 4, a leaf mover before its sibling 5.
  const KyaFile file{.objects = {{.child = 1, .track = 0},
                                 {.child = 3, .sibling = 2, .track = 1},
                                 {.sibling = 4, .track = 2},
                                 {.track = 2},
                                 {.sibling = 5, .track = 1},
                                 {.track = 2}},
                     .tracks = {parent, mover, quadAt(0, 0, 0)}};
  for (int levels : {1, 2, 3, 32}) {
    SCOPED_TRACE(levels);
    dmLayoutPoolsFree();
    dmLayoutPoolsCreate(8, 8, 8, levels);
    DM_LAYOUT_NODE* root = dmLayoutCreateObj(load(file), 0, 0);
    ASSERT_NE(root, nullptr);
    dmLayoutAdvance(root, 1.0f);
    EXPECT_EQ(dmLayoutPoolsInfo().levelDepth, 1);
    const DM_LAYOUT_NODE* mover1 = root->child;
    const DM_LAYOUT_NODE* sibling2 = mover1->sibling;
    const DM_LAYOUT_NODE* mover4 = sibling2->sibling;
    const DM_LAYOUT_NODE* sibling5 = mover4->sibling;
    ASSERT_NE(sibling5, nullptr);
    EXPECT_EQ(mover1->item->x, 5.0f);
    EXPECT_EQ(mover1->item->y, 50.0f);
    EXPECT_EQ(mover1->child->item->x, 100.0f);  // the mover's own child gets its transform
    EXPECT_EQ(mover1->child->item->y, 50.0f);
    for (const DM_LAYOUT_NODE* n : {sibling2, sibling5}) {
      EXPECT_EQ(n->item->x, 0.0f);
      EXPECT_EQ(n->item->y, 50.0f);
    }
  }
}

// Sorting the same list again after its depths changed: the order of the
// last sort is taken again only where it still is the stable order.
TEST_F(Layout, SortingAgainAfterDepthsChangeMatchesAStableSort) {
  std::vector<DM_LAYOUT_ITEM> items(100);
  for (int i = 0; i < 100; ++i) items[i].z = float((i * 37) % 100);
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Depths (37 i) mod 100: item 1 (37) sorts just before item 28 (36), item
  // 73 (1) just before item 0 (0).
  const Change changes[] = {
      {"unchanged", [] {}},
      {"a tie in the last order", [&] { items[1].z = items[28].z; }},
      {"a tie against the last order", [&] { items[73].z = items[0].z; }},
      {"two depths swapped", [&] { std::swap(items[3].z, items[60].z); }},
      {"all equal", [&] { for (auto& it : items) it.z = -0.0f; items[7].z = 0.0f; }},
  };
  for (const Change& c : changes) {
    c.apply();
    dmLayoutDrawCount = 0;
    for (DM_LAYOUT_ITEM& it : items) dmLayoutDrawListAdd(&it);
    dmLayoutSortDrawList();
    std::vector<DM_LAYOUT_ITEM*> want;
    for (DM_LAYOUT_ITEM& it : items) want.push_back(&it);
    std::stable_sort(want.begin(), want.end(), [](auto* a, auto* b) { return a->z > b->z; });
    ASSERT_EQ(dmLayoutDrawCount, 100) << c.what;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(dmLayoutDrawListItem(i), want[i]) << c.what << " at " << i;
  }
}

}  // namespace
