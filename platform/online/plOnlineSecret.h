// An account's secret on the player's side: 32 random bytes from the
// operating system, made on the first sign-in and kept in a file of its own
// beside the save (readable by its owner only). The secret proves to the
// lobby service that the account is this player's; it is never printed.
#pragma once
#include <string>

#include "platform/online/plOnlineWire.h"

// Fills the secret from the operating system's random source.
bool plOnlineRandomSecret(PL_ONLINE_SECRET* out);
// The secret kept at path, made and written (owner-only) when the file does
// not exist. False, with one line naming the file, when it exists but is not
// a secret or cannot be read or written; *out then holds a fresh secret for
// this run only.
bool plOnlineLoadSecret(const std::string& path, PL_ONLINE_SECRET* out);
