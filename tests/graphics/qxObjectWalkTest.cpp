// The rest walk: node matrices with every node flag and rotation order,
// parents before children, a stack too shallow for the tree, and two walks
// on two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "graphics/qxObject.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

void expectNodeNear(const QX_MATRIX& a, const QX_MATRIX& b, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " element " << i;
}


// A reference built from the library's matrix constructors: T, R (by order), S.
QX_MATRIX trs(const float t[3], const int32_t r[3], const float s[3], uint32_t order) {
  QX_MATRIX mt, mr, ms, out;
  qxMatrixTranslation(&mt, t[0], t[1], t[2]);
  if (order == QX_NODE_ROT_XZY)
    qxMatrixRotationXZY(&mr, r[0], r[1], r[2]);
  else if (order == QX_NODE_ROT_ZXY)
    qxMatrixRotationZXY(&mr, r[0], r[1], r[2]);
  else
    qxMatrixRotationXYZ(&mr, r[0], r[1], r[2]);
  qxMatrixScaling(&ms, s[0], s[1], s[2]);
  qxMatrixMultiply(&out, &mt, &mr);
  qxMatrixMultiply(&out, &out, &ms);
  return out;
}

struct Stack {
  QX_MATRIX levels[32];
  QX_MATRIX_STACK s;
  explicit Stack(uint32_t capacity = 32) { qxMatrixStackInit(&s, levels, capacity); }
};

// The root (node 0) of every case: placed and scaled, so children inherit both.
const RecordNodeDesc kRoot = {.matrix = 0, .t = {5, -2, 1}, .r = {0x1000, 0, 0}, .s = {2, 2, 2}};

// The child's rest values in every case, and the parts left out by the flags.
const float T[3] = {1, 2, 3};
const int32_t R[3] = {0x0800, 0x1800, 0x2800};
const float S[3] = {1.5f, 0.5f, 3};
const float Z[3] = {0, 0, 0};
const int32_t NR[3] = {0, 0, 0};
const float O[3] = {1, 1, 1};

TEST(QxObjectWalk, NodeMatrixWithEachFlagAndRotationOrder) {
  QX_MATRIX base;
  qxMatrixRotationY(&base, 0x2000);
  qxMatrixTranslate(&base, &base, 0, 0, -50);
  const QX_MATRIX parent = [&] {
    QX_MATRIX m, local = trs(kRoot.t, kRoot.r, kRoot.s, 0);
    qxMatrixMultiply(&m, &base, &local);
    return m;
  }();
  QX_MATRIX inverseBind;
  qxMatrixTranslation(&inverseBind, -1, 0, 0);

  struct Case {
    const char* name;
    uint32_t flags;
    // The node matrix from the parent's; the palette gets it times the
    // inverse bind unless 0x8.
    QX_MATRIX (*expected)(const QX_MATRIX& parent, const QX_MATRIX& base);
  };
  const Case cases[] = {
      {"XYZ", 0, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"XZY", QX_NODE_ROT_XZY, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, QX_NODE_ROT_XZY), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"ZXY", QX_NODE_ROT_ZXY, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, QX_NODE_ROT_ZXY), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"other order is XYZ", 0x200, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"no translation", QX_NODE_NO_TRANSLATE, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(Z, R, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"no rotation", QX_NODE_NO_ROTATE, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, NR, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"no scale", QX_NODE_NO_SCALE, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, O, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"no inverse bind", QX_NODE_NO_INVERSE_BIND, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"hidden flags change no matrix", QX_NODE_HIDDEN | QX_NODE_HIDE_SUBTREE, [](const QX_MATRIX& p, const QX_MATRIX&) { QX_MATRIX l = trs(T, R, S, 0), m; return *qxMatrixMultiply(&m, &p, &l); }},
      {"billboard: the base's 3x3 after the translation",
       QX_NODE_BILLBOARD,
       [](const QX_MATRIX& p, const QX_MATRIX& b) {
         QX_MATRIX m = p;
         qxMatrixTranslate(&m, &m, T[0], T[1], T[2]);
         qxMatrixCopy3x3(&m, &b);
         QX_MATRIX l = trs(Z, R, S, 0);
         return *qxMatrixMultiply(&m, &m, &l);
       }},
      {"base-space position",
       QX_NODE_BASE_POSITION,
       [](const QX_MATRIX& p, const QX_MATRIX& b) {
         QX_MATRIX m = p;
         QX_VECTOR v = {T[0], T[1], T[2]}, w;
         qxVecTransform(&w, &b, &v);
         qxMatrixSetTranslation(&m, &w);
         QX_MATRIX l = trs(Z, R, S, 0);
         return *qxMatrixMultiply(&m, &m, &l);
       }},
      {"unit axes x and z",
       QX_NODE_UNIT_X | QX_NODE_UNIT_Z,
       [](const QX_MATRIX& p, const QX_MATRIX&) {
         QX_MATRIX m = p;
         qxMatrixTranslate(&m, &m, T[0], T[1], T[2]);
         for (int c : {0, 2}) {
           float* g = m.m + 4 * c;
           const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
           for (int k = 0; k < 3; ++k) g[k] /= len;
         }
         QX_MATRIX l = trs(Z, R, S, 0);
         return *qxMatrixMultiply(&m, &m, &l);
       }},
      {"unit axes are not applied to billboards",
       QX_NODE_BILLBOARD | QX_NODE_UNIT_Y,
       [](const QX_MATRIX& p, const QX_MATRIX& b) {
         QX_MATRIX m = p;
         qxMatrixTranslate(&m, &m, T[0], T[1], T[2]);
         qxMatrixCopy3x3(&m, &b);
         QX_MATRIX l = trs(Z, R, S, 0);
         return *qxMatrixMultiply(&m, &m, &l);
       }},
  };
  for (const Case& c : cases) {
    RecordObjectDesc d;
    RecordNodeDesc child = {.flags = c.flags, .matrix = 1, .parent = 0, .t = {T[0], T[1], T[2]},
                           .r = {R[0], R[1], R[2]}, .s = {S[0], S[1], S[2]}};
    child.inverseBind.assign(inverseBind.m, inverseBind.m + 16);
    d.nodes = {kRoot, child};
    ModelRecordBlock m(d);
    QX_MATRIX palette[2];
    uint32_t state[2] = {};
    Stack st;
    qxObjectCalcNodeMatrices(palette, state, m.object(), &base, &st.s, 0);
    QX_MATRIX node = c.expected(parent, base);
    QX_MATRIX want = node;
    if (!(c.flags & QX_NODE_NO_INVERSE_BIND)) qxMatrixMultiply(&want, &node, &inverseBind);
    expectNodeNear(palette[1], want, c.name);
    expectNodeNear(palette[0], parent, c.name);
    EXPECT_EQ(st.s.depth, 0u) << c.name;
  }
}

TEST(QxObjectWalk, ParentsFirstSiblingsInOrderAndNodesWithoutSlots) {
  // 0 with children 1, 2, 3; 1 with children 5, 6; node 4 a second root
  // (a sibling of 0).
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0, .t = {1, 0, 0}},
             {.matrix = -1, .parent = 0, .t = {0, 1, 0}},
             {.matrix = 1, .parent = 0},
             {.matrix = 2, .parent = 0},
             {.matrix = 3},
             {.matrix = 4, .parent = 1, .t = {0, 0, 1}},
             {.matrix = 5, .parent = 1}};
  ModelRecordBlock m(d);
  static std::vector<int> order;
  order.clear();
  QX_NODE_STEP record = [](QX_WALK_CONTEXT* w, int i, QX_MATRIX* mat) {
    order.push_back(i);
    return qxNodeStepRest(w, i, mat);
  };
  QX_MATRIX palette[6];
  Stack st;
  qxObjectWalk(palette, nullptr, m.object(), nullptr, &st.s, 0, record, nullptr);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 5, 6, 2, 3, 4}));
  // Node 1 writes no slot but places its children.
  QX_VECTOR p;
  qxMatrixGetTranslation(&p, &palette[4]);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
  EXPECT_FLOAT_EQ(p.z, 1);
  // The second root starts from the base again.
  qxMatrixGetTranslation(&p, &palette[3]);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_EQ(st.s.depth, 0u);
}

TEST(QxObjectWalk, FullStackIgnoresPushesAndDeeperNodesUseTheDeepestLevel) {
  // A chain of five nodes, each one unit further along x, on a stack of
  // three levels: two pushes fit, the rest are ignored.
  RecordObjectDesc d;
  for (int i = 0; i < 5; ++i)
    d.nodes.push_back({.matrix = static_cast<int16_t>(i), .parent = static_cast<int16_t>(i - 1), .t = {1, 0, 0}});
  ModelRecordBlock m(d);
  QX_MATRIX palette[5];
  Stack st(3);
  qxObjectCalcNodeMatrices(palette, nullptr, m.object(), nullptr, &st.s, 0);
  for (int i = 0; i < 5; ++i) {
    QX_VECTOR p;
    qxMatrixGetTranslation(&p, &palette[i]);
    EXPECT_FLOAT_EQ(p.x, float(i + 1)) << "node " << i;
  }
  EXPECT_EQ(st.s.depth, 0u);
  EXPECT_EQ(st.s.top, st.s.buffer);

  // The same on the stack directly: a push on a full stack changes nothing,
  // and the matching pop removes a level pushed earlier.
  Stack small(2);
  QX_MATRIX a;
  qxMatrixTranslation(&a, 7, 0, 0);
  qxMatrixStackPush(&small.s, &a);
  QX_MATRIX b;
  qxMatrixTranslation(&b, 9, 0, 0);
  qxMatrixStackPush(&small.s, &b);
  EXPECT_EQ(small.s.depth, 1u);
  EXPECT_FLOAT_EQ(qxMatrixStackTop(&small.s)->m[12], 7);
  qxMatrixStackPop(&small.s);
  qxMatrixStackPop(&small.s);
  EXPECT_EQ(small.s.depth, 0u);
  EXPECT_FLOAT_EQ(qxMatrixStackTop(&small.s)->m[12], 0);
}

// A skinned-looking tree of n nodes: a spine with short branches, each node
// turned a little, so walks produce distinct matrices per node.
RecordObjectDesc bigTree(int n, float offset) {
  RecordObjectDesc d;
  for (int i = 0; i < n; ++i) {
    const int16_t parent = i == 0 ? -1 : static_cast<int16_t>(i % 3 == 0 ? i / 3 : i - 1);
    d.nodes.push_back({.flags = static_cast<uint32_t>((i % 3) << 8), .matrix = static_cast<int16_t>(i),
                       .parent = parent, .t = {offset, 1, 0}, .r = {i * 300, i * 500, i * 700}, .s = {1, 1, 1}});
  }
  return d;
}

TEST(QxObjectWalk, TwoThreadsWalkTwoObjectsAtOnce) {
  ModelRecordBlock a(bigTree(60, 1.0f)), b(bigTree(60, -2.0f));
  // What each walk gives on its own.
  std::vector<QX_MATRIX> wantA(60), wantB(60);
  {
    Stack st;
    qxObjectCalcNodeMatrices(wantA.data(), nullptr, a.object(), nullptr, &st.s, 0);
    qxObjectCalcNodeMatrices(wantB.data(), nullptr, b.object(), nullptr, &st.s, 0);
  }
  std::atomic<int> ready{0};
  std::atomic<int> mismatches{0};
  auto run = [&](const ModelRecordBlock* m, const std::vector<QX_MATRIX>* want) {
    Stack st;
    std::vector<QX_MATRIX> palette(60);
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    QX_MATRIX base;
    qxMatrixIdentity(&base);
    for (int k = 0; k < 300; ++k) {
      qxObjectCalcNodeMatrices(palette.data(), nullptr, m->object(), &base, &st.s, 0);
      for (int i = 0; i < 60; ++i)
        if (std::memcmp(&palette[i], &(*want)[i], sizeof(QX_MATRIX)) != 0) mismatches.fetch_add(1);
    }
  };
  std::thread t1(run, &a, &wantA), t2(run, &b, &wantB);
  t1.join();
  t2.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
