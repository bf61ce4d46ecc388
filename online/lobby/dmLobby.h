// The lobby: the screen the main menu opens for two-player play. Two players
// on one machine (the second joins with start on another pad), or online
// co-op: match at once, search with conditions, or host and wait for a
// guest. It also serves an invitation taken by the forced session end: it
// then skips its menus and joins the invited lobby.
//
// A program (priority 0xfffe, one global instance) whose state record runs
// first each frame, then the network pump and the windows' updates, then
// its draw. It owns its files, texture lists, backdrop, list menu, notice
// box and ready link, and it ends by releasing them in reverse order; the
// object is deleted only once nothing is held.
//
// The matchmaking after the online menu (quick match, search, host and the
// rooms) works on this same object as further states (dmLobbyMatch.cpp).
//
// Game thread only; the render thread only clears the draw fence.
#pragma once
#include <atomic>
#include <cstdint>

#include "online/lobby/dmListMenu.h"
#include "online/lobby/dmLobbyAssets.h"
#include "online/lobby/dmLobbyHostWin.h"
#include "online/lobby/dmLobbyLink.h"
#include "online/lobby/dmLobbyListWin.h"
#include "online/lobby/dmLobbyNotice.h"
#include "online/lobby/dmLobbyRooms.h"
#include "online/net/aoLobbyData.h"
#include "online/ranking/dmSelWin.h"
#include "ui/dmProgram.h"

inline constexpr uint16_t kDmLobbyPriority = 0xfffe;

// Flag bits.
inline constexpr uint32_t kDmLobbyAlive = 0x1;
inline constexpr uint32_t kDmLobbyActive = 0x2;
inline constexpr uint32_t kDmLobbyClosing = 0x10;
inline constexpr uint32_t kDmLobbyFinished = 0x20;
inline constexpr uint32_t kDmLobbySearch = 0x100;
inline constexpr uint32_t kDmLobbyInvite = 0x200;
inline constexpr uint32_t kDmLobbyNoticeUp = 0x400;

// Results (the exits of dmLobby::ExitFade).
inline constexpr int32_t kDmLobbyResultCancel = -1;
inline constexpr int32_t kDmLobbyResultLocal = 4;
inline constexpr int32_t kDmLobbyResultOnline = 7;
inline constexpr int32_t kDmLobbyResultSpecial = 8;
inline constexpr int32_t kDmLobbyResultSignedOut = 9;

// Draw keys and the render-key passes queued each frame.
inline constexpr uint32_t kDmLobbyKeyWindows = static_cast<uint32_t>(-0x1ffff);
inline constexpr uint32_t kDmLobbyKeyViews = static_cast<uint32_t>(-0x1fffe);
inline constexpr uint32_t kDmLobbyKeyWidgets = static_cast<uint32_t>(-0x1fffd);
inline constexpr uint32_t kDmLobbyKeyNotice = 0xfffe;
inline constexpr int32_t kDmLobbyFadeFrames = 32;
inline constexpr int32_t kDmLobbyDisconnectFrame = 10;

// The lobby-done flag the main menu polls: 1 after a start or a sign-out,
// 0 after a cancel in the first menu.
extern int32_t dmLobbyDone;

// A row of the lobby's menus: the two heights and three items {asset,
// texture slot, the first of the nine clips}.
struct DM_LOBBY_ROW_DESC {
  float focused;
  float unfocused;
  int8_t asset[kDmRowItems];
  int8_t slot[kDmRowItems];
  int32_t base;
};
// The nine clips of a row item whose first clip is a: a, a + 6, a + 5,
// a + 11, a + 4, a + 10, a + 1, a + 8, a + 3 (row states 0 to 8).
extern const int32_t dmLobbyRowTrackOffsets[kDmRowStates];
extern const DM_LOBBY_ROW_DESC dmLobbyMenuRows[2];
extern const DM_LOBBY_ROW_DESC dmLobbyOnlineRows[3];

class dmLobby;
struct DM_LOBBY_READY_SIDE;

// The lobby's scene-layer parts, which the main menu holds.
class dmLobbyLayer final : public gm::CPart3 {
 public:
  explicit dmLobbyLayer(dmLobby* lobby) : lobby_(lobby) {}
  // When active: closing set and the teardown begins.
  void Release() override;
  bool IsReady() const override;
  bool IsReleased() const override;

 private:
  dmLobby* lobby_;
};

class dmLobby final : public dmProgram {
 public:
  dmLobby();
  ~dmLobby() override;

  // 1. the state; 2. deletion once finished; 3. the pump; 4. the draw.
  void Update(KY_TCB* task) override;

  // The network pump and the windows' updates.
  void Pump();
  void Draw();

  DM_STATE<dmLobby> state;
  dmLobbyLayer layer{this};
  uint32_t flags = 0;
  struct {
    uint32_t first = 0, count = 0, row = 0;
  } listCursor;
  int32_t result = 0;
  dmLobbyFiles files;
  dmLobbyTexLists texLists;
  dmLobbyBackdrop backdrop;
  dmListMenu menu;
  dmLobbyLink link;
  dmLobbyHostRoom hostRoom;
  dmLobbyGuestRoom guestRoom;
  AO_LOBBY_INFO chosen{};
  dmLobbyHostWin settingsWin;
  dmSelWin stagePicker;
  dmLobbyListWin listWin;
  AO_LOBBY_SETTINGS lastSettings{};
  int32_t lastPrivate = 0;
  dmLobbyNotice notice;
  uint64_t invitedLobby = 0;
  std::atomic<int32_t> drawFence{0};

  // The states of the screen (entry code at frame 0).
  void StStart();
  void StWaitFiles();
  void StLoadTextures();
  void StWaitTextures();
  void StReady();
  void StMenuOpen();
  void StMenuWaitOpen();
  void StMenuInput();
  void StMenuDecide();
  void StMenuWaitClose();
  void StLocalOpen();
  void StLocalWaitNotice();
  void StLocalWaitPad();
  void StLocalWaitSetup();
  void StLocalStart();
  void StLocalCancel();
  void StLocalWaitClose();
  void StSignIn();
  void StSignInAbort();
  void StSignInLost();
  void StSignInForget();
  void StSignInClose();
  void StOnlineEnter();
  void StOnlineOpen();
  void StOnlineWaitOpen();
  void StOnlineInput();
  void StOnlineDecide();
  void StOnlineWaitClose();
  void StOnlineLeave();
  void StSignedOut();
  void StExitFade();
  void StExitWait();
  void StTeardownBegin();
  void StTeardown();
  void StTeardownBox();
  void StTeardownWaitBox();
  void StTeardownTextures();
  void StFinished();
  // Quick match.
  void StQuickOpen();
  void StQuickWaitNotice();
  void StQuickSession();
  void StQuickSearch();
  void StQuickJoin();
  void StQuickNone();
  void StQuickRetryWait();
  void StQuickClose();
  void StQuickWaitClose();
  void StLostSession();
  void StLostWaitClose();
  void StNoSessionNotice();
  void StShutdownBegin();
  void StShutdown();
  void StShutdownViews();
  void StShutdownDone();
  // The settings window (search and host).
  void StSettingsOpen();
  void StSettingsWaitOpen();
  void StSettingsResume();
  void StSettingsInput();
  void StSettingsWaitClose();
  void StStagePickOpen();
  void StStagePickWait();
  void StSessionOpen();
  void StSessionBoot();
  void StMatchEnd();
  void StSessionShutdown();
  void StSessionViewsClose();
  // The search list.
  void StListOpen();
  void StListWaitSearch();
  void StListInput();
  void StListJoin();
  void StListRefresh();
  void StListReopen();
  void StListNoSession();
  void StListLost();
  // Hosting.
  void StHostOpen();
  void StHostCreate();
  void StHostEmpty();
  void StHostAlone();
  void StHostGuest();
  void StHostIdle();
  void StHostDismiss();
  void StHostReady();
  void StHostUnready();
  void StHostBothReady();
  void StHostStartNotice();
  void StHostCancelCreate();
  void StHostCancelGuest();
  void StHostGuestLeft();
  void StHostClose();
  void StHostWaitClose();
  void StHostDecide();
  void StHostLeave();
  // The guest room.
  void StRoomOpen();
  void StRoomWaitLink();
  void StRoomNames();
  void StRoomIdle();
  void StRoomReady();
  void StRoomUnready();
  void StRoomBothReady();
  void StRoomStartNotice();
  void StRoomClose();
  void StRoomWaitClose();
  void StRoomDecide();
  void StRoomLeave();

  // Starts the teardown when active (closing set).
  void BeginTeardown();
  // Notice kind `name` (style 0), with the lobby's picture first when asked.
  void ShowNotice(const char* name, bool picture = false, int32_t style = 0);
  void NoticePicture();
  // The player is signed out: why (the service's refusal, no answer, a lost
  // link) is shown in the platform's notice box. The game's own boxes show
  // only the texts of the message files.
  void SayWhySignedOut();
  // Adds a row of the lobby's menus to the list menu.
  void AddRow(const DM_LOBBY_ROW_DESC& row);

  // The settings window's row 5 may change: a stage fits the chosen act.
  bool ModeRowFits() const;
  // Left (-1) or right (1) on the settings window's current row.
  bool ChangeSettingsValue(int32_t dir);

 private:
  // Matchmaking helpers (dmLobbyMatch.cpp).
  bool MatchSignedOut();
  void LeaveLobby();
  // The ready link released and the lobby left; then both are done.
  void ReleaseAndLeave();
  bool ReleasedAndLeft() const;
  void DropSession();
  void OpenSession(const AO_LOBBY_SETTINGS& settings);
  // At frame 0 the notice `name` in style 1 (none when null) and, with
  // `leave`, the lobby left; once the notice is closed, state `next`.
  void NoticeThen(const char* name, bool leave, DM_STATE<dmLobby>::Fn next);
  void RoomMarks(dmLobbyRoom& room);
  void StartNotice();
  bool QuickCheck();
  bool QuickCancel();
  bool HostCheck();
  void HostCancel();
  bool HostCountStep(int32_t count);
  bool ListCheck();
  void HostArrangement();
  void ShowHostPanel();
  // The ready states the host and the guest share, on their own row.
  dmLobbyRoom& SideRoom(const DM_LOBBY_READY_SIDE& side);
  void QuitRoom(const DM_LOBBY_READY_SIDE& side);
  void ReadyWait(const DM_LOBBY_READY_SIDE& side);
  void UnreadyWait(const DM_LOBBY_READY_SIDE& side);
  void BothReadyWait(const DM_LOBBY_READY_SIDE& side);
  void StartNoticeWait(const DM_LOBBY_READY_SIDE& side);
  // Where the guest goes once its room is left: the search's end, else the
  // quick match's shutdown.
  DM_STATE<dmLobby>::Fn RoomExit() const;
  // Decide and cancel on the main pad; up and down move the list menu.
  // Returns true on a decide or cancel (result set).
  bool MenuChoice();
  // Up or down on the main pad's auto-repeat (down over up): -1, 1 or 0;
  // `wrap` when that button is freshly pressed, so the cursor may go round.
  int32_t PadUpDown(bool& wrap) const;
  void StartExitFade();
};

// The two per-player markers that the stage code consumes; both set to 1
// before a quick match or a search.
extern int16_t dmLobbyPlayerMarkers[2];
// 1 while a session object of the matchmaking lives (from its opening until
// it is dropped); the announce reads it.
extern int32_t aoMatchingActive;
// Set when an online stage is started from the lobby: the change flag of the
// lobby's values (the next-stage scene swaps the player values when set).
extern int32_t aoOnlineSide;

// The quick match's session settings: any lobby, the own region, both
// players' open stages.
AO_LOBBY_SETTINGS dmLobbyQuickSettings();

// The stage start of an online game: from the host's window settings or the
// guest's chosen lobby. Returns the lobby result (7, or 8 for the special
// stages 18 to 24).
struct DM_LOBBY_START_VALUES {
  int32_t stage;   // 0 when the act is 36 or more
  bool swap;       // the second player is the main pad
  bool playMode;   // play mode 1
  bool change;
};
DM_LOBBY_START_VALUES dmLobbyHostStartValues(const AO_LOBBY_SETTINGS& settings);
DM_LOBBY_START_VALUES dmLobbyGuestStartValues(const AO_LOBBY_INFO& lobby);
int32_t dmLobbyStartGame(const DM_LOBBY_START_VALUES& v);

// The lobby, made on first use (null when it cannot be made).
dmLobby* dmLobbyGet();
// The lobby while it exists, made or not.
dmLobby* dmLobbyCurrent();
// Starts a lobby that is not running: the lobby-done flag, the co-op play
// flag and the stage number cleared, play mode 4, the start state entered,
// flags exactly alive; 1. Otherwise 0 (the caller retries).
int dmLobbyStart(dmLobby* lobby);
// The singleton is gone.
int dmLobbyIsGone();
// What the main menu does before opening the lobby: 2 to take an
// invitation; 1 online co-op (or the lobby active and signed in); else 0.
int dmLobbyNetState();
