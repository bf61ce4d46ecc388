// The giant ring's allowance from the two co-op progress records.
#include <gtest/gtest.h>

#include "online/gmNetProgressRing.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"

namespace {

// Runs a table of stages against both progress records, rewritten for each case. The ring is
// allowed on an act unless both records have all seven special-stage bits set or either record
// holds that stage as an entry.
TEST(NetProgressRingTest, StagesClearedRecordsAndEntryStages) {
  struct Case {
    const char* name;
    int32_t stage;
    uint8_t cleared0, cleared1;
    uint8_t entry0, entry1;  // the first entry byte of each record (36 none)
    int32_t allowed;
  };
  const Case cases[] = {
      {"an act", 1, 0, 0, 36, 36, 1},
      {"acts of every zone", 14, 0x7F, 0, 36, 36, 1},
      {"boss stage 3", 3, 0, 0, 36, 36, 0},
      {"boss stage 7", 7, 0, 0, 36, 36, 0},
      {"boss stage 11", 11, 0, 0, 36, 36, 0},
      {"stage 15", 15, 0, 0, 36, 36, 0},
      {"stage 16", 16, 0, 0, 36, 36, 0},
      {"campaign stage", 30, 0, 0, 36, 36, 0},
      {"all cleared in both", 2, 0x7F, 0x7F, 36, 36, 0},
      {"all cleared in one", 2, 0x7F, 0x3F, 36, 36, 1},
      {"entry stage of the own record", 5, 0, 0, 5, 36, 0},
      {"entry stage of the peer's", 5, 0, 0, 36, 5, 0},
      {"another entry stage", 5, 0, 0, 4, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmNetProgressReset();
    // Filling every slot with 36 leaves the two bytes set below as the only entries that can
    // match.
    for (GM_NET_PROGRESS& p : gmNetProgress)
      for (uint8_t& e : p.entryStage) e = 36;
    gmNetProgress[0].specialCleared = c.cleared0;
    gmNetProgress[1].specialCleared = c.cleared1;
    // Different slots in the two records, 3 and 6, so a match cannot depend on one fixed position.
    gmNetProgress[0].entryStage[3] = c.entry0;
    gmNetProgress[1].entryStage[6] = c.entry1;
    EXPECT_EQ(gmNetProgressRingAllowed(c.stage), c.allowed);
  }
  gmNetProgressReset();
}

}  // namespace
