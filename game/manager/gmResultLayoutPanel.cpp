/*
 * Runs a panel of layouts through building, settling, finishing and releasing, with flags_
 * recording how far it has come. BuildPanel stores the media, calls OnBuild and enters StSettle,
 * which waits until the layouts and the derived panel's extras are ready. StepPanel has to be
 * called each frame: it dispatches the current state and then updates the layouts once the panel
 * is ready. Requests to start or release only leave flags, which the states act on later.
 */
#include "game/manager/gmResultLayoutPanel.h"

#include "framework/kyInput.h"
#include "ui/dmLayout.h"

using er::script::CLayoutObject;

namespace gm::clear_demo {

CLayoutPanel::CLayoutPanel(int32_t layoutCount, int32_t texLists)
    : count_(layoutCount < kGmPanelMaxLayouts ? layoutCount : kGmPanelMaxLayouts),
      texCount_(texLists < kGmPanelTexLists ? texLists : kGmPanelTexLists) {
  state_.object = this;
  for (DM_TEX_HOLDER& v : views_) dmTexHolderInit(&v);
}

CLayoutPanel::~CLayoutPanel() = default;

void CLayoutPanel::BuildPanel(const CPanelMedia& media) {
  // A panel that is building, ready or still releasing ignores a new build, so its media stay
  // unchanged.
  if (flags_ & (kGmPanelReady | kGmPanelBusy)) return;
  flags_ = kGmPanelBusy;
  media_ = media;
  OnBuild();
  SetState(&CLayoutPanel::StSettle);
}

void CLayoutPanel::StartPanel(const CPanelMedia& media) {
  if (flags_ & kGmPanelStarted) return;
  BuildPanel(media);
  // Set after BuildPanel, which overwrites all the flags. On a panel built earlier BuildPanel does
  // nothing and this bit alone starts it.
  flags_ |= kGmPanelStarted;
}

void CLayoutPanel::RequestRelease() {
  if (!PanelReleased()) flags_ |= kGmPanelReleaseReq;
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
  for (int32_t i = 0; i < kGmPanelTexLists; ++i) {
    const er::script::CTexListObject* t = MediaTexList(i);
    // Each view is initialised afresh, so one whose texture list is missing or not ready does not
    // keep the list of an earlier build.
    dmTexHolderInit(&views_[i]);
    if (!t || !t->IsReady()) continue;
    views_[i].list.texList = t->TexList();
    views_[i].list.job = -1;
    views_[i].state = kDmTexLoaded;
  }
  for (int32_t i = 0; i < count_; ++i) {
    const GM_DEMO_ROW& row = rows[i];
    CLayoutObject& l = layouts_[i];
    // A row's rule takes precedence over its fixed clip; a negative result leaves the layout
    // released, as does a missing file.
    const int32_t clip = row.rule ? row.rule(row) : row.clip;
    const auto* file = static_cast<const DM_LAYOUT_FILE*>(MediaEntry(static_cast<int32_t>(row.entry)));
    if (clip < 0 || !file) {
      l.Release();
      continue;
    }
    l.file = file;
    l.clip = clip;
    l.flags = row.objectTrack ? uint32_t{er::script::kLayoutObjectTrack} : 0u;
    l.holder = row.texList < static_cast<uint32_t>(kGmPanelTexLists) && views_[row.texList].state == kDmTexLoaded
                   ? &views_[row.texList]
                   : nullptr;
    l.startTime = 0.0f;
    l.Restart();
    // Layouts wait paused and hidden: Show lifts both bits, Unpause only the pause.
    l.flags |= er::script::kLayoutPaused | er::script::kLayoutHidden;
  }
}

void CLayoutPanel::StSettle() {
  for (int32_t i = 0; i < count_; ++i) {
    // Released layouts count as settled, since rows without a clip or file never become ready.
    if (!layouts_[i].IsReleased() && !layouts_[i].IsReady()) return;
  }
  if (!ExtraSettled()) return;
  // The state is not changed here, so a panel built ahead of time comes back each step until a
  // start or release request arrives.
  flags_ |= kGmPanelReady;
  if (flags_ & kGmPanelReleaseReq) return BeginReleaseChain();
  if (flags_ & kGmPanelStarted) OnSettled();
}

void CLayoutPanel::StReleasing() {
  // The release is requested once, on the state's first frame; later frames only wait for the
  // layouts and extras to finish.
  if (state_.frame == 0) {
    flags_ &= ~kGmPanelReady;
    for (int32_t i = 0; i < count_; ++i) layouts_[i].Release();
    OnRelease();
  }
  for (int32_t i = 0; i < count_; ++i) {
    if (!layouts_[i].IsReleased()) return;
  }
  if (!ExtraReleased()) return;
  // Dropping the busy bit comes last, because BuildPanel may run again from then on.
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
  dmStateDispatch(&state_);
  if (!PanelReady()) return;
  for (int32_t i = 0; i < count_; ++i) layouts_[i].Update();
  OnUpdate();
}

void CLayoutPanel::DrawPanel() {
  if (!PanelReady()) return;
  OnDraw();
  for (int32_t i = 0; i < count_; ++i) layouts_[i].Draw();
}

void CLayoutPanel::Show(int32_t i) {
  if (layouts_[i].IsReady()) layouts_[i].flags &= ~(er::script::kLayoutPaused | er::script::kLayoutHidden);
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
  // A layout that is not ready counts as done, so LayoutsDone does not wait forever on a released
  // row.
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

}  // namespace gm::clear_demo
