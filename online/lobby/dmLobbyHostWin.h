// The settings window of the lobby's search and hosting: seven rows of the
// list menu's kind (player, change, act, range, private, mode and the start
// row), each showing its value as the time of two nodes of its third item.
// A disabled row is greyed (its mark hides two nodes) and the cursor steps
// over it; in search mode the private row is disabled.
//
// A six-part scene layer. The lobby gives it three layouts and texture
// lists (items 0 to 2 of every row) before Open. Game thread only.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "online/lobby/dmListMenu.h"
#include "online/net/aoLobbyData.h"

inline constexpr int kDmHostWinRows = 7;
inline constexpr int kDmHostWinValues = 6;
inline constexpr int kDmHostWinPrivateRow = 4;
inline constexpr int kDmHostWinModeRow = 5;
inline constexpr int kDmHostWinStartRow = 6;
inline constexpr float kDmHostWinCentreHost = 128.0f;
inline constexpr float kDmHostWinCentreSearch = 158.0f;

// The settings the window gives the session (an AO_LOBBY_SETTINGS and the
// private flag; all zero while the window is not ready).
struct DM_LOBBY_SETTINGS {
  AO_LOBBY_SETTINGS session;
  int32_t privateFlag;
};

// The node time that shows value v of row r (0 to 5).
float dmHostWinValueTime(int32_t row, int32_t value);

class dmLobbyHostWin final : public dmSceneLayer6<dmLobbyHostWin> {
 public:
  dmLobbyHostWin() = default;
  ~dmLobbyHostWin() override = default;

  // Rows closed; alive and ready; cursor {0, 7, 0}; the centre and the six
  // values by the host bit; the seven rows built (row 4 disabled in search
  // mode); the cursor row in state 0, the others 1.
  void Open();
  // As the list menu, but a disabled or empty row does not count as a step.
  bool MoveCursor(int32_t delta, bool wrap);
  // The cursor row state 4, the others 5.
  void Close();
  bool IsIdle() const;
  DM_LOBBY_SETTINGS GetSettings() const;

  void Release() override;
  void Update() override;
  void Draw() override;

  bool RowEnabled(int32_t r) const { return rows_[r].flags && !disabled[r]; }
  dmMenuRow& Row(int32_t r) { return rows_[r]; }

  // Set by the owner before Open.
  bool host = false;
  const DM_LAYOUT_FILE* layouts[kDmRowItems] = {};
  DM_TEX_HOLDER* holders[kDmRowItems] = {};

  DM_CURSOR_RANGE cursor;
  float centre = kDmHostWinCentreHost;
  int32_t values[kDmHostWinValues] = {};
  bool disabled[kDmHostWinRows] = {};
  int32_t lastChoice = 0;

 private:
  dmMenuRow rows_[kDmHostWinRows];
};
