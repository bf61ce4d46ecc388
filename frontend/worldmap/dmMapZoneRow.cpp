/*
 * Runs one column of stage panels. Setup picks a zone's stage list and fills a ring of panels from
 * it; Update then steps the row's state, advances a timed scroll and updates the panels. A scroll
 * moves nothing but a shared offset, from which Place works out the panel positions. Enter, Leave
 * and DecidePanel start panel animations and switch to a state that waits until none is running.
 * Release goes panel by panel, and the ring is emptied once they all report released.
 */
#include "frontend/worldmap/dmMapZoneRow.h"

#include <cmath>

// Fill skips the 36 entries, so the fifth row gets two panels and the sixth all seven. The last
// row runs downwards: its panel 0 is stage 31.
const int8_t dmMapZoneStageList[kDmZoneRowCount][kDmRowPanelMax] = {
    {0, 1, 2, 3, 36, 36, 36},      {4, 5, 6, 7, 36, 36, 36},      {8, 9, 10, 11, 36, 36, 36},
    {12, 13, 14, 15, 36, 36, 36},  {16, 17, 36, 36, 36, 36, 36},  {18, 19, 20, 21, 22, 23, 24},
    {31, 30, 29, 28, 36, 36, 36},
};

// For k = 1 and t = 0.25, u is 0.75 and its square 0.5625, so the result is 0.4375: a fast start
// that slows toward the end. A negative k skips the mirroring and starts slowly instead.
float dmMapEaseCurve(float k, float t) {
  if (k == 0.0f) return t;
  const bool mirror = k > 0.0f;
  const float a = std::fabs(k);
  const float u = mirror ? 1.0f - t : t;
  // u^2, then squared again per further whole unit; blend by the fraction.
  float prev = u;
  float cur = u * u;
  const int whole = static_cast<int>(a);
  for (int i = 1; i < whole; ++i) {
    prev = cur;
    cur = cur * cur;
  }
  const float frac = a - static_cast<float>(whole);
  float v = cur;
  if (frac > 0.0f) {
    const float next = cur * cur;
    // Below one whole unit the blend lies between u and its square: k = 0.5 at t = 0.25 gives 0.75
    // - 0.1875 * 0.5 = 0.65625, mirrored to 0.34375.
    v = whole >= 1 ? cur + (next - cur) * frac : prev + (cur - prev) * frac;
  }
  return mirror ? 1.0f - v : v;
}

// Four panels count as a full window. With n = 7 the offset runs from 0 at c = 0 to -270 at c = 6;
// with n = 2 the column moves down by 90 to stay centred.
float dmMapZoneRowOffset(int32_t c, int32_t n) {
  if (n > 4) return -(static_cast<float>(c) / static_cast<float>(n - 1)) * static_cast<float>(n - 4) * kDmPanelStep;
  if (n < 4) return static_cast<float>(4 - n) * kDmPanelStep * 0.5f;
  return 0.0f;
}

bool dmMapZoneRow::Setup(int32_t zone, const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists) {
  if (zone < 0 || zone >= kDmZoneRowCount) return false;
  assets_ = assets;
  views_.Set(lists);
  zone_ = zone;
  // A row still in use keeps its panels and scroll; the ring is filled only from the released
  // state.
  if (!IsReleased()) return true;
  flags = kDmLayerAlive;
  length_ = -1;
  target_[0] = target_[1] = target_[2] = 0.0f;
  Fill();
  flags |= kDmLayerReady;
  state.Set(&dmMapZoneRow::StateIdle);
  return true;
}

void dmMapZoneRow::Fill() {
  first_ = count_ = 0;
  for (int8_t s : dmMapZoneStageList[zone_]) {
    if (s >= kDmNoStage) continue;
    int32_t slot;
    if (count_ == kDmRowPanelMax) {
      slot = first_;
      first_ = (first_ + 1) % kDmRowPanelMax;
    } else {
      slot = (first_ + count_++) % kDmRowPanelMax;
    }
    panels_[slot].Fill(s, assets_, &views_);
  }
  offset_[0] = offset_[1] = offset_[2] = 0.0f;
  Place();
}

// Index 0 is the panel at first_, not slot 0 of the array.
dmMapStagePanel* dmMapZoneRow::Panel(int32_t i) {
  if (i < 0 || i >= count_) return nullptr;
  return &panels_[(first_ + i) % kDmRowPanelMax];
}
const dmMapStagePanel* dmMapZoneRow::Panel(int32_t i) const {
  return const_cast<dmMapZoneRow*>(this)->Panel(i);
}

void dmMapZoneRow::Place() {
  for (int32_t i = 0; i < count_; ++i) {
    dmMapStagePanel* p = Panel(i);
    if (p->IsReleased()) continue;
    p->SetPosition(kDmPanelX + offset_[0], kDmPanelY + offset_[1] + kDmPanelStep * static_cast<float>(i), offset_[2]);
  }
}

// An index outside the ring leaves no panel current.
void dmMapZoneRow::Highlight(int32_t index) {
  for (int32_t i = 0; i < count_; ++i) {
    dmMapStagePanel* p = Panel(i);
    if (i == index)
      p->flags |= kDmPanelCurrent | kDmPanelRefresh;
    else
      p->flags = (p->flags & ~kDmPanelCurrent) | kDmPanelRefresh;
  }
}

void dmMapZoneRow::RefreshMarks() {
  for (int32_t i = 0; i < count_; ++i) Panel(i)->RefreshMarks();
}

// Starting from the present offset lets a new scroll take over a running one without a jump.
// Nothing moves until the next Update.
void dmMapZoneRow::ScrollTo(float y, int32_t frames, float strength) {
  if (IsReleased()) return;
  for (int a = 0; a < 3; ++a) start_[a] = offset_[a];
  target_[0] = 0.0f;
  target_[1] = y;
  target_[2] = 0.0f;
  counter_ = 0;
  length_ = frames;
  strength_ = strength;
}

void dmMapZoneRow::PlaceAt(float y) {
  if (IsReleased()) return;
  // Overwrites a scroll still running, whose next step would otherwise pull the row away from y
  // again.
  ScrollTo(y, 0, 0.0f);
  offset_[0] = 0.0f;
  offset_[1] = y;
  offset_[2] = 0.0f;
  Place();
}

void dmMapZoneRow::Enter(bool backward) {
  flags &= ~(kDmRowAway | kDmRowBackward);
  if (backward) flags |= kDmRowBackward;
  for (int32_t i = 0; i < count_; ++i) Panel(i)->Enter(backward ? -1 : 1);
  flags |= kDmRowAnimating;
  state.Set(&dmMapZoneRow::StateAnimating);
}

void dmMapZoneRow::Leave(bool backward) {
  flags = (flags & ~kDmRowBackward) | kDmRowAway;
  if (backward) flags |= kDmRowBackward;
  for (int32_t i = 0; i < count_; ++i) Panel(i)->Leave(backward ? -1 : 1);
  flags |= kDmRowAnimating;
  state.Set(&dmMapZoneRow::StateAnimating);
}

void dmMapZoneRow::DecidePanel(int32_t index) {
  if (index < 0 || index >= count_) return;
  flags |= kDmRowAnimating;
  Panel(index)->Decide();
  state.Set(&dmMapZoneRow::StateAnimating);
}

void dmMapZoneRow::StateAnimating() {
  for (int32_t i = 0; i < count_; ++i)
    if (Panel(i)->IsAnimating()) return;
  flags &= ~kDmRowAnimating;
  state.Set(&dmMapZoneRow::StateIdle);
}

void dmMapZoneRow::SetLook(int look) {
  for (int32_t i = 0; i < count_; ++i) {
    dmMapStagePanel* p = Panel(i);
    p->flags = (p->flags & ~kDmPanelLook1) | (look ? kDmPanelLook1 : 0u) | kDmPanelRefresh;
  }
}

bool dmMapZoneRow::CanChoose(int32_t index) const {
  if (IsReleased() || count_ == 0) return false;
  const dmMapStagePanel& p = panels_[(first_ + index % kDmRowPanelMax) % kDmRowPanelMax];
  if (p.IsReleased()) return false;
  // Look 1 asks for a cleared stage; otherwise an open one is enough.
  return (p.flags & kDmPanelLook1) ? (p.flags & kDmPanelCleared) != 0 : (p.flags & kDmPanelOpen) != 0;
}

void dmMapZoneRow::Update() {
  if (IsReleased() || (flags & kDmLayerHidden)) return;
  // The state looks at the panels before they are updated below, so an animation that ends in this
  // call is noticed in the next.
  StepState();
  if (length_ >= 0) {
    ++counter_;
    if (counter_ < length_) {
      const float e = dmMapEaseCurve(strength_, static_cast<float>(counter_) / static_cast<float>(length_));
      for (int a = 0; a < 3; ++a) offset_[a] = start_[a] + (target_[a] - start_[a]) * e;
    } else {
      // The last frame takes the target itself, so no rounding is left: a 16-frame scroll eases on
      // counts 1 to 15 and lands on 16.
      for (int a = 0; a < 3; ++a) offset_[a] = target_[a];
      length_ = -1;
    }
    Place();
  }
  for (int32_t i = 0; i < count_; ++i) Panel(i)->Update();
}

void dmMapZoneRow::Draw() {
  if (!IsReady()) return;
  for (int32_t i = 0; i < count_; ++i) Panel(i)->Draw();
}

void dmMapZoneRow::ReleaseExtra() {
  for (int32_t i = 0; i < count_; ++i) Panel(i)->Release();
}

// count_ must stay until the last panel is gone, since this loop and Panel both rely on it to
// reach them.
bool dmMapZoneRow::ExtraReleased() const {
  for (int32_t i = 0; i < count_; ++i)
    if (!Panel(i)->IsReleased()) return false;
  // The ring empties once every panel is gone.
  const_cast<dmMapZoneRow*>(this)->count_ = 0;
  const_cast<dmMapZoneRow*>(this)->first_ = 0;
  return true;
}
