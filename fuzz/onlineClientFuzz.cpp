// Any bytes as the service's stream into a client signed in on a service
// the harness plays (sealed, as the service seals them, or as they are),
// and into one that has not signed in (as they are): each message is taken
// or ends the link; then every reader of the client's mirrors answers within
// its limits.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "fuzz/onlineFrames.h"
#include "platform/online/plOnlineClient.h"
#include "tests/platform/online/plOnlineFakeService.h"

namespace {

class OnlineFuzzSink final : public PlOnlineHandler {
 public:
  uint64_t lastEntries = 0;
  void onOnline(int id, const void* data, bool ioFailure) override {
    if (id == kPlOnlineEntriesDownloaded && data && !ioFailure) {
      lastEntries = static_cast<const PL_ONLINE_ENTRIES*>(data)->entries;
    }
    if (id == kPlOnlineAchievementStored && data) {
      const auto* s = static_cast<const PL_ONLINE_ACHIEVEMENT_STORED*>(data);
      if (strnlen(s->name, sizeof s->name) > kPlOnlineAchNameMax) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  PL_ONLINE_CLIENT_CONFIG config;
  config.account = 1;
  auto link = std::make_unique<OnlineFakeService>();
  OnlineFakeService& service = *link;
  PlOnlineClient client(config, std::move(link));
  // One that has not signed in: its Hello is not answered.
  auto silent = std::make_unique<OnlineFakeService>();
  silent->answerHello = false;
  PlOnlineClient fresh(config, std::move(silent));
  OnlineFuzzSink sink;
  for (int id : {kPlOnlineLobbyJoinRequested, kPlOnlineLobbyMemberChange, kPlOnlineAchievementStored}) {
    client.registerCallback(&sink, id);
  }
  client.runCallbacks();
  if (!client.signedIn()) std::abort();
  // Calls whose handles the stream may answer (0x1000 onwards).
  client.registerCallResult(&sink, client.joinLobby(plOnlineLobbyId(1)));
  client.registerCallResult(&sink, client.createLobby(kPlLobbyPublic, 2));
  client.registerCallResult(&sink, client.requestLobbyList());
  client.registerCallResult(&sink, client.findOrCreateBoard("1", kPlSortAscending, kPlDisplaySeconds));
  client.registerCallResult(&sink, client.uploadScore(1, kPlUploadKeepBest, 5, nullptr, 0));
  client.registerCallResult(&sink, client.downloadEntries(1, kPlEntriesFriends, 0, 0));
  client.runCallbacks();
  for (const OnlineFrame& f : onlineFrames(data, size)) {
    PlOnlineClient& to = f.unsealed ? fresh : client;
    const std::vector<uint8_t> bytes = f.unsealed ? f.bytes : service.seal.seal(f.channel, f.bytes);
    const bool taken = to.receive(f.channel, bytes.data(), bytes.size());
    if (!taken && to.loggedOn()) std::abort();
    to.runCallbacks();
  }
  for (PlOnlineId lobby : {client.joinedLobby(), client.lobbyByIndex(0), plOnlineLobbyId(1)}) {
    if (client.lobbyMemberCount(lobby) > int(kPlOnlineMemberMax)) std::abort();
    for (int i = 0; i < 5; ++i) {
      const PlOnlineId m = client.lobbyMemberByIndex(lobby, i);
      if (m && !plOnlineIsUser(m)) std::abort();
      if (std::strlen(client.friendPersonaName(m)) > kPlOnlineNameMax) std::abort();
    }
    if (std::strlen(client.lobbyData(lobby, "name")) > kPlOnlineValueMax) std::abort();
  }
  uint32_t n = 0;
  while (client.p2pAvailable(&n, 0)) {
    uint8_t buf[16];
    if (n > kPlOnlinePayloadMax) std::abort();
    client.readP2P(buf, sizeof buf, &n, nullptr, 0);
  }
  PL_ONLINE_ENTRY e{};
  int32_t details[kPlOnlineDetailMax];
  for (int i = 0; client.downloadedEntry(sink.lastEntries, i, &e, details, int(kPlOnlineDetailMax)); ++i) {
    if (e.detailCount > int(kPlOnlineDetailMax) || e.globalRank < 1) std::abort();
  }
  return 0;
}
