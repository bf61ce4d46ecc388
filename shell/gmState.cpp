#include "shell/gmState.h"

namespace {

// Leaves the state at index i (when there is one) and keeps it as previous.
void leaveAt(GM_STATE_STACK* stack, int i) {
  gm::CState* state = stack->states[i];
  if (!state) return;
  state->Leave(stack->owner);
  stack->previous = state;
}

}  // namespace

void gmStateStackInit(GM_STATE_STACK* stack, void* owner) {
  *stack = GM_STATE_STACK{};
  stack->owner = owner;
}

void gmStateStackPush(GM_STATE_STACK* stack, gm::CState* state) {
  if (stack->depth > kGmStateStackSize - 2) return;
  stack->previous = stack->states[stack->depth];
  ++stack->depth;
  stack->states[stack->depth] = state;
  state->Enter(stack->owner, stack->depth);
}

namespace {
// The top leaves, becomes the previous state and its slot is emptied; the
// depth drops by one unless it is 0.
void gmStateStackPop(GM_STATE_STACK* stack) {
  leaveAt(stack, stack->depth);
  stack->states[stack->depth] = nullptr;
  if (stack->depth > 0) --stack->depth;
}

// Every state above `depth` leaves, top first, becomes the previous state and
// its slot is emptied; then the stack's depth is `depth`. Nothing unless
// 0 <= depth < the stack's depth.
void gmStateStackPopTo(GM_STATE_STACK* stack, int depth) {
  if (depth < 0 || depth >= stack->depth) return;
  for (int i = stack->depth; i > depth; --i) {
    leaveAt(stack, i);
    stack->states[i] = nullptr;
  }
  stack->depth = depth;
}
}  // namespace

void gmStateStackStep(GM_STATE_STACK* stack) {
  for (int i = stack->depth; i >= 0; --i) {
    if (i < kGmStateStackSize && stack->states[i]) stack->states[i]->Update(stack->owner, i);
  }
}

bool gmStateStackSendEvent(GM_STATE_STACK* stack, const void* event) {
  for (int i = stack->depth; i >= 0; --i) {
    if (i < kGmStateStackSize && stack->states[i] && stack->states[i]->HandleEvent(stack->owner, event, i)) return true;
  }
  return false;
}

namespace gm {

CState::~CState() = default;

void CState::Enter(void*, int) {}
void CState::Update(void*, int) {}
void CState::Leave(void*) {}
bool CState::HandleEvent(void*, const void*, int) { return false; }

void CState::Change(GM_STATE_STACK* stack, CState* state) {
  leaveAt(stack, stack->depth);
  stack->states[stack->depth] = state;
  state->Enter(stack->owner, stack->depth);
}

void CState::PopSelf(GM_STATE_STACK* stack, int depth) {
  if (depth == stack->depth && stack->states[depth] == this) gmStateStackPop(stack);
}

void CState::PopAndChange(GM_STATE_STACK* stack, CState* state, int depth) {
  PopTo(stack, depth);
  leaveAt(stack, stack->depth);
  stack->states[stack->depth] = state;
  state->Enter(stack->owner, stack->depth);
}

void CState::PopTo(GM_STATE_STACK* stack, int depth) { gmStateStackPopTo(stack, depth); }

void CState::PushIfCurrent(GM_STATE_STACK* stack, CState* state, int depth) {
  if (depth == stack->depth && stack->states[depth] == this) gmStateStackPush(stack, state);
}

bool CState::IsTop(const GM_STATE_STACK* stack, int depth) const { return depth == stack->depth; }

}  // namespace gm
