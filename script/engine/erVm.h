// The cut-scene bytecode machine: a word machine with cooperative threads,
// run one pass per frame on the game thread by the script player
// (script/engine/erScriptPlayer.h). It knows nothing of the game: NATIVE
// hands a call id and the calling thread's stack top to a hook.
//
// The image is a file of the user's data, so the machine trusts none of it:
// one bounded resolver maps every address, operand, program counter and
// stack pointer, and whatever names nothing (an undefined opcode, an address
// outside its area, a register number of 272 or more, a missing operand)
// ends the thread with one debug line. So does a slice that runs more than
// kErVmSliceBudget instructions, so a looping script cannot hang the game.
// Nor can one that multiplies its threads: a machine holds at most
// kErVmThreadLimit threads (THREAD then gives none and ends its thread's
// slice), and a pass stops after kErVmPassBudget instructions: the running
// thread resumes at its next instruction, and the next pass begins with the
// thread after it and comes round to the head, so threads in front that
// spend the budget never starve the ones behind them. The budgets keep a
// pass that spends all of them inside one frame. A refused thread and a stopped pass are said once per image
// (the first time); the counts are in ER_VM_CONTEXT for the owner to report.
#pragma once
#include <cstdint>

#include "script/engine/erAyk.h"

// Thread results, returned by instructions, native calls and slices.
using ER_VM_RESULT = int32_t;
enum : int32_t {
  ER_VM_CONTINUE = 1,  // (and 0) run the next instruction in the same slice
  ER_VM_END = 2,       // the thread ends
  ER_VM_SOLE = 3,      // the slice ends; after the pass only the threads that returned 3 remain
  ER_VM_YIELD = 4,     // the slice ends; the thread goes on after this instruction next pass
  ER_VM_RETRY = 5,     // the slice ends; this instruction runs again next pass
  ER_VM_NOT_MINE = 7,  // a service does not answer the call
};

// Instructions one slice may run before its thread is ended (at most the
// pass budget, or a slice the pass stops would never be ended).
inline constexpr uint32_t kErVmSliceBudget = 100000;
// Instructions one pass may run over all its threads.
inline constexpr uint32_t kErVmPassBudget = 250000;
// Threads one machine may hold.
inline constexpr uint32_t kErVmThreadLimit = 1024;

struct ER_VM_CONTEXT;
namespace er::script {
class CScriptPlayer;
}

struct ER_VM_LINK {
  ER_VM_LINK* next;
  ER_VM_LINK* prev;
};

// A thread, from the framework heap. Registers are followed directly by the
// local words, so register operand 16 + k is local word k.
struct ER_VM_THREAD {
  ER_VM_LINK link;  // first: the thread list links through it
  uint32_t id;
  // Nonzero: the thread ends at its next slice without running. 1 is also
  // the keep mark of a SOLO pass; KILL marks with 2, so a killed thread is
  // never kept by one.
  uint32_t kill;
  uint32_t reg[kErVmRegisters + kErVmLocalWords];  // r13 condition, r14 stack, r15 pc
  int32_t wait;        // frames still to skip
  uint32_t stackBase;  // a RET that leaves the stack pointer here or above ends the thread
};

inline constexpr uint32_t kErVmCond = 13;
inline constexpr uint32_t kErVmSp = 14;
inline constexpr uint32_t kErVmPc = 15;
inline constexpr uint32_t kErVmOperandRegisters = kErVmRegisters + kErVmLocalWords;

// The argument words of a native call: the calling thread's stack top and the
// words above it. Reads past the end of the area the stack top lies in give
// 0 and writes there are dropped, so a command may name any word.
struct ER_VM_ARGS {
  uint32_t* words;
  uint32_t count;  // words from the stack top to the end of its area
  ER_VM_CONTEXT* machine;

  uint32_t U(uint32_t i) const { return i < count ? words[i] : 0; }
  int32_t I(uint32_t i) const { return static_cast<int32_t>(U(i)); }
  float F(uint32_t i) const;
  void Set(uint32_t i, uint32_t v) const {
    if (i < count) words[i] = v;
  }
  void SetI(uint32_t i, int32_t v) const { Set(i, static_cast<uint32_t>(v)); }
  void SetF(uint32_t i, float v) const;
  // Words i..i+n-1 from n floats.
  void SetFloats(uint32_t i, const float* v, uint32_t n) const {
    for (uint32_t k = 0; k < n; ++k) SetF(i + k, v[k]);
  }
  // Word i read as a VM address, mapped without a thread: 0 and local
  // addresses give null.
  uint32_t* Address(uint32_t i) const;
  // Word i as the address of a zero-terminated string that ends inside its
  // area; null otherwise.
  const char* String(uint32_t i) const;
};

// Called by NATIVE with the call id and the argument words.
using ER_VM_NATIVE_HOOK = ER_VM_RESULT (*)(uint32_t id, ER_VM_ARGS& args);
// Called when a pass leaves no thread.
using ER_VM_END_HOOK = void (*)(ER_VM_CONTEXT* context, void* value);

struct ER_VM_CONTEXT {
  ER_VM_LINK threads;  // sentinel; threads in creation order (next null: no list)
  uint32_t nextId;     // last id given out
  uint32_t globals[kErVmGlobalWords];
  ER_AYK_HEADER* image;  // not owned
  uint32_t poolWords;    // words of the code and constant pool
  ER_VM_NATIVE_HOOK nativeHook;
  ER_VM_END_HOOK endHook;
  void* endHookValue;
  er::script::CScriptPlayer* owner;  // the default native hook forwards to it
  uint32_t running;      // nonzero while a slice runs
  // The limits, set by erVmInit (the fuzzing harness lowers them).
  uint32_t sliceBudget;  // kErVmSliceBudget
  uint32_t passBudget;   // kErVmPassBudget
  uint32_t threadLimit;  // kErVmThreadLimit
  uint32_t threadCount;  // threads in the list
  // The thread the next pass begins with, after a pass its budget stopped
  // (null: the head).
  ER_VM_THREAD* resume;
  // Since erVmInit: threads refused (the limit, or no memory) and passes
  // the pass budget stopped. Each is said once, at its first time.
  uint32_t refusedThreads;
  uint32_t stoppedPasses;
  // Since erVmInit: threads a fault ended (an undefined opcode, an operand
  // naming nothing, a stack fault, the slice budget, ...); the first of
  // each cause is said (its bit in faultsSaid), the rest only counted.
  uint32_t faultedThreads;
  uint32_t faultsSaid;
};

// The default native hook (installed by erVmInit): the owner's Dispatch; 0
// (continue) when the context has no owner.
ER_VM_RESULT erVmNativeHook(uint32_t id, ER_VM_ARGS& args);

// Clears the context, stores owner and image (size bytes, checked by the
// caller with erVmIsImage and erVmCheckImage), relocates the image's words 5
// and 7 unless it was set up already, installs the default native hook and
// resets.
void erVmInit(ER_VM_CONTEXT* context, ER_AYK_HEADER* image, uint32_t size,
              er::script::CScriptPlayer* owner);
// Frees every thread, id counter 0, copies the image's global data into the
// globals and clears the zero-size bytes from the word boundary at or below
// its end.
void erVmReset(ER_VM_CONTEXT* context);
// Frees every thread (when the list exists) and clears the whole context.
void erVmClear(ER_VM_CONTEXT* context);

// A new zeroed thread at the tail: id = counter + 1, stack pointer and stack
// base at the stack top, program counter entry. Null when the machine holds
// its limit of threads or the heap is full (counted in refusedThreads).
ER_VM_THREAD* erVmNewThread(ER_VM_CONTEXT* context, uint32_t entry);
// As erVmNewThread; with count above 0 (at most 255) the stack holds a call
// frame: a return address of 0, then the count words from source; the stack
// pointer and the stack base sit on the zero word.
ER_VM_THREAD* erVmNewThreadArgs(ER_VM_CONTEXT* context, uint32_t entry, int32_t count,
                                const uint32_t* source);
// Unlinks and frees a thread of the context.
void erVmFreeThread(ER_VM_CONTEXT* context, ER_VM_THREAD* thread);
ER_VM_THREAD* erVmFirstThread(const ER_VM_CONTEXT* context);
// The thread after thread in the list, or null.
ER_VM_THREAD* erVmNextThread(const ER_VM_CONTEXT* context, const ER_VM_THREAD* thread);
uint32_t erVmThreadCount(const ER_VM_CONTEXT* context);

// One slice of a thread.
ER_VM_RESULT erVmRunThread(ER_VM_CONTEXT* context, ER_VM_THREAD* thread);
// One pass over every thread (until the pass budget is spent; a pass after
// one the budget stopped begins with the thread after the one that spent
// it and comes round to the head); 1 when no thread is left (the end hook
// has run).
int erVmRunAll(ER_VM_CONTEXT* context);

// The word at a VM address, or null when it names nothing (a local address
// without a thread included). *available (when given) receives the words
// from there to the end of the area.
uint32_t* erVmAddress(ER_VM_CONTEXT* context, ER_VM_THREAD* thread, uint32_t address,
                      uint32_t* available = nullptr);
// The word location of an operand: the operand word at `word` read with
// `mode` (erVmOpcodes.h). Null when it names nothing.
uint32_t* erVmOperand(const uint32_t* word, ER_VM_THREAD* thread, uint32_t mode,
                      ER_VM_CONTEXT* context);
// Decrements the stack pointer and stores there; false (nothing stored) when
// the new stack pointer names nothing.
bool erVmPush(ER_VM_CONTEXT* context, ER_VM_THREAD* thread, uint32_t value);
// Loads at the stack pointer and increments it; false when it names nothing.
bool erVmPop(ER_VM_CONTEXT* context, ER_VM_THREAD* thread, uint32_t* value);
