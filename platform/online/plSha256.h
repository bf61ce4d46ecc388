// SHA-256 of a byte run (the lobby service hashes account secrets with it).
#pragma once
#include <cstddef>
#include <cstdint>

struct PL_SHA256 {
  uint8_t bytes[32];
};
PL_SHA256 plSha256(const uint8_t* data, size_t size);
