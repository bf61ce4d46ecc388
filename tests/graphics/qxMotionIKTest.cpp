// IK chains in the motion and TRS walks: one- and two-joint solves, the four
// continuation orders, and single-node world matrices against the walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "qxMotionTestSupport.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

constexpr uint32_t kSlot = QX_NODE_NO_INVERSE_BIND;

RecordNodeDesc node(int16_t index, int16_t parent, uint32_t flags = 0, QX_VECTOR t = {0, 0, 0}, float ik = 0) {
  return {.flags = kSlot | flags, .matrix = index, .parent = parent, .t = {t.x, t.y, t.z}, .box = {ik, 0, 0}};
}

// The palettes of both walks at the rest pose: the motion walk with a motion
// without tracks, the TRS walk with the rest poses.
struct Walked {
  std::vector<QX_MATRIX> motion, trs;
};
Walked walkBoth(const ModelRecordBlock& m, const std::vector<QX_NODE_TRS>* poses = nullptr) {
  const int n = m.object()->nodeCount;
  Walked w{std::vector<QX_MATRIX>(n), std::vector<QX_MATRIX>(n)};
  LoadedMotion none(MotionDesc{});
  MotionStack stack;
  qxObjectCalcMotionMatrices(w.motion.data(), nullptr, m.object(), none.valid(), 0, nullptr, &stack.s, 0);
  EXPECT_EQ(0u, stack.s.depth);
  std::vector<QX_NODE_TRS> rest(n);
  qxObjectRestTRS(rest.data(), m.object());
  qxObjectCalcNodeMatricesTRS(w.trs.data(), nullptr, m.object(), poses ? poses->data() : rest.data(), nullptr,
                              &stack.s, 0);
  EXPECT_EQ(0u, stack.s.depth);
  return w;
}

QX_VECTOR at(const QX_MATRIX& m) { return {m.m[12], m.m[13], m.m[14]}; }

TEST(QxMotionIK, OneJointAimsAndPlacesTheEnd) {
  // P at the origin; J (length parameter 1) aims at E's target (0, 2, 0).
  ModelRecordBlock m(RecordObjectDesc{.nodes = {node(0, -1), node(1, 0, QX_NODE_IK_JOINT, {0, 0, 0}, 1),
                                                node(2, 1, QX_NODE_BASE_POSITION, {0, 2, 0})}});
  const Walked w = walkBoth(m);
  for (const auto* p : {&w.motion, &w.trs}) {
    const std::vector<QX_MATRIX>& pal = *p;
    EXPECT_NEAR(0.0f, pal[1].m[0], 1e-5f);  // J's x axis along +y
    EXPECT_NEAR(1.0f, pal[1].m[1], 1e-5f);
    EXPECT_NEAR(0.0f, at(pal[2]).x, 1e-5f);  // E at the bone's tip, one unit up
    EXPECT_NEAR(1.0f, at(pal[2]).y, 1e-5f);
  }
  // An x scale of 2 on the joint: the tip lands two units along the bone.
  std::vector<QX_NODE_TRS> trs(3);
  qxObjectRestTRS(trs.data(), m.object());
  trs[1].scale.x = 2;
  EXPECT_NEAR(2.0f, at(walkBoth(m, &trs).trs[2]).y, 1e-5f);
}

TEST(QxMotionIK, TwoJointsBendReachAndStraighten) {
  auto chain = [](QX_VECTOR target, uint32_t bend) {
    return RecordObjectDesc{.nodes = {node(0, -1), node(1, 0, QX_NODE_IK_ROOT, {0, 0, 0}, 1),
                                      node(2, 1, QX_NODE_IK_MIDDLE | bend, {0, 0, 0}, 1),
                                      node(3, 2, QX_NODE_BASE_POSITION, target)}};
  };
  // (1, 1, 0) is in reach of two bones of 1: the end stays on it, the middle
  // joint one unit from both, on the side the bend flag picks.
  QX_VECTOR middles[2];
  for (int bend = 0; bend < 2; ++bend) {
    ModelRecordBlock m(chain({1, 1, 0}, bend ? uint32_t{QX_NODE_IK_BEND} : 0u));
    const Walked w = walkBoth(m);
    for (const auto* p : {&w.motion, &w.trs}) {
      const QX_VECTOR e = at((*p)[3]), mid = at((*p)[2]);
      EXPECT_NEAR(1.0f, e.x, 1e-4f);
      EXPECT_NEAR(1.0f, e.y, 1e-4f);
      EXPECT_NEAR(1.0f, qxVecLength(&mid), 1e-4f);
      EXPECT_NEAR(1.0f, qxVecDistance(&mid, &e), 1e-4f);
      middles[bend] = mid;
    }
  }
  EXPECT_GT(qxVecDistance(&middles[0], &middles[1]), 1.0f) << "the bend side flips the middle joint";
  // (3, 0, 0) is out of reach: the chain straightens and the end moves onto
  // its line, two units out.
  ModelRecordBlock far(chain({3, 0, 0}, 0));
  const Walked w = walkBoth(far);
  for (const auto* p : {&w.motion, &w.trs}) {
    EXPECT_NEAR(2.0f, at((*p)[3]).x, 1e-4f);
    EXPECT_NEAR(1.0f, at((*p)[2]).x, 1e-4f);
  }
}

// Each continuation order of the IK step: a node with no transform of its
// own lands on the matrix of the level it was walked on.
struct ContinuationCase {
  const char* name;
  std::vector<RecordNodeDesc> nodes;
  std::vector<std::pair<int, int>> same;  // node, node whose matrix it carries
  std::vector<int> solved;                // nodes the solve moved away from their parents
  std::vector<int> notSingle;             // walked on a level other than their parent's
};

std::vector<ContinuationCase> continuationCases() {
  const uint32_t holderOne = QX_NODE_IK_HOLDER | QX_NODE_IK_HOLDER_ONE;
  const uint32_t holderTwo = QX_NODE_IK_HOLDER | QX_NODE_IK_HOLDER_TWO;
  return {
      {"one joint: E's children with E, E's later siblings with J, J's later siblings with the parent",
       {node(0, -1), node(1, 0, QX_NODE_IK_JOINT, {0, 0, 0}, 1), node(2, 1, QX_NODE_BASE_POSITION, {0, 2, 0}),
        node(3, 2), node(4, 1), node(5, 0)},
       {{3, 2}, {4, 1}, {5, 0}},
       {1, 2},
       {}},
      {"two joints: E's children with E, E's later siblings with M, M's with R, R's with the parent",
       {node(0, -1), node(1, 0, QX_NODE_IK_ROOT, {0, 0, 0}, 1), node(2, 1, QX_NODE_IK_MIDDLE, {0, 0, 0}, 1),
        node(3, 2, QX_NODE_BASE_POSITION, {1, 1, 0}), node(4, 3), node(5, 2), node(6, 1), node(7, 0)},
       {{4, 3}, {5, 2}, {6, 1}, {7, 0}},
       {1, 2, 3},
       {}},
      {"one-joint holder: E's children with E, E's later siblings and J's children with J, J's later "
       "siblings with H",
       {node(0, -1), node(1, 0, holderOne, {3, 0, 0}), node(2, 1, QX_NODE_BASE_POSITION, {3, 2, 0}), node(3, 2),
        node(4, 1), node(5, 1, QX_NODE_IK_JOINT, {0, 0, 0}, 1), node(6, 5), node(7, 1), node(8, 0)},
       {{3, 2}, {4, 5}, {6, 5}, {7, 1}, {8, 0}},
       {2, 5},
       {4}},
      {"two-joint holder: E's children with E, E's later siblings and M's children with M, M's later "
       "siblings with R, R's with H",
       {node(0, -1), node(1, 0, holderTwo, {3, 0, 0}), node(2, 1, QX_NODE_BASE_POSITION, {4, 1, 0}), node(3, 2),
        node(4, 1), node(5, 1, QX_NODE_IK_ROOT, {0, 0, 0}, 1), node(6, 5, QX_NODE_IK_MIDDLE, {0, 0, 0}, 1),
        node(7, 6), node(8, 5), node(9, 1), node(10, 0)},
       {{3, 2}, {4, 6}, {7, 6}, {8, 5}, {9, 1}, {10, 0}},
       {2, 5, 6},
       {4}},
  };
}

TEST(QxMotionIK, ContinuationOrdersInBothWalks) {
  for (const ContinuationCase& c : continuationCases()) {
    ModelRecordBlock m(RecordObjectDesc{.nodes = c.nodes});
    const Walked w = walkBoth(m);
    for (const auto* p : {&w.motion, &w.trs}) {
      const std::vector<QX_MATRIX>& pal = *p;
      for (auto [a, b] : c.same) EXPECT_TRUE(sameBits(pal[a], pal[b])) << c.name << ": node " << a << " on " << b;
      for (int s : c.solved)
        EXPECT_FALSE(sameBits(pal[s], pal[m.nodes()[s].parent])) << c.name << ": node " << s << " solved";
    }
  }
}

TEST(QxMotionIK, SingleNodeMatricesEqualTheWalks) {
  // From a pose array: every node of every IK layout, and of a posed tree,
  // equals its palette slot (flag 0x8: the node matrix itself) bit for bit.
  // Nodes beside a holder's end are walked on the joint's level, while a
  // single node always stands on its parent; those are left out.
  for (const ContinuationCase& c : continuationCases()) {
    ModelRecordBlock m(RecordObjectDesc{.nodes = c.nodes});
    std::vector<QX_NODE_TRS> trs(c.nodes.size());
    qxObjectRestTRS(trs.data(), m.object());
    for (size_t i = 0; i < trs.size(); ++i) trs[i].scale.y = 1.0f + 0.1f * static_cast<float>(i);
    QX_MATRIX base;
    qxMatrixTranslation(&base, 0.5f, -2, 3);
    std::vector<QX_MATRIX> palette(trs.size());
    MotionStack stack;
    qxObjectCalcNodeMatricesTRS(palette.data(), nullptr, m.object(), trs.data(), &base, &stack.s, 0);
    for (int i = 0; i < static_cast<int>(trs.size()); ++i) {
      if (std::find(c.notSingle.begin(), c.notSingle.end(), i) != c.notSingle.end()) continue;
      QX_MATRIX one;
      qxObjectCalcNodeMatrixTRS(&one, m.object(), i, trs.data(), &base);
      EXPECT_TRUE(sameBits(one, palette[i])) << c.name << ": node " << i;
    }
  }
  // Rest pose: every node flag of the rest walk.
  RecordObjectDesc d;
  const uint32_t flags[] = {0,
                            QX_NODE_ROT_XZY,
                            QX_NODE_ROT_ZXY | QX_NODE_UNIT_X,
                            QX_NODE_BILLBOARD,
                            QX_NODE_BASE_POSITION,
                            QX_NODE_NO_TRANSLATE | QX_NODE_NO_ROTATE | QX_NODE_NO_SCALE,
                            QX_NODE_UNIT_Y | QX_NODE_UNIT_Z};
  for (int i = 0; i < 7; ++i)
    d.nodes.push_back({.flags = kSlot | flags[i], .matrix = static_cast<int16_t>(i),
                       .parent = static_cast<int16_t>(i - 1), .t = {1, 0.5f, -0.25f},
                       .r = {i * 1000, i * 700, i * 300}, .s = {1.5f, 0.5f, 2}});
  ModelRecordBlock m(d);
  QX_MATRIX base;
  qxMatrixRotationY(&base, 0x1234);
  std::vector<QX_MATRIX> palette(7);
  MotionStack stack;
  qxObjectCalcNodeMatrices(palette.data(), nullptr, m.object(), &base, &stack.s, 0);
  for (int i = 0; i < 7; ++i) {
    QX_MATRIX one;
    qxObjectCalcNodeMatrix(&one, m.object(), i, &base);
    EXPECT_TRUE(sameBits(one, palette[i])) << "rest node " << i;
  }
  // Outside the object: the base.
  QX_MATRIX one;
  qxObjectCalcNodeMatrix(&one, m.object(), 7, &base);
  EXPECT_TRUE(sameBits(one, base));
}

}  // namespace
