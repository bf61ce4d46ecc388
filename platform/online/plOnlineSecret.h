// An account's secret on the player's side: 32 random bytes from the
// operating system, made on the first sign-in and kept in a file of its own
// beside the save (readable by its owner only). The secret proves to the
// lobby service that the account is this player's; it is never printed.
#pragma once
#include <string>

#include "platform/online/plOnlineWire.h"

// What plOnlineLoadSecret could give.
enum PL_ONLINE_SECRET_STATE : int {
  kPlSecretNone = 0,     // no secret: the random source failed; the account must not sign in
  kPlSecretThisRun = 1,  // a fresh secret for this run only (the file is not usable)
  kPlSecretKept = 2,     // the file's secret, or a new one now kept in it
};

// Fills the secret from the operating system's random source; false (with
// errno set) when the source failed.
bool plOnlineRandomSecret(PL_ONLINE_SECRET* out);
// The secret kept at path, made and written (owner-only) when the file does
// not exist. When it exists but is not a secret or cannot be read or
// written, *out holds a fresh secret for this run only. When a secret had to
// be made and the random source failed, there is none. Every state but
// kPlSecretKept is said in one line naming the file.
PL_ONLINE_SECRET_STATE plOnlineLoadSecret(const std::string& path, PL_ONLINE_SECRET* out);
