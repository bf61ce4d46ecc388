// STAND-IN for the pads and the keyboard (see framework/kyInput.h): replaced
// whole by the input layer.
#include "framework/kyInput.h"

#include "platform/plCallLog.h"

void kyInputInit(int, int) {
  plCallLog("kyInputInit");
}

void kyInputUpdate() {
  plCallLog("kyInputUpdate");
}

void kyKeyboardUpdate() {
  plCallLog("kyKeyboardUpdate");
}
