#include "ui/dmMenuInput.h"
#include "ui/dmProgram.h"

class dmChainProgram final : public dmProgram {
 public:
  dmChainProgram(uint32_t word1, uint32_t word2, void (*onDone)()) : words_{word1, word2}, onDone_(onDone) {
    state_.object = this;
  }
  // The slot's destructor deletes the held sub-program.
  ~dmChainProgram() override = default;

  void Update(KY_TCB*) override { dmStateDispatch(&state_); }

  void Start(dmSubProgram* first) {
    state_.Set(&dmChainProgram::Wait);
    dmProgramSlotClear(&slot_);
    slot_.held = first;
    if (first) first->Enter();
  }

  dmSubProgram* Held() const { return slot_.held; }
  bool Running() const { return state_.fn != nullptr; }
  uint32_t Word(int which) const { return which == 0 || which == 1 ? words_[which] : 0; }

 private:
  void Wait() {
    if (auto* sub = dynamic_cast<dmChainSubProgram*>(slot_.held)) sub->Frame();
    dmProgramSlotStep(&slot_);
    if (slot_.held) return;
    state_.Set(nullptr);
    if (onDone_) onDone_();
  }

  DM_STATE<dmChainProgram> state_;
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
