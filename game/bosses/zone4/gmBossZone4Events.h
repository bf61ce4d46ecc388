// The zone 4 boss's timed-event lists: laser and mine spawns, each with its
// delay in frames from the list's load, filled from one pattern row of boss
// data entry 4 (lasers) or 5 (lasers and mines), and the weighted pattern
// picks by the fight's life.
//
// Calling order: active set, gmBossZone4EventsCreate, one load; Tick each
// frame until it reports the list done (or Cancel); then Clear and Destroy.
#pragma once
#include <cstdint>

#include "game/bosses/zone4/gmBossZone4Data.h"

namespace gm::boss {
class CPart;
}

inline constexpr int32_t kGmBossZone4ListRows = 32;

struct GM_BOSS_LASER_ENTRY {
  int32_t mode;  // 0 or 1 from entry 4, 2 from entry 5
  int32_t kind;
  int32_t lane;
  int32_t charge;
  int32_t firing;
};
struct GM_BOSS_MINE_ENTRY {
  int32_t route;
  float speed;
};

struct GM_BOSS_TIMED_EVENTS;
using GM_BOSS_TIMED_FUNC = void (*)(GM_BOSS_TIMED_EVENTS* list, void* entry);
struct GM_BOSS_TIMED_CALL {
  int32_t countdown;
  GM_BOSS_TIMED_FUNC callback;
  void* argument;
  bool active;
};
struct GM_BOSS_TIMED_CALLS {
  GM_BOSS_TIMED_CALL* calls;
  int32_t count;
  int32_t capacity;
};

struct GM_BOSS_TIMED_EVENTS {
  gm::boss::CPart* owner;
  bool active;
  GM_BOSS_TIMED_CALLS* calls;
  GM_BOSS_LASER_ENTRY* lasers;
  GM_BOSS_MINE_ENTRY* mines;
};

void gmBossZone4EventsCreate(GM_BOSS_TIMED_EVENTS* list);
void gmBossZone4EventsLoadLasers(GM_BOSS_TIMED_EVENTS* list, int32_t row, int32_t mode);
void gmBossZone4EventsLoadMixed(GM_BOSS_TIMED_EVENTS* list, int32_t row);
// One frame; true when every call has fired and no laser (ids 3-18) lives.
bool gmBossZone4EventsTick(GM_BOSS_TIMED_EVENTS* list);
// Every live laser told 3 (at once) or 2; every call dropped.
void gmBossZone4EventsCancel(GM_BOSS_TIMED_EVENTS* list, bool atOnce);
void gmBossZone4EventsClear(GM_BOSS_TIMED_EVENTS* list);
void gmBossZone4EventsDestroy(GM_BOSS_TIMED_CALLS* calls);
void gmBossZone4EventEntryInit(GM_BOSS_LASER_ENTRY* entry);
void gmBossZone4FireLaserEntry(GM_BOSS_TIMED_EVENTS* list, void* entry);
void gmBossZone4FireMineEntry(GM_BOSS_TIMED_EVENTS* list, void* entry);
// A laser (gmBossZone4Laser.h) or a mine (gmBossZone4Mine.h) spawned at the
// owner and started from its entry.
void gmBossZone4SpawnLaser(gm::boss::CPart* owner, const GM_BOSS_LASER_ENTRY* entry);
void gmBossZone4SpawnMine(gm::boss::CPart* owner, const GM_BOSS_MINE_ENTRY* entry);

// --- pattern picks ---
// The phase the arena's life falls in by descending thresholds.
int32_t gmBossZone4PhaseOf(const int32_t* thresholds, int32_t phases);
int32_t gmBossZone4PhaseOfFour();   // life 8+ 0, 7 1, 6 2, 5- 3
int32_t gmBossZone4PhaseOfThree();  // life 4+ 0, 3 1, 2- 2
int32_t gmBossZone4PickRowA(int32_t value, int32_t column);
int32_t gmBossZone4PickRowB(int32_t value, int32_t column);
int32_t gmBossZone4WeightedIndex(const int32_t* weights, int32_t count, int32_t value);
// The row's drift speed plus the auto-scroll speed.
float gmBossZone4RowSpeed(int32_t row);
