// Reading what other users publish: their lobbies' data (settings as decimal
// text, names) and the ids the service reports. Everything here comes from
// other users and is checked before use.
#pragma once
#include <cstdint>

#include "platform/online/plOnlineTypes.h"

inline constexpr int32_t kAoLobbyNameSize = 20;
inline constexpr int32_t kAoPersonaNameSize = 17;  // 16 characters and a zero

// One lobby as shown to the player.
struct AO_LOBBY_INFO {
  char name[kAoLobbyNameSize];
  int32_t memberLimit;
  int32_t memberCount;
  int32_t player;
  int32_t change;
  int32_t mode;
  int32_t act;
  int32_t region;
  int32_t zero;
  int32_t position;  // in the found list
};

// The lobby settings: six published as lobby data, one kept by the lobby screen.
struct AO_LOBBY_SETTINGS {
  int32_t player;
  int32_t change;
  int32_t mode;
  int32_t act;
  int32_t region;
  int32_t range;
  int32_t reserved;
};

// The exclusive upper bounds of the published settings.
inline constexpr int32_t kAoPlayerLimit = 2;
inline constexpr int32_t kAoChangeLimit = 2;
inline constexpr int32_t kAoModeLimit = 2;
inline constexpr int32_t kAoActLimit = 25;
inline constexpr int32_t kAoRegionLimit = 4;
inline constexpr int32_t kAoRangeLimit = 2;

// A value of lobby data: decimal digits only (no sign, no blanks), below
// limit. False for anything else.
bool aoLobbyValueParse(const char* text, int32_t limit, int32_t* out);

// Where lobby data comes from: the value of a key (null or "" when unset).
using AoLobbyDataGet = const char* (*)(void* source, const char* key);

// Reads a lobby's name and settings into info (name at most 19 bytes and a
// zero). Listing also asks that the lobby is not private and, when its range
// is 1, that its region is `ownRegion`. False when a value is missing,
// malformed or out of range, or a listing rule fails; info is then cleared.
bool aoLobbyInfoRead(AoLobbyDataGet get, void* source, bool listing, int32_t ownRegion, AO_LOBBY_INFO* info);

// Copies at most size - 1 bytes of text and terminates.
void aoNameCopy(char* dest, int32_t size, const char* text);

// The service's id rule: account type 1-10 in bits 52-55, universe 1-5 in
// the top byte; an individual id needs an account number and instance 0-4,
// a chat id an account number and instance 0, a game-server id an account
// number.
bool aoSteamIdValid(PlOnlineId id);
