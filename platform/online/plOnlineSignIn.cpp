#include "platform/online/plOnlineSignIn.h"

#include <cstring>

#include "platform/online/plSha256.h"

PL_SIGNIN_PROOF plSignInKey(const uint8_t salt[kPlSignInSaltSize], const PL_ONLINE_SECRET& secret) {
  uint8_t in[kPlSignInSaltSize + sizeof secret.bytes];
  std::memcpy(in, salt, kPlSignInSaltSize);
  std::memcpy(in + kPlSignInSaltSize, secret.bytes, sizeof secret.bytes);
  const PL_SHA256 h = plSha256(in, sizeof in);
  PL_SIGNIN_PROOF out;
  std::memcpy(out.bytes, h.bytes, sizeof out.bytes);
  return out;
}

PL_SIGNIN_PROOF plSignInAnswer(const PL_SIGNIN_PROOF& key, const uint8_t challenge[kPlSignInChallengeSize],
                               uint32_t account) {
  uint8_t in[kPlSignInChallengeSize + 4];
  std::memcpy(in, challenge, kPlSignInChallengeSize);
  for (int i = 0; i < 4; ++i) in[kPlSignInChallengeSize + size_t(i)] = uint8_t(account >> (8 * i));
  const PL_SHA256 h = plHmacSha256(key.bytes, sizeof key.bytes, in, sizeof in);
  PL_SIGNIN_PROOF out;
  std::memcpy(out.bytes, h.bytes, sizeof out.bytes);
  return out;
}

bool plSignInSame(const uint8_t* a, const uint8_t* b, size_t size) {
  uint8_t diff = 0;
  for (size_t i = 0; i < size; ++i) diff |= uint8_t(a[i] ^ b[i]);
  return diff == 0;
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
