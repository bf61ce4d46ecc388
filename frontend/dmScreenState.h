// The state objects of the front end's screens: small objects on the
// framework heap that a chain program (ui/dmMenuInput.h) steps. Step returns
// the state that follows (itself to stay, a new one to change, null to end);
// Frame runs before each Step; Enter and Leave bracket a state's life.
//
// A state that cannot be allocated is null, and a chain started with null
// ends at once (its end function runs), so a screen without memory closes
// without having been shown.
#pragma once
#include <cstddef>

#include "ui/dmTexHolder.h"

class dmScreenState : public dmSubProgram {
 public:
  // Framework heap, placement mode 0; null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

// Replaces the state a program slot holds without running its Leave: the
// old one is deleted, the new one (may be null) is held and entered.
void dmProgramSlotReplace(dmProgramSlot* slot, dmSubProgram* next);
