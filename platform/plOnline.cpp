/*
 * Starts and stops the online client and reports whether the user is signed in. plOnlineInit turns
 * the configuration, which must be filled beforehand, into an identity, a link to a lobby service
 * and one client that receives both. A missing secret or link does not make it fail: the client
 * then exists without a link, and flags keep the cause for plOnlineSignOutReason. Queries go
 * through plOnlineCurrentClient, so a client chosen from outside takes the place of the one made
 * here.
 */
#include "platform/plOnline.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/online/plOnlineApi.h"
#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineEnet.h"
#include "platform/online/plOnlineMemHub.h"
#include "platform/online/plOnlineResolve.h"
#include "platform/online/plOnlineSecret.h"
#include "platform/plCallLog.h"

namespace {

std::atomic<bool> gUp{false};
// -1 until a corner is set; shut-down leaves it as it is.
std::atomic<int> gOverlay{-1};
std::atomic<int> gFailCount{0};
// Combined with the client's own state, so it can force signed out but cannot sign anyone in.
std::atomic<bool> gLoggedOn{true};
bool gNoAnswer = false;  // the named service did not answer
bool gNoAddress = false;  // the named service's address is not one, or its host is not found
bool gNoSecret = false;  // no account secret could be made

PL_ONLINE_CONFIG gOnlineConfig;
// What plOnlineInit made: the local hub or the hosted service, and the client.
std::unique_ptr<PlOnlineMemHub> gOnlineHub;
std::unique_ptr<PlOnlineServiceThread> gOnlineHost;
std::unique_ptr<PlOnlineClient> gOnlineClient;
// Not owned; while set it hides gOnlineClient.
PlOnlineClient* gOnlineChosen = nullptr;

// The client, which was given the link, goes before the hub or hosted service at the other end of
// it.
void onlineTearDown() {
  gOnlineChosen = nullptr;
  gOnlineClient.reset();
  gOnlineHub.reset();
  gOnlineHost.reset();
}

}  // namespace

PL_ONLINE_CONFIG& plOnlineConfig() {
  return gOnlineConfig;
}

bool plOnlineInit() {
  plCallLog("plOnlineInit");
  if (gFailCount.load() > 0) {
    // Each forced failure uses up one count and returns before the tear-down, so an earlier client
    // stays.
    gFailCount.fetch_sub(1);
    return false;
  }
  onlineTearDown();
  const PL_ONLINE_CONFIG& c = gOnlineConfig;
  PL_ONLINE_CLIENT_CONFIG cc;
  cc.account = c.account;
  cc.name = c.name;
  cc.inviteAccount = c.inviteAccount;
  PL_ONLINE_SECRET_STATE secret = kPlSecretThisRun;
  if (!c.secretPath.empty()) {
    // A non-zero account needs only its secret from the file; account 0 has its number filled in
    // too.
    secret = c.account ? plOnlineLoadSecret(c.secretPath, &cc.secret)
                       : plOnlineLoadAccount(c.secretPath, &cc.account, &cc.secret);
  } else if ((c.account == 0 && !plOnlineRandomAccount(&cc.account)) || !plOnlineRandomSecret(&cc.secret)) {
    std::fprintf(stderr, "online: no account secret can be made (the system's random source failed: %s); "
                 "not signed in.\n", std::strerror(errno));
    secret = kPlSecretNone;
  }
  // The name the game reaches the service by, in its lines and claims. A
  // service of this process is named by its store, whatever port it listens
  // on; one in memory forgets its accounts, so its claims are not remembered.
  const bool inProcess = c.hostPort >= 0 || c.serviceAddress.empty();
  std::error_code error;
  // Made absolute so that the same store has the same name from any working directory: lobby.db in
  // /tmp gives "store /tmp/lobby.db". If that fails, the path is used as configured.
  const std::filesystem::path store = std::filesystem::absolute(c.storePath, error);
  if (!inProcess) {
    cc.service = c.serviceAddress + ":" + std::to_string(c.servicePort);
  } else {
    cc.service = c.storePath.empty() ? "memory" : "store " + (error ? c.storePath : store.string());
  }
  // Only an account kept in its file has claims kept beside it.
  if (secret == kPlSecretKept && !(inProcess && c.storePath.empty())) cc.claimsPath = plOnlineClaimsPath(c.secretPath);
  gNoAnswer = false;
  gNoAddress = false;
  gNoSecret = secret == kPlSecretNone;
  if (gNoSecret) {
    // Without a secret the account is not signed in anywhere.
    gOnlineClient = std::make_unique<PlOnlineClient>(cc, nullptr);
    // Up although signed out, so the game runs on and must still call plOnlineShutdown.
    gUp.store(true);
    return true;
  }
  PL_ONLINE_SERVICE_CONFIG sc;
  sc.storePath = c.storePath;
  std::unique_ptr<PlOnlineLink> link;
  // Hosting takes precedence: serviceAddress is looked at only when hostPort is negative, and 0
  // still hosts.
  if (c.hostPort >= 0) {
    gOnlineHost = std::make_unique<PlOnlineServiceThread>();
    if (gOnlineHost->start(sc, c.hostAddress, uint16_t(c.hostPort))) {
      link = plOnlineEnetConnect(c.hostAddress == "0.0.0.0" ? "127.0.0.1" : c.hostAddress, gOnlineHost->port(),
                                 c.connectTimeoutMs);
      if (!link) {
        std::fprintf(stderr, "online: the lobby service this game hosts on port %u did not answer; signed out.\n",
                     unsigned(gOnlineHost->port()));
        gNoAnswer = true;
      }
    }
  } else if (!c.serviceAddress.empty()) {
    std::string address, why;
    // Only the connection uses the resolved address; cc.service keeps the configured name, so it
    // does not change with the lookup.
    if (!plOnlineResolve(c.serviceAddress, c.connectTimeoutMs, &address, &why)) {
      std::fprintf(stderr, "online: the lobby service's address %s: %s; signed out.\n", cc.service.c_str(),
                   why.c_str());
      gNoAddress = true;
    } else if (!(link = plOnlineEnetConnect(address, c.servicePort, c.connectTimeoutMs))) {
      std::fprintf(stderr, "online: the lobby service at %s:%u did not answer (it is down, unreachable or "
                   "too busy to take the connection); signed out.\n",
                   c.serviceAddress.c_str(), unsigned(c.servicePort));
      gNoAnswer = true;
    }
  } else {
    gOnlineHub = std::make_unique<PlOnlineMemHub>(sc);
    link = gOnlineHub->connect();
  }
  // link is null here when any attempt above failed.
  gOnlineClient = std::make_unique<PlOnlineClient>(cc, std::move(link));
  gUp.store(true);
  return true;
}

void plOnlineSetOverlayPosition(int corner) {
  plCallLog("plOnlineSetOverlayPosition");
  gOverlay.store(corner);
}

void plOnlineShutdown() {
  plCallLog("plOnlineShutdown");
  // Lowered first, so that plOnlineLoggedOn answers false before the client is destroyed.
  gUp.store(false);
  onlineTearDown();
}

bool plOnlineLoggedOn() {
  plCallLog("plOnlineLoggedOn");
  if (!gUp.load() || !gLoggedOn.load()) return false;
  PlOnlineClient* c = plOnlineCurrentClient();
  return c && c->loggedOn();
}

const char* plOnlineSignOutReason() {
  if (plOnlineLoggedOn()) return "";
  PlOnlineClient* c = plOnlineCurrentClient();
  // The client's own refusal is the most specific cause and comes first. The flags after it date
  // from the last plOnlineInit and outlive a shut-down; a lost link is what remains when the
  // service is up and none of them is set.
  if (c && c->refusal()) return c->refusalText();
  if (gNoSecret) return "no account secret could be made (the system's random source failed)";
  if (gNoAddress) return "the lobby service's address is not an address or a known host name";
  if (gNoAnswer) return "the lobby service did not answer";
  return gUp.load() && c ? "the link to the lobby service was lost" : "";
}

bool plOnlineIsUp() {
  return gUp.load();
}

int plOnlineOverlayPosition() {
  return gOverlay.load();
}

void plOnlineFailInit(int count) {
  gFailCount.store(count < 0 ? 0 : count);
}

void plOnlineSetLoggedOn(bool loggedOn) {
  gLoggedOn.store(loggedOn);
}

uint16_t plOnlineHostedPort() {
  return gOnlineHost ? gOnlineHost->port() : 0;
}

// Only the pointer is kept, so the caller must keep the client alive while it is chosen. Null goes
// back to the one plOnlineInit made; plOnlineInit and plOnlineShutdown also drop the choice.
void plOnlineUseClient(PlOnlineClient* client) {
  gOnlineChosen = client;
}

PlOnlineClient* plOnlineCurrentClient() {
  return gOnlineChosen ? gOnlineChosen : gOnlineClient.get();
}
