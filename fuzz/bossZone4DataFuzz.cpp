// The zone 4 boss's data tables (boss archive entries 4 to 7): one entry's
// bytes opened as a table, every row read field by field over its whole
// row size and a little past it, the settings block read from it, and the
// pattern rows walked as the timed-event lists walk them.
//
// Input: one entry's bytes.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "game/bosses/zone4/gmBossZone4Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  fuzzHeapStart();
  FuzzRegionCopy copy(data, size);
  GM_BOSS_ZONE4_TABLE t;
  const int ok = gmBossZone4TableOpen(copy.data(), uint32_t(copy.size()), &t);
  if (!ok && t.rowCount != 0) std::abort();
  volatile int64_t sink = 0;
  for (int32_t r = -1; r <= t.rowCount && r < 4096; ++r) {
    const GM_BOSS_ZONE4_ROW row = gmBossZone4TableRow(&t, r);
    if ((r < 0 || r >= t.rowCount) && row.size != 0) std::abort();
    for (uint32_t off = 0; off < row.size + 8 && off < 1024; off += 4) {
      sink = sink + gmBossZone4RowInt(row, off);
      sink = sink + int64_t(gmBossZone4RowFloat(row, off) != 0.0f);
    }
  }
  GM_BOSS_ZONE4_SETTINGS s;
  sink = sink + gmBossZone4SettingsRead(&t, &s) + s.missileWord;
  return 0;
}
