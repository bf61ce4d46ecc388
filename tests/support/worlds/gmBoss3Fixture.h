// Boss3's archive for the boss test world (row 2 loads it as the stage's boss
// archive), 4 entries: 0 two models (the body with nodes 0 to 2, node 2
// placed above the root; the part), 1 their (empty) textures, 2 the body's
// motions, 3 the part's motions.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"

namespace bosstest {

// Body motions 0 to 8: the turn-to-face rows (4 and 5, rows 3 and 4) short,
// the pattern's call (6, row 5, played once) and the arena entry (7, row 2)
// of lengths of their own.
inline const std::vector<float> kBoss3BodyClips = {30, 30, 30, 30, 20, 24, 40, 50, 30};
// Part motions 0 to 12: the taunts (3, 4) and the hurt reaction (11) short.
inline const std::vector<float> kBoss3PartClips = {30, 30, 30, 16, 18, 30, 30, 20, 24, 40, 50, 26, 30};
// Where node 2 rests (draw space, y up): the part sits 20 above the body.
inline constexpr float kBoss3Node2Up = 20.0f;

inline std::vector<uint8_t> boss3Archive() {
  const std::vector<uint8_t> body = bossModelFile(3, {{.id = 2, .parent = 0, .at = {0, kBoss3Node2Up, 0}}});
  const std::vector<uint8_t> part = bossModelFile(3);
  return bossArchive(bossModelArchive({body, part}), {bossMotionBank(kBoss3BodyClips), bossMotionBank(kBoss3PartClips)});
}

}  // namespace bosstest
