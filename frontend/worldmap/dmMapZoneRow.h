// One zone's column of stage panels in the stage window: up to seven panels
// in a ring, scrolled so that the current one stays in view. A five-part
// scene layer; the menu layer keeps seven, one per zone stage list.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapStagePanel.h"

inline constexpr uint32_t kDmRowAway = 0x10;       // set by Leave, cleared by Enter
inline constexpr uint32_t kDmRowBackward = 0x20;   // direction of Enter/Leave
inline constexpr uint32_t kDmRowAnimating = 0x40;  // a panel animation runs

inline constexpr int kDmZoneRowCount = 7;
inline constexpr int kDmRowPanelMax = 7;
// The earlier campaign's row.
inline constexpr int kDmEarlyRow = 6;

// The stages of each zone row, 36 where there is none.
extern const int8_t dmMapZoneStageList[kDmZoneRowCount][kDmRowPanelMax];

// Panel i of a row sits at (480 + x, 276 + y + 90 i, z) for the row's offset.
inline constexpr float kDmPanelX = 480.0f;
inline constexpr float kDmPanelY = 276.0f;
inline constexpr float kDmPanelStep = 90.0f;
// The cursor's scroll: 16 frames at strength 1.
inline constexpr int32_t kDmRowScrollFrames = 16;
inline constexpr float kDmRowScrollStrength = 1.0f;

// The eased value of t (0..1) at strength k: for k > 0, 1 minus (1 - t)
// squared once plus once more per further whole unit of k, blended by the
// fraction between the last two powers; k < 0 the same on t unmirrored;
// k = 0 t itself.
float dmMapEaseCurve(float k, float t);
// The y offset that keeps panel c of n in view (x and z are 0).
float dmMapZoneRowOffset(int32_t c, int32_t n);

class dmMapZoneRow final : public dmSceneLayer5<dmMapZoneRow> {
 public:
  dmMapZoneRow() = default;
  ~dmMapZoneRow() override = default;

  // The set references, the zone index and, when released, the panels of
  // the zone's stage list, ready. False when the zone index is outside 0..6.
  bool Setup(int32_t zone, const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists);
  void Highlight(int32_t index);
  void RefreshMarks();
  void ScrollTo(float y, int32_t frames, float strength);
  // Sets the offset at once (and the panels there).
  void PlaceAt(float y);
  void Enter(bool backward);
  void Leave(bool backward);
  void DecidePanel(int32_t index);
  void SetLook(int look);
  int32_t PanelCount() const { return IsReady() ? count_ : 0; }
  bool CanChoose(int32_t index) const;
  // The panel at index i of the ring (null outside it).
  dmMapStagePanel* Panel(int32_t i);
  const dmMapStagePanel* Panel(int32_t i) const;

  void Update() override;
  void Draw() override;

  bool IsAnimating() const { return (flags & kDmRowAnimating) != 0; }
  int32_t Zone() const { return zone_; }
  float OffsetY() const { return offset_[1]; }
  int32_t ScrollLength() const { return length_; }

 protected:
  void ReleaseExtra() override;
  bool ExtraReleased() const override;

 private:
  void StateIdle() {}
  void StateAnimating();
  void Place();
  void Fill();

  int32_t zone_ = 0;
  const dmWorldMapAssets* assets_ = nullptr;
  dmMapTexViews views_;
  dmMapStagePanel panels_[kDmRowPanelMax];
  int32_t first_ = 0;
  int32_t count_ = 0;
  float offset_[3] = {};
  float start_[3] = {};
  float target_[3] = {};
  int32_t counter_ = 0;
  int32_t length_ = -1;
  float strength_ = 0.0f;
};
