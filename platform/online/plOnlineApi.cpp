/*
 * Passes the game's online calls on to the current client, which is looked up anew in every call,
 * so a switch of client takes effect with the next one. The functions check for a missing client
 * themselves, so callers need no check of their own. Requests return a call number, and their
 * results come later, while plOnlineRunCallbacks runs. That function also watches two keys while
 * an invitation waits and turns a key press into the player's answer. The last state of those keys
 * is the only data kept here.
 */
#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineClient.h"
#include "platform/plInput.h"
#include "platform/plOnline.h"

namespace {
// The overlay's answer keys (SDL scancodes of F7 and F8), and whether each
// was down when last looked at: a key answers when it goes down.
constexpr int kOverlayAcceptKey = 64;
constexpr int kOverlayDeclineKey = 65;
// Starts as true so that a key already held when an invitation appears does not answer it; the key
// must be seen up first.
bool gOverlayKeyDown[2] = {true, true};

// Finds the moment a key goes down by comparing its state with the last look. A held key gives
// true and true, so no answer; after a look that finds it up, the next press gives true and false,
// and that answers.
void overlayAnswerFromKeys(PlOnlineClient& c) {
  uint8_t down[kPlScancodeCount];
  plKeyboardRead(down);
  const bool now[2] = {down[kOverlayAcceptKey] != 0, down[kOverlayDeclineKey] != 0};
  const bool accept = now[0] && !gOverlayKeyDown[0];
  const bool decline = now[1] && !gOverlayKeyDown[1];
  // Stored on every look, whether or not an answer follows, so one press counts once.
  gOverlayKeyDown[0] = now[0];
  gOverlayKeyDown[1] = now[1];
  // Answers only when exactly one key went down. Both in the same look cancel out, and one must be
  // released and pressed again.
  if (accept != decline) c.answerInvite(accept);
}
}  // namespace

// The game must call this regularly: handlers are served here, and the answer keys are read
// nowhere else.
void plOnlineRunCallbacks() {
  PlOnlineClient* c = plOnlineCurrentClient();
  if (!c) return;
  c->runCallbacks();
  // Null because only the fact that an invitation waits matters here, not who sent it.
  if (c->offeredInvite(nullptr)) {
    overlayAnswerFromKeys(*c);
    // A second run, so that what the answer sets off can reach its handlers in this call instead
    // of the next.
    c->runCallbacks();
  } else {
    // With no invitation waiting, both keys count as held again, which readies the check for the
    // next one.
    gOverlayKeyDown[0] = gOverlayKeyDown[1] = true;
  }
}

// Without a client this is false and *out stays as it was.
bool plOnlineInviteOffered(PL_ONLINE_JOIN_REQUESTED* out) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c && c->offeredInvite(out);
}

// Uses the same client call as the keys, so the game can answer from its own screen.
bool plOnlineAnswerInvite(bool accept) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c && c->answerInvite(accept);
}

// Without a client the registration is dropped, not kept for a later one, so a client must be
// current first.
void plOnlineRegisterCallback(PlOnlineHandler* handler, int id) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->registerCallback(handler, id);
}

// Goes to the client current now. After a switch of clients, a handler registered with the earlier
// one is not removed from it by this call.
void plOnlineUnregisterCallback(PlOnlineHandler* handler, int id) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->unregisterCallback(handler, id);
}

// Ties the handler to one call number, so it is made after the request that returned that number.
void plOnlineRegisterCallResult(PlOnlineHandler* handler, PlOnlineCall call) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->registerCallResult(handler, call);
}

void plOnlineUnregisterCallResult(PlOnlineHandler* handler, PlOnlineCall call) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->unregisterCallResult(handler, call);
}

PlOnlineId plOnlineGetUserId() {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->userId() : 0;
}

uint32_t plOnlineGetAppId() {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->appId() : 0;
}

// Gives an empty string without a client, not null, so the text can be printed unchecked in that
// case.
const char* plOnlineGetPersonaName() {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->personaName() : "";
}

const char* plOnlineGetFriendPersonaName(PlOnlineId user) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->friendPersonaName(user) : "";
}

// 0 without a client: no request was made, so there is no result to wait for.
PlOnlineCall plOnlineCreateLobby(int type, int maxMembers) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->createLobby(type, maxMembers) : 0;
}

bool plOnlineSetLobbyData(PlOnlineId lobby, const char* key, const char* value) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->setLobbyData(lobby, key, value) : false;
}

const char* plOnlineGetLobbyData(PlOnlineId lobby, const char* key) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyData(lobby, key) : "";
}

// The filter goes to the current client, so the list must be requested from that same client.
// Without one it is dropped and the caller is not told.
void plOnlineAddLobbyNumericFilter(const char* key, int value, int comparison) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->addListNumericFilter(key, value, comparison);
}

void plOnlineAddLobbySlotsFilter(int slots) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->addListSlotsFilter(slots);
}

PlOnlineCall plOnlineRequestLobbyList() {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->requestLobbyList() : 0;
}

PlOnlineId plOnlineGetLobbyByIndex(int index) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyByIndex(index) : 0;
}

PlOnlineCall plOnlineJoinLobby(PlOnlineId lobby) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->joinLobby(lobby) : 0;
}

void plOnlineLeaveLobby(PlOnlineId lobby) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->leaveLobby(lobby);
}

int plOnlineGetLobbyMemberLimit(PlOnlineId lobby) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyMemberLimit(lobby) : 0;
}

// 0 without a client, so a loop over the members by index then simply does not run.
int plOnlineGetNumLobbyMembers(PlOnlineId lobby) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyMemberCount(lobby) : 0;
}

PlOnlineId plOnlineGetLobbyMemberByIndex(PlOnlineId lobby, int index) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyMemberByIndex(lobby, index) : 0;
}

PlOnlineId plOnlineGetLobbyOwner(PlOnlineId lobby) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->lobbyOwner(lobby) : 0;
}

void plOnlineActivateInviteDialog(PlOnlineId lobby) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->overlayInviteDialog(lobby);
}

void plOnlineActivateOverlayToUser(const char* dialog, PlOnlineId user) {
  if (PlOnlineClient* c = plOnlineCurrentClient()) c->overlayToUser(dialog, user);
}

bool plOnlineSendP2PPacket(PlOnlineId to, const void* data, uint32_t size, int sendType, int channel) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->sendP2P(to, data, size, sendType, channel) : false;
}

bool plOnlineIsP2PPacketAvailable(uint32_t* size, int channel) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->p2pAvailable(size, channel) : false;
}

// Without a client none of dest, *size and *from is written, so the return value must be tested
// before they are read.
bool plOnlineReadP2PPacket(void* dest, uint32_t capacity, uint32_t* size, PlOnlineId* from, int channel) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->readP2P(dest, capacity, size, from, channel) : false;
}

bool plOnlineAcceptP2PSession(PlOnlineId user) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->acceptP2P(user) : false;
}

PlOnlineCall plOnlineFindOrCreateLeaderboard(const char* name, int sort, int display) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->findOrCreateBoard(name, sort, display) : 0;
}

PlOnlineCall plOnlineUploadLeaderboardScore(uint64_t board, int method, int32_t score, const int32_t* details, int count) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->uploadScore(board, method, score, details, count) : 0;
}

PlOnlineCall plOnlineDownloadLeaderboardEntries(uint64_t board, int kind, int start, int end) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->downloadEntries(board, kind, start, end) : 0;
}

bool plOnlineGetDownloadedLeaderboardEntry(uint64_t entries, int index, PL_ONLINE_ENTRY* entry, int32_t* details, int maxDetails) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->downloadedEntry(entries, index, entry, details, maxDetails) : false;
}

// False without a client, with *achieved untouched; the return value therefore does not say
// whether the achievement is held.
bool plOnlineGetAchievement(const char* name, bool* achieved) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->achievement(name, achieved) : false;
}

bool plOnlineSetAchievement(const char* name) {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->setAchievement(name) : false;
}

bool plOnlineStoreStats() {
  PlOnlineClient* c = plOnlineCurrentClient();
  return c ? c->storeStats() : false;
}
