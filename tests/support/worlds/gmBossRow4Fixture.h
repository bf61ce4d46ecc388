// Row 4's archive for the boss test world (row 4 loads it as the stage's boss
// archive), 50 entries: 0 eight models (0 the turret; 1 the body with nodes 0
// to 31, the ones the fight reads placed; 2 the boarding figure; 3 the arm
// with node 3; 4 the floor prop; 5 to 7 the floor blocks), 1 their (empty)
// textures, 2 the body's motions, 3 the prop's texture animation, 4 the
// figure's motions, 5 to 7 the floor blocks' texture animations, 8 the arms'
// motions, 9 and 10 the effect models the bank rows with a motion name, 11 to
// 46 "KYE" effect data, 47 to 49 the bank models' texture archives.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace bosstest {

// The body's motions 0 to 42: 20 frames each, the stride (1) 300, the
// walk's landings (16, 19, 23, 26; played at 4) 40, the recoil's rise (40)
// 24 and its loop (41) 30.
inline std::vector<float> row4BodyClips() {
  std::vector<float> clips(43, 20.0f);
  clips[1] = 300.0f;
  for (int m : {16, 19, 23, 26}) clips[m] = 40.0f;
  clips[40] = 24.0f;
  clips[41] = 30.0f;
  return clips;
}

// coreNodeY: the height of the body's node 2, where the core rides.
inline std::vector<uint8_t> row4Archive(float coreNodeY = 80.0f) {
  const std::vector<BossNodeDesc> placed = {
      {.id = 2, .parent = 0, .at = {0, coreNodeY, 0}},     {.id = 11, .parent = 0, .at = {-30, 8, 0}},
      {.id = 18, .parent = 0, .at = {30, 8, 0}},    {.id = 12, .parent = 0, .at = {-20, 40, 0}},
      {.id = 20, .parent = 0, .at = {20, 40, 0}},   {.id = 29, .parent = 0, .at = {0, 110, 0}},
      {.id = 30, .parent = 0, .at = {-40, 0, 0}},   {.id = 31, .parent = 0, .at = {40, 0, 0}},
      {.id = 26, .parent = 0, .at = {-50, 90, 0}},  {.id = 3, .parent = 0, .at = {50, 90, 0}},
  };
  const std::vector<uint8_t> body = bossModelFile(32, placed);
  const std::vector<uint8_t> arm = bossModelFile(4, {{.id = 3, .parent = 0, .at = {0, -20, 0}}});
  const std::vector<uint8_t> plain = bossModelFile(1);
  const std::vector<uint8_t> effect = kyeWrite({kyeBillboardGroup(10.0f)});
  const std::vector<uint8_t> textures = kybWrite({.members = {{.name = "ROW4.TXB", .data = txbWrite({})}}});
  std::vector<std::vector<uint8_t>> entries = {
      bossMotionBank(row4BodyClips()), bossTexAnimBank({16}), bossMotionBank({30}), bossTexAnimBank({16}),
      bossTexAnimBank({16}),           bossTexAnimBank({16}), bossMotionBank({30, 30}), bossMotionFile(20),
      bossMotionFile(20),
  };
  for (int i = 11; i <= 46; ++i) entries.push_back(effect);
  for (int i = 47; i <= 49; ++i) entries.push_back(textures);
  return bossArchive(bossModelArchive({plain, body, plain, arm, plain, plain, plain, plain}), entries);
}

}  // namespace bosstest
