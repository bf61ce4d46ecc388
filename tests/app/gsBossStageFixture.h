// A boss stage's data for the whole-game runs: every file of the stage's load
// lists (tests/app/gsPlayFixture.h), with a map the players can walk and a
// placement layer that sets the scene as a boss act's layout does (the
// players' start, the closing bounds before the arena, the arena, the
// capsule behind it), the boss's own archive and whatever further files the
// boss reads.
//
// The map is W x H blocks of 64 units. Solid rectangles are given in whole
// blocks (both collision layers); the floor is one of them. Below stage 28
// the map's bounds keep 8 blocks clear on every side. Objects and rings are
// placed by world position (the placement layer's blocks are 256 units).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/bosses/zone1/gmBossZone1.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/objects/gmStageLoad.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/stages/evtLayerWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/writers/stages/stageMapWriter.h"

struct BossStagePlace {
  uint16_t type = 0;
  int32_t x = 0, y = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> param{0, 0, 0, 0};  // parameter bytes 6 to 9
};

struct BossStageSolid {
  int bx0, by0, bx1, by1;  // blocks, both corners included
};

struct BossStageMap {
  uint16_t w = 64, h = 24;
  std::vector<BossStageSolid> solids;
  std::vector<BossStagePlace> objects;
  std::vector<std::pair<int32_t, int32_t>> rings;
};

// The map's layout and collision archives.
inline std::pair<std::vector<uint8_t>, std::vector<uint8_t>> bossStageMapFiles(const BossStageMap& d) {
  collfix::Map m(d.w, d.h);
  const uint16_t solid = collfix::blockRef(m.add(collfix::blockFull()));
  for (const BossStageSolid& s : d.solids)
    for (int layer = 0; layer < 2; ++layer) m.fill(layer, s.bx0, s.by0, s.bx1, s.by1, solid);
  const uint16_t lw = uint16_t((d.w + 3) / 4), lh = uint16_t((d.h + 3) / 4);
  EvtLayerDesc objects{.w = lw, .h = lh}, rings{.w = lw, .h = lh};
  for (const BossStagePlace& o : d.objects) {
    const uint32_t block = uint32_t(o.y / 256) * lw + uint32_t(o.x / 256);
    objects.blocks[block].push_back(
        evtObjEntry(uint8_t(o.x % 256), uint8_t(o.y % 256), o.type, o.flags, o.param));
  }
  for (const auto& [x, y] : d.rings) {
    rings.blocks[uint32_t(y / 256) * lw + uint32_t(x / 256)].push_back(evtRingEntry(uint8_t(x % 256), uint8_t(y % 256)));
  }
  collfix::LayoutDesc layout;
  layout.placement[1] = evtLayerWrite(objects);
  layout.placement[4] = evtLayerWrite(rings);
  return {collfix::layoutArchive(m, layout), collfix::attrArchive(m)};
}

// Writes stage `stage`'s files under dir (lead 0, partner 1) with the map,
// the boss archive and the further files in place of the plain ones.
inline void bossStageWrite(const std::string& dir, int stage, const BossStageMap& map,
                           const std::vector<uint8_t>& bossArchive,
                           const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  std::vector<std::string> paths;
  StageFixtureOptions o;
  const auto [layout, attrs] = bossStageMapFiles(map);
  for (const GM_LOAD_LIST& l : parts) {
    for (int32_t i = 0; i < l.count; ++i) {
      const GM_LOAD_DESC& e = l.desc[i];
      paths.push_back(e.path);
      if (e.onLoaded == gmLoadOnMap && e.param == 0) o.files[e.path] = layout;
      if (e.onLoaded == gmLoadOnMap && e.param == 3) o.files[e.path] = attrs;
      if (e.onLoaded == gmLoadOnBoss) o.files[e.path] = bossArchive;
    }
  }
  playAddKeyboardFiles(stage, paths);
  for (const auto& [path, bytes] : extra) o.files[path] = bytes;
  stageFixtureWrite(dir, paths, o);
}

// Writes the files a mid-stage boss row's load reads (the enemy, boss and
// rival list of the row's stage), with the boss archive in place of the
// plain one: a stage that asks for the row mid-stage needs them beside its
// own.
inline void bossRowFilesWrite(const std::string& dir, int32_t row, const std::vector<uint8_t>& bossArchive) {
  const GM_LOAD_LIST l = gmStageLists(gmLoadBbStage(row)).models;
  std::vector<std::string> paths;
  StageFixtureOptions o;
  for (int32_t i = 0; i < l.count; ++i) {
    paths.push_back(l.desc[i].path);
    if (l.desc[i].onLoaded == gmLoadOnBoss) o.files[l.desc[i].path] = bossArchive;
  }
  stageFixtureWrite(dir, paths, o);
}

// ---- zone 1 (stage 3) ----

inline constexpr int kZ1FloorRow = 14;
inline constexpr int32_t kZ1FloorY = kZ1FloorRow * 64;
inline constexpr int32_t kZ1ArenaX = 2000;
inline constexpr int32_t kZ1CapsuleX = 2900;

// A flat course with one object to watch: the floor, the start at 700 and a
// row of rings on the way (800 to 1060).
inline BossStageMap flatCourseWith(const BossStagePlace& one) {
  BossStageMap m;
  m.solids.push_back({0, kZ1FloorRow, m.w - 1, m.h - 1});
  m.objects = {{.type = kGmGmkPlayerStartType, .x = 700, .y = kZ1FloorY, .flags = 0x8000}, one};
  for (int32_t x = 800; x < 1100; x += 40) m.rings.push_back({x, kZ1FloorY - 24});
  return m;
}

// A flat act: the start, the bounds closing behind the players before the
// arena (its left edge waits until player 1 has passed), a few rings on the
// way, the arena and the capsule behind it.
inline BossStageMap zone1Map() {
  BossStageMap m;
  m.solids.push_back({0, kZ1FloorRow, m.w - 1, m.h - 1});
  m.objects = {
      {.type = kGmGmkPlayerStartType, .x = 700, .y = kZ1FloorY, .flags = 0x8000},
      {.type = kGmGmkCloseWaitType2, .x = 1760, .y = kZ1FloorY, .flags = 0x10, .param = {uint8_t(-80), 0, 0, 0}},
      {.type = kGmBossZone1ArenaType, .x = kZ1ArenaX, .y = kZ1FloorY - 13},
      {.type = kGmGmkCapsuleType, .x = kZ1CapsuleX, .y = kZ1FloorY},
  };
  for (int32_t x = 900; x < 1400; x += 40) m.rings.push_back({x, kZ1FloorY - 24});
  return m;
}
