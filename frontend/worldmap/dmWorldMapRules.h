// Which stages and map nodes of the world map are open, and the stage on
// which the map opens. The rules read the two exchanged co-op progress
// records (own and peer; offline both hold the main player's progress, so a
// test in both is a test of that player's): their open, cleared and marked
// stage masks and their special-stage entry bytes.
//
// The earlier campaign's stages 28 to 31 are played from 31 down to 28, and
// their bits in the masks run the other way: the rules test bit n' of a
// stage n, where n' = 59 - n for 28 <= n <= 31, else n.
#pragma once
#include <cstdint>

// --- the world map stage table: cursor value -> stage ---

inline constexpr int kDmWorldMapStageRows = 32;

enum DM_WORLDMAP_STAGE_KIND : int32_t {
  kDmMapKindCourse = 0,
  kDmMapKindSpecial = 1,
  kDmMapKindNone = 3,
};

struct DM_WORLDMAP_STAGE {
  int32_t stage;
  int32_t kind;
  int32_t unused[2];
};
extern const DM_WORLDMAP_STAGE dmWorldMapStageTable[kDmWorldMapStageRows];

// --- the map node table ---

inline constexpr int kDmMapNodeCount = 10;
// "No notice" in the node table, and dmWorldMapFirstNotice's "none pending".
inline constexpr int32_t kDmNoticeNone = 23;

struct DM_MAP_NODE {
  int32_t stage;
  int32_t notice;  // 1 to 21, kDmNoticeNone none
};
// Nodes 0-5 the main map's zone markers (zones 1 to 4, the final zone, the
// special stages), 6-9 the earlier campaign's four stages.
extern const DM_MAP_NODE dmMapNodeTable[kDmMapNodeCount];

// --- rules ---

// n' of a stage (see above).
int dmStageMirror(int n);
// Stage 31 (n' = 28, the earlier campaign's first) is always open; n' of 32
// or more (or below 0) never; else bit n' of both open masks.
bool dmStageOpenBoth(int n);
// Bit n' of both cleared masks; false for n' outside 0..31.
bool dmStageClearedBoth(int n);
// Bit n' of both marked masks; true for n' of 32 or more.
bool dmStageMarkedBoth(int n);
// The stage has a ranking board: n' in 0..16 but 3, 7, 11 and 15.
bool dmStageHasBoard(int n);
// The index 0..6 of player 0's (own) or 1's (peer) special-stage entry byte
// that equals n' (low byte), -1 when none.
int dmStageSpecialIndex(int player, int n);
// A node is selectable when its stage is open and its notice (if it has one)
// is no longer pending. False for a node outside 0..9.
bool dmMapNodeSelectable(int node);

// The stage the map opens on after stage n. First n is normalised: 18..24
// become 0 while stage 18 is closed, 26 -> 15, 27 -> 17, 32 and 33 -> 31,
// 34 -> 29, 35 -> 28. The normalised stage is the answer unless the play
// mode is 0 and the game flags hold both 0x2 and 0x10000; then the earlier
// campaign's stages give 0 in online play, else the first of 31, 30, 29, 28
// open and not cleared in both records (the normalised stage when none is);
// stages 0 to 17 give the first stage not cleared in both records from that
// stage's zone on (the normalised stage when every one is cleared); others
// stay.
int dmWorldMapStartStage(int n);

// The game flags that let dmWorldMapStartStage search.
inline constexpr uint32_t kDmMapStartFlagA = 0x2;
inline constexpr uint32_t kDmMapStartFlagB = 0x10000;
