// The final zone's race as a placement layer: the race controller (type
// 433) with its trigger bytes 6-9, the route points (669: speed byte 6,
// order byte 8, kind byte 9), the race and stop marks (670, 671), springs
// (480-487, power byte 6) and shutter doors (793, 794), each at its world
// position (blocks of 256 units, as the placement reads them).
#pragma once
#include <cstdint>
#include <vector>

struct RaceLayoutPoint {
  int32_t x, y;
  int8_t speed;
  uint8_t order, kind;
};

struct RaceLayoutThing {
  uint16_t type;
  int32_t x, y;
  uint8_t byte6 = 0;
};

struct RaceLayout {
  uint16_t w = 16, h = 8;  // blocks
  int32_t ctrlX = 512, ctrlY = 1216;
  uint8_t bytes[4] = {0, 0, 64, 0};  // trigger: x offset, y offset, width, height (and platform)
  std::vector<RaceLayoutPoint> points;
  int32_t markX = 2048, markY = 1216;
  int32_t stopX = 2600, stopY = 1216;
  std::vector<RaceLayoutThing> things;  // springs, shutters and the like
};

// The layer file (object layer 1 of the stage).
std::vector<uint8_t> raceLayoutWrite(const RaceLayout& layout);
