// Writes one character kind's five resources in memory: the look 0 models
// and their textures, the look 1 models and their textures, and the motion
// list, a "#KYB" archive of motion files with chosen clip lengths.
//
//   PlyCharSet set = plyCharSetWrite({.clipLengths = {10, 20, 30}});
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct PlyCharSetDesc {
  int models = 4;                          // per look (the sample model each)
  std::vector<float> clipLengths{10, 20};  // one motion file per length (frames 0..length)
  bool lookOne = true;                     // false: no look 1 resources (empty)
};

// Resources 0..4 in the order the player keeps them; an empty one is absent.
using PlyCharSet = std::array<std::vector<uint8_t>, 5>;

PlyCharSet plyCharSetWrite(const PlyCharSetDesc& desc = {});
// One motion file of the given length, as the list holds them.
std::vector<uint8_t> plyCharMotionFile(float length);
