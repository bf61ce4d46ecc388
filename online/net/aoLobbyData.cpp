/*
 * Turns lobby strings published by other users into bounded numbers and zero-terminated names, and
 * checks the form of service ids. aoLobbyInfoRead fetches each key through a getter, parses it
 * with aoLobbyValueParse and builds the result in a local record, so the caller ends up with
 * either a full record or a cleared one.
 */
#include "online/net/aoLobbyData.h"

#include <cstring>

bool aoLobbyValueParse(const char* text, int32_t limit, int32_t* out) {
  if (!text || !*text) return false;
  int64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the value below limit before the next multiplication, so a
    // long digit string cannot overflow. With limit 25, "24" passes and "25" fails at its second
    // digit.
    if (value >= limit) return false;
  }
  *out = int32_t(value);
  return true;
}

void aoNameCopy(char* dest, int32_t size, const char* text) {
  if (size <= 0) return;
  int32_t n = 0;
  if (text) {
    while (n < size - 1 && text[n]) {
      dest[n] = text[n];
      ++n;
    }
  }
  std::memset(dest + n, 0, size_t(size - n));
}

bool aoLobbyInfoRead(AoLobbyDataGet get, void* source, bool listing, int32_t ownRegion, AO_LOBBY_INFO* info) {
  AO_LOBBY_INFO got{};
  struct Field {
    const char* key;
    int32_t limit;
    int32_t* out;
  };
  const Field fields[] = {{"player", kAoPlayerLimit, &got.player}, {"change", kAoChangeLimit, &got.change},
                          {"mode", kAoModeLimit, &got.mode},       {"act", kAoActLimit, &got.act},
                          {"region", kAoRegionLimit, &got.region}};
  bool ok = true;
  for (const Field& f : fields) ok = ok && aoLobbyValueParse(get(source, f.key), f.limit, f.out);
  if (ok && listing) {
    int32_t priv = 0;
    int32_t range = 0;
    ok = aoLobbyValueParse(get(source, "priv"), 2, &priv) && priv == 0 &&
         aoLobbyValueParse(get(source, "range"), kAoRangeLimit, &range) && (range != 1 || got.region == ownRegion);
  }
  if (!ok) {
    *info = AO_LOBBY_INFO{};
    return false;
  }
  aoNameCopy(got.name, kAoLobbyNameSize, get(source, "name"));
  // The caller fills these three before the call; they are not read from the lobby's data.
  got.memberLimit = info->memberLimit;
  got.memberCount = info->memberCount;
  got.position = info->position;
  *info = got;
  return true;
}

bool aoSteamIdValid(PlOnlineId id) {
  const uint32_t universe = uint32_t(id >> 56);
  const uint32_t type = uint32_t(id >> 52) & 0xF;
  const uint32_t instance = uint32_t(id >> 32) & 0xFFFFF;
  const uint32_t account = uint32_t(id);
  if (type < 1 || type > 10 || universe < 1 || universe > 5) return false;
  switch (type) {
    case 1: return account != 0 && instance <= 4;
    case 3: return account != 0;
    case 8: return account != 0 && instance == 0;
    // The other types from 1 to 10 have no rule beyond the ranges above.
    default: return true;
  }
}
