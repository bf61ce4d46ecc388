// The player's node callbacks over a palette: the node matrices they copy,
// the foot placement on a course's floor, and the node hook that runs them on
// the game thread and hands the draw a copy.
#include "game/player/draw/gmPlyNodes.h"

#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelNode.h"
#include "graphics/qxMath.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/graphics/nodeModel.h"

namespace {

KY_MATRIX translation(float x, float y, float z) {
  KY_MATRIX m;
  qxMatrixIdentity(&m);
  m.m[12] = x, m.m[13] = y, m.m[14] = z;
  return m;
}

TEST(PlyModelNode, WorldMatrixTakesTheCurrentMatrixAndTheInverseBindOff) {
  ASSERT_EQ(kyMatrixStacksInit(), 1);
  NodeModel model = nodeModelMake(3, {-1, 0, 1});
  // Node 1 is skinned: its slot is world x inverse bind.
  model.nodes[1].flags = 0;
  model.nodes[1].inverseBind = translation(-5, 0, 0);
  KY_MATRIX palette[3] = {translation(1, 2, 3), translation(10, 20, 30), translation(7, 8, 9)};
  palette[1].m[12] -= 5.0f;
  kyMatrixPush(nullptr);
  *kyMatrixCurrent() = translation(100, 0, 0);
  KY_MATRIX out;
  gmModelNodeWorldMatrix(&out, palette, model.obj, 1);
  EXPECT_EQ(out.m[12], 110.0f);
  EXPECT_EQ(out.m[13], 20.0f);
  gmModelNodeWorldMatrix(&out, palette, model.obj, 2);
  EXPECT_EQ(out.m[14], 9.0f);
  // Outside the model: the current matrix alone.
  for (int32_t node : {-1, 3}) {
    gmModelNodeWorldMatrix(&out, palette, model.obj, node);
    EXPECT_EQ(out.m[12], 100.0f) << node;
    EXPECT_EQ(out.m[13], 0.0f) << node;
  }
  kyMatrixPop();
  kyMatrixStacksTerm();
}

// A lead's model of 109 nodes: node 0, the root 1, both legs on the root.
class PlyNodesTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    std::vector<int16_t> parents(109, -1);
    parents[1] = 0;
    const GM_PLY_NODE_TABLE& t = gmPlyNodeTable(0);
    for (const auto& leg : t.leg) {
      parents[leg[0]] = 1;
      parents[leg[1]] = int16_t(leg[0]);
      parents[leg[2]] = int16_t(leg[1]);
      parents[leg[3]] = int16_t(leg[2]);
    }
    model = nodeModelMake(109, parents);
    palette.assign(109, translation(0, 0, 0));
  }
  void TearDown() override {
    kyMatrixStacksTerm();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
  }
  // Game position to the palette's space (y negated).
  void place(int node, float x, float y) { palette[size_t(node)] = translation(x, -y, 0); }
  // A bent leg over x whose foot stands `gap` above the floor at y 600.
  void leg(int i, float x, float gap) {
    const auto& l = gmPlyNodeTable(0).leg[i];
    const float foot = 600.0f - gap;
    place(l[0], x, foot - 36);
    place(l[1], x + 16, foot - 18);
    place(l[2], x, foot - 2);
    place(l[3], x, foot);
  }
  float footY(int i) const { return -palette[size_t(gmPlyNodeTable(0).leg[i][3])].m[13]; }
  float rootY() const { return -palette[1].m[13]; }

  NodeModel model;
  std::vector<KY_MATRIX> palette;
  PlyRecord lead{0};
  collfix::CourseStage stage;
};

TEST_F(PlyNodesTest, CallbacksCopyTheirNodesInOrder) {
  GM_PLY_WORK* p = lead.p;
  place(2, 5, 6);
  place(79, 7, 8);
  place(99, 9, 10);
  p->mode = 0x40000000 | 0x200;
  gmPlyNodeCallback(palette.data(), model.obj, p);
  EXPECT_EQ(p->cartMatrix.m[12], 5.0f);
  EXPECT_EQ(p->handMatrix[0].m[12], 7.0f);
  EXPECT_EQ(p->handMatrix[1].m[12], 9.0f);
  // Display flags 0x1010 skip every copy.
  place(2, 50, 6);
  p->obj.dispFlags |= 0x1000;
  gmPlyNodeCallback(palette.data(), model.obj, p);
  EXPECT_EQ(p->cartMatrix.m[12], 5.0f);
  // The late set's callback copies no hands.
  p->obj.dispFlags = 0;
  place(79, 70, 8);
  gmPlyNodeCallbackKv1(palette.data(), model.obj, p);
  EXPECT_EQ(p->cartMatrix.m[12], 50.0f);
  EXPECT_EQ(p->handMatrix[0].m[12], 7.0f);
  // The rival's nodes 52, 28 and 2, only while its model of group 0 is current.
  PlyRecord rival{2};
  GM_PLY_WORK* r = rival.p;
  place(52, 1, 0);
  place(28, 2, 0);
  r->obj.model = r->group[1];
  gmPlyNodeCallbackKv1(palette.data(), model.obj, r);
  EXPECT_EQ(r->rivalNode[0].m[12], 0.0f);
  r->obj.model = r->group[0];
  gmPlyNodeCallbackKv1(palette.data(), model.obj, r);
  EXPECT_EQ(r->rivalNode[0].m[12], 1.0f);
  EXPECT_EQ(r->rivalNode[1].m[12], 2.0f);
  EXPECT_EQ(r->nodeMatrix.m[12], 50.0f);
}

// A rival model without nodes 52 or 28 leaves nothing at the world origin:
// each missing node gives the model's own placement (the identity in the
// palette's space), not a zero matrix.
TEST_F(PlyNodesTest, ARivalModelWithoutItsHandNodesGivesItsOwnPlacement) {
  PlyRecord rival{2};
  GM_PLY_WORK* r = rival.p;
  r->obj.model = r->group[0];
  const auto own = [](const KY_MATRIX& m) {
    return m.m[0] == 1.0f && m.m[5] == 1.0f && m.m[10] == 1.0f && m.m[15] == 1.0f && m.m[12] == 0.0f &&
           m.m[13] == 0.0f && m.m[14] == 0.0f;
  };
  place(28, 11, 12);
  for (int32_t count : {52, 30}) {
    SCOPED_TRACE(count);
    model.obj->nodeCount = count;
    r->rivalNode[0] = KY_MATRIX{};
    r->rivalNode[1] = KY_MATRIX{};
    gmPlyNodeCallbackKv1(palette.data(), model.obj, r);
    EXPECT_TRUE(own(r->rivalNode[0]));
    EXPECT_EQ(r->rivalNode[1].m[12], 11.0f) << "node 28 is there";
  }
  model.obj->nodeCount = 28;
  gmPlyNodeCallbackKv1(palette.data(), model.obj, r);
  EXPECT_TRUE(own(r->rivalNode[1]));
  model.obj->nodeCount = 109;
}

TEST_F(PlyNodesTest, FootPlacementGuardsByGapAndSlope) {
  collfix::Course c(24, 12);
  c.floorAt(0, 600).flatTo(1536);
  ASSERT_EQ(stage.load(c, 28), 0);
  GM_PLY_WORK* p = lead.p;
  p->obj.moveFlags |= kGmMoveGround;
  // The floor's whole units read one short of the drawn gap: measured
  // gaps 8 and 15 are the edges.
  const struct {
    float gap;
    uint16_t slope;
    bool placed;
  } cases[] = {
      {7, 0, true}, {8, 0, false}, {14, 0x100, true}, {15, 0x100, false}, {12, 0, false},
  };
  for (const auto& k : cases) {
    leg(0, 600, k.gap + 1);
    GM_MAP_PROBE probe{600, footY(0), nullptr, nullptr, 0, kGmDirDown};
    ASSERT_EQ(gmMapProbeDir(&probe), k.gap);  // the fixture's own reading
    leg(1, 640, 2);
    p->obj.angle[2] = k.slope;
    p->mode = 0x10;
    p->footLowering = -1.0f;
    const float root = rootY();
    gmPlyFootPlant(palette.data(), model.obj, p);
    EXPECT_EQ(p->footLowering != -1.0f, k.placed) << k.gap << " measured " << p->footLowering;
    if (!k.placed) {
      EXPECT_EQ(rootY(), root) << k.gap;
      continue;
    }
    // The larger gap is kept; the root goes down by it / 3.2, and the feet
    // reach the ground the probes found.
    EXPECT_NEAR(p->footLowering, k.gap, 1.5f) << k.gap;
    EXPECT_FLOAT_EQ(rootY(), root + p->footLowering / 3.2f) << k.gap;
    EXPECT_NEAR(footY(0), 600.0f, 1.5f) << k.gap;
    EXPECT_NEAR(footY(1), 600.0f, 1.5f) << k.gap;
  }
  // Returning only lowers the root by the stored value; in the air, or
  // with a model short of the kind's nodes, nothing.
  leg(0, 600, 6);
  p->mode = 0x20;
  p->footLowering = 6.4f;
  float root = rootY();
  gmPlyFootPlant(palette.data(), model.obj, p);
  EXPECT_FLOAT_EQ(rootY(), root + 2.0f);
  p->mode = 0x10;
  p->obj.moveFlags = 0;
  root = rootY();
  gmPlyFootPlant(palette.data(), model.obj, p);
  EXPECT_EQ(rootY(), root);
  p->obj.moveFlags = kGmMoveGround;
  model.obj->nodeCount = 108;
  gmPlyFootPlant(palette.data(), model.obj, p);
  EXPECT_EQ(rootY(), root);
  model.obj->nodeCount = 109;
}

}  // namespace

namespace {

// The rest pose of a bent leg over x whose foot stands `gap` above the floor
// at y 600, as node translations (each relative to its parent; the root at
// the origin).
void restLeg(NodeModel& model, int i, float x, float gap) {
  const auto& l = gmPlyNodeTable(0).leg[i];
  const float foot = 600.0f - gap;
  const float at[4][2] = {{x, foot - 36}, {x + 16, foot - 18}, {x, foot - 2}, {x, foot}};
  for (int j = 0; j < 4; ++j) {
    const float px = j ? at[j - 1][0] : 0.0f, py = j ? at[j - 1][1] : 0.0f;
    float* t = model.nodes[l[j]].translation;
    t[0] = at[j][0] - px;
    t[1] = -(at[j][1] - py);
  }
}

}  // namespace

// The node hook runs on the game thread inside the draw: it poses the model
// on top of the current matrix, copies the nodes in world space and, when it
// placed the feet, hands the draw a copy of the placed palette, which the
// draw hook puts under its view matrix.
TEST_F(PlyNodesTest, HookPosesOnTheGameThreadAndHandsTheDrawThePlacedFeet) {
  ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
  ASSERT_EQ(kyRenderInit(0), 1);
  collfix::Course c(24, 12);
  c.floorAt(0, 600).flatTo(1536);
  ASSERT_EQ(stage.load(c, 28), 0);
  GM_PLY_WORK* p = lead.p;
  GM_MODEL* m = p->obj.model;
  gmPlyNodesInstall(m, p, false);
  m->modelObj = model.obj;
  model.nodes[2].parent = 0;  // node 2 beside the root, under node 0
  model.nodes[1].sibling = 2;
  model.nodes[2].translation[0] = 5.0f;
  model.nodes[2].translation[1] = 6.0f;
  restLeg(model, 0, 600, 5);
  restLeg(model, 1, 640, 2);
  p->obj.moveFlags |= kGmMoveGround;
  p->mode = 0x40000000;  // on the cart, no foot placement
  kyMatrixPush(nullptr);
  *kyMatrixCurrent() = translation(100, -50, 0);
  m->nodeCbArg = p;  // whatever was left: the hook decides
  m->preDrawCb(nullptr, model.obj, m->preDrawArg);
  EXPECT_EQ(p->cartMatrix.m[12], 105.0f);  // world space: the placement, then the node
  EXPECT_EQ(p->cartMatrix.m[13], -44.0f);
  EXPECT_EQ(m->nodeCbArg, nullptr);  // nothing placed: the draw keeps its own pose
  // Foot placement: the larger gap (5 found as 4 by the floor's whole units)
  // lowers the root; the draw's copy holds the placed pose.
  *kyMatrixCurrent() = translation(0, 0, 0);
  p->mode = 0x10;
  p->footLowering = -1.0f;
  m->preDrawCb(nullptr, model.obj, m->preDrawArg);
  EXPECT_NEAR(p->footLowering, 4.0f, 1.5f);
  auto* copy = static_cast<GM_MODEL_PALETTE_COPY*>(m->nodeCbArg);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->count, 109);
  EXPECT_FLOAT_EQ(copy->slot[1].m[13], -p->footLowering / 3.2f);
  EXPECT_NEAR(-copy->slot[gmPlyNodeTable(0).leg[0][3]].m[13], 600.0f, 1.5f);
  kyMatrixPop();
  // The draw hook: each slot of the copy under the view matrix.
  const KY_MATRIX savedView = kyViewMatrix;
  kyViewMatrix = translation(0, 0, -70);
  std::vector<KY_MATRIX> drawn(109, translation(1, 2, 3));
  m->nodeCb(drawn.data(), model.obj, copy);
  EXPECT_FLOAT_EQ(drawn[1].m[13], copy->slot[1].m[13]);
  EXPECT_FLOAT_EQ(drawn[1].m[14], -70.0f);
  EXPECT_FLOAT_EQ(drawn[2].m[12], 5.0f);
  m->nodeCb(drawn.data(), model.obj, nullptr);  // no copy: nothing changes
  EXPECT_FLOAT_EQ(drawn[2].m[12], 5.0f);
  kyViewMatrix = savedView;
  m->modelObj = nullptr;
  kyRenderTerm();
  kyDrawMemTerm();
}
