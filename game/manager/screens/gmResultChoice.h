// The choice panels of the act-clear result screen: the continue prompt, the
// online continue vote (countdown, message box, stage selection window), the
// retry menu over the frozen stage and its online form; and the next-stage
// rules the vote's host applies.
#pragma once
#include <cstdint>
#include <memory>

#include "game/manager/screens/gmResultLayoutPanel.h"
#include "game/manager/screens/gmResultServices.h"
#include "ui/dmMsgBox.h"

// Vote panel flag bits beyond the panel's.
inline constexpr uint32_t kGmVoteAbort = 0x20;
inline constexpr uint32_t kGmVoteHeld = 0x40;     // the countdown does not run
inline constexpr uint32_t kGmVoteIdle = 0x80;     // not voting
inline constexpr uint32_t kGmVoteTimeOut = 0x100;
// Retry panels: the stage is staged behind the menu.
inline constexpr uint32_t kGmRetryStaged = 0x20;

inline constexpr uint32_t kGmVoteFrames = 2400;  // 40 seconds
inline constexpr int32_t kGmVoteNone = 36;       // no stage
inline constexpr uint32_t kGmVoteBoxKey = 0xE0001000u;

// One vote value as exchanged: {declined byte, 3 reserved bytes sent as 0,
// signed 32-bit stage, little-endian}.
struct GM_VOTE_VALUE {
  uint8_t declined;
  int32_t stage;
};
void gmResultVoteEncode(const GM_VOTE_VALUE& v, uint8_t out[8]);
// Decodes a value from the peer: false when fewer than 8 bytes are given
// (the value then reads as declined, stage none). Any nonzero declined
// byte counts as 1; a stage outside 0..24 reads as 36 (none).
bool gmResultVoteDecode(const uint8_t* bytes, size_t size, GM_VOTE_VALUE* out);

// The next stage from the guest's pick p and the host's pick o (36: none):
// the other's pick when one is none, else one of the two at random (an even
// split); a choice of none becomes a random stage open in both exchanged
// progress records, none when no stage is open for both. Picks outside 0..24
// count as none.
int32_t gmResultNextStagePick(int32_t peer, int32_t own);
// Opens the stage-name message of stage n (0..24; nothing otherwise) with
// its note (new for the player, a special-stage chance).
void gmResultAnnounceStage(int32_t stage, dmMsgBox* box, bool test);
// The frames the countdown's digit nodes (ids 193 to 197) show for a time
// left: 193 the seconds' tens, 194 their ones, 195 1 below 10 seconds (else
// 0), 196 the hundredths' tens, 197 their ones; every digit plus 10 below 10
// seconds (the warning colour).
void gmResultCountdownDigits(int seconds, int hundredths, int out[5]);
// Opens message 45 (two items), 46, 44 or 51 by index 0..3.
void gmResultOpenNetMessage(int32_t index, dmMsgBox* box);

namespace gm::clear_demo {

// The one-button continue prompt beside the tally.
class CPromptPanel final : public CPanelParts<CChoicePanel> {
 public:
  CPromptPanel();

  void Release() override { Abort(); }
  void Start(const CPanelMedia& media) override;
  void Abort() override;
  void EndWait() override { RequestRelease(); }
  bool Confirmed() const override { return choice_ != 0; }
  bool Settled() const override { return true; }
  bool SessionLost() const override { return false; }

  void StIntro();
  void StWait();
  void StOutro();

 private:
  void OnBuild() override;
  void OnSettled() override;
  bool Aborted();
  uint8_t choice_ = 0;
};

// The online continue vote.
class CVotePanel final : public CPanelParts<CChoicePanel> {
 public:
  CVotePanel();
  ~CVotePanel() override;

  void Release() override { Abort(); }
  void Update() override;
  void Draw() override;
  void Start(const CPanelMedia& media) override;
  void Abort() override;
  void EndWait() override { RequestRelease(); }
  bool Confirmed() const override { return continue_ != 0; }
  bool Settled() const override { return PanelReleased() || (flags_ & kGmVoteIdle) != 0; }
  bool SessionLost() const override { return lost_ != 0; }

  // The net query this panel asks; null: the session's (through the game
  // hooks). Two panels in one process each get their own side.
  void SetQuery(CResultNetQuery* query) { query_ = query; }
  uint32_t Countdown() const { return countdown_; }
  bool PeerQuit() const { return peerQuit_ != 0; }
  dmMsgBox& Box() { return box_; }
  CResultSelWin* SelWin() const { return selWin_.get(); }

  void StIntro();
  void StAwaitStart();
  void StVote();
  void StSelect();
  void StDecline();
  void StExchange();
  void StAnnounce();

 private:
  void OnBuild() override;
  bool ExtraSettled() override;
  void OnSettled() override;
  void OnRelease() override;
  bool ExtraReleased() override;
  CResultNetQuery* Query() const;
  // Abort releases, a lost session ends as lost: true when either happened.
  bool Interrupted();
  // The peer declined or left: continue and peer quit set; a host that has
  // not sent the final value sends the declined one.
  bool PeerDeclined();
  void EndLost();
  void BeginSelect();
  void BeginDecline();
  void PutBack();
  void BeginExchange(int32_t stage);
  void ShowCountdown();

  CResultNetQuery* query_ = nullptr;
  dmMsgBox box_;
  std::unique_ptr<CResultSelWin> selWin_;
  uint32_t countdown_ = 0;
  int32_t picked_ = kGmVoteNone;
  bool hostSent_ = false;
  uint8_t continue_ = 0;
  uint8_t peerQuit_ = 0;
  uint8_t lost_ = 0;
};

// The two character models of the retry staging.
class CRetryCharacters {
 public:
  void Build(const CDemoFileSet* files);
  bool Settled() const;
  bool Released() const;
  void Release();
  void Update();
  void Draw();
  // Placed under the camera's base point, turned a quarter, shown, running.
  void Stage(float x, float y);
  CResultCharacter* Character(int32_t i) const { return chars_[i].get(); }

 private:
  std::unique_ptr<CResultCharacter> chars_[2];
};

// What the two retry panels share: the retry staging (the figures, the
// black clear colour behind the menu) and its release, which in special
// stages hands the special stage back its normal state.
class CRetryStagePanel : public CPanelParts<CRetryChoicePanel> {
 public:
  using CPanelParts::CPanelParts;

  void Release() override { RequestRelease(); }
  void Update() override;
  void Draw() override;
  bool Retry() const override { return choice_ == 1; }
  const CRetryCharacters& Characters() const { return chars_; }

 protected:
  // The figures are built with the panel (after its rows).
  void OnBuild() override { chars_.Build(media_.files); }
  bool ExtraSettled() override { return chars_.Settled(); }
  void OnRelease() override;
  bool ExtraReleased() override { return chars_.Released(); }
  // gmResultRetryStage, and the black clear colour from then on.
  void StageRetry();

  CRetryCharacters chars_;
  uint8_t choice_ = 1;
};

// The offline retry menu: retry yes or no over the frozen stage.
class CRetryPanel final : public CRetryStagePanel {
 public:
  CRetryPanel();

  void Start(const CPanelMedia& media) override;
  bool SessionLost() const override { return false; }

  int32_t Choice() const { return choice_; }

  void StInput();
  void StLeave();
  void StSpecialRetry();

 private:
  void OnBuild() override;
  void OnSettled() override;
  void Decide();
  void Select(int32_t choice);
};

// The online retry panel: the retry staging around a continue vote.
class CNetRetryPanel final : public CRetryStagePanel {
 public:
  CNetRetryPanel();

  void Update() override;
  void Draw() override;
  void Start(const CPanelMedia& media) override;
  bool SessionLost() const override { return lost_ != 0; }

  CVotePanel& Vote() { return vote_; }

  void StVoteBegin();
  void StVoteWait();
  void StLeave();

 private:
  void OnSettled() override;
  void OnRelease() override;
  bool ExtraReleased() override { return CRetryStagePanel::ExtraReleased() && vote_.IsReleased(); }
  bool CheckLost();

  CVotePanel vote_;
  uint8_t lost_ = 0;
};

}  // namespace gm::clear_demo

// Sets the yes and no items' clips of the retry menu's four layouts for a
// choice.
void gmResultRetrySetCursor(er::script::CLayoutObject* layouts, int32_t choice);
// The retry panels' shared staging: the freeze (keep-players), the still
// camera and the players, the characters, the quiet stage; in special
// stages the special stage's result pause only.
void gmResultRetryStage(gm::clear_demo::CRetryCharacters* chars);
