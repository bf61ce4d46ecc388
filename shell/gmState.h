// Stacked state objects (the computer player's and the bosses' behaviour).
//
// A GM_STATE_STACK, embedded in its owner, holds up to 32 states; index 0 is
// the bottom, `depth` the index of the top. States hold no data of their own
// (they are usually singletons); everything they work on is in the owner,
// which every call passes in. A popped or replaced state leaves before
// anything takes its place, and becomes the stack's previous state. A state
// below a pop is not entered again.
#pragma once
#include <cstdint>

namespace gm {
class CState;
}

inline constexpr int kGmStateStackSize = 32;

struct GM_STATE_STACK {
  void* owner;
  int32_t depth;  // index of the top state
  gm::CState* states[kGmStateStackSize];
  gm::CState* previous;  // the last state that left or was pushed over
};

namespace gm {

class CState {
 public:
  CState() = default;
  virtual ~CState();

  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;

  // The base versions of the first four do nothing (HandleEvent handles
  // nothing); a state fills in those it needs.
  virtual void Enter(void* owner, int depth);
  virtual void Update(void* owner, int depth);
  virtual void Leave(void* owner);
  // true when the event was handled.
  virtual bool HandleEvent(void* owner, const void* event, int depth);

  // Replaces the top state, whichever state calls it: the top leaves and
  // becomes the previous state; `state` takes its slot and enters.
  virtual void Change(GM_STATE_STACK* stack, CState* state);
  // Only when this state is the top at `depth`: gmStateStackPop.
  virtual void PopSelf(GM_STATE_STACK* stack, int depth);
  // PopTo(depth), then the state at depth leaves, becomes the previous state
  // and `state` takes its place and enters with depth.
  virtual void PopAndChange(GM_STATE_STACK* stack, CState* state, int depth);
  // gmStateStackPopTo.
  virtual void PopTo(GM_STATE_STACK* stack, int depth);
  // Only when this state is the top at `depth`: gmStateStackPush.
  virtual void PushIfCurrent(GM_STATE_STACK* stack, CState* state, int depth);
  // true when depth is the stack's top.
  virtual bool IsTop(const GM_STATE_STACK* stack, int depth) const;
};

}  // namespace gm

// An empty stack of `owner`: depth 0, every slot and the previous state null.
// The owner stores its root state at index 0 itself.
void gmStateStackInit(GM_STATE_STACK* stack, void* owner);
// Refused when the depth is above 30 (32 states at most). Otherwise the top
// becomes the previous state without leaving, the depth grows by one, and
// `state` takes the new top and enters (owner, depth).
void gmStateStackPush(GM_STATE_STACK* stack, gm::CState* state);
// One frame: every state from the top down to index 0 runs Update (owner,
// its index); empty slots are skipped. The walk goes on downward from where
// it is even when a state pushes or pops on the way, so states below a pop
// still run this frame.
void gmStateStackStep(GM_STATE_STACK* stack);
// Offers `event` to the states from the top down (HandleEvent with owner,
// event, index) until one handles it; true when one did.
bool gmStateStackSendEvent(GM_STATE_STACK* stack, const void* event);
