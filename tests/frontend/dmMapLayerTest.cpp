// The map layers: the render texture and the quad they compose with, the
// shared vertex tables filled once per run, offsets by screen widths, a
// hidden layer that still steps, and the release.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/worldmap/dmMapLayer.h"
#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyThread.h"
#include "platform/plThread.h"
#include "graphics/qxLight.h"
#include "ui/dmDeferred.h"
#include "tests/frontend/dmWorldMapTestSupport.h"

namespace {

class MapLayer : public maptest::MapFrame {
 protected:
  void step() {
    layer.Update();
    frame();
  }
  void TearDown() override {
    layer.Release();
    for (int i = 0; i < 50 && !layer.IsReleased(); ++i) step();
    EXPECT_TRUE(layer.IsReleased());
    MapFrame::TearDown();
  }
  void build() {
    dmMapVertexTablesReset();
    ASSERT_EQ(layer.Build(), 1);
    for (int i = 0; i < 50 && !layer.IsReady(); ++i) step();
    ASSERT_TRUE(layer.IsReady());
  }
  dmMapLayer layer{false};
};

TEST_F(MapLayer, BuildsItsTextureAndQuadFromTheSharedTables) {
  ASSERT_NO_FATAL_FAILURE(build());
  EXPECT_TRUE(layer.render.IsReady());
  EXPECT_EQ(layer.render.texture.width, 1280);
  EXPECT_EQ(layer.render.texture.height, 720);
  EXPECT_EQ(layer.quad.drawKey, kDmMapQuadKey);
  EXPECT_EQ(layer.quad.priority, 4096);
  const float hu = 0.5f / 1280.0f, hv = 0.5f / 720.0f;
  EXPECT_FLOAT_EQ(layer.quad.vertices[3].u, 1.0f + hu);
  EXPECT_FLOAT_EQ(layer.quad.vertices[3].v, 1.0f + hv);
  const float rows[4] = {0.29f, 0.32f, 0.82f, 0.85f};
  for (int r = 0; r < 4; ++r) {
    EXPECT_FLOAT_EQ(layer.scene.vertices[2 * r].y, rows[r] + hv) << r;
    EXPECT_EQ(layer.scene.vertices[2 * r].colour, (r == 0 || r == 3) ? 0xffffff00u : 0xffffffffu) << r;
  }
  // Filled once per run: a second fill leaves them.
  dmMapVertexTables.quad[0].u = 7.0f;
  dmMapVertexTablesFill(0.0f, 0.0f);
  EXPECT_EQ(dmMapVertexTables.quad[0].u, 7.0f);
  dmMapVertexTablesReset();
  dmMapVertexTablesFill(hu, hv);
  EXPECT_FLOAT_EQ(dmMapVertexTables.quad[0].u, hu);
}

TEST_F(MapLayer, OffsetMovesByScreenWidthsAndAHiddenLayerStillSteps) {
  ASSERT_NO_FATAL_FAILURE(build());
  layer.offset = -1.0f;
  layer.SetHidden(true);
  EXPECT_TRUE(layer.cursor.flags & kDmLayerHidden);
  EXPECT_TRUE(layer.quad.flags & kDmQuadHidden);
  layer.cursor.highlight.SetLit(true);
  step();
  EXPECT_FLOAT_EQ(layer.quad.vertices[0].x, -1.0f);
  EXPECT_FLOAT_EQ(layer.quad.vertices[3].x, 0.0f);
  EXPECT_FLOAT_EQ(layer.scene.vertices[1].x, 0.0f);
  // The cursor's highlight went on from 15 to 16 while hidden.
  EXPECT_EQ(layer.cursor.highlight.time, 16);
  layer.SetHidden(false);
  EXPECT_FALSE(layer.quad.flags & kDmQuadHidden);
}

// The strip is queued under its own key and drawn when that key runs: eight
// vertices shifted with the map, the outer rows transparent; hidden, nothing.
TEST_F(MapLayer, OverlayStripDrawsUnderItsKey) {
  ASSERT_NO_FATAL_FAILURE(build());
  EXPECT_EQ(layer.scene.drawKey, kDmMapOverlayKey);
  struct RunKey {
    void operator()() { kyDrawExecute(kDmMapOverlayKey, 0, 0); }
  };
  auto drawn = [&] {
    layer.Draw();
    dmDeferredCallPushTask(0, RunKey{});
    step();
    std::vector<uitest::PrimDraw> strips;
    for (const uitest::PrimDraw& d : uitest::gDraws)
      if (d.is3D && d.xy.size() == 16) strips.push_back(d);
    return strips;
  };
  layer.offset = 0.5f;
  step();
  std::vector<uitest::PrimDraw> strips = drawn();
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0].mode, 1);
  EXPECT_FLOAT_EQ(strips[0].xy[0], 0.5f);
  EXPECT_FLOAT_EQ(strips[0].xy[2], 1.5f);
  EXPECT_FLOAT_EQ(strips[0].xy[1], 0.29f + 0.5f / 720.0f);
  EXPECT_EQ(strips[0].colour[0], 0xffffff00u);
  EXPECT_EQ(strips[0].colour[2], 0xffffffffu);
  layer.SetHidden(true);
  EXPECT_TRUE(drawn().empty());
}

// What the commands of the scene's keys saw when they ran.
struct SceneSeen {
  uint32_t key;
  KY_PROJECTION projection;
  KY_RENDER_TARGET* target;
};
std::vector<SceneSeen> gSceneSeen;

struct SeeKey {
  uint32_t key;
  void operator()() const { gSceneSeen.push_back({key, *kyRenderGetProjection(), kyRenderGetTarget()}); }
};

// The main map's scene on the render thread: the camera (field of view 58
// degrees, near 1, far 1000) for the models and the commands of keys
// 0x10002101 and 0x10002102 between them, the nine lights, then the 1280 x
// 720 orthographic projection for the commands of key 0x10002103.
TEST_F(MapLayer, SceneRunsItsKeysUnderItsCameraAndLights) {
  ASSERT_NO_FATAL_FAILURE(build());
  // The frame's list drawn with this thread as the render thread.
  auto renderFrame = [&] {
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderThreadIdSet(plCurrentThreadId());
    renderRun();
    kyRenderThreadIdSet(0);
  };
  EXPECT_NE(layer.cursor.lightsSeen.load(), 0);
  gSceneSeen.clear();
  for (uint32_t key : {kDmMapSceneKeyTop, kDmMapSceneKeyB, kDmMapSceneKeyA}) dmDeferredCallPushCommand(key, SeeKey{key});
  layer.DrawScene();
  renderFrame();
  ASSERT_EQ(gSceneSeen.size(), 3u);
  EXPECT_EQ(gSceneSeen[0].key, kDmMapSceneKeyA);
  EXPECT_EQ(gSceneSeen[1].key, kDmMapSceneKeyB);
  EXPECT_EQ(gSceneSeen[2].key, kDmMapSceneKeyTop);
  QX_MATRIX want;
  qxMatrixPerspective(&want, 10558, 16.0f / 9.0f, 1.0f, 1000.0f);
  for (int i = 0; i < 2; ++i) {
    const KY_PROJECTION& p = gSceneSeen[i].projection;
    EXPECT_EQ(p.ortho, 0);
    EXPECT_NEAR(p.matrix.m[5], want.m[5], 1e-5f);
    EXPECT_NEAR(p.matrix.m[10], want.m[10], 1e-5f);
    EXPECT_NEAR(p.matrix.m[14], want.m[14], 1e-5f);
  }
  EXPECT_EQ(gSceneSeen[2].projection.ortho, 1);
  // Six table lights, the two point lights in slots 6 and 7 with a range of
  // 8, and the grey ambient colour.
  for (int slot : {6, 7}) {
    const QX_LIGHT_SLOT* l = qxLightSlot(slot);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, QX_LIGHT_POINT) << slot;
    EXPECT_FLOAT_EQ(l->end, 8.0f) << slot;
    EXPECT_EQ(l->enabled, 1) << slot;
  }
  EXPECT_EQ(qxLightSlot(0)->kind, QX_LIGHT_PARALLEL);
  EXPECT_FLOAT_EQ(qxGetAmbientLight()->r, 0.2f);
  EXPECT_FLOAT_EQ(qxGetAmbientLight()->b, 0.2f);
  // Unlit, the scene goes straight into the map's texture (the target the
  // layer set); lit (blend = clip time / 16 above 0.5), through the 920 x 512
  // capture, whose picture is then drawn back before the top key runs.
  EXPECT_EQ(gSceneSeen[0].target, layer.render.texture.Target());
  ASSERT_TRUE(layer.cursor.capture.IsReady());
  EXPECT_EQ(layer.cursor.capture.texture.width, 920);
  EXPECT_EQ(layer.cursor.capture.texture.height, 512);
  layer.cursor.SetLit(true);
  step();
  gSceneSeen.clear();
  for (uint32_t key : {kDmMapSceneKeyTop, kDmMapSceneKeyA}) dmDeferredCallPushCommand(key, SeeKey{key});
  layer.DrawScene();
  renderFrame();
  ASSERT_EQ(gSceneSeen.size(), 2u);
  EXPECT_EQ(gSceneSeen[0].target, layer.cursor.capture.texture.Target());
  EXPECT_EQ(gSceneSeen[1].target, layer.render.texture.Target());
  // The earlier map's scene runs its own keys, never the main map's.
  dmMapLayer early{true};
  ASSERT_EQ(early.Build(), 1);
  for (int i = 0; i < 50 && !early.IsReady(); ++i) {
    early.Update();
    frame();
  }
  ASSERT_TRUE(early.IsReady());
  gSceneSeen.clear();
  for (uint32_t key : {kDmMapSceneKeyA, kDmMapEarlySceneKeyTop, kDmMapEarlySceneKeyA})
    dmDeferredCallPushCommand(key, SeeKey{key});
  early.DrawScene();
  renderFrame();
  ASSERT_EQ(gSceneSeen.size(), 2u);
  EXPECT_EQ(gSceneSeen[0].key, kDmMapEarlySceneKeyA);
  EXPECT_EQ(gSceneSeen[1].key, kDmMapEarlySceneKeyTop);
  early.Release();
  for (int i = 0; i < 50 && !early.IsReleased(); ++i) {
    early.Update();
    frame();
  }
  EXPECT_TRUE(early.IsReleased());
  // Hidden, the scene is not drawn.
  gSceneSeen.clear();
  layer.SetHidden(true);
  dmDeferredCallPushCommand(kDmMapSceneKeyA, SeeKey{kDmMapSceneKeyA});
  layer.DrawScene();
  renderFrame();
  EXPECT_TRUE(gSceneSeen.empty());
}

}  // namespace
