// The vertical list menu of animated rows that the lobby's two menus (and
// the ranking selects) are made of. A row holds three layout objects, its
// items, each playing one of nine clips by the row's state; the rows are
// stacked around a centre height by their heights, which depend on the
// state (focused or not).
//
// A six-part scene layer (Release, IsReady, IsReleased, IsShown, Update,
// Draw). Every operation does nothing while the menu is not built (flags
// bits 0 and 1 clear until Clear). Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "ui/erLayoutObject.h"

struct DM_TEX_HOLDER;
struct DM_LAYOUT_FILE;

// Row states.
enum : int32_t {
  kDmRowFocused = 0,
  kDmRowUnfocused = 1,
  kDmRowChosenRest = 2,
  kDmRowOtherRest = 3,
  kDmRowClosing = 4,
  kDmRowOtherClosing = 5,
  kDmRowGainFocus = 6,
  kDmRowLoseFocus = 7,
  kDmRowChosen = 8,
};
inline constexpr int kDmRowStates = 9;
inline constexpr int kDmRowItems = 3;
inline constexpr int kDmListRowMax = 9;
inline constexpr int kDmListRing = 10;
inline constexpr float kDmListCentre = 360.0f;

// What builds one item: the layout, its texture list (null: none) and the
// clip of each row state (-1: none; an item without the clip of state 6
// stays empty).
struct DM_MENU_ITEM_DESC {
  const DM_LAYOUT_FILE* entry = nullptr;
  DM_TEX_HOLDER* holder = nullptr;
  int32_t tracks[kDmRowStates] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct DM_MENU_ROW_ITEM {
  const DM_LAYOUT_FILE* entry = nullptr;
  DM_TEX_HOLDER* holder = nullptr;
  int32_t tracks[kDmRowStates] = {};
  int32_t state = kDmRowUnfocused;
  er::script::CLayoutObject object;
  float x = 0, y = 0, z = 0;
  bool built = false;
};

class dmMenuRow {
 public:
  void Build(float focused, float unfocused, const DM_MENU_ITEM_DESC (&items)[kDmRowItems], int32_t state);
  // Plays the state's clip on every built item and keeps the state.
  void SetState(int32_t state);
  int32_t State() const { return items[0].state; }
  // States 1, 3, 5 and 7 take the unfocused height, the others the focused one.
  float Height() const;
  // Every built item's clip has played out.
  bool ClipsEnded() const;
  void Place(float y);
  void Release();

  uint32_t flags = 0;  // bit 1 built
  DM_MENU_ROW_ITEM items[kDmRowItems];
  float focusedHeight = 0;
  float unfocusedHeight = 0;
};

class dmListMenu final : public dmSceneLayer6<dmListMenu> {
 public:
  dmListMenu() = default;
  ~dmListMenu() override = default;

  // Releases every row; then built and ready, cursor {0, 1, 0}, centre 360.
  void Clear();
  // Appends a row while fewer than nine exist; cursor {0, rows, current mod
  // rows}; the new row takes state 0 when it is the cursor row, else 1.
  void AddRow(float focused, float unfocused, const DM_MENU_ITEM_DESC (&items)[kDmRowItems]);
  // Every row state 1, the cursor row state 0.
  void Open();
  // |delta| mod range steps of one, stopping at the ends unless wrap; when
  // the cursor moved the old row plays state 7 and the new one state 6.
  // True when it moved.
  bool MoveCursor(int32_t delta, bool wrap);
  // The cursor row plays state 8; once its clips have ended the cursor row
  // rests in state 2 and the others in 3, and the menu is idle.
  void CloseOk();
  // The cursor row state 4, the others 5.
  void CloseCancel();
  // Not built, or no menu state runs and every row's clips have ended.
  bool IsIdle() const;

  // Every row released; built and ready cleared.
  void Release() override;
  void Update() override;
  void Draw() override;

  int32_t RowCount() const { return count_; }
  dmMenuRow& Row(int32_t i) { return rows_[(first_ + i) % kDmListRing]; }
  const dmMenuRow& Row(int32_t i) const { return rows_[(first_ + i) % kDmListRing]; }
  bool Built() const { return (flags & (kDmLayerAlive | kDmLayerReady)) != 0; }

  DM_CURSOR_RANGE cursor;
  float centre = kDmListCentre;

  void StCloseOk();

 private:
  dmMenuRow rows_[kDmListRing];
  int32_t first_ = 0;
  int32_t count_ = 0;
};

// The cursor step shared by the lobby's windows: one step of +1 or -1 from
// `from` in [lower, upper), wrapping only with wrap (else it stays).
int32_t dmListCursorStep(int32_t from, int32_t dir, int32_t lower, int32_t upper, bool wrap);
// Lays rows out: their heights summed and centred on `centre`, each placed
// at its middle. heights[i] of row i; out[i] the row's middle (0 for a row
// of zero height).
void dmListLayout(const float* heights, int32_t count, float centre, float* out);
