// The zone 3 boss's archive for the boss test world (stage 11's boss
// archive): entry 0 twenty-five models (0 the cap with node 3; 1 the core
// with nodes 10, 11 and 27; 2 the body with nodes 55, 64 and 76; 3 the base
// with node 6; the blocks, spike, shards, shell 19, gate 20 and backdrop 24
// plain), entry 1 their (empty) textures, entries 2 to 5 and 10 the motion
// banks of the lists, entries 6 to 9 the texture-animation banks.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"

namespace bosstest {

inline const std::vector<float> kZone3Clips = std::vector<float>(60, 30.0f);

// bodySeatY: the height of the base's node 6, where the body rides;
// coreSeatY: the height of the body's node 55, where the core rides.
// secondClips: the second motion bank (entry 3, the one the core's shell
// plays), empty for a bank without motions.
inline std::vector<uint8_t> zone3Archive(float bodySeatY = 60.0f, float coreSeatY = 100.0f,
                                         const std::vector<float>& secondClips = kZone3Clips) {
  std::vector<std::vector<uint8_t>> models;
  models.push_back(bossModelFile(4, {{.id = 3, .parent = 0, .at = {0, -20, 0}}}));
  models.push_back(bossModelFile(28, {{.id = 10, .parent = 0, .at = {0, -30, 0}},
                                      {.id = 11, .parent = 0, .at = {0, 20, 0}},
                                      {.id = 27, .parent = 0, .at = {0, 0, 10}}}));
  models.push_back(bossModelFile(77, {{.id = 55, .parent = 0, .at = {0, coreSeatY, 0}},
                                      {.id = 64, .parent = 0, .at = {-60, 40, -90}},
                                      {.id = 76, .parent = 0, .at = {60, 40, -90}}}));
  models.push_back(bossModelFile(7, {{.id = 6, .parent = 0, .at = {0, bodySeatY, 0}}}));
  for (int i = 4; i < 25; ++i) models.push_back(bossModelFile(2));
  return bossArchive(bossModelArchive(models),
                     {bossMotionBank(kZone3Clips), bossMotionBank(secondClips), bossMotionBank(kZone3Clips),
                      bossMotionBank(kZone3Clips), bossTexAnimBank({30}), bossTexAnimBank({30}),
                      bossTexAnimBank({30}), bossTexAnimBank({30}), bossMotionBank(kZone3Clips)});
}

}  // namespace bosstest
