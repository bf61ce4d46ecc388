// A map layer of the world map: one campaign's map with its cursor layer,
// drawn into a render texture of 1280 x 720 and composed on screen by a
// screen quad and an overlay strip that the offset shifts sideways (x in screen widths: 0 in
// view, -1 or 1 beside it). Flags bit 2 hides it together with its cursor;
// a hidden layer is not drawn but still steps. The world map program builds
// and releases it, slides it while the maps switch and reads its cursor.
//
//   released -> Build -> cursor build -> render set-up -> ready -> Release
//   -> released.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapCursor.h"
#include "frontend/worldmap/dmMapScenePass.h"
#include "ui/dmScreenCapture.h"

inline constexpr int32_t kDmMapTexWidth = 1280;
inline constexpr int32_t kDmMapTexHeight = 720;
inline constexpr uint32_t kDmMapQuadKey = 0x10001200u;
inline constexpr uint16_t kDmMapQuadPriority = 4096;
inline constexpr uint32_t kDmMapOverlayKey = 0x10003204u;

// The composite quad and the overlay strip both map layers share, filled
// once per program run (bit 0 quad, bit 1 overlay in `filled`).
struct DM_MAP_VERTEX_TABLES {
  DM_QUAD_VERTEX quad[4];
  DM_QUAD_VERTEX overlay[8];
  uint32_t filled;
};
extern DM_MAP_VERTEX_TABLES dmMapVertexTables;
// Fills the tables not filled yet with half-texel offsets (hu, hv).
void dmMapVertexTablesFill(float hu, float hv);
// A new program run: both tables are filled again.
void dmMapVertexTablesReset();

class dmMapLayer final : public dmSceneLayer6<dmMapLayer> {
 public:
  // early: the earlier campaign's map.
  explicit dmMapLayer(bool early);

  // The world map's data its cursor builds from (not owned).
  void SetSets(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) { cursor.SetSets(assets, lists); }
  // 0 unless released; else the offset zeroed and the build started, 1.
  int Build();
  // Hides or shows the layer and its cursor together.
  void SetHidden(bool hidden);
  bool IsHidden() const { return (flags & kDmLayerHidden) != 0; }

  void Update() override;
  // Render thread: the cursor layer's scene into the render texture.
  void DrawScene();
  // Game thread: the cursor's, the quad's and the overlay's commands
  // recorded. Render thread: nothing (dmMapLayersDraw).
  void Draw() override;

  float offset = 0.0f;
  dmMapCursor cursor;
  dmRenderPass render;
  dmScreenQuad quad;
  // The overlay strip over the map picture.
  dmMapScenePass scene;

 protected:
  void ReleaseExtra() override;
  bool ExtraReleased() const override;

 private:
  void StateBuild();
  void StateRenderSetup();
};

// Render thread: the composite quads of both maps, which share one key, run
// once while either layer is ready with drawing on.
void dmMapLayersDraw(const dmMapLayer& a, const dmMapLayer& b);
