// The act-clear result screen of stages below 28: a screen of the demo frame
// that loads six archives, builds up to four panels over the frozen stage
// (a heading, the tally or the time-attack result, the continue prompt or
// the online vote, a retry menu), counts the score, writes the records and
// ends by setting bits of gmMainStatus for the stage flow:
//   0x10 the result screen has ended, 2 restart the act, 0x8000000 go on to
//   the next stage.
//
// States, in order (each a member function; the counter reads 0 on a
// state's first run):
//   load, texture lists (the frame's) -> choose panels -> settle -> capture
//   -> object pause -> snapshot -> still backdrop -> start panels and freeze
//   -> heading -> tally and prompt -> fade -> (notice) -> finish -> release
//   panels -> release media -> release files -> idle
// Mode 1 (a miss in play mode 1, an online game over, the special stage)
// goes from settle to a fade to black and the retry menu; play mode 1 joins
// the retry menu after the tally's fade. A release request turns every
// waiting state into the finish (or the media release before the panels
// exist).
//
// The choice panels come from gmResultPanelMakers (game/manager/
// gmResultPanel.h); without them the screen runs with no prompt and no
// retry menu.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "game/manager/demos/gmClearDemoPanel.h"
#include "game/manager/screens/gmDemoFrame.h"
#include "game/manager/screens/gmResultPanel.h"
#include "ui/dmMsgBox.h"

namespace gm::clear_demo {

// The one-time notice after the last special stage: a message box panel.
class CNetCheckBox final : public CPart5 {
 public:
  using State = void (CNetCheckBox::*)();
  static constexpr uint32_t kBusy = 0x1, kReady = 0x2, kNoWait = 0x4, kShown = 0x8;

  CNetCheckBox() { state_.object = this; }
  ~CNetCheckBox() override;

  // Unless released: ready cleared, the box closes without waiting.
  void Release() override;
  bool IsReady() const override { return (flags_ & kReady) != 0; }
  bool IsReleased() const override { return (flags_ & kBusy) == 0; }
  void Update() override { dmStateDispatch(&state_); }
  // While ready and shown: the clear colour is opaque black.
  void Draw() override;
  // When released, outside online co-op and with a notice due: builds the
  // box, quiets the stage and shows the notices.
  void Start();

  uint32_t Flags() const { return flags_; }
  bool InState(State s) const { return state_.Is(s); }
  dmMsgBox* Box() const { return box_.get(); }

  void StBuild();
  void StShow();
  void StOpen();
  void StWait();
  void StClose();
  void StRelease();

 private:
  uint32_t flags_ = 0;
  std::unique_ptr<dmMsgBox> box_;
  DM_STATE<CNetCheckBox> state_;
};

class CClearDemo final : public CDemoScreen {
 public:
  static constexpr uint32_t kMode1 = 0x20;  // started in mode 1

  CClearDemo();
  ~CClearDemo() override;

  // Slot 0: when loaded, a release request.
  void Release() override;
  // Slot 2: Start, and with mode 1 the mode-1 bit.
  void StartMode(int32_t mode) override;

  CPanel* MainPanel() const { return main_; }
  CPanel* TallyPanel() const { return tally_; }
  CChoicePanel* PromptPanel() const { return prompt_; }
  CRetryChoicePanel* RetryPanel() const { return retry_; }
  CTitlePanel& Title() { return title_; }
  CSpecialTitlePanel& SpecialTitle() { return specialTitle_; }
  CTallyPanel& Tally() { return tallyPanel_; }
  CTimeAttackPanel& TimeAttack() { return timeAttack_; }
  CNetCheckBox& Notice() { return notice_; }
  CPanelMedia Media() { return CPanelMedia{&files_, texLists_}; }

  // The states (public so that tests can name them).
  void StSettle();
  void StCapture();
  void StPause();
  void StSnapshot();
  void StSnapshotWait();
  void StStart();
  void StHeading();
  void StTally();
  void StFade();
  void StFadeWait();
  void StMode1Fade();
  void StRetry();
  void StRetryWait();
  void StRetryFade();
  void StFinish();
  void StReleasePanels();
  void StReleaseMedia();
  void StReleaseFiles();
  void StEnd();
  void StNotice();
  void StNoticeWait();
  void StNoticeFade();

 protected:
  // Choose panels (the first state of the screen once its lists are in).
  void OnBuilt() override;
  void UpdateLayouts() override;
  void DrawLayouts() override;
  // Every way to the end, a release during loading included, ends with
  // gmMainStatus bit 0x10.
  void OnIdle() override;

 private:
  void To(void (CClearDemo::*s)()) { SetState(static_cast<State>(s)); }
  bool ReleaseRequested() const { return (flags_ & kGmDemoCancel) != 0; }
  // The checks of the waiting states: a release request, or a lost session
  // of the prompt (a one-frame fade to black): the finish follows. true when
  // the state was left.
  bool LeaveOn(bool sessionLost);
  bool LeaveOnRequest();
  bool LeaveOnLostRetry();
  void StartPanels();
  void ReleaseShown();

  CPanel* main_ = nullptr;
  CPanel* tally_ = nullptr;
  CChoicePanel* prompt_ = nullptr;
  CRetryChoicePanel* retry_ = nullptr;
  CTitlePanel title_;
  CSpecialTitlePanel specialTitle_;
  CTallyPanel tallyPanel_;
  CTimeAttackPanel timeAttack_;
  std::unique_ptr<CChoicePanel> promptPanel_, votePanel_;
  std::unique_ptr<CRetryChoicePanel> retryPanel_, netRetryPanel_;
  CNetCheckBox notice_;
  bool captureMarked_ = false;
};

}  // namespace gm::clear_demo

// Whether the prompt panel is started on this stage (see the screen).
bool gmClearDemoPanelShown();
// The notice to show: 0 when the notice after the last special stage is due
// (all seven cleared in both exchanged records, its save flag not in both,
// not shown in this run), 2 when none.
int32_t gmResultNoticeDue();
// Marks the notice shown: for this run, in both exchanged records' flag
// copies and as save flag 14 of the main and the sub player.
void gmResultNoticeMark(int32_t index);
// Quiets the stage under the notice: the freeze, the stage clocks stopped,
// the pads stopped, the music faded out over 64 frames, all cues stopped.
// Nothing in special stages.
void gmResultQuietStage();
// The notice's black-frame step counter: -1 while the screen waits for a
// black frame to be drawn; the render thread moves it to 0.
extern std::atomic<int32_t> gmResultNoticeStep;
// Destroys the normal result screen when it exists (its getter builds it
// again).
void gmClearDemoNormalDestroy();
