// The zone 1 boss's archive for the boss test world (stage 3's boss
// archive): entry 0 six models (0 cap with node 3; 1 core with nodes 2 and
// 10; 2 body with nodes 7 to 60, 7, 38 and 49 placed; 3 arm with node 12;
// 4 pillar; 5 link), entry 1 their (empty) textures, entries 2 to 5 the
// motion banks of the cap, core, body and arms, entries 6 and 7 the
// texture-animation banks of the body and the arms.
#pragma once
#include <cstdint>
#include <vector>

#include <string>
#include <utility>

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"

namespace bosstest {

// Body motions by id: 60 frames each but the beam's opening (14), which
// outlasts the 90 frames of its shield.
inline const std::vector<float> kZone1BodyClips = {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 400, 60,
                                                   60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60};
// Up to the arms' spin motions (26 and 27).
inline const std::vector<float> kZone1SmallClips = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
                                                    30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

// The body's nodes: 7 its root, 38 the core's seat at coreNodeY, 49 (the
// beam's origin) a little higher, the others a little below the root. Node
// heights are the model's (up is up; the body draws them about three times
// as large): 49 lies in the arena's view, about 230 above the floor, where a
// started beam, culled like any object, is not deleted at once.
inline std::vector<BossNodeDesc> zone1BodyNodes(float coreNodeY = 100.0f) {
  std::vector<BossNodeDesc> body;
  for (int16_t n = 7; n <= 60; ++n) {
    const float y = n == 7 ? 0.0f : n == 38 ? coreNodeY : n == 49 ? 100.0f : -10.0f;
    body.push_back({.id = n, .parent = int16_t(n == 7 ? 0 : 7), .at = {0, y, 0}});
  }
  return body;
}

// The six model files in set order (cap, core, body, arm, pillar, link).
inline std::vector<std::vector<uint8_t>> zone1Models(float coreNodeY = 100.0f) {
  const std::vector<uint8_t> cap = bossModelFile(4, {{.id = 3, .parent = 0, .at = {0, -20, 0}}});
  const std::vector<uint8_t> core =
      bossModelFile(11, {{.id = 2, .parent = 0, .at = {0, 0, 0}}, {.id = 10, .parent = 0, .at = {0, -30, 0}}});
  const std::vector<uint8_t> arm = bossModelFile(13, {{.id = 12, .parent = 0, .at = {0, 100, 0}}});
  return {cap, core, bossModelFile(61, zone1BodyNodes(coreNodeY)), arm, bossModelFile(2), bossModelFile(2)};
}

// Entries 2 to 7: the motion banks of the cap, core, body and arms, the
// texture-animation banks of the body and the arms.
inline std::vector<std::vector<uint8_t>> zone1Banks() {
  return {bossMotionBank(kZone1SmallClips), bossMotionBank(kZone1SmallClips), bossMotionBank(kZone1BodyClips),
          bossMotionBank(kZone1SmallClips), bossTexAnimBank({30, 30}),         bossTexAnimBank({30, 30})};
}

// coreNodeY: the height of the body's node 38, where the core rides during
// the fight.
inline std::vector<uint8_t> zone1Archive(float coreNodeY = 100.0f) {
  return bossArchive(bossModelArchive(zone1Models(coreNodeY)), zone1Banks());
}

// The backdrop set of stage 3's load list: three models, their (empty)
// textures and the texture animations of the first two.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> zone1StageFiles() {
  return {
      {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MDL.KYB", bossModelArchive({bossModelFile(2), bossModelFile(2), bossModelFile(2)})},
      {"G_ZONE1/BOSS/VI2_BOSS01_LAND_TEX.KYB", kybWrite({})},
      {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MAT.KYB", bossTexAnimBank({30, 30})},
  };
}

}  // namespace bosstest
