#include "ui/dmTaskBound.h"

namespace gm {

CTaskBound::CTaskBound() : binder_(this) {}

CTaskBound::~CTaskBound() { UnbindSelf(); }

void CTaskBound::OnUnbind(int) {}

void CTaskBound::UnbindSelf() {
  unbinding_ = true;
  binder_.Unbind();
  unbinding_ = false;
}

int CTaskBound::Binder::Update(int) {
  owner_->Update(Task());
  return 0;
}

// aoTaskOwner reports every end of a binding with 0; only the object's own
// unbinding sets the mark, so an unmarked end came from outside.
void CTaskBound::Binder::OnUnbind(int) { owner_->OnUnbind(owner_->unbinding_ ? 0 : 1); }

}  // namespace gm

KY_TCB* dmProgramRebind(gm::CTaskBound* object, uint16_t priority) {
  object->UnbindSelf();
  if (!object->binder_.Bind("", priority)) return nullptr;
  KY_TCB* task = object->binder_.Task();
  task->userB = 2;
  return task;
}

void dmProgramUnbind(gm::CTaskBound* object) { object->UnbindSelf(); }
