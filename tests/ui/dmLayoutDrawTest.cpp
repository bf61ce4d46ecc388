// Drawing layouts: the DRAW task and command-mode batches, checked as quads
// in the recording device's draw log; anchoring and the projection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/kyRenderRequest.h"
#include "graphics/qxPrim.h"
#include "graphics/qxRenderBackend.h"
#include "graphics/qxVertexFormat.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/ui/dmLayoutTestSupport.h"

namespace {

// The render state's fog as each quad was drawn.
struct FogAtDraw {
  int32_t on;
  float r, g, b, start, end;
};
std::vector<FogAtDraw> gFog;
void (*gPrim3DDraw)(int, const void*, int) = nullptr;

// Commands of the command key as they ran, with the batches' contents.
std::vector<std::string> gCommands;
std::vector<KY_PRIM_BATCH> gBatches;

class LayoutDraw : public QxDeviceTest, public LayoutFixture {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    ASSERT_EQ(qxPrimResourcesCreate(), 0);
    ASSERT_TRUE(plSucceeded(plDeviceCreateVertexBuffer(device, 0x40000, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0,
                                                       PL_POOL_DEFAULT, &ring)));
    qxVertexRingSet(ring, 0x40000);
    layoutSetUp();
    qxRenderBackendInstall();
    KY_DRAW_BACKEND b = kyDrawBackend();
    gPrim3DDraw = b.prim3DDraw;
    b.prim3DDraw = [](int mode, const void* v, int n) {
      KY_RENDER_STATE s;
      kyRenderStateGet(&s);
      gFog.push_back({s.fogEnable, s.fogR, s.fogG, s.fogB, s.fogStart, s.fogEnd});
      gPrim3DDraw(mode, v, n);
    };
    kyDrawBackendSet(b);
    gFog.clear();
    gCommands.clear();
    gBatches.clear();

    texBuffer.resize(qxTexListSize(1));
    qxTexListInit(&texList, 1, texBuffer.data());
    tex = makeTexture();
    qxTexInfoReadSize(&texList->entries[0], tex);
    plDeviceRecordClear(device);
  }
  void TearDown() override {
    layoutTearDown();
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
    kyRenderHooksSet(KY_RENDER_HOOKS{});
    plRelease(tex);
    qxPrimResourcesRelease();
    qxVertexRingSet(nullptr, 0);
    plRelease(ring);
    qxPrimStateReset();
    QxDeviceTest::TearDown();
  }

  std::vector<PlDrawRecord>& draws() { return plDeviceRecord(device).draws; }

  // Four quads, each a track of its own:
  //   0: untextured, centred anchor, (100, 50), depth 5, no tint
  //   1: the same at (200, 50)
  //   2: textured, clamp in u, multiplying, left anchor, (300, 60), depth 9, tint of strength 0x80
  //   3: textured, rotated 90 degrees, right anchor with margin, (400, 70), depth 1, full red tint
  const DM_LAYOUT_FILE* fourQuads() {
    auto quad = [](float x, float y, float z, uint32_t anchor, uint32_t colour, uint32_t tint, int32_t blend,
                   int32_t texIndex, float rotation) {
      KyaSegment s = quadAt(x, y, z);
      s.anchor = anchor;
      s.transform->channels[0] = chan(60, {{0, 0, kyaScale(1, 1, rotation)}});
      s.appearance = KyaBlock{0, {chan(60, {{0, 0, kyaTex(texIndex, 2, 0.25f, 0.5f, 0.75f, 1.0f)}}),
                                  chan(60, {{0, 0, kyaColour(colour, tint, blend)}})}};
      return s;
    };
    return load({.tracks = {quad(100, 50, 5, kDmAnchorCentre, 0x11223344, 0, 1, -1, 0),
                            quad(200, 50, 5, kDmAnchorCentre, 0x11223344, 0, 1, -1, 0),
                            quad(300, 60, 9, kDmAnchorLeft, 0x55667788, 0x40608080, 2, 0, 0),
                            quad(400, 70, 1, kDmAnchorRight | kDmAnchorMargin, 0xFFFFFFFF, 0xFF0000FF, 1, 0, 90)}});
  }
  // Instances of the four with the texture list, collected and sorted.
  void collectFour() {
    const DM_LAYOUT_FILE* f = fourQuads();
    dmLayoutTexList = texList;
    for (int i = 0; i < 4; ++i) {
      DM_LAYOUT_NODE* n = dmLayoutCreate(f, i, 0);
      ASSERT_NE(n, nullptr);
      dmLayoutAdvance(n, 1.0f);
      dmLayoutCollect(n);
    }
    dmLayoutSortDrawList();
  }

  PlVertexBuffer* ring = nullptr;
  PlTexture* tex = nullptr;
  std::vector<uint8_t> texBuffer;
  QX_TEXLIST* texList = nullptr;
};

// x, y of a draw's six vertices.
std::vector<float> xy(const PlDrawRecord& d) {
  std::vector<float> out;
  for (const PlDecodedVertex& v : d.vertices) out.push_back(v.position[0]), out.push_back(v.position[1]);
  return out;
}
// The six vertices (0, 1, 2, 2, 1, 3) of an unrotated quad.
std::vector<float> quadXY(float l, float t, float r, float b) {
  return {l, t, l, b, r, t, r, t, l, b, r, b};
}
void expectNear(const std::vector<float>& got, const std::vector<float>& want, float tol = 1e-3f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

TEST_F(LayoutDraw, DrawTaskDrawsQuadsInDepthOrderWithRunsBlendsAndTint) {
  collectFour();
  dmLayoutDrawPriority = 0x1234;
  EXPECT_EQ(dmLayoutSubmit(), 1);
  EXPECT_EQ(dmLayoutDrawCount, 4);  // the list stays for the caller
  dmLayoutDrawCount = 0;
  renderPass();

  // Sorted: 2 (depth 9), 0 and 1 (5, in collection order), 3 (1).
  ASSERT_EQ(draws().size(), 4u);
  for (const PlDrawRecord& d : draws()) {
    EXPECT_EQ(d.primType, PL_PT_TRIANGLELIST);
    EXPECT_EQ(d.primCount, 2u);
    EXPECT_EQ(d.state.renderState[PL_RS_ZENABLE], 0u);
    EXPECT_EQ(d.state.renderState[PL_RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.state.renderState[PL_RS_ALPHATESTENABLE], 0u);
    EXPECT_EQ(d.state.renderState[PL_RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.state.renderState[PL_RS_BLENDOP], uint32_t(PL_BLENDOP_ADD));
  }
  const PlDrawRecord& q2 = draws()[0];
  expectNear(xy(q2), quadXY(290, 50, 310, 70));  // left anchor: unchanged
  EXPECT_EQ(q2.vertices[0].color, 0x88556677u);
  EXPECT_EQ(q2.vertices[0].texCoord[0][0], 0.25f);
  EXPECT_EQ(q2.vertices[5].texCoord[0][1], 1.0f);
  EXPECT_EQ(q2.state.texture[0], plResourceHandle(tex));
  EXPECT_EQ(q2.state.samplerState[0][PL_SAMP_ADDRESSU], PL_TADDRESS_CLAMP);
  EXPECT_EQ(q2.state.samplerState[0][PL_SAMP_ADDRESSV], PL_TADDRESS_WRAP);
  EXPECT_EQ(q2.state.renderState[PL_RS_SRCBLEND], uint32_t(PL_BLEND_SRCCOLOR));
  EXPECT_EQ(q2.state.renderState[PL_RS_DESTBLEND], uint32_t(PL_BLEND_DESTCOLOR));

  expectNear(xy(draws()[1]), quadXY(250, 40, 270, 60));  // centred: +160
  expectNear(xy(draws()[2]), quadXY(350, 40, 370, 60));
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(draws()[i].vertices[0].color, 0x44112233u);
    EXPECT_EQ(draws()[i].state.texture[0], 0u);
    EXPECT_EQ(draws()[i].state.renderState[PL_RS_SRCBLEND], uint32_t(PL_BLEND_SRCALPHA));
    EXPECT_EQ(draws()[i].state.renderState[PL_RS_DESTBLEND], uint32_t(PL_BLEND_INVSRCALPHA));
  }
  // Rotated by 90 degrees about its pivot: corner (-10, -10) goes to (10, -10).
  const PlDrawRecord& q3 = draws()[3];
  EXPECT_NEAR(q3.vertices[0].position[0], 400 + 10 + 296, 2e-3);
  EXPECT_NEAR(q3.vertices[0].position[1], 70 - 10, 2e-3);
  EXPECT_EQ(q3.vertices[0].position[2], -2.0f);

  // The tint is fog over the run: strength 0x80 mixes half of its colour in,
  // full strength all of it; no tint, no fog.
  ASSERT_EQ(gFog.size(), 4u);
  EXPECT_EQ(gFog[0].on, 1);
  EXPECT_EQ(gFog[0].r, 0x40 / 255.0f);
  EXPECT_EQ(gFog[0].g, 0x60 / 255.0f);
  EXPECT_EQ(gFog[0].b, 0x80 / 255.0f);
  EXPECT_EQ(gFog[0].start, 2.0f - 128 / 255.0f);
  EXPECT_EQ(gFog[0].end, gFog[0].start + 1.0f);
  EXPECT_EQ(gFog[1].on, 0);
  EXPECT_EQ(gFog[2].on, 0);
  EXPECT_EQ(gFog[3].on, 1);
  EXPECT_EQ(gFog[3].r, 1.0f);
  EXPECT_EQ(gFog[3].start, 1.0f);
  KY_RENDER_STATE after;
  kyRenderStateGet(&after);
  EXPECT_EQ(after.fogEnable, 0);  // popped back

  // The layout projection: 1280 x 720 onto the unit square, depth 2 inside.
  const KY_PROJECTION* p = kyRenderGetProjection();
  EXPECT_EQ(p->ortho, 1);
  auto project = [&](float x, float y, float z, int r) {
    return p->matrix.m[r] * x + p->matrix.m[4 + r] * y + p->matrix.m[8 + r] * z + p->matrix.m[12 + r];
  };
  EXPECT_FLOAT_EQ(project(0, 0, -2, 0), -1.0f);
  EXPECT_FLOAT_EQ(project(0, 0, -2, 1), 1.0f);
  EXPECT_FLOAT_EQ(project(1280, 720, -2, 0), 1.0f);
  EXPECT_FLOAT_EQ(project(1280, 720, -2, 1), -1.0f);
  EXPECT_FLOAT_EQ(project(0, 0, -2, 2), 0.5f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kyViewMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(qxPrimGetMatrix()->m[i], i % 5 == 0 ? 1.0f : 0.0f);
  }
}

// Command mode records everything on the game thread: fog commands and one
// primitive batch per run under the command key; runs do not split textured
// from untextured items here.
TEST_F(LayoutDraw, CommandModeRecordsOneBatchPerRun) {
  constexpr uint32_t kKey = 71;
  collectFour();
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = kKey;
  EXPECT_EQ(dmLayoutSubmit(), 1);
  dmLayoutDrawCount = 0;

  static KY_DRAW_EXECUTOR original[32];
  for (int n : {KY_EXEC_PRIM_3D, KY_EXEC_FOG_ENABLE, KY_EXEC_FOG_COLOR, KY_EXEC_FOG_RANGE}) {
    original[n] = kyDrawExecutorGet(n);
    kyDrawExecutorSet(n, [](const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
      std::string line = std::to_string(-cmd->handler);
      if (cmd->handler == -KY_EXEC_FOG_ENABLE) line += " " + std::to_string(static_cast<KY_FOG_ENABLE_BLOCK*>(cmd->data)->bit);
      if (cmd->handler == -KY_EXEC_PRIM_3D) gBatches.push_back(*static_cast<KY_PRIM_BATCH*>(cmd->data));
      gCommands.push_back(line);
      original[-cmd->handler](cmd, a, b);
    });
  }
  kyDrawListSwap();
  kyDrawListAcquire();
  kyDrawExecute(kKey, 0, 0);
  for (int n : {KY_EXEC_PRIM_3D, KY_EXEC_FOG_ENABLE, KY_EXEC_FOG_COLOR, KY_EXEC_FOG_RANGE}) kyDrawExecutorSet(n, original[n]);

  EXPECT_EQ(gCommands, (std::vector<std::string>{"24", "25", "23 1", "14", "23 0", "14", "24", "25", "23 1", "14",
                                                  "23 0"}));
  ASSERT_EQ(gBatches.size(), 3u);
  const KY_PRIM_BATCH& t = gBatches[0];
  EXPECT_EQ(t.kind, 4);
  EXPECT_EQ(t.primType, 0);
  EXPECT_EQ(t.count, 6);
  EXPECT_EQ(t.texList, texList);
  EXPECT_EQ(t.texIndex, 0);
  EXPECT_EQ(t.blend, 1);
  EXPECT_EQ(t.srcFactor, 768u);
  EXPECT_EQ(t.dstFactor, 774u);
  EXPECT_EQ(t.equation, 32774u);
  EXPECT_EQ(t.depth, 0.0f);
  EXPECT_EQ(t.alphaTest, 0);
  EXPECT_EQ(t.noDepthWrite, 1);
  EXPECT_EQ(t.depthTest, 0);
  EXPECT_EQ(t.noSort, 1);
  EXPECT_EQ(t.clampU, 1u);
  EXPECT_EQ(t.clampV, 0u);
  const KY_PRIM_BATCH& u = gBatches[1];
  EXPECT_EQ(u.kind, 2);
  EXPECT_EQ(u.count, 12);
  EXPECT_EQ(u.texList, nullptr);
  EXPECT_EQ(u.texIndex, -1);
  EXPECT_EQ(u.srcFactor, 770u);
  EXPECT_EQ(u.dstFactor, 771u);

  // Carried out, the batches are the same quads in the draw log.
  ASSERT_EQ(draws().size(), 3u);
  expectNear(xy(draws()[0]), quadXY(290, 50, 310, 70));
  std::vector<float> both = quadXY(250, 40, 270, 60), second = quadXY(350, 40, 370, 60);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(draws()[1].primCount, 4u);
  expectNear(xy(draws()[1]), both);
  EXPECT_EQ(draws()[1].vertices[11].color, 0x44112233u);
  EXPECT_NEAR(draws()[2].vertices[0].position[0], 706, 2e-3);
}

TEST_F(LayoutDraw, AnchorModesWithAndWithoutWidescreen) {
  struct Case {
    uint32_t anchor;
    int mode;
    float wide;  // x of 100 on a wide display
  };
  const Case cases[] = {
      {0, kDmPillarStretch, 100 * 1.3333334f}, {1, kDmPillarCentre, 260}, {2, kDmPillarLeft, 100},
      {0x12, kDmPillarLeftMargin, 124},        {3, kDmPillarRight, 420},  {0x13, kDmPillarRightMargin, 396},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dmLayoutAnchorMode(c.anchor), c.mode) << c.anchor;
    kyScreen.widescreen = 1;
    EXPECT_EQ(dmLayoutAnchorX(c.mode, 100), c.wide) << c.mode;
    float v[2][6] = {{100, 7, 0, 0, 0, 0}, {-20, 8, 0, 0, 0, 0}};
    kyScreen.widescreen = 0;
    EXPECT_EQ(dmLayoutAnchorX(c.mode, 100), 260.0f) << c.mode;
    dmLayoutPillarbox(2, c.mode, v);
    EXPECT_EQ(v[0][0], 260.0f);
    EXPECT_EQ(v[1][0], 140.0f);
    EXPECT_EQ(v[1][1], 8.0f);
  }
  // In the draw log: a stretched quad on a 4:3 display moves by 160 too.
  kyScreen.widescreen = 0;
  DM_LAYOUT_NODE* n = dmLayoutCreate(load({.tracks = {quadAt(100, 50, 0)}}), 0, 0);
  dmLayoutCollect(n);
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  renderPass();
  ASSERT_EQ(draws().size(), 1u);
  expectNear(xy(draws()[0]), quadXY(250, 40, 270, 60));
}

TEST_F(LayoutDraw, DrawTreeDrawsBehindTheListAndRestoresIt) {
  kyScreen.widescreen = 0;
  const DM_LAYOUT_FILE* f = load({.tracks = {quadAt(10, 10, 0), quadAt(20, 20, 1)}});
  DM_LAYOUT_NODE* a = dmLayoutCreate(f, 0, 0);
  DM_LAYOUT_NODE* b = dmLayoutCreate(f, 1, 0);
  dmLayoutCollect(a);
  EXPECT_EQ(dmLayoutDrawTree(b, 1), 2);
  EXPECT_EQ(dmLayoutDrawCount, 1);
  EXPECT_EQ(dmLayoutDrawListItem(0), a->item);
  renderPass();
  ASSERT_EQ(draws().size(), 1u);
  expectNear(xy(draws()[0]), quadXY(170, 10, 190, 30));  // only the tree's quad

  // A full list: nothing drawn, nothing changed.
  plDeviceRecordClear(device);
  while (dmLayoutDrawCount < 256) dmLayoutDrawListAdd(a->item);
  EXPECT_EQ(dmLayoutDrawTree(b, 0), 256);
  EXPECT_EQ(dmLayoutDrawCount, 256);
  renderPass();
  EXPECT_EQ(draws().size(), 0u);
}

}  // namespace
