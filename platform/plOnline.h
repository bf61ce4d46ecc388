// The online service as start-up and shut-down see it: initialisation, the
// position of the service's overlay notices, whether the user is logged on,
// and shut-down. Initialisation signs in the identity of plOnlineConfig()
// on the lobby service it names (platform/online/): a service on another
// machine or process, one hosted on a thread of this process, or, when none
// is named, a local one with no socket (lobbies of this process only,
// leaderboards and achievements in the local store). The calls the game
// makes on the service are in platform/online/plOnlineApi.h. Tests can make
// the initialisation fail and the user not logged on.
#pragma once
#include <cstdint>
#include <string>

// Corners for plOnlineSetOverlayPosition.
enum : int {
  kPlOverlayTopLeft = 0,
  kPlOverlayTopRight = 1,
  kPlOverlayBottomLeft = 2,
  kPlOverlayBottomRight = 3,
};

// What plOnlineInit signs in with (the program's options fill it).
struct PL_ONLINE_CONFIG {
  uint32_t account = 1;              // the user's account number (0: the player's own, kept in secretPath)
  std::string name = "Player";       // persona name (at most 32 bytes)
  std::string serviceAddress;        // "" no service of another process
  uint16_t servicePort = 0;
  int hostPort = -1;                 // >= 0: host the service on this port (0: any) on a thread
  std::string hostAddress = "127.0.0.1";
  std::string storePath;             // the local or hosted service's store ("" in memory)
  uint32_t inviteAccount = 0;        // whom the invitation overlay invites (0: nobody)
  uint32_t connectTimeoutMs = 3000;
  // The account's secret file, or with account 0 the account file that
  // keeps the player's own account and its secret (plOnlineSecret.h). "":
  // a new secret (and with account 0 a new account) each run.
  std::string secretPath;
};
PL_ONLINE_CONFIG& plOnlineConfig();

// True when the service is up (then plOnlineShutdown must follow).
bool plOnlineInit();
void plOnlineSetOverlayPosition(int corner);
void plOnlineShutdown();
// True when the service is up and the user is signed in: an identity exists
// and, with a lobby service, its link is up.
bool plOnlineLoggedOn();
// Why the user is signed out, as a line to show ("" while signed in): the
// lobby service turned the sign-in away or did not answer, or no account
// secret could be made.
const char* plOnlineSignOutReason();

// --- state, for tests ---
bool plOnlineIsUp();
int plOnlineOverlayPosition();
// The next plOnlineInit calls fail (count 0: none fail).
void plOnlineFailInit(int count);
// Whether the user counts as logged on while the service is up (true at start).
void plOnlineSetLoggedOn(bool loggedOn);
// The port of the service this process hosts (0: none).
uint16_t plOnlineHostedPort();
