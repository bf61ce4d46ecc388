// Boss4's archive for the boss test world (row 3 loads it as the stage's
// boss archive): entry 0 seven models (the body with nodes 0 to 10, 2, 5,
// 6, 7 and 10 placed; the arm with nodes 0 to 9, 6 and 9 placed; the
// orbiting part; four drops with node 0), entry 1 their (empty) textures,
// entries 2 to 4 the motion banks of the body, the arm and the drops,
// entries 5 to 14 "KYE" effect data, entry 15 the effects' texture archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace bosstest {

// Body motions 0 to 10, arm motions 0 to 11, the drops' opening motion.
inline const std::vector<float> kBoss4BodyClips = {30, 30, 40, 40, 30, 30, 30, 30, 30, 20, 30};
inline const std::vector<float> kBoss4ArmClips = {30, 30, 24, 24, 40, 30, 30, 30, 30, 20, 20, 30};
inline const std::vector<float> kBoss4DropClips = {12};

inline std::vector<uint8_t> boss4Archive() {
  const std::vector<uint8_t> body = bossModelFile(11, {{.id = 2, .parent = 0, .at = {0, -10, 0}},
                                                       {.id = 5, .parent = 0, .at = {-16, 0, 0}},
                                                       {.id = 6, .parent = 0, .at = {12, 20, 0}},
                                                       {.id = 7, .parent = 0, .at = {-12, 20, 0}},
                                                       {.id = 10, .parent = 0, .at = {16, 0, 0}}});
  const std::vector<uint8_t> arm =
      bossModelFile(10, {{.id = 6, .parent = 0, .at = {-8, 30, 0}}, {.id = 9, .parent = 0, .at = {-24, 36, 0}}});
  const std::vector<uint8_t> part = bossModelFile(3);
  const std::vector<uint8_t> drop = bossModelFile(1);
  const std::vector<uint8_t> effect = kyeWrite({kyeBillboardGroup(10.0f)});
  const std::vector<uint8_t> textures = kybWrite({.members = {{.name = "BOSS4.TXB", .data = txbWrite({})}}});
  std::vector<std::vector<uint8_t>> entries = {bossMotionBank(kBoss4BodyClips), bossMotionBank(kBoss4ArmClips),
                                               bossMotionBank(kBoss4DropClips)};
  for (int i = 5; i <= 14; ++i) entries.push_back(effect);
  entries.push_back(textures);
  return bossArchive(bossModelArchive({body, arm, part, drop, drop, drop, drop}), entries);
}

}  // namespace bosstest
