// The map layers: the render texture and the quad they compose with, the
// shared vertex tables filled once per run, offsets by screen widths, a
// hidden layer that still steps, and the release.
#include <gtest/gtest.h>

#include "frontend/worldmap/dmMapLayer.h"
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
    EXPECT_FLOAT_EQ(layer.overlay[2 * r].y, rows[r] + hv) << r;
    EXPECT_EQ(layer.overlay[2 * r].colour, (r == 0 || r == 3) ? 0xffffff00u : 0xffffffffu) << r;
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
  EXPECT_FLOAT_EQ(layer.overlay[1].x, 0.0f);
  // The cursor's highlight went on from 15 to 16 while hidden.
  EXPECT_EQ(layer.cursor.highlight.time, 16);
  layer.SetHidden(false);
  EXPECT_FALSE(layer.quad.flags & kDmQuadHidden);
}

}  // namespace
