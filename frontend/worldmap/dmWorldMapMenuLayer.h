// The world map's 2D front: the stage window in which the players pick a
// stage of the chosen zone (seven zone rows of stage panels), the info panel
// around it, the online character choice window and a message box. A
// six-part scene layer; the world map program builds and releases it, keeps
// it in step with the map cursors, opens the stage window and reads its
// result once it is no longer busy: 0 play, 1 ranking, -1 back.
//
//   released -> Build -> ready -> OpenStageWindow (busy): opening -> input
//   -> play (hint, online character choice) or close -> ready (busy clear);
//   Release -> released.
//
// The zone cursor and the stage cursor persist between openings. Zone row n
// stands for map node dmMapNodeOfRow(n) and is reachable while that node is
// selectable; online play leaves the earlier campaign's row out.
//
// Drawing: on the game thread the info panel, the rows and the choice window
// record their layouts under their draw keys; on the render thread (the
// program calls Draw there too) the rows and the key of the map's other
// windows are carried out inside the scissor band, then the info panel, the
// choice window and the message box above them.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapChoiceWindow.h"
#include "frontend/worldmap/dmMapInfoPanel.h"
#include "frontend/worldmap/dmMapZoneRow.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "ui/dmMsgBox.h"

inline constexpr uint32_t kDmMenuLook1 = 0x20;      // two-player look
inline constexpr uint32_t kDmMenuKeepInput = 0x40;  // the next opening goes straight to input

inline constexpr uint32_t kDmMenuKeyInfo = 0x10003202u;
inline constexpr uint32_t kDmMenuKeyRows = 0x10003203u;
inline constexpr uint32_t kDmMenuKeyOther = 0x10003204u;  // the map's other windows
inline constexpr uint32_t kDmMenuKeyChoice = 0x10003205u;
inline constexpr uint32_t kDmMenuKeyBox = 0x10003206u;
inline constexpr uint32_t kDmMenuLightsKey = 0x8100u;

inline constexpr int32_t kDmMenuResultPlay = 0;
inline constexpr int32_t kDmMenuResultRanking = 1;
// Frames between the decided panel and the hint.
inline constexpr int32_t kDmMenuPlayFrames = 11;

// The band of the layout frame the stage panels scroll in.
inline constexpr float kDmMenuClipRect[4] = {0.0f, 210.8f, 1280.0f, 612.0f};

// Map node of zone row n (0 above 6) and the stage a map node stands for.
int32_t dmMapNodeOfRow(int32_t n);
int32_t dmMapNodeStage(int32_t k);

// What the menu layer asks of the world map program after a cursor move; the
// program fills it when it builds the layer. Each call is made only while
// the program and the layers it names exist and are not released (the
// program checks); a null slot is skipped.
struct DM_MENU_CURSOR_LINK {
  void* program = nullptr;
  // The main cursor layer's cursor takes zone row `row` as its current value.
  void (*mainCursorTo)(void* program, int32_t row) = nullptr;
  // The earlier campaign's cursor is placed on map node `node`.
  void (*placeEarlyCursor)(void* program, int32_t node) = nullptr;
};

// The lights of the main cursor layer: at once on the render thread, else a
// deferred call under key 0x8100. True in both cases.
bool dmMapLightsUpdateDeferred();

class dmWorldMapMenuLayer final : public dmSceneLayer6<dmWorldMapMenuLayer> {
 public:
  dmWorldMapMenuLayer();
  ~dmWorldMapMenuLayer() override = default;

  // The asset and texture-list sets (not owned), given before Build.
  void SetSets(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) {
    assets_ = assets;
    lists_ = lists;
  }
  void SetCursorLink(const DM_MENU_CURSOR_LINK& link) { link_ = link; }
  // 0 while alive from an earlier build; else starts the build, 1.
  int Build();

  void OpenStageWindow();
  void FollowNode(int32_t k);
  void FollowStage(int32_t s);
  void SetInfoStage(int32_t n, int32_t o);
  void FollowCursor();
  void SetLook(int look);
  void ShowMainSide();
  void ShowEarlySide();
  void ShowInfo();
  void HideInfo();
  void CloseInfo();

  void Update() override;
  void Draw() override;

  bool IsBusy() const { return (flags & kDmLayerBusy) != 0; }
  int32_t Result() const { return result_; }
  int32_t RankingBySub() const { return rankingBySub_; }
  const GM_CURSOR_RANGE& ZoneCursor() const { return zone_; }
  const GM_CURSOR_RANGE& StageCursor() const { return stage_; }
  // The zone row of index n (0..6), null when the ring has none there.
  dmMapZoneRow* Row(int32_t n);
  dmMapZoneRow* CurrentRow() { return Row(zone_.current); }
  int32_t RowCount() const { return count_; }
  dmMapInfoPanel& Info() { return info_; }
  dmMapChoiceWindow& Choice() { return choice_; }
  dmMsgBox& Box() { return box_; }
  bool InInput() const { return state.Is(&dmWorldMapMenuLayer::StateInput); }
  bool InOpening() const { return state.Is(&dmWorldMapMenuLayer::StateOpening); }

 protected:
  void ReleaseExtra() override;
  bool ExtraReleased() const override;

 private:
  void StateBuild();
  void StateOpening();
  void StateInput();
  void StatePlay();
  void StateHint();
  void StateCharChoice();
  void StateChoiceWait();
  void StateClose();

  // One player's pad this frame; true when a case acted.
  bool Input(uint32_t pressed, uint32_t repeat, uint32_t fresh, bool sub);
  bool MovePanel(uint32_t repeat, uint32_t fresh);
  bool MoveRow(uint32_t repeat, uint32_t fresh);
  void CursorStep();
  int ReachableRows() const;
  void RestorePrompts();
  void DrawRender();

  const dmWorldMapAssets* assets_ = nullptr;
  const dmWorldMapTexLists* lists_ = nullptr;
  DM_MENU_CURSOR_LINK link_;
  GM_CURSOR_RANGE zone_{0, 7, 0, 0};
  int32_t result_ = kDmLayerResultCancel;
  dmMapZoneRow rows_[kDmZoneRowCount];
  int32_t first_ = 0;
  int32_t count_ = 0;
  GM_CURSOR_RANGE stage_{0, 0, 0, 0};
  dmMapInfoPanel info_;
  dmMapChoiceWindow choice_;
  dmMsgBox box_;
  int32_t rankingBySub_ = 0;
};
