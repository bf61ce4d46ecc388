/*
 * Plays one animation set of a row at a time through a view that points at the row's own sets and
 * index, and works out cursor steps for vertical lists. A caller sets a state, advances it and
 * polls for its end; an index outside the sets plays nothing and counts as done.
 */
#include "frontend/dmMenuRow.h"

#include "frontend/dmPicture.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayoutClip.h"

// --- rows ---------------------------------------------------------------------------

void dmMenuRowSetState(DM_MENU_ROW_VIEW row, int32_t state) {
  const int32_t old = *row.current;
  // The old set is rewound before the new one starts, so setting the state that already plays
  // restarts it from time 0.
  if (old >= 0 && old < row.count)
    for (DM_LAYOUT_CLIP* c : row.sets[old].clip) dmClipRewind(c);
  *row.current = state;
  // The index is stored even when it is out of range, which is why the other row functions check
  // it again.
  if (state < 0 || state >= row.count) return;
  for (DM_LAYOUT_CLIP* c : row.sets[state].clip)
    if (c) dmClipSetTime(c, 0);
}

void dmMenuRowAdvance(DM_MENU_ROW_VIEW row, float dt) {
  const int32_t s = *row.current;
  if (s >= 0 && s < row.count) dmClipSetAdvance(&row.sets[s], dt);
}

int dmMenuRowDone(DM_MENU_ROW_VIEW row) {
  const int32_t s = *row.current;
  if (s < 0 || s >= row.count) return 1;
  for (const DM_LAYOUT_CLIP* c : row.sets[s].clip)
    if (c && !dmClipFinished(c)) return 0;
  return 1;
}

void dmMenuRowCollect(DM_MENU_ROW_VIEW row, DM_CLIP_LIST* list) {
  const int32_t s = *row.current;
  if (list && s >= 0 && s < row.count) dmClipSetCollect(list, &row.sets[s]);
}

// --- cursor movement -------------------------------------------------------------------

uint16_t dmMenuPadPressedAny(const DM_MENU_INPUT* input) {
  if (!input || !input->active) return 0;
  // The sub pad is asked only when the main pad reports no press; the two are not merged.
  if (const uint32_t main = aoPadMainPressedAny()) return static_cast<uint16_t>(main);
  return static_cast<uint16_t>(aoPadSubPressedAny());
}

int dmMenuRowMove(const DM_MENU_INPUT* input, int c, int n) {
  if (n <= 0) return c;
  const uint16_t repeat = dmMenuPadRepeat(input);
  if (repeat & gsButtonDown) {
    // With n = 3, down from row 1 gives 2; from row 2 it gives 0 on a fresh press and stays at 2
    // on a repeat alone. Down wins if both directions are set.
    if (c < n - 1) return c + 1;
    return (dmMenuPadPressedAny(input) & gsButtonDown) ? 0 : c;
  }
  if (repeat & gsButtonUp) {
    if (c > 0) return c - 1;
    return (dmMenuPadPressedAny(input) & gsButtonUp) ? n - 1 : c;
  }
  return c;
}
