// STAND-IN for the sound system (see framework/kySound.h): replaced whole by
// the sound system.
#include "framework/kySound.h"

#include "platform/plCallLog.h"

void kySoundInit(const void*) {
  plCallLog("kySoundInit");
}

void kySoundTerm() {
  plCallLog("kySoundTerm");
}
