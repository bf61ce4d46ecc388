/*
 * Runs a vertical menu of animated rows around a centre height, with one cursor. Clear prepares
 * the menu and AddRow appends rows; cursor moves and closing calls then only switch row states,
 * which select clips and heights. Update advances a pending close, lays the rows out from their
 * current heights and steps the clips, and Draw submits the result. CloseOk finishes through a
 * state function, while CloseCancel sets its states at once; IsIdle tells when either has played
 * out.
 */
#include "online/lobby/dmListMenu.h"

#include <cstdlib>

#include "ui/dmLayout.h"

// The upper bound is exclusive. With lower 0 and upper 3, a step down from 2 gives 0 when wrapping
// and stays at 2 otherwise.
int32_t dmListCursorStep(int32_t from, int32_t dir, int32_t lower, int32_t upper, bool wrap) {
  const int32_t last = upper - 1;
  if (dir > 0) {
    if (from < last) return from + 1;
    return wrap ? lower : from;
  }
  if (from > lower) return from - 1;
  return wrap ? last : from;
}

void dmListLayout(const float* heights, int32_t count, float centre, float* out) {
  float total = 0;
  for (int32_t i = 0; i < count; ++i) total += heights[i];
  // Starts half the total above the centre: heights 40, 20 and 20 around 100 start at 60 and give
  // the middles 80, 110 and 130.
  float y = centre - total * 0.5f;
  for (int32_t i = 0; i < count; ++i) {
    y += heights[i] * 0.5f;
    out[i] = heights[i] == 0.0f ? 0.0f : y;
    y += heights[i] * 0.5f;
  }
}

// --- rows ---

void dmMenuRow::Build(float focused, float unfocused, const DM_MENU_ITEM_DESC (&descs)[kDmRowItems],
                      int32_t state) {
  // Drops the objects of an earlier build before the items are refilled. It also zeroes the flags,
  // so bit 0x2 has to be set after it.
  Release();
  focusedHeight = focused;
  unfocusedHeight = unfocused;
  for (int k = 0; k < kDmRowItems; ++k) {
    DM_MENU_ROW_ITEM& it = items[k];
    const DM_MENU_ITEM_DESC& d = descs[k];
    it.entry = d.entry;
    it.holder = d.holder;
    for (int s = 0; s < kDmRowStates; ++s) it.tracks[s] = d.tracks[s];
    it.state = state;
    it.built = false;
    // Such an item stays unbuilt, and the loops that switch, update and draw clips skip it by that
    // flag.
    if (!d.entry || d.tracks[kDmRowGainFocus] == -1) continue;
    it.object.file = d.entry;
    // A state without a track of its own starts on the gain-focus clip, which the test above has
    // ruled out being -1.
    it.object.clip = it.tracks[state] >= 0 ? it.tracks[state] : it.tracks[kDmRowGainFocus];
    it.object.startTime = 0;
    it.object.flags = 0;
    it.object.holder = d.holder;
    it.built = it.object.Restart();
  }
  flags |= 0x2;
}

void dmMenuRow::SetState(int32_t state) {
  for (DM_MENU_ROW_ITEM& it : items) {
    // The state is recorded even when the item has no track for it; the current clip then plays
    // on.
    it.state = state;
    if (it.built && it.tracks[state] >= 0) it.object.SetClip(it.tracks[state], false);
  }
}

// Height follows the state, not the progress of the clip: a row losing focus takes the small
// height at once.
float dmMenuRow::Height() const {
  switch (State()) {
    case kDmRowUnfocused:
    case kDmRowOtherRest:
    case kDmRowOtherClosing:
    case kDmRowLoseFocus:
      return unfocusedHeight;
    default:
      return focusedHeight;
  }
}

bool dmMenuRow::ClipsEnded() const {
  for (const DM_MENU_ROW_ITEM& it : items)
    if (it.built && !it.object.IsDone()) return false;
  return true;
}

void dmMenuRow::Place(float y) {
  for (DM_MENU_ROW_ITEM& it : items) {
    it.y = y;
    it.object.offsetX = it.x;
    it.object.offsetY = it.y;
    it.object.offsetZ = it.z;
  }
}

void dmMenuRow::Release() {
  for (DM_MENU_ROW_ITEM& it : items) {
    it.object.Release();
    it.built = false;
  }
  flags = 0;
}

// --- the menu ---

void dmListMenu::Clear() {
  for (dmMenuRow& r : rows_) r.Release();
  first_ = count_ = 0;
  flags = kDmLayerAlive | kDmLayerReady;
  cursor = DM_CURSOR_RANGE{0, 1, 0};
  centre = kDmListCentre;
  state.Set(nullptr);
}

void dmListMenu::AddRow(float focused, float unfocused, const DM_MENU_ITEM_DESC (&items)[kDmRowItems]) {
  if (!Built() || count_ >= kDmListRowMax) return;
  const int32_t index = count_++;
  // The count has just been raised, so the remainder never divides by zero and the cursor stays on
  // an existing row.
  cursor = DM_CURSOR_RANGE{0, count_, cursor.current % count_};
  Row(index).Build(focused, unfocused, items, index == cursor.current ? kDmRowFocused : kDmRowUnfocused);
}

void dmListMenu::Open() {
  if (!Built()) return;
  for (int32_t i = 0; i < count_; ++i) Row(i).SetState(i == cursor.current ? kDmRowFocused : kDmRowUnfocused);
}

bool dmListMenu::MoveCursor(int32_t delta, bool wrap) {
  if (!Built() || count_ == 0) return false;
  const int32_t range = cursor.upper - cursor.lower;
  if (range <= 0) return false;
  // With five rows and wrapping, 7 steps end where 2 do, and 5 are a full turn that changes
  // nothing.
  const int32_t steps = std::abs(delta) % range;
  const int32_t dir = delta < 0 ? -1 : 1;
  const int32_t old = cursor.current;
  for (int32_t k = 0; k < steps; ++k)
    cursor.current = dmListCursorStep(cursor.current, dir, cursor.lower, cursor.upper, wrap);
  // A cursor that ends where it began leaves the states alone, so no focus clip is started.
  if (cursor.current == old) return false;
  Row(old).SetState(kDmRowLoseFocus);
  Row(cursor.current).SetState(kDmRowGainFocus);
  return true;
}

void dmListMenu::CloseOk() {
  if (!Built() || count_ == 0) return;
  Row(cursor.current).SetState(kDmRowChosen);
  // While this function is set IsIdle answers false, even if the clips themselves have ended.
  state.Set(&dmListMenu::StCloseOk);
}

void dmListMenu::StCloseOk() {
  if (!Row(cursor.current).ClipsEnded()) return;
  // The other rows keep their states until the chosen row's clips have ended; then all rows go to
  // rest together.
  for (int32_t i = 0; i < count_; ++i) Row(i).SetState(i == cursor.current ? kDmRowChosenRest : kDmRowOtherRest);
  state.Set(nullptr);
}

void dmListMenu::CloseCancel() {
  if (!Built()) return;
  for (int32_t i = 0; i < count_; ++i) Row(i).SetState(i == cursor.current ? kDmRowClosing : kDmRowOtherClosing);
}

bool dmListMenu::IsIdle() const {
  if (!Built()) return true;
  if (state.fn) return false;
  for (int32_t i = 0; i < count_; ++i)
    if (!Row(i).ClipsEnded()) return false;
  return true;
}

void dmListMenu::Release() {
  if (!Built()) return;
  for (dmMenuRow& r : rows_) r.Release();
  first_ = count_ = 0;
  state.Set(nullptr);
  flags &= ~(kDmLayerAlive | kDmLayerReady);
}

void dmListMenu::Update() {
  if (!Built()) return;
  // Runs before the heights are read, so a state change made here already shapes this frame's
  // layout.
  StepState();
  float heights[kDmListRing] = {};
  float middles[kDmListRing] = {};
  for (int32_t i = 0; i < count_; ++i) heights[i] = Row(i).Height();
  dmListLayout(heights, count_, centre, middles);
  for (int32_t i = 0; i < count_; ++i) {
    Row(i).Place(middles[i]);
    for (DM_MENU_ROW_ITEM& it : Row(i).items)
      if (it.built) it.object.Update();
  }
}

void dmListMenu::Draw() {
  if (!Built()) return;
  for (int32_t i = 0; i < count_; ++i)
    for (DM_MENU_ROW_ITEM& it : Row(i).items)
      if (it.built) it.object.Draw();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  // Emptied after the submit so that the next batch doesn't carry these entries again.
  dmLayoutDrawCount = 0;
}
