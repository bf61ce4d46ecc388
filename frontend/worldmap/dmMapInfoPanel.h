// The frame of the world map's stage window: the zone title and act of the
// stage under the cursor, the window's frame, scroll arrows and button
// prompts, a three-digit number the program gives, and, while a map cursor
// runs, the seven special-stage icons. A five-part scene layer of 28 layout
// objects; the menu layer (frontend/worldmap/dmWorldMapMenuLayer.h) owns the
// only one and drives its modes.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapNodeDesc.h"

inline constexpr uint32_t kDmInfoWindowShown = 0x10;
inline constexpr uint32_t kDmInfoMapMode = 0x20;
inline constexpr uint32_t kDmInfoLook1 = 0x40;
inline constexpr uint32_t kDmInfoSwitchLook = 0x80;  // set while the two maps switch

inline constexpr int kDmInfoObjectCount = 28;
inline constexpr int32_t kDmInfoTitleNone = 36;

extern const DM_MAP_NODE_DESC dmMapInfoNodeTable[kDmInfoObjectCount];
// Per title index 0..36: zone frame, act frame (-1 hides the node).
extern const int8_t dmMapInfoTitleTable[37][2];

class dmMapInfoPanel final : public dmSceneLayer5<dmMapInfoPanel> {
 public:
  dmMapInfoPanel();
  ~dmMapInfoPanel() override = default;

  // When released: flags alive, stage 36, number 0; the 28 objects built,
  // the number shown; ready.
  void Build(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists);
  // Immediate: ready cleared, the objects released, alive cleared.
  void Release() override;
  void Update() override;
  void Draw() override;

  // Objects 25 (units) to 27 (hundreds) at value mod 10 each.
  void SetNumber(uint32_t value);
  void SetRankPrompt(bool on);
  void ShowFrame(bool on);
  void ShowRowFrame(bool on);
  void SetArrows(bool up, bool down);
  void PlayShowHide(bool show, bool hide);
  void SetShowHideTime(float t);
  // The clip of object i played, shown and running (only while ready).
  void PlayObject(int i, int32_t clip);
  void SetObjectTime(int i, float t);

  int32_t stage = kDmInfoTitleNone;
  uint32_t number = 0;
  int32_t shownTitle = kDmInfoTitleNone;
  int32_t previousTitle = kDmInfoTitleNone;
  er::script::CLayoutObject objects[kDmInfoObjectCount];

 private:
  void UpdateTitle();
  void UpdateLookMarks();
  void UpdateIcons();
  void UpdatePrompts();

  const dmWorldMapAssets* assets_ = nullptr;
  dmMapTexViews views_;
};
