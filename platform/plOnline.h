// The online service as start-up and shut-down see it: initialisation, the
// position of the service's overlay notices, whether the user is logged on,
// and shut-down. This is a local stand-in that always succeeds; the online
// play layer replaces what stands behind these calls. Tests can make the
// initialisation fail and the user not logged on.
#pragma once

// Corners for plOnlineSetOverlayPosition.
enum : int {
  kPlOverlayTopLeft = 0,
  kPlOverlayTopRight = 1,
  kPlOverlayBottomLeft = 2,
  kPlOverlayBottomRight = 3,
};

// True when the service is up (then plOnlineShutdown must follow).
bool plOnlineInit();
void plOnlineSetOverlayPosition(int corner);
void plOnlineShutdown();
// True when the service is up and the user is logged on to it.
bool plOnlineLoggedOn();

// --- state, for tests ---
bool plOnlineIsUp();
int plOnlineOverlayPosition();
// The next plOnlineInit calls fail (count 0: none fail).
void plOnlineFailInit(int count);
// Whether the user counts as logged on while the service is up (true at start).
void plOnlineSetLoggedOn(bool loggedOn);
