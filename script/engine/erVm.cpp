/*
 * Interprets AYK script images as cooperative threads. A host calls erVmInit to bind a context to
 * an image, adds threads, then calls erVmRunAll once per pass, which hands each runnable thread to
 * vmSlice. There instructions are fetched from the image's pool or another area, operands become
 * host pointers through erVmOperand and erVmAddress, and the result code says whether the thread
 * goes on, waits for the next pass or is freed. NATIVE calls leave through the context's hook to
 * the owning player. Threads hang on a circular list whose sentinel lies in the context, kept in
 * creation order, which the pass logic relies on.
 */
#include "script/engine/erVm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "platform/plFloatInt.h"
#include "platform/plRegion.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erVmOpcodes.h"

// Images are run in place: their words are read as host words.
static_assert(std::endian::native == std::endian::little);

namespace {

// The pool begins right behind the header and holds code as well as data, so program counters and
// data addresses share one numbering. Callers check that the image is not null.
uint32_t* vmPool(const ER_VM_CONTEXT* c) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(c->image) + kErAykHeaderBytes);
}

// Registers and memory hold untyped words; the float instructions reinterpret the bits and convert
// nothing.
float vmFloat(uint32_t w) { return std::bit_cast<float>(w); }
uint32_t vmWord(float f) { return std::bit_cast<uint32_t>(f); }
uint32_t vmBool(bool b) { return b ? 1u : 0u; }
// Float comparisons answer with the bits of 1.0f, not the integer 1, so their result can feed
// float arithmetic and the JF jumps directly.
uint32_t vmFloatBool(bool b) { return b ? 0x3F800000u : 0u; }

// The cast holds only while the link is the first member of ER_VM_THREAD.
ER_VM_THREAD* vmThreadOf(ER_VM_LINK* link) { return reinterpret_cast<ER_VM_THREAD*>(link); }

void vmFreeAll(ER_VM_CONTEXT* c) {
  // A null link means a zeroed context that has no list yet. Otherwise each free unlinks the head,
  // so the loop ends once the sentinel points at itself.
  if (!c->threads.next) return;
  while (c->threads.next != &c->threads) erVmFreeThread(c, vmThreadOf(c->threads.next));
}

// Why a fault ended a thread; each cause is said once per machine, later
// faults are counted (ER_VM_CONTEXT::faultedThreads).
enum VmFault : uint32_t {
  // The values index kFaultTexts and select a bit of faultsSaid. A new cause goes in before
  // kFaultSlice, with its text at the same index, because kFaultSlice has no entry in the table.
  kFaultPc,
  kFaultPastArea,
  kFaultOperand1,
  kFaultOperand2,
  kFaultOverflow,
  kFaultUnderflow,
  kFaultStackPointer,
  kFaultArguments,
  kFaultOpcode,
  kFaultSlice,  // the slice budget (its own line, in vmSlice)
};
constexpr const char* kFaultTexts[] = {
    "the program counter names nothing",
    "the instruction runs past its area",
    "operand 1 names nothing",
    "operand 2 names nothing",
    "stack overflow",
    "stack underflow",
    "the stack pointer names nothing",
    "the arguments are not on the stack",
    "undefined opcode",
};

// Counts a thread a fault ended; true when its cause is new to the machine
// (so its one line is said).
bool vmFaultFirst(ER_VM_CONTEXT* c, VmFault cause) {
  ++c->faultedThreads;
  const uint32_t bit = 1u << cause;
  if (c->faultsSaid & bit) return false;
  c->faultsSaid |= bit;
  return true;
}

// Ends the running thread; the first fault of each cause says why in one
// line, later ones are counted.
ER_VM_RESULT vmFault(ER_VM_CONTEXT* c, const ER_VM_THREAD* t, uint32_t pc, uint32_t word0, VmFault cause) {
  // ER_VM_END goes back on both paths: the cause only decides whether a line is printed, and
  // erVmRunAll frees the thread either way.
  if (!vmFaultFirst(c, cause)) return ER_VM_END;
  const char* name = erVmOpcodeInfo(word0).name;
  kyDebugPrintf("erVm: thread %u ended at %08X (%s): %s (said once; later faults of this kind are counted)\n",
                t->id, pc, name ? name : "?", kFaultTexts[cause]);
  return ER_VM_END;
}

// Signed division that never traps: by 0 the quotient and remainder are 0,
// and -2147483648 / -1 wraps to -2147483648 with remainder 0.
int32_t vmQuotient(int32_t x, int32_t y) {
  if (y == 0) return 0;
  if (y == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(x));
  return x / y;
}
int32_t vmRemainder(int32_t x, int32_t y) {
  // The remainder by -1 is 0 for every x, and answering it here keeps -2147483648 % -1, which
  // overflows in C++, from being evaluated.
  if (y == 0 || y == -1) return 0;
  return x % y;
}

}  // namespace

bool erVmIsImage(const void* image) {
  if (!image) return false;
  // The copy lets an unaligned buffer be tested. At least four bytes must be readable, which is
  // why erVmCheckImage looks at the size first.
  uint32_t magic;
  std::memcpy(&magic, image, 4);
  return magic == kErAykMagic;
}

// Returns null for an image that can be run, else the reason as text. The order counts: size
// before the magic is read, alignment before the header is read in place.
const char* erVmCheckImage(const void* image, uint32_t size) {
  if (!image) return "no image";
  if (size < kErAykHeaderBytes) return "shorter than its header";
  if (!erVmIsImage(image)) return "no AYK magic";
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  if (reinterpret_cast<uintptr_t>(image) % 4 != 0 || !plRegionContains(bytes) ||
      !plRegionContains(bytes + size - 1))
    return "not in an aligned data-region buffer";
  const auto* h = static_cast<const ER_AYK_HEADER*>(image);
  const uint32_t pos = plRegionPos(image);
  // A data position below the image's own is still a file offset. With the image at 0x1000, offset
  // 0x200 is unrelocated; erVmInit turns it into 0x1200 and records 0x1000 in globalSource, so a
  // later check takes the other branch and accepts it only at that same place.
  if (h->data.pos < pos) {
    if (h->data.pos > size) return "data offset beyond the image";
  } else if (h->globalSource.pos != pos) {
    return "set up for another address";
  }
  if (h->globalSize > size) return "global data beyond the image";
  // Summed in 64 bits so that a huge zeroSize cannot wrap round to a small total.
  if (uint64_t{h->globalSize} + h->zeroSize > kErVmGlobalBytes) return "global data above 4096 bytes";
  // The entry is a word index behind the header: 400 bytes of code give 100 words, so 0 to 99 pass
  // and 100 is refused.
  if (h->eventEntry >= (size - kErAykHeaderBytes) / 4) return "event entry outside the code";
  return nullptr;
}

float ER_VM_ARGS::F(uint32_t i) const { return vmFloat(U(i)); }
void ER_VM_ARGS::SetF(uint32_t i, float v) const { Set(i, vmWord(v)); }

uint32_t* ER_VM_ARGS::Address(uint32_t i) const {
  // Script address 0 serves as null. No thread is passed on, so an address in the local range also
  // gives null; only globals and the pool can be reached.
  const uint32_t address = U(i);
  return address ? erVmAddress(machine, nullptr, address) : nullptr;
}

const char* ER_VM_ARGS::String(uint32_t i) const {
  const uint32_t address = U(i);
  uint32_t words = 0;
  const uint32_t* p = address ? erVmAddress(machine, nullptr, address, &words) : nullptr;
  // The terminator has to lie within the words left in the area, otherwise a reader of the string
  // would run past its end.
  if (!p || !std::memchr(p, 0, size_t{words} * 4)) return nullptr;
  return reinterpret_cast<const char*>(p);
}

ER_VM_RESULT erVmNativeHook(uint32_t id, ER_VM_ARGS& args) {
  er::script::CScriptPlayer* owner = args.machine->owner;
  // Without an owner the call answers 0, which vmSlice treats as going on, and the argument words
  // stay as they were.
  return owner ? owner->Dispatch(id, args) : 0;
}

void erVmInit(ER_VM_CONTEXT* c, ER_AYK_HEADER* image, uint32_t size, er::script::CScriptPlayer* owner) {
  // This frees the threads of an earlier set-up, so the context must be either zeroed or already
  // initialised; random memory would be walked as a list.
  erVmClear(c);
  c->owner = owner;
  c->threads.next = c->threads.prev = &c->threads;
  c->image = image;
  // Only whole words count, and an image shorter than its header gets an empty pool, so every pool
  // address fails in erVmAddress.
  c->poolWords = image && size >= kErAykHeaderBytes ? (size - kErAykHeaderBytes) / 4 : 0;
  if (image) {
    // Relocated once: a second set-up finds the data position no longer
    // below the image's own and leaves both words.
    const uint32_t pos = plRegionPos(image);
    // For an image at 0x1000 with data offset 0x200, the first set-up stores 0x1200 and 0x1000.
    if (image->data.pos < pos) {
      image->data.pos += pos;
      image->globalSource.pos = pos;
    }
  }
  c->nativeHook = erVmNativeHook;
  // The limits are set after the clear, which zeroes them; a host that wants other values has to
  // set them after this call.
  c->sliceBudget = kErVmSliceBudget;
  c->passBudget = kErVmPassBudget;
  c->threadLimit = kErVmThreadLimit;
  erVmReset(c);
}

void erVmReset(ER_VM_CONTEXT* c) {
  // Freeing the threads also walks c->resume to null, so the next pass begins at the head.
  // Budgets, hooks and fault counters survive a reset.
  vmFreeAll(c);
  c->nextId = 0;
  if (!c->image) return;
  const ER_AYK_HEADER* h = c->image;
  // Only the image's own bytes are copied, and nothing past the globals.
  uint32_t copy = h->globalSource.get() == reinterpret_cast<const uint8_t*>(h) ? h->globalSize : 0;
  // The smallest of the declared size, the bytes the image really has and the globals area. The
  // copy begins at the header itself, so global word 0 receives the magic.
  copy = std::min({copy, kErAykHeaderBytes + 4 * c->poolWords, kErVmGlobalBytes});
  std::memcpy(c->globals, h, copy);
  const uint32_t start = copy & ~3u;
  // The copy is at most kErVmGlobalBytes, so the subtraction cannot wrap. Globals behind the
  // cleared span keep what they held before the reset.
  const uint32_t clear = std::min(h->zeroSize, kErVmGlobalBytes - start);
  std::memset(reinterpret_cast<uint8_t*>(c->globals) + start, 0, clear);
}

void erVmClear(ER_VM_CONTEXT* c) {
  // The threads go first, since the memset wipes the list head through which they are found.
  // Afterwards erVmNewThread refuses until the next erVmInit.
  vmFreeAll(c);
  std::memset(static_cast<void*>(c), 0, sizeof(*c));
}

ER_VM_THREAD* erVmNewThread(ER_VM_CONTEXT* c, uint32_t entry) {
  if (!c->threads.next) return nullptr;
  // A refusal is said the first time only, then counted.
  const bool full = c->threadCount >= c->threadLimit;
  // The limit is tested before the heap is asked, so a full machine allocates nothing.
  auto* t = full ? nullptr : static_cast<ER_VM_THREAD*>(kyHeapAlloc(sizeof(ER_VM_THREAD), 0));
  if (!t) {
    if (c->refusedThreads++ == 0) {
      if (full)
        kyDebugPrintf("erVm: no thread more than %u (said once; later refusals are counted)\n", c->threadLimit);
      else
        kyDebugPrintf("erVm: no memory for a thread (said once; later refusals are counted)\n");
    }
    return nullptr;
  }
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  // Ids start at 1 and new threads join at the tail, so ids rise along the list. erVmRunAll
  // depends on that order to know where a resumed pass has come full circle.
  t->id = ++c->nextId;
  t->link.next = &c->threads;
  t->link.prev = c->threads.prev;
  c->threads.prev->next = &t->link;
  c->threads.prev = &t->link;
  ++c->threadCount;
  t->reg[kErVmSp] = kErVmStackTop;
  // The stack grows downwards; a RET that brings the stack pointer back to stackBase or above ends
  // the thread.
  t->stackBase = kErVmStackTop;
  t->reg[kErVmPc] = entry;
  return t;
}

ER_VM_THREAD* erVmNewThreadArgs(ER_VM_CONTEXT* c, uint32_t entry, int32_t count, const uint32_t* source) {
  // The frame needs one word more than the arguments, hence >= and not >.
  if (count >= static_cast<int32_t>(kErVmLocalWords)) {
    kyDebugPrintf("erVm: %d arguments do not fit a new thread's stack\n", count);
    return nullptr;
  }
  ER_VM_THREAD* t = erVmNewThread(c, entry);
  if (!t || count <= 0) return t;
  // Three arguments put the stack pointer at kErVmStackTop - 4: a zero word, then the arguments in
  // source order. The zero sits where CALL would leave the return address, so a routine finds its
  // arguments at the same offsets whether it was called or started as a thread.
  const uint32_t sp = kErVmStackTop - static_cast<uint32_t>(count + 1);
  t->reg[kErVmSp] = sp;
  t->stackBase = sp;
  // Local words lie behind the registers in the same array, the mapping erVmAddress uses too.
  uint32_t* frame = &t->reg[kErVmRegisters + (sp - kErVmLocalBase)];
  frame[0] = 0;
  std::memcpy(frame + 1, source, 4 * size_t(count));
  return t;
}

void erVmFreeThread(ER_VM_CONTEXT* c, ER_VM_THREAD* t) {
  if (!t) return;
  // A stopped pass may be due to go on with this thread. The position moves to its successor, or
  // to null at the tail, so it is not left pointing at freed memory.
  if (c->resume == t) {
    ER_VM_LINK* next = t->link.next;
    c->resume = next && next != &c->threads ? vmThreadOf(next) : nullptr;
  }
  if (t->link.next) {
    t->link.prev->next = t->link.next;
    t->link.next->prev = t->link.prev;
    --c->threadCount;
  }
  kyHeapFree(t);
}

ER_VM_THREAD* erVmFirstThread(const ER_VM_CONTEXT* c) {
  ER_VM_LINK* first = c->threads.next;
  return first && first != &c->threads ? vmThreadOf(first) : nullptr;
}

// The link is read from t, so a caller that may free t has to fetch the successor first.
ER_VM_THREAD* erVmNextThread(const ER_VM_CONTEXT* c, const ER_VM_THREAD* t) {
  ER_VM_LINK* next = t->link.next;
  return next && next != &c->threads ? vmThreadOf(next) : nullptr;
}

uint32_t erVmThreadCount(const ER_VM_CONTEXT* c) { return c->threadCount; }

// Maps a script word address to host memory: globals below kErVmLocalBase, then the thread's local
// words, then the image pool. Null means the address names nothing. `available` is written only on
// success and counts the words from the address to the end of its area: index 5 of 8 leaves 3.
uint32_t* erVmAddress(ER_VM_CONTEXT* c, ER_VM_THREAD* t, uint32_t a, uint32_t* available) {
  uint32_t* base;
  uint32_t k, words;
  if (a < kErVmLocalBase) {
    base = c->globals;
    k = a;
    words = kErVmGlobalWords;
  } else if (a < kErVmPoolBase) {
    if (!t) return nullptr;
    base = &t->reg[kErVmRegisters];
    k = a - kErVmLocalBase;
    words = kErVmLocalWords;
  } else {
    if (!c->image) return nullptr;
    base = vmPool(c);
    k = a & kErVmPoolMask;
    words = c->poolWords;
  }
  if (k >= words) return nullptr;
  if (available) *available = words - k;
  return base + k;
}

// Bits 0-1 of the mode choose the base word, bits 2-3 what is done with it, and bits 4-7 name the
// index register. In mode 0x38 the middle field is 2 and the top one 3, so the operand lies at
// address r3 plus the base word.
uint32_t* erVmOperand(const uint32_t* word, ER_VM_THREAD* t, uint32_t mode, ER_VM_CONTEXT* c) {
  uint32_t* base;
  switch (mode & 3) {
    case kErVmModeRegister:
      base = t && *word < kErVmOperandRegisters ? &t->reg[*word] : nullptr;
      break;
    case kErVmModeMemory:
      base = erVmAddress(c, t, *word);
      break;
    case kErVmModeImmediate:
      // The pointer leads into the instruction itself, so an instruction that writes this operand
      // changes the image for later runs.
      base = const_cast<uint32_t*>(word);
      break;
    default:
      return nullptr;
  }
  if (!base) return nullptr;
  switch ((mode >> 2) & 3) {
    case 1:
      return erVmAddress(c, t, *base);
    case 2:
      return t ? erVmAddress(c, t, t->reg[(mode >> 4) & 15] + *base) : nullptr;
    default:
      return base;
  }
}

bool erVmPush(ER_VM_CONTEXT* c, ER_VM_THREAD* t, uint32_t value) {
  // The slot is checked before the stack pointer moves, so a refused push changes nothing.
  uint32_t* slot = erVmAddress(c, t, t->reg[kErVmSp] - 1);
  if (!slot) return false;
  --t->reg[kErVmSp];
  *slot = value;
  return true;
}

bool erVmPop(ER_VM_CONTEXT* c, ER_VM_THREAD* t, uint32_t* value) {
  const uint32_t* slot = erVmAddress(c, t, t->reg[kErVmSp]);
  if (!slot) return false;
  // Raised before the value is stored, so a pop whose destination is the stack pointer leaves it
  // holding the popped word.
  ++t->reg[kErVmSp];
  *value = *slot;
  return true;
}

namespace {

// KILL of thread id: the caller itself ends; a thread before it in the list
// is freed at once; one after it is marked and ends when the pass reaches
// it (the pass already holds the caller's successor, so nothing after the
// caller is freed under it).
ER_VM_RESULT vmKill(ER_VM_CONTEXT* c, ER_VM_THREAD* self, uint32_t id) {
  bool before = true;
  for (ER_VM_THREAD* t = erVmFirstThread(c); t; t = erVmNextThread(c, t)) {
    if (t == self) {
      if (t->id == id) return ER_VM_END;
      before = false;
      continue;
    }
    if (t->id != id) continue;
    if (before)
      erVmFreeThread(c, t);
    else
      t->kill = 2;
    break;
  }
  // An id that no thread carries is ignored, and so is one whose thread has already ended.
  return ER_VM_CONTINUE;
}

// The argument words of NATIVE: the stack top and its area; an empty stack
// gives no words.
bool vmArgs(ER_VM_CONTEXT* c, ER_VM_THREAD* t, ER_VM_ARGS* args) {
  uint32_t words = 0;
  uint32_t* top = erVmAddress(c, t, t->reg[kErVmSp], &words);
  // A stack pointer that resolves to nothing is accepted only at kErVmStackTop, where the stack is
  // simply empty; elsewhere NATIVE faults.
  if (!top && t->reg[kErVmSp] != kErVmStackTop) return false;
  *args = ER_VM_ARGS{top, top ? words : 0, c};
  return true;
}

// Runs instructions until one ends the slice, at most `limit` of them
// (*ran counts them). The slice budget ends the thread; a smaller limit (what
// is left of the pass) only stops it before its next instruction.
ER_VM_RESULT vmSlice(ER_VM_CONTEXT* c, ER_VM_THREAD* t, uint32_t limit, uint32_t* ran) {
  uint32_t* const reg = t->reg;
  uint32_t n = 0;
  for (; n < limit; ++n) {
    // Counted before the instruction, so *ran includes the one that ends the slice.
    *ran = n + 1;
    const uint32_t pc = reg[kErVmPc];
    uint32_t avail = 0;
    uint32_t* ins = erVmAddress(c, t, pc, &avail);
    // There is no instruction word to report here, so 0xFF stands in for it.
    if (!ins) return vmFault(c, t, pc, 0xFF, kFaultPc);
    const uint32_t w0 = ins[0];
    const uint32_t len = erVmInstructionLength(w0);
    // Checked before the operands are touched, since they are read from ins[1] and ins[2].
    if (len > avail) return vmFault(c, t, pc, w0, kFaultPastArea);
    // Advanced before execution, so jumps, CALL and THREAD count from the following instruction:
    // at word 10, a two-word jump with operand 4 lands on 16.
    reg[kErVmPc] = pc + len;
    const uint32_t m1 = (w0 >> 8) & 0xFF;
    const uint32_t m2 = (w0 >> 16) & 0xFF;
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    ER_VM_RESULT r = ER_VM_CONTINUE;

// Operands are resolved where a case asks for them, and a bad one returns from vmSlice on the
// spot. The macros therefore work only inside this loop.
#define ER_VM_A()                                                                 \
  do {                                                                            \
    a = erVmOperand(ins + 1, t, m1, c);                                           \
    if (!a) return vmFault(c, t, pc, w0, kFaultOperand1);                         \
  } while (0)
#define ER_VM_B()                                                                 \
  do {                                                                            \
    b = erVmOperand(ins + 2, t, m2, c);                                           \
    if (!b) return vmFault(c, t, pc, w0, kFaultOperand2);                         \
  } while (0)
// Expands to two statements, so it cannot be the body of an if without braces.
#define ER_VM_AB() \
  ER_VM_A();       \
  ER_VM_B()
#define ER_VM_SA static_cast<int32_t>(*a)
#define ER_VM_SB static_cast<int32_t>(*b)
#define ER_VM_FA vmFloat(*a)
#define ER_VM_FB vmFloat(*b)
// The operand is resolved even when the jump is not taken, so a bad one faults either way. The
// addition wraps, which makes 0xFFFFFFFE a jump two words back.
#define ER_VM_JUMP_IF(cond) \
  ER_VM_A();                \
  if (cond) reg[kErVmPc] += *a

    // r13 is read in both forms before the instruction runs. They differ for 0x80000000: JZ sees a
    // nonzero integer, JFZ sees -0.0 and jumps.
    const int32_t cond = static_cast<int32_t>(reg[kErVmCond]);
    const float fcond = vmFloat(reg[kErVmCond]);
    switch (w0 & 0xFF) {
      case ER_OP_SOLO: r = ER_VM_SOLE; break;
      case ER_OP_NOP: break;
      case ER_OP_WAIT:
        ER_VM_A();
        // WAIT 3 stores 2: the next two passes only count down and the thread runs on in the
        // third. Zero or less does not end the slice.
        if (ER_VM_SA > 0) {
          t->wait = ER_VM_SA - 1;
          r = ER_VM_YIELD;
        }
        break;
      case ER_OP_MOV: ER_VM_AB(); *a = *b; break;
      case ER_OP_ADD: ER_VM_AB(); *a += *b; break;
      case ER_OP_SUB: ER_VM_AB(); *a -= *b; break;
      case ER_OP_MUL: ER_VM_AB(); *a *= *b; break;
      case ER_OP_DIV:
        // The remainder goes to r13 first; both operands are read again for
        // the quotient, so an operand that is r13 divides with the remainder.
        ER_VM_AB();
        // -7 by 2 leaves remainder -1 here and quotient -3 in operand 1, both rounded towards zero
        // as in C++.
        reg[kErVmCond] = static_cast<uint32_t>(vmRemainder(ER_VM_SA, ER_VM_SB));
        *a = static_cast<uint32_t>(vmQuotient(ER_VM_SA, ER_VM_SB));
        break;
      case ER_OP_NEG: ER_VM_A(); *a = 0u - *a; break;
      case ER_OP_INC: ER_VM_A(); ++*a; break;
      case ER_OP_DEC: ER_VM_A(); --*a; break;
      case ER_OP_SAR: ER_VM_AB(); *a = static_cast<uint32_t>(ER_VM_SA >> (*b & 31)); break;
      case ER_OP_AND: ER_VM_AB(); *a &= *b; break;
      case ER_OP_LAND:
        ER_VM_A();
        // Operand 2 is resolved only when operand 1 is nonzero, so one that names nothing does no
        // harm behind a zero.
        if (*a) {
          ER_VM_B();
          *a = vmBool(*b != 0);
        }
        break;
      case ER_OP_OR: ER_VM_AB(); *a |= *b; break;
      case ER_OP_LOR:
        ER_VM_A();
        if (*a) {
          *a = 1;
        } else {
          ER_VM_B();
          *a = vmBool(*b != 0);
        }
        break;
      case ER_OP_XOR: ER_VM_AB(); *a ^= *b; break;
      case ER_OP_NOT: ER_VM_A(); *a = ~*a; break;
      case ER_OP_LNOT: ER_VM_A(); *a = vmBool(*a == 0); break;
      case ER_OP_SHL: ER_VM_AB(); *a <<= (*b & 31); break;
      case ER_OP_SHR: ER_VM_AB(); *a >>= (*b & 31); break;
      case ER_OP_ROL: ER_VM_AB(); *a = std::rotl(*a, static_cast<int>(*b & 31)); break;
      case ER_OP_ROR: ER_VM_AB(); *a = std::rotr(*a, static_cast<int>(*b & 31)); break;
      case ER_OP_EQ: ER_VM_AB(); *a = vmBool(*a == *b); break;
      case ER_OP_NE: ER_VM_AB(); *a = vmBool(*a != *b); break;
      case ER_OP_LT: ER_VM_AB(); *a = vmBool(ER_VM_SA < ER_VM_SB); break;
      case ER_OP_LE: ER_VM_AB(); *a = vmBool(ER_VM_SA <= ER_VM_SB); break;
      case ER_OP_GT: ER_VM_AB(); *a = vmBool(ER_VM_SA > ER_VM_SB); break;
      case ER_OP_GE: ER_VM_AB(); *a = vmBool(ER_VM_SA >= ER_VM_SB); break;
      // Keeps the wrapped difference for the conditional jumps, which test its sign: 3 against 5
      // leaves -2, so JLT and JLE are taken.
      case ER_OP_CMP: ER_VM_AB(); reg[kErVmCond] = *a - *b; break;
      case ER_OP_TEST: ER_VM_AB(); reg[kErVmCond] = *a & *b; break;
      case ER_OP_JMP: ER_VM_JUMP_IF(true); break;
      case ER_OP_JZ: ER_VM_JUMP_IF(cond == 0); break;
      case ER_OP_JNZ: ER_VM_JUMP_IF(cond != 0); break;
      case ER_OP_JLT: ER_VM_JUMP_IF(cond < 0); break;
      case ER_OP_JLE: ER_VM_JUMP_IF(cond <= 0); break;
      case ER_OP_JGT: ER_VM_JUMP_IF(cond > 0); break;
      case ER_OP_JGE: ER_VM_JUMP_IF(cond >= 0); break;
      case ER_OP_CALL:
        ER_VM_A();
        if (!erVmPush(c, t, reg[kErVmPc])) return vmFault(c, t, pc, w0, kFaultOverflow);
        reg[kErVmPc] += *a;
        break;
      case ER_OP_RET: {
        ER_VM_A();
        // The operand is the number of words to drop above the return address. The end test comes
        // before the pop, so the zero word erVmNewThreadArgs put at stackBase is not taken for a
        // return address.
        reg[kErVmSp] += *a;
        if (reg[kErVmSp] >= t->stackBase) {
          r = ER_VM_END;
          break;
        }
        uint32_t to = 0;
        if (!erVmPop(c, t, &to)) return vmFault(c, t, pc, w0, kFaultStackPointer);
        reg[kErVmPc] = to;
        break;
      }
      case ER_OP_THREAD: {
        ER_VM_AB();
        const uint32_t entry = reg[kErVmPc] + *a;
        const int32_t count = ER_VM_SB;
        ER_VM_THREAD* made;
        if (count <= 0) {
          made = erVmNewThread(c, entry);
        } else {
          uint32_t words = 0;
          const uint32_t* source = erVmAddress(c, t, reg[kErVmSp], &words);
          // The arguments are copied from the creator's stack top and stay there; the creator has
          // to drop them itself.
          if (!source || static_cast<uint32_t>(count) > words)
            return vmFault(c, t, pc, w0, kFaultArguments);
          made = erVmNewThreadArgs(c, entry, count, source);
        }
        // Stored as id + 1 so that 0 can mean refused. KILL takes the same value and subtracts 1:
        // thread 1 is reported as 2, and KILL 2 ends it, while the 0 of a refusal is ignored.
        reg[kErVmCond] = made ? made->id + 1 : 0;
        // A refused thread ends the slice: a loop that spawns cannot spin
        // on the refusal, and the thread goes on with r13 0 next pass.
        if (!made) r = ER_VM_YIELD;
        break;
      }
      case ER_OP_KILL:
        ER_VM_A();
        if (ER_VM_SA > 0) r = vmKill(c, t, *a - 1);
        break;
      case ER_OP_END: r = ER_VM_END; break;
      case ER_OP_NATIVE: {
        ER_VM_A();
        if (!c->nativeHook) break;
        ER_VM_ARGS args;
        if (!vmArgs(c, t, &args)) return vmFault(c, t, pc, w0, kFaultStackPointer);
        // The argument words are not popped, and the hook can write results into them. Its return
        // value steers the slice like that of any other instruction.
        r = c->nativeHook(*a, args);
        break;
      }
      case ER_OP_PUSH:
        ER_VM_A();
        if (!erVmPush(c, t, *a)) return vmFault(c, t, pc, w0, kFaultOverflow);
        break;
      case ER_OP_POP:
        ER_VM_A();
        if (!erVmPop(c, t, a)) return vmFault(c, t, pc, w0, kFaultUnderflow);
        break;
      case ER_OP_PUSH2:
        ER_VM_A();
        if (!erVmPush(c, t, *a)) return vmFault(c, t, pc, w0, kFaultOverflow);
        // Resolved after the first push, so an operand 2 that depends on the stack pointer sees
        // the lowered one.
        ER_VM_B();
        if (!erVmPush(c, t, *b)) return vmFault(c, t, pc, w0, kFaultOverflow);
        break;
      case ER_OP_POP2:
        // Operand 1 receives the word pushed last, so PUSH2 x, y is undone by POP2 y, x.
        ER_VM_A();
        if (!erVmPop(c, t, a)) return vmFault(c, t, pc, w0, kFaultUnderflow);
        ER_VM_B();
        if (!erVmPop(c, t, b)) return vmFault(c, t, pc, w0, kFaultUnderflow);
        break;
      case ER_OP_ITOF: ER_VM_AB(); *a = vmWord(static_cast<float>(ER_VM_SB)); break;
      case ER_OP_FTOI: ER_VM_AB(); *a = static_cast<uint32_t>(plTruncInt32(ER_VM_FB)); break;
      case ER_OP_FADD: ER_VM_AB(); *a = vmWord(ER_VM_FA + ER_VM_FB); break;
      case ER_OP_FSUB: ER_VM_AB(); *a = vmWord(ER_VM_FA - ER_VM_FB); break;
      case ER_OP_FMUL: ER_VM_AB(); *a = vmWord(ER_VM_FA * ER_VM_FB); break;
      case ER_OP_FDIV:
        ER_VM_AB();
        // 7.5 by 2 gives remainder 1.5 and quotient 3.75. The remainder is stored first and the
        // operands are then read again, as in DIV. A zero divisor does not fault; it yields an
        // infinity or NaN.
        reg[kErVmCond] = vmWord(ER_VM_FA - ER_VM_FB * std::trunc(ER_VM_FA / ER_VM_FB));
        *a = vmWord(ER_VM_FA / ER_VM_FB);
        break;
      case ER_OP_FNEG: ER_VM_A(); *a = vmWord(-ER_VM_FA); break;
      case ER_OP_FINC: ER_VM_A(); *a = vmWord(ER_VM_FA + 1.0f); break;
      case ER_OP_FDEC: ER_VM_A(); *a = vmWord(ER_VM_FA - 1.0f); break;
      case ER_OP_FEQ: ER_VM_AB(); *a = vmFloatBool(ER_VM_FA == ER_VM_FB); break;
      // Written as a negated equality to pair with FEQ: with a NaN operand FEQ gives 0 and FNE
      // gives 1.
      case ER_OP_FNE: ER_VM_AB(); *a = vmFloatBool(!(ER_VM_FA == ER_VM_FB)); break;
      case ER_OP_FLT: ER_VM_AB(); *a = vmFloatBool(ER_VM_FA < ER_VM_FB); break;
      case ER_OP_FLE: ER_VM_AB(); *a = vmFloatBool(ER_VM_FA <= ER_VM_FB); break;
      case ER_OP_FGT: ER_VM_AB(); *a = vmFloatBool(ER_VM_FA > ER_VM_FB); break;
      case ER_OP_FGE: ER_VM_AB(); *a = vmFloatBool(ER_VM_FA >= ER_VM_FB); break;
      case ER_OP_JFZ: ER_VM_JUMP_IF(fcond == 0.0f); break;
      case ER_OP_JFNZ: ER_VM_JUMP_IF(!(fcond == 0.0f)); break;
      case ER_OP_JFLT: ER_VM_JUMP_IF(fcond < 0.0f); break;
      case ER_OP_JFLE: ER_VM_JUMP_IF(fcond <= 0.0f); break;
      case ER_OP_JFGT: ER_VM_JUMP_IF(fcond > 0.0f); break;
      case ER_OP_JFGE: ER_VM_JUMP_IF(fcond >= 0.0f); break;
      default: return vmFault(c, t, pc, w0, kFaultOpcode);
    }
#undef ER_VM_A
#undef ER_VM_B
#undef ER_VM_AB
#undef ER_VM_SA
#undef ER_VM_SB
#undef ER_VM_FA
#undef ER_VM_FB
#undef ER_VM_JUMP_IF

    if (r == 0 || r == ER_VM_CONTINUE) continue;
    if (r == ER_VM_RETRY) {
      // Putting the program counter back repeats the same NATIVE in the next pass on the same
      // argument words. CServiceSystem::Fade builds on this: it sets word 0 to 1 and retries, so
      // the repeated call goes to its polling case.
      reg[kErVmPc] = pc;
      return ER_VM_YIELD;
    }
    return r;
  }
  *ran = n;
  // Fewer than a full slice budget means the pass ran short, so the thread keeps its place and
  // goes on later. With a slice budget of 1000 and 300 left in the pass, it stops after 300 and is
  // not ended.
  if (n < c->sliceBudget) return ER_VM_YIELD;
  if (vmFaultFirst(c, kFaultSlice))
    kyDebugPrintf("erVm: thread %u ended at %08X: %u instructions in one slice (said once; later faults of this "
                  "kind are counted)\n",
                  t->id, reg[kErVmPc], c->sliceBudget);
  return ER_VM_END;
}

ER_VM_RESULT vmRunThread(ER_VM_CONTEXT* c, ER_VM_THREAD* t, uint32_t limit, uint32_t* ran) {
  *ran = 0;
  if (t->kill) {
    t->kill = 0;
    return ER_VM_END;
  }
  // A waiting thread runs no instruction, so it costs the pass none of its budget.
  if (t->wait > 0) {
    --t->wait;
    return ER_VM_YIELD;
  }
  ++c->running;
  const ER_VM_RESULT r = vmSlice(c, t, std::min(limit, c->sliceBudget), ran);
  --c->running;
  return r;
}

}  // namespace

// Runs a single thread outside a pass with a full slice budget. It frees nothing and does not act
// on ER_VM_SOLE; both are left to the caller.
ER_VM_RESULT erVmRunThread(ER_VM_CONTEXT* c, ER_VM_THREAD* t) {
  uint32_t ran;
  return vmRunThread(c, t, c->sliceBudget, &ran);
}

// Runs one pass and returns 1 when no thread is left, else 0. A cleared context also returns 1,
// without calling the end hook.
int erVmRunAll(ER_VM_CONTEXT* c) {
  if (!c->threads.next) return 1;
  bool sole = false;
  uint32_t left = c->passBudget;
  // A pass begins at the head, or where the last one's budget ran out: at
  // the thread after the one that spent it. Such a pass runs to the tail,
  // then comes round to the head and runs the threads made before the one
  // it began with, so every thread has its slice before the stopped one
  // goes on, whatever the threads in front of it spend.
  ER_VM_THREAD* const from = c->resume;
  c->resume = nullptr;
  // The id is copied because the thread itself may be freed during the pass.
  const uint32_t fromId = from ? from->id : 0;
  bool round = false;
  // The successor is taken before each slice: a thread linked at the tail
  // during the pass is reached in it unless its creator was last (or the
  // pass has come round to the head).
  for (ER_VM_LINK* link = from ? &from->link : c->threads.next;;) {
    if (link == &c->threads) {
      if (!from || round) break;
      round = true;
      link = c->threads.next;
      continue;
    }
    ER_VM_THREAD* t = vmThreadOf(link);
    // Ids rise along the list, so the first id not below fromId marks the starting point, even
    // when that thread is gone.
    if (round && t->id >= fromId) break;
    ER_VM_LINK* next = link->next;
    uint32_t ran = 0;
    const ER_VM_RESULT r = vmRunThread(c, t, left, &ran);
    left -= std::min(ran, left);
    if (r == ER_VM_END) {
      erVmFreeThread(c, t);
    } else if (r == ER_VM_SOLE) {
      // Marks a survivor for the sweep below; several threads may be marked in one pass.
      t->kill = 1;
      sole = true;
    }
    link = next;
    if (left == 0) {
      // The successor opens the next pass. At the end of the list null is stored, which means the
      // head.
      c->resume = link == &c->threads ? nullptr : vmThreadOf(link);
      if (c->stoppedPasses++ == 0)
        kyDebugPrintf("erVm: pass stopped after %u instructions (said once; later stops are counted)\n",
                      c->passBudget);
      break;
    }
  }
  // Frees every thread not marked 1, including those created in this pass and those a spent budget
  // kept from running. It waits until the loop is over because that loop holds a successor
  // pointer; erVmFreeThread moves c->resume along if its thread goes.
  if (sole) {
    for (ER_VM_LINK* link = c->threads.next; link != &c->threads;) {
      ER_VM_LINK* next = link->next;
      ER_VM_THREAD* t = vmThreadOf(link);
      if (t->kill == 1)
        t->kill = 0;
      else
        erVmFreeThread(c, t);
      link = next;
    }
  }
  if (c->threads.next != &c->threads) return 0;
  // Called after each pass that finds or leaves the list empty, not just the first. The context is
  // not touched afterwards.
  if (c->endHook) c->endHook(c, c->endHookValue);
  return 1;
}
