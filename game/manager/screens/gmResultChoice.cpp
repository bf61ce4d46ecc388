/*
 * Runs the choice panels that follow a stage result: a continue prompt, an online vote on the next
 * stage, and a retry menu with its online form. A panel is a chain of step functions: Start resets
 * the answer and starts the panel, OnSettled enters the first step, and SetState moves on until
 * Finish or BeginReleaseChain ends it. In the online vote both sides pass 8-byte values through
 * the query object; the host settles the final one and both then announce it. The retry panels
 * also freeze the stage and show two figures. Work outside these panels goes through optional game
 * hooks, which are tested before each call.
 */
#include "game/manager/screens/gmResultChoice.h"

#include "framework/kyInput.h"
#include "framework/kyRand.h"
#include "game/manager/effects/gmDeferred.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultFreeze.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/aoPad.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"
#include "ui/dmLayout.h"

using er::script::CLayoutObject;

namespace {

constexpr uint16_t kChoiceButtonY = 0x8000;
constexpr uint16_t kChoiceButtonX = 0x4000;
// Stage numbers run from 0 to 24. The range check and the table of open stages in
// gmResultNextStagePick both rest on this.
constexpr int32_t kLastStage = 24;
constexpr int32_t kIntroUnpauseFrame = 120;
constexpr int32_t kAnnounceFrames = 270;
constexpr float kPutBackTime = 120.0f;

bool inStageRange(int32_t stage) { return stage >= 0 && stage <= kLastStage; }

const GM_DEMO_ROW kPromptRows[] = {{6, 12, 1, 0, nullptr}, {8, 12, 1, 1, nullptr}};
// On the keyboard only the first row differs, 37 for 12. StWait accordingly gives only layout 0 a
// keyboard clip.
const GM_DEMO_ROW kPromptKeyRows[] = {{6, 37, 1, 0, nullptr}, {8, 12, 1, 1, nullptr}};
const GM_DEMO_ROW kVoteRows[] = {{6, 15, 1, 0, nullptr}, {8, 15, 1, 1, nullptr}, {6, 18, 1, 0, nullptr},
                                 {8, 18, 1, 1, nullptr}, {6, 35, 1, 0, nullptr}, {8, 35, 1, 1, nullptr}};
// Only rows 0 and 2 differ from the pad table, so BeginSelect and BeginDecline override just those
// two layouts for the keyboard.
const GM_DEMO_ROW kVoteKeyRows[] = {{6, 40, 1, 0, nullptr}, {8, 15, 1, 1, nullptr}, {6, 43, 1, 0, nullptr},
                                    {8, 18, 1, 1, nullptr}, {6, 35, 1, 0, nullptr}, {8, 35, 1, 1, nullptr}};
const GM_DEMO_ROW kRetryRows[] = {{6, 22, 1, 0, nullptr}, {8, 22, 1, 1, nullptr}, {6, 24, 1, 0, nullptr},
                                  {8, 24, 1, 1, nullptr}};

// File-entry rows of the result screen: the retry figures' two models and
// their texture archive; the selection window's two layouts.
constexpr int32_t kCharModelEntry[2] = {11, 12};
constexpr int32_t kCharTexEntry = 3;
constexpr int32_t kSelWinLayoutEntry = 13;
constexpr int32_t kSelWinLangEntry = 15;

}  // namespace

// --- vote values and the next-stage rules ---------------------------------------

void gmResultVoteEncode(const GM_VOTE_VALUE& v, uint8_t out[8]) {
  // Byte 0 is the refusal, bytes 1 to 3 are zero, and bytes 4 to 7 hold the stage, lowest byte
  // first, whatever the machine's byte order. Stage 10 without refusal gives 0 0 0 0 10 0 0 0.
  out[0] = v.declined;
  out[1] = out[2] = out[3] = 0;
  const uint32_t s = static_cast<uint32_t>(v.stage);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(s >> (8 * i));
}

// The output is preset to a refusal without a stage, so a null or short buffer reads as declined
// even if the caller ignores the result. A stage outside 0..24 becomes kGmVoteNone but still
// returns true.
bool gmResultVoteDecode(const uint8_t* bytes, size_t size, GM_VOTE_VALUE* out) {
  *out = GM_VOTE_VALUE{1, kGmVoteNone};
  if (!bytes || size < 8) return false;
  uint32_t s = 0;
  for (int i = 0; i < 4; ++i) s |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
  const int32_t stage = static_cast<int32_t>(s);
  out->declined = bytes[0] ? 1 : 0;
  out->stage = inStageRange(stage) ? stage : kGmVoteNone;
  return true;
}

// A single valid vote wins, and two valid votes are settled by a random draw. With no vote the
// stage is drawn from those open in both progress slots. The result is kGmVoteNone when there is
// nothing to draw from.
int32_t gmResultNextStagePick(int32_t peer, int32_t own) {
  if (!inStageRange(peer)) peer = kGmVoteNone;
  if (!inStageRange(own)) own = kGmVoteNone;
  int32_t choice;
  if (own == kGmVoteNone) {
    choice = peer;
  } else if (peer == kGmVoteNone) {
    choice = own;
  } else {
    choice = kyRand() > 0x3FFF ? own : peer;
  }
  if (choice != kGmVoteNone) return choice;
  const GM_GAME_HOOKS& h = gmGameHooks();
  if (!h.netProgressIsOpen) return kGmVoteNone;
  int32_t open[kLastStage + 1];
  int32_t count = 0;
  for (int32_t n = 0; n <= kLastStage; ++n) {
    // Stages are packed to the front: with 2, 5 and 9 open, count is 3 and a random value of 7
    // picks index 1, stage 5.
    if (h.netProgressIsOpen(0, n) && h.netProgressIsOpen(1, n)) open[count++] = n;
  }
  // The test on count also keeps the remainder from dividing by zero.
  return count ? open[kyRand() % count] : kGmVoteNone;
}

void gmResultAnnounceStage(int32_t n, dmMsgBox* box, bool test) {
  if (!box || !inStageRange(n)) return;
  const GM_GAME_HOOKS& h = gmGameHooks();
  // With test set, a stage counts as known once it is open; otherwise it has to be cleared.
  const bool known = test ? (h.netProgressIsOpen && h.netProgressIsOpen(0, n))
                          : (h.netProgressIsCleared && h.netProgressIsCleared(0, n));
  // Stage names are consecutive messages: stage 0 is 53 and stage 24 is 77.
  const int32_t name = 53 + n;
  // The special chance comes first because it has a text for known stages (90) and one for unknown
  // stages (91). Without it, only an unknown stage gets a second text.
  if (h.netPeerSpecialChance && h.netPeerSpecialChance(n)) {
    box->OpenKind2(name, known ? 90 : 91, 0, 0, 2);
  } else if (!known) {
    box->OpenKind2(name, 89, 0, 0, 2);
  } else {
    box->OpenKind(name, 0, 0, 2);
  }
}

// Gives five node times: two digits of seconds, a separator and two of hundredths. Below ten
// seconds the digits move up by 10 and the separator to 1, selecting a second set of pictures. So
// 12.05 gives 1 2 0 0 5, and 9.35 gives 10 19 1 13 15.
void gmResultCountdownDigits(int seconds, int hundredths, int out[5]) {
  const bool low = seconds < 10;
  const int add = low ? 10 : 0;
  out[0] = seconds / 10 % 10 + add;
  out[1] = seconds % 10 + add;
  out[2] = low ? 1 : 0;
  out[3] = hundredths / 10 % 10 + add;
  out[4] = hundredths % 10 + add;
}

void gmResultOpenNetMessage(int32_t index, dmMsgBox* box) {
  static constexpr int32_t kKinds[4] = {45, 46, 44, 51};
  if (!box || index < 0 || index > 3) return;
  // Only index 0 is a question, whose answer StDecline reads; StAnnounce opens the other three as
  // notices.
  box->OpenKind(kKinds[index], index == 0 ? 2 : 0, 0, 2);
}

namespace gm::clear_demo {

// --- continue prompt ----------------------------------------------------------------

CPromptPanel::CPromptPanel() : CPanelParts(2) {}

void CPromptPanel::OnBuild() { BuildRows(kPromptRows, kPromptKeyRows); }

void CPromptPanel::Start(const CPanelMedia& media) {
  // A repeated Start on a running panel must not wipe the answer already given.
  if (!(flags_ & kGmPanelStarted)) choice_ = 0;
  StartPanel(media);
}

// Only sets flags; the release itself begins when the current step next calls Aborted().
void CPromptPanel::Abort() {
  if (!PanelReleased()) flags_ |= kGmVoteAbort | kGmPanelReleaseReq;
}

// Starts the release as well as reporting it, so a step that gets true must return without setting
// another state.
bool CPromptPanel::Aborted() {
  if (!(flags_ & kGmVoteAbort)) return false;
  BeginReleaseChain();
  return true;
}

void CPromptPanel::OnSettled() {
  if (Aborted()) return;
  Show(0);
  Show(1);
  SetState(PanelState(&CPromptPanel::StIntro));
}

void CPromptPanel::StIntro() {
  if (Aborted() || !LayoutsDone(0, 1)) return;
  SetState(PanelState(&CPromptPanel::StWait));
}

void CPromptPanel::StWait() {
  if (Aborted()) return;
  // A release request counts as a refusal and still plays the closing clips, unlike an abort,
  // which skips them.
  if (flags_ & kGmPanelReleaseReq) {
    choice_ = 0;
  } else if (gmResultPressed(kChoiceButtonY, true)) {
    choice_ = 1;
  } else {
    return;
  }
  for (int32_t i = 0; i < 2; ++i) ToClip(i, choice_ ? 14 : 13);
  // Must follow the loop, since it replaces the clip the loop gave layout 0.
  if (kyInputIsKeyboard()) ToClip(0, choice_ ? 39 : 38);
  SetState(PanelState(&CPromptPanel::StOutro));
}

void CPromptPanel::StOutro() {
  if (Aborted()) return;
  Unpause(0);
  Unpause(1);
  if (LayoutsDone(0, 1)) BeginReleaseChain();
}

// --- online vote --------------------------------------------------------------------

CVotePanel::CVotePanel() : CPanelParts(6) {}

CVotePanel::~CVotePanel() = default;

void CVotePanel::Start(const CPanelMedia& media) {
  if (!(flags_ & kGmPanelStarted)) continue_ = peerQuit_ = lost_ = 0;
  StartPanel(media);
}

void CVotePanel::Abort() {
  if (!PanelReleased()) flags_ |= kGmVoteAbort | kGmPanelReleaseReq;
}

// A query set on the panel takes precedence over the hook's. The result may be null; Interrupted()
// treats that as a lost session, which is why steps that call it first use the pointer unchecked.
CResultNetQuery* CVotePanel::Query() const {
  if (query_) return query_;
  const GM_GAME_HOOKS& h = gmGameHooks();
  return h.netResultQuery ? h.netResultQuery() : nullptr;
}

void CVotePanel::OnBuild() {
  BuildRows(kVoteRows, kVoteKeyRows);
  box_.Build();
  // Idle silences the countdown cue until OnSettled clears it.
  flags_ |= kGmVoteIdle;
  continue_ = 0;
  countdown_ = 0;
  picked_ = kGmVoteNone;
  hostSent_ = false;
  selWin_.reset();
}

bool CVotePanel::ExtraSettled() {
  if (!box_.IsBuilt()) return false;
  box_.drawKey = static_cast<int32_t>(kGmVoteBoxKey);
  return true;
}

void CVotePanel::OnSettled() {
  if (flags_ & kGmVoteAbort) return BeginReleaseChain();
  // Only the four button layouts start here. Layouts 4 and 5 become visible too but are unpaused
  // by StIntro at frame 120.
  for (int32_t i = 0; i < 4; ++i) Unpause(i);
  for (int32_t i = 0; i < 6; ++i) {
    if (layouts_[i].IsReady()) layouts_[i].flags &= ~er::script::kLayoutHidden;
  }
  // Held stops Update from counting down, so the full time is still left when the intro ends.
  flags_ = (flags_ & ~kGmVoteIdle) | kGmVoteHeld;
  countdown_ = kGmVoteFrames;
  SetState(PanelState(&CVotePanel::StIntro));
}

// A lost session ends without an announcement. The quit flags are cleared here, whereas a refused
// vote raises them in StAnnounce.
void CVotePanel::EndLost() {
  gmNetQuitFlags[0] = gmNetQuitFlags[1] = 0;
  lost_ = 1;
  continue_ = 0;
  BeginReleaseChain();
}

bool CVotePanel::Interrupted() {
  // Abort is tested before the session, so a panel that is told to stop does not report a lost
  // session.
  if (flags_ & kGmVoteAbort) {
    BeginReleaseChain();
    return true;
  }
  CResultNetQuery* q = Query();
  if (!q || q->SessionLost()) {
    EndLost();
    return true;
  }
  return false;
}

void CVotePanel::StIntro() {
  if (Interrupted()) return;
  if (PanelFrame() == kIntroUnpauseFrame) {
    Unpause(4);
    Unpause(5);
  }
  if (!LayoutsDone(0, 5)) return;
  // The countdown starts here, so time spent in StAwaitStart already counts against the vote.
  flags_ &= ~kGmVoteHeld;
  peerQuit_ = 0;
  SetState(PanelState(&CVotePanel::StAwaitStart));
}

void CVotePanel::StAwaitStart() {
  if (Interrupted()) return;
  CResultNetQuery* q = Query();
  if (!q->StartValuesReady()) return;
  // Values of an earlier exchange have to go before StVote begins to look for a refusal.
  q->ResetResultValues();
  SetState(PanelState(&CVotePanel::StVote));
}

void CVotePanel::StVote() {
  if (flags_ & kGmVoteAbort) return BeginReleaseChain();
  // The request is consumed and handled like the decline button, so the player still gets the
  // confirmation question.
  if (flags_ & kGmPanelReleaseReq) {
    flags_ &= ~kGmPanelReleaseReq;
    continue_ = 0;
    return BeginDecline();
  }
  if (Interrupted()) return;
  if (PeerDeclined()) return SetState(PanelState(&CVotePanel::StAnnounce));
  if (gmResultPressed(kChoiceButtonY, true)) {
    continue_ = 1;
    return BeginSelect();
  }
  if (gmResultPressed(kChoiceButtonX, true)) {
    continue_ = 0;
    return BeginDecline();
  }
  // Running out of time skips the question and sends a refusal; the flag makes StAnnounce choose
  // the time-out notice.
  if (countdown_ == 0) {
    flags_ |= kGmVoteTimeOut;
    continue_ = 0;
    BeginExchange(kGmVoteNone);
  }
}

// Records the other side's refusal and, on the host, answers it. Call it only after Interrupted()
// returned false, because the query is not checked here.
bool CVotePanel::PeerDeclined() {
  CResultNetQuery* q = Query();
  if (!q->AnyDeclined()) return false;
  // Set although the vote has failed: StAnnounce tests continue_ before peerQuit_, and a 0 would
  // show this player's own refusal instead of the partner's. StAnnounce puts it back to 0
  // afterwards.
  continue_ = 1;
  peerQuit_ = 1;
  if (q->IsHost() && !hostSent_) {
    // The guest that declined waits for the final value: it gets the
    // declined one and keeps its own answer.
    uint8_t wire[8];
    gmResultVoteEncode({1, kGmVoteNone}, wire);
    q->SetFinalValue(wire);
    hostSent_ = true;
  }
  return true;
}

void CVotePanel::BeginSelect() {
  for (int32_t i = 0; i < 2; ++i) ToClip(i, 17);
  for (int32_t i = 2; i < 4; ++i) {
    ToClip(i, 19);
    // The decline buttons disappear while the selection window is up; PutBack shows them again on
    // a cancel.
    Hide(i);
  }
  if (kyInputIsKeyboard()) {
    ToClip(0, 42);
    ToClip(2, 44);
  }
  const GM_GAME_HOOKS& h = gmGameHooks();
  // Without the hook there is no window, and StSelect goes straight on to the exchange with no
  // stage preferred.
  selWin_.reset(h.selWinNew ? h.selWinNew() : nullptr);
  if (selWin_) {
    const er::script::CTexListObject* t2 = MediaTexList(2);
    const er::script::CTexListObject* t3 = MediaTexList(3);
    GM_SEL_WIN_SETTINGS s{};
    s.slots = 36;
    s.layout = MediaEntry(kSelWinLayoutEntry);
    // A texture list that is not ready is passed as null rather than handing out an unfinished
    // one.
    s.texList = t2 && t2->IsReady() ? t2->TexList() : nullptr;
    s.langLayout = MediaEntry(kSelWinLangEntry);
    s.langTexList = t3 && t3->IsReady() ? t3->TexList() : nullptr;
    s.flag0 = 1;
    s.flag1 = gmPlayMode != 1 ? 1 : 0;
    s.flagWord = 0x10;
    selWin_->Open(s);
  }
  SetState(PanelState(&CVotePanel::StSelect));
}

void CVotePanel::StSelect() {
  if (Interrupted()) return;
  const bool open = selWin_ && !selWin_->IsReleased();
  // While the window is open, a refusal or time-out only asks it to release. The step acts on the
  // outcome once the window is gone, reading peerQuit_ and the time-out flag before the window's
  // own answer.
  if (open) {
    if (PeerDeclined()) {
      selWin_->Release();
    } else if (countdown_ == 0) {
      continue_ = 0;
      flags_ |= kGmVoteTimeOut;
      selWin_->Release();
    }
    return;
  }
  if (peerQuit_) return SetState(PanelState(&CVotePanel::StAnnounce));
  if (flags_ & kGmVoteTimeOut) return BeginExchange(kGmVoteNone);
  if (selWin_ && selWin_->Cancelled()) {
    PutBack();
    return SetState(PanelState(&CVotePanel::StVote));
  }
  // continue_ is still 1 here, so a missing window means agreeing to go on and leaving the stage
  // to the draw.
  BeginExchange(selWin_ ? selWin_->Selected() : kGmVoteNone);
}

void CVotePanel::BeginDecline() {
  for (int32_t i = 0; i < 2; ++i) {
    ToClip(i, 16);
    Hide(i);
  }
  for (int32_t i = 2; i < 4; ++i) ToClip(i, 20);
  if (kyInputIsKeyboard()) {
    ToClip(0, 41);
    ToClip(2, 45);
  }
  gmResultOpenNetMessage(0, &box_);
  SetState(PanelState(&CVotePanel::StDecline));
}

void CVotePanel::StDecline() {
  if (Interrupted()) return;
  // As in StSelect, an outside event only closes the box, and the decision waits until it has
  // closed.
  if (!box_.IsClosed()) {
    if (PeerDeclined()) {
      box_.Close();
    } else if (countdown_ == 0) {
      continue_ = 0;
      flags_ |= kGmVoteTimeOut;
      box_.Close();
    }
    return;
  }
  if (peerQuit_) return SetState(PanelState(&CVotePanel::StAnnounce));
  // Answer 1 takes the refusal back and returns to the vote with the remaining time; the countdown
  // is not restarted.
  if (!(flags_ & kGmVoteTimeOut) && box_.Result() == 1) {
    PutBack();
    return SetState(PanelState(&CVotePanel::StVote));
  }
  continue_ = 0;
  BeginExchange(kGmVoteNone);
}

void CVotePanel::PutBack() {
  for (int32_t i = 0; i < 4; ++i) {
    // Jumping to time 120 in the restored clips skips their beginning. The hidden flag is cleared
    // on all four, since selecting hides layouts 2 and 3 and declining hides 0 and 1.
    ToClip(i, i < 2 ? 15 : 18);
    if (!layouts_[i].IsReady()) continue;
    layouts_[i].SetTime(kPutBackTime);
    layouts_[i].flags &= ~er::script::kLayoutHidden;
  }
}

void CVotePanel::BeginExchange(int32_t stage) {
  // A stage is kept only with a yes and within 0..24, so a refusal never carries one.
  picked_ = continue_ && inStageRange(stage) ? stage : kGmVoteNone;
  SetState(PanelState(&CVotePanel::StExchange));
}

void CVotePanel::StExchange() {
  if (Interrupted()) return;
  CResultNetQuery* q = Query();
  const bool host = q->IsHost();
  uint8_t wire[8];
  // First frame only. A host that refuses needs no guest value and sends the final one at once; a
  // guest sends its answer; a host that goes on waits below.
  if (PanelFrame() == 0) {
    if (host && !continue_) {
      gmResultVoteEncode({1, kGmVoteNone}, wire);
      q->SetFinalValue(wire);
      hostSent_ = true;
    } else if (!host) {
      gmResultVoteEncode({static_cast<uint8_t>(continue_ ? 0 : 1), continue_ ? picked_ : kGmVoteNone}, wire);
      q->SetGuestValue(wire);
    }
  }
  if (host && !hostSent_) {
    if (!q->GuestValuePresent()) return;
    GM_VOTE_VALUE guest;
    // A missing guest buffer is passed with size 0 and decodes as a refusal.
    gmResultVoteDecode(q->GuestValue(), q->GuestValue() ? 8 : 0, &guest);
    if (guest.declined) peerQuit_ = 1;
    // One refusal is enough to decline for both. Otherwise, guest 3 against host 7 gives either of
    // them, and a guest without a preference gives 7.
    const GM_VOTE_VALUE final = !continue_ || guest.declined
                                    ? GM_VOTE_VALUE{1, kGmVoteNone}
                                    : GM_VOTE_VALUE{0, gmResultNextStagePick(guest.stage, picked_)};
    gmResultVoteEncode(final, wire);
    q->SetFinalValue(wire);
    hostSent_ = true;
  }
  // The final value is read once both sides hold it: the host has its own
  // at once, and the guest's copy may still be on its way.
  const uint8_t* fv = q->FinalValue();
  if (!fv || !q->FinalExchangeComplete()) return;
  GM_VOTE_VALUE final;
  gmResultVoteDecode(fv, 8, &final);
  if (q->AnyDeclined() && final.declined) {
    // A guest that wanted to go on learns here that the host refused; the host noted a guest's
    // refusal when it decoded the value.
    if (!host && continue_) peerQuit_ = 1;
  } else {
    // A stage outside 0..24 (none, or not a stage) stores 0.
    gmNextStageWord = static_cast<uint16_t>(inStageRange(final.stage) ? final.stage : 0);
  }
  SetState(PanelState(&CVotePanel::StAnnounce));
}

void CVotePanel::StAnnounce() {
  if (Interrupted()) return;
  if (PanelFrame() == 0) {
    // Tested first because a time-out also sets continue_ to 0 and would otherwise show the notice
    // for a refusal.
    if (flags_ & kGmVoteTimeOut) {
      gmResultOpenNetMessage(2, &box_);
    } else if (!continue_) {
      gmResultOpenNetMessage(1, &box_);
    } else if (peerQuit_) {
      gmResultOpenNetMessage(3, &box_);
      // Cleared after the notice is chosen, so the panel ends as not continuing and the quit flags
      // below are raised.
      continue_ = 0;
    } else {
      gmResultAnnounceStage(gmNextStageWord, &box_, gmPlayMode != 1);
    }
    if (!continue_) gmNetQuitFlags[0] = gmNetQuitFlags[1] = 1;
  }
  // The notice stays up for 270 frames; the step then waits for the box to close before the
  // buttons play out.
  if (PanelFrame() == kAnnounceFrames) {
    box_.Close();
    flags_ |= kGmVoteIdle;
  }
  if (PanelFrame() < kAnnounceFrames || !box_.IsClosed()) return;
  for (int32_t i = 0; i < 4; ++i) Unpause(i);
  if (LayoutsDone(0, 3)) BeginReleaseChain();
}

void CVotePanel::OnRelease() {
  box_.Release();
  if (selWin_) selWin_->Release();
}

bool CVotePanel::ExtraReleased() {
  if (selWin_) {
    // Update() steps the window only while the panel is ready, so it is stepped here too, letting
    // it finish its release.
    selWin_->Update();
    if (!selWin_->IsReleased()) return false;
  }
  return box_.IsReleased();
}

void CVotePanel::Draw() {
  DrawPanel();
  if (selWin_ && PanelReady()) selWin_->Draw();
}

void CVotePanel::Update() {
  // Counted before the step runs, so the current step sees the new value and can act on zero in
  // the same frame.
  if (!(flags_ & kGmVoteHeld) && countdown_ > 0) --countdown_;
  StepPanel();
  // Tested after StepPanel, which may have changed the panel's state.
  if (!PanelReady()) return;
  if (selWin_) selWin_->Update();
  ShowCountdown();
}

void CVotePanel::ShowCountdown() {
  int seconds = 0, hundredths = 0;
  gsFramesToClock(static_cast<int>(countdown_), nullptr, &seconds, &hundredths);
  const CLayoutObject& l = layouts_[4];
  // Without layout 4 there is no pause flag to read, so the held flag decides whether the cue may
  // sound.
  const bool running = l.IsReady() ? (l.flags & er::script::kLayoutPaused) == 0 : !(flags_ & kGmVoteHeld);
  // Sounds on whole seconds from 10 down to 1, not at zero.
  if (running && seconds >= 1 && seconds <= 10 && hundredths == 0 && !(flags_ & kGmVoteIdle)) gmResultCue("Countdown");
  if (!l.IsReady() || !l.Tree()) return;
  int digits[5];
  gmResultCountdownDigits(seconds, hundredths, digits);
  for (uint32_t i = 0; i < 5; ++i) {
    // Nodes 193 to 197 take the five digits in order; a node that is not found is skipped.
    if (DM_LAYOUT_NODE* n = dmLayoutFindNode(l.Tree(), 193 + i)) {
      n->time = static_cast<float>(digits[i]);
      n->flags |= kDmNodeTimeChanged;
    }
  }
  layouts_[4].Evaluate();
}

// --- retry staging ------------------------------------------------------------------

void CRetryCharacters::Build(const CDemoFileSet* files) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  for (int32_t i = 0; i < 2; ++i) {
    // Without the hook the slot stays empty; the other methods pass over empty slots, so the menu
    // works without figures.
    chars_[i].reset(h.characterNew ? h.characterNew() : nullptr);
    if (!chars_[i]) continue;
    chars_[i]->Build(files ? files->Entry(kCharModelEntry[i]) : nullptr,
                     files ? files->Entry(kCharTexEntry) : nullptr);
    if (!chars_[i]->IsReleased()) {
      // Built figures stay hidden and stopped until Stage() places them.
      chars_[i]->SetShown(false);
      chars_[i]->SetRunning(false);
    }
  }
}

bool CRetryCharacters::Settled() const {
  for (const auto& c : chars_) {
    // A released figure counts as settled, so one that could not be built does not hold the panel
    // up.
    if (c && !c->IsReady() && !c->IsReleased()) return false;
  }
  return true;
}

bool CRetryCharacters::Released() const {
  for (const auto& c : chars_) {
    if (c && !c->IsReleased()) return false;
  }
  return true;
}

void CRetryCharacters::Release() {
  for (const auto& c : chars_) {
    if (c) c->Release();
  }
}

void CRetryCharacters::Update() {
  for (const auto& c : chars_) {
    if (c) c->Update();
  }
}

void CRetryCharacters::Draw() {
  for (const auto& c : chars_) {
    if (c && c->IsReady() && c->Shown()) c->Draw();
  }
}

void CRetryCharacters::Stage(float x, float y) {
  for (const auto& c : chars_) {
    if (!c || !c->IsReady()) continue;
    // Both figures go to the same point, 49 below the given height: y = 100 becomes 51.
    c->Place(x, -15.0f + y - 34.0f, 0.0f, 1.0f);
    c->ApplyRotation(0x4000, 0.0f, -1.0f, 0.0f);
    c->SetShown(true);
    c->SetRunning(true);
  }
}

}  // namespace gm::clear_demo

void gmResultRetryStage(gm::clear_demo::CRetryCharacters* chars) {
  const GM_GAME_HOOKS& h = gmGameHooks();
  // The special game is only paused through its hook; the figures stay hidden there.
  if (gmResultInSpecialGame()) {
    if (h.ssCtrlResultPause) h.ssCtrlResultPause();
    return;
  }
  gmResultFreezeStage(false, true);
  float x = 0.0f, y = 0.0f;
  // Without a retry position the figures stay hidden, but the stage is silenced all the same.
  if (gmResultStageRetry(&x, &y) && chars) chars->Stage(x, y);
  gmResultSilenceStage();
}

// Expects four layouts: 0 and 1 form the yes item, 2 and 3 the no item. Choice 1 gives clips 23
// and 24, any other choice 22 and 25.
void gmResultRetrySetCursor(CLayoutObject* layouts, int32_t choice) {
  const int32_t yes = choice == 1 ? 23 : 22;
  const int32_t no = choice == 1 ? 24 : 25;
  for (int32_t i = 0; i < 4; ++i) {
    CLayoutObject& l = layouts[i];
    if (!l.IsReady()) continue;
    l.startTime = 0.0f;
    l.SetClip(i < 2 ? yes : no, true);
  }
}

namespace gm::clear_demo {

// --- retry menu ---------------------------------------------------------------------

void CRetryStagePanel::StageRetry() {
  gmResultRetryStage(&chars_);
  // From here until OnRelease, Draw sets the clear colour to opaque black.
  flags_ |= kGmRetryStaged;
}

void CRetryStagePanel::OnRelease() {
  chars_.Release();
  flags_ &= ~kGmRetryStaged;
  const GM_GAME_HOOKS& h = gmGameHooks();
  // Returns the special game to normal after the pause made when the retry was staged.
  if (gmResultInSpecialGame() && h.ssCtrlNormal) h.ssCtrlNormal();
}

void CRetryStagePanel::Update() {
  StepPanel();
  chars_.Update();
}

void CRetryStagePanel::Draw() {
  if (flags_ & kGmRetryStaged) gmSetClearColor(0xFF000000u);
  chars_.Draw();
  DrawPanel();
}

CRetryPanel::CRetryPanel() : CRetryStagePanel(4) {}

void CRetryPanel::Start(const CPanelMedia& media) {
  // The cursor starts on yes; a repeated Start keeps the current choice.
  if (!(flags_ & kGmPanelStarted)) choice_ = 1;
  StartPanel(media);
}

void CRetryPanel::OnBuild() {
  BuildRows(kRetryRows, nullptr);
  CRetryStagePanel::OnBuild();
}

void CRetryPanel::OnSettled() {
  StageRetry();
  ShowRange(0, 3);
  gmResultRetrySetCursor(layouts_.data(), choice_);
  SetState(PanelState(&CRetryPanel::StInput));
}

void CRetryPanel::Select(int32_t choice) {
  // Pressing towards the item already chosen neither sounds the cue nor restarts its clips.
  if (choice_ != choice) {
    gmResultCue("Cursol");
    choice_ = static_cast<uint8_t>(choice);
    gmResultRetrySetCursor(layouts_.data(), choice_);
  }
}

void CRetryPanel::StInput() {
  if (flags_ & kGmPanelReleaseReq) return BeginReleaseChain();
  if (gmResultPressed(gsButtonDecide, true)) {
    gmResultCue("Ok");
    return Decide();
  }
  if (gmResultPressed(gsButtonCancel, true)) {
    gmResultCue("Cancel");
    // Cancel is the same as choosing no: the cursor moves there first, then the choice is decided.
    choice_ = 0;
    gmResultRetrySetCursor(layouts_.data(), choice_);
    return Decide();
  }
  const uint32_t dir = aoPadMainPressedAny() | aoPadSubPressedAny();
  // Either pad moves the cursor; if both directions arrive together, yes wins.
  if (dir & 0x1) {
    Select(1);
  } else if (dir & 0x2) {
    Select(0);
  }
}

void CRetryPanel::Decide() {
  // No finishes at once. Yes first has to clear the stage: the special game through its own retry,
  // otherwise by sending the players out and waiting in StLeave.
  if (choice_ != 1) {
    ToClip(2, 27);
    ToClip(3, 27);
    return Finish();
  }
  ToClip(0, 26);
  ToClip(1, 26);
  if (gmResultInSpecialGame()) {
    const GM_GAME_HOOKS& h = gmGameHooks();
    if (h.ssCtrlRetry) h.ssCtrlRetry();
    return SetState(PanelState(&CRetryPanel::StSpecialRetry));
  }
  gmResultRetryExit();
  SetState(PanelState(&CRetryPanel::StLeave));
}

void CRetryPanel::StLeave() {
  if (gmResultPlayersGone()) Finish();
}

void CRetryPanel::StSpecialRetry() {
  const GM_GAME_HOOKS& h = gmGameHooks();
  // Without the hook there is nothing to wait for, so the panel finishes at once.
  if (!h.ssCtrlRetryDone || h.ssCtrlRetryDone()) Finish();
}

// --- online retry -------------------------------------------------------------------

CNetRetryPanel::CNetRetryPanel() : CRetryStagePanel(0) {}

void CNetRetryPanel::Start(const CPanelMedia& media) {
  if (!(flags_ & kGmPanelStarted)) {
    choice_ = 1;
    lost_ = 0;
  }
  StartPanel(media);
}

void CNetRetryPanel::OnSettled() {
  StageRetry();
  // The vote is a separate object with its own steps, started only after the stage is frozen and
  // given the same media.
  vote_.Start(media_);
  SetState(PanelState(&CNetRetryPanel::StVoteBegin));
}

// Turns a lost session into a no and starts the release itself, so the calling step must return
// when this is true.
bool CNetRetryPanel::CheckLost() {
  if (!vote_.SessionLost()) return false;
  lost_ = 1;
  choice_ = 0;
  chars_.Release();
  BeginReleaseChain();
  return true;
}

void CNetRetryPanel::StVoteBegin() {
  if (CheckLost()) return;
  if (flags_ & kGmPanelReleaseReq) return BeginReleaseChain();
  // The vote counts as settled while it builds; wait until it shows.
  if (!vote_.Settled()) SetState(PanelState(&CNetRetryPanel::StVoteWait));
}

void CNetRetryPanel::StVoteWait() {
  if (CheckLost()) return;
  if (flags_ & kGmPanelReleaseReq) return BeginReleaseChain();
  if (!vote_.Settled()) return;
  // The vote is stopped before its answer is read, so Confirmed() must remain valid after Abort().
  vote_.Abort();
  choice_ = vote_.Confirmed() ? 1 : 0;
  if (!choice_) return Finish();
  gmResultRetryExit();
  SetState(PanelState(&CNetRetryPanel::StLeave));
}

void CNetRetryPanel::StLeave() {
  // The session is still watched while the players leave; losing it now turns an agreed retry into
  // a no.
  if (CheckLost()) return;
  if (gmResultPlayersGone()) Finish();
}

void CNetRetryPanel::OnRelease() {
  CRetryStagePanel::OnRelease();
  // Also covers a release requested before the vote was settled.
  vote_.Abort();
}

void CNetRetryPanel::Update() {
  CRetryStagePanel::Update();
  vote_.Update();
}

void CNetRetryPanel::Draw() {
  // The panel has no layouts of its own: the vote draws over the figures.
  CRetryStagePanel::Draw();
  vote_.Draw();
}

}  // namespace gm::clear_demo

// The entries are matched by position: prompt, vote, retry, online retry. Each call makes a new
// panel that the caller owns.
GM_RESULT_PANEL_MAKERS gmResultPanelMakers{
    [] { return std::unique_ptr<gm::clear_demo::CChoicePanel>(new gm::clear_demo::CPromptPanel()); },
    [] { return std::unique_ptr<gm::clear_demo::CChoicePanel>(new gm::clear_demo::CVotePanel()); },
    [] { return std::unique_ptr<gm::clear_demo::CRetryChoicePanel>(new gm::clear_demo::CRetryPanel()); },
    [] { return std::unique_ptr<gm::clear_demo::CRetryChoicePanel>(new gm::clear_demo::CNetRetryPanel()); },
};
