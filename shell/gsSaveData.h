// The save record of one player, GS_SAVE_DATA: the whole content of the save
// file, 1420 bytes, little-endian, every field a 32-bit word. The in-memory
// record has the file's layout (the offsets are pinned below), but the file
// is still read and written field by field (gsSaveDataWrite, gsSaveDataRead),
// so the format never depends on the compiler's layout or the host's byte
// order. A save file from the original program loads and is written back
// byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kGsSaveDataSize = 1420;

constexpr int kGsStageSlots = 22;     // stages 0 to 17, then 28 to 31
constexpr int kGsSpecialSlots = 7;    // special stages 18 to 24
constexpr int kGsNoSlot = 23;         // the slot number of a stage without one
constexpr int kGsNoSpecial = 8;       // the special index of a stage that is not one
constexpr int kGsResultSets = 2;      // 0 offline play, 1 online play

// Reset values and limits of a result.
constexpr uint32_t kGsScoreMax = 1000000000;
constexpr uint32_t kGsTimeMax = 36000;  // frames: ten minutes

// One result: a best score and a best time.
struct GS_SAVE_RESULT {
  uint32_t score;  // best score (kGsScoreMax after a reset)
  uint32_t time;   // bits 0-15 best time in frames, bit 16 score valid, bit 17 time valid
  uint32_t flags;  // stage results: bit 0 / bit 1 cleared by a new best score / time;
                   // special entries: bits 2-5 entry act value, bit 8 cleared
};

// The results of one stage: result 1 holds runs in which the player
// transformed, result 0 the others.
struct GS_SAVE_STAGE {
  GS_SAVE_RESULT result[2];
  uint32_t flags;  // bit 0 set by a reset, bit 1 best score's result, bit 2 best time's result, bit 5 mark
};

struct GS_SAVE_DATA {
  uint32_t state;       // bit 1 set by a reset, bits 11-16 the event counter
  uint32_t spare;       // bits 0-14 cleared by a reset
  uint32_t eventFlags;  // bits 0-27
  uint32_t progress;    // story level, unlock bits, special level, act bits, campaign level
  uint32_t settings;    // bits 0-3 music level, bits 4-7 effects level (0 to 10)
  GS_SAVE_STAGE stage[kGsResultSets][kGsStageSlots];
  GS_SAVE_RESULT special[kGsResultSets][kGsSpecialSlots];
};

static_assert(sizeof(GS_SAVE_RESULT) == 12);
static_assert(sizeof(GS_SAVE_STAGE) == 28);
static_assert(offsetof(GS_SAVE_DATA, state) == 0);
static_assert(offsetof(GS_SAVE_DATA, spare) == 4);
static_assert(offsetof(GS_SAVE_DATA, eventFlags) == 8);
static_assert(offsetof(GS_SAVE_DATA, progress) == 12);
static_assert(offsetof(GS_SAVE_DATA, settings) == 16);
static_assert(offsetof(GS_SAVE_DATA, stage) == 20);
static_assert(offsetof(GS_SAVE_DATA, stage[1]) == 636);
static_assert(offsetof(GS_SAVE_DATA, special) == 1252);
static_assert(offsetof(GS_SAVE_DATA, special[1]) == 1336);
static_assert(sizeof(GS_SAVE_DATA) == kGsSaveDataSize, "the save record is 1420 bytes");

// --- fields of the words -----------------------------------------------------

// State word.
constexpr uint32_t kGsStateResetBit = 0x2;
constexpr int kGsCounterShift = 11;
constexpr uint32_t kGsCounterMask = 0x3Fu << kGsCounterShift;  // bits 11-16
constexpr uint32_t kGsStateKept = 0xFFFC0000u;                  // bits 18-31
constexpr int kGsCounterMax = 50;

// Spare word: bits 0-14 cleared by a reset.
constexpr uint32_t kGsSpareCleared = 0x7FFF;

// Event flags: 1 to 27 settable, 0 the catch-all of any other number.
constexpr int kGsEventFlagMax = 27;

// Progress word.
constexpr uint32_t kGsStoryMask = 0xF;  // bits 0-3, 0 to 8
constexpr uint32_t kGsUnlockBit0 = 0x10;
constexpr uint32_t kGsUnlockBit1 = 0x20;
constexpr int kGsSpecialLevelShift = 6;  // bits 6-8, 0 to 7
constexpr uint32_t kGsSpecialLevelMask = 0x7u << kGsSpecialLevelShift;
constexpr int kGsActBitShift = 9;  // bits 9-21, one per act
constexpr int kGsActCount = 13;
constexpr uint32_t kGsActBitsMask = 0x1FFFu << kGsActBitShift;
constexpr int kGsCampaignShift = 22;  // bits 22-24, 0 to 4
constexpr uint32_t kGsCampaignMask = 0x7u << kGsCampaignShift;

// Settings word: two volume levels of 0 to 10; a reset makes both 10.
constexpr uint32_t kGsMusicLevelMask = 0xF;
constexpr int kGsEffectsLevelShift = 4;
constexpr uint32_t kGsEffectsLevelMask = 0xF0;
constexpr uint32_t kGsSettingsReset = 0xAA;  // bits 1, 3, 5, 7: 10 and 10

// Result words.
constexpr uint32_t kGsTimeMask = 0xFFFF;
constexpr uint32_t kGsScoreValid = 0x10000;
constexpr uint32_t kGsTimeValid = 0x20000;
constexpr uint32_t kGsResultNewScore = 0x1;  // stage results' flag bits
constexpr uint32_t kGsResultNewTime = 0x2;
constexpr int kGsSpecialActShift = 2;  // special entries: bits 2-5
constexpr uint32_t kGsSpecialActMask = 0xFu << kGsSpecialActShift;
constexpr uint32_t kGsSpecialCleared = 0x100;
constexpr uint32_t kGsActNone = 13;  // act values of 13 and above mean none

// Stage entry flags.
constexpr uint32_t kGsEntryResetBit = 0x1;
constexpr uint32_t kGsEntryBestScore = 0x2;
constexpr uint32_t kGsEntryBestTime = 0x4;
constexpr uint32_t kGsEntryMark = 0x20;
constexpr uint32_t kGsEntryCleared = 0x3E;  // bits 1-5

// --- the file ----------------------------------------------------------------

// Writes the record into exactly kGsSaveDataSize bytes.
void gsSaveDataWrite(const GS_SAVE_DATA& record, uint8_t* out);
// Reads a record from bytes. False (record untouched) unless size is exactly
// kGsSaveDataSize.
bool gsSaveDataRead(const uint8_t* bytes, size_t size, GS_SAVE_DATA* record);
// Null when every field with a known range holds a value the game can store
// (the event counter, the unused event-flag bits, the progress levels, the
// two volume levels, every score, time and special act); else what is out
// of range, for a one-line refusal. A record that fails is not a save.
const char* gsSaveDataCheck(const GS_SAVE_DATA& record);
