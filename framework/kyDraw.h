// Draw-command lists.
//
// Game code never touches the device. On the game thread it records draw
// commands into the current draw list, with draw data the commands point to;
// the render thread takes a finished list and carries out its commands key by
// key. Four lists rotate, so the game thread records the next frame while the
// render thread draws an earlier one, and a list and its data stay untouched
// until the render thread is done with them.
//
// Lifetime rules for memory that draw data refers to (models, textures,
// buffers owned by game objects):
//   * A release request (framework/kyRenderRequest.h) queued in frame N runs
//     only in a render pass that draws the list of frame N or a newer one;
//     acquiring never goes back to an older list. So an object may be
//     released in the first frame whose list no longer draws it.
//   * Memory that only the draws read (no device object) is handed to
//     kyDrawDeferFree. It is freed once the render thread has taken a list
//     newer than the one of the frame that deferred it, so it may still be
//     drawn in that same frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyThread.h"

// One draw command. In a 32-bit build it is key, handler, data pointer and a
// fourth word that nothing writes or reads. With a 64-bit data pointer that
// fourth word is dropped, so the command stays 16 bytes and a 128 KB command
// buffer still holds 8189 commands.
struct KY_DRAW_CMD {
  uint32_t key;     // pass or layer; the render thread runs 0x1000000, 0x3000000, 0x2000000
  int32_t handler;  // < 0: built-in executor -handler (1..31); >= 0: the program's draw handler
  void* data;       // argument block, usually in the list's draw data
};
static_assert(sizeof(KY_DRAW_CMD) == 16, "draw commands are 16 bytes");

constexpr int kKyDrawListCount = 4;
constexpr uint32_t kKyDrawListHeaderBytes = 48;
constexpr int kKyDrawExecutorCount = 31;

constexpr uint32_t kKyDrawKeyFirst = 0x1000000;
constexpr uint32_t kKyDrawKeyLast = 0x2000000;
constexpr uint32_t kKyDrawKeyLate = 0x3000000;

// Executor and program draw handler: (command, a, b) with a and b the flag
// words given to kyDrawExecute (0 and 0 from the render thread's own passes).
using KY_DRAW_EXECUTOR = void (*)(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);

// One list of the ring.
struct KY_DRAW_LIST {
  int32_t age = -1;  // -1 never recorded, 0 being recorded, k closed k frames ago
  uint8_t* commands = nullptr;  // command buffer: 48-byte header, then the commands
  uint8_t* data = nullptr;      // draw-data buffer
  uint32_t bytesInUse = 0;      // 48 + 16 per command (final at the close)
  uint64_t closedAt = 0;        // number of the swap that closed it (0 = never)
};

// Guards the list records and indexes and the request counters and indexes.
// Held only for short bookkeeping steps, never while commands run.
extern KY_CS kyDrawLock;

// --- set-up ---

// Four command buffers of a bytes, four data buffers of b bytes and the
// render thread's scratch buffer of c bytes, from the aligned allocator; also
// makes and arms kyPresentTimer. Returns 1, or 0 when memory ran out (nothing
// is kept then). Start-up passes 0x20000, 0x100000, 0x300000.
int kyDrawMemInit(uint32_t a, uint32_t b, uint32_t c);
// Runs every deferred free, then frees the buffers and the present timer.
// The render thread must have stopped.
void kyDrawMemTerm();
// Resets the list ring and the request ring and opens the first list (the
// render set-up calls it once, after kyDrawMemInit).
void kyDrawRingReset();
uint8_t* kyDrawScratch();
uint32_t kyDrawScratchSize();

// --- game thread ---

// Appends one command to the recording list. Returns the next write
// position, or null when the list is full (the command is dropped; one debug
// message per frame).
KY_DRAW_CMD* kyDrawPush(uint32_t key, int32_t handler, void* data);
// n bytes of the recording list's draw data, 16-byte aligned, valid until
// the render thread has finished with the list. Null when the data buffer
// has no room (one debug message per frame).
void* kyDrawAlloc(uint32_t n);
// End of frame: ages the closed lists, closes the recording list, publishes
// the frame's render requests, opens the next list and runs the deferred
// frees that can no longer be drawn.
void kyDrawListSwap();
// Frees p with freeFn once no list that may refer to it can be drawn again
// (see the rules at the top). Null p is ignored.
void kyDrawDeferFree(void* p, void (*freeFn)(void*));
// Deferred frees still waiting.
uint32_t kyDrawDeferPending();

// --- render thread ---

// Takes the oldest closed list newer than the one drawn last, or the last
// closed one again. Returns its index, -1 while none was ever closed.
int kyDrawListAcquire();
// Runs every command of the drawn list with this key, in recording order.
void kyDrawExecute(uint32_t key, uint32_t a, uint32_t b);
// 1 when the drawn list holds a command with this key and handler.
int kyDrawHasCommand(uint32_t key, int32_t handler);
// 1 when the drawn list holds a command with this key.
int kyDrawHasKey(uint32_t key);

// --- the hand-off of the two threads when frames are not paced ---
// (framework/kyFrame.h). Paced, the game thread waits for a present or its
// timer instead, and the render thread for the retrace.

// Render thread, at the end of a pass that drew a list, after its requests
// were carried out: the pass over that list is done.
void kyDrawPassDone();
// Game thread, before its swap: waits until the render thread has finished a
// pass over the list closed by the last swap, so a request queued in frame N
// has been carried out when frame N + 2 runs. Waits at most maxMs
// milliseconds; 1 when the pass was done, 0 when the wait ran out.
int kyDrawWaitDrawn(uint32_t maxMs);
// Render thread, before a pass: waits at most maxMs milliseconds for a list
// newer than the one of its last finished pass; 1 when there is one.
int kyDrawWaitNewerList(uint32_t maxMs);

// --- executors and the program's draw handler ---

// Installs built-in executor `number` (1..31; commands use handler -number).
// Null removes it. Commands without an executor are skipped.
void kyDrawExecutorSet(int number, KY_DRAW_EXECUTOR fn);
// The installed executor `number` (1..31), null when none or out of range.
KY_DRAW_EXECUTOR kyDrawExecutorGet(int number);
// The program's draw handler for commands with handler >= 0; null skips them.
void kyDrawHandlerSet(KY_DRAW_EXECUTOR fn);
KY_DRAW_EXECUTOR kyDrawHandler();

// --- inspection (diagnostics and tests) ---

struct KY_DRAW_RING_STATE {
  int recording;   // list the game thread writes
  int lastClosed;  // list closed at the most recent swap, -1 before the first
  int drawn;       // list the render thread took last, -1 before the first
  int32_t age[kKyDrawListCount];
  uint32_t commandCount;  // commands in the recording list
  uint64_t swaps;         // swaps since the ring reset
};
KY_DRAW_RING_STATE kyDrawRingState();
// Commands one list holds at most.
uint32_t kyDrawCommandCapacity();
