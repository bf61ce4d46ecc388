/*
 * Turns one pattern row of boss data into delayed spawn calls and plays them a frame at a time.
 * The loaders decode the row's records into entry arrays and queue one call per record, whose
 * argument points into those arrays, so the arrays have to outlive the calls. Tick counts the
 * delays down side by side and passes due entries to the laser and mine spawners. Cancel drops the
 * waiting calls; Clear frees the entries but keeps the call array for another load. The remaining
 * functions turn the arena's life into a phase and a value into a weighted table row.
 */
#include "game/bosses/zone4/gmBossZone4Events.h"

#include <cstring>
#include <vector>

#include "framework/kyMalloc.h"
#include "game/bosses/common/parts/gmBossClassPart.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/gimmicks/course/gmGmkScroll.h"

namespace {

constexpr uint32_t kZ4LaserRowsA = 28;
constexpr uint32_t kZ4LaserRowsB = 20;
// Mines start where 32 laser rows end: 20 + 32 * 16 = 532.
constexpr uint32_t kZ4MineRowsB = 532;
constexpr uint32_t kZ4LaserRowBytes = 16;
constexpr uint32_t kZ4MineRowBytes = 12;
constexpr int32_t kZ4ListEnd = -1;
constexpr int32_t kZ4EventStop = 2;
constexpr int32_t kZ4EventStopNow = 3;

template <typename T>
T* z4Zeroed(int32_t n) {
  auto* p = static_cast<T*>(kyHeapAlloc(uint32_t(sizeof(T)) * uint32_t(n), 0));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T) * size_t(n));
  return p;
}

// The laser's charge and firing steps end only on a count of exactly 0, so a negative count from
// the data would hold them for good.
int32_t z4NotBelowZero(int32_t v) { return v < 0 ? 0 : v; }

void z4Append(GM_BOSS_TIMED_EVENTS* list, int32_t delay, GM_BOSS_TIMED_FUNC fn, void* arg) {
  GM_BOSS_TIMED_CALLS* c = list->calls;
  if (!c) return;
  // A row of entry 5 can queue 32 lasers and 32 mines; the 33rd call doubles the array from 32 to
  // 64. If that allocation fails, the new call is dropped and the old array stays in use.
  if (c->count >= c->capacity) {
    const int32_t cap = c->capacity * 2;
    auto* grown = z4Zeroed<GM_BOSS_TIMED_CALL>(cap);
    if (!grown) return;
    std::memcpy(static_cast<void*>(grown), c->calls, sizeof(GM_BOSS_TIMED_CALL) * size_t(c->count));
    kyHeapFree(c->calls);
    c->calls = grown;
    c->capacity = cap;
  }
  c->calls[c->count++] = GM_BOSS_TIMED_CALL{z4NotBelowZero(delay), fn, arg, true};
}

// The laser rows of a pattern row from byte `at`: until a first word of -1,
// the row's end or 32 rows.
template <typename F>
void z4WalkRows(GM_BOSS_ZONE4_ROW row, uint32_t at, uint32_t bytes, F each) {
  for (int32_t i = 0; i < kGmBossZone4ListRows; ++i) {
    const uint32_t off = at + uint32_t(i) * bytes;
    if (!gmBossZone4RowHas(row, off, bytes) || gmBossZone4RowInt(row, off) == kZ4ListEnd) return;
    each(i, off);
  }
}

int32_t z4Life() {
  const gm::boss::CZone4Arena* a = gmBossZone4Arena();
  return a ? a->life : 0;
}

// Word `column` of each table row is that row's weight. A column out of range or an empty table
// picks row 0.
int32_t z4Pick(const GM_BOSS_ZONE4_TABLE* t, int32_t value, int32_t column, int32_t columns) {
  if (column < 0 || column >= columns || t->rowCount <= 0) return 0;
  std::vector<int32_t> weights(size_t(t->rowCount));
  for (int32_t r = 0; r < t->rowCount; ++r)
    weights[size_t(r)] = gmBossZone4RowInt(gmBossZone4TableRow(t, r), uint32_t(column) * 4);
  return gmBossZone4WeightedIndex(weights.data(), t->rowCount, value);
}

}  // namespace

void gmBossZone4EventsCreate(GM_BOSS_TIMED_EVENTS* list) {
  if (list->calls) return;
  auto* c = z4Zeroed<GM_BOSS_TIMED_CALLS>(1);
  if (!c) return;
  c->calls = z4Zeroed<GM_BOSS_TIMED_CALL>(kGmBossZone4ListRows);
  c->capacity = c->calls ? kGmBossZone4ListRows : 0;
  list->calls = c;
}

void gmBossZone4EventEntryInit(GM_BOSS_LASER_ENTRY* entry) { *entry = GM_BOSS_LASER_ENTRY{}; }

void gmBossZone4EventsLoadLasers(GM_BOSS_TIMED_EVENTS* list, int32_t row, int32_t mode) {
  list->lasers = z4Zeroed<GM_BOSS_LASER_ENTRY>(kGmBossZone4ListRows);
  if (!list->lasers) return;
  const int32_t m = mode == 1 ? 1 : 0;
  const GM_BOSS_ZONE4_ROW r = gmBossZone4Row4(row);
  z4WalkRows(r, kZ4LaserRowsA, kZ4LaserRowBytes, [&](int32_t i, uint32_t off) {
    // Record words are kind, delay, charge and firing: record 1 starts at 28 + 16 = 44, so its
    // delay is at byte 48. The call keeps &e, which holds because the array is allocated at its
    // full 32 entries and doesn't move.
    GM_BOSS_LASER_ENTRY& e = list->lasers[i];
    e = GM_BOSS_LASER_ENTRY{m, gmBossZone4RowInt(r, off), 0, z4NotBelowZero(gmBossZone4RowInt(r, off + 8)),
                            z4NotBelowZero(gmBossZone4RowInt(r, off + 12))};
    z4Append(list, gmBossZone4RowInt(r, off + 4), gmBossZone4FireLaserEntry, &e);
  });
}

void gmBossZone4EventsLoadMixed(GM_BOSS_TIMED_EVENTS* list, int32_t row) {
  list->lasers = z4Zeroed<GM_BOSS_LASER_ENTRY>(kGmBossZone4ListRows);
  list->mines = z4Zeroed<GM_BOSS_MINE_ENTRY>(kGmBossZone4ListRows);
  if (!list->lasers || !list->mines) return;
  const GM_BOSS_ZONE4_ROW r = gmBossZone4Row5(row);
  z4WalkRows(r, kZ4LaserRowsB, kZ4LaserRowBytes, [&](int32_t i, uint32_t off) {
    GM_BOSS_LASER_ENTRY& e = list->lasers[i];
    e = GM_BOSS_LASER_ENTRY{2, 0, gmBossZone4RowInt(r, off), z4NotBelowZero(gmBossZone4RowInt(r, off + 8)),
                            z4NotBelowZero(gmBossZone4RowInt(r, off + 12))};
    z4Append(list, gmBossZone4RowInt(r, off + 4), gmBossZone4FireLaserEntry, &e);
  });
  // Mines are queued after the lasers, so a laser and a mine with the same delay fire in that
  // order within one Tick.
  z4WalkRows(r, kZ4MineRowsB, kZ4MineRowBytes, [&](int32_t i, uint32_t off) {
    GM_BOSS_MINE_ENTRY& e = list->mines[i];
    e = GM_BOSS_MINE_ENTRY{gmBossZone4RowInt(r, off), gmBossZone4RowFloat(r, off + 8)};
    z4Append(list, gmBossZone4RowInt(r, off + 4), gmBossZone4FireMineEntry, &e);
  });
}

bool gmBossZone4EventsTick(GM_BOSS_TIMED_EVENTS* list) {
  if (!list->active) return true;
  bool counted = false;
  if (GM_BOSS_TIMED_CALLS* c = list->calls) {
    for (int32_t i = 0; i < c->count; ++i) {
      GM_BOSS_TIMED_CALL& call = c->calls[i];
      if (!call.active) continue;
      // A delay of 3 counts down on three ticks and fires on the fourth; 0 fires on the first.
      if (call.countdown > 0) {
        --call.countdown;
        counted = true;
        continue;
      }
      // The callback mustn't queue onto this list: growing the array would free it while `call`
      // still refers to it.
      if (call.callback) call.callback(list, call.argument);
      call.active = false;
      call.countdown = 0;
    }
  }
  // Asked after the calls have run, so a laser spawned this frame already keeps the list open.
  if (gm::boss::CPartList::Get()->HasIdA()) return false;
  return !counted;
}

// `active` stays set, so Tick goes on returning false until the lasers told to stop have left the
// part list.
void gmBossZone4EventsCancel(GM_BOSS_TIMED_EVENTS* list, bool atOnce) {
  if (!list->active) return;
  const gm::boss::CPartList* parts = gm::boss::CPartList::Get();
  for (int32_t id = 3; id <= 18; ++id)
    if (gm::boss::CPart* p = parts->Find(id)) p->PostEvent(atOnce ? kZ4EventStopNow : kZ4EventStop);
  if (GM_BOSS_TIMED_CALLS* c = list->calls)
    for (int32_t i = 0; i < c->count; ++i) c->calls[i].active = false;
}

void gmBossZone4EventsClear(GM_BOSS_TIMED_EVENTS* list) {
  kyHeapFree(list->mines);
  list->mines = nullptr;
  kyHeapFree(list->lasers);
  list->lasers = nullptr;
  if (GM_BOSS_TIMED_CALLS* c = list->calls) {
    for (int32_t i = 0; i < c->count; ++i) {
      c->calls[i].active = false;
      c->calls[i].argument = nullptr;
    }
    c->count = 0;
  }
}

// Takes the record rather than the list, so list->calls keeps its old value; the owner has to null
// it before another Create, which returns early on a non-null pointer.
void gmBossZone4EventsDestroy(GM_BOSS_TIMED_CALLS* calls) {
  if (!calls) return;
  kyHeapFree(calls->calls);
  kyHeapFree(calls);
}

void gmBossZone4FireLaserEntry(GM_BOSS_TIMED_EVENTS* list, void* entry) {
  gmBossZone4SpawnLaser(list->owner, static_cast<const GM_BOSS_LASER_ENTRY*>(entry));
}
void gmBossZone4FireMineEntry(GM_BOSS_TIMED_EVENTS* list, void* entry) {
  gmBossZone4SpawnMine(list->owner, static_cast<const GM_BOSS_MINE_ENTRY*>(entry));
}

// The highest phase whose threshold is at least the life; 0 for none.
int32_t gmBossZone4PhaseOf(const int32_t* thresholds, int32_t phases) {
  const int32_t life = z4Life();
  // Searched from the lowest threshold up: with {8, 7, 6, 5} and life 6, 5 fails and 6 matches,
  // giving phase 2. Life 9 matches none and gives 0.
  for (int32_t p = phases - 1; p >= 0; --p)
    if (thresholds[p] >= life) return p;
  return 0;
}

int32_t gmBossZone4PhaseOfFour() {
  static constexpr int32_t kThresholds[4] = {8, 7, 6, 5};
  return gmBossZone4PhaseOf(kThresholds, 4);
}

int32_t gmBossZone4PhaseOfThree() {
  static constexpr int32_t kThresholds[3] = {4, 3, 2};
  return gmBossZone4PhaseOf(kThresholds, 3);
}

// Walks the running sum: weights {0, 30, 70} send value 29 to index 1 and 30 to index 2. Skipping
// while the sum is 0 keeps even a negative value off leading zero weights. A value at or past the
// total gets the last index; all zero weights give 0.
int32_t gmBossZone4WeightedIndex(const int32_t* weights, int32_t count, int32_t value) {
  int64_t sum = 0;
  int32_t last = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += weights[i];
    if (sum == 0) continue;
    if (value < sum) return i;
    last = i;
  }
  return last;
}

int32_t gmBossZone4PickRowA(int32_t value, int32_t column) { return z4Pick(gmBossZone4Table(4), value, column, 4); }
int32_t gmBossZone4PickRowB(int32_t value, int32_t column) { return z4Pick(gmBossZone4Table(5), value, column, 3); }

float gmBossZone4RowSpeed(int32_t row) { return gmBossZone4RowFloat(gmBossZone4Row4(row), 20) + gmGmkScroll.speed; }
