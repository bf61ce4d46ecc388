// View tests of spheres, boxes and objects, and the clip modes of the walks.
#include <gtest/gtest.h>

#include "graphics/qxCamera.h"
#include "graphics/qxObject.h"
#include "qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

class QxObjectClip : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    perspective();
  }
  // 90 degrees vertically at 16:9: at depth d the view reaches d up and
  // about 1.78 d to the side.
  static void perspective() {
    QX_MATRIX p;
    qxMatrixPerspective(&p, 0x4000, 16.0f / 9.0f, 1.0f, 10000.0f);
    qxSetProjection(&p, QX_PROJ_PERSPECTIVE);
  }
  static void ortho() {
    QX_MATRIX p;
    qxMatrixOrtho(&p, -100, 100, -100, 100, 0.1f, 10000);
    qxSetProjection(&p, QX_PROJ_ORTHO);
  }
};

QX_MATRIX identity() {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  return m;
}

TEST_F(QxObjectClip, SphereResultsAndTheObjectTest) {
  struct Case {
    const char* name;
    bool ortho;
    QX_VECTOR centre;
    float radius;
    uint32_t sphere;  // qxClipSphere
    int object;       // qxObjectClipCheck of an object with this sphere
  };
  const Case cases[] = {
      {"wholly inside", false, {0, 0, -100}, 1, QX_CLIP_INSIDE, 2},
      {"in front of the near plane", false, {0, 0, -0.5f}, 0.2f, QX_CLIP_OUTSIDE, 1},
      {"crosses the near plane", false, {0, 0, -1.2f}, 0.5f, QX_CLIP_NEAR, 0},
      {"crosses the far plane", false, {0, 0, -9995}, 10, QX_CLIP_FAR, 0},
      {"crosses both", false, {0, 0, -5000}, 6000, QX_CLIP_NEAR | QX_CLIP_FAR, 0},
      {"beyond the far plane", false, {0, 0, -10020}, 10, QX_CLIP_OUTSIDE, 1},
      {"crosses only a side plane", false, {175, 0, -100}, 10, 0, 0},
      {"outside a side plane", false, {300, 0, -100}, 10, QX_CLIP_OUTSIDE, 1},
      {"crosses only the top", false, {0, 100, -100}, 5, 0, 0},
      {"outside the bottom", false, {0, -120, -100}, 5, QX_CLIP_OUTSIDE, 1},
      {"orthographic inside", true, {0, 0, -50}, 10, QX_CLIP_INSIDE, 2},
      {"orthographic side crossing", true, {95, 0, -50}, 10, 0, 0},
      {"orthographic outside", true, {-150, 0, -50}, 10, QX_CLIP_OUTSIDE, 1},
      {"orthographic top crossing", true, {0, 105, -50}, 10, 0, 0},
  };
  const QX_MATRIX id = identity();
  for (const Case& c : cases) {
    if (c.ortho)
      ortho();
    else
      perspective();
    EXPECT_EQ(qxClipSphere(&c.centre, c.radius, &id), c.sphere) << c.name;
    RecordObjectDesc d;
    d.centre[0] = c.centre.x, d.centre[1] = c.centre.y, d.centre[2] = c.centre.z;
    d.radius = c.radius;
    d.nodes = {{.matrix = 0}};
    ModelRecordBlock m(d);
    EXPECT_EQ(qxObjectClipCheck(m.object(), nullptr), c.object) << c.name;
  }
}

TEST_F(QxObjectClip, ObjectTestUsesTheRootPlacementAndScaleBound) {
  // The root moves the sphere 200 to the right (outside); without the
  // translation step it is inside. A base scale of 50 makes the radius reach in.
  RecordObjectDesc d;
  d.centre[2] = -100;
  d.radius = 1;
  d.nodes = {{.matrix = 0, .t = {200, 0, 0}}};
  ModelRecordBlock m(d);
  EXPECT_EQ(qxObjectClipCheck(m.object(), nullptr), 1);
  m.nodes()[0].flags = QX_NODE_NO_TRANSLATE;
  EXPECT_EQ(qxObjectClipCheck(m.object(), nullptr), 2);
  m.nodes()[0].flags = 0;
  QX_MATRIX base;
  qxMatrixScaling(&base, 1, 1, 1);
  qxMatrixTranslate(&base, &base, 0, 0, 0);
  QX_MATRIX scaled;
  qxMatrixScaling(&scaled, 50, 50, 50);
  // Scaled, the centre lands at (10000, 0, -5000) and the radius 50: still outside.
  EXPECT_EQ(qxObjectClipCheck(m.object(), &scaled), 1);
  // The inverse bind is part of the root's matrix unless flag 0x8.
  m.nodes()[0].inverseBind.m[12] = -200;
  EXPECT_EQ(qxObjectClipCheck(m.object(), nullptr), 2);
  m.nodes()[0].flags = QX_NODE_NO_INVERSE_BIND;
  EXPECT_EQ(qxObjectClipCheck(m.object(), nullptr), 1);
}

TEST_F(QxObjectClip, BoxExtentFollowsTheAxes) {
  const QX_VECTOR centre = {0, 0, 0};
  QX_MATRIX m = identity();
  qxMatrixTranslate(&m, &m, 190, 0, -100);  // just right of the view
  // Long along x: reaches into the view.
  EXPECT_EQ(qxClipBox(&centre, 100, 1, 1, &m), 0u);
  // The same box turned a quarter about z lies along y: outside.
  qxMatrixRotateZ(&m, &m, 0x4000);
  EXPECT_EQ(qxClipBox(&centre, 100, 1, 1, &m), QX_CLIP_OUTSIDE);
  // Small and in the middle of the view: inside.
  QX_MATRIX mid = identity();
  qxMatrixTranslate(&mid, &mid, 0, 0, -100);
  EXPECT_EQ(qxClipBox(&centre, 1, 1, 1, &mid), QX_CLIP_INSIDE);
}

// Root 0 (no slot unless asked), node 1 in view at (0, 0, -100), node 2 out
// of view at (400, 0, -100) with its child 3 in view again.
struct ClipTree {
  RecordObjectDesc d;
  ClipTree() {
    d.nodes = {{.matrix = -1, .radius = 1},
               {.matrix = 0, .parent = 0, .t = {0, 0, -100}, .radius = 1},
               {.matrix = 1, .parent = 0, .t = {400, 0, -100}, .radius = 1},
               {.matrix = 2, .parent = 2, .t = {-400, 0, 0}, .radius = 1}};
  }
};

std::vector<uint32_t> walkStates(const ModelRecordBlock& m, uint32_t clipMode) {
  QX_MATRIX levels[8], palette[4];
  QX_MATRIX_STACK st;
  qxMatrixStackInit(&st, levels, 8);
  std::vector<uint32_t> state(m.object()->nodeCount, 0);
  qxObjectCalcNodeMatrices(palette, state.data(), m.object(), nullptr, &st, clipMode);
  return state;
}

TEST_F(QxObjectClip, ClipModes) {
  struct Case {
    const char* name;
    uint32_t clipMode;
    uint32_t node2Flags;
    int16_t rootMatrix;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"mode 0 tests nothing", 0, 0, -1, {0, 0, 0, 0}},
      {"mode 1 hides the outside node", 1, 0, -1, {0, 2, 0x11, 2}},
      {"mode 2 keeps it drawable", 2, 0, -1, {0, 2, 0x410, 2}},
      {"bit 3 tests nodes without a slot and marks the subtree", 0x9, 0, -1, {0x4, 2, 0x11, 0x11}},
      {"bits 1 and 3 keep the subtree drawable", 0xA, 0, -1, {0x4, 2, 0x410, 0x410}},
      {"hidden node: only its own word", 1, QX_NODE_HIDDEN, -1, {0, 2, 0x11, 2}},
      {"hidden subtree in view too, no test", 0, QX_NODE_HIDE_SUBTREE, -1, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    ClipTree t;
    t.d.nodes[2].flags = c.node2Flags;
    t.d.nodes[0].matrix = c.rootMatrix;
    ModelRecordBlock m(t.d);
    EXPECT_EQ(walkStates(m, c.clipMode), c.want) << c.name;
  }
  // A hidden-subtree node whose subtree lies in view still hides it.
  ClipTree t;
  t.d.nodes[2].t[0] = 0;
  t.d.nodes[3].t[0] = 0;
  t.d.nodes[2].flags = QX_NODE_HIDE_SUBTREE;
  ModelRecordBlock m(t.d);
  EXPECT_EQ(walkStates(m, 1), (std::vector<uint32_t>{0, 2, 1, 1}));
}

TEST_F(QxObjectClip, RadiusScaleBoxAndSphereChoice) {
  // The root scales by 1/100, its child by 100 again: with the root bound the
  // child's radius of 150 shrinks to 1.5 (inside), with its own bound it
  // stays 150 and crosses the near plane.
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0, .s = {0.01f, 0.01f, 0.01f}},
             {.matrix = 1, .parent = 0, .t = {0, 0, -10000}, .s = {100, 100, 100}, .radius = 150}};
  ModelRecordBlock m(d);
  EXPECT_EQ(walkStates(m, 1)[1], QX_CLIP_INSIDE);
  EXPECT_EQ(walkStates(m, 1 | QX_CLIPMODE_NODE_SCALE)[1], QX_CLIP_NEAR);
  // Radius 0 tests as 0 even out of view.
  m.nodes()[1].sphereRadius = 0;
  m.nodes()[1].translation[0] = 1e6f;
  EXPECT_EQ(walkStates(m, 1)[1], 0u);

  // A node with a box long along x, placed right of the view: its sphere
  // (radius 1) is outside, its box reaches in.
  RecordObjectDesc b;
  b.nodes = {{.matrix = 0}, {.flags = QX_NODE_HAS_BOX, .matrix = 1, .parent = 0, .t = {190, 0, -100},
                             .radius = 1, .box = {100, 1, 1}}};
  ModelRecordBlock bm(b);
  EXPECT_EQ(walkStates(bm, 1)[1], 0u);
  EXPECT_EQ(walkStates(bm, 1 | QX_CLIPMODE_NO_BOX)[1], 0x11u);
  bm.nodes()[1].flags |= QX_NODE_SPHERE_ONLY;
  EXPECT_EQ(walkStates(bm, 1)[1], 0x11u);
}

}  // namespace
