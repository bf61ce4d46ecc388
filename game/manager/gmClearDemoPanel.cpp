/*
 * Runs a result panel's life as flag bits plus one current state. Start builds the layouts, then
 * each Update steps the panel through settling, its derived class's states and release. The busy
 * bit spans all of this, while the ready bit gates updating and drawing.
 */
#include "game/manager/gmClearDemoPanel.h"

#include "ui/dmLayout.h"

namespace gm::clear_demo {

using er::script::CLayoutObject;

CElement::CElement(int32_t layoutCount) : layouts_(static_cast<size_t>(layoutCount)) { state_.object = this; }

CElement::~CElement() = default;

void CElement::Release() {
  if (IsReleased()) return;
  flags_ |= kPanelRelease;
}

void CElement::Start(const CPanelMedia& media) {
  if (flags_ & kPanelStarted) return;
  Build(media);
  // Set after Build, which overwrites flags_ whole.
  flags_ |= kPanelStarted;
}

void CElement::Build(const CPanelMedia& media) {
  if (!(flags_ & (kPanelReady | kPanelBusy))) {
    flags_ = kPanelBusy;
    media_ = media;
    const GM_DEMO_ROW* rows = Rows();
    for (int32_t i = 0; i < LayoutCount(); ++i) {
      CLayoutObject& l = layouts_[static_cast<size_t>(i)];
      // A failed row or null file set leaves a released layout, which StSettle counts as settled.
      if (media.files && gmDemoBuildRow(l, rows[i], *media.files, media.texLists, media.texViews, 4))
        l.flags |= er::script::kLayoutPaused | er::script::kLayoutHidden;
      else
        l.Release();
    }
    OnBuilt();
    SetState(&CElement::StSettle);
  }
}

void CElement::StSettle() {
  for (const CLayoutObject& l : layouts_) {
    if (!l.IsReleased() && !l.IsReady()) return;
  }
  flags_ |= kPanelReady;
  if (flags_ & kPanelRelease) {
    SetState(&CElement::StRelease);
    return;
  }
  if (flags_ & kPanelStarted) OnStart();
}

void CElement::StRelease() {
  if (state_.frame == 0) {
    flags_ &= ~kPanelReady;
    for (CLayoutObject& l : layouts_) l.Release();
  }
  for (const CLayoutObject& l : layouts_) {
    if (!l.IsReleased()) return;
  }
  // Busy drops only once every layout is gone: 0x15 becomes 0, but a kind's bit such as 0x20 stays
  // until the next Build.
  flags_ &= ~(kPanelBusy | kPanelRelease | kPanelStarted | kPanelDone);
  SetState(nullptr);
}

void CElement::Update() {
  // A release request turns every state into the release chain.
  if ((flags_ & kPanelRelease) && (flags_ & kPanelBusy) && !state_.Is(&CElement::StRelease))
    SetState(&CElement::StRelease);
  dmStateDispatch(&state_);
  // Tested after the state ran, so layouts update in the very frame they settle.
  if (IsReady()) UpdateLayouts();
}

void CElement::UpdateLayouts() {
  for (CLayoutObject& l : layouts_) l.Update();
}

void CElement::Draw() {
  if (!IsReady()) return;
  for (CLayoutObject& l : layouts_) l.Draw();
}

void CElement::Show(int32_t first, int32_t last) {
  // With 6 layouts, Show(4, 9) touches 4 and 5; first must not be negative.
  for (int32_t i = first; i <= last && i < LayoutCount(); ++i) {
    layouts_[static_cast<size_t>(i)].flags &= ~(er::script::kLayoutPaused | er::script::kLayoutHidden);
  }
}

bool CElement::Finished(int32_t i) const {
  const CLayoutObject& l = layouts_[static_cast<size_t>(i)];
  // Tree() is read only from a ready layout.
  return !l.IsReady() || dmLayoutIsDone(l.Tree()) != 0;
}

}  // namespace gm::clear_demo
