// SHA-256 of a byte run, and HMAC-SHA-256 (the keyed hash of the sign-in's
// answer, platform/online/plOnlineSignIn.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct PL_SHA256 {
  uint8_t bytes[32];
};
PL_SHA256 plSha256(const uint8_t* data, size_t size);
PL_SHA256 plHmacSha256(const uint8_t* key, size_t keySize, const uint8_t* data, size_t size);
