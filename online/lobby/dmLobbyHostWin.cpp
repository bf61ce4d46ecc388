/*
 * Keeps six setting values and a cursor, shows them as seven menu rows, and turns them into
 * session settings on request. Open resets values, cursor and rows from the host bit, so that bit,
 * the layouts and the holders must be set before it. Update reads the values afresh on each call,
 * which means a changed value shows without any further notice to the window. Close only starts
 * the closing animations; the rows go on updating and drawing until Release, and IsIdle tells when
 * the animations have ended.
 */
#include "online/lobby/dmLobbyHostWin.h"

#include "frontend/worldmap/dmMapNodeDesc.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoSession.h"
#include "ui/dmLayout.h"

namespace {

// Columns are player, change, act, range, private and mode. GetSettings turns the host's player 1
// into 0.
constexpr int32_t kHostValues[kDmHostWinValues] = {1, 1, 0, 1, 0, 1};
// Here player and change are 0, which GetSettings turns into 3 (any). Act 36 lies outside 0 to 24,
// so it is sent as 26 and shown at time 0.
constexpr int32_t kSearchValues[kDmHostWinValues] = {0, 0, 36, 1, 0, 1};

// 1 gives 0, 2 gives 1, anything else 3 (any).
int32_t anyOfTwo(int32_t v) { return v == 1 ? 0 : v == 2 ? 1 : 3; }

}  // namespace

// The node times do not follow the values' own order. Row 1 maps 0, 1, 2 to times 2, 0, 1, and row
// 2 shifts by one, so act 0 is time 1 and act 24 is time 25. That leaves time 0 for an act out of
// range.
float dmHostWinValueTime(int32_t row, int32_t v) {
  switch (row) {
    case 0:
      return v >= 0 && v <= 2 ? static_cast<float>(v) : 0.0f;
    case 1:
      return v == 0 ? 2.0f : v == 1 ? 0.0f : v == 2 ? 1.0f : 0.0f;
    case 2:
      return v >= 0 && v <= 24 ? static_cast<float>(v + 1) : 0.0f;
    case 3:
    case 4:
      return v == 0 || v == 1 ? static_cast<float>(v) : 0.0f;
    case 5:
      return v == 0 ? 2.0f : v == 1 ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}

void dmLobbyHostWin::Open() {
  for (dmMenuRow& r : rows_) r.Release();
  flags = kDmLayerAlive | kDmLayerReady;
  cursor = DM_CURSOR_RANGE{0, kDmHostWinRows, 0};
  centre = host ? kDmHostWinCentreHost : kDmHostWinCentreSearch;
  for (int i = 0; i < kDmHostWinValues; ++i) values[i] = host ? kHostValues[i] : kSearchValues[i];
  for (int32_t r = 0; r < kDmHostWinRows; ++r) {
    DM_MENU_ITEM_DESC items[kDmRowItems];
    for (int k = 0; k < kDmRowItems; ++k) {
      items[k].entry = layouts[k];
      items[k].holder = holders[k];
      // Each row owns a band of 12 tracks: row 2 starts at track 24, and the offsets pick the
      // track for each state.
      for (int s = 0; s < kDmRowStates; ++s) items[k].tracks[s] = 12 * r + dmLobbyRowTrackOffsets[s];
    }
    rows_[r].Build(85.0f, 60.0f, items, r == cursor.current ? kDmRowFocused : kDmRowUnfocused);
    disabled[r] = !host && r == kDmHostWinPrivateRow;
  }
}

bool dmLobbyHostWin::MoveCursor(int32_t delta, bool wrap) {
  if (!IsReady()) return false;
  const int32_t range = cursor.upper - cursor.lower;
  if (range <= 0) return false;
  // Whole turns are dropped: with seven rows a delta of 8 is one step, and 7 is none.
  const int32_t steps = (delta < 0 ? -delta : delta) % range;
  const int32_t dir = delta < 0 ? -1 : 1;
  const int32_t old = cursor.current;
  for (int32_t k = 0; k < steps; ++k) {
    int32_t at = cursor.current;
    // Walks on until it meets an enabled row and only then moves the cursor. In search mode a step
    // down from row 3 passes row 4 and lands on 5. The limit on tries ends the walk when wrapping
    // finds no enabled row.
    for (int32_t tries = 0; tries < range; ++tries) {
      const int32_t next = dmListCursorStep(at, dir, cursor.lower, cursor.upper, wrap);
      if (next == at) break;  // an end without wrap
      at = next;
      if (RowEnabled(at)) {
        cursor.current = at;
        break;
      }
    }
  }
  // Wrapping can end where it began: in search mode, six steps over the six enabled rows come back
  // to the start, and no row changes state.
  if (cursor.current == old) return false;
  rows_[old].SetState(kDmRowLoseFocus);
  rows_[cursor.current].SetState(kDmRowGainFocus);
  return true;
}

void dmLobbyHostWin::Close() {
  if (!IsReady()) return;
  for (int32_t r = 0; r < kDmHostWinRows; ++r)
    rows_[r].SetState(r == cursor.current ? kDmRowClosing : kDmRowOtherClosing);
}

bool dmLobbyHostWin::IsIdle() const {
  // A window that is not open counts as idle, so waiting for it ends at once.
  if (!IsReady()) return true;
  for (const dmMenuRow& r : rows_)
    if (!r.ClipsEnded()) return false;
  return true;
}

DM_LOBBY_SETTINGS dmLobbyHostWin::GetSettings() const {
  DM_LOBBY_SETTINGS s{};
  if (!IsReady()) return s;
  s.session.player = anyOfTwo(values[0]);
  s.session.change = anyOfTwo(values[1]);
  s.session.mode = anyOfTwo(values[5]);
  s.session.act = values[2] >= 0 && values[2] <= 24 ? values[2] : 26;
  s.session.region = aoSessionRegion();
  s.session.range = values[3] == 1 ? 1 : 0;
  s.session.reserved = 0;
  s.privateFlag = values[4] == 1 ? 1 : 0;
  return s;
}

void dmLobbyHostWin::Release() {
  if (!IsReady() && IsReleased()) return;
  for (dmMenuRow& r : rows_) r.Release();
  flags &= ~(kDmLayerAlive | kDmLayerReady);
}

void dmLobbyHostWin::Update() {
  if (!IsReady()) return;
  float heights[kDmHostWinRows];
  float middles[kDmHostWinRows];
  // All heights are gathered before any row is placed, because the layout works out every middle
  // from the whole list.
  for (int32_t r = 0; r < kDmHostWinRows; ++r) heights[r] = rows_[r].Height();
  dmListLayout(heights, kDmHostWinRows, centre, middles);
  for (int32_t r = 0; r < kDmHostWinRows; ++r) {
    dmMenuRow& row = rows_[r];
    row.Place(middles[r]);
    for (DM_MENU_ROW_ITEM& it : row.items)
      if (it.built) it.object.Update();
    er::script::CLayoutObject& third = row.items[2].object;
    if (!row.items[2].built) continue;
    dmMapNodeShow(dmMapFindNode(third, 41), !disabled[r]);
    dmMapNodeShow(dmMapFindNode(third, 42), !disabled[r]);
    if (r == kDmHostWinStartRow) {
      // The start row has no value; its two nodes show the host bit instead, time 0 for hosting
      // and 1 for searching.
      const float t = host ? 0.0f : 1.0f;
      dmMapNodeTime(dmMapFindNode(third, 54), t);
      dmMapNodeTime(dmMapFindNode(third, 55), t);
    } else if (r < kDmHostWinValues) {
      const float t = dmHostWinValueTime(r, values[r]);
      // Row 2 sets nodes 37 and 43 to the same time.
      dmMapNodeTime(dmMapFindNode(third, static_cast<uint32_t>(35 + r)), t);
      dmMapNodeTime(dmMapFindNode(third, static_cast<uint32_t>(41 + r)), t);
    }
  }
}

void dmLobbyHostWin::Draw() {
  if (!IsReady()) return;
  for (dmMenuRow& row : rows_)
    for (DM_MENU_ROW_ITEM& it : row.items)
      if (it.built) it.object.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  // The submitted entries are done with; resetting the count lets the next drawing start from an
  // empty list.
  dmLayoutDrawCount = 0;
}
