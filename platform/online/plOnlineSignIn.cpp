#include "platform/online/plOnlineSignIn.h"

#include <sodium.h>

#include <cstring>

PL_SIGNIN_PROOF plSignInKey(const uint8_t salt[kPlSignInSaltSize], const PL_ONLINE_SECRET& secret) {
  uint8_t in[kPlSignInSaltSize + sizeof secret.bytes];
  std::memcpy(in, salt, kPlSignInSaltSize);
  std::memcpy(in + kPlSignInSaltSize, secret.bytes, sizeof secret.bytes);
  PL_SIGNIN_PROOF out;
  crypto_hash_sha256(out.bytes, in, sizeof in);
  return out;
}

PL_SIGNIN_PROOF plSignInAnswer(const PL_SIGNIN_PROOF& key, const uint8_t challenge[kPlSignInChallengeSize],
                               uint32_t account) {
  uint8_t in[kPlSignInChallengeSize + 4];
  std::memcpy(in, challenge, kPlSignInChallengeSize);
  for (int i = 0; i < 4; ++i) in[kPlSignInChallengeSize + size_t(i)] = uint8_t(account >> (8 * i));
  static_assert(sizeof key.bytes == crypto_auth_hmacsha256_KEYBYTES);
  PL_SIGNIN_PROOF out;
  crypto_auth_hmacsha256(out.bytes, in, sizeof in, key.bytes);
  return out;
}

bool plSignInSame(const uint8_t* a, const uint8_t* b, size_t size) {
  return sodium_memcmp(a, b, size) == 0;
}

bool plSignInReply(PlWireReader& r, uint32_t account, const PL_ONLINE_SECRET& secret, std::vector<uint8_t>* reply) {
  const bool claimed = r.range(r.u8(), 0, 1) == 1;
  const uint8_t* salt = r.raw(kPlSignInSaltSize);
  const uint8_t* challenge = r.raw(kPlSignInChallengeSize);
  if (!r.done()) return false;
  const PL_SIGNIN_PROOF key = plSignInKey(salt, secret);
  const PL_SIGNIN_PROOF proof = claimed ? plSignInAnswer(key, challenge, account) : key;
  PlWireWriter w(claimed ? kPlMsgAnswer : kPlMsgClaim);
  w.raw(proof.bytes, sizeof proof.bytes);
  *reply = std::move(w.bytes());
  return true;
}
