/*
 * Keeps one sub-program at a time in a slot and reports through a callback when the slot runs
 * empty. Start fills the slot and enters the sub-program; Wait then runs it and steps the slot
 * until nothing is held. The free functions that take a program accept null.
 */
#include "ui/dmMenuInput.h"
#include "ui/dmProgram.h"

class dmChainProgram final : public dmStateProgram<dmChainProgram> {
 public:
  dmChainProgram(uint32_t word1, uint32_t word2, void (*onDone)()) : words_{word1, word2}, onDone_(onDone) {}
  // The slot's destructor deletes the held sub-program.
  ~dmChainProgram() override = default;


  // A null first is allowed: the first Wait finds the slot empty, ends the program and calls
  // onDone_.
  void Start(dmSubProgram* first) {
    state.Set(&dmChainProgram::Wait);
    dmProgramSlotClear(&slot_);
    slot_.held = first;
    if (first) first->Enter();
  }

  dmSubProgram* Held() const { return slot_.held; }
  bool Running() const { return state.fn != nullptr; }
  uint32_t Word(int which) const { return which == 0 || which == 1 ? words_[which] : 0; }

 private:
  void Wait() {
    if (slot_.held) slot_.held->Frame();
    dmProgramSlotStep(&slot_);
    if (slot_.held) return;
    // Cleared before the callback, so Running is already false inside it and a Start made there is
    // not overwritten.
    state.Set(nullptr);
    if (onDone_) onDone_();
  }
  uint32_t words_[2];
  void (*onDone_)();
  dmProgramSlot slot_;
};

dmChainProgram* dmChainProgramNew(uint32_t word1, uint32_t word2, void (*onDone)()) {
  return new (kDmChainProgramPriority) dmChainProgram(word1, word2, onDone);
}

void dmChainProgramStart(dmChainProgram* program, dmSubProgram* first) {
  if (program) program->Start(first);
}

dmSubProgram* dmChainProgramHeld(const dmChainProgram* program) {
  return program ? program->Held() : nullptr;
}

int dmChainProgramRunning(const dmChainProgram* program) {
  return program && program->Running() ? 1 : 0;
}

uint32_t dmChainProgramWord(const dmChainProgram* program, int which) {
  return program ? program->Word(which) : 0;
}

void dmChainProgramDelete(dmChainProgram* program) {
  delete program;
}
