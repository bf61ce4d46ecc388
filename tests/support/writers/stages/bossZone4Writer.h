// The zone 4 boss's synthetic data: boss data entries 4 to 7 (a 52-byte
// header whose words at 40, 44 and 48 give the row offset, the row size and
// the row count, then the rows), its boss archive and the model archives
// the stage-15 load list brings for its three model sets.
//
//   std::vector<uint8_t> a = zone4Archive({.patternsA = {{.weights = {100, 0, 0, 0},
//                                                         .lasers = {{.kind = 1, .delay = 5}}}}});
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bosstest {

struct Z4LaserRow {
  int32_t kind = 0;  // the lane in entry 5
  int32_t delay = 0;
  int32_t charge = 0;
  int32_t firing = 0;
};
struct Z4MineRow {
  int32_t route = 0;
  int32_t delay = 0;
  float speed = 0.0f;
};
// A pattern row of entry 4 (540 bytes); the laser list ends with a -1 row
// when it has fewer than 32.
struct Z4PatternA {
  int32_t weights[4] = {};
  int32_t approach = 0;
  float speed = 0.0f;
  std::vector<Z4LaserRow> lasers;
};
// A pattern row of entry 5 (916 bytes).
struct Z4PatternB {
  int32_t weights[3] = {};
  int32_t before = 0;
  int32_t after = 0;
  std::vector<Z4LaserRow> lasers;
  std::vector<Z4MineRow> mines;
};
struct Z4ScrollRow {
  int32_t keepSpeed = 0;
  float change = 0.0f, speed = 0.0f, minSpeed = 0.0f, maxSpeed = 0.0f;
};
struct Z4SpeedRow {
  int32_t immediate = 0;
  int32_t followScroll = 0;
  float step = 0.0f, target = 0.0f;
};
struct Z4Settings {
  int32_t keepBase = 0;
  float baseColour[3] = {};
  float baseNear = 0.0f, baseFar = 0.0f;
  float drifterColour[3] = {};
  float drifterNear = 0.0f, drifterFar = 0.0f;
  Z4ScrollRow scroll[4];
  Z4SpeedRow speed[5];
  int32_t missileWord = 0;  // the missiles' warning lead
  float drifterSpeed = 0.0f;
};

inline constexpr uint32_t kZ4RowBytesA = 540;
inline constexpr uint32_t kZ4RowBytesB = 916;
inline constexpr uint32_t kZ4SettingsBytes = 216;

// A table: the header, then the rows (each padded or cut to rowSize).
std::vector<uint8_t> zone4Table(const std::vector<std::vector<uint8_t>>& rows, uint32_t rowSize);
std::vector<uint8_t> zone4RowA(const Z4PatternA& p);
std::vector<uint8_t> zone4RowB(const Z4PatternB& p);
std::vector<uint8_t> zone4SettingsBytes(const Z4Settings& s);
// A row of the volley table (entry 6, 100 bytes): the weight, then the
// items {code, delay, speed}; fewer than 8 end with a code of -1.
struct Z4VolleyItem {
  int32_t code = 0;
  int32_t delay = 0;
  float speed = 0.0f;
};
std::vector<uint8_t> zone4VolleyRow(int32_t weight, const std::vector<Z4VolleyItem>& items);

struct Z4Data {
  std::vector<Z4PatternA> patternsA;
  std::vector<Z4PatternB> patternsB;
  std::vector<std::vector<uint8_t>> volleys;  // rows of entry 6 as bytes
  Z4Settings settings;
};
// The four entries; an entry given as bytes replaces the written one.
struct Z4Entries {
  std::vector<uint8_t> e4, e5, e6, e7;
};
Z4Entries zone4Entries(const Z4Data& d);
// The boss archive of stage 15: five boss models (the first with nodes up
// to 71), motion banks in entries 2 and 3, the data tables in 4 to 7.
std::vector<uint8_t> zone4Archive(const Z4Data& d);
std::vector<uint8_t> zone4ArchiveOf(const Z4Entries& e);
// The stage-15 files of the three model sets (slots 2227/2228, 2231/2232,
// 1786/1787) and the motions and texture animations of slots 2229, 2230,
// 2233 and 1788, by their load-list paths.
std::vector<std::pair<std::string, std::vector<uint8_t>>> zone4StageFiles();

}  // namespace bosstest
