// The zone 4 boss's data tables (boss archive entries 4 to 7, in resource
// slots 1924 to 1927): a header whose words at bytes 40, 44 and 48 give the
// offset of row 0, the row size and the row count, then the rows. Entries 4
// and 5 hold the attack patterns, 6 the volley table, 7 the settings block.
//
// The bytes are untrusted: a table is opened once at the load, its header
// and rows checked against the entry; a table that fails has no rows, and
// every read of a row stops at the row's end (a field beyond it reads 0).
#pragma once
#include <cstdint>

inline constexpr uint32_t kGmBossZone4HeaderBytes = 52;
inline constexpr uint32_t kGmBossZone4SettingsBytes = 216;
inline constexpr int32_t kGmBossZone4ScrollRows = 4;
inline constexpr int32_t kGmBossZone4SpeedRows = 5;

struct GM_BOSS_ZONE4_TABLE {
  const uint8_t* bytes;  // the entry; null when refused or missing
  uint32_t size;
  uint32_t rowOffset;
  uint32_t rowSize;
  int32_t rowCount;  // 0 when refused
};

// One row's bytes; size 0 for a row that does not exist.
struct GM_BOSS_ZONE4_ROW {
  const uint8_t* bytes;
  uint32_t size;
};

struct GM_BOSS_ZONE4_SCROLL_ROW {
  bool keepSpeed;
  float change, speed, minSpeed, maxSpeed;
};

struct GM_BOSS_ZONE4_SPEED_ROW {
  bool immediate;
  bool followScroll;
  float step, target;
};

struct GM_BOSS_ZONE4_SETTINGS {
  bool keepBase;
  float baseColour[3];
  float baseNear, baseFar;
  float drifterColour[3];  // the drifting missiles' base tint
  float drifterNear, drifterFar;
  GM_BOSS_ZONE4_SCROLL_ROW scroll[kGmBossZone4ScrollRows];
  GM_BOSS_ZONE4_SPEED_ROW speed[kGmBossZone4SpeedRows];
  int32_t missileWord;  // read by the missiles
  float drifterSpeed;
};

// Opens a table entry; 1 when it is sound, else 0 with out emptied and the
// reason in why (at most whyMax bytes, may be null).
int gmBossZone4TableOpen(const void* data, uint32_t size, GM_BOSS_ZONE4_TABLE* out, char* why = nullptr,
                         uint32_t whyMax = 0);
// Row r of an opened table (size 0 outside it).
GM_BOSS_ZONE4_ROW gmBossZone4TableRow(const GM_BOSS_ZONE4_TABLE* table, int32_t r);
// Words of a row by byte offset; 0 where the word does not lie wholly in
// the row.
bool gmBossZone4RowHas(GM_BOSS_ZONE4_ROW row, uint32_t offset, uint32_t bytes);
int32_t gmBossZone4RowInt(GM_BOSS_ZONE4_ROW row, uint32_t offset);
float gmBossZone4RowFloat(GM_BOSS_ZONE4_ROW row, uint32_t offset);
// The settings block of an opened table (entry 7): 1 when the block lies in
// the entry, else 0 with every field 0 or false.
int gmBossZone4SettingsRead(const GM_BOSS_ZONE4_TABLE* table, GM_BOSS_ZONE4_SETTINGS* out);

// --- the loaded tables (gmBossZone4Load opens them; refusals said once) ---
const GM_BOSS_ZONE4_TABLE* gmBossZone4Table(int32_t entry);  // 4, 5 or 6; else an empty table
GM_BOSS_ZONE4_ROW gmBossZone4Row4(int32_t r);
GM_BOSS_ZONE4_ROW gmBossZone4Row5(int32_t r);
const GM_BOSS_ZONE4_SETTINGS* gmBossZone4Settings();
GM_BOSS_ZONE4_SCROLL_ROW gmBossZone4ReadScrollRow(int32_t row);  // zeros outside 0-3
GM_BOSS_ZONE4_SPEED_ROW gmBossZone4ReadSpeedRow(int32_t row);    // zeros outside 0-4
// Opens the four slots' data (1924-1927); forgets it.
void gmBossZone4DataOpen();
void gmBossZone4DataForget();
