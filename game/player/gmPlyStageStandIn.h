// Stand-ins for what stage loading and the resource sequence use of the
// player: the character archive table that the loader's character and rival
// callbacks fill, and the players' model start, poll and release. The player
// built later replaces this file; until then every call writes to the call
// log and the models are ready at once.
#pragma once
#include <cstdint>

struct GM_STAGE_HOOKS;

// One row per character list and position (list x 5 + position).
inline constexpr int32_t kGmCharArchiveRows = 15;
struct GM_CHAR_ARCHIVE {
  void* data;  // framework heap; null when none
  uint32_t size;
  int32_t count;
};
extern GM_CHAR_ARCHIVE gmCharArchiveTable[kGmCharArchiveRows];
// The rival's character list once loaded (-1 none).
extern int32_t gmCharRivalList;

void gmCharArchiveStore(int32_t row, void* data, uint32_t size);
void gmCharArchiveRelease();

void gmPlyStageHooksFill(GM_STAGE_HOOKS* hooks);
