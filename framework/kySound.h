// The sound system over the audio kit (platform/plAudio.h): the kit's
// objects in one record, four cue-sheet slots loaded by a polling task, the
// music package bound for streaming, eight cue players and the per-frame
// step that the file loader runs.
//
// Slot 1 holds the sound effects of the current stage or screen; slot 2 the
// music, whose cue sheet is loaded first and then bound with its package
// (kySoundCueSheetLoadBound). The eight players exist only while a package
// is bound. Game thread only.
#pragma once
#include <cstdint>

#include "platform/plAudio.h"

inline constexpr int kKySoundSlots = 4;
inline constexpr int kKySoundMusicSlot = 2;
inline constexpr int kKySoundPlayers = 8;
// Also the name of the task's stored text: task names keep 15 characters.
inline constexpr const char* kKySoundLoadTaskName = "# LOAD CUESHEET #";

struct KY_SOUND_SYS {
  PlAudioFsConfig fsConfig;  // sizes work 1: 0, 16, 16, 2, 16, 0, 16, 16, 256
  PlAudioHeap* heap1;        // on a 6 MB block
  PlAudioHeap* heap2;        // on a 2 MB block
  void* work1;               // "kyCriWork_csb" in heap 1
  void* work2;               // "kyCriWork_strm" in heap 2: the players' streaming
  PlAudioRenderer* renderer;
  PlAudioOutput* output;  // pulls from the renderer
  PlAudio* audio;
  PlCueSheet* cueSheets[kKySoundSlots];  // null: the slot is empty
  int32_t loadStates[kKySoundSlots];     // last kPlLoad... of each slot's load
  PlPlayer* players[kKySoundPlayers];
  PlBinder* binder;     // slot 2's package binder
  int32_t bindId;       // -1: none
  int32_t bindStatus;   // last kPlLoad... of the bind
  void* bindWork;       // in heap 2
  void* block1;         // the heaps' memory
  void* block2;
};

// Sets the kit up: renderer from config (null: 48000 Hz, 128 voices, 100 ms,
// 2 channels), output, audio object and work areas; installs kySoundUpdate
// as the file loader's sound step. Does nothing when already up.
void kySoundInit(const PlAudioRendererConfig* config);
// Takes everything down in the kit's order and removes the sound step.
void kySoundTerm();

// Starts loading a cue sheet into slot 0 to 3 (an occupied slot is released
// first) and creates "# LOAD CUESHEET #" at `priority`, which polls the load:
// loaded, the sheet is attached (not slot 2, which waits for its package);
// failed, the slot is emptied, its load state kept at kPlLoadError.
void kySoundCueSheetLoad(const char* path, int slot, uint16_t priority);
// Binds the music package for slot 2 (a package still bound is dropped
// first) and creates a "# LOAD CUESHEET #" that waits for the bind and the
// slot's load: both complete, the sheet streams from the binder, is attached
// and the eight players are made anew; either failed, the slot is emptied
// and the binder dropped.
void kySoundCueSheetLoadBound(const char* packagePath, uint16_t priority);
// Empties a slot (slot 2 also drops the players and the package). An empty
// slot does nothing.
void kySoundCueSheetRelease(int slot);
// Stop, set the cue by name, start, on player 0 to 7.
void kySoundPlay(int player, const char* cue);

// kPlLoadComplete when slot 2's cue sheet and its package bind both report
// complete; kPlLoadError when the last load of either failed; kPlLoadIdle
// when nothing was asked; else kPlLoadLoading.
int32_t kySoundMusicStatus();

KY_SOUND_SYS* kySoundSystem();
