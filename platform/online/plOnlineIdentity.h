// The lobby service's identity: the signing key pair it proves itself with
// to every client (plOnlineSignIn.h), which the game remembers per account
// where it signed in (plOnlineClaims.h). A service with a store keeps it
// beside the store, in "STORE.identity" (readable and writable by its owner
// only), made on its first start: wherever the service is reached, at
// whatever address or port, it is the same service. A service in memory
// has a new identity each run. Copies started at once on one store make one
// identity between them.
//
// The file: "KYOI", a version byte (1) and the key pair's 32-byte seed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/plOnlineSignIn.h"

inline constexpr size_t kPlIdentitySeedSize = 32;

// The identity file beside a store.
std::string plOnlineIdentityPath(const std::string& storePath);
// The file's bytes for a seed.
std::vector<uint8_t> plOnlineIdentityFile(const uint8_t seed[kPlIdentitySeedSize]);
// Reads a file's bytes; false with *why naming the fault when they are not
// an identity file of this version.
bool plOnlineIdentityParse(const uint8_t* bytes, size_t size, uint8_t seed[kPlIdentitySeedSize], std::string* why);
// The identity kept at path, made (owner-only) when there is none. A file
// found readable by others is made its owner's alone, and said once. False,
// with *why, when the file cannot be read, is no identity file or cannot be
// made: the file is left as it is.
bool plOnlineIdentityLoad(const std::string& path, PL_SIGNIN_SIGNER* out, std::string* why);
// A new identity for this run only; false when the random source failed.
bool plOnlineIdentityFresh(PL_SIGNIN_SIGNER* out);
