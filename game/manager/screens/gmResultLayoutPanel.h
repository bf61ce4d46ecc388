// The panels of the result screens: a row of layout objects built from a
// static row table over the screen's file set and texture lists, a state
// record, and the panel's life:
//
//   Start -> build (layouts paused and hidden) -> settle: every layout
//   empty or ready -> ready; its own first step once started -> ... ->
//   release chain: layouts (and what the panel adds) released -> idle
//
// Flag bits: 0x1 busy, 0x2 ready, 0x4 started, 0x8 done, 0x10 release
// requested; bits 5 and above belong to the panel. A panel that is not ready
// counts as done, so that a screen never waits on a panel that could not be
// built.
#pragma once
#include <cstdint>
#include <vector>

#include "game/manager/screens/gmDemoFrame.h"
#include "game/manager/screens/gmResultPanel.h"
#include "ui/dmTexHolder.h"

inline constexpr uint32_t kGmPanelBusy = 0x1;
inline constexpr uint32_t kGmPanelReady = 0x2;
inline constexpr uint32_t kGmPanelStarted = 0x4;
inline constexpr uint32_t kGmPanelDone = 0x8;
inline constexpr uint32_t kGmPanelReleaseReq = 0x10;

inline constexpr int32_t kGmPanelTexLists = 4;

// A press on the main pad, or on either pad with `sub`, of any button of the
// mask.
bool gmResultPressed(uint32_t mask, bool sub);
// The buttons that skip a count: decide, cancel and start.
uint32_t gmResultSkipButtons();
// Plays a sound cue of the panels by name.
void gmResultCue(const char* name);

namespace gm::clear_demo {

class CLayoutPanel {
 public:
  using State = void (CLayoutPanel::*)();

  // texLists: how many texture lists the screen's media holds (at most 4).
  explicit CLayoutPanel(int32_t layoutCount, int32_t texLists = kGmPanelTexLists);
  virtual ~CLayoutPanel();

  CLayoutPanel(const CLayoutPanel&) = delete;
  CLayoutPanel& operator=(const CLayoutPanel&) = delete;

  uint32_t PanelFlags() const { return flags_; }
  int32_t PanelFrame() const { return state_.frame; }
  bool InPanelState(State s) const { return state_.Is(s); }
  int32_t PanelLayoutCount() const { return static_cast<int32_t>(layouts_.size()); }
  er::script::CLayoutObject& PanelLayout(int32_t i) { return layouts_[static_cast<size_t>(i)]; }
  const er::script::CLayoutObject& PanelLayout(int32_t i) const { return layouts_[static_cast<size_t>(i)]; }

  // The settle wait and the release chain (public so that tests can name them).
  void StSettle();
  void StReleasing();
  void StDone();

 protected:
  // Build: a panel that is neither ready nor busy clears its flags, runs
  // OnBuild and settles (it waits there for Start once ready).
  void BuildPanel(const CPanelMedia& media);
  // Start: unless started, builds when needed; then it is started.
  void StartPanel(const CPanelMedia& media);
  bool PanelReady() const { return (flags_ & kGmPanelReady) != 0; }
  bool PanelDone() const { return !PanelReady() || (flags_ & kGmPanelDone) != 0; }
  bool PanelReleased() const { return (flags_ & kGmPanelBusy) == 0; }
  // Sets bit 4 unless released.
  void RequestRelease();
  // A release request turns every state of a ready panel into its release
  // chain (for panels that do not answer the request in their own states).
  void TakeReleaseRequest();

  // Builds the rows (the keyboard rows when given and the keyboard is in
  // use): paused and hidden.
  void BuildRows(const GM_DEMO_ROW* rows, const GM_DEMO_ROW* keyboardRows);
  // Counts the frame and runs the state; when ready, UpdateLayouts.
  void StepPanel();
  void DrawPanel();

  void SetState(State s) { state_.Set(s); }
  void BeginReleaseChain() { SetState(&CLayoutPanel::StReleasing); }
  // Sets done and waits for the release request.
  void Finish();

  // Layout helpers: each acts only on a ready layout.
  void Show(int32_t i);  // paused and hidden bits cleared
  void ShowRange(int32_t first, int32_t last);
  void Unpause(int32_t i);
  void Hide(int32_t i);
  void ToClip(int32_t i, int32_t clip);  // an object-track clip
  // Not ready, or played to its clip's end.
  bool LayoutDone(int32_t i) const;
  bool LayoutsDone(int32_t first, int32_t last) const;
  bool LayoutHidden(int32_t i) const;
  // A number on `count` digit layouts from `first` (the ones): the ones
  // digit while its layout shows, each higher digit shown while the rest is
  // not zero (leading zeros hidden), every digit hidden while the ones are.
  void ShowDigits(int32_t first, int32_t count, uint32_t value);

  // The archive data of a file-entry row of the screen, null when missing.
  const void* MediaEntry(int32_t entry) const;
  const er::script::CTexListObject* MediaTexList(int32_t i) const;

  // Panel hooks: build what the panel adds (usually its rows); extra
  // settle and release conditions; the first own step once settled and
  // started; the release of what the panel adds; the layouts' work each
  // frame while ready (default: every layout's Update).
  virtual void OnBuild() {}
  virtual bool ExtraSettled() { return true; }
  virtual void OnSettled() = 0;
  virtual void OnRelease() {}
  virtual bool ExtraReleased() { return true; }
  virtual void UpdateLayouts();

  uint32_t flags_ = 0;
  CPanelMedia media_;
  int32_t texCount_;
  std::vector<er::script::CLayoutObject> layouts_;
  DM_TEX_HOLDER views_[kGmPanelTexLists];
  DM_STATE<CLayoutPanel> state_;
};

// Casts a panel's own state function to the base's state type.
template <class T>
constexpr CLayoutPanel::State PanelState(void (T::*fn)()) {
  return static_cast<CLayoutPanel::State>(fn);
}

// A panel's parts of one of the screen's interfaces answered by its layout
// panel.
template <class Interface>
class CPanelParts : public CLayoutPanel, public Interface {
 public:
  using CLayoutPanel::CLayoutPanel;
  bool IsReady() const override { return PanelReady(); }
  bool IsReleased() const override { return PanelReleased(); }
  void Update() override { StepPanel(); }
  void Draw() override { DrawPanel(); }
  bool IsDone() const override { return PanelDone(); }
};

// A panel the screen runs itself (headings, tallies, the earlier campaign's
// prompt and retry question): released whatever it is doing.
class CElement : public CPanelParts<CPanel> {
 public:
  using CPanelParts::CPanelParts;
  void Release() override { RequestRelease(); }
  void Update() override {
    TakeReleaseRequest();
    StepPanel();
  }
  void Start(const CPanelMedia& media) override { StartPanel(media); }
  void Build(const CPanelMedia& media) { BuildPanel(media); }
  bool IsStarted() const { return (flags_ & kGmPanelStarted) != 0; }
  // Ready or released: nothing left to load.
  bool Settled() const { return PanelReady() || PanelReleased(); }
};

}  // namespace gm::clear_demo
