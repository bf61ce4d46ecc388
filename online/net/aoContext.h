// The one record of everything online play keeps: the online mode, the
// lobby session, the invitation listener, the achievement and leaderboard
// clients, the region flags, the sync manager and its channels, and the
// service client and task pool they use.
// The game has one context; a test that runs two peers in one process makes
// a second one and switches between them (aoContextUse), which also makes
// the context's client the one the service calls reach and its pool the
// default task pool.
#pragma once
#include <cstdint>

struct KY_TASK_MANAGER;
class PlOnlineClient;
class aoLobbySession;
class aoInviteListener;
class aoTrophyTest;
class aoNetRank;
class aoNetSync;
class aoSyncChannel;
class aoSyncStateChannel;
class aoSyncInputChannel;
class aoSyncMsgChannel;
class aoRtt;
class gmNetLockstep;
class gmNetExchange;
class gmNetPopup;

// Online mode values: 0 offline, 1 signed in without a session, 3 online
// (every test of "online" asks for 2 or more).
inline constexpr int32_t kAoModeOffline = 0;
inline constexpr int32_t kAoModeSignedIn = 1;
inline constexpr int32_t kAoModeOnline = 3;

struct AO_CONTEXT {
  int32_t mode = kAoModeOnline;
  aoLobbySession* session = nullptr;
  aoInviteListener* listener = nullptr;
  aoTrophyTest* trophy = nullptr;
  aoNetRank* rank = nullptr;
  int32_t altRegion = 0;         // the alternate-region flag
  int32_t rankNotSignedIn = 0;   // set with the leaderboard client's error word 2
  // The sync layer: the manager, the current channel and the one of each
  // kind (only one exists at a time), frames since the last send counted.
  aoNetSync* sync = nullptr;
  aoSyncChannel* channel = nullptr;
  aoSyncStateChannel* stateChannel = nullptr;
  aoSyncInputChannel* inputChannel = nullptr;
  aoSyncMsgChannel* msgChannel = nullptr;
  int32_t syncIdle = 0;
  // Counts for diagnostics: frames the input channel was not ready, and the
  // peer's inputs that arrived after their first carrier was lost or overtaken.
  int32_t syncStalledFrames = 0;
  int32_t syncRecoveredInputs = 0;
  // The round-trip measurement (one at a time) and its result, the input
  // delay in frames (10 whenever a measurement is made).
  aoRtt* rtt = nullptr;
  int32_t rttDelay = 10;
  // The stage lockstep and the progress exchange of this peer (null: none).
  gmNetLockstep* lockstep = nullptr;
  gmNetExchange* exchange = nullptr;
  // The online popup of the stage and the special stage (null: none).
  gmNetPopup* popup = nullptr;
  // The lobby-active flag (set by the lobby when the player goes online or
  // takes an invitation; the session scenes clear it), and the invitation
  // the forced session end hands to the lobby: the join-invitation flag and
  // the invited lobby's id.
  int32_t lobbyActive = 0;
  int32_t joinInvitation = 0;
  uint64_t invitedLobby = 0;
  PlOnlineClient* client = nullptr;  // null: the process's own
  KY_TASK_MANAGER* pool = nullptr;   // null: the process's default pool
};

// The current context (the game's unless a test switched).
AO_CONTEXT& aoCtx();
// Makes ctx current (null: the game's), with its client and pool.
void aoContextUse(AO_CONTEXT* ctx);

// Makes a context current for the scope's life and then the one before it
// (the way an online task object runs with the context it was made in).
class aoContextScope {
 public:
  explicit aoContextScope(AO_CONTEXT* ctx) : before_(&aoCtx()) { aoContextUse(ctx); }
  ~aoContextScope() { aoContextUse(before_); }
  aoContextScope(const aoContextScope&) = delete;
  aoContextScope& operator=(const aoContextScope&) = delete;

 private:
  AO_CONTEXT* before_;
};

inline int32_t aoNetModeGet() { return aoCtx().mode; }
inline void aoNetModeSet(int32_t mode) { aoCtx().mode = mode; }

// Whether the main player holds cancel (B) this frame.
bool aoCancelHeld();
// Writes a line to the debugger output.
void aoDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
