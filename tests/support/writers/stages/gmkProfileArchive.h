// Collision-profile archives of the gimmicks (pairs of a height-cell member
// and an angle-byte member, in pair order), built from collBlockWriter's
// cells with kybWrite.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/writers/stages/collBlockWriter.h"
#include "tests/support/writers/common/kybWriter.h"

namespace gmktest {

// One pair for a solid of width x height: every cell `cell`, every angle
// byte `angle`. cut > 0 shortens the height member by that many bytes.
struct ProfilePair {
  uint16_t width = 0, height = 0;
  collfix::Cell cell = collfix::cellFull();
  uint8_t angle = 0;
  uint32_t cut = 0;
};

inline std::vector<uint8_t> profileArchive(const std::vector<ProfilePair>& pairs) {
  KybArchive arc;
  int k = 0;
  for (const ProfilePair& p : pairs) {
    const size_t cells = size_t(p.width / 8) * size_t(p.height / 8);
    const std::vector<uint16_t> words = collfix::profileHeights(std::vector<collfix::Cell>(cells, p.cell));
    std::vector<uint8_t> h(words.size() * 2);
    std::memcpy(h.data(), words.data(), h.size());
    h.resize(h.size() > p.cut ? h.size() - p.cut : 0);
    arc.members.push_back({.name = kybMemberName("H", k), .data = h});
    arc.members.push_back({.name = kybMemberName("A", k), .data = std::vector<uint8_t>(cells, p.angle)});
    ++k;
  }
  return kybWrite(arc);
}

}  // namespace gmktest
