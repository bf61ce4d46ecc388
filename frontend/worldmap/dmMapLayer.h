// A map layer of the world map: one campaign's map with its cursor layer,
// placed by a horizontal offset in screen widths (0 in view, -1 or 1 beside
// it) and hidden with its cursor by flags bit 2. The world map program
// builds and releases it, slides it while the maps switch and reads its
// cursor's result.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapCursor.h"

class dmMapLayer final : public dmSceneLayer6<dmMapLayer> {
 public:
  // early: the earlier campaign's map.
  explicit dmMapLayer(bool early) : cursor(early) { members.Hold(&cursor); }

  // 0 unless released; else the cursor's build and the wait for it, 1.
  int Build();
  // Hides or shows the layer and its cursor together.
  void SetHidden(bool hidden);
  bool IsHidden() const { return (flags & kDmLayerHidden) != 0; }

  void Update() override;
  void Draw() override {}

  float offset = 0.0f;
  dmMapCursor cursor;

 private:
  void StateBuild();
};
