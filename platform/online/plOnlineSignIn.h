// The sign-in's proofs, as both ends compute them. The service keeps per
// account a salt and the account's key, SHA-256(salt || secret); the secret
// itself stays with the player. The first sign-in of an account claims it:
// the client sends the key made with the salt the service chose. Every later
// sign-in answers a fresh random challenge with HMAC-SHA-256 under the key
// of the challenge and the account number, so that an answer read off the
// network is worth nothing on another connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/online/plOnlineWire.h"

inline constexpr size_t kPlSignInSaltSize = 16;
inline constexpr size_t kPlSignInChallengeSize = 32;
inline constexpr size_t kPlSignInProofSize = 32;

struct PL_SIGNIN_PROOF {
  uint8_t bytes[kPlSignInProofSize] = {};
};

PL_SIGNIN_PROOF plSignInKey(const uint8_t salt[kPlSignInSaltSize], const PL_ONLINE_SECRET& secret);
PL_SIGNIN_PROOF plSignInAnswer(const PL_SIGNIN_PROOF& key, const uint8_t challenge[kPlSignInChallengeSize],
                               uint32_t account);
// The reply to a challenge (read after its kind byte): the answer, or the
// claim of an account the service has no key of. False when the challenge
// is malformed.
bool plSignInReply(PlWireReader& challenge, uint32_t account, const PL_ONLINE_SECRET& secret,
                   std::vector<uint8_t>* reply);
// Equal, in a time that does not depend on where they differ.
bool plSignInSame(const uint8_t* a, const uint8_t* b, size_t size);
