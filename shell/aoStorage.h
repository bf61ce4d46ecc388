// The save file's storage: writes or reads one player's save record on a
// worker thread while a framework task polls the worker, so the game thread
// never waits for the disk. One operation at a time.
//
// The save file is the program's own path with "_save.dat" in place of its
// extension (build/release/ky_game → build/release/ky_game_save.dat;
// game.exe → game_save.dat), exactly one GS_SAVE_DATA of 1420 bytes.
//
// A save takes a snapshot of the record when it starts, so the game thread
// may go on changing the record; when the save has completed the caller
// copies the snapshot (SavedRecord), not the live record, into its saved
// copy, so changes made meanwhile count as unsaved and go out next time. The
// file is replaced atomically: a failed save leaves the old file as it was.
// A load refuses a file of another size or one whose record holds values no
// game stores (gsSaveDataCheck); the next save keeps whatever file is there
// as "<save path>.bak" before replacing it, and saves nothing when that copy
// cannot be made.
// A load reads into a buffer of its own, which the polling task copies into
// the caller's record on the game thread once the read has succeeded.
#pragma once
#include <cstdint>
#include <string>

#include "shell/gsSaveData.h"

struct KY_TCB;

enum AO_STORAGE_OP : int32_t { kAoStorageIdle = 0, kAoStorageSaving = 1, kAoStorageLoading = 2 };

enum AO_STORAGE_ERROR : int32_t {
  kAoStorageOk = 0,
  kAoStorageReadFailed = 1,   // missing file, another size, a short read
  kAoStorageWriteFailed = 2,  // cannot be written, or the program's path is unknown
  kAoStorageBusy = 5,         // a request while an operation runs
};

class aoStorage {
 public:
  // Once: idle, flags and error cleared, marked initialised.
  static void Init();
  // Ends the polling task, stops the worker when one exists (signal, wait,
  // close); back to idle and uninitialised.
  static void Term();

  // When idle: snapshots the record, starts the worker and the polling task
  // "aoStorage::Save" and returns 1. When not idle: error 5 (unless another
  // error is recorded), nothing starts, 0.
  static int Save(const GS_SAVE_DATA* record, int pad);
  // The same for a read into record ("aoStorage::Load"). The record is only
  // written, on the game thread, when the read succeeded.
  static int Load(GS_SAVE_DATA* record, int pad);

  // Waits on the calling thread, up to seconds of wall time and without a
  // frame, for the running operation to end, and completes it as the
  // polling task would (the program's close, when no frame follows). True
  // once idle.
  static bool FinishWithin(int64_t seconds);

  static int32_t Operation();  // AO_STORAGE_OP
  static int32_t Error();      // AO_STORAGE_ERROR; the first real error stays
  static void ClearError();
  static int32_t Written();  // 1 once a save completed
  static int32_t ReadDone();  // 1 once a load completed
  static int Pad();           // the pad index handed in by the caller
  static bool Initialised();
  // The record as the last save took it (meaningful once Written is 1).
  static const GS_SAVE_DATA& SavedRecord();
  // The polling task while an operation runs, else null.
  static KY_TCB* PollTask();
};

// The save file's path for the program's path: its extension (a dot in the
// last path component, not leading it) is cut, "_save.dat" appended.
std::string aoStorageSavePath(const std::string& programPath);
