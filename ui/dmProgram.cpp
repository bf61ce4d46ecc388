#include "ui/dmProgram.h"

#include "framework/kyMalloc.h"

void gmNop() {}

namespace {

// The block whose program is being constructed on this thread: dmProgramNew
// leaves it here and the dmProgram constructor takes it.
thread_local DM_PROGRAM_HEADER* tConstructing = nullptr;

// The start of a program task's work area.
struct ProgramWork {
  DM_PROGRAM_HEADER* block;
};

ProgramWork* programWork(KY_TCB* task) { return static_cast<ProgramWork*>(kyTaskWork(task)); }

int programMain(KY_TCB* task) {
  DM_PROGRAM_HEADER* block = programWork(task)->block;
  if (block && block->program) block->program->Update(task);
  return 0;
}

// Ended by anyone but the program itself: the program goes with its task.
int programEnd(KY_TCB* task) {
  DM_PROGRAM_HEADER* block = programWork(task)->block;
  if (!block) return 0;
  programWork(task)->block = nullptr;
  block->task = nullptr;
  if (block->program) {
    delete block->program;  // frees the block too
  } else {
    kyHeapFree(block);  // never constructed
  }
  return 0;
}

}  // namespace

void* dmProgramNew(uint16_t priority, size_t size) {
  if (size > UINT32_MAX - kDmProgramHeaderBytes) return nullptr;
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, programMain, programEnd, priority, 0, 2, "");
  if (!task) return nullptr;
  auto* block = static_cast<DM_PROGRAM_HEADER*>(kyHeapAlloc(static_cast<uint32_t>(size + kDmProgramHeaderBytes), 0));
  if (!block) {
    programWork(task)->block = nullptr;
    kyTaskEnd(task);
    return nullptr;
  }
  block->task = task;
  block->program = nullptr;
  programWork(task)->block = block;
  tConstructing = block;
  return reinterpret_cast<uint8_t*>(block) + kDmProgramHeaderBytes;
}

dmProgram::dmProgram() : header_(tConstructing) {
  tConstructing = nullptr;
  if (header_) header_->program = this;
}

dmProgram::~dmProgram() = default;

KY_TCB* dmProgram::Task() const { return header_ ? header_->task : nullptr; }

void dmProgram::operator delete(void* storage) {
  if (!storage) return;
  auto* block = reinterpret_cast<DM_PROGRAM_HEADER*>(static_cast<uint8_t*>(storage) - kDmProgramHeaderBytes);
  KY_TCB* task = block->task;
  kyHeapFree(block);
  if (task) {
    // Ending it must not call back into the program being deleted.
    task->end = nullptr;
    programWork(task)->block = nullptr;
    kyTaskEnd(task);
  }
}
