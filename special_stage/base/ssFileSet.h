// The special stage's data files: before any module is built the loader
// "SsFileLoad" reads 37 files, one at a time in slot order, each into its
// slot of ssFileSlot, and relocates it in place (by the tag after its first
// byte). Modules find their data by slot number, then by entry inside the
// file. The slots stay filled for the whole special stage and are freed by
// ssFileSetRelease at the very end of the release list.
//
// A file that cannot be loaded, that relocation refuses, or that is not an
// archive (every slot is read as one) leaves its slot
// null (with one debug line naming it) and loading goes on; the module that
// reads the slot finds no data and draws nothing.
#pragma once
#include <cstdint>

inline constexpr int32_t kSsFileSlotCount = 37;

// Slots the modules of this layer name.
enum : int32_t {
  kSsFileCourse = 7,     // per stage "G_SS/MAP/SSnn_MAP.KYB"
  kSsFileLanguage = 33,  // by language "G_SS/ACT/SS_ACTION_xx.KYB"
};

extern void* ssFileSlot[kSsFileSlotCount];

// The path of a slot for a stage index (0..6) and a language (0..5, the
// order of gsLanguage); null for a slot, index or language outside its table.
const char* ssFilePath(int32_t slot, int32_t stageIndex, int32_t language);

// Clears the loader pointer and every slot (the build list's first step;
// nothing is freed).
void ssFileSetClear();
// Makes the loader for ssStageIndex and gsLanguage (task "SsFileLoad",
// priority 0). Without room for it the loader pointer stays null and every
// slot empty.
void ssFileLoadStart();
// 1 while the loader exists (until it has dealt with slot 36).
int ssFileLoaderExists();
// Deletes a loader that still runs (its pending request is stopped), then
// frees every filled slot and clears it.
void ssFileSetRelease();
