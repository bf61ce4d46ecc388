// The values and records of the online service as game code sees them:
// user and lobby ids, callback ids and their records, the enumerated values
// of the lobby, peer-to-peer, leaderboard and achievement calls, and the
// limits every message between a client and the lobby service keeps to.
#pragma once
#include <cstddef>
#include <cstdint>

// A user or lobby id: universe in the top byte, account type in bits 52 to
// 55, instance in bits 32 to 51, the account number in the low 32 bits.
using PlOnlineId = uint64_t;
// The handle of an asynchronous call (0: the call was refused at once).
using PlOnlineCall = uint64_t;

inline constexpr uint32_t kPlOnlineAppId = 480730;

inline constexpr PlOnlineId plOnlineMakeId(uint32_t universe, uint32_t type, uint32_t instance, uint32_t account) {
  return (uint64_t(universe & 0xFF) << 56) | (uint64_t(type & 0xF) << 52) | (uint64_t(instance & 0xFFFFF) << 32) |
         account;
}
// The id of a user (universe 1, individual, instance 1) and of a lobby
// (universe 1, chat, instance 0).
inline constexpr PlOnlineId plOnlineUserId(uint32_t account) { return plOnlineMakeId(1, 1, 1, account); }
inline constexpr PlOnlineId plOnlineLobbyId(uint32_t number) { return plOnlineMakeId(1, 8, 0, number); }
inline constexpr uint32_t plOnlineAccount(PlOnlineId id) { return uint32_t(id); }
inline constexpr bool plOnlineIsUser(PlOnlineId id) { return id >> 32 == plOnlineUserId(0) >> 32 && uint32_t(id); }
inline constexpr bool plOnlineIsLobby(PlOnlineId id) { return id >> 32 == plOnlineLobbyId(0) >> 32 && uint32_t(id); }

// Callback ids: callbacks go to every registration of their id, call results
// to the registration of their call handle.
enum : int {
  kPlOnlineLobbyJoinRequested = 333,  // PL_ONLINE_JOIN_REQUESTED (callback)
  kPlOnlineLobbyEnter = 504,          // PL_ONLINE_LOBBY_ENTER (call result)
  kPlOnlineLobbyMemberChange = 506,   // PL_ONLINE_MEMBER_CHANGE (callback)
  kPlOnlineLobbyList = 510,           // PL_ONLINE_LOBBY_LIST (call result)
  kPlOnlineLobbyCreated = 513,        // PL_ONLINE_LOBBY_CREATED (call result)
  kPlOnlineAchievementStored = 1103,  // PL_ONLINE_ACHIEVEMENT_STORED (callback)
  kPlOnlineBoardFound = 1104,         // PL_ONLINE_BOARD_FOUND (call result)
  kPlOnlineEntriesDownloaded = 1105,  // PL_ONLINE_ENTRIES (call result)
  kPlOnlineScoreUploaded = 1106,      // PL_ONLINE_SCORE_UPLOADED (call result)
};

// Lobby types, list comparisons, enter responses, member-change bits.
enum : int { kPlLobbyPrivate = 0, kPlLobbyFriendsOnly = 1, kPlLobbyPublic = 2 };
enum : int { kPlLobbyCmpEqual = 0, kPlLobbyCmpNotEqual = 3 };
enum : int { kPlEnterSuccess = 1, kPlEnterGone = 2, kPlEnterNotAllowed = 3, kPlEnterFull = 4 };
enum : uint32_t { kPlMemberEntered = 1, kPlMemberLeft = 2, kPlMemberDisconnected = 4 };
// Peer-to-peer send types.
enum : int { kPlP2PUnreliable = 0, kPlP2PReliable = 2 };
// Leaderboards: sort, display, upload method, request kinds.
enum : int { kPlSortAscending = 1, kPlSortDescending = 2 };
enum : int { kPlDisplayNumeric = 1, kPlDisplaySeconds = 2 };
enum : int { kPlUploadKeepBest = 1, kPlUploadForce = 2 };
enum : int { kPlEntriesGlobal = 0, kPlEntriesAroundUser = 1, kPlEntriesFriends = 2 };
// Results: 1 is success.
enum : int { kPlResultOk = 1, kPlResultFail = 2 };

// Limits of every value that travels (checked on both ends).
inline constexpr size_t kPlOnlineNameMax = 32;         // persona names
inline constexpr size_t kPlOnlineKeyMax = 32;          // lobby data keys
inline constexpr size_t kPlOnlineValueMax = 128;       // lobby data values
inline constexpr size_t kPlOnlineDataMax = 16;         // data entries per lobby
inline constexpr size_t kPlOnlineFilterMax = 8;        // numeric filters per list request
inline constexpr size_t kPlOnlineMemberMax = 4;        // member limit of a lobby
inline constexpr size_t kPlOnlineListMax = 50;         // lobbies per list
inline constexpr size_t kPlOnlinePayloadMax = 1026;    // one peer-to-peer packet
inline constexpr int kPlOnlineChannelMax = 255;        // peer-to-peer channels 0..255
inline constexpr size_t kPlOnlineBoardNameMax = 64;    // leaderboard names
inline constexpr size_t kPlOnlineAchNameMax = 64;      // achievement names
inline constexpr size_t kPlOnlineAchMax = 64;          // achievements per account
inline constexpr size_t kPlOnlineDetailMax = 8;        // details per score
inline constexpr size_t kPlOnlineEntriesMax = 1000;    // entries per download
inline constexpr int32_t kPlOnlineRankMax = 1000000;   // largest rank or offset asked for
inline constexpr size_t kPlOnlineSecretSize = 32;      // an account's secret (random bytes)

// Why the service turned a connection away (the one message before it ends
// the connection). plOnlineRefusalText gives the line the game shows.
enum : int {
  kPlRefuseNone = 0,
  kPlRefuseVersion = 1,  // the client speaks another version of the messages
  kPlRefuseSecret = 2,   // the account belongs to someone else (its key is another one)
  kPlRefuseFull = 3,     // the service holds as many connections as it takes
  kPlRefuseSlow = 4,     // no sign-in within the time the service gives
  kPlRefuseFlood = 5,    // too many requests, or replies left unread
  kPlRefuseTaken = 6,    // the same account signed in elsewhere (with its secret)
  kPlRefuseAddress = 7,  // the client's address holds as many connections as it may
  kPlRefuseIdle = 8,     // idle past the idle time while the service was full
  kPlRefuseBusy = 9,     // new accounts from this address, or in all, are over their allowance
  kPlRefuseStore = 10,   // the store could not keep the new account (its disk is full, or it fails)
  kPlRefuseOlder = 11,   // an account an older version made, and the older key given is not its
  kPlRefuseLast = kPlRefuseOlder,
  // The client's own, never sent: the service at the address is not the one
  // the account was claimed on there (another identity), its challenge is
  // not signed by the identity it shows, or no sign-in can be made (the
  // system's random source failed).
  kPlRefuseOtherService = 64,
  kPlRefuseUnsigned = 65,
  kPlRefuseNoRandom = 66,
};
const char* plOnlineRefusalText(int reason);

// Callback and call-result records.
struct PL_ONLINE_JOIN_REQUESTED {
  PlOnlineId lobby;
  PlOnlineId inviter;
};
struct PL_ONLINE_LOBBY_ENTER {
  PlOnlineId lobby;
  uint32_t permissions;  // always 0
  bool locked;           // always false
  uint32_t response;     // kPlEnter*
};
struct PL_ONLINE_MEMBER_CHANGE {
  PlOnlineId lobby;
  PlOnlineId changed;
  PlOnlineId makingChange;
  uint32_t stateChange;  // kPlMember* bits
};
struct PL_ONLINE_LOBBY_LIST {
  uint32_t count;
};
struct PL_ONLINE_LOBBY_CREATED {
  int result;  // kPlResultOk
  PlOnlineId lobby;
};
struct PL_ONLINE_ACHIEVEMENT_STORED {
  uint64_t gameId;  // the application id
  bool groupAchievement;
  char name[kPlOnlineAchNameMax + 1];
  uint32_t curProgress;
  uint32_t maxProgress;
};
struct PL_ONLINE_BOARD_FOUND {
  uint64_t board;  // 0 when none
  bool found;
};
struct PL_ONLINE_ENTRIES {
  uint64_t board;
  uint64_t entries;  // handle for plOnlineDownloadedEntry
  int count;
};
struct PL_ONLINE_SCORE_UPLOADED {
  bool success;
  uint64_t board;
  int32_t score;
  bool changed;
  int32_t globalRankNew;
  int32_t globalRankPrevious;
};
// One downloaded leaderboard entry.
struct PL_ONLINE_ENTRY {
  PlOnlineId user;
  int32_t globalRank;  // 1-based
  int32_t score;
  int32_t detailCount;
};

// A receiver of callbacks and call results. `data` points at the record of
// the id; ioFailure is set when a call result could not be had (the link to
// the service was lost first). The receiver may unregister or delete itself
// or any other receiver inside the call.
class PlOnlineHandler {
 public:
  virtual void onOnline(int id, const void* data, bool ioFailure) = 0;

 protected:
  ~PlOnlineHandler() = default;
};
