// The act of a boss of the numbered rows (loaded mid-stage by the game
// manager) for the whole-game runs: the boss's own stage with a map 16
// blocks high, whose scroll bounds keep no margin at the top (an axis of 16
// blocks or fewer keeps none), so the arena reaches the map's top, from
// which these bosses' heights are fixed; the fall-out line lies 528 above
// the map's bottom, under the floor. On the floor: the players' start
// inside the area that asks the game manager for the boss's row, a few rings,
// the bounds closing around the arena once the players have passed their
// object, the boss's stage object in the arena and the capsule behind it.
#pragma once
#include <cstdint>
#include <vector>

#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "tests/app/gsBossStageFixture.h"

inline constexpr uint16_t kMidRowAreaType = 283;  // asks for the row in its flag word
inline constexpr int32_t kMidStartX = 640;
inline constexpr int32_t kMidCloseX = 1200;
// The arena's scroll bounds once closed, and the capsule past its right.
inline constexpr int32_t kMidArenaL = kMidCloseX - 160;
inline constexpr int32_t kMidArenaR = kMidCloseX + 320;
inline constexpr int32_t kMidCapsuleX = kMidArenaR + 600;

struct BossMidStage {
  int32_t row = 0;           // the boss row the start's area asks for
  uint16_t stageType = 0;    // the boss's stage object
  int32_t bossX = 0, bossY = 0;
  int floorRow = 4;          // the floor's top, in blocks
  // The closing bounds: edges, and the parameter bytes (left and top from
  // the object, 2 x -80 and 0, then the width and height, 2 x 240 and 0).
  uint16_t closeEdges = kGmGmkEdgeLatentLeft | kGmGmkEdgeRight;
  std::vector<uint8_t> closeParam{uint8_t(-80), 0, 240, 0};
  bool rings = true;         // a row of rings between the start and the arena
  int32_t capsuleX = kMidCapsuleX;
  int mapW = 48;             // in blocks
};

inline int32_t bossMidFloorY(const BossMidStage& s) { return s.floorRow * 64; }

inline BossStageMap bossMidMap(const BossMidStage& s) {
  BossStageMap m;
  m.w = s.mapW;
  m.h = 16;
  const int32_t floorY = bossMidFloorY(s);
  m.solids.push_back({0, s.floorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = kMidStartX, .y = floorY, .flags = 0x8000},
      {.type = kMidRowAreaType, .x = kMidStartX, .y = floorY, .flags = uint16_t(s.row),
       .param = {uint8_t(-64), uint8_t(-96), 128, 128}},
      {.type = kGmGmkCloseWaitType2, .x = kMidCloseX, .y = floorY, .flags = s.closeEdges, .param = s.closeParam},
      {.type = s.stageType, .x = s.bossX, .y = s.bossY},
      {.type = kGmGmkCapsuleType, .x = s.capsuleX, .y = floorY},
  };
  if (s.rings)
    for (int32_t x = kMidStartX + 120; x < kMidCloseX - 200; x += 40) m.rings.push_back({x, floorY - 24});
  return m;
}
