// The render fence: a special-stage module whose release finishes only once
// the render thread has run a draw task queued after the release began, and
// one more game frame has passed. Placed in the release list it makes sure
// nothing the stage recorded earlier is still being drawn when the modules
// released after it free their resources. Task "SsUserName", priority 0; it
// draws nothing and its build finishes at once.
//
// The pending flag is written by the render thread and read by the game
// thread under one lock that outlives the object; the same lock guards the
// global, which the destructor clears under it, so a draw task left in a list
// after the object has gone does nothing.
#pragma once
#include <cstdint>

enum : int32_t {
  kSsFenceReleased = 0,
  kSsFenceBuilding = 1,
  kSsFenceBuilt = 2,
  kSsFenceReleasing = 3,
};

// Makes the fence when none exists (the build list's shared step).
void ssFenceCreate();
// Deletes it (the release list's take-down).
void ssFenceDelete();
int ssFenceExists();
// State word, kSsFence...; kSsFenceReleased without a fence.
int32_t ssFenceState();

// The module's operations.
void ssFenceBuild();
int ssFenceIsBuilt();
void ssFenceRelease();
int ssFenceIsReleased();
