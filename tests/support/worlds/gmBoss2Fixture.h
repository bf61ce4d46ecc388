// Boss2's archive for the boss test world (row 1 loads it as the stage's boss
// archive), 16 entries: 0 three models (the bomb; the body with nodes 0 to
// 20, nodes 2, 3, 20 and 6 to 15 placed; the attached part), 1 their (empty)
// textures, 2 the body's motions, 3 its texture animation, 4 the part's
// motions, 5 the effect bank's motion, 6 to 13 "KYE" effect data, 14 the
// effects' texture archive, 15 the effect bank's model archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace bosstest {

// Motions 0 to 22 of the body and the part: the claw's opening (4) and
// lowering (7) short, the power-up (16) longer than its 119-frame charge.
inline const std::vector<float> kBoss2Clips = {30, 60, 30, 30, 12, 10, 30, 20, 40, 40, 30, 30,
                                               60, 20, 30, 20, 140, 30, 30, 20, 30, 20, 30};

// clawAt: the rest height of node 3, the seat of the claw's hold, above
// the body's origin (draw space).
inline std::vector<uint8_t> boss2Archive(float clawAt = -20.0f) {
  std::vector<BossNodeDesc> nodes = {{.id = 2, .parent = 0, .at = {0, 10, 0}},
                                     {.id = 3, .parent = 0, .at = {0, clawAt, 0}},
                                     {.id = 20, .parent = 0, .at = {0, -24, 0}}};
  for (int16_t n = 6; n <= 15; ++n) nodes.push_back({.id = n, .parent = 0, .at = {float(n - 10) * 4.0f, -8, 0}});
  const std::vector<uint8_t> body = bossModelFile(21, nodes);
  const std::vector<uint8_t> bomb = bossModelFile(1);
  const std::vector<uint8_t> part = bossModelFile(3);
  const std::vector<uint8_t> effect = kyeWrite({kyeBillboardGroup(10.0f)});
  const std::vector<uint8_t> textures = kybWrite({.members = {{.name = "BOSS2.TXB", .data = txbWrite({})}}});
  const std::vector<uint8_t> bank = kybWrite({.members = {{.name = "BOSS2BANK.TXB", .data = txbWrite({})}}});
  std::vector<std::vector<uint8_t>> entries = {bossMotionBank(kBoss2Clips), bossTexAnimBank({16}),
                                               bossMotionBank(kBoss2Clips), bossMotionFile(20)};
  for (int i = 6; i <= 13; ++i) entries.push_back(effect);
  entries.push_back(textures);
  entries.push_back(bank);
  return bossArchive(bossModelArchive({bomb, body, part}), entries);
}

}  // namespace bosstest
