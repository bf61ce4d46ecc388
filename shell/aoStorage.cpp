#include "shell/aoStorage.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/kyDebug.h"
#include "framework/kyTask.h"
#include "platform/plCallLog.h"
#include "platform/plClock.h"
#include "platform/plSaveFile.h"
#include "shell/aoWorkerThread.h"

namespace {

constexpr int kNormalPriority = 0;

// The worker: one file operation per run. It touches only the file and the
// storage's own buffers, never the caller's record.
class StorageWorker final : public aoWorkerThread {
 public:
  ~StorageWorker() override { Stop(); }
  int Run(int) override;
};

struct Storage {
  // Written by the worker, read by the game thread: atomic.
  std::atomic<int32_t> op{kAoStorageIdle};
  std::atomic<int32_t> error{kAoStorageOk};
  std::atomic<int32_t> written{0};
  std::atomic<int32_t> read{0};
  bool initialised = false;
  int pad = -1;
  // The caller's record of a load, written on the game thread only.
  GS_SAVE_DATA* loadTarget = nullptr;
  // The worker's records: the snapshot a save writes, the record a load
  // fills. The game thread touches them only while no worker runs.
  GS_SAVE_DATA snapshot{};
  GS_SAVE_DATA loaded{};
  uint8_t bytes[kGsSaveDataSize] = {};
  // Set by a load that did not take the file: the next save first keeps
  // whatever is at the path as "<path>.bak". Written and read by the
  // worker only; the game thread's start and stop of the worker order them.
  bool keepOldFile = false;
  // Set by a load that met something other than a regular file at the
  // path: it said so, and saves leave the path alone (without a line each).
  bool notAFile = false;
  const char* refusal = "it could not be read";
  StorageWorker worker;
  bool workerExists = false;
  KY_TCB* task = nullptr;
  // The polling task has not run yet since the job started.
  bool firstPoll = false;
};

Storage gStorage;

// Keeps the first real error: a recorded 0 or 5 (busy) gives way, any other
// code stays.
void recordError(int32_t code) {
  int32_t cur = gStorage.error.load();
  while (cur == kAoStorageOk || cur == kAoStorageBusy) {
    if (gStorage.error.compare_exchange_weak(cur, code)) return;
  }
}

bool savePath(std::string* out) {
  std::string program;
  if (!plExecutablePath(&program)) return false;
  *out = aoStorageSavePath(program);
  return true;
}

void runSave() {
  std::string path;
  if (!savePath(&path)) {
    kyDebugPrintf("aoStorage: the program's path is unknown, so nothing can be saved.\n");
    recordError(kAoStorageWriteFailed);
    return;
  }
  if (gStorage.notAFile) {
    recordError(kAoStorageWriteFailed);
    return;
  }
  PlKeepCopy kept = PlKeepCopy::NoFile;
  std::string backup = path + ".bak";
  if (gStorage.keepOldFile) {
    kept = plFileKeepCopy(path, backup);
    if (kept == PlKeepCopy::Failed) {
      kyDebugPrintf("aoStorage: %s could not be copied to %s, so it is not replaced and nothing is saved.\n",
                    path.c_str(), backup.c_str());
      recordError(kAoStorageWriteFailed);
      return;
    }
  }
  gsSaveDataWrite(gStorage.snapshot, gStorage.bytes);
  if (!plFileReplace(path, gStorage.bytes, kGsSaveDataSize)) {
    // A failed write leaves the file as it was: an earlier save, or none.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
      kyDebugPrintf("aoStorage: %s could not be written; the old save is kept.\n", path.c_str());
    } else {
      kyDebugPrintf("aoStorage: %s could not be written; there is no save.\n", path.c_str());
    }
    recordError(kAoStorageWriteFailed);
    return;
  }
  // The load said what becomes of a file that was no save; the save that
  // carries it out says nothing more.
  gStorage.keepOldFile = false;
  gStorage.written.store(1);
}

void runLoad() {
  std::string path;
  if (!savePath(&path)) {
    kyDebugPrintf("aoStorage: the program's path is unknown, so nothing can be loaded.\n");
    recordError(kAoStorageWriteFailed);
    return;
  }
  PlExactRead r = plFileReadExact(path, gStorage.bytes, kGsSaveDataSize);
  gStorage.notAFile = r == PlExactRead::NotAFile;
  const char* fault = nullptr;
  if (r == PlExactRead::Ok && gsSaveDataRead(gStorage.bytes, kGsSaveDataSize, &gStorage.loaded)) {
    fault = gsSaveDataCheck(gStorage.loaded);
    if (!fault) {
      gStorage.keepOldFile = false;
      gStorage.read.store(1);
      return;
    }
  }
  gStorage.refusal = fault                        ? fault
                     : r == PlExactRead::WrongSize ? "not 1420 bytes"
                     : r == PlExactRead::NotAFile  ? "not a regular file"
                                                   : "it could not be read";
  if (r == PlExactRead::NotAFile) {
    // Saves leave it alone (notAFile), so nothing is ever written over it.
    kyDebugPrintf("aoStorage: %s is not a regular file (a named pipe, folder or device); it is left alone and the "
                  "game plays without saving.\n",
                  path.c_str());
  } else if (r != PlExactRead::OpenFailed) {
    kyDebugPrintf("aoStorage: %s is not a save file (%s); the first save keeps it as %s.bak and a fresh save "
                  "replaces it.\n",
                  path.c_str(), gStorage.refusal, path.c_str());
  }
  gStorage.keepOldFile = true;
  recordError(kAoStorageReadFailed);
}

int StorageWorker::Run(int) {
  if (gStorage.op.load() == kAoStorageSaving) {
    runSave();
  } else {
    runLoad();
  }
  return 0;
}

// The polling task: nothing while the worker runs; then the worker is
// closed, a successful load is copied in, and the storage goes idle.
// Once the worker has ended: closes it, copies a successful load in and
// goes idle, ending the polling task. False while the worker still runs.
bool complete(KY_TCB* task) {
  if (gStorage.workerExists) {
    // Run has returned: its result is there (the thread's own end follows).
    if (!gStorage.worker.Finished()) return false;
    gStorage.worker.Stop();
    gStorage.workerExists = false;
  }
  if (gStorage.op.load() == kAoStorageLoading && gStorage.read.load() && gStorage.loadTarget) {
    *gStorage.loadTarget = gStorage.loaded;
  }
  gStorage.loadTarget = nullptr;
  gStorage.op.store(kAoStorageIdle);
  if (task) kyTaskEnd(task);
  if (gStorage.task == task) gStorage.task = nullptr;
  return true;
}

int pollMain(KY_TCB* task) {
  // The first run may come in the very pass that started the job (a task
  // made behind the one that started it runs at once), when a quick job can
  // be over or not by the wall clock. Its end is taken from the next pass
  // on, which an unpaced frame starts only once the job has ended: the
  // same frame on every run.
  if (gStorage.firstPoll) {
    gStorage.firstPoll = false;
    return 0;
  }
  complete(task);
  return 0;
}

int pollEnd(KY_TCB* task) {
  if (gStorage.task == task) gStorage.task = nullptr;
  return 0;
}

void refuse() {
  int32_t none = kAoStorageOk;
  gStorage.error.compare_exchange_strong(none, kAoStorageBusy);
}

// The polling task of a new operation, or null (error 5) when one runs.
// Without its polling task an operation could never end, so a full task
// pool refuses it like a busy storage.
KY_TCB* begin(const char* taskName) {
  if (gStorage.op.load() != kAoStorageIdle) {
    refuse();
    return nullptr;
  }
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, pollMain, pollEnd, 0, 0, 0, taskName);
  if (!task) refuse();
  return task;
}

void launch(int32_t op, int pad, KY_TCB* task) {
  gStorage.task = task;
  gStorage.firstPoll = true;
  gStorage.pad = pad;
  gStorage.op.store(op);
  gStorage.workerExists = gStorage.worker.Start(0, kNormalPriority);
  if (!gStorage.workerExists) {
    kyDebugPrintf("aoStorage: no worker thread could be started.\n");
    recordError(op == kAoStorageSaving ? kAoStorageWriteFailed : kAoStorageReadFailed);
  }
}

}  // namespace

std::string aoStorageSavePath(const std::string& programPath) {
  size_t slash = programPath.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = programPath.find_last_of('.');
  std::string base = programPath;
  if (dot != std::string::npos && dot > nameStart) base.resize(dot);
  return base + "_save.dat";
}

void aoStorage::Init() {
  // System initialisation's order tests watch for this line.
  plCallLog("aoStorageInit");
  if (gStorage.initialised) return;
  gStorage.op.store(kAoStorageIdle);
  gStorage.error.store(kAoStorageOk);
  gStorage.written.store(0);
  gStorage.read.store(0);
  gStorage.keepOldFile = false;
  gStorage.initialised = true;
}

void aoStorage::Term() {
  plCallLog("aoStorageTerm");
  if (gStorage.task) kyTaskEnd(gStorage.task);
  gStorage.task = nullptr;
  if (gStorage.workerExists) {
    gStorage.worker.Stop();
    gStorage.workerExists = false;
  }
  gStorage.loadTarget = nullptr;
  gStorage.op.store(kAoStorageIdle);
  gStorage.initialised = false;
}

int aoStorage::Save(const GS_SAVE_DATA* record, int pad) {
  KY_TCB* task = begin("aoStorage::Save");
  if (!task) return 0;
  gStorage.snapshot = *record;
  gStorage.written.store(0);
  launch(kAoStorageSaving, pad, task);
  return 1;
}

int aoStorage::Load(GS_SAVE_DATA* record, int pad) {
  KY_TCB* task = begin("aoStorage::Load");
  if (!task) return 0;
  gStorage.loadTarget = record;
  gStorage.read.store(0);
  launch(kAoStorageLoading, pad, task);
  return 1;
}

bool aoStorage::FinishWithin(int64_t seconds) {
  if (gStorage.op.load() == kAoStorageIdle) return true;
  const int64_t end = plClockCounter() + seconds * plClockFrequency();
  while (!complete(gStorage.task)) {
    if (plClockCounter() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int32_t aoStorage::Operation() {
  return gStorage.op.load();
}

int32_t aoStorage::Error() {
  return gStorage.error.load();
}

void aoStorage::ClearError() {
  gStorage.error.store(kAoStorageOk);
}

int32_t aoStorage::Written() {
  return gStorage.written.load();
}

int32_t aoStorage::ReadDone() {
  return gStorage.read.load();
}

int aoStorage::Pad() {
  return gStorage.pad;
}

bool aoStorage::Initialised() {
  return gStorage.initialised;
}

const GS_SAVE_DATA& aoStorage::SavedRecord() {
  return gStorage.snapshot;
}

KY_TCB* aoStorage::PollTask() {
  return gStorage.task;
}
