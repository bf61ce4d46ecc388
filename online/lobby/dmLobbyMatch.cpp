// The lobby's matchmaking after the online menu: a quick match (join the
// first lobby an open search finds, searching again every 60 frames), a
// search with the settings window's conditions and a list of the lobbies
// found, and hosting a lobby. Host and guest then sit in a room, mark
// themselves ready through the ready link, and once the link has swapped
// their progress the lobby shows a notice about the stage for 271 frames
// and starts the game.
//
// Every state first checks the sign-in; "online" means an online mode of 2
// or more. A session object lives from its opening (QuickSession,
// SessionOpen, ListReopen) until it is dropped (ShutdownDone,
// SessionViewsClose, ListRefresh) or the game starts with it.
#include <cstring>

#include "framework/kyPad.h"
#include "frontend/boot/dmTitleSound.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/gmNetProgress.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/aoPad.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "ui/dmMenuCommon.h"

int16_t dmLobbyPlayerMarkers[2] = {0, 0};
// 1 from the moment an open leaves a session object behind until the session is dropped.
int32_t aoMatchingActive = 0;
int32_t aoOnlineSide = 0;

namespace {

constexpr int32_t kQuickRetryFrames = 60;
constexpr int32_t kStartNoticeFrames = 270;  // the room leaves once the counter is above
constexpr int32_t kHostFrameCreating = 15;
constexpr uint32_t kPadRefreshInvite = 0x4000;
constexpr uint32_t kPadDismiss = 0x20;
// An act of 36 or more names no fixed stage; the start values turn it into stage 0.
constexpr int32_t kActRandom = 36;
constexpr int32_t kListNodeBusyMark = 7;
constexpr int kListNodeSelect0 = 9;  // the list window's selection mark
constexpr int kListNodeSelect1 = 10;

bool online() { return aoNetModeGet() >= 2; }
bool matchDecide() { return (aoPadMainPressed() & gsButtonDecide) != 0; }
bool matchCancel() { return (aoPadMainPressed() & gsButtonCancel) != 0; }
bool padPressed(uint32_t mask) { return (aoPadMainPressed() & mask) != 0; }

dmMenuGlyph* arrow1() { return dmMenuArrow1Get(); }
dmMenuGlyph* arrow2() { return dmMenuArrow2Get(); }
void showArrow(dmMenuGlyph* a) {
  // Play0 is skipped for an arrow that is already in, so the states can call this again without
  // restarting its animation.
  if (a && !a->IsIn()) a->Play0();
}
void hideArrow(dmMenuGlyph* a) {
  // An arrow that is still animating counts as well; only one that is out and done is left alone.
  if (a && (a->IsIn() || !a->IsDone())) a->Play1();
}

int32_t cleared(int32_t slot, int32_t stage) { return gmNetProgressIsCleared(slot, stage); }

void showHidden(er::script::CLayoutObject& o) {
  // An object already shown returns here, so a repeated call does not throw its time back to 0.
  if (!o.IsReady() || !(o.flags & er::script::kLayoutHidden)) return;
  o.flags &= ~(er::script::kLayoutHidden | er::script::kLayoutPaused);
  o.SetTime(0.0f);
}

}  // namespace

// What the host's and the guest's ready states differ in: the room, the
// result when the session or the link is gone, and their own states.
struct DM_LOBBY_READY_SIDE {
  bool host;
  // Becomes the result on a loss. Both 2 for the host and 3 for the guest lead to the ONLINE015
  // notice, and neither may be 0, since 0 starts the game.
  int32_t lost;
  DM_STATE<dmLobby>::Fn idle, ready, unready, bothReady, startNotice, close;
  // The host's: where its ready state goes when the session or the link is
  // gone (the mode back to online first when offline). Null: it quits.
  DM_STATE<dmLobby>::Fn partnerLeft;
};

namespace {

// The values are positional and must follow the member order of DM_LOBBY_READY_SIDE; several
// members share one type, so a swapped pair would still compile.
constexpr DM_LOBBY_READY_SIDE kHostSide{true,
                                        2,
                                        &dmLobby::StHostIdle,
                                        &dmLobby::StHostReady,
                                        &dmLobby::StHostUnready,
                                        &dmLobby::StHostBothReady,
                                        &dmLobby::StHostStartNotice,
                                        &dmLobby::StHostClose,
                                        &dmLobby::StHostGuestLeft};
// The null at the end makes ReadyWait quit the room: a host can go on waiting in its own lobby
// when the partner leaves, a guest has to go.
constexpr DM_LOBBY_READY_SIDE kGuestSide{false,
                                         3,
                                         &dmLobby::StRoomIdle,
                                         &dmLobby::StRoomReady,
                                         &dmLobby::StRoomUnready,
                                         &dmLobby::StRoomBothReady,
                                         &dmLobby::StRoomStartNotice,
                                         &dmLobby::StRoomClose,
                                         nullptr};

}  // namespace

AO_LOBBY_SETTINGS dmLobbyQuickSettings() {
  // Value initialisation leaves fields not named below at 0. The reserved word carries the mask
  // from gmNetOpenBothMask, as it does in StSessionOpen and StListReopen.
  AO_LOBBY_SETTINGS s{};
  s.player = 3;
  s.change = 3;
  s.mode = 3;
  s.act = 26;
  s.region = aoSessionRegion();
  s.range = 0;
  s.reserved = static_cast<int32_t>(gmNetOpenBothMask());
  return s;
}

DM_LOBBY_START_VALUES dmLobbyHostStartValues(const AO_LOBBY_SETTINGS& s) {
  // The test on player is the opposite of the guest's below. For the same player value one side
  // gets true and the other false: with player 1 the host gets true and the guest false.
  return {s.act >= kActRandom ? 0 : s.act, s.player == 1, s.mode == 1, s.change == 1};
}

DM_LOBBY_START_VALUES dmLobbyGuestStartValues(const AO_LOBBY_INFO& l) {
  // Built from the lobby record and not from the settings window, because a guest plays by the
  // host's settings.
  return {l.act >= kActRandom ? 0 : l.act, l.player != 1, l.mode == 1, l.change == 1};
}

int32_t dmLobbyStartGame(const DM_LOBBY_START_VALUES& v) {
  GS_STAGE_START start{};
  start.stageNo = v.stage;
  start.actNo = kActRandom;
  start.playMode = v.playMode ? 1 : 0;
  start.playValue = gmPlayMode;
  start.onlineCoop = 1;
  start.onlinePlay = 1;
  const auto pad = static_cast<int16_t>(gsMainPadIndex);
  // One of the two values holds the main pad and the other -1. With pad 0, swap gives -1 and 0, no
  // swap gives 0 and -1.
  start.value1 = v.swap ? int16_t{-1} : pad;
  start.value2 = v.swap ? pad : int16_t{-1};
  gsFillStageStartStatus(start.status);
  gsApplyStageStart(start);
  aoOnlineSide = v.change ? 1 : 0;
  // The callers store this as their result just before they enter StExitFade, so it replaces the 0
  // that meant a good start.
  return v.stage >= kGsStageSpecialFirst && v.stage <= kGsStageSpecialLast ? kDmLobbyResultSpecial
                                                                            : kDmLobbyResultOnline;
}

// --- helpers ---

bool dmLobby::MatchSignedOut() {
  // When this returns true the next state is already set. The caller must return at once, or a
  // later Set would replace StSignedOut.
  if (plOnlineLoggedOn()) return false;
  state.Set(&dmLobby::StSignedOut);
  return true;
}

void dmLobby::LeaveLobby() {
  // This only asks for the leave; its end is polled through aoSessionLeaveDone. Without a session
  // there is nothing to ask.
  if (aoLobbySession* s = aoSessionGet()) s->Leave();
}

void dmLobby::ReleaseAndLeave() {
  // Both ends take time. A state calls this once and then polls ReleasedAndLeft on the following
  // frames before it goes on to delete the session.
  link.Release();
  LeaveLobby();
}

bool dmLobby::ReleasedAndLeft() const { return aoSessionLeaveDone() && link.IsReleased(); }

void dmLobby::DropSession() {
  // Called only after a state has seen ReleasedAndLeft, so neither the link nor the lobby still
  // needs the session object that is deleted here.
  aoSessionDelete();
  aoNetModeSet(kAoModeOnline);
  aoMatchingActive = 0;
}

void dmLobby::OpenSession(const AO_LOBBY_SETTINGS& settings) {
  aoNetModeSet(kAoModeOnline);
  aoSessionOpen(settings);
  // Follows the object and not the call, so an open that leaves no session keeps the flag at 0.
  aoMatchingActive = aoSessionGet() ? 1 : 0;
}

void dmLobby::NoticeThen(const char* name, bool leave, DM_STATE<dmLobby>::Fn next) {
  // The calling state runs this each frame: the notice and the leave are asked on frame 0 only.
  if (state.frame == 0) {
    if (name) ShowNotice(name, false, 1);
    if (leave) LeaveLobby();
  }
  // Frame 0 is left out so that the box asked for just above is not taken for closed before it had
  // a frame to open. A null name shows nothing here, and the wait is then for a box an earlier
  // state asked for.
  if (state.frame > 0 && notice.IsClosed()) state.Set(next);
}

void dmLobby::RoomMarks(dmLobbyRoom& room) {
  // The marks come from the received elements, not from link.own, so even the own mark appears
  // only once the element has come round through the link.
  room.SetMarks(true, true, (link.host.flags & kAoReadyReady) != 0);
  room.SetMarks(false, true, (link.guest.flags & kAoReadyReady) != 0);
}

bool dmLobby::ModeRowFits() const {
  // The mode row can be used when the act in values[2] is cleared in progress slots 0 and 1. For a
  // random act one such stage among 0 to 24 is enough: stage 3 cleared in slot 0 and stage 4 in
  // slot 1 does not count.
  const int32_t act = settingsWin.values[2];
  if (act == kActRandom) {
    for (int32_t s = 0; s <= 24; ++s)
      if (cleared(0, s) && cleared(1, s)) return true;
    return false;
  }
  // The range is tested first, so an act outside 0 to 31 never reaches the progress lookup.
  return act >= 0 && act < 32 && cleared(0, act) && cleared(1, act);
}

bool dmLobby::ChangeSettingsValue(int32_t dir) {
  const int32_t row = settingsWin.cursor.current;
  if (row < 0 || row >= kDmHostWinValues) return false;
  int32_t& v = settingsWin.values[row];
  const int32_t before = v;
  if (row == 0 || row == 1) {
    // A host chooses from 1 and 2, a search from 0 to 2. Host, value 2, right: k is 1, steps to 0,
    // and the value becomes 1. Search, value 0, left: k is 0, steps to 2, and the value becomes 2.
    const int32_t lo = settingsWin.host ? 1 : 0;
    const int32_t n = 3 - lo;
    int32_t k = ((v - lo) % n + n) % n;  // a stored value outside the range folded in
    k = (k + dir + n) % n;
    v = lo + k;
  } else if (row == 3 || row == 4) {
    // A toggle between 0 and 1 in which the direction plays no part; a stored value above 1 counts
    // by its lowest bit.
    v = (v & 1) ^ 1;
  } else if (row == kDmHostWinModeRow) {
    if (settingsWin.disabled[row]) return false;
    // The stored value is first folded to 1 or 2 and then switched to the other. A 3 counts as 1
    // and becomes 2; a 0 counts as 2 and becomes 1.
    int32_t cur = v;
    if (cur > 2) cur = (cur & 1) ? 1 : 2;
    if (cur == 0) cur = 2;
    v = cur == 1 ? 2 : 1;
  } else {
    // The act in row 2 is not stepped here; the stage picker sets it.
    return false;
  }
  // The caller plays the cursor sound only on true, so a press that changes nothing stays silent.
  return v != before;
}

// --- quick match ---

void dmLobby::StQuickOpen() {
  if (MatchSignedOut()) return;
  if (!(flags & kDmLobbyInvite)) ShowNotice("ONLINE001", true);
  listCursor = {0, 2, 0};
  state.Set(&dmLobby::StQuickWaitNotice);
}

void dmLobby::StQuickWaitNotice() {
  if (MatchSignedOut()) return;
  // The session is opened only once the box is up, and the box then stays through all searches
  // until StQuickClose.
  if (!notice.IsShown()) return;
  dmLobbyPlayerMarkers[0] = dmLobbyPlayerMarkers[1] = 1;
  state.Set(&dmLobby::StQuickSession);
}

// Not online and cancel, the same in every waiting state of a quick match.
bool dmLobby::QuickCheck() {
  // A lost session is tested before the cancel, so when both fall on one frame the player still
  // gets the NO_SESSION notice. True means that the state has changed and the caller must return.
  if (!online()) {
    result = 1;
    state.Set(&dmLobby::StLostSession);
    return true;
  }
  return QuickCancel();
}

bool dmLobby::QuickCancel() {
  if (!matchCancel()) return false;
  // Any result but 0 makes StQuickWaitClose shut the match down instead of opening the room.
  result = kDmLobbyResultCancel;
  state.Set(&dmLobby::StQuickClose);
  return true;
}

void dmLobby::StQuickSession() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    aoNetModeSet(kAoModeOnline);
    // An invite names its lobby, so the session is opened on that lobby and the search is left
    // out.
    if (flags & kDmLobbyInvite) {
      aoSessionOpenInvite(invitedLobby);
      aoMatchingActive = aoSessionGet() ? 1 : 0;
    } else {
      OpenSession(dmLobbyQuickSettings());
    }
  }
  if (QuickCheck()) return;
  if (flags & kDmLobbyInvite) {
    state.Set(&dmLobby::StQuickJoin);
  } else if (aoSessionState() == 0) {
    state.Set(&dmLobby::StQuickSearch);
  }
}

void dmLobby::StQuickSearch() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) aoSessionSearch();
  if (QuickCheck()) return;
  if (!aoSessionSearchDone()) return;
  // The search can be done without a usable list, so the state and the count are both tested. A
  // miss goes through StQuickNone and StQuickRetryWait back to a new session.
  if (aoSessionState() == aoLobbySession::kListed && aoSessionFoundCount() > 0) {
    state.Set(&dmLobby::StQuickJoin);
  } else {
    state.Set(&dmLobby::StQuickNone);
  }
}

void dmLobby::StQuickJoin() {
  if (MatchSignedOut()) return;
  // The first lobby found is taken. For an invite nothing is asked here, since StQuickSession has
  // already opened the session on the invited lobby.
  if (state.frame == 0 && !(flags & kDmLobbyInvite)) aoSessionJoinFound(0);
  if (QuickCheck()) return;
  if (!aoSessionJoinDone()) return;
  result = 0;
  // Copied because the guest room, the link setup and the start values all read the lobby from
  // chosen.
  chosen = *aoSessionLobbyInfo();
  state.Set(&dmLobby::StQuickClose);
}

void dmLobby::StQuickNone() {
  if (MatchSignedOut()) return;
  // The old session is left before the wait begins, which is why the wait tests only the cancel
  // and not online().
  if (state.frame == 0) ReleaseAndLeave();
  if (ReleasedAndLeft()) state.Set(&dmLobby::StQuickRetryWait);
}

void dmLobby::StQuickRetryWait() {
  if (MatchSignedOut()) return;
  if (QuickCancel()) return;
  // The sign-in and the cancel are polled through the whole wait, so the player can get out
  // between two searches.
  if (state.frame >= kQuickRetryFrames) {
    // The left session makes way for the next one.
    DropSession();
    state.Set(&dmLobby::StQuickSession);
  }
}

void dmLobby::StQuickClose() {
  if (MatchSignedOut()) return;
  notice.Close();
  state.Set(&dmLobby::StQuickWaitClose);
}

void dmLobby::StQuickWaitClose() {
  if (MatchSignedOut()) return;
  if (!notice.IsClosed()) return;
  // On 0 the session lives on and the guest room uses it; on the other results the shutdown states
  // take it down.
  state.Set(result == 0 ? &dmLobby::StRoomOpen : &dmLobby::StShutdownBegin);
}

void dmLobby::StLostSession() {
  if (MatchSignedOut()) return;
  notice.Close();
  LeaveLobby();
  state.Set(&dmLobby::StLostWaitClose);
}

void dmLobby::StLostWaitClose() {
  if (MatchSignedOut()) return;
  if (notice.IsClosed()) state.Set(&dmLobby::StNoSessionNotice);
}

void dmLobby::StNoSessionNotice() {
  if (MatchSignedOut()) return;
  // No leave is asked here, because StLostSession has already done so.
  NoticeThen("NO_SESSION", false, &dmLobby::StShutdownBegin);
}

void dmLobby::StShutdownBegin() {
  if (MatchSignedOut()) return;
  // Start of the way back to the online menu: link and lobby first, then the room and the notice,
  // then the session object. Each step waits for the one before it.
  ReleaseAndLeave();
  state.Set(&dmLobby::StShutdown);
}

void dmLobby::StShutdown() {
  if (MatchSignedOut()) return;
  if (ReleasedAndLeft()) state.Set(&dmLobby::StShutdownViews);
}

void dmLobby::StShutdownViews() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    guestRoom.Release();
    notice.Close();
  }
  if (guestRoom.IsReleased() && notice.IsClosed()) state.Set(&dmLobby::StShutdownDone);
}

void dmLobby::StShutdownDone() {
  if (MatchSignedOut()) return;
  DropSession();
  // Otherwise the next quick match would take the invite path again and join the old lobby.
  flags &= ~kDmLobbyInvite;
  state.Set(&dmLobby::StOnlineOpen);
}

// --- the settings window ---

void dmLobby::StSettingsOpen() {
  if (MatchSignedOut()) return;
  dmMenuFrameGet()->MoveTo(271, 271);
  // The host flag has to be set before Open. ChangeSettingsValue also reads it, to leave value 0
  // out of the first two rows.
  settingsWin.host = (flags & kDmLobbySearch) == 0;
  const bool lists = texLists.IsReady();
  // Read in pairs: layout asset 22 goes with texture slot 9, 20 with 8 and 18 with 7. The order
  // must stay the same in both arrays.
  const int assets[3] = {22, 20, 18};
  const int slots[3] = {9, 8, 7};
  for (int k = 0; k < 3; ++k) {
    settingsWin.layouts[k] = static_cast<const DM_LAYOUT_FILE*>(files.Asset(assets[k]));
    settingsWin.holders[k] = lists ? texLists.Slot(slots[k]) : nullptr;
  }
  settingsWin.Open();
  state.Set(&dmLobby::StSettingsWaitOpen);
}

void dmLobby::StSettingsWaitOpen() {
  if (MatchSignedOut()) return;
  if (settingsWin.IsIdle() && dmMenuFrameGet()->IsArrived()) state.Set(&dmLobby::StSettingsResume);
}

void dmLobby::StSettingsResume() {
  if (MatchSignedOut()) return;
  if (dmMenuGlyph* a = arrow1()) a->glyphType = 0;
  // A decision on row 2 leaves the arrow up while the stage picker runs, but the start row hides
  // it. So only the start row has to show it again here.
  if (settingsWin.IsReady() && settingsWin.cursor.current == kDmHostWinStartRow) showArrow(arrow1());
  state.Set(&dmLobby::StSettingsInput);
}

void dmLobby::StSettingsInput() {
  if (MatchSignedOut()) return;
  // Worked out anew each frame, because the stage picker may have changed the act since the last
  // one.
  const bool fits = ModeRowFits();
  settingsWin.disabled[kDmHostWinModeRow] = !fits;
  const int32_t row = settingsWin.cursor.current;
  // This local hides the member chosen, which holds the lobby; nothing in this state touches that
  // member.
  bool chosen = false;
  // Decide counts only on the act row and the start row. The row number becomes the result, so the
  // cancel result must differ from both for the branches at the end to work.
  if (matchDecide() && (row == 2 || row == kDmHostWinStartRow)) {
    dmTitleSoundPlay("Ok");
    result = row;
    chosen = true;
  } else if (matchCancel()) {
    dmTitleSoundPlay("Cancel");
    result = kDmLobbyResultCancel;
    chosen = true;
  }
  if (!chosen) {
    bool wrap = false;
    if (const int32_t dir = PadUpDown(wrap); dir != 0) {
      if (settingsWin.MoveCursor(dir, wrap)) dmTitleSoundPlay("Cursol");
      const int32_t now = settingsWin.cursor.current;
      if (now == 2 || now == kDmHostWinStartRow) {
        showArrow(arrow1());
      } else {
        hideArrow(arrow1());
      }
    }
    const uint32_t repeat = aoPadMainRepeat();
    int32_t side = 0;
    if (repeat & gsButtonLeft) side = -1;
    // With left and right in the same frame, right wins.
    if (repeat & gsButtonRight) side = 1;
    if (side != 0 && ChangeSettingsValue(side)) dmTitleSoundPlay("Cursol");
    listCursor.row = static_cast<uint32_t>(settingsWin.cursor.current);
    return;
  }
  if (dmMenuGlyph* a = arrow1()) a->glyphType = 0;
  if (result == 2) {
    state.Set(&dmLobby::StStagePickOpen);
  } else if (result == kDmHostWinStartRow) {
    hideArrow(arrow1());
    state.Set(&dmLobby::StSessionOpen);
  } else {
    settingsWin.Close();
    hideArrow(arrow1());
    state.Set(&dmLobby::StSettingsWaitClose);
  }
}

void dmLobby::StSettingsWaitClose() {
  if (MatchSignedOut()) return;
  if (!settingsWin.IsIdle()) return;
  if (result == 2) {
    state.Set(&dmLobby::StStagePickOpen);
    return;
  }
  // Back to the online menu: the closed window gives its rows back.
  settingsWin.Release();
  state.Set(&dmLobby::StOnlineOpen);
}

void dmLobby::StStagePickOpen() {
  if (MatchSignedOut()) return;
  const bool lists = texLists.IsReady();
  // The picker begins at the act now set. It gets the random request only for a search, and the
  // co-op request while the mode row holds 1.
  stagePicker.initial = settingsWin.values[2];
  stagePicker.layout = static_cast<const DM_LAYOUT_FILE*>(files.Asset(20));
  stagePicker.altLayout = static_cast<const DM_LAYOUT_FILE*>(files.Asset(18));
  stagePicker.texList = lists ? texLists.TexList(8) : nullptr;
  stagePicker.altTexList = lists ? texLists.TexList(7) : nullptr;
  stagePicker.randomRequest = (flags & kDmLobbySearch) ? 1 : 0;
  stagePicker.coopRequest = settingsWin.values[kDmHostWinModeRow] == 1 ? 1 : 0;
  stagePicker.OpenWindow();
  state.Set(&dmLobby::StStagePickWait);
}

void dmLobby::StStagePickWait() {
  if (MatchSignedOut()) return;
  if (!stagePicker.IsClosed()) return;
  // A cancelled pick leaves the old act in place.
  if (!stagePicker.cancelled) settingsWin.values[2] = static_cast<int32_t>(stagePicker.cursor);
  state.Set(&dmLobby::StSettingsResume);
}

void dmLobby::StSessionOpen() {
  if (MatchSignedOut()) return;
  dmLobbyPlayerMarkers[0] = dmLobbyPlayerMarkers[1] = 1;
  // The settings are kept in lastSettings with the open mask added before the session is opened
  // with them.
  const DM_LOBBY_SETTINGS s = settingsWin.GetSettings();
  lastSettings = s.session;
  lastSettings.reserved = static_cast<int32_t>(gmNetOpenBothMask());
  lastPrivate = s.privateFlag;
  OpenSession(lastSettings);
  state.Set(&dmLobby::StSessionBoot);
}

void dmLobby::StSessionBoot() {
  if (MatchSignedOut()) return;
  // Losing the mode and cancelling both end in StMatchEnd, which takes the new session down again;
  // only the cancel plays a sound.
  if (!online()) {
    state.Set(&dmLobby::StMatchEnd);
    return;
  }
  if (matchCancel()) {
    dmTitleSoundPlay("Cancel");
    state.Set(&dmLobby::StMatchEnd);
    return;
  }
  // One boot serves both ways: the search flag decides between the list and the own lobby.
  if (aoSessionState() == 0)
    state.Set((flags & kDmLobbySearch) ? &dmLobby::StListOpen : &dmLobby::StHostOpen);
}

void dmLobby::StMatchEnd() {
  if (MatchSignedOut()) return;
  // The common end for hosting and for a search from the settings window: link and lobby, then the
  // views, then the session, and back to the settings rows.
  ReleaseAndLeave();
  state.Set(&dmLobby::StSessionShutdown);
}

void dmLobby::StSessionShutdown() {
  if (MatchSignedOut()) return;
  if (ReleasedAndLeft()) state.Set(&dmLobby::StSessionViewsClose);
}

void dmLobby::StSessionViewsClose() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    // All three views are released whichever was in use, so that each state may come here without
    // saying what it had opened.
    hostRoom.Release();
    guestRoom.Release();
    listWin.Release();
    notice.Close();
  }
  // The session is dropped only after the last view is gone and the notice is closed.
  if (!hostRoom.IsReleased() || !guestRoom.IsReleased() || !listWin.IsReleased() || !notice.IsClosed()) return;
  DropSession();
  state.Set(&dmLobby::StSettingsResume);
}

// --- the search list ---

bool dmLobby::ListCheck() {
  // A cancel counts only while online; offline the loss is reported even if cancel is pressed.
  // Both ways start closing the window, and true tells the caller to return.
  if (online() && matchCancel()) {
    listWin.StartClosing();
    result = kDmLobbyResultCancel;
    dmTitleSoundPlay("Cancel");
    state.Set(&dmLobby::StMatchEnd);
    return true;
  }
  if (!online()) {
    listWin.StartClosing();
    state.Set(&dmLobby::StListLost);
    return true;
  }
  return false;
}

void dmLobby::StListOpen() {
  if (MatchSignedOut()) return;
  // The search starts before the window is built, so the time the window needs is not lost.
  aoSessionSearch();
  const bool lists = texLists.IsReady();
  // Open builds its objects from these pointers, so they must be set first. The texture holders
  // stay null while the lists are not ready.
  listWin.rowLayout = static_cast<const DM_LAYOUT_FILE*>(files.Asset(16));
  listWin.primary = static_cast<const DM_LAYOUT_FILE*>(files.Asset(20));
  listWin.alternate = static_cast<const DM_LAYOUT_FILE*>(files.Asset(18));
  listWin.rowTex = lists ? texLists.Slot(9) : nullptr;
  listWin.primaryTex = lists ? texLists.Slot(8) : nullptr;
  listWin.alternateTex = lists ? texLists.Slot(7) : nullptr;
  listWin.privateFlag = 0;
  listWin.Open();
  if (listWin.IsReady()) {
    const DM_LOBBY_SETTINGS s = settingsWin.GetSettings();
    lastSettings = s.session;
    lastPrivate = s.privateFlag;
  }
  state.Set(&dmLobby::StListWaitSearch);
}

void dmLobby::StListWaitSearch() {
  if (MatchSignedOut()) return;
  if (listWin.flags & kDmLayerBusy) return;
  // The busy mark comes up only when the search is still running on frame 16, so a quick answer
  // does not make it flash.
  if (state.frame == 16 && listWin.IsReady())
    showHidden(listWin.nodes[kListNodeBusyMark]);
  if (ListCheck()) return;
  if (!aoSessionSearchDone()) return;
  uint32_t count = static_cast<uint32_t>(aoSessionFoundCount());
  if (!online() || !aoSessionGet() || aoSessionState() != aoLobbySession::kListed || count == 0) {
    ShowNotice("ONLINE003");
    // An empty result still goes on to the input state, where the player can refresh or cancel.
    // The count is held at 1 there because the cursor code takes count - 1 without a sign.
    count = 1;
  }
  listCursor = {0, count, 0};
  state.Set(&dmLobby::StListInput);
}

void dmLobby::StListInput() {
  if (MatchSignedOut()) return;
  // The notice asked while the box was still closing opens once polled.
  notice.IsShown();
  if (ListCheck()) return;
  if (state.frame == 0) {
    if (dmMenuGlyph* a = arrow2()) {
      a->glyphType = 2;
      showArrow(a);
    }
    if (listWin.IsReady())
      for (int node : {kListNodeSelect0, kListNodeSelect1}) showHidden(listWin.nodes[node]);
  }
  const int32_t n = aoSessionFoundCount();
  if (matchDecide() && n > 0) {
    const int32_t at = static_cast<int32_t>(listCursor.row);
    // The row is checked against the present count and state. If there is no record for it, a
    // zeroed one named ERROR stands in until StListJoin reads the joined lobby.
    const AO_LOBBY_INFO* found = aoSessionState() == aoLobbySession::kListed && at < n ? aoSessionFound(at) : nullptr;
    if (found) {
      chosen = *found;
    } else {
      chosen = AO_LOBBY_INFO{};
      // The record was just zeroed and one byte is held back, so the name stays terminated.
      std::strncpy(chosen.name, "ERROR", sizeof(chosen.name) - 1);
    }
    aoSessionJoinFound(at);
    listWin.StartClosing();
    ShowNotice("ONLINE006", true);
    hideArrow(arrow2());
    dmTitleSoundPlay("Ok");
    state.Set(&dmLobby::StListJoin);
    return;
  }
  if (padPressed(kPadRefreshInvite)) {
    listWin.StartClosing();
    dmTitleSoundPlay("Ok");
    state.Set(&dmLobby::StListRefresh);
    return;
  }
  if (n > 0) {
    listCursor.count = static_cast<uint32_t>(n);
    // The list may have become shorter: with the cursor on row 7 and five lobbies left, it moves
    // to row 4.
    if (listCursor.row > static_cast<uint32_t>(n - 1)) listCursor.row = static_cast<uint32_t>(n - 1);
  } else {
    listCursor = {0, 1, 0};
  }
  const uint32_t last = listCursor.count - 1;
  // The first row of the eight on view. Arrows need more lobbies than this page holds: of 12, row
  // 3 has page start 0 and 12 left, so they show, while row 9 has page start 8 and 4 left, so they
  // do not.
  const uint32_t pageFirst = listCursor.row - listCursor.row % kDmListRows;
  if (listCursor.count - pageFirst >= 9) {
    listWin.SetArrows(listCursor.row != 0, listCursor.row != last);
  } else {
    listWin.SetArrows(false, false);
  }
  // A held key repeats but stops at either end; only a fresh press wraps around. With a single row
  // the wrap lands on the same row and plays no sound.
  const uint32_t repeat = aoPadMainRepeat();
  const uint32_t fresh = aoPadMainPressedAny();
  bool moved = false;
  if (repeat & gsButtonUp) {
    if (listCursor.row != 0) {
      --listCursor.row;
      moved = true;
    } else if (fresh & gsButtonUp) {
      listCursor.row = last;
      moved = last != 0;
    }
  } else if (repeat & gsButtonDown) {
    if (listCursor.row != last) {
      ++listCursor.row;
      moved = true;
    } else if (fresh & gsButtonDown) {
      listCursor.row = 0;
      moved = last != 0;
    }
  }
  if (moved) dmTitleSoundPlay("Cursol");
  if (listWin.IsReady()) {
    // The page is rewritten each frame from the session's list. With the cursor on row 10 of 12,
    // lobbies 8 to 11 fill rows 0 to 3, the rest stay empty and row 2 is selected.
    listWin.ClearRows();
    const int32_t first = static_cast<int32_t>(listCursor.row - listCursor.row % kDmListRows);
    for (int32_t k = 0; k < kDmListRows && first + k < n; ++k)
      if (const AO_LOBBY_INFO* info = aoSessionFound(first + k)) listWin.SetRow(k, *info);
    listWin.selected = static_cast<int32_t>(listCursor.row % kDmListRows);
  }
}

void dmLobby::StListJoin() {
  if (MatchSignedOut()) return;
  // The window must be gone first, because the guest room opens next. Only then are the loss and
  // the end of the join looked at.
  if (!listWin.IsReleased()) return;
  if (!online()) {
    notice.Close();
    state.Set(&dmLobby::StListNoSession);
    return;
  }
  if (!aoSessionJoinDone()) return;
  // Replaces the copy from the list by what the session holds for the joined lobby.
  chosen = *aoSessionLobbyInfo();
  notice.Close();
  state.Set(&dmLobby::StRoomOpen);
}

void dmLobby::StListRefresh() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    // A refresh does not search again on the same session: it is left and dropped, and
    // StListReopen opens a new one from the settings window.
    ReleaseAndLeave();
    if (listWin.IsReady()) {
      listWin.ClearRows();
      showHidden(listWin.nodes[kListNodeBusyMark]);
    }
    hideArrow(arrow2());
  }
  if (!ReleasedAndLeft()) return;
  DropSession();
  state.Set(&dmLobby::StListReopen);
}

void dmLobby::StListReopen() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    // Read from the window again, so the mask has to be put in again as well.
    AO_LOBBY_SETTINGS s = settingsWin.GetSettings().session;
    s.reserved = static_cast<int32_t>(gmNetOpenBothMask());
    OpenSession(s);
  }
  if (aoSessionState() == 0) {
    aoSessionSearch();
    state.Set(&dmLobby::StListWaitSearch);
  }
}

void dmLobby::StListNoSession() {
  if (MatchSignedOut()) return;
  // StMatchEnd asks for the leave, so none is asked here.
  NoticeThen("NO_SESSION", false, &dmLobby::StMatchEnd);
}

void dmLobby::StListLost() {
  if (MatchSignedOut()) return;
  NoticeThen("ONLINE015", true, &dmLobby::StMatchEnd);
}

// --- the ready states of both rooms ---

dmLobbyRoom& dmLobby::SideRoom(const DM_LOBBY_READY_SIDE& side) {
  if (side.host) return hostRoom;
  return guestRoom;
}

void dmLobby::QuitRoom(const DM_LOBBY_READY_SIDE& side) {
  // The result has to be set before the close state runs, since that state reads it to decide on
  // the room and the notice.
  result = side.lost;
  state.Set(side.close);
}

// The own mark is set: wait for the other's, or take it back on cancel.
void dmLobby::ReadyWait(const DM_LOBBY_READY_SIDE& side) {
  RoomMarks(SideRoom(side));
  if (!online() || link.IsReleased()) {
    if (!side.partnerLeft) return QuitRoom(side);
    // StHostGuestLeft tests online() itself and would end the match, so the mode is put back
    // before going there.
    if (!online()) aoNetModeSet(kAoModeOnline);
    state.Set(side.partnerLeft);
  } else if (link.BothReady()) {
    state.Set(side.bothReady);
  } else if (matchCancel()) {
    // Only the own element is changed. It has to come back through the link before UnreadyWait
    // lets the side go idle.
    link.own.flags &= ~kAoReadyReady;
    state.Set(side.unready);
  }
}

// The own mark was taken back: idle once the received record drops it.
void dmLobby::UnreadyWait(const DM_LOBBY_READY_SIDE& side) {
  RoomMarks(SideRoom(side));
  if (!online() || link.IsReleased()) {
    QuitRoom(side);
  } else if (link.BothReady()) {
    state.Set(side.bothReady);
  } else if (!link.OwnReady()) {
    dmTitleSoundPlay("Cancel");
    state.Set(side.idle);
  }
}

// Both marked: the start notice once the link has swapped the progress.
void dmLobby::BothReadyWait(const DM_LOBBY_READY_SIDE& side) {
  // A released link is not read for the marks, so the room keeps showing the last ones.
  if (!link.IsReleased()) RoomMarks(SideRoom(side));
  if (!online() || (link.flags & kDmLinkFailed)) {
    QuitRoom(side);
  } else if (link.flags & kDmLinkDone) {
    state.Set(side.startNotice);
  } else if (link.IsReleased()) {
    QuitRoom(side);
  } else if (!link.BothReady()) {
    // One mark has gone. The own bit tells whose it was: still set means waiting for the other
    // side, clear means back to idle.
    state.Set((link.own.flags & kAoReadyReady) ? side.ready : side.idle);
  }
}

void dmLobby::StartNotice() {
  const int32_t a = chosen.act;
  // Mode 0 asks whether the stage is open in slot 0; the other modes want it cleared there, with
  // the range tested before the lookup.
  const bool open = chosen.mode == 0 ? gmNetProgressIsOpen(0, a) != 0 : (a >= 0 && a < 32 && cleared(0, a));
  // A selectable stage gets one of two notices. One that is not selectable gets GUEST01 if it is
  // not open, and none at all if it is.
  if (gmNetStageSelectable(a)) {
    ShowNotice(open ? "GUEST02" : "GUEST03");
  } else if (!open) {
    ShowNotice("GUEST01");
  }
}

void dmLobby::StartNoticeWait(const DM_LOBBY_READY_SIDE& side) {
  if (state.frame == 0) StartNotice();
  if (!online()) {
    notice.Close();
    QuitRoom(side);
  } else if (state.frame > kStartNoticeFrames) {
    notice.Close();
    result = 0;
    state.Set(side.close);
  }
}

// --- hosting ---

bool dmLobby::HostCheck() {
  // Used while no guest is in. True means that the state has changed, so the caller tidies its
  // mark or prompt and returns.
  if (!online()) {
    result = 2;
    state.Set(&dmLobby::StHostClose);
    return true;
  }
  if (matchCancel()) {
    HostCancel();
    return true;
  }
  return false;
}

void dmLobby::HostCancel() {
  hostRoom.Close();
  dmTitleSoundPlay("Cancel");
  result = kDmLobbyResultCancel;
  state.Set(&dmLobby::StHostClose);
}

// A lobby of two: the guest is in; the link starts as host.
bool dmLobby::HostCountStep(int32_t count) {
  // Other counts change nothing and leave the choice to the caller. The link's mode-0 flag comes
  // from the lobby record, which is also where the guest takes it from.
  if (count != 2) return false;
  chosen = *aoSessionLobbyInfo();
  link.Setup(true, chosen.mode == 0);
  state.Set(&dmLobby::StHostGuest);
  return true;
}

void dmLobby::HostArrangement() {
  const int32_t row0 = settingsWin.values[0];
  // Only 1 and 2 set a side; any other stored value leaves the arrangement as it is.
  if (row0 == 1 || row0 == 2) hostRoom.SetArrangement(row0 == 1);
}

void dmLobby::ShowHostPanel() {
  HostArrangement();
  const char* persona = plOnlineGetPersonaName();
  // Seventeen zero bytes with at most 16 copied keep the name terminated. Without a persona name
  // it stays empty.
  char name[17] = {};
  if (persona) std::strncpy(name, persona, 16);
  DM_ROOM_PANEL& own = hostRoom.panels[0];
  // StHostAlone comes back here each time a guest leaves, and the panel is set again only if it is
  // not valid or the name differs.
  if (std::strncmp(own.plate.Name(), name, 16) != 0 || !own.valid)
    hostRoom.SetPanel(true, name, aoSessionRegion(), gsMainPadIndex);
  hostRoom.SetMarks(true, true, false);
  hostRoom.SetMarks(false, false, false);
}

void dmLobby::StHostOpen() {
  if (MatchSignedOut()) return;
  // The lobby is created while the room is being built; StHostCreate waits for both.
  aoSessionCreateLobby(settingsWin.values[kDmHostWinPrivateRow] == 1 ? 1 : 0);
  hostRoom.SetHolders(&files, &texLists);
  hostRoom.Open();
  hostRoom.SetSettings(settingsWin.GetSettings());
  state.Set(&dmLobby::StHostCreate);
}

void dmLobby::StHostCreate() {
  if (MatchSignedOut()) return;
  if (hostRoom.IsBusy()) return;
  if (!online()) {
    // Result 1 gives ONLINE016 in StHostLeave, where a later loss with result 2 gives ONLINE015.
    result = 1;
    state.Set(&dmLobby::StHostClose);
    return;
  }
  if (matchCancel()) {
    hostRoom.Close();
    hostRoom.frames[kHostFrameCreating].flags |= er::script::kLayoutHidden;
    ShowNotice("CANCEL", true);
    dmTitleSoundPlay("Cancel");
    // The creation is still running, so the close has to wait in StHostCancelCreate until it ends.
    state.Set(&dmLobby::StHostCancelCreate);
    return;
  }
  if (!aoSessionCreateDone()) return;
  hostRoom.frames[kHostFrameCreating].flags |= er::script::kLayoutHidden;
  const int32_t count = aoSessionLobbyCount();
  // A guest may already be in when the creation is reported done, so count 2 goes straight to the
  // link. Count 0 waits in StHostEmpty.
  if (count == 0) {
    state.Set(&dmLobby::StHostEmpty);
  } else if (!HostCountStep(count)) {
    state.Set(&dmLobby::StHostAlone);
  }
}

void dmLobby::StHostEmpty() {
  if (MatchSignedOut()) return;
  er::script::CLayoutObject& mark = hostRoom.frames[kHostFrameCreating];
  if (state.frame == 0) {
    hostRoom.SetMarks(true, false, false);
    hostRoom.SetMarks(false, false, false);
    showHidden(mark);
  }
  // Hides the mark again; each way out of this state has to call it.
  const auto leave = [&] { mark.flags |= er::script::kLayoutHidden; };
  if (HostCheck()) return leave();
  if (!aoSessionInLobby()) return;
  const int32_t count = aoSessionLobbyCount();
  if (count == 1) {
    leave();
    state.Set(&dmLobby::StHostAlone);
  } else if (HostCountStep(count)) {
    leave();
  }
}

void dmLobby::StHostAlone() {
  if (MatchSignedOut()) return;
  dmMenuGlyph* prompt = dmMenuPromptGet();
  if (state.frame == 0) {
    ShowHostPanel();
    if (prompt) prompt->Play0();
  }
  const auto leave = [&] {
    if (prompt) prompt->Play1();
  };
  // The prompt is played out on each way out below, but opening the invite dialog keeps the state
  // and the prompt.
  if (HostCheck()) return leave();
  const int32_t count = aoSessionLobbyCount();
  if (count == 0) {
    leave();
    state.Set(&dmLobby::StHostEmpty);
  } else if (HostCountStep(count)) {
    leave();
  } else if (count == 1 && padPressed(kPadRefreshInvite)) {
    if (const aoLobbySession* s = aoSessionGet()) plOnlineActivateInviteDialog(s->Lobby());
  }
}

void dmLobby::StHostGuest() {
  if (MatchSignedOut()) return;
  if (!online()) {
    result = 2;
    state.Set(&dmLobby::StHostClose);
    return;
  }
  // A link that ends before it is ready costs the host only this guest; the lobby itself stays
  // open.
  if (link.IsReleased()) {
    state.Set(&dmLobby::StHostGuestLeft);
    return;
  }
  if (matchCancel()) {
    hostRoom.Close();
    ShowNotice("CANCEL", true);
    dmTitleSoundPlay("Cancel");
    state.Set(&dmLobby::StHostCancelGuest);
    return;
  }
  // The guest's name is filled in only for a ready link, so the panel has to wait for that.
  if (!link.IsReady()) return;
  HostArrangement();
  char name[17];
  link.MemberName(name, false);
  // Region 3 is used until an element with the guest bit has been received.
  const int32_t region = (link.guest.flags & kAoReadyGuest) ? link.guest.region : 3;
  hostRoom.SetPanel(false, name, region, gsSubPadIndex);
  hostRoom.SetMarks(false, true, false);
  state.Set(&dmLobby::StHostIdle);
}

void dmLobby::StHostIdle() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    showArrow(arrow1());
    if (dmMenuGlyph* m = dmMenuMarkGet()) {
      m->glyphType = -1;
      m->Play0();
    }
  }
  RoomMarks(hostRoom);
  const bool failed = (link.flags & kDmLinkFailed) != 0;
  // Cancel is read before the link's end, so it works even when the link has failed or was
  // released on the same frame.
  if (online() && matchCancel()) {
    hideArrow(arrow1());
    return HostCancel();
  }
  // A released link means that only the guest has gone. A failed link or a lost mode falls through
  // to result 2 and closes the room.
  if (online() && !failed) {
    if (link.IsReleased()) {
      state.Set(&dmLobby::StHostGuestLeft);
    } else if (matchDecide()) {
      dmTitleSoundPlay("Ok");
      link.own.flags |= kAoReadyReady;
      state.Set(&dmLobby::StHostReady);
    } else if (padPressed(kPadDismiss)) {
      dmTitleSoundPlay("Ok");
      state.Set(&dmLobby::StHostDismiss);
    }
    return;
  }
  result = 2;
  state.Set(&dmLobby::StHostClose);
}

void dmLobby::StHostDismiss() {
  if (MatchSignedOut()) return;
  // The cancel bit goes out in the own element, only from a ready link and only while the host is
  // not marked ready. The state then waits for the link to be released.
  if (state.frame == 0 && link.IsReady() && !(link.own.flags & kAoReadyReady)) link.own.flags |= kAoReadyCancel;
  if (online()) {
    if (link.IsReleased()) state.Set(&dmLobby::StHostGuestLeft);
  } else {
    aoNetModeSet(kAoModeOnline);
    state.Set(&dmLobby::StHostGuestLeft);
  }
}

void dmLobby::StHostReady() {
  if (!MatchSignedOut()) ReadyWait(kHostSide);
}

void dmLobby::StHostUnready() {
  if (!MatchSignedOut()) UnreadyWait(kHostSide);
}

void dmLobby::StHostBothReady() {
  if (!MatchSignedOut()) BothReadyWait(kHostSide);
}

void dmLobby::StHostStartNotice() {
  if (!MatchSignedOut()) StartNoticeWait(kHostSide);
}

void dmLobby::StHostCancelCreate() {
  if (MatchSignedOut()) return;
  // Offline ends the wait too, since the creation may then never be reported done.
  if (!online() || aoSessionCreateDone()) {
    result = kDmLobbyResultCancel;
    state.Set(&dmLobby::StHostClose);
  }
}

void dmLobby::StHostCancelGuest() {
  if (MatchSignedOut()) return;
  // The link is left to settle, as ready or released, before StHostClose releases it; going
  // offline also ends the wait.
  if (!online() || link.IsReleased() || link.IsReady()) {
    result = kDmLobbyResultCancel;
    state.Set(&dmLobby::StHostClose);
  }
}

void dmLobby::StHostGuestLeft() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) hostRoom.SetMarks(false, false, false);
  if (!online()) {
    state.Set(&dmLobby::StMatchEnd);
    return;
  }
  // Back in the lobby the host waits alone for the next guest. State 11 closes the room; in other
  // states this waits on.
  const int32_t s = aoSessionState();
  if (s == aoLobbySession::kInLobby) {
    state.Set(&dmLobby::StHostAlone);
  } else if (s == 11) {
    result = 2;
    state.Set(&dmLobby::StHostClose);
  }
}

void dmLobby::StHostClose() {
  if (MatchSignedOut()) return;
  if (result == kDmLobbyResultCancel) ShowNotice("CANCEL", true);
  // With result 0 the room stays on screen behind the start of the game, which is why
  // StHostWaitClose does not wait for it then.
  if (result != 0) hostRoom.Release();
  link.Release();
  state.Set(&dmLobby::StHostWaitClose);
}

void dmLobby::StHostWaitClose() {
  if (MatchSignedOut()) return;
  if (result != 0 && !hostRoom.IsReleased()) return;
  if (link.IsReleased()) state.Set(&dmLobby::StHostDecide);
}

void dmLobby::StHostDecide() {
  if (MatchSignedOut()) return;
  if (result == 0) {
    // The host starts from its settings window, the guest from the lobby record it joined.
    result = dmLobbyStartGame(dmLobbyHostStartValues(settingsWin.GetSettings().session));
    state.Set(&dmLobby::StExitFade);
  } else if (result == 1 || result == 2) {
    hostRoom.Release();
    state.Set(&dmLobby::StHostLeave);
  } else {
    // What is left is the cancel: its notice is already up, and StSessionViewsClose closes it.
    state.Set(&dmLobby::StMatchEnd);
  }
}

void dmLobby::StHostLeave() {
  if (MatchSignedOut()) return;
  NoticeThen(result == 1 ? "ONLINE016" : "ONLINE015", true, &dmLobby::StMatchEnd);
}

// --- the guest room ---

DM_STATE<dmLobby>::Fn dmLobby::RoomExit() const {
  // A guest from the list goes back to the settings window; one from a quick match or an invite
  // goes back to the online menu.
  return (flags & kDmLobbySearch) ? &dmLobby::StMatchEnd : &dmLobby::StShutdownBegin;
}

void dmLobby::StRoomOpen() {
  if (MatchSignedOut()) return;
  guestRoom.SetHolders(&files, &texLists);
  guestRoom.Open();
  guestRoom.ShowLobby(chosen, !(flags & (kDmLobbySearch | kDmLobbyInvite)));
  // The flags must agree with the host's Setup, which uses true for its side and the same mode
  // test.
  link.Setup(false, chosen.mode == 0);
  guestRoom.SetArrangement(chosen.player == 0);
  listCursor = {0, 4, 0};
  state.Set(&dmLobby::StRoomWaitLink);
}

void dmLobby::StRoomWaitLink() {
  if (MatchSignedOut()) return;
  if ((link.flags & kDmLinkFailed) || link.IsReleased()) {
    result = 1;
    state.Set(&dmLobby::StRoomClose);
    return;
  }
  // Both are needed: the panels must be built, and MemberName gives only zero bytes before the
  // link is ready.
  if (!guestRoom.IsBusy() && link.IsReady()) state.Set(&dmLobby::StRoomNames);
}

void dmLobby::StRoomNames() {
  if (MatchSignedOut()) return;
  for (int p = 0; p < 2; ++p) {
    const bool first = p == 0;
    char name[17];
    link.MemberName(name, first);
    const AO_LOBBY_READY& rec = first ? link.host : link.guest;
    const int32_t region = link.IsReady() ? rec.region : 3;
    guestRoom.SetPanel(first, name, region, gsMainPadIndex);
    guestRoom.SetMarks(first, true, false);
  }
  state.Set(&dmLobby::StRoomIdle);
}

void dmLobby::StRoomIdle() {
  if (MatchSignedOut()) return;
  if (state.frame == 0) {
    if (dmMenuGlyph* a = arrow1()) a->glyphType = 2;
    showArrow(arrow1());
  }
  RoomMarks(guestRoom);
  if (!online()) {
    hideArrow(arrow1());
    result = 1;
    state.Set(&dmLobby::StRoomClose);
  } else if (link.IsReleased()) {
    hideArrow(arrow1());
    // Tells a dismissal by the host from a plain loss. The later states treat both alike, as
    // results 1 to 3.
    result = (link.flags & kDmLinkPeerCancel) ? 2 : 1;
    state.Set(&dmLobby::StRoomClose);
  } else if (matchCancel()) {
    hideArrow(arrow1());
    dmTitleSoundPlay("Cancel");
    result = kDmLobbyResultCancel;
    state.Set(&dmLobby::StRoomClose);
  } else if (matchDecide()) {
    hideArrow(arrow1());
    dmTitleSoundPlay("Ok");
    // Only the bit is set here; StRoomReady waits until both elements come back with it.
    link.own.flags |= kAoReadyReady;
    state.Set(&dmLobby::StRoomReady);
  }
}

void dmLobby::StRoomReady() {
  if (!MatchSignedOut()) ReadyWait(kGuestSide);
}

void dmLobby::StRoomUnready() {
  if (!MatchSignedOut()) UnreadyWait(kGuestSide);
}

void dmLobby::StRoomBothReady() {
  if (!MatchSignedOut()) BothReadyWait(kGuestSide);
}

void dmLobby::StRoomStartNotice() {
  if (!MatchSignedOut()) StartNoticeWait(kGuestSide);
}

void dmLobby::StRoomClose() {
  if (MatchSignedOut()) return;
  // The guest room goes for each result, also before a start, where the host's room stays.
  if (!guestRoom.IsReleased()) guestRoom.Release();
  link.Release();
  state.Set(&dmLobby::StRoomWaitClose);
}

void dmLobby::StRoomWaitClose() {
  if (MatchSignedOut()) return;
  // Shown while the room and the link are still ending, so that the notice does not wait for them.
  if (state.frame == 0 && result >= 1 && result <= 3) ShowNotice("ONLINE015", false, 1);
  if (guestRoom.IsReleased() && link.IsReleased()) state.Set(&dmLobby::StRoomDecide);
}

void dmLobby::StRoomDecide() {
  if (MatchSignedOut()) return;
  if (result == 0) {
    result = dmLobbyStartGame(dmLobbyGuestStartValues(chosen));
    state.Set(&dmLobby::StExitFade);
  } else if (result >= 1 && result <= 3) {
    state.Set(&dmLobby::StRoomLeave);
  } else {
    state.Set(RoomExit());
  }
}

void dmLobby::StRoomLeave() {
  if (MatchSignedOut()) return;
  // The name is null because StRoomWaitClose has already shown the notice. This asks for the leave
  // and waits for that box to close.
  NoticeThen(nullptr, true, RoomExit());
}
