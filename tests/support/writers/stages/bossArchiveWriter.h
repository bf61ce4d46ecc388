// The bosses' synthetic data: model files with a skeleton of chosen nodes,
// motion and texture-animation banks whose entries last chosen frames, and
// the boss archive that holds them as a boss stage's load list brings it:
//
//   entry 0   an archive of the boss models
//   entry 1   an archive of their textures (empty by default)
//   entry 2.. whatever the boss binds into resource slots (motion banks,
//             texture-animation banks, effect data, texture archives)
//
//   std::vector<uint8_t> a = bossArchive(
//       bossModelArchive({bossModelFile(12, {{.id = 9, .parent = 0, .at = {0, 40, 0}}})}),
//       {bossMotionBank({30, 60}), bossTexAnimBank({16})});
#pragma once
#include <cstdint>
#include <vector>

// A node of a boss skeleton placed by hand: its parent node (-1 a root) and
// its rest translation from that parent (draw space: y up). A placed node of
// the sample's keeps its rest turn (node 1's is a quarter turn about y)
// unless `unturned`.
struct BossNodeDesc {
  int16_t id = 0;
  int16_t parent = -1;
  float at[3] = {0, 0, 0};
  bool unturned = false;
};

// A model whose node i (0 to nodeCount - 1) has palette slot i: the sample
// model's three nodes and meshes, the others roots at the origin, except the
// placed ones. Its bounding radius is `radius`.
std::vector<uint8_t> bossModelFile(int32_t nodeCount, const std::vector<BossNodeDesc>& placed = {},
                                   float radius = 10.0f);
// An archive of model files ("MODEL<i>.QZ").
std::vector<uint8_t> bossModelArchive(const std::vector<std::vector<uint8_t>>& models);
// A motion bank: an archive whose member i holds one motion of lengths[i]
// frames (motion id i of the bank).
std::vector<uint8_t> bossMotionBank(const std::vector<float>& lengths);
// A texture-animation bank: member i one material motion of lengths[i]
// frames.
std::vector<uint8_t> bossTexAnimBank(const std::vector<float>& lengths);
// One motion file of one motion of `length` frames (not an archive).
std::vector<uint8_t> bossMotionFile(float length);
// The boss archive: the model archive at entry 0, the texture archive at 1
// (an empty archive when none is given), then the entries from 2 on.
std::vector<uint8_t> bossArchive(const std::vector<uint8_t>& models, const std::vector<std::vector<uint8_t>>& entries,
                                 const std::vector<uint8_t>& textures = {});
