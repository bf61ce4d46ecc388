/*
 * Drives a result panel from build to release by swapping one state function, with flags_
 * recording what is reached or asked for. BuildPanel runs the derived panel's OnBuild and enters
 * StSettle, which waits for loading and for the start, then hands over through OnSettled; Finish
 * parks the panel until a release request sends it to StReleasing. StepPanel has to keep running
 * for any of this to move, the release included.
 */
#include "game/manager/screens/gmResultLayoutPanel.h"

#include "framework/gsSnd.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"

using er::script::CLayoutObject;

bool gmResultPressed(uint32_t mask, bool sub) {
  uint32_t pressed = aoPadMainPressed();
  if (sub) pressed |= aoPadSubPressed();
  return (pressed & mask) != 0;
}

uint32_t gmResultSkipButtons() { return uint32_t{gsButtonDecide} | gsButtonCancel | kKyPadStart; }

void gmResultCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

namespace gm::clear_demo {

CLayoutPanel::CLayoutPanel(int32_t layoutCount, int32_t texLists)
    : texCount_(texLists < kGmPanelTexLists ? texLists : kGmPanelTexLists),
      layouts_(static_cast<size_t>(layoutCount > 0 ? layoutCount : 0)) {
  state_.object = this;
  for (DM_TEX_HOLDER& v : views_) dmTexHolderInit(&v);
}

CLayoutPanel::~CLayoutPanel() = default;

void CLayoutPanel::BuildPanel(const CPanelMedia& media) {
  if (flags_ & (kGmPanelReady | kGmPanelBusy)) return;
  // Plain assignment, so the done bit, old requests and the panel's own bits from an earlier life
  // are dropped.
  flags_ = kGmPanelBusy;
  media_ = media;
  OnBuild();
  SetState(&CLayoutPanel::StSettle);
}

void CLayoutPanel::StartPanel(const CPanelMedia& media) {
  if (flags_ & kGmPanelStarted) return;
  BuildPanel(media);
  // Set after the build, which would wipe it. On a panel built earlier, BuildPanel does nothing
  // and the first media stays; StSettle sees this bit at its next step.
  flags_ |= kGmPanelStarted;
}

void CLayoutPanel::RequestRelease() {
  if (!PanelReleased()) flags_ |= kGmPanelReleaseReq;
}

void CLayoutPanel::TakeReleaseRequest() {
  // While the panel still loads, StSettle answers the request itself. The state test keeps a chain
  // already chosen from being set again.
  if ((flags_ & kGmPanelReleaseReq) && PanelReady() && !InPanelState(&CLayoutPanel::StReleasing))
    BeginReleaseChain();
}

const void* CLayoutPanel::MediaEntry(int32_t entry) const {
  return media_.files ? media_.files->Entry(entry) : nullptr;
}

const er::script::CTexListObject* CLayoutPanel::MediaTexList(int32_t i) const {
  if (!media_.texLists || i < 0 || i >= texCount_) return nullptr;
  return &media_.texLists[i];
}

void CLayoutPanel::BuildRows(const GM_DEMO_ROW* rows, const GM_DEMO_ROW* keyboardRows) {
  if (keyboardRows && kyInputIsKeyboard()) rows = keyboardRows;
  const er::script::CTexListObject* lists = media_.texLists;
  for (int32_t i = 0; i < kGmPanelTexLists; ++i) {
    dmTexHolderInit(&views_[i]);
    if (!lists || i >= texCount_ || !lists[i].IsReady()) continue;
    views_[i].list.texList = lists[i].TexList();
    views_[i].list.job = -1;
    views_[i].state = kDmTexLoaded;
  }
  for (size_t i = 0; i < layouts_.size(); ++i) {
    CLayoutObject& l = layouts_[i];
    if (!media_.files || !gmDemoBuildRow(l, rows[i], *media_.files, lists, views_, texCount_)) {
      // A row that cannot be built is left released, so StSettle does not wait for it and the
      // layout helpers pass over it.
      l.Release();
      continue;
    }
    l.flags |= er::script::kLayoutPaused | er::script::kLayoutHidden;
  }
}

void CLayoutPanel::StSettle() {
  for (const CLayoutObject& l : layouts_) {
    if (!l.IsReleased() && !l.IsReady()) return;
  }
  if (!ExtraSettled()) return;
  flags_ |= kGmPanelReady;
  // Tested before the start, so a panel released while loading never runs its first own step.
  if (flags_ & kGmPanelReleaseReq) return BeginReleaseChain();
  if (flags_ & kGmPanelStarted) OnSettled();
}

void CLayoutPanel::StReleasing() {
  if (state_.frame == 0) {
    // Ready goes first: from this frame on the layouts are neither updated nor drawn, and
    // PanelDone is true.
    flags_ &= ~kGmPanelReady;
    for (CLayoutObject& l : layouts_) l.Release();
    OnRelease();
  }
  for (const CLayoutObject& l : layouts_) {
    if (!l.IsReleased()) return;
  }
  if (!ExtraReleased()) return;
  // Busy stays set until everything is gone, so PanelReleased cannot turn true early and a rebuild
  // cannot begin over layouts still being released.
  flags_ &= ~(kGmPanelBusy | kGmPanelReleaseReq | kGmPanelStarted | kGmPanelDone);
  SetState(nullptr);
}

void CLayoutPanel::Finish() {
  flags_ |= kGmPanelDone;
  SetState(&CLayoutPanel::StDone);
}

void CLayoutPanel::StDone() {
  if (flags_ & kGmPanelReleaseReq) BeginReleaseChain();
}

void CLayoutPanel::StepPanel() {
  // The state runs first, so what it shows or switches is updated in the same frame.
  dmStateDispatch(&state_);
  if (PanelReady()) UpdateLayouts();
}

void CLayoutPanel::UpdateLayouts() {
  for (CLayoutObject& l : layouts_) l.Update();
}

void CLayoutPanel::DrawPanel() {
  if (!PanelReady()) return;
  for (CLayoutObject& l : layouts_) l.Draw();
}

void CLayoutPanel::Show(int32_t i) {
  if (layouts_[i].IsReady()) layouts_[i].flags &= ~(er::script::kLayoutPaused | er::script::kLayoutHidden);
}

void CLayoutPanel::ShowRange(int32_t first, int32_t last) {
  for (int32_t i = first; i <= last && i < PanelLayoutCount(); ++i) Show(i);
}

void CLayoutPanel::Unpause(int32_t i) {
  if (layouts_[i].IsReady()) layouts_[i].flags &= ~er::script::kLayoutPaused;
}

void CLayoutPanel::Hide(int32_t i) {
  if (layouts_[i].IsReady()) layouts_[i].flags |= er::script::kLayoutHidden;
}

void CLayoutPanel::ToClip(int32_t i, int32_t clip) {
  if (!layouts_[i].IsReady()) return;
  layouts_[i].startTime = 0.0f;
  layouts_[i].SetClip(clip, true);
}

bool CLayoutPanel::LayoutDone(int32_t i) const {
  const CLayoutObject& l = layouts_[i];
  // A layout that failed to build counts as finished, so no state waits on it forever.
  return !l.IsReady() || dmLayoutIsDone(l.Tree());
}

bool CLayoutPanel::LayoutsDone(int32_t first, int32_t last) const {
  for (int32_t i = first; i <= last; ++i) {
    if (!LayoutDone(i)) return false;
  }
  return true;
}

bool CLayoutPanel::LayoutHidden(int32_t i) const {
  return (layouts_[i].flags & er::script::kLayoutHidden) != 0;
}

void CLayoutPanel::ShowDigits(int32_t first, int32_t count, uint32_t value) {
  CLayoutObject& ones = layouts_[static_cast<size_t>(first)];
  const bool visible = ones.IsReady() && !LayoutHidden(first);
  if (visible) ones.SetTime(static_cast<float>(value % 10));
  uint32_t rest = value / 10;
  for (int32_t i = 1; i < count; ++i) {
    CLayoutObject& l = layouts_[static_cast<size_t>(first + i)];
    if (!l.IsReady()) continue;
    // Tests what is left rather than the digit, so inner zeros stay: 305 on four ready layouts
    // sets 5, 0 and 3 and hides the fourth. Zero shows a single 0, and digits beyond count are
    // dropped.
    if (visible && rest != 0) {
      l.flags &= ~er::script::kLayoutHidden;
      l.SetTime(static_cast<float>(rest % 10));
      rest /= 10;
    } else {
      l.flags |= er::script::kLayoutHidden;
    }
  }
}

}  // namespace gm::clear_demo
