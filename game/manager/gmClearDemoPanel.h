// The panels of the act-clear result screen: five-part objects, each with
// its own row of layouts built from a static row table over the screen's
// file set and texture lists.
//
//   Start -> build (layouts paused and hidden) -> settle (every layout empty
//   or ready) -> ready -> the panel's own states -> done
//   Release (any time) -> release chain -> released
//
// IsDone is true while the panel is not ready, so a panel that never got its
// layouts does not hold the screen.
#pragma once
#include <cstdint>
#include <vector>

#include "game/manager/gmDemoFrame.h"
#include "game/manager/gmResultPanel.h"
#include "ui/dmProgram.h"
#include "ui/erLayoutObject.h"

namespace gm::clear_demo {

// Panel flag bits; bits 5 to 7 are the panel kind's.
inline constexpr uint32_t kPanelBusy = 0x1;
inline constexpr uint32_t kPanelReady = 0x2;
inline constexpr uint32_t kPanelStarted = 0x4;
inline constexpr uint32_t kPanelDone = 0x8;
inline constexpr uint32_t kPanelRelease = 0x10;

class CElement : public CPanel {
 public:
  using State = void (CElement::*)();

  explicit CElement(int32_t layoutCount);
  ~CElement() override;

  // Unless released: the release chain follows.
  void Release() override;
  bool IsReady() const override { return (flags_ & kPanelReady) != 0; }
  bool IsReleased() const override { return (flags_ & kPanelBusy) == 0; }
  // Counts the frame, runs the state; when ready, the layouts' work.
  void Update() override;
  // When ready: every layout's Draw.
  void Draw() override;
  // Unless ready or busy: the layouts are built from the rows (paused and
  // hidden) and the panel waits for them to settle.
  void Build(const CPanelMedia& media);
  // When not started: builds unless ready or busy; then marks started.
  void Start(const CPanelMedia& media) override;
  // When ready, the done bit; true when not ready.
  bool IsDone() const override { return IsReady() ? (flags_ & kPanelDone) != 0 : true; }

  uint32_t Flags() const { return flags_; }
  int32_t Frame() const { return state_.frame; }
  bool InState(State s) const { return state_.Is(s); }
  int32_t LayoutCount() const { return static_cast<int32_t>(layouts_.size()); }
  er::script::CLayoutObject& Layout(int32_t i) { return layouts_[static_cast<size_t>(i)]; }
  const er::script::CLayoutObject& Layout(int32_t i) const { return layouts_[static_cast<size_t>(i)]; }

  // The shared states.
  void StSettle();
  void StRelease();

 protected:
  // The row table to build from (chosen at each Start).
  virtual const GM_DEMO_ROW* Rows() const = 0;
  // After the layouts are built, before they settle.
  virtual void OnBuilt() {}
  // The panel's first step once settled and started.
  virtual void OnStart() = 0;
  // The layouts' work each frame while ready (default: every Update).
  virtual void UpdateLayouts();

  void SetState(State s) { state_.Set(s); }
  void SetDone() { flags_ |= kPanelDone; }
  // Clears the paused and hidden bits of layouts [first, last].
  void Show(int32_t first, int32_t last);
  // A layout that is not ready, or whose clip has played to its end.
  bool Finished(int32_t i) const;

  uint32_t flags_ = 0;
  CPanelMedia media_{};
  std::vector<er::script::CLayoutObject> layouts_;

 private:
  DM_STATE<CElement> state_;
};

// The two heading panels.
class CTitlePanel final : public CElement {
 public:
  CTitlePanel() : CElement(6) {}
  void StPlay();

 protected:
  const GM_DEMO_ROW* Rows() const override;
  void OnStart() override;
  void UpdateLayouts() override;
};

class CSpecialTitlePanel final : public CElement {
 public:
  CSpecialTitlePanel() : CElement(21) {}
  void StPlay();

 protected:
  const GM_DEMO_ROW* Rows() const override;
  void OnBuilt() override;
  void OnStart() override;
};

// The score tally (play mode 0).
class CTallyPanel final : public CElement {
 public:
  CTallyPanel() : CElement(27) {}

  int32_t TimeBonus() const { return timeBonus_; }
  int32_t RingBonus() const { return ringBonus_; }
  int32_t Score() const { return score_; }
  uint32_t ShownTime() const { return shownTime_; }
  uint32_t ShownRing() const { return shownRing_; }
  uint32_t ShownTotal() const { return shownTotal_; }
  uint32_t Step() const { return step_; }

  void StReveal();
  void StWait();
  void StCount();
  void StLife();
  void StEnd();

 protected:
  const GM_DEMO_ROW* Rows() const override;
  void OnStart() override;

 private:
  // The number display of six digit layouts from `first`.
  void ShowNumber(int32_t first, uint32_t value);
  void ShowAll();
  void EnterLife();

  int32_t timeBonus_ = 0, ringBonus_ = 0, score_ = 0;
  uint32_t shownTime_ = 0, shownRing_ = 0, shownTotal_ = 0, step_ = 0;
};

// The time-attack result (play mode 1).
class CTimeAttackPanel final : public CElement {
 public:
  static constexpr uint32_t kNewRecord = 0x20;

  CTimeAttackPanel() : CElement(4) {}
  int32_t Time() const { return time_; }

  void StClip();
  void StRecord();

 protected:
  const GM_DEMO_ROW* Rows() const override;
  void OnStart() override;
  void UpdateLayouts() override;

 private:
  int32_t time_ = 0;
};

}  // namespace gm::clear_demo
