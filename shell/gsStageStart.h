// The stage-start record with which every scene starts a stage, and the two
// calls around it: the status bytes from both players' exchanged progress,
// and applying the record to the game's stage globals, flag word and the
// sound settings.
#pragma once
#include <cstddef>
#include <cstdint>

// Act numbers of 36 and above mean none and are stored as -1.
constexpr int32_t kGsActNumberNone = 36;

struct GS_STAGE_START {
  int32_t stageNo;    // low 16 bits used
  int32_t actNo;      // 36 and above: none
  int32_t playMode;
  int32_t playValue;
  uint8_t onlinePlay;  // selects the online result sets
  uint8_t onlineCoop;
  uint8_t spare0[2];
  int16_t value1;  // player 1's value
  uint16_t spare1;
  int16_t value2;  // player 2's value
  uint16_t spare2;
  uint8_t status[4];  // gsFillStageStartStatus
};
static_assert(offsetof(GS_STAGE_START, onlinePlay) == 16);
static_assert(offsetof(GS_STAGE_START, value1) == 20);
static_assert(offsetof(GS_STAGE_START, value2) == 24);
static_assert(offsetof(GS_STAGE_START, status) == 28);
static_assert(sizeof(GS_STAGE_START) == 32);

// The game's stage globals as gsApplyStageStart sets them; the game stores
// them through its stageStartStore hook (shell/gsSysHooks.h).
struct GS_STAGE_GLOBALS {
  int16_t stageNo;
  int16_t actNo;  // -1: none
  int32_t playMode;
  int32_t playValue;
  int16_t value1;
  int16_t value2;
  int32_t onlinePlay;  // 1 in online play
  uint32_t gameFlags;  // the whole flag word
  int32_t campaign[2];  // 2 and -1 for the earlier campaign's stages, else 0 and 1
};

// Bits of the game flag word that a stage start builds.
constexpr uint32_t kGsGameFlagBase = 0x1;
constexpr uint32_t kGsGameFlagAllSpecials = 0x20;
constexpr uint32_t kGsGameFlagCoop = 0x800;
constexpr uint32_t kGsGameFlagStage3Open = 0x2000;
constexpr uint32_t kGsGameFlagStage2Open = 0x4000;
constexpr uint32_t kGsGameFlagStage1Open = 0x8000;

// Set when the two players' progress is shared: a stage counts as open in
// the status bytes when either player has it open (else both must).
extern int32_t gsSharedProgress;

// Byte 0: all seven special stages cleared in both exchanged progress
// records; bytes 1 to 3: stages 1 to 3 open in both (or either, above).
void gsFillStageStartStatus(uint8_t status[4]);

// The game's globals from the record (through the stageStartStore hook), and
// the music and effects settings from the main record's levels.
void gsApplyStageStart(const GS_STAGE_START& start);

// A new game's start of stage stage for the main player: the lives of the
// main player's save (stored through the startLivesStore hook), no act, play
// mode 0, the main player's pad, no second player, the status bytes; then
// applied (gsApplyStageStart). The main menu's start row and the program's
// --stage boot both start this way.
void gsStageStartNewGame(int32_t stage);
