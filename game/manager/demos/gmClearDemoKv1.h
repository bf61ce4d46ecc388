// The earlier campaign's act-clear result screen (stages 28 to 31): over the
// frozen stage a heading, then the score tally (play mode 0) or the act time
// with its new-record mark (play mode 1); the records of both players; a
// one-button prompt beside the results (play mode 0) or, between fades, the
// question whether to retry the act (play mode 1, or a start in mode 1 after
// a miss). Its end sets gmMainStatus bit 0x10, with 0x2 for a retry.
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultLayoutPanel.h"

// Screen flag bit beyond the frame's: started in mode 1.
inline constexpr uint32_t kGmKv1Mode1 = 0x20;
// Panel bits: the tally and time panels' new record; the prompt's finish
// request; the retry question shown.
inline constexpr uint32_t kGmKv1NewRecord = 0x20;
inline constexpr uint32_t kGmKv1PromptFinish = 0x20;
inline constexpr uint32_t kGmKv1RetryShown = 0x20;

// gmMainStatus bits the screen reads and sets.
inline constexpr uint32_t kGmStKv1NextStage = 0x8000000;
inline constexpr uint32_t kGmStKv1Half = 0x80000;     // bit 19: the second result of an entry
inline constexpr uint32_t kGmStKv1Mark = 0x2000000;   // the entry's flag bit 5

// File-entry rows of the screen's layouts: the common and the language one.
inline constexpr uint32_t kGmKv1Common = 2;
inline constexpr uint32_t kGmKv1Language = 4;

// The stage the records of a stage of this screen are kept under: 59 - stage
// (28 -> 31 ... 31 -> 28).
int32_t gmClearDemoKv1RecordStage(int32_t stage);
// The time bonus of a time (frames, -1 for none) on stage 28 to 31.
int32_t gmClearDemoKv1TimeBonus(int32_t frames, int32_t stage);
// The act time in frames: -1 above 35999; 0 with game flag 0x8 or status
// 0x20000 or 0x40000.
int32_t gmClearDemoKv1StageTime();
// Whether the prompt panel is started: never on stage 28, else in play
// mode 0 without status bit 0x4000.
bool gmClearDemoPromptShown();
// The records: first clear and the exchanged progress; the score (total =
// score + ring bonus + time bonus) and the time in both players' entries of
// the record stage; whether a time beats the main player's.
void gmClearDemoKv1StoreProgress();
void gmClearDemoKv1StoreScore(uint32_t total);
void gmClearDemoKv1StoreTime(int32_t frames);
bool gmClearDemoKv1IsNewTime(int32_t frames);
// The retry question's confirm and cancel masks: the button masks as they
// were on first use, kept for the rest of the run (the reset is for tests).
uint16_t gmClearDemoKv1ConfirmMask();
uint16_t gmClearDemoKv1CancelMask();
void gmClearDemoKv1MasksReset();

namespace gm::clear_demo {

class CKv1TitlePanel final : public CElement {
 public:
  CKv1TitlePanel() : CElement(6, 2) {}
  void StPlay();

 private:
  void OnBuild() override;
  void OnSettled() override;
};

class CKv1TallyPanel final : public CElement {
 public:
  CKv1TallyPanel() : CElement(25, 2) {}
  // The values shown (the bonuses count down into the total).
  int32_t ShownTime() const { return shown_[0]; }
  int32_t ShownRings() const { return shown_[1]; }
  int32_t ShownTotal() const { return shown_[2]; }
  void StReveal();
  void StPause();
  void StCount();
  void StTotal();
  void StLife();

 private:
  void OnBuild() override;
  void OnSettled() override;
  int32_t shown_[3] = {};
  bool revealed_[3] = {};
};

class CKv1TimePanel final : public CElement {
 public:
  CKv1TimePanel() : CElement(9, 2) {}
  int32_t Time() const { return time_; }
  void StReveal();
  void StJingle();

 private:
  void OnBuild() override;
  void OnSettled() override;
  void ShowTime();
  int32_t time_ = 0;
  bool revealed_ = false;
};

class CKv1PromptPanel final : public CElement {
 public:
  CKv1PromptPanel() : CElement(3, 2) {}
  // Slot 0: the release request.
  void Release() override { RequestRelease(); }
  void Update() override;
  // Set by the screen: play out without waiting for the button.
  void FinishWait() { flags_ |= kGmKv1PromptFinish; }
  bool Choice() const { return choice_ != 0; }
  void StIntro();
  void StWait();
  void StOutro();

 private:
  void OnBuild() override;
  void OnSettled() override;
  uint8_t choice_ = 0;
};

class CKv1RetryPanel final : public CElement {
 public:
  CKv1RetryPanel() : CElement(2, 2) {}
  void Draw() override;
  int32_t Selection() const { return selection_; }
  void SetSelection(int32_t s) { selection_ = static_cast<uint8_t>(s); }
  void StInput();
  void StLeave();

 private:
  void OnBuild() override;
  void OnSettled() override;
  void OnRelease() override { flags_ &= ~kGmKv1RetryShown; }
  void ShowSelection();
  uint8_t selection_ = 1;
};

// The screen.
class CClearDemoKv1 final : public CDemoScreen {
 public:
  CClearDemoKv1();

  // Slot 0: when loaded, the states release everything.
  void Release() override;
  // Slot 2: mode 1 also marks the screen (the retry question only).
  void StartMode(int32_t mode) override;
  void Finish();

  CKv1TitlePanel& Title() { return title_; }
  CKv1TallyPanel& Tally() { return tally_; }
  CKv1TimePanel& TimePanel() { return time_; }
  CKv1PromptPanel& Prompt() { return prompt_; }
  CKv1RetryPanel& Retry() { return retry_; }
  CElement* Heading() const { return heading_; }
  CElement* Result() const { return result_; }

  void StChoose();
  void StWaitPanels();
  void StResults();
  void StFadeOut();
  void StMode1Fade();
  void StRetry();
  void StRetryFadeOut();
  void StReleasePanels();

 private:
  void OnBuilt() override;
  void UpdateLayouts() override;
  void DrawExtra() override;
  void OnIdle() override;
  CPanelMedia Media() const { return CPanelMedia{&files_, texLists_}; }
  bool Cancelled() const { return (flags_ & kGmDemoCancel) != 0; }
  template <class F>
  void ForPanels(F f);

  CKv1TitlePanel title_;
  CKv1TallyPanel tally_;
  CKv1TimePanel time_;
  CKv1PromptPanel prompt_;
  CKv1RetryPanel retry_;
  CElement* heading_ = nullptr;
  CElement* result_ = nullptr;
  bool ran_ = false;
};

}  // namespace gm::clear_demo

// The screen, built in static storage on first use and never freed (the
// destroy call makes the next get build it afresh).
gm::clear_demo::CClearDemoKv1* gmClearDemoKv1Screen();
void gmClearDemoKv1Destroy();
// The screen's archive path of file 0 or 1 for the current language.
const char* gmClearDemoKv1Path(int32_t file);
// The screen's act index (the stage when an act earned a special-stage
// entry, else 0xFFFF).
extern uint16_t gmActIndex;
