// Any bytes as one client's stream into the lobby service. Another client,
// signed in with a lobby, must come through whatever the stream does: still
// signed in, everything the service sent it accepted, and its lobby intact.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "fuzz/onlineFrames.h"
#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineMemHub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  PlOnlineMemHub hub;
  PL_ONLINE_CLIENT_CONFIG config;
  config.account = 1;
  config.name = "Honest";
  // A secret the stream cannot know, so that it cannot take the account.
  for (uint8_t& b : config.secret.bytes) b = 0x5A;
  PlOnlineClient honest(config, hub.connect());
  honest.createLobby(kPlLobbyPublic, 2);
  honest.runCallbacks();
  const PlOnlineId lobby = honest.joinedLobby();
  if (lobby == 0) std::abort();
  auto link = hub.connect();
  for (const OnlineFrame& f : onlineFrames(data, size)) {
    if (!link->up()) break;
    link->send(f.channel, f.bytes);
    honest.runCallbacks();
  }
  honest.runCallbacks();
  if (!honest.loggedOn() || honest.lobbyOwner(lobby) != plOnlineUserId(1)) std::abort();
  if (honest.lobbyMemberCount(lobby) < 1 || honest.lobbyMemberCount(lobby) > 2) std::abort();
  link.reset();
  honest.runCallbacks();
  if (honest.lobbyMemberCount(lobby) != 1 || hub.service().lobbyCount() != 1) std::abort();
  return 0;
}
