// Any bytes as two clients' streams into the lobby service: one signed in
// (its messages sealed by the harness, as a client seals them, or sent as
// they are), one that has not signed in (its messages as they are). Another
// client, signed in with a lobby, must come through whatever the streams
// do: still signed in, everything the service sent it accepted, and its
// lobby intact.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "fuzz/onlineFrames.h"
#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineMemHub.h"
#include "tests/platform/online/plOnlineTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  PlOnlineMemHub hub;
  PL_ONLINE_CLIENT_CONFIG config;
  config.account = 1;
  config.name = "Honest";
  // A secret the streams cannot know, so that they cannot take the account.
  for (uint8_t& b : config.secret.bytes) b = 0x5A;
  PlOnlineClient honest(config, hub.connect());
  honest.createLobby(kPlLobbyPublic, 2);
  honest.runCallbacks();
  const PlOnlineId lobby = honest.joinedLobby();
  if (lobby == 0) std::abort();
  auto signedIn = onlineRaw(hub.connect());
  if (!onlineRawSignIn(*signedIn, 2, "Fuzz")) std::abort();
  auto fresh = onlineRaw(hub.connect());
  for (const OnlineFrame& f : onlineFrames(data, size)) {
    OnlineSealedLink& link = f.unsealed ? *fresh : *signedIn;
    if (!link.up()) continue;
    if (f.unsealed) {
      link.sendRaw(f.channel, f.bytes);
    } else {
      link.send(f.channel, f.bytes);
    }
    honest.runCallbacks();
  }
  honest.runCallbacks();
  if (!honest.loggedOn() || honest.lobbyOwner(lobby) != plOnlineUserId(1)) std::abort();
  if (honest.lobbyMemberCount(lobby) < 1 || honest.lobbyMemberCount(lobby) > 2) std::abort();
  signedIn.reset();
  fresh.reset();
  honest.runCallbacks();
  if (honest.lobbyMemberCount(lobby) != 1 || hub.service().lobbyCount() != 1) std::abort();
  return 0;
}
