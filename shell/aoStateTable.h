// State tables: numbered states, each with its own frame counter.
//
// Run(n) counts the frames of state n and calls the virtual OnRun(n). A state
// asks Frames() for the frames it had already run before this run (0 on the
// first run after its counter was reset) to do one-time work. The slots
// remember which thread is inside which state, so Frames and the sub-state
// calls answer for the state running on the calling thread, and a state may
// run another state of the same table from inside its own run.
//
// A frame counter of 0xFFFFFFFF is frozen: it no longer counts.
#pragma once
#include <atomic>
#include <cstdint>

inline constexpr uint32_t kAoFramesFrozen = 0xFFFFFFFFu;

class aoStateTable {
 public:
  aoStateTable() = default;
  // n empty slots.
  explicit aoStateTable(int n);
  virtual ~aoStateTable();

  aoStateTable(const aoStateTable&) = delete;
  aoStateTable& operator=(const aoStateTable&) = delete;

  // Replaces the slots by n cleared ones (none for n <= 0). Virtual so that a
  // table with per-slot data of its own keeps that data the same size.
  virtual void Resize(int n);

  // Runs state n: frames before this run := its counter; the counter counts
  // up unless frozen; the slot is marked as running on the calling thread
  // for the call of OnRun(n). Nested in another state's run on the same
  // thread, that state's mark is taken away for the duration. A state that
  // is already running on another thread is called without bookkeeping.
  // Returns OnRun's result; 0 without a call for a state outside the table.
  int Run(int n);

  // Frames before the current run of the state running on the calling
  // thread; 0 when none runs.
  uint32_t Frames() const;
  // The sub-state word of the state running on the calling thread (0 when
  // none); setting it does nothing when none runs.
  int32_t SubState() const;
  void SetSubState(int32_t value);

  int SlotCount() const { return count_; }
  // Direct access for the table's owner (nothing outside the table's range).
  uint32_t FrameCounter(int n) const;
  void SetFrameCounter(int n, uint32_t value);

 protected:
  // The work of state n.
  virtual int OnRun(int n) = 0;
  // The slot running on the calling thread, -1 when none.
  int RunningSlotOnThisThread() const;

 private:
  struct Slot {
    uint32_t framesBefore = 0;
    uint32_t frameCounter = 0;
    int32_t subState = 0;
    // Read by other threads to tell whether this slot is busy.
    std::atomic<uint32_t> threadId{0};
    std::atomic<int32_t> running{0};
  };

  void FreeSlots();

  int32_t count_ = 0;
  Slot* slots_ = nullptr;
};

// An object with a single state: one frame counter, no thread bookkeeping.
class aoSingleState {
 public:
  virtual ~aoSingleState() = default;
  virtual int Run(int state) = 0;

  uint32_t framesBefore = 0;
  uint32_t frameCounter = 0;
};

// One step: frames before := counter; the counter counts up unless frozen;
// Run(0). Returns Run's result.
int aoStateStep(aoSingleState* object);
