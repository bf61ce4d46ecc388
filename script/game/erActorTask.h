// The waiting task of a script actor: an unnamed task of the game's task
// manager that runs the actor's current wait step once a frame, so that the
// actor's loads and removals go on whether or not its owner polls it. The
// task forgets the actor when either ends.
#pragma once
#include <cstdint>

struct KY_TCB;

namespace er::script {

class CActorTask {
 public:
  using Step = void (*)(void* actor);

  CActorTask() = default;
  CActorTask(const CActorTask&) = delete;
  CActorTask& operator=(const CActorTask&) = delete;
  ~CActorTask() { End(); }

  // Runs step(actor) every frame from the next task pass on (a task already
  // running takes the new step). False when the task pool is full.
  bool Start(void* actor, Step step, uint16_t priority);
  void End();
  bool Running() const { return task_ != nullptr; }

 private:
  static int Main(KY_TCB* task);
  static int Finish(KY_TCB* task);

  KY_TCB* task_ = nullptr;
  void* actor_ = nullptr;
  Step step_ = nullptr;
};

}  // namespace er::script
