// Achievements: game code raises one of seven events where something may
// have been earned; each event runs its list of tests and queues every
// achievement whose test passes. The achievement client works the queue off
// one at a time against the online service.
#pragma once
#include <cstdint>

#include "platform/online/plOnlineTypes.h"
#include "shell/gmStepTask.h"

class PlOnlineClient;

inline constexpr int32_t kAoTrophyCount = 12;
inline constexpr int32_t kAoTrophyEvents = 7;
// Frames the client waits for the service to report a store before it
// tries the entry again (also while the link is down: the entry is kept
// until the service reports it stored).
inline constexpr uint32_t kAoTrophyStoreWait = 600;

// "Achievements01" .. "Achievements12".
const char* aoTrophyName(int32_t index);

class aoTrophyTest final : public gm::CStepTaskOwner, public PlOnlineHandler {
 public:
  enum State : int32_t { kMade = 0, kIdle, kNext, kSet, kStoring, kEmptied };

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  aoTrophyTest();
  ~aoTrophyTest() override;

  int Update(int index) override;
  void onOnline(int id, const void* data, bool ioFailure) override;

  // State 1 and the work step (system initialisation).
  void Start();
  // Stops the client: no step, state words cleared.
  void Stop();
  void Queue(int32_t index);

  int32_t state = kMade;
  int32_t queue[kAoTrophyCount];
  bool achieved = false;
  uint32_t gameId = 0;

  void StepWork();
  void StepWait();

 private:
  void DropFirst();
  // Registers for store reports with the current service client when that
  // changed (signed in again after the link was lost).
  void Follow();

  PlOnlineClient* client_ = nullptr;
};

// Makes the context's client (nothing when one exists); logs the call.
void aoTrophyCreate();
void aoTrophyStart();
void aoTrophyDelete();
aoTrophyTest* aoTrophyGet();
// Runs the tests of event 0 to 6 and queues what they pass.
void aoTrophyEvent(int32_t event);
// Queues an achievement index (a full queue drops it).
void aoTrophyQueue(int32_t index);
