// Boss1's archive for the boss test world (row 0 loads it as stage 3's boss
// archive): entry 0 three models (the body with nodes 2, 9, 11 and 13 placed;
// part 336 with its chain, nodes 2 to 10, and the tip 11; part 337), entry 1
// their (empty) textures, entries 2 to 4 the motion banks of the three
// pieces, entries 5 to 7 "KYE" effect data of the shockwaves and waves,
// entry 8 the effects' texture archive (a "TXB" bundle).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace bosstest {

// Body motions 0 to 12 by id: the sway, the wind-up (long enough for its
// three cues), the jump, the landing (long enough for its two cues), the
// pose.
inline const std::vector<float> kBoss1BodyClips = {30, 30, 150, 40, 90, 30, 30, 30, 30, 30, 40, 30, 30};
inline const std::vector<float> kBoss1StrikerClips = {30, 30, 30, 30, 30, 30, 30, 30, 30};
inline const std::vector<float> kBoss1ReactorClips = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 20, 30, 30};

// bodyNodes: the body's node count (its parts hang from nodes 2 to 13;
// fewer is a damaged body). reactorAt: the rest place of the reactor's node 1.
// link: the drop of each of the chain's nodes below the one before.
inline std::vector<uint8_t> boss1Archive(int32_t bodyNodes = 14, std::array<float, 3> reactorAt = {0, 0, 0},
                                         float link = 8.0f) {
  std::vector<BossNodeDesc> bodyPlaced;
  for (const BossNodeDesc& n : {BossNodeDesc{.id = 2, .parent = 0, .at = {0, -20, 0}},
                                BossNodeDesc{.id = 9, .parent = 0, .at = {0, 30, 0}},
                                BossNodeDesc{.id = 11, .parent = 0, .at = {-20, 40, 0}},
                                BossNodeDesc{.id = 13, .parent = 0, .at = {24, 40, 0}}})
    if (n.id < bodyNodes) bodyPlaced.push_back(n);
  const std::vector<uint8_t> body = bossModelFile(bodyNodes, bodyPlaced);
  std::vector<BossNodeDesc> chain;
  for (int16_t n = 2; n <= 10; ++n) chain.push_back({.id = n, .parent = int16_t(n == 2 ? 0 : n - 1), .at = {0, -link, 0}});
  chain.push_back({.id = 11, .parent = 10, .at = {0, -link, 0}});
  const std::vector<uint8_t> striker = bossModelFile(12, chain);
  const bool reactorMoved = reactorAt != std::array<float, 3>{0, 0, 0};
  const std::vector<uint8_t> reactor =
      reactorMoved ? bossModelFile(3, {{.id = 1, .parent = 0, .at = {reactorAt[0], reactorAt[1], reactorAt[2]}}})
                   : bossModelFile(3);
  const std::vector<uint8_t> effect = kyeWrite({kyeBillboardGroup(10.0f)});
  const std::vector<uint8_t> textures = kybWrite({.members = {{.name = "BOSS1.TXB", .data = txbWrite({})}}});
  return bossArchive(bossModelArchive({body, striker, reactor}),
                     {bossMotionBank(kBoss1BodyClips), bossMotionBank(kBoss1StrikerClips),
                      bossMotionBank(kBoss1ReactorClips), effect, effect, effect, textures});
}

}  // namespace bosstest
