// Node motion: play ranges, track selection and the track cursor, the motion
// walk against the pose path, node hiding, motions refused by validation,
// and bit-identical reruns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "graphics/qxCamera.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "qxMotionTestSupport.h"
#include "qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

TEST(QxMotionPlay, PlayRangesMapFrames) {
  struct Case {
    uint32_t mode;
    float start, end, frame;
    int applies;
    float out;
  };
  const Case cases[] = {
      // Loop over [0, 10): an exact negative multiple lands on the end frame.
      {QX_PLAY_LOOP, 0, 10, 10, 1, 0},
      {QX_PLAY_LOOP, 0, 10, -1, 1, 9},
      {QX_PLAY_LOOP, 0, 10, 25, 1, 5},
      {QX_PLAY_LOOP, 0, 10, -10, 1, 10},
      {QX_PLAY_LOOP, 5, 15, 7.5f, 1, 7.5f},
      {QX_PLAY_LOOP, 5, 15, 17.5f, 1, 7.5f},
      // Ping-pong: forward on even laps, backward on odd ones.
      {QX_PLAY_PINGPONG, 0, 10, 12, 1, 8},
      {QX_PLAY_PINGPONG, 0, 10, 21, 1, 1},
      {QX_PLAY_PINGPONG, 0, 10, 5, 1, 5},
      {QX_PLAY_PINGPONG, 0, 10, -1, 1, 1},
      // Once: the end frame no longer applies; the frame passes through.
      {QX_PLAY_ONCE, 0, 10, 0, 1, 0},
      {QX_PLAY_ONCE, 0, 10, 9.5f, 1, 9.5f},
      {QX_PLAY_ONCE, 0, 10, 10, 0, 10},
      {QX_PLAY_ONCE, 0, 10, -1, 0, -1},
      {QX_PLAY_CLAMP, 0, 10, -3, 1, 0},
      {QX_PLAY_CLAMP, 0, 10, 10, 1, 10},
      {QX_PLAY_CLAMP, 0, 10, 15, 1, 10},
      {QX_PLAY_CLAMP, 0, 10, 4, 1, 4},
      // The frame as it is, whatever the range.
      {QX_PLAY_FRAMES_AS_IS | QX_PLAY_ONCE, 0, 10, 50, 1, 50},
      {0, 0, 10, 5, 0, 5},
      {0x100000, 0, 10, 5, 0, 5},
      // A range of no length holds its start instead of dividing by zero.
      {QX_PLAY_LOOP, 3, 3, 7, 1, 3},
      {QX_PLAY_PINGPONG, 3, 3, -7, 1, 3},
  };
  for (const Case& c : cases) {
    float out = -999;
    EXPECT_EQ(c.applies, qxMotionPlayFrame(&out, c.mode, c.start, c.end, c.frame))
        << std::hex << c.mode << std::dec << " frame " << c.frame;
    EXPECT_EQ(c.out, out) << std::hex << c.mode << std::dec << " frame " << c.frame;
  }
}

// A chain of nodes along x, each with a palette slot of its node matrix.
RecordObjectDesc chain(int count, uint32_t flags = QX_NODE_NO_INVERSE_BIND) {
  RecordObjectDesc d;
  for (int i = 0; i < count; ++i)
    d.nodes.push_back({.flags = flags, .matrix = static_cast<int16_t>(i), .parent = static_cast<int16_t>(i - 1),
                       .t = {i ? 1.0f : 0.0f, 0, 0}});
  return d;
}

MotionTrackDesc floatTrack(uint32_t target, int node, std::vector<FloatKey> keys, uint32_t kind = 0x40 | 2) {
  return {.target = target, .kind = kind, .index = node, .keys = writeKeys(keys)};
}

struct Posed {
  std::vector<QX_MATRIX> palette;
  std::vector<uint32_t> state;
};

Posed walk(const ModelRecordBlock& m, const QX_MOTION* motion, float frame, uint32_t clipMode = 0) {
  const int n = m.object()->nodeCount;
  Posed p{std::vector<QX_MATRIX>(n), std::vector<uint32_t>(n, 0)};
  for (auto& x : p.palette) qxMatrixIdentity(&x);
  MotionStack stack;
  qxObjectCalcMotionMatrices(p.palette.data(), p.state.data(), m.object(), motion, frame, nullptr, &stack.s,
                             clipMode);
  EXPECT_EQ(0u, stack.s.depth);
  return p;
}

float tx(const QX_MATRIX& m) { return m.m[12]; }

TEST(QxMotionTracks, WindowsTrackRangesAndTheClampRule) {
  ModelRecordBlock m(chain(2));
  // Node 1's x translation (its parent at the origin, rest 1): a looping track over [0, 10] with keys 0 -> 0
  // and 10 -> 10, applying in the motion's window [0, 10].
  MotionTrackDesc looping = floatTrack(QX_TARGET_TX, 1, {{0, 0}, {10, 10}}, QX_PLAY_LOOP | 2);
  looping.window[0] = 0;
  looping.window[1] = 10;
  looping.play[0] = 0;
  looping.play[1] = 10;
  // Clamped motion: at the window end the looping track holds its last key
  // instead of wrapping to its first.
  LoadedMotion clamped({.flags = QX_MOTION_NODE | QX_PLAY_CLAMP, .start = 0, .end = 10, .tracks = {looping}});
  EXPECT_EQ(10.0f, tx(walk(m, clamped.valid(), 10).palette[1]));
  EXPECT_EQ(10.0f, tx(walk(m, clamped.valid(), 30).palette[1]));  // the motion clamps to 10
  EXPECT_FLOAT_EQ(4.0f, tx(walk(m, clamped.valid(), 4).palette[1]));
  // A looping motion has no such rule: frame 10 wraps to the track's 0.
  LoadedMotion looped({.flags = QX_MOTION_NODE | QX_PLAY_LOOP, .start = 0, .end = 20, .tracks = {looping}});
  EXPECT_EQ(0.0f, tx(walk(m, looped.valid(), 10).palette[1]));
  // Outside the window the track does not apply: the rest translation.
  EXPECT_EQ(1.0f, tx(walk(m, looped.valid(), 12).palette[1]));
  // A once motion past its end poses the rest walk.
  LoadedMotion once({.flags = QX_MOTION_NODE | QX_PLAY_ONCE, .start = 0, .end = 5, .tracks = {looping}});
  EXPECT_FLOAT_EQ(4.0f, tx(walk(m, once.valid(), 4).palette[1]));
  EXPECT_EQ(1.0f, tx(walk(m, once.valid(), 5).palette[1]));
  // Bit 0x40 in a track: the motion frame is the local frame, whatever the
  // track's range.
  MotionTrackDesc asIs = floatTrack(QX_TARGET_TX, 1, {{0, 0}, {10, 10}}, QX_PLAY_FRAMES_AS_IS | QX_PLAY_ONCE | 2);
  asIs.play[1] = 1;
  LoadedMotion raw({.flags = QX_MOTION_NODE | QX_PLAY_FRAMES_AS_IS, .tracks = {asIs}});
  EXPECT_EQ(7.0f, tx(walk(m, raw.valid(), 7).palette[1]));
  // Without the node bit (a material motion, or a node motion whose file
  // lacks the bit) the rest pose is written, never the caller's old palette.
  LoadedMotion material({.flags = QX_MOTION_MATERIAL | QX_PLAY_FRAMES_AS_IS, .tracks = {asIs}});
  EXPECT_EQ(1.0f, tx(walk(m, material.valid(), 7).palette[1]));
  LoadedMotion unflagged({.flags = QX_PLAY_FRAMES_AS_IS, .tracks = {asIs}});
  EXPECT_EQ(1.0f, tx(walk(m, unflagged.valid(), 7).palette[1]));
}

TEST(QxMotionTracks, TrackCursorAndRotationSwitches) {
  // Node 1 with flag 0x2 (no rotation step), node 2 with a per-axis angle
  // track and a quaternion track, node 3 tracks listed after node 5's.
  RecordObjectDesc d = chain(6);
  d.nodes[1].flags |= QX_NODE_NO_ROTATE;
  const QuatKey quarterZ = {0, 0, 0, 0.70710678f, 0.70710678f};
  MotionTrackDesc q1 = {.target = QX_TARGET_QUAT, .kind = 0x40 | 4, .index = 1, .keys = writeKeys<QuatKey>({quarterZ})};
  MotionTrackDesc a2 = {.target = QX_TARGET_RX, .kind = 0x40 | 4, .index = 2,
                        .keys = writeKeys<IntKey>({{0, 0x2000}})};
  MotionTrackDesc q2 = q1;
  q2.index = 2;
  MotionDesc md{.tracks = {q1, a2, q2, floatTrack(QX_TARGET_TY, 5, {{0, 5}}, 0x40 | 4),
                           floatTrack(QX_TARGET_TY, 3, {{0, 3}}, 0x40 | 4)}};
  ModelRecordBlock m(d);
  LoadedMotion lm(md);
  const Posed p = walk(m, lm.valid(), 0);
  // Node 0 has no tracks: rest.
  EXPECT_TRUE(sameBits(p.palette[0], [] {
    QX_MATRIX i;
    qxMatrixIdentity(&i);
    return i;
  }()));
  // Node 1 rotates by its quaternion even with flag 0x2: its x axis turns to +y.
  EXPECT_NEAR(0.0f, p.palette[1].m[0], 1e-5f);
  EXPECT_NEAR(1.0f, p.palette[1].m[1], 1e-5f);
  // Node 2: the quaternion wins over the angle: relative to node 1 another
  // quarter turn about z, x axis to -x; no x-rotation shows in the z axis.
  QX_MATRIX rel;
  QX_MATRIX inv1;
  qxMatrixInverse(&inv1, &p.palette[1]);
  qxMatrixMultiply(&rel, &inv1, &p.palette[2]);
  EXPECT_NEAR(0.0f, rel.m[0], 1e-5f);
  EXPECT_NEAR(1.0f, rel.m[1], 1e-5f);
  EXPECT_NEAR(1.0f, rel.m[10], 1e-5f);
  // Node 5's track applies; node 3's, listed after it, never does: in the
  // walk (node 3's local y stays at rest) and in the pose path alike.
  QX_MATRIX inv2, rel3;
  qxMatrixInverse(&inv2, &p.palette[2]);
  qxMatrixMultiply(&rel3, &inv2, &p.palette[3]);
  EXPECT_NEAR(0.0f, rel3.m[13], 1e-5f);
  std::vector<QX_NODE_TRS> trs(6);
  qxObjectMotionTRS(trs.data(), m.object(), lm.motion(), 0);
  EXPECT_EQ(0.0f, trs[3].translation.y);
  EXPECT_EQ(5.0f, trs[5].translation.y);
  EXPECT_EQ(0.70710678f, trs[2].rotation.z);
}

// A tree of nodeCount nodes numbered in walk order (limbs of five nodes
// hanging from the root), with palette slots of their node matrices, varied
// rotation orders and rest poses.
RecordObjectDesc tree(int nodeCount) {
  RecordObjectDesc d;
  for (int i = 0; i < nodeCount; ++i)
    d.nodes.push_back({.flags = QX_NODE_NO_INVERSE_BIND | static_cast<uint32_t>((i % 3 == 1 ? 0x100 : i % 3 == 2 ? 0x400 : 0)),
                       .matrix = static_cast<int16_t>(i), .parent = static_cast<int16_t>(i == 0 ? -1 : i % 5 == 1 ? 0 : i - 1),
                       .t = {0.5f, 0.25f * static_cast<float>(i % 4), 0}, .r = {i * 301, i * 157, i * 89},
                       .s = {1, 1, 1}, .radius = 1});
  return d;
}

TEST(QxMotionWalks, MotionWalkAndPosePathAgreeOnEveryKeyKind) {
  // Every node key kind at frames between and on keys; the pose path turns
  // angles into quaternions, so the two agree to rounding.
  constexpr int kNodes = 30;
  ModelRecordBlock m(tree(kNodes));
  LoadedMotion lm(motionSampleDesc(kNodes, 40));
  const QX_MOTION* motion = lm.valid();
  for (float f : {0.0f, 3.5f, 10.0f, 17.25f, 33.0f, 40.0f, 47.5f}) {
    const Posed direct = walk(m, motion, f);
    std::vector<QX_NODE_TRS> trs(kNodes);
    qxObjectMotionTRS(trs.data(), m.object(), motion, f);
    std::vector<QX_MATRIX> palette(kNodes);
    MotionStack stack;
    qxObjectCalcNodeMatricesTRS(palette.data(), nullptr, m.object(), trs.data(), nullptr, &stack.s, 0);
    for (int i = 0; i < kNodes; ++i) expectNear(direct.palette[i], palette[i], 1e-3f, "node");
  }
  // The motion moved something away from the rest pose.
  std::vector<QX_MATRIX> rest(kNodes);
  MotionStack stack;
  qxObjectCalcNodeMatrices(rest.data(), nullptr, m.object(), nullptr, &stack.s, 0);
  int moved = 0;
  const Posed p = walk(m, motion, 17.25f);
  for (int i = 0; i < kNodes; ++i) moved += sameBits(rest[i], p.palette[i]) ? 0 : 1;
  EXPECT_EQ(kNodes, moved);
}

// A node whose record skips its scale step (flag 0x4) with a rest scale of 0,
// or its translation step (0x1) with a rest translation: the pose path (the
// rest poses a motion object starts from, then the TRS walk, which consults
// no node flag) places it as the rest walk does, at full size, where the
// record's values would collapse it to a point or move it.
TEST(QxMotionWalks, ThePosePathSkipsTheStepsANodeSkips) {
  struct Case {
    uint32_t flags;
    float t[3], s[3];
  };
  for (const Case& c : {Case{QX_NODE_NO_SCALE, {5, 6, 7}, {0, 0, 0}}, Case{QX_NODE_NO_TRANSLATE, {5, 6, 7}, {2, 2, 2}},
                        Case{QX_NODE_NO_TRANSLATE | QX_NODE_NO_SCALE, {5, 6, 7}, {0, 0, 0}}}) {
    SCOPED_TRACE(c.flags);
    ModelRecordBlock m(RecordObjectDesc{.nodes = {{.flags = QX_NODE_NO_INVERSE_BIND | c.flags,
                                                   .matrix = 0,
                                                   .t = {c.t[0], c.t[1], c.t[2]},
                                                   .s = {c.s[0], c.s[1], c.s[2]}}}});
    MotionStack stack;
    QX_MATRIX rest, posed;
    qxObjectCalcNodeMatrices(&rest, nullptr, m.object(), nullptr, &stack.s, 0);
    QX_NODE_TRS trs;
    qxObjectRestTRS(&trs, m.object());
    qxObjectCalcNodeMatricesTRS(&posed, nullptr, m.object(), &trs, nullptr, &stack.s, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(posed.m[i], rest.m[i]) << i;
    EXPECT_NE(posed.m[0], 0.0f);
  }
}

TEST(QxMotionWalks, RerunsGiveBitIdenticalPoses) {
  // Two runs over the same frames, one of them on another thread, pose
  // every node with the same bits.
  constexpr int kNodes = 60;
  ModelRecordBlock m(tree(kNodes));
  LoadedMotion lm(motionSampleDesc(kNodes, 60));
  const QX_MOTION* motion = lm.valid();
  auto run = [&](std::vector<QX_MATRIX>* out) {
    MotionStack stack;
    std::vector<QX_MATRIX> palette(kNodes);
    std::vector<QX_NODE_TRS> a(kNodes), b(kNodes), blend(kNodes);
    for (int frame = 0; frame < 150; ++frame) {
      const float f = static_cast<float>(frame) * 0.7f;
      qxObjectCalcMotionMatrices(palette.data(), nullptr, m.object(), motion, f, nullptr, &stack.s, 0);
      out->insert(out->end(), palette.begin(), palette.end());
      qxObjectMotionTRS(a.data(), m.object(), motion, f);
      qxObjectMotionTRS(b.data(), m.object(), motion, f + 13);
      qxTRSBlend(blend.data(), a.data(), b.data(), kNodes, 0.3f);
      qxObjectCalcNodeMatricesTRS(palette.data(), nullptr, m.object(), blend.data(), nullptr, &stack.s, 0);
      out->insert(out->end(), palette.begin(), palette.end());
    }
  };
  std::vector<QX_MATRIX> first, second;
  std::thread other([&] { run(&second); });
  run(&first);
  other.join();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(QX_MATRIX)));
}

TEST(QxMotionWalks, VisibilityTracksHideNodes) {
  ModelRecordBlock m(chain(3));
  auto hide = [](int node, std::vector<IntKey> keys, uint32_t kind = 0x40 | 4) {
    return MotionTrackDesc{.target = QX_TARGET_HIDE, .kind = kind, .index = node, .keys = writeKeys(keys)};
  };
  // Node 1 hidden from frame 5, node 2 by a linear track (visible), and a
  // track naming node 9, which the object does not have.
  LoadedMotion lm({.tracks = {hide(1, {{0, 0}, {5, 1}}), hide(2, {{0, 1}}, 0x40 | 2), hide(9, {{0, 1}})}});
  const QX_MOTION* motion = lm.valid();
  EXPECT_EQ(0u, walk(m, motion, 4.9f).state[1] & QX_NODE_STATE_HIDDEN);
  const Posed p = walk(m, motion, 5);
  EXPECT_EQ(QX_NODE_STATE_HIDDEN, p.state[1] & QX_NODE_STATE_HIDDEN);
  EXPECT_EQ(0u, p.state[2] & QX_NODE_STATE_HIDDEN);
  std::vector<uint32_t> state(3, 0);
  qxMotionCalcNodeHide(state.data(), m.object(), motion, 6);
  EXPECT_EQ((std::vector<uint32_t>{0, QX_NODE_STATE_HIDDEN, 0}), state);
  qxMotionCalcNodeHide(state.data(), m.object(), motion, 1);
  EXPECT_EQ((std::vector<uint32_t>{0, QX_NODE_STATE_HIDDEN, 0}), state) << "only ever sets the bit";
}

TEST(QxMotionValidate, CorruptMotionsAreRefused) {
  auto keys = [](int n) {
    std::vector<FloatKey> k;
    for (int i = 0; i < n; ++i) k.push_back({static_cast<float>(i), 0});
    return writeKeys(k);
  };
  auto good = [&] {
    MotionDesc d;
    d.tracks.push_back({.target = QX_TARGET_TX, .index = 0, .keys = keys(3)});
    return d;
  };
  // The whole sample (every key kind) and a key-less track are accepted.
  EXPECT_NE(nullptr, LoadedMotion(motionSampleDesc(20, 10)).valid());
  MotionDesc empty = good();
  empty.tracks[0].keys = KeyArray({}, 0);
  EXPECT_NE(nullptr, LoadedMotion(empty).valid());

  struct Case {
    const char* name;
    MotionDesc d;
  };
  std::vector<Case> cases;
  cases.push_back({"negative track count", good()});
  cases.back().d.trackCount = -1;
  cases.push_back({"more tracks than the file holds", good()});
  cases.back().d.trackCount = 1000;
  cases.push_back({"more keys than the file holds", good()});
  cases.back().d.tracks[0].keyCount = 100000;
  cases.push_back({"key count that wraps the size", good()});
  cases.back().d.tracks[0].keyCount = 0x80000000u;
  cases.push_back({"vector keys where scalar keys fit", good()});
  cases.back().d.tracks[0].target = QX_TARGET_T;
  // Twelve 8-byte keys at the end of the payload: twelve vector keys of 16
  // bytes would run past the file.
  cases.back().d.tracks[0].keys = keys(12);
  cases.push_back({"misaligned keys", good()});
  cases.back().d.tracks[0].keysAt = 0;  // set below
  cases.push_back({"material pair keys too short", good()});
  cases.back().d.flags = QX_MOTION_MATERIAL | 0x40;
  cases.back().d.tracks[0].target = 0x1800000;
  cases.back().d.tracks[0].keys = keys(12);  // pairs are 12 bytes
  // The misaligned case points the key slot two bytes into the track array.
  cases[5].d.tracksAt = std::nullopt;
  cases[5].d.tracks[0].keysAt = 32 + 2;
  for (const Case& c : cases) {
    LoadedMotion lm(c.d);
    ASSERT_NE(nullptr, lm.motion()) << c.name;
    const char* why = nullptr;
    EXPECT_EQ(-1, lm.validate(&why)) << c.name;
    EXPECT_NE(nullptr, why) << c.name;
  }
  // A record outside the block.
  LoadedMotion lm(good());
  EXPECT_EQ(-1, qxMotionValidate(lm.motion(), lm.motion(), 8, nullptr));
}

TEST(QxMotionWalks, OutOfRangeTrackIndicesNeverApply) {
  // Tracks naming nodes -1 and 7 of a 3-node object: the walk, the poses and
  // the view test ignore them.
  ModelRecordBlock m(chain(3));
  LoadedMotion lm({.tracks = {floatTrack(QX_TARGET_TX, -1, {{0, 5}}), floatTrack(QX_TARGET_TX, 7, {{0, 5}})}});
  const Posed p = walk(m, lm.valid(), 0);
  EXPECT_EQ(2.0f, tx(p.palette[2]));
  std::vector<QX_NODE_TRS> trs(3);
  qxObjectMotionTRS(trs.data(), m.object(), lm.motion(), 0);
  EXPECT_EQ(1.0f, trs[2].translation.x);
}

}  // namespace

namespace {

class QxMotionClip : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    QX_MATRIX p;
    qxMatrixPerspective(&p, 0x4000, 16.0f / 9.0f, 1.0f, 10000.0f);
    qxSetProjection(&p, QX_PROJ_PERSPECTIVE);
  }
};

TEST_F(QxMotionClip, ObjectTestAtAMotionFrame) {
  // The object sits 100 in front of the camera; its root's z track moves it
  // behind the camera from frame 10 on.
  RecordObjectDesc d = chain(1);
  d.nodes[0].t[2] = -100;
  d.radius = 1;
  ModelRecordBlock m(d);
  MotionDesc md{.flags = QX_MOTION_NODE | QX_PLAY_ONCE, .start = 0, .end = 20,
                .tracks = {floatTrack(QX_TARGET_TZ, 0, {{0, -100}, {10, 100}}, 0x40 | 4)}};
  LoadedMotion lm(md);
  const QX_MOTION* motion = lm.valid();
  EXPECT_EQ(2, qxObjectClipCheck(m.object(), nullptr));
  EXPECT_EQ(2, qxObjectClipCheckAt(m.object(), nullptr, 15, nullptr));
  EXPECT_EQ(2, qxObjectClipCheckAt(m.object(), motion, 5, nullptr));
  EXPECT_EQ(1, qxObjectClipCheckAt(m.object(), motion, 15, nullptr));
  EXPECT_EQ(2, qxObjectClipCheckAt(m.object(), motion, 25, nullptr)) << "past a once range: the rest pose";
  md.flags = QX_MOTION_MATERIAL | QX_PLAY_ONCE;
  EXPECT_EQ(-1, qxObjectClipCheckAt(m.object(), LoadedMotion(md).valid(), 5, nullptr));
}

}  // namespace
