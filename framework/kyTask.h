// Framework tasks: everything the game does per frame is a task in a manager's
// list, run in ascending 16-bit priority once per pass.
//
// A manager owns a fixed pool of task blocks and a free ring over them; no
// allocation happens after kyTaskManagerCreate. A manager is used by one
// thread only (the default manager by the game thread, the DRAW manager by
// the render thread) and takes no lock.
#pragma once
#include <cstdint>

struct KY_TCB;
struct KY_TASK_MANAGER;

// Called once per pass with the task. The result is not used.
using KY_TASK_MAIN = int (*)(KY_TCB* task);
// Called once when the task is ended; kyTaskEnd returns its result.
using KY_TASK_END = int (*)(KY_TCB* task);

constexpr uint32_t kKyTaskGuard = 0x0D020A0C;
constexpr int kKyTaskNameMax = 15;

struct alignas(16) KY_TCB {
  char name[16];  // zero-filled, at most 15 characters used
  uint32_t userA;  // kept with the task, never read by the framework
  uint32_t userB;
  uint16_t priority;
  uint16_t requestedPriority;  // taken over at the end of the pass
  KY_TASK_MAIN main;  // null: nothing to run; kyTaskEndedMain(): ended
  KY_TASK_END end;    // may be null
  KY_TCB* prev;
  KY_TCB* next;
  KY_TASK_MANAGER* manager;
  uint32_t* guard;     // the 16-byte guard behind the work area
  uint32_t guardWord;  // kKyTaskGuard; a marker only, nothing checks it
  // The work area follows (see kyTaskWork): not cleared at creation, its owner
  // initialises what it uses.
};

// The main function value of a task that has been ended.
inline KY_TASK_MAIN kyTaskEndedMain() {
  return reinterpret_cast<KY_TASK_MAIN>(static_cast<intptr_t>(-1));
}

// The task's work area: the manager's work size (plus 8 spare bytes), 16-byte aligned.
inline void* kyTaskWork(KY_TCB* task) {
  return reinterpret_cast<uint8_t*>(task) + sizeof(KY_TCB);
}

// A task someone waits on that found the pool full is asked for again: the
// owner's `again(context, tag)` makes it once a block is free (see
// kyTaskAskAgain).
using KY_TASK_AGAIN = void (*)(void* context, int32_t tag);
struct KY_TASK_ASK {
  KY_TASK_AGAIN again;
  void* context;
  int32_t tag;
};
constexpr int kKyTaskAskMax = 32;

struct KY_TASK_MANAGER {
  uint32_t count;     // n, a power of two: the free ring is indexed with n - 1
  int32_t inUse;      // blocks linked (live or ended)
  uint32_t take;      // free ring index of the next block handed out
  uint32_t put;       // free ring index of the next block given back
  KY_TCB head;        // "TCB Head": priority 0
  KY_TCB tail;        // "TCB Tail": priority 0xFFFF
  uint32_t workSize;  // the requested work size brought up to 64
  uint32_t ringSize;  // n again
  uint32_t blockStride;  // bytes from one pool block to the next
  uint8_t* pool;
  KY_TCB** ring;
  KY_TASK_ASK asks[kKyTaskAskMax];  // waiting for room, in the order asked
  int32_t askCount;
  bool askRunning;  // the asks are being tried: a refused one asks again quietly
  bool refusing;    // a create was refused and none made since: refusals are not printed again
};

// The first manager ever created (the frame step's 512 tasks of 64 bytes).
// All task creation outside the render set-up uses it.
extern KY_TASK_MANAGER* kyDefaultTaskManager;

// n tasks (brought up to a power of two) with work areas of workSize bytes;
// null when n is 0 or memory is short.
KY_TASK_MANAGER* kyTaskManagerCreate(uint32_t n, uint32_t workSize);
// Frees pool, ring and record; live tasks vanish without their end function.
void kyTaskManagerDestroy(KY_TASK_MANAGER* manager);
// Every block back on the free ring, no end function called.
void kyTaskManagerReset(KY_TASK_MANAGER* manager);

// A task placed behind every task of lower or equal priority; null when the
// pool is full. The first refusal prints one debug line; the next is printed
// only after a task has been made again.
KY_TCB* kyTaskCreate(KY_TASK_MANAGER* manager, KY_TASK_MAIN main, KY_TASK_END end, uint16_t priority,
                     uint32_t userA, uint32_t userB, const char* name);
// Calls the end function once and marks the task ended; the block goes back
// to the pool in the retire walk of the current or next pass. Returns the end
// function's result, 0 when already ended or there is none.
int kyTaskEnd(KY_TCB* task);
// The task moves to the new priority at the end of the current or next pass.
void kyTaskSetPriority(KY_TCB* task, uint16_t priority);

// For an owner that waits on a task kyTaskCreate refused: nothing else would
// ever ask for it again. At the end of every later pass that leaves a block
// free, again(context, tag) is called (asks in the order made, while blocks
// are free); it makes the task, or asks again when the pool is still full.
// The same ask twice is one ask. The first ask prints one debug line naming
// the task. An owner that goes away, or makes its task by other means,
// cancels its ask; a reset forgets every ask.
void kyTaskAskAgain(KY_TASK_MANAGER* manager, KY_TASK_AGAIN again, void* context, int32_t tag, const char* name);
void kyTaskAskAgainCancel(KY_TASK_MANAGER* manager, KY_TASK_AGAIN again, void* context, int32_t tag);
bool kyTaskAskedAgain(const KY_TASK_MANAGER* manager, KY_TASK_AGAIN again, const void* context, int32_t tag);

// One pass: run every task in list order, retire ended tasks, move the tasks
// whose priority was changed, then try the asks waiting for room.
void kyTaskManagerRun(KY_TASK_MANAGER* manager);
// The same call under the name the frame step uses.
void kyTaskManagerStep(KY_TASK_MANAGER* manager);
