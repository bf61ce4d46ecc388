// The session facade: what the rest of the program asks of online play. The
// queries combine the online mode with the session's state and answer the
// offline values when there is no session; commands given in the wrong state
// delete the session and set the online mode to 0. Online code raises no
// errors: callers poll aoSessionState (9 and 11: no session) and fall back
// to offline play.
#pragma once
#include <cstdint>

#include "online/net/aoLobbyData.h"
#include "platform/online/plOnlineTypes.h"

class aoLobbySession;

// The session of the current context (null when none).
aoLobbySession* aoSessionGet();

int32_t aoSessionState();  // 9 below mode 2, 11 without a session, else 0-8
int32_t aoSessionRegion();
bool aoSessionCreateDone();
bool aoSessionSearchDone();
int32_t aoSessionFoundCount();
// Entry n of the found list (null outside state 3 or the list).
const AO_LOBBY_INFO* aoSessionFound(int32_t n);
bool aoSessionJoinDone();
bool aoSessionInLobby();
const AO_LOBBY_INFO* aoSessionLobbyInfo();  // the record named "ERROR" outside states 1, 4, 5, 6
bool aoSessionInGame();
int32_t aoSessionPlayerCount();
int32_t aoSessionActiveCount();
int32_t aoSessionOwnIndex();
bool aoSessionIsHost();
int32_t aoSessionLobbyCount();
bool aoSessionLeaveDone();

void aoSessionOpen(const AO_LOBBY_SETTINGS& settings);
void aoSessionOpenInvite(PlOnlineId lobby);
void aoSessionCreateLobby(int32_t privateFlag);
void aoSessionSearch();
void aoSessionJoinFound(int32_t n);
void aoSessionStartGame();
void aoSessionGoOffline();

// The per-frame pumps: service callbacks, sending and loopback; then the
// session's step (reading arrived packets in game).
void aoSessionStep();
void aoSessionRun();

// Staging of this frame's payloads (mode 2 or more, states 5 to 7 only).
void aoSessionQueueUnreliable(const void* bytes, int32_t length);
void aoSessionQueueReliable(const void* bytes, int32_t length);
int32_t aoSessionRecvCount(int32_t member);

// Deletes the session at once, when there is one (the teardown).
void aoSessionDelete();
