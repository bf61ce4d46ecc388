// The rows (or pages) of the front end's menus: each keeps its animation
// sets (open, close, select, deselect, ...) and plays one at a time; and
// the vertical lists' cursor movement over them.
#pragma once
#include <cstdint>

#include "ui/dmMenuInput.h"

// --- rows -----------------------------------------------------------------------

// A row or page of a screen: its animation sets (select, deselect, open,
// close, ...) and the one playing now (-1 none).
template <int N>
struct DM_MENU_ROW_N {
  DM_CLIP_SET sets[N];
  int32_t current = -1;
};
struct DM_MENU_ROW_VIEW {
  DM_CLIP_SET* sets;
  int32_t count;
  int32_t* current;
};
template <int N>
DM_MENU_ROW_VIEW dmMenuRowView(DM_MENU_ROW_N<N>* row) {
  return DM_MENU_ROW_VIEW{row->sets, N, &row->current};
}

// Makes set `state` current: the clips of the set playing now lose their
// instances; the new set (unless -1 or out of range) starts at time 0.
void dmMenuRowSetState(DM_MENU_ROW_VIEW row, int32_t state);
// Advances the current set by dt.
void dmMenuRowAdvance(DM_MENU_ROW_VIEW row, float dt);
// 1 when no set plays or every clip of the current set has finished (a
// clip without an instance has).
int dmMenuRowDone(DM_MENU_ROW_VIEW row);
// Appends the current set's clips to the list.
void dmMenuRowCollect(DM_MENU_ROW_VIEW row, DM_CLIP_LIST* list);

// --- cursor movement ---------------------------------------------------------------

// The pressed buttons or directions of the menu's player (as
// dmMenuPadPressed chooses the player); 0 while the input is inactive.
uint16_t dmMenuPadPressedAny(const DM_MENU_INPUT* input);
// The row a vertical list of n rows moves to from row c: down (auto-repeat)
// goes on and wraps to the first row, up goes back and wraps to the last;
// the wrap is made only on a fresh press, so a held button stops at the end.
int dmMenuRowMove(const DM_MENU_INPUT* input, int c, int n);
