// The calls the game makes on the online service, for the current client
// (the one plOnlineInit signed in, or the one a test chose). Without a
// client every call answers 0, false or "". Game thread only.
//
// Callbacks and call results reach their handlers only inside
// plOnlineRunCallbacks. Ids and records: platform/online/plOnlineTypes.h.
#pragma once
#include <cstdint>

#include "platform/online/plOnlineTypes.h"

class PlOnlineClient;

void plOnlineRunCallbacks();
void plOnlineRegisterCallback(PlOnlineHandler* handler, int id);
void plOnlineUnregisterCallback(PlOnlineHandler* handler, int id);
void plOnlineRegisterCallResult(PlOnlineHandler* handler, PlOnlineCall call);
void plOnlineUnregisterCallResult(PlOnlineHandler* handler, PlOnlineCall call);

// The user and the application.
PlOnlineId plOnlineGetUserId();
uint32_t plOnlineGetAppId();
const char* plOnlineGetPersonaName();
const char* plOnlineGetFriendPersonaName(PlOnlineId user);

// Lobbies.
PlOnlineCall plOnlineCreateLobby(int type, int maxMembers);
bool plOnlineSetLobbyData(PlOnlineId lobby, const char* key, const char* value);
const char* plOnlineGetLobbyData(PlOnlineId lobby, const char* key);
void plOnlineAddLobbyNumericFilter(const char* key, int value, int comparison);
void plOnlineAddLobbySlotsFilter(int slots);
PlOnlineCall plOnlineRequestLobbyList();
PlOnlineId plOnlineGetLobbyByIndex(int index);
PlOnlineCall plOnlineJoinLobby(PlOnlineId lobby);
void plOnlineLeaveLobby(PlOnlineId lobby);
int plOnlineGetLobbyMemberLimit(PlOnlineId lobby);
int plOnlineGetNumLobbyMembers(PlOnlineId lobby);
PlOnlineId plOnlineGetLobbyMemberByIndex(PlOnlineId lobby, int index);
PlOnlineId plOnlineGetLobbyOwner(PlOnlineId lobby);

// Overlays (recorded; the invitation one invites the configured user).
void plOnlineActivateInviteDialog(PlOnlineId lobby);
void plOnlineActivateOverlayToUser(const char* dialog, PlOnlineId user);
// An invitation from another user is shown by the overlay and waits for the
// player: F7 accepts, F8 declines (the key must go down while it waits);
// only an accepted one reaches kPlOnlineLobbyJoinRequested.
bool plOnlineInviteOffered(PL_ONLINE_JOIN_REQUESTED* out);
bool plOnlineAnswerInvite(bool accept);

// Peer-to-peer packets (at most 1026 bytes; kPlP2P* send types).
bool plOnlineSendP2PPacket(PlOnlineId to, const void* data, uint32_t size, int sendType, int channel);
bool plOnlineIsP2PPacketAvailable(uint32_t* size, int channel);
// Copies at most `capacity` bytes, reports the packet's true size and consumes it.
bool plOnlineReadP2PPacket(void* dest, uint32_t capacity, uint32_t* size, PlOnlineId* from, int channel);
bool plOnlineAcceptP2PSession(PlOnlineId user);

// Leaderboards and achievements.
PlOnlineCall plOnlineFindOrCreateLeaderboard(const char* name, int sort, int display);
PlOnlineCall plOnlineUploadLeaderboardScore(uint64_t board, int method, int32_t score, const int32_t* details,
                                            int count);
PlOnlineCall plOnlineDownloadLeaderboardEntries(uint64_t board, int kind, int start, int end);
bool plOnlineGetDownloadedLeaderboardEntry(uint64_t entries, int index, PL_ONLINE_ENTRY* entry, int32_t* details,
                                           int maxDetails);
bool plOnlineGetAchievement(const char* name, bool* achieved);
bool plOnlineSetAchievement(const char* name);
bool plOnlineStoreStats();

// The client the calls above go to (tests with several clients switch it;
// null: plOnlineInit's own).
void plOnlineUseClient(PlOnlineClient* client);
PlOnlineClient* plOnlineCurrentClient();
